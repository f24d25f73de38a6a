// Byte-order services. The host is little-endian; drawings of the other byte
// order are swapped field by field after reading, and resource payloads and
// picture data are big-endian. Texts and single bytes are never swapped.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tb {

static_assert(std::endian::native == std::endian::little, "the host must be little-endian");

// --- Values ---------------------------------------------------------------

constexpr std::uint16_t SwapTwoBytes(std::uint16_t v) { return __builtin_bswap16(v); }
constexpr std::int16_t SwapTwoBytes(std::int16_t v) {
  return static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(v)));
}
constexpr std::uint32_t ReverseFourBytes(std::uint32_t v) { return __builtin_bswap32(v); }
constexpr std::int32_t ReverseFourBytes(std::int32_t v) {
  return static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(v)));
}
inline float ReverseFourBytes(float v) {
  return std::bit_cast<float>(__builtin_bswap32(std::bit_cast<std::uint32_t>(v)));
}
constexpr std::uint64_t ReverseEightBytes(std::uint64_t v) { return __builtin_bswap64(v); }
constexpr std::int64_t ReverseEightBytes(std::int64_t v) {
  return static_cast<std::int64_t>(__builtin_bswap64(static_cast<std::uint64_t>(v)));
}
inline double ReverseEightBytes(double v) {
  return std::bit_cast<double>(__builtin_bswap64(std::bit_cast<std::uint64_t>(v)));
}
// Each 16-bit half swapped, the halves kept in place: for 4-byte fields that
// really are two 16-bit values (a Point: v, h).
constexpr std::uint32_t SwapHalfWise(std::uint32_t v) {
  return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu);
}

// --- Fields in place (records read from a file of the other byte order) ---

void SwapTwoBytesAt(void* field);
void ReverseFourBytesAt(void* field);
void ReverseEightBytesAt(void* field);
void SwapHalfWiseAt(void* field);
// An 8-byte field of two 32-bit values: each half reversed, the halves kept in
// place (a pair of f32 or i32).
void SwapLongHalvesAt(void* field);
// Every 16-bit value over a run of `byteCount` bytes (an odd last byte is left
// alone).
void SwapShortRun(void* run, std::size_t byteCount);

// --- Big-endian values in raw bytes (no bounds check: see ByteReader) ------

constexpr std::uint16_t BigEndian16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
constexpr std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}
constexpr void PutBigEndian16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
constexpr void PutBigEndian32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace tb
