// Direct painting for the common cases: a 32-bit port whose visible and clip
// regions are rectangles, a one-bit source (a pattern, or a pixel pattern of
// the one-bit kind) and a boolean transfer mode (copy, or, xor, bic and their
// not-forms). Spans go straight into the pixels, clipped to one rectangle,
// without building a region; the pixels come out exactly as the region path
// (PaintShape) paints them. Anything else is left to the region path.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/raster.h"
#include "platform/quickdraw/scan_rows.h"

namespace tb {

// Turns the direct painting on or off for the whole layer (on by default);
// tests compare both ways.
void SetDirectPaintEnabled(bool on);
bool DirectPaintEnabled();

class DirectPainter {
 public:
  DirectPainter(CGrafPort& port, const PaintSource& src, std::int16_t mode);

  // False when this case needs the region path.
  bool Ready() const { return ready_; }
  // The rectangle drawn into, local coordinates (possibly empty).
  std::int32_t ClipTop() const { return ct_; }
  std::int32_t ClipBottom() const { return cb_; }
  bool ClipEmpty() const { return cl_ >= cr_ || ct_ >= cb_; }

  // Paints row y from l to r (exclusive), clipped.
  void Span(std::int32_t y, std::int32_t l, std::int32_t r);
  // Paints the sorted, disjoint spans xs (l0, r0, l1, r1 ...) of row y.
  void Spans(std::int32_t y, const std::vector<std::int32_t>& xs);
  // Paints the even-odd fill of closed outlines given as edges: the same
  // pixels as EdgeRows, found by flagging each edge's crossing on every row
  // and then running along the rows (no sorting of crossings).
  void EvenOddFill(const std::vector<Edge>& edges);
  // Paints a line with a pen of 1 x 1, both ends included.
  void ThinLine(Point a, Point b);
  // ThinLine from `from` to each point in turn, the next line starting where
  // one ends.
  void ThinLines(Point from, const Point* points, std::int32_t count);

 private:
  class RowPainter;
  // Pixel rule for one pattern bit: new = (old & and_) ^ xor_.
  struct Rule {
    std::uint32_t andMask, xorValue;
  };
  // Paints the spans [ls[i], rs[i]) for even i < n of row y (inside the clip).
  void RowSpans(std::int32_t y, const std::int32_t* ls, const std::int32_t* rs, std::ptrdiff_t n);
  std::uint32_t* Row(std::int32_t y) const {
    return reinterpret_cast<std::uint32_t*>(base_ +
                                            static_cast<std::ptrdiff_t>(y - oy_) * rowBytes_);
  }
  const Rule& RuleAt(std::int32_t x, std::int32_t y) const {
    return rule_[(pat_.pat[(y - oy_) & 7] >> (7 - ((x - ox_) & 7))) & 1];
  }

  bool ready_ = false;
  std::uint8_t* base_ = nullptr;
  std::ptrdiff_t rowBytes_ = 0;
  std::int32_t ox_ = 0, oy_ = 0;                    // local point of the first pixel
  std::int32_t cl_ = 0, ct_ = 0, cr_ = 0, cb_ = 0;  // clip, local
  Pattern pat_{};
  bool solid_ = false;  // the pattern is all one bit
  Rule rule_[2]{};
};

}  // namespace tb
