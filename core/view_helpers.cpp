#include "core/view_helpers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "core/layout.h"
#include "core/layout_support.h"
#include "core/number_text.h"
#include "platform/framework/control.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/devices.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/polygons.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/window_manager.h"

namespace {

ViewHelperCalls gCalls;

constexpr std::uint32_t kButton = 0x6275746E;    // 'butn'
constexpr std::uint32_t kCheckBox = 0x63686B62;  // 'chkb'
constexpr std::uint32_t kRadio = 0x72616462;     // 'radb'
constexpr int kMenuLetterItems = 50;

LookBevelColours BevelColours() {
  return gCalls.bevelColours ? gCalls.bevelColours() : LookBevelColours{};
}

bool IsLetterOrDigit(unsigned char c) { return c < 0x80 && std::isalnum(c); }

// The used letters and digits of one menu or one dialog.
struct MnemonicSets {
  std::array<bool, 26> letters{};
  std::array<bool, 10> digits{};

  bool Used(unsigned char c) const {
    if (c >= '0' && c <= '9') return digits[c - '0'];
    return letters[std::toupper(c) - 'A'];
  }
  void Mark(unsigned char c) {
    if (c >= '0' && c <= '9')
      digits[c - '0'] = true;
    else
      letters[std::toupper(c) - 'A'] = true;
  }
};

// Marks the letters after the text's '&' markers (before any tab) and
// doubles a stray '&' so that it shows as itself. Answers whether the text
// has a mnemonic; `changed` tells whether the text was rewritten.
bool MarkExistingMnemonics(std::string& text, MnemonicSets& sets, bool* changed) {
  bool has = false;
  const std::size_t tab = text.find('\t');
  std::size_t end = tab == std::string::npos ? text.size() : tab;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] != '&') continue;
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (next == '&') {
      ++i;  // "&&" is a literal '&'
    } else if (IsLetterOrDigit(next)) {
      sets.Mark(next);
      has = true;
      ++i;
    } else {
      text.insert(i, 1, '&');
      ++i;
      ++end;
      *changed = true;
    }
  }
  return has;
}

// The rule of new mnemonics: the first upper-case letter or digit not yet
// used, else the first letter not yet used; '&' goes before it.
bool GiveMnemonic(std::string& text, MnemonicSets& sets) {
  const std::size_t tab = text.find('\t');
  const std::size_t end = tab == std::string::npos ? text.size() : tab;
  std::size_t pick = std::string::npos;
  for (std::size_t i = 0; i < end && pick == std::string::npos; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) && !sets.Used(c)) pick = i;
  }
  for (std::size_t i = 0; i < end && pick == std::string::npos; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 && std::isalpha(c) && !sets.Used(c)) pick = i;
  }
  if (pick == std::string::npos) return false;
  sets.Mark(static_cast<unsigned char>(text[pick]));
  text.insert(pick, 1, '&');
  return true;
}

std::string TitleOf(fw::TView* view) {
  if (auto* b = dynamic_cast<fw::TButton*>(view)) return b->GetTitle();
  if (auto* c = dynamic_cast<fw::TCheckBox*>(view)) return c->GetTitle();
  return {};
}

void SetTitleOf(fw::TView* view, const std::string& title) {
  if (auto* b = dynamic_cast<fw::TButton*>(view)) b->SetTitle(title, false);
  if (auto* c = dynamic_cast<fw::TCheckBox*>(view)) c->SetTitle(title, false);
}

void CollectTitled(fw::TView* view, std::vector<fw::TView*>& out) {
  for (fw::TView* sub : view->GetSubViews()) {
    if (IsTitledControl(sub)) out.push_back(sub);
    CollectTitled(sub, out);
  }
}

}  // namespace

void SetViewHelperCalls(const ViewHelperCalls& calls) { gCalls = calls; }
const ViewHelperCalls& GetViewHelperCalls() { return gCalls; }

// ---- Views, focus, clip and separators ----------------------------------

fw::TView* CreateViewsFromTemplate(tb::ResID id, fw::TDocument* owner) {
  return fw::CreateViewsFromTemplate(id, nullptr, owner);
}

void SetPointDecimalSeparators(SeparatorHolder* holder) {
  if (holder) holder->saved = tb::GetNumberSeparators();
  tb::SetNumberSeparators(tb::kPointSeparators);
}

