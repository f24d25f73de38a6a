// Picture statistics: what a picture holds, found by walking its opcodes
// without drawing.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

struct PictInfo {
  std::int16_t version = 0;       // 1 or 2
  std::int32_t uniqueColors = 0;  // not counted: 0
  Handle thePalette;              // none
  CTabHandle theColorTable;       // none
  Fixed hRes = 0;                 // dots per inch of the extended header, else 72
  Fixed vRes = 0;
  std::int16_t depth = 0;  // deepest pixel image met, 0 without images
  Rect sourceRect{};       // the header's source rect, else the frame
  std::int32_t textCount = 0;
  std::int32_t lineCount = 0;
  std::int32_t rectCount = 0;
  std::int32_t rRectCount = 0;
  std::int32_t ovalCount = 0;
  std::int32_t arcCount = 0;
  std::int32_t polyCount = 0;
  std::int32_t regionCount = 0;
  std::int32_t bitMapCount = 0;
  std::int32_t pixMapCount = 0;
  std::int32_t commentCount = 0;
  std::int32_t uniqueFonts = 0;
  std::int32_t uniqueComments = 0;
  Handle commentHandle;
  Handle fontHandle;
  Handle fontNamesHandle;
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 0;
};

// Fills info from the picture (verb, colour count and pick method are taken
// for the toolbox's signature; colours are not gathered). Answers 0, -50 for
// a damaged picture or no current port, -108 out of memory.
std::int16_t GetPictInfo(PicHandle pic, PictInfo* info, std::int16_t verb = 0,
                         std::int16_t colorsRequested = 0, std::int16_t colorPickMethod = 0,
                         std::int16_t version = 0);

}  // namespace tb
