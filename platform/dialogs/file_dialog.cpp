#include "platform/dialogs/file_dialog.h"

#include <algorithm>
#include <utility>

#include "platform/dialogs/dialog_internal.h"
#include "platform/dialogs/modal_suppression.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/sound.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/text/mac_roman.h"
#include "platform/textedit/textedit.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"

namespace tb {
namespace {

// The dialog that runs now (dialogs may nest: a hook may open another).
DialogPtr current_ = nullptr;
// The pictures shown inside extra frames, by the frame's id.
struct ExtraPicture {
  std::int16_t id = 0;
  PicHandle picture{};
};
std::vector<ExtraPicture> extraPictures_;
// The check a save makes of its file before the replace question.
SaveTargetCheck saveTargetCheck_;
class FileDialog;
FileDialog* currentObject_ = nullptr;

constexpr int kRowHeight = 16;
constexpr int kWidth = 440;
constexpr int kPreviewWidth = 130;
constexpr int kStandardHeight = 288;

DialogItemTemplate MakeItem(std::int16_t type, Rect box, std::string text = {}) {
  DialogItemTemplate t;
  t.type = type;
  t.box = box;
  t.text = std::move(text);
  return t;
}

void Fore(std::uint32_t c) {
  RGBColor rgb = theme::ToRGB(c);
  RGBForeColor(&rgb);
}

class FileDialog {
 public:
  explicit FileDialog(const FileDialogOptions& o)
      : options_(o), model_(o.mode, o.filters, o.filterIndex, o.folder, o.fileName) {
    model_.SetDefaultExtension(o.defaultExtension);
    if (o.hide) model_.SetHideFilter(o.hide);
  }

  FileDialogResult Run() {
    ModalSuppressionScope suppress;
    if (!IsWindowManagerReady()) InitWindows();
    const int width = kWidth + (options_.drawPreview ? kPreviewWidth : 0);
    const int height = kStandardHeight + ExtrasHeight();
    const Rect screen = GetScreenPort()->portRect;
    const int left = (screen.right - width) / 2;
    const int top = std::max(40, (screen.bottom - height) / 3);
    const Rect bounds{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                      static_cast<std::int16_t>(top + height),
                      static_cast<std::int16_t>(left + width)};
    std::string title = options_.title;
    if (title.empty()) title = options_.mode == FileDialogModel::Mode::kSave ? "Save As" : "Open";
    dialog_ = NewDialogFromItems(&bounds, Utf8ToMacRoman(title), false, movableDBoxProc, kInFront,
                                 false, 0, Items());
    DialogPtr outer = current_;
    FileDialog* outerObject = currentObject_;
    current_ = dialog_;
    currentObject_ = this;
    ScopeExit dispose([this, outer, outerObject] {
      current_ = outer;
      currentObject_ = outerObject;
      DisposeDialog(dialog_);
    });
    SyncExtras();
    SetDialogDefaultItem(dialog_, kFileDialogOk);
    SetDialogCancelItem(dialog_, kFileDialogCancel);
    SetDialogItemProc(dialog_, kFileDialogFolder,
                      [this](DialogPtr, std::int16_t) { DrawFolder(); });
    SetDialogItemProc(dialog_, kFileDialogList, [this](DialogPtr, std::int16_t) { DrawList(); });
    SetDialogItemProc(dialog_, kFileDialogKind, [this](DialogPtr, std::int16_t) { DrawKind(); });
    if (options_.drawPreview) {
      SetDialogItemProc(dialog_, kFileDialogPreview, [this](DialogPtr, std::int16_t) {
        Rect box = ItemBox(kFileDialogPreview);
        options_.drawPreview(box, model_);
      });
    }
    if (options_.extras) {
      for (std::size_t i = 0; i < extraItem_.size(); ++i) {
        if (!IsFrameKind((*options_.extras)[i].kind)) continue;
        SetDialogItemProc(dialog_, extraItem_[i],
                          [this](DialogPtr, std::int16_t n) { DrawExtraFrame(n); });
      }
    }
    SetNameField(model_.name());
    ShowWindow(dialog_);
    SelectWindow(dialog_);
    Redraw();
    Notify(FileDialogNote::kInitDone);

    FileDialogResult result;
    for (;;) {
      std::int16_t hit = 0;
      ModalDialog(
          [this](DialogPtr, EventRecord* ev, std::int16_t* item) { return Filter(ev, item); },
          &hit);
      if (hit == kFileDialogCancel || hit == 0) break;
      if (firstExtra_ > 0 && hit >= firstExtra_) {
        ExtraHit(hit);
        continue;
      }
      if (hit == kFileDialogOk && TryAccept()) {
        result.ok = true;
        result.path = model_.result();
        result.filterIndex = model_.filterIndex();
        break;
      }
    }
    return result;
  }

