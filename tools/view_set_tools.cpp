// The 3D view-setting tools: the eye point and azimuth in plan, the eye
// height and elevation in a vertical view through the eye, both in turn,
// the section along the viewing direction, and new layer universes turned
// by an azimuth or tilted by a drawn line. They make no element: each
// takes two clicks, changes the 3D display or the document, and while it
// is active the drawing window shows a plan or a vertical view.
#include "tools/view_set_tools.h"

#include <cmath>
#include <cstring>

#include "core/angle_helpers.h"
#include "core/geometry_numerics.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "core/real_rects.h"
#include "core/view_transform.h"
#include "document/document_commands.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/universes.h"
#include "document/vrel_command.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/ports.h"
#include "tools/tool_kinds.h"

namespace {

constexpr std::int16_t kEyeCommand = 140;
constexpr std::int16_t kHeightCommand = 141;
constexpr std::int16_t kShowViewCommand = 1502;
constexpr std::int16_t kPrepareCommand = 1501;

bool ReadCamera(TShow3D* display, ViewToolCamera& camera) {
  // False when there is no display or no read service is installed; the camera is then left as the
  // caller passed it.
  if (!display || !ViewToolDisplay().read) return false;
  ViewToolDisplay().read(*display, camera);
  return true;
}

void WriteCamera(TShow3D* display, const ViewToolCamera& camera) {
  // Without a display or write service the change is dropped silently.
  if (display && ViewToolDisplay().write) ViewToolDisplay().write(*display, camera);
}

Coord3 EyeOf(const ViewToolCamera& c) { return Coord3{{c.eye[0], c.eye[1], c.eye[2]}}; }

// The eye projected onto the vertical view (height first).
RealPair EyeInVerticalView(const ViewToolCamera& c) {
  // Plane kind 3 is the vertical view. The result depends on the view transform installed at the
  // time, so the tool's own transform has to be in force.
  Coord3 p;
  Point3DToPlane(EyeOf(c), p, 3);
  return RealPair{p[0], p[1]};
}

void UpdateDisplayElements(TTool& tool) {
  if (TLayerHandler* h = tool.layerHandler) h->Notify3DElements();
}

void ZoomToFit(TMainDocument* d) {
  // Does nothing when the document has no active drawing view to fit.
  if (d && d->layout && d->HasActiveDrawingView())
    d->layout->LayOutZoomToFit(nullptr, true, true, false);
}

// The feedback pen of the view tools: the caller's inverting mode with a
// solid pattern, so that every pixel of a line turns over. On the dark
// background of the modelling views a line shows light, on a light one
// dark, and drawing it again takes it away.
void SolidFeedbackPen() {
  tb::PenSize(1, 1);
  tb::PenPat(&tb::qd.black);
}

// Two lines from the first click toward the moving point, opened by the
// field of view of the 3D display.
void DrawFieldOfView(tb::Point from, tb::Point to, double focalPixels, double size) {
  SolidFeedbackPen();
  const double dv = to.v - from.v, dh = to.h - from.h;
  // r is the tangent of half the opening angle: a window size of 800 at a focal length of 400
  // gives 1, so each ray leaves the middle direction by 45 degrees.
  const double r = focalPixels > 0 ? 0.5 * size / focalPixels : 0;
  // The perpendicular of d, then the two rays 2000 pixels long.
  const double pv = dh, ph = -dv;
  for (int sign : {1, -1}) {
    // The perpendicular is as long as the drag itself, so adding r times it turns the direction by
    // the half angle whatever the length of the drag.
    const double tv = dv + sign * r * pv, th = dh + sign * r * ph;
    const double len = std::hypot(tv, th);
    // The mouse is still on the first click and there is no direction to draw.
    if (len == 0) continue;
    tb::MoveTo(from.h, from.v);
    tb::LineTo(static_cast<std::int16_t>(std::lround(from.h + 2000 * th / len)),
               static_cast<std::int16_t>(std::lround(from.v + 2000 * tv / len)));
  }
}

}  // namespace

