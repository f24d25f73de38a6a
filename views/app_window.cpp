#include "views/app_window.h"

#include <algorithm>

#include "core/app_globals.h"
#include "core/layout.h"
#include "core/view_helpers.h"
#include "document/document_commands.h"
#include "document/document_windows.h"
#include "document/draw_lists.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/floating_windows.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/framework/adorner.h"
#include "platform/framework/control.h"
#include "platform/framework/scroller.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "render3d/display/view_updates.h"
#include "render3d/display/wireframe.h"
#include "render3d/show3d.h"
#include "tools/in_dial_view.h"
#include "ui/look/adorners.h"
#include "views/view_3d.h"
#include "views/view_globals.h"
#include "views/work_view.h"

using fw::TAdorner;
using fw::TWindow;

ORB_FW_DEFINE_CLASS(TContrainedWindow, TWindow)
ORB_FW_DEFINE_CLASS(TAppWindow, TContrainedWindow)

namespace {

constexpr fw::IDType kModeViewIds[7] = {fw::MakeID("VW11"), fw::MakeID("WkMd"), fw::MakeID("VW12"),
                                        fw::MakeID("VW07"), fw::MakeID("VW06"), fw::MakeID("VW08"),
                                        fw::MakeID("VW09")};
constexpr fw::IDType kBottomBarId = fw::MakeID("LBCB");
constexpr fw::IDType kHorizontalStripId = fw::MakeID("CtSH");
constexpr fw::IDType kVerticalStripId = fw::MakeID("CtSV");

const char* ModeName(std::int16_t mode) {
  switch (mode) {
    case 1:
      return "2D";
    case 2:
      return "3D Plan";
    default:
      return "3D";
  }
}

}  // namespace

// ---- TContrainedWindow ---------------------------------------------------------------

fw::VPoint TContrainedWindow::MinimumSize() const { return fw::VPoint{Scaled(32), Scaled(285)}; }

void TContrainedWindow::KeepClearOfBars(fw::VRect&) const {
  // The top bar and the hint bar keep the frame's margins free; the
  // desktop's client area already lies between them.
}

fw::VRect TContrainedWindow::ComputeStandardFrame() const {
  fw::VRect frame = fw::ToVRect(tb::GetDesktopClientRect());
  KeepClearOfBars(frame);
  return frame;
}

void TContrainedWindow::PlaceForScreen() {
  const fw::VRect standard = ComputeStandardFrame();
  // The standard frame is the structure's; the content lies inside it.
  IsOnScreen(true);
  const fw::VRect content{standard.top + topInset, standard.left + leftInset,
                          standard.bottom - (verticalFrame - topInset),
                          standard.right - (horizontalFrame - leftInset)};
  ApplyFrameRect(content);
}

fw::VRect TContrainedWindow::ConstrainFrameToScreen(const fw::VRect& r) const {
  return fw::VRect{r.top - topInset, r.left - leftInset, r.bottom + (verticalFrame - topInset),
                   r.right + (horizontalFrame - leftInset)};
}

bool TContrainedWindow::IsOnScreen(bool recompute) { return fw::TWindow::IsOnScreen(recompute); }

void TContrainedWindow::GrowWithMouse(tb::Point globalStart) {
  const fw::VRect saved = growLimits;
  const fw::VRect standard = ComputeStandardFrame();
  const fw::VPoint minimum = MinimumSize();
  // The vertical extent stays between the bars; 0 is the screen's limit.
  growLimits = fw::VRect{minimum.v, minimum.h, standard.bottom - standard.top, 0};
  fw::TWindow::GrowWithMouse(globalStart);
  growLimits = saved;
}

void TContrainedWindow::ZoomWithMouse(tb::Point globalStart, std::int16_t part) {
  const fw::VRect saved = zoomLimits;
  const fw::VRect standard = ComputeStandardFrame();
  const fw::VPoint minimum = MinimumSize();
  zoomLimits = fw::VRect{minimum.v, minimum.h, standard.bottom - GetLocation().v, 0};
  fw::TWindow::ZoomWithMouse(globalStart, part);
  zoomLimits = saved;
}

