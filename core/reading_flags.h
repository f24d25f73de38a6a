// The two process-wide flags that describe the drawing being read. The
// document's header check sets them; every reader of a stored section
// consults them until reading ends, when the document reader clears both.
#pragma once

#include <cstdint>

// 1 while a drawing of the other byte order is read: every multi-byte value
// is reversed after reading.
inline std::int16_t ForeignByteOrderFlag = 0;
// 1 while a drawing of the older variant is read.
inline std::int16_t OldFormatFlag = 0;

inline bool ReadingOtherByteOrder() { return ForeignByteOrderFlag != 0; }
inline bool ReadingOlderVariant() { return OldFormatFlag != 0; }
inline void ClearReadingFlags() {
  ForeignByteOrderFlag = 0;
  OldFormatFlag = 0;
}

// Sets both flags for a scope and clears them when it is left, failure
// included.
class ReadingFlagsScope {
 public:
  ReadingFlagsScope(std::int16_t foreignByteOrder, std::int16_t oldFormat) {
    ForeignByteOrderFlag = foreignByteOrder;
    OldFormatFlag = oldFormat;
  }
  ~ReadingFlagsScope() { ClearReadingFlags(); }
  ReadingFlagsScope(const ReadingFlagsScope&) = delete;
  ReadingFlagsScope& operator=(const ReadingFlagsScope&) = delete;
};
