/*
 * Keeps a DialogState for each dialog window and offers the calls that create, query, change and
 * dispose of dialogs. A dialog is made as a hidden window, then gets its items and edit records,
 * and is shown last. Callers name an item by its number, counted from 1, or by its handle, which
 * FindHandle traces back to the dialog and item. Calls that change a visible text, value or
 * highlight redraw that item at once, while hiding and showing only invalidate its area. The state
 * must be dropped before its map entry is erased, since the entry does not free the handles
 * itself.
 */
#include "platform/dialogs/dialogs.h"

#include <algorithm>
#include <map>

#include "platform/dialogs/dialog_internal.h"
#include "platform/dialogs/param_text.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/failures/last_errors.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "platform/scrap/scrap.h"
#include "platform/textedit/te_system_scrap.h"
#include "platform/textedit/textedit.h"
#include "platform/windows/window_manager.h"

namespace tb {
namespace dlg {
namespace {

// A map keeps its entries in place when others come and go, so a DialogState pointer stays good
// until its own dialog is erased.
std::map<WindowPtr, DialogState>& Dialogs() {
  static std::map<WindowPtr, DialogState> dialogs;
  return dialogs;
}

// Checks both the window and the number, and gives null if either is wrong; callers rely on this
// instead of checking the range. The pointer reaches into the items vector and must not be kept
// after the items are dropped.
Item* ItemOf(DialogPtr dialog, std::int16_t n) {
  DialogState* s = StateOf(dialog);
  if (!s || n < 1 || n > static_cast<std::int16_t>(s->items.size())) return nullptr;
  return &s->items[static_cast<std::size_t>(n - 1)];
}

Rect EditTextRect(const Rect& box) { return box; }

// The port and font are set first because a new edit record takes its font settings from the
// current port.
void MakeEditRecord(DialogState& s, Item& item) {
  ScopedPort sp(GetWindowPort(s.window));
  UseDialogFont();
  const std::string text = ItemText(item);  // from the handle, before the record exists
  Rect r = EditTextRect(item.box);
  item.te = TENew(&r, &r);
  TESetText(text.data(), static_cast<std::int32_t>(text.size()), item.te);
}

}  // namespace

DialogState* StateOf(WindowPtr w) {
  // Uses find and not [], which would add an empty state for every ordinary window that is asked
  // about.
  auto it = Dialogs().find(w);
  return it == Dialogs().end() ? nullptr : &it->second;
}

// Searches the items of all dialogs, so a handle alone is enough to find its owner. Null is
// refused before the search, and the outputs are written only on success.
bool FindHandle(Handle h, DialogState** state, std::int16_t* item) {
  if (!h) return false;
  for (auto& [w, s] : Dialogs()) {
    for (std::size_t i = 0; i < s.items.size(); ++i) {
      if (s.items[i].handle == h) {
        *state = &s;
        *item = static_cast<std::int16_t>(i + 1);
        return true;
      }
    }
  }
  return false;
}

std::string ItemText(const Item& item) {
  // Once an edit record exists it holds the current text, including what the user typed; the
  // handle may be behind. The length comes from the record, limited to the size of the block.
  if (item.te) {
    CharsHandle chars = TEGetText(item.te);
    const std::int32_t length = TERecOf(item.te)->teLength;
    auto bytes = Bytes(chars);
    return std::string(reinterpret_cast<const char*>(bytes.data()),
                       std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(length)));
  }
  if (!item.handle) return {};
  auto bytes = Bytes(item.handle);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void SetItemText(Item& item, std::string_view text) {
  // The resize can fail or move the block, so the error is raised before anything is copied and
  // the bytes are looked up only afterwards. The edit record gets the text too, because ItemText
  // prefers it to the handle.
  SetHandleSize(item.handle, static_cast<std::int32_t>(text.size()));
  FailMemError();
  std::copy(text.begin(), text.end(), Bytes(item.handle).begin());
  if (item.te) TESetText(text.data(), static_cast<std::int32_t>(text.size()), item.te);
}

// Adds the dialog's state for a new window.
void DropState(DialogState& s) {
  // Frees what the items own but leaves the map entry, which the caller erases. The list is
  // emptied so that freed handles can't be reached through the state in between.
  for (Item& item : s.items) {
    if (item.te) TEDispose(item.te);
    DisposeHandle(item.handle);
  }
  s.items.clear();
}

void AttachState(DialogPtr w, std::vector<DialogItemTemplate> templates) {
  // A window disposed without DisposeDialog may have left its state behind:
  // a new window at the same address starts afresh.
  if (auto stale = Dialogs().find(w); stale != Dialogs().end()) {
    DropState(stale->second);
    Dialogs().erase(stale);
  }
  DialogState& s = Dialogs()[w];
  s.window = w;
  // Runs on every way out and does nothing on a normal return. When a failure passes through, it
  // frees the items added so far and removes the entry, so no half-built dialog stays in the map.
  ScopeExit undo([&] {
    if (std::uncaught_exceptions() == 0) return;
    for (Item& item : s.items) {
      if (item.te) TEDispose(item.te);
      DisposeHandle(item.handle);
    }
    Dialogs().erase(w);
  });
  for (auto& t : templates) {
    Item item;
    item.box = t.box;
    item.type = t.type;
    item.resourceID = t.resourceID;
    // Parameters are filled in once, as the item is made, and only in static texts; titles and
    // edit texts are kept as stored.
    const std::string text =
        (t.type & ~itemDisable) == statText ? SubstituteParams(t.text) : t.text;
    item.handle = NewHandle(static_cast<std::int32_t>(text.size()));
    FailMemError();
    std::copy(text.begin(), text.end(), Bytes(item.handle).begin());
    s.items.push_back(std::move(item));
  }
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    Item& item = s.items[i];
    if (Kind(item) != editText) continue;
    MakeEditRecord(s, item);
    // The first edit text gets the focus with all its text selected, so typing replaces it. With a
    // button, a static text and two edit texts, editField becomes 3.
    if (s.editField == 0) {
      s.editField = static_cast<std::int16_t>(i + 1);
      TESetSelect(0, 32767, item.te);
    }
  }
  // The classic default: item 1 when it is a button.
  if (!s.items.empty() && Kind(s.items[0]) == ctrlItem + btnCtrl) s.defaultItem = 1;
}

}  // namespace dlg

