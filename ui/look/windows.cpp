#include "ui/look/windows.h"

#include <algorithm>
#include <utility>

#include "core/preferences.h"
#include "platform/dialogs/modal_suppression.h"
#include "platform/events/events.h"
#include "platform/framework/adorner.h"
#include "platform/framework/application.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/document.h"
#include "platform/windows/window_manager.h"
#include "ui/look/adorners.h"
#include "ui/look/look_routines.h"

ORB_FW_DEFINE_CLASS(T3DWindow, TWindow)
ORB_FW_DEFINE_CLASS(T3DFloatWindow, TFloatWindow)

std::array<FloatWindowPosition, kFloatWindowPositionCount> gFloatWindowPositions{};

namespace {

bool gProgramPlacement = false;

constexpr fw::IDType kStaticTextSignature = fw::MakeID("stat");
constexpr fw::IDType kEditSignature = fw::MakeID("edit");
constexpr fw::IDType kFloatShowWindowId = fw::MakeID("shfw");
// The most update and activate events a closing window lets run at once.
constexpr int kMaxPendingRedraws = 500;

FloatWindowServices& Services() {
  static FloatWindowServices services;
  return services;
}

bool InPaletteRange(std::int32_t number) {
  return number >= 1 && number <= kFloatWindowPositionCount;
}

// The window background every 3D-look window gets: removes the framework's
// erase adorners, attaches a gray background and shares it with the static
// texts, then adds the tabber between entry fields.
TGrayBackgroundAdorner* SetUpLookBackground(fw::TWindow* window) {
  RemoveAllAdorners(window, fw::kEraseAdornerId);
  auto* background = new TGrayBackgroundAdorner();
  background->SetUpAdorner(true);
  AttachLookAdorner(window, background, kLookBackgroundPriority);
  AddBackgroundToStaticTexts(window, background);
  // One tabber per window: a dialog view inside may have given it one.
  if (!window->GetBehaviorWithIdentifier(fw::kViewTabberId)) {
    auto* tabber = new fw::TViewTabber();
    tabber->SetEnable(true);
    window->AddBehavior(tabber);
  }
  return background;
}

}  // namespace

bool IsStoredFloatWindowPosition(const FloatWindowPosition& at) {
  // An entry never written is all zero: it stands for no position, as the
  // marker does.
  return !(at.v == kNoStoredPosition && at.h == kNoStoredPosition) && !(at.v == 0 && at.h == 0);
}

void TakeFloatWindowPositionsFromPreferences() {
  for (int n = 0; n < kFloatWindowPositionCount; ++n) {
    const FloatingWindowPosition kept = gPreferences.floatingWindows[n];
    if (kept.top == kNoStoredPosition || kept.left == kNoStoredPosition) continue;
    gFloatWindowPositions[n] = {kept.top, kept.left};
  }
}

ProgramPlacementScope::ProgramPlacementScope() : was_(gProgramPlacement) {
  gProgramPlacement = true;
}
ProgramPlacementScope::~ProgramPlacementScope() { gProgramPlacement = was_; }

void SetFloatWindowServices(FloatWindowServices services) { Services() = std::move(services); }
const FloatWindowServices& GetFloatWindowServices() { return Services(); }

void AddBackgroundToStaticTexts(fw::TView* view, fw::TAdorner* adorner) {
  if (!view || !adorner) return;
  if (view->GetSignature() == kStaticTextSignature) {
    auto* copy = static_cast<fw::TAdorner*>(adorner->Clone());
    AttachLookAdorner(view, copy, kLookBackgroundPriority);
  }
  for (fw::TView* sub : view->GetSubViews()) AddBackgroundToStaticTexts(sub, adorner);
}

fw::VRect MoveFrameOntoScreen(const fw::VRect& frame) {
  const fw::VRect desk = fw::ToVRect(tb::GetDesktopClientRect());
  fw::VRect r = frame;
  const fw::VCoordinate dh =
      r.right > desk.right ? desk.right - r.right : 0;  // pull back from the right …
  const fw::VCoordinate dv = r.bottom > desk.bottom ? desk.bottom - r.bottom : 0;
  r = r.Offset(fw::VPoint{dv, dh});
  // … but never past the left and top edges.
  if (r.left < desk.left) r = r.Offset(fw::VPoint{0, desk.left - r.left});
  if (r.top < desk.top) r = r.Offset(fw::VPoint{desk.top - r.top, 0});
  return r;
}

