// Aligning and distributing the selected elements of a drawing space along
// its two directions, and the helpers the align command is built from.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry_records.h"
#include "document/update_area.h"
#include "platform/memory/memory.h"

class TLayerHandler;

// The operation codes of one direction (0 leaves it alone).
inline constexpr std::int16_t kAlignFirstEdges = 1;
inline constexpr std::int16_t kAlignCentres = 2;
inline constexpr std::int16_t kAlignLastEdges = 3;
inline constexpr std::int16_t kDistributeGaps = 4;
inline constexpr std::int16_t kDistributeFirstEdges = 5;
inline constexpr std::int16_t kDistributeCentres = 6;
inline constexpr std::int16_t kDistributeLastEdges = 7;
// The message (list 162) shown when fewer than two elements are selected.
inline constexpr std::int16_t kAlignNeedsTwoMessage = 97;

// An element's key along one direction: key type -1 its minimum, 1 its
// maximum, 0 the middle of the two.
double AlignKey(tb::Handle element, bool vertical, std::int16_t keyType);

// The union of the elements' bounds (into `unionRect` when given) and the
// rectangle of their keys of the key type (into `keys` when given: the
// smallest and largest first key, the smallest and largest second key).
void AlignBounds(const std::vector<tb::Handle>& elements, RealRect* unionRect, RealRect* keys,
                 bool vertical, std::int16_t keyType);

// Orders the elements by their key along the direction; equal keys keep
// their order. Each key is computed once.
void SortByKey(std::vector<tb::Handle>& elements, bool vertical, std::int16_t keyType);

// What the movers need: the store whose lists hold the elements (each
// element's scratch field holds its signed list position, as
// CollectSelectedForAlign leaves it) and the area that collects what moved.
struct AlignRun {
  TLayerHandler& store;
  UpdateArea& area;
};

// Moves every element so that its key becomes the same key of the union
// rectangle.
void AlignToKey(AlignRun& run, std::vector<tb::Handle>& elements, const RealRect& unionRect,
                bool vertical, std::int16_t keyType);
// Spreads the elements, sorted by centre, over the union so that the gaps
// between neighbours are equal (negative when they do not fit).
void DistributeGaps(AlignRun& run, std::vector<tb::Handle>& elements, const RealRect& unionRect,
                    bool vertical);
// Spreads the keys of the elements, sorted by key, evenly from the first to
// the last key of the key rectangle.
void DistributeKeys(AlignRun& run, std::vector<tb::Handle>& elements, const RealRect& keys,
                    bool vertical, std::int16_t keyType);
