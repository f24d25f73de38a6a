/*
 * Builds tangents, perpendiculars and tangent circles from one clicked point and reference
 * elements given beforehand through the setup methods. The tangent and perpendicular tools post
 * lines and reference points to the layout, while the circle tool adds a real element through the
 * tool found under kCircleCommand. TangentPoint is the solver shared by the tangent tool's
 * feedback, its result and its two-element cases; it reads the reference curve from member fields,
 * which must be set first. The circle tool likewise solves through one method for both feedback
 * and result.
 */
#include "editing/construction_tools.h"

#include <algorithm>
#include <cmath>

#include "core/byte_flips.h"
#include "core/layout_snapping.h"
#include "core/plane_geometry.h"
#include "document/layer_handler.h"
#include "geometry/intersection_snap.h"
#include "geometry/tangent_circle.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/sound.h"
#include "tools/tool_protocol.h"

ORB_FW_DEFINE_CLASS(TTangentRestTool, TTool)
ORB_FW_DEFINE_CLASS(TPerpendicularRestTool, TTool)
ORB_FW_DEFINE_CLASS(TCirclTang_to_2CirclRestTool, TGroupTool)

void RegisterConstructionTools() {
  (void)TTangentRestTool::ClassRecord();
  (void)TPerpendicularRestTool::ClassRecord();
  (void)TCirclTang_to_2CirclRestTool::ClassRecord();
}

// A third radius of 0 reduces that circle to a point, which the resulting circle then passes
// through; Solve uses this while no third circle is chosen.
void CircleTangentToTwoCircles(const RealPoint& c1, double r1, const RealPoint& c2, double r2,
                               const RealPoint& c3, double r3, RealPoint& centre, double& radius) {
  CircleTangentToThreeCircles(c1, r1, c2, r2, c3, r3, centre, radius);
}

namespace {

constexpr std::int16_t kCircleCommand = 1880;

RealPair Add(const RealPair& a, const RealPair& b) {
  return {a.first + b.first, a.second + b.second};
}
RealPair Sub(const RealPair& a, const RealPair& b) {
  return {a.first - b.first, a.second - b.second};
}
RealPair Mul(double s, const RealPair& a) { return {s * a.first, s * a.second}; }
double Dot(const RealPair& a, const RealPair& b) { return a.first * b.first + a.second * b.second; }
double Len(const RealPair& a) { return std::hypot(a.first, a.second); }
// Keeps the direction and sets the length: (3,4) scaled to 10 gives (6,8). A zero vector has no
// direction and is returned as it is, which avoids a division by zero.
RealPair ScaledTo(const RealPair& a, double length) {
  const double l = Len(a);
  return l > 0 ? Mul(length / l, a) : a;
}

double PrecisionOfBounds(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return 1e-9;
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  return PrecisionScaleOfBox(box);
}

// A circle's centre and radius from its element's bounds.
void CircleOfBounds(tb::Handle element, RealPair& centre, double& radius) {
  // Without a header the outputs keep their earlier values. The radius comes from the vertical
  // extent alone, so bounds from 2 to 8 give 3; this is right for square bounds.
  const ElementRecord* e = ElementHeader(element);
  if (!e) return;
  centre = {0.5 * (e->minV + e->maxV), 0.5 * (e->minH + e->maxH)};
  radius = 0.5 * std::fabs(e->maxV - e->minV);
}

}  // namespace

// ---- The tangent tool ---------------------------------------------------------------------

void TTangentRestTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1;
  minimumPoints = 1;
  completionCode = 6;
  extraCount = 0;
  suspendable = 1;
}

// Reads the pick geometry as the centre followed by two axis vectors. On false the earlier
// reference stays in place.
bool TTangentRestTool::TangentSetup(tb::Handle element, const PickRecord& pick) {
  // Only a curve of the ellipse form has a tangent to offer.
  if (!element || pick.hitFlag != 2) return false;
  centre = {pick.geometry[0], pick.geometry[1]};
  axisA = {pick.geometry[2], pick.geometry[3]};
  axisB = {pick.geometry[4], pick.geometry[5]};
  // Where the user picked the curve; TangentPoint uses it to choose between the two possible
  // tangents.
  referencePoint = {pick.pickPoint[0], pick.pickPoint[1]};
  return true;
}

