// Rounded rectangles (kinds 11 and 12): axis-parallel rectangles whose four
// corners are quarter circles of one radius, from two corners
// (TRRectangle1Tool) or from the centre and a corner (TRRectangle2Tool).
// The 154-byte record is the rectangle's (two points) followed by the radius
// r, taken from the program-wide FilletRadius when the element is built.
//
// Drawing, measures, the polyline form and exploding use the effective
// radius ρ = min(r, width / 2, height / 2); the hit test, the nearest point,
// the division points and the intersections use r as stored (the two agree
// whenever the radius fits). Corners are numbered 1..4 from (min x, min y)
// through (min x, max y), (max x, max y) to (max x, min y).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/preferences.h"
#include "tools2d/rectangle_tools.h"
#include "tools2d/unit_helpers.h"

// The program-wide corner radius of new rounded rectangles (in the
// preferences record, whose packed layout leaves it unaligned: read and
// written by value).
inline double FilletRadius() { return gPreferences.roundingRadius; }
inline void SetFilletRadius(double radius) { gPreferences.roundingRadius = radius; }

#pragma pack(push, 2)
struct RoundRectElement {
  std::uint8_t header[110];
  Point2DRecord p1;
  Point2DRecord p2;
  double radius;
};
#pragma pack(pop)
static_assert(sizeof(RoundRectElement) == kRoundRectRecordSize);
static_assert(offsetof(RoundRectElement, p1) == 110);
static_assert(offsetof(RoundRectElement, p2) == 128);
static_assert(offsetof(RoundRectElement, radius) == 146);

class TRRectangle1Tool : public TRectangle1Tool {
  ORB_FW_DECLARE_CLASS(TRRectangle1Tool)

 public:
  using TTool::HitTest;

  // The item of string list 160 that titles the options dialog (33 or 34).
  std::int16_t optionsTitleItem = 33;

  virtual void NoOperation() {}

  void InitDefaults() override;
  // Chosen through its command (not resumed, not while building without
  // interaction): the options dialog runs, every time.
  void ActivateTool(bool resume, std::int16_t command) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  // With fromCommand: the corner radius dialog.
  void SetUpOptions(bool fromCommand) override;
  // Four three-point arcs (kind 18), then four lines, added to the current
  // list with the element's attributes; the element is disposed.
  void ExplodeToLines(tb::Handle* element) override;
  void DrawElement(tb::Handle element) override;
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  void MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                      double& area, double& third) const override;
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0, std::int32_t = 0) const override {
    return kRoundRectRecordSize;
  }
  void WriteTextAttributes(std::int16_t stream, tb::Handle element) override;
  // View 1040: the radius as a length in 'Radi', which refuses values below 0.
  fw::TView* CreateParamView() override;
  // 1: 'Radi' shows the element's radius; 2: the radius becomes 'Radi'.
  void ExchangeParamView(std::int16_t direction, fw::TView* view, tb::Handle element) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  // Exactly 154 bytes and two points.
  bool IsValidElement(tb::Handle element) const override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  bool IsRoundRect() const override { return true; }
  tb::Handle UpgradeElement(tb::Handle element) override { return element; }
  tb::Handle BuildResult() override;
  // The eight points where the sides meet the corner arcs.
  bool NearestVertex(tb::Handle element, const double point[2], double* distance,
                     double out[2]) const override;
  bool IsRectangle() const override { return false; }
  // The nearest point of the outline as drawn (the four sides and the
  // corner arcs of the effective radius), or the centre when nearer.
  bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                             double best[2]) const override;
  void SwapElementByteOrder(tb::Handle element) override;
  // The corners first (1..4), then the four sides.
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;
  // A closed polyline of 49 points: 12 on each corner and the first again.
  void ConvertToPolyline(tb::Handle* element) override;

  // The stored radius of a record.
  static double Radius(tb::Handle element);
  // min(r, width / 2, height / 2) of the bounds.
  static double EffectiveRadius(tb::Handle element);

 protected:
  // The corner rubber band: the span of a and b with corners of size s.
  static void FrameRoundedSpan(tb::Point a, tb::Point b, std::int32_t s);
  // The view of template `id` with its 'Radi' field refusing negative values.
  static fw::TView* MakeRadiusView(std::int16_t id);
};

class TRRectangle2Tool : public TRRectangle1Tool {
  ORB_FW_DECLARE_CLASS(TRRectangle2Tool)

 public:
  TRRectangle2Tool() { optionsTitleItem = 34; }
  void InitDefaults() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  // The box of point 2 and its mirror image through point 1.
  void ComputeElementBounds(tb::Handle element) override;
  // View 1019.
  fw::TView* CreateParamView() override;
};
