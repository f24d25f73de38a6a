// Element kinds: the TTool object that handles every operation on the
// elements of its kind, and the document's tool handler that holds the
// tools by kind.
//
// The document declares both classes and builds their element operations
// (header, bounds, validity, copies, the element stream). The tool framework
// (tools/) adds the interactive protocol through TToolProtocol, the real
// tool list through the list builder, and the handler's selection, events,
// commands and stored settings. Without it the handler holds one base tool
// for each of the kinds 0..92; kind 3 then answers as a 3D kind, so that the
// 3D list and the update areas can be exercised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry_records.h"
#include "core/pen_record.h"
#include "document/element_record.h"
#include "document/pick_record.h"
#include "platform/failures/failures.h"
#include "platform/framework/dynamic_array.h"
#include "platform/framework/object.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"

class TLayOut;
class TLayerHandler;
class TLayerG;
class TMainDocument;
class TToolHandler;
class TTool;
struct RealPair;
class TVQuickDraw;
namespace fw {
class TView;
}

// A function called with an element handle by reference.
using ElementProc = void (*)(tb::Handle* element, void* userData);
// Called once before the first change an operation makes to an element.
using BeforeChangeProc = void (*)(tb::Handle element, void* userData);

// A world point of the tools' point buffers: (v, h), 16 bytes.
struct ToolPoint {
  double v = 0;
  double h = 0;
  bool operator==(const ToolPoint&) const = default;
};
static_assert(sizeof(ToolPoint) == 16);

// One intersection of an element with a segment, an arc or a curve: the
// point (v, h) and a parameter (along the element's side, or the angle on
// an arc). 24 bytes, as the callers' result arrays hold them.
struct IntersectionResult {
  double v = 0;
  double h = 0;
  double parameter = 0;
};
static_assert(sizeof(IntersectionResult) == 24);

// The kinds of geometry the break, trim and extend tools tell apart
// (TTool::IntersectionClass).
inline constexpr std::int16_t kIntersectNone = 0;
inline constexpr std::int16_t kIntersectSegment = 1;
inline constexpr std::int16_t kIntersectEllipticArc = 2;
inline constexpr std::int16_t kIntersectQuadratic = 3;
inline constexpr std::int16_t kIntersectStraightEdged = 4;
inline constexpr std::int16_t kIntersectClosedEllipse = 5;

// The parameter block of every edit applied to elements: an operation code
// and its data. Built on the stack, cleared by TransformRecordInit, never
// stored.
struct TransformRecord {
  std::int16_t code = 0;
  double v = 0, h = 0, z = 0;             // displacement or pivot
  double m1 = 0, m2 = 1, m3 = 1, m4 = 0;  // linear part
  double parameter = 0;
  std::uint32_t referenceElement = 0;  // single-element edits
  std::uint32_t element = 0;
  std::uint8_t in3DList = 0;
  std::uint8_t needsRefresh = 0;
  std::int16_t nestingDepth = 0;
};

// The text style handed between tools and the handler.
struct TextStyleRecord {
  std::int16_t size = 12;
  std::uint8_t style = 0;
  std::int16_t font = 1;
  std::int16_t justification = 0;
  tb::RGBColor colour;
};

// What the element report asks of column 17: the element class and the
// number of its field (counted from 1).
struct ReportQuery {
  tb::Str31 className;
  std::int16_t field = 0;
};

// The text export's attribute state: the values of the attribute lines
// written last and, per attribute code, whether its line is wanted. A line
// is written when it is wanted and the element's value differs from the
// one written last (or none was written yet).
struct TextExportState {
  // Attribute codes of the lines.
  static constexpr std::int16_t kLayer = 10;
  static constexpr std::int16_t kPenColour = 2;
  static constexpr std::int16_t kPen = 4;
  static constexpr std::int16_t kHeads = 5;
  static constexpr std::int16_t kFillColour = 6;
  static constexpr std::int16_t kFillPattern = 7;
  bool wanted[11] = {false, false, true, false, true, true, true, true, false, false, true};
  bool written[11] = {};
  std::int16_t layer = 0;
  tb::RGBColor penColour;
  PenRecord pen{};
  tb::RGBColor fillColour;
  std::int16_t fillPattern = 0;
  // Forgets the values written: the next element writes all wanted lines.
  void Reset() {
    for (bool& w : written) w = false;
  }
};

// Called with each element a text export hands on.
using TextExportProc = void (*)(tb::Handle element, void* userData);

// The interactive protocol of the tools. The tool framework installs its
// implementation (SetToolProtocol); the base here answers as an idle tool
// that never collects points, which is what the document needs on its own.
// While a drawing view redraws an area of itself, the current tool's band
// is drawn again only inside that area: elsewhere it stands on the screen
// already, and drawing it again there (in XOR) would take it away. Null
// outside such a redraw.
const tb::Rect*& ToolFeedbackArea();

class TToolProtocol {
 public:
  virtual ~TToolProtocol() = default;
  virtual void InitDefaults(TTool&) {}
  virtual void ActivateTool(TTool&, bool /*resume*/, std::int16_t /*command*/) {}
  virtual void Deactivate(TTool&, bool /*release*/) {}
  virtual void ResetClicks(TTool&) {}
  virtual bool CanStart(TTool&, tb::Point) { return true; }
  virtual std::int16_t AddClickPoint(TTool&, tb::Point&) { return 0; }
  virtual bool TrackFeedback(TTool&, tb::Point) { return false; }
  virtual void RedrawFeedback(TTool&) {}
  virtual void DrawFeedbackSegment(TTool&, tb::Point, tb::Point, std::int16_t, std::uint8_t&,
                                   std::uint8_t&, std::int16_t) {}
  virtual bool DrawCrossHair(TTool&, tb::Point) { return false; }
  virtual void RemoveLastPoint(TTool&) {}
  virtual void ToggleNumericEntry(TTool&, bool, bool) {}
  virtual void ReformatNumericEntry(TTool&) {}
  virtual void ClearCoordinateDisplay(TTool&) {}
  virtual void Finish(TTool&) {}
  virtual void GetCursor(TTool&, tb::Cursor&) {}
  virtual void DisposePointBuffer(TTool&) {}
  virtual tb::Handle MakeBooleanOperand(TTool&, tb::Handle) { return tb::kNoHandle; }
  // The screen point as a mouse move, then a mouse-down, to the handler's
  // current tool; answers the tool's result code of the click.
  virtual std::int16_t FeedClick(TToolHandler&, tb::Point) { return 0; }
};
// Installs the protocol (null: the idle base); answers the previous one.
TToolProtocol* SetToolProtocol(TToolProtocol* protocol);
TToolProtocol& ToolProtocol();

// The most levels of an element tree a stream may hold (an element and
// the members inside its members ...): far beyond any drawing, and it
// keeps a damaged file from nesting the reading beyond the stack.
inline constexpr std::int32_t kMaxElementNesting = 64;

// The failure of a record that is whole (its size word, its bytes and its
// extra data were all there and have been read past) but whose content its
// kind does not take: a size that does not fit the counts it holds. The
// stream stands at the next record, so a list reader may leave the record
// out and read on. Code 1, as every damaged record.
class ElementRecordRefused : public tb::FailureError {
 public:
  explicit ElementRecordRefused(std::string detail) : tb::FailureError(1, 0, std::move(detail)) {}
};

