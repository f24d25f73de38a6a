// The attribute fields of the common element header that the attribute
// tables and the apply-attributes command read and change: the pen record,
// the fill value and the pen and fill colours. Every element kind's tool
// keeps its attributes in these fields of the header; the kinds' own
// attribute operations (members, further fields) build on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/pen_record.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

inline constexpr std::size_t kElementPenRecordOffset = 86;
inline constexpr std::size_t kElementFillValueOffset = 96;
inline constexpr std::size_t kElementPenColourOffset = 98;
inline constexpr std::size_t kElementFillColourOffset = 104;
inline constexpr std::size_t kElementAttributeHeaderSize = 110;

// The attribute fields of an element block; a block shorter than the header
// gives zeros and takes no change.
struct ElementAttributes {
  PenRecord pen{};
  std::int16_t fillValue = 0;
  tb::RGBColor penColour{};
  tb::RGBColor fillColour{};
};
ElementAttributes ReadElementAttributes(tb::Handle element);
void WriteElementAttributes(tb::Handle element, const ElementAttributes& attributes);

// The header forms of the kind operations (see TAttributeSpace).
bool HeaderRemapAttributeIndex(tb::Handle element, std::int32_t code, std::int16_t index,
                               const void* entry, std::int16_t newValue);
void HeaderLowerAttributeIndices(tb::Handle element, std::int32_t code, std::int16_t above,
                                 std::int16_t upTo, std::int16_t count);
