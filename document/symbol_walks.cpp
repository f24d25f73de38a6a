// Walks over the instances of symbols, table upkeep (add, replace, compact,
// delete) and the library-index entry lists of library files.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/stream_stack.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "document/symbol_library.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "platform/failures/failures.h"
#include "platform/framework/control.h"
#include "platform/framework/dialog.h"
#include "platform/framework/file.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/window_manager.h"

namespace {

// Calls visit for each non-null node the element's tool reports, and does nothing for an element
// without a tool. The callback captures nothing, so the visitor travels through the data pointer.
// A visitor cannot stop the walk; it has to ignore the nodes it no longer needs.
template <class Visit>
void ForEachNode(tb::Handle element, Visit&& visit) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  tb::Handle h = element;
  tool->ForEachMember(
      &h,
      [](tb::Handle* node, void* data) {
        if (node && *node) (*static_cast<Visit*>(data))(*node);
      },
      &visit);
}

bool IsInstanceOf(tb::Handle node, const TTool* tool, tb::Handle definition) {
  const TTool* own = ToolOfElement(node);
  // The tool is compared first, so InstanceDefinition is asked only of nodes of the wanted kind. A
  // null tool matches nothing.
  return own && own == tool && own->InstanceDefinition(node) == definition;
}

// Space 1 stands in when no space is current; the result can still be null, so callers test it.
TLayerHandler* CurrentSpace(TMainDocument& d) {
  return d.currentSpace ? d.currentSpace : d.Space(1);
}

std::uint32_t& TableCount(TMainDocument& d, std::int16_t table) {
  return table == 2 ? d.symbolCount2D : d.symbolCount3D;
}
tb::Handle& TableBlock(TMainDocument& d, std::int16_t table) {
  return table == 2 ? d.symbolRecords2D : d.symbolRecords3D;
}

std::string LibraryName(const LibraryIndexEntry& e) { return LibraryEntryName(e); }

}  // namespace

// ---- Handles ------------------------------------------------------------------------------

void MoveHandleContents(tb::Handle source, tb::Handle destination) {
  // Equal handles must be stopped here, or the dispose at the end would free the block just kept.
  if (!source || !destination || source == destination) return;
  const tb::Size size = tb::GetHandleSize(source);
  tb::SetHandleSize(destination, size);
  // Raised before the copy and the dispose, so a failed resize leaves the source intact.
  tb::FailMemError();
  std::memcpy(tb::Deref(destination), tb::Deref(source), std::size_t(size));
  tb::DisposeHandle(source);
}

void ReplaceDefinitionContents(tb::Handle definition, tb::Handle element) {
  if (!definition || !element || definition == element) return;
  // The old bytes go to a block of their own, which is then freed through
  // its kind together with the members and extra data they name.
  tb::Handle old = definition;
  // HandToHand puts the handle of a fresh copy into old, while definition still names the original
  // block.
  if (tb::HandToHand(&old) != tb::kNoErr) tb::Failure(tb::kMemFullErr);
  // Frees the element's handle as well, so callers must not use it afterwards.
  MoveHandleContents(element, definition);
  // The tool is looked up from the copy, because definition already holds the new contents.
  if (TTool* tool = ToolOfElement(old)) {
    tool->DisposeElement(&old);
  } else {
    tb::DisposeHandle(old);
  }
}

// ---- Instances ------------------------------------------------------------------------------

bool ListHasInstanceOf(tb::Handle definition, const TLayerG* list, const TTool* tool) {
  if (!definition || !list || !tool) return false;
  for (std::int32_t slot = 0; slot < list->ElementCount(); ++slot) {
    bool found = false;
    ForEachNode(list->ElementAt(slot), [&](tb::Handle node) {
      // Without the test of found, a match on the second node would be lost again when the third
      // does not match.
      if (!found) found = IsInstanceOf(node, tool, definition);
    });
    if (found) return true;
  }
  return false;
}

