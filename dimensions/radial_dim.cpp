/*
 * Measures either the straight distance between two points or, when the first click picks a curve
 * with a centre and two semi-axes, its radius or diameter. A stored radius of 0 marks the straight
 * case, and nearly every step branches on it. CanStart remembers the picked curve, ConstrainPoint
 * pulls the first point to its centre, and BuildResult stores the radius toward the second point.
 * ComputeElementBounds then generates and places the text, and drawing, picking, export and
 * conversion read what it left in the record. `transientFlag` carries the wish for automatic text
 * placement from building or editing to the next bounds pass, which clears it.
 */
#include "dimensions/radial_dim.h"

#include "dimensions/dim_dialog_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/byte_flips.h"
#include "core/plane_geometry.h"
#include "core/real_rects.h"
#include "dimensions/dim_record_fields.h"
#include "dimensions/dimension_pieces.h"
#include "document/element_edits.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "document/pick_record.h"
#include "document/text_fields.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/text/byte_order.h"
#include "tools/tool_flags.h"
#include "tools/tool_protocol.h"
#include "tools2d/one_line_text.h"

ORB_FW_DEFINE_CLASS(TArrowDimTool, TArrowTool)
ORB_FW_DEFINE_CLASS(T2ArrowsDimTool, TArrowDimTool)

using namespace dim_fields;

namespace {

constexpr std::uint8_t kDiameterSign = 0xBF;  // in the Macintosh character set
// In screen units: text of this height or less is not drawn.
constexpr double kTextDrawThreshold = 0.5;

// The header is packed: its reals are compared by value.
void Extend(ElementRecord& e, RealPair p) {
  // This only widens the box, so the header's bounds must already hold a starting box. The first
  // member is V, the second H.
  if (p.first < e.minV) e.minV = p.first;
  if (p.first > e.maxV) e.maxV = p.first;
  if (p.second < e.minH) e.minH = p.second;
  if (p.second > e.maxH) e.maxH = p.second;
}

}  // namespace

// The guard to pass before RadialRecord is used: the handle must exist and have exactly the
// record's size. The point count is not looked at here.
bool IsRadialRecord(tb::Handle element) {
  return ElementHeader(element) && tb::GetHandleSize(element) == kRadialDimensionSize;
}

// Distance from the centre to the ellipse in the direction of p, whose own distance does not
// matter. The semi-axis vectors must be perpendicular, since p is split into its components along
// them. With a = (3, 0), b = (0, 2), the centre at the origin and p = (0, 5), h is 0 and m is 5, q
// is 225, u is sqrt(36 / 225) = 0.4 and the result is 2.
double EllipseRadiusToward(const RealPair& centre, const RealPair& a, const RealPair& b,
                           const RealPair& p) {
  // An axis without length gives 0, which BuildResult would store as a straight distance.
  const double la = Norm(a), lb = Norm(b);
  if (!(la > 0) || !(lb > 0)) return 0;
  const RealPair d = Sub(p, centre);
  const double h = Dot(d, a) / la, m = Dot(d, b) / lb;
  const double q = m * m * la * la + h * h * lb * lb;
  // The point at the centre gives no direction: the first semi-axis.
  if (!(q > 0)) return la;
  // u scales the step from the centre to p so that its end satisfies the ellipse equation.
  const double u = std::sqrt(la * la * lb * lb / q);
  return std::hypot(u * h, u * m);
}

// Answers the number of points filled. A straight distance gives centre and elbow, and the other
// two entries stay untouched. A measured curve gives the tail's end, the elbow, the point on the
// curve and the centre, where the first three form the leader and the last carries the cross. The
// caller must have checked the record.
int RadialDimensionPath(tb::Handle element, RealPair out[4]) {
  const RadialDimensionElement& r = *RadialRecord(element);
  const RealPair c = Of(r.centre), e = Of(r.elbow), t = Of(r.textPoint);
  const double len = Norm(Sub(e, c));
  if (r.radius == 0 || !(len > 0)) {
    out[0] = c;
    out[1] = e;
    return 2;
  }
  // Example: centre (0, 0), elbow (0, 10), radius 4, tail length 1 and the text at H 12 give (0,
  // 11), (0, 10), (0, 4) and (0, 0). An elbow inside the curve works too, as the point is found by
  // direction.
  const RealPair u = Mul(r.radius / len, Sub(e, c));
  // The tail runs along H toward the side the text point is on, so the text has to be placed
  // before the path is asked for.
  const double tail = t.second < e.second ? -double(r.size1World) : double(r.size1World);
  out[0] = {e.first, e.second + tail};
  out[1] = e;
  out[2] = Add(c, u);
  out[3] = c;
  return 4;
}

