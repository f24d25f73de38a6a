// Length-prefixed texts in fixed fields, as records store them: one length
// byte followed by up to N Mac Roman bytes. Unused bytes are kept zero so that
// records written to files are reproducible.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tb {

template <std::size_t N>
struct PString {
  static_assert(N >= 1 && N <= 255);
  std::uint8_t bytes[N + 1] = {};

  PString() = default;
  PString(std::string_view macRoman) { Assign(macRoman); }  // NOLINT: texts convert freely

  static constexpr std::size_t kCapacity = N;

  // The length byte, clamped to the field so that a damaged record never
  // makes a reader run past it.
  std::size_t Length() const { return std::min<std::size_t>(bytes[0], N); }
  bool Empty() const { return Length() == 0; }
  std::string_view View() const {
    return {reinterpret_cast<const char*>(bytes + 1), Length()};
  }
  std::string Str() const { return std::string(View()); }
  // Stores the text (Mac Roman bytes), cut to N bytes; the rest is zeroed.
  void Assign(std::string_view macRoman) {
    std::size_t n = std::min(macRoman.size(), N);
    std::memset(bytes, 0, sizeof bytes);
    bytes[0] = static_cast<std::uint8_t>(n);
    if (n > 0) std::memcpy(bytes + 1, macRoman.data(), n);
  }
  std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
  bool operator==(const PString& o) const { return View() == o.View(); }
};

using Str255 = PString<255>;
using Str63 = PString<63>;
using Str32 = PString<32>;
using Str31 = PString<31>;
using Str27 = PString<27>;
using Str15 = PString<15>;
static_assert(sizeof(Str255) == 256 && sizeof(Str63) == 64 && sizeof(Str31) == 32);

// Reads a length-prefixed text from raw bytes, never past `available` bytes.
inline std::string_view PStringView(const std::uint8_t* p, std::size_t available) {
  if (!p || available == 0) return {};
  std::size_t n = std::min<std::size_t>(p[0], available - 1);
  return {reinterpret_cast<const char*>(p + 1), n};
}

}  // namespace tb
