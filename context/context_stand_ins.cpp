#include "context/context_stand_ins.h"

#include "core/layout.h"
#include "core/layout_support.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/picture_recording.h"
#include "context/output_state.h"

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

// The layouts' contrast rule against the drawing background in use: on
// when the preferences' contrast switch is on.
void ContrastAgainstBackground(tb::RGBColor* colour) {
  LayOutPreferences preferences = CurrentLayOutPreferences();
  preferences.backgroundColour = DrawingBackgroundColour();
  ::ContrastAgainstBackground(preferences, *colour);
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
