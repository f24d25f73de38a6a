#include "shell/shortcuts.h"

#include "core/alerts.h"
#include "core/preferences.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/progress.h"
#include "core/progress_host.h"
#include "core/view_helpers.h"
#include "document/element_kind.h"
#include "platform/failures/failures.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_look.h"
#include "platform/menus/menu_resources.h"
#include "platform/resources/resource_flippers.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"

namespace {

constexpr std::int16_t kHintWordsListId = 165;

// ---- Shortcut table ---------------------------------------------------------

struct ShortcutState {
  tb::Handle table = tb::kNoHandle;  // 8-byte entries
  std::int32_t count = 0;
  std::vector<tb::MenuHandle> menus;  // the menus BuildShortcutTable changed
};

ShortcutState& Table() {
  static ShortcutState state;
  return state;
}

std::int16_t ReadI16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] << 8 | p[1]); }

void WriteI16(std::uint8_t* p, std::int16_t v) {
  p[0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

// The menu of an id: the one in the menu list, else loaded from the
// resources.
tb::MenuHandle MenuOfId(std::int16_t id) {
  if (tb::MenuHandle m = tb::GetMenuHandle(id)) return m;
  return tb::GetMenu(id);
}

// The menu ids listed in an 'MBAR' resource (a count, then the ids). A list
// whose count passes its length is refused whole.
std::vector<std::int16_t> MenuBarIds(std::int16_t barId) {
  std::vector<std::int16_t> ids;
  tb::Handle bar = tb::GetResource(tb::kMenuBarResType, barId);
  if (!bar) return ids;
  std::span<std::uint8_t> bytes = tb::Bytes(bar);
  if (bytes.size() < 2) return ids;
  const std::int16_t count = ReadI16(bytes.data());
  if (count < 0 || 2 + 2 * static_cast<std::size_t>(count) > bytes.size()) return ids;
  for (std::int16_t i = 0; i < count; ++i) ids.push_back(ReadI16(&bytes[2 + 2 * i]));
  return ids;
}

// ---- Hint list ----------------------------------------------------------------

struct HintState {
  tb::Handle list = tb::kNoHandle;  // i16 count, then the entries
  bool wordsLoaded = false;
  tb::Str255 words[7];  // W1, W2, W3, W5, W6 by their item numbers
  std::int16_t cachedId = 0;
  std::size_t cachedOffset = 0;
  std::int16_t lastMenu = -1;
  std::int16_t lastItem = -1;
};

HintState& Hints() {
  static HintState state;
  return state;
}

// The length of the entry at `offset` (two words and five strings), or 0
// when it passes the end.
std::size_t EntryLength(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::size_t p = offset + 4;
  if (p > bytes.size()) return 0;
  for (int s = 0; s < 5; ++s) {
    if (p >= bytes.size()) return 0;
    p += 1 + bytes[p];
    if (p > bytes.size()) return 0;
  }
  return p - offset;
}

// The entries' bytes of a whole list when its count of entries fits in it
// exactly; false for a damaged list.
bool CheckHintList(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return false;
  const std::int16_t count = ReadI16(bytes.data());
  if (count < 0) return false;
  std::size_t p = 2;
  for (std::int16_t i = 0; i < count; ++i) {
    const std::size_t n = EntryLength(bytes, p);
    if (n == 0) return false;
    p += n;
  }
  return p == bytes.size();
}

std::string_view StringAt(const std::uint8_t* entry, std::size_t length, int index) {
  std::size_t p = 4;
  for (int s = 0; s < index; ++s) p += 1 + entry[p];
  if (p >= length) return {};
  return std::string_view(reinterpret_cast<const char*>(entry + p + 1),
                          std::min<std::size_t>(entry[p], length - p - 1));
}

void LoadHintWords() {
  HintState& h = Hints();
  if (h.wordsLoaded) return;
  h.wordsLoaded = true;
  for (std::int16_t n : {1, 2, 3, 5, 6})
    if (h.words[n].View().empty()) tb::GetIndString(h.words[n], kHintWordsListId, n);
}

// A menu text without its shortcut and its mnemonic markers.
std::string PlainMenuText(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, std::min(text.find('\t'), text.size())))
    if (c != '&') out += c;
  return out;
}

// The preferences choose the wording of the modifier hint ('FlMe').
bool AlternativeHintWording() { return gPreferences.hintWordChoice != 0; }

}  // namespace

// ---- Shortcut table -------------------------------------------------------------

std::int16_t FunctionKeyCode(int n) {
  // The toolbox virtual key codes of F1 to F15.
  static constexpr std::int16_t kCodes[16] = {0,    0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62,
                                              0x64, 0x65, 0x6D, 0x67, 0x6F, 0x69, 0x6B, 0x71};
  return n >= 1 && n <= 15 ? kCodes[n] : 0;
}

