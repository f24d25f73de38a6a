/*
 * Builds, draws, measures, picks, intersects and converts regular polygons held as variable-length
 * records. A record's defining data are its centre, its through point and its side count; the
 * vertices behind them are derived. BuildResult and ExchangeParamView set only defining data, so
 * ComputeElementBounds has to run next, before the stored vertices are drawn, measured or
 * hit-tested. Most readers first ask StoredSides, which answers 0 for a block too short for its
 * count, while IsValidElement demands an exact size. The side count is shared by both tools
 * through the preferences, and the second tool differs in throughIsVertex, which changes how the
 * vertices are placed.
 */
#include "tools2d/regular_polygon.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "document/element_edits.h"
#include "document/element_index.h"
#include "document/element_list.h"
#include "document/object_draw_colours.h"
#include "platform/failures/failures.h"
#include "platform/framework/control_text.h"
#include "platform/framework/view_server.h"
#include "platform/quickdraw/drawing.h"
#include "platform/text/byte_order.h"
#include "tools/options_dialog.h"
#include "tools/tool_flags.h"
#include "tools2d/po_step_view.h"
#include "tools2d/polyline_tools.h"
#include "tools2d/unit_helpers.h"
#include "ui/dialogs/my_dial_view.h"

ORB_FW_DEFINE_CLASS(TRegPolyTool_1, TTool)
ORB_FW_DEFINE_CLASS(TRegPolyTool_2, TRegPolyTool_1)

namespace {

// Serves twice in ConvertToPolyline: to find the polyline tool and to choose the style that the
// new element starts from.
constexpr std::int16_t kPolylineCommand = 1840;
constexpr std::int16_t kVertexParamView = 1018;
constexpr std::int16_t kEdgeParamView = 1039;
constexpr fw::IDType kSideField = fw::MakeID("NumT");
constexpr std::int16_t kSidesLabel = 18;  // element labels (list 142)

RegularPolygonElement* Record(tb::Handle element) {
  return reinterpret_cast<RegularPolygonElement*>(tb::Deref(element));
}

// Vertex k (1-based) of a record, at 148 + 18(k - 1); the caller has
// checked the record.
Point2DRecord* Vertex(tb::Handle element, std::int32_t k) {
  // The offset of vertex k is the size of a record with k - 1 sides, so one formula serves both:
  // vertex 1 lies at 148 and vertex 3 at 184.
  return reinterpret_cast<Point2DRecord*>(tb::Deref(element) + RegularPolygonRecordSize(k - 1));
}

// Even-odd test of the point against the closed polygon of the n vertices.
bool InsideVertices(tb::Handle element, std::int16_t n, const double point[2]) {
  bool inside = false;
  const double pv = point[0], ph = point[1];
  // j starts at n, so the first edge tried is the closing one from vertex n to vertex 1;
  // afterwards j trails i by one.
  for (std::int16_t i = 1, j = n; i <= n; j = i++) {
    const Point2DRecord& a = *Vertex(element, i);
    const Point2DRecord& b = *Vertex(element, j);
    // The strict comparison on both ends makes an edge count when exactly one end lies above ph. A
    // vertex lying exactly on the test line is therefore not counted twice, and an edge with equal
    // second coordinates is skipped, which keeps the division below from dividing by zero.
    if ((a.second > ph) != (b.second > ph)) {
      const double v = a.first + (ph - a.second) * (b.first - a.first) / (b.second - a.second);
      // Only crossings at a greater first coordinate flip the answer. For the square (0,0),
      // (0,10), (10,10), (10,0) and the point (5,5), the edges cross at 0 and 10; only 10 counts,
      // so one flip gives inside.
      if (pv < v) inside = !inside;
    }
  }
  return inside;
}

// The n vertices of a record when it holds them all; 0 otherwise.
std::int16_t StoredSides(tb::Handle element) {
  if (!ElementHeader(element)) return 0;
  const std::int32_t size = tb::GetHandleSize(element);
  // The count lies at offset 146, so the block must reach 148 bytes before it may be read.
  if (size < RegularPolygonRecordSize(0)) return 0;
  const std::int16_t n = Record(element)->sides;
  // A block longer than needed is accepted, and so is a count of 1 or 2; callers that need a real
  // polygon use IsValidElement or test n themselves. Six sides need at least 256 bytes.
  if (n < 1 || size < RegularPolygonRecordSize(n)) return 0;
  return n;
}

RealPair Pair(const Point2DRecord& p) { return {p.first, p.second}; }

// The closed vertex sequence as pixel points, the first again at the end.
void FillScreenOutline(const TLayOut& layout, tb::Handle element, std::int16_t n,
                       ScratchPointList& list) {
  // The list must have room for n + 1 points, which the caller checks, because the first point is
  // repeated to close the outline.
  PointVH* screen = list.Points();
  for (std::int16_t k = 1; k <= n; ++k) {
    const RealPair s = layout.LayOutWorldToScreenPointF(Pair(*Vertex(element, k)));
    screen[k - 1] = PointVH{s.first, s.second};
  }
  screen[n] = screen[0];
  list.count = n + 1;
}

}  // namespace

