// Menus from resource bytes ('MENU' and 'CMNU', either byte order), measured
// and walked as the menu bar does.
#include "fuzz/fuzz_support.h"
#include "platform/failures/failures.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"

namespace {

using namespace tb;

// Builds a menu from fuzz bytes, then measures it, queries its items, edits it and disposes it.
// Seeds and target share one input form: a leading layout byte, then the resource itself.
// MakeSeeds puts that byte in front of compiled and program resources, and the target strips it
// again before parsing, so both must agree on its bits.
orbfuzz::Seeds MakeSeeds() {
  const std::string rdef = R"(
resource 'MENU' 200 {
  title "Tools"
  item "Line" key "L"
  item "-"
  item "Sub" submenu 201
  item "B" style bold italic disabled
  item "M" mark 18 icon 1
}
)";
  orbfuzz::Seeds seeds;
  // The first byte picks the layout: bit 0 'CMNU', bit 1 little-endian.
  for (auto& p : orbfuzz::CompiledPayloads(rdef, "MENU")) {
    p.insert(p.begin(), 0);
    seeds.push_back(std::move(p));
  }
  for (auto& p : orbfuzz::ProgramPayloads("CMNU")) {
    p.insert(p.begin(), 1);
    seeds.push_back(std::move(p));
  }
  for (auto& p : orbfuzz::ProgramPayloads("MENU")) {
    p.insert(p.begin(), 0);
    seeds.push_back(std::move(p));
  }
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP(
    "menus", [] {}, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // A first byte of 0 means big-endian 'MENU', 1 big-endian 'CMNU', 2 little-endian 'MENU' and 3
  // little-endian 'CMNU'; higher bits are ignored.
  const bool commands = data[0] & 1, bigEndian = !(data[0] & 2);
  MenuHandle menu = MenuFromResourceBytes({data + 1, size - 1}, commands, bigEndian);
  if (!menu) return 0;
  CalcMenuSize(menu);
  const std::int16_t n = CountMenuItems(menu);
  // Menu items count from 1, so n is itself a valid item number.
  for (std::int16_t i = 1; i <= n; ++i) {
    Str255 text;
    GetMenuItemText(menu, i, &text);
    GetItemMark(menu, i);
    GetItemCmd(menu, i);
    GetItemSubMenuID(menu, i);
    IsMenuItemEnabled(menu, i);
  }
  // Inserting after item n appends. In Menu Manager item text a semicolon separates items and an
  // opening parenthesis disables one, so the text carries both metacharacters.
  InsertMenuItem(menu, "Added;(Another", n);
  DeleteMenuItem(menu, 1);
  DisposeMenu(menu);
  return 0;
}
