// The edits of a store's selection that run with undo: the walk that hands
// every selected element to its kind's edit, the one-element edit,
// deselecting, grouping and ungrouping, and the checks before an edit.
#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "core/memory_blocks.h"
#include "core/stream_stack.h"
#include "document/document_parts.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/resources/resource_strings.h"

namespace {

constexpr std::int16_t kMessagesListId = 162;
constexpr std::int16_t kLibraryPartsToGroupMessage = 26;
constexpr std::int16_t kLibraryPartsToCopyMessage = 49;
constexpr std::int16_t kSeveralLayersMessage = 50;
constexpr std::int16_t kApplyToKindMessage = 75;
constexpr std::int16_t kEditWarningMessage = 125;
constexpr std::int16_t kGroupsUnchangedMessage = 126;
// Bytes a group takes beyond its members' records.
constexpr std::int64_t kGroupOverhead = 174;

// Answers the number of the button pressed. Callers here take 1 as the go-ahead for an edit by
// kind, and 2 as cancel or undo.
std::int16_t AskTwoButtons(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, kMessagesListId, item);
  return AlertTwoButtons(text);
}

void MarkDocumentChanged(TLayerHandler& store) {
  if (store.document) store.document->SetChangeCount(store.document->GetChangeCount() + 1);
}

// What the walk hands to EditOneSelected through its untyped data pointer. It points at the
// caller's locals, so it is valid only during the walk.
struct WalkContext {
  TransformRecord* record;
  UpdateArea* area;
  TLayerHandler* store;
  TLayerG* list;
  bool redraw;
  bool into3D;
};

// Edits the element in one list slot. The slot is the list's own storage, so writing to it
// replaces the element in the list.
void EditOneSelected(tb::Handle* slot, void* data) {
  WalkContext& c = *static_cast<WalkContext*>(data);
  TransformRecord& record = *c.record;
  TLayerHandler& store = *c.store;
  record.needsRefresh = 0;
  const tb::Handle source = *slot;
  TTool* tool = ToolOfElement(source);
  if (!tool) return;
  // Starts as the source, and the tool may exchange it for another handle. Comparing the two
  // afterwards shows whether a new element was made.
  tb::Handle result = source;
  const bool done = tool->ApplyTransform(&result, record, RecordElementForUndo, nullptr);
  // The sign of the code does not matter for the choice: -4 and 4 are both kind 4.
  const std::int16_t kind = static_cast<std::int16_t>(std::abs(record.code));
  // These four kinds leave the source in its slot and treat the result as a separate element. For
  // other kinds the result is written back to the slot, and a null result leaves it empty.
  const bool copies = kind == 2 || kind == 4 || kind == 9 || kind == 18;
  if (done) {
    if (result) UpdateAreaAddElement(*c.area, result);
    if (copies) {
      // The selection passes from the source to its copy: the source is deselected here, and
      // AddElement gets the same flag for the copy.
      if (store.selectCopies) {
        UpdateAreaAddElement(*c.area, source);
        tool->SetSelected(source, 0);
      }
      if (result && result != source) {
        // Taken from the source's header before the list grows, for use once the copy has been
        // entered.
        const std::int16_t layer = ElementHeader(source)->layer;
        store.AddElement(result, store.selectCopies, c.into3D, c.redraw);
        if (kind == 2 || kind == 4) {
          // The copy takes the layer of its source, not the current one.
          TLayerG* target = c.into3D ? store.list3D : store.list2D;
          tb::Handle last = target->ElementAt(target->ElementCount() - 1);
          // The layer is changed only if the last slot really holds the copy just added, so no
          // other element can be moved to the source's layer.
          if (last == result) target->ObjectSetLayer(&last, layer);
          target->layerListsStale = 1;
        }
      }
    } else {
      *slot = result;
    }
  } else if (copies && result && result != source) {
    // A copy the edit did not use is freed at once.
    if (TTool* t = ToolOfElement(result)) t->DisposeElement(&result);
  } else if (!copies) {
    *slot = result;
  }
  store.lastEdited = copies ? result : *slot;
}

