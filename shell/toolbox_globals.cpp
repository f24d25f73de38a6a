#include "shell/toolbox_globals.h"

#include <cstring>

#include "platform/memory/object_registry.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "shell/windows_strings.h"

ToolboxScrapRecord gToolboxScrap{};

namespace {

// The cells the toolbox layer keeps its globals in: 11 + 33 + 3, the first
// of group B being the scrap record. They stay where they are for the run.
std::uint32_t gCellsA[11];
std::uint32_t gCellsB[32];
std::uint32_t gCellsC[3];

// Two of the nine drawing globals have no object of their own in our
// QuickDraw, which keeps the current port and its random numbers inside:
// these cells stand for them, for the whole run. The patterns, the arrow
// cursor and the screen's port are the platform's own objects.
tb::GrafPtr gCurrentPortCell = nullptr;
std::int32_t gRandomSeedCell = 1;

std::uint32_t IdOf(const void* p) {
  const tb::ObjectId known = tb::ObjectIdOf(p);
  return known ? known : tb::RegisterObject(const_cast<void*>(p));
}

// The screen's port once the window manager has made it (0 before).
const void* ScreenBits() { return tb::IsWindowManagerReady() ? tb::GetScreenPort() : nullptr; }

std::int16_t AcceptRecord(const ToolboxGlobalsRecord& record) {
  return (record.size == sizeof(ToolboxGlobalsRecord) && record.version == 0x0100) ? 0 : 100;
}

ToolboxLayerInitProc gInit = AcceptRecord;

}  // namespace

void BuildToolboxGlobalsRecord(ToolboxGlobalsRecord* record) {
  std::memset(record, 0, sizeof(*record));
  record->size = sizeof(ToolboxGlobalsRecord);
  record->version = 0x0100;
  for (int i = 0; i < 11; ++i) record->groupA[i] = IdOf(&gCellsA[i]);
  // The nine drawing globals, in the record's order.
  const void* const drawing[9] = {&gCurrentPortCell,     &tb::qd.white,  &tb::qd.black,
                                  &tb::qd.gray,          &tb::qd.ltGray, &tb::qd.dkGray,
                                  &tb::GetArrowCursor(), ScreenBits(),   &gRandomSeedCell};
  std::uint32_t* platform = &record->currentPort;
  for (int i = 0; i < 9; ++i) {
    const std::uint32_t value = drawing[i] ? IdOf(drawing[i]) : 0;
    std::memcpy(platform + i, &value, 4);
  }
  record->groupB[0] = IdOf(&gToolboxScrap);
  for (int i = 1; i < 33; ++i) record->groupB[i] = IdOf(&gCellsB[i - 1]);
  for (int i = 0; i < 3; ++i) record->groupC[i] = IdOf(&gCellsC[i]);
}

ToolboxLayerInitProc SetToolboxLayerInit(ToolboxLayerInitProc proc) {
  ToolboxLayerInitProc old = gInit;
  gInit = proc ? proc : AcceptRecord;
  return old;
}

std::uint32_t InitFailureStringId(std::int16_t answer) {
  switch (answer) {
    case 1:
      return 2049;
    case 2:
      return 2050;
    case 3:
      return 2051;
    case 100:
      return 2052;
    case 101:
      return 2053;
    case 102:
      return 2054;
    default:
      return 2056;
  }
}

bool InitToolboxLayer() {
  ToolboxGlobalsRecord record;
  BuildToolboxGlobalsRecord(&record);
  const std::int16_t answer = gInit(record);
  if (answer == 0) return true;  // the platform is ready as soon as it accepted
  char caption[82];
  char message[256];
  LoadStringA(nullptr, kStrInitErrorCaption, caption, sizeof caption);
  LoadStringA(nullptr, InitFailureStringId(answer), message, sizeof message);
  MessageBoxA(nullptr, message, caption, 0x10 /* MB_ICONHAND */);
  return false;
}
