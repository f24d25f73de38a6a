/*
 * Builds, checks, draws, measures, hit-tests and edits polylines, each held in one resizable
 * block: header, vertices, a two-byte figure count, then a first and last vertex number per
 * figure. The table's place depends on the vertex count, so edits that change that count copy the
 * table out, rearrange the vertices and write it back. Vertex and figure numbers start at 1, and a
 * vertex holds its vertical coordinate before its horizontal one. Measuring, intersecting and
 * segment picking walk the table, so no segment joins two figures. The two-point line class reuses
 * this machinery but draws without a table.
 */
#include "tools2d/polyline_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "context/two_point_path.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/byte_order.h"

ORB_FW_DEFINE_CLASS(TMyPolyLine, TTool)
ORB_FW_DEFINE_CLASS(TSipleLine, TMyPolyLine)

namespace {

// The size is read back because SetHandleSize returns nothing here; a mismatch ends in Failure.
// Resizing can move the block, so pointers into it must be fetched again afterwards.
void ResizeOrFail(tb::Handle h, std::int32_t size) {
  tb::SetHandleSize(h, size);
  if (tb::GetHandleSize(h) != size) tb::Failure(tb::kMemFullErr);
}

std::int16_t VertexCountOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  return e ? e->pointCount : 0;
}

// A copy of the record's figure table.
std::vector<FigureEntry> FigureTableCopy(tb::Handle element) {
  // Callers resize the block or overwrite the table's old place while they still need its entries,
  // so they work on this copy and not on pointers into the record.
  std::vector<FigureEntry> table;
  const std::int16_t m = PolylineFigureCount(element);
  for (std::int16_t k = 1; k <= m; ++k) table.push_back(*PolylineFigure(element, k));
  return table;
}

// Writes count and entries after n vertices; the block has the size.
void StoreFigureTable(tb::Handle element, std::int32_t n, const std::vector<FigureEntry>& table) {
  // The offset comes from the n passed in, not from the header, so a caller may write the table
  // for a new vertex count before or after storing that count.
  std::uint8_t* p = reinterpret_cast<std::uint8_t*>(tb::Deref(element)) + FigureCountOffset(n);
  const std::int16_t m = static_cast<std::int16_t>(table.size());
  std::memcpy(p, &m, 2);
  if (!table.empty()) std::memcpy(p + 2, table.data(), table.size() * sizeof(FigureEntry));
}

// This is an exact comparison: ends that differ by the smallest amount count as different.
// CompactFigure uses a tolerance of 1e-7 instead.
bool SameVertex(const Point2DRecord& a, const Point2DRecord& b) {
  return a.first == b.first && a.second == b.second;
}

RealPair Pair(const Point2DRecord& p) { return {p.first, p.second}; }

void Before(BeforeChangeProc before, tb::Handle element, void* userData) {
  if (before) before(element, userData);
}

}  // namespace

std::int16_t PolylineFigureCount(tb::Handle element) {
  return PolylineFigureCount(std::span<const std::uint8_t>(tb::Bytes(element)));
}

std::int16_t PolylineFigureCount(std::span<const std::uint8_t> record) {
  // Each size test guards the read that follows it: first the header, then the vertices together
  // with the count field. A record that fails any of them reports no figures.
  if (record.size() < std::size_t(kElementRecordSize)) return 0;
  const std::int16_t n = reinterpret_cast<const ElementRecord*>(record.data())->pointCount;
  if (n < 0) return 0;
  const std::int64_t size = std::int64_t(record.size());
  if (size < PolylineRecordSize(n, 0)) return 0;
  std::int16_t m = 0;
  std::memcpy(&m, record.data() + FigureCountOffset(n), 2);
  // The stored count is limited to the entries the block has room for. With 8 bytes after the
  // count field the room is 2, so a stored 5 gives 2 and a stored -1 gives 0; loops up to the
  // result stay inside the block.
  const std::int64_t room = (size - PolylineRecordSize(n, 0)) / 4;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(m, 0, room));
}

// The number k starts at 1 and is not checked: k = 1 is the table's first entry and k = 3 lies 8
// bytes further on. The pointer holds only until the block is resized.
FigureEntry* PolylineFigure(tb::Handle element, std::int16_t k) {
  return reinterpret_cast<FigureEntry*>(
      tb::Deref(element) + PolylineRecordSize(VertexCountOf(element), 0) + 4 * (k - 1));
}

tb::Handle NewPolylineElement(TTool& tool, const ToolPoint* points, std::int16_t count) {
  // The block is made at its final size, with room for one figure, so nothing below has to resize
  // it. The local owner keeps it until release() hands it to the caller.
  tb::OwnedHandle element(tb::NewHandleClear(PolylineRecordSize(count, 1)));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  tool.InitElementStyle(element.get());
  ElementHeader(element.get())->pointCount = count;
  for (std::int16_t i = 1; i <= count; ++i) {
    ElementVertex(element.get(), i)->first = points[i - 1].v;
    ElementVertex(element.get(), i)->second = points[i - 1].h;
  }
  // The single figure covers vertices 1 to count. Bounds come last, once the style, vertices and
  // table are all in place.
  StoreFigureTable(element.get(), count, {FigureEntry{1, count}});
  tool.ComputeElementBounds(element.get());
  return element.release();
}

