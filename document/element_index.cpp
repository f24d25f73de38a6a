#include "document/element_index.h"

#include <algorithm>
#include <cmath>

#include "core/real_rects.h"
#include "document/element_list.h"
#include "document/element_record.h"

namespace {

std::uint64_t gChangeStamp = 1;

// Lists shorter than this are answered whole: a walk is as fast as a grid.
constexpr std::int32_t kSmallList = 256;
// The most cells along either side of the grid.
constexpr std::int32_t kMaxCellsPerSide = 2048;
// An element touching more cells than this is answered for every rectangle.
constexpr std::int64_t kMaxCellsPerElement = 64;

bool Finite(const ElementRecord& e) {
  return std::isfinite(e.minV) && std::isfinite(e.minH) && std::isfinite(e.maxV) &&
         std::isfinite(e.maxH) && e.minV <= e.maxV && e.minH <= e.maxH;
}

}  // namespace

void NoteElementsChanged() { ++gChangeStamp; }

std::uint64_t ElementsChangeStamp() { return gChangeStamp; }

bool ElementIndex::Stale(const TLayerG& list) const {
  return !built_ || stamp_ != gChangeStamp || elementCount_ != list.ElementCount();
}

void ElementIndex::CellRange(const RealRect& r, std::int32_t& c0, std::int32_t& c1,
                             std::int32_t& r0, std::int32_t& r1) const {
  auto cell = [](double x, double origin, double size, std::int32_t count) {
    const double c = std::floor((x - origin) / size);
    if (!(c >= 0)) return std::int32_t(0);  // NaN too
    if (c >= count - 1) return count - 1;
    return std::int32_t(c);
  };
  r0 = cell(r.minFirst, originV_, cellV_, rows_);
  r1 = cell(r.maxFirst, originV_, cellV_, rows_);
  c0 = cell(r.minSecond, originH_, cellH_, cols_);
  c1 = cell(r.maxSecond, originH_, cellH_, cols_);
}

