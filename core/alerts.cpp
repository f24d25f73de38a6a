#include "core/alerts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/dialogs/alerts.h"
#include "platform/dialogs/dialogs.h"
#include "platform/framework/behavior.h"
#include "platform/framework/control.h"
#include "platform/framework/control_look.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/host/host.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman.h"
#include "platform/textedit/textedit.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"

namespace {

tb::Str255 gParams[3];
const tb::Str255 kEmpty;

tb::RGBColor Rgb(std::uint32_t rgb) {
  auto channel = [rgb](int shift) {
    return static_cast<std::uint16_t>(((rgb >> shift) & 0xFF) * 0x101);
  };
  return tb::RGBColor{channel(16), channel(8), channel(0)};
}

// Closes and releases the alert window when the scope ends (unless taken).
struct ScopeExitRelease {
  fw::TWindow* window;
  ~ScopeExitRelease() {
    if (window) window->CloseAndRelease();
  }
};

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

constexpr fw::IDType kMessageTextId = fw::MakeID("ThTe");
constexpr fw::IDType kButtonIds[3] = {fw::MakeID("But1"), fw::MakeID("But2"), fw::MakeID("But3")};

// Button number 1..3 to its identifier; four blanks for any other number.
fw::IDType ButtonId(std::int16_t number) {
  return (number >= 1 && number <= 3) ? kButtonIds[number - 1] : fw::kNoIdentifier;
}

std::int16_t ButtonNumber(fw::IDType id) {
  for (std::int16_t b = 0; b < 3; ++b)
    if (kButtonIds[b] == id) return static_cast<std::int16_t>(b + 1);
  return 1;
}

// While the alert waits for the user, each idle turn runs the toolbox's
// modal idle hook, as every other modal loop does (tests answer from there).
class TAlertIdle : public fw::TBehavior {
  ORB_FW_DECLARE_CLASS(TAlertIdle)
 public:
  TAlertIdle() { IBehavior(fw::MakeID("aidl")); }
  bool DoIdle(fw::IdlePhase) override {
    tb::RunModalIdle();
    return false;
  }
};
ORB_FW_DEFINE_CLASS(TAlertIdle, TBehavior)

AlertModalRunner gAlertModalRunner = nullptr;

// The alert: substitution is done, the window is made from the template,
// run modally and released.
std::int16_t PresentWithViews(const AlertRequest& request) {
  fw::TWindow* window = MakeAlertWindow(request);
  if (!window) return 1;
  ScopeExitRelease release{window};
  // Every alert runs through the dialog layer's runner, so that it counts
  // among the open dialogs. Without one the alert is not run at all: the
  // caller gets the failure, and a failure report falls back to the error
  // stream.
  if (!gAlertModalRunner) tb::Failure(tb::kParamErr, 0, "no modal runner for the alert");
  return ButtonNumber(gAlertModalRunner(window));
}

}  // namespace

AlertModalRunner SetAlertModalRunner(AlertModalRunner runner) {
  return std::exchange(gAlertModalRunner, runner);
}

ORB_FW_DEFINE_CLASS(TAlertText, TStaticText)

void TAlertText::Draw(const fw::VRect&) {
  tb::TextFont(fw::look::kInterfaceFont);
  tb::TextSize(fw::look::kInterfaceSize);
  tb::TextFace(tb::normal);
  const tb::Rect box = ViewToQDRect(GetExtent());
  const std::int16_t just = just_ == 1    ? tb::teCenter
                            : just_ == -1 ? tb::teFlushRight
                                          : tb::teFlushLeft;
  // The text box erases to the background: the dialog's face, not white.
  tb::RGBColor oldFore, oldBack;
  tb::GetForeColor(&oldFore);
  tb::GetBackColor(&oldBack);
  const tb::RGBColor face = Rgb(tb::theme::kFace);
  const tb::RGBColor ink = Rgb(IsDimmed() ? tb::theme::kGrayText : tb::theme::kWindowText);
  tb::RGBBackColor(&face);
  tb::RGBForeColor(&ink);
  tb::TETextBox(text_.data(), static_cast<std::int32_t>(text_.size()), &box, just);
  tb::RGBForeColor(&oldFore);
  tb::RGBBackColor(&oldBack);
}

