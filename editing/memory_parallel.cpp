// The parallel memory kind: parallel polylines kept in step with the
// element they were built on.
#include <cmath>
#include <cstring>
#include <span>

#include "core/layout.h"
#include "document/element_edits.h"
#include "document/element_record.h"
#include "editing/memory_kinds.h"
#include "geometry/figure_orientation.h"
#include "geometry/polyline_record.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/sound.h"
#include "tools2d/parallel_poly.h"

namespace {

// The id under which both the rebuild and the change of offsets look up the tool. Each gives up if
// what it finds is not a TParallelPolyTool.
constexpr std::int16_t kParallelPolyCommand = 1841;

void Dispose(tb::Handle* h) {
  if (!h || !*h) return;
  if (TTool* tool = ToolOfElement(*h)) {
    tool->DisposeElement(h);
  } else {
    tb::DisposeHandle(*h);
  }
  *h = tb::kNoHandle;
}

// An unchanged handle after DuplicateElement means there is no duplicate, so none is returned
// rather than the caller's own element.
tb::Handle Copy(tb::Handle h) {
  TTool* tool = ToolOfElement(h);
  if (!tool) return tb::kNoHandle;
  tb::Handle copy = h;
  tool->DuplicateElement(&copy);
  return copy == h ? tb::kNoHandle : copy;
}

// The operand's outline as an oriented, cleaned polyline element (a copy
// the caller owns), or none.
tb::Handle PreparedOutline(tb::Handle operand) {
  tb::Handle copy = Copy(operand);
  if (!copy) return tb::kNoHandle;
  // Guards the copy through the conversion and the resize, either of which may fail and leave this
  // function early.
  tb::OnFailure freeCopy([&] { Dispose(&copy); });
  if (TTool* t = ToolOfElement(copy); t && !t->IsPolyline()) t->ConvertToPolyline(&copy);
  TTool* tool = ToolOfElement(copy);
  PolygonShape shape;
  // The tests run in order and stop at the first failure: the record is read only once the element
  // is known to be a polyline, and the shape is closed only once it has been read.
  if (!tool || !tool->IsPolyline() ||
      !ReadPolylineRecord(
          std::span<const std::uint8_t>(tb::Deref(copy), std::size_t(tb::GetHandleSize(copy))),
          shape) ||
      !ConvertToClosedPolygon(shape)) {
    freeCopy.Disarm();
    Dispose(&copy);
    return tb::kNoHandle;
  }
  PreparePolylineElement(shape, true);
  const std::vector<std::uint8_t> bytes = WritePolylineRecord(shape);
  // The rewritten record may differ in length from the old one. The address is fetched again after
  // the resize, since resizing can move the block.
  tb::SetHandleSize(copy, tb::Size(bytes.size()));
  tb::FailMemError();
  std::memcpy(tb::Deref(copy), bytes.data(), bytes.size());
  tool->ComputeElementBounds(copy);
  freeCopy.Disarm();
  return copy;
}

}  // namespace

// Refuses code 11 of either sign, which ApplyTransform below treats as a change to the group's own
// offsets.
bool TParallMemTool::AcceptsOperandTransform(const TransformRecord& record) const {
  return std::abs(record.code) != 11;
}

// Asking for bounds is also what triggers a pending rebuild. If Hook203 turns back early, for
// instance while suspended, the group stays open and the bounds come from the present members.
void TParallMemTool::ComputeElementBounds(tb::Handle element) {
  if (MemoryDisplayState(element) != kMemoryClosed) Hook203(element, false);
  TMemTool::ComputeElementBounds(element);
}

// Deselecting a group that is not closed runs the pending rebuild; selecting it does not.
std::uint8_t TParallMemTool::SetSelected(tb::Handle element, std::uint8_t value) {
  const std::uint8_t previous = TMemTool::SetSelected(element, value);
  if (!value && MemoryDisplayState(element) != kMemoryClosed) Hook203(element, false);
  return previous;
}

