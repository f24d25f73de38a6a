// The boolean memory kind and what every memory kind shares: the record,
// the display states, recomputation, picking, edits and the text export.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "context/drawing_context.h"
#include "core/layout.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "core/real_rects.h"
#include "document/element_booleans.h"
#include "document/element_edits.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "editing/memory_kinds.h"
#include "geometry/boolean_engine.h"
#include "geometry/boolean_state.h"
#include "platform/failures/failures.h"
#include "platform/resources/resource_strings.h"
#include "tools2d/parallel_poly.h"
#include "tools2d/unit_helpers.h"

// Implements groups that remember their operands: the first members are the operands, the last
// ones the results computed from them, and two counts in the record mark where each part lies. A
// display state picks the part a call works on: a closed group draws, picks and measures its
// results, an open one its operands. Editing changes operands while the group is open; deselecting
// it then runs Hook203, which turns each operand into a plain form, combines these and swaps the
// new result into the last slot. Memory operands are computed the same way first, so a change deep
// inside works its way outwards.
ORB_FW_DEFINE_CLASS(TMemTool, TGroupTool)
ORB_FW_DEFINE_CLASS(TParallMemTool, TMemTool)
ORB_FW_DEFINE_CLASS(TSweepMemTool, TMemTool)
ORB_FW_DEFINE_CLASS(TLinkMemTool, TMemTool)

std::uint8_t& MemoryResultOverlayOption = gPreferences.memoryResultOverlay;

namespace {

// Reads through memcpy, so the offset needs no alignment. A none handle, or a record too short to
// hold the whole field, gives the zero value: the counts then read 0 and loops over members have
// nothing to visit.
template <class T>
T Field(tb::Handle h, std::int32_t offset) {
  T value{};
  if (h && tb::GetHandleSize(h) >= offset + std::int32_t(sizeof(T)))
    std::memcpy(&value, tb::Deref(h) + offset, sizeof value);
  return value;
}
template <class T>
void PutField(tb::Handle h, std::int32_t offset, T value) {
  // The counterpart of Field: a write that would run past the end of the record is dropped without
  // a report, so a caller that must know has to read the value back.
  if (h && tb::GetHandleSize(h) >= offset + std::int32_t(sizeof(T)))
    std::memcpy(tb::Deref(h) + offset, &value, sizeof value);
}

// An element must go through its kind's tool, which also frees what the element owns; a handle
// with no tool is freed as a bare block. The caller's variable ends as none either way, so a
// second call on it does nothing.
void Dispose(tb::Handle* h) {
  if (!h || !*h) return;
  if (TTool* tool = ToolOfElement(*h)) {
    tool->DisposeElement(h);
  } else {
    tb::DisposeHandle(*h);
  }
  *h = tb::kNoHandle;
}

tb::Handle Copy(tb::Handle h) {
  TTool* tool = ToolOfElement(h);
  if (!tool) return tb::kNoHandle;
  tb::Handle copy = h;
  tool->DuplicateElement(&copy);
  // DuplicateElement swaps the handle in place. A handle that comes back unchanged means no copy
  // was made, and answering none keeps the caller from freeing the original as if it were its own.
  return copy == h ? tb::kNoHandle : copy;
}

// Null when the element's tool is not a memory kind, so the one call serves as both the test and
// the conversion.
TMemTool* MemoryToolOf(tb::Handle h) { return dynamic_cast<TMemTool*>(ToolOfElement(h)); }

// Each derived InitDefaults calls this again after its parent's, so these three values hold
// whatever the parents set.
void MemoryKindDefaults(TTool& tool) {
  tool.capacity = 1024;
  tool.minimumPoints = 2;
  tool.completionCode = 3;
}

// Sets a flag of the tool handler for a scope and puts the old value back.
class ForceFlag {
 public:
  ForceFlag(std::uint8_t* flag, std::uint8_t value) : flag_(flag) {
    // With no tool handler the callers pass a null flag, and the whole object then does nothing.
    if (flag_) {
      old_ = *flag_;
      *flag_ = value;
    }
  }
  // Restoring in the destructor covers early returns and failures too. Nested scopes on the same
  // flag unwind in reverse order, so the value from before the outermost one comes back.
  ~ForceFlag() {
    if (flag_) *flag_ = old_;
  }
  // A copy would put the old value back a second time, possibly after another scope had set the
  // flag.
  ForceFlag(const ForceFlag&) = delete;
  ForceFlag& operator=(const ForceFlag&) = delete;

 private:
  std::uint8_t* flag_;
  std::uint8_t old_ = 0;
};

// The plain form of one operand: a memory operand's plain result (computed
// again first), any other a copy of itself. The caller owns it.
tb::Handle PlainOperand(tb::Handle operand, bool force) {
  if (TMemTool* memory = MemoryToolOf(operand)) {
    // The nested group is computed before its result is read, otherwise the outer group would be
    // built from an outdated shape. As Hook203 calls this function for its own operands, the
    // innermost groups are finished first. The force argument travels down, so a forced run also
    // reaches them while recomputation is suspended.
    memory->Hook203(operand, force);
    return memory->PlainResult(operand);
  }
  return Copy(operand);
}

}  // namespace

// ---- Record fields ------------------------------------------------------------------

std::int16_t MemoryResultCount(tb::Handle g) {
  return Field<std::int16_t>(g, kMemoryResultCountOffset);
}
std::int16_t MemoryOperandCount(tb::Handle g) {
  return Field<std::int16_t>(g, kMemoryOperandCountOffset);
}
std::int32_t MemoryOperation(tb::Handle g) {
  return Field<std::int32_t>(g, kMemoryOperationOffset);
}
std::int16_t MemoryDisplayState(tb::Handle g) {
  return Field<std::int16_t>(g, kMemoryDisplayStateOffset);
}
void SetMemoryResultCount(tb::Handle g, std::int16_t c) {
  PutField(g, kMemoryResultCountOffset, c);
}
void SetMemoryOperandCount(tb::Handle g, std::int16_t c) {
  PutField(g, kMemoryOperandCountOffset, c);
}
void SetMemoryOperation(tb::Handle g, std::int32_t op) { PutField(g, kMemoryOperationOffset, op); }
void SetMemoryDisplayState(tb::Handle g, std::int16_t s) {
  PutField(g, kMemoryDisplayStateOffset, s);
}