// Besides marking the area for redrawing, this selects each instance of the definition in the
// current space, along with any group that holds one.
void InvalidateSymbolInstances(TMainDocument& d, tb::Handle definition) {
  TLayerHandler* space = CurrentSpace(d);
  if (!space || !d.toolHandler || !definition) return;
  UpdateArea area;
  UpdateAreaInitForView(area, space->ViewIndex());
  TLayOutView* view = d.layout ? d.layout->view : nullptr;
  if (view) view->FocusView();
  // Gives the focus back however the function is left, matching the FocusView above.
  tb::ScopeExit unfocus([&] {
    if (view) view->RestoreFocus();
  });
  const struct {
    std::int16_t command;
    TLayerG* list;
  } walks[] = {{kLibraryInstanceCommand2D, space->list2D},
               {kLibraryInstanceCommand3D, space->list3D}};
  for (const auto& walk : walks) {
    const TTool* tool = d.toolHandler->FindToolById(walk.command);
    // A missing tool or list skips only its own half; the other one is still walked.
    if (!tool || !walk.list) continue;
    for (std::int32_t slot = 0; slot < walk.list->ElementCount(); ++slot) {
      const tb::Handle element = walk.list->ElementAt(slot);
      TTool* elementTool = ToolOfElement(element);
      if (!elementTool) continue;
      bool found = false;
      ForEachNode(element, [&](tb::Handle node) {
        if (!IsInstanceOf(node, tool, definition)) return;
        ToolOfElement(node)->SetSelected(node, 1);
        found = true;
      });
      if (!found) continue;
      if (elementTool->IsGroup()) elementTool->SetSelected(element, 1);
      // The whole top-level element joins the area, so an instance inside a group redraws the
      // group.
      UpdateAreaAddElement(area, element);
    }
  }
  space->InvalidateArea(area);
}

// Makes the selected instances of one table's kind show the entry at the 0-based index. Slots are
// gathered first, then the user is asked, and only then is anything recorded or changed, so a
// refusal leaves the drawing as it was.
void ReplaceSelectedSymbolInstances(TMainDocument& d, std::int16_t table, std::int32_t index,
                                    bool ask) {
  TLayerHandler* space = CurrentSpace(d);
  if (!space || !d.toolHandler) return;
  const bool is2D = table == 2;
  const TTool* tool =
      d.toolHandler->FindToolById(is2D ? kLibraryInstanceCommand2D : kLibraryInstanceCommand3D);
  TLayerG* list = is2D ? space->list2D : space->list3D;
  if (index < 0 || std::uint32_t(index) >= NamedEntryCount(d, is2D ? 2 : 3)) return;
  const tb::Handle definition(NamedEntry(d, is2D ? 2 : 3, std::uint32_t(index)).definition);
  // The selected elements that are, or hold, a selected instance.
  std::vector<std::int32_t> slots;
  if (tool && list) {
    for (std::int32_t slot = 0; slot < list->ElementCount(); ++slot) {
      const tb::Handle element = list->ElementAt(slot);
      const ElementRecord* e = ElementHeader(element);
      // A selected member inside an unselected element is passed over.
      if (!e || !e->selected) continue;
      bool holds = false;
      ForEachNode(element, [&](tb::Handle node) {
        const ElementRecord* n = ElementHeader(node);
        // The definition is not compared: an instance of any symbol counts, as long as it is of
        // this table's kind.
        if (ToolOfElement(node) == tool && n && n->selected) holds = true;
      });
      if (holds) slots.push_back(slot);
    }
  }
  if (slots.empty()) {
    tb::Str255 first, second;
    tb::GetIndString(first, kMessageListId, kNoSymbolInstanceMessage);
    tb::GetIndString(second, kMessageListId, is2D ? kNoInstance2DMessage : kNoInstance3DMessage);
    // A Str255 holds at most 255 characters, so the joined text is cut to fit.
    tb::Str255 message(std::string_view(first.Str() + second.Str()).substr(0, 255));
    AlertOk(message);
    return;
  }
  if (ask) {
    tb::Str255 question;
    tb::GetIndString(question, kMessageListId, kReplaceSymbolQuestion);
    // Answer 2 goes ahead here, while DeleteNamedEntryWithInstances goes ahead on answer 1.
    if (AlertTwoButtons(question) != 2) return;
  }
  // One batch of the space's undo holds every element changed.
  TUnDo* undo = space->undo;
  if (undo) {
    undo->Begin(space);
    undo->BeginBatch(kStreamWrite);
  }
  // Ends the batch on leaving the function, so that it does not stay open if a step below fails.
  tb::ScopeExit closeBatch([&] {
    if (undo) undo->EndBatch();
  });
  UpdateArea area;
  UpdateAreaInitForView(area, space->ViewIndex());
  std::vector<tb::Handle> changed;
  for (std::int32_t slot : slots) {
    const tb::Handle element = list->ElementAt(slot);
    if (undo) {
      list->forwardCursor = slot + 1;
      // Must come before the nodes are changed, so that the undo holds the old state.
      undo->RecordElement(element, !is2D);
    }
    bool any = false;
    ForEachNode(element, [&](tb::Handle node) {
      const ElementRecord* n = ElementHeader(node);
      if (ToolOfElement(node) != tool || !n || !n->selected) return;
      // Added before and after the switch, because the two symbols can differ in size: the old
      // extent has to be cleared and the new one drawn.
      UpdateAreaAddElement(area, node);
      ToolOfElement(node)->SetInstanceDefinition(node, definition);
      UpdateAreaAddElement(area, node);
      any = true;
    });
    if (!any) continue;
    TTool* elementTool = ToolOfElement(element);
    // Computed once all nodes of the element are switched, since the new symbol can change its
    // extent.
    elementTool->ComputeElementBounds(element);
    elementTool->SetSelected(element, 1);
    changed.push_back(element);
  }
  // Member groups are refreshed after every selected instance has its new definition. Each gets an
  // area of its own, taken on both sides of the refresh, as that can change the extent too.
  for (tb::Handle element : changed) {
    TTool* elementTool = ToolOfElement(element);
    if (!elementTool->IsMemberGroup(element)) continue;
    UpdateArea groupArea;
    UpdateAreaInitForView(groupArea, space->ViewIndex());
    UpdateAreaAddElement(groupArea, element);
    elementTool->RefreshMemberGroup(element, true, d.toolHandler->memberFlag);
    UpdateAreaAddElement(groupArea, element);
    space->InvalidateArea(groupArea);
  }
  // One call counts as one change, however many elements it touched.
  if (!changed.empty()) d.SetChangeCount(d.GetChangeCount() + 1);
  space->InvalidateArea(area);
}

