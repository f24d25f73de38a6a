/*
 * Reads and writes numbers and strings in byte buffers. Reads go through Need before touching the
 * buffer and move the position only afterwards, so a failed read leaves it where it was. The
 * number reads share Number, which builds the value byte by byte in the current order; the writer
 * appends bytes the same way and can patch those already written.
 */
#include "platform/text/byte_reader.h"

#include <string>

namespace tb {

void ByteReader::Need(std::size_t n) const {
  if (!Has(n)) {
    Failure(code_, 0,
            "read of " + std::to_string(n) + " bytes at " + std::to_string(pos_) +
                " runs past the end (" + std::to_string(bytes_.size()) + " bytes)");
  }
}

void ByteReader::Seek(std::size_t position) {
  if (position > bytes_.size()) {
    Failure(code_, 0, "position " + std::to_string(position) + " lies past the end");
  }
  pos_ = position;
}

void ByteReader::Skip(std::size_t n) {
  Need(n);
  pos_ += n;
}

void ByteReader::AlignEven() {
  if (pos_ % 2) Skip(1);
}

std::uint64_t ByteReader::Number(std::size_t n) {
  Need(n);
  std::uint64_t v = 0;
  if (order_ == std::endian::big) {
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | bytes_[pos_ + i];
  } else {
    // Starts from the last byte, the highest one: bytes 0x34 0x12 give 0x1234.
    for (std::size_t i = n; i-- > 0;) v = (v << 8) | bytes_[pos_ + i];
  }
  pos_ += n;
  return v;
}

std::uint8_t ByteReader::U8() { return static_cast<std::uint8_t>(Number(1)); }
std::uint16_t ByteReader::U16() { return static_cast<std::uint16_t>(Number(2)); }
std::uint32_t ByteReader::U32() { return static_cast<std::uint32_t>(Number(4)); }
std::uint64_t ByteReader::U64() { return Number(8); }

std::uint32_t ByteReader::FourCC() {
  std::endian saved = order_;
  order_ = std::endian::big;
  std::uint32_t v = U32();
  order_ = saved;
  return v;
}

std::span<const std::uint8_t> ByteReader::Bytes(std::size_t n) {
  Need(n);
  // A view into the reader's buffer, not a copy, so it is valid only as long as that buffer.
  auto s = bytes_.subspan(pos_, n);
  pos_ += n;
  return s;
}

std::string_view ByteReader::PString() {
  Need(1);
  std::size_t n = bytes_[pos_];
  // Checked before the position moves, so a text cut short does not use up its length byte.
  Need(1 + n);
  std::string_view s(reinterpret_cast<const char*>(bytes_.data() + pos_ + 1), n);
  pos_ += 1 + n;
  return s;
}

void ByteWriter::Number(std::uint64_t v, std::size_t n, std::endian order) {
  for (std::size_t i = 0; i < n; ++i) {
    // For four bytes the shifts run 24, 16, 8, 0 in big-endian order and 0, 8, 16, 24 otherwise.
    std::size_t shift = order == std::endian::big ? 8 * (n - 1 - i) : 8 * i;
    out_.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}

void ByteWriter::PString(std::string_view text) {
  if (text.size() > 255) Failure(kParamErr, 0, "text longer than 255 bytes");
  out_.push_back(static_cast<std::uint8_t>(text.size()));
  out_.insert(out_.end(), text.begin(), text.end());
}

void ByteWriter::Patch(std::size_t at, std::uint64_t v, std::size_t n) {
  // Subtracting after the first test avoids the overflow that at + n could have.
  if (at > out_.size() || out_.size() - at < n) Failure(kParamErr, 0, "patch outside the buffer");
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t shift = order_ == std::endian::big ? 8 * (n - 1 - i) : 8 * i;
    out_[at + i] = static_cast<std::uint8_t>(v >> shift);
  }
}

void ByteWriter::PatchU16(std::size_t at, std::uint16_t v) { Patch(at, v, 2); }
void ByteWriter::PatchU32(std::size_t at, std::uint32_t v) { Patch(at, v, 4); }

}  // namespace tb
