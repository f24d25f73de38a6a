/*
 * Fits a tool's parameter view into the shared options dialog and runs it modally. The layout is
 * settled first, then show fills the fields, and accept reads them only after OK, while the window
 * still exists.
 */
#include "tools/options_dialog.h"

#include <string>

#include "document/element_kind.h"
#include "platform/failures/failures.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/look/look_routines.h"

namespace {

constexpr fw::IDType kDialogView = fw::MakeID("VW01");
constexpr fw::IDType kPlaceholder = fw::MakeID("util");
constexpr fw::IDType kCancelButton = fw::MakeID("CA__");
constexpr fw::IDType kOkButton = fw::MakeID("ok  ");

// A negative d moves the button down, and a button the window lacks is passed over.
void MoveUp(fw::TWindow& window, fw::IDType id, fw::VCoordinate d) {
  if (fw::TView* button = window.FindSubviewById(id)) {
    const fw::VPoint at = button->GetLocation();
    button->SetLocation({at.v - d, at.h}, false);
  }
}

}  // namespace

void AssembleOptionsDialog(fw::TWindow* window, fw::TView* placeholder, fw::TView* parameterView,
                           const TTool* tool) {
  if (!window || !placeholder || !parameterView) return;
  if (tool) {
    tb::Str255 hint;
    LookUpHintText(tool->commandNumber, hint);
    window->SetTitle(hint.Str());
  }
  placeholder->AddSubView(parameterView);
  // A placeholder 200 high with a view of 150 gives d = 50, so the window shrinks by 50; a view of
  // 230 gives -30, and it grows by 30.
  const fw::VCoordinate d = placeholder->GetSize().v - parameterView->GetSize().v;
  if (d == 0) return;
  const fw::VPoint windowSize = window->GetSize();
  window->Resize({windowSize.v - d, windowSize.h}, false);
  // Read again after the window's resize, so that d comes off the size the placeholder has by
  // then.
  const fw::VPoint placeSize = placeholder->GetSize();
  placeholder->Resize({placeSize.v - d, placeSize.h}, false);
  MoveUp(*window, kCancelButton, d);
  MoveUp(*window, kOkButton, d);
}

bool RunToolOptionsDialog(TTool& tool, const std::function<void(TMyDialView&)>& show,
                          const std::function<void(TMyDialView&)>& accept) {
  // The scope holds the window until the function is left, so a failure or a cancel closes it too.
  fw::DialogScope scope{fw::MakeDialogWindow(kToolOptionsView), fw::GetCurrentTarget()};
  auto* dialog = dynamic_cast<TMyDialView*>(scope.window->FindSubviewById(kDialogView));
  fw::TView* placeholder = scope.window->FindSubviewById(kPlaceholder);
  if (!dialog || !placeholder)
    tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog " + std::to_string(kToolOptionsView));
  fw::TView* parameters = tool.CreateParamView();
  if (!parameters)
    tb::Failure(fw::kTemplateBadFieldErr, 0, "the options of tool " + std::to_string(tool.kind));
  AssembleOptionsDialog(scope.window, placeholder, parameters, &tool);
  if (show) show(*dialog);
  // Any result other than OK counts as a cancel, and the fields are not read back.
  if (RunModalDialogView(scope.window) != kOkButton) return false;
  if (accept) accept(*dialog);
  return true;
}
