// The edition file: the exact layout our writer gives, the round trip
// through a real file, and damaged files refused with nothing changed.
#include "platform/framework/edition_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/failures/error_codes.h"
#include "test_folder.h"

namespace fw {
namespace {

// Five bytes and three bytes: the offsets and lengths used by the layout and damage tests all
// follow from these sizes.
std::vector<EditionFormatData> TwoFormats() {
  return {MakeEditionFormat("ObDr", {0x32, 0x2E, 0x35, 0x57, 9}),
          MakeEditionFormat("PICT", {1, 2, 3})};
}

// Overwrites four bytes in place, lowest byte first, as the file stores its numbers. The vector
// does not grow, so at + 3 must lie inside it.
void SetU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(EditionFile, LayoutIsHeaderRecordsThenDataInOrder) {
  const auto b = EncodeEditionFile(TwoFormats());
  // The header takes 16 bytes and each record 12, so data starts at 16 + 2 * 12 = 40. The first
  // format's 5 bytes put the second at 45, and its 3 bytes end the file at 48.
  const std::vector<std::uint8_t> expected = {
      'O', 'R', 'B', 'E', 'D', 'T', 'N', 0,  // magic
      1,   0,   0,   0,   2,   0,   0,   0,  // version 1, two formats
      'O', 'b', 'D', 'r', 40,  0,   0,   0, 5,    0,    0,    0,    'P', 'I', 'C', 'T',
      45,  0,   0,   0,   3,   0,   0,   0, 0x32, 0x2E, 0x35, 0x57, 9,   1,   2,   3};
  EXPECT_EQ(b, expected);
}

TEST(EditionFile, WrittenFileReadsBackAndLeavesNoTemporary) {
  testing::TestFolder dir;
  const auto path = (dir / "Plan edition 1.oed").string();
  ASSERT_EQ(WriteEditionFile(path, TwoFormats()), tb::kNoErr);
  // A second publish replaces the file whole.
  ASSERT_EQ(WriteEditionFile(path, {MakeEditionFormat("PICT", {7})}), tb::kNoErr);
  // Counts every entry in the folder, so a temporary left by either write would make it 2 or more.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  std::vector<EditionFormatData> read;
  ASSERT_EQ(ReadEditionFile(path, read), tb::kNoErr);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read[0].Is("PICT"));
  EXPECT_EQ(read[0].bytes, std::vector<std::uint8_t>{7});
  EXPECT_EQ(FindEditionFormat(read, "ObDr"), nullptr);
  // The answer points into the vector itself, so it holds only as long as the vector is not
  // changed.
  EXPECT_EQ(FindEditionFormat(read, "PICT"), &read[0]);
}

TEST(EditionFile, EmptyFormatAndNoFormatsRoundTrip) {
  std::vector<EditionFormatData> read;
  ASSERT_TRUE(DecodeEditionFile(EncodeEditionFile({}), read));
  EXPECT_TRUE(read.empty());
  ASSERT_TRUE(DecodeEditionFile(EncodeEditionFile({MakeEditionFormat("TEXT", {})}), read));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read[0].bytes.empty());
}

TEST(EditionFile, MissingAndUnwritableFilesAnswerErrors) {
  testing::TestFolder dir;
  // Starts with two formats, so the size check after both failed reads shows that neither touched
  // it.
  std::vector<EditionFormatData> read = TwoFormats();
  EXPECT_EQ(ReadEditionFile((dir / "none.oed").string(), read), tb::kFnfErr);
  EXPECT_EQ(ReadEditionFile(dir.path().string(), read), tb::kIoErr);  // a folder
  EXPECT_EQ(read.size(), 2u);
  EXPECT_NE(WriteEditionFile((dir / "no such folder" / "x.oed").string(), TwoFormats()),
            tb::kNoErr);
}

TEST(EditionFile, DamagedFilesAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // Offsets refer to the 48-byte file: records at 16 and 28, each with its offset at +4 and its
  // length at +8. A length of 4 at 45 ends at 49, one past the end. Length 0xFFFFFFFF added to
  // offset 40 wraps to 39 in 32 bits and would seem to fit. A count of 0xFFFFFFFF wraps likewise,
  // as 12 times it plus 16 gives 4. A count of 5 needs 76 bytes.
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"short header", [](auto& b) { b.resize(15); }},
      {"wrong magic", [](auto& b) { b[0] = 'X'; }},
      {"unknown version", [](auto& b) { SetU32(b, 8, 2); }},
      {"records cut short", [](auto& b) { b.resize(30); }},
      {"huge format count", [](auto& b) { SetU32(b, 12, 0xFFFFFFFF); }},
      {"count past the records", [](auto& b) { SetU32(b, 12, 5); }},
      {"data past the end", [](auto& b) { SetU32(b, 28 + 8, 4); }},
      {"length wraps", [](auto& b) { SetU32(b, 16 + 8, 0xFFFFFFFF); }},
      {"offset into the records", [](auto& b) { SetU32(b, 16 + 4, 8); }},
      {"file cut in the data", [](auto& b) { b.pop_back(); }},
  };
  testing::TestFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Encoded afresh for each case, so one damage never adds to another.
    auto bytes = EncodeEditionFile(TwoFormats());
    c.damage(bytes);
    std::vector<EditionFormatData> kept = {MakeEditionFormat("TEXT", {'a'})};
    std::string why;
    EXPECT_FALSE(DecodeEditionFile(bytes, kept, &why));
    EXPECT_FALSE(why.empty());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].Is("TEXT"));

    const auto path = dir / "damaged.oed";
    testing::WriteAll(path, std::string(bytes.begin(), bytes.end()));
    // Whatever the damage, the file reader answers the same code, and kept still holds its one
    // format from before.
    EXPECT_EQ(ReadEditionFile(path.string(), kept, &why), tb::kEofErr);
    EXPECT_EQ(kept.size(), 1u);
  }
}

}  // namespace
}  // namespace fw