// ---- Kind set-up ---------------------------------------------------------------------

void TMemTool::InitDefaults() {
  TGroupTool::InitDefaults();
  MemoryKindDefaults(*this);
}
void TParallMemTool::InitDefaults() {
  TMemTool::InitDefaults();
  MemoryKindDefaults(*this);
}
void TSweepMemTool::InitDefaults() {
  TMemTool::InitDefaults();
  MemoryKindDefaults(*this);
}
void TLinkMemTool::InitDefaults() {
  TMemTool::InitDefaults();
  MemoryKindDefaults(*this);
}

void TMemTool::InitElementStyle(tb::Handle element) {
  TGroupTool::InitElementStyle(element);
  // A record shorter than the fixed part is left alone, since the fills below write up to byte 167
  // without a check of their own.
  if (!element || tb::GetHandleSize(element) < kGroupRecordSize) return;
  std::uint8_t* bytes = tb::Deref(element);
  std::memset(bytes + 82, 0, 163 - 82);
  bytes[163] = 255;
  std::memset(bytes + 164, 0, 4);
  // Inherited group code leaves the last "boolean count" members undrawn and unpicked. Memory
  // groups tell results from operands by their own counts, so this one stays 0.
  PutField<std::int16_t>(element, kGroupBooleanCountOffset, 0);
}

bool TMemTool::SetElementName(tb::Handle element, const tb::Str255& name) {
  // Any name: a memory group is neither a library part nor a sweep section.
  return TTool::SetElementName(element, name);
}

void TMemTool::SwapElementByteOrder(tb::Handle element) {
  if (tb::GetHandleSize(element) < kGroupRecordSize) return;
  SwapMemGroupElement(tb::Deref(element));
}

bool TMemTool::Flag230(tb::Handle element) const {
  // Only space 2 needs the check. There each result must agree, and one refusal settles the
  // answer; a group with a result count of 0 starts past its last member and answers true.
  if (ElementSpace(element) != 2) return true;
  const std::int32_t n = GroupMemberCount(element);
  for (std::int32_t i = n - MemoryResultCount(element) + 1; i <= n; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m); tool && !tool->Flag230(m)) return false;
  }
  return true;
}

bool TMemTool::Suspended() const { return toolHandler && toolHandler->memoryRecomputeSuspended; }

// The one place that turns the display state into member slots. With 4 members, 3 operands and 1
// result, a closed group gives 4..4 and an open one 1..3. A negative operand count is taken as 0
// and gives 1..0, which the callers' loops skip.
void TMemTool::ShownRange(tb::Handle element, std::int32_t& first, std::int32_t& last) const {
  const std::int32_t n = GroupMemberCount(element);
  const std::int32_t c =
      std::min<std::int32_t>(std::max<std::int16_t>(MemoryOperandCount(element), 0), n);
  if (MemoryDisplayState(element) == kMemoryClosed) {
    first = std::max(n - MemoryResultCount(element) + 1, 1);
    last = n;
  } else {
    first = 1;
    last = c;
  }
}

// Gives the slots that count both as result and as operand. With 3 members, 3 operands and 2
// results that is 2..3. Where the two parts do not overlap, as with 4 members, 3 operands and 1
// result, it gives 4..3 and nothing is visited.
void TMemTool::NestedRange(tb::Handle element, std::int32_t& first, std::int32_t& last) const {
  const std::int32_t n = GroupMemberCount(element);
  first = std::max(n - MemoryResultCount(element) + 1, 1);
  last = std::min<std::int32_t>(MemoryOperandCount(element), n);
}

// ---- Members by display state -------------------------------------------------------

void TMemTool::DrawElement(tb::Handle element) {
  // Fills show while the group is closed (its results) and not while it is
  // open (its operands); the context's switch comes back at the end.
  TVQuickDraw* context = toolHandler ? toolHandler->drawingContext : nullptr;
  // The entry value is needed twice: to restore the switch, and further down to decide on the
  // overlay, when the switch itself has already been changed.
  const bool fillsAtEntry = context ? context->fillsEnabled : true;
  struct RestoreFills {
    TVQuickDraw* context;
    bool value;
    // Runs on the early return below and when a member's drawing fails, so a caller's fill setting
    // survives both.
    ~RestoreFills() {
      if (context) context->fillsEnabled = value;
    }
  } restoreFills{context, fillsAtEntry};
  if (context) context->fillsEnabled = MemoryDisplayState(element) == kMemoryClosed;
  std::int32_t first, last;
  ShownRange(element, first, last);
  for (std::int32_t i = first; i <= last; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m)) tool->DrawElement(m);
  }
  const std::int32_t c = MemoryOperandCount(element);
  for (std::int32_t i = 1; i <= c && i <= GroupMemberCount(element); ++i) {
    const tb::Handle m = GroupMember(element, i);
    // Compares tools rather than classes: only operands of exactly this kind are entered, in
    // either display state. Other memory kinds among the operands have been drawn by their own
    // DrawElement if they were in the shown range.
    if (ToolOfElement(m) == this) DrawNestedMembers(m);
  }
  // An open outer group has switched fills off before it draws its operands, so an open group
  // nested in it arrives here with fillsAtEntry false when there is a drawing context. The overlay
  // then appears once, for the outermost group, and not at each level.
  if (MemoryDisplayState(element) == kMemoryClosed || !fillsAtEntry || !MemoryResultOverlayOption)
    return;
  // The results once more in red over the operands, with a thin plain pen.
  const std::int32_t n = GroupMemberCount(element);
  for (std::int32_t i = std::max(n - MemoryResultCount(element) + 1, 1); i <= n; ++i) {
    const tb::Handle m = GroupMember(element, i);
    TTool* tool = ToolOfElement(m);
    if (!tool) continue;
    // The red pen is written into the stored record itself, because the member's tool draws from
    // there. The member's own pen and colour are therefore saved first and written back after the
    // draw.
    ElementRecord* e = ElementHeader(m);
    const PenRecord pen = e->pen;
    const tb::RGBColor colour = e->penColour;
    e->pen.lineWeight = 1;
    e->pen.lineType = 1;
    e->pen.startHead = 0;
    e->penColour = tb::RGBColor{62000, 0, 0};
    tool->DrawElement(m);
    // The header is fetched again because drawing may have moved the record's block, which would
    // leave the earlier pointer stale.
    e = ElementHeader(m);
    e->pen = pen;
    e->penColour = colour;
  }
}

