// Texts kept in resources: items of a string list ('STR#': i16 count, then
// length-prefixed texts) and single strings ('STR ': one length-prefixed
// text). The texts are Mac Roman.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"
#include "platform/resources/res_types.h"
#include "platform/text/pstring.h"

namespace tb {

inline constexpr ResType kStrListType = MakeResType("STR#");
inline constexpr ResType kStringType = MakeResType("STR ");

// Item `index` (from 1) of string list `listId`, searched in the chain. The
// text is empty when the list is missing (ResError -192) or has no such
// item; a list whose count or texts run past its block gives only the items
// that lie inside it.
void GetIndString(Str255& text, std::int16_t listId, std::int16_t index);

// The 'STR ' resource `id` (a resource handle holding one length-prefixed
// text), or null with ResError -192.
StringHandle GetString(std::int16_t id);

// The number of items of a string list as stored; 0 when it is missing.
std::int16_t CountIndStrings(std::int16_t listId);

}  // namespace tb
