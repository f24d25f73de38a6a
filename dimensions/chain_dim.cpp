/*
 * Turns a row of measured points into dimension lines, extension lines and texts, and draws,
 * hit-tests and byte-swaps the result. ComputeElementBounds does the deriving: it refreshes the
 * world sizes, sorts the points, rebuilds A and B, then lays out the texts and stores the bounds.
 * DrawElement, HitTest and the point queries take their lines from GetSegmentDimensionLine and
 * GetExtensionLine, which read that stored state, so bounds must be recomputed after a change and
 * before those run. The accessors locate the parts of the record through the header's point count,
 * so ChainDimRecordFits has to hold first.
 */
#include "dimensions/chain_dim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/byte_flips.h"
#include "core/plane_geometry.h"
#include "core/real_rects.h"
#include "document/object_draw_colours.h"
#include "document/pick_record.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/text/byte_order.h"

namespace {

// With size 1 = 0.5 and a text height of 2, stacked baseline dimensions lie 2 x 0.5 + 2 = 3 world
// units apart.
constexpr double kBaselineStepFactor = 2.0;
constexpr double kTextDrawThreshold = 0.5;  // pixels
constexpr double kTextPointSizeFactor = 2.0;

RealPair Add(RealPair a, RealPair b) { return {a.first + b.first, a.second + b.second}; }
RealPair Sub(RealPair a, RealPair b) { return {a.first - b.first, a.second - b.second}; }
RealPair Mul(double k, RealPair a) { return {k * a.first, k * a.second}; }
double Dot(RealPair a, RealPair b) { return a.first * b.first + a.second * b.second; }
double Norm(RealPair a) { return std::hypot(a.first, a.second); }
RealPair Pt(const DimPoint& p) { return {p.x, p.y}; }
void Put(DimPoint& p, RealPair v) {
  p.x = v.first;
  p.y = v.second;
}

// A missing header counts as no vertices, which lets MeasuredPointCount answer 0 for it.
std::int32_t VertexTotal(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  return e ? e->pointCount : 0;
}

// The foot of p on the line through A and B (p itself when A = B).
RealPair Foot(const ChainDimData& data, RealPair p) {
  const RealPair a = Pt(data.a), b = Pt(data.b);
  // Coincident ends give no direction to project on; handing p back keeps the result finite.
  if (a == b) return p;
  RealPair foot;
  ProjectPointOntoLine2D(a, b, p, foot, nullptr);
  return foot;
}

// The baseline step: s x N with s = 2 x size 1 + text height (world) in
// mode 2, zero in mode 1.
RealPair BaselineStep(const ChainDimData& data) {
  // With a zero step the level arithmetic of the callers drops out, so chained and baseline
  // dimensions share the same formulas.
  if (data.mode != 2) return {0, 0};
  RealPair n;
  DimensionLineNormal(data, n);
  const double s = kBaselineStepFactor * data.sizeWorld1 + data.textHeightWorld;
  return Mul(s, n);
}

// The unit vector L0 -> L1, or zero when they coincide.
RealPair SortDirection(tb::Handle element, std::int32_t m) {
  // L0 and L1 are the last two vertices. With m = 3 the vertices 0 to 2 are measured points, 3 and
  // 4 text points, 5 is L0 and 6 is L1.
  const RealPair l0 = ChainVertex(element, 2 * m - 1), l1 = ChainVertex(element, 2 * m);
  const RealPair d = Sub(l1, l0);
  const double len = Norm(d);
  return len > 0 ? Mul(1.0 / len, d) : RealPair{0, 0};
}

void Extend(RealRect& r, RealPair p) { ExtendRealRectByPoint(p.second, p.first, r); }

}  // namespace

// ---- Record access
// -------------------------------------------------------------------------------

bool ChainDimRecordFits(tb::Handle element) {
  // The exact size must match, not just a minimum: 7 vertices (m = 3) need 302 + 126 + 390 = 818
  // bytes. One vertex also passes and means m = 0, so callers that need a measured point test m
  // themselves.
  const ElementRecord* e = ElementHeader(element);
  return e && e->pointCount >= 1 &&
         tb::GetHandleSize(element) == ChainDimElementSize(e->pointCount);
}

