/*
 * Runs the page set-up and print dialogs modally over one PrintChoices, which the caller owns and
 * the dialogs change in place. Choices are limited before a dialog opens and again on OK; Cancel
 * puts back a copy taken at the start. The shared base opens the window, draws and tracks the
 * destination pop-up and hands each hit to the loop of the dialog in use. Item numbers are places
 * in the item vectors counted from 1, so the order of the push_back calls must match the item
 * enums. A new destination with other papers or resolutions shifts those numbers, so the page
 * set-up then closes its dialog and builds another.
 */
#include "platform/dialogs/print_dialogs.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>

#include "platform/dialogs/dialog_internal.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/modal_suppression.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_tracking.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"

namespace tb {
namespace {

// The id of the destination pop-up's menu while it is open.
constexpr std::int16_t kDestinationMenuId = 31250;
// What NextHit answers when another destination was chosen whose papers
// need the dialog made anew.
constexpr std::int16_t kRebuildHit = 32000;

// The cast is spelled out because a braced Rect refuses an int that would have to be narrowed.
std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

DialogItemTemplate MakeItem(std::int16_t type, Rect box, std::string text = {}) {
  DialogItemTemplate t;
  t.type = type;
  t.box = box;
  t.text = std::move(text);
  return t;
}

// The arguments run top, left, bottom, right, the order of Rect's own fields, not x before y.
Rect Box(int top, int left, int bottom, int right) {
  return Rect{S16(top), S16(left), S16(bottom), S16(right)};
}

// What a dialog of the two shares: the frame, the destination pop-up, the
// number fields and the radio groups.
class PrintDialogBase {
 public:
  explicit PrintDialogBase(PrintChoices& choices) : choices_(choices) {}

 protected:
  // Makes the dialog centred on the screen; the destination pop-up is
  // item `popup`.
  void Open(const char* title, int width, int height, std::vector<DialogItemTemplate> items,
            std::int16_t popup) {
    if (!IsWindowManagerReady()) InitWindows();
    const Rect screen = GetScreenPort()->portRect;
    // A third of the free height goes above the dialog, but never less than 40 pixels. On a 640 by
    // 480 screen the 380 by 206 print dialog gets left 130 and top 91.
    const int left = (screen.right - width) / 2, top = std::max(40, (screen.bottom - height) / 3);
    const Rect bounds = Box(top, left, top + height, left + width);
    // Opening and showing are separate steps: the caller fills the numbers and radio buttons first
    // and then calls Show, which makes the window visible.
    dialog_ = NewDialogFromItems(&bounds, title, false, movableDBoxProc, kInFront, false, 0,
                                 std::move(items));
    popup_ = popup;
    SetDialogDefaultItem(dialog_, 1);
    SetDialogCancelItem(dialog_, 2);
    // The draw procedure holds `this`, so the dialog must be disposed of before this object goes;
    // both dialogs do so with a ScopeExit.
    SetDialogItemProc(dialog_, popup_, [this](DialogPtr, std::int16_t) { DrawPopup(); });
  }

  void Show(std::int16_t focus) {
    ShowWindow(dialog_);
    SelectWindow(dialog_);
    // The range 0 to 32767 selects the whole field, so that typing replaces the number; a focus of
    // 0 selects nothing.
    if (focus) SelectDialogItemText(dialog_, focus, 0, 32767);
    DrawDialog(dialog_);
    // Everything has just been drawn, so the content is marked valid and no update event draws it
    // a second time.
    ValidWindowRect(dialog_, &dialog_->port.portRect);
    PresentScreen();
  }

  // The next item the user hit; a press on the pop-up is handled here.
  std::int16_t NextHit() {
    std::int16_t hit = 0;
    ModalDialog(
        [this](DialogPtr, EventRecord* ev, std::int16_t* item) {
          if (!Filter(ev)) return false;
          // DestinationChanged sets rebuild_ while Filter handles the press. The made-up item
          // number, far above the real ones, carries that out of ModalDialog to the loop in
          // RunOnce.
          if (rebuild_) *item = kRebuildHit;
          return true;
        },
        &hit);
    // Cleared here, or the first hit in the new dialog would ask for yet another one.
    rebuild_ = false;
    return hit;
  }

  Handle ItemHandle(std::int16_t n) const {
    std::int16_t type = 0;
    Handle h;
    Rect box;
    GetDialogItem(dialog_, n, &type, &h, &box);
    return h;
  }
  Rect ItemBox(std::int16_t n) const {
    std::int16_t type = 0;
    Handle h;
    Rect box;
    GetDialogItem(dialog_, n, &type, &h, &box);
    return box;
  }

