/*
 * Plays a walk-through as a wireframe preview, renders its frames, and hands them to the movie
 * export. InstallWalkDisplayServices hooks these functions into the tools, which then call them in
 * the order begin, frame by frame, end. The state between those calls sits in gRun: the saved
 * camera, the offscreen and the scene. For a movie, ToolWalkSource has the path chosen first, then
 * starts the run, copies out pictures and ends it.
 */
#include "render3d/walk_frames.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/memory_blocks.h"
#include "core/offscreen.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "document/document_commands.h"
#include "document/element_list.h"
#include "document/exchange_dispatch.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/framework/view.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_strings.h"
#include "render3d/display/conversion.h"
#include "render3d/display/wireframe.h"
#include "render3d/display_dialogs.h"
#include "render3d/export/panorama_export.h"
#include "render3d/renderer/lights.h"
#include "render3d/renderer/render_scene.h"
#include "render3d/renderer/shaded_render.h"
#include "render3d/show3d.h"
#include "render3d/walk_chooser.h"
#include "tools/tool_kinds.h"
#include "tools/view_set_tools.h"
#include "tools/walk_through.h"

namespace {

constexpr std::int16_t kWalkStrings = 320;

// Returns the empty handle so that a caller can free and clear a field in one assignment; an empty
// handle is accepted too.
tb::Handle FreeHandle(tb::Handle h) {
  if (h) tb::DisposeHandle(h);
  return tb::kNoHandle;
}
constexpr std::int16_t kMovieTitle = 4;

// The display's camera, put back once a preview or a render run ends.
struct SavedCamera {
  double azimuth = 0, elevation = 0;
  double eye[3] = {0, 0, 0};
};

SavedCamera SaveCamera(const TShow3D& d) {
  SavedCamera c;
  c.azimuth = d.viewAzimuth;
  c.elevation = d.viewElevation;
  std::copy(d.eyePoint, d.eyePoint + 3, c.eye);
  return c;
}

void RestoreCamera(TShow3D& d, const SavedCamera& c) {
  SetViewPoint(d, c.azimuth, c.elevation);
  std::copy(c.eye, c.eye + 3, d.eyePoint);
}

void SetFrameCamera(TShow3D& d, const WalkFrame& f) {
  SetViewPoint(d, f.azimuth, f.elevation);
  std::copy(f.eye, f.eye + 3, d.eyePoint);
}

// The rectangle is centred on the origin. Halves are cut toward zero, so an odd size loses one
// pixel: a width of 321 gives -160 to 160, which is 320 wide.
tb::Rect PictureRect(const TShow3D& d) {
  const std::int16_t w = d.movieWidth, h = d.movieHeight;
  return tb::Rect{std::int16_t(-h / 2), std::int16_t(-w / 2), std::int16_t(h / 2),
                  std::int16_t(w / 2)};
}

// What one preview or render run keeps between its steps.
struct WalkRun {
  TShow3D* display = nullptr;
  SavedCamera camera;
  OffscreenRecord offscreen;
  bool offscreenMade = false;
  RenderSceneOut scene;
  double scale = 1.0;
  // Set when each frame first needs a small trial rendering to measure its exposure.
  bool lightPass = false;
  bool running = false;
};
// Preview and render run share this one record, so one must end before the other begins; either
// start overwrites it.
WalkRun gRun;

bool FocusWindow(TShow3D& d) { return d.view && d.view->Focus(); }

// ---- The view tools' camera -------------------------------------------------

void ReadViewCamera(TShow3D& d, ViewToolCamera& c) {
  std::copy(d.eyePoint, d.eyePoint + 3, c.eye);
  c.azimuth = d.viewAzimuth;
  c.elevation = d.viewElevation;
  c.section = d.clipDepth;
  c.nearDepth = d.nearDepth;
  c.farDepth = d.farDepth;
  c.focalPixels = d.lens;
  c.windowWidth = double(d.windowRect.right) - d.windowRect.left;
  c.windowHeight = double(d.windowRect.bottom) - d.windowRect.top;
}

void WriteViewCamera(TShow3D& d, const ViewToolCamera& c) {
  // The eye (TShow3D::SetEyePoint takes y first), then the view point.
  d.SetEyePoint(&c.eye[1], &c.eye[0], &c.eye[2]);
  SetViewPoint(d, c.azimuth, c.elevation);
  d.clipDepth = c.section;
  d.nearDepth = c.nearDepth;
  d.farDepth = c.farDepth;
  d.cameraPlaced = true;
  InvalidateRendering(d);
}

// ---- The preview ------------------------------------------------------------------

tb::Handle RunWalkSettings(TWalkThrough& tool, TLayerG* list, std::int16_t titleIndex) {
  if (!tool.display) return tb::kNoHandle;
  TShow3D& d = *tool.display;
  tb::Str255 title;
  tb::GetIndString(title, kWalkStrings, titleIndex);
  // Height comes first in this pair, then width. The display takes the sizes back only when a path
  // was chosen, so cancelling changes neither.
  std::int16_t size[2] = {d.movieHeight, d.movieWidth};
  const tb::Handle path = RunMovieSettingsDialog(size, list, tool, title.Str());
  if (path) {
    d.movieHeight = size[0];
    d.movieWidth = size[1];
  }
  return path;
}

void BeginPreview(TWalkThrough& tool) {
  if (!tool.display) return;
  TShow3D& d = *tool.display;
  gRun = WalkRun{};
  gRun.display = &d;
  gRun.camera = SaveCamera(d);
  HideWindowsForCapture();
  tool.pictureRect = PictureRect(d);
  FocusWindow(d);
  FreeRenderTextures();
  d.windowRect = tool.pictureRect;
  InvalidateRendering(d);
  ReleaseLightRecords(d);
  d.pictureScale = 1.0;
  d.drawingOffWindow = 1;
  tb::PenNormal();
  tb::TextMode(1);
  tb::ForeColor(tb::blackColor);
  if (d.view) {
    const fw::VRect e = d.view->GetExtent();
    const tb::Rect extent{0, 0, std::int16_t(e.bottom - e.top), std::int16_t(e.right - e.left)};
    tb::EraseRect(&extent);
    InitOffscreen(&gRun.offscreen);
    NewOffscreen(&gRun.offscreen, 32, extent);
    // Without an offscreen world the preview still runs, with PreviewFrame drawing straight into
    // the window.
    gRun.offscreenMade = gRun.offscreen.world != nullptr;
  }
}

void PreviewFrame(TWalkThrough& tool, const WalkFrame& frame) {
  if (!tool.display) return;
  TShow3D& d = *tool.display;
  SetFrameCamera(d, frame);
  // Background and wireframe are composed offscreen and copied in one go, so the window doesn't
  // show a half-drawn frame.
  if (gRun.offscreenMade) {
    BeginOffscreenDrawing(&gRun.offscreen);
    FillOffscreen(&gRun.offscreen, Show3DBackground());
    DrawShow3DWireframe(d);
    EndOffscreenDrawing(&gRun.offscreen);
    if (FocusWindow(d)) CopyOffscreenToWindow(&gRun.offscreen);
  } else {
    DrawShow3DWireframe(d);
  }
}

// The offscreen record and the saved camera live in gRun, so both are used before gRun is reset at
// the end.
void EndPreview(TWalkThrough& tool) {
  if (!tool.display) return;
  TShow3D& d = *tool.display;
  if (gRun.offscreenMade) DisposeOffscreen(&gRun.offscreen);
  gRun.offscreenMade = false;
  d.drawingOffWindow = 0;
  RestoreCamera(d, gRun.camera);
  tool.FreeFrames();
  if (d.view) d.view->ForceRedraw();
  ShowWindowsAfterCapture();
  gRun = WalkRun{};
}

// ---- The render run ----------------------------------------------------------------

bool BeginRun(TWalkThrough& tool) {
  if (!tool.display) return false;
  TShow3D& d = *tool.display;
  if (gAskRenderOptions && !RunRenderOptionsDialog(d)) return false;
  HideWindowsForCapture();
  gRun = WalkRun{};
  // EndRun restores resolution, oversampling and camera if this matches its display, so it is set
  // together with the saved values.
  gRun.display = &d;
  gRun.camera = SaveCamera(d);
  tool.savedResolution = d.resolution;
  tool.savedOversampling = d.antiAliasing;
  // The factor is worked out from the real resolution before that is replaced by 72. A resolution
  // of 300 with factor 1 thus renders at 72 with factor 4.
  d.antiAliasing = RunOversampling(d.resolution, d.antiAliasing);
  d.resolution = 72;
  if (d.objectList && d.objectList->visibilityChanged) {
    FreeRenderTextures();
    ReleaseLightRecords(d);
    d.objectList->visibilityChanged = 0;
  }
  if (!LoadRenderTextures(d.objectList, d.materials)) {
    InvalidateRendering(d);
    return false;
  }
  PrepareRenderTextures(d.materials);
  LockRenderTextures();
  FocusWindow(d);
  tool.pictureRect = PictureRect(d);
  tool.captureRect = tool.pictureRect;
  d.windowRect = tool.pictureRect;
  tb::Rect r = tool.pictureRect;
  double scale = gShow3DInverseScale;
  BuildRenderScene(d, r, gRun.scene, scale);
  if (gRun.scene.count <= 0) {
    gRun.scene.polygons = FreeHandle(gRun.scene.polygons);
    gRun.scene.frames = FreeHandle(gRun.scene.frames);
    tb::Failure(tb::kMemFullErr);
  }
  gRun.scale = scale;
  d.textureFrames = FreeHandle(d.textureFrames);
  // Ownership of the frames handle passes to the display. Clearing it in gRun keeps EndRun, which
  // frees both fields, from freeing one handle twice.
  d.textureFrames = gRun.scene.frames;
  gRun.scene.frames = tb::kNoHandle;
  tool.tilesAcross = gRun.scene.tileColumns;
  tool.tilesDown = gRun.scene.tileRows;
  const bool lights = d.lightRecords && d.lightCount > 0;
  if (lights && !d.lightsPrepared) {
    RenderShadowRasters(d, gRun.scene.count,
                        reinterpret_cast<RenderPolygon*>(tb::Deref(gRun.scene.polygons)));
    ProgressEnd(true);
  }
  // With lights, the exposure pass is used when the picture is split into tiles or when the
  // transparent polygons make up the whole polygon count.
  gRun.lightPass = lights && (tool.tilesAcross > 1 || tool.tilesDown > 1 ||
                              d.polygonCount == d.transparentPolygonCount);
  std::int32_t frames = 0, last = 0;
  tool.FrameRange(frames, last);
  // Both ends count and the first frame is at least 1: a range of 5 to 10 gives 6 frames, 0 to 10
  // gives 10, and a reversed range such as 10 to 5 gives 0.
  const std::int32_t count =
      std::max<std::int32_t>(0, last - std::max<std::int32_t>(frames, 1) + 1);
  std::int32_t units = gRun.scene.count + (gRun.lightPass ? d.lightCount + 2 : 0);
  // With 500 polygons, 3 lights and a light pass a frame costs 505 units, so 10 frames make 5050.
  // Stereo doubles that and adds one unit per frame, 10110 in all.
  const std::int32_t total = d.stereo ? 2 * count * units + count : count * units;
  ProgressBegin(total + 1, 2, 0);
  gRun.running = true;
  return true;
}

// Renders into the display's renderedPicture and returns that same handle, which the display still
// owns and frees at the next frame. An empty handle comes back if the run has not begun or a
// renderer reports a nonzero result.
tb::Handle RenderRunFrame(TWalkThrough& tool, const WalkFrame& frame) {
  if (!tool.display || !gRun.running) return tb::kNoHandle;
  TShow3D& d = *tool.display;
  d.renderedPicture = FreeHandle(d.renderedPicture);
  SetFrameCamera(d, frame);
  auto* polygons = reinterpret_cast<RenderPolygon*>(tb::Deref(gRun.scene.polygons));
  const TileGrid grid{gRun.scene.tileRows, gRun.scene.tileColumns};
  if (gRun.lightPass) {
    const tb::Rect small = LightPrePassRect(tool.captureRect);
    // Lens and scale shrink by this ratio of trial width to full width, so the trial frames the
    // same view. A 640 by 480 picture becomes 138 by 104, giving 0.2156. The lower bound of 1
    // avoids a division by zero.
    const double k = double(small.right - small.left) /
                     std::max(1.0, double(tool.captureRect.right - tool.captureRect.left));
    double exposure = 0;
    const double previous = d.exposureFactor;
    if (RenderShow3DTile(d, small, k * d.lens, polygons, gRun.scene.count, gRun.scene.passKind,
                         gShow3DInverseScale * k, exposure) != 0)
      return tb::kNoHandle;
    // Averaging with the preceding exposure softens jumps in brightness between frames: 1.0 before
    // and 2.0 measured gives 1.5. With 0 before, the measured value is taken whole.
    d.exposureFactor = previous != 0 ? 0.5 * (previous + exposure) : exposure;
  }
  tb::Rect r = tool.pictureRect;
  const std::int16_t result =
      d.stereo ? RenderShow3DStereo(d, r, polygons, gRun.scene.count, grid, gRun.scale,
                                    gRun.scene.passKind, false)
               : RenderShow3DShaded(d, r, polygons, gRun.scene.count, grid, gRun.scale,
                                    gRun.scene.passKind, false, nullptr);
  if (result != 0) return tb::kNoHandle;
  tool.ShowRenderedPicture();
  return d.renderedPicture;
}

// Frees the scene and the texture frames that BeginRun passed to the display. gRun is cleared
// last, because the saved camera and the scene handles are read from it.
void EndRun(TWalkThrough& tool) {
  if (!tool.display) return;
  TShow3D& d = *tool.display;
  ShowWindowsAfterCapture();
  if (gRun.display == &d) {
    d.resolution = tool.savedResolution;
    d.antiAliasing = tool.savedOversampling;
    RestoreCamera(d, gRun.camera);
  }
  gRun.scene.polygons = FreeHandle(gRun.scene.polygons);
  gRun.scene.frames = FreeHandle(gRun.scene.frames);
  d.textureFrames = FreeHandle(d.textureFrames);
  UnlockRenderTextures();
  ProgressEnd(true);
  gRun = WalkRun{};
}

void ShowPicture(TWalkThrough& tool) {
  if (!tool.display) return;
  TShow3D& d = *tool.display;
  if (!d.renderedPicture || !d.view || !FocusWindow(d)) return;
  const fw::VRect e = d.view->GetExtent();
  const tb::Rect extent{0, 0, std::int16_t(e.bottom - e.top), std::int16_t(e.right - e.left)};
  const tb::RGBColor background = d.backgroundColour;
  tb::RGBForeColor(&background);
  tb::PaintRect(&extent);
  tb::ForeColor(tb::blackColor);
  const tb::Rect frame = tb::GetPictureFrame(tb::PicHandle(d.renderedPicture));
  const std::int16_t w = frame.right - frame.left, h = frame.bottom - frame.top;
  // A picture larger than the view gets a negative offset and overhangs evenly: 480 high in a view
  // of 400 starts at -40.
  const std::int16_t top = std::int16_t((extent.bottom - h) / 2);
  const std::int16_t left = std::int16_t((extent.right - w) / 2);
  const tb::Rect centred{top, left, std::int16_t(top + h), std::int16_t(left + w)};
  tb::DrawPicture(tb::PicHandle(d.renderedPicture), &centred);
}

// ---- The movie frames ----------------------------------------------------------------

// The walk-through tool as the movie export's frame source.
class ToolWalkSource : public WalkMovieSource {
 public:
  WalkMovieSource* previous = nullptr;

