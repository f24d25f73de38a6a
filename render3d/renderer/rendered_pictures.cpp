/*
 * Keeps in a picture element's record the camera its picture was rendered with, so that the
 * picture can be made again from the current model. RerenderPictureElement reads that camera, puts
 * it on the display in place of the display's own, renders, hands the new picture to the element
 * and writes the camera used back into the record. The display is shared state throughout: a guard
 * object restores it on each return after the first checks. Reading and writing the record go
 * through the same offsets and the same element test.
 */
#include "render3d/renderer/rendered_pictures.h"

#include <algorithm>
#include <cstring>

#include "document/element_kind.h"
#include "document/element_record.h"
#include "platform/quickdraw/picture_recording.h"
#include "render3d/renderer/shaded_render.h"
#include "render3d/show3d.h"

namespace {

// The record's picture handle word and size.
constexpr std::int32_t kPictureHandleOffset = 146;
// The last camera field is the single byte at 232, so a record of this size holds all of them.
constexpr std::int32_t kPictureElementBytes = 234;

// The display fields a re-rendering changes, put back on every way out.
class SavedDisplayCamera {
 public:
  explicit SavedDisplayCamera(TShow3D& d)
      : d_(d),
        windowRect_(d.windowRect),
        azimuth_(d.viewAzimuth),
        elevation_(d.viewElevation),
        lens_(d.lens),
        zoom_(d.pictureScale),
        perspective_(d.perspective),
        stereo_(d.stereo),
        nearDepth_(d.nearDepth),
        farDepth_(d.farDepth),
        clipDepth_(d.clipDepth) {
    std::copy(d.eyePoint, d.eyePoint + 3, eye_);
  }
  // Runs on success and on failure alike. The kept picture is disposed of here, so one the display
  // held before the re-rendering is not brought back, and the mode becomes 1 whatever it was.
  ~SavedDisplayCamera() {
    if (d_.renderedPicture) tb::DisposeHandle(d_.renderedPicture);
    d_.renderedPicture = tb::kNoHandle;
    d_.renderMode = 1;
    d_.windowRect = windowRect_;
    d_.lens = lens_;
    d_.pictureScale = zoom_;
    d_.perspective = perspective_;
    d_.stereo = stereo_;
    std::copy(eye_, eye_ + 3, d_.eyePoint);
    d_.nearDepth = nearDepth_;
    d_.farDepth = farDepth_;
    d_.clipDepth = clipDepth_;
    // The angles are put back through SetViewPoint, not by assignment as the other fields are.
    SetViewPoint(d_, azimuth_, elevation_);
    UpdateShow3DInverseScale(d_);
  }
  SavedDisplayCamera(const SavedDisplayCamera&) = delete;
  SavedDisplayCamera& operator=(const SavedDisplayCamera&) = delete;

 private:
  TShow3D& d_;
  tb::Rect windowRect_;
  double azimuth_, elevation_, lens_, zoom_;
  std::uint8_t perspective_, stereo_;
  double eye_[3];
  double nearDepth_, farDepth_;
  std::uint8_t clipDepth_;
};

}  // namespace

// A null element gives false. The size test keeps the readers and writers below within the record.
bool HasPictureCamera(tb::Handle element) {
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  return tool && tool->IsPicture() && tb::GetHandleSize(element) >= kPictureElementBytes;
}

namespace {

// The fields' places in the record, from byte 150 (the raster copy's
// handle word at 212 lies between them and is not the camera's).
constexpr std::int32_t kKindAt = 150, kAzimuthAt = 154, kElevationAt = 162, kEyeAt = 170,
                       kLensAt = 194, kZoomAt = 202, kPerspectiveAt = 210, kNearAt = 216,
                       kFarAt = 224, kClipAt = 232;

template <typename T>
T Field(const std::uint8_t* record, std::int32_t at) {
  // Copied bytewise because the doubles are not aligned to 8 in the record: the azimuth starts at
  // 154, for example.
  T value;
  std::memcpy(&value, record + at, sizeof value);
  return value;
}

template <typename T>
void SetField(std::uint8_t* record, std::int32_t at, T value) {
  std::memcpy(record + at, &value, sizeof value);
}

}  // namespace

PictureCamera ReadPictureCamera(tb::Handle element) {
  PictureCamera c;
  // The defaults have kind 0, which HoldsRendering takes as no rendering.
  if (!HasPictureCamera(element)) return c;
  const auto* r = reinterpret_cast<const std::uint8_t*>(tb::Deref(element));
  c.kind = Field<std::uint8_t>(r, kKindAt);
  c.azimuth = Field<double>(r, kAzimuthAt);
  c.elevation = Field<double>(r, kElevationAt);
  for (int k = 0; k < 3; ++k) c.eyePoint[k] = Field<double>(r, kEyeAt + 8 * k);
  c.lens = Field<double>(r, kLensAt);
  c.zoom = Field<double>(r, kZoomAt);
  c.perspective = Field<std::uint8_t>(r, kPerspectiveAt);
  c.nearDepth = Field<double>(r, kNearAt);
  c.farDepth = Field<double>(r, kFarAt);
  c.clipDepth = Field<std::uint8_t>(r, kClipAt);
  return c;
}