// Asks whether to keep an edit that raised the warning; the second button
// undoes it. Answers true when it was undone.
bool ConfirmEditWarning(TLayerHandler& store) {
  // Relies on the caller having cleared editWarning before the edit, so that a set flag belongs to
  // this edit and not to an earlier one.
  if (!store.toolHandler || !store.toolHandler->editWarning) return false;
  if (AskTwoButtons(kEditWarningMessage) != 2) return false;
  store.Undo();
  return true;
}

}  // namespace

// Runs one edit over the selection of both lists as a single undo step. The walks collect into one
// update area, which is returned as well as used for redrawing.
UpdateArea TLayerHandler::ForEachSelectedWithUndo(TransformRecord& record, bool redraw) {
  // Cleared before the walk because ConfirmEditWarning reads it at the end.
  if (toolHandler) toolHandler->editWarning = 0;
  gCurrentUndo = undo;
  UpdateArea collected;
  UpdateAreaInitForView(collected, ViewIndex());
  if (undo) undo->Begin(this);
  MarkDocumentChanged(*this);
  record.needsRefresh = 0;
  record.nestingDepth = 0;
  {
    // The batch closes however the walk ends, so that what was recorded
    // so far stays undoable.
    struct Batch {
      TUnDo* undo;
      explicit Batch(TUnDo* u) : undo(u) {
        if (undo) undo->BeginBatch(kStreamWrite);
      }
      ~Batch() {
        if (undo) undo->EndBatch();
      }
    } batch(undo);
    const std::int16_t kind = static_cast<std::int16_t>(std::abs(record.code));
    // Kinds 9 and 18 take their sources from the 2D list and put the results in the 3D list. That
    // list is therefore not walked, which keeps the new elements from being edited in turn.
    const bool toSolid = kind == 9 || kind == 18;
    WalkContext context{&record, &collected, this, list2D, redraw, toSolid};
    if (list2D) list2D->ForEachSelectedObject(EditOneSelected, &context);
    if (!toSolid && list3D) {
      // From here on copies are added to the 3D list, next to their sources.
      context.into3D = true;
      context.list = list3D;
      list3D->ForEachSelectedObject(EditOneSelected, &context);
    }
  }
  if (redraw) {
    InvalidateUndoArea(collected);
    ClearReferencePoints();
  }
  // The flag holds for one edit only: a caller that wants the sources to stay selected has to
  // clear it before each call.
  selectCopies = true;
  // Asked after the batch has closed, so that the undo takes back the whole edit, and after the
  // redraw was requested, so that the user can judge the result.
  ConfirmEditWarning(*this);
  return collected;
}

// Edits the single element named by record.element, selected or not. The record is also an output:
// its id is updated when the edit or a following undo puts another handle in the slot.
void EditElementWithUndo(TLayerHandler& store, TransformRecord& record) {
  TUnDo* undo = store.undo;
  if (undo) undo->Begin(&store);
  MarkDocumentChanged(store);
  if (store.toolHandler) store.toolHandler->editWarning = 0;
  tb::Handle element(record.element);
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  TLayerG* list = record.in3DList ? store.list3D : store.list2D;
  gCurrentUndo = undo;
  std::int32_t index = -1;
  // The slot index is found before the edit because the handle may change; the index then serves
  // to store the replacement and to read the slot after an undo.
  if (!list || !list->ObjectListIndexOf(element, &index)) return;
  UpdateArea area;
  UpdateAreaInitForView(area, store.ViewIndex());
  // Added before the edit and again after it, so that both the old and the new place of the
  // element are redrawn.
  UpdateAreaAddElement(area, element);
  {
    struct Batch {
      TUnDo* undo;
      explicit Batch(TUnDo* u) : undo(u) {
        if (undo) undo->BeginBatch(kStreamWrite);
      }
      ~Batch() {
        if (undo) undo->EndBatch();
      }
    } batch(undo);
    tb::Handle h = element;
    tool->ApplyTransform(&h, record, RecordElementForUndo, nullptr);
    // An exchanged handle must go into the slot at once, while the batch is open. If it is null,
    // the slot is emptied and the selection step below is skipped.
    if (h != element) {
      list->ObjectListSetAt(index, &h);
      element = h;
      record.element = h.id;
    }
  }
  if (element) {
    UpdateAreaAddElement(area, element);
    if (TTool* t = ToolOfElement(element)) {
      // Deselecting first makes the second call a real change of state even if the element was
      // selected already. The element ends up selected either way.
      t->SetSelected(element, 0);
      t->SetSelected(element, 1);
    }
  }
  store.InvalidateArea(area);
  store.ClearReferencePoints();
  store.selectCopies = true;
  if (ConfirmEditWarning(store)) {
    // The undo may have put another handle back in the slot, so the id is read from the list, not
    // taken from the local variable.
    tb::Handle now;
    list->ObjectListGetAt(index, &now);
    record.element = now.id;
  }
}

