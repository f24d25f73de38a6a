#include "views/work_view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "context/paper_background.h"
#include "core/offscreen.h"
#include "core/output_scale.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "document/document_commands.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/scroller.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/cursors.h"
#include "tools2d/float_text_editor.h"
#include "tools2d/one_line_text_editor.h"
#include "ui/look/windows.h"
#include "views/app_window.h"
#include "views/trackers.h"
#include "views/view_3d.h"
#include "views/view_globals.h"

using fw::TCommand;
using fw::TObject;

ORB_FW_DEFINE_CLASS(TWorkView, TActiveView)
ORB_FW_DEFINE_CLASS(TKeptViewCommand, TCommand)

namespace {

std::int16_t Short(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

struct ClickState {
  std::uint32_t when = 0;
  tb::Point where{-1000, -1000};
  std::int16_t count = 0;
  bool any = false;
};
ClickState& Clicks() {
  static ClickState state;
  return state;
}

void PostOrPerform(TMainDocument* document, fw::TCommand* command) {
  if (fw::TApplication* app = fw::GetApplication()) {
    app->PostCommand(command);
  } else if (document) {
    document->PerformCommand(command);
  } else {
    command->Free();
  }
}

}  // namespace

std::int16_t ClickCountOf(const tb::EventRecord& event) {
  ClickState& c = Clicks();
  const bool near =
      std::abs(event.where.h - c.where.h) <= 4 && std::abs(event.where.v - c.where.v) <= 4;
  if (c.any && near && event.when - c.when <= tb::GetDblTime()) {
    ++c.count;
  } else {
    c.count = 1;
  }
  c.any = true;
  c.when = event.when;
  c.where = event.where;
  return c.count;
}

void ResetClickCount() { Clicks() = ClickState{}; }

TWorkView::~TWorkView() { DetachFromDocument(); }

TMainDocument* TWorkView::Document() const {
  if (document) return document;
  fw::TWindow* w = GetWindow();
  return w ? dynamic_cast<TMainDocument*>(w->GetDocument()) : nullptr;
}

void TWorkView::Free() {
  DetachFromDocument();
  if (printHandler) {
    printHandler->Free();
    printHandler = nullptr;
  }
  TActiveView::Free();
}

void TWorkView::DoPostCreate() {
  TActiveView::DoPostCreate();
  AttachPrintHandler();
  if (TMainDocument* d = Document()) {
    document = d;
    layout = d->layout;
    toolHandler = d->toolHandler;
  }
}

void TWorkView::DetachFromDocument() {
  // A view freed while its drawing is being taken down (its drawing part
  // already gone, only the framework's document left) has nothing to let go
  // of: the cast through the framework's class finds no drawing then.
  TMainDocument* d =
      document ? dynamic_cast<TMainDocument*>(static_cast<fw::TDocument*>(document)) : Document();
  if (!d) {
    document = nullptr;
    return;
  }
  if (d->layout && d->layout->view == static_cast<TLayOutView*>(this)) d->layout->view = nullptr;
  if (TLayerHandler* store = d->currentSpace) {
    if (store->feedbackView2D == this) store->feedbackView2D = nullptr;
    if (store->feedbackView3D == this) store->feedbackView3D = nullptr;
  }
  document = nullptr;
}

void TWorkView::AttachPrintHandler() {
  if (printHandler) return;
  printHandler = CreateViewPrintHandler(Document(), this);
}

tb::Point TWorkView::ToScreen(const fw::VPoint& where) {
  return tb::Point{Short(where.v), Short(where.h)};
}

// ---- Mouse ------------------------------------------------------------------------------

bool TWorkView::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  TMainDocument* d = Document();
  if (!d || !toolHandler) return false;
  const std::int16_t clicks = ClickCountOf(event);
  if (toolHandler->numericEntryOpen) {
    toolHandler->CancelTool(true);
    return true;
  }
  // The click takes the keys back from a floating window's text field
  // before the tool has it, so that the keys after it are the drawing's.
  if (T3DFloatWindow* typing = FloatWindowWithTypingField()) typing->FieldLeftForDrawing();
  SetModifierCopies(event.modifiers);
  const tb::Point screen = ToScreen(where);
  // The tool converts the point itself when the tracker hands it over; the
  // snapped conversion runs here for what it leaves in the snap chain.
  if (layout) (void)layout->LayOutScreenToWorldSnapped(screen);
  CommitTextEditors();
  if (IsContextPress(event.modifiers)) {
    TTool* tool = toolHandler->CurrentTool();
    if (tool && tool->WantsSnapMenu()) {
      auto* dragger = new TSnapMenuDragger();
      dragger->ISnapMenuDragger(d, this, where, event);
      PostOrPerform(d, dragger);
    }
    return true;
  }
  if (clicks > 1) {
    // Only the double click of the selection tool opens an element; a
    // drawing tool's double click ends its element.
    const TTool* current = toolHandler->CurrentTool();
    const bool opens = current && current->completionCode == 4;
    const bool editing = toolHandler->textEditBusy != 0;
    const tb::Handle picked =
        toolHandler->layerHandler ? toolHandler->layerHandler->lastPicked : tb::kNoHandle;
    toolHandler->DoubleClick(screen);
    // A double click that opened a text for editing is the step Undo takes
    // back (the editor recorded the text before it opened).
    if (opens && !editing && toolHandler->textEditBusy != 0) {
      const TTool* owner = picked ? ToolOfElement(picked) : nullptr;
      auto* edit = new TTextEditCommand();
      edit->ITextEditCommand(d, this, owner ? owner->commandNumber : fw::cNoCommand);
      PostOrPerform(d, edit);
    }
    return true;
  }
  auto* dragger = new TWorkDragger();
  dragger->IWorkDragger(d, this, where, event);
  PostOrPerform(d, dragger);
  return true;
}