class TTool : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TTool)

 public:
  TTool();
  ~TTool() override;

  // ---- Fields -------------------------------------------------------------
  std::uint32_t settingsSignature = 0x54563031;  // 'TV01'
  TLayOut* layout = nullptr;
  std::int16_t settingsMismatch = 0;
  // Room for capacity + 1 points: 0..count-1 clicked, count the moving
  // point, count + 1 the previous moving point. Owned while collecting.
  tb::Handle pointBuffer;
  TToolHandler* toolHandler = nullptr;
  TLayerHandler* layerHandler = nullptr;
  std::int16_t kind = 0;  // position in the tool list = element kind
  tb::Point currentPoint;
  tb::Point anchorPoint;
  std::int16_t completionCode = 3;
  std::int16_t extraCount = 0;
  std::int16_t capacity = 1024;    // most points one element takes
  std::int16_t minimumPoints = 2;  // fewest points a double click finishes with
  std::uint8_t suspendable = 1;
  std::uint8_t noSnapping = 0;
  std::uint8_t alwaysTrack = 0;
  std::int16_t handleStyle = 1;
  std::int16_t commandNumber = 0;  // set when the tool is added
  std::int16_t clickedCount = 0;
  std::uint8_t segmentDrawn = 0;
  double workReals[2] = {0, 0};
  TVQuickDraw* drawingContext = nullptr;
  std::int16_t paletteValue = 0;
  std::uint8_t splittable = 0;
  std::uint8_t showMeasurement = 1;
  std::uint8_t measurementMode = 0;
  std::uint8_t optionsDone = 1;
  std::uint8_t feedbackShown = 0;
  std::uint8_t finishing = 0;
  std::int32_t elementCounter = 0;  // names the next element
  std::int16_t cursorId = 2;        // the cross cursor
  tb::Cursor cursor{};
  tb::Str32 name;  // the tool's name
  std::uint8_t booleanOperandAllowed = 1;
  std::uint8_t ownPointsSnap = 1;
  std::uint8_t menuItemFound = 1;
  std::uint8_t undoable = 1;
  std::uint8_t redoable = 1;

  // Whether the kind's elements are 3D (shown in 3D views): the base
  // answer of TTool::Is3D. The handler's base tool list sets it for the
  // mesh kind; the program's kinds answer Is3D themselves.
  bool is3DKind = false;
  // Set while another owner's points are lent to the tool for a build
  // (ToolPointsLoan): the tool's rubber band on the screen is not the band
  // of those points.
  bool pointsLent = false;

  // ---- Interactive protocol (see TToolProtocol) ---------------------------
  virtual void InitDefaults();
  virtual void ActivateTool(bool resume, std::int16_t command);
  virtual void Deactivate(bool release);
  virtual void ResetClicks();
  virtual bool CanStart(tb::Point viewPoint);
  virtual std::int16_t AddClickPoint(tb::Point& viewPoint);
  virtual bool TrackFeedback(tb::Point viewPoint);
  virtual void RedrawFeedback();
  virtual void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                   std::uint8_t& shown, std::uint8_t& drawn, std::int16_t mode);
  virtual bool DrawCrossHair(tb::Point viewPoint);
  // Empty in the base; index is the clicked point's 1-based position, or
  // its negative for the moving point.
  virtual void ConstrainPoint(ToolPoint& point, std::int16_t index);
  virtual void RemoveLastPoint();
  virtual void ToggleNumericEntry(bool open, bool cancel);
  virtual void ReformatNumericEntry();
  virtual void ClearCoordinateDisplay();
  // Clears the options-done flag; kinds with options run them here.
  virtual void SetUpOptions(bool fromCommand);
  virtual void Finish();
  virtual void GetCursor(tb::Cursor& out);
  virtual void DisposePointBuffer();
  virtual void GetToolName(tb::Str32& out) const;
  virtual void GetTextStyle(TextStyleRecord& out) const;
  // The text style of an element of the kind; with none (or for kinds
  // without text) the handler's current style as above.
  virtual void GetTextStyle(tb::Handle /*element*/, TextStyleRecord& out) const {
    GetTextStyle(out);
  }
  // which 0: the last clicked point (else the origin); 1: the one before.
  virtual void GetReferencePoint(ToolPoint& out, std::int16_t which) const;
  virtual bool HandlesCommand(std::int16_t command) const;
  virtual std::int16_t MaxPoints() const { return capacity; }
  virtual bool HasClickedPoints() const { return clickedCount > 0; }
  virtual bool AcceptsRepeatedPoint(std::int16_t /*index*/) const { return false; }
  // True when the tool's feedback stays after a release, so that the
  // release adds a point even when the mouse did not move.
  virtual bool KeepsFeedback143(std::int16_t /*pointCount*/) const { return false; }
  // Builds the element from the clicked points (a point element here).
  virtual tb::Handle BuildResult();
  // Builds from the given points, adds it through the layer handler, names it.
  virtual tb::Handle AddElementFromPoints(const ToolPoint* points, std::int16_t count, bool select,
                                          const tb::Str31& elementName);
  // A closed polyline copy of the element for the boolean operations, or
  // none.
  virtual tb::Handle MakeBooleanOperand(tb::Handle element);
  // Sends 3180 / 3181 to the document.
  virtual void OpenElementProperties(tb::Handle element, tb::Point viewPoint);
  virtual void OpenElementPropertiesAlt(tb::Handle element);
  // Asked while the tool tracks the mouse: shows the tool's state hint (the
  // hint of its command for no, one or more points clicked, through the
  // hook the shell installs) and answers whether the tool takes any number
  // of points (capacity 1024) and has enough of them to finish.
  virtual bool BeforeTrack();
  // The parameter view of kinds that have one (their options dialog fits
  // it in); none here.
  virtual fw::TView* CreateParamView() { return nullptr; }
  // Direction 1 shows the element's parameters in the view made by
  // CreateParamView, direction 2 reads them back; nothing here.
  virtual void ExchangeParamView(std::int16_t /*direction*/, fw::TView* /*view*/,
                                 tb::Handle /*element*/) {}
  // Empty operations of the table; no kind gives them a meaning.
  virtual void SpareOperation1() {}
  virtual void SpareOperation2() {}
  virtual void SpareOperation3() {}
  virtual void SpareOperation4() {}
  virtual void SpareOperation5() {}

  // The clicked point i (0-based) of the point buffer.
  ToolPoint* Points() const;

  // ---- Lifetime and storage ----
  // Replaces *element by an independent copy (its own extra-data block too).
  virtual void DuplicateElement(tb::Handle* element);
  // Frees the extra-data block and the record; *element becomes none.
  virtual void DisposeElement(tb::Handle* element);
  virtual void ReleaseElementData(tb::Handle element);
  // True when the block has the size its point count needs and n >= 2.
  virtual bool IsValidElement(tb::Handle element) const;
  // Byte size of a record of `points` vertices (110 + 18n for point kinds).
  virtual std::int32_t ElementHandleSize(std::int32_t points, std::int32_t second = 0,
                                         std::int32_t third = 0) const;
  // Fills a freshly sized record's header for this tool (point count 0).
  virtual void InitElementStyle(tb::Handle element);
  // Increments the element counter and answers "name counter".
  virtual void NextElementName(tb::Str31& out);
  // Stores the name, cut to 31 characters; always true.
  virtual bool SetElementName(tb::Handle element, const tb::Str255& name);

  // ---- Geometry ----
  // Sets the element's 2D bounds from its geometry. An override that does
  // not call this base must call NoteElementsChanged, so that the lists'
  // element indexes do not keep the old bounds.
  virtual void ComputeElementBounds(tb::Handle element);
  virtual bool GetBounds3D(tb::Handle element, RealBox3D& box) const;
  virtual bool IntersectsRect(tb::Handle element, const RealRect& rect) const;
  virtual bool Is3D(tb::Handle element) const;
  // 2 when the element is shown in 3D views, else 1.
  virtual std::int16_t ElementSpace(tb::Handle element) const;
  virtual std::int16_t VertexCount(tb::Handle element) const;
  virtual void GetVertex(tb::Handle element, std::int16_t index, double point[2]) const;
  virtual void SetVertex(tb::Handle element, std::int16_t index, const double point[2]);
  // Moves *best to the nearest vertex closer than *tolerance, which becomes
  // that distance; true when any vertex qualified.
  virtual bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                                     double best[2]) const;
  // The same for snap-point elements (the kind of the snap tool) only;
  // false for every other kind.
  virtual bool NearestSnapPoint(tb::Handle element, const double point[2], double* tolerance,
                                double best[2]) const;

  // ---- Selection and visibility ----
  // Sets the selected flag and every vertex mark; answers the previous flag.
  virtual std::uint8_t SetSelected(tb::Handle element, std::uint8_t value);
  // Sets the hidden flag (deselecting when it changes); true when changed.
  virtual bool SetHidden(tb::Handle element, std::uint8_t value);

  // ---- Members ----
  virtual void ForEachMember(tb::Handle* element, ElementProc proc, void* userData);

  // ---- Drawing ----
  // Base: draws nothing (each kind draws its own elements); notes the
  // element in the drawn-elements log (see DrawnElementsLog).
  virtual void DrawElement(tb::Handle element);
  // Draws a 5 by 5 handle on every vertex when the element is selected.
  virtual void DrawHandles(tb::Handle element);
  virtual void ProjectBoundsTo2D(tb::Handle element);

  // ---- Edits ----
  // Applies an edit; true when the element changed. May replace *element or
  // make it none. `before` runs once before the first change.
  virtual bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                              void* userData);
  virtual bool TransformVertices(tb::Handle* element, TransformRecord& record,
                                 BeforeChangeProc before, void* userData);
  virtual bool MoveSelectedVertices(tb::Handle element, TransformRecord& record,
                                    BeforeChangeProc before, void* userData);
  virtual bool MapSelectedVertices(tb::Handle* element, TransformRecord& record,
                                   BeforeChangeProc before, void* userData);
  virtual bool ConvertCopyTo3D(tb::Handle* element, TransformRecord& record,
                               BeforeChangeProc before, void* userData);
  // Turns the element into 3D by the handler's 3D mode through the
  // installed conversion; the handle may be replaced or cleared. Without
  // one the element stays as drawn (see ConversionTo3DNoticeGiven).
  virtual void ConvertElementTo3D(tb::Handle* element);
  // Replaces the element by a polyline; base: none is made.
  virtual void ConvertToPolyline(tb::Handle* element);
  virtual void ExplodeToLines(tb::Handle* element);
  // Called after a linear map that reversed orientation.
  virtual void OnMirrored(tb::Handle element);

  // ---- Picking ----
  // Dispatches on the record's pass and mode: handle pick, vertex marking,
  // body hit, rectangle selection, vertex selection.
  virtual bool PickElement(tb::Handle* element, PickRecord& record);
  // The body hit: a segment within the pick distance of the pick point, the
  // foot inside it; the last such segment wins.
  virtual bool HitTest(tb::Handle element, PickRecord& record);
  // The handle under the pick point of a selected element: a marked vertex
  // in the pick rectangle (the last wins), or a bounds corner for kinds
  // that show no vertex handles.
  virtual bool PickHandle(tb::Handle* element, PickRecord& record);
  // Marks the vertices inside the rectangle (toggles them with Shift);
  // selected when any is marked. True when the element has a vertex.
  virtual bool MarkVerticesInRect(tb::Handle element, const RealRect& rect);
  virtual bool BoundsInsideRect(tb::Handle element, const RealRect& rect) const;
  // Adds the vertices inside the record's rectangle to the marked ones.
  virtual bool SelectVerticesInRect(tb::Handle element, PickRecord& record);
  virtual bool AnyVertexSelected(tb::Handle element) const;
  // Runs when a rectangle pick leaves a selected element unselected.
  virtual void Hook203(tb::Handle /*element*/, bool /*value*/) {}
  // Before a rectangle selects vertices (mode true) and after it left the
  // element unselected (mode false): group and member kinds prepare or
  // finish the selection of their vertices and answer true; plain kinds
  // answer false.
  virtual bool IsGroupLike(tb::Handle element, bool /*mode*/) {
    return static_cast<const TTool*>(this)->IsGroupLike(element);
  }

  // ---- Text export and report columns ----
  // Hands the element (and, for group kinds, its members) to
  // ExportElementText with a header flag of false.
  virtual void ExportElementTextTree(std::int16_t stream, tb::Handle element);
  // Writes a symbol definition (an element of the document's symbol tables)
  // for the store's text description.
  virtual void Hook204(std::int16_t stream, tb::Handle definition);
  // Calls the callback once with the element; group kinds call it for their
  // members.
  virtual void ApplyForTextExport(tb::Handle element, TextExportProc callback, void* userData);
  // The element's block of lines: attribute lines, header, then one level
  // deeper the name, flag, count and point lines.
  virtual void ExportElementText(std::int16_t stream, tb::Handle element, bool header);
  virtual void WriteTextHeader(std::int16_t stream, tb::Handle element, bool header);
  virtual void WriteTextAttributes(std::int16_t stream, tb::Handle element);
  virtual void WriteTextPart(std::int16_t stream, tb::Handle element, std::int32_t count);
  // The point lines of vertices first..last (clamped to the element's
  // points), then the end-of-points line.
  virtual void WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                                 std::int16_t last, std::int16_t flags);
  virtual void WriteTextName(std::int16_t stream, tb::Handle element);
  virtual void WriteTextDetails(std::int16_t stream, tb::Handle element);
  // One line of the element text (label: item of the element labels, list
  // 142), written at the text writer's current nesting; kinds that write
  // their own lines use it and the two nesting steps.
  void WriteElementTextLine(std::int16_t stream, std::int16_t item,
                            const std::vector<std::string>& values) const;
  void EnterTextNesting();
  void LeaveTextNesting();
  // Whether the text writers give the points after an element's first
  // relative to the point before.
  bool TextPointsRelative() const;
  virtual void TextImportGroupBegin() {}
  virtual void TextImportGroupEnd() {}
  // Whether report column 1..17 applies to the element; `query` is read by
  // column 17 only and may be null.
  virtual bool ReportColumnApplies(tb::Handle element, std::int16_t column,
                                   const ReportQuery* query);
  // The text of report column 1..17 for the element: empty when the column
  // does not apply (ReportColumnApplies). Colours as "RGB:" and three
  // percentages, attribute entries by their names, the name, layer, kind,
  // linked element, note and class field, and the measures formatted by the
  // layout. The 3D kinds give their material's name for column 8.
  virtual void GetReportText(tb::Handle element, std::int16_t column, const ReportQuery* query,
                             tb::Str255& text);

  // ---- Stored settings ----
  virtual void WriteToolSettings(std::int16_t file);
  virtual void ReadToolSettings(std::int16_t file);
  // Reads the record header; answers the signature-mismatch flag.
  virtual bool ReadToolSettingsHeader(std::int16_t file, std::int32_t& ownLength);

  // ---- Kind predicates (constant) ----
  virtual bool IsGroup() const { return false; }
  virtual bool IsXRef() const { return false; }
  virtual bool IsLibraryInstance() const { return false; }
  // Placeholder kinds answer true: a stored element of the kind is dropped
  // when a list is read.
  virtual bool DropsStoredElements() const { return false; }
  virtual bool IsText() const { return false; }
  // The characters a text element shows (Mac Roman, lines ended by CR);
  // empty for every other kind.
  virtual std::string TextCharacters(tb::Handle /*element*/) const { return {}; }
  virtual bool IsPolyline() const { return false; }
  virtual bool IsSelectionTool() const { return false; }
  virtual bool HasSpatialGeometry() const { return false; }
  virtual bool IsMemoryGroup() const { return false; }
  virtual bool ShowsInPalette() const { return true; }
  virtual bool IsViewpointTool() const { return false; }
  virtual bool IsTangentConstraint() const { return false; }
  // The parallel snap key hands the parallel-distance tool its reference
  // line through the two points; other tools ignore it.
  virtual void SetReferenceLine(const RealPair& /*a*/, const RealPair& /*b*/) {}
  virtual bool IsPerpendicularConstraint() const { return false; }
  // The element a constraint tool was given (the circle a perpendicular
  // constraint started from); none for other tools.
  virtual tb::Handle ConstraintElement() const { return tb::kNoHandle; }
  // What the snap keys hand the construction tools; every other tool
  // ignores it. The tangent tool takes the circle, arc or ellipse under the
  // pick as its reference (false, nothing taken, without an element) ...
  virtual bool TangentSetup(tb::Handle /*element*/, const PickRecord& /*pick*/) { return false; }
  // ... and builds with a second element: case 1 the perpendicular key, 2
  // the tangent key, 3 the parallel key.
  virtual void TangentToSecondElement(tb::Handle /*element*/, const PickRecord& /*pick*/,
                                      std::int16_t /*caseNumber*/) {}
  // Whether the tangent tool's reference is a circle (its cases 1 and 3
  // need one).
  virtual bool ReferenceIsCircle() const { return false; }
  // The perpendicular tool takes its reference element; `previous` is the
  // drawing tool it returns to.
  virtual void PerpendicularSetup(tb::Handle /*element*/, const PickRecord& /*pick*/,
                                  TTool* /*previous*/) {}
  // The two-circle tangent tool takes its two circles, then perhaps a
  // third, which finishes it.
  virtual void CircleTangentSetup(tb::Handle /*first*/, tb::Handle /*second*/) {}
  virtual void SetThirdCircle(tb::Handle /*element*/) {}
  // The points where the element meets the line through a and b (at most
  // `capacity`), their number in `count`. The base meets nothing.
  virtual void IntersectWithGivenLine(tb::Handle element, const RealPair& a, const RealPair& b,
                                      RealPair* points, std::int16_t capacity,
                                      std::int16_t& count) const;
  // The element's placement frame: its origin and two axes (first and
  // second coordinates each). The base answers the low corner of its
  // bounds with the drawing's own axes.
  virtual void GetFrameVectors(tb::Handle element, RealPair& origin, RealPair& firstAxis,
                               RealPair& secondAxis) const;
  // The subscription a placed element stands for (0 none); the subscriber
  // kinds keep it, the base keeps none.
  virtual void SetSubscriptionId(tb::Handle /*element*/, std::int32_t /*id*/) {}
  virtual std::int32_t SubscriptionId(tb::Handle /*element*/) const { return 0; }
  virtual bool IsCircularArc() const { return false; }
  virtual bool IsParallelLine() const { return false; }
  virtual bool IsSimpleKind() const { return true; }
  virtual bool IsRoundRect() const { return false; }
  virtual bool HasSideCount() const { return false; }
  virtual bool IsPolyMorph() const { return false; }
  virtual bool IsDimension() const { return false; }
  virtual bool IsLightOr3DSymbol() const { return false; }
  virtual bool IsMultiDimension() const { return false; }
  virtual bool IsPicture() const { return false; }
  virtual bool IsPlainMemoryGroup() const { return false; }
  virtual bool IsCircleOrArc() const { return false; }
  virtual bool IsLightSource() const { return false; }
  virtual bool IsEdition() const { return false; }
  virtual bool IsPublishingEdition() const { return false; }
  virtual bool IsSubscriber() const { return false; }
  virtual bool IsPlainGroup() const { return false; }
  virtual bool IsThroughThreePoints() const { return false; }
  virtual bool IsMeasuringDimension() const { return false; }
  virtual bool IsRegularPolygon() const { return false; }
  virtual bool IsPolylineFamily() const { return false; }
  virtual bool IsSweepGroup() const { return false; }
  virtual bool IsLinkGroup() const { return false; }
  virtual bool IsSpline() const { return false; }
  virtual bool IsPlaneOrCentreTool() const { return false; }
  virtual bool IsSimpleLine() const { return false; }
  virtual bool IsRectangle() const { return false; }
  virtual bool IsChainedDimension() const { return false; }
  virtual bool IsLinearDimension() const { return false; }
  // The dimensions with arrows of their own or segments of their own (the
  // one- and two-arrow kinds, the chained and baseline kinds).
  virtual bool IsArrowOrMultiDimension() const { return false; }
  virtual bool IsSolid3D() const { return false; }
  virtual bool IsEllipseKind() const { return false; }
  virtual bool IsEllipticalArc() const { return false; }
  virtual bool IsHatch() const { return false; }
  virtual bool CarriesClassValues() const { return true; }
  virtual bool IsWalkPath() const { return false; }
  virtual bool WantsSnapMenu() const { return menuItemFound != 0; }
  // Group kinds answer true: the store warns before editing them and
  // refreshes the sweep sections when they change.
  virtual bool Flag146() const { return false; }
  virtual bool Flag151() const { return false; }
  // Group and external-reference kinds answer true: gathering elements for
  // an external reference counts them instead of taking them.
  virtual bool Flag225(void* /*scratch*/) const { return false; }
  // Ungrouping: group kinds put their members into the store, selected,
  // and free the group shell (*element becomes none). Nothing for others.
  virtual void Hook88(tb::Handle* /*element*/) {}
  virtual bool CheckMaterialIndex(tb::Handle) { return true; }

  // ---- External references ----
  // The base answers as for an element that is no reference (no source,
  // nothing reloaded); the reference kind (59) answers for its elements.
  struct XRefScale {
    double scale = 1.0;        // the reference's drawing scale
    double sourceScale = 1.0;  // the scale of its source
    double factor = 1.0;       // its own enlargement factor
    bool textSwitch = false;   // texts keep their size
  };
  // 1 when the reference's source file is found.
  virtual std::int16_t FindXRefSource(tb::Handle /*element*/) { return 0; }
  // Reloads the reference from its source; false when that failed.
  virtual bool RefreshXRef(tb::Handle /*element*/) { return false; }
  // Stores the source links of references just reloaded.
  virtual void StoreXRefLinks(const std::vector<tb::Handle>& /*elements*/) {}
  // Detaches a subscriber element from its publisher.
  virtual void DetachSubscriber(tb::Handle /*element*/) {}
  // The source's kind: 1 DWG or DXF drawing, 2 published view, 3 reference
  // block of a drawing; 0 none.
  virtual std::int16_t XRefSourceKind(tb::Handle /*element*/) const { return 0; }
  virtual std::filesystem::path XRefSource(tb::Handle /*element*/) const { return {}; }
  virtual void SetXRefSource(tb::Handle /*element*/, const std::filesystem::path& /*source*/) {}
  virtual XRefScale GetXRefScale(tb::Handle /*element*/) const { return {}; }
  virtual void SetXRefScale(tb::Handle /*element*/, const XRefScale& /*scale*/) {}
  // Scales the reference about itself by the ratio.
  virtual void RescaleXRef(tb::Handle /*element*/, double /*ratio*/) {}
  // Multiplies the widths a kind keeps apart from its geometry (the band
  // widths of parallel lines, the sizes of polymorph corners) by the ratio,
  // as a reference placed at another factor needs. Nothing for other kinds.
  virtual void ScaleElementWidths(tb::Handle /*element*/, double /*ratio*/) {}
  // Whether the element shows the file (an external reference to it, or one
  // nested in the element's members). Nothing for other kinds.
  virtual bool RefersToFile(tb::Handle /*element*/, const std::filesystem::path& /*file*/) const {
    return false;
  }

  // ---- Library instances and member groups ----
  // The definition an instance places (none for other kinds).
  virtual tb::Handle InstanceDefinition(tb::Handle /*instance*/) const { return tb::kNoHandle; }
  // Records the definition and replaces the instance's private copy by a
  // duplicate of it.
  virtual void SetInstanceDefinition(tb::Handle /*instance*/, tb::Handle /*definition*/) {}
  // Rebuilds the instance from its definition after the definition changed.
  virtual void RebuildInstanceFromDefinition(tb::Handle /*instance*/) {}
  virtual bool IsMemberGroup(tb::Handle /*element*/) const { return false; }
  // Rebuilds a member group from its members.
  virtual void RefreshMemberGroup(tb::Handle /*element*/, bool /*all*/, std::uint8_t /*flag*/) {}

  // ---- Editing through the properties window ----
  // The properties window starts (on) or ends an edit of the element. Group
  // kinds hand it to their members; the memory kinds keep it as their
  // display state (open while edited, so that their operands show); the 3D
  // kinds set or clear their clip mark. Answers whether the kind keeps an
  // edit state; plain kinds keep none.
  virtual bool SetEditState(tb::Handle /*element*/, bool /*on*/) { return false; }
  // Rebuilds the copies that depend on the element's members: the results of
  // memory elements, at any depth of groups. Skipped while the tool handler
  // suspends recomputation, unless forced. Nothing for plain kinds.
  virtual void RebuildCopies(tb::Handle /*element*/, bool /*force*/) {}

  // ---- Kind predicates (of an element) ----
  virtual bool IsGroupLike(tb::Handle) const { return false; }
  virtual bool IsGroupSubtype1(tb::Handle) const { return false; }
  virtual bool IsGroupSubtype2(tb::Handle) const { return false; }
  virtual bool HasConstructionData(tb::Handle) const { return false; }
  virtual bool IsSingleFigure(tb::Handle) const { return false; }
  virtual bool IsOpenPath(tb::Handle) const { return false; }
  // Where the element's depth range lies against the depth limits of the
  // tool's space: 2 with the limit off or wholly inside, 1 crossing a limit,
  // 0 wholly outside (then it is neither drawn nor picked). Base: from the
  // element's 3D box; an element without one answers 0 under the limit.
  virtual std::int16_t DepthRangeTest(tb::Handle element) const;
  virtual bool GetOpenEnds(tb::Handle, ToolPoint&, ToolPoint&, ToolPoint&, ToolPoint&) const {
    return false;
  }
  // Vertex handles show for handle style 3, bounds of zero width or height,
  // or in vertex edit mode; otherwise the four bounds corners.
  virtual bool ShowsVertexHandles(tb::Handle element) const;
  // The text kinds answer true and narrow `smallest` and `largest` (which
  // the caller starts at 30000 and -30000) to the point sizes they hold.
  virtual bool IsTextBlock(tb::Handle /*element*/, std::int16_t* /*smallest*/,
                           std::int16_t* /*largest*/) const {
    return false;
  }
  virtual bool MemberTest(tb::Handle) const { return true; }
  virtual bool ReferenceTest(tb::Handle) const { return false; }
  virtual bool IsReferenceSubscriber(tb::Handle) const { return false; }
  // The names the element stores used first; they answer the same.
  bool IsContainer(tb::Handle h) const { return IsGroupLike(h); }
  bool IsGroupType1(tb::Handle h) const { return IsGroupSubtype1(h); }
  bool IsGroupType2(tb::Handle h) const { return IsGroupSubtype2(h); }
  bool IsXRefSubscriber(tb::Handle h) const { return IsReferenceSubscriber(h); }
  bool IsEditionLink() const { return IsEdition(); }
  bool IsPublisher() const { return IsPublishingEdition(); }

  // ---- Element stream ----
  // Writes size, the record with the kind in its first 4 bytes, then the
  // extra-data block.
  virtual void WriteElement(std::int16_t file, tb::Handle element);
  virtual void WriteExtraHandle(tb::Handle element, std::int16_t file);
  // Writes the element and its members, noting each one's stream position
  // in its scratch word.
  virtual void WriteElementTree(std::int16_t file, tb::Handle element);
  // Reads one record; the record names its kind. Raises failure 1 for a
  // record cut short, naming no tool, or nested in more than
  // kMaxElementNesting levels of members; *element is none then. A whole
  // record of a kind without members whose size does not fit its counts
  // raises ElementRecordRefused once its extra data has been read past.
  virtual void ReadElement(tb::Handle* element, std::int16_t file);
  virtual void ReadExtraHandle(tb::Handle element, std::int16_t file);
  // Reads past what follows a record its kind refuses: the extra data
  // (its length and bytes) and, for kinds that write more after the
  // record, that too, so that the stream stands at the next record.
  virtual void SkipStoredExtraData(std::int16_t file);
  // Whether a record just read has its kind's size for the counts it holds,
  // the counts read in this machine's order (`foreign`: the record is still
  // in the other order). Base: 110 + 18n with n the point count.
  virtual bool StoredSizeFits(tb::Handle element, bool foreign) const;
  virtual tb::Handle UpgradeElement(tb::Handle element);
  // Clears every word of a record just read that would name a block or an
  // element of this run (the extra-data word; a group's member words):
  // what the file holds there is a number of another run, and freeing the
  // record must never take it for a live handle.
  virtual void ClearStoredHandles(tb::Handle element);
  virtual void SwapElementByteOrder(tb::Handle element);
  virtual void AfterReadElement(tb::Handle element, std::int16_t file);

  // ---- Element operations: lifetime and storage ----
  // Base: the same copy as DuplicateElement.
  virtual void DuplicateElementForTransfer(tb::Handle* element);
  // The element a pick means: the element itself here; groups name a member.
  virtual tb::Handle ResolveElement(tb::Handle element) { return element; }
  // The mesh tables of 3D kinds; none for the others.
  virtual void GetMeshLists(tb::Handle element, tb::Handle* loops, tb::Handle* indexes,
                            tb::Handle* vertices) const;

  // ---- Element operations: geometry and vertices ----
  // The bounds after the drawing's scale changed by `factor` (the ratio of
  // the old and new scales); with `rescale` the kinds that keep a size in
  // points scale it by the factor. Base: the plain bounds.
  virtual void ComputeElementBoundsOf(tb::Handle element, double /*factor*/, bool /*rescale*/) {
    ComputeElementBounds(element);
  }
  // Grows the bounds by the reach of the element's line heads at the
  // layout's current scale.
  virtual void AddHeadMarginToBounds(tb::Handle element);
  // The last vertex index the trim tools use: point count - 1.
  virtual std::int16_t LastPointIndex(tb::Handle element) const;
  virtual void ForwardGetVertex(tb::Handle element, std::int16_t index, double point[2]) const {
    GetVertex(element, index, point);
  }
  virtual void ForwardGetVertex2(tb::Handle element, std::int16_t index, double point[2]) const {
    GetVertex(element, index, point);
  }
  virtual void BeginVertexEdit(tb::Handle /*element*/) {}
  virtual void EndVertexEdit(tb::Handle /*element*/) {}
  virtual void ForwardBeginVertexEdit(tb::Handle element, std::int32_t, std::int32_t) {
    BeginVertexEdit(element);
  }
  virtual void ForwardBeginVertexEdit2(tb::Handle element, std::int32_t, std::int32_t) {
    BeginVertexEdit(element);
  }
  // First and last vertex.
  virtual void GetEndPoints(tb::Handle element, double first[2], double last[2]) const;
  // Kinds with a centre answer it and true; base: (0, 0) and false.
  virtual bool GetCentre(tb::Handle element, tb::Point screen, double centre[2]) const;
  // The characteristic points of circles, arcs and ellipses; base: zeros.
  virtual void GetTwoPoints(tb::Handle element, double a[2], double b[2]) const;
  // Length (or perimeter) and area, each filled only when asked for; the
  // three outputs start at 0. Base: zeros.
  virtual void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                              double& area, double& third) const;
  virtual double ElementArea(tb::Handle /*element*/) const { return 0; }
  // The vertex nearer to the point than *distance, which becomes its
  // distance; the last vertex that improves wins. True when any did.
  virtual bool NearestVertex(tb::Handle element, const double point[2], double* distance,
                             double out[2]) const;
  // Moves the elements so that an anchor of their bounds lands on the point:
  // vertical and horizontal codes -1 (max), 0 (middle), 1 (min), after the
  // layout's axis signs; other codes leave that axis.
  virtual void AlignToPoint(std::int16_t vertical, std::int16_t horizontal, const double point[2],
                            std::vector<tb::Handle>& elements);
  // The element's walk of the points it offers for snapping, handed to the
  // given tool's division-point operations: the one walk of the snap key
  // (space) and of the Snap Points command. Base: vertices 1..n through
  // AddSegmentDivisionPoints (the add flag false for vertex 1).
  virtual void AddDivisionPoints(tb::Handle element, TTool& tool);
  // Adds the point to the layout's reference points, then, with the flag,
  // the division points from the previous division point to it.
  virtual void AddSegmentDivisionPoints(const double point[2], bool add);
  // Adds the centre and the division points of the arc (degrees).
  virtual void AddArcDivisionPoints(const double centre[2], double startAngle, double endAngle);
  double previousDivisionPoint[2] = {0, 0};

  // ---- Element operations: intersections ----
  // count: the capacity of `results` on entry, the number found on return;
  // each operation starts at 0 and stops at the capacity. Base: none.
  // The arc and the quadratic curve stand in the pick record's geometry
  // block (ArcGeometry; three control points), with the pick point as the
  // reference of the intersection routines.
  virtual void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                                    IntersectionResult* results, std::int16_t& count);
  virtual void IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                IntersectionResult* results, std::int16_t& count);
  virtual void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                      IntersectionResult* results, std::int16_t& count);
  // Clears the arc's sweep (a whole ellipse) and intersects with it.
  virtual void IntersectWithEllipse(tb::Handle element, PickRecord& geometry,
                                    IntersectionResult* results, std::int16_t& count);
  virtual std::int16_t IntersectionClass(tb::Handle /*element*/) const { return kIntersectNone; }

  // ---- Element operations: selection and members ----
  virtual void ApplyIfSelected(tb::Handle* element, ElementProc proc, void* userData);
  virtual void ForEachMemberEx(tb::Handle* element, ElementProc proc, void* userData) {
    ForEachMember(element, proc, userData);
  }
  virtual void ApplyForProperties(tb::Handle* element, ElementProc proc, void* userData) {
    if (proc) proc(element, userData);
  }
  // Marks every member other than the element itself; nothing for a plain
  // element.
  virtual void MarkForRecompute(tb::Handle element);

  // ---- Element operations: conversion ----
  // Runs ExplodeToLines while the store collects the pieces; answers the
  // list of the pieces (in no object list). The caller owns both.
  virtual fw::TDynamicArray* ExplodeCollecting(tb::Handle* element);

  // ---- Element operations: editing ----
  // Trims or extends an open element at one end. When the element shrinks
  // below its precision scale it is removed (freed) and *element becomes
  // none. Sets LastMovedEnd.
  virtual bool MoveEndToPoint(tb::Handle* element, std::int16_t endIndex, const double pick[2],
                              const double newPoint[2], bool reverse);
  // The unit direction out of the end at the point; `out` unchanged when
  // the point is neither end.
  virtual void EndDirectionAt(tb::Handle element, const double point[2], double out[2]) const;
  virtual void ReplaceMatchingVertex(tb::Handle element, const double oldPoint[2],
                                     const double newPoint[2]);

  // ---- Element operations: attributes ----
  // Table codes: 2 pen colour, 3 line weight, 4 line type, 5 both heads,
  // 6 fill colour, 7 fill value, 8 material. Answers whether the element
  // uses the index (or colour); a new index other than 0 replaces it. Kinds
  // that hold other elements (groups, symbol instances, edition and
  // reference frames) answer for what they hold.
  virtual bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                                   std::int16_t newIndex, const tb::RGBColor* colour);
  // Lowers by count every field of the table (3, 4, 5, 7, 8) whose value v
  // lies in removedIndex < v <= upTo: fill patterns and hatches share the
  // fill field, and each lowers only its own range. Kinds that hold other
  // elements lower what they hold.
  virtual void ShiftAttributeIndexes(tb::Handle element, std::int16_t table,
                                     std::int16_t removedIndex, std::int16_t count,
                                     std::int16_t upTo);
  virtual void MakeAttributeIndexesPositive(tb::Handle element);

  // ---- Kind-specific values (trivial base answers) ----
  virtual void GetDimensionText(tb::Handle, tb::Str255& out) const { out = tb::Str255(); }
  virtual void SetDimensionText(tb::Handle, const tb::Str255&) {}
  // Makes the dimension texts keep their present wording from now on (the
  // dimension kinds); the base hands it to the dimensions among the
  // element's members.
  virtual void ApplyToDimensionParts(tb::Handle element);
  virtual double GetDimensionValue(tb::Handle) const { return 0; }
  // Moves the text of dimension `segment` (from 1) so that its middle lies
  // on `point`; nothing for kinds without a dimension text.
  virtual void MoveDimensionTextToMiddle(tb::Handle, std::int16_t /*segment*/,
                                         const Point2DRecord& /*point*/) {}
  virtual std::int32_t GetPublisherValue(tb::Handle) const { return 0; }
  virtual std::int32_t GetFaceCount(tb::Handle) const { return 0; }
  virtual std::int32_t LightOr3DSymbolValue(tb::Handle) const { return 0; }
  virtual void GetDerivedElements(tb::Handle, tb::Handle* first, tb::Handle* second) const {
    if (first) *first = tb::kNoHandle;
    if (second) *second = tb::kNoHandle;
  }
  virtual void ReverseSense(tb::Handle) {}
  virtual void MemberListHook(tb::Handle) {}
  virtual void LibraryInstanceHook(tb::Handle) {}
  virtual void MemoryGroupHook(tb::Handle) {}
  virtual void GroupBatchHook(tb::Handle) {}
  virtual void GroupMemberHook(tb::Handle) {}
  virtual void DimensionHook(tb::Handle) {}

  // ---- Group operations (the group kind and the kinds built on it) ----
  // Of one element: a library part (Flag146) or a sweep section (Flag151).
  // Base: the kind's answer.
  virtual bool Flag146(tb::Handle /*element*/) const { return Flag146(); }
  virtual bool Flag151(tb::Handle /*element*/) const { return Flag151(); }
  // Whether the element takes part as a whole where the framework asks it
  // (true for groups, except a 3D boolean group, which answers as its
  // last member). Base: false.
  virtual bool Flag230(tb::Handle /*element*/) const { return false; }
  // A step the framework runs over elements and their members; nothing in
  // the base.
  virtual void Hook233(tb::Handle /*element*/) {}
  // Hands the element to the builder when the tool's build flag is set;
  // nothing in the base.
  virtual void CreateWhenEnabled(tb::Handle /*element*/) {}
  // The text reader's values for a group: its boolean count (77), its role
  // and library type (78). Nothing for other kinds.
  virtual void TextImportHook77(tb::Handle /*element*/, std::int16_t /*booleanCount*/) {}
  virtual void TextImportHook78(tb::Handle /*element*/, std::uint8_t /*role*/,
                                std::uint8_t /*libraryType*/) {}
  // The flag CreateWhenEnabled asks.
  std::uint8_t buildEnabled = 0;
  // Whether the kind's elements take part in a linked polyline: set for
  // every kind but the closed shapes and the tools that make none.
  std::uint8_t linkable = 1;
};