void TMemTool::DrawNestedMembers(tb::Handle element) {
  std::int32_t first, last;
  NestedRange(element, first, last);
  for (std::int32_t i = first; i <= last; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m)) tool->DrawElement(m);
  }
  for (std::int32_t i = 1; i <= MemoryOperandCount(element) && i <= GroupMemberCount(element);
       ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (ToolOfElement(m) == this) DrawNestedMembers(m);
  }
}

void TMemTool::DrawHandles(tb::Handle element) {
  if (MemoryDisplayState(element) == kMemoryClosed) {
    TGroupTool::DrawHandles(element);
    return;
  }
  // Operands are edited by their vertices, so their tools must see vertex mode while they draw
  // handles. The user's own setting returns at the end of the scope.
  ForceFlag vertexEdit(toolHandler ? &toolHandler->vertexMode : nullptr, 1);
  for (std::int32_t i = 1; i <= MemoryOperandCount(element) && i <= GroupMemberCount(element);
       ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m)) tool->DrawHandles(m);
  }
}

// Visits the results first, whatever the display state, then goes down into operands of the same
// kind. Other operands are not visited.
void TMemTool::ForEachMemberEx(tb::Handle* element, ElementProc proc, void* userData) {
  if (!element || !*element) return;
  const std::int32_t n = GroupMemberCount(*element);
  for (std::int32_t i = std::max(n - MemoryResultCount(*element) + 1, 1); i <= n; ++i) {
    tb::Handle m = GroupMember(*element, i);
    if (TTool* tool = ToolOfElement(m)) {
      tool->ForEachMemberEx(&m, proc, userData);
      // The procedure may replace or drop the element it is given; without storing the handle back
      // the slot would keep one that is no longer valid.
      SetGroupMember(*element, i, m);
    }
  }
  for (std::int32_t i = 1; i <= MemoryOperandCount(*element) && i <= n; ++i) {
    const tb::Handle m = GroupMember(*element, i);
    if (ToolOfElement(m) == this) ForEachNestedMember(m, proc, userData);
  }
}

void TMemTool::ForEachNestedMember(tb::Handle element, ElementProc proc, void* userData) {
  std::int32_t first, last;
  NestedRange(element, first, last);
  for (std::int32_t i = first; i <= last; ++i) {
    tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m)) {
      tool->ForEachMemberEx(&m, proc, userData);
      SetGroupMember(element, i, m);
    }
  }
  for (std::int32_t i = 1; i <= MemoryOperandCount(element) && i <= GroupMemberCount(element);
       ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (ToolOfElement(m) == this) ForEachNestedMember(m, proc, userData);
  }
}

// Hands copies to the store and leaves the originals in their slots, because the caller disposes
// the group with its members right after. Without a layer handler nothing is copied.
void TMemTool::AddNestedMembersToStore(tb::Handle element) {
  if (!layerHandler) return;
  std::int32_t first, last;
  NestedRange(element, first, last);
  const bool in3D = GroupType(element) == kGroupOf3D;
  for (std::int32_t i = first; i <= last; ++i) {
    tb::Handle copy = Copy(GroupMember(element, i));
    if (copy) layerHandler->AddElement(copy, true, in3D, true);
  }
  for (std::int32_t i = 1; i <= MemoryOperandCount(element) && i <= GroupMemberCount(element);
       ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (ToolOfElement(m) == this) AddNestedMembersToStore(m);
  }
}

bool TMemTool::IsGroupLike(tb::Handle element, bool mode) {
  // The state is set before the inherited step runs, so code reached from there already sees the
  // new one. The answer is true whatever that step returns.
  SetMemoryDisplayState(element, mode ? kMemoryOpen : kMemoryClosed);
  TGroupTool::IsGroupLike(element, mode);
  return true;
}

void TMemTool::ApplyIfSelected(tb::Handle* element, ElementProc proc, void* userData) {
  if (!element || !*element) return;
  // Works on the operands in either display state: results are rebuilt from them, so a selection
  // made on a result would not last.
  for (std::int32_t i = 1; i <= MemoryOperandCount(*element) && i <= GroupMemberCount(*element);
       ++i) {
    tb::Handle m = GroupMember(*element, i);
    if (TTool* tool = ToolOfElement(m)) {
      tool->ApplyIfSelected(&m, proc, userData);
      SetGroupMember(*element, i, m);
    }
  }
}

bool TMemTool::PickElement(tb::Handle* element, PickRecord& record) {
  if (!element || !*element) return false;
  const tb::Handle group = *element;
  const bool vertexEdit = toolHandler && toolHandler->VertexEditMode();
  const bool closed = MemoryDisplayState(group) == kMemoryClosed;
  // A closed group outside vertex editing offers the corners of its bounds as handles, not the
  // vertices of its results. The other passes and modes go on to the members.
  if (closed && !vertexEdit && record.mode == kPickPoint && record.pass == kHandlePass)
    return PickBoundsCorner(group, record);
  std::int32_t first, last;
  ShownRange(group, first, last);
  std::unique_ptr<ForceFlag> force;
  if (!closed)
    force = std::make_unique<ForceFlag>(toolHandler ? &toolHandler->vertexMode : nullptr, 1);
  bool hit = false;
  for (std::int32_t i = first; i <= last; ++i) {
    tb::Handle m = GroupMember(group, i);
    TTool* tool = ToolOfElement(m);
    // Cheap rejection by bounds before the member's own pick test, so stale member bounds would
    // make a member impossible to pick.
    if (!tool || !RealRectsOverlap(ElementBounds(*ElementHeader(m)), record.pickRect)) continue;
    // The loop goes on after a hit, so the record ends up describing the last member hit, which is
    // also the one drawn last.
    if (!tool->PickElement(&m, record)) continue;
    hit = true;
    if (closed) {
      // Results are replaced at the next recomputation, so the pick must name the lasting group.
      // In an open group the record keeps naming the operand, which is what the user is editing.
      record.element = group.id;
      record.containingGroup = group.id;
    }
  }
  return hit;
}

