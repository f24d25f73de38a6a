/*
 * Turns the compact values of a DWG bit stream into C++ numbers, text and handles, and back, and
 * computes the 16-bit check sums. On the reading side every value goes through Bits or Bytes,
 * which advance one shared bit position and throw once the readable end would be passed. BS, BL,
 * BD and DD start with a two-bit selector that says how much data follows, and the writer picks
 * the shortest selector that keeps the value. A stream carries no type marks, so calls must follow
 * the exact order in which the values were written.
 */
#include "platform/cadkit/dwg_bits.h"

#include <array>
#include <cstring>

namespace cad {

namespace {

// Entry i is the register after byte i has been shifted out low bit first, one XOR for each 1 that
// falls off; entry 1, for example, comes to 0xC0C1.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t c = static_cast<std::uint16_t>(i);
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr auto kCrcTable = MakeCrcTable();

// Slices of the table for eight bytes at a time: kCrcSlices[k][i] is the
// CRC of byte i followed by k zero bytes.
constexpr std::array<std::array<std::uint16_t, 256>, 8> MakeCrcSlices() {
  std::array<std::array<std::uint16_t, 256>, 8> t{};
  t[0] = MakeCrcTable();
  // Each slice pushes one more zero byte through the slice before it, so slice k - 1 must be
  // complete first.
  for (int k = 1; k < 8; ++k)
    for (unsigned i = 0; i < 256; ++i)
      t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
  return t;
}
constexpr auto kCrcSlices = MakeCrcSlices();

// memcpy moves the bit pattern without breaking the aliasing rules that a pointer cast would.
std::uint64_t DoubleBits(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}
double BitsDouble(std::uint64_t u) {
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

}  // namespace

// The result can serve as the seed of a further call, so data may be summed in pieces. The
// eight-byte loop and the byte loop give the same sum.
std::uint16_t DwgCrc16(std::string_view bytes, std::uint16_t seed) {
  std::uint16_t crc = seed;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    // The register only reaches the first two bytes, low half first. Byte 0 still has seven bytes
    // behind it in the block and so uses slice 7, byte 7 has none and uses slice 0.
    const unsigned x = crc ^ (p[0] | (p[1] << 8));
    crc =
        static_cast<std::uint16_t>(kCrcSlices[7][x & 0xFF] ^ kCrcSlices[6][x >> 8] ^
                                   kCrcSlices[5][p[2]] ^ kCrcSlices[4][p[3]] ^ kCrcSlices[3][p[4]] ^
                                   kCrcSlices[2][p[5]] ^ kCrcSlices[1][p[6]] ^ kCrcSlices[0][p[7]]);
  }
  for (; n > 0; --n, ++p)
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ *p) & 0xFF]);
  return crc;
}

// --- reader -------------------------------------------------------------------

void DwgBitReader::Fail(const std::string& what) const { throw DwgDamaged{FileOffset(), what}; }

// The subtraction is unsigned and would wrap to a huge number if the position were past the end;
// the second test catches that case.
void DwgBitReader::Need(std::size_t bits) const {
  if (bits > end_ - pos_ || pos_ > end_) Fail("data ends inside a value");
}

// A position equal to the end is allowed: nothing is left to read there, and the next read of a
// value fails.
void DwgBitReader::SetBitPos(std::size_t pos) {
  if (pos > end_) Fail("position beyond the data");
  pos_ = pos;
}

// Refusing an end before the current position keeps pos_ <= end_, which the subtraction in Bytes
// relies on.
void DwgBitReader::SetBitEnd(std::size_t end) {
  if (end > data_.size() * 8 || end < pos_) Fail("size beyond the data");
  end_ = end;
}