// The pointer leads into the handle's block and holds only while that block stays put; fetch it
// again after a call that may move or resize it.
ChainDimData* GetDimensionElementData(tb::Handle element) {
  return reinterpret_cast<ChainDimData*>(tb::Deref(element) + kElementRecordSize +
                                         kElementVertexSize * VertexTotal(element));
}

// i counts from 1, and 302 is the header plus ChainDimData. With 7 vertices segment 2 starts at
// 302 + 126 + 130 = 558.
ChainDimSegment* GetDimensionSegment(tb::Handle element, std::int32_t i) {
  return reinterpret_cast<ChainDimSegment*>(
      tb::Deref(element) + 302 + kElementVertexSize * VertexTotal(element) + 130 * (i - 1));
}

// Inverts n = 2m + 1. Integer division truncates towards zero, so a total of 0 gives (0 - 1) / 2 =
// 0 and not a negative count.
std::int16_t MeasuredPointCount(tb::Handle element) {
  return static_cast<std::int16_t>((VertexTotal(element) - 1) / 2);
}

// k counts from 0 while ElementVertex counts from 1, hence the k + 1.
RealPair ChainVertex(tb::Handle element, std::int32_t k) {
  const Point2DRecord* v = ElementVertex(element, k + 1);
  return {v->first, v->second};
}

// Writes the coordinates and leaves the vertex flag alone, so a marked vertex stays marked when it
// is moved.
void SetChainVertex(tb::Handle element, std::int32_t k, const RealPair& p) {
  Point2DRecord* v = ElementVertex(element, k + 1);
  v->first = p.first;
  v->second = p.second;
}

// i runs from 1 to m - 1. With m = 3 the texts sit at vertices 3 and 4, directly before L0.
RealPair GetSegmentTextPoint(tb::Handle element, std::int32_t i) {
  return ChainVertex(element, MeasuredPointCount(element) - 1 + i);
}

// ---- Geometry
// -------------------------------------------------------------------------------------

void RescaleDimensionSizes(const TDimmTool& tool, tb::Handle element) {
  // World sizes are always derived from the paper sizes, so repeated calls do not accumulate:
  // 0.003 on paper at scale 100 gives 0.3 each time. Without a layout the scale is 1.
  ChainDimData& d = *GetDimensionElementData(element);
  const double scale = tool.layout ? tool.layout->drawingScale : 1.0;
  const auto world = [scale](float paper) { return static_cast<float>(paper * scale); };
  d.intervalWorld = world(d.intervalPaper);
  d.textHeightWorld = world(d.textHeightPaper);
  d.sizeWorld1 = world(d.sizePaper1);
  d.sizeWorld2 = world(d.sizePaper2);
  d.sizeWorld3 = world(d.sizePaper3);
  d.sizeWorld4 = world(d.sizePaper4);
  d.sizeWorld5 = world(d.sizePaper5);
}

// The direction runs from A to B. A lies beyond L1 and B beyond L0, so it points against the L0 ->
// L1 order in which the measured points are sorted.
bool DimensionLineDirection(const ChainDimData& data, RealPair& d) {
  const RealPair diff = Sub(Pt(data.b), Pt(data.a));
  const double len = Norm(diff);
  d = len > 0 ? Mul(1.0 / len, diff) : RealPair{0, 0};
  return len > 0;
}

bool DimensionLineNormal(const ChainDimData& data, RealPair& n) {
  const double len = Norm(Sub(Pt(data.b), Pt(data.a)));
  // Written as a negated comparison so that a length that is not a number also ends here instead
  // of reaching the division.
  if (!(len > 0)) {
    n = {0, 0};
    return false;
  }
  // The direction A -> B turned by a quarter: A = (0, 0) and B = (4, 0) give N = (0, 1). Swapping
  // A and B flips N, and with it the side on which baseline dimensions stack.
  n = {(data.a.y - data.b.y) / len, (data.b.x - data.a.x) / len};
  return true;
}