std::int32_t TAlertText::NeededHeight() {
  constexpr std::int32_t kMargin = 8;
  fw::TWindow* window = GetWindow();
  if (window && window->GetNativeWindow() && Focus()) {
    tb::TextFont(fw::look::kInterfaceFont);
    tb::TextSize(fw::look::kInterfaceSize);
    tb::TextFace(tb::normal);
    const tb::Rect r = fw::ToRect(GetExtent());
    tb::TEHandle te = tb::TENew(&r, &r);
    if (te) {
      tb::TESetText(text_.data(), static_cast<std::int32_t>(text_.size()), te);
      tb::TECalText(te);
      const tb::TERec* rec = tb::TERecOf(te);
      const std::int32_t height = std::int32_t{rec->nLines} * rec->lineHeight;
      tb::TEDispose(te);
      return height + kMargin;
    }
  }
  // No screen to measure on: an estimate from the count of characters.
  constexpr std::int32_t kLineHeight = 16;
  const std::int32_t perLine = std::max<std::int32_t>(1, GetSize().h / 7);
  const auto lines = static_cast<std::int32_t>(text_.size()) / perLine + 1;
  return lines * kLineHeight + kMargin;
}

fw::TWindow* MakeAlertWindow(const AlertRequest& request) {
  fw::TWindow* window = fw::NewWindowFromTemplate(kAlertViewId);
  if (!window) return nullptr;
  ScopeExitRelease release{window};
  auto* text = dynamic_cast<TAlertText*>(window->FindSubviewById(kMessageTextId));
  fw::TButton* buttons[3] = {};
  for (int b = 0; b < 3; ++b)
    buttons[b] = dynamic_cast<fw::TButton*>(window->FindSubviewById(kButtonIds[b]));
  if (!text || !buttons[0] || !buttons[1] || !buttons[2])
    tb::Failure(fw::kTemplateBadFieldErr, 0);  // the template lacks one of its views

  if (fw::TDialogBehavior* behavior = fw::FindDialogBehavior(window)) {
    behavior->SetDefaultItem(ButtonId(request.defaultButton));
    behavior->SetCancelItem(ButtonId(request.cancelButton));
  }

  // A message taller than the template's text grows the text, the window
  // and the dialog view; the buttons move down by the same amount.
  text->SetText(request.message, false);
  const std::int32_t grow = text->NeededHeight() - text->GetSize().v;
  if (grow > 0) {
    text->Resize({text->GetSize().v + grow, text->GetSize().h}, false);
    for (fw::TButton* button : buttons) {
      const fw::VPoint at = button->GetLocation();
      button->SetLocation({at.v + grow, at.h}, false);
    }
    fw::TView* dialog = text->GetSuperView();
    const fw::VPoint oldSize = window->GetSize();
    window->ResizeTo({oldSize.v + grow, oldSize.h});
    if (dialog && dialog != window && dialog->GetSize().v != oldSize.v + grow)
      dialog->Resize({dialog->GetSize().v + grow, dialog->GetSize().h}, false);
  }

  for (int b = 0; b < 3; ++b) {
    if (request.titles[b].empty()) {
      buttons[b]->DimState(true, false);
      buttons[b]->ViewEnable(false, false);
      buttons[b]->Show(false, false);
    } else {
      buttons[b]->SetTitle(request.titles[b], false);
    }
  }
  window->AddBehavior(new TAlertIdle());
  release.window = nullptr;
  return window;
}

namespace {

AlertPresenter gPresenter = PresentWithViews;

}  // namespace