// Lends points to a tool for one build (TTool::BuildResult): the tool
// counts `count` points from `points` until the end of the scope, when its
// own clicked points come back. Meanwhile a redraw of the view draws no
// rubber band for the lent points (TTool::RedrawFeedback does nothing): they
// were never a band on the screen.
class ToolPointsLoan {
 public:
  ToolPointsLoan(TTool& tool, std::int16_t count, tb::Handle points)
      : tool_(tool),
        ownCount_(tool.clickedCount),
        ownPoints_(tool.pointBuffer),
        wasLent_(tool.pointsLent) {
    tool.clickedCount = count;
    tool.pointBuffer = points;
    tool.pointsLent = true;
  }
  ~ToolPointsLoan() {
    tool_.clickedCount = ownCount_;
    tool_.pointBuffer = ownPoints_;
    tool_.pointsLent = wasLent_;
  }
  ToolPointsLoan(const ToolPointsLoan&) = delete;
  ToolPointsLoan& operator=(const ToolPointsLoan&) = delete;

 private:
  TTool& tool_;
  std::int16_t ownCount_;
  tb::Handle ownPoints_;
  bool wasLent_;
};

// The option key at the last mouse-down in a work view (MoveEndToPoint keeps
// the cut-off piece with it). The drawing view sets it.
inline std::uint8_t gOptionKeyAtMouseDown = 0;
// Set while the selection is copied out to the clipboard or an edition:
// group copies made then keep their role.
inline std::uint8_t CopyOutFlag = 0;
// The coordinates the end that MoveEndToPoint moved had before the move.
inline double gLastMovedEnd[2] = {0, 0};