void TContrainedWindow::ReapplySizeLimits() { GrowWithMouse(tb::Point{0, 0}); }

void TContrainedWindow::SetFrameWithin(const fw::VRect& frame, const fw::VRect& bounds,
                                       bool redraw) {
  const fw::VPoint minimum = MinimumSize();
  fw::VRect r = frame;
  r.right = r.left + std::max(frame.right - frame.left, minimum.h);
  r.bottom = r.top + std::max(frame.bottom - frame.top, minimum.v);
  if (!bounds.IsEmpty()) {
    LongRect moved{r.top, r.left, r.bottom, r.right};
    MoveRectInside(&moved, LongRect{bounds.top, bounds.left, bounds.bottom, bounds.right});
    r = fw::VRect{moved.top, moved.left, moved.bottom, moved.right};
  }
  ApplyFrameRect(r);
  if (redraw) ForceRedraw();
}

// ---- TAppWindow ------------------------------------------------------------------------

TAppWindow::~TAppWindow() { ForgetFromDocument(); }

TMainDocument* TAppWindow::Document() const { return dynamic_cast<TMainDocument*>(GetDocument()); }

bool TAppWindow::Shows2D() const { return workView && workView->IsShown(); }

bool TAppWindow::Shows3D() const { return view3D && view3D->IsShown(); }

namespace {

// Gives the current port back when a pane was focused to draw at once.
struct RestorePort {
  tb::GrafPtr port = nullptr;
  RestorePort() { tb::GetPort(&port); }
  ~RestorePort() {
    if (port) tb::SetPort(port);
  }
};

tb::Rect ExtentRect(const fw::VRect& e) {
  return tb::Rect{std::int16_t(e.top), std::int16_t(e.left), std::int16_t(e.bottom),
                  std::int16_t(e.right)};
}

}  // namespace

void TAppWindow::Redraw2D(TLayerHandler& store, const RealRect& world) {
  // The work view draws the rectangle at once when it is the layout's view
  // and shows that store; another shown work view of the store paints it
  // anew at its next update.
  TMainDocument* d = Document();
  if (!d || !workView || !workView->IsShownOnScreen()) return;
  TLayerHandler* shown = workView->toolHandler ? workView->toolHandler->layerHandler : nullptr;
  if (!shown) shown = d->currentSpace;
  if (shown != &store) return;
  if (store.layout && store.layout->view == static_cast<TLayOutView*>(workView)) {
    store.DrawWorldRectNow(world);
  } else {
    workView->ForceRedraw();
  }
}

void TAppWindow::Redraw3D(const RealBox3D& box) {
  // The part of the 3D pane that the box covers is painted anew.
  TMainDocument* d = Document();
  if (!d || !d->show3D || !view3D || !view3D->IsShownOnScreen()) return;
  RestorePort restore;
  if (!view3D->Focus()) return;
  const fw::VRect e = view3D->GetExtent();
  tb::Rect covered;
  if (ProjectBoxToViewRect(*d->show3D, ExtentRect(e), box, covered))
    view3D->InvalidateVRect(fw::VRect{covered.top, covered.left, covered.bottom, covered.right});
}

