#include "document/text_dialogs.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "core/alerts.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/pstring.h"

ORB_FW_DEFINE_CLASS(TSaveNameView, TDialogView)
ORB_FW_DEFINE_CLASS(TDeleteTextListView, TTextListView)
ORB_FW_DEFINE_CLASS(TDeleteListDView, TDialogView)

namespace {

constexpr std::int32_t kNameEntrySize = 32;
// Items of the text-entry dialog (1005) and of the list picker (2865).
constexpr fw::IDType kSaveNameViewItem = fw::MakeID("VW01");
constexpr fw::IDType kPromptItem = fw::MakeID("VW02");
constexpr fw::IDType kTextFieldItem = fw::MakeID("EdTe");
constexpr fw::IDType kPickerViewItem = fw::MakeID("VW02");
constexpr fw::IDType kPickerListItem = fw::MakeID("VW08");
constexpr fw::IDType kDeleteItem = fw::MakeID("Dele");
// Message 12 of 'STR#' 162: a name is needed.
constexpr std::int16_t kEmptyNameMessage = 12;

TextDialogPresenter gTextPresenter;
ListPickerPresenter gPickerPresenter;

std::string StringItem(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

}  // namespace

TextDialogPresenter SetTextDialogPresenter(TextDialogPresenter presenter) {
  return std::exchange(gTextPresenter, std::move(presenter));
}

ListPickerPresenter SetListPickerPresenter(ListPickerPresenter presenter) {
  return std::exchange(gPickerPresenter, std::move(presenter));
}

bool AskTextDialog(std::int16_t titleItem, std::int16_t promptItem, std::string& text,
                   const std::function<bool(std::string_view)>& validate, bool allowEmpty) {
  TextDialogRequest request{StringItem(kTextDialogStringsId, titleItem),
                            StringItem(kTextDialogStringsId, promptItem), validate, allowEmpty};
  std::string answer = text;
  const bool confirmed =
      gTextPresenter ? gTextPresenter(request, answer) : RunTextDialogWindow(request, answer);
  if (!confirmed) return false;
  text = answer;
  return true;
}

tb::Handle MakeNameBlock(const std::vector<std::string>& names) {
  tb::Handle block = tb::NewHandleClear(std::int32_t(names.size()) * kNameEntrySize);
  if (!block && !names.empty()) return block;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const tb::Str31 name(std::string_view(names[i]).substr(0, 31));
    std::memcpy(tb::Deref(block) + i * kNameEntrySize, name.bytes, kNameEntrySize);
  }
  return block;
}

std::string NameBlockEntry(tb::Handle names, std::int32_t index) {
  if (!names || index < 0 || (index + 1) * kNameEntrySize > tb::GetHandleSize(names)) return {};
  const std::uint8_t* entry =
      reinterpret_cast<const std::uint8_t*>(tb::Deref(names)) + index * kNameEntrySize;
  const std::size_t length = std::min<std::size_t>(entry[0], 31);
  return std::string(reinterpret_cast<const char*>(entry + 1), length);
}

bool RunListPickerDialog(std::int16_t titleItem, tb::Handle names, std::int32_t& count) {
  if (!names) return false;
  std::vector<std::string> list;
  for (std::int32_t i = 0; i < count; ++i) list.push_back(NameBlockEntry(names, i));
  const std::size_t before = list.size();
  const std::string title = StringItem(kListPickerStringsId, titleItem);
  const bool confirmed =
      gPickerPresenter ? gPickerPresenter(title, list) : RunListPickerWindow(title, list);
  if (!confirmed) return false;
  // The picker only removes names.
  if (list.size() > before) list.resize(before);
  std::memset(tb::Deref(names), 0, std::size_t(count) * kNameEntrySize);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const tb::Str31 name(std::string_view(list[i]).substr(0, 31));
    std::memcpy(tb::Deref(names) + i * kNameEntrySize, name.bytes, kNameEntrySize);
  }
  count = std::int32_t(list.size());
  return true;
}

namespace {
DialogPoser gPoser;
}

DialogPoser SetDialogPoser(DialogPoser poser) { return std::exchange(gPoser, std::move(poser)); }

std::uint32_t PoseDocumentDialog(fw::TWindow& window) {
  if (gPoser) return gPoser(window);
  return fw::PoseModally(&window);
}

// ---- The text-entry dialog -------------------------------------------------------------------