// ---- Table upkeep ------------------------------------------------------------------------------

void CompactNamedEntryTables(TMainDocument& d) {
  // Closes the gaps, which are records with definition 0, and keeps the order of the rest. For
  // definitions A, 0, B, C the record of B moves from 2 to 1, C from 3 to 2, and the count drops
  // to 3. Indexes taken before the call may then name other entries.
  for (std::int16_t table : {2, 3}) {
    std::uint32_t& count = TableCount(d, table);
    const tb::Handle block = TableBlock(d, table);
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const NamedEntryRecord r = NamedEntry(d, table, i);
      if (r.definition == 0) continue;
      if (kept != i)
        std::memcpy(tb::Deref(block) + std::size_t(kept) * kNamedRecordSize, &r, sizeof r);
      ++kept;
    }
    // The block keeps its size, and the freed room serves later additions.
    count = kept;
  }
}

// Leaves a gap in place of the entry, so the other indexes stay valid and several entries can be
// deleted before one call of CompactNamedEntryTables.
bool DeleteUnusedNamedEntry(TMainDocument& d, std::int32_t index, std::int16_t table) {
  const std::int16_t t = table == 2 ? 2 : 3;
  if (index < 0 || std::uint32_t(index) >= NamedEntryCount(d, t)) return false;
  tb::Handle definition(NamedEntry(d, t, std::uint32_t(index)).definition);
  // The use test names the tables 1 and 2 and counts entries from 1: index 4 of the 3D table is
  // asked about as 2 and 5. A zero definition is a gap already.
  if (!definition || IsNamedEntryInUse(d, t == 2 ? 1 : 2, index + 1)) return false;
  if (TTool* tool = ToolOfElement(definition)) {
    tool->DisposeElement(&definition);
  } else {
    tb::DisposeHandle(definition);
  }
  NamedEntryRecord r = NamedEntry(d, t, std::uint32_t(index));
  r.definition = 0;
  // The record was a copy; without this the table would still name the freed definition.
  std::memcpy(tb::Deref(TableBlock(d, t)) + std::size_t(index) * kNamedRecordSize, &r, sizeof r);
  return true;
}

