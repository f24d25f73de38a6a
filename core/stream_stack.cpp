#include "core/stream_stack.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "core/progress.h"
#include "platform/failures/failures.h"
#include "platform/files/file_io.h"

namespace {

// Memory that must remain beside a buffer: 253 K beyond a file body read
// whole, 128000 bytes beside a write buffer.
constexpr std::int32_t kReadReserve = 259072;
constexpr std::int32_t kWriteReserve = 128000;
// No buffer is made bigger than this; a context asking for more runs on its
// file.
constexpr std::int32_t kMaxStreamBuffer = 256 << 20;

constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::int16_t kCrLfSetting = 2;

StreamContext gCurrent;
std::array<StreamContext, kMaxStreamDepth> gSaved;
std::int16_t gDepth = 0;

// Transfers report their progress in runs of this many bytes, not field by
// field (past its quiet time a report redraws the program's windows), and
// when they reach the context's length.
constexpr std::int32_t kProgressRun = 16 * 1024;
// Bytes of the current context not reported yet.
std::int32_t gProgressPending = 0;

void ReportPendingProgress() {
  const std::int32_t run = gProgressPending;
  gProgressPending = 0;
  if (run > 0) ProgressAdvance(run);
}

// `count` more bytes, which bring the context to `position`.
void ReportProgress(std::int32_t count, std::int64_t position) {
  gProgressPending += count;
  if (gProgressPending >= kProgressRun || position >= gCurrent.length) ReportPendingProgress();
}

std::int16_t NoDocument() { return 0; }
LineEndSettingProc gLineEnd = NoDocument;

// A buffer of exactly `length` bytes when `reserve` more bytes are free
// beside it; none otherwise (the context then runs on the file).
tb::Handle AllocateBuffer(std::int32_t length, std::int32_t reserve) {
  const std::int64_t probeSize = std::int64_t(length) + reserve;
  if (probeSize > INT32_MAX) return tb::kNoHandle;
  std::int16_t err = 0;
  tb::Handle probe = tb::TempNewHandle(std::int32_t(probeSize), &err);
  if (!probe || err != 0) return tb::kNoHandle;
  tb::DisposeHandle(probe);
  return tb::NewHandle(length);
}

[[noreturn]] void PastLength() {
  tb::Failure(tb::kStreamPastEnd, 0, "stream transfer past its length");
}

// The position after `count` more bytes; a negative count or a position
// beyond what 32 bits hold is a transfer past any length.
std::int32_t AdvancedPosition(std::int32_t count) {
  const std::int64_t next = std::int64_t(gCurrent.position) + count;
  if (count < 0 || next > INT32_MAX) PastLength();
  return std::int32_t(next);
}

// Brings the bytes a read of `count` at the position needs into the window
// of a context read a block at a time: the unread rest of the window moves
// to the front of the buffer, and the file fills the buffer behind it.
void RefillWindow(std::int32_t count) {
  const std::int64_t end = std::int64_t(gCurrent.position) + count;
  if (end > gCurrent.length) PastLength();
  const std::int32_t keep = std::max(0, gCurrent.windowEnd - gCurrent.position);
  if (tb::GetHandleSize(gCurrent.buffer) < count) {
    tb::SetHandleSize(gCurrent.buffer, count);
    if (tb::MemError() != 0 || tb::GetHandleSize(gCurrent.buffer) < count)
      tb::Failure(tb::kMemFullErr);
  }
  std::span<std::uint8_t> bytes = tb::Bytes(gCurrent.buffer);
  if (keep > 0)
    std::memmove(bytes.data(), bytes.data() + (gCurrent.position - gCurrent.windowStart),
                 std::size_t(keep));
  const std::int32_t read = std::int32_t(std::min<std::int64_t>(
      std::int64_t(bytes.size()) - keep, std::int64_t(gCurrent.length) - gCurrent.windowEnd));
  gCurrent.windowStart = gCurrent.position;
  gCurrent.windowEnd = gCurrent.position + keep;
  if (read > 0) {
    std::int32_t got = read;
    StreamCheckResult(tb::FSRead(gCurrent.refillFile, &got, bytes.data() + keep));
    gCurrent.windowEnd += got;
  }
  if (end > gCurrent.windowEnd) PastLength();
}

// Hands the bytes gathered in a sink context's buffer to its sink.
void HandOverToSink() {
  const std::int32_t gathered = gCurrent.position - gCurrent.windowStart;
  if (gathered <= 0) return;
  gCurrent.sink->Put(gCurrent.sinkBlock, gathered);
  if (gCurrent.length > 0) ReportProgress(gathered, gCurrent.position);
  gCurrent.windowStart = gCurrent.position;
}

// A write in a sink context: into the block, or straight to the sink when it
// is larger than the block. Answers nothing; the caller moves the position.
void WriteToSink(std::int32_t count, const void* data) {
  if (count <= 0) return;
  const std::span<std::uint8_t> block(gCurrent.sinkBlock, std::size_t(gCurrent.sinkBlockSize));
  if (std::size_t(gCurrent.position - gCurrent.windowStart) + std::size_t(count) > block.size())
    HandOverToSink();
  if (std::size_t(count) <= block.size()) {
    std::uint8_t* at = block.data() + (gCurrent.position - gCurrent.windowStart);
    if (data) {
      std::memcpy(at, data, std::size_t(count));
    } else {
      std::memset(at, 0, std::size_t(count));
    }
    return;
  }
  if (data) {
    gCurrent.sink->Put(data, count);
  } else {
    std::memset(block.data(), 0, block.size());
    for (std::int32_t left = count; left > 0;) {
      const std::int32_t part = std::min<std::int32_t>(left, std::int32_t(block.size()));
      gCurrent.sink->Put(block.data(), part);
      left -= part;
    }
  }
  if (gCurrent.length > 0) ReportProgress(count, std::int64_t(gCurrent.position) + count);
  gCurrent.windowStart = gCurrent.position + count;
}

}  // namespace

