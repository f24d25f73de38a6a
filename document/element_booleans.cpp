/*
 * Combines selected elements by a boolean operation and keeps operands and result together in one
 * group element; it can also cut elements along a curve. BooleanOperation copies the selection,
 * takes the originals out of the list and lets a Combination hold both until one of its variants
 * hands them to a group, returns them or frees them. In two dimensions an element is read as a
 * polygon shape, run through the engine and written back as a segment element; in three dimensions
 * the work goes to an installed procedure. The cut builds one large polygon for each side of the
 * curve and subtracts each from the elements. Ownership runs through plain handles: whoever passes
 * one on must clear its own copy, or it is freed twice.
 */
#include "document/element_booleans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "core/alerts.h"
#include "core/progress.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "geometry/boolean_engine.h"
#include "geometry/boolean_state.h"
#include "geometry/polyline_record.h"
#include "geometry/region_tracing.h"
#include "platform/failures/failures.h"
#include "platform/resources/resource_strings.h"

namespace {

constexpr std::int16_t kBooleanNamesListId = 153;
constexpr std::int16_t kBooleanFailedMessage = 116;
// Used when the operation number has no entry in the string list or the entry comes back empty.
constexpr const char* kBooleanElementName = "Boolean Element";

// Writes only if the whole value fits inside the block, so a short or null handle is left
// untouched without any report. A 2-byte value at offset 10 needs a block of at least 12 bytes.
template <class T>
void PutField(tb::Handle h, std::int32_t offset, T value) {
  if (h && tb::GetHandleSize(h) >= offset + std::int32_t(sizeof(T)))
    std::memcpy(tb::Deref(h) + offset, &value, sizeof value);
}

template <class T>
T GetField(tb::Handle h, std::int32_t offset) {
  // A null handle or a short block yields the zero value, so tests such as the one in
  // IsBooleanElement simply fail on elements that lack the field.
  T value{};
  if (h && tb::GetHandleSize(h) >= offset + std::int32_t(sizeof(T)))
    std::memcpy(&value, tb::Deref(h) + offset, sizeof value);
  return value;
}

// Goes through the element's tool when there is one, so that the tool can release what belongs to
// the element; otherwise just the block is freed. The caller's variable is cleared, which makes a
// second call on it do nothing.
void DisposeAny(tb::Handle* h) {
  if (!h || !*h) return;
  if (TTool* tool = ToolOfElement(*h)) {
    tool->DisposeElement(h);
  } else {
    tb::DisposeHandle(*h);
  }
  *h = tb::kNoHandle;
}

tb::Handle Duplicate(tb::Handle h) {
  TTool* tool = ToolOfElement(h);
  if (!tool) return tb::kNoHandle;
  // The tool replaces the handle in place. If it comes back unchanged, no copy was made, and null
  // is returned so that a caller disposing of its "copy" does not destroy the original.
  tb::Handle copy = h;
  tool->DuplicateElement(&copy);
  return copy == h ? tb::kNoHandle : copy;
}

ToolHandlerRef EngineRef(const TToolHandler& tools) { return ToolHandlerRef{&tools}; }

// Every dimension other than 3 means the 2D list.
TLayerG* ListOf(TLayerHandler& space, std::int16_t dimension) {
  return dimension == 3 ? space.list3D : space.list2D;
}

// ---- Element records as the engine's shapes --------------------------------

// A result element is a hatch element: its segments (vertex pairs; an odd
// last vertex belongs to none) are traced into the closed regions they
// bound. A count past the block, or segments that leave loose ends, give no
// region.
bool ReadResultRecord(tb::Handle element, PolygonShape& out) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  const std::int32_t n = e->pointCount;
  if (n < 2 || tb::GetHandleSize(element) < kElementRecordSize + kElementVertexSize * n)
    return false;
  SegmentElement segments;
  // With 7 vertices, n % 2 is 1 and 6 are read, which makes three segments.
  segments.vertices.resize(std::size_t(n - n % 2));
  std::memcpy(segments.vertices.data(), tb::Deref(element) + kElementRecordSize,
              std::size_t(kElementVertexSize) * segments.vertices.size());
  std::optional<PolygonShape> traced;
  if (TraceRegions(segments, traced, false) != 0 || !traced) return false;
  // The segments carry positions alone, so the shape takes its header bytes from the element
  // itself.
  std::memcpy(traced->header.data(), tb::Deref(element), traced->header.size());
  out = std::move(*traced);
  return true;
}

bool IsResultElement(const TTool& tool) {
  return tool.IsHatch() || tool.kind == kBooleanResultKind;
}