// Finds the radius and bearing of the through point, turns them into the radius and bearing of the
// first vertex, then steps round the centre. The array must hold n points. The midpoint form needs
// n of at least 3, since at n = 2 the cosine it divides by is practically zero; the callers here
// see to that.
void TRegPolyTool_1::ComputePolygonVertices(const double centre[2], const double through[2],
                                            std::int16_t n, Point2DRecord* vertices) const {
  if (n < 1) return;
  const double r = std::hypot(through[0] - centre[0], through[1] - centre[1]);
  const double step = 2 * std::numbers::pi / n;
  const double theta0 = std::atan2(through[1] - centre[1], through[0] - centre[0]);
  double radius = r, alpha = theta0;
  if (!throughIsVertex) {
    // The through point is the middle of an edge, so r is the distance to the edge and the
    // vertices lie farther out. With n = 4 and r = 10 the radius becomes 10 / cos 45° = 14.14.
    radius = r / std::cos(step / 2);
    // Half a step back puts the through point in the middle of the closing edge. For centre (0,0),
    // through point (10,0) and n = 4, the vertices are (10,-10), (-10,-10), (-10,10) and (10,10),
    // and the edge from the last to the first has its middle at (10,0).
    alpha = theta0 - step / 2;
  }
  for (std::int16_t k = 0; k < n; ++k) {
    // Computing the angle from k each time, rather than adding up steps, keeps rounding from
    // growing along the outline.
    const double a = alpha - k * step;
    vertices[k].first = centre[0] + radius * std::cos(a);
    vertices[k].second = centre[1] + radius * std::sin(a);
  }
}

void TRegPolyTool_1::InitDefaults() {
  TTool::InitDefaults();
  linkable = 0;  // never chained into a linked polyline
  // Two points are both the room and the minimum: BuildResult reads exactly a centre and a through
  // point, and IsValidElement expects a point count of 2.
  capacity = 2;
  minimumPoints = 2;
  completionCode = 3;
  extraCount = 0;
  suspendable = 1;
  noSnapping = 0;
  handleStyle = 2;
  measurementMode = 1;
  clickedCount = 0;
}

// Neither InitDefaults touches throughIsVertex, so the 0 set by this class's constructor stays in
// force.
void TRegPolyTool_2::InitDefaults() { TRegPolyTool_1::InitDefaults(); }

