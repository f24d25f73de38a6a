/*
 * Builds, draws, measures, picks, intersects and converts rectangles with rounded corners. The
 * record holds two points and a radius, while nearly all geometry is taken from the bounds in the
 * header, so ComputeElementBounds must have run before those methods are used. Box, CornerCentre,
 * CornerTangents and Sides split the outline into four quarter circles and four straight sides,
 * and the methods walk these with one shared corner numbering. The stored radius can be larger
 * than the box allows, so drawing, measuring, projecting and converting limit it to half the
 * shorter side. The second tool differs in how its two points span the box and in its parameter
 * view.
 */
#include "tools2d/round_rect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "context/drawing_context.h"
#include "core/angle_helpers.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "document/element_edits.h"
#include "document/element_index.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "geometry/conic_helpers.h"
#include "geometry/curve_intersections.h"
#include "platform/failures/failures.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/resources/resource_strings.h"
#include "tools/options_dialog.h"
#include "tools/tool_flags.h"
#include "tools2d/polyline_tools.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/my_dial_view.h"

ORB_FW_DEFINE_CLASS(TRRectangle1Tool, TRectangle1Tool)
ORB_FW_DEFINE_CLASS(TRRectangle2Tool, TRRectangle1Tool)

namespace {

constexpr std::int16_t kPolylineCommand = 1840;
constexpr std::int16_t kThreePointArcCommand = 1870;
constexpr std::int16_t kCornerParamView = 1040;
constexpr std::int16_t kCentreParamView = 1019;
constexpr std::int16_t kTitleList = 160;
constexpr std::int16_t kRadiusLabel = 17;  // element labels (list 142)
constexpr fw::IDType kRadiusField = fw::MakeID("Radi");
constexpr std::int16_t kCornerHit = 13;
constexpr double kDegree = std::numbers::pi / 180.0;
// Bearings within this many degrees of a corner's range end count as on it.
constexpr double kBearingTolerance = 1e-9;

RoundRectElement* Record(tb::Handle element) {
  return reinterpret_cast<RoundRectElement*>(tb::Deref(element));
}

// The rectangle of the element's bounds: min x, min y, max x, max y.
struct Box {
  // x is the record's first coordinate (minV, maxV) and y its second (minH, maxH), the same order
  // as in the point arrays used below.
  double x0, y0, x1, y1;
  double Width() const { return x1 - x0; }
  double Height() const { return y1 - y0; }
};

Box BoxOf(tb::Handle element) {
  // The header is read without a test, so callers check the element first.
  const ElementRecord* e = ElementHeader(element);
  return {e->minV, e->minH, e->maxV, e->maxH};
}

// The centre of corner k (1..4) of a box rounded with radius r.
void CornerCentre(const Box& b, double r, int k, double c[2]) {
  // Corners are numbered 1 (min x, min y), 2 (min x, max y), 3 (max x, max y) and 4 (max x, min
  // y). In a box from (0,0) to (100,60) with r = 10, the centre of corner 2 is (10,50). The other
  // helpers and their callers depend on this numbering.
  c[0] = (k == 1 || k == 2) ? b.x0 + r : b.x1 - r;
  c[1] = (k == 1 || k == 4) ? b.y0 + r : b.y1 - r;
}

// The bearing of C − X in degrees: the angle of the vector (y, x), from the
// positive y direction towards the positive x direction.
double Bearing(const double c[2], const double x[2]) {
  // Measuring from the point to the centre, and not the other way, is what gives corner 1 the
  // first quarter. With the centre at (10,10), the point (10,0) has bearing 0 and (0,10) has
  // bearing 90.
  return AngleOfVector(c[1] - x[1], c[0] - x[0]) / kDegree;
}

// Whether a bearing lies in corner k's quarter, (k − 1)·90 to k·90, ends
// included.
bool BearingInCorner(double bearing, int k) {
  // Corner 2 covers 90 to 180, corner 3 covers 180 to 270 and corner 4 covers 270 to 360. The
  // tolerance keeps a tangent point from being lost to rounding.
  const double lo = (k - 1) * 90.0, hi = k * 90.0;
  if (bearing >= lo - kBearingTolerance && bearing <= hi + kBearingTolerance) return true;
  // 360 is reported as 0.
  return k == 4 && bearing <= kBearingTolerance;
}

// The tangent points of corner k with radius ρ, in the order the polyline
// form and the exploded arcs run.
void CornerTangents(const Box& b, double rho, int k, double first[2], double second[2]) {
  // Joined in the order 1 to 4, the pairs walk the outline once in one direction. For a box from
  // (0,0) to (100,60) with radius 10, corner 1 runs from (10,0) to (0,10), corner 2 from (0,50) to
  // (10,60), and corner 4 ends at (90,0), from where the last side leads back to (10,0).
  switch (k) {
    case 1:
      first[0] = b.x0 + rho, first[1] = b.y0;
      second[0] = b.x0, second[1] = b.y0 + rho;
      break;
    case 2:
      first[0] = b.x0, first[1] = b.y1 - rho;
      second[0] = b.x0 + rho, second[1] = b.y1;
      break;
    case 3:
      first[0] = b.x1 - rho, first[1] = b.y1;
      second[0] = b.x1, second[1] = b.y1 - rho;
      break;
    default:
      first[0] = b.x1, first[1] = b.y0 + rho;
      second[0] = b.x1 - rho, second[1] = b.y0;
      break;
  }
}

// The four straight sides with corners of radius r: min x, max y, max x,
// min y.
void Sides(const Box& b, double r, ToolPoint from[4], ToolPoint to[4]) {
  // Each side starts at the second tangent point of one corner and ends at the first tangent point
  // of the next, so sides and corners link up in the same direction of travel.
  from[0] = {b.x0, b.y0 + r}, to[0] = {b.x0, b.y1 - r};
  from[1] = {b.x0 + r, b.y1}, to[1] = {b.x1 - r, b.y1};
  from[2] = {b.x1, b.y1 - r}, to[2] = {b.x1, b.y0 + r};
  from[3] = {b.x1 - r, b.y0}, to[3] = {b.x0 + r, b.y0};
}

void Append(IntersectionResult* results, std::int16_t& count, std::int16_t capacity, double x,
            double y, double parameter) {
  // Crossings beyond the caller's room are dropped without notice.
  if (count < capacity) results[count++] = {x, y, parameter};
}

}  // namespace