// Sums signed trapezoids between each segment and the axis where the vertical coordinate is 0. For
// (v, h) corners (0,0), (0,2), (2,2), (2,0), (0,0) the only non-zero term is (0 - 2) * (2 + 2) / 2
// = -4; walking the square the other way gives 4. No closing segment is added for an open figure.
double FigureSignedArea(std::int16_t k, tb::Handle element, const FigureEntry* table) {
  const FigureEntry f = table[k - 1];
  // Fewer than four vertices give no area. A closed triangle repeats its first vertex, so it has
  // four and just passes.
  if (f.last - f.first < 3) return 0;
  double sum = 0;
  for (std::int32_t i = f.first + 1; i <= f.last; ++i) {
    const Point2DRecord* a = ElementVertex(element, i - 1);
    const Point2DRecord* b = ElementVertex(element, i);
    sum += (b->second - a->second) * (a->first + b->first) / 2;
  }
  return sum;
}

// Works on screen points with the same formula as FigureSignedArea, but without the minimum vertex
// count. Only the sign is used when drawing, to choose the side of the stroke.
double ScreenFigureSignedArea(std::int16_t k, const FigureEntry* table, const PointVH* points) {
  const FigureEntry f = table[k - 1];
  double sum = 0;
  for (std::int32_t i = f.first + 1; i <= f.last; ++i) {
    // Vertex numbers start at 1 and the array at 0, so vertex i - 1 is at index i - 2.
    const PointVH& a = points[i - 2];
    const PointVH& b = points[i - 1];
    sum += (b.h - a.h) * (a.v + b.v) / 2;
  }
  return sum;
}

std::int16_t SignOfReal(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

// ---- TMyPolyLine: base tool operations -------------------------------------------

void TMyPolyLine::InitDefaults() {
  // The base defaults are set first so that the values below replace them.
  TTool::InitDefaults();
  capacity = 1024;
  minimumPoints = 2;
  completionCode = 3;
  splittable = 1;
}

void TMyPolyLine::DrawElement(tb::Handle element) {
  // This comes before the validity test, so an element that is then refused has still been passed
  // to the log.
  TTool::DrawElement(element);  // the drawn-elements log
  const ElementRecord* e = ElementHeader(element);
  if (!e || !drawingContext || !layout || !IsValidElement(element)) return;
  std::int16_t fill = e->fillPattern;
  tb::RGBColor penColour = e->penColour, fillColour = e->fillColour;
  // The fill and both colours are local copies, so whatever this call substitutes affects this
  // drawing only and never reaches the record.
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  const PenRecord pen = e->pen;
  const std::int16_t n = e->pointCount;
  // The figure table is read in the record, found valid above: drawing
  // neither resizes nor frees the element, so its bytes stay where they are.
  const std::uint8_t* bytes = tb::Deref(element);
  std::int16_t m = 0;
  std::memcpy(&m, bytes + FigureCountOffset(n), 2);
  const auto* table = reinterpret_cast<const FigureEntry*>(bytes + PolylineRecordSize(n, 0));
  TVQuickDraw& qd = *drawingContext;
  // The vertices follow the header in the bytes looked up above.
  const auto* vertices = reinterpret_cast<const Point2DRecord*>(bytes + kElementRecordSize);
  // Without a figure there is no path to fill, so m must be above 0 as well.
  const bool filled = fill > 0 && qd.fillsEnabled && m > 0;

  PointListScope outer;
  // The points below are written straight into the list's storage, so a vertex count above its
  // capacity has to be turned away first.
  if (n > kPointListCapacity) return;
  if (n == 2 && m == 1 && table[0].first == 1 && table[0].last == 2 && !filled) {
    // A single line, the commonest element of a drawing.
    const RealPair a = layout->LayOutWorldToScreenPointF(Pair(vertices[0]));
    const RealPair b = layout->LayOutWorldToScreenPointF(Pair(vertices[1]));
    tb::RGBForeColor(&penColour);
    qd.ApplyPenRecord(pen);
    DrawTwoPointPath(qd, outer.get(), PointVH{a.first, a.second}, PointVH{b.first, b.second});
    return;
  }
  PointVH* screen = outer->Points();
  for (std::int16_t i = 0; i < n; ++i) {
    const RealPair s = layout->LayOutWorldToScreenPointF(Pair(vertices[i]));
    screen[i] = PointVH{s.first, s.second};
  }
  // Writing the points directly bypasses AddPointToList, so the count and then the bounds are set
  // by hand before the list is used.
  outer->count = n;
  ComputeBounds(outer.get());
  if (filled) {
    tb::RGBForeColor(&fillColour);
    // The braces make a list holding the single value m, not m zeros. A first and last pair
    // follows for each figure: figures 1 to 4 and 5 to 9 give 2, 1, 4, 5, 9.
    std::vector<std::int16_t> subPaths{m};
    for (std::int16_t k = 0; k < m; ++k) {
      subPaths.push_back(table[k].first);
      subPaths.push_back(table[k].last);
    }
    qd.FillPath(outer.get(), subPaths.data(), fill);
  }
  // The outline is drawn after the fill so that it lies on top, and the pen colour has to be set
  // here because the fill set its own.
  tb::RGBForeColor(&penColour);
  qd.ApplyPenRecord(pen);
  if (m == 1 && table[0].first == 1 && table[0].last == n) {
    // One figure through every vertex (most lines and polylines): the
    // screen points are the figure's, bounds and all.
    qd.DrawPolylineWithHeads(outer.get(), 0);
    return;
  }
  const PointVH* points = outer->Points();
  for (std::int16_t k = 1; k <= m; ++k) {
    // AddFigurePoints names no list, so this nested scope must be open before it runs. The source
    // points are still read from the outer list.
    PointListScope figure;
    AddFigurePoints(k, false, table, points);
    PointListBounds();
    if (m > 1) {
      // Each figure keeps its stroke on the side its own orientation gives.
      const float a = static_cast<float>(pen.lineAlignment);
      // A negative area gives +a and any other area, zero included, gives -a. With an alignment of
      // 1, figures running in opposite directions get 1 and -1.
      qd.SetPenOffsetFactor(ScreenFigureSignedArea(k, table, points) < 0 ? a : -a);
    }
    qd.DrawPolylineWithHeads(figure.get(), 0);
  }
}

void TMyPolyLine::ComputeElementBounds(tb::Handle element) {
  TTool::ComputeElementBounds(element);
  // The margin widens the box the base class has just computed, so the order of the two calls
  // matters.
  AddHeadMarginToBounds(element);
}

std::int32_t TMyPolyLine::ElementHandleSize(std::int32_t points, std::int32_t figures,
                                            std::int32_t) const {
  return PolylineRecordSize(points, figures);
}

// The sign of the code is ignored when choosing the operation. The listed codes are handled here
// alone and return at once; the rest go to the base class. The element is passed by address
// because an operation may dispose of it, so callers must look at the handle again afterwards.
bool TMyPolyLine::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                 BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  switch (std::abs(record.code)) {
    case 5:
      return DeleteSelectedVertices(element, before, userData);
    case 11:
      return SplitIntoParallels(element, before, userData);
    case 12:
      return ConvertToSpline(element, before, userData);
    case 13:
      return ChamferCorners(element, record, before, userData);
    case 14:
      return MorphCorners(element, record, before, userData);
    case 18:
      return AddWalkPath(*element);
    default:
      break;
  }
  const bool changed = TTool::ApplyTransform(element, record, before, userData);
  const std::int16_t code = static_cast<std::int16_t>(std::abs(record.code));
  // The handle is tested again because the base call may have cleared it, and the tool is looked
  // up afresh because the record may no longer belong to this one. Bounds are computed after the
  // figures have been oriented.
  if ((code == 3 || code == 4 || code == 24) && *element) {
    if (TMyPolyLine* own = dynamic_cast<TMyPolyLine*>(ToolOfElement(*element))) {
      OrientPolylineFigures(*element);
      own->ComputeElementBounds(*element);
    }
  }
  return changed;
}