bool TAppWindow::Draw3DElement(TLayerHandler& store, tb::Handle element) {
  // The new element is drawn through the pane's display, the pane's extent
  // centred on the projection centre, as when the pane paints.
  TMainDocument* d = Document();
  TShow3D* display = view3D && view3D->display ? view3D->display : (d ? d->show3D : nullptr);
  if (!view3D || !display || !view3D->IsShownOnScreen()) return false;
  RestorePort restore;
  if (!view3D->Focus()) return false;
  gListBeingDrawn = store.list3D;
  gCurrentShow3D = display;
  const fw::VRect e = view3D->GetExtent();
  const auto h = std::int16_t(e.bottom - e.top), w = std::int16_t(e.right - e.left);
  display->windowRect = tb::Rect{std::int16_t(-h / 2), std::int16_t(-w / 2), std::int16_t(h / 2),
                                 std::int16_t(w / 2)};
  static tb::Handle drawn;
  drawn = element;
  view3D->DrawCentred(
      e, [](TShow3D& shown, const tb::Rect&) { DrawElementMembersInDisplay(shown, drawn); });
  drawn = tb::kNoHandle;
  return true;
}

void TAppWindow::ForgetFromDocument() {
  TMainDocument* d = Document();
  if (d) {
    if (workView) workView->DetachFromDocument();
    d->ForgetDrawingWindow(this);
    for (DocumentDrawingView*& v : d->documentViews)
      if (v == this) v = nullptr;
    if (d->view3D == view3D && view3D) d->view3D = nullptr;
  }
  if (workView && CurrentActiveView() == workView) SetCurrentActiveView(nullptr);
  if (view3D && CurrentActiveView() == view3D) SetCurrentActiveView(nullptr);
}

void TAppWindow::Free() {
  ForgetFromDocument();
  TContrainedWindow::Free();
}

void TAppWindow::Close() {
  ForgetFromDocument();
  SetCurrentActiveView(nullptr);
  TContrainedWindow::Close();
}

void TAppWindow::RunMenuCommand(fw::CommandNumber command) {
  TMainDocument* d = Document();
  if (command == fw::cClose && d) {
    d->RunMenuCommand(command);
    return;
  }
  // The View menu's command shows and hides the numeric entry panel of the
  // tool bar.
  if (command == kNumericEntryPanelCommand) {
    ToggleInDialView(d ? d->toolHandler : nullptr);
    return;
  }
  // The document's window commands (toggling its three windows, tiling, the
  // window menu's entries) go down the chain to the document's switch.
  TContrainedWindow::RunMenuCommand(command);
}

void TAppWindow::DoPostCreate() {
  TContrainedWindow::DoPostCreate();
  for (int i = 0; i < 7; ++i) modeViews[i] = FindSubviewById(kModeViewIds[i]);
  workView = dynamic_cast<TWorkView*>(FindSubviewById(fw::MakeID("Work")));
  view3D = dynamic_cast<T3DView*>(FindSubviewById(fw::MakeID("3DVi")));
  if (fw::TView* bar = FindSubviewById(kBottomBarId)) {
    while (bar->RemoveAdorner(fw::kEraseAdornerId)) {
    }
    // The face colour behind the bar and each of its views.
    auto attachFace = [](fw::TView* view) {
      auto* face = new TGrayBackgroundAdorner();
      face->SetUpAdorner(true);
      AttachLookAdorner(view, face, kLookBackgroundPriority);
    };
    for (fw::TView* sub : bar->GetSubViews()) attachFace(sub);
    attachFace(bar);
    SetViewTreeEnabled(bar, false);
  }
  // The panes follow the window's size.
  if (workView) {
    fw::TView* scroller = workView->GetSuperView();
    if (scroller) {
      scroller->SetSizeDeterminer(fw::SizeDeterminer::kSizeRelSuperView,
                                  fw::SizeDeterminer::kSizeRelSuperView);
      if (fw::TView* pane = scroller->GetSuperView(); pane && pane != this)
        pane->SetSizeDeterminer(fw::SizeDeterminer::kSizeRelSuperView,
                                fw::SizeDeterminer::kSizeRelSuperView);
    }
    workView->AddAdorner(new TGrayFrameAdorner(), fw::kFrameAdornerPriority);
  }
  if (view3D)
    view3D->SetSizeDeterminer(fw::SizeDeterminer::kSizeRelSuperView,
                              fw::SizeDeterminer::kSizeRelSuperView);
  SetResizeLimits(MinimumSize(), fw::VPoint{0, 0});
}