std::int16_t ParseShortcutText(std::string_view text, std::int16_t* key) {
  *key = 0;
  const std::size_t tab = text.find('\t');
  if (tab == std::string_view::npos) return 0;
  // The modifier words are read from the shortcut part only, so an item
  // whose name holds "Shift" or "Alt" does not get them.
  const std::string_view shortcut = text.substr(tab);
  std::int16_t result = 0;
  if (shortcut.find("Shift") != std::string_view::npos) result = kShortcutShift;
  if (shortcut.find("Alt") != std::string_view::npos) result += kShortcutAlt;
  const std::size_t f = text.find('F', tab);
  if (f != std::string_view::npos && f + 1 < text.size()) {
    auto digit = [&](std::size_t i) {
      return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0'
                                                                                  : -1;
    };
    int number = std::max(digit(f + 1), 0);
    if (digit(f + 1) >= 0 && digit(f + 2) >= 0) number = number * 10 + digit(f + 2);
    if (number >= 1 && number <= 15) {
      *key = FunctionKeyCode(number);
      result += kShortcutFunctionKey;
    }
  }
  if (shortcut.find("Ctrl") != std::string_view::npos) {
    if (*key == 0) *key = static_cast<unsigned char>(text.back());
    // Ctrl is implied for letters; it is a modifier of its own only with a
    // function key (the key handler adds it only there too).
    if (result & kShortcutFunctionKey) result += kShortcutCtrl;
  }
  return result;
}

void BuildShortcutsForMenu(tb::MenuHandle menu) {
  ShortcutState& t = Table();
  const std::int16_t menuId = tb::GetMenuID(menu);
  const std::int16_t items = tb::CountMenuItems(menu);
  for (std::int16_t i = 1; i <= items; ++i) {
    std::int16_t modifiers = tb::GetItemIcon(menu, i);
    std::int16_t key = tb::GetItemCmd(menu, i);
    tb::Str255 stored;
    tb::GetMenuItemText(menu, i, &stored);
    std::string text = stored.Str();
    const std::size_t at = text.find('@');
    const bool written = at != std::string::npos;
    if (written) {
      // The shortcut is written in the text ("@Redraw\tF5"): it is shown as
      // written and replaces the icon and the key equivalent.
      text = text.substr(at + 1);
      modifiers = ParseShortcutText(text, &key);
    }
    if (key > 27) {
      if (!written) {
        static const char* const kWords[4] = {"", "Shift+", "Alt+", "Alt+Shift+"};
        text += "\tCtrl+";
        text += kWords[modifiers & 3];
        text += static_cast<char>(key);
      }
      tb::SetItemCmd(menu, i, 0);
    }
    tb::SetItemIcon(menu, i, 0);
    if (key > 27 && t.count < kShortcutCapacity) {
      if (!(modifiers & kShortcutFunctionKey) && key >= 'a' && key <= 0xFF) key -= 32;
      // A menu handled after the table was shrunk gets room again.
      if (!t.table) t.table = tb::NewHandleClear(kShortcutCapacity * 8);
      if (!t.table) tb::Failure(tb::kMemFullErr);
      if (tb::GetHandleSize(t.table) < static_cast<tb::Size>(t.count + 1) * 8) {
        tb::SetHandleSize(t.table, kShortcutCapacity * 8);
        if (tb::GetHandleSize(t.table) < kShortcutCapacity * 8) tb::Failure(tb::kMemFullErr);
      }
      std::uint8_t* p = &tb::Bytes(t.table)[static_cast<std::size_t>(t.count) * 8];
      WriteI16(p, menuId);
      WriteI16(p + 2, i);
      WriteI16(p + 4, modifiers);
      WriteI16(p + 6, key);
      ++t.count;
    }
    if (text.size() > 255) text.resize(255);
    tb::SetMenuItemText(menu, i, text);
  }
  AssignMenuLetters(menu);
}

void BuildShortcutTable() {
  ShortcutState& t = Table();
  DisposeShortcutTable();
  t.table = tb::NewHandleClear(kShortcutCapacity * 8);
  if (!t.table) tb::Failure(tb::kMemFullErr);
  t.count = 0;
  // The items of these two commands have no place on this system.
  tb::RemoveCommandItem(7030);
  tb::RemoveCommandItem(35);
  if (tb::MenuHandle m3 = tb::GetMenuHandle(3)) {
    const std::int16_t n = tb::CountMenuItems(m3);
    if (n > 0) tb::DeleteMenuItem(m3, n);
  }
  for (std::int16_t barId : {std::int16_t{128}, std::int16_t{130}}) {
    for (std::int16_t id : MenuBarIds(barId))
      if (tb::MenuHandle menu = MenuOfId(id)) {
        BuildShortcutsForMenu(menu);
        if (std::find(t.menus.begin(), t.menus.end(), menu) == t.menus.end())
          t.menus.push_back(menu);
      }
  }
  tb::SetHandleSize(t.table, static_cast<tb::Size>(t.count + 1) * 8);
}