bool TWorkView::DoSetCursor(const fw::VPoint& where) {
  if (!toolHandler) return fw::TView::DoSetCursor(where);
  tb::PenState saved;
  tb::GetPenState(&saved);
  tb::Cursor cursor{};
  toolHandler->GetCurrentCursor(cursor);
  tb::SetCursor(&cursor);
  if (toolHandler->textEditBusy == 0) {
    if (TTool* tool = toolHandler->CurrentTool()) tool->BeforeTrack();
    RefreshModifierCopiesFromQueue();
    fw::TWindow* w = GetWindow();
    if (w && w->IsActiveWindow()) {
      tb::Point p = ToScreen(where);
      toolHandler->MouseMoved(p);
    }
  }
  tb::SetPenState(&saved);
  return true;
}

// ---- Painting -------------------------------------------------------------------------

void TWorkView::Draw(const fw::VRect& area) { PaintContent(area); }

namespace {

// While another window of the drawing is in front, the layout addresses that
// window's view, zoom and mode. A window behind it that is redrawn (uncovered,
// or resized by tiling) is drawn with its own for the time of the paint: its
// view (which places and clips what is drawn), the zoom and centre it showed
// when it was last in front (what its activation gives back) and the mode of
// its window with the list roles of that mode. Focusing a view for drawing
// makes it the active view; the paint borrows that place without activating
// the view (which would move the document's 3D pane, mode and zoom to this
// window for good) and gives it back to the front window's view.
class OwnViewWhilePainting {
 public:
  OwnViewWhilePainting(TWorkView& view, TMainDocument& d, TLayOut& layout, std::int16_t mode)
      : d_(d), layout_(layout), view_(layout.view), active_(CurrentActiveView()),
        scale_(layout.viewScale), previousScale_(layout.previousViewScale),
        centre_(layout.ViewCentre()), mode_(d.displayState.documentMode) {
    if (TLayerHandler* space = d.currentSpace) {
      for (int i = 0; i < 2; ++i) {
        lists_[i] = i == 0 ? space->list2D : space->list3D;
        if (!lists_[i]) continue;
        roles_[i][0] = lists_[i]->active;
        roles_[i][1] = lists_[i]->readOnly;
      }
    }
    layout.view = &view;
    SetCurrentActiveView(&view);
    if (view.snapshotTaken) {
      if (view.snapshot.viewScale != layout.viewScale)
        layout.LayOutSetZoomScale(view.snapshot.viewScale, false);
      Coord3 centre;
      std::memcpy(centre.c, view.snapshot.viewCentre, sizeof centre.c);
      layout.SetViewCentre(centre);
    }
    d.displayState.documentMode = mode;
    ApplyListRolesForMode(d);
  }
  ~OwnViewWhilePainting() {
    for (int i = 0; i < 2; ++i) {
      if (!lists_[i]) continue;
      lists_[i]->active = roles_[i][0];
      lists_[i]->readOnly = roles_[i][1];
    }
    d_.displayState.documentMode = mode_;
    layout_.view = view_;
    SetCurrentActiveView(active_);
    if (layout_.viewScale != scale_) layout_.LayOutSetZoomScale(scale_, false);
    layout_.previousViewScale = previousScale_;
    layout_.SetViewCentre(centre_);
  }
  OwnViewWhilePainting(const OwnViewWhilePainting&) = delete;
  OwnViewWhilePainting& operator=(const OwnViewWhilePainting&) = delete;