  // Sets the extra items' value and activity from the caller's state, and
  // draws them.
  void SyncExtras() {
    if (!options_.extras || firstExtra_ == 0) return;
    dlg::DialogState* st = dlg::StateOf(dialog_);
    if (!st) return;
    for (std::size_t i = 0; i < options_.extras->size() && i < extraItem_.size(); ++i) {
      const FileDialogExtra& e = (*options_.extras)[i];
      const auto n = static_cast<std::size_t>(extraItem_[i]);
      if (n < 1 || n > st->items.size()) continue;
      dlg::Item& item = st->items[n - 1];
      item.value = e.checked ? 1 : 0;
      item.hilite = e.enabled ? 0 : 255;
    }
    ScopedPort sp(GetWindowPort(dialog_));
    // Frames first, so that the controls inside them stay on top.
    for (std::size_t pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < extraItem_.size(); ++i) {
        if (IsFrameKind((*options_.extras)[i].kind) == (pass == 0)) {
          DrawDialogItem(dialog_, extraItem_[i]);
        }
      }
    }
    PresentScreen();
  }

 private:
  int ExtrasHeight() const {
    if (!options_.extras || options_.extras->empty()) return 0;
    int bottom = 0;
    for (const FileDialogExtra& e : *options_.extras) bottom = std::max<int>(bottom, e.box.bottom);
    return bottom + 8;
  }

  static bool IsFrameKind(FileDialogExtra::Kind kind) {
    return kind == FileDialogExtra::Kind::kGroupBox || kind == FileDialogExtra::Kind::kFrame;
  }

  // The extra control an item stands for, or -1.
  int ExtraIndex(std::int16_t item) const {
    for (std::size_t i = 0; i < extraItem_.size(); ++i) {
      if (extraItem_[i] == item) return static_cast<int>(i);
    }
    return -1;
  }

  // A click on an extra item: a radio is checked and its group cleared.
  void ExtraHit(std::int16_t hit) {
    const int index = ExtraIndex(hit);
    if (!options_.extras || index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    FileDialogExtra& e = (*options_.extras)[i];
    if (!e.enabled) return;
    if (e.kind == FileDialogExtra::Kind::kRadio) {
      for (FileDialogExtra& other : *options_.extras) {
        if (other.kind == FileDialogExtra::Kind::kRadio) other.checked = &other == &e;
      }
      SyncExtras();
    }
    const std::int16_t id = e.id;
    if (options_.extraClicked) options_.extraClicked(id);
  }

  // The frame's picture, scaled into it in proportion and centred, on
  // white; a frame without one is left empty.
  static void DrawExtraPicture(std::int16_t id, const Rect& frame) {
    Rect inner = frame;
    InsetRect(&inner, 1, 1);
    if (inner.bottom <= inner.top || inner.right <= inner.left) return;
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&white);
    PaintRect(&inner);
    Fore(0x000000);
    for (const ExtraPicture& p : extraPictures_) {
      if (p.id != id || !p.picture) continue;
      const Rect pf = GetPictureFrame(p.picture);
      const double w = pf.right - pf.left, h = pf.bottom - pf.top;
      if (w <= 0 || h <= 0) return;
      const double k = std::min((inner.right - inner.left) / w, (inner.bottom - inner.top) / h);
      const auto dw = static_cast<std::int16_t>(w * k), dh = static_cast<std::int16_t>(h * k);
      const auto left = static_cast<std::int16_t>(inner.left + (inner.right - inner.left - dw) / 2);
      const auto top = static_cast<std::int16_t>(inner.top + (inner.bottom - inner.top - dh) / 2);
      const Rect place{top, left, static_cast<std::int16_t>(top + dh),
                       static_cast<std::int16_t>(left + dw)};
      DrawPicture(p.picture, &place);
      return;
    }
  }

