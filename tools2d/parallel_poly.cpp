/*
 * Builds, edits, draws and measures bands: a centre line with a parallel line on each side. An
 * element holds k centre points, then k - 1 segment handles, then a ParallelTail with the widths,
 * then k side records with the computed side points and each segment's shift. ComputeElementBounds
 * is the hub: it turns moved handles into shifts, puts the handles back in place and has
 * ComputeParallelSides refill the side points, which drawing, hit testing, measuring and
 * conversion then read. Code that changes points, widths or shifts must therefore run it before
 * those side points are used.
 */
#include "tools2d/parallel_poly.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/plane_geometry.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/object_draw_colours.h"
#include "document/pick_record.h"
#include "document/stream_fields.h"
#include "geometry/polygon_crossings.h"
#include "platform/framework/application.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/byte_order.h"
#include "tools/tool_flags.h"
#include "tools2d/polyline_tools.h"

ORB_FW_DEFINE_CLASS(TParallelPolyTool, TTool)

namespace {

// The tail has no fixed place: it follows the last point, so its offset has to be worked out from
// pointCount.
constexpr std::int32_t kTailOffset = kElementRecordSize;  // + 18n
constexpr std::int32_t kSettingsLength = sizeof(ParallelPolySettings);
constexpr double kClosedTolerance = 1e-7;

RealPair Pair(const Point2DRecord& v) { return {v.first, v.second}; }

// Stored elements are compared with the tolerance, since transforms can leave the first and last
// point of a closed band slightly apart; with tolerant false the points must be exactly equal.
bool SamePoint(const RealPair& p, const RealPair& q, bool tolerant) {
  if (!tolerant) return p == q;
  return std::fabs(p.first - q.first) <= kClosedTolerance &&
         std::fabs(p.second - q.second) <= kClosedTolerance;
}

// The side point at p of the segment p-q moved right by d (q-side end when
// atEnd).
RealPair OffsetEnd(RealPair p, RealPair q, double d, bool atEnd) {
  OffsetSegmentRight(p, q, d);
  return atEnd ? q : p;
}

// The mitred join at b of a-b moved by d1 and b-c moved by d2; parallel
// segments take the end of the first.
RealPair Join(const RealPair& a, const RealPair& b, const RealPair& c, double d1, double d2) {
  // Both segments are moved on copies, so the corner b exists twice: b1 on the first moved line,
  // b2 on the second. Their intersection is the mitre. For equal shifts on a straight run the
  // lines are parallel, IntersectLines2D answers 0 and b1 is already the right point.
  RealPair a1 = a, b1 = b, b2 = b, c2 = c;
  OffsetSegmentRight(a1, b1, d1);
  OffsetSegmentRight(b2, c2, d2);
  RealPair out = b1;
  double t = 0;
  if (IntersectLines2D(a1, b1, b2, c2, out, t) == 0) return b1;
  return out;
}

std::vector<RealPair> CentrePoints(tb::Handle element, std::int32_t k) {
  std::vector<RealPair> c(static_cast<std::size_t>(k));
  for (std::int32_t i = 1; i <= k; ++i) c[std::size_t(i - 1)] = Pair(*ElementVertex(element, i));
  return c;
}

void Before(BeforeChangeProc before, tb::Handle element, void* userData) {
  if (before) before(element, userData);
}

// Whether the closed ring holds the point: the crossings test of the
// closed kinds (the closing edge included).
bool InsideRing(const std::vector<RealPair>& ring, const RealPair& p) {
  // Points are passed on in (first, second) order, the same order as the ring's pairs, so the two
  // must be swapped together or not at all.
  const double at[2] = {p.first, p.second};
  return PointInClosedPolygon(at, ring.data(), ring.size());
}

// The mode-1 ring in world points.
std::vector<RealPair> Ring(const ParallelTail& tail, const ParallelSideRecord* sides) {
  // Side 1 runs forward and side 2 back, so the points go round the band without crossing. With
  // both caps set, the first point of side 2 is put in front as well and the list closes on
  // itself: 2m + 1 points instead of 2m, so 7 for three centre points.
  std::vector<RealPair> ring;
  const std::int32_t m = tail.sideCount;
  if (tail.startCap && tail.endCap) ring.push_back(sides[0].Side2());
  for (std::int32_t i = 0; i < m; ++i) ring.push_back(sides[i].Side1());
  for (std::int32_t i = m - 1; i >= 0; --i) ring.push_back(sides[i].Side2());
  return ring;
}

}  // namespace

// ---- Record helpers ------------------------------------------------------------------

std::int32_t ParallelPolyRecordSize(std::int32_t n) {
  // n counts centre points and handles together, n = 2k - 1, and (n + 1) / 2 gives back k, the
  // number of side records. Three centre points give n = 5 and a size of 130 + 5 * 18 + 3 * 36 =
  // 328 bytes. IsValidElement compares for this exact size, so a change to the record layout has
  // to be made here too.
  return 130 + kElementVertexSize * n + 36 * ((n + 1) / 2);
}

// Answers null when the block is too short to hold a tail after its points. The pointer aims into
// the element's block, so it must be fetched again after the block is resized.
ParallelTail* ParallelTailOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || e->pointCount < 1) return nullptr;
  const std::int32_t at = kTailOffset + kElementVertexSize * e->pointCount;
  if (tb::GetHandleSize(element) < at + std::int32_t(sizeof(ParallelTail))) return nullptr;
  return reinterpret_cast<ParallelTail*>(tb::Bytes(element).data() + at);
}

ParallelSideRecord* ParallelSideRecords(tb::Handle element) {
  ParallelTail* tail = ParallelTailOf(element);
  if (!tail) return nullptr;
  const std::int32_t at = kTailOffset + kElementVertexSize * ElementHeader(element)->pointCount +
                          std::int32_t(sizeof(ParallelTail));
  // sideCount comes from the record itself, so it is checked against the block's real size before
  // a pointer to the array is handed out.
  if (tail->sideCount < 1 ||
      tb::GetHandleSize(element) < at + tail->sideCount * std::int32_t(sizeof(ParallelSideRecord)))
    return nullptr;
  return reinterpret_cast<ParallelSideRecord*>(tb::Bytes(element).data() + at);
}

