// The pictures a material derives from its texture: the 40 x 40 preview and
// the level pyramid (reduced copies of the texture stacked in a strip to its
// right), with the frames and level tables of the MaterialRecord.
//
// One 32-bit offscreen image holds the full-size texture at the top left
// ({0, 0, h, w}, w and h the texture's size rounded down to even numbers)
// and the levels strip beside it ({0, w, h, w + w/2}). Level k has factor
// 2^k; each of its pixels is the plain average of the f x f block of the
// full-size texture it covers (red, green and blue; the fourth byte is left
// alone), so every level costs one pass over the texture. The pyramid stops
// after the first level narrower or lower than 4 pixels, or at level 15.
#pragma once

#include <cstdint>

#include "attributes/material_library.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/qd_types.h"

inline constexpr std::int16_t kMaterialPreviewSize = 40;
inline constexpr std::int16_t kLastMaterialLevel = 15;

// The pictures derived from one texture (the caller owns them).
struct MaterialPictures {
  tb::PicHandle preview;
  tb::PicHandle levels;
};

// True when the texture is at least 2 x 2 pixels after rounding its size
// down to even numbers (a smaller one would give empty frames and levels).
bool MaterialTextureUsable(tb::PicHandle texture);

// Computes the frames, level count, level rectangles and level sizes into the
// record and makes the preview and levels pictures. The texture is only
// read. Raises -108 when the offscreen image cannot be made (the record then
// holds the new frames already) and -50 for a texture that is not usable.
MaterialPictures BuildMaterialPictures(tb::PicHandle texture, MaterialRecord& record);

// The preview: the largest centred square of the texture frame in the
// offscreen port, scaled to 40 x 40 in an image of its own (the port is left
// as it is), as a picture of frame {0, 0, 40, 40}.
tb::PicHandle MakeMaterialPreview(tb::CGrafPtr port, const tb::Rect& textureFrame);
// Fills the levels strip of the current offscreen port and the record's level
// tables; answers the picture of the strip.
tb::PicHandle BuildTextureLevels(tb::CGrafPtr port, const tb::Rect& textureFrame,
                                 const tb::Rect& imageFrame, MaterialRecord& record);
// Fills `level` (in the pixel rows at `base`, `rowBytes` apart, 32-bit) with
// the averages of factor x factor blocks of the full-size texture at the top
// left of the same rows.
void AverageTextureLevel(const tb::Rect& level, std::int32_t factor, std::uint8_t* base,
                         std::int32_t rowBytes);
// Copies a rectangle of `from`'s pixels into a rectangle of the current
// port (`port`), scaled, black on white, clipped to the target grown by one
// pixel at the bottom and right.
void CopyScaledRect(const tb::Rect& source, const tb::Rect& target, tb::CGrafPtr from,
                    tb::CGrafPtr port);