void RestoreDecimalSeparators(SeparatorHolder* holder) {
  if (holder) tb::SetNumberSeparators(holder->saved);
}

// ---- Placing windows and rectangles -------------------------------------

namespace {

template <typename R>
void MoveOnto(R* r, const R& b) {
  if (r->bottom > b.bottom) {
    r->top -= r->bottom - b.bottom;
    r->bottom = b.bottom;
  }
  if (r->top < b.top) {
    r->bottom += b.top - r->top;
    r->top = b.top;
  }
  if (r->right > b.right) {
    r->left -= r->right - b.right;
    r->right = b.right;
  }
  if (r->left < b.left) {
    r->right += b.left - r->left;
    r->left = b.left;
  }
}

}  // namespace

void MoveRectInside(LongRect* rect, const LongRect& bounds) {
  if (rect) MoveOnto(rect, bounds);
}

void ViewBoundsInWindow(tb::Rect* out, const fw::TView* view) {
  if (!out) return;
  *out = tb::Rect{0, 0, 0, 0};
  if (!view) return;
  const fw::VRect r = view->LocalToWindow(view->GetVisibleRect());
  *out = tb::Rect{static_cast<std::int16_t>(r.top), static_cast<std::int16_t>(r.left),
                  static_cast<std::int16_t>(r.bottom), static_cast<std::int16_t>(r.right)};
}

bool PointsDiffer(const fw::VPoint& a, const fw::VPoint& b) {
  return std::abs(static_cast<long long>(a.v) - b.v) > 2 ||
         std::abs(static_cast<long long>(a.h) - b.h) > 2;
}

// ---- Menus and keys -----------------------------------------------------

void RemoveMnemonicAmpersands(std::string& text, bool pad) {
  std::size_t removed = 0;
  for (std::size_t i = 0; i + 1 < text.size();) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (text[i] == '&' && (IsLetterOrDigit(next) || next == '&')) {
      text.erase(i, 1);
      ++removed;
      ++i;  // past the character that followed
    } else {
      ++i;
    }
  }
  if (pad) text.append(removed, '\0');
}

void StripMenuMetaChars(std::string& text) {
  const std::size_t at = text.find('@');
  if (at != std::string::npos) text.erase(0, at + 1);
  const std::size_t tab = text.find('\t');
  if (tab != std::string::npos) text.erase(tab);
  RemoveMnemonicAmpersands(text, false);
}

void IndexedStringStripped(std::int16_t listId, std::int16_t index, std::string& out) {
  tb::Str255 text;
  tb::GetIndString(text, listId, index);
  out = std::string(text.View());
  StripMenuMetaChars(out);
}

void ItemTextStripped(tb::MenuHandle menu, std::int16_t item, std::string& out) {
  tb::Str255 text;
  tb::GetMenuItemText(menu, item, &text);
  out = std::string(text.View());
  StripMenuMetaChars(out);
}

namespace {
constexpr std::int16_t kMaximumMenuNumbers = 30;
std::map<std::int16_t, std::array<double, kMaximumMenuNumbers>>& MenuNumberTables() {
  static std::map<std::int16_t, std::array<double, kMaximumMenuNumbers>> tables;
  return tables;
}
}  // namespace

void ForgetMenuItemNumbers() { MenuNumberTables().clear(); }

double MenuItemNumber(std::int16_t menuId, std::int16_t item) {
  constexpr std::int16_t kMaximum = kMaximumMenuNumbers;
  auto& tables = MenuNumberTables();
  if (item < 1 || item > kMaximum) return 0.0;
  auto found = tables.find(menuId);
  if (found == tables.end()) {
    std::array<double, kMaximum> numbers{};
    ParseMenuItemNumbers(menuId, kMaximum, numbers.data());
    // A menu that gave no numbers (not loaded yet) is read again next time.
    if (std::all_of(numbers.begin(), numbers.end(), [](double v) { return v == 0.0; })) return 0.0;
    found = tables.emplace(menuId, numbers).first;
  }
  return found->second[static_cast<std::size_t>(item - 1)];
}

