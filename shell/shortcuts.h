// Keyboard shortcuts and hint texts. The menus' key equivalents become
// Windows-style shortcuts ("\tCtrl+Shift+E", "\tF5") shown in the item texts
// and recorded in one table that the application's command-key handler
// searches. The hint lists 'HLS#' 128 to 130, joined at start, give the
// short help texts of tools, palettes and the menu-selection hint.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/memory/memory.h"
#include "platform/menus/menu_types.h"
#include "platform/text/pstring.h"

class TTool;

// ---- Shortcut table -----------------------------------------------------------

// Modifier bits of an entry.
inline constexpr std::int16_t kShortcutShift = 0x1;
inline constexpr std::int16_t kShortcutAlt = 0x2;
inline constexpr std::int16_t kShortcutFunctionKey = 0x4;
inline constexpr std::int16_t kShortcutCtrl = 0x8;  // with a function key only

inline constexpr std::int32_t kShortcutCapacity = 2048;

// One 8-byte entry (big-endian i16 fields in the table's block).
struct ShortcutEntry {
  std::int16_t menu = 0;  // menu id
  std::int16_t item = 0;  // from 1
  std::int16_t modifiers = 0;
  std::int16_t key = 0;  // upper-case character, or a function key's key code
};

// Builds the table from the menus of 'MBAR' 128 and 130 (menus missing from
// the menu list are loaded; ids that give no menu are skipped): the items
// get their shortcut texts and lose their key equivalents. A second build
// starts a new table.
void BuildShortcutTable();
// Handles one menu's items (the table must exist).
void BuildShortcutsForMenu(tb::MenuHandle menu);
// The modifier bits and the key of a shortcut written after a tab in a menu
// text ("\tF5", "\tCtrl+F5", "\tCtrl+Shift+K"); 0 and key 0 without a tab.
std::int16_t ParseShortcutText(std::string_view text, std::int16_t* key);
// The menu choice (menu id << 16 | item) of the last entry that matches the
// key and modifiers, when its command is enabled; 0 otherwise.
std::int32_t FindShortcutCommand(std::int16_t key, bool control, bool functionKey, bool alt,
                                 bool shift);
// The recorded entries.
std::int32_t ShortcutCount();
ShortcutEntry ShortcutAt(std::int32_t index);
// Frees the table (the end of the run, and between tests).
void DisposeShortcutTable();
// The end of the run: frees the table and takes the menus it changed out of
// the menu list and disposes them, so that a new start loads them with
// their key equivalents again.
void ReleaseShortcutMenus();
// The key code of function key n (1..15), 0 for other numbers.
std::int16_t FunctionKeyCode(int n);

// ---- Hint texts ------------------------------------------------------------

// Loads and joins 'HLS#' 128, 129 and 130 into one list. When one is
// missing or damaged (its count passes its length) there is no list and
// false is answered.
bool JoinHintLists();
// Frees the list, the hint words and the cache.
void DisposeHintLists();
// Fills the hint of the kind (0..6) for the identifier and answers the
// entry's flag. Without an entry: a negative identifier takes the text of
// the menu item bound to that command, a positive one nothing.
bool FindHintText(std::int16_t identifier, tb::Str255& text, std::int16_t kind);
// Composes the text of one entry (the joined list's bytes at `entry`).
void BuildHintText(const std::uint8_t* entry, std::size_t length, std::int16_t kind,
                   tb::Str255& text);
// The hint of the highlighted item of an open menu (kind 1 of its command)
// in the status field; menus above 127 and repeats are ignored.
void ShowMenuItemHint(tb::MenuHandle menu, std::int16_t item);
// The frame's menu-selection hook MenuSelectHint (window_procedures.h) finds
// the menu of the id and calls ShowMenuItemHint.
// Forgets the last (menu, item) pair shown.
void ResetMenuItemHint();
// The kind of a tracking tool's state hint: 2 before the first point, then
// 3/4 (one/more points) or 5/6 when the tool has enough points to finish.
std::int16_t ToolStateHintKind(std::int16_t capacity, std::int16_t minimum, std::int16_t clicked);
// The tool's state hint in the status bar (an empty hint leaves it alone).
void ShowToolStateHint(const TTool& tool);