DrawingViewStateKeeper& KeepDrawingViewStateHook() {
  // Callers install a function by assigning through the returned reference. It starts null, and
  // RestoreViewState tests it before the call.
  static DrawingViewStateKeeper keeper = nullptr;
  return keeper;
}

ViewToolDisplayServices& ViewToolDisplay() {
  static ViewToolDisplayServices services;
  return services;
}

LayerUniverseCreator& CreateLayerUniverseHook() {
  // The default passes straight on to CreateLayerUniverse. Both angles are in radians, as the
  // universe tools below supply them.
  static LayerUniverseCreator creator = [](TMainDocument& document, double a1, double a2) {
    CreateLayerUniverse(document, a1, a2);
  };
  return creator;
}

// Adds or takes off whole turns: -30 becomes 330 and 750 becomes 30. Exactly 360 is kept and not
// turned into 0.
double NormalizeEyeAzimuth(double azimuth) {
  while (azimuth > 360) azimuth -= 360;
  while (azimuth < 0) azimuth += 360;
  return azimuth;
}

double EyeAzimuthOfClicks(double ev, double eh, double tv, double th) {
  // Taking off 270 moves the measured angle to the zero direction of the azimuth, and the result
  // can go negative: 90 gives -180, which is normalized to 180.
  return NormalizeEyeAzimuth(
      RadiansToDegrees(AngleBetweenPoints(RealPair{ev, eh}, RealPair{tv, th})) - 270);
}

double EyeElevationOfClicks(double p0h, double p0w, double p1h, double p1w) {
  // The pairs mix the two clicks on purpose. Going from a to b, the first value drops by the
  // horizontal run and the second rises by the height gained, so the angle is taken with the axes
  // exchanged.
  const RealPair a{p1w, p0h}, b{p0w, p1h};
  return RadiansToDegrees(AngleBetweenPoints(a, b));
}

double SectionDistance(double eh, double ew, double e, double ph, double pw) {
  // The distance is measured along the viewing line, not straight to the click: a perpendicular
  // through the click is cut with that line. With e = 0, the eye at (160, 0) and a click at (500,
  // 300), they meet at (160, 300) and the distance is 300.
  const RealPair eye{eh, ew}, along{eh + std::sin(e), ew + std::cos(e)};
  const RealPair p{ph, pw}, across{ph - std::cos(e), pw + std::sin(e)};
  RealPair meet;
  double t = 0;
  // Lines without a meeting point give 0, which the section tool raises to its minimum.
  if (IntersectLines2D(eye, along, p, across, meet, t) == 0) return 0;
  return Distance2D(eye, meet);
}

// ---- TSet3DViewPH ------------------------------------------------------------

ORB_FW_DEFINE_CLASS(TSet3DViewPH, TTool)

void TSet3DViewPH::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  completionCode = 6;
  // The click-feedback flags, opposite to the base: another tool chosen
  // meanwhile ends this one (its view is put back) rather than suspending
  // it, and the clicks are taken as they fall, unsnapped.
  suspendable = 0;
  noSnapping = 1;
}

void TSet3DViewPH::SaveViewState() {
  FetchViewTransform(savedTransform);
  // 0 stands for no document; RestoreViewState then leaves the drawing mode alone.
  savedMode = document ? document->displayState.documentMode : 0;
  // Clears `taken` first, so without a layout an older saved state cannot be applied later.
  savedView = ViewToolSavedState{};
  if (!layout) return;
  savedSpace = layout->currentSpace;
  // Only the leading part of the record is the view's state; the rest
  // (name and 3D view point) stays at its defaults.
  SnapshotRecord captured;
  layout->SnapshotCaptureView(captured);
  // Copies raw bytes, so it relies on the view's fields standing at the front of SnapshotRecord
  // within kViewToolStateBytes.
  std::memcpy(static_cast<void*>(&savedView.view), &captured, kViewToolStateBytes);
  savedView.previousSpace = layout->previousSpace;
  savedView.taken = true;
}

