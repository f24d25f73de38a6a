/*
 * Builds typed reading and writing on a few virtual calls and supplies them for a relocatable
 * block. The integer and string methods go through ReadBytes and WriteBytes, so a new kind of
 * stream has to provide only transfers, position and size. THandleStream checks the range before
 * it copies and moves its position after the copy, so a refused transfer leaves the position where
 * it was. A default-made THandleStream needs IHandleStream before it can hold data.
 */
#include "platform/framework/stream.h"

#include <cstring>
#include <string>

namespace fw {

ORB_FW_DEFINE_CLASS(TStream, TObject)
ORB_FW_DEFINE_CLASS(THandleStream, TStream)

// The abstract stream holds no bytes: every transfer fails.
void TStream::ReadBytes(void*, std::int32_t count) {
  // A transfer of zero bytes succeeds even here.
  if (count != 0) tb::Failure(tb::kEofErr, 0, "stream without bytes");
}
void TStream::WriteBytes(const void*, std::int32_t count) {
  if (count != 0) tb::Failure(tb::kWrPermErr, 0, "stream without bytes");
}
std::int32_t TStream::GetPosition() const { return 0; }
void TStream::SetPosition(std::int32_t position) {
  if (position != 0) tb::Failure(tb::kPosErr);
}
std::int32_t TStream::GetSize() const { return 0; }
void TStream::SetSize(std::int32_t size) {
  if (size != 0) tb::Failure(tb::kWrPermErr);
}

std::int32_t TStream::BytesLeft() const {
  std::int32_t left = GetSize() - GetPosition();
  return left > 0 ? left : 0;
}

void TStream::CheckAvailable(std::int32_t count) const {
  // Tested first, since a negative count would pass the comparison below and turn into a huge size
  // in memcpy.
  if (count < 0) tb::Failure(tb::kParamErr, 0, "negative byte count");
  if (count > BytesLeft()) {
    tb::Failure(tb::kEofErr, 0,
                "read of " + std::to_string(count) + " bytes with " + std::to_string(BytesLeft()) +
                    " left");
  }
}

std::uint8_t TStream::ReadByte() {
  std::uint8_t b = 0;
  ReadBytes(&b, 1);
  return b;
}

void TStream::WriteByte(std::uint8_t value) { WriteBytes(&value, 1); }

std::int16_t TStream::ReadInteger() {
  std::uint8_t b[2];
  ReadBytes(b, 2);
  // The cast restores the sign: FF FE becomes 0xFFFE and so -2.
  return static_cast<std::int16_t>((b[0] << 8) | b[1]);
}

void TStream::WriteInteger(std::int16_t value) {
  const auto v = static_cast<std::uint16_t>(value);
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  WriteBytes(b, 2);
}

std::int32_t TStream::ReadLong() {
  std::uint8_t b[4];
  ReadBytes(b, 4);
  // Each byte shifted is widened to unsigned first, because a top byte of 0x80 or more shifted by
  // 24 would not fit a signed int.
  return static_cast<std::int32_t>((std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                   (std::uint32_t{b[2]} << 8) | b[3]);
}

void TStream::WriteLong(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  WriteBytes(b, 4);
}

std::string TStream::ReadString(std::size_t maxLength) {
  const std::int32_t start = GetPosition();
  const std::size_t length = ReadByte();
  if (length > maxLength) {
    // Goes back to the length byte, so a caller can try again with a larger limit. A read that
    // fails part way is undone in the same way before the failure is passed on.
    SetPosition(start);
    tb::Failure(
        tb::kParamErr, 0,
        "text of " + std::to_string(length) + " bytes in a field of " + std::to_string(maxLength));
  }
  std::string text(length, '\0');
  if (length > 0) {
    try {
      ReadBytes(text.data(), static_cast<std::int32_t>(length));
    } catch (...) {
      SetPosition(start);
      throw;
    }
  }
  return text;
}

void TStream::WriteString(std::string_view macRoman) {
  // The length has to fit one byte, and the test comes before anything is written. An empty text
  // is just a zero byte.
  if (macRoman.size() > 255) tb::Failure(tb::kParamErr, 0, "text longer than 255 bytes");
  WriteByte(static_cast<std::uint8_t>(macRoman.size()));
  if (!macRoman.empty()) WriteBytes(macRoman.data(), static_cast<std::int32_t>(macRoman.size()));
}

// ---- THandleStream ------------------------------------------------------------

THandleStream::~THandleStream() {
  if (owns_) tb::DisposeHandle(block_);
}

void THandleStream::IHandleStream(tb::Handle block, bool owns) {
  // The new block is tested before the old one is freed, so a bad handle leaves the stream as it
  // was.
  if (!block || !tb::IsValidHandle(block)) tb::Failure(tb::kNilHandleErr, 0, "handle stream");
  // Starting again on the same block must not free it; only ownership and position change then.
  if (owns_ && block_ != block) tb::DisposeHandle(block_);
  block_ = block;
  owns_ = owns;
  position_ = 0;
}

tb::Handle THandleStream::DetachHandle() {
  // The stream goes on using the block, so the new owner must not dispose of it while the stream
  // is still in use.
  owns_ = false;
  return block_;
}

std::int32_t THandleStream::GetSize() const { return block_ ? tb::GetHandleSize(block_) : 0; }

void THandleStream::SetSize(std::int32_t size) {
  if (size < 0) tb::Failure(tb::kParamErr);
  if (!block_) tb::Failure(tb::kNilHandleErr, 0, "handle stream");
  tb::SetHandleSize(block_, size);
  tb::FailMemError();
  // Shrinking may leave the position past the end, so it is pulled back to the new end.
  if (position_ > size) position_ = size;
}

void THandleStream::SetPosition(std::int32_t position) {
  // A position equal to the size is allowed: it is the end, where the next write appends.
  if (position < 0 || position > GetSize()) tb::Failure(tb::kPosErr);
  position_ = position;
}

void THandleStream::ReadBytes(void* buffer, std::int32_t count) {
  // Without a block the size is 0, so a read of one or more bytes fails here before the handle is
  // dereferenced.
  CheckAvailable(count);
  if (count == 0) return;
  std::memcpy(buffer, tb::Deref(block_) + position_, static_cast<std::size_t>(count));
  position_ += count;
}

void THandleStream::WriteBytes(const void* buffer, std::int32_t count) {
  if (count < 0) tb::Failure(tb::kParamErr, 0, "negative byte count");
  if (count == 0) return;
  if (!block_) tb::Failure(tb::kNilHandleErr, 0, "handle stream");
  const std::int64_t end = static_cast<std::int64_t>(position_) + count;
  if (end > INT32_MAX) tb::Failure(tb::kMemFullErr);
  // The block grows only when the write passes its end: 5 bytes at position 8 of a 10-byte block
  // make it 13 long. It is dereferenced afterwards, since growing may move it.
  if (end > GetSize()) {
    tb::SetHandleSize(block_, static_cast<tb::Size>(end));
    tb::FailMemError();
  }
  std::memmove(tb::Deref(block_) + position_, buffer, static_cast<std::size_t>(count));
  position_ = static_cast<std::int32_t>(end);
}

}  // namespace fw