  void SetNumber(std::int16_t item, std::int32_t value) {
    SetDialogItemText(ItemHandle(item), Str255(std::to_string(value)));
  }
  // The typed number; `fallback` when the field holds none.
  std::int32_t Number(std::int16_t item, std::int32_t fallback) const {
    Str255 text;
    GetDialogItemText(ItemHandle(item), text);
    const auto view = text.View();
    std::int32_t v = 0;
    // Digits are read from the very start and what follows them is ignored: "12ab" gives 12. An
    // empty field, a leading blank or letter, or a number too large for 32 bits gives the
    // fallback.
    const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), v);
    return ec == std::errc() && end != view.data() ? v : fallback;
  }

  // Turns on one radio button of [first, last], the others off.
  void Choose(std::int16_t first, std::int16_t last, std::int16_t on) {
    // Each button of the group is set, so the result doesn't depend on which one was on before.
    for (std::int16_t i = first; i <= last; ++i) SetDialogItemValue(dialog_, i, i == on ? 1 : 0);
  }

  void DrawPopup() {
    const Rect box = ItemBox(popup_);
    RGBColor white{65535, 65535, 65535};
    RGBForeColor(&white);
    PaintRect(&box);
    dlg::DrawBevel(box, true);
    RGBColor black{};
    RGBForeColor(&black);
    // The 20 pixels kept free on the right hold the arrow, so a long name doesn't run under it.
    const Rect text = Box(box.top, box.left + 6, box.bottom, box.right - 20);
    // The cast turns a negative index into a huge one, so the single size test covers both ends
    // and draws an empty name.
    const std::size_t index = static_cast<std::size_t>(choices_.destination);
    dlg::DrawTextLine(
        text, index < choices_.destinations.size() ? choices_.destinations[index] : "", true);
    // The arrow that says the box opens a list.
    const int mid = (box.top + box.bottom) / 2;
    // Four shrinking rows form a triangle pointing down: from right - 14 to right - 8 at first,
    // then one pixel less at each end, until the last is the single point right - 11.
    for (int d = 0; d < 4; ++d) {
      MoveTo(S16(box.right - 14 + d), S16(mid - 2 + d));
      LineTo(S16(box.right - 8 - d), S16(mid - 2 + d));
    }
  }

  bool Filter(EventRecord* ev) {
    // False leaves the event to ModalDialog; only a press inside the pop-up's box is taken over,
    // and then the answer is true even if nothing was chosen.
    if (ev->what != mouseDown) return false;
    WindowPtr w = nullptr;
    if (FindWindow(ev->where, &w) != inContent || w != dialog_) return false;
    // GlobalToLocal and LocalToGlobal work in the current port, so the dialog's port must be set
    // before either is called.
    ScopedPort sp(GetWindowPort(dialog_));
    Point local = ev->where;
    GlobalToLocal(&local);
    const Rect box = ItemBox(popup_);
    if (!PtInRect(local, &box)) return false;
    MenuHandle menu = NewMenu(kDestinationMenuId, "");
    ScopeExit dispose([menu] { DisposeMenu(menu); });
    for (const std::string& name : choices_.destinations) AppendMenuItemText(menu, name);
    // PopUpMenuSelect needs the menu in the menu list; hierMenu puts it there without a title in
    // the menu bar.
    InsertMenu(menu, hierMenu);
    // Scope exits run in reverse order, so the menu leaves the list before `dispose` frees it.
    ScopeExit remove([] { DeleteMenu(kDestinationMenuId); });
    Point at{box.top, box.left};
    LocalToGlobal(&at);
    // Menu items count from 1 and destinations from 0, hence the + 1 here and the - 1 below.
    const std::int32_t chosen = PopUpMenuSelect(menu, at.v, at.h, S16(choices_.destination + 1));
    // The high word is the menu's id and the low word the item. Item 3 makes destination 2; a
    // release outside the list fails this test and leaves the destination as it was.
    if ((chosen >> 16) == kDestinationMenuId && (chosen & 0xFFFF) > 0) {
      choices_.destination = (chosen & 0xFFFF) - 1;
      DestinationChanged();
    }
    DrawDialogItem(dialog_, popup_);
    PresentScreen();
    return true;
  }

  // Called after each choice from the list, even of the same destination. The print dialog keeps
  // this empty form, so there the caller's destinationChanged doesn't run.
  virtual void DestinationChanged() {}

