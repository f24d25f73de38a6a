#include "model3d/element_byte_order.h"

#include <algorithm>
#include <cstring>

#include "core/byte_flips.h"

namespace {

constexpr std::size_t kHeader = 110;
constexpr std::size_t kPointCountAt = 38;

void Flip(std::uint8_t* p, std::size_t n) { std::reverse(p, p + n); }

// The point count of a record of the other byte order.
std::int32_t ForeignPointCount(std::span<const std::uint8_t> record) {
  std::uint8_t b[2] = {record[kPointCountAt + 1], record[kPointCountAt]};
  std::int16_t n;
  std::memcpy(&n, b, 2);
  return n;
}

}  // namespace

bool SwapPointElement(std::span<std::uint8_t> record) {
  if (record.size() < kHeader) return false;
  const std::int32_t n = ForeignPointCount(record);
  if (n < 0 || kHeader + 18 * std::size_t(n) > record.size()) return false;
  FlipSpaceHeader(record.data());
  for (std::int32_t i = 0; i < n; ++i) {
    Flip(record.data() + 118 + 18 * std::size_t(i), 8);
    Flip(record.data() + 110 + 18 * std::size_t(i), 8);
  }
  return true;
}

bool SwapGroupElement(std::span<std::uint8_t> record) {
  if (record.size() < 170) return false;
  std::uint8_t* e = record.data();
  FlipElementHeader(e);
  FlipSixReals(e + 86);
  FlipThreeReals(e + 134);
  Flip(e + 160, 2);
  Flip(e + 164, 4);
  Flip(e + 168, 2);
  return true;
}

bool SwapSymbolElement(std::span<std::uint8_t> record) {
  if (record.size() < 218) return false;
  std::uint8_t* e = record.data();
  FlipSpaceHeader(e);
  Flip(e + 214, 4);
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

bool SwapLightElement(std::span<std::uint8_t> record) {
  if (record.size() < kLightElementSize) return false;
  std::uint8_t* r = record.data();
  FlipSpaceRecord(r);
  for (std::size_t k = 0; k < 3; ++k) Flip(r + 230 + 8 * k, 8);
  for (std::size_t k = 0; k < 3; ++k) Flip(r + 256 + 8 * k, 8);
  Flip(r + 282, 2);
  for (std::size_t e = 0; e < 8; ++e)
    for (std::size_t k = 0; k < 3; ++k) Flip(r + 284 + 8 * e + 2 * k, 2);
  for (std::size_t k = 0; k < 32; ++k) Flip(r + 348 + 2 * k, 2);
  Flip(r + 412, 2);
  for (std::size_t p = 0; p < 6; ++p) FlipThreeReals(r + 414 + 26 * p);
  Flip(r + 570, 4);
  Flip(r + 574, 4);
  Flip(r + 578, 4);
  Flip(r + 582, 2);
  for (std::size_t k = 0; k < 3; ++k) Flip(r + 584 + 4 * k, 4);
  return true;
}
