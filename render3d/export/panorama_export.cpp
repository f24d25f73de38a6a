#include "render3d/export/panorama_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/files/special_folders.h"
#include "platform/framework/view.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "render3d/display/conversion.h"
#include "render3d/display_dialogs.h"
#include "render3d/export/image_export.h"
#include "render3d/export/panorama_rules.h"
#include "render3d/export/picture_file_export.h"
#include "render3d/export/qtvr_movie.h"
#include "render3d/renderer/lights.h"
#include "render3d/renderer/render_scene.h"
#include "render3d/renderer/shaded_render.h"
#include "render3d/show3d.h"

namespace fs = std::filesystem;
using namespace render3d;

namespace {

constexpr std::int16_t kMemFull = -108;
constexpr std::int16_t kCancelled = -128;
constexpr std::int32_t kSceneReserve = 2048000;

bool gCapturing = false;

// A 32-bit world made current for the scope; the previous port comes back.
class World {
 public:
  explicit World(const tb::Rect& bounds) {
    tb::GetGWorld(&port_, &device_);
    if (tb::NewGWorld(&world_, 32, &bounds, tb::CTabHandle{}, nullptr, 0) != 0) world_ = nullptr;
    if (world_) tb::SetGWorld(world_, nullptr);
  }
  ~World() {
    tb::SetGWorld(port_, device_);
    if (world_) tb::DisposeGWorld(world_);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  tb::GWorldPtr Get() const { return world_; }
  std::uint32_t* Row(std::int32_t r) const {
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world_);
    auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
    return reinterpret_cast<std::uint32_t*>(base + std::ptrdiff_t(r) * tb::GetPixRowBytes(pm));
  }

 private:
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr port_ = nullptr;
  tb::GDHandle device_ = nullptr;
};

std::int32_t Height(const tb::Rect& r) { return std::int32_t(r.bottom) - r.top; }
std::int32_t Width(const tb::Rect& r) { return std::int32_t(r.right) - r.left; }

std::vector<std::uint8_t> PictureBytes(tb::Handle picture) {
  const std::int32_t size = tb::GetHandleSize(picture);
  const auto* p = reinterpret_cast<const std::uint8_t*>(tb::Deref(picture));
  return {p, p + size};
}

tb::PicHandle PictureFromBytes(const std::vector<std::uint8_t>& bytes) {
  tb::Handle h = tb::NewHandle(std::int32_t(bytes.size()));
  if (!h) return tb::PicHandle{};
  std::memcpy(tb::Deref(h), bytes.data(), bytes.size());
  return tb::PicHandle(h);
}

void DisposePicture(tb::Handle& picture) {
  if (picture) tb::DisposeHandle(picture);
  picture = tb::kNoHandle;
}

// Everything the export changes on the display, put back on every way out.
class PanoramaScope {
 public:
  explicit PanoramaScope(TShow3D& d)
      : d_(d),
        lens_(d.lens),
        azimuth_(d.viewAzimuth),
        elevation_(d.viewElevation),
        resolution_(d.resolution),
        antiAliasing_(d.antiAliasing),
        windowRect_(d.windowRect) {
    HideWindowsForCapture();
  }
  ~PanoramaScope() {
    d_.renderMode = 1;
    ProgressEnd(true);
    DisposePicture(d_.renderedPicture);
    d_.exposureFactor = 0.0;
    d_.lens = lens_;
    d_.resolution = resolution_;
    d_.antiAliasing = antiAliasing_;
    d_.windowRect = windowRect_;
    SetViewPoint(d_, azimuth_, elevation_);
    if (d_.view) d_.view->ForceRedraw();
    ShowWindowsAfterCapture();
  }
  PanoramaScope(const PanoramaScope&) = delete;
  PanoramaScope& operator=(const PanoramaScope&) = delete;

