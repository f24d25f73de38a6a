#include "views/view_3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "context/output_state.h"
#include "core/alerts.h"
#include "core/layout.h"
#include "core/offscreen.h"
#include "core/progress.h"
#include "document/document_commands.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/file_handler.h"
#include "document/main_document.h"
#include "document/object_draw_colours.h"
#include "document/update_area.h"
#include "platform/failures/failures.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/text_drawing.h"
#include "render3d/display/conversion.h"
#include "render3d/display/wireframe.h"
#include "render3d/display_dialogs.h"
#include "render3d/renderer/shaded_render.h"
#include "render3d/show3d.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/look_colors.h"
#include "views/app_window.h"
#include "views/view_globals.h"
#include "views/work_view.h"

ORB_FW_DEFINE_CLASS(T3DView, TActiveView)

namespace {

constexpr std::int16_t kPreviewSide = 100;
constexpr std::int16_t kDrawCursor = 2;

StandardOutputSizeProc gOutputSizes = nullptr;
PreviewMaker gPreviousPreviewMaker = nullptr;

std::int16_t Clamp16(double v) {
  if (!(v == v)) return 0;
  return std::int16_t(std::clamp(v, -32768.0, 32767.0));
}

// The display's oversampling factor (its anti-aliasing setting, which the
// render runs raise for high resolutions), as 1, 2 or 4.
std::int32_t OversamplingFactor(const TShow3D& d) {
  return d.antiAliasing >= 4 ? 4 : d.antiAliasing >= 2 ? 2 : 1;
}

// The preview a saved drawing carries: of the 3D view in the 3D mode,
// otherwise of the layout's drawing view.
tb::Handle Preview3D(TMainDocument& document) {
  if (document.displayState.documentMode == 3)
    if (auto* view = static_cast<T3DView*>(document.view3D))
      if (tb::Handle picture = MakeDrawingPreview3D(*view)) return picture;
  TLayOutView* current = document.layout ? document.layout->view : nullptr;
  if (auto* work = dynamic_cast<TWorkView*>(current))
    if (tb::Handle picture = MakeDrawingPreview2D(*work)) return picture;
  return gPreviousPreviewMaker ? gPreviousPreviewMaker(document) : tb::kNoHandle;
}

}  // namespace

void StandardView3DAngles(std::int16_t n, double& azimuth, double& elevation) {
  static constexpr double kAngles[6][2] = {{-90, -90}, {-90, 90}, {-90, 0},
                                           {90, 0},    {180, 0},  {0, 0}};
  azimuth = elevation = 0;
  if (n >= 1 && n <= 6) azimuth = kAngles[n - 1][0], elevation = kAngles[n - 1][1];
}

void SetStandardOutputSizeProc(StandardOutputSizeProc proc) { gOutputSizes = proc; }

TMainDocument* T3DView::Document() const { return toolHandler ? toolHandler->document : nullptr; }

void T3DView::Free() {
  TMainDocument* d = Document();
  if (d && display && d->show3D == display && display->view == this) display->view = nullptr;
  TActiveView::Free();
}

void T3DView::RunMenuCommand(fw::CommandNumber command) {
  ViewCommand(command);
  TActiveView::RunMenuCommand(command);
}

void T3DView::FrameChanged() {
  const fw::VRect f = GetFrame();
  scrollOrigin = fw::VPoint{(f.top + f.bottom) / 2, (f.left + f.right) / 2};
}

void T3DView::Resize(const fw::VPoint& size, bool invalidate) {
  TActiveView::Resize(size, invalidate);
  RequestRedraw();
}

void T3DView::RequestRedraw() {
  if (TMainDocument* d = Document()) Refresh3DWindowBackgrounds(*d);
}

bool T3DView::DoMouseCommand(const fw::VPoint&, const tb::EventRecord&) { return true; }

