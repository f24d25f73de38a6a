// The bytes of a memory metafile as a Windows metafile, for programs outside
// this one. A memory metafile here records a picture (gdi.h); its bytes are
// made by playing that picture through drawing procedures that write the
// metafile's records instead of pixels: lines, rectangles, rounded
// rectangles, ovals, arcs and wedges, polygons, regions (rectangular ones as
// rectangles, others as sets of their scan rectangles), bit images (as
// 24-bit device-independent bitmaps stretched to their place) and texts,
// each with the pen, fill and text colour and the font of the moment. The
// port's clip, where it leaves part of the frame out, goes with them as a
// clip region. Shapes drawn by inverting leave no mark a metafile can hold
// and are left out (the picture as PNG carries them).
//
// Coordinates are the picture's points scaled by a whole factor (20 where
// the picture is small enough, 1440 units an inch), so that they fit the
// format's 16-bit numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/quickdraw/qd_types.h"
#include "platform/win32/gdi.h"
#include "platform/win32/win32_types.h"

namespace w32 {

// The picture as a placeable metafile file (the 22-byte header that gives its
// frame and units an inch, then the metafile). Empty when the picture is
// damaged or memory runs out.
std::vector<std::uint8_t> PictureToPlaceableMetafile(tb::PicHandle picture);

// The metafile's bytes without the placeable header, as Windows gives them:
// with a null buffer or too small a size, the size needed; else the bytes
// copied into the buffer and their count. 0 for no memory metafile.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* buffer);

// The size of the placeable header ahead of the metafile.
inline constexpr std::size_t kPlaceableHeaderSize = 22;

}  // namespace w32
