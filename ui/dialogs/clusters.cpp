#include "ui/dialogs/clusters.h"

#include "core/picture_helpers.h"

#include "platform/events/events.h"
#include "platform/failures/error_codes.h"
#include "platform/failures/failures.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "ui/draw_state.h"
#include "ui/hovered_frame.h"

ORB_FW_DEFINE_CLASS(TRadioCluster, TCluster)
ORB_FW_DEFINE_CLASS(TRadioClusterTabber, TViewTabber)
ORB_FW_DEFINE_CLASS(TPictureCluster, TCluster)
ORB_FW_DEFINE_CLASS(TSizeArrowControl, TControl)

namespace {

constexpr fw::IDType kRadioTabberId = fw::MakeID("rtab");

bool IsRadio(const fw::TView* view) { return view->GetSignature() == kRadioSignature; }
bool IsPicture(const fw::TView* view) { return view->GetSignature() == kPictureSignature; }

}  // namespace

// ---- TRadioCluster -------------------------------------------------------------------------

fw::TRadio* TRadioCluster::NthRadio(std::int16_t n) const {
  if (n < 1) return nullptr;
  std::int16_t k = 0;
  for (fw::TView* sub : GetSubViews()) {
    if (IsRadio(sub) && ++k == n) return dynamic_cast<fw::TRadio*>(sub);
  }
  return nullptr;
}

std::int16_t TRadioCluster::GetRadioIndex() const {
  const fw::IDType current = GetCurrentIdentifier();
  std::int16_t k = 0;
  for (fw::TView* sub : GetSubViews()) {
    if (!IsRadio(sub)) continue;
    ++k;
    if (current != fw::kNoIdentifier && sub->GetIdentifier() == current) return k;
  }
  return 0;
}

void TRadioCluster::SelectRadioIndex(std::int16_t n) {
  if (fw::TRadio* radio = NthRadio(n)) SetCurrentIdentifier(radio->GetIdentifier(), true);
}

void TRadioCluster::SetRadioTitle(std::int16_t n, const std::string& title) {
  if (fw::TRadio* radio = NthRadio(n)) radio->SetTitle(title, true);
}

std::string TRadioCluster::GetRadioTitle(std::int16_t n) const {
  const fw::TRadio* radio = NthRadio(n);
  return radio ? radio->GetTitle() : std::string();
}

void TRadioCluster::DoPostCreate() {
  fw::TCluster::DoPostCreate();
  auto* tabber = new TRadioClusterTabber;
  tabber->SetIdentifier(kRadioTabberId);
  tabber->descend = true;
  AddBehavior(tabber);
}

bool TRadioCluster::IsTargetable() const {
  if (!fw::TCluster::IsTargetable()) return false;
  for (fw::TView* sub : GetSubViews()) {
    if (IsRadio(sub) && sub->IsShown() && sub->IsViewEnabled() && !sub->IsDimmed()) return true;
  }
  return false;
}

void TRadioCluster::BecameTarget() {
  fw::TCluster::BecameTarget();
  if (fw::TView* on = FindSubviewById(GetCurrentIdentifier()); on && on != this)
    fw::SetCurrentTarget(on);
}

void TRadioCluster::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                   const tb::EventRecord* event) {
  const fw::IDType before = GetCurrentIdentifier();
  fw::TCluster::RespondToEvent(eventNumber, source, event);
  const fw::IDType after = GetCurrentIdentifier();
  if (before != fw::kNoIdentifier && after != before) {
    if (fw::TView* on = FindSubviewById(after); on && on != this) fw::SetCurrentTarget(on);
  }
}

// ---- TRadioClusterTabber -------------------------------------------------------------------

void SetRadioTabStops(TRadioClusterTabber& tabber, bool enabled) {
  auto* owner = dynamic_cast<fw::TView*>(tabber.GetOwner());
  if (!owner) return;
  for (fw::TView* sub : owner->GetSubViews()) {
    if (IsRadio(sub)) sub->ViewEnable(enabled, false);
  }
}

void TRadioClusterTabber::Walk(fw::TView* view, bool backwards) {
  const auto& subs = view->GetSubViews();
  const auto n = static_cast<std::ptrdiff_t>(subs.size());
  for (std::ptrdiff_t i = 0; i < n && !next_; ++i) {
    fw::TView* sub = subs[static_cast<std::size_t>(backwards ? n - 1 - i : i)];
    if (sub->IsCurrentTarget()) {
      passed_ = true;
    } else if (IsRadio(sub) && sub->IsViewEnabled() && sub->IsShown()) {
      if (!first_) first_ = sub;
      if (passed_) {
        next_ = sub;
        return;
      }
    }
    if (descend) Walk(sub, backwards);
  }
}

fw::TView* TRadioClusterTabber::FindNextStop(fw::TView* view, bool backwards) {
  first_ = next_ = nullptr;
  passed_ = false;
  Walk(view, backwards);
  return next_ ? next_ : first_;
}

void TRadioClusterTabber::RespondToKeyDown(const tb::EventRecord& event) {
  auto* cluster = dynamic_cast<fw::TView*>(GetOwner());
  fw::TView* super = cluster ? cluster->GetSuperView() : nullptr;
  const auto key = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  if (!cluster) {
    fw::TBehavior::RespondToKeyDown(event);
    return;
  }
  if (key == 28 || key == 29 || key == 30 || key == 31) {
    // The arrows step between the cluster's radio buttons; the key is used.
    if (fw::TView* stop = FindNextStop(cluster, key == 28 || key == 30)) fw::SetCurrentTarget(stop);
    return;
  }
  if (key == 9) {
    // Tab leaves the cluster: its radio buttons are no stops meanwhile.
    SetRadioTabStops(*this, false);
    if (super) super->HandleKeyDown(event);
    SetRadioTabStops(*this, true);
    return;
  }
  if (super) super->HandleKeyDown(event);
}