// Looks for a near segment first, through HitTestFigure, and tries the interior only when none is
// found. An interior hit returns true without writing a segment into the pick record. Two-vertex
// elements go to the base class instead.
bool TMyPolyLine::HitTest(tb::Handle element, PickRecord& record) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  if (e->pointCount == 2) return TTool::HitTest(element, record);
  const std::vector<FigureEntry> table = FigureTableCopy(element);
  bool hit = false;
  for (std::int16_t k = 1; k <= std::int16_t(table.size()); ++k) {
    HitTestFigure(k, element, record, table.data(), hit);
  }
  if (hit || ElementHeader(element)->fillPattern == 0) return hit;
  // A filled polyline: inside an odd number of its figures.
  std::int32_t containing = 0;
  // Counting by parity makes nested figures act as holes: a point inside the outer figure only
  // gives 1 and hits, while a point inside an inner figure too gives 2 and misses.
  for (const FigureEntry& f : table) {
    if (PointInElementPolygon(element, f.first, f.last, record.pickPoint)) ++containing;
  }
  return containing % 2 == 1;
}

bool TMyPolyLine::IsValidElement(tb::Handle element) const {
  // One look-up of the block serves every test below: a redraw asks this of
  // every element it draws.
  const std::span<std::uint8_t> bytes = tb::Bytes(element);
  if (bytes.size() < std::size_t(kElementRecordSize)) return false;
  const auto* e = reinterpret_cast<const ElementRecord*>(bytes.data());
  const std::int16_t n = e->pointCount;
  if (n < 2) return false;
  const auto size = static_cast<std::int32_t>(bytes.size());
  // This must pass before the figure count is read, since the count lies just behind the vertices.
  if (size < PolylineRecordSize(n, 0)) return false;
  std::int16_t m = 0;
  std::memcpy(&m, bytes.data() + FigureCountOffset(n), 2);
  // The size must match exactly, with no spare bytes, whereas PolylineFigureCount merely limits
  // the count to what fits. A count of 0 is accepted.
  if (m < 0 || size != PolylineRecordSize(n, m)) return false;
  const auto* table = reinterpret_cast<const FigureEntry*>(bytes.data() + PolylineRecordSize(n, 0));
  for (std::int16_t k = 1; k <= m; ++k) {
    const FigureEntry* f = &table[k - 1];
    // Vertex 0 would be header bytes: a first index of 0 is refused here
    // (the reader turns a stored 0 into 1).
    if (f->first < 1 || f->first > f->last || f->last > n) return false;
  }
  return true;
}