// ---- The tool
// -------------------------------------------------------------------------------------

TArrowDimTool::TArrowDimTool() {
  // The reverse of the base constructor's heads: the leader runs from the tail or centre toward
  // its last point, and the head belongs there.
  settings.startHead = 0;
  settings.endHead = 1;
}

T2ArrowsDimTool::T2ArrowsDimTool() {
  // BuildResult reads the variant to take two given points as the ends of a diameter.
  variant = 1;
  settings.startHead = 1;
  settings.endHead = 1;
}

// Unlike the plain leader arrow, this tool keeps a style list. It is created before the current
// style is loaded.
void TArrowDimTool::InitDefaults() {
  TArrowTool::InitDefaults();
  transientFlag = 0;
  CreateStyleList();
  LoadCurrentStyle();
}

void TArrowDimTool::ActivateTool(bool resume, std::int16_t command) {
  TArrowTool::ActivateTool(resume, command);
  // Zero axes mean that no curve is picked; without this a curve from the previous use would still
  // attract the first point.
  axisA[0] = axisA[1] = axisB[0] = axisB[1] = 0;
}

bool TArrowDimTool::CanStart(tb::Point viewPoint) {
  const bool accepted = TArrowTool::CanStart(viewPoint);
  // The curve is looked for only ahead of the first click, and holding Option turns the search
  // off, so that a point on a curve can be taken freely.
  if (clickedCount == 0 && !gOptionKeyFlag && layerHandler && layout) {
    PickRecord record;
    ClearPickRecord(record);
    if (layerHandler->HitTest(viewPoint, record, true, false, false)) {
      // This kind of hit delivers the centre and the two semi-axis vectors in `geometry`. A hit of
      // another kind clears the axes, which makes the dimension a straight distance.
      if (record.hitFlag == 2) {
        pickedCentre[0] = record.geometry[0];
        pickedCentre[1] = record.geometry[1];
        axisA[0] = record.geometry[2];
        axisA[1] = record.geometry[3];
        axisB[0] = record.geometry[4];
        axisB[1] = record.geometry[5];
      } else {
        axisA[0] = axisA[1] = axisB[0] = axisB[1] = 0;
      }
    }
  }
  (void)accepted;
  // The base call is made but its answer is not used: each start point is accepted, whether or not
  // a curve lies there.
  return true;
}

void TArrowDimTool::ConstrainPoint(ToolPoint& point, std::int16_t index) {
  // Only the first point is moved, and only with a picked curve: the stored centre must be the
  // curve's own, not the spot clicked on its outline.
  if (index == 1 && (axisA[0] != 0 || axisA[1] != 0)) {
    point.v = pickedCentre[0];
    point.h = pickedCentre[1];
  }
}

// Used for measured curves only; for a straight distance the radius is 0 and the bounds step takes
// the distance between the points instead.
double TArrowDimTool::DimensionValue(tb::Handle element) const {
  return RadialRecord(element)->radius;
}
double T2ArrowsDimTool::DimensionValue(tb::Handle element) const {
  return 2.0 * RadialRecord(element)->radius;
}
// The symbol follows the user's prefix and precedes the number: a prefix "2x" becomes "2xR".
void TArrowDimTool::AppendDimensionSymbol(std::string& text) const { text += 'R'; }
void T2ArrowsDimTool::AppendDimensionSymbol(std::string& text) const {
  text += static_cast<char>(kDiameterSign);
}

void TArrowDimTool::InitElementStyle(tb::Handle element) {
  // The base sets the fill pattern to 0, so it has to run before the 2 below, which gives the text
  // box its fill.
  TArrowTool::InitElementStyle(element);
  if (!IsRadialRecord(element)) return;
  RadialDimensionElement& r = *RadialRecord(element);
  const DimToolSettings& s = settings;
  r.header.fillPattern = 2;
  r.size1Paper = s.sizes[0];
  r.textSizePaper = s.textSize;
  r.unitSystem = layout ? layout->unitSystem : 1;
  // One field holds either precision, and the unit system decides how it is read; the two must be
  // set together.
  r.precision = static_cast<std::uint8_t>(IsImperialUnitSystem(r.unitSystem) ? s.fractionPrecision
                                                                             : s.decimalPlaces);
  TakeTextAndToleranceSettings(s, r);
  r.showUnitNames = layout ? layout->dimensionSuffix : 0;
  r.userText = 0;
  // The radius starts as a straight distance; BuildResult replaces it once the points are known.
  r.radius = 0;
}