 private:
  TMainDocument& d_;
  TLayOut& layout_;
  TLayOutView* view_;
  TActiveView* active_;
  double scale_;
  double previousScale_;
  Coord3 centre_;
  std::int16_t mode_;
  TLayerG* lists_[2] = {nullptr, nullptr};
  std::uint8_t roles_[2][2] = {{0, 0}, {0, 0}};
};

}  // namespace

void TWorkView::PaintContent(const fw::VRect& area) {
  TMainDocument* d = Document();
  auto* window = dynamic_cast<TAppWindow*>(GetWindow());
  if (d && layout && layout == d->layout && layout->view && layout->view != this && window &&
      window->drawingMode < 3 && !OutputModeFlag) {
    OwnViewWhilePainting own(*this, *d, *layout, window->drawingMode);
    PaintWithLayout(d, area);
    return;
  }
  PaintWithLayout(d, area);
}

void TWorkView::PaintWithLayout(TMainDocument* d, const fw::VRect& area) {
  TLayerHandler* store = toolHandler ? toolHandler->layerHandler : nullptr;
  if (!store && d) store = d->currentSpace;
  const tb::Rect rect = ViewToQDRect(area);
  if (OutputModeFlag) {
    if (store) store->DrawElementList(rect);
    return;
  }
  // The view orientation flags are the document's; they follow its mode.
  if (layout) layout->LayOutRecentreOnView();
  if (store) store->DrawElementList(rect);
  StatusShowFreeMemory();
  firstDisplayPending = false;
}

fw::VRect TWorkView::ContentExtent() const {
  if (!OutputModeFlag || !layout || !toolHandler || !toolHandler->layerHandler)
    return fw::VRect{0, 0, kWorkViewExtent, kWorkViewExtent};
  // The page area at the scale the paper output draws at.
  const double previous = layout->LayOutSetZoomScale(LayOutOutputScale(*layout), false);
  const RealRect page = layout->LayOutWorldRectToScreenF(toolHandler->layerHandler->pageRect);
  layout->LayOutSetZoomScale(previous, false);
  return fw::VRect{0, 0, static_cast<fw::VCoordinate>(page.maxFirst - page.minFirst),
                   static_cast<fw::VCoordinate>(page.maxSecond - page.minSecond)};
}

void TWorkView::ApplyViewSizeRules() {
  const fw::VRect extent = ContentExtent();
  fw::TScroller* scroller = fw::FindScrollerOf(GetSuperView());
  if (GetSize() != extent.Size()) {
    Resize(extent.Size(), !OutputModeFlag);
    if (scroller) scroller->ChangeScrollLimits(extent.Size(), false);
    if (printHandler) ++printHandler->viewChanges;
  } else if (scroller && scroller->GetScrollLimits() != extent.Size()) {
    scroller->ChangeScrollLimits(extent.Size(), false);
  }
}

// ---- Activation and modes ---------------------------------------------------------------

void TWorkView::ActivateView() {
  TMainDocument* d = Document();
  auto* window = dynamic_cast<TAppWindow*>(GetWindow());
  if (!d || !window) return;
  d->view3D = window->view3D;
  if (layout) layout->view = this;
  if (toolHandler && toolHandler->textEditBusy == 0)
    SetWindowBackgroundColour(*window, DrawingBackgroundColour());
  if (layout && snapshotTaken) layout->SnapshotApply(snapshot);
  d->displayState.documentMode = window->drawingMode;
  // The visible area becomes the world clip of the store's drawing once the
  // store keeps one.
}