double TRRectangle1Tool::Radius(tb::Handle element) {
  // A block too short to hold the radius counts as having square corners.
  if (tb::GetHandleSize(element) < kRoundRectRecordSize) return 0;
  return Record(element)->radius;
}

double TRRectangle1Tool::EffectiveRadius(tb::Handle element) {
  const Box b = BoxOf(element);
  // Half of each side is the largest radius at which opposite corners do not overlap: a box of 100
  // by 40 with a stored radius of 30 is treated as having 20. The record keeps its own value, so
  // the full radius returns if the box grows.
  return std::min({Radius(element), b.Height() * 0.5, b.Width() * 0.5});
}

void TRRectangle1Tool::InitDefaults() { TRectangle1Tool::InitDefaults(); }

void TRRectangle2Tool::InitDefaults() { TRRectangle1Tool::InitDefaults(); }

void TRRectangle1Tool::FrameRoundedSpan(tb::Point a, tb::Point b, std::int32_t s) {
  // s is the width and height of the corner oval, thus twice the radius, and it cannot exceed the
  // span itself: 40 on a span of 30 by 12 pixels becomes 12.
  s = std::min({s, std::int32_t(std::abs(a.v - b.v)), std::int32_t(std::abs(a.h - b.h))});
  // The points may come in either order, so they are sorted first. QuickDraw leaves out a
  // rectangle's bottom and right edges, and the added 1 brings in the pixels under the farther
  // point.
  const tb::Rect r{std::min(a.v, b.v), std::min(a.h, b.h),
                   static_cast<std::int16_t>(std::max(a.v, b.v) + 1),
                   static_cast<std::int16_t>(std::max(a.h, b.h) + 1)};
  tb::FrameRoundRect(&r, static_cast<std::int16_t>(s), static_cast<std::int16_t>(s));
}

void TRRectangle1Tool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                           std::uint8_t& shown, std::uint8_t& drawn,
                                           std::int16_t mode) {
  if (!SpanFeedbackDue(from, to, count, shown, drawn, mode)) return;
  // The radius is doubled because the frame call takes the oval's full size. Without a layout
  // there is no scale to convert by, and the preview has square corners.
  const std::int32_t s = layout ? 2 * layout->LayOutWorldToScreenLength(FilletRadius()) : 0;
  FrameRoundedSpan(from, to, s);
}