// Accepts two or three points and stores three in either case. Interactive clicks take the radius
// from the picked curve, while given points carry it in their positions. The new handle stays
// owned here until release().
tb::Handle TArrowDimTool::BuildResult() {
  const ToolPoint* p = Points();
  const std::int16_t n = clickedCount;
  if (!p || n < 2 || n > 3) return tb::kNoHandle;
  tb::OwnedHandle made(tb::NewHandleClear(kRadialDimensionSize));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  tb::Handle h = made.get();
  InitElementStyle(h);
  RadialDimensionElement& r = *RadialRecord(h);
  r.header.pointCount = n;
  Point2DRecord* v[3] = {&r.centre, &r.elbow, &r.textPoint};
  for (std::int16_t i = 0; i < n; ++i) {
    v[i]->first = p[i].v;
    v[i]->second = p[i].h;
    v[i]->flag = 1;
  }
  // With two points the text point starts on the elbow with flag 0. Together with `transientFlag`
  // this lets the next bounds pass place the text; a third point clicked by the user keeps flag 1
  // and its position.
  if (n == 2) {
    transientFlag = 1;
    r.header.pointCount = 3;
    r.textPoint = r.elbow;
    r.textPoint.flag = 0;
  } else {
    transientFlag = 0;
  }
  // Paper sizes are multiplied by the drawing scale to get world sizes; a paper size of 2 at scale
  // 50 is 100 in the world.
  r.size1World = static_cast<float>(r.size1Paper * (layout ? layout->drawingScale : 1.0));
  if (!gNonInteractiveBuild) {
    const RealPair a{axisA[0], axisA[1]}, b{axisB[0], axisB[1]};
    // Without a picked curve the radius stays 0 and the element measures centre to elbow.
    r.radius = Norm(a) > 0 ? EllipseRadiusToward(Of(r.centre), a, b, Of(r.elbow)) : 0;
  } else if (n == 3) {
    // Three given points are two that define the size and one for the elbow. The difference is
    // taken first, because the centre and the elbow are overwritten below.
    const RealPair d = Sub(Of(r.elbow), Of(r.centre));
    if (variant == 1) {
      // For a diameter the first two points are its ends: (0, 0) and (0, 10) give the centre (0,
      // 5) and the radius 5.
      Put(r.centre, Mul(0.5, Add(Of(r.centre), Of(r.elbow))));
      r.centre.flag = 0;
      r.radius = Norm(d) / 2;
    } else {
      r.radius = Norm(d);
    }
    // The third point becomes the elbow only after the second has served for the radius. The text
    // point shares its position but gets flag 0, so the text is placed automatically.
    r.elbow = r.textPoint;
    r.textPoint.flag = 0;
    transientFlag = 1;
  } else {
    r.radius = 0;
  }
  return made.release();
}

// Direction 1 fills the controls from the record and direction 2 reads them back; other values do
// nothing. A view of another type or a handle of another size is ignored.
void TArrowDimTool::ExchangeParamView(std::int16_t direction, fw::TView* view, tb::Handle element) {
  auto* panel = dynamic_cast<TMyDialView*>(view);
  if (!panel || !IsRadialRecord(element)) return;
  // The head chooser shows the heads of the element's drawing.
  if (direction == 1 && toolHandler) BindHeadChoosers(*panel, toolHandler->document);
  // The record is packed: it is read and written through a copy.
  RadialDimensionElement r;
  std::memcpy(&r, tb::Deref(element), sizeof r);
  const bool imperial = layout && IsImperialUnitSystem(layout->unitSystem);
  const fw::IDType fraction = fw::MakeID("PrFr");
  // The fraction control is used if the drawing is imperial and the panel has one; otherwise the
  // decimal places control serves. Both directions use the same choice.
  const fw::IDType precision =
      imperial && panel->FindSubviewById(fraction) ? fraction : fw::MakeID("Pres");
  const fw::IDType head = fw::MakeID("DMC3"), size1 = fw::MakeID("EdT2");
  std::int16_t& start = r.header.pen.startHead;
  std::int16_t& end = r.header.pen.endHead;
  if (direction == 1) {
    panel->SetSmallLengthTextById(size1, r.size1Paper, layout, 0);
    panel->SetNumberById(precision, r.precision);
    // One chooser stands for both heads: it shows the end head, or the start head if there is no
    // end head.
    if (panel->FindSubviewById(head)) panel->SetControlValueById(head, end != 0 ? end : start);
    FillToleranceAndAffixControls(*panel, r);
    FillTextStyleControls(*panel, r.textSizePaper, r.textFont, r.textFace, r.justification);
    return;
  }
  if (direction != 2) return;
  const float oldSize1 = r.size1Paper;
  const std::int16_t oldJustification = r.justification;
  r.size1Paper = static_cast<float>(panel->GetSmallLengthTextById(size1, layout, 0));
  r.precision = static_cast<std::uint8_t>(panel->GetNumberById(precision));
  if (panel->FindSubviewById(head)) {
    const auto chosen = static_cast<std::int16_t>(panel->GetControlValueById(head));
    // Only a head that is present takes the choice, so a radius leader stays single-headed: with
    // start 0 and end 1, choosing 5 gives 0 and 5.
    if (start != 0) start = chosen;
    if (end != 0) end = chosen;
  }
  ReadToleranceAndAffixControls(*panel, r);
  float size = r.textSizePaper;
  std::int16_t font = r.textFont, justification = r.justification;
  std::uint8_t face = r.textFace;
  ReadTextStyleControls(*panel, size, font, face, justification);
  r.textSizePaper = size;
  r.textFont = font;
  r.textFace = face;
  r.justification = justification;
  std::memcpy(tb::Deref(element), &r, sizeof r);
  // These two values affect where the text goes, so the switch is raised to make the bounds pass
  // place it anew, and is then put back for other elements. Other changes are stored without new
  // bounds here.
  if (r.size1Paper != oldSize1 || r.justification != oldJustification) {
    const std::uint8_t saved = toolHandler ? toolHandler->rescaleSwitch : 0;
    if (toolHandler) toolHandler->rescaleSwitch = 1;
    ComputeElementBounds(element);
    if (toolHandler) toolHandler->rescaleSwitch = saved;
  }
}

