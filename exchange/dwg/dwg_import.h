// The DWG and DXF import: the start of a toolkit run, the import driver, the
// layer and line-type take-over and the conversion of entities into
// elements of the current drawing space.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry_records.h"
#include "exchange/exp_imp_ad.h"
#include "platform/cadkit/drawing.h"
#include "platform/cadkit/entities.h"
#include "platform/textedit/te_types.h"

class TTool;

// 'STR#' 167 items of the support folder and its start-up file.
inline constexpr std::int16_t kSupportStringsId = 167;
inline constexpr std::int16_t kMissingSupportFolderItem = 5;
inline constexpr std::int16_t kMissingKitInitItem = 10;
// 'STR#' 162 items that open the toolkit error alert.
inline constexpr std::int16_t kKitErrorItem = 107;
// 'STR#' 162: entities of the file no element was made of ("^1" how many,
// "^2" their kinds; 260 for one, 261 for more).
inline constexpr std::int16_t kImportLossOneItem = 260;
inline constexpr std::int16_t kImportLossManyItem = 261;
// 'STR#' 162: texts of the file cut short to what their element holds
// ("^1" how many; 264 for one, 265 for more).
inline constexpr std::int16_t kTextsCutOneItem = 264;
inline constexpr std::int16_t kTextsCutManyItem = 265;
inline constexpr std::int16_t kKitErrorDetailItem = 115;
// 'STR#' 230 items of the load and conversion progress runs.
inline constexpr std::int16_t kDwgLoadProgressItem = 3;
inline constexpr std::int16_t kDwgConvertProgressItem = 11;

// The path of "adinit.dat" in the program's support folder: 0, or the file
// system's error (alert 167/5 or 167/10 when asked).
std::int16_t LocateKitInitFile(std::filesystem::path* out, bool showAlerts);
// The same within a given support folder.
std::int16_t LocateKitInitFileIn(const std::filesystem::path& folder, std::filesystem::path* out,
                                 bool showAlerts);
// Starts a toolkit run from "adinit.dat" with progress hooks; 0 or the
// toolkit's error number (shown).
std::int16_t StartDwgKit(const std::filesystem::path& initFile, bool withHooks);
// The toolkit error alert; 0 and 32000 (the user's abort) show nothing.
void ShowDwgKitError(std::int16_t error);
// Ends the toolkit run that StartDwgKit began.
void FreeDwgWorkBuffers();

// Reads the transfer object's file into the current drawing space of its
// document: 0 or the error (see the file's notes).
std::int16_t ImportDwgDrawing(TExpImpAD& transfer);
// Converts the entities of paper space, then of model space.
void ImportDwgSpaces(TExpImpAD& transfer);
// Tells the user how many entities of which kinds no element was made of,
// and how many texts were cut short (nothing when there were none).
void TellDwgImportLosses(const TExpImpAD& transfer);
// Converts one entity into elements of the current drawing space.
void ConvertDwgEntity(TExpImpAD& transfer, const cad::EntityHeader& header,
                      const cad::EntityBody& data);

// Ends what an entity list left open at its end: a POLYLINE without its
// SEQEND is built from the vertices it collected; an insert awaiting its
// attributes takes no more.
void FinishOpenDwgSequences(TExpImpAD& transfer);

// Layers and line types of the file, and the current attributes of one
// entity (see dwg_layers.cpp).
void ImportDwgLineTypesAndLayers(TExpImpAD& transfer);
void MakeDrawingLayerFor(TExpImpAD& transfer, TADLayerEntry& entry, bool is3D);
void ApplyDwgEntityAttributes(TExpImpAD& transfer, const cad::EntityHeader& header);
void SetPenColourFromIndex(TExpImpAD& transfer, std::int16_t index);
void ApplyDwgLayerStates(TExpImpAD& transfer, bool is3D);

// True for a file named ".dxf" or ".dwg" (any case), or whose content
// opens as a DXF file's (a group code 0 and "SECTION") or a DWG file's
// ("AC10").
bool IsDwgOrDxfFile(const std::filesystem::path& path);