// The normal is the direction turned by a quarter: (df, ds) becomes (ds, -df), scaled to length d.
// The segment (0, 0) to (0, 10) with d = 2 moves to (2, 0) to (2, 10). A negative d moves it to
// the other side, which is how side 2 is found when the half width exceeds the shift.
void OffsetSegmentRight(RealPair& p, RealPair& q, double d) {
  double nf = q.second - p.second, ns = p.first - q.first;
  // A segment without length has no normal: its points stay.
  if (nf == 0 && ns == 0) return;
  ScaleVectorToLength(nf, ns, d);
  p = {p.first + nf, p.second + ns};
  q = {q.first + nf, q.second + ns};
}

// s[i].shift belongs to the segment that ends at point i, so the corner at c[i] joins the shifts
// of s[i] and s[i + 1]. s[0] ends no segment; the callers keep its shift equal to s[1].shift,
// which the start point and the closing corner rely on. Side 1 lies at shift + h, side 2 at shift
// - h. With shift 1 and h 2 they are 3 to the right and 1 to the left of the centre line.
void ComputeParallelSides(const RealPair* c, std::int32_t k, const ParallelTail& tail,
                          ParallelSideRecord* s, bool tolerant) {
  if (k < 2) return;
  const double h = tail.halfWidth;
  const bool closed = SamePoint(c[0], c[k - 1], tolerant);
  for (std::int32_t i = 1; i + 1 < k; ++i) {
    s[i].SetSide1(Join(c[i - 1], c[i], c[i + 1], s[i].shift + h, s[i + 1].shift + h));
    s[i].SetSide2(Join(c[i - 1], c[i], c[i + 1], s[i].shift - h, s[i + 1].shift - h));
  }
  // In a closed line c[k - 1] repeats c[0], so the segment after it leads to c[1]; c[0] would give
  // one without length. The corner is computed once and copied to s[0], so both ends of each side
  // meet exactly.
  if (closed && k > 2) {
    s[k - 1].SetSide1(Join(c[k - 2], c[k - 1], c[1], s[k - 1].shift + h, s[0].shift + h));
    s[k - 1].SetSide2(Join(c[k - 2], c[k - 1], c[1], s[k - 1].shift - h, s[0].shift - h));
    s[0].SetSide1(s[k - 1].Side1());
    s[0].SetSide2(s[k - 1].Side2());
    return;
  }
  // The ends of an open line have one neighbour and no mitre: they are moved square to their only
  // segment.
  s[0].SetSide1(OffsetEnd(c[0], c[1], s[0].shift + h, false));
  s[0].SetSide2(OffsetEnd(c[0], c[1], s[0].shift - h, false));
  s[k - 1].SetSide1(OffsetEnd(c[k - 2], c[k - 1], s[k - 1].shift + h, true));
  s[k - 1].SetSide2(OffsetEnd(c[k - 2], c[k - 1], s[k - 1].shift - h, true));
}

// ---- The tool ------------------------------------------------------------------------

TParallelPolyTool::~TParallelPolyTool() {
  // The floating window goes with the tool it edits.
  if (auto* open = dynamic_cast<TParallelPolyWindow*>(window)) {
    // Both links are cut before Close, so that the window no longer points to a tool that is being
    // destroyed, nor the tool to a closing window.
    open->tool = nullptr;
    window = nullptr;
    open->Close();
  }
  if (feedbackRecord) tb::DisposeHandle(feedbackRecord);
}

void TParallelPolyTool::InitDefaults() {
  TTool::InitDefaults();
  // A band of 1024 clicked points needs 2047 stored points, which still fits the 16-bit
  // pointCount.
  capacity = 1024;
  minimumPoints = 2;
  completionCode = 3;
  settings = ParallelPolySettings{};
  // A second call resets the settings but keeps the record already allocated; allocating again
  // would lose the first block.
  if (!feedbackRecord) {
    feedbackRecord = tb::NewHandleClear(kParallelFeedbackBytes);
    tb::FailNIL(feedbackRecord);
  }
}

double TParallelPolyTool::ParallelPolyWidthSum() const {
  return double(settings.rightOffset) + double(settings.leftOffset);
}

float TParallelPolyTool::ParallelPolyHalfDifference() const {
  return (settings.rightOffset - settings.leftOffset) / 2.0f;
}

// The inverse of the two methods above. Width 10 and shift 2 give left 3 and right 7; their sum is
// 10 again and half their difference 2.
void TParallelPolyTool::ParallelPolySetWidthAndShift(float width, float shift) {
  const float half = width / 2.0f;
  settings.leftOffset = half - shift;
  settings.rightOffset = half + shift;
}

// The length is written in front of the raw settings, so that a reader with a shorter or longer
// settings block can still find the end of this one.
void TParallelPolyTool::WriteToolSettings(std::int16_t file) {
  stream_fields::Write<std::uint32_t>(file, settingsSignature);
  stream_fields::Write<std::int32_t>(file, elementCounter);
  stream_fields::Write<std::int32_t>(file, kSettingsLength);
  stream_fields::WriteRaw(file, &settings, kSettingsLength);
}