std::uint8_t TMemTool::SetSelected(tb::Handle element, std::uint8_t value) {
  ElementRecord* e = ElementHeader(element);
  if (!e) return 0;
  // Deselecting ends an edit: only now is the result brought up to date with the changed operands.
  // Selecting, or deselecting a closed group, costs no recomputation.
  if (!value && MemoryDisplayState(element) != kMemoryClosed) {
    std::int32_t steps = 0;
    // The steps must be known before the work starts, as they size the progress display. A count
    // of 0, as for 2D groups or suspended recomputation, shows none, and the End object then has
    // nothing to close.
    CountUpdateSteps(element, steps);
    if (steps != 0) ProgressBegin(steps, 0, 1);
    struct End {
      bool on;
      ~End() {
        if (on) ProgressEnd(false);
      }
    } end{steps != 0};
    Hook203(element, false);
  }
  // Selecting the group as a whole must not be taken for selecting vertices, so vertex mode is off
  // during the inherited call.
  ForceFlag vertexEdit(toolHandler ? &toolHandler->vertexMode : nullptr, 0);
  return TGroupTool::SetSelected(element, value);
}

// Adds to the caller's running count, which must start at 0. A 3D group counts 2, and 4 more for
// operation 2 with over two operands: three operands give 6, and 8 if one of them is a 3D memory
// group with operation 1. The groups skipped by the first line do not count their operands either.
void TMemTool::CountUpdateSteps(tb::Handle element, std::int32_t& count) {
  if (Suspended() || NeedsChordBoolean(element) || GroupType(element) != kGroupOf3D) return;
  count += 2;
  if (MemoryOperation(element) == 2 && MemoryOperandCount(element) > 2) count += 4;
  for (std::int32_t i = 1; i <= MemoryOperandCount(element) && i <= GroupMemberCount(element);
       ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TMemTool* memory = MemoryToolOf(m)) memory->CountUpdateSteps(m, count);
  }
}

bool TMemTool::AnyVertexSelected(tb::Handle element) const {
  std::int32_t first, last;
  ShownRange(element, first, last);
  for (std::int32_t i = first; i <= last; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (TTool* tool = ToolOfElement(m); tool && tool->AnyVertexSelected(m)) return true;
  }
  return false;
}

void TMemTool::MeasureElement(tb::Handle element, bool wantLength, double& length, bool wantArea,
                              double& area, double& third) const {
  length = area = third = 0;
  std::int32_t first, last;
  ShownRange(element, first, last);
  for (std::int32_t i = first; i <= last; ++i) {
    const tb::Handle m = GroupMember(element, i);
    TTool* tool = ToolOfElement(m);
    if (!tool) continue;
    // Fresh zeros for each member, so a tool that leaves a value unwritten adds nothing rather
    // than repeating the previous member's value.
    double l = 0, a = 0, t = 0;
    tool->MeasureElement(m, wantLength, l, wantArea, a, t);
    // An open group adds up its operands one by one, so an area where two of them overlap counts
    // twice; closed, it measures the computed result.
    length += l;
    area += a;
    third += t;
  }
}

namespace {

// The intersection rule of memory groups: the results of a closed group,
// or the operands of an open one that answers with them; then every
// same-kind operand by the same rule. Each member answers into a scratch
// list whose entries are appended up to the caller's capacity.
template <class Query>
void MemoryIntersections(TMemTool& kind, tb::Handle element, IntersectionResult* results,
                         std::int16_t capacity, std::int16_t& count, Query& query) {
  // The starting range 1..0 is empty and stays so for an open group whose kind does not answer
  // with its operands. The loop over same-kind operands further down still runs.
  std::int32_t first = 1, last = 0;
  const std::int32_t n = GroupMemberCount(element);
  if (MemoryDisplayState(element) == kMemoryClosed) {
    first = std::max(n - MemoryResultCount(element) + 1, 1);
    last = n;
  } else if (kind.Flag187()) {
    last = std::min<std::int32_t>(MemoryOperandCount(element), n);
  }
  std::vector<IntersectionResult> scratch(256);
  for (std::int32_t i = first; i <= last; ++i) {
    const tb::Handle m = GroupMember(element, i);
    TTool* tool = ToolOfElement(m);
    if (!tool) continue;
    // The count goes in as room and comes back as hits, so it has to be set again for each member.
    std::int16_t found = 256;
    query(*tool, m, scratch.data(), found);
    // Hits beyond the caller's room are dropped silently: with room for 10 and 8 taken, a member
    // with 5 hits adds its first two. The order of members, then of hits within each, is kept.
    for (std::int16_t k = 0; k < found && count < capacity; ++k)
      results[count++] = scratch[std::size_t(k)];
  }
  for (std::int32_t i = 1; i <= MemoryOperandCount(element) && i <= n; ++i) {
    const tb::Handle m = GroupMember(element, i);
    if (ToolOfElement(m) == &kind) MemoryIntersections(kind, m, results, capacity, count, query);
  }
}

}  // namespace

void TMemTool::IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                                    IntersectionResult* results, std::int16_t& count) {
  // On entry count holds the room in results, on return the hits found. It is saved before being
  // cleared, since the helper needs both.
  const std::int16_t capacity = count;
  count = 0;
  auto q = [&](TTool& t, tb::Handle m, IntersectionResult* r, std::int16_t& c) {
    t.IntersectWithSegment(m, a, b, r, c);
  };
  MemoryIntersections(*this, element, results, capacity, count, q);
}

void TMemTool::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  auto q = [&](TTool& t, tb::Handle m, IntersectionResult* r, std::int16_t& c) {
    t.IntersectWithArc(m, geometry, r, c);
  };
  MemoryIntersections(*this, element, results, capacity, count, q);
}

