#include "platform/resources/resource_strings.h"

#include <span>

#include "platform/resources/resource_manager.h"
#include "platform/text/byte_order.h"

namespace tb {

void GetIndString(Str255& text, std::int16_t listId, std::int16_t index) {
  text = Str255();
  Handle list = GetResource(kStrListType, listId);
  if (!list) return;
  std::span<const std::uint8_t> bytes = Bytes(list);
  if (bytes.size() < 2 || index < 1) return;
  const std::int16_t count = static_cast<std::int16_t>(BigEndian16(bytes.data()));
  if (index > count) return;
  std::size_t pos = 2;
  for (std::int16_t i = 1; pos < bytes.size(); ++i) {
    const std::size_t length = bytes[pos];
    if (i == index) {
      text.Assign(PStringView(bytes.data() + pos, bytes.size() - pos));
      return;
    }
    pos += 1 + length;
  }
}

StringHandle GetString(std::int16_t id) { return GetResource(kStringType, id); }

std::int16_t CountIndStrings(std::int16_t listId) {
  Handle list = GetResource(kStrListType, listId);
  std::span<const std::uint8_t> bytes = Bytes(list);
  if (bytes.size() < 2) return 0;
  return static_cast<std::int16_t>(BigEndian16(bytes.data()));
}

}  // namespace tb
