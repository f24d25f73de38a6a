/*
 * Carries out commands on chosen external references of the current space: rereading, binding,
 * removing, giving a new source, rescaling and selecting. A command gets row numbers and turns
 * them into element handles. The editing commands record an element in the undo batch before
 * touching it, then collect its extent before and after the change so that both places are
 * redrawn. An edit also raises the document's change count and flags the reference list for
 * updating; selecting does neither and records no undo.
 */
#include "tools/xref_commands.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "document/document_blocks.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/native_file.h"
#include "document/symbol_library.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "document/xref_edits.h"
#include "platform/failures/failures.h"
#include "platform/framework/view.h"
#include "platform/resources/resource_strings.h"
#include "tools/xref_tools.h"

namespace {

// The name is a length byte followed by its characters. The length is capped at 31, so a byte of
// 40 still reads only 31 characters. An element without a header gives an empty string.
std::string NameOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return {};
  return std::string(reinterpret_cast<const char*>(e->name + 1),
                     std::min<std::size_t>(e->name[0], 31));
}

// Puts the name in the first alert parameter and blanks the other two, so no text from an earlier
// alert remains. Must run before the alert is shown.
void SetName(tb::Handle element) {
  SetAlertParams(tb::Str255(NameOf(element)), tb::Str255(), tb::Str255());
}

// Alert `item` of 'STR#' 162 naming the reference, with buttons 163/1 and
// 163/4; true for the first.
bool Confirm(std::int16_t item, tb::Handle element) {
  SetName(element);
  tb::Str255 text;
  tb::GetIndString(text, 162, item);
  return AlertButtonsOneFour(text) == 1;
}

// Takes its text from the same string list as Confirm but has no answer to return; the caller
// decides what to skip.
void Tell(std::int16_t item, tb::Handle element) {
  SetName(element);
  tb::Str255 text;
  tb::GetIndString(text, 162, item);
  AlertOk(text);
}

// The command's batch of the space's undo file: the file holds this edit
// only, closed however the command ends.
class UndoBatch {
 public:
  explicit UndoBatch(TLayerHandler& space) : space_(space), undo_(space.undo) {
    // A space without an undo file still runs its commands: with a null pointer, recording and
    // closing do nothing.
    if (!undo_) return;
    undo_->Begin(&space_);
    undo_->BeginBatch(kStreamWrite);
  }
  // Runs on early returns and exceptions too, so a batch that was begun is also ended.
  ~UndoBatch() {
    if (undo_) undo_->EndBatch();
  }
  // A copy would end the same batch a second time.
  UndoBatch(const UndoBatch&) = delete;
  UndoBatch& operator=(const UndoBatch&) = delete;
  // Records the element before it changes, at its place in its list.
  void Record(tb::Handle element) {
    if (!undo_) return;
    // The 2D list is searched before the 3D list and the first match ends the search. An element
    // in neither list is not recorded.
    for (TLayerG* list : {space_.list2D, space_.list3D}) {
      if (!list) continue;
      for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
        if (list->ElementAt(i) != element) continue;
        // RecordElement is not given the slot, so the cursor must be set first. It stands one past
        // the element: index 4 leaves 5.
        list->forwardCursor = i + 1;
        undo_->RecordElement(element, list == space_.list3D);
        return;
      }
    }
  }

 private:
  TLayerHandler& space_;
  TUnDo* undo_;
};

// The result can be null, so callers test it. A row is only good while the rows stay as they are;
// commands that take references out fetch all their handles first.
tb::Handle Fetch(TMainDocument& d, std::int32_t row) {
  return NthElementInCurrentSpace(d, row, nullptr);
}

// The area starts out for the space's current view; callers add extents to it and then invalidate
// it.
UpdateArea NewArea(TLayerHandler& space) {
  UpdateArea area;
  UpdateAreaInitForView(area, space.ViewIndex());
  return area;
}

// Called at most once per command, after its batch has closed, however many references changed.
void MarkChanged(TMainDocument& d) {
  d.SetChangeCount(d.GetChangeCount() + 1);
  XRefListUpdateState() = 1;
}