  static TWalkThrough* ToolOf(TMainDocument& document) {
    return document.toolHandler ? dynamic_cast<TWalkThrough*>(
                                      document.toolHandler->FindToolById(kWalkThroughCommand))
                                : nullptr;
  }

  bool ChoosePath(TMainDocument& document, const std::string&, WalkMoviePlan* plan) override {
    TWalkThrough* tool = ToolOf(document);
    if (!tool || !tool->display) return false;
    TLayerG* list = tool->layerHandler ? tool->layerHandler->list3D : nullptr;
    const tb::Handle path = RunWalkSettings(*tool, list, kMovieTitle);
    if (!path) return false;
    // Set once a path is chosen; until then PreparePath returns false and FramePicture gives no
    // picture.
    tool_ = tool;
    // The movie plays at the rate its frames were counted for: the walk
    // keeps the speed chosen for it.
    if (tool->movie.frameRate > 0) WalkMovieCompression().frameRate = tool->movie.frameRate;
    tool->ComputeFrames(path);
    const std::uint8_t* name = ElementHeader(path)->name;
    plan->pathName.assign(reinterpret_cast<const char*>(name + 1), std::min<int>(name[0], 31));
    plan->firstFrame = tool->firstFrame;
    plan->lastFrame = tool->lastFrame;
    plan->frameCount = tool->frameCount;
    plan->width = tool->display->movieWidth;
    plan->height = tool->display->movieHeight;
    // The fraction is dropped and the result is at least 1: 12.5 gives 12, 0.5 gives 1.
    plan->framesPerSecond = std::max(1, int(FixedToReal(tool->movie.frameRate)));
    return true;
  }
  bool PreparePath(TMainDocument&) override { return tool_ && tool_->BeginRenderRun(); }
  // A copy of the frame's rendering: the display keeps its own picture
  // until the next frame, and the movie writer disposes what it is given.
  tb::PicHandle FramePicture(std::int32_t n) override {
    if (!tool_) return tb::PicHandle{};
    tb::Handle picture = tool_->RenderFrame(n);
    if (!picture || tb::HandToHand(&picture) != 0) return tb::PicHandle{};
    return tb::PicHandle(picture);
  }
  // Ends the render run that PreparePath started. Clearing tool_ last makes a repeated call do
  // nothing until a path is chosen again.
  void EndPreview(TMainDocument&) override {
    if (!tool_) return;
    tool_->EndRenderRun();
    tool_->FreeFrames();
    if (tool_->display && tool_->display->view) tool_->display->view->ForceRedraw();
    tool_ = nullptr;
  }
  // The dialog shows and sets the frame rate of the drawing's walk, the
  // rate that its frames are counted for and its movie plays at.
  void RunCompressionSettings(TMainDocument& document) override {
    TWalkThrough* tool = ToolOf(document);
    WalkCompression& compression = WalkMovieCompression();
    if (tool && tool->movie.frameRate > 0) compression.frameRate = tool->movie.frameRate;
    if (previous) previous->RunCompressionSettings(document);
    if (tool && compression.frameRate > 0) tool->movie.frameRate = compression.frameRate;
  }

