#include "views/views_unit.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "core/app_globals.h"
#include "core/layout.h"
#include "core/preferences.h"
#include "document/document_commands.h"
#include "document/document_windows.h"
#include "document/draw_lists.h"
#include "document/drawing_keys.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/extrude_options_window.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/xref_edits.h"
#include "platform/framework/application.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/view_server.h"
#include "platform/quickdraw/ports.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "render3d/display/view_updates.h"
#include "render3d/display/wireframe.h"
#include "render3d/show3d.h"
#include "tools/view_set_tools.h"
#include "tools2d/circle_tools.h"
#include "ui/look/pictures.h"
#include "views/app_window.h"
#include "views/attribute_menus.h"
#include "views/browser_window.h"
#include "views/command_hooks_views.h"
#include "views/element_preview.h"
#include "views/grid_view.h"
#include "views/new_zoom_view.h"
#include "views/output_setup_view.h"
#include "views/picture_popups.h"
#include "views/tool_bar_strips.h"
#include "views/tool_palettes.h"
#include "views/trackers.h"
#include "views/units_window.h"
#include "views/view_3d.h"
#include "views/view_globals.h"
#include "views/work_scroller.h"
#include "views/work_view.h"

namespace {

TAppWindow& App(fw::TWindow& window) { return dynamic_cast<TAppWindow&>(window); }

class ViewsWindowHooks : public DrawingWindowHooks {
 public:
  fw::TWindow* CreateDrawingWindow(TMainDocument& document) override {
    fw::TView* root = fw::CreateViewsFromTemplate(kDrawingWindowTemplate, nullptr, &document);
    auto* window = dynamic_cast<TAppWindow*>(root);
    if (!window) {
      if (root) root->Free();
      return nullptr;
    }
    return window;
  }
  void SetWindowMode(fw::TWindow& window, std::int16_t mode) override {
    TAppWindow& w = App(window);
    w.drawingMode = mode;
    w.kindNumber = mode;
    w.windowNumber = mode;
    // The window is the document's drawing view of its place among the
    // drawing windows, whatever mode it switches to later; while it is made
    // that place is its mode's.
    if (TMainDocument* d = w.Document()) {
      const std::int16_t slot = d->DrawingWindowSlot(&w);
      d->documentViews[std::size_t((slot != 0 ? slot : mode) - 1)] = &w;
    }
  }
  std::int16_t WindowMode(const fw::TWindow& window) const override {
    return dynamic_cast<const TAppWindow&>(window).drawingMode;
  }
  void PrepareViews(TMainDocument& document, fw::TWindow& window) override {
    TAppWindow& w = App(window);
    document.view3D = w.view3D;
    if (w.view3D) w.view3D->Show(false, false);
    if (TWorkView* work = w.workView) {
      work->oneLineEditor = work->FindSubviewById(fw::MakeID("ULET"));
      work->blockEditor = work->FindSubviewById(fw::MakeID("TFTV"));
      // The editors show only while a text tool edits in place.
      if (work->oneLineEditor) work->oneLineEditor->Show(false, false);
      if (work->blockEditor) work->blockEditor->Show(false, false);
      work->document = &document;
      work->layout = document.layout;
      work->toolHandler = document.toolHandler;
    }
  }
  void SelectTool(TToolHandler& tools, std::int16_t command, bool reset) override {
    if (reset) {
      tools.ResetTools(command);
    } else {
      tools.SelectToolById(command, 1);
    }
  }
  void LinkViews(TMainDocument& document, fw::TWindow& window) override {
    if (document.toolHandler) document.toolHandler->ResetTools(kSelectionToolCommand);
    TAppWindow& w = App(window);
    if (w.view3D) {
      w.view3D->toolHandler = document.toolHandler;
      w.view3D->display = document.show3D;
      if (document.show3D && !document.show3D->view) document.show3D->view = w.view3D;
    }
  }
  void SettleWorkView(TMainDocument&, fw::TWindow& window) override {
    if (TWorkView* work = App(window).workView) work->ApplyViewSizeRules();
  }
  TLayOutView* WorkViewOf(fw::TWindow& window) override { return App(window).workView; }
  void HandOverCurrentView(TLayOutView* view) override {
    // The current view's hand-over runs its tool's feedback off; the view
    // then stops being the layout's until it is focused again.
    if (auto* work = dynamic_cast<TWorkView*>(view); work && work->toolHandler)
      work->toolHandler->RedrawCurrentFeedback();
  }
  void ShowPane(fw::TWindow& window, bool show3D) override {
    TAppWindow& w = App(window);
    if (show3D) {
      if (w.workView) w.workView->LeaveMode();
      if (w.view3D) w.view3D->EnterMode();
    } else {
      if (w.view3D) w.view3D->LeaveMode();
      if (w.workView) w.workView->EnterMode();
    }
  }
  void SetBackgroundColour(fw::TWindow& window, const tb::RGBColor& colour) override {
    SetWindowBackgroundColour(App(window), colour);
  }
  bool Shows3DPane(fw::TWindow& window) override {
    T3DView* view = App(window).view3D;
    return view && view->IsShown();
  }
  void Redraw3DPane(fw::TWindow& window) override {
    if (T3DView* view = App(window).view3D) view->ForceRedraw();
  }
  void RunLightDirectionDialog(TMainDocument& document) override {
    if (auto* view = static_cast<T3DView*>(document.view3D)) view->RunLightDirectionDialog();
  }
  void SetOutputRenderMode(TMainDocument& document, std::int16_t mode) override {
    if (auto* view = static_cast<T3DView*>(document.view3D)) view->SetOutputRenderMode(mode);
  }
  void ReparentToMDIClient(fw::TWindow& window) override {
    // The native window becomes a child of the frame's MDI client. A window
    // without a native one (no frame yet, as in a run without the program's
    // classes) stays where the window manager put it.
    tb::WindowPtr w = window.GetWMgrWindow();
    w32::HWND native = w ? w32::NativeWindowOf(w) : nullptr;
    w32::HWND client = ClientWindow();
    if (native && client) w32::SetParent(native, client);
    // The first drawing window placed in the frame gives the frame insets
    // that tiling uses before it has measured a window of its own.
    std::array<std::int32_t, 4>& insets = GlobalFrameInsets();
    if (insets == std::array<std::int32_t, 4>{}) {
      window.IsOnScreen(true);
      insets = {window.topInset, window.leftInset, window.verticalFrame - window.topInset,
                window.horizontalFrame - window.leftInset};
    }
  }
  void PlaceWindow(fw::TWindow& window, const fw::VRect& content) override {
    App(window).SetFrameWithin(content, fw::VRect{}, true);
  }
  fw::VRect AvailableArea(fw::TWindow& window) override {
    return App(window).ComputeStandardFrame();
  }
  void RestoreWindow(fw::TWindow& window) override {
    // Out of the minimised state and out of the maximised one: a maximised
    // window would otherwise cover the windows tiled beside it.
    tb::WindowPtr w = window.GetWMgrWindow();
    if (!w) return;
    if (w32::HWND native = w32::NativeWindowOf(w)) {
      if (w32::IsIconic(native)) w32::ShowWindow(native, w32::SW_RESTORE);
      if (w32::IsZoomed(native)) w32::ShowWindow(native, w32::SW_RESTORE);
      return;
    }
    if (tb::IsWindowCollapsed(w)) tb::CollapseWindow(w, false);
    if (tb::IsWindowZoomed(w)) tb::ZoomWindow(w, tb::inZoomIn, false);
  }
  bool IsMaximised(fw::TWindow& window) override { return App(window).IsMaximised(); }
  void Maximise(fw::TWindow& window) override { App(window).Maximise(); }
  std::int32_t CountMDIChildren() override {
    std::int32_t n = 0;
    for (tb::WindowPtr w = tb::FrontWindow(); w; w = tb::GetNextWindow(w))
      if (dynamic_cast<TAppWindow*>(fw::TWindow::FromWMgrWindow(w))) ++n;
    return n;
  }
  bool ViewIsShownIn(TMainDocument& document, TLayOutView* view) override {
    auto* work = dynamic_cast<TWorkView*>(view);
    return work && work->GetWindow() && work->Document() == &document && work->IsShown();
  }
  bool AutoTile() override { return gPreferences.autoTile != 0; }
  tb::RGBColor DrawingWindowColour() override { return gPreferences.backgroundColor; }
  void ForgetFrontDocument(TMainDocument& document) override {
    if (gFrontDocument == &document) gFrontDocument = nullptr;
  }
};

ViewsWindowHooks gHooks;
DrawingWindowHooks* gPreviousHooks = nullptr;

// What the element stores ask of a drawing view while they draw: the part
// of the work view that shows (in its focused coordinates), and whether the
// view lies in the active window. Views that are not work views (the
// benchmarks' and the stores' own) answer as the stores do without views.
tb::Rect VisibleAreaOfView(TLayOutView* view) {
  if (auto* work = dynamic_cast<TWorkView*>(view); work && work->GetWindow())
    return work->ViewToQDRect(work->GetVisibleRect());
  tb::CGrafPtr port = tb::GetQDPort();
  return port ? port->portRect : tb::Rect{};
}

bool ViewInActiveWindow(TLayOutView* view, TLayerHandler& store) {
  if (auto* work = dynamic_cast<TWorkView*>(view); work && work->GetWindow())
    return work->GetWindow()->IsActiveWindow();
  return view && store.layout && store.layout->view == view;
}

const DrawingViewQueries kViewQueries{VisibleAreaOfView, ViewInActiveWindow};
const DrawingViewQueries* gPreviousQueries = nullptr;

// What the document's drawing keys ask of the views and the tool framework.
TWorkView* CurrentWorkView(TMainDocument& document) {
  return document.layout ? dynamic_cast<TWorkView*>(document.layout->view) : nullptr;
}

class ViewsDrawingKeyHooks : public DrawingKeyHooks {
 public:
  void EndTextEditing(TMainDocument& document) override {
    if (TWorkView* work = CurrentWorkView(document)) work->CommitTextEditors();
  }
  bool TextEditorOpen(TMainDocument& document) override {
    TWorkView* work = CurrentWorkView(document);
    return work && work->TextEditorOpen();
  }
  bool SelectTool(TToolHandler& tools, std::int16_t command, std::int16_t mode) override {
    return tools.SelectToolById(command, mode);
  }
  void FinishTool(TToolHandler& tools) override { FinishCurrentTool(tools); }
  void DispatchClickResult(TToolHandler& tools, std::int16_t code) override {
    tools.DispatchClickResult(code);
  }
  std::int16_t ShiftArrowStep() override { return gPreferences.shiftArrowStep; }
  std::int16_t OptionArrowStep() override { return gPreferences.optionArrowStep; }
  // The circle tools make their circles from clicked points (corners, a
  // centre and a point, three points); the arcs that derive from them do
  // not count.
  bool IsCircleByPoints(const TTool& tool) override {
    return dynamic_cast<const TCircle1Tool*>(&tool) != nullptr && !tool.IsCircularArc();
  }
};

ViewsDrawingKeyHooks gKeyHooks;
DrawingKeyHooks* gPreviousKeyHooks = nullptr;
DrawingKeyHandler gPreviousKeyHandler = nullptr;
XRefScaleDialogRunner gPreviousScaleRunner = nullptr;
NewZoomDialogRunner gPreviousZoomRunner = nullptr;
DisplayWindowsRefresher gPreviousRefresher = nullptr;

// The display windows of the front drawing document: those of its drawing
// windows that show their 3D pane get the 3D-look face colour and redraw.
void RefreshFrontDisplayWindows() {
  if (auto* document = dynamic_cast<TMainDocument*>(FrontDocument())) Refresh3DWindowBackgrounds(*document);
}

// A key typed while a drag tracks goes to the document's drawing keys by
// its virtual key code.
bool DrawingKeyWhileTracking(TMainDocument& document, const tb::EventRecord& event) {
  return HandleDrawingKey(
      document, static_cast<std::int16_t>((event.message & tb::keyCodeMask) >> 8), event.modifiers);
}

}  // namespace