void TParallelPolyTool::ReadToolSettings(std::int16_t file) {
  std::int32_t length = 0;
  ReadToolSettingsHeader(file, length);
  // A negative BytesLeft means the rest of the stream is not known, and then only a negative
  // length is rejected.
  const std::int64_t left = stream_fields::BytesLeft();
  if (length < 0 || (left >= 0 && length > left)) {
    stream_fields::Damaged("tool settings of kind " + std::to_string(kind) + ": own length " +
                           std::to_string(length));
  }
  // At most the settings' own 18 bytes are taken; a shorter block keeps
  // the defaults of the fields it lacks, a longer one's rest is skipped.
  ParallelPolySettings read = settings;
  const std::int32_t taken = std::min(length, kSettingsLength);
  stream_fields::ReadRaw(file, &read, taken);
  // The surplus is read away in pieces so that the stream stands at the next item afterwards; 150
  // extra bytes are taken as 64, 64 and 22.
  for (std::int32_t rest = length - taken; rest > 0;) {
    std::uint8_t scratch[64];
    const std::int32_t n = std::min<std::int32_t>(rest, sizeof scratch);
    stream_fields::ReadRaw(file, scratch, n);
    rest -= n;
  }
  if (ForeignByteOrderFlag) {
    // Only the fields that came from the file are in its order.
    const auto flip = [&](void* field) {
      const std::int32_t at =
          std::int32_t(static_cast<std::uint8_t*>(field) - reinterpret_cast<std::uint8_t*>(&read));
      // A field is turned only if all four of its bytes were read. The defaults kept from settings
      // are in native order already and turning them would spoil them.
      if (at + 4 <= taken) tb::ReverseFourBytesAt(field);
    };
    flip(&read.reserved1);
    flip(&read.reserved2);
    flip(&read.rightOffset);
    flip(&read.leftOffset);
  }
  // The tool's settings change only here, after the block has been read to its end and turned.
  settings = read;
}

void TParallelPolyTool::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  if (feedbackRecord) reinterpret_cast<ParallelTail*>(tb::Deref(feedbackRecord))->sideCount = 0;
  // Chosen by the user in the running program (not built by code, not
  // taken up again after a suspension): the width and shift float beside
  // the drawing while the bands are drawn.
  if (resume || gNonInteractiveBuild || NonInteractiveFlag || !fw::GetApplication()) return;
  if (auto* open = dynamic_cast<TParallelPolyWindow*>(window)) open->ReadSettings();
  OpenParallelPolyWindow(*this);
}

bool TParallelPolyTool::CanStart(tb::Point viewPoint) {
  // Done before the first point of a band only, so the width and shift taken from the window hold
  // for the whole band and are not re-read between its clicks.
  if (clickedCount == 0) {
    if (auto* open = dynamic_cast<TParallelPolyWindow*>(window)) {
      open->ReadSettings();
      open->GiveKeyboardToDrawing();
    }
  }
  return TTool::CanStart(viewPoint);
}

std::int32_t TParallelPolyTool::ElementHandleSize(std::int32_t points, std::int32_t,
                                                  std::int32_t) const {
  return ParallelPolyRecordSize(points);
}

// The gate for nearly all methods here: an odd point count of at least 3, a block of exactly the
// matching size and a side-record count of k. Once it has passed, the tail, the side records and
// sides[1] can be used without further checks.
bool TParallelPolyTool::IsValidElement(tb::Handle element) const {
  if (!element) return false;
  const ElementRecord* e = ElementHeader(element);
  if (!e || e->pointCount < 2 || e->pointCount % 2 == 0) return false;
  if (tb::GetHandleSize(element) != ParallelPolyRecordSize(e->pointCount)) return false;
  const ParallelTail* tail = ParallelTailOf(element);
  return tail && tail->sideCount == (e->pointCount + 1) / 2;
}

bool TParallelPolyTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  // The block still has the file's byte order here and is left untouched; only copies of the
  // counts are turned. A foreign count of 5 reads as 1280 before it is turned.
  auto order = [foreign](std::int16_t v) {
    return foreign ? static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(v)))
                   : v;
  };
  const std::int16_t n = order(e->pointCount);
  // The point count must be odd (2k - 1) and the side-record count k.
  if (n < 2 || n % 2 == 0 || tb::GetHandleSize(element) != ParallelPolyRecordSize(n)) return false;
  // The count is copied from the tail's first two bytes, so sideCount has to stay the first field
  // of ParallelTail.
  std::int16_t m = 0;
  std::memcpy(&m, tb::Bytes(element).data() + kTailOffset + kElementVertexSize * n, sizeof m);
  return order(m) == (n + 1) / 2;
}

// Answers the centre points only, not the handles: 3 for a stored pointCount of 5.
std::int16_t TParallelPolyTool::VertexCount(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  return e ? static_cast<std::int16_t>((e->pointCount + 1) / 2) : 0;
}

std::int16_t TParallelPolyTool::LastPointIndex(tb::Handle element) const {
  return VertexCount(element);
}

tb::Handle TParallelPolyTool::BuildResult() {
  const std::int32_t k = clickedCount;
  if (k < 2) return tb::kNoHandle;
  // k clicked points are followed by k - 1 handles, one for each segment.
  const std::int32_t n = 2 * k - 1;
  tb::OwnedHandle h(tb::NewHandleClear(ParallelPolyRecordSize(n)));
  tb::FailNIL(h.get());
  InitElementStyle(h.get());
  ElementHeader(h.get())->pointCount = static_cast<std::int16_t>(n);
  const ToolPoint* p = Points();
  for (std::int32_t i = 1; i <= k; ++i) {
    ElementVertex(h.get(), i)->first = p[i - 1].v;
    ElementVertex(h.get(), i)->second = p[i - 1].h;
  }
  ParallelTail& tail = *ParallelTailOf(h.get());
  tail.sideCount = static_cast<std::int16_t>(k);
  tail.startCap = settings.startCap;
  tail.endCap = settings.endCap;
  tail.reserved1 = settings.reserved1;
  tail.reserved2 = settings.reserved2;
  tail.halfWidth = static_cast<float>(ParallelPolyWidthSum() / 2.0);
  tail.baseShift = ParallelPolyHalfDifference();
  ParallelSideRecord* sides = ParallelSideRecords(h.get());
  // A new band has the same shift in all segments; they differ only after a handle has been moved.
  for (std::int32_t i = 0; i < k; ++i) sides[i].shift = tail.baseShift;
  for (std::int32_t j = 1; j < k; ++j) {
    RealPair a{p[j - 1].v, p[j - 1].h}, b{p[j].v, p[j].h};
    const RealPair mid{(a.first + b.first) / 2, (a.second + b.second) / 2};
    RealPair m1 = mid, m2{mid.first + (b.first - a.first), mid.second + (b.second - a.second)};
    OffsetSegmentRight(m1, m2, tail.baseShift);
    // Point k + j is the handle of segment j, so with k = 3 the handles are points 4 and 5. The
    // handle sits at the segment's middle, moved sideways by the shift. The block was cleared, so
    // its flag is 0 and ComputeElementBounds keeps the shift set above.
    ElementVertex(h.get(), k + j)->first = m1.first;
    ElementVertex(h.get(), k + j)->second = m1.second;
  }
  sides[0].shift = sides[1].shift;
  ComputeElementBounds(h.get());
  return h.release();
}

