#include "ui/dialogs/name_dialogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/alerts.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_strings.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"

ORB_FW_DEFINE_CLASS(TSaveNameView, TMyDialView)
ORB_FW_DEFINE_CLASS(TDeleteTextListView, T3DTextListView)
ORB_FW_DEFINE_CLASS(TDeleteListDView, TMyDialView)

namespace {

constexpr fw::IDType kTextField = fw::MakeID("EdTe");
constexpr fw::IDType kSaveNameView = fw::MakeID("VW01");
constexpr fw::IDType kPrompt = fw::MakeID("VW02");
constexpr fw::IDType kPickerView = fw::MakeID("VW02");
constexpr fw::IDType kPickerList = fw::MakeID("VW08");
constexpr fw::IDType kDeleteButton = fw::MakeID("Dele");
constexpr std::int16_t kMessageStrings = 162;
constexpr std::int16_t kEmptyNameMessage = 12;

}  // namespace

// ---- The text-entry dialog -------------------------------------------------------------------

void TSaveNameView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                   const tb::EventRecord* event) {
  // Recorded here; the dismissal is decided below, not by the framework.
  DialogEventSource = source;
  DialogEventNumber = static_cast<std::int16_t>(eventNumber);
  DialogEventSeen = true;
  auto* control = dynamic_cast<fw::TView*>(source);
  // Cancelling is never refused: the cancel item goes to the framework.
  if (eventNumber != fw::mButtonHit || !control || control->GetIdentifier() == GetCancelItem()) {
    fw::TDialogView::RespondToEvent(eventNumber, source, event);
    return;
  }
  tb::Str255 text;
  GetTextById(kTextField, text);
  bool accepted = true;
  if (!allowEmpty && text.Empty()) {
    tb::Str255 message;
    tb::GetIndString(message, kMessageStrings, kEmptyNameMessage);
    AlertOk(message);
    accepted = false;
  } else if (validator && !validator(text, validatorData)) {
    accepted = false;
  }
  if (!accepted) {
    // The refused text is selected in its field, which the alert took the
    // keyboard from: the next name typed replaces it.
    FocusFieldById(kTextField);
    return;
  }
  if (fw::TDialogBehavior* behavior = fw::FindDialogBehavior(GetWindow()))
    behavior->DismissDialog(control->GetIdentifier(), true);
}

bool AskTextDialog(std::int16_t titleIndex, std::int16_t promptIndex, tb::Str255& text,
                   bool allowEmpty, TextValidator validator, void* validatorData, bool masked) {
  fw::DialogScope scope{fw::NewWindowFromTemplate(kNameDialogViewId), fw::GetCurrentTarget()};
  if (!scope.window) return false;
  auto* field = dynamic_cast<fw::TEditText*>(scope.window->FindSubviewById(kTextField));
  auto* view = dynamic_cast<TSaveNameView*>(scope.window->FindSubviewById(kSaveNameView));
  if (!field || !view) return false;
  view->allowEmpty = allowEmpty;
  view->validator = validator;
  view->validatorData = validatorData;
  tb::Str255 title;
  tb::GetIndString(title, kNameDialogStrings, titleIndex);
  scope.window->SetTitle(title.Str());
  if (auto* prompt = dynamic_cast<fw::TStaticText*>(scope.window->FindSubviewById(kPrompt))) {
    tb::Str255 line;
    tb::GetIndString(line, kNameDialogStrings, promptIndex);
    prompt->SetText(line.Str(), false);
  }
  field->SetMasked(masked);
  field->SetText(text.Str(), false);
  field->SelectAll();
  const bool confirmed = RunModalDialogView(scope.window) == fw::kOkItem;
  if (confirmed) text = tb::Str255(field->GetText());
  return confirmed;
}

// ---- The list-deletion dialog ----------------------------------------------------------------

std::string TDeleteTextListView::ItemTextAt(std::int32_t item) const {
  if (!names || item < 1 || item * kNameEntrySize > tb::GetHandleSize(names)) return {};
  const auto* entry =
      reinterpret_cast<const std::uint8_t*>(tb::Deref(names)) + (item - 1) * kNameEntrySize;
  const std::size_t length = std::min<std::size_t>(entry[0], 31);
  return std::string(reinterpret_cast<const char*>(entry + 1), length);
}

