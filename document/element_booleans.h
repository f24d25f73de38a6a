// Boolean operations on the selected elements of a drawing space, and the
// cut of the selection along a curve element.
//
// The outcome is kept as a boolean element: a group whose members 1..n are
// the operands and whose member n + 1 is the result, recording the
// operation, the operand count and the dimension.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/geometry_records.h"
#include "geometry/polygon_shape.h"
#include "platform/memory/memory.h"

class TMainDocument;
class TLayerHandler;
class TToolHandler;
struct UpdateArea;

// The commands that pick the variant of BooleanOperation.
inline constexpr std::int16_t kBooleanCommonPart = 2731;
inline constexpr std::int16_t kBooleanRestrictedToFirst = 2733;
inline constexpr std::int16_t kBooleanEachWithLast = 2734;
inline constexpr std::int16_t kBooleanWithOverlapOfLast = 2735;
inline constexpr std::int16_t kBooleanOpenBeforeSolid = -7;

// The boolean element's own fields (a memory group record): result count,
// operand count, the kind flag, the operation code, the display state and
// the byte that marks elements made by the document.
inline constexpr std::int32_t kBooleanResultCountOffset = 134;
inline constexpr std::int32_t kBooleanOperandCountOffset = 136;
inline constexpr std::int32_t kBooleanKindFlagOffset = 138;
inline constexpr std::int32_t kBooleanOperationOffset = 140;
inline constexpr std::int32_t kBooleanDisplayStateOffset = 158;
inline constexpr std::int32_t kBooleanMadeByDocumentOffset = 162;
// The kind whose elements hold the engine's results.
inline constexpr std::int16_t kBooleanResultKind = 28;

// Combines the selected elements of the document's current space with
// operation 1 (union), 2 (difference) or 3 (intersection), in 2D
// (dimension 2) or 3D (dimension 3), keeping the outcome as a boolean
// element. `command` picks the variant; the changed area is added to `area`.
// The caller has recorded the selection for undo: a combination that cannot
// be made restores the space from the undo record.
void BooleanOperation(TMainDocument& document, std::int16_t operation, std::int16_t dimension,
                      bool retainOperands, tb::Handle* outBoolean, std::int16_t command,
                      UpdateArea& area);

// Cuts the selected elements of the current space's 2D list along the curve
// element, keeping each side as an element of its own. A curve without a
// polyline form, or whose ends coincide, is refused: nothing changes.
void CutSelectionAlongCurve(TMainDocument& document, tb::Handle curve);

// ---- The steps -------------------------------------------------------------

// The selected elements of the current space's 2D list (dimension 2) or 3D
// list (3), by layer order when the document's switch is on. With two or
// more, each gets a copy (operands), the originals (sources) are taken out
// of the list and added to the area. Answers whether there were two or more;
// otherwise nothing changes.
bool CollectBooleanOperands(TMainDocument& document, std::int16_t dimension, UpdateArea& area,
                            std::vector<tb::Handle>& sources, std::vector<tb::Handle>& operands);
// The engine's result of the two elements (which stay as they are) as a new
// element, or none.
tb::Handle BooleanOfTwoElements(TToolHandler& tools, tb::Handle a, tb::Handle b,
                                std::int16_t operation, std::int16_t dimension);
// A new boolean memory record of `count` null members from its handler
// (command -560): none below 1 member or without the handler.
tb::Handle NewMemoryGroup(std::int32_t count, TToolHandler& tools);
// A boolean element with room for `count` members, set up and counted: a
// new boolean memory record marked as made by the document, closed.
tb::Handle NewBooleanGroup(std::int32_t count, TMainDocument& document);
// Makes the boolean element of the operands (it takes them and the result)
// and adds it, selected, to the space; *out is the element. The result takes
// the first operand's attributes.
void MakeBooleanElement(tb::Handle* out, TMainDocument& document, std::int16_t operation,
                        tb::Handle result, std::int32_t n, const tb::Handle* operands,
                        TLayerHandler& space, std::int16_t dimension, bool retainOperands);

// The closed polygon on one side of the curve, reaching twice the
// rectangle's diagonal beyond the curve's ends; none when the curve has no
// polyline form or its ends coincide.
tb::Handle BuildSidePolygon(tb::Handle curve, const RealRect& rect, bool side);
// Appends the five vertices that close the polyline round one side; d is
// the chord (last vertex − first), v the reach along it.
void AppendSideBox(tb::Handle polyline, const double d[2], const double v[2], bool side);

struct CutContext {
  tb::Handle curve;
  tb::Handle side1;
  tb::Handle side2;
  TMainDocument* document = nullptr;
  TLayerHandler* space = nullptr;
  std::int32_t pieces = 0;  // boolean elements made
};
// The per-element step of the cut (an element walk's procedure; the
// context is a CutContext).
void CutElementBySides(tb::Handle* element, void* context);

// ---- Solids ------------------------------------------------------------------

// The booleans of closed mesh elements, installed by the 3D modelling unit:
// combines the first `count` elements of the list; answers 1 with the new
// solid in the first entry, else 0 (the list as it was after a failure).
using SolidBooleanProc = std::int16_t (*)(std::vector<tb::Handle>& list, std::int32_t count,
                                          std::int16_t operation, bool consumeInputs);
void SetSolidBooleanProc(SolidBooleanProc proc);
// The installed operation, or 0 (no result) before it is installed.
std::int16_t SolidBoolean(std::vector<tb::Handle>& list, std::int32_t count, std::int16_t operation,
                          bool consumeInputs);

// ---- Elements as the engine's shapes -----------------------------------------

// The closed region of an element: the regions a result (hatch) element's
// segments bound, the kind's closed polyline copy, a boolean element's
// result, or a point element whose last vertex closes on its first.
// Damaged records are refused (none).
std::optional<PolygonShape> RegionOfElement(tb::Handle element);
// A new result element (a hatch element: one segment per edge of every
// figure of the shape), or none for an empty shape or one past the result
// element's room.
tb::Handle MakeResultElement(TToolHandler& tools, const PolygonShape& shape);
