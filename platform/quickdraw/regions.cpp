/*
 * Implements the region calls on handles by decoding to RegionShape, working on that form and
 * encoding the result into the destination. Read and Write are the two ends of that path and set
 * QDError along the way; PtInRgn instead scans the encoded block directly. Recording runs from
 * OpenRgn to CloseRgn: while the port's rgnSave is set, RecordRegionEdge and RecordOutlineShape
 * add to an entry in a shared map keyed by that block's id. CloseRgn turns the entry into a region
 * and removes it.
 */
#include "platform/quickdraw/regions.h"

#include <cstring>
#include <map>
#include <vector>

#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/recording.h"
#include "platform/quickdraw/region_shape.h"
#include "platform/quickdraw/scan_convert.h"

namespace tb {
namespace {

// Reads a region; a damaged one reads as empty and sets QDError -50.
RegionShape Read(RgnHandle rgn, bool* ok = nullptr) {
  auto s = RegionShape::FromHandle(rgn);
  if (ok) *ok = s.has_value();
  if (!s) {
    SetQDError(kParamErr);
    return {};
  }
  return *s;
}

// Stores the result in QDError on success too, replacing an earlier code. A caller that wants to
// report its own error has to set it after this call.
void Write(const RegionShape& s, RgnHandle dst) {
  if (!dst) {
    SetQDError(kNilHandleErr);
    return;
  }
  std::int16_t err = s.ToHandle(dst);
  SetQDError(err);
}

void Combine(RgnHandle a, RgnHandle b, RgnHandle dst, RegionShape::Op op) {
  bool okA, okB;
  // Both sources are decoded before anything is written, so dst may be the same handle as a or b.
  RegionShape sa = Read(a, &okA), sb = Read(b, &okB);
  if (!okA || !okB) {
    // A damaged source leaves dst empty; the error is set last because Write has just stored its
    // own.
    Write({}, dst);
    SetQDError(kParamErr);
    return;
  }
  Write(RegionShape::Combine(sa, sb, op), dst);
}

// Open region recordings, by the id of the block that marks them in the port.
struct OutlineRecording {
  std::vector<Edge> edges;
  RegionShape shapes;
};
std::map<std::uint32_t, OutlineRecording>& Recordings() {
  static std::map<std::uint32_t, OutlineRecording> m;
  return m;
}

}  // namespace

RgnHandle NewRgn() {
  Handle h = NewHandleClear(kRegionHeaderSize);
  if (!h) {
    SetQDError(kMemFullErr);
    return h;
  }
  // The block is already zeroed, so setting the size alone makes it a valid empty region.
  DerefAs<Region>(h)->rgnSize = kRegionHeaderSize;
  SetQDError(kNoErr);
  return h;
}

void DisposeRgn(RgnHandle rgn) { DisposeHandle(rgn); }

void CopyRgn(RgnHandle src, RgnHandle dst) {
  // Copying a region onto itself returns early, without decoding it or touching QDError.
  if (src == dst) return;
  Write(Read(src), dst);
}

void SetEmptyRgn(RgnHandle rgn) { Write({}, rgn); }

void SetRectRgn(RgnHandle rgn, std::int16_t left, std::int16_t top, std::int16_t right,
                std::int16_t bottom) {
  Write(RegionShape::FromRect(left, top, right, bottom), rgn);
}

void RectRgn(RgnHandle rgn, const Rect* r) { Write(RegionShape::FromRect(*r), rgn); }

void OffsetRgn(RgnHandle rgn, std::int16_t dh, std::int16_t dv) {
  bool ok;
  RegionShape s = Read(rgn, &ok);
  // A damaged region is left as it was. Parts moved beyond the 16-bit range are cut off when
  // encoded, so an opposite offset doesn't bring them back: a right edge of 32700 moved by 100 is
  // stored as 32766 and returns as 32666.
  if (ok) Write(s.Offset(dh, dv), rgn);
}

void InsetRgn(RgnHandle rgn, std::int16_t dh, std::int16_t dv) {
  bool ok;
  RegionShape s = Read(rgn, &ok);
  if (ok) Write(s.Inset(dh, dv), rgn);
}

void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  Combine(a, b, dst, RegionShape::Op::kSect);
}
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  Combine(a, b, dst, RegionShape::Op::kUnion);
}
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  Combine(a, b, dst, RegionShape::Op::kDiff);
}
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { Combine(a, b, dst, RegionShape::Op::kXor); }

bool PtInRgn(Point pt, RgnHandle rgn) {
  // Counts the inversion points above and left of the point, reading the
  // block in place; a damaged block answers false.
  auto bytes = Bytes(rgn);
  const std::int32_t avail = static_cast<std::int32_t>(bytes.size());
  if (avail < kRegionHeaderSize) return false;
  Region head;
  std::memcpy(&head, bytes.data(), sizeof head);
  std::int32_t size = static_cast<std::uint16_t>(head.rgnSize);
  if (size < kRegionHeaderSize || size > avail) {
    SetQDError(kParamErr);
    return false;
  }
  const Rect& box = head.rgnBBox;
  // The right and bottom edges are exclusive, and a point outside the box is settled without
  // reading the outline.
  if (pt.h < box.left || pt.h >= box.right || pt.v < box.top || pt.v >= box.bottom) return false;
  if (size == kRegionHeaderSize) return true;
  auto word = [&](std::int32_t pos) {
    std::int16_t w;
    std::memcpy(&w, bytes.data() + pos, 2);
    return w;
  };
  bool inside = false;
  std::int32_t pos = kRegionHeaderSize;
  while (pos + 2 <= size) {
    std::int16_t v = word(pos);
    pos += 2;
    // Lines are sorted by row, so the first one below the point ends the count.
    if (v == kRegionEndMark || v > pt.v) return inside;
    while (true) {
      if (pos + 2 > size) {
        SetQDError(kParamErr);
        return false;
      }
      std::int16_t h = word(pos);
      pos += 2;
      if (h == kRegionEndMark) break;
      if (h <= pt.h) inside = !inside;
    }
  }
  SetQDError(kParamErr);
  return false;
}