// Brings the handles, shifts, side points and bounds of a band into agreement. The order matters:
// shifts are read from the flagged handles first, then the handles are moved to their exact
// places, and the side points are computed last from the final shifts. An invalid element gets the
// base class's bounds only.
void TParallelPolyTool::ComputeElementBounds(tb::Handle element) {
  TTool::ComputeElementBounds(element);
  if (!IsValidElement(element)) return;
  const std::int32_t n = ElementHeader(element)->pointCount;
  const std::int32_t k = (n + 1) / 2;
  ParallelTail& tail = *ParallelTailOf(element);
  ParallelSideRecord* sides = ParallelSideRecords(element);
  const double h = tail.halfWidth, s = tail.baseShift;
  const std::vector<RealPair> c = CentrePoints(element, k);
  for (std::int32_t j = 1; j < k; ++j) {
    Point2DRecord* handle = ElementVertex(element, k + j);
    const RealPair a = c[std::size_t(j - 1)], b = c[std::size_t(j)];
    // Unflagged handles keep their stored shift. A zero half width would divide by zero below, and
    // a segment without length has no side to measure from.
    if (handle->flag && h != 0 && !(a == b)) {
      // A moved handle sets its segment's shift to s, s + h or s - h; the
      // conversion truncates, so the handle must go a full half width.
      RealPair foot;
      const double d = ProjectPointOntoLine2D(a, b, Pair(*handle), foot, nullptr);
      // A handle left exactly at a shifted position keeps its shift despite
      // rounding in the division.
      const double q = (-d - s) / h;
      double t = std::trunc(q + (q >= 0 ? 1e-6 : -1e-6));
      t = std::clamp(t, -1.0, 1.0);
      sides[j].shift = static_cast<float>(h * t + s);
    }
    // m2 only gives the offset a direction: it lies one segment length beyond the middle, so m1
    // moves at right angles to the segment.
    const RealPair mid{(a.first + b.first) / 2, (a.second + b.second) / 2};
    RealPair m1 = mid, m2{mid.first + (b.first - a.first), mid.second + (b.second - a.second)};
    OffsetSegmentRight(m1, m2, sides[j].shift);
    handle->first = m1.first;
    handle->second = m1.second;
  }
  sides[0].shift = sides[1].shift;
  ComputeParallelSides(c.data(), k, tail, sides, true);
  ElementRecord* e = ElementHeader(element);
  // The base bounds are widened by the side points, because mitred corners and the band's width
  // reach beyond the centre line.
  RealRect bounds{e->minV, e->minH, e->maxV, e->maxH};
  for (std::int32_t i = 0; i < k; ++i) {
    ExtendRealRectByPoint(sides[i].Side1().second, sides[i].Side1().first, bounds);
    ExtendRealRectByPoint(sides[i].Side2().second, sides[i].Side2().first, bounds);
  }
  e->minV = bounds.minFirst;
  e->minH = bounds.minSecond;
  e->maxV = bounds.maxFirst;
  e->maxH = bounds.maxSecond;
}

// A mirror swaps left and right, so all shifts change sign. With s = 1 and h = 2 a segment at s +
// h = 3 goes to -3, which is the new s - h, so it is still one of the three allowed positions.
void TParallelPolyTool::OnMirrored(tb::Handle element) {
  if (!IsValidElement(element)) return;
  ParallelTail& tail = *ParallelTailOf(element);
  ParallelSideRecord* sides = ParallelSideRecords(element);
  tail.baseShift = -tail.baseShift;
  for (std::int32_t i = 0; i < tail.sideCount; ++i) sides[i].shift = -sides[i].shift;
  // The handles follow the new shifts, not their own positions.
  const std::int32_t k = tail.sideCount;
  for (std::int32_t j = 1; j < k; ++j) ElementVertex(element, k + j)->flag = 0;
  ComputeElementBounds(element);
}

// Mode 0 draws both sides at once with MoveTo and LineTo, without caps. Modes 1 to 3 (ring, side 1
// forward, side 2 backward) only add points to the current point list, so the caller must have
// opened a PointListScope. A layout is needed in all modes for the conversion to screen points.
void TParallelPolyTool::AddParallelOutlineToList(const ParallelTail& tail,
                                                 const ParallelSideRecord* sides,
                                                 std::int16_t mode) const {
  const std::int32_t m = tail.sideCount;
  auto screen = [this](const RealPair& w) { return layout->LayOutWorldToScreenPointF(w); };
  auto add = [&](const RealPair& w) {
    // World and screen pairs hold the vertical value first, while AddPointToList is given the
    // horizontal one first.
    const RealPair p = screen(w);
    AddPointToList(p.second, p.first);
  };
  switch (mode) {
    case 0: {
      auto line = [&](auto side) {
        for (std::int32_t i = 0; i < m; ++i) {
          const RealPair p = screen(side(i));
          const auto v = static_cast<std::int16_t>(p.first),
                     h = static_cast<std::int16_t>(p.second);
          if (i == 0) {
            tb::MoveTo(h, v);
          } else {
            tb::LineTo(h, v);
          }
        }
      };
      line([&](std::int32_t i) { return sides[i].Side1(); });
      line([&](std::int32_t i) { return sides[m - 1 - i].Side2(); });
      break;
    }
    case 1:
      for (const RealPair& p : Ring(tail, sides)) add(p);
      break;
    case 2:
      for (std::int32_t i = 0; i < m; ++i) add(sides[i].Side1());
      break;
    case 3:
      for (std::int32_t i = m - 1; i >= 0; --i) add(sides[i].Side2());
      break;
    default:
      break;
  }
}

void TParallelPolyTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  if (!IsValidElement(element)) return;
  const std::int32_t k = (ElementHeader(element)->pointCount + 1) / 2;
  ParallelTail& tail = *ParallelTailOf(element);
  // The flags are cleared in the element itself, before the check for a drawing context, so a draw
  // call without one still updates the record.
  const bool closed =
      SamePoint(Pair(*ElementVertex(element, 1)), Pair(*ElementVertex(element, k)), true);
  // A closed band has no ends: its record loses the cap flags.
  if (closed) tail.startCap = tail.endCap = 0;
  if (!drawingContext || !layout) return;
  const ElementRecord* e = ElementHeader(element);
  std::int16_t fill = e->fillPattern;
  tb::RGBColor penColour = e->penColour, fillColour = e->fillColour;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  const PenRecord pen = ElementHeader(element)->pen;
  TVQuickDraw& qd = *drawingContext;
  const ParallelSideRecord* sides = ParallelSideRecords(element);
  // The fill goes first so that the outline lies on top of it. For a closed band the ring runs
  // once round side 1 and once back round side 2; the two seams between them coincide, and the
  // hole in the middle stays outside the fill.
  if (fill != 0) {
    ParallelTail ring = tail;
    ring.endCap = 1;
    PointListScope list;
    AddParallelOutlineToList(ring, sides, 1);
    PointListBounds();
    tb::RGBForeColor(&fillColour);
    qd.DrawPolylineWithHeads(list.get(), fill);
  }
  tb::RGBForeColor(&penColour);
  qd.ApplyPenRecord(pen);
  // A closed band has two separate outlines and no line joining them. Side 2 gets the pen offset
  // with the opposite sign, and afterwards the pen's own value is put back so that later drawing
  // does not inherit the negated one.
  if (closed) {
    const float a = static_cast<float>(pen.lineAlignment);
    for (std::int16_t mode : {2, 3}) {
      PointListScope list;
      AddParallelOutlineToList(tail, sides, mode);
      PointListBounds();
      qd.SetPenOffsetFactor(mode == 2 ? a : -a);
      qd.DrawPolylineWithHeads(list.get(), 0);
    }
    qd.SetPenOffsetFactor(a);
    return;
  }
  PointListScope list;
  AddParallelOutlineToList(tail, sides, 1);
  PointListBounds();
  qd.DrawPolylineWithHeads(list.get(), 0);
}

void TParallelPolyTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                            std::uint8_t& shown, std::uint8_t& drawn,
                                            std::int16_t mode) {
  // With no point clicked there is no segment yet and the base class gives the feedback.
  if (count == 0) {
    TTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  // Two different screen points can still give the same world point, so both pairs are compared; a
  // segment without length would have no sides.
  if ((from.h == to.h && from.v == to.v) || !layout || !feedbackRecord) return;
  const RealPair a = layout->LayOutScreenToWorldPoint(from);
  const RealPair b = layout->LayOutScreenToWorldPoint(to);
  if (a == b) return;
  std::uint8_t* bytes = tb::Bytes(feedbackRecord).data();
  auto* tail = reinterpret_cast<ParallelTail*>(bytes);
  // The record is used as a bare tail followed by two side records, with no element header or
  // points, so the helpers that take an element cannot be used on it.
  auto* sides = reinterpret_cast<ParallelSideRecord*>(bytes + sizeof(ParallelTail));
  *tail = ParallelTail{};
  tail->sideCount = 2;
  tail->halfWidth = static_cast<float>(ParallelPolyWidthSum() / 2.0);
  tail->baseShift = ParallelPolyHalfDifference();
  sides[0].shift = sides[1].shift = tail->baseShift;
  const RealPair c[2] = {a, b};
  ComputeParallelSides(c, 2, *tail, sides, false);
  AddParallelOutlineToList(*tail, sides, 0);
  // Set only when the lines were really drawn; the early returns above leave the caller's value.
  drawn = 1;
}

bool TParallelPolyTool::HitTest(tb::Handle element, PickRecord& record) {
  if (!IsValidElement(element)) return false;
  const ParallelTail& tail = *ParallelTailOf(element);
  const ParallelSideRecord* sides = ParallelSideRecords(element);
  const std::int32_t m = tail.sideCount;
  const RealPair p{record.pickPoint[0], record.pickPoint[1]};
  bool hit = false;
  auto test = [&](const RealPair& from, const RealPair& to) {
    // The limit starts from pickDistance again for each segment, so the record ends up with the
    // last segment within reach in test order: side 2, side 1, then the caps that are switched on.
    double limit = record.pickDistance, position = 0;
    if (!PointNearSegment2D(p, from, to, limit, position)) return;
    hit = true;
    record.hitFlag = 1;
    record.hitGeometry = kHitSegment;
    record.geometry[0] = from.first;
    record.geometry[1] = from.second;
    record.geometry[2] = to.first;
    record.geometry[3] = to.second;
    record.geometry[8] = position;
  };
  for (std::int32_t i = 1; i < m; ++i) test(sides[i - 1].Side2(), sides[i].Side2());
  for (std::int32_t i = 1; i < m; ++i) test(sides[i - 1].Side1(), sides[i].Side1());
  if (tail.startCap) test(sides[0].Side1(), sides[0].Side2());
  if (tail.endCap) test(sides[m - 1].Side1(), sides[m - 1].Side2());
  // A point inside a filled band is a hit as well, but then no segment is written to the record.
  // GetCentre depends on this difference and checks hitGeometry.
  if (hit || ElementHeader(element)->fillPattern == 0) return hit;
  return InsideRing(Ring(tail, sides), p);
}

bool TParallelPolyTool::RemapAttributeIndex(tb::Handle element, std::int16_t table,
                                            std::int16_t oldIndex, std::int16_t newIndex,
                                            const tb::RGBColor* colour) {
  if (table == 5) return false;  // the kind draws no line heads
  return TTool::RemapAttributeIndex(element, table, oldIndex, newIndex, colour);
}

// Expects an element in the other byte order; it is not meant for one that is native already,
// since pointCount is turned before it is used to find the tail.
void TParallelPolyTool::SwapElementByteOrder(tb::Handle element) {
  // The counts are read in the file's order before the base turns them.
  const ElementRecord* e = ElementHeader(element);
  if (!e) return;
  const auto n =
      static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(e->pointCount)));
  TTool::SwapElementByteOrder(element);
  if (n < 1 || tb::GetHandleSize(element) != ParallelPolyRecordSize(n)) return;
  std::uint8_t* at = tb::Bytes(element).data() + kTailOffset + kElementVertexSize * n;
  auto* tail = reinterpret_cast<ParallelTail*>(at);
  tail->sideCount =
      static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(tail->sideCount)));
  tb::ReverseFourBytesAt(&tail->reserved1);
  tb::ReverseFourBytesAt(&tail->reserved2);
  tb::ReverseFourBytesAt(&tail->halfWidth);
  tb::ReverseFourBytesAt(&tail->baseShift);
  // The loop is limited by the side count that the block size was checked for, so a larger
  // sideCount in the record cannot lead past the end.
  const std::int32_t m = std::min<std::int32_t>(tail->sideCount, (n + 1) / 2);
  auto* sides = reinterpret_cast<ParallelSideRecord*>(at + sizeof(ParallelTail));
  for (std::int32_t i = 0; i < m; ++i) {
    tb::ReverseEightBytesAt(&sides[i].side1First);
    tb::ReverseEightBytesAt(&sides[i].side1Second);
    tb::ReverseEightBytesAt(&sides[i].side2First);
    tb::ReverseEightBytesAt(&sides[i].side2Second);
    tb::ReverseFourBytesAt(&sides[i].shift);
  }
}

