/*
 * Implements the view tree: linking, geometry, focusing, drawing, invalidation, mouse routing,
 * adorners and teardown. Positions are computed on demand by walking up the superviews, so moving
 * a view needs no change to its descendants. Drawing enters at DrawAll, which saves the port
 * state, focuses, clips the area to what is visible and recurses through DrawContents; mouse
 * presses go down the tree front to back instead. The focused view is shared by the whole program,
 * and changes to the tree or geometry reset it, so code must focus again before drawing.
 */
#include "platform/framework/view.h"

#include <algorithm>

#include "platform/framework/adorner.h"
#include "platform/framework/behavior.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/cursors.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/regions.h"
#include "platform/windows/window_manager.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TView, TCommandHandler)

namespace {

// The view whose origin and clip were set last. It is not owned; the view's destructor clears it
// so that it cannot outlive the view.
TView* gFocused = nullptr;

// Drawing-layer coordinates stay well inside 16 bits, so that a rectangle a
// little larger than the screen still fits.
constexpr VCoordinate kQDLimit = 16000;

bool FitsQD(const VRect& r) {
  return r.top > -kQDLimit && r.left > -kQDLimit && r.bottom < kQDLimit && r.right < kQDLimit;
}

}  // namespace

TView* GetFocusedView() { return gFocused; }
void ResetFocus() { gFocused = nullptr; }

FocusSaver::FocusSaver() : clip_(tb::NewRgn()), focused_(gFocused) {
  tb::GetPort(&port_);
  if (port_) {
    // The top-left of portRect is the port's current origin, which is why it is enough to restore
    // it with SetOrigin later.
    origin_ = tb::Point{port_->portRect.top, port_->portRect.left};
    tb::GetClip(clip_);
  }
}

FocusSaver::~FocusSaver() {
  if (port_) {
    // The port comes first, since the origin and clip calls act on the current port.
    tb::SetPort(port_);
    tb::SetOrigin(origin_.h, origin_.v);
    tb::SetClip(clip_);
  }
  tb::DisposeRgn(clip_);
  gFocused = focused_;
}

// The copy also starts active and with a zero drawing offset, whatever the state of the original.
TView::TView(const TView& other)
    : TCommandHandler(other),
      location_(other.location_),
      size_(other.size_),
      identifier_(other.identifier_),
      signature_(other.signature_),
      userValue_(other.userValue_),
      commandNumber_(other.commandNumber_),
      shown_(other.shown_),
      enabled_(other.enabled_),
      dimmed_(other.dimmed_) {
  determiner_[0] = other.determiner_[0];
  determiner_[1] = other.determiner_[1];
}

TView::~TView() {
  if (gFocused == this) gFocused = nullptr;
  if (superView_) {
    // The window must drop the view as its target while the superview link still leads to it;
    // RemoveSubView cuts that link.
    if (TWindow* window = superView_->GetWindow()) window->ForgetTarget(this);
    superView_->RemoveSubView(this);
  }
  while (!subViews_.empty()) {
    TView* sub = subViews_.back();
    subViews_.pop_back();
    // With the link cleared first, the subview's destructor does not call back into this
    // half-destroyed view to remove itself.
    sub->superView_ = nullptr;
    sub->Free();
  }
  for (const AttachedAdorner& a : adorners_) {
    if (a.owned) a.adorner->Free();
  }
}

void TView::IView(TView* superView, const VPoint& location, const VPoint& size,
                  SizeDeterminer hDeterminer, SizeDeterminer vDeterminer) {
  // The fields are set directly, without FrameChanged or a redraw, and the view is attached last,
  // so the superview receives it with its geometry in place.
  location_ = location;
  size_ = size;
  determiner_[hSel] = hDeterminer;
  determiner_[vSel] = vDeterminer;
  if (superView) superView->AddSubView(this);
}

void TView::Free() { TCommandHandler::Free(); }

TWindow* TView::GetWindow() const { return superView_ ? superView_->GetWindow() : nullptr; }