void TMemTool::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                      IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  auto q = [&](TTool& t, tb::Handle m, IntersectionResult* r, std::int16_t& c) {
    t.IntersectWithQuadratic(m, geometry, r, c);
  };
  MemoryIntersections(*this, element, results, capacity, count, q);
}

// ---- Recomputation --------------------------------------------------------------------

bool TMemTool::NeedsChordBoolean(tb::Handle element) const {
  // True only for operation 2 on exactly two operands of which the second is a circle or an arc.
  // Hook203 and CountUpdateSteps both ask this, so the progress steps match the path really taken.
  if (MemoryOperation(element) != 2 || MemoryOperandCount(element) != 2) return false;
  const tb::Handle second = GroupMember(element, 2);
  TTool* tool = ToolOfElement(second);
  return tool && tool->IsCircleOrArc();
}

bool TMemTool::SetEditState(tb::Handle element, bool on) {
  // Changes the display state without recomputing; the result stays as it was until Hook203 runs.
  // A memory group keeps an edit state itself, so the answer does not depend on its members.
  if (!element) return false;
  SetMemoryDisplayState(element, on ? kMemoryOpen : kMemoryClosed);
  TGroupTool::SetEditState(element, on);
  return true;
}

void TMemTool::RebuildCopies(tb::Handle element, bool force) {
  // While recomputation is suspended an unforced call leaves even the display state as it was.
  if (!element || (Suspended() && !force)) return;
  SetMemoryDisplayState(element, kMemoryOpen);
  Hook203(element, force);
  // A rebuild that found nothing to build (a sweep without its section)
  // leaves the element closed all the same.
  SetMemoryDisplayState(element, kMemoryClosed);
}

// The recomputation. A suspended, unforced call returns before the group is closed; past this line
// the group is closed even if no result comes out, and the old result then stays in its slot.
void TMemTool::Hook203(tb::Handle element, bool force) {
  if (!element || (Suspended() && !force) || !toolHandler) return;
  SetMemoryDisplayState(element, kMemoryClosed);
  const std::int32_t n = GroupMemberCount(element);
  const std::int32_t c = std::min<std::int32_t>(MemoryOperandCount(element), n);
  if (c < 1) {
    ComputeElementBounds(element);
    return;
  }
  // The operands' plain forms and the new result are built aside: any
  // failure on the way frees them and leaves the old result in place.
  std::vector<tb::Handle> plain;
  tb::Handle result = tb::kNoHandle;
  // From here on the plain forms and the result belong to this function alone, until the result is
  // stored in the group.
  tb::OnFailure freeAside([&] {
    for (tb::Handle& h : plain) Dispose(&h);
    Dispose(&result);
  });
  const bool in3D = GroupType(element) == kGroupOf3D;
  if (NeedsChordBoolean(element)) {
    // The curved second operand takes part by its polyline form as it is:
    // it is not reshaped by the group's bounds or its kind flag (offset
    // 138), which this path does not read.
    plain.push_back(PlainOperand(GroupMember(element, 1), force));
    plain.push_back(Copy(GroupMember(element, 2)));
    // The conversion may swap the handle, so it works on the list entry itself; a local variable
    // would leave the list holding the old handle.
    if (TTool* t = ToolOfElement(plain[1])) t->ConvertToPolyline(&plain[1]);
    if (plain[0] && plain[1])
      result = BooleanOfTwoElements(*toolHandler, plain[0], plain[1], 2, in3D ? 3 : 2);
  } else {
    bool complete = true;
    // With the space reserved, push_back cannot fail between the making of a plain form and its
    // entry in the list, where nobody would free it.
    plain.reserve(std::size_t(c));
    for (std::int32_t i = 1; i <= c; ++i) {
      plain.push_back(PlainOperand(GroupMember(element, i), force));
      // One operand without a plain form stops the boolean, since combining the rest would give a
      // wrong shape. The loop still runs on, and what it made is freed below.
      complete = complete && plain.back();
    }
    if (complete)
      result = BooleanOfOperands(*toolHandler, plain.data(), c,
                                 std::int16_t(MemoryOperation(element)), in3D);
  }
  for (tb::Handle& h : plain) Dispose(&h);
  // With 3 members and 2 operands slot 3 takes the result. With 2 members and 2 operands the last
  // slot is an operand, which storing would overwrite, so the result is freed.
  if (result && n <= c) Dispose(&result);  // no result slot to fill
  if (result) {
    ToolOfElement(result)->ComputeElementBounds(result);
    // Complete: the old result lends its attributes and makes way.
    tb::Handle old = GroupMember(element, n);
    // Pen, colour and the like were set on the old result, not on the operands, so they must be
    // carried over before it is freed or each recomputation would lose them.
    if (old) CopyElementAttributes(old, result);
    SetGroupMember(element, n, result);
    // The group owns the result now. Clearing the variable keeps the failure handler from freeing
    // it a second time should disposing the old one fail.
    result = tb::kNoHandle;
    Dispose(&old);
  }
  freeAside.Disarm();
  ComputeElementBounds(element);
}

