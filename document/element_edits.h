// Edits shared by every element kind: the transform record's helpers, the
// attribute copy and the overlap test.
#pragma once

#include <string_view>
#include <vector>

#include "document/element_kind.h"

// ---- Edits shared by every kind -----------------------------------------------

// Clears a transform record: code 0, no displacement, the identity map.
void TransformRecordInit(TransformRecord& record);
// True for the codes that change attributes and no geometry.
bool IsAttributeOperation(const TransformRecord& record);
// A fill value that is a pattern (3 to 35) or a hatch (256 on): a fill colour
// chosen for it keeps it; any other value (none, solid) becomes solid (1).
bool IsPatternFill(std::int16_t fillValue);
// Copies the common attributes of one element to another; the destination
// gets its own copy of the source's extra data.
void CopyElementAttributes(tb::Handle source, tb::Handle destination);
// True when the centre of a's bounds lies inside b, b taken as filled.
bool ElementsOverlap(tb::Handle a, tb::Handle b);

// Keeps the other line head when a head command sets one end only.
inline bool gKeepOtherLineHead = false;

// ---- Edits of several elements and the element searches ----------------------

class TMainDocument;

// Gathers the selected elements of the current space's 2D list whose
// polyline form is an open path into one linked element (the link-member
// kind), selected in their place, as one undoable edit. None (and nothing
// changed) with fewer than two such elements.
tb::Handle GroupSelectedElements(TMainDocument& document);

// Turns the elements (which the call takes over) into their polyline form
// and chains the open ones whose ends meet within 1e-6 into polylines,
// appended to `out`; every other element is disposed. The engine tolerance
// in force before is back on every way out, a failure included.
void LinkElementsIntoPolyline(TMainDocument& document, const tb::Handle* elements,
                              std::int32_t count, std::vector<tb::Handle>& out);

// Actions 1 to 4 finish the current tool with its two finishing options
// (the first on for 1 and 2, the second for 1 and 3), closing an open
// numeric entry first; other actions do nothing.
void FinishToolWithOptions(TMainDocument& document, std::int16_t action);

// The first of the groups of the second kind (IsGroupType2) of the six 2D
// lists, in space and list order, other than `excluded` whose
// name equals `name` ignoring case; its running position (1-based) in
// `position`. None when there is none.
tb::Handle FindElementByName(TMainDocument& document, tb::Handle excluded, std::int32_t& position,
                             std::string_view name);

// The first group of the first kind (IsGroupType1) other than `excluded`
// whose name equals `name` ignoring case: in the current space's 3D list
// with `in3D`, else in the six 2D lists. None when there is none.
tb::Handle FindOtherElementWithName(TMainDocument& document, tb::Handle excluded,
                                    std::string_view name, bool in3D);

// Clears the overlap marks of the current space's two lists, then marks
// (in their scratch value) the shown elements that overlap a shown element
// of the 2D list whose flag byte is set.
void MarkOverlapsOfFlaggedElements(TMainDocument& document);

// ---- Placing elements ---------------------------------------------------------

struct RealRect;

// Places a subscribed element in space `space` (1..6); the space's
// selection is cleared first when it is the current one. Without an old
// element the new one is centred in the view, takes the subscription id and
// is added. With one, the new element takes the old one's frame (its axes
// turn it, its origin places it) and replaces it in the list, the
// subscription id passing from the old element to the new; the old element
// is disposed.
void PlaceSubscribedElement(TMainDocument& document, std::int32_t id, tb::Handle newElement,
                            tb::Handle oldElement, std::int16_t space);

// Makes space `space` current and centres the element's bounds in the
// drawing window.
void ShowElementInItsSpace(TMainDocument& document, tb::Handle element, std::int16_t space);

// What renders the 3D display seen in a standard direction (1..6, the
// current space's view) into a world rectangle, as a new picture element,
// or none. The 3D display installs it; answers the previous one.
using StandardViewRenderer = tb::Handle (*)(TMainDocument& document, std::int16_t direction,
                                            const double world[4]);
StandardViewRenderer SetStandardViewRenderer(StandardViewRenderer renderer);

// With a drawing view: the rendering of the 3D display in the current
// space's standard direction, centred on the view and added selected as one
// undoable edit. Answers the element, or none.
tb::Handle PlaceRenderedView(TMainDocument& document);

// One element is its own result; several become the members of one linked
// element (the link-member kind), made a closed figure when every member
// is closed. The elements are taken over. None for an empty list.
tb::Handle BuildGroupFromElementList(TMainDocument& document,
                                     const std::vector<tb::Handle>& elements);

// Every shown drawing window of the document takes its default frame (the
// whole area it may fill) and redraws.
void ResetViewWindowFrames(TMainDocument& document);

// The group of the six spaces that carries the document's view name, or
// none.
tb::Handle FindElementByViewName(TMainDocument& document);
// The section of the next sweep: the element named by the document's sweep
// section name; without a name, the unnamed element chosen in the sweep
// sections window while it is still in a 2D list, else the element that
// carries the document's view name; none when there is none of these.
tb::Handle FindSweepSection(TMainDocument& document);