void TRRectangle2Tool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                           std::uint8_t& shown, std::uint8_t& drawn,
                                           std::int16_t mode) {
  if (!SpanFeedbackDue(from, to, count, shown, drawn, mode)) return;
  tb::Point corner, mirror;
  // The frame is drawn between the two points worked out here, not between the two points passed
  // in; otherwise the preview is the same as the first tool's.
  CentredSpan(from, to, corner, mirror);
  const std::int32_t s = layout ? 2 * layout->LayOutWorldToScreenLength(FilletRadius()) : 0;
  FrameRoundedSpan(corner, mirror, s);
}

void TRRectangle2Tool::ComputeElementBounds(tb::Handle element) { ComputeCentredBounds(element); }

fw::TView* TRRectangle1Tool::MakeRadiusView(std::int16_t id) {
  fw::TView* view = fw::CreateViewsFromTemplate(id, nullptr);
  // A negative radius would give negative corner sizes: the field refuses it.
  if (auto* field =
          dynamic_cast<TUUEditText*>(view ? view->FindSubviewById(kRadiusField) : nullptr))
    field->SetMinimumLength(0.0);
  return view;
}

fw::TView* TRRectangle1Tool::CreateParamView() {
  // Selects the window title that SetUpOptions reads from the title list, so it has to be set by
  // the time the dialog is filled. The second tool sets its own number in the same way.
  optionsTitleItem = 33;
  return MakeRadiusView(kCornerParamView);
}

fw::TView* TRRectangle2Tool::CreateParamView() {
  optionsTitleItem = 34;
  return MakeRadiusView(kCentreParamView);
}

void TRRectangle1Tool::ExchangeParamView(std::int16_t direction, fw::TView* view,
                                         tb::Handle element) {
  // The validity test also proves that the block reaches as far as the radius, which both
  // directions touch.
  if (!view || !IsValidElement(element)) return;
  auto* field = dynamic_cast<TUUEditText*>(view->FindSubviewById(kRadiusField));
  if (!field) return;
  if (direction == 1) {
    field->SetLength(Record(element)->radius, layout);
  } else if (direction == 2) {
    // The radius is stored as entered, without regard to the box; EffectiveRadius limits it where
    // it is used.
    Record(element)->radius = field->GetLength();
  }
}

void TRRectangle1Tool::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  // The dialog opens only when the tool is chosen by its own command, not when it is resumed and
  // not during a build without interaction.
  if (!resume && command == commandNumber && !gNonInteractiveBuild) SetUpOptions(true);
}

void TRRectangle1Tool::SetUpOptions(bool fromCommand) {
  TTool::SetUpOptions(fromCommand);
  if (!fromCommand) return;
  RunToolOptionsDialog(
      *this,
      [this](TMyDialView& dialog) {
        dialog.SetRealById(kRadiusField, FilletRadius(), layout);
        dialog.FocusFieldById(kRadiusField);
        tb::Str255 title;
        tb::GetIndString(title, kTitleList, optionsTitleItem);
        if (fw::TWindow* window = dialog.GetWindow()) window->SetTitle(title.Str());
      },
      [](TMyDialView& dialog) { SetFilletRadius(dialog.GetRealById(kRadiusField)); });
}

tb::Handle TRRectangle1Tool::BuildResult() {
  const ToolPoint* p = Points();
  if (clickedCount < 2 || !p) return tb::kNoHandle;
  tb::OwnedHandle element(tb::NewHandleClear(kRoundRectRecordSize));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(element.get());
  // Only the style, the point count, the two points and the radius are set here; the box that the
  // other methods read comes from ComputeElementBounds.
  ElementHeader(element.get())->pointCount = clickedCount;
  RoundRectElement& r = *Record(element.get());
  r.p1.first = p[0].v;
  r.p1.second = p[0].h;
  r.p2.first = p[1].v;
  r.p2.second = p[1].h;
  // The shared radius is capped by the distance between the points along each axis: with 30 set
  // and points 100 and 25 apart, 25 is stored. Two points level on one axis give a radius of 0.
  r.radius = std::min({FilletRadius(), std::fabs(p[0].h - p[1].h), std::fabs(p[0].v - p[1].v)});
  return element.release();
}

bool TRRectangle1Tool::IsValidElement(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  return e && tb::GetHandleSize(element) == kRoundRectRecordSize && e->pointCount == 2;
}

