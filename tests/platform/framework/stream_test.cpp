#include <gtest/gtest.h>

#include "platform/framework/file_stream.h"
#include "platform/framework/stream.h"
#include "tests/platform/framework/test_folder.h"

namespace fw {
namespace {

using testing::TestFolder;

tb::OSErr FailureCode(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const tb::FailureError& f) {
    return f.code();
  }
  return tb::kNoErr;
}

// Writes the same values through any stream and reads them back.
void RoundTrip(TStream& stream) {
  stream.WriteByte(0xAB);
  stream.WriteBoolean(true);
  stream.WriteInteger(-2);
  stream.WriteLong(0x01020304);
  stream.WriteOSType(tb::FourCC("QBDa"));
  stream.WriteString("Plan \xA5");
  stream.WriteString("");
  EXPECT_EQ(stream.GetSize(), 1 + 1 + 2 + 4 + 4 + 7 + 1);
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadByte(), 0xAB);
  EXPECT_TRUE(stream.ReadBoolean());
  EXPECT_EQ(stream.ReadInteger(), -2);
  EXPECT_EQ(stream.ReadLong(), 0x01020304);
  EXPECT_EQ(stream.ReadOSType(), tb::FourCC("QBDa"));
  EXPECT_EQ(stream.ReadString(), "Plan \xA5");
  EXPECT_EQ(stream.ReadString(), "");
  EXPECT_EQ(stream.BytesLeft(), 0);
}

TEST(THandleStreamTest, RoundTripsInBigEndianOrder) {
  THandleStream stream(tb::NewHandle(0), true);
  RoundTrip(stream);
  const auto bytes = tb::Bytes(stream.GetHandle());
  // -2 as 16 bits, then 0x01020304, most significant byte first.
  const std::uint8_t expected[] = {0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), bytes.begin() + 2));
}

TEST(THandleStreamTest, ReadingPastTheEndFailsAndKeepsThePosition) {
  tb::Handle block = tb::NewHandle(3);
  std::memcpy(tb::Deref(block),
              "\x05"
              "ab",
              3);  // a text that claims 5 bytes
  THandleStream stream(block, true);
  EXPECT_EQ(FailureCode([&] { stream.ReadString(); }), tb::kEofErr);
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_EQ(FailureCode([&] { stream.ReadString(4); }), tb::kParamErr);  // longer than the field
  EXPECT_EQ(stream.GetPosition(), 0);
  stream.SetPosition(2);
  EXPECT_EQ(FailureCode([&] { stream.ReadInteger(); }), tb::kEofErr);
  EXPECT_EQ(FailureCode([&] { stream.SetPosition(4); }), tb::kPosErr);
  EXPECT_EQ(FailureCode([&] { stream.SetPosition(-1); }), tb::kPosErr);
  EXPECT_EQ(FailureCode([&] { stream.WriteString(std::string(256, 'x')); }), tb::kParamErr);
}

TEST(THandleStreamTest, WritingFailsCleanlyWhenMemoryRunsOut) {
  THandleStream stream(tb::NewHandle(0), true);
  stream.WriteLong(7);
  std::vector<std::uint8_t> big(1 << 16, 1);
  {
    tb::ScopedMemoryLimit limit(tb::BytesInUse() + 1024);
    EXPECT_EQ(FailureCode([&] { stream.WriteBytes(big.data(), 1 << 16); }), tb::kMemFullErr);
  }
  EXPECT_EQ(stream.GetSize(), 4);
  EXPECT_EQ(stream.GetPosition(), 4);
}

TEST(TFileStreamTest, RoundTripsThroughAFile) {
  TestFolder folder;
  TFile file;
  file.Specify(folder / "data.bin");
  EXPECT_EQ(file.CheckExists(), tb::kFnfErr);
  file.OpenFile(FilePermission::kReadWrite);
  {
    TFileStream stream(&file);
    RoundTrip(stream);
    stream.SetSize(4);
    EXPECT_EQ(stream.GetPosition(), 4);
  }
  file.CloseFile();
  EXPECT_TRUE(file.Exists());
  EXPECT_EQ(std::filesystem::file_size(folder / "data.bin"), 4u);

  file.OpenFile(FilePermission::kRead);
  TFileStream reader(&file);
  EXPECT_EQ(reader.ReadLong(), static_cast<std::int32_t>(0xAB01FFFE));
  EXPECT_EQ(FailureCode([&] { reader.ReadByte(); }), tb::kEofErr);
  EXPECT_EQ(FailureCode([&] { reader.WriteByte(1); }), tb::kWrPermErr);
}

TEST(TFileStreamTest, FileErrorsBecomeFailures) {
  TestFolder folder;
  TFile missing;
  missing.Specify(folder / "none.bin");
  EXPECT_EQ(FailureCode([&] { missing.OpenFile(FilePermission::kRead); }), tb::kFnfErr);
  EXPECT_EQ(FailureCode([&] { TFileStream s(&missing); }), tb::kFnOpnErr);
  TFile folderAsFile;
  folderAsFile.Specify(folder.path());
  EXPECT_NE(FailureCode([&] { folderAsFile.OpenFile(FilePermission::kRead); }), tb::kNoErr);
  EXPECT_FALSE(folderAsFile.IsOpen());
}

}  // namespace
}  // namespace fw