namespace {
// How many slots ahead DeselectAll asks for the next record.
constexpr std::int32_t kDeselectPrefetchAhead = 8;
}  // namespace

// Deselects everything in both lists. A list already cleared under the present census stamp visits
// only the elements noted since; otherwise every slot is read. With resetModes set, vertex mode
// ends as well.
void TLayerHandler::DeselectAll(bool resetModes) {
  if (resetModes && toolHandler) toolHandler->selectionSettled = 0;
  UpdateArea area;
  UpdateAreaInitForView(area, ViewIndex());
  DocumentRefreshMarks().propertiesWindow = true;
  // Deselected memory groups compute their results again meanwhile; the
  // flag is set again however the loop ends.
  struct Resume {
    TToolHandler* tools;
    ~Resume() {
      if (tools) tools->memoryRecomputeSuspended = 1;
    }
  } resume{toolHandler};
  if (toolHandler) toolHandler->memoryRecomputeSuspended = 0;
  auto deselect = [&](tb::Handle h) {
    // The area is taken on both sides of the change because an element may cover a different
    // extent when selected than when not.
    UpdateAreaAddElement(area, h);
    if (TTool* tool = ToolOfElement(h)) tool->SetSelected(h, 0);
    UpdateAreaAddElement(area, h);
  };
  for (TLayerG* list : {list2D, list3D}) {
    if (!list) continue;
    // Read before either path runs, because selecting something during the walk moves the stamp
    // and must make the next call walk again.
    const std::uint64_t census = SelectionCensusStamp();
    if (list->clearedAtCensus == census) {
      // Nothing was selected since the last walk left none selected but the
      // elements noted since: only those of this list are visited, in
      // drawing order.
      std::vector<std::pair<std::int32_t, tb::Handle>> noted;
      const std::uint32_t* slots = tb::DerefAs<const std::uint32_t>(list->ElementBlock());
      const std::int32_t count = list->ElementCount();
      for (const std::uint32_t id : ElementsNotedSelected()) {
        const tb::Handle h(id);
        const ElementRecord* e = ElementHeader(h);
        // A noted element may have been deselected since, so its flag is tested again.
        if (!e || !e->selected || !slots) continue;
        const std::uint32_t* at = std::find(slots, slots + count, id);
        // An element missing from this list's slots belongs elsewhere and is dropped; the offset
        // found gives its place in drawing order.
        if (at != slots + count) noted.emplace_back(std::int32_t(at - slots), h);
      }
      std::sort(noted.begin(), noted.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      // Erasing duplicates works only after the sort: an element noted twice at slot 7 gives two
      // neighbouring pairs, and one of them goes.
      noted.erase(std::unique(noted.begin(), noted.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  noted.end());
      // The handles were copied out beforehand, so the loop does not depend on the slot block
      // staying in place while kinds react.
      for (const auto& n : noted) deselect(n.second);
      continue;
    }
    // Most records are read only for their flag and lie apart in memory:
    // the walk reads the slots in place and asks for the record a few slots
    // ahead, so that it does not wait on each in turn.
    std::int32_t count = list->ElementCount();
    const std::uint32_t* slots = tb::DerefAs<const std::uint32_t>(list->ElementBlock());
    for (std::int32_t i = 0; i < count && slots; ++i) {
      // With 100 elements, slot 0 asks for slot 8 and slot 91 for slot 99; the last eight slots
      // ask for nothing, so no read passes the end.
      if (i + kDeselectPrefetchAhead < count)
        PrefetchElement(tb::Handle(slots[i + kDeselectPrefetchAhead]));
      const tb::Handle h(slots[i]);
      const ElementRecord* e = ElementHeader(h);
      if (!e || !e->selected) continue;
      deselect(h);
      // A kind's deselection may have touched the list: read it again.
      count = list->ElementCount();
      slots = tb::DerefAs<const std::uint32_t>(list->ElementBlock());
    }
    // Taken before the walk: whatever selected anything during it moved
    // the stamp on, and the next deselection walks again.
    list->clearedAtCensus = census;
  }
  // Read before vertexMode is reset below, since the 3D views are left out of the redraw only when
  // vertex editing was off.
  const bool vertexMode = toolHandler && toolHandler->VertexEditMode();
  if (!vertexMode) area.redraw3DViews = false;
  if (resetModes && toolHandler) toolHandler->vertexMode = 0;
  InvalidateArea(area);
  if (toolHandler) toolHandler->selectionSettled = 1;
}

// Builds a selected group from duplicates of the list's selected elements and returns it without
// adding it to a list. A null result means that nothing was chosen, the user cancelled, or there
// was no list or tool handler.
tb::Handle TLayerHandler::CollectSelectedIntoGroup(TLayerG* list, std::int16_t purpose, bool in3D,
                                                   bool* cancelled) {
  *cancelled = false;
  if (!list || !toolHandler) return tb::kNoHandle;
  const std::int16_t noted = list->CurrentLayer();
  std::vector<tb::Handle> chosen;
  bool libraryParts = false, severalLayers = false;
  std::int32_t bytes = 0;
  {
    // In counting mode the element trees are written only to advance the context's position, which
    // gives the size of their records. It must be read before the scope closes.
    StreamScope counting(0, 0, kStreamCount, false);
    for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
      const tb::Handle h = list->ElementAt(i);
      const ElementRecord* e = ElementHeader(h);
      TTool* tool = ToolOfElement(h);
      if (!e || !tool || !e->selected) continue;
      // Edition links are neither copied nor counted, yet they still take part in the library and
      // layer tests below.
      if (!tool->IsEditionLink()) {
        chosen.push_back(h);
        tool->WriteElementTree(0, h);
      }
      if (tool->IsLibraryInstance()) libraryParts = true;
      if (e->layer != noted) severalLayers = true;
    }
    bytes = StreamCurrentContext().position;
  }
  const std::int64_t count = static_cast<std::int64_t>(chosen.size());
  // Rounds up: one element more than kMaxGroupMembers gives 2 groups, and exactly that number
  // gives 1.
  const std::int64_t groups = count > 0 ? (count - 1) / kMaxGroupMembers + 1 : 1;
  if (!NonInteractiveFlag && purpose > 0) {
    // For 10 elements with 3000 bytes of records in one group this is 174 + 3000 + 40 + 174 = 3388
    // bytes. The 4 bytes per element cover its member slot, and the last overhead is added whether
    // or not an outer group is made.
    const std::int64_t needed = kGroupOverhead * groups + bytes + 4 * count + kGroupOverhead;
    if (std::int64_t(FreeMemoryTotal()) < needed) tb::Failure(tb::kMemFullErr);
    if (libraryParts) {
      *cancelled = AskTwoButtons(purpose == 1 ? kLibraryPartsToGroupMessage
                                              : kLibraryPartsToCopyMessage) == 2;
    }
    // Asked only for purpose 2, and only if the library question was not already refused, so that
    // one cancel is enough.
    if (!*cancelled && purpose == 2 && severalLayers)
      *cancelled = AskTwoButtons(kSeveralLayersMessage) == 2;
  }
  if (*cancelled || count == 0) return tb::kNoHandle;

  TTool* groupTool = toolHandler->ToolOfKind(0);
  const std::int16_t type = in3D ? kGroupOf3D : kGroupOf2D;
  tb::Handle outer;
  // Until it is disarmed, a failure disposes the outermost group together with the members already
  // placed in it.
  tb::OnFailure freeOuter([&] {
    if (outer && groupTool) groupTool->DisposeElement(&outer);
  });
  // An outer group is needed only when the elements do not fit in one; otherwise the single inner
  // group becomes the result.
  if (groups > 1) {
    outer = toolHandler->NewGroupElement(static_cast<std::int32_t>(groups));
    SetGroupType(outer, type);
  }
  tb::Handle single;
  std::size_t next = 0;
  for (std::int64_t g = 1; g <= groups; ++g) {
    // The last group takes the remainder: five elements more than two full groups make a third
    // group of size 5.
    const std::int32_t size = static_cast<std::int32_t>(
        std::min<std::int64_t>(kMaxGroupMembers, count - (g - 1) * kMaxGroupMembers));
    tb::Handle group = toolHandler->NewGroupElement(size);
    SetGroupType(group, type);
    // Placed at once, so that a failure frees it with what it holds.
    if (outer) {
      SetGroupMember(outer, static_cast<std::int32_t>(g), group);
      ElementHeader(outer)->pointCount = static_cast<std::int16_t>(g);
    } else {
      single = group;
      outer = group;
    }
    for (std::int32_t m = 1; m <= size; ++m, ++next) {
      // The variable starts as the source and is exchanged for the duplicate, so the group never
      // holds an element that is still in the list. The index next runs on across the groups.
      tb::Handle copy = chosen[next];
      ToolOfElement(copy)->DuplicateElement(&copy);
      SetGroupMember(group, m, copy);
      // Raised only once the member is in its slot, so disposing a half-filled group does not
      // reach slots not yet filled.
      ElementHeader(group)->pointCount = static_cast<std::int16_t>(m);
    }
  }
  freeOuter.Disarm();
  tb::Handle result = outer;
  (void)single;
  const std::uint8_t mode = toolHandler->boundsMode;
  // Set just for this bounds computation; the previous mode is put back afterwards so that other
  // computations keep theirs.
  toolHandler->boundsMode = 1;
  groupTool->ComputeElementBounds(result);
  toolHandler->boundsMode = mode;
  groupTool->SetSelected(result, 1);
  return result;
}

// Copies both lists' selections into groups before anything is removed, so cancelling leaves the
// store as it was. Only then are the sources removed, and the groups are added if add is set;
// otherwise the caller receives them outside the lists.
void TLayerHandler::GroupSelection(bool add, tb::Handle* group2D, tb::Handle* group3D) {
  *group2D = tb::kNoHandle;
  *group3D = tb::kNoHandle;
  bool cancelled = false;
  // The selection regroups the members of the last ungrouped group when
  // every selected element of its list sits at or after the slot the
  // members went to (the members and what was drawn since), and the other
  // list has nothing selected.
  bool regroupsUngrouped = ungroupedName[0] != 0 && ungroupedList &&
                           (ungroupedList == list2D || ungroupedList == list3D);
  for (TLayerG* list : {list2D, list3D}) {
    if (!regroupsUngrouped || !list) continue;
    bool any = false;
    for (std::int32_t i = 0; i < list->ElementCount() && regroupsUngrouped; ++i) {
      const ElementRecord* e = ElementHeader(list->ElementAt(i));
      if (!e || !e->selected) continue;
      any = true;
      // With ungroupedFrom at 40, a selected element in slot 12 was there before the members were
      // released, so the old name no longer fits the new group.
      if (list != ungroupedList || i < ungroupedFrom) regroupsUngrouped = false;
    }
    // Without this test a selection lying wholly outside the list, or no selection at all, would
    // pass as a regrouping.
    if (list == ungroupedList && !any) regroupsUngrouped = false;
  }
  *group2D = CollectSelectedIntoGroup(list2D, 2, false, &cancelled);
  if (!cancelled) {
    // If building the 3D group fails, the finished 2D group is in no list yet and would otherwise
    // be lost.
    tb::OnFailure free2D([&] {
      if (TTool* t = ToolOfElement(*group2D)) t->DisposeElement(group2D);
    });
    *group3D = CollectSelectedIntoGroup(list3D, 2, true, &cancelled);
    free2D.Disarm();
  }
  if (cancelled) {
    if (TTool* t = ToolOfElement(*group2D)) t->DisposeElement(group2D);
    if (TTool* t = ToolOfElement(*group3D)) t->DisposeElement(group3D);
    return;
  }
  TransformRecord remove;
  TransformRecordInit(remove);
  remove.code = 5;
  // Runs as an undoable edit over what is still selected, which is the sources: the new groups are
  // not in a list yet, so the walk cannot reach them.
  ForEachSelectedWithUndo(remove, true);
  if (add) {
    if (*group2D) AddElement(*group2D, true, false, true);
    if (*group3D) AddElement(*group3D, true, true, true);
    InvalidateSelection();
  }
  if (ungroupedName[0] != 0) {
    tb::Handle regrouped = ungroupedList == list2D ? *group2D : *group3D;
    if (regrouped && regroupsUngrouped) {
      if (TTool* t = ToolOfElement(regrouped)) {
        tb::Str255 name;
        // The stored name has its length in byte 0 and its text from byte 1, so a length of 0
        // doubles as the mark for no name.
        name.Assign(std::string_view(reinterpret_cast<const char*>(ungroupedName + 1),
                                     ungroupedName[0]));
        t->SetElementName(regrouped, name);
      }
    }
  }
  // The name can be given back once at most: any completed grouping clears it, whether or not it
  // was used. A cancelled one returned earlier and keeps it.
  ungroupedName[0] = 0;
  ungroupedList = nullptr;
  ungroupedFrom = -1;
}

// Wraps a duplicate of one element in a new group. With add set, the original is taken out of its
// list and disposed, and the group is added in its place; otherwise the original stays as it is.
tb::Handle TLayerHandler::GroupOneElement(tb::Handle* element, bool add) {
  TTool* tool = ToolOfElement(element ? *element : tb::kNoHandle);
  if (!tool || !toolHandler) return tb::kNoHandle;
  const bool in3D = tool->ElementSpace(*element) == 2;
  tb::Handle group = toolHandler->NewGroupElement(1);
  TTool* groupTool = ToolOfElement(group);
  // Frees the group if duplicating or computing the bounds fails; once disarmed, the group belongs
  // to the list or to the caller.
  tb::OnFailure freeGroup([&] { groupTool->DisposeElement(&group); });
  SetGroupType(group, in3D ? kGroupOf3D : kGroupOf2D);
  tb::Handle copy = *element;
  tool->DuplicateElement(&copy);
  SetGroupMember(group, 1, copy);
  ElementHeader(group)->pointCount = 1;
  groupTool->ComputeElementBounds(group);
  freeGroup.Disarm();
  if (add) {
    TLayerG* list = in3D ? list3D : list2D;
    // The original is disposed only if the list really gave it up, so an element held elsewhere is
    // not freed under its holder. The group is unaffected, as it owns a duplicate.
    if (list && list->ObjectListRemove(element)) tool->DisposeElement(element);
    AddElement(group, true, in3D, true);
  }
  return group;
}

// Breaks up the selected groups of both lists by one level, and notes the name and place of a
// single one so that GroupSelection can restore the name.
void TLayerHandler::UngroupSelection() {
  UpdateArea area;
  UpdateAreaInitForView(area, ViewIndex());
  if (undo) undo->Begin(this);
  gCurrentUndo = undo;
  ungroupedName[0] = 0;
  ungroupedList = nullptr;
  ungroupedFrom = -1;
  std::int32_t ungrouped = 0;
  for (TLayerG* list : {list2D, list3D}) {
    if (!list) continue;
    // Taken once, before members are appended, so that a group released from another group is not
    // broken up in the same call.
    const std::int32_t count = list->ElementCount();
    for (std::int32_t i = 0; i < count; ++i) {
      tb::Handle h = list->ElementAt(i);
      const ElementRecord* e = ElementHeader(h);
      TTool* tool = ToolOfElement(h);
      if (!e || !tool || !e->selected || !tool->IsGroup()) continue;
      // The members' areas are gathered while the group still holds them.
      tool->ForEachMember(
          &h,
          [](tb::Handle* m, void* a) { UpdateAreaAddElement(*static_cast<UpdateArea*>(a), *m); },
          &area);
      list->forwardCursor = i + 1;
      if (undo) {
        undo->BeginBatch(kStreamWrite);
        struct Closer {
          TUnDo* u;
          ~Closer() { u->EndBatch(); }
        } closer{undo};
        // Recorded with its members before the slot is emptied, so that undo has the complete
        // group to bring back.
        undo->RecordElement(h, list == list3D);
      }
      // The slot empties first: the members are appended behind the mark.
      tb::Handle none;
      list->ObjectListSetAt(i, &none);
      if (++ungrouped == 1) {
        std::copy(std::begin(e->name), std::end(e->name), std::begin(ungroupedName));
        ungroupedList = list;
        // Must be read before the members are released: with 40 slots in the list the first member
        // goes to slot 40, which is the mark stored here.
        ungroupedFrom = list->ElementCount();
      }
      tool->Hook88(&h);
    }
  }
  // Several groups broken up at once leave no name to give back.
  if (ungrouped != 1) {
    ungroupedName[0] = 0;
    ungroupedList = nullptr;
    ungroupedFrom = -1;
  }
  InvalidateArea(area);
}

// Narrows the selection to the elements of one tool and then runs the edit on what is left.
// Nothing changes if no visible selected element belongs to the tool or the user declines.
void TLayerHandler::EditSelectedOfKind(TTool* tool, std::int16_t editKind) {
  if (!list2D || !tool) return;
  bool found = false;
  tb::Handle h;
  list2D->ObjectListBeginIteration();
  while (list2D->ObjectListNextSelectedVisible(&h)) {
    if (ToolOfElement(h) == tool) found = true;
  }
  if (!found || AskTwoButtons(kApplyToKindMessage) != 1) return;
  UpdateArea area;
  UpdateAreaInitForView(area, ViewIndex());
  list2D->ObjectListBeginIteration();
  while (list2D->ObjectListNextSelectedVisible(&h)) {
    TTool* own = ToolOfElement(h);
    // Elements without a tool are passed over here and skipped again by the edit walk.
    if (!own || own == tool) continue;
    UpdateAreaAddElement(area, h);
    own->SetSelected(h, 0);
  }
  InvalidateArea(area);
  TransformRecord record;
  TransformRecordInit(record);
  record.code = editKind;
  ForEachSelectedWithUndo(record, true);
}

// Nothing is deselected here: one selected linear dimension is enough to offer the edit, and code
// 35 then goes to each selected element that has a tool.
void TLayerHandler::EditSelectedDimensions() {
  if (!list2D) return;
  bool found = false;
  tb::Handle h;
  list2D->ObjectListBeginIteration();
  while (list2D->ObjectListNextSelectedVisible(&h)) {
    if (TTool* t = ToolOfElement(h); t && t->IsLinearDimension()) found = true;
  }
  if (!found || AskTwoButtons(kApplyToKindMessage) != 1) return;
  TransformRecord record;
  TransformRecordInit(record);
  record.code = 35;
  ForEachSelectedWithUndo(record, true);
}

void TLayerHandler::OfferDimensionUpdate() {
  if (!list2D) return;
  bool found = false;
  // Looks at the whole list, selected or not, and stops at the first linear dimension found.
  for (std::int32_t i = 0; i < list2D->ElementCount() && !found; ++i) {
    const tb::Handle h = list2D->ElementAt(i);
    // Slots can be empty, for instance after UngroupSelection, so the handle is tested before its
    // tool is asked for.
    if (TTool* t = h ? ToolOfElement(h) : nullptr; t && t->IsLinearDimension()) found = true;
  }
  if (!found || AskTwoButtons(kApplyToKindMessage) != 1) return;
  TransformRecord record;
  TransformRecordInit(record);
  record.code = 35;
  ForEachSelectedWithUndo(record, true);
}

void TLayerHandler::WarnIfGroupsSelected() {
  if (NonInteractiveFlag) return;
  for (TLayerG* list : {list2D, list3D}) {
    // Only active lists are searched, and the return after the alert keeps the message to one
    // however many groups are selected.
    if (!list || !list->active) continue;
    tb::Handle h;
    list->ObjectListBeginIteration();
    while (list->ObjectListNextSelectedVisible(&h)) {
      TTool* t = ToolOfElement(h);
      if (t && (t->Flag146() || t->Flag151())) {
        tb::Str255 text;
        tb::GetIndString(text, kMessagesListId, kGroupsUnchangedMessage);
        AlertOk(text);
        return;
      }
    }
  }
}

// Measures the records of the selection by writing them in counting mode. Both lists share one
// scope, so the position adds up across them, and it has to be read while the scope is still open.
std::int32_t TLayerHandler::SelectionStreamSize() {
  StreamScope counting(0, 0, kStreamCount, false);
  for (TLayerG* list : {list2D, list3D}) {
    if (!list) continue;
    for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
      const tb::Handle h = list->ElementAt(i);
      const ElementRecord* e = ElementHeader(h);
      TTool* tool = ToolOfElement(h);
      if (e && tool && e->selected) tool->WriteElementTree(0, h);
    }
  }
  return StreamCurrentContext().position;
}