void SetAlertParams(const tb::Str255& p1, const tb::Str255& p2, const tb::Str255& p3) {
  gParams[0] = p1;
  gParams[1] = p2;
  gParams[2] = p3;
}

void SubstituteAlertParams(tb::Str255& message) {
  std::string text = message.Str();
  static const char* const kMarkers[3] = {"^1", "^2", "^3"};
  for (int i = 0; i < 3; ++i) {
    if (gParams[i].Empty()) continue;
    const std::size_t at = text.find(kMarkers[i]);
    if (at == std::string::npos) continue;
    // The insertion is cut so that the message stays within 255 characters
    // and the text after the marker is kept whole.
    const std::size_t room = text.size() - 2 >= 255 ? 0 : 255 - (text.size() - 2);
    text = text.substr(0, at) + gParams[i].Str().substr(0, room) + text.substr(at + 2);
  }
  message.Assign(text);
  for (tb::Str255& p : gParams) p = tb::Str255();
}

AlertPresenter SetAlertPresenter(AlertPresenter presenter) {
  AlertPresenter old = gPresenter;
  gPresenter = presenter ? std::move(presenter) : AlertPresenter(PresentWithViews);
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
  // A program run without a screen (the headless host in real time) shows
  // its alerts where someone can read them as well.
  if (host::HasCurrent() && host::Current().Name() == "headless" && host::Current().InputCanCome())
    std::fprintf(stderr, "Orbidraft: %s\n", tb::MacRomanToUtf8(request.message).c_str());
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

std::int16_t ToolboxAlertById(std::int16_t alertId, const tb::ModalFilterProc& filter) {
  tb::WindowPtr front = tb::FrontWindow();
  const std::int16_t item = tb::Alert(alertId, filter);
  // The window the application had in front comes back to the front.
  if (front && tb::IsOurWindow(front) && tb::FrontWindow() != front) tb::SelectWindow(front);
  return item;
}

tb::OSErr CheckPointerValid(const void* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  return (p != nullptr && (address & 1) == 0) ? 0 : -32768;
}

namespace {

// Messages about files, in the message list; "^1" takes the file's name.
enum : std::int16_t {
  kFileNotFound = 166,
  kNotADrawing = 167,
  kIsAFolder = 169,
  kNoReadPermission = 170,
  kNoWritePermission = 171,
  kLocked = 172,
  kDiskFull = 173,
  kDamagedAt = 174,
  kDamaged = 175,
  kInUse = 176,
  kDiskError = 177,
  kNoMemoryToOpen = 178,
  kNoMemoryToSave = 179,
  kFolderNotFound = 180,
  kBadName = 181,
  kTooManyFilesOpen = 182,
  kCouldNotOpen = 183,
  kCouldNotSave = 184,
};

// Which message says what went wrong; 0 for none that fits.
std::int16_t FileFailureMessage(const fw::FailureReport& report) {
  const bool saving = report.fileAction == tb::FileAction::kSave;
  if (report.message == tb::kUnknownFileKindMessage) return kNotADrawing;
  switch (report.code) {
    case tb::kFnfErr: {
      // The file system answers "not found" when a folder is opened as a
      // file: say which it was.
      std::error_code ec;
      return std::filesystem::is_directory(report.file, ec) ? kIsAFolder : kFileNotFound;
    }
    case tb::kDirNFErr:
    case tb::kNsvErr:
      return kFolderNotFound;
    case tb::kPermErr:
      return saving ? kNoWritePermission : kNoReadPermission;
    case tb::kWrPermErr:
      return kNoWritePermission;
    case tb::kWPrErr:
    case tb::kFLckdErr:
    case tb::kVLckdErr:
      return kLocked;
    case tb::kDskFulErr:
    case tb::kDirFulErr:
      return kDiskFull;
    case tb::kFBsyErr:
    case tb::kOpWrErr:
      return kInUse;
    case tb::kIoErr:
      return kDiskError;
    case tb::kMemFullErr:
      return saving ? kNoMemoryToSave : kNoMemoryToOpen;
    case tb::kBdNamErr:
      return kBadName;
    case tb::kTmfoErr:
      return kTooManyFilesOpen;
    case tb::kStreamPastEnd:
    case tb::kEofErr:
      // A read that runs out of its record or of the file: damage. A save
      // that does is the program's own fault, not the file's.
      if (!saving) return kDamaged;
      break;
    default:
      break;
  }
  return saving ? kCouldNotSave : kCouldNotOpen;
}

// Where a damaged file is damaged, from the failure's detail ("damaged
// layer list header: length 9"); empty when the detail does not say.
std::string DamagePlace(const fw::FailureReport& report) {
  std::string place = report.detail;
  constexpr std::string_view kPrefix = "damaged ";
  if (place.rfind(kPrefix, 0) == 0) place.erase(0, kPrefix.size());
  // A detail that only names the file says nothing more.
  if (place.find(report.file) != std::string::npos) return {};
  return place;
}

}  // namespace

std::string FileFailureText(const fw::FailureReport& report) {
  if (report.file.empty()) return {};
  const std::string name =
      tb::Utf8ToMacRoman(std::filesystem::path(report.file).filename().string());
  std::int16_t message = FileFailureMessage(report);
  std::string place;
  if (message == kDamaged) {
    place = DamagePlace(report);
    if (!place.empty()) message = kDamagedAt;
  }
  tb::Str255 text = ListString(kMessageListId, message);
  if (text.Empty()) text = tb::Str255("\"^1\" could not be used.");
  std::string words = text.Str();
  // "^1" and "^2" are put in here rather than through the alert's parameters,
  // which belong to whoever called the alert.
  auto put = [&words](std::string_view marker, const std::string& value) {
    const std::size_t at = words.find(marker);
    if (at != std::string::npos) words.replace(at, marker.size(), value);
  };
  put("^1", name);
  put("^2", place);
  // Without words of its own, the developer's detail tells more than nothing.
  if ((message == kCouldNotOpen || message == kCouldNotSave) && !report.detail.empty() &&
      report.detail != report.file) {
    if (!words.empty() && words.back() == '.') words.pop_back();
    words += ": " + tb::Utf8ToMacRoman(report.detail) + ".";
  }
  return Cut255(words + " (error " + std::to_string(report.code) + ")");
}

namespace {

// The framework's error alert: for a failure about a file, the file's name
// and what went wrong in words; otherwise the failure's message (from its
// string list when the program has it) and the detail. The code follows in
// brackets. One OK button.
class AlertFailureReporter : public fw::FailureReporter {
 public:
  void ShowErrorAlert(const fw::FailureReport& report) override {
    const auto list = static_cast<std::int16_t>(report.message >> 16);
    const auto index = static_cast<std::int16_t>(report.message & 0xFFFF);
    std::string text = FileFailureText(report);
    if (text.empty()) {
      if (list > 0 && index > 0) text = ListString(list, index).Str();
      if (text.empty()) text = "The operation could not be completed.";
      if (!report.detail.empty()) text += " " + report.detail;
      text += " (error " + std::to_string(report.code) + ")";
    }
    tb::Str255 message(Cut255(text));
    try {
      AlertOk(message);
    } catch (const tb::FailureError&) {
      // The alert itself could not be shown: the report still reaches the
      // standard error stream rather than being lost.
      fallback_.ShowErrorAlert(report);
    }
  }

 private:
  fw::StderrFailureReporter fallback_;
};

AlertFailureReporter gFailureReporter;

}  // namespace

void InstallAlerts() {
  fw::SetFailureReporter(&gFailureReporter);
  fw::SetValidationAlert([](fw::TEditText& field, std::int16_t code) {
    tb::Str255 message(Cut255(field.ValidationMessage(code)));
    AlertOk(message);
  });
}