using dlg::DialogState;
using dlg::Item;

DialogPtr NewDialogFromItems(const Rect* bounds, const std::string& title, bool visible,
                             std::int16_t procID, WindowPtr behind, bool goAwayFlag,
                             std::int32_t refCon, std::vector<DialogItemTemplate> items) {
  if (!IsWindowManagerReady()) InitWindows();
  // The window is always created hidden, whatever the caller asked for, so that it is not drawn
  // before its items exist; ShowWindow follows at the end.
  DialogPtr w = NewCWindow(nullptr, bounds, title, false, procID, behind, goAwayFlag, refCon);
  if (!w) return nullptr;
  // If a later step fails, the window is disposed of and the failure goes on to the caller.
  OnFailure dispose([&] { DisposeWindow(w); });
  SetWindowKind(w, dialogKind);
  {
    ScopedPort sp(GetWindowPort(w));
    dlg::UseDialogFont();
  }
  dlg::AttachState(w, std::move(items));
  if (DialogState* s = dlg::StateOf(w); s && s->editField)
    TEActivate(s->items[s->editField - 1].te);
  if (visible) ShowWindow(w);
  return w;
}

// The storage pointer is ignored. The item list is only parsed, not kept, and without one the
// dialog has no items.
DialogPtr NewDialog(void*, const Rect* bounds, const std::string& title, bool visible,
                    std::int16_t procID, WindowPtr behind, bool goAwayFlag, std::int32_t refCon,
                    Handle itemList) {
  std::vector<DialogItemTemplate> items;
  if (itemList) items = ParseItemList(Bytes(itemList));
  return NewDialogFromItems(bounds, title, visible, procID, behind, goAwayFlag, refCon,
                            std::move(items));
}

DialogPtr GetNewDialog(std::int16_t dialogID, void*, WindowPtr behind) {
  // Both resources are looked up before they are loaded, since the loaders raise a failure for a
  // missing one while this call answers with null.
  if (!GetResource(kDialogResType, dialogID)) return nullptr;
  DialogTemplate t = LoadDialogTemplate(dialogID);
  if (!GetResource(kItemListResType, t.itemsID)) return nullptr;
  auto items = LoadItemList(t.itemsID);
  Rect bounds = t.bounds;
  // Two position values move the dialog and keep its size; others leave the stored bounds. On a
  // 640 by 480 screen a dialog of 300 by 120 gets left 170, and top 180 when centred or 120 in the
  // alert position, which leaves a third of the free height above it.
  if (t.position == kWindowCenterMainScreen || t.position == kWindowAlertPositionMainScreen) {
    if (!IsWindowManagerReady()) InitWindows();
    const Rect screen = GetScreenPort()->portRect;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    const int left = (screen.right - screen.left - width) / 2;
    const int top = t.position == kWindowCenterMainScreen
                        ? (screen.bottom - screen.top - height) / 2
                        : (screen.bottom - screen.top - height) / 3;
    bounds = Rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                  static_cast<std::int16_t>(top + height), static_cast<std::int16_t>(left + width)};
  }
  return NewDialogFromItems(&bounds, t.title, t.visible, t.procID, behind, t.goAway, t.refCon,
                            std::move(items));
}

