// The last results of the memory manager and the resource manager. They live
// at the bottom of the platform so that the failure raisers can read them
// without depending on the managers themselves.
#pragma once

#include <cstdint>

namespace tb {

// The result of the memory manager's most recent call (0 = success).
std::int16_t MemError();
void SetMemError(std::int16_t code);

// The result of the resource manager's most recent call (0 = success).
std::int16_t ResError();
void SetResError(std::int16_t code);

}  // namespace tb
