/*
 * Carries out the edit commands on the selected external-reference elements of a drawing space.
 * RunXRefEdit picks the edit; the edit takes a snapshot of the matching elements, opens a Batch on
 * the undo file, and records an element before altering it. The element is added to an update area
 * before the alteration and, where it survives, again after it, so that old and new places are
 * both redrawn. Changed then invalidates that area and marks the document. Three replaceable
 * function pointers supply the scale dialog, the file chooser and the binder.
 */
#include "document/xref_edits.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "document/document_blocks.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/native_file.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "document/vrel_command.h"
#include "platform/failures/failures.h"
#include "platform/resources/resource_strings.h"

namespace {

// Shared by the whole program and null until installed. While one is null, the edit that depends
// on it returns without changing anything.
XRefScaleDialogRunner gScaleRunner = nullptr;
XRefSourceChooser gSourceChooser = nullptr;
XRefBinder gBinder = nullptr;

// A selected element of one of the space's active lists.
struct Selected {
  TLayerG* list;
  std::int32_t slot;
  tb::Handle element;
  bool in3D;
};

// Collects matches by value before an edit begins, so the edit may change slots without disturbing
// the search. Elements without a header or a tool are left out, which is why the edits use
// ToolOfElement on the results without a null check. Inactive lists are skipped.
template <class Test>
std::vector<Selected> SelectedOf(TVrelCommand& c, Test test) {
  std::vector<Selected> out;
  if (!c.space) return out;
  for (TLayerG* list : {c.space->list2D, c.space->list3D}) {
    if (!list || !list->active) continue;
    for (std::int32_t slot = 0; slot < list->ElementCount(); ++slot) {
      const tb::Handle h = list->ElementAt(slot);
      const ElementRecord* e = ElementHeader(h);
      TTool* tool = ToolOfElement(h);
      if (e && e->selected && tool && test(*tool, h))
        out.push_back({list, slot, h, list == c.space->list3D});
    }
  }
  return out;
}

std::vector<Selected> SelectedXRefs(TVrelCommand& c) {
  return SelectedOf(c, [](TTool& tool, tb::Handle) { return tool.IsXRef(); });
}

// The edit's batch of the undo file, closed however the edit ends.
class Batch {
 public:
  // Without an undo file the batch does nothing, and the edit still runs.
  explicit Batch(TUnDo* undo) : undo_(undo) {
    if (undo_) undo_->BeginBatch(kStreamWrite);
  }
  ~Batch() {
    if (undo_) undo_->EndBatch();
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  void Record(const Selected& s) {
    if (!undo_) return;
    // RecordElement is given the handle and the 3D flag but no slot, so the list's cursor is
    // placed first, one past the slot: slot 4 sets it to 5.
    s.list->forwardCursor = s.slot + 1;
    undo_->RecordElement(s.element, s.in3D);
  }

 private:
  TUnDo* undo_;
};

// The name is a length byte followed by its characters; the length is capped at 31 so that a bad
// count can't read further.
std::string NameOf(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return {};
  return std::string(reinterpret_cast<const char*>(e->name + 1),
                     std::min<std::size_t>(e->name[0], 31));
}

// Puts the element's name into the alert's first parameter before showing it. Callers take 1 as
// consent and any other answer as refusal.
std::int16_t Ask(std::int16_t item, tb::Handle element) {
  SetAlertParams(tb::Str255(NameOf(element)), tb::Str255(), tb::Str255());
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, item);
  return AlertTwoButtons(text);
}

// Without an element the alert parameters stay as they were, so such a message should not rely on
// a name.
void Tell(std::int16_t item, tb::Handle element = tb::kNoHandle) {
  if (element) SetAlertParams(tb::Str255(NameOf(element)), tb::Str255(), tb::Str255());
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, item);
  AlertOk(text);
}

// The end of every edit that changed something.
void Changed(TVrelCommand& c, UpdateArea& area) {
  c.space->InvalidateArea(area);
  c.document->SetChangeCount(c.document->GetChangeCount() + 1);
  DocumentRefreshMarks().subscriberList = true;
}

UpdateArea NewArea(TVrelCommand& c) {
  UpdateArea area;
  UpdateAreaInitForView(area, c.space->ViewIndex());
  return area;
}

std::string LowerExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // The cast matters: tolower is undefined for negative values, which a plain char may hold. The
  // result keeps its dot, so "PLAN.DWG" gives ".dwg".
  for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return ext;
}

}  // namespace

// Gives back the previous runner so that a caller can put it back later; the two setters below
// work the same way.
XRefScaleDialogRunner SetXRefScaleDialogRunner(XRefScaleDialogRunner runner) {
  return std::exchange(gScaleRunner, runner);
}

XRefSourceChooser SetXRefSourceChooser(XRefSourceChooser chooser) {
  return std::exchange(gSourceChooser, chooser);
}

XRefBinder SetXRefBinder(XRefBinder binder) { return std::exchange(gBinder, binder); }