void TSaveNameView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                   const tb::EventRecord* event) {
  auto* button = dynamic_cast<fw::TButton*>(source);
  const fw::EventNumber buttonEvent =
      button ? (button->GetEventNumber() ? button->GetEventNumber() : fw::mButtonHit) : 0;
  if (button && eventNumber == buttonEvent && button->GetIdentifier() == fw::kOkItem) {
    auto* field = dynamic_cast<fw::TEditText*>(FindSubviewById(kTextFieldItem));
    const std::string typed = field ? field->GetText() : std::string();
    bool accepted = true;
    if (typed.empty() && !allowEmpty) {
      AlertErrorFromList(kEmptyNameMessage);
      accepted = false;
    } else if (validate && !validate(typed)) {
      accepted = false;  // the check showed its own alert
    }
    if (!accepted) {
      // The dialog stays open with the text selected for retyping.
      if (field) field->SelectAll();
      return;
    }
  }
  fw::TDialogView::RespondToEvent(eventNumber, source, event);
}

bool RunTextDialogWindow(const TextDialogRequest& request, std::string& text) {
  fw::DialogScope scope{nullptr, fw::GetCurrentTarget()};
  scope.window = fw::NewWindowFromTemplate(kTextDialogViewId);
  if (!scope.window) return false;
  auto* view = dynamic_cast<TSaveNameView*>(scope.window->FindSubviewById(kSaveNameViewItem));
  auto* field = dynamic_cast<fw::TEditText*>(scope.window->FindSubviewById(kTextFieldItem));
  if (!view || !field) return false;
  view->validate = request.validate;
  view->allowEmpty = request.allowEmpty;
  scope.window->SetTitle(request.title);
  if (auto* prompt = dynamic_cast<fw::TStaticText*>(scope.window->FindSubviewById(kPromptItem)))
    prompt->SetText(request.prompt, false);
  field->SetText(text, false);
  field->SelectAll();
  if (PoseDocumentDialog(*scope.window) != fw::kOkItem) return false;
  text = field->GetText();
  return true;
}

// ---- The list picker ---------------------------------------------------------------------------

void TDeleteTextListView::DeleteSelectedItems(std::vector<std::string>& names) {
  const std::set<fw::GridCell> selected = GetSelection();
  SelectNone(false);
  // Last first, so that the rows still to go keep their numbers.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (!IsValidItem(it->v)) continue;
    DeleteItem(it->v);
    if (std::size_t(it->v) <= names.size()) names.erase(names.begin() + (it->v - 1));
  }
  ForceRedraw();
}

void TDeleteTextListView::OnCellClicked(const fw::GridCell& cell, std::int16_t clicks) {
  fw::TTextListView::OnCellClicked(cell, clicks);
  for (fw::TView* v = GetSuperView(); v; v = v->GetSuperView()) {
    if (auto* dialog = dynamic_cast<TDeleteListDView*>(v)) {
      dialog->UpdateDeleteButton();
      break;
    }
  }
}

TDeleteTextListView* TDeleteListDView::List() const {
  return dynamic_cast<TDeleteTextListView*>(
      const_cast<TDeleteListDView*>(this)->FindSubviewById(kPickerListItem));
}

void TDeleteListDView::UpdateDeleteButton() {
  auto* button = dynamic_cast<fw::TControl*>(FindSubviewById(kDeleteItem));
  TDeleteTextListView* list = List();
  if (!button) return;
  const bool none = !list || list->GetSelection().empty();
  if (button->IsDimmed() != none) button->DimState(none, true);
}

void TDeleteListDView::PrepareMenus() {
  fw::TDialogView::PrepareMenus();
  UpdateDeleteButton();
}

void TDeleteListDView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                      const tb::EventRecord* event) {
  auto* button = dynamic_cast<fw::TButton*>(source);
  if (button && button->GetIdentifier() == kDeleteItem) {
    TDeleteTextListView* list = List();
    // A press that comes while nothing is selected changes nothing.
    if (list && names && !list->GetSelection().empty()) list->DeleteSelectedItems(*names);
    UpdateDeleteButton();
    return;
  }
  fw::TDialogView::RespondToEvent(eventNumber, source, event);
}

bool RunListPickerWindow(const std::string& title, std::vector<std::string>& names) {
  fw::DialogScope scope{nullptr, fw::GetCurrentTarget()};
  scope.window = fw::NewWindowFromTemplate(kListPickerViewId);
  if (!scope.window) return false;
  auto* view = dynamic_cast<TDeleteListDView*>(scope.window->FindSubviewById(kPickerViewItem));
  TDeleteTextListView* list = view ? view->List() : nullptr;
  if (!view || !list) return false;
  scope.window->SetTitle(title);
  // The dialog works on a copy: Cancel leaves the caller's names as they were.
  std::vector<std::string> remaining = names;
  view->names = &remaining;
  list->SetItems(remaining);
  list->SelectNone(false);
  view->UpdateDeleteButton();
  if (PoseDocumentDialog(*scope.window) != fw::kOkItem) return false;
  names = remaining;
  return true;
}