// True only if the rectangle shares area with the region itself; meeting its bounding box is not
// enough.
bool RectInRgn(const Rect* r, RgnHandle rgn) { return Read(rgn).Meets(*r); }

// Compares the decoded bands, not the blocks, and a damaged region counts as an empty one.
bool EqualRgn(RgnHandle a, RgnHandle b) { return Read(a) == Read(b); }

bool EmptyRgn(RgnHandle rgn) { return Read(rgn).Empty(); }

Rect GetRegionBounds(RgnHandle rgn) {
  // Decoding first confirms that the block holds a full header before the stored box is read from
  // it.
  auto s = RegionShape::FromHandle(rgn);
  if (!s || s->Empty()) return Rect{};
  return DerefAs<Region>(rgn)->rgnBBox;
}

std::int16_t GetRegionSize(RgnHandle rgn) {
  if (GetHandleSize(rgn) < kRegionHeaderSize) return 0;
  return DerefAs<Region>(rgn)->rgnSize;
}

// Also true for an empty region, which is stored as a bare header too.
bool IsRegionRectangular(RgnHandle rgn) { return GetRegionSize(rgn) == kRegionHeaderSize; }

bool IsValidRgn(RgnHandle rgn) { return RegionShape::FromHandle(rgn).has_value(); }

void OpenRgn() {
  CGrafPort* port = GetQDPort();
  if (!port) return;
  // Opening again while a recording is under way discards the outline gathered so far.
  if (port->rgnSave) {
    Recordings().erase(port->rgnSave.id);
    DisposeHandle(port->rgnSave);
  }
  // A small block marks the recording; its id keys the outline being built.
  port->rgnSave = NewHandle(1);
  if (!port->rgnSave) {
    SetQDError(kMemFullErr);
    return;
  }
  Recordings()[port->rgnSave.id] = {};
  HidePen();
}

void CloseRgn(RgnHandle dst) {
  CGrafPort* port = GetQDPort();
  if (!port || !port->rgnSave) {
    SetEmptyRgn(dst);
    return;
  }
  auto it = Recordings().find(port->rgnSave.id);
  RegionShape s;
  if (it != Recordings().end()) {
    // Lines and framed shapes are collected apart and joined by exclusive-or, so area covered by
    // both drops out.
    s = RegionShape::Combine(EdgesShape(it->second.edges), it->second.shapes,
                             RegionShape::Op::kXor);
    Recordings().erase(it);
  }
  DisposeHandle(port->rgnSave);
  port->rgnSave = kNoHandle;
  ShowPen();
  Write(s, dst);
}

void RecordOutlineShape(CGrafPort& port, const RegionShape& shape) {
  if (!port.rgnSave) return;
  auto it = Recordings().find(port.rgnSave.id);
  if (it == Recordings().end()) return;
  // Overlaps cancel: framing 0 to 10 and then 2 to 8 inside it leaves a ring with a hole.
  it->second.shapes = RegionShape::Combine(it->second.shapes, shape, RegionShape::Op::kXor);
}

void RecordRegionEdge(CGrafPort& port, Point from, Point to) {
  if (!port.rgnSave) return;
  auto it = Recordings().find(port.rgnSave.id);
  if (it == Recordings().end()) return;
  // Edges are only stored here; they become a shape in CloseRgn, when the whole outline is known.
  it->second.edges.push_back({from.h, from.v, to.h, to.v});
}

void PolyToRgn(PolyHandle poly, RgnHandle dst) {
  auto bytes = Bytes(poly);
  if (bytes.size() < static_cast<std::size_t>(kPolygonHeaderSize)) {
    Write({}, dst);
    SetQDError(kParamErr);
    return;
  }
  const auto* p = reinterpret_cast<const Polygon*>(bytes.data());
  std::int32_t size = static_cast<std::uint16_t>(p->polySize);
  // What follows the header must be whole 4-byte points that lie within the block, or the copies
  // below would read past its end.
  if (size < kPolygonHeaderSize || size > static_cast<std::int32_t>(bytes.size()) ||
      (size - kPolygonHeaderSize) % 4 != 0) {
    Write({}, dst);
    SetQDError(kParamErr);
    return;
  }
  std::int32_t n = (size - kPolygonHeaderSize) / 4;
  std::vector<Edge> edges;
  for (std::int32_t i = 0; i < n; ++i) {
    Point a, b;
    std::memcpy(&a, bytes.data() + kPolygonHeaderSize + 4 * i, 4);
    // The index wraps, so the last point is joined to the first and the outline closes: three
    // points give the edges 0-1, 1-2 and 2-0. With no points the loop doesn't run and no index is
    // divided by zero.
    std::memcpy(&b, bytes.data() + kPolygonHeaderSize + 4 * ((i + 1) % n), 4);
    edges.push_back({a.h, a.v, b.h, b.v});
  }
  Write(EdgesShape(edges), dst);
}

}  // namespace tb