bool RunXRefScaleChoice(XRefScaleChoice& choice) { return gScaleRunner && gScaleRunner(choice); }

bool ChooseXRefSourcePath(std::filesystem::path* chosen) {
  // A chooser that reports success but leaves the path empty counts as no choice.
  return gSourceChooser && gSourceChooser(chosen) && !chosen->empty();
}

// Source 4 turns a percentage into a scale, so 50 gives 0.5. An unlisted source keeps the scale
// that was shown, and 0 percent ends at kSmallestXRefScale.
double ChosenXRefScale(const XRefScaleChoice& choice) {
  double scale = choice.scale;
  switch (choice.source) {
    case 1:
    case 2:
      scale = choice.listScale;
      break;
    case 3:
      scale = choice.typedScale;
      break;
    case 4:
      scale = choice.factorPercent / 100.0;
      break;
    default:
      break;
  }
  // A scale of 0 (or less) would divide the rescale by 0.
  return std::max(scale, kSmallestXRefScale);
}

void UpdateSelectedXRefSources(TVrelCommand& c) {
  std::vector<Selected> found;
  for (const Selected& s : SelectedXRefs(c)) {
    // References whose source isn't found are dropped here, so if none is left no batch is opened
    // and the document stays unmarked.
    if (ToolOfElement(s.element)->FindXRefSource(s.element) == 1) found.push_back(s);
  }
  if (found.empty()) return;
  UpdateArea area = NewArea(c);
  std::vector<tb::Handle> reloaded;
  {
    Batch batch(c.undo);
    for (const Selected& s : found) {
      TTool* tool = ToolOfElement(s.element);
      batch.Record(s);
      UpdateAreaAddElement(area, s.element);
      if (tool->RefreshXRef(s.element)) reloaded.push_back(s.element);
      UpdateAreaAddElement(area, s.element);
    }
  }
  // Links are stored once for all reloaded elements, after the batch has closed, through the tool
  // of the first one.
  if (!reloaded.empty()) ToolOfElement(reloaded.front())->StoreXRefLinks(reloaded);
  Changed(c, area);
}

void DetachSelectedSubscribers(TVrelCommand& c) {
  const std::vector<Selected> subscribers =
      SelectedOf(c, [](TTool& tool, tb::Handle h) { return tool.IsXRefSubscriber(h); });
  UpdateArea area = NewArea(c);
  bool any = false;
  {
    Batch batch(c.undo);
    for (const Selected& s : subscribers) {
      // Each subscriber is asked about just before its own change. A refusal skips only that one,
      // and `any` keeps the document unmarked if all are refused.
      if (Ask(kDetachSubscriberQuestion, s.element) != 1) continue;
      batch.Record(s);
      UpdateAreaAddElement(area, s.element);
      ToolOfElement(s.element)->DetachSubscriber(s.element);
      UpdateAreaAddElement(area, s.element);
      any = true;
    }
  }
  if (any) Changed(c, area);
}

void DeleteSelectedXRefs(TVrelCommand& c) {
  // Every reference is asked about first; the confirmed ones are then
  // recorded, freed and cleared from their slots, so that no slot is read
  // after its element is gone.
  std::vector<Selected> confirmed;
  for (const Selected& s : SelectedXRefs(c)) {
    if (Ask(kDeleteXRefQuestion, s.element) == 1) confirmed.push_back(s);
  }
  if (confirmed.empty()) return;
  UpdateArea area = NewArea(c);
  {
    Batch batch(c.undo);
    for (Selected& s : confirmed) {
      // Recording must come before DisposeElement, while the element still exists.
      batch.Record(s);
      UpdateAreaAddElement(area, s.element);
      tb::Handle element = s.element;
      ToolOfElement(element)->DisposeElement(&element);
      tb::Handle none;
      // Storing an empty handle leaves the other slots where they are, so the slot numbers of the
      // remaining confirmed elements still hold.
      s.list->ObjectListSetAt(s.slot, &none);
    }
  }
  Changed(c, area);
}

void XRefScaleDialog(TVrelCommand& c) {
  const std::vector<Selected> references = SelectedXRefs(c);
  if (references.empty()) return;
  // The dialog shows the values of the first reference, but a confirmed choice is applied to all
  // of them.
  const TTool::XRefScale shown =
      ToolOfElement(references.front().element)->GetXRefScale(references.front().element);
  XRefScaleChoice choice;
  choice.scale = shown.scale;
  choice.sourceScale = shown.sourceScale;
  choice.textSwitch = shown.textSwitch;
  choice.typedScale = shown.scale;
  // The views install the runner of view 1044; without one nothing changes.
  if (!gScaleRunner || !gScaleRunner(choice)) return;
  const double scale = ChosenXRefScale(choice);
  UpdateArea area = NewArea(c);
  {
    Batch batch(c.undo);
    for (const Selected& s : references) {
      TTool* tool = ToolOfElement(s.element);
      batch.Record(s);
      UpdateAreaAddElement(area, s.element);
      TTool::XRefScale now = tool->GetXRefScale(s.element);
      const double old = now.scale;
      now.scale = scale;
      now.textSwitch = choice.textSwitch;
      tool->SetXRefScale(s.element, now);
      // The old scale is saved before being overwritten because the resize is relative: going from
      // 100 to 50 with factor 1 enlarges by 2. The bounds are recomputed next, before the element
      // is added to the area again.
      tool->RescaleXRef(s.element, old / scale * now.factor);
      tool->ComputeElementBounds(s.element);
      UpdateAreaAddElement(area, s.element);
    }
  }
  Changed(c, area);
}