bool TRRectangle1Tool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e || tb::GetHandleSize(element) != kRoundRectRecordSize) return false;
  // The count is interpreted in the file's byte order when foreign is set, and the record itself
  // is not changed.
  const std::int16_t count = StoredPointCount(e->pointCount, foreign);
  return count == 2;
}

void TRRectangle1Tool::SwapElementByteOrder(tb::Handle element) {
  if (tb::GetHandleSize(element) < kRoundRectRecordSize) return;
  SwapRoundRectElement(tb::Deref(element));
}

void TRRectangle1Tool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const ElementRecord* e = ElementHeader(element);
  if (!IsValidElement(element) || !drawingContext || !layout) return;
  const Box b = BoxOf(element);
  // This is twice the effective radius: the doubled radius is held to the full sides, which equals
  // holding the radius to half of them.
  const double diameter = std::min({2 * Radius(element), b.Height(), b.Width()});
  const double corner = std::max<std::int32_t>(0, layout->LayOutWorldToScreenLength(diameter));
  const RealRect r = layout->LayOutWorldRectToScreenF(ElementBounds(*e));
  // World to screen mapping may reverse an axis, so the smaller and larger edges are sorted again.
  // The added 1 includes the far edge, as in FrameRoundedSpan.
  const PixelRect screen{std::min(r.minFirst, r.maxFirst), std::min(r.minSecond, r.maxSecond),
                         std::max(r.minFirst, r.maxFirst) + 1,
                         std::max(r.minSecond, r.maxSecond) + 1};
  DrawBox(element, screen, corner);
}

void TRRectangle1Tool::MeasureElement(tb::Handle element, bool wantLength, double& length,
                                      bool wantArea, double& area, double& third) const {
  length = area = third = 0;
  if (!IsValidElement(element)) return;
  const Box b = BoxOf(element);
  const double ex = b.Width(), ey = b.Height();
  const double d = std::min({2 * Radius(element), ey, ex}), rho = d * 0.5;
  // The four corner squares together measure d by d; they are taken away and the four quarter
  // discs, one whole circle, are put back. For 100 by 40 with radius 10 this gives 4000 - 400 +
  // 314.16 = 3914.16.
  if (wantArea) area = ex * ey - d * d + std::numbers::pi * rho * rho;
  // The straight parts are the sides less one diameter each, and the four arcs make one full
  // circle: 2·80 + 2·20 + 62.83 = 262.83 for the same box.
  if (wantLength) length = 2 * (ex - d) + 2 * (ey - d) + std::numbers::pi * d;
}