 private:
  TShow3D& d_;
  double lens_, azimuth_, elevation_;
  std::int16_t resolution_, antiAliasing_;
  tb::Rect windowRect_;
};

// The strip just rendered, shown at the view's left edge with what the
// view showed moved right, so that the panorama scrolls as it grows.
void ShowStrip(TShow3D& d, tb::PicHandle strip) {
  if (!d.view || !d.view->IsShownOnScreen() || !d.view->Focus()) return;
  const fw::VRect extent = d.view->GetExtent();
  const tb::Rect bounds{std::int16_t(extent.top), std::int16_t(extent.left),
                        std::int16_t(extent.bottom), std::int16_t(extent.right)};
  tb::ClipRect(&bounds);
  tb::ScrollRect(&bounds, std::int16_t(Width(d.windowRect) - 4), 0, tb::RgnHandle{});
  const tb::Rect place{bounds.top, bounds.left, std::int16_t(bounds.top + Height(d.windowRect)),
                       std::int16_t(bounds.left + Width(d.windowRect))};
  tb::EraseRect(&place);
  tb::ForeColor(tb::blackColor);
  tb::DrawPicture(strip, &place);
}

// The rotated strips as one picture, 768 wide and 2496 high, strip n at
// rows (n - 1) x 32, spooled to `path`.
std::int16_t WriteStripsAsPicture(CaptureFile& rotated, const fs::path& path) {
  rotated.Rewind();
  const tb::Rect frame{0, 0, std::int16_t(kPanoramaAround), std::int16_t(kPanoramaHeight)};
  World scratch(tb::Rect{0, 0, 8, 8});
  if (!scratch.Get()) return kMemFull;
  tb::PicHandle whole = tb::OpenPicture(&frame);
  std::int16_t result = 0;
  for (std::int32_t n = 1; n <= kPanoramaStrips && result == 0; ++n) {
    std::vector<std::uint8_t> bytes;
    result = ReadPictureFromFile(rotated.File(), bytes);
    if (result != 0) break;
    tb::PicHandle strip = PictureFromBytes(bytes);
    if (!strip) {
      result = kMemFull;
      break;
    }
    const tb::Rect place{std::int16_t((n - 1) * kPanoramaStripWidth), 0,
                         std::int16_t(n * kPanoramaStripWidth), std::int16_t(kPanoramaHeight)};
    tb::DrawPicture(strip, &place);
    tb::KillPicture(strip);
  }
  tb::ClosePicture();
  if (result == 0) result = tb::WritePictureFile(path.string(), whole);
  tb::KillPicture(whole);
  return result;
}

}  // namespace

void HideWindowsForCapture() {
  if (gCapturing) return;
  gCapturing = true;
  BeginExportModalSuppression();
}

void ShowWindowsAfterCapture() {
  if (!gCapturing) return;
  gCapturing = false;
  EndExportModalSuppression();
}

bool CapturingWindows() { return gCapturing; }

std::vector<std::uint32_t> PicturePixels(tb::PicHandle picture, std::int32_t width,
                                         std::int32_t height) {
  const tb::Rect bounds{0, 0, std::int16_t(height), std::int16_t(width)};
  World world(bounds);
  if (!world.Get() || !picture) return {};
  tb::EraseRect(&bounds);
  tb::DrawPicture(picture, &bounds);
  std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
  for (std::int32_t r = 0; r < height; ++r)
    std::copy(world.Row(r), world.Row(r) + width, pixels.begin() + std::ptrdiff_t(r) * width);
  return pixels;
}