// Before the first click there is only a cross hair; after it, the polygon from the first point to
// the moving one is traced. The vertices come from ComputePolygonVertices, as the finished
// element's do, so the preview and the result agree in shape.
void TRegPolyTool_1::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                         std::uint8_t& shown, std::uint8_t& drawn,
                                         std::int16_t mode) {
  if (count == 0) {
    if (shown || mode != 1) {
      drawn = 1;
      shown = DrawCrossHair(to) ? 1 : 0;
    }
    return;
  }
  shown = 1;
  if (drawingContext) drawingContext->ResetPen();
  // Mode 2 takes up the current shared count; other modes trace with the count noted earlier. If a
  // band was drawn with 6 sides and the count then becomes 8, a following call in another mode
  // still traces 6, and the next mode 2 call traces 8.
  if (mode == 2) previewSides = RegularPolygonSideCount();
  // The band shows what the click would build: at least three sides.
  const std::int16_t n = std::max<std::int16_t>(3, previewSides);
  if (layout) {
    const RealPair c = layout->LayOutScreenToWorldPoint(from);
    const RealPair p = layout->LayOutScreenToWorldPoint(to);
    std::vector<Point2DRecord> vertices;
    try {
      // One place more than n holds the repeated first vertex, so the loop below closes the figure
      // without a special case.
      vertices.resize(static_cast<std::size_t>(n) + 1);
    } catch (const std::bad_alloc&) {
      vertices.clear();  // no room for the preview: nothing is drawn
    }
    if (!vertices.empty()) {
      const double centre[2] = {c.first, c.second}, through[2] = {p.first, p.second};
      ComputePolygonVertices(centre, through, n, vertices.data());
      vertices[n] = vertices[0];
      drawn = 1;
      for (std::int16_t k = 0; k <= n; ++k) {
        const tb::Point s = layout->LayOutWorldToScreenPoint(Pair(vertices[k]));
        if (k == 0) {
          tb::MoveTo(s.h, s.v);
        } else {
          tb::LineTo(s.h, s.v);
        }
      }
    }
  }
  // Noted after drawing, not before, so that the trace just made used the old count and a changed
  // one takes effect from the next call on.
  previewSides = RegularPolygonSideCount();
}

void TRegPolyTool_1::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  if (resume || command != commandNumber || gNonInteractiveBuild) return;
  SetUpOptions(true);
  // Chosen by the drafter in the running program: the side-count window
  // floats beside the drawing, where the count can be set again without
  // the dialog.
  if (!NonInteractiveFlag) OpenSideCountWindow();
}

bool TRegPolyTool_1::CanStart(tb::Point viewPoint) {
  // A count typed into the side-count window counts from the first click.
  if (clickedCount == 0) {
    // Taken only while no point has been clicked, so this path cannot change the count halfway
    // through a polygon.
    if (TPoStepView* view = SideCountView()) view->TakeCount();
  }
  return TTool::CanStart(viewPoint);
}

void TRegPolyTool_1::SetUpOptions(bool fromCommand) {
  TTool::SetUpOptions(fromCommand);
  if (!fromCommand) return;
  RunToolOptionsDialog(
      *this,
      [](TMyDialView& dialog) {
        // A polygon has at least 3 sides: a smaller count that the
        // side-count view stored shows as the 3 it builds.
        dialog.SetNumberById(kSideField, std::max<std::int16_t>(3, RegularPolygonSideCount()));
        dialog.FocusFieldById(kSideField);
      },
      [](TMyDialView& dialog) {
        // The clamp comes before the narrowing, since a plain cast would wrap: 70000 is stored as
        // 32767 and not as 4464. Counts below 3 can still be stored here; the preview and
        // BuildResult raise them to 3 when they use them.
        RegularPolygonSideCount() = static_cast<std::int16_t>(
            std::clamp<std::int32_t>(dialog.GetNumberById(kSideField), INT16_MIN, INT16_MAX));
      });
}

void TRegPolyTool_1::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const ElementRecord* e = ElementHeader(element);
  const std::int16_t n = StoredSides(element);
  // The outline takes n + 1 points, so a polygon too large for the point list is not drawn at all
  // rather than cut short.
  if (!e || n <= 1 || !drawingContext || !layout || n + 1 > kPointListCapacity) return;
  std::int16_t fill = e->fillPattern;
  tb::RGBColor penColour = e->penColour, fillColour = e->fillColour;
  // Works on local copies, so whatever colours or pattern are substituted for this drawing do not
  // reach the record.
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  const PenRecord pen = e->pen;
  PointListScope outline;
  FillScreenOutline(*layout, element, n, *outline.get());
  ComputeBounds(outline.get());
  // The interior goes down first and the outline after it, so the pen line is not covered by the
  // fill. The fill also changes the foreground colour, which is why the pen colour is set only
  // afterwards.
  if (fill > 0) {
    tb::RGBForeColor(&fillColour);
    drawingContext->FillPath(outline.get(), nullptr, fill);
  }
  tb::RGBForeColor(&penColour);
  drawingContext->ApplyPenRecord(pen);
  drawingContext->DrawPolylineWithHeads(outline.get(), 0);
}

