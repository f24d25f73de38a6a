// The opcodes of version 2 picture data.
#pragma once

#include <cstdint>

namespace tb::pict {

// These numbers are stored in picture data as 16-bit words, so a changed value would make existing
// pictures unreadable.
inline constexpr std::uint16_t kNOP = 0x0000;
inline constexpr std::uint16_t kClip = 0x0001;
inline constexpr std::uint16_t kBkPat = 0x0002;
inline constexpr std::uint16_t kTxFont = 0x0003;
inline constexpr std::uint16_t kTxFace = 0x0004;
inline constexpr std::uint16_t kTxMode = 0x0005;
inline constexpr std::uint16_t kSpExtra = 0x0006;
inline constexpr std::uint16_t kPnSize = 0x0007;
inline constexpr std::uint16_t kPnMode = 0x0008;
inline constexpr std::uint16_t kPnPat = 0x0009;
inline constexpr std::uint16_t kFillPat = 0x000A;
inline constexpr std::uint16_t kOvSize = 0x000B;
inline constexpr std::uint16_t kOrigin = 0x000C;
inline constexpr std::uint16_t kTxSize = 0x000D;
inline constexpr std::uint16_t kFgColor = 0x000E;
inline constexpr std::uint16_t kBkColor = 0x000F;
inline constexpr std::uint16_t kTxRatio = 0x0010;
inline constexpr std::uint16_t kVersion = 0x0011;
inline constexpr std::uint16_t kBkPixPat = 0x0012;
inline constexpr std::uint16_t kPnPixPat = 0x0013;
inline constexpr std::uint16_t kFillPixPat = 0x0014;
inline constexpr std::uint16_t kPnLocHFrac = 0x0015;
inline constexpr std::uint16_t kChExtra = 0x0016;
// Gaps in the numbering, such as 0x0017 to 0x0019 before this one, belong to the format and must
// not be closed up.
inline constexpr std::uint16_t kRGBFgCol = 0x001A;
inline constexpr std::uint16_t kRGBBkCol = 0x001B;
inline constexpr std::uint16_t kHiliteMode = 0x001C;
inline constexpr std::uint16_t kHiliteColor = 0x001D;
inline constexpr std::uint16_t kDefHilite = 0x001E;
inline constexpr std::uint16_t kOpColor = 0x001F;
inline constexpr std::uint16_t kLine = 0x0020;
inline constexpr std::uint16_t kLineFrom = 0x0021;
inline constexpr std::uint16_t kShortLine = 0x0022;
inline constexpr std::uint16_t kShortLineFrom = 0x0023;
inline constexpr std::uint16_t kLongText = 0x0028;
inline constexpr std::uint16_t kDHText = 0x0029;
inline constexpr std::uint16_t kDVText = 0x002A;
inline constexpr std::uint16_t kDHDVText = 0x002B;
inline constexpr std::uint16_t kFontName = 0x002C;
// With verb 1 this gives 0x0031, and 0x0039 for the "same" form. The shape families below are
// spaced 16 apart, which leaves room for both sets.
inline constexpr std::uint16_t kRectBase = 0x0030;  // + verb; + 8 for "same"
inline constexpr std::uint16_t kRRectBase = 0x0040;
inline constexpr std::uint16_t kOvalBase = 0x0050;
inline constexpr std::uint16_t kArcBase = 0x0060;
inline constexpr std::uint16_t kPolyBase = 0x0070;
inline constexpr std::uint16_t kRgnBase = 0x0080;
// In the bitmap opcodes the low bit means that a mask region follows the transfer mode.
// WriteBitsOpcode adds 1 for it and ReadBitsOpcode tests it.
inline constexpr std::uint16_t kBitsRect = 0x0090;
inline constexpr std::uint16_t kBitsRgn = 0x0091;
// ReadBitsOpcode treats any opcode from this value up as able to hold packed rows, so the order of
// these numbers matters. Rows under 8 bytes are still stored unpacked.
inline constexpr std::uint16_t kPackBitsRect = 0x0098;
inline constexpr std::uint16_t kPackBitsRgn = 0x0099;
// The direct forms carry a 4-byte base address before the row bytes, have no colour table, and are
// accepted only with 16 or 32-bit pixels.
inline constexpr std::uint16_t kDirectBitsRect = 0x009A;
inline constexpr std::uint16_t kDirectBitsRgn = 0x009B;
inline constexpr std::uint16_t kShortComment = 0x00A0;
inline constexpr std::uint16_t kLongComment = 0x00A1;
inline constexpr std::uint16_t kOpEndPic = 0x00FF;
inline constexpr std::uint16_t kHeaderOp = 0x0C00;
// Not an opcode but the word that follows kVersion in a version 2 picture.
inline constexpr std::uint16_t kVersion2 = 0x02FF;

}  // namespace tb::pict