void TRRectangle1Tool::AddDivisionPoints(tb::Handle element, TTool& tool) {
  if (!IsValidElement(element)) return;
  const Box b = BoxOf(element);
  const double r = Radius(element);
  const double corners[4][2] = {{b.x0, b.y0}, {b.x0, b.y1}, {b.x1, b.y1}, {b.x1, b.y0}};
  // The sharp corners of the box are offered as points too, although the rounded outline does not
  // pass through them.
  for (const auto& c : corners) tool.AddSegmentDivisionPoints(c, false);
  const double centre[2] = {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
  tool.AddSegmentDivisionPoints(centre, false);
  ToolPoint from[4], to[4];
  Sides(b, r, from, to);
  // Each side, then the arc of the corner it leads into (2, 3, 4, 1).
  const int nextCorner[4] = {2, 3, 4, 1};
  for (int s = 0; s < 4; ++s) {
    const double a[2] = {from[s].v, from[s].h}, z[2] = {to[s].v, to[s].h};
    tool.AddSegmentDivisionPoints(a, false);
    tool.AddSegmentDivisionPoints(z, true);
    double c[2];
    CornerCentre(b, r, nextCorner[s], c);
    tool.AddArcDivisionPoints(c, s * 90.0, (s + 1) * 90.0);
  }
}

bool TRRectangle1Tool::HitTest(tb::Handle element, PickRecord& record) {
  if (!IsValidElement(element)) return false;
  const Box b = BoxOf(element);
  const double r = Radius(element), d = record.pickDistance;
  const double x = record.pickPoint[0], y = record.pickPoint[1];
  const bool filled = ElementHeader(element)->fillPattern != 0;
  auto setSide = [&record](double ax, double ay, double bx, double by) {
    record.hitFlag = 1;
    record.hitGeometry = kHitSegment;
    record.geometry[0] = ax;
    record.geometry[1] = ay;
    record.geometry[2] = bx;
    record.geometry[3] = by;
  };
  bool result = false;
  // The two sides at min x and max x are tried only along their straight part; beyond it the
  // corner test below decides.
  if (b.y0 + r <= y && y <= b.y1 - r) {
    const double left = std::fabs(b.x0 - x), right = std::fabs(b.x1 - x);
    // Only the strictly nearer side can be hit, so a point exactly midway between the two picks
    // neither, even in a very narrow box.
    if (left < right && left < d) {
      result = true;
      // The geometry handed back is the whole side of the box from corner to corner, not the
      // shorter part between the arcs.
      setSide(b.x0, b.y0, b.x0, b.y1);
    } else if (right < left && right < d) {
      result = true;
      setSide(b.x1, b.y1, b.x1, b.y0);
    }
    // Replaces the answer rather than adding to it, but loses no side hit, because a point within
    // d of either side also lies inside this widened range. A hit in the interior alone leaves the
    // record's geometry as it was.
    if (filled) result = b.x0 - d < x && x < b.x1 + d;
  }
  if (b.x0 + r <= x && x <= b.x1 - r) {
    const double bottom = std::fabs(b.y0 - y), top = std::fabs(b.y1 - y);
    if (bottom < top && bottom < d) {
      result = true;
      setSide(b.x0, b.y0, b.x1, b.y0);
    } else if (top < bottom && top < d) {
      result = true;
      setSide(b.x1, b.y1, b.x0, b.y1);
    }
    if (filled) result = b.y0 - d < y && y < b.y1 + d;
  }
  const double p[2] = {x, y};
  for (int k = 1; k <= 4; ++k) {
    double c[2];
    CornerCentre(b, r, k, c);
    const double n = std::hypot(c[0] - x, c[1] - y);
    // An unfilled corner is hit in a ring round the arc: with r = 10 and d = 2, distances from 8
    // to 12. A filled corner is hit anywhere up to 12. The bearing keeps the test to the corner's
    // own quarter, as the rest of that circle is not part of the outline.
    if (n > r + d || (!filled && n < r - d) || !BearingInCorner(Bearing(c, p), k)) continue;
    result = true;
    // Runs after the sides, so where a point is near both a side and a corner arc the record ends
    // up describing the corner.
    record.hitFlag = 2;
    record.hitGeometry = kCornerHit;
    ArcGeometry whole{};
    whole.centre[0] = c[0];
    whole.centre[1] = c[1];
    whole.axisA[0] = 0;
    whole.axisA[1] = r;
    whole.axisB[0] = r;
    whole.axisB[1] = 0;
    // No sweep: the geometry stands for the whole corner circle, and no
    // hit index is left from an earlier pick.
    whole.startAngle = whole.endAngle = 0;
    // Copies the fields in front of position only, so the rest of the record's geometry is left as
    // it was.
    std::memcpy(record.geometry, &whole, offsetof(ArcGeometry, position));
    record.hitIndex = 0;
  }
  return result;
}

bool TRRectangle1Tool::NearestVertex(tb::Handle element, const double point[2], double* distance,
                                     double out[2]) const {
  if (!IsValidElement(element) || !distance) return false;
  const Box b = BoxOf(element);
  const double r = Radius(element);
  // The eight candidates are the tangent points where arcs meet sides; the sharp corners of the
  // box are not among them.
  const double q[8][2] = {{b.x0 + r, b.y0}, {b.x0, b.y0 + r}, {b.x0 + r, b.y1}, {b.x0, b.y1 - r},
                          {b.x1 - r, b.y1}, {b.x1, b.y1 - r}, {b.x1, b.y0 + r}, {b.x1 - r, b.y0}};
  bool taken = false;
  // The call stands to the left of the || on purpose: the other way round, it would be skipped
  // once a point had been taken, and a nearer one later in the list would be missed.
  for (const auto& p : q) taken = TakeNearerPoint(point, p[0], p[1], distance, out) || taken;
  return taken;
}

bool TRRectangle1Tool::ProjectPointOnElement(tb::Handle element, const double point[2],
                                             double* tolerance, double best[2]) const {
  if (!IsValidElement(element) || !tolerance) return false;
  const Box b = BoxOf(element);
  // The sharp corners the two points may stand at are not drawn: the
  // outline and the centre are what a click lands on.
  bool taken = TakeNearerPoint(point, (b.x0 + b.x1) * 0.5, (b.y0 + b.y1) * 0.5, tolerance, best);
  // The limited radius is used, so the sides and arcs tried here meet without overlapping.
  const double rho = EffectiveRadius(element);
  ToolPoint from[4], to[4];
  Sides(b, rho, from, to);
  for (int s = 0; s < 4; ++s) {
    const double p[2] = {from[s].v, from[s].h}, q[2] = {to[s].v, to[s].h};
    taken = TakeNearerOnSegment(point, p, q, tolerance, best) || taken;
  }
  if (rho <= 0) return taken;
  // On a corner's arc the nearest point lies on the ray from its centre
  // through the point, when that ray leaves through the corner's own
  // quarter; otherwise an end of the arc is nearest, and the sides hold it.
  for (int k = 1; k <= 4; ++k) {
    double c[2];
    CornerCentre(b, rho, k, c);
    const double dx = point[0] - c[0], dy = point[1] - c[1];
    const double length = std::hypot(dx, dy);
    const bool outwardX = (k == 1 || k == 2) ? dx <= 0 : dx >= 0;
    const bool outwardY = (k == 1 || k == 4) ? dy <= 0 : dy >= 0;
    // At the centre itself the ray has no direction and the division below would be by zero. The
    // arc can be passed over there, because its ends are just as near and belong to the sides
    // already tried.
    if (length == 0 || !outwardX || !outwardY) continue;
    // Scales the vector from the centre to length rho. With centre (10,10), radius 10 and the
    // point (1,-2), the vector (-9,-12) has length 15 and the candidate is (4,2).
    taken = TakeNearerPoint(point, c[0] + rho * dx / length, c[1] + rho * dy / length, tolerance,
                            best) ||
            taken;
  }
  return taken;
}

void TRRectangle1Tool::IntersectWithSegment(tb::Handle element, const ToolPoint& a,
                                            const ToolPoint& b, IntersectionResult* results,
                                            std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const Box box = BoxOf(element);
  const double r = Radius(element);
  for (int k = 1; k <= 4 && count < capacity; ++k) {
    double c[2];
    CornerCentre(box, r, k, c);
    RealPoint p1{a.v, a.h}, p2{b.v, b.h}, reference{a.v, a.h};
    // Two perpendicular axes of equal length r make the ellipse a circle, so the general conic
    // routine serves for the corner.
    IntersectEllipseWithLine({c[0], c[1]}, {0, r}, {r, 0}, p1, p2, reference);
    std::int16_t found = 0;
    const IntersectionEntry* entries = GetIntersectionResults(found);
    for (std::int16_t i = 0; i < found; ++i) {
      const IntersectionEntry& x = entries[i];
      // Crossings off the ends of the segment from a to b are dropped, with a small margin so that
      // one exactly at an end survives rounding.
      if (x.parameter < -1e-9 || x.parameter > 1 + 1e-9) continue;
      const double p[2] = {x.x, x.y};
      // The whole circle was intersected, so crossings on its other three quarters, which the
      // outline does not contain, are sorted out by bearing.
      if (BearingInCorner(Bearing(c, p), k))
        Append(results, count, capacity, x.x, x.y, x.parameter);
    }
  }
  ToolPoint from[4], to[4];
  Sides(box, r, from, to);
  // The sides come after the corners and share the same room, so they are passed over once the
  // corners have filled it.
  for (int s = 0; s < 4 && count < capacity; ++s) {
    RealPair out;
    double t = 0;
    if (IntersectSegments2D({from[s].v, from[s].h}, {to[s].v, to[s].h}, {a.v, a.h}, {b.v, b.h}, out,
                            t))
      Append(results, count, capacity, out.first, out.second, t);
  }
}

void TRRectangle1Tool::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                        IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const Box box = BoxOf(element);
  const double r = Radius(element);
  ArcGeometry arc;
  // The geometry array is read as an arc here, so the caller must pass a record that describes
  // one.
  std::memcpy(&arc, geometry.geometry, sizeof arc);
  for (int k = 1; k <= 4 && count < capacity; ++k) {
    double c[2];
    CornerCentre(box, r, k, c);
    RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
    IntersectEllipses({c[0], c[1]}, {0, r}, {r, 0}, {arc.centre[0], arc.centre[1]},
                      {arc.axisA[0], arc.axisA[1]}, {arc.axisB[0], arc.axisB[1]}, reference);
    std::int16_t found = 0;
    const IntersectionEntry* entries = GetIntersectionResults(found);
    IntersectionEntry copy[kIntersectionRoom];
    // Takes the results into a local array before further helpers are called, and no more of them
    // than the array holds.
    found = std::min<std::int16_t>(found, kIntersectionRoom);
    std::copy(entries, entries + found, copy);
    for (std::int16_t i = 0; i < found; ++i) {
      const double p[2] = {copy[i].x, copy[i].y};
      double angle = 0;
      if (!BearingInCorner(Bearing(c, p), k)) continue;
      // Crossings that the arc gives no angle for are left out; for the others that angle is the
      // parameter reported.
      if (!ArcAngleOfPoint(p, geometry.geometry, &angle)) continue;
      Append(results, count, capacity, p[0], p[1], angle);
    }
  }
  const double bounds[4] = {box.x0, box.y0, box.x1, box.y1};
  const double t = PrecisionScaleOfBox(bounds);
  ToolPoint from[4], to[4];
  Sides(box, r, from, to);
  for (int s = 0; s < 4 && count < capacity; ++s)
    AppendSegmentArcResults(from[s], to[s], geometry, t, results, count, capacity);
}