  // The caller's own record, not a copy: each change is made in it at once, which is why both Run
  // methods need `before`.
  PrintChoices& choices_;
  bool rebuild_ = false;
  // Points to a live dialog only between Open and the dispose step of the method that called it.
  DialogPtr dialog_ = nullptr;
  std::int16_t popup_ = 0;
};

// The page set-up: its item numbers depend on how many papers are offered, so they are worked out
// anew for each dialog it builds.
class PageSetupDialog : public PrintDialogBase {
 public:
  using PrintDialogBase::PrintDialogBase;

  bool Run() {
    ModalSuppressionScope suppress;
    // Copied once, outside the loop, so Cancel also undoes destinations, papers and resolutions
    // changed through several rebuilt dialogs.
    const PrintChoices before = choices_;
    for (;;) {
      const int outcome = RunOnce();
      if (outcome == 1) return true;
      if (outcome == 0) {
        choices_ = before;
        return false;
      }
      // Another destination with papers of its own: the dialog is made
      // anew, with what was typed kept.
    }
  }

 private:
  // 1 OK, 0 cancelled, -1 to be made anew.
  int RunOnce() {
    const std::vector<PaperChoice> papers = OfferedPapers(choices_);
    // With the five built-in papers the radio buttons are items 4 to 8, portrait 9, landscape 10
    // and the resolution 11; with twelve papers the last three become 16, 17 and 18.
    const std::int16_t lastPaper = S16(kSetupFirstPaper + std::int16_t(papers.size()) - 1);
    const std::int16_t portrait = SetupPortraitItem(choices_);
    const std::int16_t landscape = S16(portrait + 1);
    const std::int16_t resolution = SetupResolutionItem(choices_);
    Open("Page Setup", 380, DialogHeight(papers.size()), Items(papers), kSetupDestination);
    // Runs on each way out, so the old dialog is gone before Run opens the next.
    ScopeExit dispose([this] {
      DisposeDialog(dialog_);
      dialog_ = nullptr;
    });
    Choose(kSetupFirstPaper, lastPaper, S16(kSetupFirstPaper + choices_.paper));
    Choose(portrait, landscape, choices_.landscape ? landscape : portrait);
    SetNumber(resolution, choices_.resolution);
    Show(resolution);
    for (;;) {
      const std::int16_t hit = NextHit();
      if (hit == kSetupOk) {
        // Paper and orientation are stored at each hit, but the typed resolution only here and in
        // DestinationChanged. An unreadable field keeps the earlier value.
        choices_.resolution = Number(resolution, choices_.resolution);
        LimitPrintChoices(choices_);
        return 1;
      }
      if (hit == kSetupCancel || hit == 0) return 0;
      if (hit == kRebuildHit) return -1;
      if (hit >= kSetupFirstPaper && hit <= lastPaper) {
        choices_.paper = hit - kSetupFirstPaper;
        Choose(kSetupFirstPaper, lastPaper, hit);
      } else if (hit == portrait || hit == landscape) {
        choices_.landscape = hit == landscape;
        Choose(portrait, landscape, hit);
      }
      PresentScreen();
    }
  }

  void DestinationChanged() override {
    if (!choices_.destinationChanged) return;
    // What is typed stays over the new dialog.
    choices_.resolution = Number(SetupResolutionItem(choices_), choices_.resolution);
    const std::vector<PaperChoice> papers = OfferedPapers(choices_);
    const std::vector<std::int32_t> resolutions = choices_.resolutions;
    choices_.destinationChanged(choices_);
    // The paper index and resolution may not fit the new destination's lists, so they are limited
    // before a dialog shows them.
    LimitPrintChoices(choices_);
    // With equal papers and resolutions the open dialog still fits and stays; only the pop-up is
    // redrawn.
    rebuild_ = OfferedPapers(choices_) != papers || choices_.resolutions != resolutions;
  }

  // The papers in one column; the resolution row and the buttons below.
  static int ResolutionTop(std::size_t papers) { return std::max(175, 52 + int(papers) * 22 + 8); }
  // Five papers need 170, so the minimum of 175 holds and the height is 252; twelve put the row at
  // 324 and give 401. The buttons end 63 below that row, which leaves a margin of 14.
  static int DialogHeight(std::size_t papers) { return ResolutionTop(papers) + 77; }