// Rebuilds the parallels from the operand in slot 1 and puts them in slots 2 onwards. Unlike the
// link kind it does not look at the display state, so callers test that themselves when they want
// to avoid a rebuild. If nothing is built, the old results stay.
void TParallMemTool::Hook203(tb::Handle element, bool force) {
  if (!element || (Suspended() && !force) || !toolHandler) return;
  auto* parallel =
      dynamic_cast<TParallelPolyTool*>(toolHandler->FindToolById(kParallelPolyCommand));
  if (!parallel) return;
  const std::int32_t n = GroupMemberCount(element);
  if (n < 1) return;
  const tb::Handle operand = GroupMember(element, 1);
  // An operand that is itself a memory group is updated first, since its outline is read below.
  if (auto* memory = dynamic_cast<TMemTool*>(ToolOfElement(operand)))
    memory->Hook203(operand, force);
  // Closed before the work starts, so a bounds request on this group during the build does not
  // start another one.
  SetMemoryDisplayState(element, kMemoryClosed);
  // The tool's settings are borrowed for the build and given back.
  struct Restore {
    TParallelPolyTool& tool;
    ParallelPolySettings saved;
    ~Restore() {
      tool.settings.rightOffset = saved.rightOffset;
      tool.settings.leftOffset = saved.leftOffset;
    }
  } restore{*parallel, parallel->settings};
  // The offsets live in the tail of the first result, not in the operand. Before a first result
  // exists, the tool's current settings are used instead.
  if (n >= 2 && GroupMember(element, 2))
    if (const ParallelTail* tail = ParallelTailOf(GroupMember(element, 2)))
      parallel->ParallelPolySetWidthAndShift(tail->halfWidth * 2.0f, tail->baseShift);
  // The new polylines are built aside; the old results stay until they are
  // complete.
  tb::Handle outline = PreparedOutline(operand);
  tb::Handle split = outline ? SplitFiguresIntoGroup(*parallel, &outline) : tb::kNoHandle;
  // Frees whatever the split has left in outline.
  Dispose(&outline);
  tb::OnFailure freeSplit([&] { Dispose(&split); });
  const std::int32_t m = split ? GroupMemberCount(split) : 0;
  if (m >= 1) {
    std::vector<tb::Handle> old;
    // The old results are listed before the resize, which may drop their slots. With n = 4 and m =
    // 1 the record shrinks to 2 members, so slots 3 and 4 could no longer be read.
    for (std::int32_t i = 2; i <= n; ++i) old.push_back(GroupMember(element, i));
    tb::SetHandleSize(element, ElementHandleSize(1 + m));
    tb::FailMemError();
    tb::Handle setAside = tb::kNoHandle;
    // The first old result that exists lends its attributes to every new one, so it has to outlive
    // the loop below.
    for (tb::Handle h : old)
      if (h && !setAside) setAside = h;
    ElementHeader(element)->pointCount = std::int16_t(1 + m);
    SetMemoryResultCount(element, std::int16_t(m));
    for (std::int32_t k = 1; k <= m; ++k) {
      const tb::Handle r = GroupMember(split, k);
      // Each polyline is moved, not copied. Clearing its slot in split keeps the later disposal of
      // split from freeing it.
      SetGroupMember(split, k, tb::kNoHandle);
      if (setAside) CopyElementAttributes(setAside, r);
      SetGroupMember(element, 1 + k, r);
    }
    for (tb::Handle& h : old) Dispose(&h);
    ElementHeader(split)->pointCount = 0;
  }
  freeSplit.Disarm();
  Dispose(&split);
  // Calls the plain group version directly, going past the override above that may start a
  // rebuild.
  TGroupTool::ComputeElementBounds(element);
}