tb::PicHandle RotateStripPicture(tb::PicHandle strip, const tb::Rect& destination) {
  // F: the strip with its margin, 36 wide and 772 high; G: the same turned.
  const tb::Rect fBounds{-2, -2, std::int16_t(kPanoramaHeight + 2),
                         std::int16_t(kPanoramaStripWidth + 2)};
  const std::int32_t fw = Width(fBounds), fh = Height(fBounds);
  std::vector<std::uint32_t> f(std::size_t(fw) * std::size_t(fh), 0xFFFFFFFFu);
  {
    World world(fBounds);
    if (!world.Get() || !strip) return tb::PicHandle{};
    for (std::int32_t r = 0; r < fh; ++r) std::fill(world.Row(r), world.Row(r) + fw, 0xFFFFFFFFu);
    // A strip framed smaller (anti-aliasing) is scaled up to the bounds.
    tb::DrawPicture(strip, &fBounds);
    for (std::int32_t r = 0; r < fh; ++r)
      std::copy(world.Row(r), world.Row(r) + fw, f.begin() + std::ptrdiff_t(r) * fw);
  }
  const std::vector<std::uint32_t> g = RotateStripPixels(f, fw, fh);  // fh wide, fw high
  const tb::Rect gBounds{-2, -2, std::int16_t(kPanoramaStripWidth + 2),
                         std::int16_t(kPanoramaHeight + 2)};
  World world(gBounds);
  if (!world.Get()) return tb::PicHandle{};
  for (std::int32_t r = 0; r < fw; ++r)
    std::copy(g.begin() + std::ptrdiff_t(r) * fh, g.begin() + std::ptrdiff_t(r + 1) * fh,
              world.Row(r));
  const tb::Rect frame{std::int16_t(destination.top + 2), std::int16_t(destination.left + 2),
                       std::int16_t(destination.bottom - 2), std::int16_t(destination.right - 2)};
  const tb::Rect source{0, 0, std::int16_t(kPanoramaStripWidth), std::int16_t(kPanoramaHeight)};
  tb::ClipRect(&frame);
  tb::PicHandle rotated = tb::OpenPicture(&frame);
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  tb::CopyBits(tb::GetPortBitMapForCopyBits(world.Get()), tb::GetPortBitMapForCopyBits(world.Get()),
               &source, &frame, tb::srcCopy, tb::RgnHandle{});
  tb::ClosePicture();
  return rotated;
}

