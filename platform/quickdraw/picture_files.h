// Picture bytes between memory, files and resources.
//
// In memory the 10 header bytes (size word and frame) are in host order and
// the opcodes big-endian; in files and resources everything is big-endian. The
// typed conversion swaps exactly those 10 bytes. A picture file is 512 bytes
// of header (written as zeros) followed by the picture.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/quickdraw/qd_types.h"

namespace tb {

// Swaps the size word and the four frame words; data shorter than 10 bytes
// is left alone. The same swap goes either way.
void FlipPictureHeader(std::span<std::uint8_t> data);
// Converts a picture block from file order to host order, or back.
void PictureToHostOrder(PicHandle pic);
void PictureToFileOrder(PicHandle pic);

// Installs the 'PICT' conversion into the resource manager, so that pictures
// come out of resource files in host order (once; later calls do nothing).
void InstallPictureFlipper();
// The 'PICT' resource with this id (a resource handle), or null with
// ResError -192.
PicHandle GetPicture(std::int16_t picID);

// Reads a picture file: the bytes after the 512-byte header become a new
// picture block in host order. -43 when the file is missing, -39 when it is
// shorter than the header and a picture's 10 bytes, -108 out of memory, -36 on
// a read error.
std::int16_t ReadPictureFile(const std::string& path, PicHandle* pic);
// Writes a picture file (512 zero bytes, then the picture in file order). The
// file is written beside the target and renamed over it, so a failure never
// leaves a partial file; the error is answered (-34 disk full, -36 other).
std::int16_t WritePictureFile(const std::string& path, PicHandle pic);

}  // namespace tb