void WritePictureCamera(tb::Handle element, const PictureCamera& c) {
  if (!HasPictureCamera(element)) return;
  auto* r = reinterpret_cast<std::uint8_t*>(tb::Deref(element));
  SetField(r, kKindAt, c.kind);
  SetField(r, kAzimuthAt, c.azimuth);
  SetField(r, kElevationAt, c.elevation);
  for (int k = 0; k < 3; ++k) SetField(r, kEyeAt + 8 * k, c.eyePoint[k]);
  SetField(r, kLensAt, c.lens);
  SetField(r, kZoomAt, c.zoom);
  SetField(r, kPerspectiveAt, c.perspective);
  SetField(r, kNearAt, c.nearDepth);
  SetField(r, kFarAt, c.farDepth);
  SetField(r, kClipAt, c.clipDepth);
}

// The camera comes from the picture information, but the kind from the display's present stereo
// flag, so this must run before that flag is put back.
void StoreRenderedCamera(tb::Handle element, const TShow3D& d) {
  const RenderedPictureInfo& i = d.pictureInfo;
  PictureCamera c;
  c.kind = d.stereo ? kStereoRenderingKind : kRenderingKind;
  c.azimuth = i.azimuth;
  c.elevation = i.elevation;
  std::copy(i.eyePoint, i.eyePoint + 3, c.eyePoint);
  c.lens = i.lens;
  c.zoom = i.zoom;
  c.perspective = i.perspective;
  c.nearDepth = i.nearDepth;
  c.farDepth = i.farDepth;
  c.clipDepth = std::uint8_t(i.clipFlag);
  WritePictureCamera(element, c);
}

bool HoldsRendering(tb::Handle element) {
  const std::uint8_t kind = ReadPictureCamera(element).kind;
  return kind == kRenderingKind || kind == kStereoRenderingKind;
}

bool RerenderPictureElement(TShow3D& d, tb::Handle element) {
  if (!HoldsRendering(element) || !d.toolHandler) return false;
  std::uint32_t pictureWord = 0;
  std::copy_n(tb::Deref(element) + kPictureHandleOffset, 4,
              reinterpret_cast<std::uint8_t*>(&pictureWord));
  const tb::Handle picture(pictureWord);
  if (!picture || tb::GetHandleSize(picture) < tb::kPictHeaderSize) return false;
  // The picture's pixels are at the display's resolution: the rectangle in
  // points that gives them again.
  const tb::Rect frame = tb::GetPictureFrame(picture);
  // With a resolution of 144 the factor is 0.5: a frame 400 high and 301 wide gives h = 200 and w
  // = 150, the fraction being cut off. The lower bound of 1 avoids dividing by zero.
  const double k = 72.0 / std::max<double>(d.resolution, 1);
  const auto h = std::int16_t((frame.bottom - frame.top) * k);
  const auto w = std::int16_t((frame.right - frame.left) * k);
  if (h <= 0 || w <= 0) return false;
  // An odd size puts the extra point at the bottom or right: h = 201 runs from -100 to 101.
  const tb::Rect rect{std::int16_t(-h / 2), std::int16_t(-w / 2), std::int16_t(h - h / 2),
                      std::int16_t(w - w / 2)};
  // Made after the early returns, which thus leave the display and its kept picture alone.
  SavedDisplayCamera saved(d);
  const PictureCamera camera = ReadPictureCamera(element);
  std::copy(camera.eyePoint, camera.eyePoint + 3, d.eyePoint);
  d.lens = camera.lens;
  d.pictureScale = camera.zoom > 0 ? camera.zoom : 1.0;
  d.perspective = camera.perspective;
  d.stereo = camera.kind == kStereoRenderingKind ? 1 : 0;
  d.nearDepth = camera.nearDepth;
  d.farDepth = camera.farDepth;
  d.clipDepth = camera.clipDepth;
  SetViewPoint(d, camera.azimuth, camera.elevation);
  // Cleared first, so that a handle found after the rendering can only be a new picture.
  if (d.renderedPicture) tb::DisposeHandle(d.renderedPicture);
  d.renderedPicture = tb::kNoHandle;
  d.renderMode = 3;
  RenderShow3DInRect(d, 3, rect, false);
  if (!d.renderedPicture) return false;
  if (!ReplacePictureElementPicture(*d.toolHandler, element, d.renderedPicture)) return false;
  // Must come while the element's camera is still on the display; the guard puts the old one back
  // on return.
  StoreRenderedCamera(element, d);
  return true;
}
