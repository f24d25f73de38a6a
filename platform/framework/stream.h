// Streams: a position in a sequence of bytes that can be read and written.
// Integers go in the big-endian order of the framework's streams and resource
// data; strings as one length byte and the Mac Roman bytes. A read past the
// end raises -39, a bad position -40; a write that cannot grow raises the
// underlying error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/framework/object.h"
#include "platform/memory/memory.h"
#include "platform/text/pstring.h"

namespace fw {

class TStream : public TObject {
  ORB_FW_DECLARE_CLASS(TStream)
 public:
  // The raw transfers every stream provides.
  virtual void ReadBytes(void* buffer, std::int32_t count);
  virtual void WriteBytes(const void* buffer, std::int32_t count);
  virtual std::int32_t GetPosition() const;
  virtual void SetPosition(std::int32_t position);
  virtual std::int32_t GetSize() const;
  virtual void SetSize(std::int32_t size);

  // Bytes that remain from the position to the end.
  std::int32_t BytesLeft() const;
  void Skip(std::int32_t count) { SetPosition(GetPosition() + count); }

  std::uint8_t ReadByte();
  void WriteByte(std::uint8_t value);
  bool ReadBoolean() { return ReadByte() != 0; }
  void WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }
  std::int16_t ReadInteger();
  void WriteInteger(std::int16_t value);
  std::int32_t ReadLong();
  void WriteLong(std::int32_t value);
  std::uint32_t ReadOSType() { return static_cast<std::uint32_t>(ReadLong()); }
  void WriteOSType(std::uint32_t value) { WriteLong(static_cast<std::int32_t>(value)); }

  // A length-prefixed text. A length above `maxLength` raises -50 without
  // consuming the text.
  std::string ReadString(std::size_t maxLength = 255);
  // Raises -50 for a text longer than 255 bytes.
  void WriteString(std::string_view macRoman);
  template <std::size_t N>
  void ReadPString(tb::PString<N>& out) {
    out.Assign(ReadString(N));
  }

 protected:
  // Raises -39 unless `count` bytes remain.
  void CheckAvailable(std::int32_t count) const;
};

// A stream over a relocatable block. Writing past the end grows the block.
class THandleStream : public TStream {
  ORB_FW_DECLARE_CLASS(THandleStream)
 public:
  THandleStream() = default;
  // Streams over the block; when `owns` the stream frees it.
  explicit THandleStream(tb::Handle block, bool owns = false) { IHandleStream(block, owns); }
  THandleStream(const THandleStream&) = delete;
  ~THandleStream() override;

  void IHandleStream(tb::Handle block, bool owns);
  tb::Handle GetHandle() const { return block_; }
  // Gives up ownership of the block and answers it.
  tb::Handle DetachHandle();

  void ReadBytes(void* buffer, std::int32_t count) override;
  void WriteBytes(const void* buffer, std::int32_t count) override;
  std::int32_t GetPosition() const override { return position_; }
  void SetPosition(std::int32_t position) override;
  std::int32_t GetSize() const override;
  void SetSize(std::int32_t size) override;

 private:
  tb::Handle block_;
  bool owns_ = false;
  std::int32_t position_ = 0;
};

}  // namespace fw
