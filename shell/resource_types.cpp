/*
 * Converts the program's own resource types between the file's byte order and the host's, in place
 * and without changing their length. The resource layer is given a table of types and one hook,
 * and calls the hook with an index into that table. The hook tries the fixed layouts here first,
 * then passes three list types to FlipResourceLists, and reports whatever remains on the debug
 * output. Swapping is its own inverse, so the fixed layouts need no regard for direction.
 */
#include "shell/resource_types.h"

#include <string>
#include <utility>

#include "core/byte_flips.h"
#include "platform/resources/resource_flippers.h"

namespace {

// Takes exactly four characters and the closing zero, so a literal of another length does not
// compile. "aedt" gives 0x61656474. Being constexpr, the result can serve as a case label.
constexpr tb::ResType Code(const char (&s)[5]) {
  return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[3]));
}

void Swap16(std::uint8_t* p) { std::swap(p[0], p[1]); }
void Swap32(std::uint8_t* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

// An odd last byte stays as it is: of 5 bytes, two pairs are swapped.
void SwapEvery16(std::span<std::uint8_t> data) {
  for (std::size_t i = 0; i + 2 <= data.size(); i += 2) Swap16(&data[i]);
}
// Bytes after the last complete group of four stay as they are: of 10 bytes, the first 8 are
// swapped.
void SwapEvery32(std::span<std::uint8_t> data) {
  for (std::size_t i = 0; i + 4 <= data.size(); i += 4) Swap32(&data[i]);
}

// The report of a type that is not converted: its four characters as a
// length-prefixed text on the debug output.
void ReportType(tb::ResType type) {
  std::string text(1, '\4');
  text += tb::ResTypeChars(type);
  DebugMessageHook(text);
}

}  // namespace

// The closing 0 is an end mark and not a type: valid indexes run from 0 to 29, and
// HandleResourceType leaves the last element out of its range check.
const std::array<tb::ResType, 31> kProgramResourceTypes = {Code("VREL"),
                                                           Code("MGCD"),
                                                           Code("SiCo"),
                                                           Code("TMPL"),
                                                           Code("Qubr"),
                                                           Code("dtMN"),
                                                           Code("CMNU"),
                                                           Code("dtMT"),
                                                           Code("icl4"),
                                                           Code("ics#"),
                                                           Code("ics4"),
                                                           Code("ics8"),
                                                           Code("BHVR"),
                                                           Code("HLS#"),
                                                           Code("MaHa"),
                                                           Code("actb"),
                                                           Code("View"),
                                                           Code("TxSt"),
                                                           Code("ALIB"),
                                                           Code("mhlr"),
                                                           Code("thng"),
                                                           Code("play"),
                                                           Code("????"),
                                                           Code("Zc68"),
                                                           Code("scpt"),
                                                           Code("mem!"),
                                                           Code("errs"),
                                                           Code("CLSS"),
                                                           Code("aedt"),
                                                           Code("hmnu"),
                                                           0};

// Works in both directions, because the walk is steered only by single-byte lengths, which
// swapping never alters.
void FlipCommandMenu(std::span<std::uint8_t> data) {
  constexpr std::size_t kHeader = 14;  // id, width, height, procedure, enable flags
  if (data.size() < kHeader) return;
  Swap16(&data[0]);
  Swap16(&data[2]);
  Swap16(&data[4]);
  Swap32(&data[6]);
  Swap32(&data[10]);
  if (data.size() <= kHeader) return;
  // The title is a length byte and its text: with "File" the first item starts at 14 + 1 + 4 = 19.
  std::size_t pos = kHeader + 1 + data[kHeader];  // past the title
  // Items: text, icon, key, mark, style, a fill byte to an even offset, and
  // the 32-bit command number. Every step checks that the bytes are there.
  while (pos < data.size() && data[pos] != 0) {
    // The 4 covers icon, key, mark and style. An item "Open" at 19 ends at 28, so its command is
    // at 28 and the next item at 32; the same text at 32 ends at 41, and the fill byte moves the
    // command to 42.
    pos += 1 + data[pos] + 4;
    if (pos % 2 != 0) ++pos;
    if (pos + 4 > data.size()) return;
    Swap32(&data[pos]);
    pos += 4;
  }
}

// Answers whether the type is dealt with here, not whether bytes changed; false sends the caller
// on to the list types and the report.
bool FlipProgramResource(std::uint8_t, tb::ResType type, std::span<std::uint8_t> data) {
  switch (type) {
    case Code("CMNU"):
      FlipCommandMenu(data);
      return true;
    case Code("View"):
      // Left unchanged on purpose of the answer: true keeps the type from being reported as
      // unconverted.
      return true;
    case Code("TxSt"):
      // Only the four words at offsets 2 to 9 are swapped; a shorter resource is left whole.
      if (data.size() >= 10) {
        Swap16(&data[2]);
        Swap16(&data[4]);
        Swap16(&data[6]);
        Swap16(&data[8]);
      }
      return true;
    case Code("mem!"):
      // A wrong size is reported but still converted. The leading 0x10 is the length of the 16
      // characters, and stands in a literal of its own because the "A" after it would otherwise be
      // read as another hex digit.
      if (data.size() != 20)
        DebugMessageHook(
            "\x10"
            "Assertion Failed");
      // A shorter one gets its complete values swapped, a longer one its
      // first five.
      SwapEvery32(data.first(std::min<std::size_t>(data.size(), 20)));
      return true;
    case Code("errs"):
      SwapEvery16(data);
      return true;
    case Code("aedt"):
      // The groups of four count from the first byte, the 2-byte count included, so they do not
      // line up with the entries; AppleEventCommand swaps a copy back before reading it.
      SwapEvery32(data);
      return true;
    default:
      return false;
  }
}

std::int32_t HandleResourceType(std::uint8_t direction, std::int16_t index, std::int32_t length,
                                std::uint8_t* data) {
  // Null data is accepted only with length 0. A refused call touches nothing and answers 1, as
  // every other path does.
  if (index < 0 || index >= static_cast<std::int16_t>(kProgramResourceTypes.size() - 1) ||
      length < 0 || (length > 0 && data == nullptr)) {
    return 1;
  }
  const tb::ResType type = kProgramResourceTypes[static_cast<std::size_t>(index)];
  std::span<std::uint8_t> bytes(data, static_cast<std::size_t>(length));
  if (FlipProgramResource(direction, type, bytes)) return 1;
  if (type == Code("dtMN") || type == Code("dtMT") || type == Code("HLS#")) {
    FlipResourceLists(direction == 0 ? tb::FlipDirection::kToHost : tb::FlipDirection::kToFile,
                      type, bytes);
    return 1;
  }
  ReportType(type);
  return 1;
}

ResourceTypeHookProc ResourceTypeHookAddress() { return &HandleResourceType; }

// The hook sees only an index, so it has to be installed with the very array it looks the type up
// in.
void InstallProgramResourceTypes() {
  tb::InstallResourceTypeHook(kProgramResourceTypes, ResourceTypeHookAddress());
}