// A record of the element's bytes: a polyline record with its figure table,
// or a point record whose last vertex repeats its first (a closed element
// of a kind that keeps its outline as plain points).
bool ReadClosedRecord(tb::Handle element, PolygonShape& out) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return false;
  const std::span<const std::uint8_t> bytes(tb::Deref(element),
                                            std::size_t(tb::GetHandleSize(element)));
  if (ReadPolylineRecord(bytes, out)) return true;
  const std::int32_t n = e->pointCount;
  // A triangle is the smallest closed outline: three corners plus the repeated first make four.
  // The size must match exactly, because extra bytes after the vertices would mean a layout other
  // than plain points.
  if (n < 4 || tb::GetHandleSize(element) != kElementRecordSize + kElementVertexSize * n)
    return false;
  PolygonShape shape;
  std::memcpy(shape.header.data(), tb::Deref(element), shape.header.size());
  shape.vertices.resize(std::size_t(n));
  std::memcpy(shape.vertices.data(), tb::Deref(element) + kElementRecordSize,
              std::size_t(kElementVertexSize) * std::size_t(n));
  if (!SameXY(shape.vertices.front(), shape.vertices.back())) return false;
  SetSingleFigure(shape);
  out = std::move(shape);
  return true;
}

// Recognises the groups built by MakeBooleanElement: the marker byte and a result count of at
// least one must both be present, so an ordinary group does not pass.
bool IsBooleanElement(tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  return tool && tool->IsGroup() &&
         GetField<std::uint8_t>(element, kBooleanMadeByDocumentOffset) == 1 &&
         GetField<std::int16_t>(element, kBooleanResultCountOffset) >= 1;
}

// Boolean elements answer with their last result.
tb::Handle ResultMember(tb::Handle group) {
  // MakeBooleanElement stores the result after the operands, so with two operands the result is
  // member 3. Reordering the members there would break this lookup.
  const std::int32_t n = GroupMemberCount(group);
  return n >= 1 ? GroupMember(group, n) : tb::kNoHandle;
}

// ---- Side polygons -----------------------------------------------------------

// The quarter turn of the side: clockwise for true, counter-clockwise for
// false.
void Rotate(const double w[2], bool side, double out[2]) {
  // For w = (1, 0) the true side gives (0, -1) and the false side (0, 1).
  if (side) {
    out[0] = w[1];
    out[1] = -w[0];
  } else {
    out[0] = -w[1];
    out[1] = w[0];
  }
}

}  // namespace

// ---- Elements as the engine's shapes ---------------------------------------

std::optional<PolygonShape> RegionOfElement(tb::Handle element) {
  // The order of the cases matters: a boolean element is answered by its result, a result element
  // by its segments, and other kinds first by the operand copy their tool makes, then by their own
  // record.
  TTool* tool = ToolOfElement(element);
  if (!tool || !ElementHeader(element)) return std::nullopt;
  PolygonShape shape;
  if (IsBooleanElement(element)) {
    const tb::Handle result = ResultMember(element);
    // A result that is itself a group is refused, which also keeps this recursion to one level.
    if (ToolOfElement(result) && !ToolOfElement(result)->IsGroup()) return RegionOfElement(result);
    return std::nullopt;
  }
  // A result element is read through its segments or not at all.
  if (IsResultElement(*tool)) {
    if (ReadResultRecord(element, shape)) return shape;
    return std::nullopt;
  }
  // The converted copy is temporary and is freed whether or not it could be read. Once a tool
  // supplies a copy, the element's own record is no longer tried.
  if (tb::Handle copy = tool->MakeBooleanOperand(element); copy) {
    const bool read = ReadClosedRecord(copy, shape);
    DisposeAny(&copy);
    if (read) return shape;
    return std::nullopt;
  }
  if (ReadClosedRecord(element, shape)) return shape;
  return std::nullopt;
}

tb::Handle MakeResultElement(TToolHandler& tools, const PolygonShape& shape) {
  TTool* tool = tools.ToolOfKind(kBooleanResultKind);
  std::int32_t n = 0;
  // A figure running from first to last has last - first edges, each stored as two vertices. A
  // square kept as five vertices, the first repeated at the end, has 4 edges and needs 8.
  for (const FigureSpan& f : shape.figures) n += 2 * std::max(0, f.last - f.first);
  if (!tool || n < 2 || n > kResultVertexRoom) return tb::kNoHandle;
  tb::Handle h = tb::NewHandleClear(tool->ElementHandleSize(n));
  tb::FailNIL(h);
  // The new element belongs to no one yet, so a failure in the steps below must free it.
  tb::OnFailure freeResult([&] { DisposeAny(&h); });
  tool->InitElementStyle(h);
  ElementHeader(h)->pointCount = static_cast<std::int16_t>(n);
  // One segment per edge of every figure, in the figure's direction.
  std::int32_t at = 1;
  for (const FigureSpan& f : shape.figures)
    for (std::int32_t i = f.first; i < f.last; ++i) {
      *ElementVertex(h, at++) = MakeVertex(X(shape.Vertex(i)), Y(shape.Vertex(i)));
      *ElementVertex(h, at++) = MakeVertex(X(shape.Vertex(i + 1)), Y(shape.Vertex(i + 1)));
    }
  tool->ComputeElementBounds(h);
  freeResult.Disarm();
  return h;
}

