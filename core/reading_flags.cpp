/*
 * Stores two booleans as 0 or 1 in process-wide words; clearing goes through the same setter.
 */
#include "core/reading_flags.h"

std::int16_t gReadingOlderVariant = 0;
std::int16_t gReadingOtherByteOrder = 0;

void SetReadingFlags(bool olderVariant, bool otherByteOrder) {
  gReadingOlderVariant = olderVariant ? 1 : 0;
  gReadingOtherByteOrder = otherByteOrder ? 1 : 0;
}

void ClearReadingFlags() { SetReadingFlags(false, false); }