// The operands stay the caller's and the answer is a new element the caller must free, or none.
// The caller frees its operands afterwards, so an answer that shared a handle with one of them
// would be freed too.
tb::Handle BooleanOfOperands(TToolHandler& tools, const tb::Handle* operands, std::int32_t count,
                             std::int16_t operation, bool in3D) {
  if (count < 1 || !operands) return tb::kNoHandle;
  const std::int16_t dimension = in3D ? 3 : 2;
  if (operation == 3) {
    // Pairwise from the left; the steps between are freed.
    tb::Handle r = operands[0];
    for (std::int32_t i = 1; i < count && r; ++i) {
      tb::Handle next = BooleanOfTwoElements(tools, r, operands[i], 3, dimension);
      // For operands A, B and C the first round makes x from A and B, the second y from x and C,
      // then frees x. In the first round r is still A, which belongs to the caller and must not be
      // freed.
      if (i > 1) Dispose(&r);
      r = next;
    }
    // A single operand never enters the loop, so r is still the caller's handle and a copy has to
    // be returned.
    return count == 1 ? Copy(r) : r;
  }
  if (in3D) {
    BooleanResetAll(ToolHandlerRef{&tools});
    std::vector<tb::Handle> list(operands, operands + count);
    // The boolean works on list and leaves its answer in the first entry. The untouched second
    // list is needed afterwards to tell a new solid from one of the operands.
    std::vector<tb::Handle> given = list;
    if (SolidBoolean(list, count, operation, false) != 1 || !list[0]) return tb::kNoHandle;
    // A first entry still one of the operands is theirs: the answer is a copy.
    for (tb::Handle g : given)
      if (g == list[0]) return Copy(list[0]);
    return list[0];
  }
  BooleanResetState(ToolHandlerRef{&tools});
  ShapeList list;
  list.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    list.push_back(RegionOfElement(operands[i]));
    // An operand that gives no region ends the attempt, so no result is built from only some of
    // the operands.
    if (!list.back()) return tb::kNoHandle;
  }
  if (BooleanOf2DElements(list, count, operation, true, false) < 1 || !list[0])
    return tb::kNoHandle;
  return MakeResultElement(tools, *list[0]);
}

// Joins copies of everything behind the operands into one element the caller owns; the group is
// not changed and not recomputed, so callers needing a current shape run Hook203 first. With 5
// members and 3 operands the copy of member 4 becomes the answer, and the copy of member 5 is
// joined to it by operation 1.
tb::Handle TMemTool::PlainResult(tb::Handle element) {
  const std::int32_t n = GroupMemberCount(element);
  const std::int32_t c = std::max<std::int16_t>(MemoryOperandCount(element), 0);
  const bool in3D = GroupType(element) == kGroupOf3D;
  tb::Handle answer = tb::kNoHandle;
  tb::OnFailure freeAnswer([&] { Dispose(&answer); });
  for (std::int32_t i = c + 1; i <= n; ++i) {
    tb::Handle copy = Copy(GroupMember(element, i));
    if (!copy) continue;
    if (TTool* t = ToolOfElement(copy)) t->ConvertToPolyline(&copy);
    // The conversion may leave no element; such a copy is passed over like a member that could not
    // be copied.
    if (!copy) continue;
    if (!answer) {
      answer = copy;
      continue;
    }
    tb::Handle joined = toolHandler
                            ? BooleanOfTwoElements(*toolHandler, answer, copy, 1, in3D ? 3 : 2)
                            : tb::kNoHandle;
    Dispose(&copy);
    // The joined element is separate from its two inputs, so both are freed before it takes their
    // place as the answer.
    Dispose(&answer);
    answer = joined;
  }
  freeAnswer.Disarm();
  return answer;
}

void TMemTool::CreateWhenEnabled(tb::Handle element) {
  // The tool handler keeps no builder object to take the plain result, so
  // with the build flag set it is made and freed again; callers that use
  // the result take PlainResult.
  if (!buildEnabled) return;
  tb::Handle plain = PlainResult(element);
  Dispose(&plain);
}

// Frees the results but keeps their slots and the counts, so new results can be stored without
// resizing the record. Each slot is cleared first, so the record never points at a freed member.
void TMemTool::DisposeResults(tb::Handle element) {
  const std::int32_t n = GroupMemberCount(element);
  for (std::int32_t i = std::max(n - MemoryResultCount(element) + 1, 1); i <= n; ++i) {
    tb::Handle m = GroupMember(element, i);
    SetGroupMember(element, i, tb::kNoHandle);
    Dispose(&m);
  }
}

// ---- Conversion and edits ---------------------------------------------------------------

void TMemTool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !*element) return;
  tb::Handle plain = PlainResult(*element);
  // Without a plain result the element stays as it is rather than vanish.
  if (!plain) return;
  // Must come before the group is disposed, because the nested members are copied out of it and go
  // with it.
  AddNestedMembersToStore(*element);
  tb::Handle dead = *element;
  DisposeElement(&dead);
  *element = plain;
}

void TMemTool::ConvertElementTo3D(tb::Handle* element) {
  ConvertToPolyline(element);
  if (element && *element)
    if (TTool* tool = ToolOfElement(*element)) tool->ConvertElementTo3D(element);
}

// Only the results are broken into parts; the operands are freed with the record at the end.
// Hook88 does the opposite and keeps the operands.
void TMemTool::ExplodeToLines(tb::Handle* element) {
  if (!element || !*element) return;
  const std::int32_t n = GroupMemberCount(*element);
  for (std::int32_t i = std::max(n - MemoryResultCount(*element) + 1, 1); i <= n; ++i) {
    tb::Handle m = GroupMember(*element, i);
    // Cleared before the member is handed on, otherwise the final DisposeElement would free it
    // again.
    SetGroupMember(*element, i, tb::kNoHandle);
    if (TTool* tool = ToolOfElement(m)) {
      tool->ExplodeToLines(&m);
      // Frees whatever the breaking left behind; if it took the member, the handle is none and
      // nothing happens.
      Dispose(&m);
    }
  }
  DisposeElement(element);
}

// Ungrouping gives the operands back as separate elements. They enter the store as copies because
// the originals, along with the results, are freed with the group.
void TMemTool::Hook88(tb::Handle* element) {
  if (!element || !*element) return;
  const bool in3D = GroupType(*element) == kGroupOf3D;
  for (std::int32_t i = 1; i <= MemoryOperandCount(*element) && i <= GroupMemberCount(*element);
       ++i) {
    tb::Handle copy = Copy(GroupMember(*element, i));
    if (!copy) continue;
    if (layerHandler) {
      layerHandler->AddElement(copy, true, in3D, true);
    } else {
      Dispose(&copy);
    }
  }
  DisposeElement(element);
}