void TDeleteTextListView::ReplaceSelection(const std::set<fw::GridCell>& cells, bool redraw) {
  T3DTextListView::ReplaceSelection(cells, redraw);
  if (owner) owner->UpdateDeleteButton();
}

void TDeleteListDView::DoPostCreate() {
  TMyDialView::DoPostCreate();
  list_ = dynamic_cast<TDeleteTextListView*>(FindSubviewById(kPickerList));
  if (list_) list_->owner = this;
}

void TDeleteListDView::UpdateDeleteButton() {
  SetDimmedById(kDeleteButton, !list_ || list_->GetSelection().empty());
}

void TDeleteListDView::PrepareMenus() {
  TMyDialView::PrepareMenus();
  UpdateDeleteButton();
}

void TDeleteListDView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                      const tb::EventRecord* event) {
  TMyDialView::RespondToEvent(eventNumber, source, event);
  auto* control = dynamic_cast<fw::TView*>(source);
  if (IsSkippedDialogEvent(eventNumber) || !control || control->GetIdentifier() != kDeleteButton ||
      !list_ || list_->GetSelection().empty())
    return;
  const std::int32_t first = list_->FirstSelectedCell().v;
  const std::int32_t rows = list_->GetNumberOfRows();
  if (list_->names && tb::GetHandleSize(list_->names) >= rows * kNameEntrySize) {
    std::uint8_t* block = reinterpret_cast<std::uint8_t*>(tb::Deref(list_->names));
    std::int32_t d = first;
    for (std::int32_t i = first + 1; i <= rows; ++i) {
      if (list_->IsCellSelected(fw::GridCell{i, 1})) continue;
      std::memmove(block + (d - 1) * kNameEntrySize, block + (i - 1) * kNameEntrySize,
                   kNameEntrySize);
      ++d;
    }
  }
  list_->DeleteSelectedItems();
  list_->SelectNone(true);
  // A press while nothing is selected changes nothing, so the button is
  // dimmed again at once rather than at the next menu preparation.
  UpdateDeleteButton();
}

bool RunListPickerDialog(std::int16_t titleIndex, tb::Handle names, std::int16_t& count) {
  fw::DialogScope scope{fw::NewWindowFromTemplate(kListPickerViewId), fw::GetCurrentTarget()};
  if (!scope.window) return false;
  tb::Str255 title;
  tb::GetIndString(title, kListPickerStrings, titleIndex);
  scope.window->SetTitle(title.Str());
  if (!fw::FindDialogBehavior(scope.window)) {
    auto* behavior = new fw::TDialogBehavior;
    behavior->SetDefaultItem(fw::kOkItem);
    behavior->SetCancelItem(fw::kCancelItem);
    scope.window->AddBehavior(behavior);
  }
  auto* view = dynamic_cast<TDeleteListDView*>(scope.window->FindSubviewById(kPickerView));
  TDeleteTextListView* list = view ? view->GetList() : nullptr;
  if (!list) return false;
  // What came in, for a cancel.
  const std::int16_t countIn = count;
  std::vector<std::uint8_t> blockIn;
  if (names) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(tb::Deref(names));
    blockIn.assign(bytes, bytes + tb::GetHandleSize(names));
  }
  const std::int32_t rows =
      names ? std::min<std::int32_t>(count, tb::GetHandleSize(names) / kNameEntrySize) : 0;
  if (rows > 0) list->InsertRowsBefore(list->GetNumberOfRows() + 1, rows);
  list->names = names;
  list->SelectNone(true);
  view->UpdateDeleteButton();
  const bool confirmed = RunModalDialogView(scope.window) == fw::kOkItem;
  if (confirmed) {
    count = static_cast<std::int16_t>(list->GetNumberOfRows());
  } else {
    count = countIn;
    if (names && !blockIn.empty())
      std::memcpy(tb::Deref(names), blockIn.data(),
                  std::min<std::size_t>(blockIn.size(), std::size_t(tb::GetHandleSize(names))));
  }
  return confirmed;
}
