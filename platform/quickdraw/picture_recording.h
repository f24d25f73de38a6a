// Pictures: recording drawing into standard version 2 picture data, and the
// picture handle's layout.
//
// A picture handle holds the picture's 10 header bytes -- the size word (the
// low 16 bits of the byte count) and the frame -- in host order, followed by
// the opcodes in big-endian order, as picture files carry them. While a port's
// bottleneck record has its own putPicProc, the opcodes go to that routine
// instead and the handle keeps only the 10 header bytes; that routine keeps
// the size word itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

#pragma pack(push, 1)
// The parameters of a colour picture's extended version 2 header.
struct OpenCPicParams {
  Rect srcRect;
  Fixed hRes;
  Fixed vRes;
  std::int16_t version;  // -2
  std::int16_t reserved1;
  std::int32_t reserved2;
};
static_assert(sizeof(OpenCPicParams) == 24 && offsetof(OpenCPicParams, hRes) == 8 &&
              offsetof(OpenCPicParams, version) == 16);

// The 10 bytes at the start of every picture.
struct Picture {
  std::int16_t picSize;
  Rect picFrame;
};
static_assert(sizeof(Picture) == 10);
#pragma pack(pop)

inline constexpr std::int32_t kPictHeaderSize = 10;
inline constexpr std::int32_t kPictFileHeaderSize = 512;

// Starts recording on the current port: a 72 dpi picture of this frame, or a
// picture with the given header. Hides the pen until ClosePicture, as the
// toolbox did. Null and QDError -108 when memory runs out; -50 when a picture
// is already open on the port.
PicHandle OpenPicture(const Rect* picFrame);
PicHandle OpenCPicture(const OpenCPicParams* params);
// Ends the recording on the current port (the end opcode, the size word) and
// shows the pen again. QDError -108 when the picture ran out of memory.
void ClosePicture();
void KillPicture(PicHandle pic);
// A comment in the picture being recorded (data may be null).
void PicComment(std::int16_t kind, std::int16_t dataSize, Handle dataHandle);

// The frame (host order) and the size word of a picture handle.
Rect GetPictureFrame(PicHandle pic);
std::int16_t GetPictureSizeWord(PicHandle pic);

// The standard put routine: appends bytes to the picture being recorded on
// the current port.
void StdPutPic(const void* dataPtr, std::int16_t byteCount);

}  // namespace tb