void TAppWindow::Open() {
  TMainDocument* d = Document();
  const bool maximise =
      gFrontDocument == nullptr && !CurrentViewPreferences().keepWindowsUnmaximised;
  if (d && workView && !workView->layout) {
    workView->layout = d->layout;
    workView->toolHandler = d->toolHandler;
  }
  TContrainedWindow::Open();
  ReapplySizeLimits();
  if (maximise) Maximise();
}

void TAppWindow::Maximise() {
  // Shown maximised in the frame's client, so that it follows the client's
  // size; a window without a native one (no frame) just fills the area.
  tb::WindowPtr w = GetWMgrWindow();
  if (w32::HWND native = w ? w32::NativeWindowOf(w) : nullptr)
    w32::ShowWindow(native, w32::SW_SHOWMAXIMIZED);
  // The frame follows (the native call does not tell the window its own
  // placing).
  PlaceForScreen();
}

bool TAppWindow::IsMaximised() const {
  tb::WindowPtr w = GetWMgrWindow();
  if (w32::HWND native = w ? w32::NativeWindowOf(w) : nullptr) return w32::IsZoomed(native) != 0;
  return w && tb::IsWindowZoomed(w);
}

void TAppWindow::ShowDrawingMode(std::int16_t mode) {
  if (auto* text = dynamic_cast<fw::TStaticText*>(modeViews[1]))
    text->SetText(ModeName(mode), true);
}

void TAppWindow::ChangeActivation(bool active) {
  // The framework activates a window again when it gets the target back
  // while already active: nothing of the drawing's changes then (drawing
  // the current feedback again would erase it).
  if (active == activated_) return;
  TMainDocument* d = Document();
  if (!d) return;
  activated_ = active;
  if (active) {
    Activating(*d);
  } else {
    Deactivating(*d);
  }
}

void TAppWindow::Activating(TMainDocument& d) {
  TLayOut* layout = d.layout;
  TToolHandler* tools = d.toolHandler;
  const std::int16_t rememberedKind = layout ? layout->currentSpace : 1;
  d.currentDrawingWindow = this;
  viewActive = true;
  const bool frontChanged = gFrontDocument != &d;
  gFrontDocument = &d;
  // The lists of references and subscribers show the front drawing's:
  // another drawing in front has them rebuilt.
  if (frontChanged) gXRefRefreshState = 1;
  RefreshMarks& marks = DocumentRefreshMarks();
  d.view3D = view3D;
  // The display renders, previews and exports through the pane of the
  // window in front, also before the pane is first drawn on the screen.
  if (view3D && view3D->display) view3D->display->view = view3D;
  if (layout && workView) layout->view = workView;
  // The numeric entry panel works on the front drawing.
  if (TInDialView* panel = TheInDialView()) panel->FollowToolHandler(tools);
  if (Shows2D()) {
    workView->AfterMode(d.keepZoom);
    workView->FocusForDrawing();
    if (layout && layout->currentSpace != rememberedKind) {
      if (tools) tools->SelectToolById(kSelectionToolCommand, 1);
      d.ActivateSpace(layout->currentSpace);
    } else if (drawingMode == CurrentDrawingModeGlobal() && tools) {
      tools->RedrawCurrentFeedback();
    }
    SwitchDrawingMode(d, drawingMode, false, true);
    SetTarget(workView);
  } else if (view3D) {
    view3D->AfterMode(d.keepZoom);
    view3D->FocusForDrawing();
    SwitchDrawingMode(d, 3, false, true);
    SetTarget(view3D);
  }
  d.BuildDocumentWindowTitle(*this);
  if (layout) {
    // The pixel lengths of the zoom in force are set again; the zoom before
    // it stays the one the centre tool goes back to.
    const double previousZoom = layout->previousViewScale;
    layout->LayOutSetZoomScale(layout->viewScale, false);
    layout->previousViewScale = previousZoom;
  }
  ShowDrawingMode(d.displayState.documentMode);
  if (TLayerHandler* store = d.currentSpace) {
    const std::int16_t layer = store->CurrentLayer();
    if (layer != 0) store->SetCurrentLayer(layer);
  }
  if (frontChanged) {
    // The view transform is process-wide: the front drawing's universe puts
    // its own back. That also centres the view again; the window keeps the
    // place and scroll the user left it at.
    TLayOutView* shown = layout ? layout->view : nullptr;
    const Coord3 reference = shown ? shown->ReferencePoint() : Coord3{};
    const tb::Point scroll = shown ? shown->ScrollTranslation() : tb::Point{};
    const Coord3 centre = layout ? layout->ViewCentre() : Coord3{};
    SwitchLayerUniverse(d, d.currentUniverse, true, false);
    if (shown && layout->view == shown) {
      shown->SetReferencePoint(reference);
      shown->SetVerticalScroll(scroll.v, false);
      shown->SetHorizontalScroll(scroll.h, false);
      layout->SetViewCentre(centre);
    }
    if (layout) layout->LayOutUpdateUnitMenuTexts(true);
    // The monitor, the element report and the palette are the front
    // document's: they refresh.
    ++marks.monitor;
    ++marks.palettes;
    ++marks.reportWindow;
    marks.sweepSections = true;
    marks.layerMenu = true;
  }
  marks.propertiesWindow = true;
  // The selection window may have changed the selection while the drawing
  // was behind: its handles are drawn anew.
  if (SelectionWindowExists())
    if (TLayerHandler* store = d.currentSpace) store->InvalidateSelection();
}

