// How often objects have left the registry, for caches of resolved ids.
#pragma once

#include <cstdint>

namespace tb {

// Grows each time an object is unregistered. An id resolves to the same
// object for as long as this count has not changed, so that a cache of
// resolved ids holds until then.
std::uint64_t UnregisterCount();

}  // namespace tb
