// Pixel images inside picture data: the bit-copy opcodes written by the
// recorder and read back by the player, and the regions they may carry.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/quickdraw/pict_bytes.h"
#include "platform/quickdraw/qd_types.h"

namespace tb {

// Writes a region's bytes big-endian (size word, box, scan lines).
void WriteRegionBE(RgnHandle rgn, PictWriter& w);
// Reads a region and makes a new region block (host order); raises
// PictDamage when its size or data are impossible.
RgnHandle ReadRegionBE(PictReader& r);

// Writes one bit-copy opcode with its data: a one-bit source as a bitmap
// (BitsRect, or PackBitsRect when rows are 8 bytes or more), anything else as
// 32-bit direct pixels packed per component (DirectBitsRect); the Rgn form
// when a mask region is given. Nothing is written for an empty source rect.
void WriteBitsOpcode(PictWriter& w, BitsRef src, const Rect& srcRect, const Rect& dstRect,
                     std::int16_t mode, RgnHandle maskRgn);

// A decoded bit copy, ready for the bits bottleneck. Owns what it holds.
class PictImage {
 public:
  PictImage() = default;
  ~PictImage();
  PictImage(const PictImage&) = delete;
  PictImage& operator=(const PictImage&) = delete;

  bool isBitMap = false;
  BitMap bitMap{};
  std::vector<std::uint8_t> bits;
  PixMapHandle pixMap;
  Rect srcRect{};
  Rect dstRect{};
  std::int16_t mode = srcCopy;
  RgnHandle maskRgn;
  // The pixels were passed over (not wanted): there is nothing to draw.
  bool skipped = false;

  BitsRef Source() const {
    if (isBitMap) return BitsRef(&bitMap);
    return BitsRef(DerefAs<PixMap>(pixMap));
  }
};

// Rows [top, bottom) of an image, in the coordinates of its bounds.
struct WantedRows {
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};

// Decides from an image's rectangles, read before its pixels, which of its
// rows drawing it will read.
using BitsWanted = std::function<WantedRows(const Rect& srcRect, const Rect& dstRect)>;

// Reads the data of opcode 0x90, 0x91, 0x98, 0x99, 0x9A or 0x9B (the opcode
// itself already read). Raises PictDamage on impossible sizes or short data.
// Rows outside what `wanted` answers are passed over without unpacking
// (their lengths still checked): the image holds only the wanted rows, its
// bounds narrowed to them and its rectangles as read. When no row is wanted
// the image is marked skipped.
void ReadBitsOpcode(PictReader& r, std::uint16_t opcode, PictImage& out,
                    const BitsWanted& wanted = {});

// Writes the data of a pixel pattern opcode (0x12-0x14, the opcode itself
// not included): the type and one-bit form, then for a full-colour pattern
// its pixels as an 8-bit indexed pixel map with its colour table, for an RGB
// pattern the colour it was made from. fg/bk colour the one-bit form.
void WritePixPatData(PictWriter& w, PixPatHandle pp, const RGBColor& fg, const RGBColor& bk);

// Reads the data of a pixel pattern opcode: its type and one-bit pattern,
// for an RGB pattern its colour, and for a full-colour pattern of an indexed
// depth a new pixel pattern holding its pixels (the caller disposes of it;
// other depths are drawn by their one-bit form).
struct PictPattern {
  std::int16_t patType = 0;
  Pattern pat1{};
  RGBColor rgb{};
  PixPatHandle pixPat;
};
PictPattern ReadPixPatData(PictReader& r);

}  // namespace tb
