// The record that tells the toolbox layer where the program keeps the cells
// of the toolbox globals, and where the platform's own drawing globals are;
// the start-up step that hands it over; two small string helpers.
//
// Addresses are 4-byte fields: each holds the object id of the cell (the
// process-wide object registry), as every 4-byte reference in a record does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/win32_types.h"

#pragma pack(push, 1)
struct ToolboxGlobalsRecord {
  std::uint16_t size;         // 244
  std::uint16_t version;      // 0x0100
  std::uint32_t groupA[11];   // program cells
  std::uint32_t currentPort;  // the platform's drawing globals, from here
  std::uint32_t whitePattern;
  std::uint32_t blackPattern;
  std::uint32_t grayPattern;
  std::uint32_t lightGrayPattern;
  std::uint32_t darkGrayPattern;
  std::uint32_t arrowCursor;
  std::uint32_t screenBits;
  std::uint32_t randomSeed;
  std::uint32_t groupB[33];    // program cells; the first is the scrap record
  std::uint32_t reserved1;     // 0
  std::uint32_t groupC[3];     // program cells
  std::uint32_t reserved2[3];  // 0
};
#pragma pack(pop)
static_assert(sizeof(ToolboxGlobalsRecord) == 244);
static_assert(offsetof(ToolboxGlobalsRecord, groupA) == 4);
static_assert(offsetof(ToolboxGlobalsRecord, currentPort) == 48);
static_assert(offsetof(ToolboxGlobalsRecord, randomSeed) == 80);
static_assert(offsetof(ToolboxGlobalsRecord, groupB) == 84);
static_assert(offsetof(ToolboxGlobalsRecord, reserved1) == 216);
static_assert(offsetof(ToolboxGlobalsRecord, groupC) == 220);
static_assert(offsetof(ToolboxGlobalsRecord, reserved2) == 232);

// The toolbox scrap record, the one program cell the program reads itself
// (the clipboard bridge keeps it up to date).
#pragma pack(push, 1)
struct ToolboxScrapRecord {
  std::int32_t scrapSize;
  std::uint32_t scrapHandle;
  std::int16_t scrapCount;
  std::int16_t scrapState;
};
#pragma pack(pop)
static_assert(sizeof(ToolboxScrapRecord) == 12);
extern ToolboxScrapRecord gToolboxScrap;

// Offsets of the nine platform globals in the original layer's exported
// drawing-globals record, in the order of the record's fields. Here each
// field holds the object id of the platform's own object instead: the
// current-port cell, the patterns white, black, gray, light gray and dark
// gray (tb::qd), the arrow cursor, the screen's port and the random-seed cell.
inline constexpr std::size_t kDrawingGlobalOffsets[9] = {202, 194, 186, 178, 170, 162, 94, 80, 76};

// Fills a record as it is handed over.
void BuildToolboxGlobalsRecord(ToolboxGlobalsRecord* record);

// The toolbox layer's initialisation: answers 0 when it accepts the record,
// otherwise a failure number (1, 2, 3, 100, 101, 102 or another).
using ToolboxLayerInitProc = std::int16_t (*)(const ToolboxGlobalsRecord& record);
// Replaces the toolbox layer's initialisation (tests); null restores it.
ToolboxLayerInitProc SetToolboxLayerInit(ToolboxLayerInitProc proc);

// Hands the record over. True when the toolbox layer accepted it and is
// ready; false after the "Initialization Error" box.
bool InitToolboxLayer();

// The message string id for a toolbox-layer failure answer.
std::uint32_t InitFailureStringId(std::int16_t answer);

inline std::uint32_t PassThroughId(std::uint32_t id) { return id; }