void InitViewsUnit() {
  // The view tools hand the drawing view its saved state back.
  KeepDrawingViewStateHook() = [](TLayOutView& view, const SnapshotRecord& record) {
    auto* work = dynamic_cast<TWorkView*>(&view);
    if (!work) return;
    std::memcpy(static_cast<void*>(&work->snapshot), &record, kViewToolStateBytes);
    work->snapshotTaken = true;
  };
  (void)TWorkingViewRoot::ClassRecord();
  (void)TActiveView::ClassRecord();
  (void)TGrayFrameAdorner::ClassRecord();
  (void)TWorkScroller::ClassRecord();
  (void)TScroller12::ClassRecord();
  (void)TWorkView::ClassRecord();
  (void)T3DView::ClassRecord();
  (void)TContrainedWindow::ClassRecord();
  (void)TAppWindow::ClassRecord();
  (void)TWorkDragger::ClassRecord();
  (void)TSnapMenuDragger::ClassRecord();
  (void)TPalleteDragger::ClassRecord();
  (void)TLineTypeDragger::ClassRecord();
  (void)TMyStdPrintHandler::ClassRecord();
  (void)TMyGridView::ClassRecord();
  (void)TGridDialVEditT::ClassRecord();
  (void)TNewZoomView::ClassRecord();
  // The tool palettes, the attribute menus, the browser and tool bar
  // windows and the picture pop-ups, so that templates can name them.
  (void)TBrowsertWindow::ClassRecord();
  (void)TToolBarWindow::ClassRecord();
  (void)TBrowserView::ClassRecord();
  (void)TAttributesMenuControl::ClassRecord();
  (void)TUpdateBrowserViewComm::ClassRecord();
  (void)TdummyControl::ClassRecord();
  (void)T3DFloatLibWindow::ClassRecord();
  (void)TESPopUpMDEF_Pict_Cntrl::ClassRecord();
  (void)TActionBrowserESPopUp::ClassRecord();
  (void)TESPopUpMDEF_Grid_Pict_Cntrl::ClassRecord();
  (void)TDraftPallete::ClassRecord();
  (void)TBuildPallete::ClassRecord();
  (void)TShow3DPallete::ClassRecord();
  (void)TPalleteView::ClassRecord();
  (void)TColorClusterObj::ClassRecord();
  (void)TFillColorClusterObj::ClassRecord();
  (void)TLineWeihgtClusterObj::ClassRecord();
  (void)TLineTypeClusterObj::ClassRecord();
  (void)TLineHeadsClusterObj::ClassRecord();
  (void)TLineCapsClusterObj::ClassRecord();
  (void)TLineExentricClusterObj::ClassRecord();
  (void)TPatternClusterObj::ClassRecord();
  (void)THathMenu::ClassRecord();
  (void)TMaterialMenu::ClassRecord();
  (void)TGridClusterObj::ClassRecord();
  (void)TPathMenu::ClassRecord();
  (void)TBrowserSelectMenuCObj::ClassRecord();
  (void)TCommandMenuControl::ClassRecord();
  (void)TLineHeadsPelMControl::ClassRecord();
  (void)TMonitorView::ClassRecord();
  (void)TModeBarView::ClassRecord();
  (void)TMenuExtentView::ClassRecord();
  (void)TMonitorEditText::ClassRecord();
  InstallMonitorWriter();
  (void)TUnitsWindow::ClassRecord();
  (void)TOutPutSetupView::ClassRecord();
  InstallElementPreviews();
  gPreviousHooks = SetDrawingWindowHooks(&gHooks);
  gPreviousQueries = SetDrawingViewQueries(&kViewQueries);
  gPreviousKeyHooks = SetDrawingKeyHooks(&gKeyHooks);
  gPreviousKeyHandler = SetDrawingKeyHandler(DrawingKeyWhileTracking);
  InstallViewsCommandHooks();
  // The 3D construction options window shows its flags in its check boxes
  // through posted updates.
  SetCheckBoxUpdateProcs(&PostCheckBoxUpdate, &DropCheckBoxCommandsOf);
  Install3DPreviewMaker();
  gPreviousRefresher = SetDisplayWindowsRefresher(RefreshFrontDisplayWindows);
  gPreviousScaleRunner = SetXRefScaleDialogRunner(RunXRefScaleDialogView);
  gPreviousZoomRunner = SetNewZoomDialogRunner(RunNewZoomDialogView);
  // A click on the arrow of a drawing window's scroll bar that cannot
  // scroll further brings the drawing into view along that axis.
  SetFitDrawingProc([](fw::TWindow* window, bool across, bool down) {
    auto* work =
        window ? dynamic_cast<TWorkView*>(window->FindSubviewById(fw::MakeID("Work"))) : nullptr;
    if (work && work->layout && work->layout->view == work)
      work->layout->LayOutZoomToFit(work, across, down, true);
  });
}

