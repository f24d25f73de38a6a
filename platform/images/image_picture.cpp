/*
 * Turns a decoded image into a pixel map or a recorded picture. Both ways copy the RGB bytes into
 * 32-bit pixels through FillPixels; the picture way does so in a temporary offscreen world, then
 * records a copy of that world while a picture is open. The current port and device are switched
 * for the recording and put back afterwards.
 */
#include "platform/images/image_picture.h"

#include "platform/failures/failures.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"

namespace img {
namespace {

[[noreturn]] void OutOfMemory() {
  throw tb::FailureError(tb::kMemFullErr, tb::kDefaultFailureMessage,
                         "There is not enough memory for the image.");
}

// Copies the image into a 32-bit pixel map of its size (B, G, R, 0 bytes).
void FillPixels(const DecodedImage& image, tb::PixMapHandle pm) {
  auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
  // Rows are stepped by the map's own row length, which may be more than width * 4, while the
  // source rows have no padding.
  const std::int32_t rowBytes = tb::GetPixRowBytes(pm);
  for (std::int32_t y = 0; y < image.height; ++y) {
    std::uint8_t* dst = base + static_cast<std::size_t>(y) * rowBytes;
    const std::uint8_t* src = image.Pixel(0, y);
    for (std::int32_t x = 0; x < image.width; ++x, dst += 4, src += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = 0;
    }
  }
}

// The order is top, left, bottom, right. The narrowing loses nothing for images sized by
// StartImage, whose sides are at most 32767.
tb::Rect Bounds(const DecodedImage& image) {
  return tb::Rect{0, 0, static_cast<std::int16_t>(image.height),
                  static_cast<std::int16_t>(image.width)};
}

}  // namespace

tb::PixMapHandle ImageToPixMap(const DecodedImage& image) {
  const tb::Rect r = Bounds(image);
  tb::PixMapHandle pm = tb::NewPixMapWithPixels(32, r, tb::kNoHandle);
  if (!pm || !tb::GetPixBaseAddr(pm)) OutOfMemory();
  FillPixels(image, pm);
  return pm;
}

tb::PicHandle ImageToPicture(const DecodedImage& image) {
  const tb::Rect r = Bounds(image);
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0) != 0 || !world) OutOfMemory();
  FillPixels(image, tb::GetGWorldPixMap(world));
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  // Saved before the switch, since the world is disposed below and must not remain the current
  // port.
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::PicHandle picture = tb::OpenPicture(&r);
  if (picture) {
    // Source and destination are the same world and rectangle, so the pixels stay as they are; the
    // call is made for what the open picture records of it.
    tb::CopyBits(tb::GetPortBitMapForCopyBits(world), tb::GetPortBitMapForCopyBits(world), &r, &r,
                 tb::srcCopy, tb::kNoHandle);
    tb::ClosePicture();
  }
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  // Checked only after the port is restored and the world disposed, so a failed OpenPicture leaves
  // neither behind.
  if (!picture) OutOfMemory();
  return picture;
}

tb::PicHandle ReadImageFileAsPicture(const std::string& path) {
  return ImageToPicture(ReadImageFile(path));
}

}  // namespace img
