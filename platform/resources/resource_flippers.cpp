/*
 * Keeps one flipper per resource type in a shared map, where FlipResourceData looks it up and
 * hands it the resource's bytes; data of a type without a flipper stays unchanged.
 */
#include "platform/resources/resource_flippers.h"

#include <map>
#include <utility>

namespace tb {

namespace {

// Built on first use, so a flipper installed during static initialisation finds a live map.
std::map<ResType, ResourceFlipper>& Flippers() {
  static std::map<ResType, ResourceFlipper> flippers;
  return flippers;
}

}  // namespace

void InstallResourceFlipper(ResType type, ResourceFlipper flipper) {
  if (flipper)
    Flippers()[type] = std::move(flipper);
  else
    Flippers().erase(type);
}

void RemoveResourceFlipper(ResType type) { Flippers().erase(type); }

bool HasResourceFlipper(ResType type) { return Flippers().count(type) != 0; }

void FlipResourceData(ResType type, std::span<std::uint8_t> data, FlipDirection direction) {
  auto it = Flippers().find(type);
  if (it != Flippers().end()) it->second(type, data, direction);
}

void InstallResourceTypeHook(std::span<const ResType> types, ResourceTypeHook hook) {
  if (!hook) return;
  // A zero type ends the list early: {A, B, 0, C} installs A with index 0 and B with index 1.
  for (std::size_t i = 0; i < types.size() && types[i] != 0 && i < 0x7FFF; ++i) {
    const auto index = static_cast<std::int16_t>(i);
    InstallResourceFlipper(
        types[i], [hook, index](ResType, std::span<std::uint8_t> data, FlipDirection direction) {
          hook(static_cast<std::uint8_t>(direction), index, static_cast<std::int32_t>(data.size()),
               data.data());
        });
  }
}

}  // namespace tb
