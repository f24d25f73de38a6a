#include "core/stream_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/file_spec.h"
#include "platform/memory/memory.h"
#include "recording_progress_host.h"

namespace {

namespace fs = std::filesystem;

// Reads the read context's bytes from the file into its buffer as the reads
// reach them, the way the undo file's reader takes its records.
void ReadContextFromFile(std::int16_t file) {
  const StreamContext context = StreamCurrentContext();
  if (context.buffer) (void)StreamReadFileInBlocks(file, context.length, context.buffer);
}

// A scratch folder (and configuration folder) per test, and open files that
// are closed again at the end.
class StreamStack : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/core8-streams-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ASSERT_EQ(StreamDepth(), 0);
  }
  void TearDown() override {
    for (std::int16_t ref : open_) tb::FSClose(ref);
    EXPECT_EQ(StreamDepth(), 0) << "stack left unbalanced";
    EXPECT_EQ(StreamCurrentContext().mode, kStreamClosed);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::int16_t Open(const std::string& name, bool create = true) {
    tb::FSSpec spec;
    tb::PathToFSSpec(dir_ / name, &spec);
    if (create) {
      EXPECT_EQ(tb::FSpCreate(spec, tb::FourCC("test"), tb::FourCC("BINA"), 0), 0);
    }
    std::int16_t ref = 0;
    EXPECT_EQ(tb::FSpOpenDF(spec, tb::fsRdWrPerm, &ref), 0);
    open_.push_back(ref);
    return ref;
  }

  std::vector<std::uint8_t> FileBytes(const std::string& name) {
    std::vector<std::uint8_t> v(fs::file_size(dir_ / name));
    FILE* f = fopen((dir_ / name).c_str(), "rb");
    if (!v.empty()) {
      EXPECT_EQ(fread(v.data(), 1, v.size(), f), v.size());
    }
    fclose(f);
    return v;
  }

  fs::path dir_;
  std::vector<std::int16_t> open_;
};

void Put(std::int16_t file, std::int32_t n, const void* data) { StreamWriteBytes(file, n, data); }
template <class T>
void PutValue(std::int16_t file, T v) {
  Put(file, sizeof v, &v);
}
template <class T>
T GetValue(std::int16_t file) {
  T v{};
  std::int32_t n = sizeof v;
  StreamReadBytes(file, n, &v);
  return v;
}

// A writer of a block with a sub-block whose size it measures first, as the
// native format's writers do: i32 total body size, then a name, a counted
// run of reals and the sub-block (i32 size + bytes).
void WriteSample(std::int16_t file, std::int32_t bodySize) {
  PutValue<std::int32_t>(file, bodySize);
  tb::Str31 name("Layer one");
  Put(file, sizeof name, &name);
  PutValue<std::int16_t>(file, 3);
  for (double x : {1.5, -2.25, 1e10}) PutValue(file, x);
  auto subBlock = [](std::int16_t f) {
    PutValue<std::int16_t>(f, 7);
    Put(f, 5, "abcde");
    Put(f, 3, nullptr);  // reserved bytes, skipped
  };
  std::int32_t subSize;
  {
    StreamScope count(0, 0, kStreamCount);
    subBlock(0);
    subSize = StreamGetPosition(0);
  }
  PutValue(file, subSize);
  subBlock(file);
}

std::int32_t MeasureSample() {
  StreamScope count(0, 0, kStreamCount);
  WriteSample(0, 0);
  return StreamGetPosition(0);
}

TEST_F(StreamStack, CountingContextSumsEveryWriteAndAllocatesNothing) {
  const auto handles = tb::LiveHandleCount();
  const std::int16_t depth = StreamPushContext(0, 0, kStreamCount);
  EXPECT_EQ(depth, 1);
  Put(0, 10, "0123456789");
  Put(0, 0, nullptr);
  Put(0, 1000, nullptr);
  Put(0, 7, "abcdefg");
  EXPECT_EQ(StreamGetPosition(0), 1017);
  EXPECT_EQ(tb::LiveHandleCount(), handles);
  // A count that would carry the position past 32 bits is refused.
  std::int32_t huge = INT32_MAX - 1000;
  EXPECT_THROW(StreamWriteBytes(0, huge, nullptr), tb::FailureError);
  EXPECT_EQ(StreamGetPosition(0), 1017);
  StreamPopContext(false, depth);
}

