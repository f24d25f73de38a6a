/*
 * Converts handles to and from 8 bytes, most significant first, and sorts group codes into value
 * kinds by range.
 */
#include "platform/cadkit/cad_types.h"

namespace cad {

HandleBytes HandleToBytes(Handle h) {
  HandleBytes b{};
  // Filled from the end, lowest byte first: 0x1A2 gives six zero bytes, then 01, A2.
  for (int i = 7; i >= 0; --i) {
    b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h & 0xFF);
    h >>= 8;
  }
  return b;
}

Handle BytesToHandle(const HandleBytes& bytes) {
  Handle h = 0;
  for (std::uint8_t b : bytes) h = (h << 8) | b;
  return h;
}

GroupKind KindOfGroup(int code) {
  auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
  // Code 1005 is a handle kept as text, so it counts as a string here, unlike 5 or 105.
  if (in(0, 4) || in(6, 9) || code == 100 || code == 102 || code == 999 || in(300, 309) ||
      in(410, 419) || in(430, 439) || in(470, 479) || in(1000, 1003) || code == 1005 || code == 999)
    return GroupKind::kString;
  if (code == 5 || code == 105 || in(320, 369) || in(390, 399) || in(480, 481))
    return GroupKind::kHandle;
  if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
    return GroupKind::kReal;
  if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070))
    return GroupKind::kInt16;
  if (in(90, 99) || in(420, 429) || in(440, 449) || code == 1071) return GroupKind::kInt32;
  if (in(160, 169) || in(450, 459)) return GroupKind::kInt64;
  if (in(290, 299)) return GroupKind::kBool;
  if (in(310, 319) || code == 1004) return GroupKind::kBinary;
  // Codes outside the ranges, such as 150, are taken as strings.
  return GroupKind::kString;
}

}  // namespace cad