bool TMemTool::ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                              void* userData) {
  if (!element || !*element) return false;
  const int kind = std::abs(record.code);
  const bool open = MemoryDisplayState(*element) != kMemoryClosed;
  // An open group cannot be copied: its result may lag behind the operands being edited. The
  // refusal comes before the callback, so no change is reported.
  if (open && (kind == 2 || kind == 4)) return false;
  // Members are transformed with this same record, so a memory group among them sees a depth above
  // 0 and skips the closing steps at the end. The outermost call goes from 0 to 1 and back to 0, a
  // nested one from 1 to 2 and back to 1.
  ++record.nestingDepth;
  bool answer = true;
  {
    struct Lower {
      TransformRecord& r;
      ~Lower() { --r.nestingDepth; }
    } lower{record};
    // Used only on paths that do the work here. The inherited ApplyTransform and TransformOperands
    // get the callback itself, and calling it here as well would report the change twice.
    auto call = [&] {
      if (before) before(*element, userData);
    };
    switch (kind) {
      case 5:
        // In an open group a removal is meant for operands; a closed group goes as a whole.
        if (open) {
          TransformOperands(element, record, before, userData);
        } else {
          answer = TGroupTool::ApplyTransform(element, record, before, userData);
        }
        break;
      case 9:
        if (GroupType(*element) != kGroupOf2D) {
          // Any other type breaks into parts as kind 16 does.
          if (open) {
            answer = false;
            break;
          }
          call();
          ExplodeToLines(element);
          answer = !*element;
          break;
        }
        call();
        *element = CopyInto3D(*element, record);
        break;
      case 10:
        call();
        if (!open) {
          // When no plain result can be made the element is left unchanged, so the answer is still
          // true.
          ConvertToPolyline(element);
          answer = *element != tb::kNoHandle;
        } else {
          Hook234(element, record);
        }
        break;
      case 11: {
        // A closed 2D element is wrapped into a parallel memory element.
        auto* parallel =
            toolHandler ? dynamic_cast<TParallMemTool*>(toolHandler->FindToolById(-561)) : nullptr;
        // The checks stand before the callback, so a refused wrap reports no change.
        if (open || GroupType(*element) != kGroupOf2D || !parallel) {
          answer = false;
          break;
        }
        call();
        answer = WrapInParallelMemoryGroup(*parallel, element);
        break;
      }
      case 16:
        if (open) {
          answer = false;
          break;
        }
        call();
        ExplodeToLines(element);
        answer = !*element;
        break;
      default:
        if (!open) {
          // The inherited version refuses kinds 12, 13, 14, 18 and 34. For copies it duplicates
          // the record and then calls Hook234, which is virtual, so this class's version
          // transforms the members.
          answer = TGroupTool::ApplyTransform(element, record, before, userData);
        } else {
          call();
          Hook234(element, record);
        }
        break;
    }
  }
  if (record.nestingDepth == 0 && element && *element) {
    if (kind == 5) {
      // A boolean left with one operand became a plain copy of it, which
      // its own kind selects: this kind's selection would read the copy's
      // vertices as member handles.
      if (TTool* tool = ToolOfElement(*element)) tool->SetSelected(*element, 1);
    } else if (kind == 25 && record.needsRefresh) {
      // Hook203 leaves the group closed, so the state is kept aside and put back: a group that was
      // open for editing stays open after the refresh.
      const std::int16_t state = MemoryDisplayState(*element);
      IsGroupLike(*element, true);
      Hook203(*element, true);
      SetMemoryDisplayState(*element, state);
      SetSelected(*element, 1);
    }
  }
  return answer;
}

namespace {
// Raised while the members of a copy into 3D are converted: a memory
// group among them is computed again only by the outermost copy.
int gCopyInto3DNesting = 0;
}  // namespace

tb::Handle TMemTool::CopyInto3D(tb::Handle element, TransformRecord& record) {
  tb::Handle copy = Copy(element);
  if (!copy) return tb::kNoHandle;
  tb::OnFailure freeCopy([&] { Dispose(&copy); });
  // In the copy, the first operand becomes a polyline before it is taken into 3D. The source keeps
  // its original form, as only the copy is touched.
  if (tb::Handle first = GroupMember(copy, 1)) {
    if (TTool* tool = ToolOfElement(first)) tool->ConvertToPolyline(&first);
    SetGroupMember(copy, 1, first);
  }
  ++gCopyInto3DNesting;
  struct Lower {
    ~Lower() { --gCopyInto3DNesting; }
  } lower;
  for (std::int32_t i = 1; i <= GroupMemberCount(copy); ++i) {
    tb::Handle old = GroupMember(copy, i);
    TTool* tool = ToolOfElement(old);
    if (!tool) continue;
    tb::Handle converted = old;
    tool->ApplyTransform(&converted, record, nullptr, nullptr);
    // A member's tool may answer with a new element or change the old one in place. Only in the
    // first case is the old handle left over; freeing it in the second would destroy the member
    // about to be stored.
    if (converted != old) Dispose(&old);
    SetGroupMember(copy, i, converted);
  }
  // Set before the recomputation, which reads the group type to choose between the 2D and the 3D
  // boolean.
  SetGroupType(copy, kGroupOf3D);
  // A nested memory group arrives with the counter at 2 and skips this. One run at the outermost
  // level is enough, since Hook203 recomputes memory operands on its way down.
  if (gCopyInto3DNesting == 1) Hook203(copy, true);
  freeCopy.Disarm();
  return copy;
}