  // A group box or frame of the extras.
  void DrawExtraFrame(std::int16_t n) {
    const int index = ExtraIndex(n);
    if (!options_.extras || index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    const FileDialogExtra& e = (*options_.extras)[i];
    Rect box = ItemBox(n);
    if (e.kind == FileDialogExtra::Kind::kFrame) {
      Fore(theme::kDarkShadow);
      FrameRect(&box);
      DrawExtraPicture(e.id, box);
      return;
    }
    Rect line = box;
    line.top = static_cast<std::int16_t>(box.top + 7);
    Fore(theme::kShadow);
    FrameRect(&line);
    const std::string title = dlg::ShownTitle(e.text);
    dlg::UseDialogFont();
    const int w = TextWidth(title.data(), 0, static_cast<std::int16_t>(title.size()));
    Rect label{box.top, static_cast<std::int16_t>(box.left + 8),
               static_cast<std::int16_t>(box.top + 15),
               static_cast<std::int16_t>(std::min<int>(box.left + 14 + w, box.right - 4))};
    Fore(theme::kFace);
    PaintRect(&label);
    label.left = static_cast<std::int16_t>(label.left + 3);
    dlg::DrawTextLine(label, title, e.enabled);
  }

  std::vector<DialogItemTemplate> Items() {
    std::vector<DialogItemTemplate> items;
    items.push_back(MakeItem(ctrlItem + btnCtrl, Rect{230, 350, 252, 430},
                             options_.mode == FileDialogModel::Mode::kSave ? "&Save" : "&Open"));
    items.push_back(MakeItem(ctrlItem + btnCtrl, Rect{258, 350, 280, 430}, "Cancel"));
    items.push_back(MakeItem(userItem + itemDisable, Rect{28, 10, 46, 430}));
    items.push_back(MakeItem(userItem, Rect{52, 10, 218, 430}));
    items.push_back(MakeItem(editText, Rect{234, 100, 248, 336}));
    items.push_back(MakeItem(userItem, Rect{258, 97, 280, 339}));
    items.push_back(MakeItem(statText + itemDisable, Rect{233, 10, 249, 96}, "File name:"));
    items.push_back(MakeItem(statText + itemDisable, Rect{261, 10, 277, 96}, "Files of type:"));
    items.push_back(
        MakeItem(statText + itemDisable, Rect{6, 10, 24, 430}, Utf8ToMacRoman(options_.prompt)));
    if (options_.drawPreview) {
      items.push_back(MakeItem(userItem + itemDisable, Rect{52, 440, 218, 560}));
    }
    if (options_.extras && !options_.extras->empty()) {
      firstExtra_ = static_cast<std::int16_t>(items.size() + 1);
      extraItem_.assign(options_.extras->size(), 0);
      // Controls come before the frames around them, so that a click finds
      // the control.
      for (std::size_t pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < options_.extras->size(); ++i) {
          const FileDialogExtra& e = (*options_.extras)[i];
          if (IsFrameKind(e.kind) != (pass == 1)) continue;
          Rect box = e.box;
          OffsetRect(&box, 10, kStandardHeight);
          extraItem_[i] = static_cast<std::int16_t>(items.size() + 1);
          switch (e.kind) {
            case FileDialogExtra::Kind::kRadio:
              items.push_back(MakeItem(ctrlItem + radCtrl, box, dlg::ShownTitle(e.text)));
              break;
            case FileDialogExtra::Kind::kText:
              items.push_back(MakeItem(statText + itemDisable, box, dlg::ShownTitle(e.text)));
              break;
            case FileDialogExtra::Kind::kGroupBox:
            case FileDialogExtra::Kind::kFrame:
              items.push_back(MakeItem(userItem + itemDisable, box));
              break;
          }
        }
      }
    }
    return items;
  }

  Rect ItemBox(std::int16_t n) const {
    std::int16_t type = 0;
    Handle h;
    Rect box;
    GetDialogItem(dialog_, n, &type, &h, &box);
    return box;
  }

  int VisibleRows() const {
    const Rect box = ItemBox(kFileDialogList);
    return (box.bottom - box.top - 4) / kRowHeight;
  }

  void Notify(FileDialogNote note) {
    if (options_.notify) options_.notify(note, model_);
  }