void TSet3DViewPH::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  finishedState = 0;
  // On resuming, the window already shows the tool's view; saving again would replace the user's
  // view with it.
  if (resume) return;
  // Must come before the plan is installed and the mode and space change, since it records what
  // ClearCoordinateDisplay puts back.
  SaveViewState();
  ViewTransformRecord plan;
  // No origin and two zero angles give the plain plan, independent of the transform in force
  // before.
  SetViewTransformFromAngles(plan, nullptr, 0, 0);
  if (document) {
    PrepareCommandTarget(*document, kPrepareCommand);
    SwitchDrawingMode(*document, 2, false, false);
  }
  InstallViewTransform(plan);
  if (document) document->ActivateSpace(1);
  // The elements are told after the new transform is installed, and the zoom comes last so that it
  // fits what is now shown.
  UpdateDisplayElements(*this);
  ZoomToFit(document);
}

void TSet3DViewPH::RestoreViewState(bool verticalForm) {
  // The transform goes back first, before elements, mode and space are brought in line with it.
  InstallViewTransform(savedTransform);
  UpdateDisplayElements(*this);
  if (document) {
    // The command number follows the mode: mode 2 gives 1501, the number ActivateTool uses when it
    // enters that mode.
    if (!verticalForm) PrepareCommandTarget(*document, std::int16_t(1499 + savedMode));
    if (savedMode > 0 && savedMode != document->displayState.documentMode)
      SwitchDrawingMode(*document, savedMode, false, false);
    if (!verticalForm && savedSpace >= 1 && savedSpace <= 6 && layout &&
        layout->currentSpace != savedSpace)
      document->ActivateSpace(savedSpace);
  }
  if (layout && verticalForm && savedView.taken) {
    // The drawing view takes its saved state back: space, zoom, centre and
    // the store's display state, then the zoom's derived scales.
    if (savedView.view.space >= 1 && savedView.view.space <= 6 && document &&
        layout->currentSpace != savedView.view.space)
      document->ActivateSpace(savedView.view.space);
    layout->SnapshotApply(savedView.view);
    // Set after ActivateSpace and SnapshotApply, so the saved value is the one that remains.
    layout->previousSpace = savedView.previousSpace;
    if (layout->view && KeepDrawingViewStateHook())
      KeepDrawingViewStateHook()(*layout->view, savedView.view);
    layout->LayOutSetZoomScale(layout->viewScale, false);
  }
  ZoomToFit(document);
}

void TSet3DViewPH::ClearCoordinateDisplay() {
  TTool::ClearCoordinateDisplay();
  // The view is restored before AfterViewTool posts the next command, so a tool that follows
  // starts from the user's view and not from this tool's.
  RestoreViewState(false);
  AfterViewTool();
}

bool TSet3DViewPH::CanStart(tb::Point) { return true; }

void TSet3DViewPH::Finish() {
  TTool::Finish();
  // Tells AfterViewTool that the tool ran to its end; 0, set on activation, means it was left
  // early.
  finishedState = 2;
}

void TSet3DViewPH::RedrawFeedback() {
  TTool::RedrawFeedback();
  if (document && document->HasActiveDrawingView()) DrawEyeMarker();
}

void TSet3DViewPH::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                       std::uint8_t& shown, std::uint8_t& drawn,
                                       std::int16_t mode) {
  shown = 0;
  drawn = 1;
  // Before the first click there is no eye point for the rays to start from.
  if (count < 1) return;
  (void)mode;
  ViewToolCamera c;
  if (!ReadCamera(display, c)) return;
  // The plan shows the horizontal opening and so uses the window's width. The vertical tool calls
  // this method under another command number and gets the height.
  DrawFieldOfView(from, to, c.focalPixels,
                  commandNumber == kEyeCommand ? c.windowWidth : c.windowHeight);
}

