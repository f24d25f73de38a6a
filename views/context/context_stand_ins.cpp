#include "views/context/context_stand_ins.h"

#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/picture_recording.h"
#include "views/context/output_state.h"

// Stand-in until the geometry helpers of the units subsystem exist: the
// plain two-line intersection.
std::int32_t IntersectLines2D(const PointVH& p1, const PointVH& p2, const PointVH& p3,
                              const PointVH& p4, PointVH* point, double* s) {
  const double d1h = p2.h - p1.h, d1v = p2.v - p1.v;
  const double d2h = p4.h - p3.h, d2v = p4.v - p3.v;
  const double cross = d1h * d2v - d1v * d2h;
  if (cross == 0) return 0;
  // p3 + s d2 lies on line 1: cross(d1, p3 + s d2 - p1) = 0.
  const double t = -(d1h * (p3.v - p1.v) - d1v * (p3.h - p1.h)) / cross;
  point->h = p3.h + t * d2h;
  point->v = p3.v + t * d2v;
  if (s) *s = t;
  return cross > 0 ? 1 : -1;
}

// Stand-in until the colour helpers of the units subsystem exist: white
// turns black; other background colours are darkened when light and
// brightened when dark, by 0x4000 per component.
void ContrastAgainstBackground(tb::RGBColor* colour) {
  const tb::RGBColor bg = DrawingBackgroundColour();
  if (!(*colour == bg)) return;
  if (bg.red == 0xFFFF && bg.green == 0xFFFF && bg.blue == 0xFFFF) {
    *colour = {0, 0, 0};
    return;
  }
  const bool light = bg.red + bg.green + bg.blue > 3 * 0x8000;
  auto shift = [light](std::uint16_t c) -> std::uint16_t {
    if (light) return c > 0x4000 ? static_cast<std::uint16_t>(c - 0x4000) : 0;
    return c < 0xBFFF ? static_cast<std::uint16_t>(c + 0x4000) : 0xFFFF;
  };
  *colour = {shift(bg.red), shift(bg.green), shift(bg.blue)};
}

// Stand-in until the picture helpers of the units subsystem exist: the
// frame of the picture's header (the resolution of an extended header is not
// read).
tb::Rect ReadPictureHeader(tb::PicHandle picture) { return tb::GetPictureFrame(picture); }

// Stand-ins until the offscreen images of the units subsystem exist: a
// graphics world over the bounds.
bool NewOffscreen(OffscreenImage* image, std::int16_t depth, const tb::Rect& bounds) {
  *image = OffscreenImage{};
  return tb::NewGWorld(&image->world, depth, &bounds, tb::kNoHandle, nullptr, 0) == 0 &&
         image->world != nullptr;
}

void BeginOffscreenDrawing(OffscreenImage* image) {
  tb::GetGWorld(&image->savedPort, &image->savedDevice);
  tb::SetGWorld(image->world, nullptr);
}

void EndOffscreenDrawing(OffscreenImage* image) {
  if (image->savedPort) tb::SetGWorld(image->savedPort, image->savedDevice);
}

void CopyOffscreenToWindow(OffscreenImage* image, std::int16_t mode) {
  if (!image->world || !image->savedPort) return;
  const tb::Rect r = image->world->portRect;
  tb::ScopedPort port(image->savedPort);
  tb::CopyBits(tb::GetPortBitMapForCopyBits(image->world),
               tb::GetPortBitMapForCopyBits(image->savedPort), &r, &r, mode, tb::kNoHandle);
}

void DisposeOffscreen(OffscreenImage* image) {
  if (image->world) tb::DisposeGWorld(image->world);
  image->world = nullptr;
}
