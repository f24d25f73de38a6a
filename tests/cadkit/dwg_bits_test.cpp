#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>

#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_file_header.h"

using namespace cad;

namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    if (!s.empty()) s += ' ';
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

// One value written, its exact bytes, and read back.
struct IntCase {
  const char* kind;
  std::int64_t value;
  const char* bytes;
};

void Write(DwgBitWriter& w, const std::string& kind, std::int64_t v) {
  if (kind == "BS") w.BS(static_cast<std::int16_t>(v));
  if (kind == "BL") w.BL(static_cast<std::int32_t>(v));
  if (kind == "MC") w.MC(v);
  if (kind == "MS") w.MS(static_cast<std::uint32_t>(v));
  if (kind == "3B") w.ThreeB(static_cast<std::uint8_t>(v));
}

std::int64_t Read(DwgBitReader& r, const std::string& kind) {
  if (kind == "BS") return r.BS();
  if (kind == "BL") return r.BL();
  if (kind == "MC") return r.MC();
  if (kind == "MS") return r.MS();
  return r.ThreeB();
}

TEST(DwgBits, IntegersHaveTheirExactBytes) {
  const IntCase cases[] = {
      {"BS", 0, "80"},           // code 10
      {"BS", 256, "c0"},         // code 11
      {"BS", 7, "41 c0"},        // code 01, one byte
      {"BS", 1000, "3a 00 c0"},  // code 00, RS 0x03e8
      {"BS", -2, "3f bf c0"},
      {"BL", 0, "80"},
      {"BL", 200, "72 00"},
      {"BL", 70000, "1c 04 40 40 00"},  // code 00, RL 0x00011170
      {"BL", -1, "3f ff ff ff c0"},
      {"MC", 5, "05"},
      {"MC", -5, "45"},
      {"MC", 0x40, "c0 00"},   // six bits do not hold it
      {"MC", 4610, "82 24"},   // 0x1202: 0x02 | 0x80, then 0x24
      {"MC", -4610, "82 64"},  // the sign in the last byte
      {"MS", 5, "05 00"},
      {"MS", 0x8000, "00 80 01 00"},
      {"MS", 1000000, "40 c2 1e 00"},
      {"3B", 0, "00"},
      {"3B", 2, "80"},
      {"3B", 6, "c0"},
      {"3B", 7, "e0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.value));
    DwgBitWriter w;
    Write(w, c.kind, c.value);
    EXPECT_EQ(Hex(w.Bytes()), c.bytes);
    const std::string bytes = w.Bytes();
    DwgBitReader r(bytes);
    EXPECT_EQ(Read(r, c.kind), c.value);
    EXPECT_EQ(r.BitPos(), w.BitPos());
  }
}

TEST(DwgBits, DoublesTakeEachSizeCode) {
  struct Case {
    double value;
    const char* bytes;
  } const cases[] = {
      {0.0, "80"},
      {1.0, "40"},
      {2.5, "00 00 00 00 00 00 01 10 00"},   // code 00 then the RD 0x4004000000000000
      {-0.0, "00 00 00 00 00 00 00 20 00"},  // only +0 takes the short code
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    DwgBitWriter w;
    w.BD(c.value);
    EXPECT_EQ(Hex(w.Bytes()), c.bytes);
    const std::string bytes = w.Bytes();
    DwgBitReader r(bytes);
    const double back = r.BD();
    EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0);
  }
  // Code 11 does not exist for BD or BL.
  const std::string bad = "\xC0";
  DwgBitReader r(bad);
  EXPECT_THROW(r.BD(), DwgDamaged);
}

