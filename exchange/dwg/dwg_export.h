// The DWG and DXF export: the driver that writes one drawing space of a
// document into a new toolkit drawing and saves it, the dispatch of every
// element to the writer of its kind, the coordinate conversions and the
// attributes every written entity gets, and the writers of the tables,
// curves, shapes and texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/exp_imp_ad.h"
#include "platform/cadkit/entities.h"
#include "platform/cadkit/toolkit.h"
#include "platform/memory/memory.h"

// 'STR#' 230 item of the export's progress run.
inline constexpr std::int16_t kDwgExportProgressItem = 14;
// 'STR#' 162 items of the alert that names what a save left out: one
// entity, or more.
inline constexpr std::int16_t kSaveLossOneItem = 244;
inline constexpr std::int16_t kSaveLossManyItem = 245;
// The result of an export the user stopped.
inline constexpr std::int16_t kDwgExportAborted = 32000;
// The export format that writes DWG; every other one writes DXF.
inline constexpr std::int16_t kDwgExportFormat = 14;

// ---- Driver (dwg_export_driver.cpp) ----

// Writes the current drawing space of the transfer object's document into
// its file: 0, 32000 when the user stopped it, or the error (shown, except
// for the abort). An existing file of that name stays as it was unless the
// whole drawing was written.
std::int16_t ExportDwgDrawing(TExpImpAD& transfer);
// The lists written, in order: in 3D modes the 3D list; in drafting mode
// the 2D list and then the 3D list, whose elements the drafting window
// shows as well (a drawing read from a file whose entities have thickness
// holds nothing else, and would otherwise be saved empty).
std::vector<TLayerG*> ExportedLists(TExpImpAD& transfer);

// The elements of the exported list, in layer order or drawing order.
void ExportElementList(TExpImpAD& transfer);
// One element and its members.
void ExportElementTree(TExpImpAD& transfer, tb::Handle element);
// One 2D element by its kind, then its line heads and its fill.
void ExportElementToDwg(TExpImpAD& transfer, tb::Handle element);
void ExportDwgLineHeads(TExpImpAD& transfer, tb::Handle element);
// The alert after a save that left out entities its version cannot hold:
// how many, and their kinds (messages 244 and 245); nothing when none were.
void TellDwgSaveLosses(const cad::SaveLosses& losses);
// The version code of the file: the settings' second DWG code, AC1015 for
// a DWG file or without settings.
std::int16_t DwgExportVersion(const TExpImpAD& transfer);
// Symbols of the exported table plus the elements of the exported list.
std::int32_t ExportProgressTotal(TExpImpAD& transfer);
// EXTMIN/EXTMAX (z 0) and LIMMIN/LIMMAX from the visible elements' bounds.
void SetDwgHeaderForExport(TExpImpAD& transfer);
// Layer, colour and line type of the element's entity.
void SetDwgEntityCommon(TExpImpAD& transfer, tb::Handle element, cad::EntityHeader& header);

// Drawing lengths and points (vertical first, metres) in the file's units
// (x horizontal, y vertical).
double DrawingLengthToDwg(const TExpImpAD& transfer, double length);
void DrawingPoint2DToDwg(const TExpImpAD& transfer, const double point[2], cad::Point3& out);
void DrawingPoint3DToDwg(const TExpImpAD& transfer, const double point[3], cad::Point3& out);
double DrawingTextHeightToDwg(const TExpImpAD& transfer, double height);

// The entity list every writer appends to: model space while elements are
// written, a block's list while a block is defined.
cad::EntityList& CurrentDwgEntityList();
// The entity writing protocol: the type's defaults and the element's common
// attributes (a null element keeps the toolkit's defaults), ...
void BeginDwgEntity(TExpImpAD& transfer, tb::Handle element, std::int16_t type,
                    cad::EntityHeader& header, cad::EntityBody& data);
// ... then, once the fields are set, a fresh handle and the append.
bool AppendDwgEntity(TExpImpAD& transfer, cad::EntityHeader& header, const cad::EntityBody& data);

// The names of the exported drawing's blocks (made on the first call): the
// export adds, deletes and finds blocks by name through them.
cad::BlockNames& ExportedBlockNames(TExpImpAD& transfer);

// Installs the DWG/DXF writer in the exchange registry.
void RegisterDwgExport();

// ---- Layers and line types (dwg_export_tables.cpp) ----