  void Redraw() {
    ScopedPort sp(GetWindowPort(dialog_));
    DrawDialog(dialog_);
    ValidWindowRect(dialog_, &dialog_->port.portRect);
    PresentScreen();
  }
  void RedrawItem(std::int16_t n) {
    DrawDialogItem(dialog_, n);
    PresentScreen();
  }

  std::string NameField() const {
    std::int16_t type = 0;
    Handle h;
    Rect box;
    GetDialogItem(dialog_, kFileDialogName, &type, &h, &box);
    Str255 text;
    GetDialogItemText(h, text);
    return MacRomanToUtf8(text.View());
  }
  void SetNameField(const std::string& utf8) {
    std::int16_t type = 0;
    Handle h;
    Rect box;
    GetDialogItem(dialog_, kFileDialogName, &type, &h, &box);
    SetDialogItemText(h, Str255(Utf8ToMacRoman(utf8)));
    SelectDialogItemText(dialog_, kFileDialogName, 0, 32767);
  }

  void DrawFolder() {
    Rect box = ItemBox(kFileDialogFolder);
    Fore(theme::kWindow);
    PaintRect(&box);
    dlg::DrawBevel(box, true);
    Rect text = box;
    InsetRect(&text, 4, 0);
    dlg::DrawTextLine(text, Utf8ToMacRoman(model_.folder().string()), true);
  }

  void DrawFolderGlyph(int left, int top) {
    Rect tab{static_cast<std::int16_t>(top + 2), static_cast<std::int16_t>(left),
             static_cast<std::int16_t>(top + 5), static_cast<std::int16_t>(left + 6)};
    Rect body{static_cast<std::int16_t>(top + 4), static_cast<std::int16_t>(left),
              static_cast<std::int16_t>(top + 13), static_cast<std::int16_t>(left + 14)};
    Fore(0xE0C050);
    PaintRect(&tab);
    PaintRect(&body);
    Fore(0x806020);
    FrameRect(&body);
  }

  void DrawList() {
    Rect box = ItemBox(kFileDialogList);
    Fore(theme::kWindow);
    PaintRect(&box);
    dlg::DrawBevel(box, true);
    const int rows = VisibleRows();
    const int sel = model_.selection();
    if (sel >= 0 && sel < top_) top_ = sel;
    if (sel >= top_ + rows) top_ = sel - rows + 1;
    const auto& entries = model_.entries();
    top_ = std::clamp(top_, 0, std::max(0, static_cast<int>(entries.size()) - rows));
    dlg::UseDialogFont();
    for (int r = 0; r < rows && top_ + r < static_cast<int>(entries.size()); ++r) {
      const int i = top_ + r;
      const FileEntry& e = entries[static_cast<std::size_t>(i)];
      Rect row{static_cast<std::int16_t>(box.top + 2 + r * kRowHeight),
               static_cast<std::int16_t>(box.left + 2),
               static_cast<std::int16_t>(box.top + 2 + (r + 1) * kRowHeight),
               static_cast<std::int16_t>(box.right - 2)};
      if (i == sel) {
        Fore(theme::kHighlightFill);
        PaintRect(&row);
      }
      if (e.isFolder) DrawFolderGlyph(row.left + 3, row.top + 1);
      Rect text = row;
      text.left = static_cast<std::int16_t>(row.left + 22);
      const std::string shown = Utf8ToMacRoman(e.name);
      if (i == sel) {
        Fore(theme::kHighlightText);
        const int v = row.bottom - 4;
        MoveTo(text.left, static_cast<std::int16_t>(v));
        DrawText(shown.data(), 0, static_cast<std::int16_t>(shown.size()));
      } else {
        dlg::DrawTextLine(text, shown, true);
      }
    }
  }