TEST(DwgBits, DoublesAgainstADefault) {
  const double def = 12.5;
  std::uint64_t u;
  std::memcpy(&u, &def, 8);
  auto withBits = [](std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  };
  struct Case {
    double value;
    std::uint8_t code;
    std::size_t bits;
  } const cases[] = {
      {def, 0, 2},
      {withBits(u | 0x1234), 1, 2 + 32},                    // the low four bytes differ
      {withBits(u ^ 0x0000'0F00'0000'0001ull), 2, 2 + 48},  // bytes 4 and 5 as well
      {-3.75, 3, 2 + 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    DwgBitWriter w;
    w.DD(c.value, def);
    EXPECT_EQ(w.BitPos(), c.bits);
    const std::string bytes = w.Bytes();
    DwgBitReader r(bytes);
    EXPECT_EQ(r.BB(), c.code);
    r.SetBitPos(0);
    EXPECT_EQ(r.DD(def), c.value);
  }
}

TEST(DwgBits, HandleReferencesOfEachCode) {
  struct Case {
    DwgHandleRef ref;
    const char* bytes;
  } const cases[] = {
      {{0, 0}, "00"},
      {{2, 0x1F}, "21 1f"},
      {{3, 0x1234}, "32 12 34"},  // most significant byte first
      {{4, 0x10000}, "43 01 00 00"},
      {{5, 0xABCDEF0123ull}, "55 ab cd ef 01 23"},
      {{6, 1}, "61 01"},
      {{8, 2}, "81 02"},
      {{0xA, 3}, "a1 03"},
      {{0xC, 0x7F}, "c1 7f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    DwgBitWriter w;
    w.H(c.ref);
    EXPECT_EQ(Hex(w.Bytes()), c.bytes);
    const std::string bytes = w.Bytes();
    DwgBitReader r(bytes);
    EXPECT_EQ(r.H(), c.ref);
  }
  const std::string tooLong = "\x09\x01\x02\x03\x04\x05\x06\x07\x08\x09";
  DwgBitReader r(tooLong);
  EXPECT_THROW(r.H(), DwgDamaged);
}

// Handles of four and eight bytes after a few loose bits: the same bits as
// the header and value bytes written one by one; a value cut short fails at
// its first missing byte.
TEST(DwgBits, HandleReferencesOffByteBoundaries) {
  struct Case {
    const char* leadBits;
    DwgHandleRef ref;
    const char* bytes;
  } const cases[] = {
      {"1", {5, 0x0123456789ABCDEFull}, "ac 00 91 a2 b3 c4 d5 e6 f7 80"},
      {"101", {3, 0xFFFFFFFFull}, "a6 9f ff ff ff e0"},
      {"", {4, 0x8000000000000000ull}, "48 80 00 00 00 00 00 00 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string lead = c.leadBits;
    DwgBitWriter w;
    for (char bit : lead) w.B(bit == '1');
    w.H(c.ref);
    EXPECT_EQ(Hex(w.Bytes()), c.bytes);
    const std::string bytes = w.Bytes();
    DwgBitReader r(bytes);
    for (char bit : lead) EXPECT_EQ(r.B(), bit == '1');
    EXPECT_EQ(r.H(), c.ref);
  }
  for (const char* cut : {"\x23\x12", "\x26\x01\x02\x03\x04"}) {
    const std::string bytes = cut;
    DwgBitReader r(bytes, 100);
    try {
      r.H();
      ADD_FAILURE() << "a handle cut short was read";
    } catch (const DwgDamaged& e) {
      EXPECT_EQ(e.offset, 100 + bytes.size());
    }
  }
}

TEST(DwgBits, ValuesOffByteBoundariesAndThickness) {
  DwgBitWriter w;
  w.B(true);
  w.BB(1);
  w.RC(0xA5);
  w.RS(0xBEEF);
  w.TV("Layer");
  w.BT(0.0, true);
  w.BT(2.0, true);
  const double up[3] = {0, 0, 1}, tilted[3] = {0.6, 0, 0.8};
  w.BE(up, true);
  w.BE(tilted, true);
  w.BE(up, false);
  const std::string bytes = w.Bytes();
  DwgBitReader r(bytes);
  EXPECT_TRUE(r.B());
  EXPECT_EQ(r.BB(), 1);
  EXPECT_EQ(r.RC(), 0xA5);
  EXPECT_EQ(r.RS(), 0xBEEF);
  EXPECT_EQ(r.TV(), "Layer");
  EXPECT_EQ(r.BT(true), 0.0);
  EXPECT_EQ(r.BT(true), 2.0);
  double e[3];
  r.BE(true, e);
  EXPECT_EQ(e[2], 1.0);
  r.BE(true, e);
  EXPECT_EQ(e[0], 0.6);
  EXPECT_EQ(e[2], 0.8);
  r.BE(false, e);  // three BD before 2000
  EXPECT_EQ(e[2], 1.0);
  EXPECT_EQ(r.BitPos(), w.BitPos());
}

TEST(DwgBits, TextsCountTheirTerminatingZero) {
  DwgBitWriter w;
  w.TV("A");
  EXPECT_EQ(Hex(w.Bytes()), "40 90 40 00");  // BS 2, 'A', 0
  const std::string bytes = w.Bytes();
  DwgBitReader r(bytes);
  EXPECT_EQ(r.TV(), "A");
  // A text stored without its zero reads whole.
  DwgBitWriter bare;
  bare.BS(2);
  bare.RawBytes("AB");
  const std::string bareBytes = bare.Bytes();
  DwgBitReader rb(bareBytes);
  EXPECT_EQ(rb.TV(), "AB");
}

TEST(DwgBits, ReadsStopAtTheEndWithTheOffset) {
  const std::string bytes("\x00\x01\x02\x03", 4);
  struct Case {
    const char* what;
    std::function<void(DwgBitReader&)> read;
  } const cases[] = {
      {"RL past the end", [](DwgBitReader& r) { r.RL(), r.RC(); }},
      {"RD", [](DwgBitReader& r) { r.RD(); }},
      {"text longer than the data", [](DwgBitReader& r) { r.SetBitPos(8), r.TV(); }},
      {"endless modular char", [](DwgBitReader& r) { r.SetBitPos(32), r.MC(); }},
      {"narrowed end", [](DwgBitReader& r) { r.SetBitEnd(12), r.RC(), r.RC(); }},
      {"position beyond the end", [](DwgBitReader& r) { r.SetBitPos(33); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DwgBitReader r(bytes, 1000);
    try {
      c.read(r);
      ADD_FAILURE() << "no error";
    } catch (const DwgDamaged& d) {
      EXPECT_GE(d.offset, 1000u);
      EXPECT_LE(d.offset, 1004u);
    }
  }
  // A modular char that never ends stops at eight bytes, not at the end.
  const std::string endless(20, '\x80');
  DwgBitReader r(endless);
  EXPECT_THROW(r.MC(), DwgDamaged);
  EXPECT_LE(r.BytePos(), 9u);
}

TEST(DwgBits, CrcOfAKnownBlock) {
  // The check value of this CRC over "123456789" from zero.
  EXPECT_EQ(DwgCrc16("123456789", 0), 0xBB3D);
  EXPECT_EQ(DwgCrc16("", 0xC0C1), 0xC0C1);
  // The CRC carries on: two halves equal the whole.
  EXPECT_EQ(DwgCrc16("6789", DwgCrc16("12345", 0xC0C1)), DwgCrc16("123456789", 0xC0C1));
}

}  // namespace

namespace {

// The CRC one bit at a time, as the polynomial defines it.
std::uint16_t CrcBitByBit(std::string_view bytes, std::uint16_t crc) {
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

}  // namespace

// Blocks of every length up to a few rounds of eight bytes and their
// remainders, from the seeds the file uses.
TEST(DwgBits, CrcOfEveryLengthMatchesTheBitwiseForm) {
  std::string bytes;
  for (int i = 0; i < 41; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
  for (std::uint16_t seed : {0x0000, 0xC0C1}) {
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
      SCOPED_TRACE(n);
      const std::string_view part(bytes.data(), n);
      EXPECT_EQ(DwgCrc16(part, seed), CrcBitByBit(part, seed));
    }
  }
}

// Values at every bit offset, the last of them ending with the buffer (read
// a byte at a time there, eight bytes at a time elsewhere), come back as
// written; one bit more than the buffer holds fails.
TEST(DwgBits, ValuesAtEveryOffsetUpToTheLastByte) {
  for (unsigned lead = 0; lead < 8; ++lead) {
    SCOPED_TRACE(lead);
    DwgBitWriter w;
    for (unsigned i = 0; i < lead; ++i) w.B(true);
    w.RL(0x89ABCDEF);
    w.RD(-1234.5625);
    w.BS(-7);
    w.RS(0xBEEF);
    w.BL(0x12345);
    w.RC(0xA5);
    const std::string bytes = w.Bytes();
    DwgBitReader r(bytes);
    for (unsigned i = 0; i < lead; ++i) EXPECT_TRUE(r.B());
    EXPECT_EQ(r.RL(), 0x89ABCDEFu);
    EXPECT_EQ(r.RD(), -1234.5625);
    EXPECT_EQ(r.BS(), -7);
    EXPECT_EQ(r.RS(), 0xBEEF);
    EXPECT_EQ(r.BL(), 0x12345);
    EXPECT_EQ(r.RC(), 0xA5);
    r.SetBitEnd(r.BitPos());
    EXPECT_THROW(r.B(), DwgDamaged);
  }
}
