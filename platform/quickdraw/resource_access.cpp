/*
 * Copies a resource's bytes out of its handle into a vector the caller owns.
 */
#include "platform/quickdraw/resource_access.h"

#include "platform/failures/error_codes.h"
#include "platform/failures/last_errors.h"
#include "platform/resources/resource_manager.h"

namespace tb {

std::optional<std::vector<std::uint8_t>> LoadQDResource(std::uint32_t type, std::int16_t id) {
  Handle h = GetResource(type, id);
  auto bytes = Bytes(h);
  // A zero-length resource is reported exactly like a missing one.
  if (!h || bytes.empty()) {
    SetResError(kResNotFound);
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace tb