void TRegPolyTool_1::ComputeElementBounds(tb::Handle element) {
  // Only a record whose block holds its n vertices is computed: a damaged
  // count never decides how far vertices are written or how large the
  // block grows. A new count from the parameter view resizes the block
  // where it is set.
  if (!IsValidElement(element)) return;
  const std::int16_t n = Record(element)->sides;
  RegularPolygonElement& r = *Record(element);
  const double centre[2] = {r.centre.first, r.centre.second};
  const double through[2] = {r.through.first, r.through.second};
  // Writes the vertices in place. The validity test above has shown that n is at least 3 and that
  // the block ends exactly after vertex n.
  ComputePolygonVertices(centre, through, n, Vertex(element, 1));
  double box[4];
  // The bounds come from the vertices, not from the circle. A triangle about (0,0) with a vertex
  // at (10,0) has its first coordinates from -5 to 10, though the circle reaches -10.
  VertexListBounds(Vertex(element, 1), n, box);
  NoteElementsChanged();  // the element indexes take the new bounds
  ElementRecord* e = ElementHeader(element);
  e->minV = box[0];
  e->minH = box[1];
  e->maxV = box[2];
  e->maxH = box[3];
}

void TRegPolyTool_1::AddDivisionPoints(tb::Handle element, TTool& tool) {
  const std::int16_t n = StoredSides(element);
  if (n < 1) return;
  const RegularPolygonElement& r = *Record(element);
  const double centre[2] = {r.centre.first, r.centre.second};
  tool.AddSegmentDivisionPoints(centre, false);
  // Starting from the last vertex makes the first pass of the loop cover the closing edge, so n
  // passes cover n edges.
  const double last[2] = {Vertex(element, n)->first, Vertex(element, n)->second};
  tool.AddSegmentDivisionPoints(last, false);
  for (std::int16_t k = 1; k <= n; ++k) {
    const double p[2] = {Vertex(element, k)->first, Vertex(element, k)->second};
    tool.AddSegmentDivisionPoints(p, true);
  }
}

double TRegPolyTool_1::Perimeter(tb::Handle element) const {
  const std::int16_t n = StoredSides(element);
  double sum = 0;
  for (std::int16_t k = 1; k <= n; ++k) {
    // Vertex 1 is paired with vertex n, which adds the closing edge. With no usable vertices n is
    // 0, the loop does not run and the length is 0.
    const Point2DRecord& a = *Vertex(element, k == 1 ? n : k - 1);
    const Point2DRecord& b = *Vertex(element, k);
    sum += std::hypot(b.first - a.first, b.second - a.second);
  }
  return sum;
}

double TRegPolyTool_1::ElementArea(tb::Handle element) const {
  const std::int16_t n = StoredSides(element);
  if (n < 1) return 0;
  const ElementRecord* e = ElementHeader(element);
  double sum = 0;
  for (std::int16_t k = 1; k <= n; ++k) {
    const Point2DRecord& a = *Vertex(element, k == 1 ? n : k - 1);
    const Point2DRecord& b = *Vertex(element, k);
    // Adds the signed trapezium between the edge and the line at minV. Round a closed outline that
    // offset cancels out, but it keeps the factors small for drawings far from the origin. The
    // square (10,0), (0,-10), (-10,0), (0,10) gives -150 - 150 + 50 + 50 = -200.
    sum += (b.second - a.second) * ((b.first - e->minV) + (a.first - e->minV)) / 2;
  }
  // The sign only tells which way the vertices run, so it is dropped: the square above has area
  // 200.
  return std::fabs(sum);
}

void TRegPolyTool_1::MeasureElement(tb::Handle element, bool wantLength, double& length,
                                    bool wantArea, double& area, double& third) const {
  length = area = third = 0;
  if (wantLength) length = Perimeter(element);
  if (wantArea) area = ElementArea(element);
}