void ConstrainFrameBetweenBars(fw::TWindow* window, fw::VRect& frame) {
  const FloatWindowServices& s = Services();
  if (!s.startupFinished || !s.startupFinished()) return;
  window->IsOnScreen(true);  // measures the frame margins
  const fw::VCoordinate topMargin = window->topInset;
  const fw::VCoordinate bottomMargin = window->verticalFrame - window->topInset;
  if (s.toolBarWindow) {
    if (fw::TWindow* bar = s.toolBarWindow(); bar && bar->IsWindowShown())
      frame.top = std::max(frame.top, bar->GetFrame().bottom + topMargin);
  }
  if (s.statusBarWindow) {
    if (fw::TWindow* bar = s.statusBarWindow(); bar && bar->IsWindowShown())
      frame.bottom = std::min(frame.bottom, bar->GetFrame().top - bottomMargin);
  }
}

// ---- T3DWindow -------------------------------------------------------------------------

T3DWindow::~T3DWindow() = default;

void T3DWindow::DoPostCreate() {
  fw::TWindow::DoPostCreate();
  background_ = SetUpLookBackground(this);
}

void T3DWindow::Activate(bool entering) {
  tb::WindowPtr native = GetWMgrWindow();
  const bool modal = native && native->layer == tb::WindowLayer::kModal;
  if (entering != IsActive() && modal && tb::FrontNonFloatingWindow() == native) {
    // While the modal window is active the floating palettes are off.
    if (entering) {
      if (!floatingOff_) floatingOff_ = std::make_unique<tb::ModalSuppressionScope>();
    } else {
      floatingOff_.reset();
    }
  }
  fw::TWindow::Activate(entering);
}

void T3DWindow::Open() {
  fw::TWindow::Open();
  // Icon and picture buttons show their hints through it.
  AddWindowTooltipControl(this);
  GrowWithMouse(tb::Point{0, 0});
}

void T3DWindow::Close() {
  floatingOff_.reset();
  RemoveWindowTooltipControl(this);
  fw::TWindow::Close();
  // What the window covered is redrawn before anything else happens.
  if (fw::TApplication* app = fw::GetApplication()) {
    for (int i = 0; i < kMaxPendingRedraws; ++i) {
      tb::EventRecord event;
      if (!tb::GetNextEvent(tb::updateMask | tb::activMask, &event)) break;
      app->DispatchEvent(event);
    }
  }
}

void T3DWindow::Draw(const fw::VRect& area) {
  // Before the set-up gave it its background, the framework's fill.
  if (!background_) fw::TWindow::Draw(area);
}

fw::VRect T3DWindow::ComputeStandardFrame() const {
  (void)fw::TWindow::ComputeStandardFrame();
  // No zoomed size of its own.
  return MoveFrameOntoScreen(fw::VRect{});
}

// ---- T3DFloatWindow ---------------------------------------------------------------------

void T3DFloatWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                    const tb::EventRecord* event) {
  if (!IsMemberClass("TToolBarWindow") && Services().refreshDrawingBars)
    Services().refreshDrawingBars();
  fw::TFloatWindow::RespondToEvent(eventNumber, source, event);
}

void T3DFloatWindow::RunMenuCommand(fw::CommandNumber command) {
  if (command == fw::cClose) return;
  fw::TFloatWindow::RunMenuCommand(command);
}

void T3DFloatWindow::DoPostCreate() {
  fw::TFloatWindow::DoPostCreate();
  // The palette stays visible while the application is in the background.
  SetHideOnSuspend(false);
  background_ = SetUpLookBackground(this);

  FloatWindowPosition at{kNoStoredPosition, kNoStoredPosition};
  if (InPaletteRange(PaletteNumber())) at = gFloatWindowPositions[PaletteNumber() - 1];
  // Without a position the window opens where its template puts it.
  if (IsStoredFloatWindowPosition(at)) {
    const fw::VRect frame =
        MoveFrameOntoScreen(fw::VRect::FromPointSize(fw::VPoint{at.v, at.h}, GetSize()));
    fw::TWindow::MoveToPoint(frame.TopLeft());
    SetCentering(false, false, false);
  }
  if (GetIdentifier() == kFloatShowWindowId) GrowWithMouse(tb::Point{0, 0});
}

void T3DFloatWindow::Open() {
  fw::TFloatWindow::Open();
  AddWindowTooltipControl(this);
  GrowWithMouse(tb::Point{0, 0});
}

void T3DFloatWindow::Close() {
  RemoveWindowTooltipControl(this);
  fw::TFloatWindow::Close();
}

void T3DFloatWindow::MoveToPoint(const fw::VPoint& globalPt) {
  fw::TFloatWindow::MoveToPoint(globalPt);
  if (!gProgramPlacement && InPaletteRange(PaletteNumber())) {
    const fw::VPoint now = GetLocation();
    gFloatWindowPositions[PaletteNumber() - 1] = {now.v, now.h};
    gPreferences.floatingWindows[PaletteNumber() - 1] = {now.v, now.h};
  }
}

