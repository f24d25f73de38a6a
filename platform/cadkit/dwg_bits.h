// The bit-coded values of DWG files: a bounded bit reader and a bit writer
// for B, BB, 3B, BS, BL, BD, RC, RS, RL, RD, MC, MS, handle references, DD,
// BT, BE and TV, and the CRC-16 the file header, object map and sections
// carry. Every read is checked against the end of its buffer; a read past it
// throws DwgDamaged naming the byte offset in the file, which the reader
// turns into the damaged-file error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace cad {

// A damaged or hostile DWG file: what was wrong and where (byte offset in
// the file).
struct DwgDamaged {
  std::size_t offset;
  std::string what;
};

// A handle reference: its code (0 to 15) and value.
struct DwgHandleRef {
  std::uint8_t code = 0;
  std::uint64_t value = 0;
  bool operator==(const DwgHandleRef&) const = default;
};

// The CRC-16 of the DWG file (reflected polynomial 0xA001) over `bytes`,
// started from `seed`.
std::uint16_t DwgCrc16(std::string_view bytes, std::uint16_t seed);

// Reads bits, most significant first, from `bytes`, which begins at
// `fileOffset` in the file (for the offsets of errors).
class DwgBitReader {
 public:
  DwgBitReader(std::string_view bytes, std::size_t fileOffset = 0)
      : data_(bytes), base_(fileOffset) {}

  // The position in bits from the start of the buffer, and its end.
  std::size_t BitPos() const { return pos_; }
  std::size_t BitEnd() const { return end_; }
  void SetBitPos(std::size_t pos);
  // Narrows the readable bits to [BitPos(), end) (end within the buffer).
  void SetBitEnd(std::size_t end);
  std::size_t BytePos() const { return pos_ / 8; }
  std::size_t FileOffset() const { return base_ + pos_ / 8; }
  bool AtEnd() const { return pos_ >= end_; }

  bool B() { return Bits(1) != 0; }
  std::uint8_t BB() { return static_cast<std::uint8_t>(Bits(2)); }
  std::uint8_t ThreeB();
  std::uint8_t RC() { return static_cast<std::uint8_t>(Bits(8)); }
  std::uint16_t RS();
  std::uint32_t RL();
  double RD();
  std::int16_t BS();
  std::int32_t BL();
  double BD();
  // Modular char and short (MC signed; the unsigned form for sizes).
  std::int64_t MC();
  std::uint64_t UMC();
  std::uint32_t MS();
  DwgHandleRef H();
  // A double stored against `def` (DD), thickness (BT) and extrusion (BE)
  // in their R2000 form when `r2000`, as BD otherwise.
  double DD(double def);
  double BT(bool r2000);
  void BE(bool r2000, double out[3]);
  // A text: BS length and that many bytes, the last a terminating zero.
  std::string TV();
  // Raw bytes (bit aligned or not).
  std::string Bytes(std::size_t count);

  [[noreturn]] void Fail(const std::string& what) const;

 private:
  void Need(std::size_t bits) const;
  // Up to 32 bits: eight bytes at once where the buffer holds them, else
  // (near its end) a byte's worth at a time.
  std::uint32_t Bits(unsigned count) {
    if (count != 0 && pos_ <= end_ && count <= end_ - pos_ && (pos_ >> 3) + 8 <= data_.size()) {
      std::uint64_t w;
      std::memcpy(&w, data_.data() + (pos_ >> 3), sizeof w);
      w = __builtin_bswap64(w) << (pos_ & 7);
      pos_ += count;
      return static_cast<std::uint32_t>(w >> (64 - count));
    }
    return SlowBits(count);
  }
  std::uint32_t SlowBits(unsigned count);

  std::string_view data_;
  std::size_t base_;
  std::size_t pos_ = 0;
  std::size_t end_ = data_.size() * 8;
};

// Writes bits, most significant first; the last byte is padded with zeros.
class DwgBitWriter {
 public:
  std::size_t BitPos() const { return pos_; }
  const std::vector<std::uint8_t>& Data() const { return buf_; }
  std::string Bytes() const { return std::string(buf_.begin(), buf_.end()); }
  // Room for `bytes` bytes in all, taken at once rather than by doubling.
  void Reserve(std::size_t bytes) { buf_.reserve(bytes); }

  void B(bool v);
  void BB(std::uint8_t v);
  void ThreeB(std::uint8_t v);
  void RC(std::uint8_t v);
  void RS(std::uint16_t v);
  void RL(std::uint32_t v);
  void RD(double v);
  void BS(std::int16_t v);
  void BL(std::int32_t v);
  void BD(double v);
  void MC(std::int64_t v);
  void UMC(std::uint64_t v);
  void MS(std::uint32_t v);
  void H(DwgHandleRef ref);
  void DD(double v, double def);
  void BT(double v, bool r2000);
  void BE(const double v[3], bool r2000);
  void TV(std::string_view text);
  void RawBytes(std::string_view bytes);
  // Rewrites the RL written at bit `at` (a size known only later).
  void SetRL(std::size_t at, std::uint32_t v);

 private:
  void Bits(std::uint32_t v, unsigned count);

  std::vector<std::uint8_t> buf_;
  std::size_t pos_ = 0;
};

}  // namespace cad