// Gives the point that the next one is related to: normally the first click, but with a picked
// curve the point of the curve that lies toward the second point.
void TArrowDimTool::GetReferencePoint(ToolPoint& out, std::int16_t which) const {
  const ToolPoint* p = Points();
  if (!p || clickedCount < 1) {
    TTool::GetReferencePoint(out, which);
    return;
  }
  out = p[0];
  const RealPair a{axisA[0], axisA[1]}, b{axisB[0], axisB[1]};
  if (clickedCount != 1 || Norm(a) <= 0) return;
  const RealPair centre{p[0].v, p[0].h};
  const RealPair d = Sub(RealPair{p[1].v, p[1].h}, centre);
  const double length = Norm(d);
  // With the second point on the centre there is no direction, and the answer stays the centre.
  if (length <= 0) return;
  // Dividing the radius by the length turns d into a step that ends on the curve: radius 2 and d =
  // (0, 5) give (0, 2).
  const RealPair on =
      Add(centre, Mul(EllipseRadiusToward(centre, a, b, {p[1].v, p[1].h}) / length, d));
  out = {on.first, on.second};
}

// ---- Bounds and text
// --------------------------------------------------------------------------------

void TArrowDimTool::ComputeElementBounds(tb::Handle element) {
  // Refreshes the world sizes, formats and places the text, stores the results and widens the
  // bounds around all that is drawn. Call it after a change of points, sizes or text settings,
  // since drawing uses the stored results.
  if (!IsRadialRecord(element)) return;
  TTool::ComputeElementBounds(element);
  RadialDimensionElement& r = *RadialRecord(element);
  const double scale = layout ? layout->drawingScale : 1.0;
  r.textHeightWorld = static_cast<float>(r.textSizePaper * scale);
  r.size1World = static_cast<float>(r.size1Paper * scale);
  RealPair a = Of(r.centre), b = Of(r.elbow);
  // These are the values for a straight distance: the text runs along centre to elbow and keeps
  // the tail length as its offset from that line.
  double v = Norm(Sub(a, b));
  std::int16_t j = r.justification;
  double h = r.size1World;
  std::string prefix = Str(r.prefix);
  if (r.radius != 0) {
    v = DimensionValue(element);
    AppendDimensionSymbol(prefix);
    const double distance = Norm(Sub(a, b));
    // True if the elbow lies outside the curve on the higher H side, or inside it on the lower
    // side: the text then goes toward higher H. With the centre at H 0, the elbow at H 10 and a
    // tail of 1, radius 4 starts the text at 11, while radius 20 ends it at 9.
    if ((r.radius <= distance) == (b.second >= a.second)) {
      b.second += h;
      a = b;
      // A line one unit long is enough to give the text its horizontal direction; justification 0
      // starts it at the tail's end.
      b.second += 1.0;
      j = 0;
    } else {
      b.second -= h;
      a = b;
      // The line ends at the tail's end and reaches back by the measured value; justification -1
      // lets the text end there.
      a.second -= v;
      j = -1;
    }
    // The tail length already moved the line's ends, so the text gets no further offset.
    h = 0;
  }
  const bool relayout = toolHandler && toolHandler->rescaleSwitch;
  DimensionTextLayout d;
  d.value = v;
  d.unitSystem = std::int32_t{r.unitSystem};
  d.textOffset = h;
  d.textSize = r.textHeightWorld;
  d.font = r.textFont;
  d.face = r.textFace;
  d.justification = j;
  d.tolerancesShown = r.tolerancesShown;
  d.showUnitNames = r.showUnitNames;
  d.precision = r.precision;
  d.plusTolerance = r.plusTolerance;
  d.minusTolerance = r.minusTolerance;
  // The text is placed automatically if the element is fresh and its text point was not set by the
  // user, or if a rescale asks for it. Otherwise the stored text point is kept as the anchor.
  d.automaticPlacement = (transientFlag && r.textPoint.flag == 0) || relayout ? 1 : 0;
  // Two equal points give no line: the text runs as without line points.
  d.firstPoint = a;
  d.secondPoint = b;
  d.anchor = Of(r.textPoint);
  std::uint8_t prefixField[32];
  SetStr31Field(prefixField, prefix);
  d.prefix = prefixField;
  d.suffix = r.suffix;
  // A custom text goes in as it is; left empty, the text is generated from the value.
  if (r.userText) d.text.Assign(Str(r.text));
  LayOutDimensionText(layout, d);
  RadialDimensionElement& out = *RadialRecord(element);
  // A generated text is kept in the record for drawing and export. A user's text must not be
  // overwritten.
  if (!out.userText) std::memcpy(out.text, d.text.bytes, 32);
  out.textAngle = d.angle;
  Put(out.plusPosition, d.upperTolerance);
  Put(out.minusPosition, d.lowerTolerance);
  Put(out.textPoint, d.anchor);
  for (int k = 0; k < 4; ++k) {
    Put(out.box[k], d.box[k]);
    Extend(out.header, d.box[k]);
  }
  RealPair path[4];
  // The path is asked for only now, because its tail turns toward the text point stored just
  // above.
  const int count = RadialDimensionPath(element, path);
  for (int k = 0; k < count; ++k) Extend(out.header, path[k]);
  if (out.radius > 0) {
    const RealPair c = Of(out.centre);
    const double s = out.size1World;
    // Two opposite corners cover both strokes of the centre cross.
    Extend(out.header, {c.first - s, c.second - s});
    Extend(out.header, {c.first + s, c.second + s});
  }
  // The request for placement holds for one pass; left set, it could move the text of the next
  // element.
  transientFlag = 0;
}

