/*
 * Refuses to compile for a big-endian host; InitializePlatform itself does nothing.
 */
#include "platform/platform.h"

#include <bit>

namespace tb {

static_assert(std::endian::native == std::endian::little,
              "Orbidraft's records are laid out for a little-endian host");

void InitializePlatform() {}

}  // namespace tb