void ReleaseViewsUnit() {
  ReleaseMonitorWriter();
  SetXRefScaleDialogRunner(gPreviousScaleRunner);
  gPreviousScaleRunner = nullptr;
  SetNewZoomDialogRunner(gPreviousZoomRunner);
  gPreviousZoomRunner = nullptr;
  SetFitDrawingProc(nullptr);
  SetCheckBoxUpdateProcs(nullptr, nullptr);
  Release3DPreviewMaker();
  SetDisplayWindowsRefresher(gPreviousRefresher);
  gPreviousRefresher = nullptr;
  ReleaseViewsCommandHooks();
  if (GetDrawingWindowHooks() == &gHooks) SetDrawingWindowHooks(gPreviousHooks);
  gPreviousHooks = nullptr;
  SetDrawingViewQueries(gPreviousQueries);
  gPreviousQueries = nullptr;
  if (&CurrentDrawingKeyHooks() == &gKeyHooks) SetDrawingKeyHooks(gPreviousKeyHooks);
  gPreviousKeyHooks = nullptr;
  SetDrawingKeyHandler(gPreviousKeyHandler);
  gPreviousKeyHandler = nullptr;
  GlobalFrameInsets() = {};
  SetCurrentActiveView(nullptr);
  CurrentDrawingModeGlobal() = 0;
  ResetClickCount();
}
