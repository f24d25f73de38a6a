// TExpImpAD: the transfer object of one DWG or DXF import or export. It
// carries the target document and its exchange settings, the toolkit drawing
// being read or written, the unit conversion chosen for the file, the four
// name lists that tie the file's table entries to the drawing's own layers,
// line types, fonts and symbols (the block list knows it as its owner) and
// the small state the entity conversions share. One object serves one file
// and is released when the exchange is over.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "exchange/dwg_name_lists.h"
#include "platform/cadkit/drawing.h"
#include "platform/cadkit/entities.h"
#include "platform/cadkit/handle_slots.h"
#include "platform/cadkit/toolkit.h"
#include "platform/framework/object.h"
#include "platform/memory/memory.h"

class TMainDocument;
struct ExchangeSettings;

class TExpImpAD : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TExpImpAD)
 public:
  // Creates the four lists empty, without a document.
  TExpImpAD();
  // For one file and one document: the unit code comes from the settings
  // (the document's own when `settings` is null).
  TExpImpAD(ExchangeSettings* settings, std::filesystem::path file, TMainDocument* document);
  // Releases the lists and every block entry's reference list.
  ~TExpImpAD() override;
  TExpImpAD(const TExpImpAD&) = delete;
  TExpImpAD& operator=(const TExpImpAD&) = delete;

  // Lengths and points of the file in metres (x horizontal, y vertical).
  double DwgLengthToMetres(double length) const;
  // The drawing's point record keeps the vertical coordinate first.
  void DwgPoint2DToDrawing(double x, double y, double out[2]) const;
  void DwgPoint3DToDrawing(const cad::Point3& p, double out[3]) const;
  double DwgTextHeightToDrawing(double height) const;
  // A drawing text height (metres) as the file's: converted and multiplied
  // by the text height factor.
  double DrawingTextHeightToDwg(double height) const;

  TMainDocument* document = nullptr;     // not owned
  ExchangeSettings* settings = nullptr;  // not owned
  std::filesystem::path file;
  // The toolkit drawing: null until a file is loaded or a drawing created.
  std::unique_ptr<cad::Drawing> drawing;
  // 1 metres, 2 centimetres, 3 millimetres, 6 inches; others: no conversion.
  std::int32_t unitCode = 6;
  TADLayerList* layerList = nullptr;
  TADLineTypeList* lineTypeList = nullptr;
  TADShapeFileList* shapeFileList = nullptr;
  TADBlockHdrList* blockList = nullptr;
  // The elevation of the entity being converted, in metres.
  double elevation = 0;
  // The thickness (metres) and extrusion direction of the entity being
  // converted, and the heights (metres) of its points when they differ from
  // point to point (a LINE between two heights); empty otherwise.
  double thickness = 0;
  cad::Point3 extrusion{0, 0, 1};
  std::vector<double> pointHeights;
  // The POLYLINE whose VERTEX entities are being collected: kind 0 none,
  // 2 a polyline, 3 a polygon or polyface mesh.
  struct PolylineContext {
    std::int16_t kind = 0;
    cad::EntityHeader header;
    cad::PolylineData data;
    std::vector<cad::Point3> vertices;  // in file units
    std::vector<double> bulges;
    std::vector<std::array<std::int32_t, 4>> faces;  // polyface faces, 1-based
    void Clear() { *this = PolylineContext(); }
  } polyline;
  // The group an INSERT placed while its ATTRIB entities are awaited (the
  // ATTRIB values fill its named texts); none otherwise. Not owned: it is
  // an element of the current element store.
  tb::Handle pendingInsert;
  // Set once the user's abort check reported an abort: every loop stops.
  bool aborted = false;
  // Set while a block's entities are converted into its symbols: they lie
  // in the block's own coordinates, not yet placed in the drawing.
  bool inBlockDefinition = false;
  // 2 when the document draws in 2D (drawing mode 1), else 3.
  std::int16_t dimension = 3;
  // A file's text height divided by it gives the drawing's text size.
  double textHeightFactor = 0.7;
  // Export: the number of the first symbol of each master (by its handle's
  // id), made on the first instance the export writes.
  std::optional<std::unordered_map<std::uint32_t, std::int32_t>> symbolOfMaster;
  // Export: the names of the drawing's blocks, made on the first block the
  // export adds, deletes or looks up by name, and kept in step by those.
  std::optional<cad::BlockNames> blockNames;
  // Import: by each converted block's handle, the 3D and 2D symbol entries
  // the block's name finds (0 where it found none when the block was
  // converted), so that each of its inserts need not look the name up.
  cad::HandleSlots<std::array<std::int32_t, 2>> symbolsOfBlock;
  // Import: the entities no element is made of (rays, construction lines,
  // solids kept as read and other kinds), by the file's name for their
  // kind in the order met, with their counts; the user is told of them.
  std::vector<std::pair<std::string, std::int32_t>> leftOut;
  void NoteLeftOut(const std::string& kind);
  // Import: the texts longer than their element holds (255 bytes of a
  // one-line text, 32767 of a text block), cut short at a character's
  // boundary; the user is told of them.
  std::int32_t textsCut = 0;
};

// Unit conversion of a unit code: 0.01 (2), 0.001 (3), 0.0254 (6), else 1.
double DwgUnitsToMetres(std::int32_t unitCode, double value);
double MetresToDwgUnits(std::int32_t unitCode, double value);