// The list slot of the element in the space's lists, and its list.
bool FindSlot(TLayerHandler& space, tb::Handle element, TLayerG** list, std::int32_t* slot) {
  // The outputs are written only on a match, so callers must check the result before using them.
  for (TLayerG* l : {space.list2D, space.list3D}) {
    if (!l) continue;
    for (std::int32_t i = 0; i < l->ElementCount(); ++i) {
      if (l->ElementAt(i) == element) {
        *list = l;
        *slot = i;
        return true;
      }
    }
  }
  return false;
}

// The result keeps its dot: "Plan.DWG" gives ".dwg". The cast to unsigned char is needed because
// tolower is undefined for negative char values.
std::string LowerExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

void UpdateChangedXRefs(TMainDocument* d, const std::vector<std::int32_t>& chosen) {
  if (!d || !d->currentSpace || !XRefToolOf(*d)) return;
  TLayerHandler& space = *d->currentSpace;
  TXRefSubscriTool& tool = *XRefToolOf(*d);
  bool changed = false;
  {
    // The inner block ends the batch before the document is marked as changed.
    UndoBatch batch(space);
    for (std::int32_t row : chosen) {
      tb::Handle r = Fetch(*d, row);
      if (!r) continue;
      UpdateArea area = NewArea(space);
      // Only a source that changed is read again.
      if (CheckXRefSource(r, nullptr, d) != kXRefChanged) continue;
      batch.Record(r);
      const std::unique_ptr<fw::TFile> file = MakeXRefSourceFile(r, d);
      // The extent is added once before the refresh and again after it, since the new content may
      // cover a different region.
      UpdateAreaAddElement(area, r);
      if (RefreshXRef(tool, r, *d)) {
        HandOverXRefAttributes(*d, std::span<const tb::Handle>(&r, 1), file.get());
        UpdateAreaAddElement(area, r);
        space.InvalidateArea(area);
        changed = true;
      }
    }
  }
  if (changed) MarkChanged(*d);
}

void BindXRefs(TMainDocument* d, const std::vector<std::int32_t>& chosen) {
  if (!d || !d->currentSpace || !XRefToolOf(*d)) return;
  TLayerHandler& space = *d->currentSpace;
  TXRefSubscriTool& tool = *XRefToolOf(*d);
  bool changed = false;
  UpdateArea area = NewArea(space);
  {
    UndoBatch batch(space);
    // The references are fetched before any is bound: binding takes a
    // reference out of the rows.
    std::vector<tb::Handle> refs;
    for (std::int32_t row : chosen) refs.push_back(Fetch(*d, row));
    for (tb::Handle r : refs) {
      if (!r || !Confirm(kXRefBindQuestion, r)) continue;
      batch.Record(r);
      UpdateAreaAddElement(area, r);
      TLayerG* list = nullptr;
      std::int32_t slot = 0;
      // The slot is looked up while the list still holds the old handle; after binding, the
      // element may have been replaced and could not be found by it.
      const bool found = FindSlot(space, r, &list, &slot);
      tb::Handle bound = r;
      // Binding works on a copy of the handle, so comparing it with r shows whether the element
      // was replaced. If it was, the new handle takes over the old slot, which keeps its place in
      // the drawing order.
      tool.BindToMembers(&bound);
      if (bound != r && found) list->ObjectListSetAt(slot, &bound);
      if (bound) UpdateAreaAddElement(area, bound);
      changed = true;
    }
  }
  if (changed) {
    // One area gathers all bound references, so the view is invalidated once, not per reference.
    space.InvalidateArea(area);
    MarkChanged(*d);
  }
}

void RemoveXRefs(TMainDocument* d, const std::vector<std::int32_t>& chosen) {
  if (!d || !d->currentSpace || !XRefToolOf(*d)) return;
  TLayerHandler& space = *d->currentSpace;
  bool changed = false;
  {
    UndoBatch batch(space);
    std::vector<tb::Handle> refs;
    for (std::int32_t row : chosen) refs.push_back(Fetch(*d, row));
    // Asked from the last chosen to the first.
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
      tb::Handle r = *it;
      if (!r || !Confirm(kXRefRemoveQuestion, r)) continue;
      TLayerG* list = nullptr;
      std::int32_t slot = 0;
      // Tested before recording and disposing: without a slot to overwrite, a list could be left
      // holding a dead handle.
      if (!FindSlot(space, r, &list, &slot)) continue;
      // The undo record and the extent both need the living element, so they come before
      // DisposeElement.
      batch.Record(r);
      UpdateArea area = NewArea(space);
      UpdateAreaAddElement(area, r);
      // Until the slot is overwritten below, the list still holds the disposed handle, so nothing
      // may walk the list in between.
      ToolOfElement(r)->DisposeElement(&r);
      tb::Handle none;
      list->ObjectListSetAt(slot, &none);
      space.InvalidateArea(area);
      changed = true;
    }
  }
  if (changed) MarkChanged(*d);
}

