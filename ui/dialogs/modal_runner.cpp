#include "ui/dialogs/modal_runner.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "core/view_helpers.h"
#include "platform/events/events.h"
#include "platform/framework/behavior.h"
#include "platform/framework/control.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"

namespace {

constexpr std::uint32_t kLargestCount = 0x7FFFFFFF;
constexpr fw::IDType kMnemonicBehaviorId = fw::MakeID("mnem");

std::uint32_t gDialogCount = 0;
ModalDialogLoop gLoop;
RestoreFrameProc gRestoreFrame = nullptr;

// Alerts run through this runner as every other dialog does, from before
// the program's first alert: the runner is installed when the program is
// loaded, so no alert can be shown ahead of it and miss the counter.
[[maybe_unused]] const bool gAlertRunnerInstalled = [] {
  SetAlertModalRunner(&RunModalDialogView);
  return true;
}();

// A control that takes a mnemonic: a button, a check box or a radio button.
bool HasTitle(fw::TView* view) {
  return dynamic_cast<fw::TButton*>(view) || dynamic_cast<fw::TCheckBox*>(view);
}

std::string GetTitle(fw::TView* view) {
  if (auto* b = dynamic_cast<fw::TButton*>(view)) return b->GetTitle();
  if (auto* c = dynamic_cast<fw::TCheckBox*>(view)) return c->GetTitle();
  return {};
}

// The letter after the title's '&' mark (upper case), or 0; "&&" is a
// plain '&'.
char MarkedMnemonic(const std::string& title) {
  for (std::size_t i = 0; i + 1 < title.size(); ++i) {
    if (title[i] != '&') continue;
    if (title[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(title[i + 1])));
  }
  return 0;
}

void CollectTitled(fw::TView* view, std::vector<fw::TView*>& out) {
  for (fw::TView* sub : view->GetSubViews()) {
    if (HasTitle(sub)) out.push_back(sub);
    CollectTitled(sub, out);
  }
}

// Alt with a letter or digit presses the enabled control with that mnemonic.
class TMnemonicBehavior : public fw::TBehavior {
  ORB_FW_DECLARE_CLASS(TMnemonicBehavior)
 public:
  TMnemonicBehavior() { IBehavior(kMnemonicBehaviorId); }
  void RespondToKeyDown(const tb::EventRecord& event) override {
    const auto ch = static_cast<unsigned char>(event.message & tb::charCodeMask);
    auto* window = dynamic_cast<fw::TWindow*>(GetOwner());
    if ((event.modifiers & tb::optionKey) && window && std::isalnum(ch)) {
      std::vector<fw::TView*> controls;
      CollectTitled(window, controls);
      for (fw::TView* view : controls) {
        auto* control = static_cast<fw::TControl*>(view);
        if (MarkedMnemonic(GetTitle(view)) != std::toupper(ch)) continue;
        if (!control->IsShown() || control->IsDimmed() || !control->IsViewEnabled()) continue;
        control->SetHilite(true, true);
        control->SetHilite(false, true);
        control->MouseReleased(fw::VPoint{}, event);
        return;
      }
    }
    fw::TBehavior::RespondToKeyDown(event);
  }
};

}  // namespace

ORB_FW_DEFINE_CLASS(TMnemonicBehavior, TBehavior)

void AssignDialogMnemonics(fw::TWindow& window) {
  CollectUsedMnemonics(&window);
  if (!window.GetBehaviorWithIdentifier(kMnemonicBehaviorId))
    window.AddBehavior(new TMnemonicBehavior);
}

fw::IDType RunModalDialogView(fw::TWindow* window) {
  // Unsigned arithmetic: the count never relies on a signed overflow.
  gDialogCount = gDialogCount >= kLargestCount ? 0 : gDialogCount + 1;
  AssignDialogMnemonics(*window);
  if (gRestoreFrame) gRestoreFrame();
  if (!gLoop) return fw::PoseModally(window);  // drops the pending mouse event itself
  const fw::IDType answer = gLoop(*window);
  tb::EventRecord pending;
  if (tb::EventAvail(tb::mDownMask | tb::mUpMask, &pending))
    tb::GetNextEvent(tb::mDownMask | tb::mUpMask, &pending);
  return answer;
}

std::uint32_t ModalDialogCount() { return gDialogCount; }

void SetModalDialogCount(std::uint32_t count) { gDialogCount = count; }

ModalDialogLoop SetModalDialogLoop(ModalDialogLoop loop) {
  return std::exchange(gLoop, std::move(loop));
}

void SetRestoreFrameProc(RestoreFrameProc proc) { gRestoreFrame = proc; }

fw::IDType RunDialogByResourceId(tb::ResID viewId) {
  fw::DialogScope scope{fw::NewWindowFromTemplate(viewId), fw::GetCurrentTarget()};
  if (!scope.window) return fw::kNoIdentifier;
  return RunModalDialogView(scope.window);
}