bool TMyPolyLine::GetOpenEnds(tb::Handle element, ToolPoint& start, ToolPoint& startNormal,
                              ToolPoint& end, ToolPoint& endNormal) const {
  // An open path has exactly one figure and at least two vertices, so vertices 2 and n - 1 below
  // exist. With two vertices they are simply the opposite ends.
  if (!IsOpenPath(element)) return false;
  const std::int16_t n = VertexCountOf(element);
  const Point2DRecord* v1 = ElementVertex(element, 1);
  const Point2DRecord* v2 = ElementVertex(element, 2);
  const Point2DRecord* vn = ElementVertex(element, n);
  const Point2DRecord* vm = ElementVertex(element, n - 1);
  start = {v1->first, v1->second};
  end = {vn->first, vn->second};
  // Turns the unit direction a quarter turn: a step from (v, h) = (0,0) to (0,5) has direction
  // (0,1) and gives the normal (1,0). Coinciding points skip the division and give a zero vector.
  auto normal = [](const Point2DRecord* from, const Point2DRecord* to) {
    double dv = to->first - from->first, dh = to->second - from->second;
    const double len = std::hypot(dv, dh);
    if (len > 0) {
      dv /= len;
      dh /= len;
    }
    return ToolPoint{dh, -dv};
  };
  // Both directions point outwards from the path, so on a straight line the start normal is the
  // opposite of the end normal.
  startNormal = normal(v2, v1);
  endNormal = normal(vm, vn);
  return true;
}

bool TMyPolyLine::IsSingleFigure(tb::Handle element) const {
  return PolylineFigureCount(element) == 1;
}

bool TMyPolyLine::ProjectPointOnElement(tb::Handle element, const double point[2],
                                        double* tolerance, double best[2]) const {
  // The base class runs first and may narrow the tolerance; a segment's middle then wins only if
  // it is strictly nearer than that. If the tolerance is still 3, the segment (0,0) to (0,10) and
  // the point (1,5) give the middle (0,5) at distance 1, and the tolerance becomes 1.
  bool found = TTool::ProjectPointOnElement(element, point, tolerance, best);
  if (!tolerance || !IsSingleFigure(element)) return found;
  const std::int16_t n = VertexCountOf(element);
  for (std::int16_t i = 1; i < n; ++i) {
    const Point2DRecord* a = ElementVertex(element, i);
    const Point2DRecord* b = ElementVertex(element, i + 1);
    const double middle[2] = {(a->first + b->first) / 2, (a->second + b->second) / 2};
    const double d = std::hypot(middle[0] - point[0], middle[1] - point[1]);
    if (d < *tolerance) {
      *tolerance = d;
      best[0] = middle[0];
      best[1] = middle[1];
      found = true;
    }
  }
  return found;
}

bool TMyPolyLine::IsOpenPath(tb::Handle element) const {
  const std::int16_t n = VertexCountOf(element);
  // The vertex count is tested before vertices 1 and n are read. A record with several figures is
  // never an open path, even if each of them is open.
  if (PolylineFigureCount(element) != 1 || n < 2) return false;
  return !SameVertex(*ElementVertex(element, 1), *ElementVertex(element, n));
}

tb::Handle TMyPolyLine::BuildResult() {
  tb::Handle element = TTool::BuildResult();
  // The base result has no figure table of its own making to rely on here, so one is written over
  // all its vertices and the record is marked with this tool's id. A null result is passed on as
  // it is.
  if (element) MakeSingleFigure(&element);
  return element;
}

void TMyPolyLine::SwapElementByteOrder(tb::Handle element) {
  TTool::SwapElementByteOrder(element);
  // The vertex count locates the table, so it is read only after the base class has swapped the
  // header and must then be in this machine's order.
  const std::int16_t n = VertexCountOf(element);
  const std::int32_t size = tb::GetHandleSize(element);
  if (n < 0 || size < PolylineRecordSize(n, 0)) return;
  std::uint8_t* p = reinterpret_cast<std::uint8_t*>(tb::Deref(element)) + FigureCountOffset(n);
  // The figure count is swapped before it is read for the same reason: it sets how many entries
  // follow.
  tb::SwapTwoBytesAt(p);
  std::int16_t m = 0;
  std::memcpy(&m, p, 2);
  const std::int32_t entries =
      std::clamp<std::int32_t>(m, 0, (size - PolylineRecordSize(n, 0)) / 4);
  // Each entry is two 16-bit numbers, so 3 entries need 6 swaps. The limit on entries keeps the
  // loop within the block.
  for (std::int32_t i = 0; i < 2 * entries; ++i) tb::SwapTwoBytesAt(p + 2 + 2 * i);
}