TEST_F(StreamStack, CountingPassEqualsWritePassOverFileAndMemory) {
  const std::int32_t n = MeasureSample();
  EXPECT_EQ(n, 4 + 32 + 2 + 24 + 4 + 10);

  // To a file through a buffer of exactly n bytes.
  const std::int16_t file = Open("sample.bin");
  {
    StreamScope write(file, n, kStreamWrite);
    ASSERT_TRUE(StreamCurrentContext().buffer);
    EXPECT_EQ(tb::GetHandleSize(StreamCurrentContext().buffer), n);
    WriteSample(file, n - 4);
    StreamFlushToFile(file);
    EXPECT_EQ(StreamGetPosition(file), n);
  }
  const auto fileBytes = FileBytes("sample.bin");
  EXPECT_EQ(std::int32_t(fileBytes.size()), n);

  // To a memory block handed to the caller.
  tb::OwnedHandle block;
  {
    StreamScope write(1, n, kStreamWrite);
    WriteSample(0, n - 4);
    EXPECT_EQ(StreamGetPosition(0), n);
    block.reset(StreamAttachHandle(tb::kNoHandle));
  }
  ASSERT_TRUE(tb::IsValidHandle(block.get()));  // the close freed nothing
  auto mem = tb::Bytes(block.get());
  // Skipped bytes are left as the buffer had them: compare the rest.
  ASSERT_EQ(std::int32_t(mem.size()), n);
  EXPECT_EQ(std::memcmp(mem.data(), fileBytes.data(), std::size_t(n) - 3), 0);
}

TEST_F(StreamStack, NestedReadOfAFileAndAMemoryBlock) {
  const std::int32_t n = MeasureSample();
  const std::int16_t file = Open("read.bin");
  {
    StreamScope write(file, n, kStreamWrite);
    WriteSample(file, n - 4);
    StreamFlushToFile(file);
  }
  ASSERT_EQ(tb::SetFPos(file, tb::fsFromStart, 0), 0);

  // The size comes through the caller's (closed) context, straight from the
  // file; then the body is read through the context.
  const auto bodySize = GetValue<std::int32_t>(file);
  ASSERT_EQ(bodySize, n - 4);
  StreamScope read(file, bodySize, kStreamRead);
  ReadContextFromFile(file);
  ASSERT_TRUE(StreamCurrentContext().buffer);
  tb::Str31 name;
  std::int32_t len = sizeof name;
  StreamReadBytes(file, len, &name);
  EXPECT_EQ(name.Str(), "Layer one");
  ASSERT_EQ(GetValue<std::int16_t>(file), 3);
  EXPECT_EQ(GetValue<double>(file), 1.5);
  EXPECT_EQ(GetValue<double>(file), -2.25);
  EXPECT_EQ(GetValue<double>(file), 1e10);
  const auto subSize = GetValue<std::int32_t>(file);
  ASSERT_EQ(subSize, 10);

  // The sub-block as a caller's memory block, parsed in an inner context.
  tb::OwnedHandle sub(tb::NewHandle(subSize));
  std::int32_t count = subSize;
  StreamReadBytes(file, count, tb::Deref(sub.get()));
  const StreamContext outer = StreamCurrentContext();
  {
    StreamScope inner(0, 0, kStreamRead, false);
    StreamAttachHandle(sub.get());
    EXPECT_EQ(GetValue<std::int16_t>(0), 7);
    char text[5];
    std::int32_t five = 5;
    StreamReadBytes(0, five, text);
    EXPECT_EQ(std::string(text, 5), "abcde");
    StreamAttachHandle(tb::kNoHandle);  // the block stays the caller's
  }
  EXPECT_TRUE(tb::IsValidHandle(sub.get()));
  // The outer context continues exactly where it was.
  const StreamContext& now = StreamCurrentContext();
  EXPECT_EQ(now.length, outer.length);
  EXPECT_EQ(now.buffer, outer.buffer);
  EXPECT_EQ(now.position, outer.position);
  EXPECT_EQ(now.mode, outer.mode);
  EXPECT_EQ(StreamGetPosition(file), bodySize);
}

