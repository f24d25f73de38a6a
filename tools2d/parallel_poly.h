// The parallel polyline (kind 29): a band of constant width along a clicked
// centre line, drawn as its two side lines with optional end caps and fill.
// The record keeps the k centre points, a handle per centre segment and, per
// centre point, the two side points and the shift of the segment ending
// there; a segment's band moves sideways by half a width when its handle is
// dragged.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry_records.h"
#include "core/layout.h"
#include "document/element_kind.h"
#include "ui/look/windows.h"

#pragma pack(push, 1)

// The tool's band settings, stored with the tool (18 bytes).
struct ParallelPolySettings {
  std::uint8_t startCap = 1;
  std::uint8_t endCap = 1;
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 0;
  float rightOffset = 0.0508f;
  float leftOffset = 0.0508f;
};
static_assert(sizeof(ParallelPolySettings) == 18);

// The part of the element behind its n = 2k - 1 vertices.
struct ParallelTail {
  std::int16_t sideCount = 0;  // m, equal to k
  std::uint8_t startCap = 0;
  std::uint8_t endCap = 0;
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 0;
  float halfWidth = 0;
  float baseShift = 0;
};
static_assert(sizeof(ParallelTail) == 20);

// Packed: its points are read and written by value.
struct ParallelSideRecord {
  double side1First = 0, side1Second = 0;
  double side2First = 0, side2Second = 0;
  float shift = 0;  // of the centre segment ending at this point
  RealPair Side1() const { return {side1First, side1Second}; }
  RealPair Side2() const { return {side2First, side2Second}; }
  void SetSide1(RealPair p) {
    side1First = p.first;
    side1Second = p.second;
  }
  void SetSide2(RealPair p) {
    side2First = p.first;
    side2Second = p.second;
  }
};
static_assert(sizeof(ParallelSideRecord) == 36);

#pragma pack(pop)

inline constexpr std::int32_t kParallelFeedbackBytes = 1460;

// The record size for the point count n: 130 + 18n + 36((n + 1) / 2).
std::int32_t ParallelPolyRecordSize(std::int32_t n);
// The tail and the side records of a parallel element (none when the block
// is too short for its point count).
ParallelTail* ParallelTailOf(tb::Handle element);
ParallelSideRecord* ParallelSideRecords(tb::Handle element);
// Side points of every record from the centre points and the shifts; the
// first and last points count as equal within 1e-7 when `tolerant`, else
// only when exactly equal.
void ComputeParallelSides(const RealPair* centre, std::int32_t k, const ParallelTail& tail,
                          ParallelSideRecord* sides, bool tolerant);
// The right normal of q - p scaled to d added to both points.
void OffsetSegmentRight(RealPair& p, RealPair& q, double d);

class TToolHandler;

// A group record of `count` empty members (the group kind's header, type
// 2); none for a count below 1.
tb::Handle GroupElement(std::int32_t count, TToolHandler& handler);
// Every figure of a polyline becomes a parallel polyline of the tool's
// settings with the polyline's attributes, gathered in a new group; the
// polyline is disposed (*polyline becomes empty). Anything else: none, and
// nothing changes.
tb::Handle SplitFiguresIntoGroup(TTool& parallelTool, tb::Handle* polyline);

class TParallelPolyTool : public TTool {
  ORB_FW_DECLARE_CLASS(TParallelPolyTool)

 public:
  ~TParallelPolyTool() override;