// Does nothing for a window that is not a dialog, so such a window stays open.
void DisposeDialog(DialogPtr dialog) {
  DialogState* s = dlg::StateOf(dialog);
  if (!s) return;
  dlg::DropState(*s);
  dlg::Dialogs().erase(dialog);
  DisposeWindow(dialog);
}

void ShutDownDialogs() {
  for (auto& [w, s] : dlg::Dialogs()) {
    dlg::DropState(s);
    // A window may have been disposed of without its state, so it is checked before it is touched.
    // The entries are cleared after the loop, not inside it, to keep the iteration valid.
    if (IsOurWindow(w)) DisposeWindow(w);
  }
  dlg::Dialogs().clear();
}

bool IsDialog(WindowPtr w) { return dlg::StateOf(w) != nullptr; }

std::int16_t CountDITL(DialogPtr dialog) {
  DialogState* s = dlg::StateOf(dialog);
  return s ? static_cast<std::int16_t>(s->items.size()) : 0;
}

// Each output pointer may be null. For an unknown item the outputs are set to zero values, not
// left as they were.
void GetDialogItem(DialogPtr dialog, std::int16_t n, std::int16_t* type, Handle* handle,
                   Rect* box) {
  Item* item = dlg::ItemOf(dialog, n);
  if (type) *type = item ? item->type : 0;
  if (handle) *handle = item ? item->handle : Handle{};
  if (box) *box = item ? item->box : Rect{};
}

// The handle argument is ignored: an item keeps the block it was created with. Nothing is redrawn
// here.
void SetDialogItem(DialogPtr dialog, std::int16_t n, std::int16_t type, Handle, const Rect* box) {
  Item* item = dlg::ItemOf(dialog, n);
  if (!item) return;
  item->type = type;
  if (box) {
    item->box = *box;
    if (item->te) {
      TERec* te = TERecOf(item->te);
      te->destRect = *box;
      te->viewRect = *box;
      // The line breaks depend on the width of the rectangle, so they are worked out again after
      // it changes.
      TECalText(item->te);
    }
  }
}

void SetDialogItemProc(DialogPtr dialog, std::int16_t n, UserItemProc proc) {
  if (Item* item = dlg::ItemOf(dialog, n)) item->proc = std::move(proc);
}

