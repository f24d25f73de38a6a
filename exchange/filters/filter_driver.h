// The program's driver entry of the filter engine's element stream. An
// import opens the driver (message 0), sends elements (message 2) and
// closes it (message -1); message -2 asks its version. The driver keeps
// one state word for the open import and runs each element's handler only
// when the word ANDed with the element's allowed-state mask is non-zero
// (the element table, filter_element_table.h); handlers change the word and
// pass the records on to the import translator. The driver builds nothing
// itself; one driver is open at a time, on the program's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "filters/filter_abi.h"

// State bits of the driver's state word.
inline constexpr std::int32_t kDriverOpen = 1;
inline constexpr std::int32_t kDeviceOpen = 2;
inline constexpr std::int32_t kPictureDescriptor = 4;
inline constexpr std::int32_t kPictureBody = 8;
inline constexpr std::int32_t kPictureEnded = 16;
inline constexpr std::int32_t kInFigure = 0x20;
inline constexpr std::int32_t kDefaultsReplacement = 0x80;
inline constexpr std::int32_t kProtectedRegion = 0x100;
inline constexpr std::int32_t kSegmentInDevice = 0x400;
inline constexpr std::int32_t kSegmentInDescriptor = 0x800;
inline constexpr std::int32_t kSegmentInBody = 0x1000;
inline constexpr std::int32_t kPatchDefinition = 0x2000;
inline constexpr std::int32_t kBlockTextRegion = 0x4000;

// The answer of an open that could not allocate its buffers.
inline constexpr std::int32_t kDriverOpenFailed = 300;
// The version the driver answers with message -2.
inline constexpr std::uint32_t kFilterDriverVersionValue = 0x2000006;
// Larger reply or work buffers than this are refused (the open answers 300).
inline constexpr std::uint32_t kLargestDriverBuffer = 16u << 20;

struct FilterDriverState {
  std::int32_t stateWord = -1;
  std::vector<std::uint8_t> reply;
  std::vector<std::uint8_t> work;
  std::vector<std::uint8_t> colours[3];
  std::int32_t colourSelectionMode = 0;
  FilterProgressRecord* progress = nullptr;
  std::int32_t pendingCount = 0;
  std::int32_t secondCount = 0;
  std::uint8_t inquiryBlock[8] = {};
  std::int16_t replyValue = 0;
};

extern "C" std::int32_t FilterDriverEntry(std::uint32_t reserved, std::int32_t message, void* data,
                                          std::uint32_t reserved2);

// The open driver's state, or null when none is open.
FilterDriverState* FilterDriverCurrentState();
// The state word: -1 when the driver is closed.
std::int32_t FilterDriverStateWord();
// The colour selection mode the stream set (0 indexed, 1 direct, 3 model).
std::int32_t FilterDriverColourSelectionMode();
void SetFilterDriverColourSelectionMode(std::int32_t mode);

// Copies min(length, reply size) bytes to the start of the reply buffer.
void CopyToReplyBuffer(const void* bytes, std::uint32_t length);
// Calls `function` with the user data and six values when it is not null.
std::int32_t CallProgressCallback(FilterProgressProc function, std::uint32_t userData,
                                  std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                  std::int32_t e, std::int32_t f);

std::int32_t OpenFilterDriver(FilterDriverOpenRecord* record);
void CloseFilterDriver();

// The 54 capability values the driver writes at open, in order.
struct FilterCapability {
  std::int32_t number;
  std::int32_t value;
};
extern const FilterCapability kFilterDriverCapabilities[54];
