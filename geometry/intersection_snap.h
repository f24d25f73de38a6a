// The intersection snap: the user picks a first element with the
// intersection key, the layout keeps its geometry and holds the cursor on
// it; a second pick intersects the two and feeds the crossing nearest the
// cursor to the current tool as a move and a click. The tangent and
// perpendicular constructions hand over computed lines the same way.
//
// Geometry is given in the layout's world coordinates (first, second): a
// line P1 P2, an ellipse with centre C and perpendicular half-axis vectors A
// and B, or a quadratic curve Q0 Q1 Q2.
#pragma once

#include <cstdint>

#include "core/layout.h"
#include "platform/memory/memory.h"

// The layout's constraint modes while a pick is pending.
inline constexpr std::int32_t kSnapNone = 0;
inline constexpr std::int32_t kSnapLine = 1;
inline constexpr std::int32_t kSnapEllipse = 2;
inline constexpr std::int32_t kSnapQuadratic = 3;
inline constexpr std::int32_t kSnapFixedPoint = 4;

// The first pick (mode 0) stores the geometry as pending and binds the
// cursor to it; a later pick intersects it with the pending geometry and,
// when they meet, clicks at the crossing nearest the current tool's moving
// point. Answers true when a click was fed. A pick during a fed click does
// nothing.
bool PickLineForIntersection(TLayOut& layout, tb::Handle picked, const RealPair& p1,
                             const RealPair& p2, std::int16_t pickCode);
bool PickEllipseForIntersection(TLayOut& layout, tb::Handle picked, const RealPair& centre,
                                const RealPair& a, const RealPair& b, std::int16_t pickCode);
bool PickQuadraticForIntersection(TLayOut& layout, tb::Handle picked, const RealPair& q0,
                                  const RealPair& q1, const RealPair& q2, std::int16_t pickCode);

// The names the document's construction and snap keys use for the three
// picks: a construction line, a curve of the ellipse form (A the centre) and
// a curve of the quadratic form.
inline bool LayOutAddConstructionLine(TLayOut& layout, tb::Handle element, const RealPair& p,
                                      const RealPair& q, std::int16_t kind) {
  return PickLineForIntersection(layout, element, p, q, kind);
}
inline bool SnapToCurveIntersection(TLayOut& layout, tb::Handle element, const RealPair& a,
                                    const RealPair& b, const RealPair& c, std::int16_t kind) {
  return PickEllipseForIntersection(layout, element, a, b, c, kind);
}
inline bool SnapToLineCurveIntersection(TLayOut& layout, tb::Handle element, const RealPair& a,
                                        const RealPair& b, const RealPair& c, std::int16_t kind) {
  return PickQuadraticForIntersection(layout, element, a, b, c, kind);
}

// Feeds the world point to the current tool as a move and a click: while
// the click runs, every conversion through the snapping chain answers
// exactly this point. Answers the tool's result code; the mode is 0 after.
std::int16_t ClickAtWorldPoint(TLayOut& layout, const RealPair& point);

// The layout's reference value over 2834.0 (1.0 for a layout as set up):
// scales text to the drawing.
double LayOutReferenceScale(const TLayOut& layout);
