// Line heads as elements of their own: where a path's arrow, disc, square
// or slash must become an ordinary element (a path's heads handed out as
// derived elements), CreateLineHeadElements builds a small polyline (kind 2)
// or a centre-and-point circle (kind 15) with the head's shape at the end
// point E, pointing along the path towards D, sized by the head table's
// width and length times the drawing scale (so it follows the drawing's
// scale, not the zoom). The element is added to no list; the caller owns it.
#pragma once

#include <cstdint>

#include "document/element_kind.h"

// Shape codes of the head table.
enum class LineHeadShape : std::int16_t {
  kSolidArrow = 1,
  kOutlineArrow = 2,
  kSolidDisc = 3,
  kOutlineDisc = 4,
  kSolidSquare = 5,
  kOutlineSquare = 6,
  kOpenArrow = 7,
  kSlash = 8,
};

// The head of `headIndex` at `end` on the path towards `direction`, in the
// colour; none for a shape code outside 1..8, for no head table, or when
// the two points coincide (no direction).
tb::Handle CreateLineHeadElements(TToolHandler& handler, std::int16_t headIndex,
                                  const double end[2], const double direction[2],
                                  const tb::RGBColor& colour);
// Plain pen (weight 1, type 1, centred, no heads), the fill pattern, and
// the colour as pen and fill colour.
void SetLineHeadElementAttributes(tb::Handle element, std::int16_t fillPattern,
                                  const tb::RGBColor& colour);
