// The import translator: turns the element stream the filter driver
// accepts into drawing elements of the current document. One exists for
// one import (the dispatcher makes it before the engine starts and ends it
// after the engine returns) and is reached through CurrentFilterImport
// while the import runs. It keeps the attributes the stream sets, maps them
// onto the tool handler's current attributes and the drawing's attribute
// tables, converts engine coordinates (x, y) into drawing points (vertical
// first, scaled) and builds elements with the document's own tools:
// primitives (filter_primitives.cpp) and cell arrays as picture elements
// (filter_cell_array.cpp). Figures become groups, BEGIN LAYER elements
// layers; segments are skipped.
//
// Every step reads only parameters inside the record's length; a record
// too short for its element is dropped. A failure inside a step stops the
// import through the error word; a user cancel sets 15000.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "core/geometry_records.h"
#include "exchange/filters/filter_record.h"
#include "platform/failures/failures.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

class TMainDocument;
class TToolHandler;
class TLayerHandler;
class TLayOut;
class TLayerG;
class TTool;

// Error words of the translator.
inline constexpr std::int16_t kFilterInSegment = 4567;
inline constexpr std::int16_t kFilterCancelled = 15000;
// The point buffer: capacity at start and the most points of a primitive.
inline constexpr std::uint32_t kFilterPointsAtStart = 2000;
inline constexpr std::uint32_t kFilterMostPoints = 32000;
// The largest cell array painted (cells per row × rows).
inline constexpr std::uint64_t kFilterLargestImage = 64ull << 20;

// Tool commands the translator builds with.
inline constexpr std::int16_t kPolylineCommand = 1840;
inline constexpr std::int16_t kHatchCommand = 1160;
inline constexpr std::int16_t kOneLineTextCommand = 1271;
inline constexpr std::int16_t kRectangleCommand = 1860;
inline constexpr std::int16_t kCircleCommand = 1882;
inline constexpr std::int16_t kThreePointArcCommand = 1870;
inline constexpr std::int16_t kEllipticalArcCommand = 1872;
inline constexpr std::int16_t kEllipseCommand = 1884;
inline constexpr std::int16_t kPictureCommand = 940;

struct FilterColour {
  std::uint16_t red = 0, green = 0, blue = 0;
  bool operator==(const FilterColour&) const = default;
};

class FilterImportTranslator {
 public:
  // BeginFilterImport: takes the document's current space; a missing tool
  // handler, layer handler or element list sets the error word to -1 and
  // nothing else is started.
  explicit FilterImportTranslator(TMainDocument* document);
  // EndFilterImport.
  ~FilterImportTranslator();
  // Gathers the elements the import made (the selection) into a group of
  // each list, which take their places in the drawing.
  void GroupImportedElements();
  FilterImportTranslator(const FilterImportTranslator&) = delete;
  FilterImportTranslator& operator=(const FilterImportTranslator&) = delete;

  // The steps, one per element family. The device step runs without a
  // record when the driver closes the device itself.
  void TranslateDeviceStep(const FilterElementView* record);
  void TranslateSegmentStep(const FilterElementView& record);
  void TranslatePictureDescriptorStep(const FilterElementView& record);
  void TranslateControlStep(const FilterElementView& record);
  void TranslateAttributeStep(const FilterElementView& record);
  void TranslatePrimitiveStep(const FilterElementView& record);
  void TranslateOwnElementStep(const FilterElementView& record);

  // Helpers (public for the element builders and the tests).
  Point2DRecord ConvertPoint(double x, double y) const;
  Point2DRecord ConvertPointFlipped(double x, double y) const;
  Point2DRecord Convert(double x, double y) const {
    return flipped ? ConvertPointFlipped(x, y) : ConvertPoint(x, y);
  }
  // Reads the colour parameters at offset 0 into `target` by the driver's
  // colour selection mode and registers it in the drawing's colour table.
  void ConvertColour(tb::RGBColor* target, const FilterElementView& record);
  void LoadColourTable(const FilterElementView& record);
  void SetVdcScaling(const FilterElementView& record);
  void MapLineType(const FilterElementView& record);
  void MapWidth(const FilterElementView& record, bool edge);
  void MapCharacterHeight(const FilterElementView& record);
  void SetCharacterOrientation(const FilterElementView& record);
  void MapTextAlignment(const FilterElementView& record);
  void BeginFigure();
  void EndFigure();
  void BeginLayer(const FilterElementView& record);
  void ImportCellArray(const FilterElementView& record);
  // The palette entry i as an 8-bit colour (black beyond the table).
  tb::RGBColor IndexedColour(std::uint32_t index) const;