void TWorkView::DeactivateView() {
  TMainDocument* d = Document();
  if (layout) {
    layout->SnapshotCaptureView(snapshot);
    snapshotTaken = true;
  }
  if (!d) return;
  if (TWorkView* other = ActiveDrawingWorkView(*d); other && other != this) {
    if (auto* w = dynamic_cast<TAppWindow*>(other->GetWindow())) d->view3D = w->view3D;
    if (layout) layout->view = other;
  }
}

void TWorkView::RunMenuCommand(fw::CommandNumber command) {
  // The print commands are the print handler's.
  switch (command) {
    case fw::cPageSetup:
    case fw::cPrint:
    case fw::cPrintOne:
    case kShowPageBreaksCommand:
      if (printHandler) {
        printHandler->RunMenuCommand(command);
        return;
      }
      break;
    default:
      break;
  }
  // The document hands the command to its drawing views (ViewCommand)
  // before its switch runs; the command may close this view's window, so
  // nothing here touches the view after passing it on.
  TActiveView::RunMenuCommand(command);
}

void TWorkView::PrepareMenus() {
  TActiveView::PrepareMenus();
  if (printHandler) printHandler->PrepareMenus();
}

void TWorkView::ViewCommand(fw::CommandNumber command) {
  if (command == 140) renderMode = 1;
  if (command == 141 || command == 150) renderMode = 3;
  switch (command) {
    case 1500:
    case 1501:
    case 140:
    case 141:
    case 142:
    case 350:
    case 351:
      if (!PaneShown()) EnterMode();
      break;
    case 1502:
      if (PaneShown()) LeaveMode();
      break;
    case 7000:
      if (PaneShown()) ForceRedraw();
      break;
    default:
      break;
  }
}

void TWorkView::EnterMode() {
  fw::TView* scroller = GetSuperView();
  fw::TView* pane = scroller ? scroller->GetSuperView() : nullptr;
  if (pane) {
    pane->Show(true, true);
    pane->SetLocation(fw::VPoint{pane->GetLocation().v, 0}, true);
  }
  fw::TView::Show(true, false);
}

void TWorkView::LeaveMode() {
  fw::TView* scroller = GetSuperView();
  fw::TView* pane = scroller ? scroller->GetSuperView() : nullptr;
  if (pane) {
    pane->Show(false, false);
    pane->SetLocation(fw::VPoint{pane->GetLocation().v, -6000}, true);
  }
  fw::TView::Show(false, false);
}

void TWorkView::AfterMode(bool keepZoom) {
  if (!firstDisplayPending) return;
  firstDisplayPending = false;
  TMainDocument* d = Document();
  if (!d) return;
  fw::CommandNumber command = 0;
  if (CurrentViewPreferences().fitNewViews) {
    command = kZoomToFitCommand;
  } else if (!keepZoom) {
    command = kZoomToScaleCommand;
  }
  if (command == 0) {
    // The drawing keeps its zoom: the view shows it around the kept centre
    // once the window has its size, before a paint takes the centre from
    // what the window shows meanwhile.
    if (!d->layout) return;
    auto* kept = new TKeptViewCommand();
    kept->IKeptViewCommand(*d);
    if (fw::TApplication* app = fw::GetApplication()) {
      app->PostCommand(kept);
    } else {
      d->PerformCommand(kept);
    }
    return;
  }
  // The zoom runs after the present event, through the document.
  PostAuxiliarCommand(*d, static_cast<std::int16_t>(command));
}

// ---- The kept view ----------------------------------------------------------------------

void TKeptViewCommand::IKeptViewCommand(TMainDocument& d) {
  Configure(fw::cNoCommand, &d, false, false, nullptr);
  document = &d;
  if (d.layout) {
    zoom = d.layout->viewScale;
    std::copy(std::begin(d.layout->viewCentre), std::end(d.layout->viewCentre), centre);
  }
}

