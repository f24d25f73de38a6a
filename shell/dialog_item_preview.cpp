#include "shell/dialog_item_preview.h"

#include "platform/dialogs/file_dialog.h"
#include "platform/win32/windows_api.h"

DialogItemPort CreateDialogItemPort(w32::HWND window, std::int16_t item) {
  DialogItemPort port;
  if (!window) return port;
  port.native = item != 0 ? w32::GetDlgItem(window, item) : window;
  port.item = port.native ? item : 0;
  return port;
}

void DisposeDialogItemPort(DialogItemPort& port) { port = DialogItemPort{}; }

void DrawPictureInDialogItem(w32::HWND window, tb::PicHandle picture, const tb::Rect* rect,
                             std::int16_t item) {
  (void)rect;  // the item's frame is the rectangle the picture fills
  DialogItemPort port = CreateDialogItemPort(window, item);
  if (!port.native) return;
  // The running file dialog draws its item frames: the picture goes into
  // the frame of the item's number and the frames are drawn again.
  tb::SetFileDialogExtraPicture(port.item, picture);
  tb::RedrawFileDialogExtras();
  DisposeDialogItemPort(port);
}