void ReplaceXRefSource(TVrelCommand& c) {
  std::filesystem::path file;
  if (!gSourceChooser || !gSourceChooser(&file) || file.empty()) return;
  const std::string ext = LowerExtension(file);
  const bool exchangeFile = ext == ".dwg" || ext == ".dxf";
  tb::Handle directory;
  // Captures the variable by reference, so the directory loaded further down is freed on every way
  // out.
  tb::ScopeExit freeDirectory([&] { tb::DisposeHandle(directory); });
  if (!exchangeFile) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    ReadingFlagsScope flags(0, 0);
    // The header is checked before the directory is read, and OldFormatFlag is tested between the
    // two because the flags are cleared right after.
    if (bytes.size() > 0x7FFFFFFF ||
        !CheckDocumentHeaderBytes(bytes.data(), std::int64_t(bytes.size()), true))
      return;
    if (OldFormatFlag) {
      Tell(kOlderSourceRefusedMessage);
      return;
    }
    ClearReadingFlags();
    if (ReadBlockDirectoryFromBytes(bytes.data(), std::int64_t(bytes.size()), &directory) != 0)
      directory = tb::kNoHandle;
  }
  UpdateArea area = NewArea(c);
  bool any = false;
  {
    Batch batch(c.undo);
    for (const Selected& s : SelectedXRefs(c)) {
      TTool* tool = ToolOfElement(s.element);
      bool fits = false;
      // The chosen file must suit each reference. A .dxf fits kind 1 only; a native file fits kind
      // 2 once its directory loads, and kind 3 only if it also holds an XR2D block with the
      // reference's name.
      switch (tool->XRefSourceKind(s.element)) {
        case 1:
          fits = exchangeFile;
          break;
        case 2:
          fits = directory.id != 0;
          break;
        case 3:
          fits = directory.id != 0 &&
                 FindBlockByTypeAndName(directory, kBlockXR2D, NameOf(s.element)) != 0;
          break;
        default:
          break;
      }
      if (!fits) {
        Tell(kXRefSourceMismatchMessage, s.element);
        continue;
      }
      batch.Record(s);
      UpdateAreaAddElement(area, s.element);
      const std::filesystem::path previous = tool->XRefSource(s.element);
      tool->SetXRefSource(s.element, file);
      // The new path has to be in the element before the reload; if the reload fails, the previous
      // path is put back.
      if (!tool->RefreshXRef(s.element)) tool->SetXRefSource(s.element, previous);
      UpdateAreaAddElement(area, s.element);
      any = true;
    }
  }
  if (any) Changed(c, area);
}

void BindSelectedXRefs(TVrelCommand& c) {
  // Checked first, so the user isn't asked about references that could not be bound.
  if (!gBinder) return;
  // Every reference is asked about first; the confirmed ones are then
  // recorded and bound in their slots.
  std::vector<Selected> confirmed;
  for (const Selected& s : SelectedXRefs(c)) {
    if (Ask(kDetachSubscriberQuestion, s.element) == 1) confirmed.push_back(s);
  }
  if (confirmed.empty()) return;
  UpdateArea area = NewArea(c);
  {
    Batch batch(c.undo);
    for (Selected& s : confirmed) {
      batch.Record(s);
      UpdateAreaAddElement(area, s.element);
      tb::Handle bound = s.element;
      gBinder(&bound);
      // The binder may exchange the handle it is given. The slot is rewritten only when that
      // happened, and an empty result clears the slot and adds no new area.
      if (bound != s.element) s.list->ObjectListSetAt(s.slot, &bound);
      if (bound) UpdateAreaAddElement(area, bound);
    }
  }
  Changed(c, area);
}

// Numbers outside 18704 to 18709 are ignored.
void RunXRefEdit(TVrelCommand& c, std::int32_t number) {
  switch (number) {
    case kUpdateXRefsCommand:
      UpdateSelectedXRefSources(c);
      break;
    case kDetachSubscribersCommand:
      DetachSelectedSubscribers(c);
      break;
    case kDeleteXRefsCommand:
      DeleteSelectedXRefs(c);
      break;
    case kXRefScaleCommand:
      XRefScaleDialog(c);
      break;
    case kReplaceXRefSourceCommand:
      ReplaceXRefSource(c);
      break;
    case kBindXRefsCommand:
      BindSelectedXRefs(c);
      break;
    default:
      break;
  }
}