std::int32_t FindShortcutCommand(std::int16_t key, bool control, bool functionKey, bool alt,
                                 bool shift) {
  const ShortcutState& t = Table();
  if (!t.table) return 0;
  if (!functionKey && key >= 'a' && key <= 0xFF) key -= 32;
  std::int16_t modifiers = (shift ? kShortcutShift : 0) + (alt ? kShortcutAlt : 0);
  if (functionKey) modifiers += kShortcutFunctionKey + (control ? kShortcutCtrl : 0);
  const std::span<std::uint8_t> bytes = tb::Bytes(t.table);
  const ShortcutEntry* found = nullptr;
  ShortcutEntry e;
  for (std::int32_t i = 0; i < t.count && (i + 1) * 8 <= static_cast<std::int32_t>(bytes.size());
       ++i) {
    const std::uint8_t* p = &bytes[static_cast<std::size_t>(i) * 8];
    if (ReadI16(p + 6) == key && ReadI16(p + 4) == modifiers) {
      e = {ReadI16(p), ReadI16(p + 2), ReadI16(p + 4), ReadI16(p + 6)};
      found = &e;
    }
  }
  if (!found) return 0;
  const tb::MenuCommand command = tb::LookupMenuItemCommand(e.menu, e.item);
  bool enabled = false;
  if (command > 0) {
    enabled = tb::IsCommandEnabled(command);
  } else if (tb::MenuHandle menu = MenuOfId(e.menu)) {
    enabled = tb::IsMenuItemEnabled(menu, e.item);
  }
  if (!enabled) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(e.menu))
                                       << 16 |
                                   static_cast<std::uint16_t>(e.item));
}

std::int32_t ShortcutCount() { return Table().count; }

ShortcutEntry ShortcutAt(std::int32_t index) {
  const ShortcutState& t = Table();
  if (!t.table || index < 0 || index >= t.count) return {};
  const std::uint8_t* p = &tb::Bytes(t.table)[static_cast<std::size_t>(index) * 8];
  return {ReadI16(p), ReadI16(p + 2), ReadI16(p + 4), ReadI16(p + 6)};
}

void ReleaseShortcutMenus() {
  ShortcutState& t = Table();
  for (tb::MenuHandle menu : t.menus) {
    if (!tb::IsValidMenu(menu)) continue;
    const std::int16_t id = tb::GetMenuID(menu);
    if (tb::GetMenuHandle(id) == menu) tb::DeleteMenu(id);
    tb::DisposeMenu(menu);
  }
  t.menus.clear();
  DisposeShortcutTable();
}

void DisposeShortcutTable() {
  ShortcutState& t = Table();
  if (t.table) tb::DisposeHandle(t.table);
  t.table = tb::kNoHandle;
  t.count = 0;
}

// ---- Hint texts -------------------------------------------------------------

bool JoinHintLists() {
  constexpr tb::ResType kHintListType = tb::MakeResType("HLS#");
  DisposeHintLists();
  std::vector<std::uint8_t> joined(2, 0);
  std::int32_t total = 0;
  for (std::int16_t id : {128, 129, 130}) {
    tb::Handle h = tb::GetResource(kHintListType, id);
    if (!h) return false;
    // The joined list keeps the file's byte order. When the program's flip
    // for the type is installed, the loaded list arrives in host order and
    // is turned back on a copy; the loaded resource stays as it is.
    std::vector<std::uint8_t> bytes(tb::Bytes(h).begin(), tb::Bytes(h).end());
    if (tb::HasResourceFlipper(kHintListType))
      tb::FlipResourceData(kHintListType, bytes, tb::FlipDirection::kToFile);
    // A damaged list is refused whole: no hints rather than wrong ones.
    if (!CheckHintList(bytes)) return false;
    total += ReadI16(bytes.data());
    joined.insert(joined.end(), bytes.begin() + 2, bytes.end());
  }
  if (total > 0x7FFF) return false;
  WriteI16(joined.data(), static_cast<std::int16_t>(total));
  tb::Handle list = tb::NewHandle(static_cast<tb::Size>(joined.size()));
  if (!list) tb::Failure(tb::kMemFullErr);
  std::copy(joined.begin(), joined.end(), tb::Bytes(list).begin());
  Hints().list = list;
  return true;
}