// ---- Solids --------------------------------------------------------------------

namespace {
// Stays null until a procedure is installed. SolidBoolean then answers 0, which its callers read
// as no result, since they accept 1 alone.
SolidBooleanProc gSolidBoolean = nullptr;
}

void SetSolidBooleanProc(SolidBooleanProc proc) { gSolidBoolean = proc; }

std::int16_t SolidBoolean(std::vector<tb::Handle>& list, std::int32_t count, std::int16_t operation,
                          bool consumeInputs) {
  return gSolidBoolean ? gSolidBoolean(list, count, operation, consumeInputs) : 0;
}

// ---- The steps ---------------------------------------------------------------

bool CollectBooleanOperands(TMainDocument& document, std::int16_t dimension, UpdateArea& area,
                            std::vector<tb::Handle>& sources, std::vector<tb::Handle>& operands) {
  // Fills sources with the selected originals and operands with copies at the same positions.
  // False means nothing was taken out of the list.
  sources.clear();
  operands.clear();
  TLayerHandler* space = document.currentSpace;
  TLayerG* list = space ? ListOf(*space, dimension) : nullptr;
  if (!list) return false;
  std::vector<tb::Handle> chosen;
  tb::Handle h;
  // The operand order decides which element counts as first or last in the later steps. It follows
  // the layers when the document displays by layer, and the list positions otherwise.
  if (document.displayState.layerOrder) {
    list->ObjectListBeginLayer(false);
    while (list->ObjectListNextSelectedInLayer(&h))
      if (h) chosen.push_back(h);
  } else {
    for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
      h = list->ElementAt(i);
      if (const ElementRecord* e = ElementHeader(h); e && e->selected) chosen.push_back(h);
    }
  }
  if (chosen.size() < 2) return false;
  // With the room reserved beforehand, adding a fresh copy to the array cannot fail and lose the
  // handle.
  sources.reserve(chosen.size());
  operands.reserve(chosen.size());
  {
    // A copy that cannot be made leaves the list as it was.
    tb::OnFailure freeCopies([&] {
      for (tb::Handle& c : operands) DisposeAny(&c);
      operands.clear();
      sources.clear();
    });
    for (tb::Handle source : chosen) {
      tb::Handle copy = source;
      ToolOfElement(source)->DuplicateElement(&copy);
      operands.push_back(copy);
      sources.push_back(source);
    }
  }
  // The sources leave the list; their slots stay empty until the list is
  // compacted, so that the undo record puts them back where they were.
  for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
    // Slots are matched by handle and not by index, because sources may be in layer order while
    // this loop follows the list. The old place joins the update area before the slot is cleared.
    tb::Handle slot = list->ElementAt(i);
    if (!slot || std::find(sources.begin(), sources.end(), slot) == sources.end()) continue;
    UpdateAreaAddElement(area, slot);
    tb::Handle none;
    list->ObjectListSetAt(i, &none);
  }
  list->RebuildLayerLists();
  return true;
}

// Leaves both inputs to the caller and returns a new element, or null if an input has no region or
// the operation gives nothing. The order of a and b is passed on as given, so it matters for a
// difference.
tb::Handle BooleanOfTwoElements(TToolHandler& tools, tb::Handle a, tb::Handle b,
                                std::int16_t operation, std::int16_t dimension) {
  BooleanResetAll(EngineRef(tools));
  if (dimension == 3) {
    std::vector<tb::Handle> solids{a, b};
    return SolidBoolean(solids, 2, operation, false) == 1 ? solids[0] : tb::kNoHandle;
  }
  ShapeList list{RegionOfElement(a), RegionOfElement(b)};
  if (!list[0] || !list[1]) return tb::kNoHandle;
  // The engine leaves its result in the first entry, so a positive count with an empty first entry
  // still means no result.
  if (BooleanOf2DElements(list, 2, operation, false, false) < 1 || !list[0]) return tb::kNoHandle;
  return MakeResultElement(tools, *list[0]);
}

// Returns null for a count below one or if the tool found is no memory group; running out of
// memory raises a failure instead. The members themselves are still to be set.
tb::Handle NewMemoryGroup(std::int32_t count, TToolHandler& tools) {
  if (count < 1) return tb::kNoHandle;
  TTool* memory = tools.FindToolById(-560);
  if (!memory || !memory->IsMemoryGroup()) return tb::kNoHandle;
  tb::Handle h = tb::NewHandleClear(memory->ElementHandleSize(count));
  tb::FailNIL(h);
  memory->InitElementStyle(h);
  ElementHeader(h)->pointCount = static_cast<std::int16_t>(count);
  return h;
}