void TKeptViewCommand::PerformAction() {
  TLayOut* layout = document ? document->layout : nullptr;
  if (!layout) return;
  std::copy(std::begin(centre), std::end(centre), layout->viewCentre);
  // Setting the zoom again re-centres the shown view on the view centre.
  layout->LayOutSetZoomScale(zoom, true);
}

// ---- Text editors ------------------------------------------------------------------------

bool TWorkView::TextEditorOpen() const {
  for (fw::TView* editor : {oneLineEditor, blockEditor}) {
    if (editor && editor->IsShownOnScreen() && editor->IsActive() && toolHandler &&
        toolHandler->textEditBusy != 0)
      return true;
  }
  return false;
}

void TWorkView::CommitTextEditors() {
  // The one-line editor writes its text back into its element; the
  // floating editor of text blocks ends its edit when it is shown and has
  // an element open.
  if (auto* editor = dynamic_cast<TUneLineTEView*>(oneLineEditor); editor && editor->IsEditing())
    editor->EndEditing();
  if (auto* block = dynamic_cast<TFloatTEView*>(blockEditor);
      block && block->IsShown() && block->IsEditing() && block->element)
    block->EndEditing();
  if (!TextEditorOpen()) return;
  if (toolHandler) toolHandler->textEditBusy = 0;
}

// ---- TLayOutView ----------------------------------------------------------------------------

tb::Point TWorkView::ViewSize() const {
  const fw::VPoint s = GetSize();
  return tb::Point{Short(s.v), Short(s.h)};
}

tb::Point TWorkView::PortOrigin() const {
  const fw::VPoint o = GetQDOrigin();
  return tb::Point{Short(o.v), Short(o.h)};
}

bool TWorkView::HasSuperView() const { return GetSuperView() != nullptr; }

tb::Point TWorkView::SuperViewSize() const {
  const fw::VPoint s = GetSuperView() ? GetSuperView()->GetSize() : GetSize();
  return tb::Point{Short(s.v), Short(s.h)};
}

tb::Point TWorkView::ScrollTranslation() const {
  const fw::VPoint t = GetSuperView() ? GetSuperView()->GetTranslation() : fw::VPoint{};
  return tb::Point{Short(t.v), Short(t.h)};
}

tb::Rect TWorkView::ViewBoundsInWindow() const {
  const fw::VRect r = GetVisibleRect();
  return tb::Rect{Short(r.top), Short(r.left), Short(r.bottom), Short(r.right)};
}

void TWorkView::FocusView() {
  if (!savedFocus_) savedFocus_ = new fw::FocusSaver();
  FocusForDrawing();
}

void TWorkView::RestoreFocus() {
  delete savedFocus_;
  savedFocus_ = nullptr;
}

bool TWorkView::HasScroller() const {
  return fw::FindScrollerOf(const_cast<TWorkView*>(this)->GetSuperView()) != nullptr;
}

tb::Point TWorkView::ScrollerSize() const {
  fw::TScroller* s = fw::FindScrollerOf(const_cast<TWorkView*>(this)->GetSuperView());
  const fw::VPoint size = s ? s->GetSize() : fw::VPoint{};
  return tb::Point{Short(size.v), Short(size.h)};
}

void TWorkView::ResizeExtent(const tb::Rect&, tb::Point, tb::Point) {
  // On screen the extent stays the fixed square; only its limits are
  // applied again.
  ApplyViewSizeRules();
}

void TWorkView::SetVerticalScroll(std::int32_t value, bool redraw) {
  if (fw::TScroller* s = fw::FindScrollerOf(GetSuperView()))
    s->ScrollTo(fw::VPoint{value, s->GetTranslation().h}, redraw);
}

void TWorkView::SetHorizontalScroll(std::int32_t value, bool redraw) {
  if (fw::TScroller* s = fw::FindScrollerOf(GetSuperView()))
    s->ScrollTo(fw::VPoint{s->GetTranslation().v, value}, redraw);
}

void TWorkView::ScrollBy(std::int32_t dv, std::int32_t dh, bool redraw) {
  if (fw::TScroller* s = fw::FindScrollerOf(GetSuperView()))
    s->ScrollBy(fw::VPoint{dv, dh}, redraw);
}

void TWorkView::InvalidateVisible() { InvalidateVRect(GetVisibleRect()); }