void DisposeHintLists() {
  HintState& h = Hints();
  if (h.list) tb::DisposeHandle(h.list);
  h = HintState();
}

void BuildHintText(const std::uint8_t* entry, std::size_t length, std::int16_t kind,
                   tb::Str255& text) {
  text.Assign("");
  if (kind < 0 || kind > 6) return;
  LoadHintWords();
  const HintState& h = Hints();
  const std::string name(StringAt(entry, length, 0));
  std::string out;
  if (kind == 0) {
    out = name;
  } else if (kind == 1) {
    out = name + ": " + std::string(StringAt(entry, length, 1));
  } else {
    const int index = kind == 2 ? 2 : (kind == 3 || kind == 5) ? 3 : 4;
    const std::string word = kind == 2 ? h.words[1].Str() : h.words[2].Str();
    const std::string s(StringAt(entry, length, index));
    if (s.empty())
      out = name + ": " + word;
    else if (s[0] == '(')
      out = name + ": " + word + " " + s;
    else
      out = name + ": " + s;
    if (ReadI16(entry + 2) != 0)
      out += AlternativeHintWording() ? h.words[3].Str() : h.words[6].Str();
    if (kind >= 5) out += h.words[5].Str();
  }
  text.Assign(std::string_view(out).substr(0, std::min<std::size_t>(out.size(), 255)));
}

bool FindHintText(std::int16_t identifier, tb::Str255& text, std::int16_t kind) {
  LoadHintWords();
  HintState& h = Hints();
  text.Assign("");
  bool flag = false;
  if (h.list) {
    const std::span<const std::uint8_t> bytes = tb::Bytes(h.list);
    if (identifier != 0 && h.cachedId == identifier) {
      const std::size_t n = EntryLength(bytes, h.cachedOffset);
      BuildHintText(&bytes[h.cachedOffset], n, kind, text);
      return ReadI16(&bytes[h.cachedOffset + 2]) != 0;
    }
    const std::int16_t count = ReadI16(bytes.data());
    std::size_t p = 2;
    for (std::int16_t i = 0; i < count; ++i) {
      const std::size_t n = EntryLength(bytes, p);
      if (n == 0) break;
      if (ReadI16(&bytes[p]) == identifier) {
        h.cachedId = identifier;
        h.cachedOffset = p;
        BuildHintText(&bytes[p], n, kind, text);
        flag = ReadI16(&bytes[p + 2]) != 0;
        break;
      }
      p += n;
    }
  }
  if (text.View().empty()) {
    // Without an entry the identifier's own text: the item of the menu
    // that carries the command (a negative identifier names the menu and
    // item itself).
    tb::Str255 found;
    if (identifier != 0) tb::GetMenuCommandText(identifier, &found);
    text.Assign(PlainMenuText(found.View()));
  }
  return flag;
}

void ShowMenuItemHint(tb::MenuHandle menu, std::int16_t item) {
  if (!menu) return;
  HintState& h = Hints();
  const std::int16_t menuId = tb::GetMenuID(menu);
  if (menuId > 127) return;
  if (menuId == h.lastMenu && item == h.lastItem) return;
  // The status field of the hint view (field 100); without a progress host
  // there is none.
  if (GetProgressHost()) {
    const tb::MenuCommand command = item > 0 ? tb::LookupMenuItemCommand(menuId, item) : 0;
    if (item > 0 && command > 0) {
      tb::Str255 text;
      FindHintText(static_cast<std::int16_t>(command), text, 1);
      StatusShowMessage(text);
    } else {
      StatusClearMessage(false);
    }
  }
  h.lastMenu = menuId;
  h.lastItem = item;
}

void ResetMenuItemHint() {
  HintState& h = Hints();
  h.lastMenu = -1;
  h.lastItem = -1;
}

std::int16_t ToolStateHintKind(std::int16_t capacity, std::int16_t minimum, std::int16_t clicked) {
  const bool enough = capacity == 1024 && clicked >= minimum;
  if (clicked == 0) return 2;
  if (clicked == 1) return enough ? 5 : 3;
  return enough ? 6 : 4;
}

void ShowToolStateHint(const TTool& tool) {
  tb::Str255 text;
  FindHintText(tool.commandNumber, text,
               ToolStateHintKind(tool.capacity, tool.minimumPoints, tool.clickedCount));
  // "^1" names what the tool places next (the subscribe tool's entry).
  SubstituteAlertParams(text);
  if (!text.View().empty()) StatusShowMessage(text);
}
