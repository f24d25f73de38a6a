/*
 * Appends big-endian values to one growing buffer, with a stack of open objects so that each End
 * completes the innermost Begin.
 */
#include "exchange/threedmf/threedmf_writer.h"

#include <bit>

#include "exchange/threedmf/threedmf_file.h"

Q3BinaryWriter::Q3BinaryWriter(bool header) {
  if (!header) return;
  out_.reserve(1 << 16);
  // The header: '3DMF', size 16, version 1.6, normal mode, no table.
  U32(q3t::kHeader);
  U32(16);
  U32(0x00010006);
  U32(0);
  U32(0);
  U32(0);
}

void Q3BinaryWriter::Begin(std::uint32_t type) {
  U32(type);
  // Keeps an offset, not a pointer, because the buffer may move as it grows before End fills this
  // slot.
  open_.push_back(out_.size());
  U32(0);
}

// Needs an open object, since back() on an empty stack is undefined. Five data bytes gain three
// zeros and give size 8, which leaves out the type and the size field itself.
void Q3BinaryWriter::End() {
  const std::size_t at = open_.back();
  open_.pop_back();
  while ((out_.size() - at - 4) % 4 != 0) out_.push_back(0);
  const std::uint32_t size = std::uint32_t(out_.size() - at - 4);
  out_[at] = std::uint8_t(size >> 24);
  out_[at + 1] = std::uint8_t(size >> 16);
  out_[at + 2] = std::uint8_t(size >> 8);
  out_[at + 3] = std::uint8_t(size);
}

void Q3BinaryWriter::U32(std::uint32_t v) {
  const std::size_t at = out_.size();
  out_.resize(at + 4);
  std::uint8_t* b = out_.data() + at;
  b[0] = std::uint8_t(v >> 24);
  b[1] = std::uint8_t(v >> 16);
  b[2] = std::uint8_t(v >> 8);
  b[3] = std::uint8_t(v);
}

void Q3BinaryWriter::F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }

void Q3BinaryWriter::Index(std::uint32_t count, std::uint32_t v) {
  const std::uint32_t n = Q3Fields::IndexBytes(count);
  // Highest byte first: with n = 2, 0x0123 goes out as 01, 23.
  for (std::uint32_t i = n; i-- > 0;) out_.push_back(std::uint8_t(v >> (8 * i)));
}

void Q3BinaryWriter::Bytes(std::span<const std::uint8_t> bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

const std::vector<std::uint8_t>& Q3BinaryWriter::Finish() {
  while (!open_.empty()) End();
  return out_;
}
