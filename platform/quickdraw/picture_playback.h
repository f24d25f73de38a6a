// Playing pictures: the opcodes of version 1 and version 2 picture data drawn
// through the current port's bottleneck procedures, mapped from the picture's
// frame into any rectangle.
//
// Picture data comes from files and clipboards: every length, region size
// and pixel-map size is checked before it is used. A damaged picture stops at
// the damaged opcode; what was drawn before it stays, and the damage is
// reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/quickdraw/qd_types.h"

namespace tb {

struct PictPlayResult {
  std::int16_t err = 0;          // 0, -50 for damaged data, -108 out of memory
  std::size_t offset = 0;        // where in the picture (from its first byte) play stopped
  std::size_t opcodeOffset = 0;  // where the opcode being played starts
  std::uint16_t opcode = 0;      // the opcode being played when it stopped
  const char* what = "";         // what was wrong, for the developer
};

// Draws the picture scaled from its frame into dstRect. QDError tells the
// outcome (0, -50 damaged, -108 memory).
void DrawPicture(PicHandle pic, const Rect* dstRect);
// The same, answering where and why play stopped.
PictPlayResult PlayPicture(PicHandle pic, const Rect* dstRect);
// Plays picture bytes in file order (all big-endian, starting with the size
// word; no 512-byte file header).
PictPlayResult PlayPictureBytes(std::span<const std::uint8_t> picture, const Rect* dstRect);

// The standard get routine: reads bytes of the picture being played.
void StdGetPic(void* dataPtr, std::int16_t byteCount);

}  // namespace tb
