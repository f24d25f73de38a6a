// Bounds-checked reading and writing of numbers in byte buffers of either
// byte order: resource payloads and pictures are big-endian, drawings are
// read in the order their tag says. Every read checks the length first; a
// read past the end raises the reader's failure code and moves nothing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/failures/failures.h"

namespace tb {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes, OSErr failureCode = kParamErr,
                      std::endian order = std::endian::big)
      : bytes_(bytes), code_(failureCode), order_(order) {}

  std::size_t Size() const { return bytes_.size(); }
  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  bool Has(std::size_t n) const { return n <= Remaining(); }
  std::endian Order() const { return order_; }
  void SetOrder(std::endian order) { order_ = order; }

  // Raises the failure code unless n more bytes can be read.
  void Need(std::size_t n) const;
  void Seek(std::size_t position);
  void Skip(std::size_t n);
  // Skips one byte when the position is odd (records padded to even lengths).
  void AlignEven();

  std::uint8_t U8();
  std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
  std::uint16_t U16();
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32();
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint64_t U64();
  float F32() { return std::bit_cast<float>(U32()); }
  double F64() { return std::bit_cast<double>(U64()); }
  // Four characters, first character in the high byte ('PICT').
  std::uint32_t FourCC();
  std::span<const std::uint8_t> Bytes(std::size_t n);
  // A length byte and that many characters; the whole text must be there.
  std::string_view PString();

 private:
  std::uint64_t Number(std::size_t n);

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  OSErr code_;
  std::endian order_;
};

// Appends numbers to a growing buffer.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out, std::endian order = std::endian::big)
      : out_(out), order_(order) {}

  std::size_t Position() const { return out_.size(); }
  void U8(std::uint8_t v) { out_.push_back(v); }
  void I8(std::int8_t v) { U8(static_cast<std::uint8_t>(v)); }
  void U16(std::uint16_t v) { Number(v, 2); }
  void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
  void U32(std::uint32_t v) { Number(v, 4); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U64(std::uint64_t v) { Number(v, 8); }
  void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
  void F64(double v) { U64(std::bit_cast<std::uint64_t>(v)); }
  void FourCC(std::uint32_t v) { Number(v, 4, std::endian::big); }
  void Bytes(std::span<const std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  // A length byte and the text; raises kParamErr for a text over 255 bytes.
  void PString(std::string_view text);
  void AlignEven() {
    if (out_.size() % 2) out_.push_back(0);
  }
  // Overwrites a number already written (a length filled in afterwards);
  // raises kParamErr when it does not lie inside what was written.
  void PatchU16(std::size_t at, std::uint16_t v);
  void PatchU32(std::size_t at, std::uint32_t v);

 private:
  void Number(std::uint64_t v, std::size_t n) { Number(v, n, order_); }
  void Number(std::uint64_t v, std::size_t n, std::endian order);
  void Patch(std::size_t at, std::uint64_t v, std::size_t n);

  std::vector<std::uint8_t>& out_;
  std::endian order_;
};

}  // namespace tb