// Compares the two axis lengths within a tolerance scaled to their size; an axis of zero length
// does not count as a circle.
bool TTangentRestTool::ReferenceIsCircle() const {
  const double r1 = Len(axisA), r2 = Len(axisB);
  const double box[4] = {0, 0, r1, r2};
  return r1 > 0 && r2 > 0 && std::fabs(r1 - r2) <= PrecisionScaleOfBox(box);
}

double TTangentRestTool::ReferenceMeanRadius() const { return 0.5 * (Len(axisA) + Len(axisB)); }

// Finds the touching points of the two tangents from p. For a circle of radius 3 at the origin and
// p = (5,0): a = 9/5 = 1.8, h = 2.4, so t1 = (1.8,-2.4) and t2 = (1.8,2.4). With side 0 the point
// nearer the reference point is taken and side is set to -1 for t1 or 1 for t2; passing -1 or 1
// forces that choice, and another value takes the farther point.
bool TTangentRestTool::TangentPoint(const RealPair& p, RealPair& t, std::int16_t& side) const {
  const bool circle = ReferenceIsCircle();
  const double la = Len(axisA), lb = Len(axisB);
  if (!circle && (la == 0 || lb == 0)) return false;
  const RealPair ua = ScaledTo(axisA, 1), ub = ScaledTo(axisB, 1);
  // The ellipse's unit frame: x along B over |B|, y along A over |A|.
  auto toFrame = [&](const RealPair& q) {
    // Dividing by the axis lengths turns the ellipse into a unit circle, where the circle
    // construction applies. Tangency survives the mapping, so the answer can be mapped back; this
    // relies on the two axes being perpendicular.
    const RealPair d = Sub(q, centre);
    return RealPair{Dot(d, ub) / lb, Dot(d, ua) / la};
  };
  auto fromFrame = [&](const RealPair& q) {
    return Add(centre, Add(Mul(q.first, axisB), Mul(q.second, axisA)));
  };
  RealPair c = centre, point = p, ref = referencePoint;
  double rho = ReferenceMeanRadius();
  if (!circle) {
    point = toFrame(p);
    ref = toFrame(referencePoint);
    c = {0, 0};
    rho = 1;
  }
  const RealPair v = Sub(point, c);
  const double d = Len(v);
  // A point inside or on the curve has no pair of tangents. The test also ensures that d is above
  // zero before the division below.
  if (!(d * d - rho * rho > 0)) return false;
  const double a = rho * rho / d;
  const double h = std::sqrt(rho * rho - a * a);
  const RealPair m = Add(c, ScaledTo(v, a));
  const RealPair n = ScaledTo(RealPair{v.second, -v.first}, h);
  const RealPair t1 = Add(m, n), t2 = Sub(m, n);
  // For an ellipse these distances are measured in the unit frame, not in world units.
  const double d1 = Len(Sub(t1, ref)), d2 = Len(Sub(t2, ref));
  switch (side) {
    case 0:
      if (d1 < d2) {
        t = t1;
        side = -1;
      } else {
        t = t2;
        side = 1;
      }
      break;
    case -1:
      t = t1;
      break;
    case 1:
      t = t2;
      break;
    default:
      t = d1 > d2 ? t1 : t2;
      break;
  }
  if (!circle) t = fromFrame(t);
  return true;
}

void TTangentRestTool::Post(const RealPair& a, const RealPair& b,
                            std::initializer_list<RealPair> marks) {
  if (!layout) return;
  for (const RealPair& m : marks) layout->LayOutAddReferencePoint(m, true);
  PickLineForIntersection(*layout, tb::kNoHandle, a, b, 0);
}

void TTangentRestTool::ReturnToSuspendedTool() {
  // Checked so that a call made when another tool is already current does not send that one away.
  if (toolHandler && toolHandler->CurrentTool() == this) toolHandler->ReturnToTool();
}