// The elliptic-arc geometry the intersection operations and the pick record
// share: centre, first axis, second axis, start and end angle (degrees).
struct ArcGeometry {
  double centre[2];
  double axisA[2];
  double axisB[2];
  double startAngle;
  double endAngle;
  double position;  // the pick's place along the geometry; unused by arcs
};
static_assert(sizeof(ArcGeometry) == 72);

// Stores the bounds corner of a selected element under the pick rectangle:
// corners 1 (min, min), 2 (min first, max second), 3 (max, max), 4 (max
// first, min second); the last hit wins. Hit index = minus the corner, hit
// point = the corner, third point = the opposite corner, element = it.
bool PickBoundsCorner(tb::Handle element, PickRecord& record);
// Hands the snap points of a frame to the tool, each as a lone point (no
// division points): the corners of the element's 2D bounds in the order
// (min, min), (min first, max second), (max, max), (max first, min second),
// the bounds' centre, then the stored vertex 3 when there is one.
void AddFrameSnapPoints(tb::Handle element, TTool& tool);
// Whether the element's space clips by depth (the clipping range the
// clipping planes tool sets) and the element lies wholly within that range,
// its clip box. False with clipping off: there is no box to leave then.
bool IsElementInClipBox(tb::Handle element);
// Draws a handle at the view point when it lies in the context's clip
// rectangle (bounds included).
void DrawHandleIfInClip(double x, double y, const TVQuickDraw& context);
// Maps the point into the frame where the ellipse of axes a and b is the
// circle of radius |b| about the centre.
void PointToArcFrame(const double centre[2], const double a[2], const double b[2], double point[2]);
// The parameter of the nearest point of the quadratic curve of the
// geometry's three control points; true when within the curve.
bool QuadraticParameterOfPoint(const double point[2], const double geometry[9], double* t);
// The angle (degrees) of a point on the elliptic arc of the geometry and
// whether it lies within the sweep; a whole ellipse holds every point.
bool ArcAngleOfPoint(const double point[2], const double geometry[9], double* angle);