// Raises a failure instead of returning null, so MakeBooleanElement can use the group without
// testing it. The byte written here is the marker that IsBooleanElement looks for.
tb::Handle NewBooleanGroup(std::int32_t count, TMainDocument& document) {
  tb::Handle group =
      document.toolHandler ? NewMemoryGroup(count, *document.toolHandler) : tb::kNoHandle;
  if (!group) tb::Failure(tb::kMemFullErr);
  PutField<std::uint8_t>(group, kBooleanMadeByDocumentOffset, 1);
  PutField<std::int16_t>(group, kBooleanDisplayStateOffset, 0);
  return group;
}

// Operands must hold n handles; these and the result become members of the new group, so the
// caller must give them up. If the result has no tool or n is below one, nothing is taken over and
// out stays null.
void MakeBooleanElement(tb::Handle* out, TMainDocument& document, std::int16_t operation,
                        tb::Handle result, std::int32_t n, const tb::Handle* operands,
                        TLayerHandler& space, std::int16_t dimension, bool retainOperands) {
  if (out) *out = tb::kNoHandle;
  TTool* resultTool = ToolOfElement(result);
  if (!resultTool || n < 1) return;
  resultTool->ComputeElementBounds(result);
  tb::Handle group = NewBooleanGroup(n + 1, document);
  TTool* groupTool = ToolOfElement(group);
  tb::Str255 name;
  if (operation >= 1 && operation <= 3) tb::GetIndString(name, kBooleanNamesListId, operation);
  if (name.Length() == 0) name.Assign(kBooleanElementName);
  groupTool->SetElementName(group, name);
  SetGroupType(group, dimension == 3 ? kGroupOf3D : kGroupOf2D);
  PutField<std::int32_t>(group, kBooleanOperationOffset, operation);
  PutField<std::int16_t>(group, kBooleanOperandCountOffset, static_cast<std::int16_t>(n));
  // Either value is at least 1, because n below one was turned away above, so IsBooleanElement
  // accepts the group with or without retained operands.
  PutField<std::int16_t>(group, kBooleanResultCountOffset,
                         static_cast<std::int16_t>(retainOperands ? 1 : n));
  // Members count from 1 and the array from 0: two operands become members 1 and 2, and the result
  // becomes member 3.
  for (std::int32_t i = 1; i <= n; ++i) SetGroupMember(group, i, operands[i - 1]);
  SetGroupMember(group, n + 1, result);
  // The result takes its attributes from the first operand, by way of a temporary duplicate that
  // is freed right after.
  if (tb::Handle first = Duplicate(operands[0]); first) {
    CopyElementAttributes(first, result);
    DisposeAny(&first);
  }
  // Must come after the members are set, as the group's extent depends on them.
  groupTool->ComputeElementBounds(group);
  space.AddElement(group, true, dimension == 3, false);
  if (out) *out = group;
}

namespace {

// What every variant of the operation holds: the space, the arrays and the
// area; frees what is still held when it ends.
struct Combination {
  TMainDocument& document;
  TLayerHandler& space;
  TToolHandler& tools;
  std::int16_t operation;
  std::int16_t dimension;
  UpdateArea& area;
  // Sources holds the originals, operands their copies and slots the old list positions. Index k
  // means the same element in all three, so any filtering or reordering must treat them alike.
  std::vector<tb::Handle> sources;
  std::vector<tb::Handle> operands;
  std::vector<std::int32_t> slots;  // where each source stood

  // Frees every handle still present. A step that passes a handle to the space or to a group must
  // therefore null its entry here first.
  ~Combination() {
    for (tb::Handle& h : sources) DisposeAny(&h);
    for (tb::Handle& h : operands) DisposeAny(&h);
  }
  // Counts entries, including those whose handle has already been freed and nulled.
  std::int32_t Count() const { return std::int32_t(operands.size()); }

