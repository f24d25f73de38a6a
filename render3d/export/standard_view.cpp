/*
 * Renders the model from a standard direction into a picture element, borrowing the display's own
 * camera for the time of the rendering. RenderStandardViewForDocument derives the eye and the
 * pixel rectangle from the document and hands them to RenderStandardViewIn3D, which sets the
 * camera, renders and wraps the picture. A SavedCamera on that function's stack undoes the changes
 * when it returns, so a further camera field changed there has to be added to SavedCamera as well.
 */
#include "render3d/export/standard_view.h"

#include <algorithm>
#include <cmath>

#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/view_transform.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "render3d/display/conversion.h"
#include "render3d/display/display_copy.h"
#include "render3d/display_dialogs.h"
#include "render3d/export/panorama_rules.h"
#include "render3d/renderer/shaded_render.h"
#include "render3d/show3d.h"

namespace {

// The camera fields a standard view changes, put back on every way out.
class SavedCamera {
 public:
  // Must be built before the first camera change, since the values found now are the ones put
  // back.
  explicit SavedCamera(TShow3D& d)
      : d_(d),
        windowRect_(d.windowRect),
        azimuth_(float(d.viewAzimuth)),
        elevation_(float(d.viewElevation)),
        perspective_(d.perspective),
        nearDepth_(d.nearDepth),
        farDepth_(d.farDepth),
        projectionKind_(d.projectionKind),
        clipDepth_(d.clipDepth),
        resolution_(d.resolution) {
    std::copy(d.eyePoint, d.eyePoint + 3, eye_);
  }
  // renderMode is not saved but set to 1. The two calls come last so that they work from the
  // restored fields.
  ~SavedCamera() {
    d_.renderMode = 1;
    d_.windowRect = windowRect_;
    d_.perspective = perspective_;
    std::copy(eye_, eye_ + 3, d_.eyePoint);
    d_.nearDepth = nearDepth_;
    d_.farDepth = farDepth_;
    d_.projectionKind = projectionKind_;
    d_.clipDepth = clipDepth_;
    d_.resolution = resolution_;
    SetViewPoint(d_, azimuth_, elevation_);
    UpdateShow3DInverseScale(d_);
  }
  // A copy would restore the same display a second time.
  SavedCamera(const SavedCamera&) = delete;
  SavedCamera& operator=(const SavedCamera&) = delete;

 private:
  TShow3D& d_;
  tb::Rect windowRect_;
  float azimuth_, elevation_;
  std::uint8_t perspective_;
  double eye_[3];
  double nearDepth_, farDepth_;
  std::int32_t projectionKind_;
  std::uint8_t clipDepth_;
  std::int16_t resolution_;
};

// Clears the handle as well, so a second call does nothing.
void FreePicture(tb::Handle& picture) {
  if (picture) tb::DisposeHandle(picture);
  picture = tb::kNoHandle;
}

// Truncates toward zero and limits: -12.7 gives -12, 40000 gives 32767. Leaving out -32768 keeps
// the result negatable in 16 bits.
std::int16_t ClampToShort(double v) {
  return std::int16_t(std::clamp(std::trunc(v), -32767.0, 32767.0));
}

}  // namespace