tb::Handle TSet3DViewPH::BuildResult() {
  const ToolPoint* p = Points();
  ViewToolCamera c;
  if (!p || clickedCount < 2 || !ReadCamera(display, c)) return tb::kNoHandle;
  // The first click is the eye and the second gives the direction it looks in.
  c.azimuth = EyeAzimuthOfClicks(p[0].v, p[0].h, p[1].v, p[1].h);
  Coord3 eye;
  PlanePointTo3D(p[0].v, p[0].h, eye, 1, 0);
  // The third coordinate is left alone, so moving the eye in plan keeps its height.
  c.eye[0] = eye[0];
  c.eye[1] = eye[1];
  // The eye tool always switches the section off.
  c.section = 0;
  c.nearDepth = c.farDepth = kViewSectionMinimum;
  WriteCamera(display, c);
  return tb::kNoHandle;
}

void TSet3DViewPH::DrawMarkerAt(tb::Point eye, tb::Point direction) {
  tb::PenNormal();
  const tb::RGBColor red{65535, 0, 0};
  tb::RGBForeColor(&red);
  // The pen hangs to the right of and below its position, so the ends are shifted by 1 to centre
  // the 3-pixel line.
  tb::PenSize(3, 3);
  tb::MoveTo(std::int16_t(eye.h - 1), std::int16_t(eye.v - 1));
  tb::LineTo(std::int16_t(direction.h - 1), std::int16_t(direction.v - 1));
  tb::PenNormal();
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  tb::Rect box{std::int16_t(eye.v - 6), std::int16_t(eye.h - 6), std::int16_t(eye.v + 6),
               std::int16_t(eye.h + 6)};
  const tb::Pattern grey{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  // Filled after the line is drawn, so the box covers the line's start at the eye.
  tb::FillRect(&box, &grey);
  tb::FrameRect(&box);
  tb::MoveTo(box.left, box.top);
  // The right and bottom edges lie just outside the box, hence the 1 taken off to end the
  // diagonals on the frame.
  tb::LineTo(std::int16_t(box.right - 1), std::int16_t(box.bottom - 1));
  tb::MoveTo(std::int16_t(box.right - 1), box.top);
  tb::LineTo(box.left, std::int16_t(box.bottom - 1));
}

void TSet3DViewPH::DrawEyeMarker() {
  ViewToolCamera c;
  if (!layout || !ReadCamera(display, c)) return;
  Coord3 plane;
  Point3DToPlane(EyeOf(c), plane, 1);
  const double a = DegreesToRadians(c.azimuth);
  // Converts 70 screen pixels to drawing units, so the line looks equally long at any zoom.
  const double along = layout->LayOutScreenToWorldLength(70);
  const RealPair eye{plane[0], plane[1]};
  // The direction is subtracted: azimuth 0 points towards the smaller second coordinate and 90
  // towards the smaller first one.
  const RealPair dir{plane[0] - along * std::sin(a), plane[1] - along * std::cos(a)};
  DrawMarkerAt(layout->LayOutWorldToScreenPoint(eye), layout->LayOutWorldToScreenPoint(dir));
}

void TSet3DViewPH::AfterViewTool() {
  if (document) {
    auto* command = new TVrelCommand();
    // A completed tool and one left early post the same command number by different calls.
    if (finishedState == 2) {
      PostVrelCommand(command, *document, kShowViewCommand);
    } else {
      PostVrelCommandTo(command, *document, kShowViewCommand);
    }
  }
  finishedState = 0;
}

// ---- TSet3DViewPHV -----------------------------------------------------------

ORB_FW_DEFINE_CLASS(TSet3DViewPHV, TSet3DViewPH)

void TSet3DViewPHV::InitDefaults() { TSet3DViewPH::InitDefaults(); }

void TSet3DViewPHV::AfterViewTool() {
  // After a completed plan step the height tool is started in place of showing the 3D view. When
  // left early, the base method below shows the view instead.
  if (finishedState == 2 && document) {
    // The height follows with the vertical tool.
    PostAuxiliarCommand(*document, kHeightCommand);
    // Cleared here because the base method, which normally does it, is skipped.
    finishedState = 0;
    return;
  }
  TSet3DViewPH::AfterViewTool();
}

// ---- TSet3DViewPV ------------------------------------------------------------

ORB_FW_DEFINE_CLASS(TSet3DViewPV, TSet3DViewPH)

void TSet3DViewPV::InitDefaults() { TSet3DViewPH::InitDefaults(); }

void TSet3DViewPV::ActivateTool(bool resume, std::int16_t command) {
  // Calls TTool directly: the version in TSet3DViewPH would save the state and switch to the plan.
  TTool::ActivateTool(resume, command);
  finishedState = 0;
  if (resume) return;
  SaveViewState();
  CopyViewTransform(ownTransform, savedTransform);
  ViewToolCamera c;
  ReadCamera(display, c);
  const Coord3 eye = EyeOf(c);
  // The vertical plane passes through the eye and follows the azimuth: 30 degrees turns it by 150.
  // Clicks in it can then give height and elevation.
  SetViewTransformFromAngles(ownTransform, &eye, DegreesToRadians(180 - c.azimuth), 0);
  if (document) {
    PrepareCommandTarget(*document, kPrepareCommand);
    SwitchDrawingMode(*document, 2, false, false);
  }
  InstallViewTransform(ownTransform);
  if (document) document->ActivateSpace(3);
  UpdateDisplayElements(*this);
  ZoomToFit(document);
}

void TSet3DViewPV::ClearCoordinateDisplay() {
  TTool::ClearCoordinateDisplay();
  // The vertical form restores the whole saved snapshot, where the plan form puts back just mode
  // and space.
  RestoreViewState(true);
  AfterViewTool();
}

void TSet3DViewPV::ConstrainPoint(ToolPoint& point, std::int16_t index) {
  ViewToolCamera c;
  if (!ReadCamera(display, c)) return;
  const RealPair eye = EyeInVerticalView(c);
  // The first click is held on the vertical through the eye, so it can change the height alone.
  // The second may not go behind the eye, which keeps the view facing forward.
  if (index == 1) {
    point.h = eye.second;
  } else if (index == 2 && point.h < eye.second) {
    point.h = eye.second;
  }
}

void TSet3DViewPV::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                       std::uint8_t& shown, std::uint8_t& drawn,
                                       std::int16_t mode) {
  if (count >= 1) {
    TSet3DViewPH::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  shown = 0;
  drawn = 1;
  SolidFeedbackPen();
  // A cross reaching 10 pixels each way marks the height before the first click; after it the base
  // method draws the two rays.
  tb::MoveTo(std::int16_t(to.h - 10), to.v);
  tb::LineTo(std::int16_t(to.h + 10), to.v);
  tb::MoveTo(to.h, std::int16_t(to.v - 10));
  tb::LineTo(to.h, std::int16_t(to.v + 10));
}

tb::Handle TSet3DViewPV::BuildResult() {
  const ToolPoint* p = Points();
  ViewToolCamera c;
  if (!p || clickedCount < 2 || !ReadCamera(display, c)) return tb::kNoHandle;
  c.elevation = EyeElevationOfClicks(p[0].v, p[0].h, p[1].v, p[1].h);
  // The height comes from the first click; azimuth and plan position keep the values read from the
  // camera.
  c.eye[2] = p[0].v;
  c.section = 0;
  c.nearDepth = c.farDepth = kViewSectionMinimum;
  WriteCamera(display, c);
  return tb::kNoHandle;
}

void TSet3DViewPV::DrawEyeMarker() {
  ViewToolCamera c;
  if (!layout || !ReadCamera(display, c)) return;
  const RealPair eye = EyeInVerticalView(c);
  const double e = DegreesToRadians(c.elevation);
  const double along = layout->LayOutScreenToWorldLength(70);
  // Elevation 0 points straight along the second coordinate, and a positive one raises the line.
  const RealPair dir{eye.first + along * std::sin(e), eye.second + along * std::cos(e)};
  DrawMarkerAt(layout->LayOutWorldToScreenPoint(eye), layout->LayOutWorldToScreenPoint(dir));
}

// ---- TSet3DSectionLine -------------------------------------------------------

ORB_FW_DEFINE_CLASS(TSet3DSectionLine, TSet3DViewPV)

void TSet3DSectionLine::InitDefaults() {
  TSet3DViewPV::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
}

void TSet3DSectionLine::ActivateTool(bool resume, std::int16_t command) {
  // The saved view state records the vertical view's plane kind.
  if (!resume && layout) layout->previousSpace = 3;
  // previousSpace is changed before this call because the state is saved inside it.
  TSet3DViewPV::ActivateTool(resume, command);
}

void TSet3DSectionLine::DrawFeedbackSegment(tb::Point, tb::Point to, std::int16_t,
                                            std::uint8_t& shown, std::uint8_t& drawn,
                                            std::int16_t) {
  shown = 0;
  drawn = 1;
  ViewToolCamera c;
  if (!layout || !ReadCamera(display, c)) return;
  const RealPair eye = EyeInVerticalView(c);
  const double e = DegreesToRadians(c.elevation);
  const tb::Point a = layout->LayOutWorldToScreenPoint(eye);
  // A second point 2000 units along the view is converted too, so the direction is measured on the
  // screen and follows the scale and axis directions of the view.
  const tb::Point b = layout->LayOutWorldToScreenPoint(
      RealPair{eye.first + 2000 * std::sin(e), eye.second + 2000 * std::cos(e)});
  const double dv = b.v - a.v, dh = b.h - a.h;
  const double len = std::hypot(dv, dh);
  if (len == 0) return;
  // Perpendicular to the viewing direction, through the cursor, with the
  // caller's inverting pen: drawn twice it leaves nothing. A trace longer
  // than the screen's coordinates reach is shortened along its direction.
  const double reach = std::fmin(1.0, 16000.0 / len);
  const double pv = -dh * reach, ph = dv * reach;
  SolidFeedbackPen();
  tb::MoveTo(static_cast<std::int16_t>(std::lround(to.h - ph)),
             static_cast<std::int16_t>(std::lround(to.v - pv)));
  tb::LineTo(static_cast<std::int16_t>(std::lround(to.h + ph)),
             static_cast<std::int16_t>(std::lround(to.v + pv)));
}

// Lifts the limits of TSet3DViewPV: a section click marks a depth and need not lie on or in front
// of the eye's vertical.
void TSet3DSectionLine::ConstrainPoint(ToolPoint&, std::int16_t) {}

tb::Handle TSet3DSectionLine::BuildResult() {
  const ToolPoint* p = Points();
  ViewToolCamera c;
  if (!p || clickedCount < 2 || !ReadCamera(display, c)) return tb::kNoHandle;
  ViewTransformRecord saved;
  FetchViewTransform(saved);
  // The eye has to be projected with the tool's vertical view, the one the clicks were made in.
  // The transform found on entry is put back before returning.
  InstallViewTransform(ownTransform);
  const std::int16_t kind = layout ? layout->currentSpace : 3;
  Coord3 eye;
  Point3DToPlane(EyeOf(c), eye, kind);
  const double e = DegreesToRadians(c.elevation);
  double d[2];
  for (int i = 0; i < 2; ++i) {
    d[i] = SectionDistance(eye[0], eye[1], e, p[i].v, p[i].h);
    // Raises clicks at or very near the eye to the smallest depth allowed.
    if (d[i] < kViewSectionMinimum) d[i] = kViewSectionMinimum;
  }
  // If both clicks fall on the minimum the camera is not written and the section stays as it was.
  if (d[0] > kViewSectionMinimum || d[1] > kViewSectionMinimum) {
    // The clicks may come in either order: 500 and 200 give a near depth of 200 and a far one of
    // 500.
    c.nearDepth = std::fmin(d[0], d[1]);
    c.farDepth = std::fmax(d[0], d[1]);
    c.section = 1;
    WriteCamera(display, c);
  }
  InstallViewTransform(saved);
  return tb::kNoHandle;
}

// ---- The universe tools --------------------------------------------------------

ORB_FW_DEFINE_CLASS(TSetUniversAzimuth, TSet3DViewPH)

void TSetUniversAzimuth::InitDefaults() {
  TSet3DViewPH::InitDefaults();
  suspendable = 1;  // both click-feedback flags on
}

void TSetUniversAzimuth::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  finishedState = 0;
  // A suspended tool that comes back keeps the state saved at its first activation.
  if (resume) return;
  SaveViewState();
  ViewTransformRecord plan;
  SetViewTransformFromAngles(plan, nullptr, 0, 0);
  InstallViewTransform(plan);
  if (document) {
    SwitchDrawingMode(*document, 2, false, false);
    document->ActivateSpace(1);
    // In universe 1 the present zoom is kept.
    if (document->currentUniverse != 1) ZoomToFit(document);
  }
}