void ProjectOntoDimensionLine(const ChainDimData& data, std::int32_t level, RealPair& p,
                              RealPair& q) {
  // Level 1 lies on the base line itself and level 3 two steps away. Both points get the same
  // shift, so the measured length does not depend on the level.
  const RealPair shift = Mul(level - 1, BaselineStep(data));
  p = Add(Foot(data, p), shift);
  q = Add(Foot(data, q), shift);
}

// On entry start is the measured point; on return it is where the drawn line begins. With A = (0,
// 0), B = (10, 0), the point (4, -5), size 5 = 1, size 2 = 2 and neither special style, the foot
// is (4, 0), start becomes (4, -4) and end (4, 2).
void ExtensionLineEnds(const ChainDimData& data, std::int32_t level, RealPair& start,
                       RealPair& end) {
  RealPair n;
  DimensionLineNormal(data, n);
  const RealPair f = Foot(data, start);
  const double h = Norm(Sub(f, start));
  const double a[2] = {data.a.x, data.a.y}, b[2] = {data.b.x, data.b.y};
  const double t = PrecisionScaleOfSegment(a, b);
  RealPair v = n;
  // Style 1 follows the side the point is on. A point closer to the line than the precision t has
  // no reliable direction and keeps N.
  if (h > t && data.extensionStyle == 1) v = Mul(1.0 / h, Sub(f, start));
  if (data.extensionStyle == 2) {
    // The fixed length is measured back from the foot. A point nearer than size 4 keeps its own
    // position as the start.
    if (h >= data.sizeWorld4) start = Sub(f, Mul(data.sizeWorld4, n));
  } else if (h > data.sizeWorld5) {
    // Leaves a gap of size 5 beside the measured point. A point no further away than the gap
    // starts at the foot instead, so the start cannot overshoot the line.
    start = Add(start, Mul(data.sizeWorld5, v));
  } else {
    start = f;
  }
  // Extension line i has to reach dimension i - 1, which ProjectOntoDimensionLine shifts by i - 2
  // steps; hence level - 2 here against level - 1 there.
  end = Add(Add(f, Mul(data.sizeWorld2, v)), Mul(level - 2, BaselineStep(data)));
}

void GetSegmentDimensionLine(tb::Handle element, std::int32_t i, RealPair& p, RealPair& q) {
  const ChainDimData& data = *GetDimensionElementData(element);
  const std::int32_t m = MeasuredPointCount(element);
  const double o = data.sizeWorld3;
  RealPair d;
  DimensionLineDirection(data, d);
  // The overshoots start at the foot of the outermost point and lead away from the row. With L0 =
  // (0, 0), L1 = (10, 0) and size 3 = 2, B is (-2, 0) and d is (-1, 0), so from a first point at 0
  // the piece runs to -2.
  if (i <= 0) {
    p = Foot(data, ChainVertex(element, 0));
    q = Add(p, Mul(o, d));
    return;
  }
  if (i >= m) {
    p = Foot(data, ChainVertex(element, m - 1));
    q = Sub(p, Mul(o, d));
    return;
  }
  // In baseline mode each piece starts at the first measured point, and its index serves as its
  // stacking level.
  p = ChainVertex(element, data.mode == 2 ? 0 : i - 1);
  q = ChainVertex(element, i);
  ProjectOntoDimensionLine(data, i, p, q);
}

void GetExtensionLine(tb::Handle element, std::int32_t i, RealPair& start, RealPair& end) {
  const ChainDimData& data = *GetDimensionElementData(element);
  const std::int32_t m = MeasuredPointCount(element);
  // The origin's extension line must reach the outermost of the stacked dimensions, so it takes
  // the level of the last point.
  const std::int32_t level = data.mode == 2 && i == 1 ? m : i;
  start = ChainVertex(element, i - 1);
  ExtensionLineEnds(data, level, start, end);
}

