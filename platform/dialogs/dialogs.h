// The Dialog Manager: dialog windows with numbered items (buttons, check
// boxes, radio buttons, static and edit texts, icons, pictures and user items
// drawn by the program), built from 'DLOG'/'DITL' resources or from an item
// list, and run modally by ModalDialog.
//
// A dialog is a window of the modal layer (DialogPtr is its WindowPtr). Item
// numbers start at 1. Static texts take the ParamText parameters when the
// dialog is made. Each text item and control has a handle (GetDialogItem):
// the text or title bytes, which GetDialogItemText/SetDialogItemText and the
// control calls take.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/dialog_resources.h"
#include "platform/events/events.h"
#include "platform/text/pstring.h"
#include "platform/windows/window_record.h"

namespace tb {

using ControlHandle = Handle;
// Draws user item `item` of the dialog (the dialog's port is current).
using UserItemProc = std::function<void(DialogPtr dialog, std::int16_t item)>;
// Sees each event first; answers true when it handled it. With true and
// *itemHit > 0, ModalDialog returns that item.
using ModalFilterProc =
    std::function<bool(DialogPtr dialog, EventRecord* event, std::int16_t* itemHit)>;

// Creation. The item list handle holds a 'DITL' payload; it is read, not kept.
DialogPtr NewDialog(void* storage, const Rect* bounds, const std::string& title, bool visible,
                    std::int16_t procID, WindowPtr behind, bool goAwayFlag, std::int32_t refCon,
                    Handle itemList);
inline DialogPtr NewColorDialog(void* storage, const Rect* bounds, const std::string& title,
                                bool visible, std::int16_t procID, WindowPtr behind,
                                bool goAwayFlag, std::int32_t refCon, Handle itemList) {
  return NewDialog(storage, bounds, title, visible, procID, behind, goAwayFlag, refCon, itemList);
}
// From an item list already parsed.
DialogPtr NewDialogFromItems(const Rect* bounds, const std::string& title, bool visible,
                             std::int16_t procID, WindowPtr behind, bool goAwayFlag,
                             std::int32_t refCon, std::vector<DialogItemTemplate> items);
// From 'DLOG' dialogID and its 'DITL'. A missing resource answers null and
// leaves ResError at -192; a damaged one raises.
DialogPtr GetNewDialog(std::int16_t dialogID, void* storage, WindowPtr behind);
void DisposeDialog(DialogPtr dialog);
inline void CloseDialog(DialogPtr dialog) { DisposeDialog(dialog); }
bool IsDialog(WindowPtr w);
// Disposes every dialog (before ShutDownWindows, for a new test).
void ShutDownDialogs();

// Items.
std::int16_t CountDITL(DialogPtr dialog);
void GetDialogItem(DialogPtr dialog, std::int16_t item, std::int16_t* type, Handle* handle,
                   Rect* box);
// Changes an item's type and box; a handle other than the item's own is
// ignored (an item keeps its text block).
void SetDialogItem(DialogPtr dialog, std::int16_t item, std::int16_t type, Handle handle,
                   const Rect* box);
// Installs the drawing procedure of a user item.
void SetDialogItemProc(DialogPtr dialog, std::int16_t item, UserItemProc proc);
void GetDialogItemText(Handle item, Str255& text);
void SetDialogItemText(Handle item, const Str255& text);
// Makes the edit item the one that takes keys and selects the range.
void SelectDialogItemText(DialogPtr dialog, std::int16_t item, std::int16_t start,
                          std::int16_t end);
// The edit item that takes keys (0: none).
std::int16_t GetDialogKeyboardFocusItem(DialogPtr dialog);
// Cut, copy, paste and clear in the edit item that takes keys; cut and copy
// put the text on the scrap, paste takes it from there. Nothing happens
// without such an item.
void DialogCut(DialogPtr dialog);
void DialogCopy(DialogPtr dialog);
void DialogPaste(DialogPtr dialog);
void DialogDelete(DialogPtr dialog);
void HideDialogItem(DialogPtr dialog, std::int16_t item);
void ShowDialogItem(DialogPtr dialog, std::int16_t item);
// The item at a point local to the dialog (hidden items do not count); 0 none.
std::int16_t FindDialogItem(DialogPtr dialog, Point local);

// Return and Enter press the default item, Escape and Command-period the
// cancel item (0: none). In the edit item that takes keys, Command-A selects
// all of its text and Command-X, -C and -V cut, copy and paste; the other
// Command keys type nothing. In a dialog without an enabled button, Escape ends
// ModalDialog with kCancelItemNumber. The default button is drawn with a heavy frame.
inline constexpr std::int16_t kCancelItemNumber = 2;  // the usual cancel item
void SetDialogDefaultItem(DialogPtr dialog, std::int16_t item);
void SetDialogCancelItem(DialogPtr dialog, std::int16_t item);
std::int16_t GetDialogDefaultItem(DialogPtr dialog);
std::int16_t GetDialogCancelItem(DialogPtr dialog);

// Controls of the dialog items (buttons, check boxes, radio buttons).
std::int16_t GetControlValue(ControlHandle control);
void SetControlValue(ControlHandle control, std::int16_t value);
// 0 active, 255 inactive (dimmed, takes no clicks).
void HiliteControl(ControlHandle control, std::int16_t hilite);
// The item number's control value, for callers that keep no handles.
std::int16_t GetDialogItemValue(DialogPtr dialog, std::int16_t item);
void SetDialogItemValue(DialogPtr dialog, std::int16_t item, std::int16_t value);

// Drawing: the whole dialog, or one item.
void DrawDialog(DialogPtr dialog);
void DrawDialogItem(DialogPtr dialog, std::int16_t item);
// An icon drawn at the dialog's top-left corner (alerts): kStopIcon, kNoteIcon,
// kCautionIcon, or -1 for none.
void SetDialogAlertIcon(DialogPtr dialog, std::int16_t icon);
inline constexpr std::int16_t kStopIcon = 0;
inline constexpr std::int16_t kNoteIcon = 1;
inline constexpr std::int16_t kCautionIcon = 2;

// Runs the front dialog until an enabled item is hit and answers its number.
// Clicks in other windows beep. Update events of other windows go to the
// handler set with SetModalUpdateHandler (else their regions are validated).
void ModalDialog(const ModalFilterProc& filter, std::int16_t* itemHit);
void SetModalUpdateHandler(std::function<void(const EventRecord&)> handler);
// Called on each turn of a modal loop that found no event (tests drive the
// dialog from here; the caret blinks meanwhile).
void SetModalIdleHook(std::function<void()> hook);
// Runs the idle hook; the modal loops of this layer call it.
void RunModalIdle();

}  // namespace tb