std::uint32_t DwgBitReader::SlowBits(unsigned count) {
  // A byte's worth at a time: the bits left in the current byte, then
  // whole bytes; data that ends inside the value fails at the first byte
  // missing.
  std::uint32_t v = 0;
  while (count > 0) {
    const unsigned room = 8 - static_cast<unsigned>(pos_ & 7);
    const unsigned take = count < room ? count : room;
    Need(take);
    const unsigned char byte = static_cast<unsigned char>(data_[pos_ >> 3]);
    // Drops the bits after the value, then masks those before it. At bit 3 with two bits wanted,
    // room is 5 and take 2, so the byte shifts right by 3 and keeps two bits.
    const unsigned bits = (byte >> (room - take)) & ((1u << take) - 1u);
    v = (take == 32 ? 0 : v << take) | bits;
    pos_ += take;
    count -= take;
  }
  return v;
}

// A prefix code that ends at the first 0 bit or after three bits: 0 gives 0, 10 gives 2, 110 gives
// 6 and 111 gives 7.
std::uint8_t DwgBitReader::ThreeB() {
  std::uint8_t v = 0;
  for (int i = 0; i < 3; ++i) {
    const bool bit = B();
    v = static_cast<std::uint8_t>((v << 1) | (bit ? 1 : 0));
    if (!bit) break;
  }
  return v;
}

// The raw values are little-endian: the bits read in file order, their
// bytes reversed.
std::uint16_t DwgBitReader::RS() { return __builtin_bswap16(static_cast<std::uint16_t>(Bits(16))); }

// The bytes 78 56 34 12 arrive as 0x78563412 and become 0x12345678.
std::uint32_t DwgBitReader::RL() { return __builtin_bswap32(Bits(32)); }

double DwgBitReader::RD() {
  // Checking all 64 bits first makes a cut-off double fail at its start, not halfway through.
  Need(64);
  // Read in its own statement because the operands of | have no fixed order of evaluation, and the
  // first half must be taken first.
  const std::uint64_t hi = Bits(32);
  return BitsDouble(__builtin_bswap64((hi << 32) | Bits(32)));
}

std::int16_t DwgBitReader::BS() {
  switch (BB()) {
    case 0:
      return static_cast<std::int16_t>(RS());
    case 1:
      // RC is unsigned, so the one-byte form covers 0 to 255 and never yields a negative number.
      return RC();
    case 2:
      return 0;
    default:
      return 256;
  }
}

std::int32_t DwgBitReader::BL() {
  switch (BB()) {
    case 0:
      return static_cast<std::int32_t>(RL());
    case 1:
      return RC();
    case 2:
      return 0;
    default:
      // Unlike BS, where selector 3 means 256, a long has no value for it.
      Fail("bad long code");
  }
}

double DwgBitReader::BD() {
  switch (BB()) {
    case 0:
      return RD();
    case 1:
      return 1.0;
    case 2:
      return 0.0;
    default:
      Fail("bad double code");
  }
}

// Seven bits a byte, lowest group first, with the top bit set while more follow: AC 02 gives 0x2C
// + (2 << 7) = 300. The shift limit allows nine bytes and stops a run of continuation bytes from
// shifting past 64 bits.
std::uint64_t DwgBitReader::UMC() {
  std::uint64_t v = 0;
  for (unsigned shift = 0;; shift += 7) {
    if (shift > 56) Fail("modular char too long");
    const std::uint8_t c = RC();
    v |= static_cast<std::uint64_t>(c & 0x7F) << shift;
    if (!(c & 0x80)) return v;
  }
}

std::int64_t DwgBitReader::MC() {
  std::uint64_t v = 0;
  for (unsigned shift = 0;; shift += 7) {
    if (shift > 56) Fail("modular char too long");
    const std::uint8_t c = RC();
    if (c & 0x80) {
      v |= static_cast<std::uint64_t>(c & 0x7F) << shift;
      continue;
    }
    // The last byte gives up bit 6 for the sign and holds six value bits, so E4 40 reads as -100.
    // At most 62 bits are gathered, so the negation cannot overflow.
    v |= static_cast<std::uint64_t>(c & 0x3F) << shift;
    return (c & 0x40) ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  }
}

