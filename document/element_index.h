// The index of an element list by 2D bounds. Redraws of part of a space ask
// it for the slots of the elements that may meet a world rectangle instead of
// walking every element.
//
// The index is a uniform grid of cells over the elements' bounds, each cell
// holding the slots of the elements whose bounds touch it. Any change of any
// element list bumps one process-wide change stamp (see NoteElementsChanged);
// an index built at an older stamp is rebuilt before it answers, so it never
// answers from a past state of its list. An element whose bounds alone
// changed is noted instead (NoteElementBoundsChanged) and answered for every
// rectangle until the next rebuild.
// Elements with bounds that cannot be placed in the grid (not finite, or
// covering very many cells) are answered for every rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry_records.h"
#include "platform/memory/memory.h"

class TLayerG;

// Marks every element index stale. The element lists call it from each
// change of their slots, and the element kinds from each computation of an
// element's bounds; code that writes an element's bounds itself calls it too.
void NoteElementsChanged();
// Notes that one element's bounds changed, nothing else: an index built
// since answers that element for every rectangle until it is next rebuilt,
// so a few elements moving do not rebuild the indexes. Many such notes
// between two changes of the lists count as one NoteElementsChanged.
void NoteElementBoundsChanged(tb::Handle element);
// The selection census: which elements may have been selected since a
// store last found every selected element by a walk. The element kinds'
// selection notes each element it selects (NoteElementSelected); a plain
// write of the flag, any change of the lists or too many notes move the
// census stamp instead, and the notes start again. An element whose bounds
// changed is noted too: its record may have been rewritten in place.
void NoteElementSelected(tb::Handle element);
std::uint64_t SelectionCensusStamp();
// The handle ids noted since the census stamp last moved (one may repeat).
const std::vector<std::uint32_t>& ElementsNotedSelected();

class ElementIndex {
 public:
  // The slots (ascending: drawing order) of the elements of the list whose
  // bounds may meet the rectangle; a superset of those that do. Rebuilds
  // first when stale.
  void SlotsMeeting(const TLayerG& list, const RealRect& rect, std::vector<std::int32_t>& out);
  // Whether the next query has a change to take: it rebuilds, or takes
  // elements noted as moved.
  bool Stale(const TLayerG& list) const;
  // Whether the next query rebuilds.
  bool NeedsBuild(const TLayerG& list) const;
  // The number of rebuilds so far.
  std::int64_t BuildCount() const { return builds_; }

 private:
  void Build(const TLayerG& list);
  // Takes the elements noted as moved since the build or the last query.
  void TakeMoved();
  void CellRange(const RealRect& r, std::int32_t& c0, std::int32_t& c1, std::int32_t& r0,
                 std::int32_t& r1) const;

  std::uint64_t stamp_ = 0;
  bool built_ = false;
  std::int32_t elementCount_ = -1;
  std::int64_t builds_ = 0;
  // Grid over [originV, originV + rows * cellV) x [originH, originH + cols * cellH).
  double originV_ = 0, originH_ = 0, cellV_ = 1, cellH_ = 1;
  std::int32_t rows_ = 0, cols_ = 0;
  std::vector<std::int32_t> cellStart_;  // rows * cols + 1
  std::vector<std::int32_t> cellSlots_;
  std::vector<std::int32_t> everywhere_;  // slots answered for every rectangle
  std::vector<std::uint32_t> seen_;       // per slot: the query that saw it last
  // Per slot: the element's bounds and how it is answered (0 no element,
  // 1 by its bounds, 2 for every rectangle). A query over much of the grid
  // sweeps these in slot order instead of walking the cells.
  std::vector<RealRect> bounds_;
  std::vector<std::uint8_t> answer_;
  // Per slot: the element's handle id at the build, to find a moved one.
  std::vector<std::uint32_t> ids_;
  // How many of the noted moved elements this index has taken.
  std::size_t movedSeen_ = 0;
  std::uint32_t query_ = 0;
};
