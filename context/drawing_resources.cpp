/*
 * Keeps the state that drawing shares across contexts: trigonometry tables, a stack of open point
 * lists and two reusable polygon blocks. InitDrawingTables has to run first, since until then the
 * tables are zero and no polygon block can be acquired. Points are added to the innermost open
 * list, so lists must be ended in the reverse order of their opening. Polygon blocks are lent out
 * by a busy flag and stay allocated between uses.
 */
#include "context/drawing_resources.h"

#include <cmath>

#include "core/memory_blocks.h"
#include "core/scratch_buffer.h"
#include "platform/failures/failures.h"

double SinTable[361];
double CosTable[361];
RotatedTextStateRecord RotatedTextState;

namespace {

struct PolygonBuffer {
  std::uint8_t* block = nullptr;
  bool busy = false;
  std::int32_t size = 0;
};
PolygonBuffer gBuffers[2];

ScratchPointList* gOpenLists[kMaxOpenPointLists];
std::int32_t gOpenCount = 0;

}  // namespace

// The comparison is exact, with no tolerance, and two equal points already count as closed.
bool ScratchPointList::Closed() const {
  if (count < 2) return false;
  const PointVH& a = Points()[0];
  const PointVH& b = Points()[count - 1];
  return a.v == b.v && a.h == b.h;
}

void InitDrawingTables() {
  RotatedTextState = RotatedTextStateRecord{};
  // The angles are accumulated by addition, as the curves expect: the 360
  // degree entry differs from the 0 degree one by rounding.
  double a = 0;
  for (int i = 0; i <= 360; ++i) {
    CosTable[i] = std::cos(a);
    SinTable[i] = std::sin(a);
    a += 0.017453292519943295;
  }
  for (PolygonBuffer& b : gBuffers) {
    // A repeated call keeps the existing block and leaves its busy flag alone, so a buffer in use
    // stays taken.
    if (!b.block) b.block = AllocFixedBlock(kPolygonBufferBytes);
    b.size = kPolygonBufferBytes;
  }
}

ScratchPointList* BeginPointList() {
  // Tested before the reservation, so a fifth list fails without taking scratch space.
  if (gOpenCount >= kMaxOpenPointLists) tb::Failure(tb::kMemFullErr);
  std::uint8_t* bytes = StreamBufferReserve(&GlobalScratchBuffer(), kPointListBytes);
  auto* list = reinterpret_cast<ScratchPointList*>(bytes);
  list->count = 0;
  list->capacity = kPointListCapacity;
  for (double& b : list->bounds) b = 0;
  gOpenLists[gOpenCount++] = list;
  return list;
}

void AddPointToList(double h, double v) {
  if (gOpenCount == 0) return;
  ScratchPointList* list = gOpenLists[gOpenCount - 1];
  PointVH* p = list->Points();
  // The count test lets a list hold two equal points, which keeps a segment without length: adding
  // (5, 5) three times leaves two points.
  if (list->count >= 2 && p[list->count - 1].v == v && p[list->count - 1].h == h) return;
  if (list->count >= list->capacity) return;
  p[list->count++] = PointVH{v, h};
}

void ComputeBounds(ScratchPointList* list) {
  // An empty list keeps the bounds it had.
  if (list->count <= 0) return;
  const PointVH* p = list->Points();
  double minV = p[0].v, minH = p[0].h, maxV = p[0].v, maxH = p[0].h;
  // fmin and fmax (a NaN point is passed over) without a library call each.
  // The comparison is a select rather than a branch: the points of lines at
  // every angle would make a branch guess wrong half the time. Only a NaN
  // first point leaves the running value NaN, and the next point replaces it.
  auto lower = [](double m, double x) {
    const double r = x < m ? x : m;
    // Only a NaN differs from itself, so this replaces a NaN running value with x.
    return m != m ? x : r;
  };
  auto upper = [](double m, double x) {
    const double r = x > m ? x : m;
    return m != m ? x : r;
  };
  for (std::int32_t i = 1; i < list->count; ++i) {
    minV = lower(minV, p[i].v);
    maxV = upper(maxV, p[i].v);
    minH = lower(minH, p[i].h);
    maxH = upper(maxH, p[i].h);
  }
  list->bounds[0] = minV;
  list->bounds[1] = minH;
  list->bounds[2] = maxV;
  list->bounds[3] = maxH;
}

void PointListBounds() {
  if (gOpenCount > 0) ComputeBounds(gOpenLists[gOpenCount - 1]);
}

void EndPointList(ScratchPointList* list) {
  // The list must be on top, because the scratch space is given back in the same order and size as
  // it was reserved.
  if (gOpenCount == 0 || gOpenLists[gOpenCount - 1] != list) return;
  --gOpenCount;
  StreamBufferRelease(&GlobalScratchBuffer(), kPointListBytes, list);
}

std::int32_t OpenPointListCount() { return gOpenCount; }

ScratchPointList* drawing_context::NewPolyRecord(std::int32_t n) {
  if (n < 0) n = 0;
  // Header plus points: n = 5 takes 40 + 5 * 16 = 120 bytes.
  const auto bytes = static_cast<tb::Size>(sizeof(ScratchPointList) + n * sizeof(PointVH));
  auto* record = reinterpret_cast<ScratchPointList*>(AllocFixedBlock(bytes));
  record->count = 0;
  record->capacity = n;
  for (double& b : record->bounds) b = 0;
  return record;
}

void DisposePolyRecord(ScratchPointList* record) {
  if (record) FreeFixedBlock(reinterpret_cast<tb::Ptr>(record));
}

std::uint8_t* AcquirePolygonBuffer() {
  for (PolygonBuffer& b : gBuffers) {
    if (b.block && !b.busy) {
      b.busy = true;
      return b.block;
    }
  }
  return nullptr;
}

std::int32_t PolygonBufferSize(const void* block) {
  for (const PolygonBuffer& b : gBuffers)
    if (block && b.block == block) return b.size;
  return 0;
}

void ReleasePolygonBuffer(const void* block) {
  // The null test keeps a null argument from matching an entry whose block was not yet made.
  for (PolygonBuffer& b : gBuffers)
    if (block && b.block == block) b.busy = false;
}

PolygonBufferScope::PolygonBufferScope(Need need) : block_(AcquirePolygonBuffer()) {
  if (!block_ && need == kRequired) tb::Failure(tb::kMemFullErr);
}