// A tangent perpendicular to the line meets it one radius away from the foot of the centre, at q1
// or q2. Take a unit circle at the origin and a line from (0,5) to (10,5): q1 is (-1,5) and q2 is
// (1,5), and the perpendicular tangents touch at (-1,0) and (1,0).
void TTangentRestTool::TangentPerpendicularToLine(const RealPair& l1, const RealPair& l2) {
  const double rho = ReferenceMeanRadius();
  RealPair f = centre;
  PerpendicularFoot(l1, l2, f);
  const RealPair u = ScaledTo(Sub(l1, l2), rho);
  const RealPair q1 = Add(f, u), q2 = Sub(f, u);
  std::int16_t side = 0;
  RealPair t1, t2;
  if (!TangentPoint(q1, t1, side)) return;
  // Reuses the side fixed by the first call. On one given side just one of the two candidates is
  // perpendicular: in the example, side -1 gives a slanted tangent from q1 but (1,0) from q2.
  if (!TangentPoint(q2, t2, side)) return;
  // Left until both tangents exist, so that a failure keeps this tool active.
  ReturnToSuspendedTool();
  const RealPair along = Sub(l2, l1);
  // The perpendicular candidate has almost no component along the line, so the smaller projection
  // wins.
  const bool first = std::fabs(Dot(Sub(t1, q1), along)) < std::fabs(Dot(Sub(t2, q2), along));
  const RealPair q = first ? q1 : q2, t = first ? t1 : t2;
  // The point joins the reference points after the line is posted.
  if (!layout) return;
  PickLineForIntersection(*layout, tb::kNoHandle, q, t, 0);
  layout->LayOutAddReferencePoint(t, true);
}

void TTangentRestTool::TangentToSecondElement(tb::Handle element, const PickRecord& pick,
                                              std::int16_t caseNumber) {
  if (!element) return;
  const RealPair e1{pick.geometry[0], pick.geometry[1]};
  const RealPair e2{pick.geometry[2], pick.geometry[3]};
  if (caseNumber == 1) {
    if (ReferenceIsCircle() && pick.hitFlag == 1) TangentPerpendicularToLine(e1, e2);
    return;
  }
  if (caseNumber == 3) {
    if (!ReferenceIsCircle() || pick.hitFlag != 1) return;
    // A tangent parallel to the picked line is found as one perpendicular to a helper line. For
    // radius 2 at the origin and a line from (10,0) to (0,0), d is (3,0) and the helper runs from
    // (3,0) to (3,-3). The extra 1.0 keeps the helper clear of the circle.
    const RealPair d = ScaledTo(Sub(e1, e2), ReferenceMeanRadius() + 1.0);
    const RealPair a = Add(centre, d);
    const RealPair b = Add(a, RealPair{d.second, -d.first});
    TangentPerpendicularToLine(a, b);
    return;
  }
  if (caseNumber != 2) return;
  // The common tangent of the reference and the second curve: each step
  // takes the tangent from the other curve's point, until both settle.
  ReturnToSuspendedTool();
  if (pick.hitFlag != 2) {
    tb::SysBeep(30);
    return;
  }
  const double tol = PrecisionOfBounds(element);
  struct Geometry {
    RealPair a, b, c, ref;
  };
  // Both curves are saved because the loop loads them in turn into the member fields that
  // TangentPoint reads; afterwards the fields hold the curve of the last step.
  const Geometry first{axisA, axisB, centre, referencePoint};
  const Geometry second{{pick.geometry[2], pick.geometry[3]},
                        {pick.geometry[4], pick.geometry[5]},
                        {pick.geometry[0], pick.geometry[1]},
                        {pick.pickPoint[0], pick.pickPoint[1]}};
  RealPair p1 = referencePoint, p2 = second.ref;
  // Huge starting values make the final tolerance test fail if the loop stops before both points
  // have moved.
  double change1 = 1e300, change2 = 1e300;
  bool settled1 = false, settled2 = false;
  for (int k = 1; k <= kMaxSteps; ++k) {
    const bool odd = k % 2 == 1;
    const Geometry& g = odd ? first : second;
    axisA = g.a;
    axisB = g.b;
    centre = g.c;
    // The current touching point serves as the reference, so side 0 keeps choosing the tangent
    // nearest to it and the steps do not jump to the other side of the curve.
    referencePoint = odd ? p1 : p2;
    std::int16_t side = 0;
    RealPair t;
    // Odd steps move p1 on the first curve as seen from p2, even steps move p2 as seen from p1.
    // The loop stops if the viewing point falls inside or on the other curve.
    if (!TangentPoint(odd ? p2 : p1, t, side)) break;
    RealPair& moved = odd ? p1 : p2;
    const double change = Len(Sub(t, moved));
    (odd ? change1 : change2) = change;
    // Exact equality ends the loop early; otherwise it runs to the step limit and the tolerance
    // below decides.
    if (t.first == moved.first && t.second == moved.second) (odd ? settled1 : settled2) = true;
    moved = t;
    if (settled1 && settled2) break;
  }
  if (change1 < tol && change2 < tol) {
    Post(p2, p1, {p2, p1});
  } else {
    tb::SysBeep(30);
  }
}

