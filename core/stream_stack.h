// The stream stack: one process-wide stack of nested read, write and counting
// contexts over open files and memory buffers, through which every binary
// reader and writer of the program moves its bytes.
//
// A writer runs on a counting context that only adds up the bytes, on a
// write context whose buffer holds the whole output, or on a write context
// that hands its bytes to a sink a block at a time (the drawing file, written
// in one pass). Readers read a file's body into memory in one transfer and
// take their fields from there. A read or write past a buffered context's
// length raises failure 1.
//
// One thread: a reader or writer must not yield to the event loop while its
// context is open.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/memory/memory.h"
#include "platform/text/pstring.h"

enum StreamMode : std::int32_t {
  kStreamRead = 0,
  kStreamWrite = 1,
  kStreamCount = 2,   // writes only advance the position
  kStreamClosed = 3,  // at start and after the outermost close
};

// Takes the bytes of a write context that passes them on a block at a time
// (StreamWriteInBlocks). `Put` takes all `count` bytes or raises a failure.
class StreamSink {
 public:
  virtual void Put(const void* bytes, std::int32_t count) = 0;

 protected:
  ~StreamSink() = default;
};

struct StreamContext {
  std::int32_t length = 0;  // bytes the context holds or may hold; 0 when counting
  tb::Handle buffer;        // none: transfers go straight to the file
  std::int32_t position = 0;
  std::int32_t mode = kStreamClosed;
  // A read context over a file taken a block at a time: the buffer holds
  // the bytes [windowStart, windowEnd) of its `length`, and a read beyond
  // them brings in the next block from `refillFile`. Otherwise the buffer
  // holds all `length` bytes from position 0.
  std::int32_t windowStart = 0;
  std::int32_t windowEnd = 0;
  std::int16_t refillFile = 0;
  // A write context passing its bytes to a sink: the buffer holds the bytes
  // [windowStart, position) not yet handed over, and `length` is only the
  // size the progress display expects (0: none).
  StreamSink* sink = nullptr;
  // The sink context's block, looked up once when the context starts: the
  // block keeps its size and place while the context writes.
  std::uint8_t* sinkBlock = nullptr;
  std::int32_t sinkBlockSize = 0;
};

inline constexpr std::int16_t kMaxStreamDepth = 128;
// Raised by an open beyond kMaxStreamDepth nested contexts.
inline constexpr std::int16_t kStreamTooDeepErr = -50;

// Saves the current context and opens a new one. A non-zero `file` asks for
// a memory buffer (1 asks for one without a file). Answers the new depth.
// Raises kStreamTooDeepErr, changing nothing, when 128 contexts are saved,
// and -50 for a negative length. A buffer that cannot be had is no failure:
// the context then transfers straight to the file.
std::int16_t StreamPushContext(std::int16_t file, std::int32_t length, std::int32_t mode);
// Closes the current context (ending the progress run when asked), frees its
// buffer and restores the saved one. Does not flush.
void StreamPopContext(bool endProgress, std::int16_t depth = 0);
// Writes `count` bytes (data may be null: the bytes are skipped), or only
// counts them outside a write context.
void StreamWriteBytes(std::int16_t file, std::int32_t& count, const void* data);
void StreamReadBytes(std::int16_t file, std::int32_t& count, void* destination);
// Writes the buffer's first `position` bytes to the file; in a context with a
// sink, hands the bytes not yet handed over to the sink.
void StreamFlushToFile(std::int16_t file);
// Makes `block` the buffer of the current read context, over the next
// `length` bytes of the file from its mark, read a block's size at a time
// as the reads reach them (a single read larger than the block grows it).
// Position 0. The previous buffer passes to the caller. Nothing else may
// move the file's mark while the context reads.
tb::Handle StreamReadFileInBlocks(std::int16_t file, std::int32_t length, tb::Handle block);
// Makes `block` the buffer of the current write context and `sink` the taker
// of its bytes: writes gather in the block, and a write that does not fit
// first hands what is gathered to the sink (a write larger than the block
// goes to the sink at once; skipped bytes are zeros). StreamFlushToFile hands
// over the rest. The position counts every byte written. `expected`, when
// not 0, starts a progress run of that many bytes. The previous buffer passes
// to the caller.
tb::Handle StreamWriteInBlocks(StreamSink* sink, tb::Handle block, std::int32_t expected);
// Makes the caller's block (or none) the buffer; answers the previous buffer,
// which passes to the caller.
tb::Handle StreamAttachHandle(tb::Handle block);
// The position; for an unbuffered context over a file, the file's mark.
std::int32_t StreamGetPosition(std::int16_t file);
// Writes level TABs and the text, plus LF when the current document ends its
// lines in CR LF. Callers end their text with CR.
void StreamWriteTextLine(std::int16_t file, std::int16_t level, const tb::Str255& text);
// The same for text of any length: like a Str255 it gives at most its first
// 255 characters.
void StreamWriteTextLine(std::int16_t file, std::int16_t level, std::string_view text);
// Whether the text lines end with a line feed after the carriage return.
bool StreamLinesEndWithLineFeed();
// Raises a failure with the code when it is not 0.
void StreamCheckResult(std::int16_t result);

// The current context and depth, for checks.
const StreamContext& StreamCurrentContext();
std::int16_t StreamDepth();

// The current document's line-end setting (2: CR LF), 0 without a document.
// The document layer installs the source.
using LineEndSettingProc = std::int16_t (*)();
LineEndSettingProc SetLineEndSettingProc(LineEndSettingProc proc);

// Opens a context for a scope and closes it when the scope is left, also by
// a failure, so that the stack stays balanced.
class StreamScope {
 public:
  StreamScope(std::int16_t file, std::int32_t length, std::int32_t mode, bool endProgress = true)
      : endProgress_(endProgress), depth_(StreamPushContext(file, length, mode)) {}
  ~StreamScope() { StreamPopContext(endProgress_, depth_); }
  StreamScope(const StreamScope&) = delete;
  StreamScope& operator=(const StreamScope&) = delete;
  std::int16_t depth() const { return depth_; }

 private:
  bool endProgress_;
  std::int16_t depth_;
};
