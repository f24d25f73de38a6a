// The drawing window. TContrainedWindow keeps a window between the tool bar
// and the hint bar with a minimum size of 285 x 32 (times the view scale).
// TAppWindow ('WoWd', template 2000) holds the 2D pane (a scroller with the
// work view) and the 3D pane, the bottom bar 'LBCB' with the mode subviews
// and the two scroll strips; activating it makes its document the front one
// and its shown pane the current view.
#pragma once

#include <cstdint>

#include "document/document_parts.h"
#include "platform/framework/window.h"

class TWorkView;
class TMainDocument;

class TContrainedWindow : public fw::TWindow {
  ORB_FW_DECLARE_CLASS(TContrainedWindow)
 public:
  TContrainedWindow() = default;

  fw::VPoint MinimumSize() const;
  // Keeps the rectangle below the top bar and above the hint bar: the
  // desktop's client area already lies between them (the bars keep their
  // margins free), so nothing is left to narrow.
  void KeepClearOfBars(fw::VRect& frame) const;
  fw::VRect ComputeStandardFrame() const override;
  void PlaceForScreen() override;
  fw::VRect ConstrainFrameToScreen(const fw::VRect& content) const override;
  bool IsOnScreen(bool recompute) override;
  void GrowWithMouse(tb::Point globalStart) override;
  void ZoomWithMouse(tb::Point globalStart, std::int16_t part) override;
  void ReapplySizeLimits();
  // The content frame raised to the minimum size and moved inside `bounds`
  // (unless empty), then applied.
  void SetFrameWithin(const fw::VRect& frame, const fw::VRect& bounds, bool redraw);
};

class T3DView;

// The window is the document's drawing view of its mode: the element
// stores bring their changes up to date through it.
class TAppWindow : public TContrainedWindow, public DocumentDrawingView {
  ORB_FW_DECLARE_CLASS(TAppWindow)
 public:
  TAppWindow() = default;
  ~TAppWindow() override;

  std::int16_t windowNumber = 0;
  fw::TView* modeViews[7] = {};  // 'VW11' 'WkMd' 'VW12' 'VW07' 'VW06' 'VW08' 'VW09'
  TWorkView* workView = nullptr;
  T3DView* view3D = nullptr;
  bool frameTracking = true;
  std::int16_t drawingMode = 1;
  std::int16_t kindNumber = 1;
  tb::RGBColor backgroundColour{0xFFFF, 0xFFFF, 0xFFFF};
  bool hasPattern = false;
  // Whether it is the document's active drawing view: from its making until
  // it is deactivated, and again from its next activation.
  bool viewActive = true;

  TMainDocument* Document() const;

  // ---- The drawing view ----
  bool IsActive() const override { return viewActive; }
  bool Shows2D() const override;
  bool Shows3D() const override;
  void Redraw2D(TLayerHandler& store, const RealRect& world) override;
  void Redraw3D(const RealBox3D& box) override;
  bool Draw3DElement(TLayerHandler& store, tb::Handle element) override;

  void Free() override;
  void RunMenuCommand(fw::CommandNumber command) override;
  void DoPostCreate() override;
  void ChangeActivation(bool active) override;
  void Open() override;
  // Shows the window maximised in the frame's client, and whether it stands
  // so.
  void Maximise();
  bool IsMaximised() const;
  void Close() override;
  void ApplyFrameRect(const fw::VRect& frame) override;
  void RenderArea(const fw::VRect& area) override;
  void InvalidateWindow() override;
  void PaintGrowBox() override;
  void ReshowAfterSuspend() override;
  fw::VRect GrowBoxRect() const;
  // Shows the mode in 'WkMd'.
  void ShowDrawingMode(std::int16_t mode);

 private:
  void Activating(TMainDocument& document);
  void Deactivating(TMainDocument& document);
  void ForgetFromDocument();
  // The state the last activation change left the window in.
  bool activated_ = false;
};

// Installs a new background colour for the window (or the old one again).
void SetWindowBackgroundColour(TAppWindow& window, const tb::RGBColor& colour);
// The document's first active drawing window's work view, or null.
TWorkView* ActiveDrawingWorkView(TMainDocument& document);
// The drawing mode the application last switched to: CurrentDrawingModeGlobal
// (document/document_commands.h).