bool TParallelPolyTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                       BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  switch (std::abs(record.code)) {
    case 5:
      return DeleteCentrePoints(element, before, userData);
    case 11:
    case 25: {
      // Set before the test for selection, so a refresh is requested even if this element is not
      // changed.
      record.needsRefresh = 1;
      if (!ElementHeader(*element)->selected || !IsValidElement(*element)) return false;
      // The callback has to see the old widths, so it runs after the element has been accepted and
      // before the first write.
      Before(before, *element, userData);
      ParallelTail& tail = *ParallelTailOf(*element);
      tail.halfWidth = static_cast<float>(ParallelPolyWidthSum() / 2.0);
      tail.baseShift = ParallelPolyHalfDifference();
      ComputeElementBounds(*element);
      return true;
    }
    default:
      return TTool::ApplyTransform(element, record, before, userData);
  }
}

// Removes the flagged centre points and rebuilds the band around the rest. Each kept point brings
// its own side record, so a segment that now spans a removed point takes the shift of the old
// segment that ended at its end point. Answers true with the element disposed when too little is
// left.
bool TParallelPolyTool::DeleteCentrePoints(tb::Handle* element, BeforeChangeProc before,
                                           void* userData) {
  if (!IsValidElement(*element)) return false;
  Before(before, *element, userData);
  const std::int32_t k = (ElementHeader(*element)->pointCount + 1) / 2;
  const ParallelTail old = *ParallelTailOf(*element);
  const ParallelSideRecord* oldSides = ParallelSideRecords(*element);
  const bool closed =
      SamePoint(Pair(*ElementVertex(*element, 1)), Pair(*ElementVertex(*element, k)), true);
  std::vector<Point2DRecord> keptPoints;
  std::vector<ParallelSideRecord> keptSides;
  for (std::int32_t i = 1; i <= k; ++i) {
    if (ElementVertex(*element, i)->flag) continue;
    keptPoints.push_back(*ElementVertex(*element, i));
    keptSides.push_back(oldSides[i - 1]);
  }
  // If the first or last point of a closed line was removed, the ring is closed again with a copy
  // of the new first point. Its side record holds the shift of the segment that led to that point,
  // which is the segment now closing the ring.
  if (closed && !keptPoints.empty() &&
      !SamePoint(Pair(keptPoints.front()), Pair(keptPoints.back()), true)) {
    keptPoints.push_back(keptPoints.front());
    keptSides.push_back(keptSides.front());
  }
  const auto f = static_cast<std::int32_t>(keptPoints.size());
  // Fewer than two points leave no segment, and the record for them would not pass IsValidElement.
  if (2 * f - 1 < 2) {
    DisposeElement(element);
    return true;
  }
  // Rebuilt in a new block first: a failed allocation leaves the element.
  const std::int32_t n = 2 * f - 1;
  tb::OwnedHandle rebuilt(tb::NewHandleClear(ParallelPolyRecordSize(n)));
  tb::FailNIL(rebuilt.get());
  std::memcpy(tb::Deref(rebuilt.get()), tb::Deref(*element), kElementRecordSize);
  ElementHeader(rebuilt.get())->pointCount = static_cast<std::int16_t>(n);
  for (std::int32_t i = 1; i <= f; ++i) {
    *ElementVertex(rebuilt.get(), i) = keptPoints[std::size_t(i - 1)];
    // The flags are cleared, and the handles start as zeros with no flag, so ComputeElementBounds
    // places them from the shifts instead of reading shifts from them.
    ElementVertex(rebuilt.get(), i)->flag = 0;
  }
  ParallelTail& tail = *ParallelTailOf(rebuilt.get());
  tail = old;
  tail.sideCount = static_cast<std::int16_t>(f);
  std::memcpy(ParallelSideRecords(rebuilt.get()), keptSides.data(),
              sizeof(ParallelSideRecord) * std::size_t(f));
  const std::int32_t size = ParallelPolyRecordSize(n);
  // The result is copied back into the old block, so the caller's handle stays the same. At most k
  // points were kept, the closing copy included, so the block does not grow.
  tb::SetHandleSize(*element, size);
  if (tb::MemError() != 0) return false;
  std::memcpy(tb::Deref(*element), tb::Deref(rebuilt.get()), std::size_t(size));
  SetSelected(*element, 0);
  // A closed line repeats its first point, so a triangle has four points; with fewer, the ring has
  // collapsed to a line.
  if (f < minimumPoints || (closed && f < 4)) {
    DisposeElement(element);
    return true;
  }
  ComputeElementBounds(*element);
  SetSelected(*element, 1);
  return true;
}

// ---- Measures and points ---------------------------------------------------------------