  void DrawKind() {
    Rect box = ItemBox(kFileDialogKind);
    Fore(theme::kWindow);
    PaintRect(&box);
    dlg::DrawBevel(box, true);
    Rect arrow{static_cast<std::int16_t>(box.top + 2), static_cast<std::int16_t>(box.right - 18),
               static_cast<std::int16_t>(box.bottom - 2), static_cast<std::int16_t>(box.right - 2)};
    dlg::DrawButtonFace(arrow, "", false, false, true);
    Fore(theme::kWindowText);
    const int cx = (arrow.left + arrow.right) / 2;
    const int cy = (arrow.top + arrow.bottom) / 2 - 1;
    for (int d = 0; d < 4; ++d) {
      MoveTo(static_cast<std::int16_t>(cx - 3 + d), static_cast<std::int16_t>(cy - 1 + d));
      LineTo(static_cast<std::int16_t>(cx + 3 - d), static_cast<std::int16_t>(cy - 1 + d));
    }
    Rect text = box;
    text.left = static_cast<std::int16_t>(box.left + 4);
    text.right = static_cast<std::int16_t>(arrow.left - 2);
    const auto& filters = model_.filters();
    if (!filters.empty()) {
      dlg::DrawTextLine(text, filters[static_cast<std::size_t>(model_.filterIndex())].description,
                        true);
    }
  }

  void SelectionChanged() {
    const int sel = model_.selection();
    if (sel >= 0 && !model_.entries()[static_cast<std::size_t>(sel)].isFolder) {
      SetNameField(model_.name());
    }
    RedrawItem(kFileDialogList);
    if (options_.drawPreview) RedrawItem(kFileDialogPreview);
    Notify(FileDialogNote::kSelectionChange);
  }

  void FolderChanged() {
    top_ = 0;
    Redraw();
    Notify(FileDialogNote::kFolderChange);
  }

  void KindChanged(int index) {
    if (index == model_.filterIndex()) return;
    model_.SetFilterIndex(index);
    top_ = 0;
    Redraw();
    Notify(FileDialogNote::kTypeChange);
  }

  // OK or Return: a selected folder opens; otherwise the name is taken.
  bool TryAccept() {
    const int sel = model_.selection();
    std::string name = NameField();
    if (sel >= 0 && model_.entries()[static_cast<std::size_t>(sel)].isFolder &&
        (name.empty() || name == model_.entries()[static_cast<std::size_t>(sel)].name)) {
      if (model_.OpenSelectedFolder()) {
        SetNameField("");
        FolderChanged();
      }
      return false;
    }
    model_.SetName(name);
    switch (model_.Accept()) {
      case FileDialogModel::Outcome::kEnteredFolder:
        SetNameField("");
        FolderChanged();
        return false;
      case FileDialogModel::Outcome::kRefused:
        // The user is told why; the name stays for mending.
        ShowNote(Utf8ToMacRoman(model_.refusal()));
        SelectWindow(dialog_);
        Redraw();
        return false;
      case FileDialogModel::Outcome::kAccepted:
        break;
    }
    // A file the caller refuses is refused before anything is asked about
    // it: replacing it would not happen anyway.
    if (options_.mode == FileDialogModel::Mode::kSave && saveTargetCheck_ &&
        !SaveTargetCheck(saveTargetCheck_)(model_.result())) {
      SelectWindow(dialog_);
      Redraw();
      return false;
    }
    if (options_.mode == FileDialogModel::Mode::kSave && options_.overwritePrompt &&
        model_.ResultExists()) {
      const std::string question =
          Utf8ToMacRoman(model_.result().filename().string()) + " already exists. Replace it?";
      if (!AskYesNo(question)) {
        SelectWindow(dialog_);
        Redraw();
        return false;
      }
    }
    if (options_.notify && !options_.notify(FileDialogNote::kFileOk, model_)) return false;
    return true;
  }