void TView::AddSubView(TView* subView) {
  // Refusing an ancestor keeps the tree free of cycles, on which the walks up the superviews would
  // never end.
  if (!subView || subView == this || subView->IsAncestorOf(this))
    tb::Failure(tb::kParamErr, 0, "a view cannot be its own subview");
  // A view has at most one superview. Adding it again to the same one moves it to the front.
  if (subView->superView_) subView->superView_->RemoveSubView(subView);
  subViews_.push_back(subView);
  subView->superView_ = this;
  subView->SetNextHandler(this);
  ResetFocus();
}

void TView::RemoveSubView(TView* subView) {
  auto it = std::find(subViews_.begin(), subViews_.end(), subView);
  if (it == subViews_.end()) return;
  subViews_.erase(it);
  subView->superView_ = nullptr;
  // The handler link is cut only if it still points here, so a next handler set by someone else
  // survives.
  if (subView->GetNextHandler() == this) subView->SetNextHandler(nullptr);
  ResetFocus();
}

void TView::Unlink() {
  if (superView_) superView_->RemoveSubView(this);
}

void TView::AttachTo(TView* newSuperView) {
  Unlink();
  if (newSuperView) newSuperView->AddSubView(this);
}

TView* TView::FindSubviewById(IDType identifier) {
  if (identifier_ == identifier) return this;
  for (TView* sub : subViews_) {
    if (TView* found = sub->FindSubviewById(identifier)) return found;
  }
  return nullptr;
}

bool TView::IsAncestorOf(const TView* view) const {
  for (; view; view = view->superView_) {
    if (view == this) return true;
  }
  return false;
}

void TView::SetLocation(const VPoint& location, bool invalidate) {
  if (location == location_) return;
  // The old place is marked before the move and the new one after it, since marking uses the
  // current location.
  if (invalidate) ForceRedraw();
  location_ = location;
  ResetFocus();
  FrameChanged();
  if (invalidate) ForceRedraw();
}

void TView::Resize(const VPoint& size, bool invalidate) {
  if (size == size_) return;
  if (invalidate) ForceRedraw();
  // The subviews need the previous size to work out how much this view grew or shrank.
  const VPoint old = size_;
  size_ = VPoint{std::max<VCoordinate>(0, size.v), std::max<VCoordinate>(0, size.h)};
  ResetFocus();
  // The loop runs over a copy because an override may change the subview list. The subviews do not
  // invalidate themselves, as this view's own redraw covers what shows of them.
  for (TView* sub : std::vector<TView*>(subViews_)) sub->SuperViewChangedSize(old, false);
  FrameChanged();
  if (invalidate) ForceRedraw();
}

void TView::SetFrame(const VRect& frame, bool invalidate) {
  SetLocation(frame.TopLeft(), invalidate);
  Resize(frame.Size(), invalidate);
}

void TView::SetSizeDeterminer(SizeDeterminer h, SizeDeterminer v) {
  determiner_[hSel] = h;
  determiner_[vSel] = v;
}

void TView::SuperViewChangedSize(const VPoint& oldSize, bool invalidate) {
  if (!superView_) return;
  const VPoint newSize = superView_->GetSize();
  VPoint size = size_;
  for (int dir = 0; dir < 2; ++dir) {
    switch (determiner_[dir]) {
      case SizeDeterminer::kSizeSuperView:
        size[dir] = newSize[dir];
        break;
      case SizeDeterminer::kSizeRelSuperView:
        // The view takes over the superview's change: at size 40, a superview going from 100 to
        // 130 makes it 40 + 130 - 100 = 70. Resize raises a negative result to 0.
        size[dir] = size_[dir] + newSize[dir] - oldSize[dir];
        break;
      case SizeDeterminer::kSizeVariable:
        size[dir] = CalcMinFrame().Size()[dir];
        break;
      default:
        break;
    }
  }
  Resize(size, invalidate);
}

