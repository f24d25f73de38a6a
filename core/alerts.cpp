#include "core/alerts.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/framework/failure_handling.h"
#include "platform/resources/resource_strings.h"

namespace {

tb::Str255 gParams[3];
const tb::Str255 kEmpty;

std::string Cut255(std::string s) {
  if (s.size() > 255) s.resize(255);
  return s;
}

tb::Str255 ListString(std::int16_t list, std::int16_t index) {
  tb::Str255 s;
  tb::GetIndString(s, list, index);
  return s;
}

tb::Str255 Title(std::int16_t index) { return ListString(kButtonTitleListId, index); }

// The alert as a modal dialog: the message in a static text whose height
// follows the text, the buttons in a row below it.
std::int16_t PresentWithDialog(const AlertRequest& request) {
  constexpr std::int16_t kWidth = 360;
  constexpr std::int16_t kTextTop = 12;
  constexpr std::int16_t kTemplateTextHeight = 48;
  constexpr std::int16_t kLineHeight = 16;
  constexpr int kCharsPerLine = 52;
  // A message taller than the template's text grows the alert; the buttons
  // move down by the same amount.
  int lines = 1, column = 0;
  for (char c : request.message) {
    if (c == '\r' || c == '\n' || ++column > kCharsPerLine) {
      ++lines;
      column = (c == '\r' || c == '\n') ? 0 : 1;
    }
  }
  const std::int16_t needed = static_cast<std::int16_t>(lines * kLineHeight + 8);
  const std::int16_t textHeight = std::max(kTemplateTextHeight, needed);
  const std::int16_t buttonTop = kTextTop + textHeight + 12;
  const tb::Rect bounds{80, 120, static_cast<std::int16_t>(80 + buttonTop + 20 + 12), 120 + kWidth};

  std::vector<tb::DialogItemTemplate> items;
  std::vector<std::int16_t> itemOfButton(3, 0);
  for (int b = 2; b >= 0; --b) {  // right to left: button 1 rightmost
    if (request.titles[b].empty()) continue;
    const auto right = static_cast<std::int16_t>(kWidth - 12 - 90 * static_cast<int>(items.size()));
    items.push_back({tb::Rect{buttonTop, static_cast<std::int16_t>(right - 80),
                              static_cast<std::int16_t>(buttonTop + 20), right},
                     tb::ctrlItem + tb::btnCtrl, request.titles[b], 0});
    itemOfButton[b] = static_cast<std::int16_t>(items.size());
  }
  std::reverse(items.begin(), items.end());
  const auto count = static_cast<std::int16_t>(items.size());
  for (std::int16_t& item : itemOfButton)
    if (item) item = static_cast<std::int16_t>(count + 1 - item);
  items.push_back(
      {tb::Rect{kTextTop, 12, static_cast<std::int16_t>(kTextTop + textHeight), kWidth - 12},
       tb::statText + tb::itemDisable, request.message, 0});

  tb::DialogPtr dialog = tb::NewDialogFromItems(
      &bounds, "", true, 1, reinterpret_cast<tb::WindowPtr>(-1), false, 0, std::move(items));
  if (!dialog) return 1;
  auto itemFor = [&](std::int16_t button) -> std::int16_t {
    return (button >= 1 && button <= 3) ? itemOfButton[button - 1] : 0;
  };
  if (itemFor(request.defaultButton))
    tb::SetDialogDefaultItem(dialog, itemFor(request.defaultButton));
  if (itemFor(request.cancelButton)) tb::SetDialogCancelItem(dialog, itemFor(request.cancelButton));
  std::int16_t hit = 0;
  std::int16_t answer = 0;
  while (answer == 0) {
    tb::ModalDialog(nullptr, &hit);
    for (int b = 0; b < 3; ++b)
      if (itemOfButton[b] != 0 && itemOfButton[b] == hit) answer = static_cast<std::int16_t>(b + 1);
  }
  tb::DisposeDialog(dialog);
  return answer;
}

AlertPresenter gPresenter = PresentWithDialog;

}  // namespace