// The result tells whether the entry itself went. With false, instances may still have been
// removed from the lists.
bool DeleteNamedEntryWithInstances(TMainDocument& d, std::int16_t table, std::int32_t index,
                                   bool ask) {
  const std::int16_t t = table == 2 ? 2 : 3;
  if (index < 0 || std::uint32_t(index) >= NamedEntryCount(d, t)) return false;
  tb::Handle definition(NamedEntry(d, t, std::uint32_t(index)).definition);
  if (!definition || !d.toolHandler) return false;
  if (ask) {
    tb::Str255 question;
    tb::GetIndString(question, kMessageListId, kDeleteEntryQuestion);
    if (AlertTwoButtons(question) != 1) return false;
  }
  const TTool* tool =
      d.toolHandler->FindToolById(t == 2 ? kLibraryInstanceCommand2D : kLibraryInstanceCommand3D);
  // The instances placed on their own go: the 2D table's in every space's
  // 2D list, the 3D table's in the shared 3D list.
  std::vector<TLayerG*> lists;
  for (std::int16_t s = 1; s <= kSpaceCount; ++s) {
    TLayerHandler* space = d.Space(s);
    if (!space) continue;
    TLayerG* list = t == 2 ? space->list2D : space->list3D;
    // Spaces can share a list, so each one is taken once, or it would be walked again for every
    // space.
    if (list && std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
  }
  bool removed = false;
  TLayerHandler* current = CurrentSpace(d);
  UpdateArea area;
  if (current) UpdateAreaInitForView(area, current->ViewIndex());
  for (TLayerG* list : lists) {
    // Removals from lists outside the current space add nothing to the area to redraw.
    const bool shown = current && (list == current->list2D || list == current->list3D);
    for (std::int32_t slot = 0; slot < list->ElementCount(); ++slot) {
      tb::Handle element = list->ElementAt(slot);
      // Tests the element itself and not its members, which is why instances in groups survive.
      if (!element || !IsInstanceOf(element, tool, definition)) continue;
      // The area needs the element, so it is extended before the removal.
      if (shown) UpdateAreaAddElement(area, element);
      // The call stands left of the ||, so it runs for every match; on the right, the first
      // success would skip all later removals.
      removed = list->ObjectListRemove(&element) || removed;
    }
  }
  // An instance inside a group keeps the symbol: its definition stays, so
  // that no element is left naming a freed one.
  const bool inUse = IsNamedEntryInUse(d, t == 2 ? 1 : 2, index + 1);
  // The use test comes after the removals, as the instances taken out would otherwise count, and
  // before compacting, while the index still fits.
  if (!inUse) {
    if (TTool* kind = ToolOfElement(definition)) {
      kind->DisposeElement(&definition);
    } else {
      tb::DisposeHandle(definition);
    }
    NamedEntryRecord r = NamedEntry(d, t, std::uint32_t(index));
    r.definition = 0;
    std::memcpy(tb::Deref(TableBlock(d, t)) + std::size_t(index) * kNamedRecordSize, &r, sizeof r);
    // Entries behind the deleted one move down: after deleting index 3, the former index 5 is 4.
    CompactNamedEntryTables(d);
  }
  if (removed || !inUse) d.SetChangeCount(d.GetChangeCount() + 1);
  if (current && removed) current->InvalidateArea(area);
  return !inUse;
}

// Adds a definition under its library's file record, or gives its contents to the entry of the
// same name. Either way the caller gives the definition up: a new entry owns the handle, and a
// replacement frees it.
void AddNamedEntry(TMainDocument& d, tb::Handle definition, std::int16_t table,
                   const std::filesystem::path& library, std::uint32_t date, bool lookUp) {
  if (!definition) return;
  const std::int16_t t = table == 2 ? 2 : 3;
  NamedEntryRecord record = LibraryFileRecord(library);
  record.modificationDate = date;
  // The position found counts from 1, and 0 means none. Without lookUp it is 0 as well, so the
  // entry is added even if its name is already there.
  const std::int32_t i = lookUp ? FindNamedEntry(d, DefinitionName(definition), t == 3) : 0;
  if (i == 0) {
    record.definition = definition.id;
    // While a batch is open the record goes to it, and the single add and sort below are skipped.
    if (NamedEntryBatch* batch = NamedEntryBatch::Of(d)) {
      batch->Append(t, record);  // sorted when the run ends
      return;
    }
    AddNamedEntry(d, t, record);
    // Sorting can move records, so indexes taken before the call may no longer fit.
    SortNamedEntries(d, TableBlock(d, t), std::int32_t(NamedEntryCount(d, t)));
    return;
  }
  // The existing definition keeps its handle, so that the instances that
  // name it show the new geometry.
  NamedEntryRecord existing = NamedEntry(d, t, std::uint32_t(i - 1));
  // Done before the record is changed, so a failure here leaves the entry's file data as it was.
  ReplaceDefinitionContents(tb::Handle(existing.definition), definition);
  existing.volume = record.volume;
  existing.directory = record.directory;
  std::memcpy(existing.fileName, record.fileName, sizeof existing.fileName);
  existing.modificationDate = date;
  std::memcpy(tb::Deref(TableBlock(d, t)) + std::size_t(i - 1) * kNamedRecordSize, &existing,
              sizeof existing);
}

// ---- Library lists ------------------------------------------------------------------------------

void SortLibraryEntriesByName(std::span<LibraryIndexEntry> entries) {
  // Entries of equal names keep their order in the library's list.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LibraryIndexEntry& a, const LibraryIndexEntry& b) {
                     // A strict comparison, as the sort requires: equal names must count as
                     // neither before nor after each other.
                     return CompareEntryNames(LibraryName(a), LibraryName(b)) < 0;
                   });
}

