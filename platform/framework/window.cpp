/*
 * Joins the root of a view tree to a window of the window manager: the view's location is the
 * content's place on the screen, its size the content's size. The native window is made on first
 * need and carries the view's object id, so an event that names a native window leads back to its
 * TWindow, which hands it on to its views or its target. Moves and sizes go to the native window
 * first, and the view then takes over what that window reports. The application's lists, a
 * document and the modal loop may each refer to a window, so closing it has to respect all of
 * them.
 */
#include "platform/framework/window.h"

#include "platform/win32/platform_layer.h"

#include <algorithm>
#include <map>

#include "platform/framework/application.h"
#include "platform/framework/control_look.h"
#include "platform/framework/control_text.h"
#include "platform/framework/document.h"
#include "platform/framework/template_reader.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/window_manager.h"

namespace fw {

namespace {

// The windows the modal loop runs on, each with whether it was closed
// meanwhile.
std::map<const TWindow*, bool>& PosedWindows() {
  static std::map<const TWindow*, bool> posed;
  return posed;
}

}  // namespace

ORB_FW_DEFINE_CLASS(TWindow, TView)
ORB_FW_DEFINE_CLASS(TFloatWindow, TWindow)

TWindow::~TWindow() {
  if (TApplication* app = GetApplication()) {
    // Leaves both lists without asking floating_, which chose the list in Open.
    app->GetWindowList().Delete(this);
    app->GetPaletteList().Delete(this);
  }
  if (document_) document_->RemoveWindow(this);
  if (wmWindow_) {
    tb::WindowPtr w = wmWindow_;
    // Cleared before the disposal, so code that runs meanwhile and looks at wmWindow_ finds no
    // native window.
    wmWindow_ = nullptr;
    ResetFocus();
    tb::DisposeWindow(w);
  }
}

// Makes no native window yet. Bounds of top 40, left 10, bottom 240, right 310 give location v 40,
// h 10 and size v 200, h 300.
void TWindow::IWindow(const tb::Rect& contentBounds, const std::string& title, std::int16_t procID,
                      bool closeBox) {
  IView(nullptr, VPoint{contentBounds.top, contentBounds.left},
        VPoint{contentBounds.bottom - contentBounds.top, contentBounds.right - contentBounds.left});
  title_ = title;
  procID_ = procID;
  closeBox_ = closeBox;
}

// Reads the object id that EnsureWMgrWindow stored as the window's reference value. The ownership
// test comes first, because another program's window holds no such id there.
TWindow* TWindow::FromWMgrWindow(tb::WindowPtr w) {
  if (!w || !tb::IsOurWindow(w)) return nullptr;
  return ResolveObjectId<TWindow>(static_cast<tb::ObjectId>(tb::GetWRefCon(w)));
}

// Makes the native window once; later calls answer the same one. Methods that need it call this
// first, so a window may be set up and placed long before it exists on the screen.
tb::WindowPtr TWindow::EnsureWMgrWindow() {
  if (wmWindow_) return wmWindow_;
  const VPoint loc = GetLocation();
  const VPoint size = GetSize();
  tb::Rect bounds{PinToShort(loc.v), PinToShort(loc.h), PinToShort(loc.v + size.v),
                  PinToShort(loc.h + size.h)};
  // The native style chosen when the template was read goes with the
  // window made now.
  ApplyNativeStyle();
  // Made invisible, so that limits and position can be settled before it is shown. The object id
  // is what FromWMgrWindow looks for.
  wmWindow_ = tb::NewCWindow(nullptr, &bounds, title_, false, procID_, tb::kInFront, closeBox_,
                             static_cast<std::int32_t>(GetObjectId()));
  if (minSize_.h > 0 || maxSize_.h > 0) {
    tb::SetWindowSizeLimits(wmWindow_, PinToShort(minSize_.h), PinToShort(minSize_.v),
                            PinToShort(maxSize_.h), PinToShort(maxSize_.v));
  }
  SyncFromWMgr();
  return wmWindow_;
}

// Copies the native content's place and size into the view. The base class's Resize is named
// outright, because TWindow::Resize would apply the limits and size the native window again.
void TWindow::SyncFromWMgr() {
  if (!wmWindow_) return;
  const tb::Rect content = tb::GetWindowContentRect(wmWindow_);
  TView::SetLocation(VPoint{content.top, content.left}, false);
  TView::Resize(VPoint{content.bottom - content.top, content.right - content.left}, false);
}

void TWindow::SetTitle(const std::string& title) {
  title_ = title;
  if (wmWindow_) tb::SetWTitle(wmWindow_, title);
}

// Only notes the wish; Open does the centring, when the final size is known.
void TWindow::SetCentering(bool horizontally, bool vertically, bool forDialog) {
  centerH_ = horizontally;
  centerV_ = vertically;
  centerForDialog_ = forDialog;
}

// The view's current size is not changed here; Resize applies the limits to later requests. A
// maximum of 0 means none.
void TWindow::SetResizeLimits(const VPoint& minSize, const VPoint& maxSize) {
  minSize_ = minSize;
  maxSize_ = maxSize;
  if (wmWindow_) {
    tb::SetWindowSizeLimits(wmWindow_, PinToShort(minSize.h), PinToShort(minSize.v),
                            PinToShort(maxSize.h), PinToShort(maxSize.v));
  }
}

// Leaves the old document before joining the new one. Without a document, the application becomes
// the next handler, so commands the window doesn't handle still have somewhere to go.
void TWindow::SetDocument(TDocument* document) {
  if (document_ == document) return;
  if (document_) document_->RemoveWindow(this);
  document_ = document;
  if (document) {
    document->AddWindow(this);
  } else {
    SetNextHandler(GetApplication());
  }
}

void TWindow::Open() {
  EnsureWMgrWindow();
  // On a first opening the native window is still hidden here, so it doesn't jump on the screen.
  if (centerH_ || centerV_) Center(centerH_, centerV_, centerForDialog_);
  if (TApplication* app = GetApplication()) {
    TList& list = floating_ ? app->GetPaletteList() : app->GetWindowList();
    // Opening a window twice must not list it twice.
    if (!list.Contains(this)) list.InsertFirst(this);
    if (!document_ && !GetNextHandler()) SetNextHandler(app);
  }
  TView::Show(true, false);
  tb::ShowWindow(wmWindow_);
  Select();
}

bool TWindow::IsWindowShown() const { return wmWindow_ && tb::IsWindowVisible(wmWindow_); }

void TWindow::Show(bool state, bool redraw) {
  TView::Show(state, false);
  // Hiding a window that has no native part needs none made.
  if (!wmWindow_) {
    if (state)
      EnsureWMgrWindow();
    else
      return;
  }
  tb::ShowHide(wmWindow_, state);
  if (state && redraw) ForceRedraw();
}

// A floating window comes forward without Activate, so it doesn't take the current target from the
// window being worked in.
void TWindow::Select() {
  EnsureWMgrWindow();
  tb::SelectWindow(wmWindow_);
  if (!floating_) Activate(true);
}

bool TWindow::IsActiveWindow() const { return wmWindow_ && tb::IsWindowHilited(wmWindow_); }

// A target that is the current one may refuse to be left (a nonzero answer), and the window then
// stays open. After true the window may already be freed, so the caller must not touch it.
bool TWindow::RequestClose() {
  if (target_ && target_->IsCurrentTarget() && target_->ValidateBeforeLeaving() != 0) return false;
  Close();
  return true;
}

// Ends in one of three ways. A window under the modal loop is only hidden and marked, since the
// loop still uses the object; otherwise its document frees it, or it frees itself. Callers must
// not use the window afterwards unless they posed it.
void TWindow::Close() {
  if (wmWindow_) tb::HideWindow(wmWindow_);
  if (auto posed = PosedWindows().find(this); posed != PosedWindows().end()) {
    posed->second = true;
    return;
  }
  if (document_) {
    document_->CloseWindow(this);  // frees the window
  } else {
    Free();
  }
}

// Posing clears an earlier closed mark. Ending it drops the entry, so ClosedWhilePosed must be
// asked before that; afterwards it answers false.
void TWindow::SetPosedModally(bool posed) {
  if (posed)
    PosedWindows()[this] = false;
  else
    PosedWindows().erase(this);
}

bool TWindow::ClosedWhilePosed() const {
  const auto posed = PosedWindows().find(this);
  return posed != PosedWindows().end() && posed->second;
}

// hiddenBySuspend_ marks the windows hidden here, so that a window already hidden before the
// suspension stays hidden on resume.
void TWindow::SuspendResume(bool resume) {
  if (!hideOnSuspend_ || !wmWindow_) return;
  if (!resume && tb::IsWindowVisible(wmWindow_)) {
    tb::HideWindow(wmWindow_);
    hiddenBySuspend_ = true;
  } else if (resume && hiddenBySuspend_) {
    tb::ShowWindow(wmWindow_);
    hiddenBySuspend_ = false;
    ReshowAfterSuspend();
  }
}

bool TWindow::IsOnScreen(bool recompute) {
  if (recompute) {
    if (tb::WindowPtr w = EnsureWMgrWindow()) {
      const tb::Rect s = tb::GetWindowStructureRect(w);
      const tb::Rect c = tb::GetWindowContentRect(w);
      verticalFrame = static_cast<std::int16_t>((s.bottom - s.top) - (c.bottom - c.top));
      horizontalFrame = static_cast<std::int16_t>((s.right - s.left) - (c.right - c.left));
      // The side borders are taken as equal and the bottom one as thick as a side: a frame 6 wider
      // and 28 taller than its content gives leftInset 3 and topInset 25.
      leftInset = static_cast<std::int16_t>(horizontalFrame / 2);
      topInset = static_cast<std::int16_t>(verticalFrame - leftInset);
    }
    return false;
  }
  return !IsWindowShown();
}

// Before the native window exists only the view's location changes; EnsureWMgrWindow uses it
// later.
void TWindow::MoveToPoint(const VPoint& globalPt) {
  if (wmWindow_) {
    tb::MoveWindow(wmWindow_, PinToShort(globalPt.h), PinToShort(globalPt.v), false);
    SyncFromWMgr();
  } else {
    TView::SetLocation(globalPt, false);
  }
}

// The minimum is applied before the maximum, so the maximum wins if they conflict. With a minimum
// of 100 and a maximum of 300, a request for 50 gives 100 and one for 400 gives 300.
void TWindow::Resize(const VPoint& size, bool invalidate) {
  VPoint s = size;
  s.v = std::max(s.v, minSize_.v);
  s.h = std::max(s.h, minSize_.h);
  if (maxSize_.v > 0) s.v = std::min(s.v, maxSize_.v);
  if (maxSize_.h > 0) s.h = std::min(s.h, maxSize_.h);
  if (wmWindow_) {
    tb::SizeWindow(wmWindow_, PinToShort(s.h), PinToShort(s.v), true);
    // Read back, because the window manager may grant another size than the one asked for.
    const tb::Rect content = tb::GetWindowContentRect(wmWindow_);
    s = VPoint{content.bottom - content.top, content.right - content.left};
  }
  TView::Resize(s, false);
  if (invalidate) ForceRedraw();
}

void TWindow::ResizeTo(const VPoint& size) { Resize(size, true); }

// Resize still applies the limits, so the result may differ in size from the given frame.
void TWindow::ApplyFrameRect(const VRect& globalFrame) {
  MoveToPoint(globalFrame.TopLeft());
  Resize(globalFrame.Size(), true);
}

// The desktop's area, cut down to the maximum size from its top left corner: a desktop 1600 wide
// with a maximum width of 800 gives a frame 800 wide at the left edge.
VRect TWindow::ComputeStandardFrame() const {
  VRect frame = ToVRect(tb::GetDesktopClientRect());
  if (maxSize_.v > 0) frame.bottom = std::min(frame.bottom, frame.top + maxSize_.v);
  if (maxSize_.h > 0) frame.right = std::min(frame.right, frame.left + maxSize_.h);
  return frame;
}

void TWindow::Center(bool horizontally, bool vertically, bool forDialog) {
  const VRect desk = ToVRect(tb::GetDesktopClientRect());
  VPoint at = GetLocation();
  const VPoint size = GetSize();
  if (horizontally) at.h = desk.left + (desk.Width() - size.h) / 2;
  // A dialog sits higher, with a third of the free height above it: on a desktop 900 high, a
  // window 300 high starts 200 down, or 300 down when not a dialog.
  if (vertically) at.v = desk.top + (desk.Height() - size.v) / (forDialog ? 3 : 2);
  // A window larger than the desktop would get a negative offset; its top left corner is kept on
  // the desktop. This holds for a direction that was not centred, too.
  at.v = std::max(at.v, desk.top);
  at.h = std::max(at.h, desk.left);
  MoveToPoint(at);
}

void TWindow::GrowWithMouse(tb::Point globalStart) {
  if (!wmWindow_) return;
  // Not a place but four limits: top and left are the least height and width, bottom and right the
  // greatest.
  tb::Rect limits = ResizeLimits();
  // Limits set by the window: 0 keeps the resize limit (or the screen's).
  if (growLimits.top > 0) limits.top = PinToShort(growLimits.top);
  if (growLimits.left > 0) limits.left = PinToShort(growLimits.left);
  if (growLimits.bottom > 0) limits.bottom = PinToShort(growLimits.bottom);
  if (growLimits.right > 0) limits.right = PinToShort(growLimits.right);
  // A press at 0, 0 only applies the limits, without a drag.
  if (globalStart.h == 0 && globalStart.v == 0) {
    tb::SetWindowSizeLimits(wmWindow_, limits.left, limits.top, limits.right, limits.bottom);
    return;
  }
  const std::int32_t result = tb::GrowWindow(wmWindow_, globalStart, &limits);
  if (result == 0) return;
  // The result packs the height in the high word and the width in the low one: 0x00C80140 is 200
  // high and 320 wide. Going through Resize would apply minSize_ and maxSize_ on top of
  // growLimits.
  tb::SizeWindow(wmWindow_, static_cast<std::int16_t>(result & 0xFFFF),
                 static_cast<std::int16_t>(result >> 16), true);
  SyncFromWMgr();
  ForceRedraw();
}

void TWindow::ZoomWithMouse(tb::Point globalStart, std::int16_t part) {
  if (!wmWindow_ || !tb::TrackBox(wmWindow_, globalStart, part)) return;
  // Zoom limits set by the window hold while it zooms (0: the screen's).
  const bool limited = zoomLimits != VRect{};
  if (limited) {
    tb::SetWindowSizeLimits(wmWindow_, PinToShort(zoomLimits.left), PinToShort(zoomLimits.top),
                            PinToShort(zoomLimits.right), PinToShort(zoomLimits.bottom));
  }
  tb::ZoomWindow(wmWindow_, part, true);
  if (limited) {
    // Puts the ordinary resize limits back; otherwise the zoom limits would bind later sizing as
    // well.
    tb::SetWindowSizeLimits(wmWindow_, PinToShort(minSize_.h), PinToShort(minSize_.v),
                            PinToShort(maxSize_.h), PinToShort(maxSize_.v));
  }
  SyncFromWMgr();
  ForceRedraw();
}

// Answers whether the event was dealt with. A press is looked up again, since its place may belong
// to another window.
bool TWindow::HandleWindowEvent(const tb::EventRecord& event) {
  if (!wmWindow_) return false;
  switch (event.what) {
    case tb::mouseDown: {
      tb::WindowPtr w = nullptr;
      const std::int16_t part = tb::FindWindow(event.where, &w);
      if (w != wmWindow_) return false;
      switch (part) {
        case tb::inContent: {
          // The press that activates the window also goes on to the view under it.
          if (!floating_ && !IsActiveWindow()) Select();
          // The location is the content's origin on the screen: a press at v 150, h 220 in a
          // window at v 100, h 200 becomes v 50, h 20.
          const VPoint local = VPoint{event.where.v, event.where.h} - GetLocation();
          HandleMouseDown(local, event);
          return true;
        }
        case tb::inDrag: {
          const VPoint before = GetLocation();
          tb::DragWindow(wmWindow_, event.where, nullptr);
          SyncFromWMgr();
          // A window that was dragged somewhere new hears of it as a move.
          if (GetLocation() != before) MoveToPoint(GetLocation());
        }
          if (!floating_) Select();
          return true;
        case tb::inGrow:
          GrowWithMouse(event.where);
          return true;
        case tb::inGoAway:
          // RequestClose may free this window, so nothing but the return may follow.
          if (tb::TrackGoAway(wmWindow_, event.where)) RequestClose();
          return true;
        case tb::inZoomIn:
        case tb::inZoomOut:
          ZoomWithMouse(event.where, part);
          return true;
        default:
          return false;
      }
    }
    case tb::updateEvt:
      Update();
      return true;
    case tb::activateEvt:
      Activate((event.modifiers & tb::activeFlag) != 0);
      return true;
    case tb::keyDown:
    case tb::autoKey:
      HandleKeyEvent(event);
      return true;
    default:
      return false;
  }
}

void TWindow::Update() {
  if (!wmWindow_) return;
  tb::RgnHandle rgn = tb::NewRgn();
  // The region must be read before BeginUpdate, which empties it.
  tb::GetWindowUpdateRgn(wmWindow_, rgn);
  if (tb::EmptyRgn(rgn)) {
    tb::DisposeRgn(rgn);
    return;
  }
  tb::Rect bounds = tb::GetRegionBounds(rgn);
  tb::DisposeRgn(rgn);
  // The region is in screen coordinates; subtracting the location gives the view's own.
  const VRect area = ToVRect(bounds).Offset(VPoint{} - GetLocation());
  tb::BeginUpdate(wmWindow_);
  try {
    RenderArea(area);
  } catch (...) {
    // BeginUpdate needs its EndUpdate even when drawing fails; the exception then goes on to the
    // caller.
    tb::EndUpdate(wmWindow_);
    throw;
  }
  tb::EndUpdate(wmWindow_);
}

void TWindow::Activate(bool entering) {
  // An active window goes on when the current target is no longer its own, and so takes that role
  // back. Deactivating leaves the current target to whoever takes it next.
  if (IsActive() == entering && (!entering || GetCurrentTarget() == GetTarget())) return;
  TView::Activate(entering);
  if (entering) SetCurrentTarget(GetTarget());
  ForceRedraw();
}

// Never null: without a target view, the window itself gets the keys.
TEventHandler* TWindow::GetTarget() const {
  return target_ ? static_cast<TEventHandler*>(target_) : const_cast<TWindow*>(this);
}

bool TWindow::SetTarget(TView* view) {
  if (view == target_) return true;
  // The old target may go away while it resigns (a floating text view):
  // nothing touches it after the switch.
  if (target_) target_->ForceRedraw();
  // Only an active window whose target is the current one passes the role on, and a refusal leaves
  // target_ as it was. Otherwise the role belongs elsewhere, and the new target is merely noted
  // for the next Activate.
  if (IsActive() && GetCurrentTarget() == GetTarget()) {
    if (!SetCurrentTarget(view ? static_cast<TEventHandler*>(view) : this)) return false;
    target_ = view;
  } else {
    if (target_ && target_->ValidateBeforeLeaving() != 0) return false;
    TView* old = target_;
    target_ = view;
    // Without the target role to give up, a field's editing ends here.
    if (auto* floating = dynamic_cast<TDialogTEView*>(old); floating && floating->GetOwner())
      floating->GetOwner()->EndEditing();
  }
  if (view) view->ForceRedraw();
  return true;
}

// Also covers a target deeper inside `view`, so that no pointer into a departing subtree remains.
// The target isn't asked whether it may be left.
void TWindow::ForgetTarget(TView* view) {
  if (target_ && view->IsAncestorOf(target_)) target_ = nullptr;
}

void TWindow::HandleKeyEvent(const tb::EventRecord& event) {
  TEventHandler* target = GetTarget();
  if (event.modifiers & tb::cmdKey) {
    target->HandleCommandKey(event);
  } else {
    target->HandleKeyDown(event);
  }
}

void TWindow::ReadFields(TemplateReader& reader) {
  // Windows made from templates run with the platform's option 31 at 128.
  w32::SetPlatformOption(31, 128);
  procID_ = reader.I16();
  const std::uint16_t flags = reader.U16();
  // Five flag bits are defined; a template with others is rejected. For example, 0x1A (2 + 8 + 16)
  // is a floating window centred both ways.
  if (flags & ~0x1Fu) reader.BadField("window flags");
  closeBox_ = (flags & 1) != 0;
  floating_ = (flags & 2) != 0;
  hideOnSuspend_ = (flags & 4) != 0;
  centerH_ = (flags & 8) != 0;
  centerV_ = (flags & 16) != 0;
  centerForDialog_ = centerV_;
  title_ = reader.PString();
  // A fixed dialog frame becomes a movable one with a close box.
  if (procID_ == tb::dBoxProc) {
    procID_ = tb::movableDBoxProc;
    closeBox_ = true;
  }
  // Chosen last, as it depends on procID_ and floating_, and kept until the native window is made.
  nativeStyle_ = ChooseNativeStyle();
}

// The dialog frames are tested first, so they count as modal even on a floating window. The tool
// bar style goes by the exact class name; a class derived from it gets the plain floating style.
TWindow::NativeStyle TWindow::ChooseNativeStyle() const {
  if (procID_ == tb::dBoxProc || procID_ == tb::movableDBoxProc || procID_ == tb::altDBoxProc)
    return NativeStyle::kModal;
  if (!floating_) return NativeStyle::kNone;
  if (GetClassDesc().name == "TToolBarWindow") return NativeStyle::kToolBar;
  return NativeStyle::kFloating;
}

void TWindow::ApplyNativeStyle() const {
  switch (nativeStyle_) {
    case NativeStyle::kModal:
      w32::UseModalWindowStyle();
      break;
    case NativeStyle::kToolBar:
      w32::UseToolBarWindowStyle();
      break;
    case NativeStyle::kFloating:
      // Resizable: a floating frame with a grow box.
      w32::UseFloatingWindowStyle(closeBox_,
                                  procID_ == tb::floatGrowProc || procID_ == tb::floatZoomGrowProc);
      break;
    case NativeStyle::kNone:
      break;
  }
}

tb::Rect TWindow::ResizeLimits() {
  const tb::Rect desk = tb::GetDesktopClientRect();
  const int deskHeight = desk.bottom - desk.top, deskWidth = desk.right - desk.left;
  tb::Rect out{PinToShort(minSize_.v), PinToShort(minSize_.h), PinToShort(maxSize_.v),
               PinToShort(maxSize_.h)};
  // A maximum of 0 falls back to the desktop: 1000 high gives a greatest height of 992.
  if (maxSize_.v == 0) out.bottom = PinToShort(deskHeight - 8);
  if (maxSize_.h == 0) out.right = PinToShort(deskWidth);
  const VPoint size = GetSize();
  if (minSize_.v == 0) {
    // The default minimum is 64, but not above the maximum: a maximum of 50 gives 50.
    out.top = std::min<std::int16_t>(out.bottom, 64);
    if (size.v < out.top) {
      // A window already smaller than that makes its own size the lasting minimum: one 40 high
      // gets minSize_.v 40, and later calls use it.
      minSize_.v = size.v;
      out.top = PinToShort(size.v);
    }
  }
  if (minSize_.h == 0) {
    out.left = std::min<std::int16_t>(out.right, 64);
    if (size.h < out.left) {
      minSize_.h = size.h;
      out.left = PinToShort(size.h);
    }
  }
  return out;
}

namespace {
NativeCenteringProc gNativeCentering = nullptr;
}

void SetNativeCenteringProc(NativeCenteringProc proc) { gNativeCentering = proc; }

// Does nothing until a centring procedure is set and the native window exists. The procedure works
// on the native window, so the view must take over the new place afterwards.
void CenterWindow(TWindow* window, bool horizontally, bool vertically, bool relativeToFrame) {
  if (!window || !window->GetWMgrWindow() || !gNativeCentering) return;
  gNativeCentering(window->GetWMgrWindow(), horizontally, vertically, relativeToFrame);
  window->SyncPlacementFromWMgr();
}

void TWindow::Draw(const VRect& area) {
  const tb::Rect r = ViewToQDRect(area);
  look::DrawPerDevice(r, [&](std::int16_t depth) {
    // Below the colour look's depth the background is white, as the
    // controls' black-and-white look expects.
    static constexpr tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBColor old;
    // The background is painted with the port's foreground colour, which is saved and put back for
    // later drawing.
    tb::GetForeColor(&old);
    tb::RGBForeColor(depth >= look::kColourLookDepth ? &background_ : &kWhite);
    tb::PaintRect(&r);
    tb::RGBForeColor(&old);
  });
}

// These are defaults for windows made in code; ReadFields sets them anew from the template.
TFloatWindow::TFloatWindow() {
  SetProcID(tb::floatProc);
  SetFloating(true);
  SetHideOnSuspend(true);
}

void SuspendResumeWindows(bool resume) {
  TApplication* app = GetApplication();
  if (!app) return;
  for (TList* list : {&app->GetWindowList(), &app->GetPaletteList()}) {
    // The list counts from 1.
    for (ArrayIndex i = 1; i <= list->GetSize(); ++i) {
      if (auto* window = dynamic_cast<TWindow*>(list->At(i))) window->SuspendResume(resume);
    }
  }
}

// Walks from front to back and passes over windows that are not the framework's, hidden or
// floating, as well as `except`. Null means that no window qualified.
TEventHandler* FrontWindowTarget(const TWindow* except) {
  for (tb::WindowPtr w = tb::FrontNonFloatingWindow(); w; w = tb::GetNextWindow(w)) {
    TWindow* window = TWindow::FromWMgrWindow(w);
    if (!window || window == except || !window->IsShown() || window->IsFloating()) continue;
    return window->GetTarget();
  }
  return nullptr;
}

TWindow* WindowOfEvent(const tb::EventRecord& event) {
  switch (event.what) {
    case tb::updateEvt:
    case tb::activateEvt:
      // For these two events the message holds the window's id; a press is found by its place. Key
      // events name no window, so the router answers false for them.
      return TWindow::FromWMgrWindow(tb::WindowFromId(event.message));
    case tb::mouseDown: {
      tb::WindowPtr w = nullptr;
      tb::FindWindow(event.where, &w);
      return TWindow::FromWMgrWindow(w);
    }
    default:
      return nullptr;
  }
}

bool TWindowEventRouter::DispatchWindowEvent(const tb::EventRecord& event) {
  TWindow* window = WindowOfEvent(event);
  return window && window->HandleWindowEvent(event);
}

// One router shared by all callers, who must not free it.
WindowEventDispatcher* GetWindowEventRouter() {
  static TWindowEventRouter router;
  return &router;
}

}  // namespace fw