VPoint TView::GetOffsetInWindow() const {
  VPoint offset;
  // The walk stops at the window, whose own location does not count in content coordinates.
  for (const TView* v = this; v && v->superView_ && v != GetWindow(); v = v->superView_)
    offset = offset + v->location_ - v->superView_->GetTranslation();
  return offset;
}

VRect TView::GetVisibleRect() const {
  VRect visible = GetExtent();
  VPoint offset;  // this view's origin in the coordinates of `v`
  const TWindow* window = GetWindow();
  for (const TView* v = this; v->superView_ && v != window; v = v->superView_) {
    offset = offset + v->location_ - v->superView_->GetTranslation();
    // The superview's extent is brought into this view's coordinates. For a view at v 10, h 20 in
    // an unscrolled 100 by 100 superview it becomes top -10, left -20, bottom 90, right 80, so a
    // wider view is cut at h 80.
    VRect superExtent = v->superView_->GetExtent().Offset(VPoint{} - offset);
    visible = visible.Sect(superExtent);
  }
  return visible;
}

bool TView::IsShownOnScreen() const {
  for (const TView* v = this; v; v = v->superView_) {
    if (!v->shown_) return false;
  }
  const TWindow* window = GetWindow();
  return window && window->IsWindowShown();
}

tb::Rect TView::ViewToQDRect(const VRect& r) const {
  return ToRect(r.Offset(VPoint{} - qdOrigin_));
}

bool TView::IsFocused() const { return gFocused == this; }

bool TView::Focus() {
  TWindow* window = GetWindow();
  if (!window || !window->GetWMgrWindow()) return false;
  tb::CGrafPort* port = tb::GetWindowPort(window->GetWMgrWindow());
  tb::SetPort(port);
  const VPoint offset = GetOffsetInWindow();
  const VRect visible = GetVisibleRect();
  // Views far from their window's origin (scrolled contents) draw with
  // drawing-layer coordinates relative to the visible rect's corner.
  qdOrigin_ = FitsQD(GetExtent().Sect(visible.Inset(-2000, -2000))) ? VPoint{} : visible.TopLeft();
  // Drawing coordinates must fit 16 bits. With an offset of v -40000 and a visible top of 40000,
  // an unshifted origin would be 40000 and get pinned; with qdOrigin_ at v 40000 it is 40000 -
  // 40000 = 0, and view coordinate 40000 draws at 0.
  const VPoint portOrigin = VPoint{} - offset - qdOrigin_;
  tb::SetOrigin(PinToShort(portOrigin.h), PinToShort(portOrigin.v));
  tb::Rect clip = ViewToQDRect(visible);
  tb::ClipRect(&clip);
  gFocused = this;
  // The port is set up even when nothing is visible; the result only tells whether drawing is
  // worthwhile.
  return !visible.IsEmpty();
}

void TView::Draw(const VRect&) {}

void TView::DrawAdorners(const VRect& area, bool beforeView) {
  for (const AttachedAdorner& a : adorners_) {
    // The list is in priority order, so each pass draws in that order. An adorner with exactly
    // kDrawViewPriority draws after the view.
    if ((a.priority < kDrawViewPriority) != beforeView) continue;
    // Each adorner gets a fresh focus, because the one before it may have changed the origin or
    // clip.
    Focus();
    a.adorner->Draw(this, area);
  }
}

void TView::DrawContents(const VRect& area) {
  DrawAdorners(area, true);
  Focus();
  Draw(area);
  DrawAdorners(area, false);
  const VPoint translation = GetTranslation();
  // The list runs back to front, so later subviews paint over earlier ones.
  for (TView* sub : subViews_) {
    if (!sub->shown_) continue;
    const VPoint shift = sub->location_ - translation;
    // The area is moved into the subview's coordinates and cut to its extent: top 0 to bottom 50
    // over a subview at v 20 becomes -20 to 30, then 0 to 30.
    VRect subArea = area.Offset(VPoint{} - shift).Sect(sub->GetExtent());
    if (!subArea.IsEmpty()) sub->DrawAll(subArea);
  }
}

