// A uniform grid of cells over a set of boxes, for finding the boxes that a
// query box meets without testing them all. Each box is listed, in index
// order, in every cell it covers.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry_records.h"

class BoxGrid {
 public:
  explicit BoxGrid(const std::vector<RealRect>& boxes);
  // Calls visit(index) once for every box that meets `query` (closed boxes),
  // in no particular order.
  template <typename Visit>
  void ForEachOverlapping(const RealRect& query, Visit&& visit) {
    if (boxes_.empty()) return;
    ++stamp_;
    int x0, y0, x1, y1;
    CellRange(query, x0, y0, x1, y1);
    for (int cy = y0; cy <= y1; ++cy)
      for (int cx = x0; cx <= x1; ++cx) {
        const size_t cell = size_t(cy) * size_t(columns_) + size_t(cx);
        for (std::int32_t k = starts_[cell]; k < starts_[cell + 1]; ++k) {
          const std::int32_t i = members_[size_t(k)];
          if (seen_[size_t(i)] == stamp_) continue;
          seen_[size_t(i)] = stamp_;
          const RealRect& b = boxes_[size_t(i)];
          if (b.minFirst <= query.maxFirst && b.maxFirst >= query.minFirst &&
              b.minSecond <= query.maxSecond && b.maxSecond >= query.minSecond)
            visit(i);
        }
      }
  }

 private:
  void CellRange(const RealRect& r, int& x0, int& y0, int& x1, int& y1) const;

  const std::vector<RealRect>& boxes_;
  RealRect all_;
  int columns_ = 1, rows_ = 1;
  double cellWidth_ = 1, cellHeight_ = 1;
  double perWidth_ = 1, perHeight_ = 1;  // cells per unit
  // The boxes of cell c are members_[starts_[c] .. starts_[c + 1]).
  std::vector<std::int32_t> starts_, members_;
  std::vector<std::uint32_t> seen_;
  std::uint32_t stamp_ = 0;
};