void TRegPolyTool_1::WriteTextAttributes(std::int16_t stream, tb::Handle element) {
  TTool::WriteTextAttributes(stream, element);
  WriteElementTextLine(stream, kSidesLabel, {std::to_string(StoredSides(element))});
}

fw::TView* TRegPolyTool_1::CreateParamView() {
  return fw::CreateViewsFromTemplate(throughIsVertex ? kVertexParamView : kEdgeParamView, nullptr);
}

void TRegPolyTool_1::ExchangeParamView(std::int16_t direction, fw::TView* view,
                                       tb::Handle element) {
  if (!view || StoredSides(element) < 1) return;
  auto* field = dynamic_cast<fw::TNumberText*>(view->FindSubviewById(kSideField));
  if (!field) return;
  if (direction == 1) {
    field->SetValue(Record(element)->sides, true);
  } else if (direction == 2) {
    // The typed value is held between 3 and 32767 before narrowing, so neither a degenerate nor a
    // wrapped count is stored.
    const auto n =
        static_cast<std::int16_t>(std::clamp<std::int32_t>(field->GetValue(), 3, INT16_MAX));
    // The block takes the new count's size first: a failed resize leaves
    // the record as it was. The next bounds computation fills the vertices.
    tb::SetHandleSize(element, RegularPolygonRecordSize(n));
    tb::FailMemError();
    // The record is looked up again after the resize, which may have moved the block. Count and
    // size must change together, or IsValidElement refuses the element: going from 6 to 8 sides
    // takes the block from 256 to 292 bytes.
    Record(element)->sides = n;
  }
}

bool TRegPolyTool_1::HitTestEdges(tb::Handle element, PickRecord& record) const {
  const std::int16_t n = StoredSides(element);
  bool hit = false;
  const RealPair p{record.pickPoint[0], record.pickPoint[1]};
  for (std::int16_t k = 1; k <= n; ++k) {
    const Point2DRecord& a = *Vertex(element, k);
    const Point2DRecord& b = *Vertex(element, k == n ? 1 : k + 1);
    // The reach starts afresh for each edge, so a near hit does not narrow the search for later
    // ones. Close to vertex 1 both edge 1 and edge n can be in reach, and the record then ends up
    // describing edge n.
    double limit = record.pickDistance, position = 0;
    if (!PointNearSegment2D(p, Pair(a), Pair(b), limit, position)) continue;
    hit = true;
    record.hitFlag = 1;
    record.hitGeometry = kHitSegment;
    record.geometry[0] = a.first;
    record.geometry[1] = a.second;
    record.geometry[2] = b.first;
    record.geometry[3] = b.second;
    record.geometry[8] = position;
    record.hitIndex = k;
  }
  return hit;
}

bool TRegPolyTool_1::HitTest(tb::Handle element, PickRecord& record) {
  const std::int16_t n = StoredSides(element);
  if (n < 1) return false;
  // The outline is tried before the interior because only an edge hit fills in the record; a hit
  // inside a filled polygon answers true and adds no geometry. With fill pattern 0 the interior
  // cannot be picked.
  if (HitTestEdges(element, record)) return true;
  if (ElementHeader(element)->fillPattern == 0) return false;
  return InsideVertices(element, n, record.pickPoint);
}

bool TRegPolyTool_1::IsValidElement(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e || e->pointCount != 2 || tb::GetHandleSize(element) < RegularPolygonRecordSize(0))
    return false;
  const std::int16_t n = Record(element)->sides;
  // The size must match exactly, not merely suffice: 5 sides mean 238 bytes. ComputeElementBounds
  // and ConvertToPolyline rely on this before they touch the vertices.
  return n >= 3 && tb::GetHandleSize(element) == RegularPolygonRecordSize(n);
}