// Judges a record before its bytes are swapped, by swapping copies of the two counts and leaving
// the record unchanged. A foreign count of 3 reads as 768 and becomes 3 again. The size must match
// both counts exactly.
bool TMyPolyLine::StoredSizeFits(tb::Handle record, bool foreign) const {
  const ElementRecord* e = ElementHeader(record);
  if (!e) return false;
  std::uint16_t rawCount = static_cast<std::uint16_t>(e->pointCount);
  if (foreign) rawCount = tb::SwapTwoBytes(rawCount);
  const std::int16_t count = static_cast<std::int16_t>(rawCount);
  const std::int32_t size = tb::GetHandleSize(record);
  if (count < 0 || size < PolylineRecordSize(count, 0)) return false;
  std::uint16_t raw = 0;
  std::memcpy(&raw, tb::Deref(record) + FigureCountOffset(count), 2);
  if (foreign) raw = tb::SwapTwoBytes(raw);
  const std::int16_t m = static_cast<std::int16_t>(raw);
  return m >= 0 && size == PolylineRecordSize(count, m);
}

void TMyPolyLine::AfterReadElement(tb::Handle element, std::int16_t file) {
  TTool::AfterReadElement(element, file);
  const std::int16_t m = PolylineFigureCount(element);
  for (std::int16_t k = 1; k <= m; ++k) {
    FigureEntry* f = PolylineFigure(element, k);
    // This has to happen before IsValidElement is asked about the record, which would otherwise
    // refuse it. Other entries are left as read.
    if (f->first == 0) f->first = 1;
  }
}

void TMyPolyLine::ConvertToPolyline(tb::Handle* element) {
  // A record of vertices only (as the generic split into lines builds it)
  // gets its single figure; a whole polyline is its own polyline form.
  if (!element || !*element || ToolOfElement(*element) != this) return;
  const std::int16_t n = VertexCountOf(*element);
  // This size means the block ends right after its vertices: 164 bytes for 3 of them. A record
  // with a table is longer and keeps its figures.
  if (n >= 2 && tb::GetHandleSize(*element) == 110 + 18 * std::int32_t(n))
    MakeSingleFigure(element);
}

// ---- TMyPolyLine: measures, centre, intersections, text ----------------------------

void TMyPolyLine::MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                                 double& area, double& third) const {
  length = area = third = 0;
  const std::vector<FigureEntry> table = FigureTableCopy(element);
  double l = 0, a = 0;
  for (std::int16_t k = 1; k <= std::int16_t(table.size()); ++k) {
    if (wantLength) l += FigureLength(k, element, table.data());
    // Areas are added with their signs, so figures of opposite direction subtract: 100 and -20
    // give 80. The sign is dropped only from the total, never per figure.
    if (wantArea) a += FigureSignedArea(k, element, table.data());
  }
  if (wantLength) length = std::fabs(l);
  if (wantArea) area = std::fabs(a);
}

// The centre is the middle of the segment picked at the screen point, not of the whole element.
bool TMyPolyLine::GetCentre(tb::Handle element, tb::Point screen, double centre[2]) const {
  if (!layout) return false;
  PickRecord record;
  ClearPickRecord(record);
  InitPickFromMouse(record, *layout, screen);
  // The hit test changes only the pick record, never the tool.
  const_cast<TMyPolyLine*>(this)->HitTest(element, record);
  // The flag is tested instead of the return value because HitTest also answers true for a filled
  // interior, where no segment ends have been stored.
  if (!record.hitFlag) return false;
  centre[0] = (record.geometry[0] + record.geometry[2]) * 0.5;
  centre[1] = (record.geometry[1] + record.geometry[3]) * 0.5;
  return true;
}

std::int16_t TMyPolyLine::IntersectionClass(tb::Handle element) const {
  return VertexCountOf(element) == 2 ? kIntersectSegment : kIntersectStraightEdged;
}

namespace {

// Calls f(p, q) for every segment of every figure while it answers true.
template <class F>
void EachFigureSegment(tb::Handle element, F f) {
  const std::vector<FigureEntry> table = FigureTableCopy(element);
  for (const FigureEntry& fig : table) {
    for (std::int32_t j = fig.first; j < fig.last; ++j) {
      const Point2DRecord* a = ElementVertex(element, j);
      const Point2DRecord* b = ElementVertex(element, j + 1);
      // A false answer ends the whole walk, not just the current figure, which lets callers stop
      // once their results are full.
      if (!f(ToolPoint{a->first, a->second}, ToolPoint{b->first, b->second})) return;
    }
  }
}

}  // namespace

void TMyPolyLine::IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                                       IntersectionResult* results, std::int16_t& count) {
  // The count comes in as the room in results and goes out as the number written, so it is saved
  // before being reset.
  const std::int16_t capacity = count;
  count = 0;
  EachFigureSegment(element, [&](const ToolPoint& p, const ToolPoint& q) {
    // This test comes first so that a capacity of 0 writes nothing.
    if (count >= capacity) return false;
    RealPair out;
    double t = 0;
    if (IntersectSegments2D({a.v, a.h}, {b.v, b.h}, {p.v, p.h}, {q.v, q.h}, out, t)) {
      results[count++] = {out.first, out.second, t};
    }
    return count < capacity;
  });
}