bool T3DView::DoSetCursor(const fw::VPoint& where) {
  tb::PenMode(tb::patXor);
  tb::TextMode(tb::srcXor);
  if (tb::CursHandle h = tb::GetCursor(kDrawCursor)) {
    tb::Cursor cursor;
    if (tb::GetHandleSize(h) >= std::int32_t(sizeof cursor)) {
      std::memcpy(&cursor, tb::Deref(h), sizeof cursor);
      tb::SetCursor(&cursor);
    }
    tb::DisposeHandle(h);
  }
  tb::Point p{Clamp16(where.v), Clamp16(where.h)};
  if (toolHandler) toolHandler->MouseMoved(p);
  return true;
}

void T3DView::Show(bool state, bool redraw) {
  const bool wasShown = IsShown();
  TActiveView::Show(state, redraw);
  // Shown again, the pane renders afresh.
  if (wasShown && !state && display) InvalidateRendering(*display);
}

void T3DView::ActivateView() {
  TMainDocument* d = Document();
  if (!d) return;
  d->view3D = this;
  // The display renders, previews and exports through the active pane.
  if (display) display->view = this;
  if (auto* window = dynamic_cast<TAppWindow*>(GetWindow());
      window && d->layout && window->workView)
    d->layout->view = window->workView;
  d->displayState.documentMode = 3;
  // The stores' views keep no orientation of their own: which pane draws,
  // and how, follows the document's mode set here, so nothing else is
  // brought in line with it.
}

void T3DView::DeactivateView() {
  TMainDocument* d = Document();
  if (!d || !d->layout) return;
  d->layout->SnapshotCaptureView(snapshot);
  snapshotValid = true;
}

void T3DView::ViewCommand(fw::CommandNumber command) {
  if (command == 1502 && !IsShown()) EnterMode();
  const bool drawing = command == 1500 || command == 1501 || command == 140 || command == 141 ||
                       command == 142 || command == 350 || command == 351 || command == 157;
  if (drawing && IsShown()) LeaveMode();
  if (IsShown() && command >= kFirstStandardViewCommand && command <= kLastStandardViewCommand) {
    SetStandardView(std::int16_t(command - kFirstStandardViewCommand + 1));
    // The eye goes outside the model, looking at it from that side.
    FitToElements();
    if (display) InvalidateRendering(*display);
    RequestRedraw();
  }
  if (IsShown() && command == kFitDrawingCommand && display && FitToElements()) {
    InvalidateRendering(*display);
    RequestRedraw();
  }
  if (command == kRedraw3DCommand) RequestRedraw();
}

void T3DView::EnterMode() {
  Show(true, true);
  if (fw::TView* clip = GetWindow() ? GetWindow()->FindSubviewById(fw::MakeID("3DCl")) : nullptr)
    clip->Show(true, true);
}

void T3DView::LeaveMode() {
  Show(false, false);
  if (fw::TView* clip = GetWindow() ? GetWindow()->FindSubviewById(fw::MakeID("3DCl")) : nullptr)
    clip->Show(false, false);
}

void T3DView::AfterMode(bool keepZoom) {
  (void)keepZoom;
  if (!firstDisplayPending || !display) return;
  // A camera someone placed (another pane's fit, a view tool, the drawing's
  // file) stays as it is.
  if (display->cameraPlaced) {
    firstDisplayPending = false;
    return;
  }
  // The first fit runs whatever the fit-new-views setting of the 2D windows
  // (not kept by the preferences record, so always off): without it the
  // camera would start inside the model. It waits for an element: an empty
  // view keeps its angles and is fitted when first shown with something.
  const double azimuth = display->viewAzimuth, elevation = display->viewElevation;
  SetViewPoint(*display, -90.0, 0.0);
  if (FitToElements())
    firstDisplayPending = false;
  else
    SetViewPoint(*display, azimuth, elevation);
}

