// The platform layer's own entry points, as the program calls them at start:
// the 92-byte initialisation block (kept, so that the layer and the tests
// can read what the program handed over), its option words and its numbered
// options. Addresses in the block are 4-byte object ids of the process-wide
// object registry, as every 4-byte reference in a record is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace w32 {

#pragma pack(push, 1)
struct PlatformInitBlock {
  std::uint16_t size;     // 92
  std::uint16_t version;  // 0x0103
  std::uint32_t reserved4;
  std::uint32_t instance;
  std::uint32_t frameWindow;
  std::uint32_t clientWindow;
  std::uint32_t portFlags;
  std::uint32_t accelerators;
  std::uint32_t hookIdentity;
  std::uint32_t hookNoOp;
  std::uint32_t clipboardCallback;
  std::uint32_t resourceTypeHook;
  std::uint32_t resourceTypeList;
  std::uint32_t commandLine;
  std::uint32_t reserved52;
  std::uint32_t startDirectory;
  std::uint32_t mainClassName;
  std::uint32_t subClassName;
  std::uint32_t subMdiClassName;
  std::uint32_t resourceFileName;
  std::uint32_t reserved76;
  std::uint32_t reserved80;
  std::uint32_t dialogClassName;
  std::uint32_t reserved88;
};
#pragma pack(pop)
static_assert(sizeof(PlatformInitBlock) == 92);
static_assert(offsetof(PlatformInitBlock, portFlags) == 20);
static_assert(offsetof(PlatformInitBlock, commandLine) == 48);
static_assert(offsetof(PlatformInitBlock, startDirectory) == 56);
static_assert(offsetof(PlatformInitBlock, resourceFileName) == 72);
static_assert(offsetof(PlatformInitBlock, dialogClassName) == 84);

// Keeps a copy of the block; the layer is initialised until shut down.
void InitializePlatformLayer(const PlatformInitBlock& block);
// The block handed over, or null when the layer is not initialised.
const PlatformInitBlock* PlatformLayerBlock();
void ShutDownPlatformLayer();

// The two option words (index 0 and 1) and the numbered options. Their
// meaning belongs to the layer; the program sets what it hands over.
std::uint32_t GetPlatformOptionWord(int index);
void SetPlatformOptionWord(int index, std::uint32_t value);
std::int32_t GetPlatformOption(int number);
// Answers the previous value.
std::int32_t SetPlatformOption(int number, std::int32_t value);

// The 16-bit values the program hands over at start (kept as given).
void SetPlatformValues(const std::uint16_t* values, int count);
std::vector<std::uint16_t> GetPlatformValues();

// The native style of the next window: the record option 86 takes. While
// option 53 is 1, the next toolbox window made takes the record's style and
// option 53 falls back to 0: a topmost window that is not modal goes to the
// floating layer, a modal one (non-modal flag 0) to the modal layer; a thick
// frame makes it resizable; a tool window gets the small caption of the
// floating layer; a pop-up with a border and no caption a 1-pixel frame.
#pragma pack(push, 1)
struct NextWindowStyleRecord {
  std::uint32_t owner;
  std::uint32_t style;
  std::uint32_t exStyle;
  std::uint16_t zero12;
  std::uint16_t zero14;
  std::uint16_t zero16;
  std::uint32_t zero18;
  std::uint32_t nonModal;
  std::uint32_t resizable;
  std::uint32_t zero30;
};
#pragma pack(pop)
static_assert(sizeof(NextWindowStyleRecord) == 34);
static_assert(offsetof(NextWindowStyleRecord, nonModal) == 22);
static_assert(offsetof(NextWindowStyleRecord, resizable) == 26);
// Option 86: keeps a copy of the record (and sets the option to 1).
void SetNextWindowStyle(const NextWindowStyleRecord& record);
// The record kept, or null.
const NextWindowStyleRecord* GetNextWindowStyle();
// The four native styles a window of the program takes: each sets option
// 86 to its record; all but the pop-up border style then set option 53 to 1
// so that the next window made takes it.
void UseToolBarWindowStyle();
void UseFloatingWindowStyle(bool closeBox, bool resizable);
void UseModalWindowStyle();
void UsePopupBorderStyle();
// Takes the record for a window being made when option 53 is 1 (and sets
// option 53 back to 0); null otherwise.
const NextWindowStyleRecord* TakeNextWindowStyle();
// Back to the state before any start (tests).
void ResetPlatformLayer();

}  // namespace w32