void TMyPolyLine::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                   IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  const ElementRecord* e = ElementHeader(element);
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  // The scale is derived once from the element's bounding box, so the same value serves all
  // segments. The bounds must therefore be up to date.
  const double t = PrecisionScaleOfBox(box);
  EachFigureSegment(element, [&](const ToolPoint& p, const ToolPoint& q) {
    AppendSegmentArcResults(p, q, geometry, t, results, count, capacity);
    return count < capacity;
  });
}

void TMyPolyLine::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                         IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  const ElementRecord* e = ElementHeader(element);
  const double box[4] = {e->minV, e->minH, e->maxV, e->maxH};
  const double t = PrecisionScaleOfBox(box);
  EachFigureSegment(element, [&](const ToolPoint& p, const ToolPoint& q) {
    AppendSegmentQuadraticResults(p, q, geometry, t, results, count, capacity);
    return count < capacity;
  });
}

void TMyPolyLine::WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                                    std::int16_t last, std::int16_t flags) {
  if (!IsPolyline()) {
    TTool::WriteTextGeometry(stream, element, first, last, flags);
    return;
  }
  constexpr std::int16_t kFigureItem = 12;
  const std::vector<FigureEntry> table = FigureTableCopy(element);
  for (std::int16_t k = 1; k <= std::int16_t(table.size()); ++k) {
    const FigureEntry f = table[k - 1];
    // Each figure is announced by its number and vertex count: a second figure over vertices 5 to
    // 9 writes 2 and 5.
    WriteElementTextLine(stream, kFigureItem,
                         {std::to_string(k), std::to_string(f.last - f.first + 1)});
    EnterTextNesting();
    // The destructor closes the nesting level on every way out of the loop body, including an
    // exception from the base call.
    struct Leave {
      TTool& tool;
      ~Leave() { tool.LeaveTextNesting(); }
    } leave{*this};
    TTool::WriteTextGeometry(stream, element, f.first, f.last, flags);
  }
}

// ---- TMyPolyLine: own operations ---------------------------------------------------

void TMyPolyLine::AppendElementAsFigure(tb::Handle* element, tb::Handle* other) {
  // On success the other element is used up: its vertices are copied and its handle disposed of.
  // If this element belongs to another tool, the other one is left untouched.
  if (!element || !*element || !other || !*other) return;
  if (ToolOfElement(*element) != this) return;
  // Conversion can replace the record's tool, or clear the handle, which is why both are looked at
  // again below.
  if (TTool* otherTool = ToolOfElement(*other)) otherTool->ConvertToPolyline(other);
  if (!*other) return;
  const std::int16_t c = VertexCountOf(*other);
  // All vertices go over as one figure; any figure table the other element had is not carried
  // across.
  std::vector<Point2DRecord> vertices;
  for (std::int16_t i = 1; i <= c; ++i) vertices.push_back(*ElementVertex(*other, i));
  AppendPointsAsFigure(element, c, vertices.data());
  if (TTool* otherTool = ToolOfElement(*other)) {
    otherTool->DisposeElement(other);
  } else {
    tb::DisposeHandle(*other);
    *other = tb::kNoHandle;
  }
}

void TMyPolyLine::MakeSingleFigure(tb::Handle* element) {
  if (!element || !*element) return;
  const std::int16_t n = VertexCountOf(*element);
  ResizeOrFail(*element, PolylineRecordSize(n, 1));
  // Storing the id hands the record to this tool, which is how a line becomes a polyline. Any
  // earlier table is replaced, so vertices that ended one figure and began the next become joined.
  ElementHeader(*element)->tool = GetObjectId();
  StoreFigureTable(*element, n, {FigureEntry{1, n}});
}

bool TMyPolyLine::ForEachSegment(tb::Handle element, SegmentProc proc, void* userData) {
  bool result = false;
  const std::vector<FigureEntry> table = FigureTableCopy(element);
  for (std::int16_t k = 1; k <= std::int16_t(table.size()); ++k) {
    for (std::int16_t j = table[k - 1].first; j < table[k - 1].last; ++j) {
      std::int16_t figure = k;
      // The walk does not stop on the callback's answer; the last segment's answer is returned, or
      // false if there are none. The figure number is a copy, so a callback that changes it does
      // not disturb the loop.
      result = proc(j, ElementVertex(element, j), ElementVertex(element, j + 1), &figure, userData);
    }
  }
  return result;
}

void TMyPolyLine::SetFigureTable(tb::Handle* element, std::int16_t count, tb::Handle table) {
  if (count < 2) {
    MakeSingleFigure(element);
    return;
  }
  if (!table || tb::GetHandleSize(table) < 2 + 4 * count) tb::Failure(tb::kMemFullErr);
  const std::int16_t n = VertexCountOf(*element);
  ResizeOrFail(*element, PolylineRecordSize(n, count));
  // The table handle has the same layout as the record's tail, so count and entries are copied
  // together. The stored count comes from the handle's first two bytes and must agree with the
  // count argument. The handle stays with the caller.
  std::memcpy(tb::Deref(*element) + FigureCountOffset(n), tb::Deref(table), 2 + 4 * count);
}