void TRRectangle1Tool::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                              IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const Box box = BoxOf(element);
  const double r = Radius(element);
  const double* g = geometry.geometry;
  for (int k = 1; k <= 4 && count < capacity; ++k) {
    double c[2];
    CornerCentre(box, r, k, c);
    // The first six numbers of the geometry are the curve's three control points.
    RealPoint q0{g[0], g[1]}, q1{g[2], g[3]}, q2{g[4], g[5]};
    RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
    IntersectEllipseWithQuadratic({c[0], c[1]}, {0, r}, {r, 0}, q0, q1, q2, reference);
    std::int16_t found = 0;
    const IntersectionEntry* entries = GetIntersectionResults(found);
    IntersectionEntry copy[kIntersectionRoom];
    found = std::min<std::int16_t>(found, kIntersectionRoom);
    std::copy(entries, entries + found, copy);
    for (std::int16_t i = 0; i < found; ++i) {
      const double p[2] = {copy[i].x, copy[i].y};
      double t = 0;
      if (!BearingInCorner(Bearing(c, p), k)) continue;
      // Serves only as a test that the point belongs to the curve; the parameter reported is the
      // one the intersection routine supplied.
      if (!QuadraticParameterOfPoint(p, g, &t)) continue;
      Append(results, count, capacity, copy[i].x, copy[i].y, copy[i].parameter);
    }
  }
  const double bounds[4] = {box.x0, box.y0, box.x1, box.y1};
  const double t = PrecisionScaleOfBox(bounds);
  ToolPoint from[4], to[4];
  Sides(box, r, from, to);
  for (int s = 0; s < 4 && count < capacity; ++s)
    AppendSegmentQuadraticResults(from[s], to[s], geometry, t, results, count, capacity);
}