// The tool of an element (its header's first word), or null.
TTool* ToolOfElement(tb::Handle element);
// The same for a header already at hand: a walk that has the record looks
// the block up only once.
TTool* ToolOfRecord(const ElementRecord& header);
// Disposes an element through its tool (members and owned data with it), or
// as a bare block when no tool claims it; the handle is cleared. Nothing for
// no handle.
void DisposeAnyElement(tb::Handle* element);

// The slots of TMainDocument::attributeTables, for AttributeEntryName.
enum class AttributeSlot : std::int16_t {
  kMaterials = 0,
  kColours,
  kLineWeights,
  kLineHeads,
  kLineTypes,
  kFillPatterns,
  kHatches,
  kElementClasses,
};
// The name of entry `index` of one of the document's attribute tables. The
// attribute tables' unit installs it at start-up; without one (or without a
// table) the name is empty.
using AttributeEntryNamer = void (*)(TMainDocument& document, AttributeSlot slot,
                                     std::int16_t index, tb::Str255& name);
AttributeEntryNamer SetAttributeEntryNamer(AttributeEntryNamer namer);
void AttributeEntryName(TMainDocument* document, AttributeSlot slot, std::int16_t index,
                        tb::Str255& name);

// Shows a tool's state hint in the status bar; the shell installs it at
// start-up (without one no hint is shown).
using ToolStateHintProc = void (*)(const TTool& tool);
ToolStateHintProc SetToolStateHintProc(ToolStateHintProc proc);

