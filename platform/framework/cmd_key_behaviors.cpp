#include "platform/framework/cmd_key_behaviors.h"

#include <chrono>
#include <thread>

#include "platform/framework/control.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/view.h"
#include "platform/framework/view_server.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TCmdKeyBehavior, TBehavior)
ORB_FW_DEFINE_CLASS(TBroadcastCmdKey, TBehavior)

namespace {

// Whether the behaviour of the id is still there after the behaviours after
// it responded: a close action among them frees the owner and every
// behaviour of it.
bool Outlived(tb::ObjectId behavior) { return ResolveObjectId<TBehavior>(behavior) != nullptr; }

// The key to each subview of the view in turn. A subview that an earlier
// one's close action freed is passed over, and so are the rest once the view
// itself is gone.
void BroadcastKeyToSubviewsOf(TView* view, const tb::EventRecord& event, bool commandKey) {
  const tb::ObjectId viewId = view->GetObjectId();
  std::vector<tb::ObjectId> subviews;
  for (TView* sub : view->GetSubViews()) subviews.push_back(sub->GetObjectId());
  for (const tb::ObjectId sub : subviews) {
    if (!ResolveObjectId<TView>(viewId)) return;
    if (TView* live = ResolveObjectId<TView>(sub)) BroadcastKeyToSubviews(live, event, commandKey);
  }
}

}  // namespace

void TCmdKeyBehavior::ICmdKeyBehavior(IDType identifier, char key) {
  IBehavior(identifier);
  SetKey(key);
}

void TCmdKeyBehavior::SetKey(char key) {
  const auto k = static_cast<std::uint8_t>(key);
  if (k >= 'A' && k <= 'Z') {
    lowerKey_ = static_cast<std::uint8_t>(k + 32);
    upperKey_ = k;
  } else {
    lowerKey_ = k;
    upperKey_ = static_cast<std::uint8_t>(k - 32);
  }
}

void TCmdKeyBehavior::OwnerChanged(TEventHandler* owner) { target_ = dynamic_cast<TView*>(owner); }

bool TCmdKeyBehavior::Matches(const tb::EventRecord& event) const {
  const auto ch = static_cast<std::uint8_t>(event.message & 0xFF);
  return ch == lowerKey_ || ch == upperKey_;
}

void TCmdKeyBehavior::RespondToCommandKey(const tb::EventRecord& event) {
  const tb::ObjectId self = GetObjectId();
  TBehavior::RespondToCommandKey(event);
  if (!Outlived(self)) return;
  if (Matches(event)) Activate();
}

void TCmdKeyBehavior::RespondToKeyDown(const tb::EventRecord& event) {
  const tb::ObjectId self = GetObjectId();
  TBehavior::RespondToKeyDown(event);
  if (!Outlived(self)) return;
  if (!commandOnly_ && Matches(event)) Activate();
}

void TCmdKeyBehavior::Activate() {
  // Only a control has a highlight and an event of its own.
  auto* control = dynamic_cast<TControl*>(target_);
  if (!control || control->IsDimmed()) return;
  // The flash is drawn only where it can be seen: a control off the screen
  // is neither drawn nor waited for.
  const bool visible = control->IsShownOnScreen();
  control->SetHilite(true, visible);
  if (visible)
    std::this_thread::sleep_for(std::chrono::milliseconds(kCmdKeyFlashTicks * 1000 / 60));
  control->SetHilite(false, visible);
  control->HandleEvent(control->GetEventNumber(), control, nullptr);
}

void TCmdKeyBehavior::ReadFields(TemplateReader& reader) {
  SetKey(static_cast<char>(reader.U8()));
  commandOnly_ = reader.Bool();
}

void TCmdKeyBehavior::WriteFields(std::vector<std::uint8_t>& out) const {
  out.push_back(lowerKey_);
  out.push_back(commandOnly_ ? 1 : 0);
}

// ---- Broadcasting ------------------------------------------------------------------------

void TBroadcastCmdKey::Broadcast(const tb::EventRecord& event, bool commandKey) {
  if (event.what == tb::autoKey) return;
  auto* owner = dynamic_cast<TView*>(GetOwner());
  if (!owner) return;
  BroadcastKeyToSubviewsOf(owner, event, commandKey);
}

void TBroadcastCmdKey::RespondToCommandKey(const tb::EventRecord& event) {
  const tb::ObjectId self = GetObjectId();
  TBehavior::RespondToCommandKey(event);
  if (Outlived(self)) Broadcast(event, true);
}

void TBroadcastCmdKey::RespondToKeyDown(const tb::EventRecord& event) {
  const tb::ObjectId self = GetObjectId();
  TBehavior::RespondToKeyDown(event);
  if (Outlived(self)) Broadcast(event, false);
}

void BroadcastKeyToSubviews(TView* view, const tb::EventRecord& event, bool commandKey) {
  if (!view) return;
  const tb::ObjectId viewId = view->GetObjectId();
  TBehavior* first = view->GetFirstEnabledBehavior();
  if (view->IsViewEnabled() && first) {
    TBehavior* last = first;
    while (TBehavior* next = last->GetNextBehavior()) last = next;
    // With the last behaviour's owner link cleared the key runs through the
    // behaviours but stops before the view itself.
    TEventHandler* owner = last->GetOwner();
    const tb::ObjectId lastId = last->GetObjectId();
    last->SetOwnerLink(nullptr);
    // A close action among the behaviours frees the view with them: the
    // link is put back only on a behaviour that is still there.
    auto relink = [&] {
      if (Outlived(lastId)) last->SetOwnerLink(owner);
    };
    try {
      if (commandKey) {
        first->RespondToCommandKey(event);
      } else {
        first->RespondToKeyDown(event);
      }
    } catch (...) {
      relink();
      throw;
    }
    relink();
    if (!ResolveObjectId<TView>(viewId)) return;
  }
  BroadcastKeyToSubviewsOf(view, event, commandKey);
}

void RegisterCmdKeyBehaviors() {
  (void)TCmdKeyBehavior::ClassRecord();
  (void)TBroadcastCmdKey::ClassRecord();
  RegisterBehaviorSignature(kCmdKeySignature, "TCmdKeyBehavior");
}

}  // namespace fw