void ElementIndex::Build(const TLayerG& list) {
  ++builds_;
  built_ = true;
  stamp_ = gChangeStamp;
  elementCount_ = list.ElementCount();
  rows_ = cols_ = 0;
  cellStart_.clear();
  cellSlots_.clear();
  everywhere_.clear();
  seen_.assign(std::size_t(std::max(elementCount_, 0)), 0);
  bounds_.assign(std::size_t(std::max(elementCount_, 0)), RealRect{});
  answer_.assign(std::size_t(std::max(elementCount_, 0)), 0);
  query_ = 0;

  // The placed elements' union and mean extent size the grid.
  std::int32_t placed = 0;
  double minV = 0, minH = 0, maxV = 0, maxH = 0, extent = 0;
  for (std::int32_t i = 0; i < elementCount_; ++i) {
    const ElementRecord* e = ElementHeader(list.ElementAt(i));
    if (!e) continue;
    if (!Finite(*e)) {
      answer_[std::size_t(i)] = 2;
      continue;
    }
    const RealRect b = ElementBounds(*e);  // the record is packed: copy out
    bounds_[std::size_t(i)] = b;
    answer_[std::size_t(i)] = 1;
    if (placed == 0) {
      minV = b.minFirst, minH = b.minSecond, maxV = b.maxFirst, maxH = b.maxSecond;
    } else {
      minV = std::min(minV, b.minFirst), minH = std::min(minH, b.minSecond);
      maxV = std::max(maxV, b.maxFirst), maxH = std::max(maxH, b.maxSecond);
    }
    extent += std::max(b.maxFirst - b.minFirst, b.maxSecond - b.minSecond);
    ++placed;
  }
  if (placed < kSmallList) {
    for (std::int32_t i = 0; i < elementCount_; ++i)
      if (list.ElementAt(i)) everywhere_.push_back(i);
    return;
  }
  const double height = maxV - minV, width = maxH - minH;
  const double density = std::sqrt(std::max(height * width, 0.0) / placed);
  double size = std::max(extent / placed, density);
  if (!(size > 0) || !std::isfinite(size)) size = std::max({height, width, 1.0});
  rows_ =
      std::clamp<std::int32_t>(std::int32_t(std::min(height / size, 1e9)) + 1, 1, kMaxCellsPerSide);
  cols_ =
      std::clamp<std::int32_t>(std::int32_t(std::min(width / size, 1e9)) + 1, 1, kMaxCellsPerSide);
  originV_ = minV;
  originH_ = minH;
  cellV_ = height > 0 ? height / rows_ : 1.0;
  cellH_ = width > 0 ? width / cols_ : 1.0;
  // A grid the reals cannot resolve is no grid: answer everything.
  if (!(cellV_ > 0) || !(cellH_ > 0) || originV_ + cellV_ == originV_ ||
      originH_ + cellH_ == originH_) {
    rows_ = cols_ = 0;
    for (std::int32_t i = 0; i < elementCount_; ++i)
      if (list.ElementAt(i)) everywhere_.push_back(i);
    return;
  }

  const std::size_t cells = std::size_t(rows_) * std::size_t(cols_);
  cellStart_.assign(cells + 1, 0);
  // Two passes: count per cell, then fill in slot order so that every cell
  // lists its slots ascending.
  auto place = [&](bool fill) {
    for (std::int32_t i = 0; i < elementCount_; ++i) {
      const ElementRecord* e = ElementHeader(list.ElementAt(i));
      if (!e) continue;
      if (!Finite(*e)) {
        if (!fill) everywhere_.push_back(i);
        continue;
      }
      std::int32_t c0, c1, r0, r1;
      CellRange(ElementBounds(*e), c0, c1, r0, r1);
      if (std::int64_t(c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerElement) {
        if (!fill) everywhere_.push_back(i);
        answer_[std::size_t(i)] = 2;
        continue;
      }
      for (std::int32_t r = r0; r <= r1; ++r) {
        for (std::int32_t c = c0; c <= c1; ++c) {
          const std::size_t cell = std::size_t(r) * std::size_t(cols_) + std::size_t(c);
          if (fill) {
            cellSlots_[std::size_t(cellStart_[cell]++)] = i;
          } else {
            ++cellStart_[cell + 1];
          }
        }
      }
    }
  };
  place(false);
  for (std::size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  cellSlots_.resize(std::size_t(cellStart_[cells]));
  place(true);
  // The fill moved each start to the next cell's; shift them back.
  for (std::size_t c = cells; c > 0; --c) cellStart_[c] = cellStart_[c - 1];
  cellStart_[0] = 0;
}

void ElementIndex::SlotsMeeting(const TLayerG& list, const RealRect& rect,
                                std::vector<std::int32_t>& out) {
  if (Stale(list)) Build(list);
  out.clear();
  if (rows_ == 0) {
    out = everywhere_;
    return;
  }
  if (rect.minFirst <= originV_ && rect.minSecond <= originH_ &&
      rect.maxFirst >= originV_ + cellV_ * rows_ && rect.maxSecond >= originH_ + cellH_ * cols_) {
    // The rectangle holds the whole grid: every element is a candidate.
    for (std::int32_t i = 0; i < elementCount_; ++i)
      if (list.ElementAt(i)) out.push_back(i);
    return;
  }
  const bool outside = rect.maxFirst < originV_ || rect.maxSecond < originH_ ||
                       rect.minFirst > originV_ + cellV_ * rows_ ||
                       rect.minSecond > originH_ + cellH_ * cols_;
  if (++query_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    query_ = 1;
  }
  if (!outside) {
    std::int32_t c0, c1, r0, r1;
    CellRange(rect, c0, c1, r0, r1);
    if (std::int64_t(c1 - c0 + 1) * (r1 - r0 + 1) * 4 > std::int64_t(rows_) * cols_) {
      // A quarter of the grid or more: one sweep over the slots' bounds in
      // slot order costs less than the cells' lists with their repeats.
      for (std::int32_t i = 0; i < elementCount_; ++i) {
        const std::uint8_t answer = answer_[std::size_t(i)];
        if (answer == 2 || (answer == 1 && RealRectsOverlap(bounds_[std::size_t(i)], rect)))
          out.push_back(i);
      }
      return;
    }
    for (std::int32_t r = r0; r <= r1; ++r) {
      for (std::int32_t c = c0; c <= c1; ++c) {
        const std::size_t cell = std::size_t(r) * std::size_t(cols_) + std::size_t(c);
        for (std::int32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
          const std::int32_t slot = cellSlots_[std::size_t(k)];
          if (seen_[std::size_t(slot)] == query_) continue;
          seen_[std::size_t(slot)] = query_;
          out.push_back(slot);
        }
      }
    }
  }
  for (const std::int32_t slot : everywhere_) {
    if (seen_[std::size_t(slot)] == query_) continue;
    seen_[std::size_t(slot)] = query_;
    out.push_back(slot);
  }
  if (out.size() * 4 > std::size_t(elementCount_)) {
    // Most of the list: a sweep in slot order is cheaper than a sort.
    out.clear();
    for (std::int32_t i = 0; i < elementCount_; ++i)
      if (seen_[std::size_t(i)] == query_) out.push_back(i);
  } else {
    std::sort(out.begin(), out.end());
  }
}