void TView::DrawAll(const VRect& area) {
  if (!shown_) return;
  // The saver restores the caller's port and focus on each return below, so a superview can go on
  // after a subview has drawn.
  FocusSaver saver;
  if (!Focus()) return;
  VRect toDraw = area.Sect(GetVisibleRect());
  if (toDraw.IsEmpty()) return;
  DrawContents(toDraw);
}

void TView::InvalidateVRect(const VRect& area) {
  TWindow* window = GetWindow();
  if (!window || !window->GetWMgrWindow()) return;
  VRect visible = area.Sect(GetVisibleRect());
  if (visible.IsEmpty()) return;
  // The window manager takes the port's local coordinates, which follow the
  // origin of the last focus.
  const tb::Rect& portRect = window->GetWMgrWindow()->port.portRect;
  // If the last focus set the origin to v -30, portRect.top is -30 and window coordinate 30
  // becomes local 0.
  tb::Rect r = ToRect(LocalToWindow(visible).Offset(VPoint{portRect.top, portRect.left}));
  tb::InvalWindowRect(window->GetWMgrWindow(), &r);
  if (window->IsImmediateRedraw()) window->Update();
}

void TView::InvalidateRegion(tb::RgnHandle rgn) {
  TWindow* window = GetWindow();
  if (!window || !window->GetWMgrWindow() || !rgn) return;
  // The work is done on a copy, so the caller's region stays unchanged and remains the caller's to
  // dispose of.
  tb::RgnHandle copy = tb::NewRgn();
  tb::CopyRgn(rgn, copy);
  // Adding qdOrigin_ leads from drawing to view coordinates, and the offset from there to the
  // window. The region must therefore belong to this view's latest focus.
  const VPoint shift = GetOffsetInWindow() + qdOrigin_;
  tb::OffsetRgn(copy, PinToShort(shift.h), PinToShort(shift.v));
  tb::RgnHandle visible = tb::NewRgn();
  tb::Rect vr = ToRect(LocalToWindow(GetVisibleRect()));
  tb::RectRgn(visible, &vr);
  tb::SectRgn(copy, visible, copy);
  const tb::Rect& portRect = window->GetWMgrWindow()->port.portRect;
  tb::OffsetRgn(copy, portRect.left, portRect.top);
  tb::InvalWindowRgn(window->GetWMgrWindow(), copy);
  tb::DisposeRgn(visible);
  tb::DisposeRgn(copy);
}

void TView::UpdateNow() {
  if (TWindow* window = GetWindow()) window->Update();
}

void TView::Show(bool state, bool redraw) {
  if (shown_ == state) return;
  if (!state && redraw) ForceRedraw();
  shown_ = state;
  if (state && redraw) ForceRedraw();
}

void TView::ViewEnable(bool state, bool redraw) {
  if (enabled_ == state) return;
  enabled_ = state;
  if (redraw) ForceRedraw();
}

void TView::DimState(bool state, bool redraw) {
  if (dimmed_ == state) return;
  dimmed_ = state;
  if (redraw) ForceRedraw();
}

void TView::Activate(bool entering) {
  // The flag is set before the hook runs, so ChangeActivation already sees the new state in
  // IsActive.
  active_ = entering;
  ChangeActivation(entering);
  for (TView* sub : subViews_) sub->Activate(entering);
}

bool TView::HandleMouseDown(const VPoint& where, const tb::EventRecord& event) {
  if (!shown_) return false;
  const VPoint translation = GetTranslation();
  // Reverse order asks the front-most subview first. A subview that declines lets the press go on
  // to those behind it, then to this view.
  for (auto it = subViews_.rbegin(); it != subViews_.rend(); ++it) {
    TView* sub = *it;
    const VPoint local = where - (sub->location_ - translation);
    if (sub->shown_ && sub->ContainsMouse(local) && sub->HandleMouseDown(local, event)) return true;
  }
  // Being disabled stops only this view's own response; its subviews have already been asked.
  if (!enabled_) return false;
  // The view's behaviours may take the press first.
  if (TBehavior* b = GetFirstEnabledBehavior(); b && b->DoMouseCommand(where, event)) return true;
  return DoMouseCommand(where, event);
}

