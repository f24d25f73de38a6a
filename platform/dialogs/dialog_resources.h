// The dialog resources: 'DLOG' (a dialog window), 'ALRT' (an alert) and
// 'DITL' (an item list), parsed from their big-endian payloads. Every reader
// checks the payload's length first: a short or damaged payload is refused
// with -192 (resource missing) or -1701 (damaged), never read past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/quickdraw/qd_types.h"
#include "platform/resources/res_types.h"

namespace tb {

inline constexpr ResType kDialogResType = MakeResType("DLOG");
inline constexpr ResType kAlertResType = MakeResType("ALRT");
inline constexpr ResType kItemListResType = MakeResType("DITL");

// Item types; itemDisable is added to an item that takes no clicks.
enum : std::int16_t {
  userItem = 0,
  ctrlItem = 4,
  btnCtrl = 0,
  chkCtrl = 1,
  radCtrl = 2,
  resCtrl = 3,
  helpItem = 1,
  statText = 8,
  editText = 16,
  iconItem = 32,
  picItem = 64,
  itemDisable = 128,
};

// The item numbers of the standard buttons.
enum : std::int16_t { kStdOkItemIndex = 1, kStdCancelItemIndex = 2 };
inline constexpr std::int16_t ok = 1;
inline constexpr std::int16_t cancel = 2;

// The error of a damaged dialog resource.
inline constexpr std::int16_t kDamagedDialogResource = -1701;

struct DialogItemTemplate {
  Rect box;
  std::int16_t type = userItem;  // with itemDisable
  std::string text;              // title or text (Mac Roman); empty for others
  std::int16_t resourceID = 0;   // icon, picture or control resource
};

struct DialogTemplate {
  Rect bounds;
  std::int16_t procID = 1;
  bool visible = true;
  bool goAway = false;
  std::int32_t refCon = 0;
  std::int16_t itemsID = 0;
  std::string title;
  std::uint16_t position = 0;  // 0: as stored; 0x300A: centred on the main screen
};

struct AlertTemplate {
  Rect bounds;
  std::int16_t itemsID = 0;
  std::uint16_t stages = 0;
  std::uint16_t position = 0;
};

// Alert position values.
inline constexpr std::uint16_t kWindowCenterMainScreen = 0x280A;
inline constexpr std::uint16_t kWindowAlertPositionMainScreen = 0x300A;

// Parsing from payload bytes; raise a failure (kDamagedDialogResource) when
// the bytes do not hold a whole record.
std::vector<DialogItemTemplate> ParseItemList(std::span<const std::uint8_t> bytes);
DialogTemplate ParseDialogTemplate(std::span<const std::uint8_t> bytes);
AlertTemplate ParseAlertTemplate(std::span<const std::uint8_t> bytes);

// Loading by id from the open resource files; a missing resource raises -192.
std::vector<DialogItemTemplate> LoadItemList(ResID id);
DialogTemplate LoadDialogTemplate(ResID id);
AlertTemplate LoadAlertTemplate(ResID id);

}  // namespace tb