bool TRegPolyTool_1::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e || tb::GetHandleSize(element) < RegularPolygonRecordSize(0)) return false;
  // Converts copies of the two counts and leaves the record in its stored order. A 6 written in
  // the other byte order reads as 1536 and is turned back to 6 before the size test.
  auto native = [foreign](std::int16_t v) {
    return foreign ? static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(v)))
                   : v;
  };
  const std::int16_t count = native(e->pointCount);
  const std::int16_t n = native(Record(element)->sides);
  return count == 2 && n >= 3 && tb::GetHandleSize(element) == RegularPolygonRecordSize(n);
}

bool TRegPolyTool_1::GetCentre(tb::Handle element, tb::Point, double centre[2]) const {
  // The centre is defining data, so a block that holds the fixed part is enough and the vertices
  // need not be there.
  if (!ElementHeader(element) || tb::GetHandleSize(element) < RegularPolygonRecordSize(0))
    return false;
  centre[0] = Record(element)->centre.first;
  centre[1] = Record(element)->centre.second;
  return true;
}

bool TRegPolyTool_1::RemapAttributeIndex(tb::Handle element, std::int16_t table,
                                         std::int16_t oldIndex, std::int16_t newIndex,
                                         const tb::RGBColor* colour) {
  if (table == 5) return false;  // a closed outline has no heads
  return TTool::RemapAttributeIndex(element, table, oldIndex, newIndex, colour);
}

tb::Handle TRegPolyTool_1::BuildResult() {
  const ToolPoint* p = Points();
  if (clickedCount < 2 || !p) return tb::kNoHandle;
  const std::int16_t n = std::max<std::int16_t>(3, RegularPolygonSideCount());
  // The block comes zeroed and already at its final size. Its vertices stay zero until
  // ComputeElementBounds derives them from the points and count stored below.
  tb::OwnedHandle element(tb::NewHandleClear(RegularPolygonRecordSize(n)));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(element.get());
  ElementHeader(element.get())->pointCount = clickedCount;
  RegularPolygonElement& r = *Record(element.get());
  r.centre = {p[0].v, p[0].h, 0};
  r.through = {p[1].v, p[1].h, 0};
  r.sides = n;
  // Until this release the owner frees the block if a step fails; from here on it belongs to the
  // caller.
  return element.release();
}

bool TRegPolyTool_1::NearestVertex(tb::Handle element, const double point[2], double* distance,
                                   double out[2]) const {
  const std::int16_t n = StoredSides(element);
  if (n <= 1 || !distance) return false;
  bool taken = false;
  for (std::int16_t k = 1; k <= n; ++k) {
    const Point2DRecord& v = *Vertex(element, k);
    const double d = std::hypot(v.first - point[0], v.second - point[1]);
    // distance is both the limit and the result, so a caller can carry it across several elements
    // and keep the nearest vertex of them all. On a tie the vertex found earlier stays.
    if (d < *distance) {
      *distance = d;
      out[0] = v.first;
      out[1] = v.second;
      taken = true;
    }
  }
  return taken;
}

void TRegPolyTool_1::SwapElementByteOrder(tb::Handle element) {
  const std::int32_t size = tb::GetHandleSize(element);
  if (size < RegularPolygonRecordSize(0)) return;
  FlipSpaceHeader(tb::Deref(element));
  RegularPolygonElement& r = *Record(element);
  for (Point2DRecord* p : {&r.centre, &r.through}) {
    tb::ReverseEightBytesAt(&p->first);
    tb::ReverseEightBytesAt(&p->second);
  }
  // The count is taken in whichever order fits the block (the file's order
  // on reading, this machine's on the way back), so that the vertices are
  // swapped over the same n both ways.
  const std::int16_t before = r.sides;
  const std::int16_t after =
      static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(before)));
  r.sides = after;
  std::int16_t n = 0;
  // The block's size does not depend on byte order, so it shows which reading of the count is the
  // real one. For 6 sides in 256 bytes, a stored 1536 would need 27796 bytes and fails, while its
  // swapped value 6 fits.
  if (before >= 1 && size == RegularPolygonRecordSize(before)) {
    n = before;
  } else if (after >= 1 && size == RegularPolygonRecordSize(after)) {
    n = after;
  }
  // When neither reading fits the size, the header, the two points and the count have been swapped
  // but the vertices are left alone, since their number is unknown.
  if (n < 1 || size < RegularPolygonRecordSize(n)) return;
  for (std::int16_t k = 1; k <= n; ++k) {
    tb::ReverseEightBytesAt(&Vertex(element, k)->first);
    tb::ReverseEightBytesAt(&Vertex(element, k)->second);
  }
}

