// Picture elements made from renderings. Such an element keeps, in its
// record from byte 150 on, the camera its picture was rendered with: a kind
// byte (3 a rendering, 4 a stereo rendering), the view angles, the eye
// point, the lens, the zoom, the perspective byte, the depth limits and the
// clip byte. The element can then be rendered again with the same camera
// after the model changed, its picture replaced in place.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"

class TShow3D;

// The camera fields of a picture element (its record holds them from byte
// 150 on, the raster copy's handle word among them).
struct PictureCamera {
  std::uint8_t kind = 0;  // 3 a rendering, 4 a stereo rendering, else none
  double azimuth = 0;
  double elevation = 0;
  double eyePoint[3] = {0, 0, 0};
  double lens = 0;
  double zoom = 0;
  std::uint8_t perspective = 0;
  double nearDepth = 0;
  double farDepth = 0;
  std::uint8_t clipDepth = 0;
};

inline constexpr std::uint8_t kRenderingKind = 3;
inline constexpr std::uint8_t kStereoRenderingKind = 4;

// Whether the element is a picture element (whose record has the fields).
bool HasPictureCamera(tb::Handle element);
// The camera fields of a picture element; all 0 for other elements.
PictureCamera ReadPictureCamera(tb::Handle element);
void WritePictureCamera(tb::Handle element, const PictureCamera& camera);
// Writes the display's kept picture's camera (its picture information) and
// the kind into a picture element.
void StoreRenderedCamera(tb::Handle element, const TShow3D& display);
bool HoldsRendering(tb::Handle element);
// Renders the display again with the element's camera into a rectangle of
// the element picture's size, centred on the origin, without live drawing,
// and gives the element the new picture and camera. The display's own
// camera is put back and it returns to wireframe. False, the element
// unchanged, when it holds no rendering or no picture resulted.
bool RerenderPictureElement(TShow3D& display, tb::Handle element);