// Orders by the distance along L0 -> L1. It uses L0 and L1 rather than A and B, so it can run
// before those are rebuilt. When L0 = L1 the keys are all 0, which counts as sorted, and the
// stored order stays.
void SortMeasuredPoints(tb::Handle element) {
  const std::int32_t m = MeasuredPointCount(element);
  if (m < 2) return;
  const RealPair u = SortDirection(element, m);
  const RealPair l0 = ChainVertex(element, 2 * m - 1);
  // The keys and vertex copies live in a polygon buffer of the drawing
  // context when one is free, so nothing is allocated per call; the
  // points are already in order in the common case and nothing moves.
  const std::size_t need = std::size_t(m) * (sizeof(double) + sizeof(Point2DRecord));
  PolygonBufferScope scratch(PolygonBufferScope::kOptional);
  std::vector<std::uint8_t> own;
  std::uint8_t* space = scratch.get();
  // The shared buffer may be unavailable or too small for this many points; the vector then
  // supplies the space and must live until the copy back.
  if (!space || std::size_t(PolygonBufferSize(space)) < need) {
    own.resize(need);
    space = own.data();
  }
  auto* keys = reinterpret_cast<double*>(space);
  auto* copies = reinterpret_cast<Point2DRecord*>(space + std::size_t(m) * sizeof(double));
  bool sorted = true;
  for (std::int32_t k = 0; k < m; ++k) {
    // The whole vertex record is copied, so its flag travels with the point. Text points and
    // segment records are not reordered.
    copies[k] = *ElementVertex(element, k + 1);
    keys[k] = Dot(Sub({copies[k].first, copies[k].second}, l0), u);
    if (k > 0 && keys[k - 1] > keys[k]) sorted = false;
  }
  if (sorted) return;
  // An insertion sort: stable, so points at the same position along the
  // line keep their order.
  for (std::int32_t i = 1; i < m; ++i) {
    // For the keys 0, 7, 3 the entry 3 is lifted out, 7 moves up one place and 3 drops into the
    // gap, giving 0, 3, 7.
    const double key = keys[i];
    const Point2DRecord copy = copies[i];
    std::int32_t j = i - 1;
    for (; j >= 0 && keys[j] > key; --j) {
      keys[j + 1] = keys[j];
      copies[j + 1] = copies[j];
    }
    keys[j + 1] = key;
    copies[j + 1] = copy;
  }
  for (std::int32_t k = 0; k < m; ++k) *ElementVertex(element, k + 1) = copies[k];
}

void LayOutSegmentTexts(TMultiDimTool& tool, tb::Handle element, RealRect& bounds) {
  const std::int32_t m = MeasuredPointCount(element);
  const auto marked = [&](std::int32_t k) { return ElementVertex(element, k + 1)->flag != 0; };
  // A mark on L0 or L1 moves the whole dimension line, so it affects the placement of all the
  // texts.
  const bool ends = marked(2 * m) || marked(2 * m - 1);
  const bool relayout = tool.toolHandler && tool.toolHandler->rescaleSwitch;
  for (std::int32_t i = 1; i <= m - 1; ++i) {
    RealPair p, q;
    GetSegmentDimensionLine(element, i, p, q);
    ChainDimData& data = *GetDimensionElementData(element);
    ChainDimSegment& seg = *GetDimensionSegment(element, i);
    // A text depends on the two points its dimension spans: the origin and point i in baseline
    // mode, the neighbours i - 1 and i in a chain.
    const bool own = data.mode == 2 ? marked(0) || marked(i) : marked(i - 1) || marked(i);
    // Otherwise the stored text point goes into the layout as it is, which keeps a text where the
    // user left it.
    const bool reposition = (tool.transientFlag && (ends || own)) || relayout;
    DimensionTextLayout d;
    d.value = Norm(Sub(q, p));
    d.unitSystem = std::int32_t{data.unitSystem};
    d.textOffset = data.sizeWorld1;
    d.textSize = data.textHeightWorld;
    d.font = data.textFont;
    d.face = data.textFace;
    d.justification = data.justification;
    d.tolerancesShown = data.tolerancesShown;
    d.showUnitNames = data.showUnitNames;
    d.precision = data.precision;
    d.plusTolerance = data.plusTolerance;
    d.minusTolerance = data.minusTolerance;
    d.automaticPlacement = reposition ? 1 : 0;
    d.firstPoint = p;
    d.secondPoint = q;
    d.prefix = data.prefix;
    d.suffix = data.suffix;
    d.anchor = GetSegmentTextPoint(element, i);
    // Fixed wording is handed to the layout as input, and the test further down keeps the layout
    // from overwriting it. The other texts are replaced by what the layout produces.
    if (seg.textFixed == 1) std::memcpy(d.text.bytes, seg.text, 32);
    LayOutDimensionText(tool.layout, d);
    // The layout may have run text measuring: the record is read afresh.
    ChainDimData& after = *GetDimensionElementData(element);
    ChainDimSegment& out = *GetDimensionSegment(element, i);
    // The record has one angle for all its texts, so the value from the last segment is the one
    // that remains.
    after.textAngle = d.angle;
    if (out.textFixed != 1) std::memcpy(out.text, d.text.bytes, 32);
    SetChainVertex(element, m - 1 + i, d.anchor);
    Put(out.plusPosition, d.upperTolerance);
    Put(out.minusPosition, d.lowerTolerance);
    for (int k = 0; k < 4; ++k) {
      Put(out.box[k], d.box[k]);
      Extend(bounds, d.box[k]);
    }
  }
  // The request to reposition is used up here; the next bounds computation leaves the texts in
  // place unless it is raised again.
  tool.transientFlag = 0;
}