 private:
  TWalkThrough* tool_ = nullptr;
};

ToolWalkSource gToolSource;

}  // namespace

// Up to 72 the factor stays, from 73 to 144 it is raised to at least 2, and above 144 to at least
// 4. A higher factor already set is kept.
std::int16_t RunOversampling(std::int16_t resolution, std::int16_t oversampling) {
  if (resolution > 144) return std::max<std::int16_t>(oversampling, 4);
  if (resolution > 72) return std::max<std::int16_t>(oversampling, 2);
  return oversampling;
}

// Scales the rectangle to about 14400 pixels with its proportions kept. For 640 by 480 the factor
// is the root of 14400 / 307200, about 0.2165. An empty rectangle is scaled by 1.
tb::Rect LightPrePassRect(const tb::Rect& p) {
  const double w = double(p.right) - p.left, h = double(p.bottom) - p.top;
  const double v = w > 0 && h > 0 ? std::sqrt(14400.0 / (w * h)) : 1.0;
  return tb::Rect{std::int16_t(std::lround(p.top * v)), std::int16_t(std::lround(p.left * v)),
                  std::int16_t(std::lround(p.bottom * v)), std::int16_t(std::lround(p.right * v))};
}

void InstallWalkDisplayServices() {
  RegisterWalkChooserClasses();
  ViewToolDisplay().read = ReadViewCamera;
  ViewToolDisplay().write = WriteViewCamera;
  WalkDisplayServices& s = WalkDisplay();
  s.runMovieSettings = RunWalkSettings;
  s.beginPreview = BeginPreview;
  s.previewFrame = PreviewFrame;
  s.endPreview = EndPreview;
  s.beginRenderRun = BeginRun;
  s.renderFrame = RenderRunFrame;
  s.endRenderRun = EndRun;
  s.showRenderedPicture = ShowPicture;
  s.userCancelled = UserAbortRequested;
  SetWalkPreviewRunner([](TMainDocument& document) {
    if (TWalkThrough* tool = ToolWalkSource::ToolOf(document)) tool->PreviewWalk();
  });
  // Installing twice must not make the source its own predecessor, or RunCompressionSettings would
  // call itself without end.
  if (!gToolSource.previous) {
    WalkMovieSource* previous = SetWalkMovieSource(&gToolSource);
    gToolSource.previous = previous != &gToolSource ? previous : nullptr;
  }
}