// ---- Preview -------------------------------------------------------------------------------

namespace {

constexpr std::int16_t kPreviewSize = 100;

// The layout's zoom and size pair, put back (size pair first, recomputing
// its factors, then the zoom without a refresh) when the scope ends.
class PreviewScaleScope {
 public:
  explicit PreviewScaleScope(TLayOut& layout) : layout_(layout) {
    zoom_ = layout.viewScale;
    pair_ = layout.LayOutSetResolution(RealPair{}, false);
    layout.LayOutSetResolution(pair_, false);
  }
  ~PreviewScaleScope() {
    layout_.LayOutSetResolution(pair_, true);
    layout_.LayOutSetZoomScale(zoom_, false);
  }
  PreviewScaleScope(const PreviewScaleScope&) = delete;
  PreviewScaleScope& operator=(const PreviewScaleScope&) = delete;
  double Zoom() const { return zoom_; }
  const RealPair& Pair() const { return pair_; }

 private:
  TLayOut& layout_;
  double zoom_ = 1.0;
  RealPair pair_;
};

}  // namespace

tb::Handle MakeDrawingPreview2D(TWorkView& view) {
  TLayOut* layout = view.layout;
  if (!layout) return tb::kNoHandle;
  view.FocusView();
  tb::PicHandle picture;
  {
    const tb::Point size = view.ViewSize();
    const std::int32_t m = std::max<std::int32_t>(size.h, size.v);
    PreviewScaleScope scales(*layout);
    if (m > 0) {
      // What the view shows is fitted into the preview's square.
      layout->LayOutSetZoomScale(scales.Zoom() * m / kPreviewSize, false);
      layout->LayOutSetResolution(scales.Pair(), true);
      const tb::Point centre =
          layout->LayOutWorldToScreenPoint(layout->LayOutCurrentPointOnPlane());
      const tb::Rect square{static_cast<std::int16_t>(centre.v - kPreviewSize / 2),
                            static_cast<std::int16_t>(centre.h - kPreviewSize / 2),
                            static_cast<std::int16_t>(centre.v + kPreviewSize / 2),
                            static_cast<std::int16_t>(centre.h + kPreviewSize / 2)};
      OffscreenRecord image;
      NewOffscreen(&image, 32, square);
      if (image.error != 0) {
        DisposeOffscreen(&image);
        view.RestoreFocus();
        tb::Failure(tb::kMemFullErr);
      }
      FillOffscreen(&image, tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
      // Whatever the paint does, also when it fails, the offscreen image is
      // ended and freed, and the drawing context's clip, the output-mode
      // flag and the view's focus are put back as they were.
      struct PaintScope {
        TWorkView& view;
        OffscreenRecord& image;
        TVQuickDraw* context;
        tb::Rect previousClip{};
        bool imageOpen = true;
        ~PaintScope() {
          if (context) context->SetClipRect(previousClip);
          if (imageOpen) {
            EndOffscreenDrawing(&image);
            DisposeOffscreen(&image);
            view.RestoreFocus();
          }
        }
      };
      BeginOffscreenDrawing(&image);
      // The drawing context clips to the preview's square while it paints.
      TMainDocument* document = view.Document();
      PaintScope scope{view, image, document ? document->drawingContext : nullptr};
      if (scope.context) scope.previousClip = scope.context->SetClipRect(square);
      {
        OutputStateScope output(OutputModeFlag, true);
        const fw::VPoint topLeft = view.QDToViewPt(tb::Point{square.top, square.left});
        const fw::VPoint botRight = view.QDToViewPt(tb::Point{square.bottom, square.right});
        // The preview is white paper: colours are made to show on it, as
        // in print (a white pen of a black screen draws black).
        PaperBackgroundScope paper;
        view.PaintContent(fw::VRect{topLeft.v, topLeft.h, botRight.v, botRight.h});
      }
      if (scope.context) scope.context->SetClipRect(scope.previousClip);
      scope.context = nullptr;
      EndOffscreenDrawing(&image);
      picture = BlitOffscreenToPort(&image);
      DisposeOffscreen(&image);
      scope.imageOpen = false;
    }
  }
  view.RestoreFocus();
  return picture;
}