void SetAlertParams(const tb::Str255& p1, const tb::Str255& p2, const tb::Str255& p3) {
  gParams[0] = p1;
  gParams[1] = p2;
  gParams[2] = p3;
}

const tb::Str255& AlertParam(int index) {
  return (index >= 1 && index <= 3) ? gParams[index - 1] : kEmpty;
}

void SubstituteAlertParams(tb::Str255& message) {
  std::string text = message.Str();
  static const char* const kMarkers[3] = {"^1", "^2", "^3"};
  for (int i = 0; i < 3; ++i) {
    if (gParams[i].Empty()) continue;
    const std::size_t at = text.find(kMarkers[i]);
    if (at == std::string::npos) continue;
    text = Cut255(text.substr(0, at) + gParams[i].Str() + text.substr(at + 2));
  }
  message.Assign(text);
  for (tb::Str255& p : gParams) p = tb::Str255();
}

AlertPresenter SetAlertPresenter(AlertPresenter presenter) {
  AlertPresenter old = gPresenter;
  gPresenter = presenter ? std::move(presenter) : AlertPresenter(PresentWithDialog);
  return old;
}

std::int16_t ShowMessageAlert(const tb::Str255& title1, const tb::Str255& title2,
                              const tb::Str255& title3, tb::Str255& message,
                              std::int16_t defaultButton, std::int16_t cancelButton) {
  SubstituteAlertParams(message);
  AlertRequest request;
  request.message = message.Str();
  request.titles[0] = title1.Str();
  request.titles[1] = title2.Str();
  request.titles[2] = title3.Str();
  request.defaultButton = defaultButton;
  request.cancelButton = cancelButton;
  const std::int16_t answer = gPresenter(request);
  // Only a shown button dismisses the alert; anything else counts as 1.
  if (answer >= 1 && answer <= 3 && !request.titles[answer - 1].empty()) return answer;
  return 1;
}

std::int16_t AlertOk(tb::Str255& message) {
  ShowMessageAlert(Title(1), kEmpty, kEmpty, message, 1, 0);
  return 1;
}

std::int16_t AlertTwoButtons(tb::Str255& message) {
  return ShowMessageAlert(Title(2), Title(3), kEmpty, message, 1, 2);
}

std::int16_t AlertTwoButtonsSwapped(tb::Str255& message) {
  return ShowMessageAlert(Title(3), Title(2), kEmpty, message, 1, 2);
}

std::int16_t AlertButtonsOneFour(tb::Str255& message) {
  return ShowMessageAlert(Title(1), Title(4), kEmpty, message, 1, 2);
}

std::int16_t AlertThreeButtons(tb::Str255& message) {
  return ShowMessageAlert(Title(2), Title(3), Title(4), message, 1, 3);
}

std::int16_t AlertErrorFromList(std::int16_t n) {
  tb::Str255 message = ListString(kMessageListId, n);
  return AlertOk(message);
}

std::int16_t AlertNotEnoughMemory(std::int16_t n, std::int32_t byteCount) {
  std::string text = ListString(kMessageListId, n).Str();
  text = Cut255(text + ListString(kMessageListId, kMemoryMessageBefore).Str());
  text = Cut255(text + std::to_string(byteCount / 1024));
  text = Cut255(text + ListString(kMessageListId, kMemoryMessageAfter).Str());
  tb::Str255 message(text);
  return AlertOk(message);
}

void ReportErrorIfAny(tb::OSErr code, const tb::Str255& message) {
  if (code == 0) return;
  fw::FailureReport report;
  report.code = code;
  report.message = tb::kDefaultFailureMessage;
  report.detail = message.Str();
  fw::GetFailureReporter().ShowErrorAlert(report);
}

tb::OSErr CheckPointerValid(const void* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  return (p != nullptr && (address & 1) == 0) ? 0 : -32768;
}