  // ---- State ----
  TMainDocument* document = nullptr;
  TToolHandler* tools = nullptr;
  TLayerHandler* store = nullptr;
  TLayOut* layout = nullptr;
  TLayerG* list = nullptr;

  const FilterElementView* current = nullptr;
  std::int16_t lastCommand = 0;
  tb::Handle lastElement = tb::kNoHandle;
  TTool* lastTool = nullptr;
  std::int16_t errorWord = 0;

  std::vector<Point2DRecord> points;
  std::uint32_t pointCount = 0;
  std::uint32_t created = 0;
  std::int16_t layersCreated = 0;
  std::int32_t progressValue = 0;

  double s = 1.0;  // drawing units per VDC unit
  double m = 1.0;  // millimetre scale
  double up[2] = {1.0, 0.0};
  double base[2] = {1.0, 0.0};
  std::int16_t interiorSolid = 0;
  std::int16_t edgeVisible = 0;
  std::vector<FilterColour> colourTable;
  tb::RGBColor auxiliaryColour{};
  tb::RGBColor textColour{};
  bool textColourSet = false;
  tb::RGBColor savedPenColour{};

  bool inFigure = false;
  bool closeFlag = false;
  bool undoFlag = false;
  bool lineWidthAbsolute = false;
  bool edgeWidthAbsolute = false;
  bool flipped = false;
  bool started = false;  // the undo record and attributes were taken

  // Cell-array stacking.
  bool runStarted = false;
  std::int32_t runOffset = 0;
  Point2DRecord anchor{};
  tb::Point anchorScreen{};

  // Elements built inside a figure, grouped at its end.
  std::vector<tb::Handle> collected;

 private:
  template <class Body>
  void Frame(const FilterElementView* record, Body body, bool segmentStep = false);
  void SetCurrentElement(const FilterElementView* record);
  // Builds from the current element's points with command c (-1840: a
  // polygon set); see filter_primitives.cpp.
  void BuildElementFromPoints(std::int16_t command);
  tb::Handle BuildWith(std::int16_t command, std::uint32_t count, bool add);
  void Keep(tb::Handle element, TTool* tool);
  void CountElement();
  void SetFill(bool always);
  bool ReservePoints(std::uint32_t n);
  void BuildText(const FilterElementView& record, std::uint32_t pointAt, std::uint32_t stringAt);
};

// Every step: nothing while the error word is set (the segment step also
// runs inside a segment); the record becomes the current one and the
// user's cancel is polled; a failure inside sets the error word.
template <class Body>
inline void FilterImportTranslator::Frame(const FilterElementView* record, Body body,
                                          bool segmentStep) {
  if (errorWord != 0 && !(segmentStep && errorWord == kFilterInSegment)) return;
  try {
    SetCurrentElement(record);
    body();
  } catch (const tb::FailureError& f) {
    errorWord = f.code() != 0 ? std::int16_t(f.code()) : std::int16_t(-108);
  } catch (const std::bad_alloc&) {
    errorWord = -108;
  }
}

// The cell value of cell k of the byte at `position` for 1, 2, 4 and 8
// bits a cell; 0 for other bit counts.
std::uint32_t CellColourIndex(const std::uint8_t* cells, int bits, std::size_t position, int k);

// Runs a progress or status display call. The display is a courtesy: one
// that cannot show (no hint palette to hold the strip) never stops an import.
template <class Display>
void ShowImportProgress(Display display) {
  (void)tb::CatchFailure(display);
}

// What the application does when an import ends: its palettes show the
// attributes put back (the shell installs it; none does nothing).
using FilterImportEndProc = void (*)();
void SetFilterImportEndProc(FilterImportEndProc proc);

// The import running now, or null.
FilterImportTranslator* CurrentFilterImport();
void SetCurrentFilterImport(FilterImportTranslator* translator);
