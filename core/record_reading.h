// Reading stored records through the stream stack with the damage named:
// a record that runs past the data raises failure 1 with a message naming
// it, before anything is read.
#pragma once

#include <cstdint>
#include <string_view>

// The bytes a buffered context has left to read; -1 when the context reads
// straight from a file and cannot tell.
std::int32_t StreamBytesLeft();

// Raises failure 1: "damaged <record>: <what>".
[[noreturn]] void RaiseDamagedRecord(std::string_view record, std::string_view what);

// Reads `count` bytes of the named record. A negative count, or one larger
// than what a buffered context has left, raises failure 1 naming the record.
void StreamReadRecordBytes(std::int16_t file, std::int32_t count, void* destination,
                           std::string_view record);

// Skips `count` bytes of the named record, checked the same way, without
// allocating room for them.
void StreamSkipRecordBytes(std::int16_t file, std::int32_t count, std::string_view record);
