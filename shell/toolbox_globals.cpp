#include "shell/toolbox_globals.h"

#include <cstring>

#include "platform/memory/object_registry.h"
#include "shell/windows_strings.h"

ToolboxScrapRecord gToolboxScrap{};

namespace {

// The cells the toolbox layer keeps its globals in: 11 + 33 + 3, the first
// of group B being the scrap record. They stay where they are for the run.
std::uint32_t gCellsA[11];
std::uint32_t gCellsB[32];
std::uint32_t gCellsC[3];

// The platform's exported drawing globals (port, patterns, cursor, screen
// bits, random seed at the offsets the record names).
std::uint8_t gPlatformDrawingGlobals[206 + 4];

std::uint32_t IdOf(void* p) { return tb::RegisterObject(p); }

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
  std::uint32_t* platform = &record->currentPort;
  for (int i = 0; i < 9; ++i) {
    std::uint32_t value = IdOf(gPlatformDrawingGlobals + kDrawingGlobalOffsets[i]);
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

int LoadStringInto(int, w32::HINSTANCE module, int, std::uint32_t id, char* buffer, int size) {
  return LoadStringA(module, id, buffer, size);
}