// ---- TPictureCluster -----------------------------------------------------------------------

void TPictureCluster::SetCurrent(fw::IDType identifier) {
  for (fw::TView* sub : GetSubViews()) {
    auto* picture = dynamic_cast<fw::TControl*>(sub);
    if (!picture || !IsPicture(sub) || !sub->IsViewEnabled()) continue;
    picture->SetHilite(sub->GetIdentifier() == identifier, true);
  }
  current_ = identifier;
}

void TPictureCluster::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                     const tb::EventRecord* event) {
  auto* clicked = dynamic_cast<fw::TView*>(source);
  if (eventNumber == fw::mPictureClusterHit && clicked && clicked->GetSuperView() == this) {
    for (fw::TView* sub : GetSubViews()) {
      auto* picture = dynamic_cast<fw::TControl*>(sub);
      if (!picture || !IsPicture(sub) || !sub->IsShown() || !sub->IsViewEnabled()) continue;
      picture->SetHilite(sub == clicked, true);
    }
    current_ = clicked->GetIdentifier();
  }
  fw::TCluster::RespondToEvent(eventNumber, source, event);
}

std::int16_t GetPictureIndex(const TPictureCluster& cluster) {
  std::int16_t k = 0;
  for (fw::TView* sub : cluster.GetSubViews()) {
    if (!IsPicture(sub) || !sub->IsViewEnabled()) continue;
    ++k;
    if (sub->GetIdentifier() == cluster.GetCurrentPicture()) return k;
  }
  return 0;
}

void SelectPictureIndex(TPictureCluster& cluster, std::int16_t n) {
  std::int16_t k = 0;
  for (fw::TView* sub : cluster.GetSubViews()) {
    if (!IsPicture(sub) || !sub->IsViewEnabled()) continue;
    if (++k == n) {
      cluster.SetCurrent(sub->GetIdentifier());
      return;
    }
  }
}

// ---- TSizeArrowControl ---------------------------------------------------------------------

namespace {

tb::Rect FrameAtOneOne(tb::Handle picture) {
  const auto* header = reinterpret_cast<const tb::Picture*>(tb::Deref(picture));
  tb::Rect r = header->picFrame;
  const std::int16_t h = static_cast<std::int16_t>(r.right - r.left);
  const std::int16_t v = static_cast<std::int16_t>(r.bottom - r.top);
  return tb::Rect{1, 1, static_cast<std::int16_t>(1 + v), static_cast<std::int16_t>(1 + h)};
}

tb::Handle LoadPicture(std::int16_t id) {
  tb::PicHandle picture = tb::GetPicture(id);
  if (!picture) tb::Failure(tb::kResNotFound, 0, "'PICT' " + std::to_string(id));
  return picture;
}

}  // namespace

void TSizeArrowControl::SetState(std::int16_t state) {
  state_ = state;
  fw::TWindow* window = GetWindow();
  if (!window) return;
  std::int32_t height = fullHeight;
  if (state == 0) height = LocalToWindow(GetExtent()).bottom;
  const fw::VPoint size = window->GetSize();
  window->ResizeTo(fw::VPoint{static_cast<fw::VCoordinate>(height), size.h});
  ForceRedraw();
}

void TSizeArrowControl::DoPostCreate() {
  fw::TControl::DoPostCreate();
  if (fw::TWindow* window = GetWindow()) fullHeight = window->GetSize().v;
  unfolded_ = LoadPicture(kUnfoldedPicture);
  unfoldedFrame_ = FrameAtOneOne(unfolded_);
  folded_ = LoadPicture(kFoldedPicture);
  foldedFrame_ = FrameAtOneOne(folded_);
  fw::VRect frame = GetFrame();
  frame.left -= 2;
  frame.right += 2;
  SetFrame(frame, false);
  SetState(state_);
}

void TSizeArrowControl::MouseReleased(const fw::VPoint& where, const tb::EventRecord& event) {
  fw::TControl::MouseReleased(where, event);
  SetState(state_ == 1 ? 0 : 1);
}

bool TSizeArrowControl::DoSetCursor(const fw::VPoint& where) {
  const bool handled = fw::TControl::DoSetCursor(where);
  RememberHoveredView(*this);
  return handled;
}

void TSizeArrowControl::Draw(const fw::VRect&) {
  bool hovered = false, enabled = false;
  IsHoveredView(*this, hovered, enabled);
  SaveDrawState guard;
  // The picture's frame grown by 1 and by 2 more at the bottom and right,
  // drawn as a picture button: engraved when dimmed, sunken while pressed,
  // raised while hovered.
  tb::Rect r = state_ == 1 ? unfoldedFrame_ : foldedFrame_;
  r.top = static_cast<std::int16_t>(r.top - 1);
  r.left = static_cast<std::int16_t>(r.left - 1);
  r.bottom = static_cast<std::int16_t>(r.bottom + 3);
  r.right = static_cast<std::int16_t>(r.right + 3);
  const fw::VPoint origin = GetExtent().TopLeft();
  const tb::Point at = ViewToQDPt(origin);
  tb::OffsetRect(&r, at.h, at.v);
  const bool pressed = IsHilited();
  DrawPictureInRect(state_ == 1 ? kUnfoldedPicture : kFoldedPicture, r, IsDimmed(), pressed, true,
                    pressed || (hovered && enabled), true);
}