void ParseMenuItemNumbers(std::int16_t menuId, std::int16_t maximum, double* out) {
  // The menu of the list, else the menu resource.
  tb::MenuHandle menu = tb::GetMenuHandle(menuId);
  if (!menu) menu = tb::GetMenu(menuId);
  if (!menu || !out) return;
  SeparatorHolder separators;
  SetPointDecimalSeparators(&separators);
  const int n = std::min<int>(maximum, tb::CountMItems(menu));
  for (int i = 1; i <= n; ++i) {
    const auto item = static_cast<std::int16_t>(i);
    std::string text;
    ItemTextStripped(menu, item, text);
    const std::size_t star = text.find('*');
    if (star == std::string::npos || star + 1 == text.size()) continue;
    // The blanks before the star do not show either.
    const std::size_t keep = text.find_last_not_of(' ', star == 0 ? 0 : star - 1);
    tb::SetMenuItemText(menu, item,
                        star == 0 || keep == std::string::npos ? "" : text.substr(0, keep + 1));
    out[i - 1] = ParseRealText(tb::Str255(std::string_view(text).substr(star + 1)));
  }
  RestoreDecimalSeparators(&separators);
}

bool AssignMenuLetters(tb::MenuHandle menu) {
  if (!menu || !tb::IsValidMenu(menu)) return false;
  const int n = std::min<int>(tb::CountMItems(menu), kMenuLetterItems);
  MnemonicSets sets;
  // Our menus keep an item's letter in its text only: the per-item reset of
  // the Windows menu has nothing to clear here.
  std::vector<bool> done(static_cast<std::size_t>(n + 1), false);
  std::vector<std::string> texts(static_cast<std::size_t>(n + 1));
  for (int i = 1; i <= n; ++i) {
    tb::Str255 t;
    tb::GetMenuItemText(menu, static_cast<std::int16_t>(i), &t);
    std::string& text = texts[static_cast<std::size_t>(i)];
    text = std::string(t.View());
    if (!text.empty() && text[0] == '-') {
      done[static_cast<std::size_t>(i)] = true;
      continue;
    }
    bool changed = false;
    done[static_cast<std::size_t>(i)] = MarkExistingMnemonics(text, sets, &changed);
    if (changed) tb::SetMenuItemText(menu, static_cast<std::int16_t>(i), text);
  }
  for (int i = 1; i <= n; ++i) {
    if (done[static_cast<std::size_t>(i)]) continue;
    std::string& text = texts[static_cast<std::size_t>(i)];
    if (GiveMnemonic(text, sets)) tb::SetMenuItemText(menu, static_cast<std::int16_t>(i), text);
  }
  return true;
}

bool SetMenuCommandText(std::int16_t command, std::string_view text) {
  std::int16_t menuId = 0, item = 0;
  if (!tb::CommandToMenuItem(command, &menuId, &item)) return false;
  tb::MenuHandle menu = tb::GetMenuHandle(menuId);
  if (!menu) return false;
  std::string newText(text);
  StripMenuMetaChars(newText);
  tb::Str255 current;
  tb::GetMenuItemText(menu, item, &current);
  const std::string_view now = current.View();
  const std::size_t tab = now.find('\t');
  if (tab != std::string_view::npos) newText += std::string(now.substr(tab));
  tb::SetMenuItemText(menu, item, newText);
  return AssignMenuLetters(menu);
}

bool IsTitledControl(const fw::TView* view) {
  if (!view) return false;
  const std::uint32_t s = view->GetSignature();
  return s == kButton || s == kCheckBox || s == kRadio;
}

void CollectUsedMnemonics(fw::TView* dialog) {
  if (!dialog) return;
  MnemonicSets sets;
  std::vector<fw::TView*> controls;
  CollectTitled(dialog, controls);
  std::vector<fw::TView*> marked;
  for (fw::TView* view : controls) {
    std::string title = TitleOf(view);
    bool changed = false;
    if (MarkExistingMnemonics(title, sets, &changed)) marked.push_back(view);
    if (changed) SetTitleOf(view, title);
  }
  std::vector<fw::TView*> order;
  if (auto* window = dynamic_cast<fw::TWindow*>(dialog)) {
    if (fw::TDialogBehavior* behavior = fw::FindDialogBehavior(window)) {
      for (fw::IDType id : {behavior->GetDefaultItem(), behavior->GetCancelItem()}) {
        if (id == fw::kNoIdentifier) continue;
        fw::TView* item = dialog->FindSubviewById(id);
        if (item && IsTitledControl(item)) order.push_back(item);
      }
    }
  }
  for (fw::TView* view : controls) {
    if (std::find(order.begin(), order.end(), view) == order.end()) order.push_back(view);
  }
  for (fw::TView* view : order) {
    if (std::find(marked.begin(), marked.end(), view) != marked.end()) continue;
    std::string title = TitleOf(view);
    if (GiveMnemonic(title, sets)) {
      SetTitleOf(view, title);
      marked.push_back(view);
    }
  }
}

