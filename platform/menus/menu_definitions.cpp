#include "platform/menus/menu_definitions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/menus/menu_items.h"
#include "platform/quickdraw/ports.h"

namespace tb {

namespace {

// The definition block: a jump marker, then the procedure's number.
constexpr std::uint16_t kDefinitionMarker = 0x4EF9;
constexpr Size kDefinitionSize = 6;

std::vector<MenuDefProcPtr>& Procedures() {
  static std::vector<MenuDefProcPtr> procs;
  return procs;
}

MenuInfo* Info(MenuHandle menu) {
  if (!IsValidMenu(menu)) return nullptr;
  return DerefAs<MenuInfo>(menu);
}

}  // namespace

Handle NewMenuDefinition(MenuDefProcPtr proc) {
  if (!proc) Failure(kParamErr);
  auto& procs = Procedures();
  auto it = std::find(procs.begin(), procs.end(), proc);
  std::uint32_t number;
  if (it != procs.end()) {
    number = static_cast<std::uint32_t>(it - procs.begin()) + 1;
  } else {
    procs.push_back(proc);
    number = static_cast<std::uint32_t>(procs.size());
  }
  Handle h = NewHandleClear(kDefinitionSize);
  if (!h) Failure(kMemFullErr);
  auto b = Bytes(h);
  b[0] = kDefinitionMarker >> 8;
  b[1] = kDefinitionMarker & 0xFF;
  std::memcpy(b.data() + 2, &number, 4);
  return h;
}

Handle SetMenuDefinition(MenuHandle menu, Handle definition) {
  MenuInfo* info = Info(menu);
  if (!info) return kNoHandle;
  Handle old(info->menuProc);
  info->menuProc = definition.id;
  return old;
}

Handle GetMenuDefinition(MenuHandle menu) {
  MenuInfo* info = Info(menu);
  return info ? Handle(info->menuProc) : kNoHandle;
}

MenuDefProcPtr GetMenuDefProc(MenuHandle menu) {
  Handle def = GetMenuDefinition(menu);
  if (!def || !IsValidHandle(def) || GetHandleSize(def) != kDefinitionSize) return StandardMenuDef;
  auto b = Bytes(def);
  if (b[0] != (kDefinitionMarker >> 8) || b[1] != (kDefinitionMarker & 0xFF))
    return StandardMenuDef;
  std::uint32_t number;
  std::memcpy(&number, b.data() + 2, 4);
  const auto& procs = Procedures();
  if (number == 0 || number > procs.size()) return StandardMenuDef;
  return procs[number - 1];
}

void CalcMenuSize(MenuHandle menu) {
  if (!IsValidMenu(menu)) return;
  Rect r{};
  std::int16_t item = 0;
  GetMenuDefProc(menu)(mSizeMsg, menu, &r, Point{}, &item);
}

}  // namespace tb
