// The state our Dialog Manager keeps per dialog, and the look shared by the
// dialogs' drawing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/textedit/te_types.h"

namespace tb::dlg {

struct Item {
  Rect box;
  std::int16_t type = userItem;
  Handle handle;  // text or title bytes (Mac Roman)
  std::int16_t value = 0;
  std::int16_t hilite = 0;  // 255: inactive
  bool hidden = false;
  std::int16_t resourceID = 0;
  UserItemProc proc;
  TEHandle te;  // edit texts
};

struct DialogState {
  DialogPtr window = nullptr;
  std::vector<Item> items;
  std::int16_t defaultItem = 0;
  std::int16_t cancelItem = 0;
  std::int16_t editField = 0;  // item number of the focused edit text, 0 none
  std::int16_t icon = -1;
};

// The state of a dialog; null for other windows.
DialogState* StateOf(WindowPtr w);
// Frees the items' blocks and records.
void DropState(DialogState& s);
// The dialog and item a text or control handle belongs to.
bool FindHandle(Handle h, DialogState** state, std::int16_t* item);

inline std::int16_t Kind(const Item& item) { return item.type & ~itemDisable; }
inline bool IsControl(const Item& item) {
  return Kind(item) >= ctrlItem && Kind(item) <= ctrlItem + resCtrl;
}
std::string ItemText(const Item& item);
void SetItemText(Item& item, std::string_view text);

// The look.
inline constexpr std::int16_t kDialogFont = 0;
inline constexpr std::int16_t kDialogFontSize = 11;
void UseDialogFont();
// The title without '&' mnemonic marks ("&&" stays one '&').
std::string ShownTitle(std::string_view title);
void DrawItem(DialogState& s, std::int16_t item);
void DrawBevel(const Rect& r, bool sunken);
void DrawButtonFace(const Rect& r, std::string_view title, bool pressed, bool isDefault,
                    bool enabled);
// Draws text left-aligned in the box, vertically centred, cut to its width.
void DrawTextLine(const Rect& box, std::string_view text, bool enabled);
void DrawAlertIcon(std::int16_t icon, const Rect& r);
void FlashButton(DialogState& s, std::int16_t item);

}  // namespace tb::dlg