void GetDialogItemText(Handle h, Str255& text) {
  DialogState* s = nullptr;
  std::int16_t n = 0;
  // An item's handle is read through ItemText so that typed text is included; a handle that
  // belongs to no dialog is read as plain bytes.
  if (dlg::FindHandle(h, &s, &n)) {
    text.Assign(dlg::ItemText(s->items[n - 1]));
  } else if (h) {
    auto bytes = Bytes(h);
    text.Assign(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } else {
    text.Assign("");
  }
}

void SetDialogItemText(Handle h, const Str255& text) {
  DialogState* s = nullptr;
  std::int16_t n = 0;
  if (!dlg::FindHandle(h, &s, &n)) return;
  dlg::SetItemText(s->items[n - 1], text.View());
  if (s->window->visible) DrawDialogItem(s->window, n);
}

void SelectDialogItemText(DialogPtr dialog, std::int16_t n, std::int16_t start, std::int16_t end) {
  DialogState* s = dlg::StateOf(dialog);
  Item* item = dlg::ItemOf(dialog, n);
  if (!s || !item || !item->te) return;
  ScopedPort sp(GetWindowPort(dialog));
  // The old field is deactivated while editField still names it; after the next line its number
  // would be lost and two fields could be active.
  if (s->editField && s->editField != n) TEDeactivate(s->items[s->editField - 1].te);
  s->editField = n;
  TESetSelect(start, end, item->te);
  TEActivate(item->te);
  if (dialog->visible) DrawDialogItem(dialog, n);
}

std::int16_t GetDialogKeyboardFocusItem(DialogPtr dialog) {
  DialogState* s = dlg::StateOf(dialog);
  return s ? s->editField : 0;
}

namespace {

// Runs an edit on the edit item that takes keys and draws it again.
template <class Fn>
void EditFocusedText(DialogPtr dialog, Fn&& edit) {
  DialogState* s = dlg::StateOf(dialog);
  if (!s || s->editField == 0) return;
  Item& item = s->items[static_cast<std::size_t>(s->editField - 1)];
  if (!item.te) return;
  ScopedPort sp(GetWindowPort(dialog));
  dlg::UseDialogFont();
  edit(item.te);
  if (dialog->visible) DrawDialogItem(dialog, s->editField);
}

}  // namespace

// Cut and copy reach the system clipboard at once, and paste takes what
// another program put there: a dialog runs without the application's
// scrap exchange around it.
void DialogCut(DialogPtr dialog) {
  EditFocusedText(dialog, [](TEHandle te) {
    // TECut fills TextEdit's own scrap, so the copy to the system has to come after it.
    TECut(te);
    TEScrapToSystem();
  });
}

void DialogCopy(DialogPtr dialog) {
  EditFocusedText(dialog, [](TEHandle te) {
    TECopy(te);
    TEScrapToSystem();
  });
}

void DialogPaste(DialogPtr dialog) {
  EditFocusedText(dialog, [](TEHandle te) {
    // The system's text must be fetched first, or TEPaste would insert what TextEdit's scrap held
    // before.
    TEScrapFromSystem();
    TEPaste(te);
  });
}

void DialogDelete(DialogPtr dialog) {
  EditFocusedText(dialog, [](TEHandle te) { TEDelete(te); });
}

void HideDialogItem(DialogPtr dialog, std::int16_t n) {
  Item* item = dlg::ItemOf(dialog, n);
  if (!item || item->hidden) return;
  // A hidden item is skipped by drawing and by FindDialogItem, but keeps its number, text and
  // value.
  item->hidden = true;
  ScopedPort sp(GetWindowPort(dialog));
  Rect r = item->box;
  // Goes 4 pixels beyond the box to take in the frame of an edit field, which lies 3 pixels
  // outside it.
  InsetRect(&r, -4, -4);
  InvalRect(&r);
}

void ShowDialogItem(DialogPtr dialog, std::int16_t n) {
  Item* item = dlg::ItemOf(dialog, n);
  if (!item || !item->hidden) return;
  item->hidden = false;
  ScopedPort sp(GetWindowPort(dialog));
  Rect r = item->box;
  InsetRect(&r, -4, -4);
  InvalRect(&r);
}

std::int16_t FindDialogItem(DialogPtr dialog, Point local) {
  DialogState* s = dlg::StateOf(dialog);
  if (!s) return 0;
  // Where items overlap, the one with the lowest number wins. Disabled items are found as well, so
  // a caller that must ignore them has to test the type for itemDisable. 0 means no item.
  for (std::size_t i = 0; i < s->items.size(); ++i) {
    const Item& item = s->items[i];
    if (!item.hidden && PtInRect(local, &item.box)) return static_cast<std::int16_t>(i + 1);
  }
  return 0;
}

// The number is stored as given, without a range check or a redraw; the button's frame changes
// when it is next drawn.
void SetDialogDefaultItem(DialogPtr dialog, std::int16_t n) {
  if (DialogState* s = dlg::StateOf(dialog)) s->defaultItem = n;
}
void SetDialogCancelItem(DialogPtr dialog, std::int16_t n) {
  if (DialogState* s = dlg::StateOf(dialog)) s->cancelItem = n;
}
std::int16_t GetDialogDefaultItem(DialogPtr dialog) {
  DialogState* s = dlg::StateOf(dialog);
  return s ? s->defaultItem : 0;
}
std::int16_t GetDialogCancelItem(DialogPtr dialog) {
  DialogState* s = dlg::StateOf(dialog);
  return s ? s->cancelItem : 0;
}

// A control's handle is simply its item's handle, so the value is found through the item; an
// unknown handle gives 0.
std::int16_t GetControlValue(ControlHandle control) {
  DialogState* s = nullptr;
  std::int16_t n = 0;
  return dlg::FindHandle(control, &s, &n) ? s->items[n - 1].value : 0;
}

void SetControlValue(ControlHandle control, std::int16_t value) {
  DialogState* s = nullptr;
  std::int16_t n = 0;
  if (!dlg::FindHandle(control, &s, &n)) return;
  SetDialogItemValue(s->window, n, value);
}

void HiliteControl(ControlHandle control, std::int16_t hilite) {
  DialogState* s = nullptr;
  std::int16_t n = 0;
  if (!dlg::FindHandle(control, &s, &n)) return;
  // Only 255 makes the item look inactive; drawing treats other values as active.
  s->items[n - 1].hilite = hilite;
  if (s->window->visible) DrawDialogItem(s->window, n);
}

std::int16_t GetDialogItemValue(DialogPtr dialog, std::int16_t n) {
  Item* item = dlg::ItemOf(dialog, n);
  return item ? item->value : 0;
}

void SetDialogItemValue(DialogPtr dialog, std::int16_t n, std::int16_t value) {
  Item* item = dlg::ItemOf(dialog, n);
  // An unchanged value returns early, which saves a needless redraw.
  if (!item || item->value == value) return;
  item->value = value;
  if (dialog->visible) DrawDialogItem(dialog, n);
}

// Only stores the icon; it appears when DrawDialog next paints the whole dialog. A negative value
// takes it away.
void SetDialogAlertIcon(DialogPtr dialog, std::int16_t icon) {
  if (DialogState* s = dlg::StateOf(dialog)) s->icon = icon;
}

}  // namespace tb