std::int16_t StreamPushContext(std::int16_t file, std::int32_t length, std::int32_t mode) {
  if (gDepth >= kMaxStreamDepth)
    tb::Failure(kStreamTooDeepErr, 0, "stream contexts nested too deep");
  // A negative length can only come from a damaged size field.
  if (length < 0) tb::Failure(tb::kParamErr, 0, "negative stream length");
  // A length read from a file is checked against what the file holds
  // before anything is allocated for it.
  // (File 1 may be an open file or ask for a buffer without one.)
  if (mode == kStreamRead && file != 0 && length > 0) {
    std::int32_t eof = 0, mark = 0;
    if (tb::GetEOF(file, &eof) == 0 && tb::GetFPos(file, &mark) == 0 &&
        length > std::int64_t(eof) - mark)
      tb::Failure(tb::kEofErr, 0, "stored length runs past the end of the file");
  }
  ReportPendingProgress();
  gSaved[gDepth++] = gCurrent;
  gCurrent = StreamContext{length, tb::kNoHandle, 0, mode};
  if (length > 0 && (mode == kStreamRead || mode == kStreamWrite)) {
    const bool reading = mode == kStreamRead;
    ProgressBegin(length, reading ? kProgressReadingMessage : kProgressWritingMessage, 0);
    if (file != 0 && length <= kMaxStreamBuffer)
      gCurrent.buffer = AllocateBuffer(length, reading ? kReadReserve : kWriteReserve);
  }
  return gDepth;
}

void StreamPopContext(bool endProgress, std::int16_t /*depth*/) {
  // A context closed before its end leaves the rest of its run unreported.
  gProgressPending = 0;
  if (endProgress) ProgressEnd(true);
  tb::DisposeHandle(gCurrent.buffer);
  gCurrent = StreamContext{};
  if (gDepth > 0) gCurrent = gSaved[--gDepth];
}

void StreamWriteBytes(std::int16_t file, std::int32_t& count, const void* data) {
  // The drawing file's usual field: bytes that fit in what is left of the
  // sink's block.
  if (gCurrent.sink && data && count > 0 && gCurrent.mode == kStreamWrite &&
      count <= gCurrent.sinkBlockSize - (gCurrent.position - gCurrent.windowStart) &&
      gCurrent.position <= INT32_MAX - count) {
    std::memcpy(gCurrent.sinkBlock + (gCurrent.position - gCurrent.windowStart), data,
                std::size_t(count));
    gCurrent.position += count;
    return;
  }
  const std::int32_t newPosition = AdvancedPosition(count);
  if (gCurrent.mode == kStreamWrite) {
    if (gCurrent.sink) {
      WriteToSink(count, data);
    } else if (gCurrent.buffer) {
      if (newPosition > gCurrent.length) PastLength();
      if (gCurrent.length > 0) ReportProgress(count, std::int64_t(gCurrent.position) + count);
      if (data && count > 0) {
        std::span<std::uint8_t> bytes = tb::Bytes(gCurrent.buffer);
        if (std::size_t(newPosition) > bytes.size()) PastLength();
        std::memcpy(bytes.data() + gCurrent.position, data, std::size_t(count));
      }
    } else {
      if (gCurrent.length > 0) ReportProgress(count, std::int64_t(gCurrent.position) + count);
      if (file != 0) {
        if (data)
          StreamCheckResult(tb::FSWrite(file, &count, data));
        else
          tb::SetFPos(file, tb::fsFromMark, count);  // the result is not looked at
      }
    }
  }
  gCurrent.position = newPosition;
}