// One file is chosen for all the rows and examined once; each reference is then tested against it
// by kind. Those that do not fit get a message and the loop goes on.
void ChangeXRefSource(TMainDocument* d, const std::vector<std::int32_t>& chosen) {
  if (!d || !d->currentSpace || !XRefToolOf(*d)) return;
  TLayerHandler& space = *d->currentSpace;
  TXRefSubscriTool& tool = *XRefToolOf(*d);
  std::filesystem::path file;
  if (!ChooseXRefSourcePath(&file)) return;
  const std::string ext = LowerExtension(file);
  // Only the extension decides this. Either exchange kind accepts either extension, so a DXF
  // reference may be pointed at a .dwg file.
  const bool exchangeFile = ext == ".dwg" || ext == ".dxf";
  tb::Handle directory;
  // Captures the handle by reference, so it frees the directory read further down, whichever way
  // the function ends.
  tb::ScopeExit freeDirectory([&] { tb::DisposeHandle(directory); });
  if (!exchangeFile) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (bytes.size() > 0x7FFFFFFF ||
        !CheckDocumentHeaderBytes(bytes.data(), std::int64_t(bytes.size()), true,
                                  file.filename().string())) {
      ClearReadingFlags();
      return;
    }
    // The flag is copied before the reading flags are cleared, and they are cleared on both paths
    // so that this check does not affect a later read.
    const bool older = OldFormatFlag != 0;
    ClearReadingFlags();
    if (older) {
      Tell(kXRefOlderSourceMessage, tb::kNoHandle);
      return;
    }
    // A directory that cannot be read does not end the command; the view and publication
    // references then fail the fit test below.
    if (ReadBlockDirectoryFromBytes(bytes.data(), std::int64_t(bytes.size()), &directory) != 0)
      directory = tb::kNoHandle;
  }
  bool changed = false;
  {
    UndoBatch batch(space);
    for (std::int32_t row : chosen) {
      tb::Handle r = Fetch(*d, row);
      const XRefElementRecord* rec = XRefRecord(r);
      if (!rec) continue;
      // Starts as false, so a kind not listed here is refused.
      bool fits = false;
      if (rec->kind == kXRefDwgKind || rec->kind == kXRefDxfKind) {
        fits = exchangeFile;
      } else if (rec->kind == kXRefViewKind) {
        fits = !exchangeFile && directory;
      } else if (rec->kind == kXRefPublicationKind) {
        // A publication is found by name, so the new file must hold a block of this type under the
        // reference's own name.
        fits = !exchangeFile && directory &&
               FindBlockByTypeAndName(directory, kBlockXR2D, NameOf(r)) != 0;
      }
      if (!fits) {
        Tell(kXRefMismatchMessage, r);
        continue;
      }
      batch.Record(r);
      UpdateArea area = NewArea(space);
      UpdateAreaAddElement(area, r);
      // Copied by value, because SetXRefSource overwrites the field. The copy serves both ways
      // back: the failure handler when the refresh throws, and the else branch when it returns
      // false.
      const NamedEntryRecord previous = XRefRecord(r)->source;
      tool.SetXRefSource(r, file);
      // A new source that cannot be read leaves the old one in place.
      tb::OnFailure restore([&] { XRefRecord(r)->source = previous; });
      if (RefreshXRef(tool, r, *d)) {
        HandOverXRefAttributes(*d, std::span<const tb::Handle>(&r, 1), nullptr);
        UpdateAreaAddElement(area, r);
        space.InvalidateArea(area);
        changed = true;
      } else {
        XRefRecord(r)->source = previous;
      }
    }
  }
  if (changed) MarkChanged(*d);
}