std::int16_t ExportQtvrPanoramaTo(TShow3D& d, const fs::path& chosen) {
  PanoramaScope scope(d);
  const std::int16_t savedResolution = d.resolution, savedAntiAliasing = d.antiAliasing;
  const fs::path movie =
      IsPicFileName(chosen.filename().string()) ? chosen : PanoramaMovieName(chosen);
  d.lens = PanoramaLens();
  d.renderMode = 3;
  DisposePicture(d.renderedPicture);
  if (d.objectList && d.objectList->visibilityChanged) {
    FreeRenderTextures();
    ReleaseLightRecords(d);
    d.objectList->visibilityChanged = 0;
  }
  if (!LoadRenderTextures(d.objectList, d.materials)) return kMemFull;

  CaptureFile strips, rotated;
  const fs::path temporary = fs::temp_directory_path();
  std::int16_t result = strips.Create(temporary);
  if (result == 0) result = rotated.Create(temporary);
  if (result != 0) return result;
  if (UserAbortRequested()) return kCancelled;

  // A higher chosen resolution becomes anti-aliasing of a 72-dpi panorama.
  const PanoramaQuality quality = PanoramaRenderQuality(d.resolution, d.antiAliasing);
  d.antiAliasing = quality.antiAliasing;
  d.resolution = quality.resolution;
  d.windowRect = kPanoramaStripRect;

  UpdateShow3DInverseScale(d);
  double scale = gShow3DInverseScale;
  tb::Rect R = kPanoramaStripRect;
  RenderSceneOut scene;
  {
    // A reserve held while the scene is built leaves room for the strips.
    tb::Handle reserve = tb::NewHandle(kSceneReserve);
    try {
      if (reserve) BuildRenderScene(d, R, scene, scale);
    } catch (const tb::FailureError& f) {
      result = f.code() ? f.code() : kMemFull;
    }
    if (reserve) tb::DisposeHandle(reserve);
  }
  struct SceneBlocks {
    RenderSceneOut& scene;
    TShow3D& d;
    ~SceneBlocks() {
      if (scene.polygons) tb::DisposeHandle(scene.polygons);
      scene.polygons = tb::kNoHandle;
      if (d.textureFrames) tb::DisposeHandle(d.textureFrames);
      d.textureFrames = tb::kNoHandle;
      UnlockRenderTextures();
    }
  } blocks{scene, d};
  if (result != 0) return result;
  if (scene.steps == 0) return UserAbortRequested() ? kCancelled : kMemFull;
  if (d.textureFrames) tb::DisposeHandle(d.textureFrames);
  d.textureFrames = scene.frames;
  scene.frames = tb::kNoHandle;
  RenderPolygon* polygons = PolygonsOf(scene.polygons);
  const TileGrid grid{scene.tileRows, scene.tileColumns};

  try {
    const bool shadows = d.lightsPrepared == 0 && (d.lightCount > 0 || d.naturalLight);
    std::int32_t units = kPanoramaStrips * scene.steps;
    if (d.stereo) units = 2 * units + kPanoramaStrips;
    if (d.lightRecords) units += 4 * (d.lightCount + 2);
    if (shadows) units += d.lightRasterCount + 1;
    ProgressBegin(units + 3, kPanoramaRenderingMessage, 0);
    if (shadows) RenderShadowRasters(d, scene.count, polygons);
    PrepareRenderTextures(d.materials);
    LockRenderTextures();
    d.exposureFactor = 0.0;

    // The exposure of four previews around the eye, when there are lights.
    if (d.lightRecords) {
      double slots[4] = {0, 0, 0, 0};
      bool all = true;
      for (int k = 0; k < 4 && result == 0; ++k) {
        SetViewPoint(d, k * 90.0, 0.0);
        tb::ClipRect(&kPanoramaPreviewRect);
        result = RenderShow3DTile(d, kPanoramaPreviewRect, kPanoramaPreviewLens, polygons,
                                  scene.count, scene.passKind, scale, slots[k]);
        all = all && result == 0;
      }
      d.lens = PanoramaLens();
      d.windowRect = kPanoramaStripRect;
      if (all) d.exposureFactor = (slots[0] + slots[1] + slots[2] + slots[3]) * 0.25;
    }

    // The strips, a turn around the eye.
    double azimuth = 0;
    for (std::int32_t k = 1; k <= kPanoramaStrips && result == 0; ++k) {
      if (UserAbortRequested()) break;
      SetViewPoint(d, azimuth, 0.0);
      tb::ClipRect(&kPanoramaStripRect);
      result = d.stereo ? RenderShow3DStereo(d, R, polygons, scene.count, grid, scale,
                                             scene.passKind, false)
                        : RenderShow3DShaded(d, R, polygons, scene.count, grid, scale,
                                             scene.passKind, false, nullptr);
      if (result == 0 && !d.renderedPicture) result = kMemFull;
      if (result != 0) break;
      ShowStrip(d, tb::PicHandle(d.renderedPicture));
      result = AppendPictureToFile(strips.File(), PictureBytes(d.renderedPicture));
      DisposePicture(d.renderedPicture);
      // The display's azimuth grows turning left; the panorama runs to the
      // right, strip by strip, as the image is read.
      azimuth -= kPanoramaStripDegrees;
    }
  } catch (const tb::FailureError& f) {
    result = f.code() ? f.code() : kMemFull;
  }
  ProgressEnd(true);
  d.exposureFactor = 0.0;
  d.resolution = savedResolution;
  d.antiAliasing = savedAntiAliasing;
  if (result != 0) return result;
  if (UserAbortRequested()) return kCancelled;

  // The strips stood on their side, the first (azimuth 0) at the bottom.
  ProgressBegin(kPanoramaStrips, kPanoramaRotatingMessage, 0);
  strips.Rewind();
  for (std::int32_t k = 1; k <= kPanoramaStrips && result == 0; ++k) {
    if (UserAbortRequested()) return kCancelled;
    std::vector<std::uint8_t> bytes;
    result = ReadPictureFromFile(strips.File(), bytes);
    if (result != 0) break;
    tb::PicHandle strip = PictureFromBytes(bytes);
    if (!strip) return kMemFull;
    const tb::Rect destination{std::int16_t(-2 + RotatedStripTop(k)), -2,
                               std::int16_t(RotatedStripTop(k) + kPanoramaStripWidth + 2),
                               std::int16_t(kPanoramaHeight + 2)};
    tb::PicHandle turned = RotateStripPicture(strip, destination);
    tb::KillPicture(strip);
    if (!turned) {
      result = kCancelled;
      break;
    }
    result = AppendPictureToFile(rotated.File(), PictureBytes(turned));
    tb::KillPicture(turned);
    ProgressAdvance(1);
  }
  ProgressEnd(true);
  if (result != 0) return result;
  if (UserAbortRequested()) return kCancelled;

  // A picture name writes the rotated strips as one picture, no movie.
  if (IsPicFileName(chosen.filename().string())) return WriteStripsAsPicture(rotated, movie);

  // The movie, and the cylindrical image beside it.
  ProgressBegin(kPanoramaStrips, kPanoramaMovieMessage, 0);
  rotated.Rewind();
  std::vector<std::vector<std::uint32_t>> upright;
  const ReadNextStrip next = [&](std::vector<std::uint32_t>& pixels) -> std::int16_t {
    ProgressAdvance(1);
    std::vector<std::uint8_t> bytes;
    const std::int16_t read = ReadPictureFromFile(rotated.File(), bytes);
    if (read != 0) return read;
    tb::PicHandle picture = PictureFromBytes(bytes);
    if (!picture) return kMemFull;
    pixels = PicturePixels(picture, kPanoramaHeight, kPanoramaStripWidth);
    tb::KillPicture(picture);
    if (pixels.empty()) return kMemFull;
    // Back on its feet for the image: in[i][j] = turned[W - 1 - j][i].
    std::vector<std::uint32_t> strip(pixels.size());
    for (std::int32_t i = 0; i < kPanoramaHeight; ++i)
      for (std::int32_t j = 0; j < kPanoramaStripWidth; ++j)
        strip[std::size_t(i * kPanoramaStripWidth + j)] =
            pixels[std::size_t((kPanoramaStripWidth - 1 - j) * kPanoramaHeight + i)];
    upright.push_back(std::move(strip));
    return 0;
  };
  result = ExportQuickTimeVR(
      next, kPanoramaStrips,
      std::uint32_t(kPanoramaStripWidth) << 16 | std::uint32_t(kPanoramaHeight), movie);
  ProgressEnd(true);
  if (result != 0) return result;
  result = WritePanoramaImage(PanoramaImageName(movie), upright);
  if (result != 0) {
    std::error_code ec;
    fs::remove(movie, ec);
  }
  return result;
}

