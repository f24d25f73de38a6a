// The link memory kind: elements chained end to end into one polyline that
// follows them when one is edited.
#include <cmath>
#include <cstring>
#include <vector>

#include "document/element_edits.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "editing/memory_kinds.h"
#include "geometry/polygon_shape.h"
#include "platform/failures/failures.h"
#include "tools2d/polyline_tools.h"

namespace {

// Frees an element through its own tool when it has one, otherwise releases just the handle. The
// caller's variable ends up empty, so disposing of it a second time does nothing.
void Dispose(tb::Handle* h) {
  if (!h || !*h) return;
  if (TTool* tool = ToolOfElement(*h)) {
    tool->DisposeElement(h);
  } else {
    tb::DisposeHandle(*h);
  }
  *h = tb::kNoHandle;
}

// DuplicateElement swaps the handle it is given for that of the duplicate. An unchanged handle
// therefore means no duplicate was made, and none is returned so that a caller cannot dispose of
// the original by mistake.
tb::Handle Copy(tb::Handle h) {
  TTool* tool = ToolOfElement(h);
  if (!tool) return tb::kNoHandle;
  tb::Handle copy = h;
  tool->DuplicateElement(&copy);
  return copy == h ? tb::kNoHandle : copy;
}

}  // namespace

// Builds an empty group with room for count members. The caller owns it and still has to fill the
// member slots; a count below 1 gives none.
tb::Handle TLinkMemTool::NewLinkGroup(std::int32_t count) {
  if (count < 1) return tb::kNoHandle;
  tb::Handle h = tb::NewHandleClear(ElementHandleSize(count));
  tb::FailNIL(h);
  InitElementStyle(h);
  ElementHeader(h)->pointCount = static_cast<std::int16_t>(count);
  SetGroupType(h, kGroupOf2D);
  return h;
}

// Gives a polyline copy of the element that can serve as a piece of a chain, or none. The copy
// must be in the polyline family, hold at most one figure and have at least two points whose ends
// do not coincide. The caller owns the result, and the element itself is left alone.
tb::Handle TLinkMemTool::PrepareLinkPiece(tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool || !tool->linkable) return tb::kNoHandle;
  tb::Handle copy = Copy(element);
  if (!copy) return tb::kNoHandle;
  // The guard holds copy by reference, so it frees whichever handle the conversion has left there.
  tb::OnFailure freeCopy([&] { Dispose(&copy); });
  if (TTool* t = ToolOfElement(copy)) t->ConvertToPolyline(&copy);
  TTool* converted = ToolOfElement(copy);
  const std::int16_t n = copy ? ElementHeader(copy)->pointCount : 0;
  const bool open = converted && converted->IsPolylineFamily() && PolylineFigureCount(copy) <= 1 &&
                    n >= 2 && !SameXY(*ElementVertex(copy, 1), *ElementVertex(copy, n));
  freeCopy.Disarm();
  if (!open) Dispose(&copy);
  return copy;
}

// Chains copies of the elements and adds the resulting polylines to out; the originals stay with
// their owner. An element that cannot be copied is skipped.
void TLinkMemTool::LinkIntoPolylines(const tb::Handle* elements, std::int32_t count,
                                     std::vector<tb::Handle>& out) {
  if (!toolHandler || !toolHandler->document || count < 1) return;
  // The chaining takes the elements over: it is handed copies.
  std::vector<tb::Handle> copies;
  tb::OnFailure freeCopies([&] {
    for (tb::Handle& h : copies) Dispose(&h);
  });
  for (std::int32_t i = 0; i < count; ++i)
    if (tb::Handle c = Copy(elements[i])) copies.push_back(c);
  // From here the copies belong to the chaining call, so the guard must let go first or they could
  // be freed twice.
  freeCopies.Disarm();
  LinkElementsIntoPolyline(*toolHandler->document, copies.data(), std::int32_t(copies.size()), out);
}

// Disposes of the members behind the operands. With 2 operands and 4 members it empties slots 3
// and 4; a negative operand count is taken as 0. The point count stays as it was, so the slots
// remain, empty.
void TLinkMemTool::DisposeResults(tb::Handle element) {
  const std::int32_t n = GroupMemberCount(element);
  for (std::int32_t i = std::max<std::int32_t>(MemoryOperandCount(element), 0) + 1; i <= n; ++i) {
    tb::Handle m = GroupMember(element, i);
    // The slot is emptied before the member is freed, so the group does not hold a dead handle in
    // between.
    SetGroupMember(element, i, tb::kNoHandle);
    Dispose(&m);
  }
}

