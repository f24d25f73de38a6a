// The pixels each face adds to every character's advance: outline 1, shadow
// 2, condense -1, extend 1 (bold's pixel comes with the synthesized glyph;
// a real bold face has its own widths).
#pragma once

#include <cstdint>

#include "platform/fonts/font_manager.h"

namespace tb {

std::int32_t StyleExtraWidth(Style face);

}  // namespace tb