// Makes a picture element of a picture through the handler's picture tool
// (command 940): the element keeps its own copy of the picture and is
// framed by it, at the origin or at the frame's own place. The drawing
// tools' unit installs it; without it (or without a picture) none is made.
using PictureElementMaker = tb::Handle (*)(TToolHandler& handler, tb::PicHandle picture,
                                           bool atOrigin);
PictureElementMaker SetPictureElementMaker(PictureElementMaker maker);
tb::Handle MakePictureElement(TToolHandler& handler, tb::PicHandle picture, bool atOrigin);
// Gives a picture element its own copy of `picture` in place of the one it
// holds (and a new raster copy when the picture is large), keeping its
// corners. The drawing tools' unit installs it; without it, or without a
// picture, nothing changes (false).
using PictureElementReplacer = bool (*)(TToolHandler& handler, tb::Handle element,
                                        tb::PicHandle picture);
PictureElementReplacer SetPictureElementReplacer(PictureElementReplacer replacer);
bool ReplacePictureElementPicture(TToolHandler& handler, tb::Handle element, tb::PicHandle picture);
// The conversion of a finished 2D element into 3D by the tool handler's 3D
// construction mode (extrude, spin, sweep). The 3D modelling unit installs
// it at start-up; answers the previous one.
using ConvertTo3DProc = void (*)(TTool& tool, tb::Handle* element);
ConvertTo3DProc SetConvertTo3DProc(ConvertTo3DProc proc);