  std::vector<DialogItemTemplate> Items(const std::vector<PaperChoice>& papers) const {
    const int r = ResolutionTop(papers.size());
    std::vector<DialogItemTemplate> items;
    items.push_back(MakeItem(ctrlItem + btnCtrl, Box(r + 41, 284, r + 63, 364), "OK"));
    items.push_back(MakeItem(ctrlItem + btnCtrl, Box(r + 41, 194, r + 63, 274), "Cancel"));
    items.push_back(MakeItem(userItem, Box(14, 96, 34, 364)));
    // One button per paper, in the order of OfferedPapers, since RunOnce turns a hit into an index
    // by subtracting kSetupFirstPaper.
    for (std::size_t i = 0; i < papers.size(); ++i) {
      const int top = 52 + int(i) * 22;
      items.push_back(MakeItem(ctrlItem + radCtrl, Box(top, 96, top + 18, 234), papers[i].name));
    }
    items.push_back(MakeItem(ctrlItem + radCtrl, Box(52, 240, 70, 364), "Portrait"));
    items.push_back(MakeItem(ctrlItem + radCtrl, Box(74, 240, 92, 364), "Landscape"));
    items.push_back(MakeItem(editText, Box(r, 136, r + 16, 186)));
    // The labels come after all items that have numbers; a label put earlier would shift them.
    items.push_back(MakeItem(statText + itemDisable, Box(16, 14, 32, 92), "Printer:"));
    items.push_back(MakeItem(statText + itemDisable, Box(52, 14, 70, 92), "Paper:"));
    items.push_back(
        MakeItem(statText + itemDisable, Box(r - 1, 14, r + 17, 132), "Resolution (dpi):"));
    std::string note = "Margins: a quarter inch";
    if (!choices_.resolutions.empty()) {
      // The printer's own resolutions: a typed one becomes the nearest.
      std::string list = "of";
      // Builds a text such as "of 300, 600, 1200"; the first number follows "of" without a comma.
      for (std::int32_t dpi : choices_.resolutions)
        list += (list == "of" ? " " : ", ") + std::to_string(dpi);
      items.push_back(MakeItem(statText + itemDisable, Box(r - 1, 192, r + 17, 364), list));
    }
    items.push_back(MakeItem(statText + itemDisable, Box(r + 21, 14, r + 37, 364), note));
    return items;
  }
};

// The print dialog: its item numbers are fixed, so one window serves the whole run.
class PrintDialog : public PrintDialogBase {
 public:
  using PrintDialogBase::PrintDialogBase;

  bool Run() {
    ModalSuppressionScope suppress;
    const PrintChoices before = choices_;
    Open("Print", 380, 206, Items(), kPrintDestination);
    ScopeExit dispose([this] { DisposeDialog(dialog_); });
    SetNumber(kPrintCopies, choices_.copies);
    if (choices_.fromPage < choices_.minPage) choices_.fromPage = choices_.minPage;
    if (choices_.toPage < choices_.fromPage || choices_.allPages)
      choices_.toPage = choices_.maxPage;
    SetNumber(kPrintFromPage, choices_.fromPage);
    SetNumber(kPrintToPage, choices_.toPage);
    Choose(kPrintAllPages, kPrintSomePages, choices_.allPages ? kPrintAllPages : kPrintSomePages);
    Show(kPrintCopies);
    for (;;) {
      const std::int16_t hit = NextHit();
      if (hit == kPrintOk) {
        choices_.copies = Number(kPrintCopies, choices_.copies);
        // An emptied "from" field means the first page offered and an emptied "to" field the last.
        choices_.fromPage = Number(kPrintFromPage, choices_.minPage);
        choices_.toPage = Number(kPrintToPage, choices_.maxPage);
        // Puts a range typed backwards in order, and replaces it by the full range when all pages
        // are chosen.
        LimitPrintChoices(choices_);
        return true;
      }
      if (hit == kPrintCancel || hit == 0) {
        choices_ = before;
        return false;
      }
      if (hit == kPrintAllPages || hit == kPrintSomePages) {
        choices_.allPages = hit == kPrintAllPages;
        Choose(kPrintAllPages, kPrintSomePages, hit);
      } else if (hit == kPrintFromPage || hit == kPrintToPage) {
        // Typing a page chooses the range.
        choices_.allPages = false;
        Choose(kPrintAllPages, kPrintSomePages, kPrintSomePages);
      }
      PresentScreen();
    }
  }