// Like UMC but in 16-bit units with 15 value bits each, at most three of them: 0x8000 then 0x0001
// gives 32768.
std::uint32_t DwgBitReader::MS() {
  std::uint32_t v = 0;
  for (unsigned shift = 0;; shift += 15) {
    if (shift > 30) Fail("modular short too long");
    const std::uint16_t w = RS();
    v |= static_cast<std::uint32_t>(w & 0x7FFF) << shift;
    if (!(w & 0x8000)) return v;
  }
}

// The first byte holds the code in its high half and the byte count in its low half: 51 1F is code
// 5, value 0x1F. A count of zero leaves the value 0.
DwgHandleRef DwgBitReader::H() {
  const std::uint8_t head = RC();
  DwgHandleRef ref;
  ref.code = head >> 4;
  const unsigned count = head & 0x0F;
  if (count > 8) Fail("handle longer than eight bytes");
  // The value's bytes, most significant first, are its 8 * count bits in
  // file order: read as one value, or two beyond 32 bits.
  if (count > 4) {
    const std::uint64_t high = Bits(8 * (count - 4));
    ref.value = (high << 32) | Bits(32);
  } else if (count > 0) {
    ref.value = Bits(8 * count);
  }
  return ref;
}

// The selector says how many low bytes of the default are replaced: none, four, six or all eight.
double DwgBitReader::DD(double def) {
  std::uint64_t u = DoubleBits(def);
  switch (BB()) {
    case 0:
      return def;
    case 1:
      u &= ~0xFFFFFFFFull;
      u |= RL();
      return BitsDouble(u);
    case 2: {
      // Bytes 4 and 5 come before bytes 0 to 3 in the stream. Only the top 16 bits of the default
      // survive: sign, exponent and the first four fraction bits.
      const std::uint64_t b4 = RC(), b5 = RC();
      u &= ~0xFFFF'FFFF'FFFFull;
      u |= (b4 << 32) | (b5 << 40);
      u |= RL();
      return BitsDouble(u);
    }
    default:
      return RD();
  }
}

double DwgBitReader::BT(bool r2000) {
  // The flag bit exists only in the 2000 form; the short-circuit keeps the older form from
  // consuming a bit that belongs to the BD.
  if (r2000 && B()) return 0.0;
  return BD();
}

void DwgBitReader::BE(bool r2000, double out[3]) {
  if (r2000 && B()) {
    out[0] = 0;
    out[1] = 0;
    out[2] = 1;
    return;
  }
  for (int i = 0; i < 3; ++i) out[i] = BD();
}

