// Field transfers of the stored records of the element stores and universes
// through the stream stack: numbers are written in the machine's (little-
// endian) order and reversed after reading when the drawing being read is
// of the other byte order. Counts read from a record are checked against the
// bytes the context has left before anything is made from them.
#pragma once

#include <cstdint>
#include <string_view>

namespace record_io {

void WriteBytes(std::int16_t file, const void* data, std::int32_t count);
void WriteI16(std::int16_t file, std::int16_t value);
void WriteU32(std::int16_t file, std::uint32_t value);
void WriteI32(std::int16_t file, std::int32_t value);
void WriteByte(std::int16_t file, std::uint8_t value);

// Reads raw bytes; failure 1 naming the record when fewer are left.
void ReadBytes(std::int16_t file, void* data, std::int32_t count, std::string_view record);
std::int16_t ReadI16(std::int16_t file, std::string_view record);
std::int32_t ReadI32(std::int16_t file, std::string_view record);
std::uint32_t ReadU32(std::int16_t file, std::string_view record);
std::uint8_t ReadByte(std::int16_t file, std::string_view record);
void Skip(std::int16_t file, std::int32_t count, std::string_view record);

// Bytes the current read context has left; a context without a length
// (reading straight from a file) answers the largest value.
std::int32_t BytesLeft();
// Raises failure 1 naming the record unless `count` entries of `entrySize`
// bytes are left (a negative count is damaged too).
void CheckCount(std::int32_t count, std::int32_t entrySize, std::string_view record);
[[noreturn]] void Damaged(std::string_view record, std::string_view what);

// True while the drawing being read is of the other byte order.
bool Foreign();
void Swap16(void* p);
void Swap32(void* p);
void Swap64(void* p);

}  // namespace record_io
