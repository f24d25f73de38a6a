/*
 * Checks data-fork input and output through reference numbers: opening, reading, writing, moving
 * the mark, changing the length and closing. Counts go in as the number of bytes wanted and come
 * back as the number moved, also when the call fails. Several tests compare the result with the
 * native file on disk, so the calls are not checked only against each other.
 */
#include "platform/files/file_io.h"

#include <signal.h>
#include <sys/resource.h>

#include <vector>

#include "files_fixture.h"

namespace tb::testing {
namespace {

TEST_F(FilesTest, CreateWriteReopenReadRoundTrips) {
  FSSpec spec = Spec("Plan.OBX");
  ASSERT_EQ(FSpCreate(spec, FourCC("Qubr"), FourCC("QBDa"), 0), kNoErr);
  // 70000 is more than 16 bits can hold, so a count or length cut to that size would show.
  std::vector<char> bytes(70000);
  // Neighbouring bytes differ (3, 10, 17 and so on), so data shifted by a byte would not compare
  // equal.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);

  std::int16_t ref = 0;
  ASSERT_EQ(FSpOpenDF(spec, fsRdWrPerm, &ref), kNoErr);
  std::int32_t count = static_cast<std::int32_t>(bytes.size());
  ASSERT_EQ(FSWrite(ref, &count, bytes.data()), kNoErr);
  EXPECT_EQ(count, 70000);
  ASSERT_EQ(FSClose(ref), kNoErr);

  ASSERT_EQ(FSpOpenDF(spec, fsRdPerm, &ref), kNoErr);
  std::int32_t eof = 0;
  ASSERT_EQ(GetEOF(ref, &eof), kNoErr);
  EXPECT_EQ(eof, 70000);
  std::vector<char> back(70000);
  count = 70000;
  ASSERT_EQ(FSRead(ref, &count, back.data()), kNoErr);
  EXPECT_EQ(back, bytes);
  // A read at the end gives what there was and -39.
  ASSERT_EQ(SetFPos(ref, fsFromLEOF, -10), kNoErr);
  count = 100;
  EXPECT_EQ(FSRead(ref, &count, back.data()), kEofErr);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(std::vector<char>(back.begin(), back.begin() + 10),
            std::vector<char>(bytes.end() - 10, bytes.end()));
  EXPECT_EQ(FSClose(ref), kNoErr);
  // Closing ends the life of the reference number, so a second close is an error.
  EXPECT_EQ(FSClose(ref), kRfNumErr);
}

TEST_F(FilesTest, MarkMovesByEveryMode) {
  WriteNative(work() / "m", "0123456789");
  std::int16_t ref = 0;
  ASSERT_EQ(FSpOpenDF(Spec("m"), fsRdWrPerm, &ref), kNoErr);
  struct Case {
    std::int16_t mode;
    std::int32_t offset;
    OSErr result;
    std::int32_t mark;
  };
  // The cases share one open file and each starts from the mark the last one left, so their order
  // matters. Start + 4 gives 4, then mark + 3 gives 7, fsAtMark ignores its offset of 99, and mark
  // - 7 gives 0.
  const Case cases[] = {
      {fsFromStart, 4, kNoErr, 4},    {fsFromMark, 3, kNoErr, 7},  {fsAtMark, 99, kNoErr, 7},
      {fsFromMark, -7, kNoErr, 0},    {fsFromLEOF, -1, kNoErr, 9}, {fsFromLEOF, 0, kNoErr, 10},
      {fsFromStart, 25, kEofErr, 10},  // past the end: the mark stops at the end
      {fsFromStart, -1, kPosErr, 10},  // before the start: nothing moves
      {fsFromMark, -11, kPosErr, 10}, {7, 0, kParamErr, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " offset " << c.offset);
    EXPECT_EQ(SetFPos(ref, c.mode, c.offset), c.result);
    std::int32_t mark = -1;
    ASSERT_EQ(GetFPos(ref, &mark), kNoErr);
    EXPECT_EQ(mark, c.mark);
  }
  // Shortening the file pulls the mark back to the new end.
  ASSERT_EQ(SetEOF(ref, 6), kNoErr);
  std::int32_t mark = 0, eof = 0;
  ASSERT_EQ(GetFPos(ref, &mark), kNoErr);
  ASSERT_EQ(GetEOF(ref, &eof), kNoErr);
  EXPECT_EQ(mark, 6);
  EXPECT_EQ(eof, 6);
  EXPECT_EQ(SetEOF(ref, -1), kParamErr);
  ASSERT_EQ(FSClose(ref), kNoErr);
  EXPECT_EQ(ReadNative(work() / "m"), "012345");
}

TEST_F(FilesTest, MissingFilesAndBadReferences) {
  // Starts at a value other than 0 to show that a failed open clears the reference.
  std::int16_t ref = 5;
  EXPECT_EQ(FSpOpenDF(Spec("absent"), fsRdPerm, &ref), kFnfErr);
  EXPECT_EQ(ref, 0);
  std::filesystem::create_directory(work() / "folder");
  EXPECT_EQ(FSpOpenDF(Spec("folder"), fsRdPerm, &ref), kFnfErr);
  // A pipe in place of a file is refused at once instead of waiting for a writer.
  ASSERT_EQ(mkfifo((work() / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(FSpOpenDF(Spec("pipe"), fsRdPerm, &ref), kFnfErr);
  EXPECT_EQ(FSpOpenRF(Spec("absent"), fsRdPerm, &ref), kFnfErr);
  // The file is absent too, yet the answer is kParamErr: a bad permission is reported ahead of a
  // missing file.
  EXPECT_EQ(FSpOpenDF(Spec("absent"), 9, &ref), kParamErr);

  std::int32_t count = 1;
  char c = 0;
  // No file was opened under 777, so each call must refuse the number.
  EXPECT_EQ(FSRead(777, &count, &c), kRfNumErr);
  EXPECT_EQ(FSWrite(777, &count, &c), kRfNumErr);
  EXPECT_EQ(SetFPos(777, fsFromStart, 0), kRfNumErr);
  EXPECT_EQ(GetEOF(777, &count), kRfNumErr);
  EXPECT_EQ(SetEOF(777, 0), kRfNumErr);
}

TEST_F(FilesTest, PermissionsAreKept) {
  WriteNative(work() / "f", "abc");
  std::int16_t reader = 0, writer = 0, second = 0;
  ASSERT_EQ(FSpOpenDF(Spec("f"), fsRdPerm, &reader), kNoErr);
  std::int32_t count = 3;
  EXPECT_EQ(FSWrite(reader, &count, "xyz"), kWrPermErr);
  // A refused write reports that no bytes were moved, although 3 were asked for.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(SetEOF(reader, 0), kWrPermErr);
  // One writer at a time; readers do not count.
  ASSERT_EQ(FSpOpenDF(Spec("f"), fsRdWrPerm, &writer), kNoErr);
  EXPECT_EQ(FSpOpenDF(Spec("f"), fsWrPerm, &second), kOpWrErr);
  // An open file cannot be deleted.
  EXPECT_EQ(FSpDelete(Spec("f")), kFBsyErr);
  EXPECT_EQ(FSClose(writer), kNoErr);
  EXPECT_EQ(FSClose(reader), kNoErr);
  EXPECT_EQ(ReadNative(work() / "f"), "abc");

  if (geteuid() != 0) {  // the super-user may write anything
    chmod((work() / "f").c_str(), 0444);
    EXPECT_EQ(FSpOpenDF(Spec("f"), fsRdWrPerm, &writer), kWrPermErr);
    // The current permission falls back to reading.
    ASSERT_EQ(FSpOpenDF(Spec("f"), fsCurPerm, &reader), kNoErr);
    count = 1;
    EXPECT_EQ(FSWrite(reader, &count, "q"), kWrPermErr);
    EXPECT_EQ(FSClose(reader), kNoErr);
  }
}

TEST_F(FilesTest, AWriteCutShortIsNeverASuccess) {
  // A file-size limit makes the system stop the write part-way, as a full
  // disk would.
  FSSpec spec = Spec("big");
  ASSERT_EQ(FSpCreate(spec, 0, 0, 0), kNoErr);
  std::int16_t ref = 0;
  ASSERT_EQ(FSpOpenDF(spec, fsWrPerm, &ref), kNoErr);
  std::vector<char> data(10000, 'd');
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // return an error that FSWrite can report.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // special rights.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::int32_t count = 10000;
  OSErr err = FSWrite(ref, &count, data.data());
  // The limit and the signal handler hold for the whole process, so both are restored before the
  // results are checked.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(err, kDskFulErr);
  // The count tells how much reached the file: 4096 of the 10000 bytes, up to the limit.
  EXPECT_EQ(count, 4096);
  EXPECT_EQ(FSClose(ref), kNoErr);
}

}  // namespace
}  // namespace tb::testing
