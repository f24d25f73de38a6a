// TWorkView: the 2D pane of a drawing window, the view 'Work' inside a
// TWorkScroller. A press becomes a tracker that feeds the current tool; the
// mouse over the view keeps the cursor and the tool's rubber band up to
// date; painting draws the element lists of the current space for the
// update rectangle. On screen its extent is a fixed 10000 pixel square.
// It is the layout's view (TLayOutView): its local coordinates are the
// layout's screen coordinates.
#pragma once

#include <cstdint>

#include "core/layout.h"
#include "core/layout_records.h"
#include "core/print_page_source.h"
#include "views/active_view.h"
#include "views/drawing_print_handler.h"

class TToolHandler;
class TMainDocument;
class T3DView;

// The fixed on-screen extent of the drawing view.
inline constexpr std::int32_t kWorkViewExtent = 10000;
// The document commands a fresh view posts at its first display.
inline constexpr fw::CommandNumber kZoomToFitCommand = 15603;
inline constexpr fw::CommandNumber kZoomToScaleCommand = 15604;

class TWorkView : public TActiveView, public TLayOutView {
  ORB_FW_DECLARE_CLASS(TWorkView)
 public:
  TWorkView() = default;
  TWorkView(const TWorkView& other) : TActiveView(other) {}
  ~TWorkView() override;

  // ---- Fields --------------------------------------------------------------
  TToolHandler* toolHandler = nullptr;  // borrowed
  TMainDocument* document = nullptr;    // borrowed; set when bound
  fw::TView* oneLineEditor = nullptr;   // 'ULET'
  fw::TView* blockEditor = nullptr;     // 'TFTV'
  SnapshotRecord snapshot;
  bool snapshotTaken = false;
  std::int16_t renderMode = 1;
  bool firstDisplayPending = true;
  TMyStdPrintHandler* printHandler = nullptr;
  Coord3 referencePoint;
  // Where the print area's corner lies (set for a print job, restored after).
  Coord3 printOrigin;

  TMainDocument* Document() const;
  fw::TWindow* Window() const { return GetWindow(); }

  // ---- Framework ----------------------------------------------------------
  void Free() override;
  void DoPostCreate() override;
  void Draw(const fw::VRect& area) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  bool DoSetCursor(const fw::VPoint& where) override;
  void RunMenuCommand(fw::CommandNumber command) override;
  void PrepareMenus() override;

  // ---- Its own ------------------------------------------------------------
  void PaintContent(const fw::VRect& area);
  // The paint itself, with the layout as it stands.
  void PaintWithLayout(TMainDocument* d, const fw::VRect& area);
  fw::VRect ContentExtent() const;
  void ApplyViewSizeRules();
  void ActivateView() override;
  void DeactivateView() override;
  void ViewCommand(fw::CommandNumber command) override;
  void EnterMode() override;
  void LeaveMode() override;
  void AfterMode(bool keepZoom) override;
  void CommitTextEditors();
  bool TextEditorOpen() const;
  void DetachFromDocument();
  void AttachPrintHandler();
  // The press in screen (view-local) coordinates as a 16-bit point.
  static tb::Point ToScreen(const fw::VPoint& where);
  // Whether the view's pane (its grandparent) is the window's shown one.
  bool PaneShown() const { return IsShown(); }

  // ---- TLayOutView ----------------------------------------------------------
  tb::Point ViewSize() const override;
  Coord3 ReferencePoint() const override { return referencePoint; }
  void SetReferencePoint(const Coord3& point) override { referencePoint = point; }
  tb::Point PortOrigin() const override;
  bool HasSuperView() const override;
  tb::Point SuperViewSize() const override;
  bool IsShownOnScreen() const override { return fw::TView::IsShownOnScreen(); }
  void ApplySizeRules() override { ApplyViewSizeRules(); }
  tb::Point ScrollTranslation() const override;
  tb::Rect ViewBoundsInWindow() const override;
  void FocusView() override;
  void RestoreFocus() override;
  bool HasScroller() const override;
  tb::Point ScrollerSize() const override;
  void ResizeExtent(const tb::Rect& extent, tb::Point frameSize, tb::Point barMaxima) override;
  void SetVerticalScroll(std::int32_t value, bool redraw) override;
  void SetHorizontalScroll(std::int32_t value, bool redraw) override;
  void ScrollBy(std::int32_t dv, std::int32_t dh, bool redraw) override;
  void InvalidateVisible() override;
  PrintPageSource* PagePrintHandler() override { return printHandler; }
  void SetPrintOrigin(const Coord3& origin) override { printOrigin = origin; }
  Coord3 PrintOrigin() const override { return printOrigin; }

 private:
  fw::FocusSaver* savedFocus_ = nullptr;
};

// The first display of a drawing that keeps its zoom (one read from a
// file): the window takes its final size (maximised, tiled) after the view
// first shows, so the zoom and view centre the layout held then are applied
// again once the present event is done. Posted by TWorkView::AfterMode with
// the document as context; never undoable, changes nothing in the drawing.
class TKeptViewCommand : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TKeptViewCommand)
 public:
  TKeptViewCommand() = default;
  // Takes the document's layout's zoom and view centre as they are now.
  void IKeptViewCommand(TMainDocument& document);
  void PerformAction() override;

  TMainDocument* document = nullptr;  // borrowed; the context
  double zoom = 1.0;
  double centre[3] = {0, 0, 0};  // the layout's view centre: y, x, z
};

// The 100 x 100 preview picture of the view, or none.
tb::Handle MakeDrawingPreview2D(TWorkView& view);

// The number of clicks a press makes (2 for a double click): presses within
// the double-click time and a few pixels of the last one count up.
std::int16_t ClickCountOf(const tb::EventRecord& event);
void ResetClickCount();