bool TView::DoMouseCommand(const VPoint&, const tb::EventRecord&) { return false; }

TView* TView::FindViewAt(const VPoint& where) {
  // A subview is found only where its superviews also contain the point, even if its frame reaches
  // beyond them.
  if (!shown_ || !ContainsMouse(where)) return nullptr;
  const VPoint translation = GetTranslation();
  for (auto it = subViews_.rbegin(); it != subViews_.rend(); ++it) {
    if (TView* found = (*it)->FindViewAt(where - ((*it)->location_ - translation))) return found;
  }
  return this;
}

bool TView::HandleCursor(const VPoint& where) {
  // The deepest view under the mouse decides, else its superviews in turn.
  for (TView* v = FindViewAt(where); v; v = v->superView_) {
    const VPoint local = v->WindowToLocal(LocalToWindow(where));
    // The view's behaviours may set the cursor first.
    if (TBehavior* b = v->GetFirstEnabledBehavior(); b && b->DoSetCursor(local)) return true;
    if (v->DoSetCursor(local)) return true;
    // The climb ends at the view that was asked, so its own superviews get no say.
    if (v == this) break;
  }
  return false;
}

bool TView::DoSetCursor(const VPoint&) {
  tb::SetCursor(&tb::GetArrowCursor());
  return true;
}

void TView::ReadFields(TemplateReader&) {}

void TView::FinishTemplateSetup() {
  // The copy keeps the loop valid if a subview's DoPostCreate adds or removes views.
  for (TView* sub : std::vector<TView*>(subViews_)) sub->FinishTemplateSetup();
  DoPostCreate();
}

void TView::AddAdorner(TAdorner* adorner, std::int16_t priority, bool owned) {
  if (!adorner) return;
  // Insertion goes before the first higher priority, so equal ones keep their order of attachment:
  // adding 100 to 50, 100, 150 puts it just before 150.
  auto it = std::find_if(adorners_.begin(), adorners_.end(),
                         [&](const AttachedAdorner& a) { return a.priority > priority; });
  adorners_.insert(it, AttachedAdorner{adorner, priority, owned});
  ForceRedraw();
}

bool TView::RemoveAdorner(IDType identifier) {
  auto it = std::find_if(adorners_.begin(), adorners_.end(), [&](const AttachedAdorner& a) {
    return a.adorner->GetIdentifier() == identifier;
  });
  if (it == adorners_.end()) return false;
  // The entry is copied because erase invalidates the iterator, and the adorner is freed only once
  // it is off the list.
  AttachedAdorner removed = *it;
  adorners_.erase(it);
  if (removed.owned) removed.adorner->Free();
  ForceRedraw();
  return true;
}

TAdorner* TView::FindAdorner(IDType identifier) const {
  for (const AttachedAdorner& a : adorners_) {
    if (a.adorner->GetIdentifier() == identifier) return a.adorner;
  }
  return nullptr;
}

void TView::Close() {
  if (IsCurrentTarget()) {
    // A closing window hands the target to the front window that stays,
    // as activating it would.
    auto* self = dynamic_cast<TWindow*>(this);
    SetCurrentTarget(GetWindow() != this ? GetWindow() : FrontWindowTarget(self));
  }
  // This has to come before Unlink, because without a window there is nothing to invalidate.
  ForceRedraw();
  // Once unlinked the view no longer knows its window: the window forgets
  // it as its target now, or would keep a view that is gone.
  if (TWindow* window = GetWindow(); window && window != this) window->ForgetTarget(this);
  Unlink();
  // The view is gone after this call, so nothing may touch its members afterwards.
  Free();
}

}  // namespace fw