void TMemTool::Hook234(tb::Handle* element, TransformRecord& record) {
  if (!element || !*element) return;
  const tb::Handle group = *element;
  const int kind = std::abs(record.code);
  const std::int32_t n = GroupMemberCount(group);
  const bool open = MemoryDisplayState(group) != kMemoryClosed;
  // While the group is open a kind 3 transform moves just the selected operands that accept it.
  // The result stays where it is until the next recomputation.
  if (open && kind == 3) {
    for (std::int32_t i = 1; i <= MemoryOperandCount(group) && i <= n; ++i) {
      tb::Handle m = GroupMember(group, i);
      TTool* tool = ToolOfElement(m);
      if (!tool || !ElementHeader(m)->selected || !AcceptsOperandTransform(record)) continue;
      tool->ApplyTransform(&m, record, nullptr, nullptr);
      SetGroupMember(group, i, m);
    }
  } else {
    // An attribute change goes to the results only: the operands keep theirs.
    const bool resultsOnly = IsAttributeOperation(record);
    const std::int32_t first = resultsOnly ? std::max(n - MemoryResultCount(group) + 1, 1) : 1;
    // Operands and results get the same transform, so the stored result still fits its operands
    // and needs no new boolean. Unlike in the plain group, a member that comes back none leaves an
    // empty slot and does not take the group with it.
    for (std::int32_t i = first; i <= n; ++i) {
      tb::Handle m = GroupMember(group, i);
      if (TTool* tool = ToolOfElement(m)) {
        tool->ApplyTransform(&m, record, nullptr, nullptr);
        SetGroupMember(group, i, m);
      }
    }
  }
  if (kind == 9) SetGroupType(group, kGroupOf3D);
  if (kind == 5) {
    // The members went with their own removal; the record goes now.
    for (std::int32_t i = 1; i <= n; ++i) SetGroupMember(group, i, tb::kNoHandle);
    tb::Handle dead = group;
    DisposeElement(&dead);
    *element = tb::kNoHandle;
    return;
  }
  ComputeElementBounds(group);
}

void TMemTool::TransformOperands(tb::Handle* element, TransformRecord& record,
                                 BeforeChangeProc before, void* userData) {
  if (before) before(*element, userData);
  tb::Handle group = *element;
  std::int32_t n = GroupMemberCount(group);
  std::int32_t c = std::min<std::int32_t>(MemoryOperandCount(group), n);
  for (std::int32_t i = 1; i <= c; ++i) {
    tb::Handle m = GroupMember(group, i);
    TTool* tool = ToolOfElement(m);
    // A memory operand is passed the record even when it is not selected itself.
    if (!tool || !(ElementHeader(m)->selected || MemoryToolOf(m))) continue;
    tool->ApplyTransform(&m, record, nullptr, nullptr);
    SetGroupMember(group, i, m);
  }
  // The members that went are dropped and the others packed to the front.
  std::int32_t kept = 0, removedOperands = 0;
  // Packing in place is sound because the write slot never passes the read slot. Members A, B, C
  // and result R with B removed become A, C, R: 3 kept, 2 operands, and the result is again in the
  // last slot.
  for (std::int32_t i = 1; i <= n; ++i) {
    const tb::Handle m = GroupMember(group, i);
    if (!m) {
      if (i <= c) ++removedOperands;
      continue;
    }
    SetGroupMember(group, ++kept, m);
  }
  c -= removedOperands;
  SetMemoryOperandCount(group, std::int16_t(c));
  ElementHeader(group)->pointCount = std::int16_t(kept);
  // A count of 0 or 1 stays as it is; a larger one is worked out anew as whatever follows the
  // remaining operands.
  if (MemoryResultCount(group) > 1) SetMemoryResultCount(group, std::int16_t(kept - c));
  // Without operands the result has nothing to be computed from, so the leftover members and the
  // record are freed and the element is gone.
  if (c < 1) {
    for (std::int32_t i = 1; i <= kept; ++i) {
      tb::Handle m = GroupMember(group, i);
      SetGroupMember(group, i, tb::kNoHandle);
      Dispose(&m);
    }
    DisposeElement(element);
    return;
  }
  if (c == 1 && IsMemberGroup()) {
    // A boolean of one operand is that operand.
    tb::Handle copy = Copy(GroupMember(group, 1));
    DisposeElement(element);
    *element = copy;
    return;
  }
  // The handle shrinks only after packing, when the freed slots lie at the end. The result is not
  // recomputed here: the group is still open, and deselecting it does that.
  tb::SetHandleSize(group, ElementHandleSize(kept));
  tb::FailMemError();
  ComputeElementBounds(group);
}

// ---- Text export ---------------------------------------------------------------------------

void TMemTool::ApplyForTextExport(tb::Handle element, TextExportProc callback, void* userData) {
  // The result is not exported: the walk sees one member less.
  ElementRecord* e = ElementHeader(element);
  const std::int16_t n = e->pointCount;
  // Hides the last member by lowering the count, so 4 members are walked as 3; an empty group
  // stays at 0.
  e->pointCount = std::int16_t(std::max(n - 1, 0));
  struct Restore {
    tb::Handle h;
    std::int16_t n;
    // Looks the record up again by handle, since the walk may have moved it. Without this step,
    // also after a failure, the result would be lost to the group for good.
    ~Restore() { ElementHeader(h)->pointCount = n; }
  } restore{element, n};
  TGroupTool::ApplyForTextExport(element, callback, userData);
}

void TMemTool::WriteTextAttributes(std::int16_t stream, tb::Handle element) {
  if (IsMemberGroup()) {
    tb::Str255 name;
    // String lists are numbered from 1 and operations from 0, so operation 2 takes entry 3.
    tb::GetIndString(name, 140, std::int16_t(MemoryOperation(element) + 1));
    WriteElementTextLine(stream, 3, {name.Str()});
  }
  if (IsParallelLine() && GroupMemberCount(element) >= 2 && GroupMember(element, 2)) {
    // The width (twice the stored half width) and the shift.
    if (const ParallelTail* tail = ParallelTailOf(GroupMember(element, 2)); tail && layout) {
      tb::Str255 width, shift;
      layout->FormatLength(2.0 * double(tail->halfWidth), width);
      layout->FormatLength(double(tail->baseShift), shift);
      WriteElementTextLine(stream, 14, {width.Str(), shift.Str()});
    }
  }
  // Goes straight to the base tool, past the plain group's version, since memory kinds have no
  // group role to write.
  TTool::WriteTextAttributes(stream, element);
}

void TMemTool::ExportElementTextTree(std::int16_t stream, tb::Handle element) {
  // As the walk above: the result member is left out.
  ElementRecord* e = ElementHeader(element);
  const std::int16_t n = e->pointCount;
  e->pointCount = std::int16_t(std::max(n - 1, 0));
  struct Restore {
    tb::Handle h;
    std::int16_t n;
    ~Restore() { ElementHeader(h)->pointCount = n; }
  } restore{element, n};
  TGroupTool::ExportElementTextTree(stream, element);
}