// ---- Tear-off attribute windows ----------------------------------------------------------------

namespace {

fw::IDType TearOffButtonId(std::int16_t kind) {
  // 'Bt01' .. 'Bt08'
  return (fw::IDType(fw::MakeID("Bt00")) & ~fw::IDType(0xFF)) | fw::IDType('0' + kind);
}

fw::TCheckBox* TearOffButton(fw::TWindow& window, std::int16_t kind) {
  // Null when the window has no such check box, as with kinds of the other half.
  return dynamic_cast<fw::TCheckBox*>(window.FindSubviewById(TearOffButtonId(kind)));
}

// The open tear-off window of the half that starts with `first`.
fw::TWindow* FindTearOffWindow(TMainDocument& d, std::int16_t first) {
  // The window may show any of its half's four kinds, so all are tried: first = 5 looks for 5 to
  // 8.
  for (std::int16_t k = first; k < first + 4; ++k) {
    if (fw::TWindow* w = d.FindFloatWindowByKind(k)) return w;
  }
  return nullptr;
}

}  // namespace

std::int16_t TearOffWindowKind(fw::TWindow& window) {
  // All eight can be tried on either window, because missing boxes are skipped; 0 means that none
  // is on.
  for (std::int16_t k = 1; k <= 8; ++k) {
    if (fw::TCheckBox* b = TearOffButton(window, k); b && b->IsOn()) return k;
  }
  return 0;
}

void SetTearOffWindowKind(fw::TWindow& window, std::int16_t kind, bool redraw) {
  if (kind < 1 || kind > 8) return;
  // Kind 7 gives first = 5, so box 7 goes on and 5, 6 and 8 go off. TearOffWindowKind returns the
  // first box that is on, so no second one may stay set.
  const std::int16_t first = kind > 4 ? 5 : 1;
  for (std::int16_t k = first; k < first + 4; ++k) {
    if (fw::TCheckBox* b = TearOffButton(window, k)) b->SetState(k == kind, redraw);
  }
  // The view carries the kind as its user value, which has to agree with the check boxes.
  if (fw::TView* view = window.FindSubviewById(fw::MakeID("BrVi"))) view->SetUserValue(kind);
}

fw::TWindow* PlaceTearOffWindow(TMainDocument& d, std::int16_t kind, tb::Point point) {
  if (kind < 1 || kind > 8) return nullptr;
  // With the 10 added at the move, the top is at least 30: a v of 5 becomes 20 and then 30.
  point.v = std::max<std::int16_t>(point.v, 20);
  // Each half has one window to reuse: asking for kind 6 while kind 8 is open switches that
  // window.
  fw::TWindow* window = FindTearOffWindow(d, kind > 4 ? 5 : 1);
  const bool made = window == nullptr;
  if (made) {
    // View template 2867 or 2868: a floating window whose 'BrVi' view shows
    // the cells of its current kind, with one check box per kind of its
    // half. Opening it builds the grid of the kind set here.
    window = fw::NewWindowFromTemplate(kind > 4 ? kTearOffView2 : kTearOffView1);
    if (!window) return nullptr;
  }
  // A new window is not open yet, so only one found open is asked to redraw its boxes.
  SetTearOffWindowKind(*window, kind, !made);
  window->MoveToPoint(fw::VPoint{point.v + 10, point.h});
  if (made) {
    window->Open();
  } else {
    // The open window shows the new kind at the next refresh of the
    // floating windows.
    window->Select();
  }
  return window;
}
