#include "exchange/resolution_dialog.h"

#include "document/exchange_dispatch.h"
#include "platform/failures/failures.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

std::int16_t AskExportResolution(std::int16_t current, const std::string& title) {
  fw::DialogScope scope{fw::MakeDialogWindow(kPictureResolutionViewId), fw::GetCurrentTarget()};
  fw::TWindow* window = scope.window;
  if (!window) tb::Failure(tb::kMemFullErr, 0, "dialog 1029");
  auto* view = dynamic_cast<TMyDialView*>(window->FindSubviewById(fw::MakeID("VW01")));
  if (!view) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 1029");
  const fw::IDType field = fw::MakeID("Edpi");
  view->SetNumberById(field, current);
  window->SetTitle(title);
  if (RunModalDialogView(window) != fw::kOkItem) return 0;
  const std::int32_t typed = view->GetNumberById(field);
  if (typed < kMinimumExportDpi) return kMinimumExportDpi;
  if (typed > kMaximumExportDpi) return kMaximumExportDpi;
  return std::int16_t(typed);
}