void TArrowDimTool::ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) {
  if (rescale && IsRadialRecord(element)) {
    RadialDimensionElement& r = *RadialRecord(element);
    // The factor applies to the paper text size alone; the world sizes follow from the paper sizes
    // in the call below.
    r.textSizePaper = static_cast<float>(r.textSizePaper * factor);
  }
  ComputeElementBounds(element);
}

// ---- Drawing and picking
// ---------------------------------------------------------------------------

void TArrowDimTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  if (!IsRadialRecord(element) || !drawingContext || !layout) return;
  TVQuickDraw& qd = *drawingContext;
  // A copy is drawn, so nothing here changes the stored record.
  const RadialDimensionElement r = *RadialRecord(element);
  std::int16_t fill = r.header.fillPattern;
  tb::RGBColor penColour = r.header.penColour, fillColour = r.header.fillColour;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  tb::RGBForeColor(&penColour);
  // A measured curve is drawn without a start head; the record keeps its
  // heads as they are.
  PenRecord pen = r.header.pen;
  if (r.radius != 0) pen.startHead = 0;
  qd.ApplyPenRecord(pen);
  const auto screen = [&](RealPair p) { return layout->LayOutWorldToScreenPointF(p); };
  RealPair path[4];
  const int count = RadialDimensionPath(element, path);
  if (count == 4) {
    {
      PointListScope list;
      // The fourth point is the centre and is not joined to the leader.
      for (int k = 0; k < 3; ++k) {
        const RealPair s = screen(path[k]);
        AddPointToList(s.second, s.first);
      }
      ComputeBounds(list.get());
      qd.DrawPolylineWithHeads(list.get(), 0);
    }
    const double l = layout->LayOutWorldToScreenLength(r.size1World);
    // The cross is drawn with plain lines, so the leader's heads are switched off first.
    qd.SetLineHeads(0, 0);
    const RealPair c = screen(path[3]);
    qd.DrawLine(c.second, c.first - l, c.second, c.first + l);
    qd.DrawLine(c.second - l, c.first, c.second + l, c.first);
  } else {
    const RealPair a = screen(path[0]), b = screen(path[1]);
    // A leader without length has no direction for its heads and is left out.
    if (!(a == b)) qd.DrawSegmentWithHeads(a.second, a.first, b.second, b.first);
  }
  qd.SetLineHeads(0, 0);
  // The box is filled after the leader and before the text, so it covers the line behind the text
  // but not the text. Index k % 4 repeats the first corner to close the outline.
  if (fill > 0 && qd.fillsEnabled) {
    PointListScope box;
    for (int k = 0; k < 5; ++k) {
      const RealPair s = screen(Of(r.box[k % 4]));
      AddPointToList(s.second, s.first);
    }
    ComputeBounds(box.get());
    tb::RGBForeColor(&fillColour);
    qd.FillPath(box.get(), nullptr, fill);
    tb::RGBForeColor(&penColour);
  }
  const double onScreen = layout->LayOutWorldToScreenLengthF(r.textHeightWorld);
  if (!(onScreen > kTextDrawThreshold)) return;
  tb::TextFont(r.textFont);
  tb::TextFace(r.textFace);
  // The font is set at twice the screen height, capped to fit the 16-bit size. The tolerance texts
  // below use the font set here.
  tb::TextSize(static_cast<std::int16_t>(std::min(2 * onScreen, 32767.0)));
  const RealPair t = screen(Of(r.textPoint));
  qd.DrawRotatedText(t.second, t.first, r.textAngle, r.text, 1, 2, 1, r.text[0]);
  if (r.tolerancesShown)
    DrawToleranceTexts(qd, screen(Of(r.plusPosition)), screen(Of(r.minusPosition)), r.textAngle,
                       r.plusTolerance, r.minusTolerance, r.precision);
}

