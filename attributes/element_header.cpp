/*
 * Reads and rewrites the attribute fields at fixed byte offsets in an element's block, and builds
 * two operations on table numbers from that: test or replace one number, and move a range of
 * numbers down. Both copy the fields into an ElementAttributes, work on the copy and write it back
 * whole. The base TAttributeSpace methods forward to them, so a space that overrides neither
 * treats an element as a plain header.
 */
#include "attributes/element_header.h"

#include <cstring>

#include "attributes/attribute_space.h"

namespace {

// A block that is too short is refused here before its bytes are touched, since the last field
// ends at byte 110.
bool HasHeader(tb::Handle element) {
  return tb::GetHandleSize(element) >= static_cast<tb::Size>(kElementAttributeHeaderSize);
}

// Colours are matched by value, all three components exactly; the entry is copied out as bytes, so
// it needs no alignment.
bool SameColour(const tb::RGBColor& a, const void* entry) {
  if (!entry) return false;
  tb::RGBColor b;
  std::memcpy(&b, entry, sizeof b);
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Replaces `field` when it equals `index`; answers whether it did match.
bool MatchAndReplace(std::int16_t& field, std::int16_t index, std::int16_t newValue) {
  if (field != index) return false;
  // A new value of 0 makes this a pure test: the match is reported and the field stays.
  if (newValue != 0) field = newValue;
  return true;
}

// Example: with above 12, upTo 20 and count 2, a field of 15 becomes 13, while 12 and 21 stay.
void Lower(std::int16_t& field, std::int16_t above, std::int16_t upTo, std::int16_t count) {
  if (field > above && field <= upTo) field = static_cast<std::int16_t>(field - count);
}

}  // namespace

ElementAttributes ReadElementAttributes(tb::Handle element) {
  ElementAttributes a;
  if (!HasHeader(element)) return a;
  const std::uint8_t* p = tb::Deref(element);
  std::memcpy(&a.pen, p + kElementPenRecordOffset, sizeof a.pen);
  std::memcpy(&a.fillValue, p + kElementFillValueOffset, 2);
  std::memcpy(&a.penColour, p + kElementPenColourOffset, 6);
  std::memcpy(&a.fillColour, p + kElementFillColourOffset, 6);
  return a;
}

void WriteElementAttributes(tb::Handle element, const ElementAttributes& a) {
  if (!HasHeader(element)) return;
  std::uint8_t* p = tb::Deref(element);
  std::memcpy(p + kElementPenRecordOffset, &a.pen, sizeof a.pen);
  std::memcpy(p + kElementFillValueOffset, &a.fillValue, 2);
  std::memcpy(p + kElementPenColourOffset, &a.penColour, 6);
  std::memcpy(p + kElementFillColourOffset, &a.fillColour, 6);
}

bool HeaderRemapAttributeIndex(tb::Handle element, std::int32_t code, std::int16_t index,
                               const void* entry, std::int16_t newValue) {
  if (!HasHeader(element)) return false;
  ElementAttributes a = ReadElementAttributes(element);
  bool match = false;
  switch (code) {
    case 2:
      // For colours only the match is answered; index and newValue are not used, and nothing is
      // written.
      return SameColour(a.penColour, entry);
    case 6:
      return SameColour(a.fillColour, entry);
    case 3:
      match = MatchAndReplace(a.pen.lineWeight, index, newValue);
      break;
    case 4:
      match = MatchAndReplace(a.pen.lineType, index, newValue);
      break;
    case 5: {
      // Both heads are handled before the results are joined; a direct || would skip the end head
      // whenever the start head matched.
      const bool start = MatchAndReplace(a.pen.startHead, index, newValue);
      const bool end = MatchAndReplace(a.pen.endHead, index, newValue);
      match = start || end;
      break;
    }
    case 7:
      match = MatchAndReplace(a.fillValue, index, newValue);
      break;
    default:
      return false;
  }
  if (match && newValue != 0) WriteElementAttributes(element, a);
  return match;
}

void HeaderLowerAttributeIndices(tb::Handle element, std::int32_t code, std::int16_t above,
                                 std::int16_t upTo, std::int16_t count) {
  if (!HasHeader(element)) return;
  ElementAttributes a = ReadElementAttributes(element);
  switch (code) {
    case 3:
      Lower(a.pen.lineWeight, above, upTo, count);
      break;
    case 4:
      Lower(a.pen.lineType, above, upTo, count);
      break;
    case 5:
      Lower(a.pen.startHead, above, upTo, count);
      Lower(a.pen.endHead, above, upTo, count);
      break;
    case 7:
      Lower(a.fillValue, above, upTo, count);
      break;
    default:
      return;
  }
  WriteElementAttributes(element, a);
}

bool TAttributeSpace::RemapAttributeIndex(tb::Handle element, std::int32_t code, std::int16_t index,
                                          const void* entry, std::int16_t newValue) {
  return HeaderRemapAttributeIndex(element, code, index, entry, newValue);
}

void TAttributeSpace::LowerAttributeIndices(tb::Handle element, std::int32_t code,
                                            std::int16_t above, std::int16_t upTo,
                                            std::int16_t count) {
  HeaderLowerAttributeIndices(element, code, above, upTo, count);
}