// Makes the table on first use, sized by capacity, which is ignored on later calls. An index
// outside the block is returned with nothing written.
std::int16_t TMyPolyLine::AddFigureEntry(std::int16_t capacity, std::int16_t index,
                                         std::int16_t first, std::int16_t count,
                                         tb::Handle* table) {
  if (!*table) {
    *table = tb::NewHandleClear(2 + 4 * std::int32_t(capacity));
    if (!*table) tb::Failure(tb::kMemFullErr);
  }
  if (index < 1 || 2 + 4 * std::int32_t(index) > tb::GetHandleSize(*table)) return index;
  std::uint8_t* p = reinterpret_cast<std::uint8_t*>(tb::Deref(*table));
  // The index also becomes the stored count, so entries must be added in rising order. An entry
  // with first 5 and count 5 covers vertices 5 to 9.
  std::memcpy(p, &index, 2);
  const FigureEntry entry{first, static_cast<std::int16_t>(first + count - 1)};
  std::memcpy(p + 2 + 4 * (index - 1), &entry, 4);
  return index;
}

// Drops marked vertices by moving the others down within the record. The running total kept is
// shared by successive calls, so figures must be handled in order. If vertex 3 of figure 1 to 5 is
// marked, the figure becomes 1 to 4 and the next one starts at 5.
void TMyPolyLine::CompactFigure(std::int16_t k, tb::Handle element, FigureEntry* table,
                                std::int32_t& kept) {
  FigureEntry& f = table[k - 1];
  const Point2DRecord firstV = *ElementVertex(element, f.first);
  const Point2DRecord lastV = *ElementVertex(element, f.last);
  // Closure is judged before anything moves, since either end may be about to go.
  const bool closed = std::fabs(firstV.first - lastV.first) < 1e-7 &&
                      std::fabs(firstV.second - lastV.second) < 1e-7;
  std::int32_t unmarked = 0;
  for (std::int32_t i = f.first; i <= f.last; ++i) {
    if (ElementVertex(element, i)->flag == 0) ++unmarked;
  }
  if (unmarked < 2) {
    // Equal ends tell DeleteSelectedVertices to drop this figure. The total kept is not advanced,
    // so the next figure takes over its place.
    f.last = f.first;  // the figure collapses
    return;
  }
  const std::int32_t start = kept + 1;
  for (std::int32_t i = f.first; i <= f.last; ++i) {
    const Point2DRecord v = *ElementVertex(element, i);
    // The write position never passes the read position, so no vertex is overwritten before it has
    // been read.
    if (v.flag == 0) *ElementVertex(element, ++kept) = v;
  }
  const Point2DRecord a = *ElementVertex(element, start);
  const Point2DRecord b = *ElementVertex(element, kept);
  // If both ends of a closed figure 1 to 5 are marked, old vertices 2, 3 and 4 move to 1, 2 and 3,
  // and a copy of the new first one goes to 4.
  if (closed && (std::fabs(a.first - b.first) >= 1e-7 || std::fabs(a.second - b.second) >= 1e-7)) {
    // A closed figure stays closed: at least one vertex went, so the copy
    // lands on a place this figure already gave up.
    *ElementVertex(element, ++kept) = a;
  }
  f.first = static_cast<std::int16_t>(start);
  f.last = static_cast<std::int16_t>(kept);
}

void TMyPolyLine::AddFigurePoints(std::int16_t k, bool close, const FigureEntry* table,
                                  const PointVH* points) {
  const FigureEntry f = table[k - 1];
  // AddPointToList takes the horizontal coordinate first, the reverse of the order in the point.
  // With close set, the first point is added again at the end.
  for (std::int32_t i = f.first; i <= f.last; ++i) AddPointToList(points[i - 1].h, points[i - 1].v);
  if (close) AddPointToList(points[f.first - 1].h, points[f.first - 1].v);
}

void TMyPolyLine::HitTestFigure(std::int16_t k, tb::Handle element, PickRecord& record,
                                const FigureEntry* table, bool& hit) {
  const FigureEntry f = table[k - 1];
  const RealPair p{record.pickPoint[0], record.pickPoint[1]};
  for (std::int16_t j = f.first; j < f.last; ++j) {
    const RealPair a = Pair(*ElementVertex(element, j));
    const RealPair b = Pair(*ElementVertex(element, j + 1));
    // The search starts from the distance already in the record, so results carry over from one
    // figure to the next.
    double limit = record.pickDistance, position = 0;
    if (!PointNearSegment2D(p, a, b, limit, position)) continue;
    // The distance narrows: the nearest segment of all figures stays.
    hit = true;
    // The index is the segment's first vertex, counted over the whole record and not within the
    // figure.
    record.hitIndex = j;
    record.hitFlag = 1;
    record.hitGeometry = kHitSegment;
    record.geometry[0] = a.first;
    record.geometry[1] = a.second;
    record.geometry[2] = b.first;
    record.geometry[3] = b.second;
    record.geometry[8] = position;
    record.pickDistance = limit;
  }
}

