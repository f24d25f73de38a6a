#include "core/byte_flips.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/quickdraw/sound.h"
#include "platform/text/byte_order.h"

namespace {

std::uint8_t* Bytes(void* p) { return static_cast<std::uint8_t*>(p); }

void FlipReals(std::uint8_t* p, int n) {
  for (int i = 0; i < n; ++i) tb::ReverseEightBytesAt(p + 8 * i);
}

void FlipShorts(std::uint8_t* p, int n) {
  for (int i = 0; i < n; ++i) tb::SwapTwoBytesAt(p + 2 * i);
}

// Offsets in the element record's common header.
constexpr std::size_t kBoundsOffset = 4;
constexpr std::size_t kPointCountOffset = 38;
constexpr std::size_t kLayerOffset = 48;
constexpr std::size_t kPenOffset = 86;         // five 16-bit values
constexpr std::size_t kColourModeOffset = 96;  // one 16-bit value
constexpr std::size_t kPenColourOffset = 98;   // three 16-bit values
constexpr std::size_t kFillColourOffset = 104;
// The kind with a real in place of the pen record: the real, two 16-bit
// values (the second is the colour mode), the pen colour, then three 3D point
// records at 26-byte steps and six reals.
constexpr std::size_t kSpaceRealOffset = 86;
constexpr std::size_t kSpaceShortsOffset = 94;
constexpr std::size_t kSpacePointsOffset = 104;
constexpr std::size_t kSpacePointStep = 26;
constexpr std::size_t kSpaceRealsOffset = kSpacePointsOffset + 3 * kSpacePointStep;
static_assert(kSpaceRealsOffset + 6 * 8 == kSpaceRecordFlipSize);

constexpr std::uint32_t FourCharCode(const char (&s)[5]) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

double ScaleOfSize(double size) {
  if (!(size > 0) || !std::isfinite(size)) return 1e-9;
  return std::pow(10.0, std::round(std::log10(size)) - 9);
}

}  // namespace

void FlipThreeReals(void* p) { FlipReals(Bytes(p), 3); }
void FlipSixReals(void* p) { FlipReals(Bytes(p), 6); }

bool FlipCountedShortTriples(std::span<std::uint8_t> block) {
  if (block.size() < 2) return false;
  std::int16_t count;
  std::memcpy(&count, block.data(), 2);
  count = tb::SwapTwoBytes(count);
  if (count < 0 || 2 + std::size_t(count) * kCountedShortTripleEntrySize > block.size())
    return false;
  tb::SwapTwoBytesAt(block.data());
  for (int i = 0; i < count; ++i)
    FlipShorts(block.data() + 2 + kCountedShortTripleEntrySize * i, 3);
  return true;
}

void FlipShortAndLong(void* p) {
  tb::SwapTwoBytesAt(Bytes(p));
  tb::ReverseFourBytesAt(Bytes(p) + 2);
}

void FlipElementHeader(void* element) {
  std::uint8_t* e = Bytes(element);
  FlipReals(e + kBoundsOffset, 4);
  tb::SwapTwoBytesAt(e + kPointCountOffset);
  tb::SwapTwoBytesAt(e + kLayerOffset);
}

void FlipSpaceHeader(void* element) {
  std::uint8_t* e = Bytes(element);
  FlipElementHeader(e);
  FlipShorts(e + kPenOffset, 5);
  tb::SwapTwoBytesAt(e + kColourModeOffset);
  FlipShorts(e + kPenColourOffset, 3);
  FlipShorts(e + kFillColourOffset, 3);
}

void FlipSpaceRecord(void* element) {
  std::uint8_t* e = Bytes(element);
  FlipElementHeader(e);
  FlipReals(e + kSpaceRealOffset, 1);
  FlipShorts(e + kSpaceShortsOffset, 2);
  FlipShorts(e + kPenColourOffset, 3);
  for (std::size_t i = 0; i < 3; ++i) FlipReals(e + kSpacePointsOffset + i * kSpacePointStep, 3);
  FlipReals(e + kSpaceRealsOffset, 6);
}

bool FlipResourceLists(tb::FlipDirection direction, std::uint32_t resourceType,
                       std::span<std::uint8_t> data) {
  if (resourceType == FourCharCode("HLS#")) {
    // A count, then entries of two 16-bit values and five length-prefixed
    // strings. The whole list is walked first so that a damaged one is left
    // exactly as it was loaded.
    if (data.size() < 2) return false;
    std::int16_t count;
    std::memcpy(&count, data.data(), 2);
    // The count is in the file's order when flipping to the host, in the
    // host's when flipping back.
    if (direction == tb::FlipDirection::kToHost) count = tb::SwapTwoBytes(count);
    if (count < 0) return false;
    std::size_t pos = 2;
    std::vector<std::size_t> entries;
    entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
      if (pos + 4 > data.size()) return false;
      entries.push_back(pos);
      pos += 4;
      for (int s = 0; s < 5; ++s) {
        if (pos >= data.size()) return false;
        pos += 1 + data[pos];
      }
      if (pos > data.size()) return false;
    }
    tb::SwapTwoBytesAt(data.data());
    for (std::size_t at : entries) FlipShorts(data.data() + at, 2);
    return true;
  }
  if (resourceType == FourCharCode("RID#")) return true;
  if (resourceType == FourCharCode("dtMN") || resourceType == FourCharCode("dtMT")) {
    if (data.size() < 12) return false;
    FlipShorts(data.data(), 6);
    return true;
  }
  DebugMessageHook("Recurso no swap");
  tb::SysBeep(2);
  return true;
}

void DebugMessageHook(std::string_view) {}

double PrecisionScaleOfPair(const double pair[2]) {
  return ScaleOfSize(std::max(std::fabs(pair[0]), std::fabs(pair[1])));
}

double PrecisionScaleOfBox(const double box[4]) {
  return ScaleOfSize(std::max(box[2] - box[0], box[3] - box[1]));
}

double PrecisionScaleOfSegment(const double p[2], const double q[2]) {
  return ScaleOfSize(std::hypot(q[0] - p[0], q[1] - p[1]));
}
