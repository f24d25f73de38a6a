// Angular dimensions (kind 22): an arc between two directions that meet at
// a vertex, with heads at its ends, the angle as text in the drawing's
// angle style (prefix, suffix, tolerances) and an optional filled
// rectangle behind the text. The user clicks two lines and a point the arc
// passes through, or, when the first click hits no line, a centre and two
// points. The record `AngularDimElement` (456 bytes) is a file format.
//
// The tool is an arc-by-centre tool (it shares the arc's rubber band) that
// keeps a settings block of its own (`AngDimToolSettings`, 106 bytes) and a
// style list like the other dimension tools. The arc kinds' element
// operations do not apply to this record: every one of them is answered
// here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dimensions/chain_dim.h"
#include "tools2d/centre_arc.h"

#pragma pack(push, 2)
struct DimRect {
  double minFirst, minSecond, maxFirst, maxSecond;
};

struct AngularDimElement {
  ElementRecord header;
  Point2DRecord v[6];  // V0..V3 the two lines, V4 the arc point, V5 the text point
  float startAngle;
  float endAngle;
  DimRect circleBox;
  float textSize;
  float scaledTextSize;
  DimRect textRect;
  std::uint8_t text[32];
  std::uint8_t showUnitNames;
  std::uint8_t decimals;
  std::int32_t angleStyle;
  std::int16_t textFont;
  std::uint8_t textFace;
  std::uint8_t padding339;
  std::int16_t justification;
  double plusTolerance;
  double minusTolerance;
  std::uint8_t tolerancesShown;
  std::uint8_t customText;
  DimPoint upperTolerance;
  DimPoint lowerTolerance;
  std::uint8_t prefix[32];
  std::uint8_t suffix[32];
};

struct AngDimToolSettings {
  std::int16_t startHead;
  std::int16_t endHead;
  std::int16_t textFont;
  float textSize;
  std::uint8_t textFace;
  std::uint8_t padding11;
  std::int16_t justification;
  std::int16_t decimalPlaces;
  std::uint8_t tolerancesShown;
  std::uint8_t padding17;
  double plusTolerance;
  double minusTolerance;
  std::int32_t dialogUnit;
  float reserved38;
  std::uint8_t prefix[32];
  std::uint8_t suffix[32];
};
#pragma pack(pop)

static_assert(sizeof(AngularDimElement) == 456);
static_assert(offsetof(AngularDimElement, startAngle) == 218);
static_assert(offsetof(AngularDimElement, circleBox) == 226);
static_assert(offsetof(AngularDimElement, textSize) == 258);
static_assert(offsetof(AngularDimElement, textRect) == 266);
static_assert(offsetof(AngularDimElement, text) == 298);
static_assert(offsetof(AngularDimElement, angleStyle) == 332);
static_assert(offsetof(AngularDimElement, textFont) == 336);
static_assert(offsetof(AngularDimElement, justification) == 340);
static_assert(offsetof(AngularDimElement, plusTolerance) == 342);
static_assert(offsetof(AngularDimElement, tolerancesShown) == 358);
static_assert(offsetof(AngularDimElement, upperTolerance) == 360);
static_assert(offsetof(AngularDimElement, lowerTolerance) == 376);
static_assert(offsetof(AngularDimElement, prefix) == 392);
static_assert(offsetof(AngularDimElement, suffix) == 424);
static_assert(sizeof(AngDimToolSettings) == 106);
static_assert(offsetof(AngDimToolSettings, textSize) == 6);
static_assert(offsetof(AngDimToolSettings, justification) == 12);
static_assert(offsetof(AngDimToolSettings, plusTolerance) == 18);
static_assert(offsetof(AngDimToolSettings, dialogUnit) == 34);
static_assert(offsetof(AngDimToolSettings, prefix) == 42);
static_assert(offsetof(AngDimToolSettings, suffix) == 74);

inline constexpr std::int32_t kAngularDimSize = 456;
inline constexpr std::int32_t kAngDimToolSettingsSize = 106;

inline AngularDimElement* AngularRecord(tb::Handle element) {
  return reinterpret_cast<AngularDimElement*>(tb::Deref(element));
}
bool IsAngularRecord(tb::Handle element);
void SwapAngDimToolSettings(AngDimToolSettings& block);
// Start and end angle (degrees, 0 <= start < 360, start < end <= start +
// 360) and the circle box from the two lines and the arc point.
void ComputeAngularArc(AngularDimElement& element);
// The middle of the arc; with the correction the point is moved back by
// half the text rectangle's extent.
RealPair DefaultAngularTextPoint(const AngularDimElement& element, bool correction);
// V0..V4 from a centre, two points and the sweep direction.
void BuildAngleFromThreePoints(const RealPair& centre, const RealPair& p1, const RealPair& p2,
                               double direction, Point2DRecord v[5]);

class TAngDimTool;
// Text import: an entry (i32 index, f64 first value, f64 second value, a
// 256-byte length-prefixed text) for dimension 1 gives the element its
// text and shifts the text point (its second coordinate by the first
// value, its first coordinate by the second); the bounds follow. Entries
// of another index change nothing.
void AngDimOffsetElement(TAngDimTool& tool, tb::Handle element, const std::uint8_t* entry);

class TAngDimTool : public TPCArcTool {
  ORB_FW_DECLARE_CLASS(TAngDimTool)

 public:
  using TTool::HitTest;
  TAngDimTool();
  ~TAngDimTool() override;
  TAngDimTool(const TAngDimTool&) = delete;
  TAngDimTool& operator=(const TAngDimTool&) = delete;