// ---- The element kind
// ------------------------------------------------------------------------------

void TMultiDimTool::InitElementStyle(tb::Handle element) {
  TDimmTool::InitElementStyle(element);
  ElementRecord* e = ElementHeader(element);
  if (!e) return;
  // Runs after the base class so that these values win. A fill above 0 makes DrawElement paint the
  // box behind each text.
  e->fillPattern = 2;
  e->pen.startHead = settings.startHead;
  e->pen.endHead = settings.endHead;
}

// Answers the measured points, not the stored vertices: a record of 7 vertices answers 3.
std::int16_t TMultiDimTool::VertexCount(tb::Handle element) const {
  return MeasuredPointCount(element);
}

bool TMultiDimTool::IsValidElement(tb::Handle element) const { return ChainDimRecordFits(element); }

bool TMultiDimTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  // The count may still be in the other byte order. It is converted as a value, so the record
  // stays untouched while its size is judged.
  const std::int16_t count = StoredPointCount(e->pointCount, foreign);
  return count >= 1 && tb::GetHandleSize(element) == ChainDimElementSize(count);
}

// The order matters: the sizes feed the overshoot of A and B, and A and B carry the lines and
// texts that follow. A record without measured points gets its sizes refreshed but keeps its old
// bounds.
void TMultiDimTool::ComputeElementBounds(tb::Handle element) {
  if (!ChainDimRecordFits(element)) return;
  const std::int32_t m = MeasuredPointCount(element);
  RescaleDimensionSizes(*this, element);
  if (m < 1) return;
  SortMeasuredPoints(element);
  {
    ChainDimData& data = *GetDimensionElementData(element);
    const RealPair u = SortDirection(element, m);
    const double o = data.sizeWorld3;
    // With L0 = (0, 0), L1 = (10, 0) and size 3 = 2, A becomes (12, 0) and B (-2, 0). When L0 = L1
    // the direction is zero and A and B coincide.
    Put(data.a, Add(ChainVertex(element, 2 * m), Mul(o, u)));
    Put(data.b, Sub(ChainVertex(element, 2 * m - 1), Mul(o, u)));
  }
  const RealPair l0 = ChainVertex(element, 2 * m - 1), l1 = ChainVertex(element, 2 * m);
  // Starting from L0 and L1 rather than from a zero rectangle keeps the origin of the drawing out
  // of the bounds.
  RealRect r{std::min(l0.first, l1.first), std::min(l0.second, l1.second),
             std::max(l0.first, l1.first), std::max(l0.second, l1.second)};
  for (std::int32_t i = 1; i <= m; ++i) {
    RealPair s, e;
    GetExtensionLine(element, i, s, e);
    Extend(r, s);
    Extend(r, e);
    // The extension line may begin at a gap from its point, so the point is added separately.
    Extend(r, ChainVertex(element, i - 1));
  }
  {
    const ChainDimData& data = *GetDimensionElementData(element);
    Extend(r, Pt(data.a));
    Extend(r, Pt(data.b));
  }
  LayOutSegmentTexts(*this, element, r);
  // The header is fetched only now because the text layout may have moved the block.
  ElementRecord& h = *ElementHeader(element);
  h.minV = r.minFirst;
  h.minH = r.minSecond;
  h.maxV = r.maxFirst;
  h.maxH = r.maxSecond;
  // Grown by the reach of the heads at the drawing's scale.
  AddHeadMarginToBounds(element);
}