void ExportQtvrPanorama(TShow3D& d) {
  gRenderAlertsEnabled = false;
  if (gAskRenderOptions && !RunRenderOptionsDialog(d)) return;
  std::int32_t version = 0;
  if (QuickTimeVRAvailable(&version) != 0 || version < kMediaLibraryVersion) {
    AlertErrorFromList(kNoPanoramaLibraryMessage);
    return;
  }
  std::string documentName = "Untitled";
  if (d.toolHandler && d.toolHandler->document) documentName = d.toolHandler->document->GetTitle();
  tb::FSSpec spec{};
  fs::path chosen;
  {
    // The palettes stay hidden from the dialog on to the end of the capture.
    HideWindowsForCapture();
    const bool confirmed = PutFileWithSuppression(
        "Save QTVR movie as:", PanoramaDefaultName(documentName), &spec, false);
    if (confirmed && tb::FSpGetFullPath(spec, &chosen) != 0) chosen.clear();
    if (!confirmed || chosen.empty()) {
      ShowWindowsAfterCapture();
      return;
    }
  }
  const std::int16_t result = ExportQtvrPanoramaTo(d, chosen);
  if (result < 0 && result != kCancelled && !UserAbortRequested()) {
    ReportErrorIfAny(result, tb::Str255());
  }
}
