/*
 * Records lines drawn on the current port as a growing list of points in a handle. OpenPoly stores
 * the handle in the port's polySave and hides the pen, RecordPolyLine appends while polySave is
 * set, and ClosePoly works out the bounding box and shows the pen again. PolyPointCount is the
 * check the others make before they touch the points.
 */
#include "platform/quickdraw/polygons.h"

#include <algorithm>
#include <cstring>

#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/recording.h"

namespace tb {
namespace {

void UpdateBounds(PolyHandle poly) {
  std::int32_t n = PolyPointCount(poly);
  auto* p = DerefAs<Polygon>(poly);
  if (n <= 0 || !p) return;
  // The box starts inside out so that the first point sets all four sides; points (v 5, h 2) and
  // (v 1, h 9) give top 1, left 2, bottom 5, right 9.
  Rect box{32767, 32767, -32768, -32768};
  for (std::int32_t i = 0; i < n; ++i) {
    Point pt;
    std::memcpy(&pt, reinterpret_cast<std::uint8_t*>(p) + kPolygonHeaderSize + 4 * i, 4);
    box.top = std::min(box.top, pt.v);
    box.left = std::min(box.left, pt.h);
    box.bottom = std::max(box.bottom, pt.v);
    box.right = std::max(box.right, pt.h);
  }
  p->polyBBox = box;
}

void AppendPoint(PolyHandle poly, Point pt) {
  Size size = GetHandleSize(poly);
  // polySize is a signed 16-bit word, so the largest record is 32766 bytes, or 8189 points.
  if (size + 4 > 32767) {
    SetQDError(kParamErr);
    return;
  }
  if (PtrAndHand(&pt, poly, 4) != kNoErr) {
    SetQDError(kMemFullErr);
    return;
  }
  DerefAs<Polygon>(poly)->polySize = static_cast<std::int16_t>(size + 4);
}

}  // namespace

PolyHandle OpenPoly() {
  CGrafPort* port = GetQDPort();
  Handle h = NewHandleClear(kPolygonHeaderSize);
  if (!h) {
    SetQDError(kMemFullErr);
    return h;
  }
  DerefAs<Polygon>(h)->polySize = kPolygonHeaderSize;
  SetQDError(kNoErr);
  if (port) {
    port->polySave = h;
    HidePen();
  }
  return h;
}

void ClosePoly() {
  CGrafPort* port = GetQDPort();
  if (!port || !port->polySave) return;
  // The box stays zero until this call, and for a polygon without points it remains so.
  UpdateBounds(port->polySave);
  port->polySave = kNoHandle;
  ShowPen();
}

void KillPoly(PolyHandle poly) {
  CGrafPort* port = GetQDPort();
  if (port && port->polySave == poly) {
    // Detached before the block is freed, so that later lines are not appended to it.
    port->polySave = kNoHandle;
    ShowPen();
  }
  DisposeHandle(poly);
}

void OffsetPoly(PolyHandle poly, std::int16_t dh, std::int16_t dv) {
  std::int32_t n = PolyPointCount(poly);
  if (n < 0) {
    SetQDError(kParamErr);
    return;
  }
  auto* p = DerefAs<std::uint8_t>(poly);
  for (std::int32_t i = 0; i < n; ++i) {
    Point pt;
    std::memcpy(&pt, p + kPolygonHeaderSize + 4 * i, 4);
    pt.h = static_cast<std::int16_t>(pt.h + dh);
    pt.v = static_cast<std::int16_t>(pt.v + dv);
    std::memcpy(p + kPolygonHeaderSize + 4 * i, &pt, 4);
  }
  auto* head = reinterpret_cast<Polygon*>(p);
  if (n > 0) {
    head->polyBBox.left = static_cast<std::int16_t>(head->polyBBox.left + dh);
    head->polyBBox.right = static_cast<std::int16_t>(head->polyBBox.right + dh);
    head->polyBBox.top = static_cast<std::int16_t>(head->polyBBox.top + dv);
    head->polyBBox.bottom = static_cast<std::int16_t>(head->polyBBox.bottom + dv);
  }
}

std::int32_t PolyPointCount(PolyHandle poly) {
  Size block = GetHandleSize(poly);
  if (block < kPolygonHeaderSize) return -1;
  // Read as unsigned so that a large size word does not turn negative. A size of 22 gives (22 -
  // 10) / 4 = 3 points, and the block may be longer than that.
  std::int32_t size = static_cast<std::uint16_t>(DerefAs<Polygon>(poly)->polySize);
  if (size < kPolygonHeaderSize || size > block || (size - kPolygonHeaderSize) % 4 != 0) return -1;
  return (size - kPolygonHeaderSize) / 4;
}

void RecordPolyLine(CGrafPort& port, Point from, Point to) {
  if (!port.polySave) return;
  std::int32_t n = PolyPointCount(port.polySave);
  if (n < 0) return;
  // Only the first line adds its start: A to B, then B to C, stores A, B, C.
  if (n == 0) AppendPoint(port.polySave, from);
  AppendPoint(port.polySave, to);
}

}  // namespace tb
