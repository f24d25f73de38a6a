/*
 * Checks byte swapping on values, on fields in place and on runs of 16-bit words, then the reader
 * and writer that walk a buffer in either byte order. Expected bytes are written out by hand, so
 * an error shared by a swap and its inverse still shows. The reader cases also fix what a failure
 * does: it raises the code the reader was built with and leaves the position alone. The last test
 * writes a small record and reads it back in the same order of calls, which the format needs
 * because fields carry no tags.
 */
#include "platform/text/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/text/byte_reader.h"

namespace {

using Bytes8 = std::array<std::uint8_t, 8>;

TEST(ByteOrder, ValuesSwapToKnownValuesAndBack) {
  EXPECT_EQ(tb::SwapTwoBytes(std::uint16_t{0x1234}), 0x3412);
  // -2 is FFFE, which swaps to FEFF, or -257.
  EXPECT_EQ(tb::SwapTwoBytes(std::int16_t{-2}), std::int16_t(0xFEFF));
  EXPECT_EQ(tb::ReverseFourBytes(std::uint32_t{0x12345678}), 0x78563412u);
  EXPECT_EQ(tb::ReverseEightBytes(std::uint64_t{0x0102030405060708}), 0x0807060504030201u);
  // The bytes swap inside each 16-bit half and the halves keep their places: 1234 5678 becomes
  // 3412 7856.
  EXPECT_EQ(tb::SwapHalfWise(0x12345678u), 0x34127856u);
  // 1.0 as an f32 is 3F800000, as an f64 3FF0000000000000.
  float f = tb::ReverseFourBytes(1.0f);
  std::uint32_t fbits;
  // The swapped pattern is no longer a meaningful number, so its bits are compared instead of its
  // value.
  std::memcpy(&fbits, &f, 4);
  EXPECT_EQ(fbits, 0x0000803Fu);
  EXPECT_EQ(tb::ReverseFourBytes(f), 1.0f);
  EXPECT_EQ(tb::ReverseEightBytes(tb::ReverseEightBytes(-2.75)), -2.75);
  EXPECT_EQ(tb::SwapHalfWise(tb::SwapHalfWise(0xCAFEBABEu)), 0xCAFEBABEu);
}

TEST(ByteOrder, FieldsInPlaceSwapOnlyTheirBytes) {
  struct Case {
    const char* name;
    void (*swap)(void*);
    // Holds all eight bytes, so a swap that writes beyond its own width is caught.
    Bytes8 expected;
  };
  const Case cases[] = {
      {"two", tb::SwapTwoBytesAt, {2, 1, 3, 4, 5, 6, 7, 8}},
      {"four", tb::ReverseFourBytesAt, {4, 3, 2, 1, 5, 6, 7, 8}},
      {"eight", tb::ReverseEightBytesAt, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"half-wise", tb::SwapHalfWiseAt, {2, 1, 4, 3, 5, 6, 7, 8}},
      {"long halves", tb::SwapLongHalvesAt, {4, 3, 2, 1, 8, 7, 6, 5}},
  };
  const Bytes8 original = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const Case& c : cases) {
    Bytes8 b = original;
    c.swap(b.data());
    EXPECT_EQ(b, c.expected) << c.name;
    // Each swap is its own inverse, so one function serves for both reading and writing.
    c.swap(b.data());
    EXPECT_EQ(b, original) << c.name << " twice";
  }
  // Fields need no alignment: records are packed.
  std::array<std::uint8_t, 9> odd = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  tb::ReverseEightBytesAt(odd.data() + 1);
  EXPECT_EQ(odd, (std::array<std::uint8_t, 9>{0, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(ByteOrder, ShortRunSwapsEveryPairAndLeavesAnOddByte) {
  std::array<std::uint8_t, 7> b = {1, 2, 3, 4, 5, 6, 7};
  // The length counts bytes, not pairs: seven bytes make three swaps and leave the last one.
  tb::SwapShortRun(b.data(), b.size());
  EXPECT_EQ(b, (std::array<std::uint8_t, 7>{2, 1, 4, 3, 6, 5, 7}));
  tb::SwapShortRun(b.data(), 0);
  EXPECT_EQ(b[0], 2);
}

TEST(ByteOrder, RawBigEndianValues) {
  std::array<std::uint8_t, 6> b{};
  tb::PutBigEndian32(b.data(), 0xA1B2C3D4);
  tb::PutBigEndian16(b.data() + 4, 0x0102);
  EXPECT_EQ(b, (std::array<std::uint8_t, 6>{0xA1, 0xB2, 0xC3, 0xD4, 0x01, 0x02}));
  EXPECT_EQ(tb::BigEndian32(b.data()), 0xA1B2C3D4u);
  EXPECT_EQ(tb::BigEndian16(b.data() + 4), 0x0102);
}

TEST(ByteReader, ReadsBothByteOrders) {
  const std::uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFE, 'P', 'I', 'C', 'T', 0x3F,
                               0xF0, 0,    0,    0,    0,    0,    0,   3,   'a', 'b', 'c'};
  tb::ByteReader big(data);
  EXPECT_EQ(big.U16(), 0x1234);
  EXPECT_EQ(big.U16(), 0x5678);
  EXPECT_EQ(big.I16(), -2);
  EXPECT_EQ(big.FourCC(), 0x50494354u);
  EXPECT_EQ(big.F64(), 1.0);
  EXPECT_EQ(big.PString(), "abc");
  EXPECT_EQ(big.Remaining(), 0u);

  tb::ByteReader little(data, tb::kParamErr, std::endian::little);
  EXPECT_EQ(little.U32(), 0x78563412u);
  // The bytes FF FE read as FEFF in little-endian order, which is -257, against -2 above.
  EXPECT_EQ(little.I16(), -257);
  EXPECT_EQ(little.FourCC(), 0x50494354u);  // four characters read in order either way
}

TEST(ByteReader, ReadPastTheEndRaisesTheReadersCodeAndDoesNotMove) {
  const std::uint8_t data[] = {0, 1, 2, 5, 'a', 'b'};
  tb::ByteReader r(data, tb::kMapReadErr);
  r.Skip(3);
  try {
    // Three bytes are left and four are needed.
    r.U32();
    FAIL() << "no failure";
  } catch (const tb::FailureError& e) {
    EXPECT_EQ(e.code(), tb::kMapReadErr);
  }
  EXPECT_EQ(r.Position(), 3u);
  // The length byte 5 promises more than the 2 bytes left.
  EXPECT_THROW(r.PString(), tb::FailureError);
  // The length byte must not stay consumed when the characters after it are missing.
  EXPECT_EQ(r.Position(), 3u);
  EXPECT_THROW(r.Seek(7), tb::FailureError);
  EXPECT_THROW(r.Bytes(4), tb::FailureError);
  // The end itself, 6, is a valid position; reading there is what fails, while 7 was refused at
  // once.
  r.Seek(6);
  EXPECT_THROW(r.U8(), tb::FailureError);
  tb::ByteReader empty(std::span<const std::uint8_t>{});
  EXPECT_THROW(empty.PString(), tb::FailureError);
}

TEST(ByteWriter, WritesWhatTheReaderReads) {
  for (std::endian order : {std::endian::big, std::endian::little}) {
    std::vector<std::uint8_t> buf;
    tb::ByteWriter w(buf, order);
    w.U16(0);  // length, patched below
    w.I32(-123456);
    w.F32(0.5f);
    w.FourCC(0x54455854);  // 'TEXT'
    w.PString("name");
    // The fields take 2 + 4 + 4 + 4 + 5 = 19 bytes, so one byte of padding makes 20. The patch
    // comes after it so that the length includes the padding.
    w.AlignEven();
    w.PatchU16(0, static_cast<std::uint16_t>(buf.size()));
    EXPECT_EQ(buf.size() % 2, 0u);

    tb::ByteReader r(buf, tb::kParamErr, order);
    EXPECT_EQ(r.U16(), buf.size());
    EXPECT_EQ(r.I32(), -123456);
    EXPECT_EQ(r.F32(), 0.5f);
    EXPECT_EQ(r.FourCC(), 0x54455854u);
    EXPECT_EQ(r.PString(), "name");
    r.AlignEven();
    EXPECT_EQ(r.Remaining(), 0u);
  }
  std::vector<std::uint8_t> buf;
  tb::ByteWriter w(buf);
  w.U32(0x01020304);
  EXPECT_EQ(buf, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  // Four bytes from offset 1 would end at 5 in a buffer of 4; a patch may not grow the buffer.
  EXPECT_THROW(w.PatchU32(1, 0), tb::FailureError);
  // 256 does not fit in the single length byte. The size check below shows that nothing was
  // written before the refusal.
  EXPECT_THROW(w.PString(std::string(256, 'x')), tb::FailureError);
  EXPECT_EQ(buf.size(), 4u);
}

}  // namespace
