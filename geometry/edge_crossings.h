// Where the line of the current edge (BooleanState) crosses another shape's
// boundary, the clean entry and exit events made of them by the tie flags,
// the inside-intervals gathered over the other shapes, and the pieces of the
// edge kept from them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/boolean_state.h"
#include "geometry/box_grid.h"
#include "geometry/polygon_shape.h"

inline constexpr std::int32_t kCrossingNone = 0;
inline constexpr std::int32_t kCrossingProper = 1;
inline constexpr std::int32_t kCrossingTouch = 2;
inline constexpr std::int32_t kCrossingOverlap = 3;

// For touches, the side of the boundary edge's other end.
inline constexpr std::int32_t kSideLeft = 1;
inline constexpr std::int32_t kSideRight = 2;

struct BooleanCrossingRecord {
  double position = 0;
  double second = 0;  // 0 for events on a 2D edge
  std::int32_t kind = 0;
  std::int32_t side = 0;
  std::int16_t keep = 1;
};

// Boxes over the figures of a shape and over runs of each figure's edges, so
// that the line of an edge visits only the boundary edges near it. Built once
// per shape and operation; events come out in figure and edge order, exactly
// as a scan of every edge gives them.
class ShapeLineIndex {
 public:
  explicit ShapeLineIndex(const PolygonShape& shape);
  // The figure grid refers to the index's own boxes: an index stays put.
  ShapeLineIndex(const ShapeLineIndex&) = delete;
  ShapeLineIndex& operator=(const ShapeLineIndex&) = delete;
  const PolygonShape& Shape() const { return shape_; }
  const RealRect& Bounds() const { return bounds_; }

  struct Node {
    RealRect box;
    std::int32_t begin, end;  // edges [begin, end), numbered by their first vertex
    std::int32_t left = -1, right = -1;
  };
  struct FigureTree {
    std::int32_t first = 0, last = 0;  // vertices, from 1
    std::int32_t root = 0;             // in Nodes()
  };
  const std::vector<Node>& Nodes() const { return nodes_; }
  // The examined figures, in table order, and their boxes.
  const std::vector<FigureTree>& Figures() const { return figures_; }
  const std::vector<RealRect>& FigureBoxes() const { return figureBoxes_; }
  // Calls visit(f) for every examined figure whose box meets `query`.
  template <typename Visit>
  void ForEachFigureMeeting(const RealRect& query, Visit&& visit) const {
    grid_->ForEachOverlapping(query, visit);
  }

 private:
  const PolygonShape& shape_;
  RealRect bounds_;
  std::vector<Node> nodes_;
  std::vector<FigureTree> figures_;
  std::vector<RealRect> figureBoxes_;
  std::unique_ptr<BoxGrid> grid_;  // over figureBoxes_
};

// Appends the events of the current edge's line with the shape. Figures lying
// wholly before or beyond the edge along its line add only pairs of events
// that pair up among themselves, and are left out; of the others, the
// boundary edges lying wholly on the side of the edge where the figure
// reaches farther are left out, and one event just past the edge on that
// side stands for them when their crossings of the moved lines (see
// ClassifyCrossings) are odd in number. False when the list reached the
// crossing capacity (the operation then ends with 123).
bool CollectEdgeCrossings(const ShapeLineIndex& other, std::vector<BooleanCrossingRecord>& list);
// The stretches of the current edge (of the figure of `own` starting at
// vertex figureFirst) along which another figure of its own shape runs the
// other way lie inside that shape, not on its boundary: they join the
// intervals `b` when the pieces outside them are kept, and leave them when
// the pieces inside are.
void RemoveOwnInteriorStretches(const ShapeLineIndex& own, std::int32_t figureFirst,
                                bool keepOutside, std::vector<double>& b);
// Replaces the events by the stretches of the line inside the shape, as
// pairs of crossings in order: stretches along the shape's boundary count when
// the flag of the side the shape lies on is set.
void ClassifyCrossings(bool leftSideCounts, bool rightSideCounts, bool keepOutside,
                       std::int16_t operation, std::vector<BooleanCrossingRecord>& list);
// Merges the pairs of `a` into the intervals `b` by the interval mode. A clip
// range (lo, hi) limits the pairs first. False when b reached the capacity.
bool MergeIntervals(const double* clip, std::vector<BooleanCrossingRecord>& a,
                    std::vector<double>& b);
void EmitOutsidePieces(const std::vector<double>& b);
void EmitInsidePieces(const std::vector<double>& b);
void EmitEdgePiece(double t0, double t1);
// The tie flags for an edge of shape k against shape j (both from 1) of
// `shapeCount` shapes.
void SetTieFlags(std::int16_t operation, std::int32_t k, std::int32_t j, bool& rightSideCounts,
                 bool& leftSideCounts, bool& keepOutside, std::int16_t& intervalMode);
