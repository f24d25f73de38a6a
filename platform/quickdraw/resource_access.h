// How the drawing layer reads its resources ('ppat', 'pltt', 'CURS', icons):
// through the resource manager, copying the (big-endian) bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tb {

// The bytes of the resource, or nullopt with ResError -192.
std::optional<std::vector<std::uint8_t>> LoadQDResource(std::uint32_t type, std::int16_t id);

// Big-endian readers for resource bytes; callers check lengths first.
inline std::int16_t BE16(const std::uint8_t* p) {
  return static_cast<std::int16_t>((p[0] << 8) | p[1]);
}
inline std::int32_t BE32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                   (std::uint32_t(p[2]) << 8) | p[3]);
}

}  // namespace tb
