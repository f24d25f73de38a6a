/*
 * Swaps the bytes of fields inside raw records by loading each value, swapping it and storing it
 * back in place.
 */
#include "platform/text/byte_order.h"

namespace tb {
namespace {

template <class T>
T Load(const void* p) {
  T v;
  // Copying with memcpy lets the field lie at any address, aligned or not.
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void Store(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

void SwapTwoBytesAt(void* field) { Store(field, SwapTwoBytes(Load<std::uint16_t>(field))); }

void ReverseFourBytesAt(void* field) { Store(field, ReverseFourBytes(Load<std::uint32_t>(field))); }

void ReverseEightBytesAt(void* field) {
  Store(field, ReverseEightBytes(Load<std::uint64_t>(field)));
}

void SwapHalfWiseAt(void* field) { Store(field, SwapHalfWise(Load<std::uint32_t>(field))); }

void SwapLongHalvesAt(void* field) {
  auto* p = static_cast<std::uint8_t*>(field);
  ReverseFourBytesAt(p);
  ReverseFourBytesAt(p + 4);
}

void SwapShortRun(void* run, std::size_t byteCount) {
  auto* p = static_cast<std::uint8_t*>(run);
  // Five bytes swap the pairs at 0 and 2 and leave byte 4; testing i + 1 keeps a count of 0 from
  // wrapping.
  for (std::size_t i = 0; i + 1 < byteCount; i += 2) SwapTwoBytesAt(p + i);
}

}  // namespace tb