// The message shown, once per run, when an element finished in the 3D
// drawing mode stays 2D because no conversion is installed (a program built
// without the 3D modelling unit).
inline constexpr std::int16_t kNoConversionTo3DMessage = 187;
// Whether that message was shown in this run (tests may clear it).
bool& ConversionTo3DNoticeGiven();

#pragma pack(push, 2)

// The handler's stored settings block (204 bytes; offsets asserted below):
// the current attributes new elements take, the text style, texture, 3D
// construction and chamfer settings.
struct ToolSettingsBlock {
  std::uint32_t settingsTag = 0x56312E30;  // 'V1.0'
  PenRecord currentPen{1, 1, 0, 0, 0};
  std::int16_t currentFill = 0;  // fill pattern of new elements
  std::int32_t mappingKind = 3;
  std::uint8_t texturePlacing = 0;
  std::uint8_t padding21 = 0;
  double textureDirection[2] = {0.0, 1.0};
  double textureOrigin[2] = {0.0, 0.0};
  double textureRadius = 1.0;
  std::int16_t textureMode = 1;
  tb::RGBColor penColour;   // black
  tb::RGBColor fillColour;  // black
  float textSize = 12.0f;
  std::int16_t textFont = 1;
  std::uint8_t textStyle = 0;
  std::uint8_t padding83 = 0;
  std::int16_t textJustification = 0;
  tb::RGBColor textColour;
  std::int16_t mode3D = 1;  // 1 extrude, 2 revolve, 3 sweep
  double extrudeValues[2] = {1.0, 1.0};
  std::uint8_t extrudeFlag = 0;
  std::uint8_t padding111 = 0;
  std::int16_t revolveSegments = 20;
  double revolveValues[3] = {0.0, 0.0, 18.0};
  std::uint8_t sideFlags[3] = {1, 1, 1};
  std::uint8_t drawIn3D = 0;  // new elements go to the 3D list
  double constructionReals[3] = {0, 0, 0};
  std::int16_t walkPathCounter = 0;
  std::int32_t chamferKind = 1;
  double chamferDistances[3] = {0.3048006, 0.3048006, 0.3048006};
  double chamferAngle = 45.0;
};

#pragma pack(pop)

static_assert(sizeof(ToolSettingsBlock) == 204);
static_assert(offsetof(ToolSettingsBlock, currentPen) == 4);
static_assert(offsetof(ToolSettingsBlock, currentFill) == 14);
static_assert(offsetof(ToolSettingsBlock, mappingKind) == 16);
static_assert(offsetof(ToolSettingsBlock, texturePlacing) == 20);
static_assert(offsetof(ToolSettingsBlock, textureDirection) == 22);
static_assert(offsetof(ToolSettingsBlock, textureOrigin) == 38);
static_assert(offsetof(ToolSettingsBlock, textureRadius) == 54);
static_assert(offsetof(ToolSettingsBlock, textureMode) == 62);
static_assert(offsetof(ToolSettingsBlock, penColour) == 64);
static_assert(offsetof(ToolSettingsBlock, fillColour) == 70);
static_assert(offsetof(ToolSettingsBlock, textSize) == 76);
static_assert(offsetof(ToolSettingsBlock, textFont) == 80);
static_assert(offsetof(ToolSettingsBlock, textStyle) == 82);
static_assert(offsetof(ToolSettingsBlock, textJustification) == 84);
static_assert(offsetof(ToolSettingsBlock, textColour) == 86);
static_assert(offsetof(ToolSettingsBlock, mode3D) == 92);
static_assert(offsetof(ToolSettingsBlock, extrudeValues) == 94);
static_assert(offsetof(ToolSettingsBlock, extrudeFlag) == 110);
static_assert(offsetof(ToolSettingsBlock, revolveSegments) == 112);
static_assert(offsetof(ToolSettingsBlock, revolveValues) == 114);
static_assert(offsetof(ToolSettingsBlock, sideFlags) == 138);
static_assert(offsetof(ToolSettingsBlock, drawIn3D) == 141);
static_assert(offsetof(ToolSettingsBlock, constructionReals) == 142);
static_assert(offsetof(ToolSettingsBlock, walkPathCounter) == 166);
static_assert(offsetof(ToolSettingsBlock, chamferKind) == 168);
static_assert(offsetof(ToolSettingsBlock, chamferDistances) == 172);
static_assert(offsetof(ToolSettingsBlock, chamferAngle) == 196);

// Builds the tool list of a handler. The tool framework installs its list;
// without it the handler's own base tools stand in.
using ToolListBuilder = void (*)(TToolHandler& handler);
ToolListBuilder SetToolListBuilder(ToolListBuilder builder);

// What the application answers about a tool's command as the tool is
// added: whether its menus hold the command (the tool's menu-item-found
// flag, which also decides whether it wants the snap menu), and the value
// the tool palette gives the command (0: none, the tool keeps its own). The
// application installs them at start-up; without them every command counts
// as found and no palette value is given.
struct ToolCommandQueries {
  bool (*menusHoldCommand)(std::int16_t command) = nullptr;
  std::int16_t (*paletteValue)(std::int16_t command) = nullptr;
};
// Installs the queries; answers the previous ones.
ToolCommandQueries SetToolCommandQueries(ToolCommandQueries queries);

// The document's tool handler: the tools by kind, the current, suspended
// and return-to tools, the current attributes and the stored settings. The
// document creates it by class name. The element-list stream and the tool
// list are built here; selection, events, commands and the stored settings
// section come with the tool framework (tools/).
class TToolHandler : public fw::TObject, public ToolSettingsBlock {
  ORB_FW_DECLARE_CLASS(TToolHandler)