void TAppWindow::Deactivating(TMainDocument& d) {
  // The window manager may have activated the next window already: erasing
  // this window's feedback focuses its view, which must not take the current
  // view back from it.
  TActiveView* current = CurrentActiveView();
  struct KeepCurrent {
    TActiveView* view;
    ~KeepCurrent() { SetCurrentActiveView(view); }
  } keep{current && current->GetWindow() != this ? current : nullptr};
  if (!keep.view) keep.view = current;
  TToolHandler* tools = d.toolHandler;
  if (Shows2D()) {
    if (tools) tools->RedrawCurrentFeedback();
    workView->CommitTextEditors();
  }
  if (TLayerHandler* store = d.currentSpace) {
    store->ClearReferencePoints();
    store->ResetFeedback();
  }
  DocumentRefreshMarks().propertiesWindow = true;
  if (tools) {
    TTool* tool = tools->CurrentTool();
    if (tool && tool->IsViewpointTool()) tools->SelectToolById(kSelectionToolCommand, 1);
  }
  if (!Shows2D() && view3D) view3D->DeactivateView();
  viewActive = false;
  if (tools && tools->numericEntryOpen) tools->CancelTool(true);
}

void TAppWindow::ApplyFrameRect(const fw::VRect& frame) {
  if (!frameTracking) return;
  TContrainedWindow::ApplyFrameRect(frame);
  const fw::VCoordinate hc = GetSize().v;
  const fw::VCoordinate h = GetSize().v + 1;
  const fw::VCoordinate w = GetSize().h + 1;
  const std::int32_t s1 = Scaled(1);
  fw::VCoordinate barRight = 0;
  if (fw::TView* bar = FindSubviewById(kBottomBarId)) {
    const fw::VPoint size = bar->GetSize();
    const fw::VRect barFrame{hc - size.v + 1, 0, hc + 1, size.h};
    // While the window redraws at once (dragged to a new size) the bar
    // leaves no trace at its old place and shows at once at its new one.
    const bool now = IsImmediateRedraw() && barFrame != bar->GetFrame();
    if (now) EraseViewNow(bar);
    bar->SetFrame(barFrame, false);
    if (now)
      for (fw::TView* sub : bar->GetSubViews()) InvalidateViewNow(sub);
    barRight = size.h;
  }
  fw::TView* horizontal = FindSubviewById(kHorizontalStripId);
  fw::TView* vertical = FindSubviewById(kVerticalStripId);
  if (horizontal)
    horizontal->SetFrame(fw::VRect{h - Scaled(16), barRight - s1, h, w - Scaled(15)},
                         horizontal->IsShownOnScreen());
  if (vertical)
    vertical->SetFrame(fw::VRect{-s1, w - Scaled(16), h - Scaled(15), w},
                       vertical->IsShownOnScreen());
  // The panes fill what the strips leave.
  const fw::VCoordinate paneBottom = horizontal ? horizontal->GetFrame().top : hc;
  const fw::VCoordinate paneRight = vertical ? vertical->GetFrame().left : GetSize().h;
  if (workView && workView->GetSuperView()) {
    fw::TView* scroller = workView->GetSuperView();
    fw::TView* pane = scroller->GetSuperView();
    if (pane && pane != this) {
      pane->SetFrame(
          fw::VRect{0, pane->GetLocation().h, paneBottom, pane->GetLocation().h + paneRight},
          false);
      scroller->SetFrame(fw::VRect{0, 0, paneBottom, paneRight}, false);
    }
  }
  if (view3D) view3D->SetFrame(fw::VRect{0, 0, paneBottom, paneRight}, false);
  ForceRedraw();
}

