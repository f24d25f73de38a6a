// T3DView: the 3D pane of a drawing window (subview '3DVi'). It shows the
// document's 3D display, switches between the window's 2D and 3D panes on
// the view-mode commands, sets the six standard view directions, runs the
// light-direction dialog, renders at a chosen output size when printing or
// exporting (refusing sizes past 30000 pixels at the display's resolution)
// and makes the 100 x 100 preview picture of drawings saved in 3D mode.
//
// The pane's shown state is the window's 3D mode. The pane draws the 3D
// display around its middle (wireframe, kept hidden lines or picture); an
// output rendering renders the display in the mode asked through the
// renderer (RenderShow3DInRect).
#pragma once

#include <cstdint>

#include "core/layout_records.h"
#include "platform/quickdraw/qd_types.h"
#include "views/active_view.h"

class TShow3D;
class TToolHandler;
class TMainDocument;

// The standard views: command 130 + n − 1 gives view n.
inline constexpr std::int16_t kFirstStandardViewCommand = 130;
inline constexpr std::int16_t kLastStandardViewCommand = 135;
inline constexpr std::int16_t kRedraw3DCommand = 7000;
// View > Zoom > Fit Drawing: in the 3D pane it frames the model.
inline constexpr std::int16_t kFitDrawingCommand = 15605;
inline constexpr std::int16_t kLightDialogView = 2024;
// The largest output rendering, in device pixels either way.
inline constexpr std::int32_t kMaxOutputPixels = 30000;
inline constexpr std::int16_t kOutputTooLargeMessage = 146;

// Azimuth and elevation (degrees) of standard view n; other n give 0, 0.
void StandardView3DAngles(std::int16_t n, double& azimuth, double& elevation);

// The standard output sizes (width, height in pixels), entry 0 first; false
// past the table. The shell installs the table it read from the menu.
using StandardOutputSizeProc = bool (*)(std::int32_t entry, std::int32_t& width,
                                        std::int32_t& height);
void SetStandardOutputSizeProc(StandardOutputSizeProc proc);

class T3DView : public TActiveView {
  ORB_FW_DECLARE_CLASS(T3DView)
 public:
  T3DView() = default;
  T3DView(const T3DView& other) : TActiveView(other) {}

  TShow3D* display = nullptr;           // the document's, set when the views are linked
  TToolHandler* toolHandler = nullptr;  // the document's
  bool firstDisplayPending = true;
  // 0 on screen; 1 wireframe, 2 hidden lines, 3 shaded for the next paint.
  std::int16_t outputRenderMode = 0;
  SnapshotRecord snapshot{};
  bool snapshotValid = false;
  // The view's centre: the 3D drawing is centred on it.
  fw::VPoint scrollOrigin{};
  // The factor a shaded output rendering scales the display by (1 between
  // renderings).
  double outputScale = 1.0;

  // The display forgets the view as its window.
  void Free() override;
  void RunMenuCommand(fw::CommandNumber command) override;
  void FrameChanged() override;
  void Resize(const fw::VPoint& size, bool invalidate) override;
  void Draw(const fw::VRect& area) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  bool DoSetCursor(const fw::VPoint& where) override;
  void Show(bool state, bool redraw) override;
  void ActivateView() override;
  void DeactivateView() override;
  void ViewCommand(fw::CommandNumber command) override;
  void EnterMode() override;
  void LeaveMode() override;
  void AfterMode(bool keepZoom) override;
  // Frames the visible 3D elements along the current viewing direction
  // (FitCameraToBox); false, with the camera as it was, when there are none.
  bool FitToElements();

  // The document's 3D panes are redrawn on the 3D-look grey.
  void RequestRedraw();
  void SetOutputRenderMode(std::int16_t mode);
  void RunLightDirectionDialog();
  void SetStandardView(std::int16_t n);
  TMainDocument* Document() const;

  // Runs `draw` with the display's rectangle of the area, the pane's middle
  // being the origin meanwhile (the pane focused).
  void DrawCentred(const fw::VRect& area, void (*draw)(TShow3D&, const tb::Rect&));

 private:
  void PaintOutput();
};

// The 100 x 100 preview of what the view shows; null without a display.
tb::Handle MakeDrawingPreview3D(T3DView& view);
// Saves drawings in 3D mode with the 3D view's preview; other drawings go
// to the maker installed before. Called at start-up.
void Install3DPreviewMaker();
void Release3DPreviewMaker();
