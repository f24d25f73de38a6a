// The platform layer's own entry points, as the program calls them at start:
// the 92-byte initialisation block (kept, so that the layer and the tests
// can read what the program handed over), its option words and its numbered
// options. Addresses in the block are 4-byte object ids of the process-wide
// object registry, as every 4-byte reference in a record is.
#pragma once

#include <cstddef>
#include <cstdint>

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
void SetPlatformOption(int number, std::int32_t value);
// Back to the state before any start (tests).
void ResetPlatformLayer();

}  // namespace w32