// Tests the leader's segments: one for a straight distance, two for a measured curve. The cap of 3
// leaves out the centre, so neither the cross nor the text can be picked here.
bool TArrowDimTool::HitTest(tb::Handle element, PickRecord& record) {
  if (!IsRadialRecord(element)) return false;
  RealPair path[4];
  const int count = std::min(RadialDimensionPath(element, path), 3);
  const RealPair pick{record.pickPoint[0], record.pickPoint[1]};
  bool hit = false;
  for (int k = 0; k + 1 < count; ++k) {
    const RealPair p = path[k], q = path[k + 1];
    const RealRect span{std::min(p.first, q.first), std::min(p.second, q.second),
                        std::max(p.first, q.first), std::max(p.second, q.second)};
    // The cheap rectangle test skips segments far from the pick before the distance is worked out.
    if (!RealRectsOverlap(record.pickRect, span)) continue;
    double limit = -1, parameter = 0;
    if (!PointNearSegment2D(pick, p, q, limit, parameter)) continue;
    if (!(limit < record.pickDistance)) continue;
    hit = true;
    // Segments are counted from 1. If both segments pass, the later one's data replaces the
    // earlier one's.
    record.hitIndex = static_cast<std::int16_t>(k + 1);
    record.hitFlag = 1;
    record.hitGeometry = kHitSegment;
    record.geometry[0] = p.first;
    record.geometry[1] = p.second;
    record.geometry[2] = q.first;
    record.geometry[3] = q.second;
  }
  return hit;
}

// ---- Records
// -----------------------------------------------------------------------------------------

bool TArrowDimTool::IsValidElement(tb::Handle element) const {
  // The count is 3 even for a dimension made with two clicks, as BuildResult adds the text point.
  return IsRadialRecord(element) && ElementHeader(element)->pointCount == 3;
}

bool TArrowDimTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  if (!IsRadialRecord(element)) return false;
  const std::int16_t count = StoredPointCount(ElementHeader(element)->pointCount, foreign);
  return count == 3;
}

// Reverses the record in place by fixed byte offsets, which must be kept in step with the layout
// of RadialDimensionElement.
void TArrowDimTool::SwapElementByteOrder(tb::Handle element) {
  if (!IsRadialRecord(element)) return;
  FlipSpaceHeader(tb::Deref(element));
  std::uint8_t* b = tb::Deref(element);
  // The three points start at 110, 128 and 146; each holds two eight-byte reals in its 18 bytes.
  for (int k = 0; k < 3; ++k) {
    tb::ReverseEightBytesAt(b + 110 + 18 * k);
    tb::ReverseEightBytesAt(b + 118 + 18 * k);
  }
  for (int offset : {164, 168, 172, 176, 182, 282}) tb::ReverseFourBytesAt(b + offset);
  for (int k = 0; k < 8; ++k) tb::ReverseEightBytesAt(b + 218 + 8 * k);
  for (int offset : {286, 290}) tb::SwapTwoBytesAt(b + offset);
  for (int offset : {292, 300, 406, 310, 318, 326, 334}) tb::ReverseEightBytesAt(b + offset);
}