void TRegPolyTool_1::IntersectWithSegment(tb::Handle element, const ToolPoint& a,
                                          const ToolPoint& b, IntersectionResult* results,
                                          std::int16_t& count) {
  // count carries the room in results on entry and the number of crossings found on return, so it
  // must be saved before it is reset.
  const std::int16_t capacity = count;
  count = 0;
  const std::int16_t n = StoredSides(element);
  if (n <= 1) return;
  for (std::int16_t k = 1; k <= n && count < capacity; ++k) {
    const Point2DRecord& p = *Vertex(element, k);
    const Point2DRecord& q = *Vertex(element, k == n ? 1 : k + 1);
    RealPair out;
    double t = 0;
    if (IntersectSegments2D(Pair(p), Pair(q), {a.v, a.h}, {b.v, b.h}, out, t))
      results[count++] = {out.first, out.second, t};
  }
}

void TRegPolyTool_1::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                      IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  const std::int16_t n = StoredSides(element);
  if (n <= 1) return;
  const ElementRecord* e = ElementHeader(element);
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  // One scale from the whole polygon's box is used for its edges, so they are judged alike however
  // short each one is.
  const double t = PrecisionScaleOfBox(box);
  for (std::int16_t k = 1; k <= n && count < capacity; ++k) {
    const Point2DRecord& p = *Vertex(element, k);
    const Point2DRecord& q = *Vertex(element, k == n ? 1 : k + 1);
    AppendSegmentArcResults({p.first, p.second}, {q.first, q.second}, geometry, t, results, count,
                            capacity);
  }
}

void TRegPolyTool_1::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                            IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  const std::int16_t n = StoredSides(element);
  if (n <= 1) return;
  const ElementRecord* e = ElementHeader(element);
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  const double t = PrecisionScaleOfBox(box);
  for (std::int16_t k = 1; k <= n && count < capacity; ++k) {
    const Point2DRecord& p = *Vertex(element, k);
    const Point2DRecord& q = *Vertex(element, k == n ? 1 : k + 1);
    AppendSegmentQuadraticResults({p.first, p.second}, {q.first, q.second}, geometry, t, results,
                                  count, capacity);
  }
}

void TRegPolyTool_1::ConvertToPolyline(tb::Handle* element) {
  if (!element || !IsValidElement(*element) || !toolHandler) return;
  // The vertices are derived afresh from the defining data before they are copied.
  ComputeElementBounds(*element);
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->FindToolById(kPolylineCommand));
  if (!polyline) return;
  const std::int16_t n = Record(*element)->sides;
  // One vertex more than the polygon has sides, because the polyline closes by repeating its
  // first: a hexagon becomes 7 points.
  tb::OwnedHandle made(tb::NewHandleClear(polyline->ElementHandleSize(n + 1, 1, 0)));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  toolHandler->InitElementStyleByKind(made.get(), kPolylineCommand);
  ElementHeader(made.get())->pointCount = static_cast<std::int16_t>(n + 1);
  // Runs after the polyline's own style has been set, so the polygon's attributes are the ones
  // that remain.
  CopyElementAttributes(*element, made.get());
  for (std::int16_t k = 1; k <= n; ++k) *ElementVertex(made.get(), k) = *Vertex(*element, k);
  *ElementVertex(made.get(), n + 1) = *ElementVertex(made.get(), 1);
  tb::Handle result = made.release();
  // The old element goes only once the new one is complete; a failure before this point leaves the
  // caller's polygon in place.
  DisposeElement(element);
  *element = result;
  polyline->MakeSingleFigure(element);
  polyline->ComputeElementBounds(*element);
}

std::int16_t TRegPolyTool_1::LastPointIndex(tb::Handle element) const {
  return StoredSides(element);
}