tb::Handle TSetUniversAzimuth::BuildResult() {
  const ToolPoint* p = Points();
  if (!p || clickedCount < 2 || !document) return tb::kNoHandle;
  ViewTransformRecord plan;
  SetViewTransformFromAngles(plan, nullptr, 0, 0);
  // The plan is installed again so that the clicks are converted by it, whatever transform is in
  // force by now.
  InstallViewTransform(plan);
  document->ActivateSpace(1);
  if (layout) layout->LayOutClearReferencePoints();
  Coord3 a, b;
  PlanePointTo3D(p[0].v, p[0].h, a, 1, 0);
  PlanePointTo3D(p[1].v, p[1].h, b, 1, 0);
  // Stays in radians and is negated, giving the turn of the new universe; its tilt is passed as 0.
  const double angle1 = -AngleBetweenPoints(RealPair{b[0], b[1]}, RealPair{a[0], a[1]});
  if (CreateLayerUniverseHook()) CreateLayerUniverseHook()(*document, angle1, 0);
  ZoomToFit(document);
  return tb::kNoHandle;
}

ORB_FW_DEFINE_CLASS(TSetUniversHeight, TSet3DViewPV)

void TSetUniversHeight::InitDefaults() {
  TSet3DViewPV::InitDefaults();
  suspendable = 1;  // both click-feedback flags on
}