 private:
  std::vector<DialogItemTemplate> Items() const {
    const std::string all = "All pages (" + std::to_string(choices_.minPage) + " to " +
                            std::to_string(choices_.maxPage) + ")";
    // The first eight items must stay in the order of kPrintOk to kPrintToPage; the labels follow
    // from 9 on.
    std::vector<DialogItemTemplate> items;
    items.push_back(MakeItem(ctrlItem + btnCtrl, Box(170, 284, 192, 364), "Print"));
    items.push_back(MakeItem(ctrlItem + btnCtrl, Box(170, 194, 192, 274), "Cancel"));
    items.push_back(MakeItem(userItem, Box(14, 96, 34, 364)));
    items.push_back(MakeItem(editText, Box(53, 96, 69, 146)));
    items.push_back(MakeItem(ctrlItem + radCtrl, Box(86, 96, 104, 364), all));
    items.push_back(MakeItem(ctrlItem + radCtrl, Box(112, 96, 130, 186), "Pages from"));
    items.push_back(MakeItem(editText, Box(113, 190, 129, 236)));
    items.push_back(MakeItem(editText, Box(113, 270, 129, 316)));
    items.push_back(MakeItem(statText + itemDisable, Box(16, 14, 32, 92), "Printer:"));
    items.push_back(MakeItem(statText + itemDisable, Box(52, 14, 70, 92), "Copies:"));
    items.push_back(MakeItem(statText + itemDisable, Box(86, 14, 104, 92), "Pages:"));
    items.push_back(MakeItem(statText + itemDisable, Box(112, 244, 130, 266), "to"));
    return items;
  }
};

}  // namespace

std::vector<PaperChoice> OfferedPapers(const PrintChoices& c) {
  if (!c.papers.empty()) {
    std::vector<PaperChoice> own = c.papers;
    // Papers past the limit are dropped here, so item numbers and the limit on the paper index
    // agree on the same shortened list.
    if (own.size() > kMaximumOfferedPapers) own.resize(kMaximumOfferedPapers);
    return own;
  }
  std::vector<PaperChoice> builtIn;
  for (const PaperSize& p : kPaperSizes) builtIn.push_back({p.name, p.width, p.height});
  return builtIn;
}

std::int16_t SetupPortraitItem(const PrintChoices& c) {
  return S16(kSetupFirstPaper + std::int16_t(OfferedPapers(c).size()));
}

std::int16_t SetupResolutionItem(const PrintChoices& c) { return S16(SetupPortraitItem(c) + 2); }

void LimitPrintChoices(PrintChoices& c) {
  // The list must not be empty before the next line, where the upper bound would otherwise be -1,
  // below the lower one, which std::clamp doesn't allow.
  if (c.destinations.empty()) c.destinations.push_back(kPdfFileDestination);
  c.destination =
      std::clamp<std::int32_t>(c.destination, 0, std::int32_t(c.destinations.size()) - 1);
  c.paper = std::clamp<std::int32_t>(c.paper, 0, std::int32_t(OfferedPapers(c).size()) - 1);
  c.resolution = std::clamp(c.resolution, kMinimumPrintResolution, kMaximumPrintResolution);
  if (!c.resolutions.empty()) {
    // Only a strictly smaller distance wins, so a tie keeps the earlier entry: 450 with 300 and
    // 600 listed becomes 300. The result isn't held to the general limits again.
    std::int32_t nearest = c.resolutions.front();
    for (std::int32_t dpi : c.resolutions)
      if (std::abs(dpi - c.resolution) < std::abs(nearest - c.resolution)) nearest = dpi;
    c.resolution = nearest;
  }
  c.copies = std::clamp(c.copies, 1, kMaximumCopies);
  // Must come before the page clamps, which need a lower bound no greater than the upper.
  if (c.maxPage < c.minPage) c.maxPage = c.minPage;
  c.fromPage = std::clamp(c.fromPage, c.minPage, c.maxPage);
  c.toPage = std::clamp(c.toPage, c.minPage, c.maxPage);
  // A range of 9 to 4 becomes 4 to 9.
  if (c.fromPage > c.toPage) std::swap(c.fromPage, c.toPage);
  if (c.allPages) {
    c.fromPage = c.minPage;
    c.toPage = c.maxPage;
  }
}

bool RunPageSetupDialog(PrintChoices* choices) {
  if (!choices) return false;
  // Done before Run takes its copy, so after Cancel the caller finds the limited values.
  LimitPrintChoices(*choices);
  return PageSetupDialog(*choices).Run();
}

bool RunPrintDialog(PrintChoices* choices) {
  if (!choices) return false;
  LimitPrintChoices(*choices);
  return PrintDialog(*choices).Run();
}

}  // namespace tb