// Installs the DWG/DXF reader in the exchange registry.
void RegisterDwgImport();
// The exchange unit's start: the transfer object's and its name lists'
// classes, and the DWG/DXF import and export in the exchange registry.
void InitDwgExchangeUnit();

// ---- Texts (dwg_text.cpp) ----

// Converts the text between the drawing's code page and the program's
// character set, in place: toward the drawing (export) or from it (import).
// A character that has a code but no form on the other side becomes "\U+"
// and four hexadecimal digits; one without a code stays as it is. At most
// 32767 bytes, cut before a character that would not fit whole.
void ConvertDwgTextString(TExpImpAD& transfer, std::string& text, bool toDrawing);
// The parameter of a formatting code from `position` up to the next ";" or
// the text's end (never beyond), at most 255 characters; `position` moves
// past the ";". False when no ";" ended it.
bool ReadFormatParameter(std::string_view text, std::size_t& position, std::string& out);
// One run of decoded text: its characters and their style.
struct DwgTextRun {
  std::string text;
  TADTextStyle style;
};
// Decodes formatted text (its codes, braces, "%%" symbols and "\U+"
// characters) into runs, starting from `style`, which holds the style of the
// text's end afterwards.
std::vector<DwgTextRun> DecodeDwgTextRuns(TExpImpAD& transfer, std::string_view text,
                                          TADTextStyle& style);
// The file's formatted text of a styled record (its characters and their
// runs), or of a plain text all in `style`: inline codes wherever the style
// changes (font, underline, italic, width, height, colour) and the special
// characters in their file forms, in the drawing's code page, at most 32767
// bytes cut before a code or character that would not fit whole. `style`
// holds the style of the last character afterwards. False without text.
bool EncodeDwgFormattedText(TExpImpAD& transfer, tb::TEHandle styled, std::string_view plain,
                            TADTextStyle& style, std::string& out);
// The same for a short text, at most 255 bytes; empty for an empty text.
std::string EncodeDwgTextString(TExpImpAD& transfer, const tb::Str255& text,
                                const TADTextStyle& style);
// Appends the decoded text to the styled record (a new record with a 100 by
// 100 view when none is given) and answers the record. What passes the
// record's 32767 bytes is left out, cut where a character begins, and
// counted in the transfer's textsCut.
tb::TEHandle DecodeDwgFormattedText(TExpImpAD& transfer, tb::TEHandle record, std::string_view text,
                                    TADTextStyle& style);
// The decoded characters of a text, at most 255 bytes (a longer one is cut
// where a character begins, and counted in the transfer's textsCut). With
// `font` (the font the text starts in): a text with characters of another
// script answers them in that script's character set and gives the font's
// number in the script.
std::string DwgTextToPlainText(TExpImpAD& transfer, std::string_view text,
                               std::int16_t* font = nullptr);
// Gives the ATTRIB's value to the texts of the pending insert that its tag
// names (ignoring case).
void SetInsertAttributeText(TExpImpAD& transfer, const cad::TextData& attribute);
// The platform font of a text style's font file (looked up by its name
// without extension), 1 when the style or the font is unknown.
std::int16_t DwgStyleFont(TExpImpAD& transfer, cad::Handle style);
// A text style's lettering: the font as DwgStyleFont gives it, italic for an
// obliquing angle above 15 degrees, extended or condensed for a width factor
// above or below 1, and its fixed height in file units (0 when it has none).
// False, nothing set, when the style cannot be fetched.
bool DwgStyleLettering(TExpImpAD& transfer, cad::Handle style, std::int16_t* font,
                       std::uint8_t* face, double* fixedHeight);
// World length of one point of text size at the drawing's scale.
double DwgWorldPerPoint(TExpImpAD& transfer);
// The current text font, face and justification for a TEXT or ATTDEF.
void SetTextStyleFromDwg(TExpImpAD& transfer, const cad::TextData& text);
// TEXT and ATTDEF: a one-line text element; MTEXT: a text block.
void ConvertDwgText(TExpImpAD& transfer, const cad::EntityHeader& header,
                    const cad::TextData& text);
