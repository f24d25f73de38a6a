/*
 * Makes element records native by reversing their multi-byte fields in place. Each routine tests
 * the record's size before it changes a byte, so a false answer leaves the record as it was. The
 * point and mesh routines read the vertex count first, while it is still in the foreign order, and
 * use it both for the size test and for the vertex loop.
 */
#include "document/element_byte_order.h"

#include <algorithm>
#include <cstring>

#include "core/byte_flips.h"

namespace {

constexpr std::size_t kPointRecordHeader = 110;
constexpr std::size_t kPointCountAt = 38;

void FlipField(std::uint8_t* p, std::size_t n) { std::reverse(p, p + n); }

// The point count of a record of the other byte order.
std::int32_t ForeignPointCount(std::span<const std::uint8_t> record) {
  // The bytes are picked in reverse and the record stays unchanged: stored 00 05 becomes 05 00,
  // which a little-endian machine reads as 5.
  std::uint8_t b[2] = {record[kPointCountAt + 1], record[kPointCountAt]};
  std::int16_t n;
  std::memcpy(&n, b, 2);
  return n;
}

}  // namespace

bool SwapPointElement(std::span<std::uint8_t> record) {
  if (record.size() < kPointRecordHeader) return false;
  const std::int32_t n = ForeignPointCount(record);
  // The sign is tested before the cast, which would make a negative count huge. Two vertices need
  // 110 + 36 = 146 bytes.
  if (n < 0 || kPointRecordHeader + 18 * std::size_t(n) > record.size()) return false;
  FlipSpaceHeader(record.data());
  for (std::int32_t i = 0; i < n; ++i) {
    FlipField(record.data() + 118 + 18 * std::size_t(i), 8);
    FlipField(record.data() + 110 + 18 * std::size_t(i), 8);
  }
  return true;
}

bool SwapGroupElement(std::span<std::uint8_t> record) {
  if (record.size() < 170) return false;
  std::uint8_t* e = record.data();
  FlipElementHeader(e);
  FlipSixReals(e + 86);
  FlipThreeReals(e + 134);
  FlipField(e + 160, 2);
  FlipField(e + 164, 4);
  FlipField(e + 168, 2);
  return true;
}

bool SwapSymbolElement(std::span<std::uint8_t> record) {
  if (record.size() < 218) return false;
  std::uint8_t* e = record.data();
  FlipSpaceHeader(e);
  FlipField(e + 214, 4);
  for (std::size_t i = 0; i < 4; ++i) FlipThreeReals(e + 110 + 26 * i);
  return true;
}

bool SwapMeshElement(std::span<std::uint8_t> record) {
  if (record.size() < kSpaceRecordFlipSize) return false;
  const std::int32_t n = ForeignPointCount(record);
  if (n < 0 || kSpaceRecordFlipSize + 26 * std::size_t(n) > record.size()) return false;
  FlipSpaceRecord(record.data());
  for (std::int32_t i = 0; i < n; ++i) FlipThreeReals(record.data() + 230 + 26 * std::size_t(i));
  return true;
}