  // The list of kinds under the pop-up; answers the chosen index or -1.
  int TrackKindMenu() {
    const auto& filters = model_.filters();
    if (filters.empty()) return -1;
    const Rect box = ItemBox(kFileDialogKind);
    const Rect content = GetWindowContentRect(dialog_);
    const int count = static_cast<int>(filters.size());
    Rect global{static_cast<std::int16_t>(content.top + box.bottom),
                static_cast<std::int16_t>(content.left + box.left),
                static_cast<std::int16_t>(content.top + box.bottom + count * kRowHeight + 2),
                static_cast<std::int16_t>(content.left + box.right)};
    WindowPtr menu = NewCWindow(nullptr, &global, "", false, plainDBox, kInFront, false, 0);
    ScopeExit close([menu] { DisposeWindow(menu); });
    SetWindowLayer(menu, WindowLayer::kPopup);
    ShowWindow(menu);
    int chosen = model_.filterIndex();
    auto draw = [&] {
      ScopedPort sp(GetWindowPort(menu));
      dlg::UseDialogFont();
      Rect all = menu->port.portRect;
      Fore(theme::kWindow);
      PaintRect(&all);
      Fore(theme::kDarkShadow);
      FrameRect(&all);
      for (int i = 0; i < count; ++i) {
        Rect row{static_cast<std::int16_t>(1 + i * kRowHeight), 1,
                 static_cast<std::int16_t>(1 + (i + 1) * kRowHeight),
                 static_cast<std::int16_t>(all.right - 1)};
        if (i == chosen) {
          Fore(theme::kHighlightFill);
          PaintRect(&row);
          Fore(theme::kHighlightText);
          MoveTo(static_cast<std::int16_t>(row.left + 4),
                 static_cast<std::int16_t>(row.bottom - 4));
          const auto& d = filters[static_cast<std::size_t>(i)].description;
          DrawText(d.data(), 0, static_cast<std::int16_t>(d.size()));
        } else {
          Rect text = row;
          text.left = static_cast<std::int16_t>(row.left + 4);
          dlg::DrawTextLine(text, filters[static_cast<std::size_t>(i)].description, true);
        }
      }
      ValidWindowRect(menu, &all);
      PresentScreen();
    };
    draw();
    auto rowAt = [&](Point where) {
      if (!PtInRect(where, &global)) return -1;
      return std::clamp((where.v - global.top - 1) / kRowHeight, 0, count - 1);
    };
    // Released over a row: that row; a click without moving leaves the list
    // open for a second click; keys move and choose.
    while (WaitMouseUp()) {
    }
    if (int r = rowAt(GetGlobalMouse()); r >= 0) return r;
    for (int guard = 0; guard < 100000; ++guard) {
      EventRecord ev;
      if (!WaitNextEvent(mDownMask | keyDownMask | autoKeyMask | updateMask, &ev, 1)) {
        if (SessionEnding()) return -1;  // nobody can choose now
        RunModalIdle();
        continue;
      }
      if (ev.what == updateEvt) {
        WindowPtr w = WindowFromId(ev.message);
        BeginUpdate(w);
        if (w == dialog_) DrawDialog(dialog_);
        EndUpdate(w);
        if (w == menu) draw();
        continue;
      }
      if (ev.what == mouseDown) {
        while (WaitMouseUp()) {
        }
        return rowAt(ev.where);
      }
      const auto ch = static_cast<std::uint8_t>(ev.message & charCodeMask);
      if (ch == 30 || ch == 31) {
        chosen = std::clamp(chosen + (ch == 31 ? 1 : -1), 0, count - 1);
        draw();
      } else if (ch == '\r' || ch == 3) {
        return chosen;
      } else if (ch == 27) {
        return -1;
      }
    }
    return -1;
  }

  bool Filter(EventRecord* ev, std::int16_t* item) {
    if (ev->what == mouseDown) {
      WindowPtr w = nullptr;
      if (FindWindow(ev->where, &w) != inContent || w != dialog_) return false;
      ScopedPort sp(GetWindowPort(dialog_));
      Point local = ev->where;
      GlobalToLocal(&local);
      const Rect list = ItemBox(kFileDialogList);
      if (PtInRect(local, &list)) {
        const int row = top_ + (local.v - list.top - 2) / kRowHeight;
        while (WaitMouseUp()) {
        }
        if (row < static_cast<int>(model_.entries().size())) {
          const bool again = row == model_.selection() && ev->when - lastClick_ <= GetDblTime();
          model_.Select(row);
          SelectionChanged();
          // A double click opens a folder (the name typed for a save
          // stays) and takes a file.
          if (again && model_.entries()[static_cast<std::size_t>(row)].isFolder) {
            if (model_.OpenSelectedFolder()) FolderChanged();
          } else if (again && FileDialogOkEnabled()) {
            *item = kFileDialogOk;
          }
        }
        lastClick_ = ev->when;
        return true;
      }
      const Rect kind = ItemBox(kFileDialogKind);
      if (PtInRect(local, &kind)) {
        const int chosen = TrackKindMenu();
        SelectWindow(dialog_);
        if (chosen >= 0) KindChanged(chosen);
        Redraw();
        return true;
      }
      return false;
    }
    if (ev->what == keyDown || ev->what == autoKey) {
      const auto ch = static_cast<std::uint8_t>(ev->message & charCodeMask);
      if (ch == 30 || ch == 31) {  // up and down arrows
        model_.MoveSelection(ch == 31 ? 1 : -1);
        SelectionChanged();
        return true;
      }
      if (ch == 11 || ch == 12) {  // page up and down
        model_.MoveSelection((ch == 12 ? 1 : -1) * VisibleRows());
        SelectionChanged();
        return true;
      }
    }
    return false;
  }