void TTangentRestTool::DrawFeedbackSegment(tb::Point, tb::Point to, std::int16_t,
                                           std::uint8_t& shown, std::uint8_t& drawn, std::int16_t) {
  if (!layout) return;
  const RealPair w = layout->LayOutScreenToWorldPoint(to);
  RealPair t;
  std::int16_t side = 0;
  // With the cursor inside or on the curve the flags stay untouched and nothing is drawn.
  if (!TangentPoint(w, t, side)) return;
  shown = 1;
  drawn = 1;
  const tb::Point s = layout->LayOutWorldToScreenPoint(t);
  tb::MoveTo(to.h, to.v);
  tb::LineTo(s.h, s.v);
}

tb::Handle TTangentRestTool::BuildResult() {
  if (clickedCount < 1 || !layout) return tb::kNoHandle;
  const ToolPoint c = Points()[0];
  const RealPair click{c.v, c.h};
  // Cleared before the new line and point are posted, as it would otherwise come after them.
  layout->LayOutClearState();
  RealPair t;
  std::int16_t side = 0;
  if (TangentPoint(click, t, side)) {
    PickLineForIntersection(*layout, tb::kNoHandle, click, t, 0);
    layout->LayOutAddReferencePoint(t, true);
  }
  // The outcome is a construction line in the layout, so there is no element to hand back.
  return tb::kNoHandle;
}

// ---- The perpendicular tool ----------------------------------------------------------------

void TPerpendicularRestTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1;
  minimumPoints = 1;
  completionCode = 6;
  extraCount = 0;
  suspendable = 1;
}

void TPerpendicularRestTool::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  // A resumed tool keeps its element; a fresh activation must be given a new one through
  // PerpendicularSetup.
  if (!resume) reference = tb::kNoHandle;
}

void TPerpendicularRestTool::PerpendicularSetup(tb::Handle element, const PickRecord&, TTool*) {
  reference = element;
}

// Snaps the point onto the normal through either open end when it lies within 8 screen units,
// converted to world length. With an end at (0,0), normal (0,1) and a tolerance of 0.5, the point
// (0.3,5) moves to (0,5). The start is tried first and wins when both are close.
void TPerpendicularRestTool::ConstrainPoint(ToolPoint& point, std::int16_t index) {
  TTool::ConstrainPoint(point, index);
  TTool* kind = reference ? ToolOfElement(reference) : nullptr;
  if (!kind || !layout) return;
  ToolPoint s, ns, e, ne;
  if (!kind->GetOpenEnds(reference, s, ns, e, ne)) return;
  const double tol = layout->LayOutScreenToWorldLength(8);
  const RealPair p{point.v, point.h};
  auto footOn = [&](const ToolPoint& at, const ToolPoint& normal) {
    // PerpendicularFoot takes the point in f and leaves the foot there, hence the copy of p.
    RealPair f = p;
    PerpendicularFoot(RealPair{at.v, at.h}, RealPair{at.v + normal.v, at.h + normal.h}, f);
    return f;
  };
  const RealPair f1 = footOn(s, ns);
  if (Len(Sub(f1, p)) <= tol) {
    point = {f1.first, f1.second};
    return;
  }
  const RealPair f2 = footOn(e, ne);
  if (Len(Sub(f2, p)) <= tol) point = {f2.first, f2.second};
}

void TPerpendicularRestTool::GetReferencePoint(ToolPoint& out, std::int16_t which) const {
  if (!reference || !layout || clickedCount < 1 || !Points()) {
    TTool::GetReferencePoint(out, which);
    return;
  }
  RealPair p{Points()[0].v, Points()[0].h};
  // Moves p onto the reference element, so the point reported is the foot rather than the click.
  SnapPointToElementGeometry(*layout, reference, p, nullptr);
  out = {p.first, p.second};
}

tb::Handle TPerpendicularRestTool::BuildResult() {
  if (clickedCount < 1 || !reference || !layout) return tb::kNoHandle;
  const RealPair c{Points()[0].v, Points()[0].h};
  RealPair f = c;
  SnapPointToElementGeometry(*layout, reference, f, nullptr);
  layout->LayOutClearState();
  // The line runs from the click to its foot, and both ends then become reference points for later
  // picks.
  PickLineForIntersection(*layout, tb::kNoHandle, c, f, 0);
  layout->LayOutAddReferencePoint(f, true);
  layout->LayOutAddReferencePoint(c, true);
  return tb::kNoHandle;
}