void TRRectangle1Tool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !IsValidElement(*element) || !toolHandler) return;
  ComputeElementBounds(*element);
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->FindToolById(kPolylineCommand));
  if (!polyline) return;
  // Each corner becomes 12 points and one more closes the figure, 49 in all. The sides need none
  // of their own, since the last point of one corner and the first of the next already span them.
  constexpr std::int16_t kPerCorner = 12, kPoints = 4 * kPerCorner + 1;
  tb::OwnedHandle made(tb::NewHandleClear(polyline->ElementHandleSize(kPoints, 1, 0)));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  toolHandler->InitElementStyleByKind(made.get(), kPolylineCommand);
  ElementRecord* header = ElementHeader(made.get());
  header->pointCount = kPoints;
  const Box b = BoxOf(*element);
  header->minV = b.x0;
  header->minH = b.y0;
  header->maxV = b.x1;
  header->maxH = b.y1;
  header->selected = 0;
  CopyElementAttributes(*element, made.get());
  const double rho = EffectiveRadius(*element);
  for (int k = 1; k <= 4; ++k) {
    // Vertices count from 1, so the four runs begin at 1, 13, 25 and 37.
    Point2DRecord* run = ElementVertex(made.get(), (k - 1) * kPerCorner + 1);
    double c[2], first[2], second[2];
    CornerCentre(b, rho, k, c);
    // The first vertex of the run carries the centre into FillArcVertices, which has no other
    // argument for it; the tangent point replaces it afterwards.
    run[0].first = c[0];
    run[0].second = c[1];
    // Corner k runs from (k + 1)·90 degrees over a quarter.
    const double start = ((k + 1) % 4) * 90.0 * kDegree;
    FillArcVertices(start, start + 90.0 * kDegree, rho, kPerCorner, run);
    CornerTangents(b, rho, k, first, second);
    // Both ends are overwritten with the exact tangent points, so that the connecting sides stay
    // parallel to the axes free of rounding from the sines and cosines.
    run[0] = {first[0], first[1], 0};
    run[kPerCorner - 1] = {second[0], second[1], 0};
  }
  *ElementVertex(made.get(), kPoints) = *ElementVertex(made.get(), 1);
  tb::Handle result = made.release();
  // Disposed of only when the polyline is complete, so a failure while it is being built leaves
  // the rectangle in place.
  DisposeElement(element);
  *element = result;
  polyline->MakeSingleFigure(element);
  polyline->ComputeElementBounds(*element);
}

