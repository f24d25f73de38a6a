/*
 * Reverses the multi-byte fields of one light record in place, each at its fixed offset, once the
 * length check has passed.
 */
#include "model3d/light_element_byte_order.h"

#include <algorithm>

#include "core/byte_flips.h"

namespace {

void FlipLightField(std::uint8_t* p, std::size_t n) { std::reverse(p, p + n); }

}  // namespace

bool SwapLightElement(std::span<std::uint8_t> record) {
  if (record.size() < kLightElementSize) return false;
  std::uint8_t* r = record.data();
  FlipSpaceRecord(r);
  for (std::size_t k = 0; k < 3; ++k) FlipLightField(r + 230 + 8 * k, 8);
  for (std::size_t k = 0; k < 3; ++k) FlipLightField(r + 256 + 8 * k, 8);
  FlipLightField(r + 282, 2);
  for (std::size_t e = 0; e < 8; ++e)
    for (std::size_t k = 0; k < 3; ++k) FlipLightField(r + 284 + 8 * e + 2 * k, 2);
  for (std::size_t k = 0; k < 32; ++k) FlipLightField(r + 348 + 2 * k, 2);
  FlipLightField(r + 412, 2);
  // The points lie 26 bytes apart: the sixth starts at 414 + 130 = 544 and ends where the field at
  // 570 begins.
  for (std::size_t p = 0; p < 6; ++p) FlipThreeReals(r + 414 + 26 * p);
  FlipLightField(r + 570, 4);
  FlipLightField(r + 574, 4);
  FlipLightField(r + 578, 4);
  FlipLightField(r + 582, 2);
  for (std::size_t k = 0; k < 3; ++k) FlipLightField(r + 584 + 4 * k, 4);
  return true;
}
