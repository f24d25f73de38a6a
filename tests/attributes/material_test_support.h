// Pictures for the material tests: textures made from a colour rule, and
// the pixels a picture draws.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/images/image_picture.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"

namespace attrtest {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A texture picture of w x h pixels coloured by colour(x, y).
inline tb::PicHandle MakeTexture(int w, int h, const std::function<Rgb(int x, int y)>& colour) {
  img::DecodedImage image;
  image.width = w;
  image.height = h;
  image.rgb.resize(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb c = colour(x, y);
      auto* p = const_cast<std::uint8_t*>(image.Pixel(x, y));
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  return img::ImageToPicture(image);
}

// The pixels a picture draws into its own frame on white.
class DrawnPicture {
 public:
  explicit DrawnPicture(tb::PicHandle pic) {
    frame_ = tb::GetPictureFrame(pic);
    const tb::Rect bounds{0, 0, frame_.bottom, frame_.right};
    tb::NewGWorld(&world_, 32, &bounds, tb::kNoHandle, nullptr, 0);
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(world_, nullptr);
    tb::DrawPicture(pic, &frame_);
    tb::SetGWorld(port, device);
  }
  ~DrawnPicture() { tb::DisposeGWorld(world_); }
  DrawnPicture(const DrawnPicture&) = delete;
  DrawnPicture& operator=(const DrawnPicture&) = delete;

  tb::Rect Frame() const { return frame_; }
  // The pixel at (x, y) of the picture's coordinates.
  Rgb At(int x, int y) const {
    const tb::PixMapHandle pm = tb::GetGWorldPixMap(world_);
    const auto* base = reinterpret_cast<const std::uint8_t*>(tb::GetPixBaseAddr(pm));
    const std::uint8_t* p = base + y * tb::GetPixRowBytes(pm) + x * 4;
    return Rgb{p[2], p[1], p[0]};
  }

 private:
  tb::GWorldPtr world_ = nullptr;
  tb::Rect frame_{};
};

}  // namespace attrtest