  void InitDefaults() override;
  void WriteToolSettings(std::int16_t file) override;
  void ReadToolSettings(std::int16_t file) override;
  // Chosen by the user, the tool shows its floating window.
  void ActivateTool(bool resume, std::int16_t command) override;
  // A band starts with the width and shift its window shows.
  bool CanStart(tb::Point viewPoint) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void DrawElement(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  std::int32_t ElementHandleSize(std::int32_t points, std::int32_t second = 0,
                                 std::int32_t third = 0) const override;
  std::int16_t VertexCount(tb::Handle element) const override;
  std::int16_t LastPointIndex(tb::Handle element) const override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool IsValidElement(tb::Handle element) const override;
  bool IsParallelLine() const override { return true; }
  // The half width, the base shift and every segment's shift.
  void ScaleElementWidths(tb::Handle element, double ratio) override;
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  tb::Handle UpgradeElement(tb::Handle element) override { return element; }
  tb::Handle BuildResult() override;
  void OnMirrored(tb::Handle element) override;
  void ComputeElementBoundsOf(tb::Handle, double, bool) override {}
  void SwapElementByteOrder(tb::Handle element) override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  // Open: one polyline around the band; closed: one polyline of the two
  // rings, the larger first. Replaces the element.
  void ConvertToPolyline(tb::Handle* element) override;
  // The options dialog (1021 around the parameter view 1017): width and
  // shift; on OK, with a selection, asks whether to apply them to it.
  void SetUpOptions(bool fromCommand) override;
  // 'View' 1017: 'Anch' the width, 'Exen' the shift.
  fw::TView* CreateParamView() override;
  void ExchangeParamView(std::int16_t direction, fw::TView* view, tb::Handle element) override;
  void WriteTextAttributes(std::int16_t stream, tb::Handle element) override;
  void WriteTextPart(std::int16_t stream, tb::Handle element, std::int32_t count) override;
  void WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                         std::int16_t last, std::int16_t flags) override;
  // The cap mode of the text export: 1 closed, 2 none, 3 start, 4 end, 5 both.
  static std::int16_t CapMode(tb::Handle element);
  // Applies the tool's width and shift to the selected bands, with undo.
  void ApplySettingsToSelection();
  // Length: both side lines and both cap lines; area: ElementArea.
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  double ElementArea(tb::Handle element) const override;
  // Every side point is a candidate.
  bool NearestVertex(tb::Handle element, const double point[2], double* distance,
                     double out[2]) const override;
  // The midpoint of the side or cap piece under the screen point.
  bool GetCentre(tb::Handle element, tb::Point screen, double centre[2]) const override;

  // Width w = o1 + o2, shift s = (o1 - o2) / 2; setting them computes the
  // offsets in float32.
  double ParallelPolyWidthSum() const;
  float ParallelPolyHalfDifference() const;
  void ParallelPolySetWidthAndShift(float width, float shift);

  ParallelPolySettings settings;
  tb::Handle feedbackRecord;      // scratch tail for the rubber band
  fw::TObject* window = nullptr;  // the floating window while it is open

 private:
  bool DeleteCentrePoints(tb::Handle* element, BeforeChangeProc before, void* userData);
  // mode 0 draws the rubber band's side lines directly; 1 adds the ring, 2
  // side 1 and 3 side 2 to the open scratch point list.
  void AddParallelOutlineToList(const ParallelTail& tail, const ParallelSideRecord* sides,
                                std::int16_t mode) const;
};

// The tool's floating window: 'VW01' with the width 'Anch', the shift
// 'Exen' and the button 'Modi' that applies them to the selected bands.
// It floats above the drawing while the user draws, so that the drawing
// keeps the keyboard and the clicks: what is typed into it is taken when
// the next band starts, when Apply is pressed and when it closes, and it
// shows the tool's settings whenever the tool is chosen. The program has
// one; choosing the tool in another drawing points it at that drawing's
// tool.
class TParallelPolyWindow : public T3DFloatWindow {
  ORB_FW_DECLARE_CLASS(TParallelPolyWindow)

 public:
  ~TParallelPolyWindow() override;
  // A click into a field gives it the keyboard (a floating window is never
  // the active one); a click elsewhere leaves the keyboard to the drawing.
  bool HandleMouseDown(const fw::VPoint& where, const tb::EventRecord& event) override;
  // Return or Enter in a field takes the values and gives the keyboard back
  // to the drawing.
  void RespondToKeyDown(const tb::EventRecord& event) override;
  // The keyboard goes back to the drawing when one of the fields has it.
  void GiveKeyboardToDrawing();
  // A click in the drawing with any tool ends the field's edit: the values
  // typed are the tool's.
  void FieldLeftForDrawing() override;
  void Activate(bool entering) override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void Close() override;
  void ShowSettings();
  void ReadSettings();

  TParallelPolyTool* tool = nullptr;
};

inline constexpr std::int16_t kParallelPolyWindowView = 1016;
// Opens the floating window for the tool, or points the open one at it and
// shows its settings; none when the window cannot be made.
TParallelPolyWindow* OpenParallelPolyWindow(TParallelPolyTool& tool);
// The open window, if any.
TParallelPolyWindow* GetParallelPolyWindow();