  const FileDialogOptions& options_;
  FileDialogModel model_;
  DialogPtr dialog_ = nullptr;
  std::int16_t firstExtra_ = 0;          // item number of the first extra control, 0 none
  std::vector<std::int16_t> extraItem_;  // the item of each extra control
  int top_ = 0;
  std::uint32_t lastClick_ = 0;
};

}  // namespace

DialogPtr CurrentFileDialog() { return current_; }

SaveTargetCheckScope::SaveTargetCheckScope(SaveTargetCheck check)
    : outer_(std::exchange(saveTargetCheck_, std::move(check))) {}

SaveTargetCheckScope::~SaveTargetCheckScope() { saveTargetCheck_ = std::move(outer_); }

void RedrawFileDialogExtras() {
  if (currentObject_) currentObject_->SyncExtras();
}

void SetFileDialogOkEnabled(bool enabled) {
  if (!current_) return;
  std::int16_t type = 0;
  Handle ok;
  Rect box;
  GetDialogItem(current_, kFileDialogOk, &type, &ok, &box);
  HiliteControl(ok, enabled ? 0 : 255);
}

bool FileDialogOkEnabled() {
  dlg::DialogState* st = current_ ? dlg::StateOf(current_) : nullptr;
  return st && !st->items.empty() && st->items[kFileDialogOk - 1].hilite != 255;
}

void SetFileDialogExtraPicture(std::int16_t id, PicHandle picture) {
  for (ExtraPicture& p : extraPictures_) {
    if (p.id != id) continue;
    p.picture = picture;
    return;
  }
  if (picture) extraPictures_.push_back({id, picture});
}

FileDialogResult RunFileDialog(const FileDialogOptions& options) {
  FileDialog dialog(options);
  return dialog.Run();
}

namespace {

// A small modal message with one or two buttons; answers the item hit
// (1 for the first button).
std::int16_t RunMessage(const std::string& macRomanText, const char* first, const char* second,
                        std::int16_t icon) {
  if (!IsWindowManagerReady()) InitWindows();
  const Rect screen = GetScreenPort()->portRect;
  const int width = 340, height = 110;
  const int left = (screen.right - width) / 2, top = (screen.bottom - height) / 3;
  const Rect bounds{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                    static_cast<std::int16_t>(top + height),
                    static_cast<std::int16_t>(left + width)};
  std::vector<DialogItemTemplate> items;
  items.push_back(MakeItem(ctrlItem + btnCtrl, Rect{76, 250, 98, 325}, first));
  items.push_back(second ? MakeItem(ctrlItem + btnCtrl, Rect{76, 165, 98, 240}, second)
                         : MakeItem(userItem + itemDisable, Rect{0, 0, 0, 0}));
  items.push_back(MakeItem(statText + itemDisable, Rect{10, 70, 66, 330}, macRomanText));
  DialogPtr d =
      NewDialogFromItems(&bounds, "", false, dBoxProc, kInFront, false, 0, std::move(items));
  ScopeExit dispose([d] { DisposeDialog(d); });
  SetDialogAlertIcon(d, icon);
  SetDialogDefaultItem(d, 1);
  SetDialogCancelItem(d, second ? 2 : 1);
  ShowWindow(d);
  SelectWindow(d);
  DrawDialog(d);
  ValidWindowRect(d, &d->port.portRect);
  PresentScreen();
  std::int16_t hit = 0;
  ModalDialog(nullptr, &hit);
  return hit;
}

}  // namespace

bool AskYesNo(const std::string& macRomanText) {
  return RunMessage(macRomanText, "&Yes", "&No", kCautionIcon) == 1;
}

void ShowNote(const std::string& macRomanText) {
  RunMessage(macRomanText, "OK", nullptr, kNoteIcon);
}

}  // namespace tb