  // Tool side.
  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  std::int16_t AddClickPoint(tb::Point& viewPoint) override;
  bool CanStart(tb::Point viewPoint) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  tb::Handle BuildResult() override;
  void WriteToolSettings(std::int16_t file) override;
  void ReadToolSettings(std::int16_t file) override;
  void LoadCurrentStyle();
  void CreateStyleList();
  void SetUpOptions(bool fromCommand) override;
  // While three points are taken, the arc tool's answer; after a picked
  // line, the point where it was picked; otherwise the last click.
  void GetReferencePoint(ToolPoint& out, std::int16_t which) const override;
  void FillSettingsDialog(TMyDialView& dialog);
  void ReadSettingsDialog(TMyDialView& dialog);
  fw::TView* CreateOptionsPanel();
  // The element's panel (view 1013) in the properties window: direction 1
  // shows the element's settings, 2 stores the panel's values in it.
  fw::TView* CreateParamView() override { return CreateOptionsPanel(); }
  void ExchangeParamView(std::int16_t direction, fw::TView* view, tb::Handle element) override;

  // Element side.
  void InitElementStyle(tb::Handle element) override;
  void DrawElement(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  void ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) override;
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0, std::int32_t = 0) const override {
    return kAngularDimSize;
  }
  std::int16_t VertexCount(tb::Handle) const override { return 5; }
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool IsValidElement(tb::Handle element) const override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  bool IsDimension() const override { return true; }
  bool IsMeasuringDimension() const override { return true; }
  bool IsLinearDimension() const override { return true; }
  void GetDimensionText(tb::Handle element, tb::Str255& out) const override;
  void SetDimensionText(tb::Handle element, const tb::Str255& text) override;
  std::int16_t DimensionCount(tb::Handle) const { return 1; }
  void MoveTextPoint(tb::Handle element, const RealPair& point, bool centre);
  void MoveDimensionTextToMiddle(tb::Handle element, std::int16_t,
                                 const Point2DRecord& point) override {
    MoveTextPoint(element, RealPair{point.first, point.second}, true);
  }
  void ApplyToDimensionParts(tb::Handle element) override;
  void SwapElementByteOrder(tb::Handle element) override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool TransformVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                         void* userData) override;
  void ConvertToPolyline(tb::Handle* element) override;
  void WriteTextAttributes(std::int16_t stream, tb::Handle element) override;
  void WriteTextPart(std::int16_t stream, tb::Handle element, std::int32_t count) override;
  void WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                         std::int16_t last, std::int16_t flags) override;

  // The arc kinds' operations that read the arc's own record answer as the
  // base tool here: the snap points are the vertices.
  void AddDivisionPoints(tb::Handle element, TTool& tool) override {
    TTool::AddDivisionPoints(element, tool);
  }
  void MeasureElement(tb::Handle, bool, double& length, bool, double& area,
                      double& third) const override {
    length = area = third = 0;
  }
  bool GetOpenEnds(tb::Handle, ToolPoint&, ToolPoint&, ToolPoint&, ToolPoint&) const override {
    return false;
  }
  bool GetCentre(tb::Handle, tb::Point, double[2]) const override { return false; }
  void GetTwoPoints(tb::Handle element, double a[2], double b[2]) const override {
    TTool::GetTwoPoints(element, a, b);
  }
  bool MoveEndToPoint(tb::Handle*, std::int16_t, const double[2], const double[2], bool) override {
    return false;
  }
  bool NearestVertex(tb::Handle element, const double point[2], double* distance,
                     double out[2]) const override {
    return TTool::NearestVertex(element, point, distance, out);
  }
  bool IsOpenPath(tb::Handle) const override { return false; }
  void GetDerivedElements(tb::Handle, tb::Handle* first, tb::Handle* second) const override {
    if (first) *first = tb::kNoHandle;
    if (second) *second = tb::kNoHandle;
  }
  void IntersectWithSegment(tb::Handle, const ToolPoint&, const ToolPoint&, IntersectionResult*,
                            std::int16_t& count) override {
    count = 0;
  }
  void IntersectWithArc(tb::Handle, const PickRecord&, IntersectionResult*,
                        std::int16_t& count) override {
    count = 0;
  }
  void IntersectWithQuadratic(tb::Handle, const PickRecord&, IntersectionResult*,
                              std::int16_t& count) override {
    count = 0;
  }
  std::int16_t IntersectionClass(tb::Handle) const override { return kIntersectNone; }
  void GetEndPoints(tb::Handle element, double first[2], double last[2]) const override {
    TTool::GetEndPoints(element, first, last);
  }
  void EndDirectionAt(tb::Handle element, const double point[2], double out[2]) const override {
    TTool::EndDirectionAt(element, point, out);
  }
  void ReplaceMatchingVertex(tb::Handle element, const double oldPoint[2],
                             const double newPoint[2]) override {
    TTool::ReplaceMatchingVertex(element, oldPoint, newPoint);
  }
  bool MoveSelectedVertices(tb::Handle element, TransformRecord& record, BeforeChangeProc before,
                            void* userData) override {
    return TTool::MoveSelectedVertices(element, record, before, userData);
  }
  void ReverseSense(tb::Handle) override {}
  std::int16_t LastPointIndex(tb::Handle element) const override {
    return TTool::LastPointIndex(element);
  }

  AngDimToolSettings settings{};
  std::uint8_t autoPlace = 0;  // the automatic placement request
  TDimSettingList* styleList = nullptr;
  std::uint8_t linePicked = 0;
  double lastPick[2] = {0, 0};
  std::uint8_t firstLinePicked = 0;
  double firstPick[2] = {0, 0};
  std::uint8_t secondLinePicked = 0;
  double secondPick[2] = {0, 0};
};