// ---- The circle tangent to two circles -----------------------------------------------------

void TCirclTang_to_2CirclRestTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1;
  minimumPoints = 1;
  completionCode = 6;
  extraCount = 0;
  suspendable = 1;
}

void TCirclTang_to_2CirclRestTool::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  if (resume) return;
  firstCircle = secondCircle = thirdCircle = tb::kNoHandle;
  thirdRadius = 0;
}

// Centres and radii of the two circles are read once here; Solve uses these stored values and not
// the elements.
void TCirclTang_to_2CirclRestTool::CircleTangentSetup(tb::Handle first, tb::Handle second) {
  firstCircle = first;
  secondCircle = second;
  thirdCircle = tb::kNoHandle;
  CircleOfBounds(first, firstCentre, firstRadius);
  CircleOfBounds(second, secondCentre, secondRadius);
  thirdRadius = 0;
}

// Tracks the pending point again at once, since ConstrainPoint is what loads the third circle's
// centre and radius. Without points just the handle is stored.
void TCirclTang_to_2CirclRestTool::SetThirdCircle(tb::Handle element) {
  thirdCircle = element;
  if (!toolHandler || !Points()) return;
  const tb::Point view = ToolViewPoint(*this, Points()[clickedCount]);
  toolHandler->TrackPoint(view);
}

void TCirclTang_to_2CirclRestTool::Solve(const RealPair& point, RealPoint& c, double& r) const {
  // Callers test for r above 0, so 0 stands for no solution, also when one of the first two
  // circles is absent.
  r = 0;
  if (!firstCircle || !secondCircle) return;
  CircleTangentToTwoCircles({firstCentre.first, firstCentre.second}, firstRadius,
                            {secondCentre.first, secondCentre.second}, secondRadius,
                            {point.first, point.second}, thirdCircle ? thirdRadius : 0, c, r);
}

void TCirclTang_to_2CirclRestTool::ConstrainPoint(ToolPoint& point, std::int16_t index) {
  TTool::ConstrainPoint(point, index);
  if (!thirdCircle) return;
  CircleOfBounds(thirdCircle, thirdCentre, thirdRadius);
  // With a third circle chosen, the cursor position no longer matters: the point becomes that
  // circle's centre.
  point = {thirdCentre.first, thirdCentre.second};
}

void TCirclTang_to_2CirclRestTool::DrawFeedbackSegment(tb::Point, tb::Point to, std::int16_t,
                                                       std::uint8_t& shown, std::uint8_t& drawn,
                                                       std::int16_t) {
  if (!layout) return;
  shown = 1;
  drawn = 1;
  RealPoint c;
  double r = 0;
  Solve(layout->LayOutScreenToWorldPoint(to), c, r);
  if (!(r > 0)) return;
  // Opposite corners of the enclosing square: centre (10,10) and radius 4 give (6,6) and (14,14).
  // The minimum and maximum below keep the rectangle upright whichever way the mapping to the
  // screen runs.
  const tb::Point a = layout->LayOutWorldToScreenPoint({c.x - r, c.y - r});
  const tb::Point b = layout->LayOutWorldToScreenPoint({c.x + r, c.y + r});
  const tb::Rect square{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v),
                        std::max(a.h, b.h)};
  tb::FrameOval(&square);
}

tb::Handle TCirclTang_to_2CirclRestTool::BuildResult() {
  if (clickedCount < 1) return tb::kNoHandle;
  RealPair p{Points()[0].v, Points()[0].h};
  if (thirdCircle) {
    // Read again so that the result follows the third circle's present bounds, not those of the
    // last tracking step.
    CircleOfBounds(thirdCircle, thirdCentre, thirdRadius);
    p = thirdCentre;
  }
  RealPoint c;
  double r = 0;
  Solve(p, c, r);
  if (r > 0 && toolHandler && layerHandler) {
    if (TTool* circle = toolHandler->FindToolById(kCircleCommand)) {
      // The circle tool is given the same two corners that the feedback uses. If no tool answers
      // to the command, no circle is built.
      Point2DRecord square[2] = {{c.x - r, c.y - r, 0}, {c.x + r, c.y + r, 0}};
      BuildElementWithTool(*layerHandler, *circle, 2, square, true, true, true);
    }
  }
  // The framework has returned to the circle tool already (completion code
  // 6); only the layout's pending state is left to clear.
  if (layout) layout->LayOutClearState();
  return tb::kNoHandle;
}
