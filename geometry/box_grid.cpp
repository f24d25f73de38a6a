#include "geometry/box_grid.h"

#include <algorithm>
#include <cmath>

BoxGrid::BoxGrid(const std::vector<RealRect>& boxes) : boxes_(boxes), seen_(boxes.size(), 0) {
  if (boxes.empty()) return;
  all_ = boxes[0];
  for (const RealRect& b : boxes) {
    all_.minFirst = std::min(all_.minFirst, b.minFirst);
    all_.minSecond = std::min(all_.minSecond, b.minSecond);
    all_.maxFirst = std::max(all_.maxFirst, b.maxFirst);
    all_.maxSecond = std::max(all_.maxSecond, b.maxSecond);
  }
  const int side = std::max(1, int(std::ceil(std::sqrt(double(boxes.size())))));
  columns_ = rows_ = std::min(side, 1024);
  const double w = all_.maxFirst - all_.minFirst, h = all_.maxSecond - all_.minSecond;
  cellWidth_ = w > 0 ? w / columns_ : 1;
  cellHeight_ = h > 0 ? h / rows_ : 1;
  perWidth_ = 1 / cellWidth_, perHeight_ = 1 / cellHeight_;
  const size_t cells = size_t(columns_) * size_t(rows_);
  starts_.assign(cells + 1, 0);
  auto eachCell = [&](auto&& f) {
    for (std::int32_t i = 0; i < std::int32_t(boxes.size()); ++i) {
      int x0, y0, x1, y1;
      CellRange(boxes[size_t(i)], x0, y0, x1, y1);
      for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) f(size_t(cy) * size_t(columns_) + size_t(cx), i);
    }
  };
  eachCell([&](size_t cell, std::int32_t) { ++starts_[cell + 1]; });
  for (size_t c = 0; c < cells; ++c) starts_[c + 1] += starts_[c];
  members_.resize(size_t(starts_[cells]));
  std::vector<std::int32_t> fill(starts_.begin(), starts_.end() - 1);
  eachCell([&](size_t cell, std::int32_t i) { members_[size_t(fill[cell]++)] = i; });
}

void BoxGrid::CellRange(const RealRect& r, int& x0, int& y0, int& x1, int& y1) const {
  // Monotonic in v, which is all that the boxes and the queries need to find
  // the cells they share; past the first cell the truncation is the floor.
  auto cell = [](double v, double origin, double perCell, int count) {
    const double c = (v - origin) * perCell;
    if (!(c > 0)) return 0;
    return c >= count - 1 ? count - 1 : int(c);
  };
  x0 = cell(r.minFirst, all_.minFirst, perWidth_, columns_);
  x1 = cell(r.maxFirst, all_.minFirst, perWidth_, columns_);
  y0 = cell(r.minSecond, all_.minSecond, perHeight_, rows_);
  y1 = cell(r.maxSecond, all_.minSecond, perHeight_, rows_);
}