// Rebuilds the chain from the operands and puts it in place of the old results. A closed group is
// skipped even with force, which overrides the suspension alone. When no chain comes out, the old
// results stay and the group is closed all the same.
void TLinkMemTool::Hook203(tb::Handle element, bool force) {
  if (!element || MemoryDisplayState(element) == kMemoryClosed) return;
  if (Suspended() && !force) return;
  const std::int32_t n = GroupMemberCount(element);
  const std::int32_t c = std::min<std::int32_t>(MemoryOperandCount(element), n);
  std::vector<tb::Handle> listed, chains;
  tb::OnFailure freeChains([&] {
    for (tb::Handle& h : chains) Dispose(&h);
  });
  for (std::int32_t i = 1; i <= c; ++i) {
    const tb::Handle m = GroupMember(element, i);
    TTool* tool = ToolOfElement(m);
    if (!tool) continue;
    // Nested links are brought up to date first, because their geometry is chained below.
    if (tool == this) Hook203(m, force);
    if (tool->linkable) listed.push_back(m);
  }
  if (listed.size() >= 2) LinkIntoPolylines(listed.data(), std::int32_t(listed.size()), chains);
  // Several chains: the first takes in the others as figures of its own.
  auto* polyline = chains.empty() ? nullptr : dynamic_cast<TMyPolyLine*>(ToolOfElement(chains[0]));
  while (chains.size() > 1 && polyline) {
    tb::Handle other = chains.back();
    const std::int16_t count = ElementHeader(other)->pointCount;
    std::vector<Point2DRecord> v(std::size_t(std::max<std::int16_t>(count, 0)));
    for (std::int16_t k = 1; k <= count; ++k) v[std::size_t(k - 1)] = *ElementVertex(other, k);
    // The chain is still in the list while its points are appended, so the guard frees it if this
    // fails. Chains are taken from the back: of three, the third is appended first, then the
    // second.
    polyline->AppendPointsAsFigure(&chains[0], count, v.data());
    chains.pop_back();
    Dispose(&other);
  }
  const std::int32_t m = std::int32_t(chains.size());
  if (m >= 1) {
    // The new chain is complete: the record is resized first, so that a
    // failure leaves the old result in place.
    std::vector<tb::Handle> old;
    // The old results are noted before the resize, which may cut off their slots. With c = 2, n =
    // 4 and m = 1 the record shrinks to 3 members, and old members 3 and 4 are known only from
    // this list.
    for (std::int32_t i = c + 1; i <= n; ++i) old.push_back(GroupMember(element, i));
    tb::SetHandleSize(element, ElementHandleSize(c + m));
    tb::FailMemError();
    freeChains.Disarm();
    // Attributes are taken from the first old result, so this has to come before the old results
    // are freed.
    if (!old.empty() && old.front())
      for (tb::Handle h : chains) CopyElementAttributes(old.front(), h);
    for (tb::Handle& h : old) Dispose(&h);
    ElementHeader(element)->pointCount = std::int16_t(c + m);
    SetMemoryResultCount(element, std::int16_t(m));
    for (std::int32_t k = 0; k < m; ++k) {
      ToolOfElement(chains[std::size_t(k)])->ComputeElementBounds(chains[std::size_t(k)]);
      SetGroupMember(element, c + 1 + k, chains[std::size_t(k)]);
    }
  }
  freeChains.Disarm();
  SetMemoryDisplayState(element, kMemoryClosed);
  ComputeElementBounds(element);
}

// Returns a copy of the result, owned by the caller, if there is exactly one result and its first
// and last points coincide. An open chain gives none.
tb::Handle TLinkMemTool::PlainResult(tb::Handle element) {
  const std::int32_t n = GroupMemberCount(element);
  if (n - MemoryOperandCount(element) != 1) return tb::kNoHandle;
  tb::Handle copy = Copy(GroupMember(element, n));
  const std::int16_t k = copy ? ElementHeader(copy)->pointCount : 0;
  if (k >= 2 && SameXY(*ElementVertex(copy, 1), *ElementVertex(copy, k))) return copy;
  Dispose(&copy);
  return tb::kNoHandle;
}

// Replaces the group with a copy of its single result, open or closed. The copy is made first
// because disposing of the group also disposes of the result; with no copy the group stays.
void TLinkMemTool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !*element) return;
  const std::int32_t n = GroupMemberCount(*element);
  if (n - MemoryOperandCount(*element) != 1) return;
  tb::Handle copy = Copy(GroupMember(*element, n));
  if (!copy) return;
  DisposeElement(element);
  *element = copy;
}

// Breaks the link up: the operands go back to the layer as separate elements, and the group is
// disposed of with its results.
void TLinkMemTool::ExplodeToLines(tb::Handle* element) {
  if (!element || !*element) return;
  const std::int32_t c =
      std::min<std::int32_t>(MemoryOperandCount(*element), GroupMemberCount(*element));
  for (std::int32_t i = 1; i <= c; ++i) {
    tb::Handle m = GroupMember(*element, i);
    if (!m) continue;
    // Emptying the slot takes the operand out of the group, so the final DisposeElement does not
    // free an element the layer now holds.
    SetGroupMember(*element, i, tb::kNoHandle);
    if (layerHandler) {
      layerHandler->AddElement(m, true, false, true);
    } else {
      Dispose(&m);
    }
  }
  DisposeElement(element);
}

bool TLinkMemTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                  BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  // Code 16, of either sign, breaks the link up; other codes go to the base class. The answer then
  // tells whether the element is gone.
  if (std::abs(record.code) != 16)
    return TMemTool::ApplyTransform(element, record, before, userData);
  if (before) before(*element, userData);
  ExplodeToLines(element);
  return !*element;
}
