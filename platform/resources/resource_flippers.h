// Byte-order filters per resource type. Payloads are stored big-endian; a
// type whose records the program reads in host order installs a flip
// function, which the resource manager applies to the block each time it is
// loaded. A type without one is taken unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/resources/res_types.h"

namespace tb {

// Which way a flip goes: from the file's order to the host's (on load) or
// back (before writing).
enum class FlipDirection : std::uint8_t { kToHost = 0, kToFile = 1 };

using ResourceFlipper =
    std::function<void(ResType type, std::span<std::uint8_t> data, FlipDirection direction)>;

// Installs (or, with an empty function, removes) the flip of one type.
void InstallResourceFlipper(ResType type, ResourceFlipper flipper);
void RemoveResourceFlipper(ResType type);
bool HasResourceFlipper(ResType type);
// Applies the type's flip, if any, to the bytes.
void FlipResourceData(ResType type, std::span<std::uint8_t> data, FlipDirection direction);

// The program's own hook: it hands over a list of types ended by a zero
// entry and one routine that is called with (direction, index of the type in
// the list, length, data) whenever a resource of a listed type is loaded. The
// routine's answer is ignored (it always deals with the resource).
using ResourceTypeHook = std::int32_t (*)(std::uint8_t direction, std::int16_t index,
                                          std::int32_t length, std::uint8_t* data);
void InstallResourceTypeHook(std::span<const ResType> types, ResourceTypeHook hook);

}  // namespace tb