// The tests ahead of SavedCamera return without having touched the camera.
tb::Handle RenderStandardViewIn3D(TShow3D& d, std::int16_t type, const double eye[3],
                                  const double rect[4], bool inViewPixels) {
  if (type < 1 || type > 6) return tb::kNoHandle;
  if (gAskRenderOptions && !RunRenderOptionsDialog(d)) return tb::kNoHandle;
  // The rectangle in whole pixels, centred on the origin.
  tb::Rect r{ClampToShort(rect[0]), ClampToShort(rect[1]), ClampToShort(rect[2]),
             ClampToShort(rect[3])};
  // Left 100 and right 300 have their middle at 200, so dx is -200 and the edges become -100 and
  // 100.
  const auto dx = std::int16_t(-((std::int32_t(r.left) + r.right) / 2));
  const auto dy = std::int16_t(-((std::int32_t(r.top) + r.bottom) / 2));
  r = {std::int16_t(r.top + dy), std::int16_t(r.left + dx), std::int16_t(r.bottom + dy),
       std::int16_t(r.right + dx)};
  // Tested after truncation, because a rectangle less than a pixel high or wide can become empty
  // there.
  if (r.bottom <= r.top || r.right <= r.left) return tb::kNoHandle;

  SavedCamera saved(d);
  tb::Handle element;
  // The depth limits come from the current drawing space's view block.
  const TLayerHandler* space =
      d.toolHandler && d.toolHandler->document ? d.toolHandler->document->currentSpace : nullptr;
  // Without a current space both bounds are 0.001 and depth clipping is off.
  const double first = space ? space->viewBlock.depthBounds[0] : 0.001;
  const double second = space ? space->viewBlock.depthBounds[1] : 0.001;
  const render3d::StandardViewDepths depths =
      render3d::StandardViewDepthLimits(type, first, second);
  d.nearDepth = depths.nearDepth;
  d.farDepth = depths.farDepth;
  d.clipDepth = space ? space->viewBlock.depthLimitOn : 0;
  d.projectionKind = d.clipDepth ? 2 : 0;
  d.perspective = 0;
  UpdateShow3DInverseScale(d);
  float azimuth = 0, elevation = 0;
  StandardViewAngles(type, azimuth, elevation);
  // The direction's angles are in degrees and the view transform's in radians; the current view's
  // rotation is taken into account by subtracting the first and adding the second.
  SetViewPoint(d, azimuth - CurrentViewTransform.angle1 * kDegreesPerRadian,
               elevation + CurrentViewTransform.angle2 * kDegreesPerRadian);
  std::copy(eye, eye + 3, d.eyePoint);
  // The picture's resolution follows the view's zoom over the drawing scale.
  if (!inViewPixels && d.layOut && d.layOut->drawingScale > 0) {
    // Resolution 72 at view scale 2 and drawing scale 1 becomes 144; the lower limit keeps a small
    // zoom from giving 0.
    const double scaled = std::trunc(d.resolution * d.layOut->viewScale / d.layOut->drawingScale);
    d.resolution = std::int16_t(std::clamp(scaled, 1.0, 32767.0));
  }
  d.renderMode = 3;
  // Dropping an earlier picture first means that one found after the call comes from this
  // rendering.
  FreePicture(d.renderedPicture);
  d.windowRect = r;
  RenderShow3DInRect(d, 3, r, false);
  if (d.renderedPicture) {
    // The element is made while the picture still exists; the picture is released right after.
    element = MakeRenderedPictureElement(d);
    FreePicture(d.renderedPicture);
  }
  return element;
}

tb::Handle RenderStandardViewForDocument(TMainDocument& document, std::int16_t direction,
                                         const double world[4]) {
  if (!document.show3D || !document.layout) return tb::kNoHandle;
  // The eye: the drawing's origin moved onto the current space's plane at
  // depth 0.
  const double* o = document.layout->originPoint;  // y, x, z
  Coord3 origin, uvd, onPlane;
  // The layout keeps its origin as y, x, z, while the plane functions get x, y, z.
  origin[0] = o[1], origin[1] = o[0], origin[2] = o[2];
  Point3DToPlane(origin, uvd, direction);
  // Keeps the two in-plane coordinates and replaces the depth by 0.
  PlanePointTo3D(uvd[0], uvd[1], onPlane, direction, 0.0);
  const double eye[3] = {onPlane[0], onPlane[1], onPlane[2]};
  // The world rectangle in the view's pixels at its zoom, the scale at
  // which the display projects the model: the picture holds the model as
  // the view shows it, and is framed back onto the same world rectangle.
  const RealRect area{world[0], world[1], world[2], world[3]};
  const RealRect pixels = document.layout->LayOutWorldRectToScreenF(area);
  // The conversion may swap minimum and maximum along an axis; sorting gives the top above bottom
  // and left before right that the renderer demands.
  const double rect[4] = {
      std::min(pixels.minFirst, pixels.maxFirst), std::min(pixels.minSecond, pixels.maxSecond),
      std::max(pixels.minFirst, pixels.maxFirst), std::max(pixels.minSecond, pixels.maxSecond)};
  return RenderStandardViewIn3D(*document.show3D, direction, eye, rect, true);
}