// ---- Colour and drawing -------------------------------------------------

bool PickColour(tb::RGBColor* colour) {
  if (!colour || !gCalls.runColourDialog) return false;
  tb::RGBColor chosen = *colour;
  if (!gCalls.runColourDialog(&chosen)) return false;
  *colour = chosen;
  return true;
}

namespace {

// Bottom and right edges in one colour, top and left in the other, inside
// the rectangle whose bottom and right are already moved in.
void DrawEdges(const tb::Rect& r, const tb::RGBColor& bottomRight, const tb::RGBColor& topLeft) {
  tb::RGBForeColor(&bottomRight);
  tb::MoveTo(r.left, r.bottom);
  tb::LineTo(r.right, r.bottom);
  tb::LineTo(r.right, r.top);
  tb::RGBForeColor(&topLeft);
  tb::MoveTo(r.right, r.top);
  tb::LineTo(r.left, r.top);
  tb::LineTo(r.left, r.bottom);
}

}  // namespace

void DrawBevelFrame(const tb::Rect& rect, bool pressed, bool draw) {
  if (!pressed && !draw) return;
  const LookBevelColours c = BevelColours();
  tb::RGBColor saved;
  tb::GetForeColor(&saved);
  const tb::Rect r{rect.top, rect.left, static_cast<std::int16_t>(rect.bottom - 1),
                   static_cast<std::int16_t>(rect.right - 1)};
  if (pressed)
    DrawEdges(r, c.light, c.dark);
  else
    DrawEdges(r, c.dark, c.light);
  tb::RGBForeColor(&saved);
}

// ---- View trees -----------------------------------------------------------

bool IsToolBarWindow(const fw::TObject* object) {
  return object && object->GetClassName() == "TToolBarWindow";
}

namespace {

tb::Rect DrawingRect(fw::TView* view, const fw::VRect& r) {
  const fw::VPoint o = view->GetQDOrigin();
  auto c = [](fw::VCoordinate v) {
    return static_cast<std::int16_t>(std::clamp<fw::VCoordinate>(v, -32767, 32767));
  };
  return tb::Rect{c(r.top - o.v), c(r.left - o.h), c(r.bottom - o.v), c(r.right - o.h)};
}

}  // namespace

void EraseViewNow(fw::TView* view) {
  if (!view) return;
  fw::FocusSaver saved;
  if (!view->Focus()) return;
  const tb::Rect visible = DrawingRect(view, view->GetVisibleRect());
  tb::RgnHandle oldClip = tb::NewRgn();
  tb::GetClip(oldClip);
  tb::ClipRect(&visible);
  tb::EraseRect(&visible);
  tb::SetClip(oldClip);
  tb::DisposeRgn(oldClip);
}

void InvalidateViewNow(fw::TView* view) {
  if (!view) return;
  // Only what shows of the extent waits for drawing.
  view->InvalidateVRect(view->GetVisibleRect());
}

void SetControlTreeDimmed(fw::TView* view, bool dimmed, bool redraw) {
  if (!view) return;
  if (view->GetSignature() == fw::MakeID("cntl") && view->IsDimmed() != dimmed)
    view->DimState(dimmed, redraw);
  for (fw::TView* sub : view->GetSubViews()) SetControlTreeDimmed(sub, dimmed, redraw);
}

void SetViewTreeEnabled(fw::TView* view, bool enabled) {
  if (!view) return;
  view->ViewEnable(enabled, false);
  for (fw::TView* sub : view->GetSubViews()) SetViewTreeEnabled(sub, enabled);
}