// Answers in a the distance between the outer ends of the first and last extension lines; b and c
// stay 0. In baseline mode both lines use level m, so the stacking cancels out.
void TMultiDimTool::GetExtentPoints(tb::Handle element, double& a, double& b, double& c) const {
  a = b = c = 0;
  if (!ChainDimRecordFits(element)) return;
  const std::int32_t m = MeasuredPointCount(element);
  if (m < 1) return;
  RealPair s1, e1, sm, em;
  GetExtensionLine(element, 1, s1, e1);
  GetExtensionLine(element, m, sm, em);
  a = Norm(Sub(em, e1));
}

// Extension lines are tried before dimension lines, so where both are within reach the extension
// line is reported. The record is written only on a hit.
bool TMultiDimTool::HitTest(tb::Handle element, PickRecord& record) {
  if (!ChainDimRecordFits(element)) return false;
  const std::int32_t m = MeasuredPointCount(element);
  const RealPair pick{record.pickPoint[0], record.pickPoint[1]};
  const auto test = [&](RealPair p, RealPair q) {
    RealRect span{std::min(p.first, q.first), std::min(p.second, q.second),
                  std::max(p.first, q.first), std::max(p.second, q.second)};
    if (!RealRectsOverlap(record.pickRect, span)) return false;
    const RealPair d = Sub(q, p);
    const double len = Norm(d);
    if (!(len > 0)) return false;
    // t is the position along the piece, 0 at p and 1 at q. For p = (0, 0), q = (10, 0) and a pick
    // at (4, 0.5), t is 0.4 and the distance 0.5.
    const double t = Dot(Sub(pick, p), d) / (len * len);
    if (t < 0 || t > 1) return false;
    const double dist =
        std::fabs((pick.first - p.first) * d.second - (pick.second - p.second) * d.first) / len;
    if (dist > record.pickDistance) return false;
    record.hitFlag = 1;
    record.hitGeometry = kHitSegment;
    record.geometry[0] = p.first;
    record.geometry[1] = p.second;
    record.geometry[2] = q.first;
    record.geometry[3] = q.second;
    return true;
  };
  for (std::int32_t i = 1; i <= m; ++i) {
    RealPair s, e;
    GetExtensionLine(element, i, s, e);
    if (test(s, e)) return true;
  }
  for (std::int32_t i = 1; i <= m - 1; ++i) {
    RealPair p, q;
    GetSegmentDimensionLine(element, i, p, q);
    if (test(p, q)) return true;
  }
  return false;
}