void ConvertDwgMText(TExpImpAD& transfer, const cad::EntityHeader& header,
                     const cad::MTextData& data);
// Fills a text block from an MTEXT: decoded runs, wrapping width (metres; 0
// lays the text out unwrapped) and attachment.
void ImportMTextContent(TExpImpAD& transfer, const cad::EntityHeader& header,
                        const cad::MTextData& data, tb::Handle element, double width);
// The width in pixels of the widest word of the record (at least 20).
std::int16_t WidestWordWidth(tb::TEHandle record);
// The word-break test used while measuring: every character up to 32.
bool IsWordBreakChar(const std::uint8_t* text, std::int16_t position);

// ---- Symbols (dwg_symbols.cpp) ----

// The 2D symbol "*ACADPoint" of the point-display mode ($PDMODE) and size
// ($PDSIZE, or a share of the limits' height): lines, a circle, a square.
void CreatePointSymbol(TExpImpAD& transfer);
// A POINT: the point symbol placed at the point as a group of its marks in
// the point's colour; nothing without the symbol.
void ConvertDwgPoint(TExpImpAD& transfer, const cad::EntityHeader& header,
                     const cad::PointData& point);
// Reads the block table into the block list, collects the blocks each one
// inserts and converts the blocks, every one after those it inserts.
void ImportDwgBlocks(TExpImpAD& transfer);
// The most copies one INSERT's array makes, and the most element records
// (each copy holds its symbol's records) it may add; past either the
// import is refused with a message naming the insert.
inline constexpr std::int64_t kMaxInsertCopies = 100000;
inline constexpr std::int64_t kMaxInsertRecords = 16000000;
// The copies of all the arrays of a file count together: when they pass
// kMaxInsertCopies in all, the user is asked ('STR#' 162 item 252) whether
// to make them before anything is converted; cancelling ends the import
// with nothing made (a user's abort: no further alert).
inline constexpr std::int16_t kManyArrayCopiesItem = 252;
// The copies the arrays (inserts of more than one column or row) of every
// block and space of the drawing ask for, through every level of nesting:
// an array in a block counts as many times as the block is made (its
// definition, and each copy of it that an insert places, itself counted so).
// Arrays past what one insert may make are left out (they are refused by
// themselves).
std::int64_t DwgArrayCopies(const cad::Drawing& drawing);
// Asks the user whether to make the file's array copies when they pass
// kMaxInsertCopies in all; raises the user's abort when cancelled.
void AskForManyArrayCopies(TExpImpAD& transfer);
// An INSERT: the block's 3D and 2D symbols placed at every cell of its
// array, scaled, rotated and carried along its extrusion direction; with
// attributes the 2D copy awaits them as the pending insert.
void ImportDwgInsert(TExpImpAD& transfer, const cad::EntityHeader& header,
                     const cad::InsertData& insert);
// An instance of entry `entry` of the 2D (3D) symbols, its reference point
// on `at` and upright (a 3D one turned toward `at` moved by `width` along
// the horizontal axis), at the transfer's elevation; not yet in any store.
// None when not made.
tb::Handle PlaceSymbolElement(TExpImpAD& transfer, std::int32_t entry, bool in3D,
                              const Point2DRecord& at, double width);
// The placed instance given up for a copy of the content it carries (a
// group), which the caller adds in its place.
tb::Handle ExplodePlacedSymbol(tb::Handle placed);
// Scales the element about the centre by |sx| and |sy| and mirrors the axes
// whose factor is negative; the heights of its 3D members are scaled by sz
// about `baseZ` (mirrored when sz is negative). True when it changed.
bool ScalePlacedElement(tb::Handle element, double sx, double sy, double sz,
                        const Point2DRecord& centre, double baseZ = 0);
// Carries the element from the object coordinates of an extrusion
// direction into world coordinates (nothing for the z axis itself).
void CarryFromObjectCoordinates(tb::Handle element, const cad::Point3& extrusion);
// The 3D members (meshes) of a placed copy carried from the insert's object
// coordinates into world coordinates by the same rule, in space.
void CarryMeshesFromObjectCoordinates(tb::Handle element, const cad::Point3& extrusion);