void TParallelPolyTool::AddDivisionPoints(tb::Handle element, TTool& tool) {
  if (!IsValidElement(element)) return;
  const std::int32_t k = ParallelTailOf(element)->sideCount;
  const ParallelSideRecord* sides = ParallelSideRecords(element);
  auto run = [&](auto point) {
    for (std::int32_t i = 0; i < k; ++i) {
      const RealPair p = point(i);
      const double at[2] = {p.first, p.second};
      // The flag is false at the first point of each line, so the end of one line is not joined to
      // the start of the next. The handles below are passed one by one, each unconnected.
      tool.AddSegmentDivisionPoints(at, i != 0);
    }
  };
  run([&](std::int32_t i) { return sides[i].Side1(); });
  run([&](std::int32_t i) { return sides[i].Side2(); });
  run([&](std::int32_t i) { return Pair(*ElementVertex(element, i + 1)); });
  for (std::int32_t j = 1; j < k; ++j) {
    const Point2DRecord* v = ElementVertex(element, k + j);
    const double at[2] = {v->first, v->second};
    tool.AddSegmentDivisionPoints(at, false);
  }
}

// The length is the whole outline: both sides and both ends, whatever the cap flags say. A
// straight band of length 10 and width 2 gives 10 + 10 + 2 + 2 = 24 and area 20.
void TParallelPolyTool::MeasureElement(tb::Handle element, bool wantLength, double& length,
                                       bool wantArea, double& area, double& third) const {
  length = area = third = 0;
  if (!IsValidElement(element)) return;
  const std::int32_t m = ParallelTailOf(element)->sideCount;
  const ParallelSideRecord* sides = ParallelSideRecords(element);
  if (wantLength) {
    for (std::int32_t i = 1; i < m; ++i) {
      length += Distance2D(sides[i - 1].Side1(), sides[i].Side1());
      length += Distance2D(sides[i - 1].Side2(), sides[i].Side2());
    }
    length += Distance2D(sides[0].Side1(), sides[0].Side2());
    length += Distance2D(sides[m - 1].Side1(), sides[m - 1].Side2());
  }
  if (wantArea) area = ElementArea(element);
}

double TParallelPolyTool::ElementArea(tb::Handle element) const {
  if (!IsValidElement(element)) return 0;
  const std::int32_t m = ParallelTailOf(element)->sideCount;
  const ParallelSideRecord* sides = ParallelSideRecords(element);
  const ElementRecord* e = ElementHeader(element);
  // The ring: start cap, side 2 forward, end cap, side 1 back.
  std::vector<RealPair> ring;
  ring.push_back(sides[0].Side1());
  for (std::int32_t i = 0; i < m; ++i) ring.push_back(sides[i].Side2());
  for (std::int32_t i = m - 1; i >= 0; --i) ring.push_back(sides[i].Side1());
  // Sums the trapezoids under the ring's edges; the sign depends on the direction, so the absolute
  // value is taken. Subtracting the element's minimum keeps the factors small for drawings far
  // from the origin. For the 10 by 2 band the four edges give 0, 0, 0 and -20, so 20.
  double sum = 0;
  for (std::size_t i = 1; i < ring.size(); ++i) {
    const double x0 = ring[i - 1].second - e->minH, y0 = ring[i - 1].first - e->minV;
    const double x1 = ring[i].second - e->minH, y1 = ring[i].first - e->minV;
    sum += (x1 - x0) * (y1 + y0) / 2;
  }
  return std::fabs(sum);
}

// distance is both the limit and the result: a corner counts only if it is closer than the value
// passed in. If none is, distance and out stay as they were, so a search can go on from element to
// element. Centre points and handles are not considered.
bool TParallelPolyTool::NearestVertex(tb::Handle element, const double point[2], double* distance,
                                      double out[2]) const {
  if (!distance || !IsValidElement(element)) return false;
  const std::int32_t m = ParallelTailOf(element)->sideCount;
  const ParallelSideRecord* sides = ParallelSideRecords(element);
  bool found = false;
  const RealPair p{point[0], point[1]};
  for (std::int32_t i = 0; i < m; ++i) {
    for (const RealPair& q : {sides[i].Side1(), sides[i].Side2()}) {
      const double d = Distance2D(p, q);
      if (d < *distance) {
        *distance = d;
        out[0] = q.first;
        out[1] = q.second;
        found = true;
      }
    }
  }
  return found;
}

// The centre is the middle of the side or cap segment under the mouse, not of the whole band. A
// hit on the fill alone has no segment and answers false with centre at (0, 0).
bool TParallelPolyTool::GetCentre(tb::Handle element, tb::Point screen, double centre[2]) const {
  centre[0] = centre[1] = 0;
  if (!layout) return false;
  PickRecord record;
  ClearPickRecord(record);
  InitPickFromMouse(record, *layout, screen);
  auto* self = const_cast<TParallelPolyTool*>(this);
  if (!self->HitTest(element, record) || record.hitGeometry != kHitSegment) return false;
  centre[0] = (record.geometry[0] + record.geometry[2]) / 2;
  centre[1] = (record.geometry[1] + record.geometry[3]) / 2;
  return true;
}

// ---- Groups of bands -------------------------------------------------------------------

tb::Handle GroupElement(std::int32_t count, TToolHandler& handler) {
  if (count <= 0) return tb::kNoHandle;
  tb::Handle group = handler.NewGroupElement(count);
  ElementHeader(group)->pointCount = static_cast<std::int16_t>(count);
  // Members start empty, so a group stays readable when some of its places are never filled.
  for (std::int32_t i = 1; i <= count; ++i) SetGroupMember(group, i, tb::kNoHandle);
  SetGroupType(group, kGroupOf2D);
  return group;
}