void ScaleXRefs(TMainDocument* d, const std::vector<std::int32_t>& chosen) {
  if (!d || !d->currentSpace || !XRefToolOf(*d) || chosen.empty()) return;
  if (!d->IsDrafting2D()) return;
  TLayerHandler& space = *d->currentSpace;
  TXRefSubscriTool& tool = *XRefToolOf(*d);
  // Without a layout the drawing counts as 1:1.
  const double current = d->layout ? d->layout->drawingScale : 1.0;
  XRefScaleChoice choice;
  choice.source = 3;
  choice.sourceScale = current;
  choice.scale = current;
  choice.textSwitch = true;
  // A single reference of the 2D form opens the dialog with its own values; several chosen rows
  // start from the drawing's scale. A display scale of 0 means none is set, and the source scale
  // stands in.
  if (chosen.size() == 1) {
    if (const XRefElementRecord* r = XRefRecord(Fetch(*d, chosen.front()));
        r && r->header.pointCount == 3) {
      choice.sourceScale = r->sourceScale;
      choice.scale = r->displayScale != 0 ? r->displayScale : r->sourceScale;
      choice.textSwitch = r->scaleWithSource != 0;
    }
  }
  choice.typedScale = choice.scale;
  // A source scale of 50 shown at 100 gives 50 percent. A scale of 0 or less gives 100 percent
  // instead of a division by it.
  choice.factorPercent = choice.scale > 0 ? choice.sourceScale / choice.scale * 100.0 : 100.0;
  if (!RunXRefScaleChoice(choice)) return;
  // A percentage of 0 or less has no scale: the dialog refuses it; one
  // that reaches here changes nothing.
  if (choice.source == 4 && !(choice.factorPercent > 0)) return;
  // Counted once, after the dialog is accepted and before any reference is touched.
  d->SetChangeCount(d->GetChangeCount() + 1);
  {
    UndoBatch batch(space);
    for (std::int32_t row : chosen) {
      tb::Handle r = Fetch(*d, row);
      XRefElementRecord* rec = XRefRecord(r);
      // The 3D form keeps no display scale: it is never rescaled here.
      if (!rec || rec->header.pointCount != 3) continue;
      batch.Record(r);
      UpdateArea area = NewArea(space);
      UpdateAreaAddElement(area, r);
      // Looked up again because the calls since the first lookup may have moved the block the
      // handle refers to.
      rec = XRefRecord(r);
      // The inverse of the percentage above: a source scale of 50 at 200 percent gives 25. A
      // percentage is applied to each reference's own source scale, while the other choices give
      // all of them the same scale.
      const double newScale = choice.source == 4 ? rec->sourceScale / (choice.factorPercent / 100.0)
                                                 : ChosenXRefScale(choice);
      const double oldScale = rec->displayScale != 0 ? rec->displayScale : rec->sourceScale;
      // A smaller scale number draws larger: going from 100 to 50 gives a ratio of 2.
      const double ratio = oldScale / newScale;
      rec->displayScale = newScale;
      rec->scaleWithSource = choice.textSwitch ? 1 : 0;
      // The placement takes the full factor, not the change: a factor of 1.5 with a ratio of 2 is
      // placed at 3.
      PlaceXRefInstance(tool, r, XRefRecord(r)->factor * ratio);
      UpdateAreaAddElement(area, r);
      space.InvalidateArea(area);
    }
  }
  XRefListUpdateState() = 1;
}

void SelectXRefsInDrawing(TMainDocument* d, const std::vector<std::int32_t>& chosen) {
  if (!d || !d->currentSpace) return;
  // The drawing's port and focus are put back when the selection is drawn:
  // the command comes from the subscriber window.
  fw::FocusSaver focus;
  TLayerHandler& space = *d->currentSpace;
  UpdateArea area = NewArea(space);
  for (std::int32_t row : chosen) {
    tb::Handle r = Fetch(*d, row);
    // Selection goes through the element's own tool; a row whose element has none is skipped.
    TTool* tool = ToolOfElement(r);
    if (!tool) continue;
    // Adds to the selection; elements already selected are not deselected here.
    tool->SetSelected(r, 1);
    UpdateAreaAddElement(area, r);
  }
  space.InvalidateArea(area);
}