void TSetUniversHeight::ActivateTool(bool resume, std::int16_t command) {
  TTool::ActivateTool(resume, command);
  finishedState = 0;
  if (resume) return;
  SaveViewState();
  CopyViewTransform(ownTransform, savedTransform);
  // Keeps the turn of the view found on entry and sets the second angle to zero, so the line is
  // drawn in a view with the same turn.
  SetViewTransformFromAngles(ownTransform, nullptr, savedTransform.angle1, 0);
  InstallViewTransform(ownTransform);
  if (document) {
    document->ActivateSpace(6);
    SwitchDrawingMode(*document, 2, false, false);
    if (document->currentUniverse != 1) ZoomToFit(document);
  }
}

// Both ends of the tilt line are free, unlike the eye and direction clicks of the parent tool.
void TSetUniversHeight::ConstrainPoint(ToolPoint&, std::int16_t) {}

tb::Handle TSetUniversHeight::BuildResult() {
  const ToolPoint* p = Points();
  if (!p || clickedCount < 2 || !document) return tb::kNoHandle;
  // Mixes the clicks in the same way as EyeElevationOfClicks, but keeps the result in radians.
  const double angle = AngleBetweenPoints(RealPair{p[1].h, p[0].v}, RealPair{p[0].h, p[1].v});
  document->ActivateSpace(1);
  if (layout) layout->LayOutClearReferencePoints();
  // The current universe keeps its turn; the tilt is the drawn line's.
  LayerUniverseRecord current;
  LayerUniverseRecordInit(current);
  if (document->universes && document->currentUniverse >= 1)
    GetLayerUniverse(*document->universes, document->currentUniverse, current);
  // Copied out before the record is released. Without a current universe it is the value the
  // initialization gave.
  const double turn = current.view.angle1;
  LayerUniverseRecordDone(current);
  // The constant is a quarter turn in radians, added to the line's angle to give the tilt.
  if (CreateLayerUniverseHook())
    CreateLayerUniverseHook()(*document, turn, angle + 1.5707963267948966);
  return tb::kNoHandle;
}
