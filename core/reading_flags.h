// The two process-wide flags that describe the drawing file being read: it
// is of the older variant, or of the other byte order. The document's header
// check sets them and its reader clears them when it ends; every reader of a
// section that holds numbers of more than one byte asks the second.
#pragma once

#include <cstdint>

extern std::int16_t gReadingOlderVariant;
extern std::int16_t gReadingOtherByteOrder;

inline bool ReadingOlderVariant() { return gReadingOlderVariant != 0; }
inline bool ReadingOtherByteOrder() { return gReadingOtherByteOrder != 0; }
void SetReadingFlags(bool olderVariant, bool otherByteOrder);
void ClearReadingFlags();

// Sets the two flags for a scope and puts the previous values back when it
// is left, also by a failure.
class ReadingFlagsScope {
 public:
  ReadingFlagsScope(bool olderVariant, bool otherByteOrder)
      : older_(gReadingOlderVariant), other_(gReadingOtherByteOrder) {
    SetReadingFlags(olderVariant, otherByteOrder);
  }
  ~ReadingFlagsScope() {
    gReadingOlderVariant = older_;
    gReadingOtherByteOrder = other_;
  }
  ReadingFlagsScope(const ReadingFlagsScope&) = delete;
  ReadingFlagsScope& operator=(const ReadingFlagsScope&) = delete;

 private:
  std::int16_t older_;
  std::int16_t other_;
};
