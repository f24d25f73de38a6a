/*
 * Checks the resource file writer and reader against each other and against hand-made bytes.
 * SmallFile builds one good file, which the round-trip test reads back and the damage tests copy
 * and spoil; ParseError reduces a parse to its failure code. The tests write to fixed positions,
 * so they depend on the layout: a 24-byte header with the data offset and length at 8 and 12 and
 * the map offset and length at 16 and 20, then the map at the end of the file.
 */
#include "platform/resources/res_file_format.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/text/byte_order.h"
#include "tests/platform/resources/test_files.h"

namespace tb {
namespace {

using testing::Res;

std::vector<std::uint8_t> SmallFile() {
  // The records are deliberately out of order and differ in kind: one named, one empty with an
  // attribute and a negative id, one whose data starts with a zero byte and so needs an explicit
  // length. "\x03" stands apart from "abc" because a hex escape would otherwise swallow those
  // letters as digits.
  std::vector<ResourceRecord> records = {Res("STR ", 5,
                                             "\x03"
                                             "abc",
                                             "five"),
                                         Res("STR ", -2, "", "", kResPurgeable),
                                         Res("DATA", 128, std::string("\x00\x01\x02", 3))};
  return BuildResourceFile(records);
}

OSErr ParseError(const std::vector<std::uint8_t>& file) {
  return CatchFailure([&] { ParseResourceFile(file); });
}

TEST(ResFileFormat, BuildAndParseRoundTrip) {
  const std::vector<std::uint8_t> file = SmallFile();
  const std::vector<ResourceMapEntry> map = ParseResourceFile(file);
  ASSERT_EQ(map.size(), 3u);
  // Sorted by type, then id.
  EXPECT_EQ(map[0].type, MakeResType("DATA"));
  // -2 sorts before 5, so ids are compared as signed numbers; as unsigned ones, -2 would be 65534
  // and come last.
  EXPECT_EQ(map[1].id, -2);
  EXPECT_EQ(map[1].attributes, kResPurgeable);
  EXPECT_EQ(map[1].length, 0u);
  EXPECT_EQ(map[2].id, 5);
  EXPECT_EQ(map[2].name, "five");
  ASSERT_EQ(map[2].length, 4u);
  // An entry's offset counts from the start of the file, not from the start of the data.
  EXPECT_EQ(std::string(file.begin() + map[2].offset, file.begin() + map[2].offset + 4),
            "\x03"
            "abc");
  EXPECT_EQ(BigEndian32(file.data()), MakeResType("ORBR"));
}

TEST(ResFileFormat, BuildRefusesDuplicatesAndLongNames) {
  std::vector<ResourceRecord> twice = {Res("STR ", 1, "a"), Res("STR ", 1, "b")};
  EXPECT_EQ(CatchFailure([&] { BuildResourceFile(twice); }), kParamErr);
  // 256 is one more than a one-byte name length can hold.
  std::vector<ResourceRecord> longName = {Res("STR ", 1, "a", std::string(256, 'n'))};
  EXPECT_EQ(CatchFailure([&] { BuildResourceFile(longName); }), kParamErr);
  // No records at all is still a valid file, with an empty map.
  EXPECT_EQ(ParseResourceFile(BuildResourceFile({})).size(), 0u);
}

// Each case damages a good file in one way; every one must be refused with
// the map-read error.
TEST(ResFileFormat, DamagedFilesAreRefusedWithMapReadError) {
  const std::vector<std::uint8_t> good = SmallFile();
  const std::uint32_t mapOffset = BigEndian32(&good[16]);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // Offsets into the map: the type count is at 0, the first type at 2, its resource count at 6 and
  // its first entry at 8. In an entry, the id takes 2 bytes, attributes and name length one each,
  // then come a 4-byte data offset at 4, a 4-byte length at 8, and the name.
  const Case cases[] = {
      {"empty", [](auto& f) { f.clear(); }},
      {"wrong magic", [](auto& f) { f[0] = 'X'; }},
      {"unknown version", [](auto& f) { PutBigEndian16(&f[4], 2); }},
      {"wrong header size", [](auto& f) { PutBigEndian16(&f[6], 20); }},
      {"data past the end", [](auto& f) { PutBigEndian32(&f[12], 0xFFFFFFF0u); }},
      {"data inside the header", [](auto& f) { PutBigEndian32(&f[8], 4); }},
      {"map past the end", [](auto& f) { PutBigEndian32(&f[20], BigEndian32(&f[20]) + 1); }},
      {"map offset wraps", [](auto& f) { PutBigEndian32(&f[16], 0xFFFFFFFFu); }},
      {"too many types", [&](auto& f) { PutBigEndian16(&f[mapOffset], 9); }},
      {"too many resources", [&](auto& f) { PutBigEndian16(&f[mapOffset + 6], 40); }},
      {"payload offset outside the data",
       [&](auto& f) { PutBigEndian32(&f[mapOffset + 8 + 4], 0x7FFFFFFF); }},
      {"payload length outside the data",
       [&](auto& f) { PutBigEndian32(&f[mapOffset + 8 + 8], 1000); }},
      {"bytes after the map",
       [](auto& f) {
         // The map length grows with the file, so the map still ends at the end of the file and
         // the unused byte is the one thing wrong.
         f.push_back(0);
         PutBigEndian32(&f[20], BigEndian32(&f[20]) + 1);
       }},
      {"name runs past the map",
       [&](auto& f) {
         // The last entry is 'STR ' 5 named "five": make its name longer.
         const std::size_t nameLength = f.size() - 4 - 4 - 4 - 1;
         // Counting back from the end: 4 bytes of name, 4 of length, 4 of offset, then the name
         // length byte itself.
         f[nameLength] = 200;
       }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> file = good;
    c.damage(file);
    EXPECT_EQ(ParseError(file), kMapReadErr) << c.what;
  }
}

TEST(ResFileFormat, DuplicateEntriesAreRefused) {
  // Hand-made: one type listed with the same id twice, and a type listed twice.
  const std::vector<std::uint8_t> sameId = testing::Hex(
      "4f524252 0001 0018 00000018 00000000 00000018 00000020"
      "0001 53545220 0002  0001 00 00 00000000 00000000  0001 00 00 00000000 00000000");
  EXPECT_EQ(ParseError(sameId), kMapReadErr);
  // The same bytes with two different ids are a good file.
  std::vector<std::uint8_t> control = sameId;
  // Low byte of the second id: 24 bytes of header, 8 up to the first entry, 12 for that entry,
  // then 1. That this parses shows the refusal above came from the repeated id and not from
  // another slip in the bytes.
  control[24 + 8 + 12 + 1] = 2;
  EXPECT_EQ(ParseResourceFile(control).size(), 2u);
  // The ids here are 1 and 2, so the repeated type is the sole conflict.
  const std::vector<std::uint8_t> sameType = testing::Hex(
      "4f524252 0001 0018 00000018 00000000 00000018 00000026"
      "0002 53545220 0001  0001 00 00 00000000 00000000  53545220 0001 0002 00 00 00000000 "
      "00000000");
  EXPECT_EQ(ParseError(sameType), kMapReadErr);
}

// Every prefix of a good file, and every single-byte change, either parses
// into entries inside the file or is refused with -199; nothing else.
TEST(ResFileFormat, TruncatedAndAlteredFilesNeverReadOutside) {
  const std::vector<std::uint8_t> good = SmallFile();
  // n stops short of the full size, since the complete file is valid; n = 0 tries an empty one.
  for (std::size_t n = 0; n < good.size(); ++n) {
    std::vector<std::uint8_t> prefix(good.begin(), good.begin() + n);
    EXPECT_EQ(ParseError(prefix), kMapReadErr) << "prefix of " << n << " bytes";
  }
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::vector<std::uint8_t> file = good;
      file[i] = value;
      try {
        // A change in payload bytes, for example, may still parse, so both outcomes are allowed.
        // The sum is done in 64 bits because a 32-bit one could wrap and look small.
        for (const ResourceMapEntry& e : ParseResourceFile(file))
          ASSERT_LE(std::uint64_t{e.offset} + e.length, file.size());
      } catch (const FailureError& f) {
        ASSERT_EQ(f.code(), kMapReadErr) << "byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tb
