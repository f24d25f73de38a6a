// FreeType faces for a font number and the bold/italic bits of a face: the
// installed face that fontconfig finds, and what must be synthesized because
// the installed family lacks that weight or slant.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>

#include "platform/fonts/font_manager.h"

namespace tb {

struct FaceSelection {
  FT_Face face = nullptr;      // the face of the asked family
  FT_Face fallback = nullptr;  // draws characters the face lacks (may equal face)
  bool synthBold = false;
  bool synthItalic = false;
};

// The faces for a font number and face bits (only bold and italic count).
// Raises -192 when no font at all can be loaded.
const FaceSelection& SelectFace(std::int16_t fontNum, Style face);

// Sets the face's character size in 26.6 pixels, when it differs.
void SetFaceSize(FT_Face face, FT_F26Dot6 width, FT_F26Dot6 height);

// Closes every face (the next selection opens them again).
void CloseAllFaces();

}  // namespace tb