bool T3DView::FitToElements() {
  TLayerG* list = display ? display->objectList : nullptr;
  if (!list || list->ElementCount() == 0) return false;
  UpdateArea area;
  UpdateAreaInitForView(area, 3);
  const TLayerG::IterationState saved = list->SaveIteration();
  list->ObjectListBeginIteration();
  tb::Handle element;
  while (list->ObjectListNextVisible(&element))
    if (element) UpdateAreaAddElement(area, element);
  list->RestoreIteration(saved);
  if (!area.has3D) return false;
  const fw::VRect extent = GetExtent();
  const double height = double(extent.bottom - extent.top),
               width = double(extent.right - extent.left);
  // A view without an extent has no size to fit to: the camera stays.
  if (!(height > 0 && width > 0)) return false;
  FitCameraToBox(*display, area.box3D.min, area.box3D.max, height, width);
  display->cameraPlaced = true;
  return true;
}

void T3DView::Draw(const fw::VRect& area) {
  if (outputRenderMode != 0) {
    if (!display) return;
    PaintOutput();
    return;
  }
  // Shown for the first time with elements in it: framed before it is drawn.
  if (firstDisplayPending) AfterMode(false);
  // A shaded rendering about to be made (or exported) takes the whole pane,
  // whatever part of it this update uncovers: rendered into the update area
  // alone it would be cut to that part and centred on it.
  const bool renders = display && display->renderMode == 3 && !display->renderedPicture;
  if (display) DrawCentred(renders ? GetExtent() : area, RenderShow3D);
  StatusShowFreeMemory();
}

void T3DView::DrawCentred(const fw::VRect& area, void (*draw)(TShow3D&, const tb::Rect&)) {
  tb::Rect visible = ViewToQDRect(GetExtent());
  const tb::Rect update = ViewToQDRect(area);
  tb::Rect both;
  if (!display || !tb::SectRect(&visible, &update, &both)) return;
  // The element kinds take their colours from the document being drawn:
  // its colour options and the contrast against the background the display
  // paints (the drawing's on screen, white in output), without which an
  // element in the background's colour would not show.
  struct DocumentBeingDrawn {
    TMainDocument* previous = gDocumentBeingDrawn;
    tb::RGBColor previousBackground = DrawingBackgroundColour();
    explicit DocumentBeingDrawn(TMainDocument* d) {
      if (d) gDocumentBeingDrawn = d;
      SetDrawingBackgroundColour(Show3DBackground());
    }
    ~DocumentBeingDrawn() {
      gDocumentBeingDrawn = previous;
      SetDrawingBackgroundColour(previousBackground);
    }
  } beingDrawn(Document());
  tb::RgnHandle saved = tb::NewRgn();
  tb::GetClip(saved);
  // The display draws around the projection centre: the pane's middle
  // becomes the origin while it draws.
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  const tb::Point origin{port->portRect.top, port->portRect.left};
  const std::int16_t dv = std::int16_t((visible.top + visible.bottom) / 2);
  const std::int16_t dh = std::int16_t((visible.left + visible.right) / 2);
  tb::SetOrigin(std::int16_t(origin.h - dh), std::int16_t(origin.v - dv));
  tb::OffsetRect(&both, std::int16_t(-dh), std::int16_t(-dv));
  tb::ClipRect(&both);
  tb::InsetRect(&both, -2, -2);
  try {
    draw(*display, both);
  } catch (...) {
    tb::SetOrigin(origin.h, origin.v);
    tb::SetClip(saved);
    tb::DisposeRgn(saved);
    throw;
  }
  tb::SetOrigin(origin.h, origin.v);
  tb::SetClip(saved);
  tb::DisposeRgn(saved);
}

