// Radius and diameter dimensions (kinds 21 and 23). The first click snaps
// to the centre of the curve picked under it, the second places the elbow
// of a leader; the element shows the leader from the curve to the elbow
// with a head at the curve, a short tail towards the text, a cross at the
// centre and the text ("R" or the diameter sign before the value). Without
// a picked curve the element measures the straight distance between its two
// points. Both kinds share the 414-byte record `RadialDimensionElement` (a
// file format). Drawing never changes a record: the start head of a
// measured curve is left out by rule, and the stored heads stay as read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dimensions/chain_dim.h"
#include "dimensions/leader_arrow.h"

#pragma pack(push, 2)
struct RadialDimensionElement {
  ElementRecord header;
  Point2DRecord centre;     // vertex 1
  Point2DRecord elbow;      // vertex 2
  Point2DRecord textPoint;  // vertex 3; flag 0: still to be placed
  float size1Paper;
  float size1World;
  float textSizePaper;
  float textHeightWorld;
  std::uint8_t showUnitNames;
  std::uint8_t precision;
  float textAngle;
  std::uint8_t text[32];
  DimPoint box[4];
  std::int32_t unitSystem;
  std::int16_t textFont;
  std::uint8_t textFace;
  std::uint8_t padding289;
  std::int16_t justification;
  double plusTolerance;
  double minusTolerance;
  std::uint8_t tolerancesShown;
  std::uint8_t userText;
  DimPoint plusPosition;
  DimPoint minusPosition;
  std::uint8_t prefix[32];
  std::uint8_t suffix[32];
  double radius;  // 0 when no curve was measured
};
#pragma pack(pop)
static_assert(sizeof(RadialDimensionElement) == 414);
static_assert(offsetof(RadialDimensionElement, centre) == 110);
static_assert(offsetof(RadialDimensionElement, textPoint) == 146);
static_assert(offsetof(RadialDimensionElement, size1Paper) == 164);
static_assert(offsetof(RadialDimensionElement, textHeightWorld) == 176);
static_assert(offsetof(RadialDimensionElement, showUnitNames) == 180);
static_assert(offsetof(RadialDimensionElement, textAngle) == 182);
static_assert(offsetof(RadialDimensionElement, text) == 186);
static_assert(offsetof(RadialDimensionElement, box) == 218);
static_assert(offsetof(RadialDimensionElement, unitSystem) == 282);
static_assert(offsetof(RadialDimensionElement, textFont) == 286);
static_assert(offsetof(RadialDimensionElement, justification) == 290);
static_assert(offsetof(RadialDimensionElement, plusTolerance) == 292);
static_assert(offsetof(RadialDimensionElement, tolerancesShown) == 308);
static_assert(offsetof(RadialDimensionElement, plusPosition) == 310);
static_assert(offsetof(RadialDimensionElement, minusPosition) == 326);
static_assert(offsetof(RadialDimensionElement, prefix) == 342);
static_assert(offsetof(RadialDimensionElement, suffix) == 374);
static_assert(offsetof(RadialDimensionElement, radius) == 406);

inline constexpr std::int32_t kRadialDimensionSize = 414;

inline RadialDimensionElement* RadialRecord(tb::Handle element) {
  return reinterpret_cast<RadialDimensionElement*>(tb::Deref(element));
}
bool IsRadialRecord(tb::Handle element);
// The distance from the centre to the ellipse with semi-axis vectors a and
// b along the ray towards p (a circle's radius for a circle).
double EllipseRadiusToward(const RealPair& centre, const RealPair& a, const RealPair& b,
                           const RealPair& p);
// The leader: the tail's end, the elbow, the point on the curve and the
// centre; just the two vertices when no curve was measured. Answers the
// number of points.
int RadialDimensionPath(tb::Handle element, RealPair out[4]);

class TArrowDimTool : public TArrowTool {
  ORB_FW_DECLARE_CLASS(TArrowDimTool)

 public:
  using TTool::HitTest;
  TArrowDimTool();

  void InitDefaults() override;
  void ActivateTool(bool resume, std::int16_t command) override;
  bool CanStart(tb::Point viewPoint) override;
  void ConstrainPoint(ToolPoint& point, std::int16_t index) override;
  // With one click made and a curve picked: where the line from the centre
  // towards the moving point meets the curve; otherwise the first click.
  void GetReferencePoint(ToolPoint& out, std::int16_t which) const override;
  // The element's panel (view 1014) in the properties window: direction 1
  // shows the element's settings, 2 stores the panel's values in it.
  fw::TView* CreateParamView() override { return CreateOptionsPanel(); }
  void ExchangeParamView(std::int16_t direction, fw::TView* view, tb::Handle element) override;
  tb::Handle BuildResult() override;
  void DrawElement(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  void ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) override;
  void InitElementStyle(tb::Handle element) override;
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0, std::int32_t = 0) const override {
    return kRadialDimensionSize;
  }
  std::int16_t VertexCount(tb::Handle) const override { return 2; }
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool IsValidElement(tb::Handle element) const override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  bool IsDimension() const override { return true; }
  bool IsMeasuringDimension() const override { return true; }
  bool IsLinearDimension() const override { return true; }
  bool IsArrowOrMultiDimension() const override { return true; }
  void SwapElementByteOrder(tb::Handle element) override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool ApplySettingsEdit(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                         void* userData) override;
  void ConvertToPolyline(tb::Handle* element) override;
  void ExportElementText(std::int16_t stream, tb::Handle element, bool header) override;
  void WriteTextAttributes(std::int16_t stream, tb::Handle element) override;
  void WriteTextPart(std::int16_t stream, tb::Handle element, std::int32_t count) override;
  void WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                         std::int16_t last, std::int16_t flags) override;

  bool GetDimensionPoints(std::int16_t i, tb::Handle element, RealPair& first,
                          RealPair& second) const override;
  void GetTextReferencePoints(tb::Handle element, std::int16_t i, RealPair out[4]) const override;
  std::int16_t DimensionCount(tb::Handle element) const override;
  void GetDimensionText(tb::Handle element, std::int16_t i, tb::Str255& out) const override;
  void SetDimensionText(tb::Handle element, std::int16_t i, const tb::Str255& text) override;
  using TDimmTool::GetDimensionText;
  using TDimmTool::SetDimensionText;
  // Keeps the present text from then on.
  void ApplyToDimensionParts(tb::Handle element) override;

  // The value shown: the radius here, twice it for the diameter.
  virtual double DimensionValue(tb::Handle element) const;
  // "R" here, the diameter sign for the diameter.
  virtual void AppendDimensionSymbol(std::string& text) const;

  double pickedCentre[2] = {0, 0};
  double axisA[2] = {0, 0};
  double axisB[2] = {0, 0};
  std::int32_t variant = 0;  // 0 radius, 1 diameter
};

class T2ArrowsDimTool : public TArrowDimTool {
  ORB_FW_DECLARE_CLASS(T2ArrowsDimTool)

 public:
  T2ArrowsDimTool();
  double DimensionValue(tb::Handle element) const override;
  void AppendDimensionSymbol(std::string& text) const override;
};