void StreamReadBytes(std::int16_t file, std::int32_t& count, void* destination) {
  if (!destination && count > 0) tb::Failure(tb::kParamErr, 0, "stream read without a destination");
  const std::int32_t newPosition = AdvancedPosition(count);
  // A context that was given a length never reads past it, buffered or not.
  if ((gCurrent.buffer || gCurrent.length > 0) && newPosition > gCurrent.length) PastLength();
  if (gCurrent.length > 0) ReportProgress(count, std::int64_t(gCurrent.position) + count);
  if (gCurrent.buffer) {
    if (gCurrent.refillFile != 0 && newPosition > gCurrent.windowEnd) RefillWindow(count);
    std::span<std::uint8_t> bytes = tb::Bytes(gCurrent.buffer);
    const std::int32_t offset = gCurrent.position - gCurrent.windowStart;
    if (std::size_t(offset) + std::size_t(count) > bytes.size()) PastLength();
    if (count > 0) std::memcpy(destination, bytes.data() + offset, std::size_t(count));
  } else {
    StreamCheckResult(tb::FSRead(file, &count, destination));
  }
  gCurrent.position = newPosition;
}

void StreamFlushToFile(std::int16_t file) {
  if (gCurrent.sink) {
    HandOverToSink();
    return;
  }
  if (file == 0 || !gCurrent.buffer) return;
  std::int32_t count = gCurrent.position;
  StreamCheckResult(tb::FSWrite(file, &count, tb::Deref(gCurrent.buffer)));
}

tb::Handle StreamWriteInBlocks(StreamSink* sink, tb::Handle block, std::int32_t expected) {
  if (!sink || !block || tb::GetHandleSize(block) <= 0)
    tb::Failure(tb::kParamErr, 0, "a sink context without its sink or block");
  const tb::Handle previous = gCurrent.buffer;
  gCurrent.buffer = block;
  gCurrent.sink = sink;
  gCurrent.sinkBlock = tb::Deref(block);
  gCurrent.sinkBlockSize = tb::GetHandleSize(block);
  gCurrent.length = std::max(0, expected);
  gCurrent.windowStart = gCurrent.position;
  gCurrent.windowEnd = 0;
  gCurrent.refillFile = 0;
  if (gCurrent.length > 0) ProgressBegin(gCurrent.length, kProgressWritingMessage, 0);
  return previous;
}

tb::Handle StreamAttachHandle(tb::Handle block) {
  const tb::Handle previous = gCurrent.buffer;
  gCurrent.length = block ? tb::GetHandleSize(block) : 0;
  gCurrent.buffer = block;
  gCurrent.position = 0;
  gCurrent.windowStart = 0;
  gCurrent.windowEnd = gCurrent.length;
  gCurrent.refillFile = 0;
  gCurrent.sink = nullptr;
  gCurrent.sinkBlock = nullptr;
  gCurrent.sinkBlockSize = 0;
  return previous;
}

tb::Handle StreamReadFileInBlocks(std::int16_t file, std::int32_t length, tb::Handle block) {
  const tb::Handle previous = gCurrent.buffer;
  gCurrent.buffer = block;
  gCurrent.length = block ? std::max(0, length) : 0;
  gCurrent.position = 0;
  gCurrent.windowStart = 0;
  gCurrent.windowEnd = 0;
  gCurrent.refillFile = block ? file : 0;
  gCurrent.sink = nullptr;
  return previous;
}

std::int32_t StreamGetPosition(std::int16_t file) {
  if (!gCurrent.buffer && file != 0) {
    std::int32_t mark = 0;
    StreamCheckResult(tb::GetFPos(file, &mark));
    return mark;
  }
  return gCurrent.position;
}

void StreamWriteTextLine(std::int16_t file, std::int16_t level, const tb::Str255& text) {
  StreamWriteTextLine(file, level, text.View());
}

void StreamWriteTextLine(std::int16_t file, std::int16_t level, std::string_view text) {
  // The line is assembled on the stack: tabs, text and the line feed, cut
  // to 255 characters.
  const std::size_t tabs = std::min<std::size_t>(level > 0 ? std::size_t(level) : 0, 255);
  if (gCurrent.mode != kStreamWrite) {
    // Counting: only the length moves the position.
    const std::size_t shown = std::min<std::size_t>({text.size(), 255, 255 - tabs});
    const bool lineFeed = gLineEnd() == kCrLfSetting && tabs + shown < 255;
    std::int32_t count = std::int32_t(tabs + shown + (lineFeed ? 1 : 0));
    StreamWriteBytes(file, count, nullptr);
    return;
  }
  char line[256];
  std::size_t n = 0;
  std::memset(line, kTab, tabs);
  n = tabs;
  const std::size_t shown = std::min<std::size_t>({text.size(), 255, 255 - n});
  std::memcpy(line + n, text.data(), shown);
  n += shown;
  if (gLineEnd() == kCrLfSetting && n < 255) line[n++] = char(kLineFeed);
  std::int32_t count = std::int32_t(n);
  StreamWriteBytes(file, count, line);
}

bool StreamLinesEndWithLineFeed() { return gLineEnd() == kCrLfSetting; }

void StreamCheckResult(std::int16_t result) {
  if (result != 0) tb::Failure(result);
}

const StreamContext& StreamCurrentContext() { return gCurrent; }
std::int16_t StreamDepth() { return gDepth; }

LineEndSettingProc SetLineEndSettingProc(LineEndSettingProc proc) {
  LineEndSettingProc old = gLineEnd;
  gLineEnd = proc ? proc : NoDocument;
  return old;
}