void T3DView::PaintOutput() {
  TShow3D& d = *display;
  d.renderMode = outputRenderMode;
  outputRenderMode = 0;
  if (d.renderMode == 1 || d.renderMode == 2) {
    // The wireframe or the hidden lines, rendered into the pane around its
    // middle, where the display projects.
    DrawCentred(GetExtent(), [](TShow3D& display, const tb::Rect& rect) {
      ::RenderShow3DInRect(display, display.renderMode, rect, true);
    });
    return;
  }
  if (d.renderMode != 3) return;
  const fw::VRect extent = GetExtent();
  const double viewHeight = double(extent.bottom - extent.top);
  const double viewWidth = double(extent.right - extent.left);
  double width = viewWidth, height = viewHeight;
  if (d.renderSizeKind == 1) {
    width = d.renderWidth, height = d.renderHeight;
  } else if (d.renderSizeKind >= 3) {
    std::int32_t w = 320, h = 200;
    if (gOutputSizes) gOutputSizes(d.renderSizeKind - 3, w, h);
    width = w, height = h;
  }
  const double savedScale = d.pictureScale;
  const std::int16_t savedResolution = d.resolution;
  if (viewHeight > 0 && viewWidth > 0)
    outputScale = std::min(height / viewHeight, width / viewWidth);
  d.pictureScale *= outputScale;
  width = std::min(width, double(kMaxOutputPixels)) / 2;
  height = std::min(height, double(kMaxOutputPixels)) / 2;
  const std::int32_t top = std::int32_t(-height), left = std::int32_t(-width);
  const std::int32_t bottom = std::int32_t(height), right = std::int32_t(width);
  // The device pixels: the rectangle at the resolution and oversampling
  // against the 72 dots per inch of the screen.
  const double factor = double(d.resolution) * OversamplingFactor(d) / 72.0;
  if (double(bottom - top) * factor > kMaxOutputPixels ||
      double(right - left) * factor > kMaxOutputPixels) {
    AlertErrorFromList(kOutputTooLargeMessage);
    InvalidateRendering(d);
  } else {
    tb::Rect visible = ViewToQDRect(GetExtent());
    tb::ForeColor(tb::whiteColor);
    tb::PaintRect(&visible);
    tb::ForeColor(tb::blackColor);
    const tb::Rect r{Clamp16(top), Clamp16(left), Clamp16(bottom), Clamp16(right)};
    // Without a 3D list there is nothing to render.
    if (d.objectList) ::RenderShow3DInRect(d, 3, r, true);
    if (d.renderMode == 3) DrawCentred(GetExtent(), RenderShow3D);
  }
  d.pictureScale = savedScale;
  d.resolution = savedResolution;
  outputScale = 1.0;
}

void T3DView::SetOutputRenderMode(std::int16_t mode) {
  if (!display) return;
  // With "Ask before rendering" set, the render options come first; Cancel
  // leaves the view as it was.
  if (mode == 3 && gAskRenderOptions && !RunRenderOptionsDialog(*display)) return;
  T3DView* target = this;
  if (CurrentViewPreferences().open3DWindow && mode == 3) {
    if (!OpenShow3DWindow(*display)) return;
    // The display window's pane renders the display.
    if (TMainDocument* d = Document())
      if (auto* window = dynamic_cast<TAppWindow*>(d->DisplayWindow()); window && window->view3D)
        target = window->view3D;
  }
  target->outputRenderMode = mode;
  target->RequestRedraw();
}

void T3DView::SetStandardView(std::int16_t n) {
  if (!display) return;
  double azimuth, elevation;
  StandardView3DAngles(n, azimuth, elevation);
  SetViewPoint(*display, azimuth, elevation);
}