// ---- Dimensions (dwg_dimensions.cpp) ----

// The line-head kind of an arrow block's name (case ignored): 0 none, 1
// the filled arrow (also for names it does not know) to 8.
std::int16_t ArrowKindOfBlockName(std::string_view name);
// Stores a DSTYLE override into the style (the arrow names 5, 6 and 7 into
// the drawing header's DIMBLK variables); other codes are dropped.
void SetDimStyleVariable(TExpImpAD& transfer, cad::DimStyleRecord& style, std::int16_t code,
                         const std::string& value);
// The entity's DSTYLE overrides applied to the style.
void ApplyDimStyleOverrides(TExpImpAD& transfer, const cad::EntityHeader& header,
                            cad::DimStyleRecord& style);
// The line head of an arrow block of the size (metres) and style scale
// (used when above 0), added to the line-head table when new; 0 for none.
std::int16_t LineHeadForArrowBlock(TExpImpAD& transfer, std::string_view name, double size,
                                   double scale);
// The arrow block the style names ("" when none).
std::string ArrowNameOfStyle(TExpImpAD& transfer, const cad::DimStyleRecord& style);
// The style's heads, text, precision, tolerances, prefix and suffix into the
// dimension tool (for the chained tool also its extension lengths, and the
// arrows placed outside when the first two points, `firstGap` metres apart,
// are within three arrow sizes), and its units and angle style into the
// layout.
void ApplyDimStyleToTool(TExpImpAD& transfer, const cad::DimStyleRecord& style, TTool& tool,
                         double firstGap = -1);
// A DIMENSION: the dimension element its tool builds from the entity's
// points (a symbol instance for kinds without one); none when not made.
tb::Handle ImportDimensionEntity(TExpImpAD& transfer, const cad::EntityHeader& header,
                                 const cad::DimensionData& data);

// ---- Hatches (dwg_hatch.cpp) ----

// A HATCH: a filled polyline per external boundary with the inner
// boundaries its style keeps as further figures; the last outline added, or
// none (nothing is made when the pattern cannot be).
tb::Handle ImportDwgHatch(TExpImpAD& transfer, const cad::EntityHeader& header,
                          const cad::HatchData& hatch);
// The hatch value of the pattern: 256 and up, the entry of the hatch table
// made of its first four lines; 0 without lines.
std::int16_t ImportHatchPattern(TExpImpAD& transfer, const cad::EntityHeader& header,
                                const cad::HatchData& hatch);
// One boundary given as points (and bulges): one polyline, or with bulges
// either one outline of the flattened segments or each segment on its own.
tb::Handle BuildHatchPolylinePath(TExpImpAD& transfer, double elevation,
                                  const std::vector<Point2DRecord>& points,
                                  const std::vector<double>* bulges, bool add, bool asOneOutline);

// ---- Multilines (dwg_mline.cpp) ----

// A point of a multiline's path in metres (x horizontal, y vertical).
struct MlinePoint {
  double x = 0, y = 0;
  bool operator==(const MlinePoint&) const = default;
};
// An MLINE: a polyline per line of its style, offset from the path, with the
// style's joints and caps; the last element made, none without a style.
tb::Handle ImportDwgMline(TExpImpAD& transfer, const cad::EntityHeader& header,
                          const cad::MLineData& mline);
// The path offset by a signed distance (positive to the right of its
// direction) with mitred corners; an open path's ends lie on the cap lines
// of the two angles (radians; a right angle leaves them square). A path
// whose last point is its first is closed.
std::vector<MlinePoint> OffsetMlinePath(const std::vector<MlinePoint>& path, double distance,
                                        double startAngle, double endAngle);
MlinePoint OffsetVertex(const MlinePoint& previous, const MlinePoint& current,
                        const MlinePoint& next, double distance);
void AdjustOffsetEndForCapAngle(const MlinePoint& pathEnd, MlinePoint& offsetEnd, double angle);
// (x, y) becomes (y, -x).
MlinePoint TurnClockwise90(const MlinePoint& v);