std::string DwgBitReader::TV() {
  const std::int16_t len = BS();
  if (len < 0) Fail("negative text length");
  std::string s = Bytes(static_cast<std::size_t>(len));
  // The count takes in the text's terminating zero.
  if (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

std::string DwgBitReader::Bytes(std::size_t count) {
  // Tested before the reserve, so a damaged count cannot ask for a huge allocation. Dividing the
  // remaining bits avoids the overflow that count * 8 could have.
  if (count > (end_ - pos_) / 8) Fail("data ends inside a text");
  std::string s;
  s.reserve(count);
  if ((pos_ & 7) == 0) {
    s.assign(data_.substr(pos_ / 8, count));
    pos_ += count * 8;
  } else {
    for (std::size_t i = 0; i < count; ++i) s.push_back(static_cast<char>(RC()));
  }
  return s;
}

// --- writer -------------------------------------------------------------------

void DwgBitWriter::Bits(std::uint32_t v, unsigned count) {
  // The value's bits, most significant first, placed in a 64-bit window
  // that starts at the current byte and spread over the bytes they touch.
  // The buffer holds exactly the bytes begun so far, the bits after the
  // position zero: a partly filled last byte takes the window's first
  // byte, the others are appended.
  if (count == 0) return;
  const unsigned off = static_cast<unsigned>(pos_ & 7);
  // Stray high bits would spill into bits already written. A count of 32 needs no mask, and
  // shifting a 32-bit one by 32 is undefined.
  if (count < 32) v &= (1u << count) - 1u;
  // Offset and count total at most 39, so the window always has room. Writing 101 at offset 6 ORs
  // 0x02 into the last byte and appends 0x80.
  const std::uint64_t window = static_cast<std::uint64_t>(v) << (64 - count - off);
  const unsigned touched = (off + count + 7) / 8;
  unsigned k = 0;
  // At offset 0 the buffer may be empty or its last byte full, so back() must not be touched.
  if (off != 0) {
    buf_.back() |= static_cast<std::uint8_t>(window >> 56);
    k = 1;
  }
  for (; k < touched; ++k) buf_.push_back(static_cast<std::uint8_t>(window >> (56 - 8 * k)));
  pos_ += count;
}

void DwgBitWriter::B(bool v) { Bits(v ? 1 : 0, 1); }
void DwgBitWriter::BB(std::uint8_t v) { Bits(v & 3u, 2); }

void DwgBitWriter::ThreeB(std::uint8_t v) {
  switch (v) {
    case 0:
      Bits(0, 1);
      break;
    case 2:
      Bits(2, 2);
      break;
    case 6:
      Bits(6, 3);
      break;
    default:
      Bits(7, 3);
      break;
  }
}

void DwgBitWriter::RC(std::uint8_t v) { Bits(v, 8); }
// The raw values little-endian: their bytes reversed, then written in
// order.
void DwgBitWriter::RS(std::uint16_t v) { Bits(__builtin_bswap16(v), 16); }
void DwgBitWriter::RL(std::uint32_t v) { Bits(__builtin_bswap32(v), 32); }
void DwgBitWriter::RD(double v) {
  const std::uint64_t u = __builtin_bswap64(DoubleBits(v));
  Bits(static_cast<std::uint32_t>(u >> 32), 32);
  Bits(static_cast<std::uint32_t>(u), 32);
}

// Negative values and those above 256 take the full 16 bits after the selector.
void DwgBitWriter::BS(std::int16_t v) {
  if (v == 0) {
    BB(2);
  } else if (v == 256) {
    BB(3);
  } else if (v > 0 && v < 256) {
    BB(1);
    RC(static_cast<std::uint8_t>(v));
  } else {
    BB(0);
    RS(static_cast<std::uint16_t>(v));
  }
}

// 256 has no selector of its own here and goes out raw, since BL in the reader rejects selector 3.
void DwgBitWriter::BL(std::int32_t v) {
  if (v == 0) {
    BB(2);
  } else if (v > 0 && v < 256) {
    BB(1);
    RC(static_cast<std::uint8_t>(v));
  } else {
    BB(0);
    RL(static_cast<std::uint32_t>(v));
  }
}

void DwgBitWriter::BD(double v) {
  // Compares bits because -0.0 == 0.0 holds; negative zero thus goes out through RD and keeps its
  // sign.
  if (DoubleBits(v) == DoubleBits(0.0)) {
    BB(2);
  } else if (v == 1.0) {
    BB(1);
  } else {
    BB(0);
    RD(v);
  }
}

void DwgBitWriter::UMC(std::uint64_t v) {
  while (v >= 0x80) {
    RC(static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    v >>= 7;
  }
  RC(static_cast<std::uint8_t>(v));
}

void DwgBitWriter::MC(std::int64_t v) {
  const bool negative = v < 0;
  // Negating in unsigned arithmetic keeps the most negative value from overflowing.
  std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  // The limit is 0x40, not 0x80, because the last byte needs bit 6 for the sign: 64 is written as
  // C0 00.
  while (m >= 0x40) {
    RC(static_cast<std::uint8_t>(0x80 | (m & 0x7F)));
    m >>= 7;
  }
  RC(static_cast<std::uint8_t>(m | (negative ? 0x40 : 0)));
}

void DwgBitWriter::MS(std::uint32_t v) {
  while (v >= 0x8000) {
    RS(static_cast<std::uint16_t>(0x8000 | (v & 0x7FFF)));
    v >>= 15;
  }
  RS(static_cast<std::uint16_t>(v));
}

// The count rounds the value's bit length up to bytes: 0x1F has 59 leading zeros, (71 - 59) / 8 =
// 1, and 0x100 has 55, giving 2. Zero is handled apart because __builtin_clzll is undefined for
// it.
void DwgBitWriter::H(DwgHandleRef ref) {
  // The value in as few bytes as hold it, most significant first: its low
  // 8 * count bits in order, written at once (in two parts beyond 32 bits).
  const unsigned count =
      ref.value == 0 ? 0 : (71 - static_cast<unsigned>(__builtin_clzll(ref.value))) / 8;
  RC(static_cast<std::uint8_t>((ref.code << 4) | count));
  if (count > 4) {
    Bits(static_cast<std::uint32_t>(ref.value >> 32), 8 * (count - 4));
    Bits(static_cast<std::uint32_t>(ref.value), 32);
  } else if (count > 0) {
    Bits(static_cast<std::uint32_t>(ref.value), 8 * count);
  }
}

void DwgBitWriter::DD(double v, double def) {
  const std::uint64_t u = DoubleBits(v), d = DoubleBits(def);
  if (u == d) {
    BB(0);
  } else if ((u >> 32) == (d >> 32)) {
    BB(1);
    RL(static_cast<std::uint32_t>(u));
  } else if ((u >> 48) == (d >> 48)) {
    BB(2);
    RC(static_cast<std::uint8_t>(u >> 32));
    RC(static_cast<std::uint8_t>(u >> 40));
    RL(static_cast<std::uint32_t>(u));
  } else {
    BB(3);
    RD(v);
  }
}

void DwgBitWriter::BT(double v, bool r2000) {
  if (r2000) {
    // Negative zero also counts as zero here and reads back as plain 0.0.
    const bool zero = v == 0.0;
    B(zero);
    if (zero) return;
  }
  BD(v);
}

void DwgBitWriter::BE(const double v[3], bool r2000) {
  if (r2000) {
    const bool up = v[0] == 0.0 && v[1] == 0.0 && v[2] == 1.0;
    B(up);
    if (up) return;
  }
  for (int i = 0; i < 3; ++i) BD(v[i]);
}

// Text beyond 0x7FFE bytes is cut so that the count, one more, still fits a positive 16-bit value.
// Empty text is a count of 1 and a zero byte.
void DwgBitWriter::TV(std::string_view text) {
  // Written with its terminating zero, which the count takes in.
  const std::size_t n = text.size() > 0x7FFE ? 0x7FFE : text.size();
  BS(static_cast<std::int16_t>(n + 1));
  RawBytes(text.substr(0, n));
  RC(0);
}

void DwgBitWriter::SetRL(std::size_t at, std::uint32_t v) {
  // Four bytes, least significant first, each most significant bit first:
  // the 32 bits in file order replace those at `at`.
  const std::size_t first = at >> 3;
  const unsigned off = static_cast<unsigned>(at & 7);
  // Lines the value up with its bit offset inside the first byte; it covers four bytes, or five
  // when unaligned. The mask keeps the neighbouring bits, and pos_ stays put so writing goes on at
  // the end.
  const std::uint64_t window = static_cast<std::uint64_t>(__builtin_bswap32(v)) << (32 - off);
  const std::uint64_t mask = std::uint64_t{0xFFFFFFFF} << (32 - off);
  for (std::size_t k = 0; k < 5 && first + k < buf_.size(); ++k) {
    const unsigned shift = 56 - 8 * static_cast<unsigned>(k);
    buf_[first + k] =
        static_cast<std::uint8_t>((buf_[first + k] & ~(mask >> shift)) | (window >> shift));
  }
}

void DwgBitWriter::RawBytes(std::string_view bytes) {
  if ((pos_ & 7) == 0) {
    buf_.insert(buf_.end(), bytes.begin(), bytes.end());
    pos_ += bytes.size() * 8;
    return;
  }
  // Off a byte boundary each byte straddles two in the buffer, so a block copy is not possible.
  for (unsigned char c : bytes) RC(c);
}

}  // namespace cad