// Turns each figure of a polyline into a band built with the tool's current settings and collects
// the bands in a group, which the caller then owns. On success the polyline is disposed and its
// handle cleared; the early returns leave it as it was.
tb::Handle SplitFiguresIntoGroup(TTool& parallelTool, tb::Handle* polyline) {
  if (!polyline || !*polyline || !parallelTool.toolHandler) return tb::kNoHandle;
  TTool* source = ToolOfElement(*polyline);
  if (!source || !source->IsPolyline()) return tb::kNoHandle;
  const std::int16_t m = PolylineFigureCount(*polyline);
  if (m < 1) return tb::kNoHandle;
  tb::OwnedHandle group(GroupElement(m, *parallelTool.toolHandler));
  for (std::int16_t f = 1; f <= m; ++f) {
    const FigureEntry figure = *PolylineFigure(*polyline, f);
    // first and last are both included: 4 to 7 makes four points.
    const std::int32_t count = figure.last - figure.first + 1;
    if (count < 1) continue;
    tb::OwnedHandle points(tb::NewHandleClear(std::int32_t(sizeof(ToolPoint)) * (count + 2)));
    tb::FailNIL(points.get());
    auto* p = reinterpret_cast<ToolPoint*>(tb::Deref(points.get()));
    for (std::int32_t i = 0; i < count; ++i) {
      const Point2DRecord* v = ElementVertex(*polyline, figure.first + i);
      p[i] = {v->first, v->second};
    }
    tb::Handle band = tb::kNoHandle;
    {
      // The loan lends the copied points to the tool as if they had been clicked, so BuildResult
      // can be used unchanged. The inner block ends the loan before the points are freed.
      ToolPointsLoan loan(parallelTool, static_cast<std::int16_t>(count), points.get());
      band = parallelTool.BuildResult();
    }
    // A figure of one point makes no band; its place in the group stays empty.
    if (!band) continue;
    // The band takes the polyline's attributes but keeps its own new name.
    std::uint8_t name[32];
    std::memcpy(name, ElementHeader(band)->name, sizeof name);
    CopyElementAttributes(*polyline, band);
    std::memcpy(ElementHeader(band)->name, name, sizeof name);
    // Cleared after the copy, so that the band does not carry a reference to the polyline's extra
    // data, which is disposed with it below.
    ElementHeader(band)->extraData = 0;
    parallelTool.ComputeElementBounds(band);
    SetGroupMember(group.get(), f, band);
  }
  source->DisposeElement(polyline);
  *polyline = tb::kNoHandle;
  if (TTool* groupTool = ToolOfElement(group.get())) groupTool->ComputeElementBounds(group.get());
  return group.release();
}

// ---- Conversion ------------------------------------------------------------------------

void TParallelPolyTool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !IsValidElement(*element) || !toolHandler) return;
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->ToolOfKind(2));
  if (!polyline) return;
  // Refills the side points first, since the polyline is made from them alone.
  ComputeElementBounds(*element);
  const std::int32_t k = ParallelTailOf(*element)->sideCount;
  const ParallelSideRecord* sides = ParallelSideRecords(*element);
  const bool closed =
      SamePoint(Pair(*ElementVertex(*element, 1)), Pair(*ElementVertex(*element, k)), true);
  auto make = [&](const std::vector<ToolPoint>& points) {
    tb::OwnedHandle made(
        NewPolylineElement(*polyline, points.data(), static_cast<std::int16_t>(points.size())));
    CopyElementAttributes(*element, made.get());
    polyline->ComputeElementBounds(made.get());
    return made;
  };
  auto point = [](const RealPair& p) { return ToolPoint{p.first, p.second}; };
  std::vector<ToolPoint> side1, side2;
  // Both sides are copied out before any polyline is created; the pointer into the band's block is
  // not used after this.
  for (std::int32_t i = 0; i < k; ++i) side1.push_back(point(sides[i].Side1()));
  for (std::int32_t i = k - 1; i >= 0; --i) side2.push_back(point(sides[i].Side2()));
  tb::Handle result = tb::kNoHandle;
  if (!closed) {
    // An open band becomes one closed figure: side 1, side 2 backward and the first point again,
    // 2k + 1 points or 7 for k = 3.
    std::vector<ToolPoint> ring = side1;
    ring.insert(ring.end(), side2.begin(), side2.end());
    ring.push_back(side1.front());
    result = make(ring).release();
  } else {
    tb::OwnedHandle a = make(side1), b = make(side2);
    double length = 0, areaA = 0, areaB = 0, third = 0;
    // The areas decide which side is the outer one. It keeps the first figure and the smaller ring
    // is appended as the second; equal areas count side 1 as the larger.
    polyline->MeasureElement(a.get(), false, length, true, areaA, third);
    polyline->MeasureElement(b.get(), false, length, true, areaB, third);
    tb::OwnedHandle& larger = areaA >= areaB ? a : b;
    tb::OwnedHandle& smaller = areaA >= areaB ? b : a;
    const std::int16_t n = ElementHeader(smaller.get())->pointCount;
    std::vector<Point2DRecord> absorbed(static_cast<std::size_t>(n));
    for (std::int16_t i = 1; i <= n; ++i)
      absorbed[std::size_t(i - 1)] = *ElementVertex(smaller.get(), i);
    // From here the handles are managed by hand: the larger polyline grows into the result and the
    // smaller is disposed once its points have been copied.
    tb::Handle grown = larger.release();
    polyline->AppendPointsAsFigure(&grown, n, absorbed.data());
    tb::Handle gone = smaller.release();
    polyline->DisposeElement(&gone);
    polyline->ComputeElementBounds(grown);
    result = grown;
  }
  // The band is disposed only after the replacement is complete, because its attributes are copied
  // into the polylines above.
  DisposeElement(element);
  *element = result;
}

// Half width, base shift and segment shifts are scaled together, so each segment keeps its
// position. With s = 1, h = 2 and ratio 0.5 a shift of 3 becomes 1.5, again s + h. The side points
// are not recomputed here and stay old until ComputeElementBounds runs.
void TParallelPolyTool::ScaleElementWidths(tb::Handle element, double ratio) {
  ParallelTail* tail = ParallelTailOf(element);
  if (!tail) return;
  tail->halfWidth = float(tail->halfWidth * ratio);
  tail->baseShift = float(tail->baseShift * ratio);
  const std::int32_t n = tail->sideCount;
  ParallelSideRecord* sides = ParallelSideRecords(element);
  for (std::int32_t i = 0; sides && i < n; ++i) sides[i].shift = float(sides[i].shift * ratio);
}