void TMyPolyLine::AppendPointsAsFigure(tb::Handle* element, std::int16_t c,
                                       const Point2DRecord* vertices) {
  if (!element || !*element || c < 1) return;
  const std::int16_t n = VertexCountOf(*element);
  // The table is copied before the block grows, because the new vertices are written over its old
  // place. The vertices passed in must not lie inside this element's own block.
  std::vector<FigureEntry> table = FigureTableCopy(*element);
  ResizeOrFail(*element, PolylineRecordSize(n + c, std::int32_t(table.size()) + 1));
  for (std::int16_t i = 1; i <= c; ++i) *ElementVertex(*element, n + i) = vertices[i - 1];
  // Four existing vertices and three new ones give the new figure the range 5 to 7.
  table.push_back(FigureEntry{static_cast<std::int16_t>(n + 1), static_cast<std::int16_t>(n + c)});
  ElementHeader(*element)->pointCount = static_cast<std::int16_t>(n + c);
  StoreFigureTable(*element, n + c, table);
  ComputeElementBounds(*element);
}

bool TMyPolyLine::DeleteSelectedVertices(tb::Handle* element, BeforeChangeProc before,
                                         void* userData) {
  if (!element || !*element) return false;
  // The callback runs before any change, so it sees the element as it was.
  Before(before, *element, userData);
  std::vector<FigureEntry> table = FigureTableCopy(*element);
  const bool hadFigures = !table.empty();
  std::int32_t kept = 0;
  for (std::int16_t k = 1; k <= std::int16_t(table.size()); ++k) {
    CompactFigure(k, *element, table.data(), kept);
  }
  std::vector<FigureEntry> left;
  for (const FigureEntry& f : table) {
    if (f.first != f.last) left.push_back(f);
  }
  if (left.empty()) {
    // When no figure survives, the element itself goes, so callers must not go on using the old
    // handle.
    DisposeElement(element);
    return hadFigures;
  }
  ElementHeader(*element)->pointCount = static_cast<std::int16_t>(kept);
  // The table is written behind the remaining vertices before the block shrinks; shrinking first
  // could cut off vertices or leave no room in the right place.
  StoreFigureTable(*element, kept, left);
  ResizeOrFail(*element, PolylineRecordSize(kept, std::int32_t(left.size())));
  SetSelected(*element, 1);
  ComputeElementBounds(*element);
  return hadFigures;
}

// One open figure is enough for true. Ends are compared exactly, and a record without figures
// gives false.
bool TMyPolyLine::HasOpenFigure(tb::Handle element) const {
  const std::vector<FigureEntry> table = FigureTableCopy(element);
  for (const FigureEntry& f : table) {
    if (!SameVertex(*ElementVertex(element, f.first), *ElementVertex(element, f.last))) return true;
  }
  return false;
}

double TMyPolyLine::FigureLength(std::int16_t k, tb::Handle element,
                                 const FigureEntry* table) const {
  const FigureEntry f = table[k - 1];
  double sum = 0;
  // Only stored segments count: a figure whose first vertex is not repeated gets no closing
  // length.
  for (std::int32_t j = f.first; j < f.last; ++j) {
    const Point2DRecord* a = ElementVertex(element, j);
    const Point2DRecord* b = ElementVertex(element, j + 1);
    sum += std::hypot(b->first - a->first, b->second - a->second);
  }
  return sum;
}

// ---- TSipleLine -----------------------------------------------------------------------

void TSipleLine::InitDefaults() {
  // The polyline defaults come first, so the capacity of 2 replaces the 1024 set there.
  TMyPolyLine::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 3;
  extraCount = 0;
  suspendable = 1;
  noSnapping = 0;
  handleStyle = 3;
}

void TSipleLine::DrawElement(tb::Handle element) {
  // The base tool is called directly, because the polyline version would draw the element and
  // insist on a figure table.
  TTool::DrawElement(element);  // the drawn-elements log
  const ElementRecord* e = ElementHeader(element);
  if (!e || !drawingContext || !layout || e->pointCount < 2) return;
  std::int16_t fill = e->fillPattern;
  tb::RGBColor penColour = e->penColour, fillColour = e->fillColour;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  const PenRecord pen = e->pen;
  const RealPair a = layout->LayOutWorldToScreenPointF(Pair(*ElementVertex(element, 1)));
  const RealPair b = layout->LayOutWorldToScreenPointF(Pair(*ElementVertex(element, 2)));
  tb::RGBForeColor(&penColour);
  drawingContext->ApplyPenRecord(pen);
  // Only the first two vertices are drawn. The call takes horizontal before vertical, so each pair
  // is passed in reverse.
  drawingContext->DrawSegmentWithHeads(a.second, a.first, b.second, b.first);
}

void TSipleLine::ConvertToPolyline(tb::Handle* element) {
  if (!element || !*element || !toolHandler) return;
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->ToolOfKind(2));
  if (!polyline) return;
  // The polyline tool does the work, so the record gets that tool's id as well as a figure table.
  // If that tool is not available, the element stays a line.
  polyline->MakeSingleFigure(element);
}