void TRRectangle1Tool::ExplodeToLines(tb::Handle* element) {
  if (!element || !IsValidElement(*element) || !toolHandler || !layerHandler) return;
  TTool* arcTool = toolHandler->FindToolById(kThreePointArcCommand);
  TTool* lineTool = toolHandler->FindToolById(kPolylineCommand);
  const Box b = BoxOf(*element);
  const double rho = EffectiveRadius(*element);
  // Builds one piece, gives it the rectangle's attributes and puts it into the layer. The
  // rectangle must therefore live until the last piece has been made.
  auto addPiece = [&](TTool& tool, std::int16_t n, Point2DRecord* points) {
    tb::Handle piece = BuildElementWithTool(*layerHandler, tool, n, points, false, false, false);
    if (!piece) return;  // the builder made nothing of it: no piece
    CopyElementAttributes(*element, piece);
    // Selected, as the pieces of every other kind are: the user goes on
    // with what the element became.
    layerHandler->AddElement(piece, true, false, true);
  };
  // A corner of no radius has no arc to give.
  if (arcTool && rho > 0) {
    for (int k = 1; k <= 4; ++k) {
      double c[2], first[2], second[2];
      CornerCentre(b, rho, k, c);
      CornerTangents(b, rho, k, first, second);
      // The sum of the vectors from the centre to the two tangent points lies on the corner's
      // bisector, which leads to the middle of the arc. Its length is not zero, because rho is
      // above 0 here.
      double dir[2] = {first[0] - c[0] + second[0] - c[0], first[1] - c[1] + second[1] - c[1]};
      const double len = std::hypot(dir[0], dir[1]);
      const double reach = std::hypot(second[0] - c[0], second[1] - c[1]);
      // The order is start, end, then a point on the arc between them. For centre (10,10) and
      // radius 10 these are (10,0), (0,10) and about (2.93,2.93).
      Point2DRecord points[3] = {{first[0], first[1], 0},
                                 {second[0], second[1], 0},
                                 {c[0] + reach * dir[0] / len, c[1] + reach * dir[1] / len, 0}};
      addPiece(*arcTool, 3, points);
    }
  }
  if (lineTool) {
    ToolPoint from[4], to[4];
    // Uses the same limited radius as the arcs, so the lines end exactly where the arcs begin.
    Sides(b, rho, from, to);
    for (int s = 0; s < 4; ++s) {
      Point2DRecord points[2] = {{from[s].v, from[s].h, 0}, {to[s].v, to[s].h, 0}};
      addPiece(*lineTool, 2, points);
    }
  }
  DisposeElement(element);
}

void TRRectangle1Tool::WriteTextAttributes(std::int16_t stream, tb::Handle element) {
  TTool::WriteTextAttributes(stream, element);
  tb::Str255 radius;
  if (layout) {
    // Writes the stored radius, not the limited one. With a layout it is formatted as a length;
    // without one it is written as a plain number.
    layout->FormatLength(Radius(element), radius);
  } else {
    radius.Assign(std::to_string(Radius(element)));
  }
  WriteElementTextLine(stream, kRadiusLabel, {radius.Str()});
}
