#include <algorithm>

#include "platform/dialogs/dialog_internal.h"
#include "platform/host/keys.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/sound.h"
#include "platform/textedit/textedit.h"
#include "platform/windows/window_manager.h"

namespace tb {
namespace {

struct ModalHooks {
  std::function<void(const EventRecord&)> update;
  std::function<void()> idle;
};

ModalHooks& Hooks() {
  static ModalHooks hooks;
  return hooks;
}

// The front-most visible dialog.
dlg::DialogState* FrontDialog() {
  for (WindowPtr w : WindowsFrontToBack()) {
    if (!w->visible) continue;
    if (dlg::DialogState* s = dlg::StateOf(w)) return s;
  }
  return nullptr;
}

bool ItemEnabled(const dlg::Item& item) {
  return !item.hidden && !(item.type & itemDisable) && item.hilite != 255;
}

// Tracks a press on a control: the button looks pressed while the pointer is
// over it; true when released inside.
bool TrackItem(dlg::DialogState& s, std::int16_t n) {
  dlg::Item& item = s.items[static_cast<std::size_t>(n - 1)];
  const bool button = dlg::Kind(item) == ctrlItem + btnCtrl;
  bool inside = true;
  bool shown = false;
  ScopedPort sp(GetWindowPort(s.window));
  auto show = [&](bool pressed) {
    if (!button || shown == pressed) return;
    shown = pressed;
    dlg::UseDialogFont();
    dlg::DrawButtonFace(item.box, dlg::ItemText(item), pressed, n == s.defaultItem, true);
    PresentScreen();
  };
  show(true);
  while (WaitMouseUp()) {
    Point p;
    GetMouse(&p);
    inside = PtInRect(p, &item.box);
    show(inside);
  }
  Point p;
  GetMouse(&p);
  inside = PtInRect(p, &item.box);
  if (shown) dlg::DrawItem(s, n);
  return inside;
}

// A press in the dialog's content; answers the item hit or 0.
std::int16_t ContentClick(dlg::DialogState& s, const EventRecord& ev) {
  ScopedPort sp(GetWindowPort(s.window));
  Point local = ev.where;
  GlobalToLocal(&local);
  const std::int16_t n = FindDialogItem(s.window, local);
  if (n == 0) return 0;
  dlg::Item& item = s.items[static_cast<std::size_t>(n - 1)];
  if (dlg::Kind(item) == editText && item.te) {
    if (s.editField != n) {
      if (s.editField) TEDeactivate(s.items[s.editField - 1].te);
      s.editField = n;
      TEActivate(item.te);
    }
    dlg::UseDialogFont();
    TEClick(local, (ev.modifiers & shiftKey) != 0, item.te);
    return ItemEnabled(item) ? n : 0;
  }
  if (!ItemEnabled(item)) return 0;
  if (dlg::IsControl(item)) return TrackItem(s, n) ? n : 0;
  return n;
}

std::int16_t KeyPress(dlg::DialogState& s, const EventRecord& ev) {
  const auto ch = static_cast<std::uint8_t>(ev.message & charCodeMask);
  const auto enabledButton = [&](std::int16_t n) {
    return n >= 1 && n <= static_cast<std::int16_t>(s.items.size()) &&
           ItemEnabled(s.items[static_cast<std::size_t>(n - 1)]);
  };
  if (ch == '\r' || ch == 3) {
    if (enabledButton(s.defaultItem)) {
      dlg::FlashButton(s, s.defaultItem);
      return s.defaultItem;
    }
    return 0;
  }
  if (ch == 27 || ((ev.modifiers & cmdKey) && ch == '.')) {
    if (enabledButton(s.cancelItem)) {
      dlg::FlashButton(s, s.cancelItem);
      return s.cancelItem;
    }
    // A dialog without any button the user could press (a damaged item
    // list) would never close: Escape closes it, answering cancel.
    const bool anyButton = std::any_of(s.items.begin(), s.items.end(), [](const dlg::Item& item) {
      return dlg::Kind(item) == ctrlItem + btnCtrl && ItemEnabled(item) && !item.hidden;
    });
    if (!anyButton) return kCancelItemNumber;
    return 0;
  }
  if (ch == '\t') {
    // The next edit text, round the list.
    const int count = static_cast<int>(s.items.size());
    for (int step = 1; step <= count; ++step) {
      const int n = (s.editField - 1 + step) % count + 1;
      const dlg::Item& item = s.items[static_cast<std::size_t>(n - 1)];
      if (dlg::Kind(item) == editText && !item.hidden) {
        SelectDialogItemText(s.window, static_cast<std::int16_t>(n), 0, 32767);
        break;
      }
    }
    return 0;
  }
  const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
  if (s.editField && (ev.modifiers & cmdKey) && letter) {
    // The edit keys of the text field; a Command key never types its letter.
    const dlg::Item& item = s.items[static_cast<std::size_t>(s.editField - 1)];
    switch (ch | 0x20) {
      case 'a':
        SelectDialogItemText(s.window, s.editField, 0, 32767);
        return 0;
      case 'c':
        DialogCopy(s.window);
        return 0;
      case 'x':
        DialogCut(s.window);
        return ItemEnabled(item) ? s.editField : 0;
      case 'v':
        DialogPaste(s.window);
        return ItemEnabled(item) ? s.editField : 0;
      default:
        return 0;
    }
  }
  if (s.editField) {
    dlg::Item& item = s.items[static_cast<std::size_t>(s.editField - 1)];
    ScopedPort sp(GetWindowPort(s.window));
    dlg::UseDialogFont();
    TEKey(ch, item.te);
    DrawDialogItem(s.window, s.editField);
    return ItemEnabled(item) ? s.editField : 0;
  }
  return 0;
}

}  // namespace

void SetModalUpdateHandler(std::function<void(const EventRecord&)> handler) {
  Hooks().update = std::move(handler);
}

void SetModalIdleHook(std::function<void()> hook) { Hooks().idle = std::move(hook); }

void RunModalIdle() {
  if (Hooks().idle) Hooks().idle();
}

void ModalDialog(const ModalFilterProc& filter, std::int16_t* itemHit) {
  std::int16_t hit = 0;
  while (hit == 0) {
    dlg::DialogState* s = FrontDialog();
    if (!s) break;  // nothing to run: answer 0 rather than wait for ever
    EventRecord ev;
    if (!WaitNextEvent(everyEvent, &ev, 1)) ev.what = nullEvent;
    if (SessionEnding()) {
      // The session ends: the dialog is cancelled, nobody can answer it.
      hit = s->cancelItem > 0 ? s->cancelItem : (s->defaultItem > 0 ? s->defaultItem : 1);
      break;
    }
    std::int16_t filtered = 0;
    if (filter && filter(s->window, &ev, &filtered)) {
      hit = filtered;
      continue;
    }
    switch (ev.what) {
      case nullEvent:
        if (s->editField) {
          ScopedPort sp(GetWindowPort(s->window));
          TEIdle(s->items[s->editField - 1].te);
        }
        RunModalIdle();
        break;
      case updateEvt: {
        WindowPtr w = WindowFromId(ev.message);
        if (dlg::DialogState* target = dlg::StateOf(w)) {
          BeginUpdate(w);
          DrawDialog(w);
          EndUpdate(w);
          (void)target;
        } else if (Hooks().update) {
          Hooks().update(ev);
        } else if (w) {
          BeginUpdate(w);
          EndUpdate(w);
        }
        break;
      }
      case activateEvt: {
        WindowPtr w = WindowFromId(ev.message);
        dlg::DialogState* target = dlg::StateOf(w);
        if (target && target->editField) {
          ScopedPort sp(GetWindowPort(w));
          TEHandle te = target->items[target->editField - 1].te;
          if (ev.modifiers & activeFlag)
            TEActivate(te);
          else
            TEDeactivate(te);
        }
        break;
      }
      case mouseDown: {
        WindowPtr w = nullptr;
        const std::int16_t part = FindWindow(ev.where, &w);
        if (w == s->window && part == inContent) {
          hit = ContentClick(*s, ev);
        } else if (w == s->window && part == inDrag) {
          DragWindow(w, ev.where, nullptr);
        } else {
          SysBeep(1);
        }
        break;
      }
      case keyDown:
      case autoKey:
        hit = KeyPress(*s, ev);
        break;
      default:
        break;
    }
  }
  if (itemHit) *itemHit = hit;
}

}  // namespace tb