// Codes 9 and 10 put a single polyline in place of the group, 11 and 25 change its offsets, and
// the rest go to the base class.
bool TParallMemTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                    BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  const int kind = std::abs(record.code);
  const std::int32_t n = GroupMemberCount(*element);
  const std::int32_t results = n - std::min<std::int32_t>(MemoryOperandCount(*element), n);
  switch (kind) {
    case 9: {
      tb::Handle plain = PlainResult(*element);
      if (!plain) return false;
      ToolOfElement(plain)->ApplyTransform(&plain, record, before, userData);
      *element = plain;
      return true;
    }
    case 10: {
      // One polyline can replace the group, several cannot, so that case beeps and changes
      // nothing.
      if (results > 1) {
        tb::SysBeep(1);
        return false;
      }
      const tb::Handle result = results == 1 ? GroupMember(*element, n) : tb::kNoHandle;
      if (!result || !ElementHeader(result)->selected) return false;
      if (before) before(*element, userData);
      // The result belongs to the group, so it is copied before the group is disposed of.
      tb::Handle copy = Copy(result);
      DisposeElement(element);
      *element = copy;
      return true;
    }
    case 11:
    case 25: {
      if (MemoryDisplayState(*element) != kMemoryClosed || !ElementHeader(*element)->selected)
        return false;
      auto* parallel =
          toolHandler
              ? dynamic_cast<TParallelPolyTool*>(toolHandler->FindToolById(kParallelPolyCommand))
              : nullptr;
      if (!parallel) return false;
      if (before) before(*element, userData);
      if (ParallelTail* tail = n >= 2 ? ParallelTailOf(GroupMember(*element, 2)) : nullptr) {
        // The new offsets are written into the first result's tail because Hook203 reads them back
        // from there. A width sum of 10 is stored as 5, and the rebuild doubles it to 10 again.
        tail->halfWidth = float(parallel->ParallelPolyWidthSum() / 2.0);
        tail->baseShift = parallel->ParallelPolyHalfDifference();
      }
      // Forced, so the change shows at once even while recomputing is suspended. The call after it
      // finds the group closed and does not rebuild again.
      Hook203(*element, true);
      ComputeElementBounds(*element);
      // False is returned although the offsets may have changed: the element handle is still the
      // same group.
      return false;
    }
    default:
      return TMemTool::ApplyTransform(element, record, before, userData);
  }
}

// Puts the element into a new group as its operand and builds the parallels. On true, element
// holds the group, which owns the original; on false, it holds the original again.
bool WrapInParallelMemoryGroup(TParallMemTool& tool, tb::Handle* element) {
  if (!element || !*element) return false;
  tb::Handle group = tb::NewHandleClear(tool.ElementHandleSize(2));
  tb::FailNIL(group);
  tool.InitElementStyle(group);
  ElementHeader(group)->pointCount = 2;
  tb::Deref(group)[kMemoryMadeByDocumentOffset] = 0;
  SetMemoryOperation(group, 0);
  // Open state is what makes the ComputeElementBounds call below run the first build.
  SetMemoryDisplayState(group, kMemoryOpen);
  SetGroupType(group, kGroupOf2D);
  SetMemoryOperandCount(group, 1);
  SetMemoryResultCount(group, 1);
  SetGroupMember(group, 1, *element);
  SetGroupMember(group, 2, tb::kNoHandle);
  *element = group;
  {
    // The first computation runs now, whatever the handler's flag says.
    std::uint8_t* flag = tool.toolHandler ? &tool.toolHandler->memoryRecomputeSuspended : nullptr;
    const std::uint8_t old = flag ? *flag : 0;
    if (flag) *flag = 0;
    // The destructor puts the flag back even when the build fails and leaves the block early.
    struct Back {
      std::uint8_t* flag;
      std::uint8_t old;
      ~Back() {
        if (flag) *flag = old;
      }
    } back{flag, old};
    tool.ComputeElementBounds(group);
  }
  if (!GroupMember(group, 2)) {
    // Nothing was built: a group without a result would be dropped as
    // damaged, so the element is handed back unwrapped.
    *element = GroupMember(group, 1);
    // With slot 1 empty and the count at 0, disposing of the group cannot reach the element just
    // handed back.
    SetGroupMember(group, 1, tb::kNoHandle);
    ElementHeader(group)->pointCount = 0;
    tool.DisposeElement(&group);
    return false;
  }
  tool.SetSelected(group, 1);
  return true;
}