void TMultiDimTool::SwapElementByteOrder(tb::Handle element) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return;
  // The parts are found with the count in this machine's order: the
  // swapped one when a record of the other order is read, the one before
  // the swap when a record is turned into the other order. A count that
  // fits neither leaves everything after the header alone.
  const std::int16_t before = e->pointCount;
  FlipSpaceHeader(tb::Deref(element));
  e = ElementHeader(element);
  const std::int16_t after = e->pointCount;
  // The exact size tells the two orders apart: in an 818-byte record the count 7 fits, while its
  // swapped reading 1792 does not.
  if (!ChainDimRecordFits(element)) {
    e->pointCount = before;
    if (!ChainDimRecordFits(element)) {
      e->pointCount = after;
      return;
    }
  }
  const std::int32_t n = ElementHeader(element)->pointCount;
  for (std::int32_t k = 1; k <= n; ++k) {
    Point2DRecord* v = ElementVertex(element, k);
    tb::ReverseEightBytesAt(&v->first);
    tb::ReverseEightBytesAt(&v->second);
  }
  ChainDimData& d = *GetDimensionElementData(element);
  auto* bytes = reinterpret_cast<std::uint8_t*>(&d);
  // The text angle and the fourteen sizes.
  tb::ReverseFourBytesAt(bytes);
  for (int k = 0; k < 14; ++k) tb::ReverseFourBytesAt(bytes + 8 + 4 * k);
  for (std::int16_t* f : {&d.mode, &d.extensionStyle, &d.textFont, &d.justification})
    tb::SwapTwoBytesAt(f);
  tb::ReverseFourBytesAt(&d.unitSystem);
  // These are the coordinates of A and B and the two tolerances. They are reached by byte offset
  // because the 2-byte packing puts 110 and 118 off the natural alignment of a double.
  for (int offset : {64, 72, 80, 88, 110, 118}) tb::ReverseEightBytesAt(bytes + offset);
  const std::int32_t m = MeasuredPointCount(element);
  // Runs to m, not m - 1, so that the last, carried record is converted as well.
  for (std::int32_t i = 1; i <= m; ++i) {
    ChainDimSegment& s = *GetDimensionSegment(element, i);
    auto* record = reinterpret_cast<std::uint8_t*>(&s);
    // The four corners, then the two tolerance positions.
    for (int k = 0; k < 8; ++k) tb::ReverseEightBytesAt(record + 32 + 8 * k);
    for (int k = 0; k < 4; ++k) tb::ReverseEightBytesAt(record + 98 + 8 * k);
  }
  // Put back last, since the accessors above needed the count in this machine's order. The header
  // then has one byte order throughout.
  ElementHeader(element)->pointCount = after;
}

// The index is not clamped: 0 and m answer the overshoot pieces.
bool TMultiDimTool::GetDimensionPoints(std::int16_t i, tb::Handle element, RealPair& first,
                                       RealPair& second) const {
  if (!ChainDimRecordFits(element)) return false;
  GetSegmentDimensionLine(element, i, first, second);
  return true;
}

void TMultiDimTool::GetTextReferencePoints(tb::Handle element, std::int16_t i,
                                           RealPair out[4]) const {
  const std::int32_t m = MeasuredPointCount(element);
  // Fewer than two points have no segment, and the clamp below would get an upper limit under its
  // lower one; the base class answers instead.
  if (!ChainDimRecordFits(element) || m < 2) {
    TDimmTool::GetTextReferencePoints(element, i, out);
    return;
  }
  const std::int32_t k = std::clamp<std::int32_t>(i, 1, m - 1);
  const ChainDimSegment& s = *GetDimensionSegment(element, k);
  for (int c = 0; c < 4; ++c) out[c] = Pt(s.box[c]);
}

// ---- Drawing
// --------------------------------------------------------------------------------------

void TMultiDimTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  if (!ChainDimRecordFits(element) || !drawingContext || !layout) return;
  const std::int32_t m = MeasuredPointCount(element);
  if (m < 1) return;
  TVQuickDraw& qd = *drawingContext;
  const ElementRecord& h = *ElementHeader(element);
  // Local copies, so GetObjectDrawColours can substitute other values without changing the
  // element.
  std::int16_t fill = h.fillPattern;
  tb::RGBColor penColour = h.penColour, fillColour = h.fillColour;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  tb::PenSize(1, 1);
  tb::PenNormal();
  tb::RGBForeColor(&penColour);
  qd.ApplyPenRecord(h.pen);
  // The pen record carries heads of its own. They are switched off here and passed piece by piece,
  // so extension lines and overshoots stay plain.
  qd.SetLineHeads(0, 0);
  const std::int16_t startHead = h.pen.startHead, endHead = h.pen.endHead;
  const auto screen = [&](RealPair p) { return layout->LayOutWorldToScreenPointF(p); };
  const auto segment = [&](RealPair p, RealPair q, std::int16_t a, std::int16_t b) {
    // A piece of no length (a degenerate record) has no direction.
    if (p == q) return;
    qd.SetLineHeads(a, b);
    const RealPair sp = screen(p), sq = screen(q);
    qd.DrawSegmentWithHeads(sp.second, sp.first, sq.second, sq.first);
  };
  // A copy rather than a reference into the handle, so the values hold even if a drawing call
  // moves the block.
  const ChainDimData data = *GetDimensionElementData(element);
  // Which overshoots are drawn follows the tool's mode, while the shared geometry functions follow
  // the mode in the record.
  const std::int16_t mode = dimensionMode;
  // Dimension lines.
  if (data.arrowsOutside != 0 && m == 2) {
    RealPair p, q;
    GetSegmentDimensionLine(element, 0, p, q);
    segment(p, q, startHead, 0);
    GetSegmentDimensionLine(element, m, p, q);
    segment(p, q, endHead, 0);
  } else {
    RealPair p, q;
    if (mode == 1) {
      GetSegmentDimensionLine(element, 0, p, q);
      segment(p, q, 0, 0);
    }
    for (std::int32_t i = 1; i <= m - 1; ++i) {
      GetSegmentDimensionLine(element, i, p, q);
      if (mode == 2) {
        const RealPair d = Sub(q, p);
        const double len = Norm(d);
        if (len > 0) {
          // Stacked dimensions share no line, so each gets overshoots at both ends. For a length
          // of 10 and size 3 = 2 the factor is 0.2 and w is 2 long.
          const RealPair w = Mul(data.sizeWorld3 / len, d);
          segment(Sub(p, w), p, 0, 0);
          segment(q, Add(q, w), 0, 0);
        }
      }
      segment(p, q, startHead, endHead);
    }
    if (mode == 1) {
      GetSegmentDimensionLine(element, m, p, q);
      segment(p, q, 0, 0);
    }
  }
  // Extension lines, each followed by the text of the segment before it.
  qd.SetLineHeads(0, 0);
  const double onScreen = layout->LayOutWorldToScreenLengthF(data.textHeightWorld);
  for (std::int32_t i = 1; i <= m; ++i) {
    RealPair s, e;
    GetExtensionLine(element, i, s, e);
    segment(s, e, 0, 0);
    if (i < 2) continue;
    const ChainDimSegment seg = *GetDimensionSegment(element, i - 1);
    // Painted after the dimension lines and before the text, so the box covers the line behind the
    // wording.
    if (fill > 0 && qd.fillsEnabled) {
      PointListScope box;
      // The fifth point repeats the first through k % 4 and closes the outline.
      for (int k = 0; k < 5; ++k) {
        const RealPair c = screen(Pt(seg.box[k % 4]));
        AddPointToList(c.second, c.first);
      }
      ComputeBounds(box.get());
      tb::RGBForeColor(&fillColour);
      qd.FillPath(box.get(), nullptr, fill);
      // The text and the next extension line are drawn in the pen colour, so it has to be restored
      // after the fill.
      tb::RGBForeColor(&penColour);
    }
    // Text at half a pixel or less is skipped, though its box has already been painted.
    if (!(onScreen > kTextDrawThreshold)) continue;
    tb::TextFont(data.textFont);
    tb::TextFace(data.textFace);
    // A height of 6 pixels asks for size 12. The limit is applied before the cast because a larger
    // value would not fit 16 bits at high zoom.
    tb::TextSize(static_cast<std::int16_t>(std::min(onScreen * kTextPointSizeFactor, 32767.0)));
    const RealPair t = screen(GetSegmentTextPoint(element, i - 1));
    // The first byte of the text is its length, which is passed as the number of characters.
    qd.DrawRotatedText(t.second, t.first, data.textAngle, seg.text, 1, 2, 1, seg.text[0]);
    // The tolerances in the same font and size, drawn at half the scale
    // (the size the layout measured them at).
    if (data.tolerancesShown)
      DrawToleranceTexts(qd, screen(Pt(seg.plusPosition)), screen(Pt(seg.minusPosition)),
                         data.textAngle, data.plusTolerance, data.minusTolerance, data.precision);
  }
  qd.SetLineHeads(0, 0);
}
