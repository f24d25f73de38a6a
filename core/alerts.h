// Alerts and messages: every message the program shows goes through one alert
// with a message text (up to three parameters put in for "^1".."^3") and up
// to three buttons titled from the button list. The fixed forms and the
// error forms are thin wrappers around ShowMessageAlert.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/dialogs/dialogs.h"
#include "platform/failures/failures.h"
#include "platform/framework/control.h"
#include "platform/text/pstring.h"

inline constexpr std::int16_t kMessageListId = 162;      // 'STR#' of the messages
inline constexpr std::int16_t kButtonTitleListId = 163;  // 'STR#' of the button titles
inline constexpr std::int16_t kAlertViewId = 2986;       // the alert's view template
inline constexpr std::int16_t kMemoryMessageBefore = 40;
inline constexpr std::int16_t kMemoryMessageAfter = 41;

// Sets the three parameters for the next alert.
void SetAlertParams(const tb::Str255& p1, const tb::Str255& p2, const tb::Str255& p3);

// Puts each non-empty parameter in place of the first "^1", "^2", "^3" of
// the message (cut to 255 characters) and then empties all three.
void SubstituteAlertParams(tb::Str255& message);

// What is shown: the message and the three titles (empty: the button is
// hidden); default and cancel are button numbers 1..3, 0 for none.
struct AlertRequest {
  std::string message;
  std::string titles[3];
  std::int16_t defaultButton = 1;
  std::int16_t cancelButton = 0;
};
// Shows the alert modally and answers the button that dismissed it, 1..3.
using AlertPresenter = std::function<std::int16_t(const AlertRequest&)>;
// Replaces the presenter (tests); an empty one restores the alert window.
AlertPresenter SetAlertPresenter(AlertPresenter presenter);

namespace fw {
class TWindow;
}

// Runs an alert window modally and answers the item that dismissed it. The
// dialog layer above installs its modal runner when it is loaded, so that in
// the program every alert counts among the dialogs as every other dialog
// does. The runner is the alerts' only way to the screen: an alert shown
// while none is installed fails to its caller. Answers the previous runner.
using AlertModalRunner = fw::IDType (*)(fw::TWindow* window);
AlertModalRunner SetAlertModalRunner(AlertModalRunner runner);

// The alert's message text: a static text laid out in lines across its width.
class TAlertText : public fw::TStaticText {
  ORB_FW_DECLARE_CLASS(TAlertText)
 public:
  void Draw(const fw::VRect& area) override;
  // The height its lines take, plus 8 pixels.
  std::int32_t NeededHeight();
};

// The alert window of view template 2986 made for `request`: the message in
// 'ThTe' (text, buttons and window grown when it needs more height), the
// titles on 'But1'..'But3' (an empty title hides the button), the default and
// cancel items set. Not yet shown; the caller runs and releases it. Null when
// the template gives no window.
fw::TWindow* MakeAlertWindow(const AlertRequest& request);

// Makes the alert the framework's error alert and its validation alert.
void InstallAlerts();

// Substitutes the parameters into `message` (changed in place), shows the
// alert and answers 1, 2 or 3. A hidden button never answers.
std::int16_t ShowMessageAlert(const tb::Str255& title1, const tb::Str255& title2,
                              const tb::Str255& title3, tb::Str255& message,
                              std::int16_t defaultButton, std::int16_t cancelButton);

std::int16_t AlertOk(tb::Str255& message);
std::int16_t AlertTwoButtons(tb::Str255& message);
std::int16_t AlertTwoButtonsSwapped(tb::Str255& message);
std::int16_t AlertButtonsOneFour(tb::Str255& message);
std::int16_t AlertThreeButtons(tb::Str255& message);
std::int16_t AlertErrorFromList(std::int16_t n);
// Message n, then message 40, the kilobytes (byteCount / 1024), message 41.
std::int16_t AlertNotEnoughMemory(std::int16_t n, std::int32_t byteCount);
namespace fw {
struct FailureReport;
}
// The words of the error alert for a failure about a file: the file's name
// and what went wrong (from the message list), then the code in brackets.
// Mac Roman. Empty when the report names no file.
std::string FileFailureText(const fw::FailureReport& report);

// The framework's error alert for a code; nothing for 0.
void ReportErrorIfAny(tb::OSErr code, const tb::Str255& message);
// The platform's own alert of resource `alertId`, run with the filter; the
// window that was in front before comes back to the front. Answers the item
// that was hit.
std::int16_t ToolboxAlertById(std::int16_t alertId, const tb::ModalFilterProc& filter);
// 0 for a non-null, even pointer; otherwise -32768.
tb::OSErr CheckPointerValid(const void* p);