// The index is ignored, since there is one dimension. For a measured curve the second point is the
// elbow, not the point on the curve.
bool TArrowDimTool::GetDimensionPoints(std::int16_t, tb::Handle element, RealPair& first,
                                       RealPair& second) const {
  if (!IsRadialRecord(element)) return false;
  first = Of(RadialRecord(element)->centre);
  second = Of(RadialRecord(element)->elbow);
  return true;
}

void TArrowDimTool::GetTextReferencePoints(tb::Handle element, std::int16_t,
                                           RealPair out[4]) const {
  for (int k = 0; k < 4; ++k)
    out[k] = IsRadialRecord(element) ? Of(RadialRecord(element)->box[k]) : RealPair{};
}

std::int16_t TArrowDimTool::DimensionCount(tb::Handle element) const {
  return IsRadialRecord(element) ? 1 : 0;
}

void TArrowDimTool::GetDimensionText(tb::Handle element, std::int16_t, tb::Str255& out) const {
  out = tb::Str255();
  if (IsRadialRecord(element)) out.Assign(Str(RadialRecord(element)->text));
}

void TArrowDimTool::SetDimensionText(tb::Handle element, std::int16_t, const tb::Str255& text) {
  if (!IsRadialRecord(element)) return;
  RadialDimensionElement& r = *RadialRecord(element);
  // The field holds 31 characters, so a longer text is cut before the comparison.
  const std::string_view wanted = text.View().substr(0, 31);
  // Setting the text already shown changes nothing; otherwise a generated text would turn into a
  // user's text and stop following the value.
  if (Str(r.text) == wanted) return;
  // "#" stays in the field until the next bounds pass writes the generated text over it.
  r.userText = wanted == "#" ? 0 : 1;
  SetStr31Field(r.text, wanted);
}

void TArrowDimTool::ApplyToDimensionParts(tb::Handle element) {
  // Freezes the present text: bounds passes no longer regenerate it.
  if (IsRadialRecord(element)) RadialRecord(element)->userText = 1;
}

// ---- Edits
// -------------------------------------------------------------------------------------------

bool TArrowDimTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                   BeforeChangeProc before, void* userData) {
  if (!element || !IsRadialRecord(*element)) return false;
  // Set when the record names this very element, so that a text point with flag 0 is placed again
  // by the bounds pass that follows.
  transientFlag = record.element == element->id ? 1 : 0;
  switch (record.code) {
    case 10:
    case 36:
      if (before) before(*element, userData);
      ConvertToPolyline(element);
      return true;
    case 17:
    case 35:
      return ApplySettingsEdit(element, record, before, userData);
    default:
      // Goes straight to TDimmTool, because TArrowTool would add nothing but the two settings
      // codes handled above.
      return TDimmTool::ApplyTransform(element, record, before, userData);
  }
}

// Code 17 takes over the tool's settings, drops a custom text and has the text placed anew. Code
// 35 takes units and precision from the drawing and keeps the custom text. Either way the bounds
// are computed and the handler's switch is put back.
bool TArrowDimTool::ApplySettingsEdit(tb::Handle* element, TransformRecord& record,
                                      BeforeChangeProc before, void* userData) {
  if (before) before(*element, userData);
  const std::uint8_t relayout = toolHandler ? toolHandler->rescaleSwitch : 0;
  RadialDimensionElement& r = *RadialRecord(*element);
  if (record.code == 17) {
    if (toolHandler) toolHandler->rescaleSwitch = 1;
    const DimToolSettings& s = settings;
    if (layout) r.unitSystem = layout->unitSystem;
    r.precision = static_cast<std::uint8_t>(IsImperialUnitSystem(r.unitSystem) ? s.fractionPrecision
                                                                               : s.decimalPlaces);
    r.textSizePaper = s.textSize;
    r.size1Paper = s.sizes[0];
    r.header.pen.startHead = s.startHead;
    r.header.pen.endHead = s.endHead;
    TakeTextAndToleranceSettings(s, r);
    r.userText = 0;
  } else if (layout) {
    r.unitSystem = layout->unitSystem;
    r.showUnitNames = layout->dimensionSuffix;
    r.precision = static_cast<std::uint8_t>(
        IsImperialUnitSystem(r.unitSystem) ? layout->fractionPrecision : layout->decimals);
  }
  // Placement now depends on the handler's switch alone, so a unit change leaves the text point in
  // place unless a rescale is under way.
  transientFlag = 0;
  ComputeElementBounds(*element);
  if (toolHandler) toolHandler->rescaleSwitch = relayout;
  return true;
}

