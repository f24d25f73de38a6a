#include "document/element_index.h"

#include <algorithm>
#include <cmath>

#include "core/real_rects.h"
#include "document/element_list.h"
#include "document/element_record.h"

namespace {

std::uint64_t gChangeStamp = 1;
// The elements whose bounds changed since the stamp last moved, in the
// order of their changes (an element changing again soon after is not
// noted again). An index built at the current stamp
// takes those it has not seen yet as candidates for every rectangle.
std::vector<std::uint32_t> gMoved;
// The most elements noted before the indexes are rebuilt instead.
constexpr std::size_t kMaxMoved = 64;
// The selection census: its stamp and the elements noted since it moved.
std::uint64_t gCensusStamp = 1;
std::vector<std::uint32_t> gNotedSelected;
constexpr std::size_t kMaxNotedSelected = 64;

// Lists shorter than this are answered whole: a walk is as fast as a grid.
constexpr std::int32_t kSmallList = 256;
// The most cells along either side of the grid.
constexpr std::int32_t kMaxCellsPerSide = 2048;
// An element touching more cells than this is answered for every rectangle.
constexpr std::int64_t kMaxCellsPerElement = 64;
// How many slots ahead a walk over the records asks for the next one.
constexpr std::int32_t kPrefetchAhead = 8;

// Whether the id is among the last few noted: an element noted again soon
// after is not noted twice. An older note may repeat; the readers skip it.
bool NotedLately(const std::vector<std::uint32_t>& noted, std::uint32_t id) {
  constexpr std::size_t kWindow = 8;
  const std::size_t from = noted.size() > kWindow ? noted.size() - kWindow : 0;
  return std::find(noted.begin() + std::ptrdiff_t(from), noted.end(), id) != noted.end();
}

bool Finite(const ElementRecord& e) {
  return std::isfinite(e.minV) && std::isfinite(e.minH) && std::isfinite(e.maxV) &&
         std::isfinite(e.maxH) && e.minV <= e.maxV && e.minH <= e.maxH;
}

}  // namespace

void NoteElementsChanged() {
  ++gChangeStamp;
  gMoved.clear();
  NoteUntrackedSelection();
}

void NoteUntrackedSelection() {
  ++gCensusStamp;
  gNotedSelected.clear();
}

void NoteElementSelected(tb::Handle element) {
  if (!element) return;
  if (NotedLately(gNotedSelected, element.id)) return;
  if (gNotedSelected.size() >= kMaxNotedSelected) {
    // A large selection: the next deselection walks the lists instead.
    NoteUntrackedSelection();
    return;
  }
  gNotedSelected.push_back(element.id);
}

std::uint64_t SelectionCensusStamp() { return gCensusStamp; }

const std::vector<std::uint32_t>& ElementsNotedSelected() { return gNotedSelected; }

void NoteElementBoundsChanged(tb::Handle element) {
  if (!element) return;
  NoteElementSelected(element);
  if (NotedLately(gMoved, element.id)) return;
  if (gMoved.size() >= kMaxMoved) {
    // Many elements moved: the indexes are built again instead.
    NoteElementsChanged();
    return;
  }
  gMoved.push_back(element.id);
}

bool ElementIndex::NeedsBuild(const TLayerG& list) const {
  return !built_ || stamp_ != gChangeStamp || elementCount_ != list.ElementCount();
}

bool ElementIndex::Stale(const TLayerG& list) const {
  return NeedsBuild(list) || movedSeen_ < gMoved.size();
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
  movedSeen_ = gMoved.size();  // the bounds read below are the moved ones
  rows_ = cols_ = 0;
  cellStart_.clear();
  cellSlots_.clear();
  everywhere_.clear();
  seen_.assign(std::size_t(std::max(elementCount_, 0)), 0);
  bounds_.assign(std::size_t(std::max(elementCount_, 0)), RealRect{});
  answer_.assign(std::size_t(std::max(elementCount_, 0)), 0);
  ids_.assign(std::size_t(std::max(elementCount_, 0)), 0);
  query_ = 0;

  // The placed elements' union and mean extent size the grid.
  std::int32_t placed = 0;
  double minV = 0, minH = 0, maxV = 0, maxH = 0, extent = 0;
  for (std::int32_t i = 0; i < elementCount_; ++i) {
    // The records lie apart in memory: asking for one a few slots ahead
    // lets the walk not wait on each in turn.
    if (i + kPrefetchAhead < elementCount_) PrefetchElement(list.ElementAt(i + kPrefetchAhead));
    const tb::Handle h = list.ElementAt(i);
    ids_[std::size_t(i)] = h.id;
    const ElementRecord* e = ElementHeader(h);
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
  // Both passes read the bounds copied out above: the records themselves
  // are visited once per build.
  auto place = [&](bool fill) {
    for (std::int32_t i = 0; i < elementCount_; ++i) {
      const std::uint8_t answer = answer_[std::size_t(i)];
      if (answer == 0) continue;
      if (answer == 2) {
        if (!fill) everywhere_.push_back(i);
        continue;
      }
      std::int32_t c0, c1, r0, r1;
      CellRange(bounds_[std::size_t(i)], c0, c1, r0, r1);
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

void ElementIndex::TakeMoved() {
  for (; movedSeen_ < gMoved.size(); ++movedSeen_) {
    // A grid of no cells already answers every element.
    if (rows_ == 0) continue;
    const auto at = std::find(ids_.begin(), ids_.end(), gMoved[movedSeen_]);
    if (at == ids_.end()) continue;  // an element of another list
    const std::int32_t slot = std::int32_t(at - ids_.begin());
    if (answer_[std::size_t(slot)] == 0 || answer_[std::size_t(slot)] == 2) continue;
    // Its old cells may still name it; it is answered for every rectangle
    // until the next build places it by its new bounds.
    answer_[std::size_t(slot)] = 2;
    everywhere_.insert(std::lower_bound(everywhere_.begin(), everywhere_.end(), slot), slot);
  }
}

void ElementIndex::SlotsMeeting(const TLayerG& list, const RealRect& rect,
                                std::vector<std::int32_t>& out) {
  if (NeedsBuild(list)) Build(list);
  TakeMoved();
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