void T3DView::RunLightDirectionDialog() {
  if (!display) return;
  fw::DialogScope scope{fw::MakeDialogWindow(kLightDialogView), fw::GetCurrentTarget()};
  if (!scope.window) return;
  auto* dialog = dynamic_cast<TMyDialView*>(scope.window->FindSubviewById(fw::MakeID("VW01")));
  if (!dialog) return;
  const fw::IDType altitude = fw::MakeID("Altu"), azimuth = fw::MakeID("Azim");
  dialog->SetNumberById(altitude, std::int32_t(display->sunAltitude));
  dialog->SetNumberById(azimuth, std::int32_t(display->sunAzimuth));
  if (RunModalDialogView(scope.window) != fw::kOkItem) return;
  // The display's light angles, set through the light tools' setter.
  SetSunAngles(*display, dialog->GetNumberById(altitude), dialog->GetNumberById(azimuth));
  InvalidateRendering(*display);
  ReleaseLightRecords(*display);
  RequestRedraw();
}

tb::Handle MakeDrawingPreview3D(T3DView& view) {
  TShow3D* display = view.display;
  if (!display) return tb::kNoHandle;
  const tb::Rect square{-kPreviewSide / 2, -kPreviewSide / 2, kPreviewSide / 2, kPreviewSide / 2};
  auto focus = std::make_unique<fw::FocusSaver>();
  view.FocusForDrawing();
  const fw::VRect extent = view.GetExtent();
  const std::int32_t larger = std::max(extent.bottom - extent.top, extent.right - extent.left);
  const double k = larger > 0 ? double(kPreviewSide) / larger : 1.0;
  const double savedScale = display->pictureScale;
  display->pictureScale *= k;
  tb::PicHandle picture;
  OffscreenRecord image;
  NewOffscreen(&image, 32, square);
  if (image.error != 0) {
    DisposeOffscreen(&image);
    display->pictureScale = savedScale;
    tb::Failure(tb::kMemFullErr);
  }
  FillOffscreen(&image, tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
  BeginOffscreenDrawing(&image);
  if (display->renderedPicture) {
    tb::Rect frame = tb::GetPictureFrame(display->renderedPicture);
    const std::int16_t h = Clamp16((frame.bottom - frame.top) * k);
    const std::int16_t w = Clamp16((frame.right - frame.left) * k);
    frame = tb::Rect{std::int16_t(-h / 2), std::int16_t(-w / 2), std::int16_t(h - h / 2),
                     std::int16_t(w - w / 2)};
    tb::EraseRect(&frame);
    tb::ForeColor(tb::blackColor);
    tb::DrawPicture(display->renderedPicture, &frame);
  } else {
    // The pane paints around its middle: while it paints, the offscreen
    // takes the coordinates of the square around the pane's middle, so
    // that the paint lands on it centred.
    const tb::Rect pane = view.ViewToQDRect(extent);
    const std::int16_t dv = std::int16_t((pane.top + pane.bottom) / 2);
    const std::int16_t dh = std::int16_t((pane.left + pane.right) / 2);
    tb::Rect around = square;
    tb::OffsetRect(&around, dh, dv);
    tb::SetOrigin(around.left, around.top);
    OutputModeFlag = true;
    struct Back {
      tb::Rect square;
      ~Back() {
        OutputModeFlag = false;
        tb::SetOrigin(square.left, square.top);
      }
    } back{square};
    const fw::VPoint topLeft = view.QDToViewPt(tb::Point{around.top, around.left});
    const fw::VPoint botRight = view.QDToViewPt(tb::Point{around.bottom, around.right});
    view.Draw(fw::VRect{topLeft.v, topLeft.h, botRight.v, botRight.h});
  }
  EndOffscreenDrawing(&image);
  display->pictureScale = savedScale;
  picture = BlitOffscreenToPort(&image);
  DisposeOffscreen(&image);
  return picture;
}

void Install3DPreviewMaker() {
  PreviewMaker previous = SetPreviewMaker(Preview3D);
  if (previous != Preview3D) gPreviousPreviewMaker = previous;
}

void Release3DPreviewMaker() {
  PreviewMaker current = SetPreviewMaker(gPreviousPreviewMaker);
  // A maker installed after this one stays.
  if (current != Preview3D) SetPreviewMaker(current);
  gPreviousPreviewMaker = nullptr;
}