fw::VRect TAppWindow::GrowBoxRect() const {
  const fw::VPoint size = GetSize();
  fw::VRect r{size.v - Scaled(15), size.h - Scaled(15), size.v, size.h};
  auto* self = const_cast<TAppWindow*>(this);
  if (fw::TView* horizontal = self->FindSubviewById(kHorizontalStripId))
    r.top = std::min(r.top, horizontal->GetFrame().top);
  if (fw::TView* vertical = self->FindSubviewById(kVerticalStripId))
    r.left = std::min(r.left, vertical->GetFrame().left);
  return r;
}

void TAppWindow::PaintGrowBox() {
  if (!Focus()) return;
  tb::Rect r = ViewToQDRect(GrowBoxRect());
  const tb::RGBColor face{0xD8D8, 0xD8D8, 0xD8D8};
  tb::RGBForeColor(&face);
  tb::PaintRect(&r);
  const tb::RGBColor dark{0x8080, 0x8080, 0x8080};
  tb::RGBForeColor(&dark);
  tb::FrameRect(&r);
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
}

void TAppWindow::RenderArea(const fw::VRect& area) {
  if (IsActiveWindow() && area.top == 0 && area.left == 0)
    ShowDrawingMode(Document() ? Document()->displayState.documentMode : drawingMode);
  TContrainedWindow::RenderArea(area);
  PaintGrowBox();
}

void TAppWindow::InvalidateWindow() {
  TActiveView* remembered = CurrentActiveView();
  TContrainedWindow::InvalidateWindow();
  if (remembered && CurrentActiveView() != remembered) remembered->FocusForDrawing();
}

void TAppWindow::ReshowAfterSuspend() {
  if (workView && Document()) workView->AttachPrintHandler();
}

void SetWindowBackgroundColour(TAppWindow& window, const tb::RGBColor& colour) {
  const bool differs = colour.red != window.backgroundColour.red ||
                       colour.green != window.backgroundColour.green ||
                       colour.blue != window.backgroundColour.blue;
  if (differs || !window.hasPattern) {
    window.backgroundColour = colour;
    window.hasPattern = true;
  }
  window.SetBackground(window.backgroundColour);
}

TWorkView* ActiveDrawingWorkView(TMainDocument& document) {
  for (fw::TWindow* w : document.drawingWindows) {
    auto* window = dynamic_cast<TAppWindow*>(w);
    if (window && window->IsActiveWindow() && window->workView) return window->workView;
  }
  return nullptr;
}
