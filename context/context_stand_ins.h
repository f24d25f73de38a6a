// Small helpers of subsystems that do not exist yet, in the least form the
// drawing context needs. Each is marked where it is defined.
#pragma once

#include <cstdint>

#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/qd_types.h"
#include "context/drawing_resources.h"

// The intersection of line p1 p2 with line p3 p4: +1 or -1 by the sign of
// (p2 - p1) x (p4 - p3), 0 for parallel lines (no point); the point is
// p3 + s (p4 - p3).
std::int32_t IntersectLines2D(const PointVH& p1, const PointVH& p2, const PointVH& p3,
                              const PointVH& p4, PointVH* point, double* s);

// A colour equal to the drawing background is replaced by one that shows
// on it; other colours are returned unchanged.
void ContrastAgainstBackground(tb::RGBColor* colour);

// The frame of a picture (host order).
tb::Rect ReadPictureHeader(tb::PicHandle picture);

// An offscreen image drawn into in place of the current port.
struct OffscreenImage {
  tb::GWorldPtr world = nullptr;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
};
// False (and no image) when it cannot be made.
bool NewOffscreen(OffscreenImage* image, std::int16_t depth, const tb::Rect& bounds);
void BeginOffscreenDrawing(OffscreenImage* image);
void EndOffscreenDrawing(OffscreenImage* image);
// Copies the whole image into the port that was current at the beginning,
// at the same local coordinates, in the given transfer mode.
void CopyOffscreenToWindow(OffscreenImage* image, std::int16_t mode);
void DisposeOffscreen(OffscreenImage* image);
