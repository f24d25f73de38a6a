// Decoded images as the drawing layer's objects: a 32-bit pixel map, or a
// picture holding one 32-bit direct-pixel copy (DirectBitsRect) whose frame
// is (0, 0, height, width). Pictures are in the platform's picture form
// (10 header bytes in host order, the opcodes big-endian).
#pragma once

#include <string>

#include "platform/images/image_reader.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

namespace img {

// A new 32-bit pixel map over (0, 0, height, width) with the image's pixels.
// Raises kMemFullErr when memory runs out.
tb::PixMapHandle ImageToPixMap(const DecodedImage& image);
// A new picture of the image. Raises kMemFullErr when it cannot be made.
tb::PicHandle ImageToPicture(const DecodedImage& image);
// Reads an image file into a new picture; raises as ReadImageFile.
tb::PicHandle ReadImageFileAsPicture(const std::string& path);

}  // namespace img