void ExportDwgLineTypes(TExpImpAD& transfer);
void ExportDwgLayers(TExpImpAD& transfer);
// Adds the record under its name or, when the toolkit refuses that name as
// taken, under the name followed by "_2", "_3", ... (at most 31
// characters); the record's name is the one added. False when refused.
bool AddDwgLineTypeUnique(cad::Drawing& drawing, cad::LineTypeRecord& record);
bool AddDwgLayerUnique(cad::Drawing& drawing, cad::LayerRecord& record);

// ---- Curves and shapes (dwg_export_curves.cpp) ----

void WriteDwgLine(tb::Handle element, TExpImpAD& transfer, const double start[2],
                  const double end[2]);
void ExportLineElement(TExpImpAD& transfer, tb::Handle element);
void ExportArcElement(TExpImpAD& transfer, tb::Handle element);
void ExportCircleElement(TExpImpAD& transfer, tb::Handle element);
void ExportOvalElement(TExpImpAD& transfer, tb::Handle element);
void ExportOvalArcElement(TExpImpAD& transfer, tb::Handle element);
void ExportHatchLinesElement(TExpImpAD& transfer, tb::Handle element);
void ExportRoundRectElement(TExpImpAD& transfer, tb::Handle element);
void ExportPolyMorphElement(TExpImpAD& transfer, tb::Handle element);
void ExportPolylineElement(TExpImpAD& transfer, tb::Handle element);
void ExportDwgAsPolyline(TExpImpAD& transfer, tb::Handle element);

// ---- Texts (dwg_export_text.cpp) ----

void ExportTextElement(TExpImpAD& transfer, tb::Handle element);
// The vector divided by its length as a file direction (x, y); (1, 0) for
// a vector of no length.
void UnitDirectionToDwg(const TExpImpAD& transfer, const double vector[2], cad::Point3& out);

// ---- Symbols (dwg_export_symbols.cpp) ----

// One block per symbol of the exported space's table, in the block list.
void ExportSymbolBlocks(TExpImpAD& transfer);
// The block of one symbol: BLOCK, the definition's elements, ENDBLK; the
// entry gets the block's name and handle. False when it was not written
// whole.
bool ExportSymbolBlock(TExpImpAD& transfer, tb::Handle definition, TADBlockHdrEntry& entry);
// An INSERT of the instance's symbol block; nothing when it has none.
void ExportSymbolInsert(TExpImpAD& transfer, tb::Handle element);

// ---- Meshes and fills (dwg_export_mesh.cpp) ----

// A polyface mesh: POLYLINE, one VERTEX per mesh vertex, face records (a
// face of more than four corners as a fan of triangles), SEQEND.
void ExportMeshElement(TExpImpAD& transfer, tb::Handle element);
// The element's fill as a HATCH (AC1014 and later).
void ExportFillHatch(TExpImpAD& transfer, tb::Handle element);
// The pattern of the element's fill; false when it has no line to draw.
bool SetHatchPattern(TExpImpAD& transfer, tb::Handle element, cad::HatchData& hatch);

// ---- Dimensions (dwg_export_dimensions.cpp) ----

class TTool;
// The seven arrow blocks of AC1015 files ("_Origin", "_Closed", "_Dot",
// "_Oblique", "_Open", "_BoxBlank", "_BoxFilled").
void WriteArrowBlocks(TExpImpAD& transfer);
// The arrow-block name of a line head's kind and its size (metres: twice
// the head's length at the drawing's point size).
void ArrowBlockNameForHead(TExpImpAD& transfer, TTool& tool, std::int16_t head, std::string& name,
                           double& size);
// True for a symbol name that, upper-cased, is one of the arrow-block names
// a dimension style may refer to.
bool IsArrowBlockName(const std::string& symbolName);
// The dimension's settings as DSTYLE overrides in the entity's extended
// data.
void WriteDimensionOverrides(TExpImpAD& transfer, tb::Handle element, cad::EntityHeader& header);
// The dimension's picture as an anonymous block "*D<n>"; false when it was
// not written whole.
bool WriteDimensionBlock(TExpImpAD& transfer, tb::Handle element, cad::Handle& block);
// One DIMENSION per measured dimension (per segment of a chained or
// baseline dimension), with its picture block.
void ExportDimensionEntity(TExpImpAD& transfer, tb::Handle element);