// A context read a block at a time gives the file's bytes in order, reads
// that cross a block's end and reads larger than the block included, and
// never reads past its length or past the file's end.
TEST_F(StreamStack, ReadingInBlocksGivesTheBytesInOrderAndStopsAtTheLength) {
  auto pattern = [](std::int32_t i) { return std::uint8_t((i * 7 + 3) & 0xFF); };
  const std::int16_t file = Open("blocks.bin");
  std::vector<std::uint8_t> bytes(1050);
  for (std::int32_t i = 0; i < 1050; ++i) bytes[i] = pattern(i);
  std::int32_t all = 1050;
  ASSERT_EQ(tb::FSWrite(file, &all, bytes.data()), 0);
  // Each case's last read fails: past the context's length (code 1), or at
  // the file's end (the file's code).
  struct Case {
    const char* name;
    std::int32_t length;  // of the context; the file holds 1050 bytes
    std::vector<std::int32_t> reads;
    std::int32_t readable;  // bytes read before the failure
    std::int16_t code;
  } cases[] = {
      {"all, then one byte more",
       1000,
       {1, 63, 64, 65, 0, 5, 200, 3, 599, 1},
       1000,
       tb::kStreamPastEnd},
      {"a read larger than the block past the length",
       1000,
       {500, 400, 101},
       900,
       tb::kStreamPastEnd},
      {"a length beyond the file", 2000, {64, 64, 64, 800, 100}, 992, tb::kEofErr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(tb::SetFPos(file, tb::fsFromStart, 0), 0);
    std::int32_t done = 0;
    try {
      StreamScope read(file, 0, kStreamRead, false);
      EXPECT_FALSE(StreamReadFileInBlocks(file, k.length, tb::NewHandle(64)));
      for (std::int32_t n : k.reads) {
        std::vector<std::uint8_t> got(std::size_t(n) + 1, 0);
        std::int32_t count = n;
        StreamReadBytes(file, count, got.data());
        for (std::int32_t i = 0; i < n; ++i) ASSERT_EQ(got[i], pattern(done + i)) << done + i;
        done += n;
        EXPECT_EQ(StreamGetPosition(file), done);
        EXPECT_EQ(StreamCurrentContext().length - StreamCurrentContext().position, k.length - done);
      }
      ADD_FAILURE() << "no failure";
    } catch (const tb::FailureError& f) {
      EXPECT_EQ(f.code(), k.code);
    }
    EXPECT_EQ(done, k.readable);
    EXPECT_EQ(StreamDepth(), 0);
  }
}

// Keeps what a sink context hands over, each hand-over on its own; fails
// from the hand-over numbered `failAt` (1-based) on, as a full disk does.
struct RecordingSink final : StreamSink {
  void Put(const void* bytes, std::int32_t count) override {
    if (failAt > 0 && std::int32_t(puts.size()) + 1 >= failAt) tb::Failure(tb::kDskFulErr);
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    puts.emplace_back(b, b + count);
  }
  std::vector<std::uint8_t> All() const {
    std::vector<std::uint8_t> all;
    for (const auto& p : puts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  std::vector<std::vector<std::uint8_t>> puts;
  std::int32_t failAt = 0;
};

TEST_F(StreamStack, WritingInBlocksHandsTheBytesOverInOrderAFullBlockAtATime) {
  auto pattern = [](std::int32_t i) { return std::uint8_t((i * 5 + 1) & 0xFF); };
  // Writes of a 64-byte block's context; -n skips n bytes (zeros).
  struct Case {
    const char* name;
    std::vector<std::int32_t> writes;
    std::vector<std::int32_t> handOvers;  // the sizes handed over, flush included
  } cases[] = {
      {"small writes filling blocks", {30, 30, 4, 10, 60, 1}, {64, 70 - 60, 61}},
      {"a write of exactly a block", {64, 64, 0, 64}, {64, 64, 64}},
      {"a write larger than the block goes over at once", {10, 100, 3}, {10, 100, 3}},
      {"skipped bytes are zeros, also past a block", {5, -20, -70, 2}, {25, 64, 6, 2}},
      {"nothing written hands nothing over", {0}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RecordingSink sink;
    std::vector<std::uint8_t> expected;
    {
      StreamScope write(0, 0, kStreamWrite, false);
      EXPECT_FALSE(StreamWriteInBlocks(&sink, tb::NewHandle(64), 0));
      for (std::int32_t n : k.writes) {
        std::vector<std::uint8_t> bytes(std::size_t(std::abs(n)));
        for (std::size_t i = 0; n > 0 && i < bytes.size(); ++i)
          bytes[i] = pattern(std::int32_t(expected.size() + i));
        Put(0, std::abs(n), n < 0 ? nullptr : bytes.data());
        expected.insert(expected.end(), bytes.begin(), bytes.end());
        EXPECT_EQ(StreamGetPosition(0), std::int32_t(expected.size()));
        // Never more than a block waits.
        EXPECT_LE(std::int32_t(expected.size() - sink.All().size()), 64);
      }
      StreamFlushToFile(0);
    }
    EXPECT_EQ(sink.All(), expected);
    std::vector<std::int32_t> sizes;
    for (const auto& p : sink.puts) sizes.push_back(std::int32_t(p.size()));
    EXPECT_EQ(sizes, k.handOvers);
  }
}

TEST_F(StreamStack, WritingInBlocksGivesTheBytesOfAWritePassAndPassesFailuresOn) {
  const std::int32_t size = MeasureSample();
  std::vector<std::uint8_t> inMemory;
  {
    StreamScope write(1, size, kStreamWrite);
    WriteSample(1, size);
    const auto* b = reinterpret_cast<const std::uint8_t*>(tb::Deref(StreamCurrentContext().buffer));
    inMemory.assign(b, b + size);
  }
  // A block smaller than the sample: its nested counting context leaves the
  // bytes gathered around it alone.
  RecordingSink sink;
  {
    StreamScope write(0, 0, kStreamWrite);
    StreamWriteInBlocks(&sink, tb::NewHandle(16), size);
    WriteSample(1, size);
    StreamFlushToFile(1);
  }
  // The sample ends in 3 skipped bytes: zeros here, as the buffer had them
  // in memory.
  std::vector<std::uint8_t> expected = inMemory;
  std::fill(expected.end() - 3, expected.end(), 0);
  EXPECT_EQ(sink.All(), expected);
  EXPECT_GT(sink.puts.size(), 2u);

  // The sink's failure stops the writer and leaves the stack balanced.
  RecordingSink failing;
  failing.failAt = 2;
  std::int16_t code = 0;
  try {
    StreamScope write(0, 0, kStreamWrite);
    StreamWriteInBlocks(&failing, tb::NewHandle(16), 0);
    WriteSample(1, size);
    StreamFlushToFile(1);
  } catch (const tb::FailureError& f) {
    code = f.code();
  }
  EXPECT_EQ(code, tb::kDskFulErr);
  EXPECT_EQ(failing.puts.size(), 1u);
  EXPECT_EQ(StreamDepth(), 0);
}

TEST_F(StreamStack, TransfersPastTheLengthFailWithCodeOneAndStayBalanced) {
  struct Case {
    const char* name;
    bool write;
    bool buffered;
  } cases[] = {{"buffered write", true, true},
               {"buffered read", false, true},
               {"unbuffered read with a length", false, false}};
  for (const auto& k : cases) {
    const std::int16_t file =
        Open(std::string("past-") + (k.write ? "w" : "r") + (k.buffered ? "b" : "u"));
    std::vector<std::uint8_t> zeros(16, 0);
    std::int32_t sixteen = 16;
    ASSERT_EQ(tb::FSWrite(file, &sixteen, zeros.data()), 0);
    ASSERT_EQ(tb::SetFPos(file, tb::fsFromStart, 0), 0);
    std::uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    try {
      std::optional<tb::ScopedMemoryLimit> noMemory;
      if (!k.buffered) noMemory.emplace(64);
      StreamScope scope(file, 8, k.write ? kStreamWrite : kStreamRead);
      noMemory.reset();
      ASSERT_EQ(bool(StreamCurrentContext().buffer), k.buffered) << k.name;
      if (!k.write) ReadContextFromFile(file);
      std::int32_t two = 2;
      k.write ? StreamWriteBytes(file, two, data) : StreamReadBytes(file, two, data);
      std::int32_t ten = 10;
      k.write ? StreamWriteBytes(file, ten, data) : StreamReadBytes(file, ten, data);
      ADD_FAILURE() << k.name << ": no failure";
    } catch (const tb::FailureError& f) {
      EXPECT_EQ(f.code(), tb::kStreamPastEnd) << k.name;
    }
    EXPECT_EQ(StreamDepth(), 0) << k.name;
  }
}

TEST_F(StreamStack, FailedWriteLeavesThePositionUnchanged) {
  StreamScope scope(1, 8, kStreamWrite);
  std::int32_t ten = 10;
  EXPECT_THROW(StreamWriteBytes(0, ten, "0123456789"), tb::FailureError);
  EXPECT_EQ(StreamGetPosition(0), 0);
  std::int32_t negative = -4;
  EXPECT_THROW(StreamWriteBytes(0, negative, nullptr), tb::FailureError);
  EXPECT_EQ(StreamGetPosition(0), 0);
}

TEST_F(StreamStack, WithoutMemoryForABufferWritesGoStraightToTheFile) {
  const std::int16_t file = Open("direct.bin");
  {
    tb::ScopedMemoryLimit noMemory(64);  // far below the 128000 bytes to spare
    StreamScope write(file, 12, kStreamWrite);
    EXPECT_FALSE(StreamCurrentContext().buffer);
    Put(file, 4, "abcd");
    EXPECT_EQ(StreamGetPosition(file), 4);  // the file's mark
    Put(file, 8, "efghijkl");
    StreamFlushToFile(file);  // nothing to flush
    EXPECT_EQ(StreamGetPosition(file), 12);
  }
  const auto bytes = FileBytes("direct.bin");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcdefghijkl");
}

TEST_F(StreamStack, ShortFileBodyFailsWithTheFileCode) {
  const std::int16_t file = Open("short.bin");
  std::int32_t four = 4;
  ASSERT_EQ(tb::FSWrite(file, &four, "abcd"), 0);
  ASSERT_EQ(tb::SetFPos(file, tb::fsFromStart, 0), 0);
  try {
    StreamScope read(file, 100, kStreamRead);  // a damaged size field
    ReadContextFromFile(file);
    ADD_FAILURE() << "no failure";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), tb::kEofErr);
  }
}

TEST_F(StreamStack, DamagedSizeFieldsStopWithACode) {
  const std::int16_t file = Open("damaged.bin");
  std::int32_t four = 4;
  ASSERT_EQ(tb::FSWrite(file, &four, "abcd"), 0);
  ASSERT_EQ(tb::SetFPos(file, tb::fsFromStart, 0), 0);
  EXPECT_THROW(StreamPushContext(file, -5, kStreamRead), tb::FailureError);
  EXPECT_EQ(StreamDepth(), 0);

  // A stored size beyond what the file holds is refused with the file's
  // code when the context opens, before any buffer is asked for: under a
  // memory limit far below the size, nothing else fails first.
  for (std::int32_t size : {5, 0x78000000, INT32_MAX}) {
    tb::ScopedMemoryLimit limit(1 << 20);
    try {
      StreamScope read(file, size, kStreamRead);
      ADD_FAILURE() << "no failure for " << size;
    } catch (const tb::FailureError& f) {
      EXPECT_EQ(f.code(), tb::kEofErr) << size;
    }
    EXPECT_EQ(StreamDepth(), 0);
  }
  // What the file does hold is read.
  {
    StreamScope read(file, 4, kStreamRead);
    ReadContextFromFile(file);
    EXPECT_EQ(GetValue<std::int32_t>(file), 0x64636261);
  }
}

TEST_F(StreamStack, WritesOutsideAWriteContextOnlyAdvance) {
  const std::int16_t file = Open("untouched.bin");
  const std::int32_t before = StreamCurrentContext().position;
  Put(file, 5, "hello");  // after the outermost close
  EXPECT_EQ(StreamCurrentContext().position, before + 5);
  {
    StreamScope read(file, 0, kStreamRead);
    Put(file, 3, "abc");
    EXPECT_EQ(StreamGetPosition(0), 3);
  }
  EXPECT_TRUE(FileBytes("untouched.bin").empty());
  // Leave the closed context as a fresh start would have it.
  StreamPopContext(false);
  EXPECT_EQ(StreamCurrentContext().position, 0);
}

TEST_F(StreamStack, TextLinesWithTabsAndTheDocumentsLineEnd) {
  struct Case {
    std::int16_t setting;
    std::int16_t level;
    std::string expected;
  } cases[] = {{2, 3, "\t\t\tabc\r\n"}, {1, 3, "\t\t\tabc\r"}, {0, 0, "abc\r"}, {2, -1, "abc\r\n"}};
  static std::int16_t setting = 0;
  LineEndSettingProc old = SetLineEndSettingProc([] { return setting; });
  for (const auto& k : cases) {
    setting = k.setting;
    StreamScope write(1, 16, kStreamWrite);
    StreamWriteTextLine(0, k.level, tb::Str255("abc\r"));
    const std::int32_t n = StreamGetPosition(0);
    ASSERT_EQ(n, std::int32_t(k.expected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tb::Deref(StreamCurrentContext().buffer)), n),
              k.expected);
  }
  SetLineEndSettingProc(old);
}

TEST_F(StreamStack, NestingBeyond128FailsAndKeepsTheOuterContexts) {
  std::vector<std::unique_ptr<StreamScope>> scopes;
  for (int i = 0; i < kMaxStreamDepth; ++i) {
    scopes.push_back(std::make_unique<StreamScope>(0, 0, kStreamCount));
    Put(0, i + 1, nullptr);  // each context counts its own number of bytes
  }
  EXPECT_EQ(StreamDepth(), 128);
  try {
    StreamPushContext(0, 0, kStreamCount);
    ADD_FAILURE() << "no failure";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), kStreamTooDeepErr);
  }
  EXPECT_EQ(StreamDepth(), 128);
  EXPECT_EQ(StreamGetPosition(0), 128);
  // Every outer context comes back as it was.
  for (int i = kMaxStreamDepth; i >= 1; --i) {
    EXPECT_EQ(StreamGetPosition(0), i);
    scopes.pop_back();
  }
  EXPECT_EQ(StreamDepth(), 0);
}

