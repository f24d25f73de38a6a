#include "platform/dialogs/alerts.h"

#include "platform/win32/platform_layer.h"

#include "platform/dialogs/dialog_internal.h"
#include "platform/dialogs/modal_suppression.h"
#include "platform/dialogs/param_text.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/failures/last_errors.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/sound.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"

namespace tb {
namespace {

Rect PlaceAlert(const AlertTemplate& t) {
  if (t.position == 0) return t.bounds;
  const Rect screen = GetScreenPort()->portRect;
  const int width = t.bounds.right - t.bounds.left;
  const int height = t.bounds.bottom - t.bounds.top;
  const int left = (screen.right - screen.left - width) / 2;
  const int top = t.position == kWindowCenterMainScreen ? (screen.bottom - screen.top - height) / 2
                                                        : (screen.bottom - screen.top - height) / 3;
  return Rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
              static_cast<std::int16_t>(top + height), static_cast<std::int16_t>(left + width)};
}

std::int16_t RunAlert(std::int16_t alertID, std::int16_t icon, const ModalFilterProc& filter) {
  // The parameters serve this alert only, whatever happens to it.
  ScopeExit clearParams([] { ClearParamText(); });
  if (!GetResource(kAlertResType, alertID)) return -1;
  const AlertTemplate t = LoadAlertTemplate(alertID);
  if (!GetResource(kItemListResType, t.itemsID)) return -1;
  auto items = LoadItemList(t.itemsID);
  const AlertStage stage = AlertFirstStage(t.stages);
  for (int i = 0; i < stage.beeps; ++i) SysBeep(30);
  if (!stage.drawn) return -1;

  if (!IsWindowManagerReady()) InitWindows();
  const Rect bounds = PlaceAlert(t);
  ModalSuppressionScope suppress;
  // The alert takes the native modal style.
  w32::UseModalWindowStyle();
  DialogPtr d =
      NewDialogFromItems(&bounds, "", false, dBoxProc, kInFront, false, 0, std::move(items));
  if (!d) return -1;
  ScopeExit dispose([d] { DisposeDialog(d); });
  SetDialogAlertIcon(d, icon);
  auto isButton = [d](std::int16_t n) {
    std::int16_t type = 0;
    GetDialogItem(d, n, &type, nullptr, nullptr);
    return n <= CountDITL(d) && (type & ~itemDisable) == ctrlItem + btnCtrl;
  };
  SetDialogDefaultItem(d, isButton(stage.defaultItem) ? stage.defaultItem : 0);
  SetDialogCancelItem(d, isButton(stage.cancelItem) ? stage.cancelItem : 0);
  ShowWindow(d);
  SelectWindow(d);
  DrawDialog(d);
  ValidWindowRect(d, &d->port.portRect);
  PresentScreen();
  std::int16_t hit = 0;
  ModalDialog(filter, &hit);
  return hit;
}

}  // namespace

AlertStage AlertFirstStage(std::uint16_t stages) {
  const int nibble = stages & 0xF;
  AlertStage s;
  s.defaultItem = (nibble & 8) ? 2 : 1;
  s.cancelItem = (nibble & 8) ? 1 : 2;
  s.drawn = (nibble & 4) != 0;
  s.beeps = nibble & 3;
  return s;
}

std::int16_t Alert(std::int16_t alertID, const ModalFilterProc& filter) {
  return RunAlert(alertID, -1, filter);
}
std::int16_t StopAlert(std::int16_t alertID, const ModalFilterProc& filter) {
  return RunAlert(alertID, kStopIcon, filter);
}
std::int16_t NoteAlert(std::int16_t alertID, const ModalFilterProc& filter) {
  return RunAlert(alertID, kNoteIcon, filter);
}
std::int16_t CautionAlert(std::int16_t alertID, const ModalFilterProc& filter) {
  return RunAlert(alertID, kCautionIcon, filter);
}

}  // namespace tb