void T3DFloatWindow::GrowWithMouse(tb::Point globalStart) {
  const fw::VRect standard = ComputeStandardFrame();
  const fw::VRect saved = growLimits;
  // The height may go from the standard frame's top to its bottom; the
  // width stays (0: the window's own limits).
  growLimits = fw::VRect{standard.top, 0, standard.bottom, 0};
  // Fitting the frame is no place the user chose.
  ProgramPlacementScope fitting;
  fw::TFloatWindow::GrowWithMouse(globalStart);
  growLimits = saved;
}

bool T3DFloatWindow::RequestClose() {
  if (GetDocument() && !closesDocument_) {
    Close();
    return true;
  }
  return fw::TFloatWindow::RequestClose();
}

fw::VRect T3DFloatWindow::ComputeStandardFrame() const {
  fw::VRect frame = fw::TFloatWindow::ComputeStandardFrame();
  // Our window manager has one screen, the main one.
  ConstrainFrameBetweenBars(const_cast<T3DFloatWindow*>(this), frame);
  return frame;
}

void T3DFloatWindow::Draw(const fw::VRect& area) {
  if (!background_) fw::TFloatWindow::Draw(area);
}

bool T3DFloatWindow::HandleNativeMessage(const void*) { return false; }

void T3DFloatWindow::DisableNonEditSubviews(fw::TView* view) {
  for (fw::TView* sub : view->GetSubViews()) {
    if (sub->GetSignature() != kEditSignature) sub->ViewEnable(false, false);
    DisableNonEditSubviews(sub);
  }
}

fw::TEditText* T3DFloatWindow::EditFieldAt(const fw::VPoint& where) {
  fw::TView* under = FindViewAt(where);
  // The floating view that edits a field counts as the field.
  if (auto* editing = dynamic_cast<fw::TDialogTEView*>(under)) under = editing->GetOwner();
  fw::TEditText* field = nullptr;
  for (fw::TView* v = under; v && !field; v = v->GetSuperView())
    field = dynamic_cast<fw::TEditText*>(v);
  if (!field || !field->IsShownOnScreen() || !field->IsViewEnabled() || field->IsDimmed())
    return nullptr;
  return field;
}

void T3DFloatWindow::TakeKeyboard(fw::TEventHandler* handler) {
  if (!handler || fw::GetCurrentTarget() == handler) return;
  if (fw::TApplication* app = fw::GetApplication())
    app->SetTarget(handler);  // the menus follow the new target
  else
    fw::SetCurrentTarget(handler);
}

bool T3DFloatWindow::HandleMouseDown(const fw::VPoint& where, const tb::EventRecord& event) {
  // A floating window is never the active window: while the drawing holds
  // the keyboard, a clicked field's edit view would become only this
  // window's own target and the typed keys would still go to the drawing.
  // A click in an edit field first gives the keyboard to the window, so that
  // the edit view takes it as the edit starts and the click then places the
  // caret. The keys go back to the drawing as each window decides (its menu
  // preparation, Return, a click in the drawing).
  fw::TEditText* field = EditFieldAt(where);
  if (field) TakeKeyboard(GetTarget());
  const bool handled = fw::TFloatWindow::HandleMouseDown(where, event);
  // Should the edit view still lack the keyboard, it takes it now.
  fw::TView* editView = GetTargetView();
  if (field && field->IsEditing() && editView && field->IsAncestorOf(editView))
    TakeKeyboard(editView);
  return handled;
}

void T3DFloatWindow::ReturnTargetToDocument() {
  fw::TEventHandler* target = fw::GetCurrentTarget();
  // The floating view that edits a field counts as the field.
  if (dynamic_cast<fw::TDialogTEView*>(target)) return;
  if (auto* view = dynamic_cast<fw::TView*>(target)) {
    switch (view->GetSignature()) {
      case fw::MakeID("tevw"):
      case fw::MakeID("ttev"):
      case fw::MakeID("edit"):
      case fw::MakeID("nmbr"):
        return;
      default:
        break;
    }
  }
  if (Services().returnTargetToDocument) Services().returnTargetToDocument();
}

void T3DFloatWindow::FieldLeftForDrawing() {
  // The field resigns the target role, which ends its edit.
  if (Services().returnTargetToDocument) Services().returnTargetToDocument();
}

T3DFloatWindow* FloatWindowWithTypingField() {
  auto* view = dynamic_cast<fw::TView*>(fw::GetCurrentTarget());
  // The floating view that edits a field counts as the field.
  if (auto* editing = dynamic_cast<fw::TDialogTEView*>(view); editing && editing->GetOwner())
    view = editing->GetOwner();
  if (!view) return nullptr;
  auto* window = dynamic_cast<T3DFloatWindow*>(view->GetWindow());
  if (!window) return nullptr;
  for (fw::TView* v = view; v; v = v->GetSuperView())
    if (dynamic_cast<fw::TEditText*>(v)) return window;
  return nullptr;
}