  // Source k goes back into the space as it was, not selected.
  void ReturnSource(std::size_t k) {
    // The entry is cleared before the element goes back, so that the destructor does not free an
    // element the space now holds.
    tb::Handle h = sources[k];
    sources[k] = tb::kNoHandle;
    if (!h) return;
    ToolOfElement(h)->SetSelected(h, 0);
    space.AddElement(h, false, dimension == 3, false);
    UpdateAreaAddElement(area, h);
  }
  // The boolean element of the result and the given members; they belong
  // to it from then on.
  void Make(tb::Handle* out, tb::Handle result, std::vector<tb::Handle> members, bool retain) {
    // Sets out only on success, so when a variant calls this several times, out ends up with the
    // last element made.
    tb::Handle made;
    MakeBooleanElement(&made, document, operation, result, std::int32_t(members.size()),
                       members.data(), space, dimension, retain);
    if (!made) return;
    UpdateAreaAddElement(area, made);
    if (out) *out = made;
  }
  // Puts the sources back where they stood, then lets the undo record put
  // back what the edit recorded (which replaces them) and drop what it
  // appended: a space without an undo record still keeps every element.
  void Restore() {
    TLayerG* list = ListOf(space, dimension);
    for (std::size_t k = 0; k < sources.size(); ++k) {
      if (!sources[k]) continue;
      tb::Handle current;
      list->ObjectListGetAt(slots[k], &current);
      // An occupied slot is not overwritten; its source stays held here and is freed by the
      // destructor.
      if (current) continue;
      list->ObjectListSetAt(slots[k], &sources[k]);
      UpdateAreaAddElement(area, sources[k]);
      sources[k] = tb::kNoHandle;
    }
    list->RebuildLayerLists();
    space.Undo();
  }
};

// Combines every element but the last with the last one, giving a separate boolean element for
// each pair that overlaps. The last original is never handed on: the groups receive a copy of it
// or the overlap, and the destructor frees it.
void EachWithLast(Combination& c, tb::Handle* out, bool withOverlap) {
  const std::int32_t n = c.Count();
  const std::size_t last = std::size_t(n - 1);
  ProgressBegin(4 * (n - 1) + 1, 0, 1);
  for (std::size_t k = 0; k < last; ++k) {
    tb::Handle overlap = BooleanOfTwoElements(c.tools, c.operands[last], c.operands[k],
                                              kBooleanIntersection, c.dimension);
    // An element that does not touch the last one returns to the space unchanged instead of
    // becoming a group.
    if (!overlap) {
      ProgressAdvance(4);
      c.ReturnSource(k);
      continue;
    }
    tb::Handle result;
    // With the flag set, the overlap itself is the second operand and later a member of the group.
    // Otherwise it served just as a test and is dropped in favour of the whole last element.
    if (withOverlap) {
      result = BooleanOfTwoElements(c.tools, c.operands[k], overlap, c.operation, c.dimension);
      DisposeAny(&c.operands[k]);
    } else {
      DisposeAny(&overlap);
      result =
          BooleanOfTwoElements(c.tools, c.operands[k], c.operands[last], c.operation, c.dimension);
    }
    // If the operation leaves nothing, source k remains in the array and is freed at the end, so
    // that element disappears from the space.
    if (result) {
      tb::Handle second = withOverlap ? overlap : Duplicate(c.operands[last]);
      // The handle now lives on in second and is about to join the group; clearing it keeps the
      // disposal after this block from freeing it.
      overlap = tb::kNoHandle;
      tb::Handle first = c.sources[k];
      c.sources[k] = tb::kNoHandle;
      c.Make(out, result, {first, second}, true);
    }
    DisposeAny(&overlap);
    ProgressAdvance(4);
  }
  ProgressEnd(false);
}

void CommonPart(Combination& c, tb::Handle* out) {
  const std::int32_t n = c.Count();
  ProgressBegin(n - 1, 0, 1);
  tb::Handle accumulator = c.operands[0];
  // The accumulator starts as operands[0], which the combination frees itself. From the first
  // intersection on it is an intermediate result that must be freed here. Three elements A, B and
  // C give B with A, then C with that; the loop stops early once nothing is common.
  bool owned = false;
  for (std::int32_t k = 1; k < n && accumulator; ++k) {
    tb::Handle next = BooleanOfTwoElements(c.tools, c.operands[std::size_t(k)], accumulator,
                                           kBooleanIntersection, c.dimension);
    if (owned) DisposeAny(&accumulator);
    accumulator = next;
    owned = true;
    ProgressAdvance(1);
  }
  ProgressEnd(false);
  if (accumulator && owned) {
    CopyElementAttributes(c.sources[0], accumulator);
    std::vector<tb::Handle> members = c.sources;
    for (tb::Handle& s : c.sources) s = tb::kNoHandle;
    c.Make(out, accumulator, members, true);
  } else {
    // No common part: the sources go (the destructor frees them).
    if (owned) DisposeAny(&accumulator);
  }
}

void AllAtOnce(Combination& c, tb::Handle* out, std::int16_t command, bool retain) {
  std::int32_t n = c.Count();
  const bool restricted = command == kBooleanRestrictedToFirst;
  if (restricted) {
    // For a difference of three operands the total is 2 * 2 + 5 = 9, of which the loop below
    // advances 4.
    ProgressBegin(2 * (n - 1) + (c.operation == kBooleanDifference && n > 2 ? 5 : 3), 0, 1);
    std::vector<tb::Handle> sources{c.sources[0]}, operands{c.operands[0]};
    std::vector<std::int32_t> slots{c.slots[0]};
    for (std::size_t k = 1; k < c.operands.size(); ++k) {
      tb::Handle overlap = BooleanOfTwoElements(c.tools, c.operands[k], c.operands[0],
                                                kBooleanIntersection, c.dimension);
      // The overlap takes the place of both the source and its copy.
      DisposeAny(&c.operands[k]);
      DisposeAny(&c.sources[k]);
      ProgressAdvance(2);
      if (!overlap) continue;
      // Two separate handles are needed: the overlap becomes a member of the group, while its copy
      // is an operand that the destructor frees.
      tb::Handle copy = Duplicate(overlap);
      sources.push_back(overlap);
      operands.push_back(copy);
      slots.push_back(c.slots[k]);
    }
    c.sources = std::move(sources);
    c.operands = std::move(operands);
    c.slots = std::move(slots);
    // If nothing overlaps the first element, n falls to 1. The 2D branch still runs with the
    // single shape; the 3D branch needs two, so it gives no result and the sources are restored.
    n = c.Count();
  } else if (command == kBooleanOpenBeforeSolid) {
    // Operands whose solid flag is clear before those whose flag is set.
    std::vector<std::size_t> order(c.operands.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The stable form keeps the selection order within each half: solid flags 1, 0, 1, 0 give the
    // index order 1, 3, 0, 2.
    std::stable_partition(order.begin(), order.end(), [&](std::size_t i) {
      return ElementHeader(c.operands[i])->closedSolid == 0;
    });
    std::vector<tb::Handle> sources, operands;
    std::vector<std::int32_t> slots;
    for (std::size_t i : order) {
      sources.push_back(c.sources[i]);
      operands.push_back(c.operands[i]);
      slots.push_back(c.slots[i]);
    }
    c.sources = std::move(sources);
    c.operands = std::move(operands);
    c.slots = std::move(slots);
  }

  std::int16_t results = 0;
  std::optional<PolygonShape> shape;
  BooleanResetAll(EngineRef(c.tools));
  if (c.dimension != 3 && n >= 1) {
    ShapeList list;
    // An operand without a region still takes an entry, an empty one, so the list length agrees
    // with n.
    for (tb::Handle h : c.operands) list.push_back(RegionOfElement(h));
    results = BooleanOf2DElements(list, n, c.operation, true, false);
    if (results == 1) shape = std::move(list[0]);
  }
  tb::Handle solid;
  if (c.dimension == 3 && n >= 2) {
    // The operands are copies the combination frees; the result is new.
    std::vector<tb::Handle> solids = c.operands;
    if (SolidBoolean(solids, n, c.operation, false) == 1) solid = solids[0];
  }
  if (restricted) ProgressEnd(false);
  if (BooleanResultCode() == kBooleanTraceFailed) AlertErrorFromList(kBooleanFailedMessage);
  tb::Handle result;
  if (results == 1 && shape) result = MakeResultElement(c.tools, *shape);
  if (solid) result = solid;
  // Nothing was produced, so the originals return to their slots and no group is made.
  if (!result) {
    c.Restore();
    return;
  }
  std::vector<tb::Handle> members = c.sources;
  for (tb::Handle& s : c.sources) s = tb::kNoHandle;
  c.Make(out, result, members, retain);
}

}  // namespace

// Runs one boolean command on the current selection. The retain choice reaches only the default
// variant, as the others pass true themselves. Whatever the variant leaves in the Combination is
// freed when this function returns.
void BooleanOperation(TMainDocument& document, std::int16_t operation, std::int16_t dimension,
                      bool retainOperands, tb::Handle* outBoolean, std::int16_t command,
                      UpdateArea& area) {
  if (outBoolean) *outBoolean = tb::kNoHandle;
  TLayerHandler* space = document.currentSpace;
  if (!space || !document.toolHandler) return;
  BooleanResetAll(EngineRef(*document.toolHandler));
  Combination c{document, *space, *document.toolHandler, operation, dimension, area, {}, {}, {}};
  TLayerG* list = ListOf(*space, dimension);
  // Where each selected element stands, before collection takes it out.
  std::vector<std::pair<tb::Handle, std::int32_t>> where;
  if (list) {
    for (std::int32_t i = 0; i < list->ElementCount(); ++i)
      if (const ElementRecord* e = ElementHeader(list->ElementAt(i)); e && e->selected)
        where.emplace_back(list->ElementAt(i), i);
  }
  if (!CollectBooleanOperands(document, dimension, area, c.sources, c.operands)) {
    space->Undo();
    return;
  }
  for (tb::Handle s : c.sources) {
    const auto it =
        std::find_if(where.begin(), where.end(), [&](const auto& w) { return w.first == s; });
    c.slots.push_back(it != where.end() ? it->second : -1);
  }
  switch (command) {
    case kBooleanEachWithLast:
      EachWithLast(c, outBoolean, false);
      break;
    case kBooleanWithOverlapOfLast:
      EachWithLast(c, outBoolean, true);
      break;
    case kBooleanCommonPart:
      CommonPart(c, outBoolean);
      break;
    default:
      AllAtOnce(c, outBoolean, command, retainOperands);
      break;
  }
  if (list) list->RebuildLayerLists();
}

// ---- The cut along a curve -------------------------------------------------------

void AppendSideBox(tb::Handle polyline, const double d[2], const double v[2], bool side) {
  TTool* tool = ToolOfElement(polyline);
  ElementRecord* e = ElementHeader(polyline);
  if (!tool || !e || e->pointCount < 1) return;
  const std::int32_t n = e->pointCount;
  // Sized for one figure: a kind that keeps a figure table after its
  // vertices has room for its one part record; others ignore the count.
  const std::int32_t size = tool->ElementHandleSize(n + 5, 1);
  // The vertices must be in the block, and the new size must hold five more.
  if (n > kMaxElementVertices - 5 ||
      tb::GetHandleSize(polyline) < kElementRecordSize + kElementVertexSize * n ||
      size < kElementRecordSize + kElementVertexSize * (n + 5))
    return;
  tb::SetHandleSize(polyline, size);
  tb::FailMemError();
  // Resizing can move the block, so the header pointer taken earlier must not be used any more.
  e = ElementHeader(polyline);
  const Point2DRecord p = *ElementVertex(polyline, n);
  // The quarter turn of v points to the chosen side; three quarter turns give its opposite and
  // lead back to the line of the chord.
  double rv[2], rrrv[2], tmp[2];
  Rotate(v, side, rv);
  Rotate(rv, side, tmp);
  Rotate(tmp, side, rrrv);
  const Point2DRecord first = *ElementVertex(polyline, 1);
  Point2DRecord added[5] = {};
  // Goes past the end of the curve, out to the side, back beyond the start, down to the chord line
  // and home. With the first point (0, 0), the last (10, 0), v = (100, 0) and side false, the
  // added points are (110, 0), (110, 100), (-100, 100), (-100, 0) and (0, 0).
  added[0] = {p.first + v[0], p.second + v[1], 0};
  added[1] = {added[0].first + rv[0], added[0].second + rv[1], 0};
  added[2] = {p.first + rv[0] - v[0] - d[0], p.second + rv[1] - v[1] - d[1], 0};
  added[3] = {added[2].first + rrrv[0], added[2].second + rrrv[1], 0};
  added[4] = first;
  for (std::int32_t i = 0; i < 5; ++i) *ElementVertex(polyline, n + 1 + i) = added[i];
  e->pointCount = static_cast<std::int16_t>(n + 5);
  // A kind that keeps a figure table after its vertices gets one figure over
  // the whole outline, so that the box closes the curve's figure.
  const std::int32_t table = kElementRecordSize + kElementVertexSize * (n + 5);
  if (size >= table + 6) {
    // A curve of 4 vertices gives the entries 1, 1 and 9: one figure, from vertex 1 to vertex 9.
    PutField<std::int16_t>(polyline, table, 1);
    PutField<std::int16_t>(polyline, table + 2, 1);
    PutField<std::int16_t>(polyline, table + 4, static_cast<std::int16_t>(n + 5));
  }
  tool->ComputeElementBounds(polyline);
}

tb::Handle BuildSidePolygon(tb::Handle curve, const RealRect& rect, bool side) {
  tb::Handle form = Duplicate(curve);
  if (!form) return tb::kNoHandle;
  ToolOfElement(form)->ConvertToPolyline(&form);
  // Conversion works through the handle's address and may leave another element there, so the tool
  // is looked up again.
  TTool* tool = ToolOfElement(form);
  if (!form || !tool) {
    DisposeAny(&form);
    return tb::kNoHandle;
  }
  tb::OnFailure freeForm([&] { DisposeAny(&form); });
  const std::int32_t n = tool->VertexCount(form);
  if (n < 2 || tb::GetHandleSize(form) < kElementRecordSize + kElementVertexSize * n) {
    DisposeAny(&form);
    return tb::kNoHandle;
  }
  const Point2DRecord f = *ElementVertex(form, 1);
  const Point2DRecord p = *ElementVertex(form, n);
  const double d[2] = {p.first - f.first, p.second - f.second};
  const double length = std::hypot(d[0], d[1]);
  // A curve whose ends coincide has no chord to reach along: refused.
  if (!(length > 0) || !std::isfinite(length)) {
    DisposeAny(&form);
    return tb::kNoHandle;
  }
  // Twice the diagonal of the area: a rectangle of 30 by 40 has a diagonal of 50 and gives a reach
  // of 100, so the box extends well beyond the elements to be cut.
  const double reach =
      2 * std::hypot(rect.maxFirst - rect.minFirst, rect.maxSecond - rect.minSecond);
  const double v[2] = {d[0] * reach / length, d[1] * reach / length};
  tb::Handle polygon = Duplicate(form);
  DisposeAny(&form);
  freeForm.Disarm();
  if (!polygon) return tb::kNoHandle;
  tb::OnFailure freePolygon([&] { DisposeAny(&polygon); });
  AppendSideBox(polygon, d, v, side);
  freePolygon.Disarm();
  // A form the box could not be added to is no side polygon.
  if (ElementHeader(polygon)->pointCount != n + 5) DisposeAny(&polygon);
  return polygon;
}

// Called for each selected element with the shared CutContext. An element that has no region or
// yields no piece stays as it is.
void CutElementBySides(tb::Handle* element, void* context) {
  auto& c = *static_cast<CutContext*>(context);
  TToolHandler& tools = *c.document->toolHandler;
  BooleanResetState(EngineRef(tools));
  if (!element || !*element) return;
  // A selected cutting curve is used up by the cut. Both side polygons were built before the loop,
  // so later elements do not need it.
  if (*element == c.curve) {
    DisposeAny(element);
    c.curve = tb::kNoHandle;
    return;
  }
  std::optional<PolygonShape> region = RegionOfElement(*element);
  if (!region) return;
  bool divided = false;
  // The flag is the engine's argument and not the side the polygon was built with: side1 was built
  // with true but is paired with false here.
  const std::pair<tb::Handle, bool> sides[2] = {{c.side1, false}, {c.side2, true}};
  for (const auto& [polygon, flag] : sides) {
    std::optional<PolygonShape> sideShape = RegionOfElement(polygon);
    std::optional<PolygonShape> piece = BooleanOfTwo(region, sideShape, kBooleanDifference, flag);
    if (!piece || !region) continue;
    tb::Handle result = MakeResultElement(tools, *piece);
    if (!result) continue;
    // The group takes over its operands, so each piece needs its own copies of the element and the
    // side polygon.
    tb::Handle operands[2] = {Duplicate(*element), Duplicate(polygon)};
    tb::Handle made;
    MakeBooleanElement(&made, *c.document, kBooleanDifference, result, 2, operands, *c.space, 0,
                       true);
    if (!made) continue;
    PutField<std::int16_t>(made, kBooleanKindFlagOffset, 1);
    ++c.pieces;
    divided = true;
  }
  // The pieces replace the element they were cut from.
  if (divided) DisposeAny(element);
}

void CutSelectionAlongCurve(TMainDocument& document, tb::Handle curve) {
  TLayerHandler* space = document.currentSpace;
  if (!space || !space->list2D || !curve || !document.toolHandler) return;
  TLayerG& list = *space->list2D;
  // Gathers the extent of the selected elements before anything changes. It sets how far the side
  // polygons reach and is the area redrawn at the end.
  UpdateArea area;
  UpdateAreaInitForView(area, space->ViewIndex());
  list.RebuildLayerLists();
  tb::Handle h;
  if (document.displayState.layerOrder) {
    list.ObjectListBeginLayer(true);
    while (list.ObjectListNextSelectedInLayer(&h)) UpdateAreaAddElement(area, h);
  } else {
    list.ObjectListBeginIteration();
    while (list.ObjectListNextSelectedVisible(&h)) UpdateAreaAddElement(area, h);
  }
  if (!area.has2D) return;
  CutContext context;
  context.curve = curve;
  context.document = &document;
  context.space = space;
  context.side1 = BuildSidePolygon(curve, area.rect2D, true);
  context.side2 = context.side1 ? BuildSidePolygon(curve, area.rect2D, false) : tb::kNoHandle;
  // Without both sides (no polyline form, or the curve closes on itself)
  // nothing changes and the curve stays.
  if (!context.side1 || !context.side2) {
    DisposeAny(&context.side1);
    DisposeAny(&context.side2);
    return;
  }
  // Frees both side polygons however the function is left from here on; the groups hold duplicates
  // of them, not these handles.
  struct Sides {
    CutContext& c;
    ~Sides() {
      DisposeAny(&c.side1);
      DisposeAny(&c.side2);
    }
  } sides{context};
  list.ForEachSelectedObject(CutElementBySides, &context);
  space->InvalidateArea(area);
}
