/*
 * Scales a region by rewriting its scan lines. Rectangles and pure shifts take short cuts;
 * otherwise the inversion points are mapped one by one, gathered by their new v and written back
 * as a fresh region. Whenever that result is too large, cannot be stored or is not valid, the
 * mapped bounding box takes its place.
 */
#include "platform/quickdraw/picture_region_map.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/regions.h"

namespace tb {
namespace {

// Scales linearly and rounds down on both sides of zero, so shapes do not shift at the origin:
// from 0..10 to 0..5, 3 gives 1 and -3 gives -2. An empty source range maps to d0.
std::int16_t MapCoord(std::int32_t v, std::int32_t s0, std::int32_t s1, std::int32_t d0,
                      std::int32_t d1) {
  if (s1 == s0) return static_cast<std::int16_t>(d0);
  std::int64_t n = static_cast<std::int64_t>(v - s0) * (d1 - d0);
  std::int64_t q = n / (s1 - s0);
  if ((n % (s1 - s0)) != 0 && (n < 0) != ((s1 - s0) < 0)) --q;  // floor
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(d0 + q, -32767, 32767));
}

// Toggles each value in `add` against `line`: an inversion point met twice
// cancels.
void Toggle(std::vector<std::int16_t>& line, const std::vector<std::int16_t>& add) {
  for (std::int16_t h : add) {
    // The search needs `line` sorted, and inserting at the found place keeps it so.
    auto it = std::lower_bound(line.begin(), line.end(), h);
    if (it != line.end() && *it == h)
      line.erase(it);
    else
      line.insert(it, h);
  }
}

}  // namespace

void MapRegionBetween(RgnHandle rgn, const Rect& src, const Rect& dst) {
  if (!IsValidRgn(rgn)) return;
  Rect box = GetRegionBounds(rgn);
  MapRect(&box, &src, &dst);
  if (IsRegionRectangular(rgn)) {
    SetRectRgn(rgn, box.left, box.top, box.right, box.bottom);
    return;
  }
  if (src.right - src.left == dst.right - dst.left &&
      src.bottom - src.top == dst.bottom - dst.top) {
    OffsetRgn(rgn, static_cast<std::int16_t>(dst.left - src.left),
              static_cast<std::int16_t>(dst.top - src.top));
    return;
  }
  // Read the scan lines, map their v and h values, merge lines that land on
  // the same v.
  auto bytes = Bytes(rgn);
  const auto* w = reinterpret_cast<const std::int16_t*>(bytes.data());
  const std::size_t n = static_cast<std::uint16_t>(w[0]) / 2;
  std::map<std::int16_t, std::vector<std::int16_t>> lines;
  // Words 0 to 4 are the size and the box, so scan lines start at word 5.
  for (std::size_t i = 5; i < n && w[i] != kRegionEndMark;) {
    std::int16_t v = MapCoord(w[i++], src.top, src.bottom, dst.top, dst.bottom);
    std::vector<std::int16_t> hs;
    while (i < n && w[i] != kRegionEndMark)
      hs.push_back(MapCoord(w[i++], src.left, src.right, dst.left, dst.right));
    ++i;
    std::sort(hs.begin(), hs.end());
    std::vector<std::int16_t> pairsGone;
    // Cancels points that now coincide within one line: 4, 4, 7 leaves 7.
    Toggle(pairsGone, hs);
    Toggle(lines[v], pairsGone);
  }
  std::vector<std::int16_t> out{0, box.top, box.left, box.bottom, box.right};
  for (const auto& [v, hs] : lines) {
    if (hs.empty()) continue;
    out.push_back(v);
    out.insert(out.end(), hs.begin(), hs.end());
    out.push_back(kRegionEndMark);
  }
  out.push_back(kRegionEndMark);
  // The size word is a signed 16-bit byte count.
  if (out.size() * 2 > 32767) {
    SetRectRgn(rgn, box.left, box.top, box.right, box.bottom);
    return;
  }
  out[0] = static_cast<std::int16_t>(out.size() * 2);
  SetHandleSize(rgn, out[0]);
  if (MemError() != kNoErr) {
    SetRectRgn(rgn, box.left, box.top, box.right, box.bottom);
    return;
  }
  std::memcpy(Deref(rgn), out.data(), out.size() * 2);
  if (!IsValidRgn(rgn)) SetRectRgn(rgn, box.left, box.top, box.right, box.bottom);
}

}  // namespace tb
