// Open files: reference numbers, reading and writing with counts passed by
// reference, the mark (the position of the next transfer) and the length.
#pragma once

#include <cstdint>

#include "platform/files/file_spec.h"

namespace tb {

// Permissions.
inline constexpr std::int8_t fsCurPerm = 0;  // read and write when allowed, else read
inline constexpr std::int8_t fsRdPerm = 1;
inline constexpr std::int8_t fsWrPerm = 2;
inline constexpr std::int8_t fsRdWrPerm = 3;
inline constexpr std::int8_t fsRdWrShPerm = 4;  // read and write, shared with other writers

// Position modes.
inline constexpr std::int16_t fsAtMark = 0;
inline constexpr std::int16_t fsFromStart = 1;
inline constexpr std::int16_t fsFromLEOF = 2;
inline constexpr std::int16_t fsFromMark = 3;

// Opens the data of an existing file. -43 when it is missing or is a folder,
// -49 when it is already open for writing and write access is asked, -54 / -61
// when the system refuses reading / writing.
OSErr FSpOpenDF(const FSSpec& spec, std::int8_t permission, std::int16_t* refNum);
// Files here have no resource fork: always -43.
OSErr FSpOpenRF(const FSSpec& spec, std::int8_t permission, std::int16_t* refNum);

// Reads *count bytes at the mark. A read that meets the end of the file sets
// *count to the bytes read and answers -39.
OSErr FSRead(std::int16_t refNum, std::int32_t* count, void* buffer);
// Writes *count bytes at the mark. When not all could be written, *count is
// the bytes written and the answer is the error (-34 disk full, -61 not open
// for writing, -36 other); a short write never answers 0.
OSErr FSWrite(std::int16_t refNum, std::int32_t* count, const void* buffer);

// Moves the mark. Before the start gives -40; past the end, the mark is put at
// the end and the answer is -39.
OSErr SetFPos(std::int16_t refNum, std::int16_t posMode, std::int32_t posOff);
OSErr GetFPos(std::int16_t refNum, std::int32_t* filePos);
OSErr GetEOF(std::int16_t refNum, std::int32_t* logEOF);
// Sets the length; the mark moves back to the end when it lies beyond it.
OSErr SetEOF(std::int16_t refNum, std::int32_t logEOF);
OSErr FSClose(std::int16_t refNum);

// True when any open reference names the file at `path` (the same file, by
// identity); with `forWriting`, only references that may write count.
bool IsFileOpen(const std::filesystem::path& path, bool forWriting);

// The number of open references (for leak checks in tests).
int OpenFileCount();

}  // namespace tb