// Replaces the dimension by a group of plain elements: the cross, the leader, its heads and the
// texts. All three tools are looked up before anything is made; if one is missing, the element
// stays as it is.
void TArrowDimTool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !IsRadialRecord(*element) || !toolHandler) return;
  TTool* hatchTool = toolHandler->ToolOfKind(28);
  TTool* polyTool = toolHandler->ToolOfKind(2);
  auto* textTool = dynamic_cast<TOneLineTextTool*>(toolHandler->ToolOfKind(35));
  if (!hatchTool || !polyTool || !textTool) return;
  const tb::Handle source = *element;
  // The pieces are built from this copy, so they do not depend on the source handle's block.
  const RadialDimensionElement r = *RadialRecord(source);
  DimensionPieces pieces(source, *toolHandler);
  RealPair path[4];
  const int count = RadialDimensionPath(source, path);
  if (count == 4) {
    const RealPair c = path[3];
    const double s = r.size1World;
    // The points go in pairs, one stroke along H and one along V, each reaching the tail length to
    // both sides as in DrawElement.
    tb::Handle cross = pieces.Add(*hatchTool, {{c.first, c.second - s},
                                               {c.first, c.second + s},
                                               {c.first - s, c.second},
                                               {c.first + s, c.second}});
    hatchTool->ComputeElementBounds(cross);
  }
  tb::Handle leader = count == 4 ? pieces.Add(*polyTool, {path[0], path[1], path[2]})
                                 : pieces.Add(*polyTool, {path[0], path[1]});
  // The leader's heads become elements of their own; a leader that
  // measures a curve has no start head, as drawn.
  if (count == 4) ElementHeader(leader)->pen.startHead = 0;
  pieces.AddHeadsOf(*polyTool, leader);
  // The first edge of the text box gives the direction in which the texts run.
  const RealPair v = Sub(Of(r.box[1]), Of(r.box[0]));
  const DimensionTextLook look{r.textFont, r.textFace, r.textHeightWorld};
  pieces.AddText(*textTool, Of(r.textPoint), v, look, Str(r.text));
  if (r.tolerancesShown)
    pieces.AddTolerances(*textTool, Of(r.plusPosition), Of(r.minusPosition), v, look,
                         r.plusTolerance, r.minusTolerance, r.precision);
  tb::Handle group = pieces.Finish();
  *element = group;
}

// ---- Text export
// ---------------------------------------------------------------------------------------

void TArrowDimTool::ExportElementText(std::int16_t stream, tb::Handle element, bool header) {
  // Only a straight distance can be given back as points; a measured curve
  // is not written.
  if (IsRadialRecord(element) && RadialRecord(element)->radius == 0)
    TArrowTool::ExportElementText(stream, element, header);
}

void TArrowDimTool::WriteTextAttributes(std::int16_t stream, tb::Handle element) {
  TArrowTool::WriteTextAttributes(stream, element);
  if (!IsRadialRecord(element)) return;
  const RadialDimensionElement r = *RadialRecord(element);
  FormatLengthField(stream, *this, r.textFont, r.textSizePaper, r.textFace, r.justification);
  // The five lengths of the linear kinds; this kind has only its tail
  // length and centre cross size.
  const double size1 = r.size1Paper, none = 0;
  const double* const values[5] = {&size1, &none, &none, &none, &none};
  WriteFiveValueField(stream, *this, values);
  const double plus = r.plusTolerance, minus = r.minusTolerance;
  WritePointField(stream, *this, r.precision, r.tolerancesShown != 0, plus, minus);
}

void TArrowDimTool::WriteTextPart(std::int16_t stream, tb::Handle element, std::int32_t) {
  // Two points are written whatever count is passed, since the third stored vertex is the text
  // point.
  TArrowTool::WriteTextPart(stream, element, 2);
}

void TArrowDimTool::WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                                      std::int16_t, std::int16_t flags) {
  // The two measured points come first and the text lines after them. Two given points make
  // BuildResult store radius 0, which fits the straight distances that ExportElementText lets
  // through.
  TArrowTool::WriteTextGeometry(stream, element, first, 2, flags);
  WriteDimensionTextLines(stream, element);
}