 public:
  static constexpr std::int16_t kToolArraySize = 129;
  // Kinds 0 to 92, which every new drawing fills in a fixed order.
  static constexpr std::int16_t kFixedKindCount = 93;
  static constexpr std::int16_t kMeshKind = 3;  // the 3D mesh kind
  static constexpr std::int16_t kSnapKind = 31;

  TToolHandler();
  ~TToolHandler() override;
  TToolHandler(const TToolHandler&) = delete;
  TToolHandler& operator=(const TToolHandler&) = delete;

  // Builds the tool set (kinds 0..92) and links it to the document.
  void ToolsUnitSetup(TMainDocument* document, TLayOut* layout);
  // Adds a tool at index = tool count (owned by the handler from then on).
  void AddTool(TTool* tool, std::int16_t command);
  // Stores the space's element store in the handler and every tool.
  void SetLayerHandler(TLayerHandler* handler);

  TTool* ToolOfKind(std::int32_t kind) const;
  // The first tool from kind 0 upward that handles the command.
  TTool* FindToolById(std::int16_t command) const;
  // The current tool, or null when none is chosen.
  TTool* CurrentTool() const { return current > 0 ? ToolOfKind(current) : nullptr; }
  // A new element of the group kind (kind 0) with room for `members`
  // members, none set yet; raises the memory failure when it cannot.
  tb::Handle NewGroupElement(std::int32_t members);
  // A group of the given type holding the elements. A group counts its
  // members in 16 bits: above kMaxGroupMembers the elements go into groups
  // of that many (each with its bounds), held by an outer group of the same
  // type. The caller computes the result's bounds. On a failure the groups
  // made are freed and the elements stay the caller's.
  tb::Handle NewGroupOfElements(std::span<const tb::Handle> elements, std::int16_t type);
  // Reads one element through the first tool.
  void ReadElement(std::int16_t file, tb::Handle* element);
  // Writes the element with its members through its own tool
  // (TTool::WriteElementTree); nothing for an element without a tool.
  void WriteElementWithMembers(tb::Handle element, std::int16_t file);

  // Writes the list's 'LG02' block followed by every element record, after
  // compacting the list.
  void WriteElementList(TLayerG& list, std::int16_t file);
  // Reads an 'LG02' block and the element records into the list. Raises
  // failure 1 naming the record for damaged data; the list is unchanged
  // then. A whole record that its kind refuses (ElementRecordRefused) is
  // left out, counted in refusedRecords, and the list reads on.
  void ReadElementList(TLayerG& list, std::int16_t file, bool is3D);

  // ---- Built by the tool framework (tools/) --------------------------------
  bool SelectToolById(std::int16_t command, std::int16_t mode);
  void ResetTools(std::int16_t command);
  bool SetUpToolForCommand(std::int16_t command);
  TTool* PreviousTool() const { return suspended > 0 ? ToolOfKind(suspended) : nullptr; }
  bool CurrentToolIsText() const;
  TTool* FindSweepTool() const;
  TTool* FindLinkMemberTool() const { return FindToolById(-563); }
  void TrackPoint(tb::Point viewPoint);
  void MouseMoved(tb::Point& viewPoint);
  void DoubleClick(tb::Point viewPoint);
  void DispatchClickResult(std::int16_t code);
  void ReturnToTool();
  std::int16_t RemoveLastPoint();
  void StartNumericEntry();
  void CancelTool(bool cancel);
  void RedrawCurrentFeedback();
  void UpdateCoordinateMonitor(std::int16_t what, const ToolPoint& point);
  void GetCurrentCursor(tb::Cursor& out);
  void NearestPointOfCurrentTool(ToolPoint& out, std::int16_t which) const;
  void InitElementStyleByKind(tb::Handle element, std::int16_t command) const;
  bool IsClosedPolyline(tb::Handle element) const;
  void GetTextStyleOf(tb::Handle element, TextStyleRecord& out) const;
  void SaveAttributes();
  void RestoreAttributes();
  void ResetTextStyle();
  void SetTextStyle(const TextStyleRecord& style);
  static std::int16_t AttributeCode(std::int16_t attribute);
  bool VertexEditMode() const { return vertexMode != 0; }
  void ApplyTextureToSelection(bool ask);
  // The stored section: i32 204, the block, i16 tool count, one record per
  // tool from kind 1.
  void Write(std::int16_t file);
  // Reads the section; raises failure 1 for damaged data, leaving the
  // settings as they were.
  void Read(std::int16_t file);
  void SwapSettingsBlock();

  // ---- Fields ----
  TTool* tools[kToolArraySize] = {};
  std::int16_t toolCount = 0;
  TTool* meshTool = nullptr;
  TTool* snapTool = nullptr;
  TMainDocument* document = nullptr;
  TLayOut* layout = nullptr;
  TLayerHandler* layerHandler = nullptr;
  TVQuickDraw* drawingContext = nullptr;
  // Records the list reader and the group reader have left out since the
  // document reader last cleared the count (one message per file).
  std::int32_t refusedRecords = 0;
  // Symbol instances read since the document reader last cleared the count
  // whose symbol neither its table position nor its name found: they keep
  // the copy they were saved with (one message per file).
  std::int32_t unboundInstances = 0;
  std::int16_t current = 0;    // kind of the current tool; 0 none
  std::int16_t suspended = 0;  // kind of the suspended tool; 0 none
  std::int16_t returnTo = 1;   // tool after a finished one (repeat preference on)
  tb::Point lastMousePoint;
  std::uint8_t vertexMode = 0;
  // Memory groups compute their results again only while this is clear (or
  // when forced); set from the start, cleared while a space deselects all.
  std::uint8_t memoryRecomputeSuspended = 1;
  std::int16_t headMode = 2;    // 1 start head, 2 end head, 3 both
  std::uint8_t boundsMode = 0;  // the member-bounds switch
  std::uint8_t memberFlag = 0;  // passed to the member-group refresh
  // The 3D point of the printed page's centre that the page tool sets.
  double pagePoint[3] = {0, 0, 0};
  // Set by element operations when an edited 3D element loses its closed
  // solid mark; the edit walks ask the user whether to keep the result.
  std::uint8_t editWarning = 0;
  // Cleared while DeselectAll resets the modes, set again when it ends.
  std::uint8_t selectionSettled = 1;
  std::int16_t textEditBusy = 0;
  std::uint8_t savedAttributes[90] = {};
  std::uint8_t numericEntryOpen = 0;
  std::uint8_t absoluteEntry = 0;
  std::uint8_t firstField = 1;
  // Set while the last clicked point of the current tool is the one the
  // numeric entry put there: the numeric entry panel then replaces it
  // instead of adding a point.
  std::uint8_t provisionalPoint = 0;
  std::uint8_t problemFlag = 0;
  // Raised by the library instances a scale run meets; the scale tool sets
  // it to 1 before the run and warns when it ends above 1.
  std::int16_t scaleWarningCount = 0;
  // What the attribute palettes apply to: 1 to 4, set by commands 28000
  // to 28003.
  std::int32_t attributeTarget = 1;
  std::int32_t groupDirectory[5] = {};
  TextExportState textExport;
  // The element switch of a drawing-scale change, set while the elements
  // adapt to the new scale and cleared after.
  std::uint8_t rescaleSwitch = 0;
  // Multiplies every dimension length before it is formatted: 1 except
  // while a subscribed drawing part whose content was scaled since it was
  // made lays out its elements (its dimensions show the lengths as made).
  double dimensionValueFactor = 1.0;
  // The two finishing options FinishToolWithOptions hands the current tool:
  // [0] for actions 1 and 2, [1] for actions 1 and 3.
  std::uint8_t finishOptions[2] = {};
};

// The stored block of a handler (its first 204 bytes in file order).
inline ToolSettingsBlock& SettingsBlockOf(TToolHandler& h) { return h; }

// The elements that reached the base DrawElement, in order: what a drawing
// pass asked to draw of the kinds that draw nothing themselves. Tests clear
// it and read it. It holds at most kDrawnElementsLogLimit elements: the next
// one empties it first.
inline constexpr std::size_t kDrawnElementsLogLimit = 4096;
std::vector<tb::Handle>& DrawnElementsLog();