TEST_F(StreamStack, OpensAndClosesDriveTheProgressRun) {
  testing_core::ScopedRecordingHost progress;
  {
    StreamScope write(1, 0, kStreamWrite);  // length 0: no run, no buffer
    EXPECT_FALSE(ProgressIsActive());
    EXPECT_FALSE(StreamCurrentContext().buffer);
  }
  const std::int16_t file = Open("progress.bin");
  {
    StreamScope write(file, 100, kStreamWrite);
    EXPECT_TRUE(ProgressIsActive());
    testing_core::gTicks += 31;
    Put(file, 100, nullptr);
  }
  EXPECT_FALSE(ProgressIsActive());
  EXPECT_EQ(progress.host.TextsIn("Mesa"), (std::vector<std::string>{"Writing..."}));
  EXPECT_EQ(progress.host.FilledWidth("Bar1"), 200);
}

// Each report of progress reads the clock: a body of small fields reports
// in runs, not field by field, and the bar is full at its end.
std::int32_t gClockReads = 0;

TEST_F(StreamStack, ProgressOfSmallFieldsIsReportedInRunsAndFillsTheBar) {
  constexpr std::int32_t kBody = 64 * 1024;
  const std::int16_t file = Open("fields.bin");
  std::vector<std::uint8_t> bytes(kBody, 7);
  std::int32_t all = kBody;
  ASSERT_EQ(tb::FSWrite(file, &all, bytes.data()), 0);
  for (const bool reading : {true, false}) {
    SCOPED_TRACE(reading ? "reading" : "writing");
    testing_core::ScopedRecordingHost progress;
    ASSERT_EQ(tb::SetFPos(file, tb::fsFromStart, 0), 0);
    {
      StreamScope scope(file, kBody, reading ? kStreamRead : kStreamWrite);
      if (reading) ReadContextFromFile(file);
      testing_core::gTicks += 31;
      gClockReads = 0;
      const TickSource recording = SetTickSource([] {
        ++gClockReads;
        return testing_core::gTicks;
      });
      for (std::int32_t at = 0; at < kBody; at += 4) {
        if (reading) {
          GetValue<std::int32_t>(file);
        } else {
          PutValue<std::int32_t>(file, at);
        }
      }
      SetTickSource(recording);
      EXPECT_EQ(progress.host.FilledWidth("Bar1"), 200);
    }
    EXPECT_GT(gClockReads, 0);
    EXPECT_LE(gClockReads, 16);
  }
}

}  // namespace
