#include "platform/framework/event_handler.h"

#include "platform/framework/application.h"
#include "platform/framework/behavior.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TEventHandler, TObject)

namespace {
TEventHandler* gTarget = nullptr;
}  // namespace

TEventHandler* GetCurrentTarget() { return gTarget; }

bool SetCurrentTarget(TEventHandler* handler) {
  if (handler == gTarget) return true;
  if (handler && !handler->IsTargetable()) return false;
  TEventHandler* old = gTarget;
  if (old && old->ValidateBeforeLeaving() != tb::kNoErr) return false;
  gTarget = handler;
  if (old) old->ResignedTarget();
  if (handler) handler->BecameTarget();
  return true;
}

TEventHandler::TEventHandler(const TEventHandler& other)
    : TObject(other), next_(other.next_), idleFreq_(other.idleFreq_) {}

TEventHandler::~TEventHandler() {
  // A handler that dies as the target hands the role to the next handler,
  // so that the chain never starts at a freed object.
  if (gTarget == this) gTarget = next_;
  // Nor may the application give idle time to a handler that is gone.
  if (TApplication* app = GetApplication(); app && app != static_cast<TObject*>(this)) {
    app->InstallCohandler(this, false);
  }
  while (behaviors_) {
    TBehavior* b = behaviors_;
    RemoveBehavior(b);
    b->Free();
  }
}

// ---- Idle ---------------------------------------------------------------------

bool TEventHandler::DoIdle(IdlePhase) { return false; }

bool TEventHandler::HandleIdle(IdlePhase phase) {
  for (TBehavior* b = GetFirstEnabledBehavior(); b;) {
    TBehavior* next = b->GetNextEnabledBehavior();
    if (b->DoIdle(phase)) return true;
    // A behaviour that consumes the idle time keeps it from the rest.
    if (b->ConsumesIdle()) return false;
    b = next;
  }
  return DoIdle(phase);
}

// ---- Behaviours ---------------------------------------------------------------

void TEventHandler::AddBehavior(TBehavior* behavior) {
  if (!behavior) return;
  if (behavior->owner_) behavior->owner_->RemoveBehavior(behavior);
  TBehavior** slot = &behaviors_;
  while (*slot) slot = &(*slot)->nextBehavior_;
  *slot = behavior;
  behavior->nextBehavior_ = nullptr;
  behavior->owner_ = this;
  behavior->OwnerChanged(this);
}

void TEventHandler::RemoveBehavior(TBehavior* behavior) {
  for (TBehavior** slot = &behaviors_; *slot; slot = &(*slot)->nextBehavior_) {
    if (*slot == behavior) {
      *slot = behavior->nextBehavior_;
      behavior->nextBehavior_ = nullptr;
      behavior->owner_ = nullptr;
      behavior->OwnerChanged(nullptr);
      return;
    }
  }
}

TBehavior* TEventHandler::GetBehaviorWithIdentifier(IDType identifier) const {
  for (TBehavior* b = behaviors_; b; b = b->nextBehavior_) {
    if (b->identifier_ == identifier) return b;
  }
  return nullptr;
}

bool TEventHandler::RemoveBehaviorWithIdentifier(IDType identifier) {
  TBehavior* b = GetBehaviorWithIdentifier(identifier);
  if (!b) return false;
  RemoveBehavior(b);
  b->Free();
  return true;
}

TBehavior* TEventHandler::GetFirstEnabledBehavior() const {
  for (TBehavior* b = behaviors_; b; b = b->nextBehavior_) {
    if (b->enabled_) return b;
  }
  return nullptr;
}

// ---- Dispatch -------------------------------------------------------------------

void TEventHandler::HandleEvent(EventNumber eventNumber, TEventHandler* source,
                                const tb::EventRecord* event) {
  if (TBehavior* b = GetFirstEnabledBehavior()) {
    b->RespondToEvent(eventNumber, source, event);
  } else {
    RespondToEvent(eventNumber, source, event);
  }
}

void TEventHandler::HandleKeyDown(const tb::EventRecord& event) {
  if (TBehavior* b = GetFirstEnabledBehavior()) {
    b->RespondToKeyDown(event);
  } else {
    RespondToKeyDown(event);
  }
}

void TEventHandler::HandleKeyUp(const tb::EventRecord& event) {
  if (TBehavior* b = GetFirstEnabledBehavior()) {
    b->RespondToKeyUp(event);
  } else {
    RespondToKeyUp(event);
  }
}

void TEventHandler::HandleCommandKey(const tb::EventRecord& event) {
  if (TBehavior* b = GetFirstEnabledBehavior()) {
    b->RespondToCommandKey(event);
  } else {
    RespondToCommandKey(event);
  }
}

void TEventHandler::HandleMenuCommand(CommandNumber command) {
  if (TBehavior* b = GetFirstEnabledBehavior()) {
    b->RunMenuCommand(command);
  } else {
    RunMenuCommand(command);
  }
}

void TEventHandler::HandleSetupMenus() {
  if (TBehavior* b = GetFirstEnabledBehavior()) {
    b->PrepareMenus();
  } else {
    PrepareMenus();
  }
}

bool TEventHandler::HandleAppleEvent(CommandNumber command, const tb::AppleEvent& event,
                                     tb::AppleEvent& reply) {
  if (TBehavior* b = GetFirstEnabledBehavior()) return b->DoAppleEvent(command, event, reply);
  return false;
}

void TEventHandler::ReceiveUpdate(std::int32_t change, TObject* changedObject, TObject* changedBy) {
  if (TBehavior* b = GetFirstEnabledBehavior()) {
    b->DoUpdate(change, changedObject, changedBy);
  } else {
    DoUpdate(change, changedObject, changedBy);
  }
}

void TEventHandler::RespondToEvent(EventNumber eventNumber, TEventHandler* source,
                                   const tb::EventRecord* event) {
  if (next_) next_->HandleEvent(eventNumber, source, event);
}

void TEventHandler::RespondToKeyDown(const tb::EventRecord& event) {
  if (next_) next_->HandleKeyDown(event);
}

void TEventHandler::RespondToKeyUp(const tb::EventRecord& event) {
  if (next_) next_->HandleKeyUp(event);
}

void TEventHandler::RespondToCommandKey(const tb::EventRecord& event) {
  if (next_) next_->HandleCommandKey(event);
}

void TEventHandler::RunMenuCommand(CommandNumber command) {
  if (next_) next_->HandleMenuCommand(command);
}

void TEventHandler::PrepareMenus() {
  if (next_) next_->HandleSetupMenus();
}

bool TEventHandler::RouteKeyEvent(const tb::EventRecord&) { return false; }

bool TEventHandler::TypedKeyHook(const tb::EventRecord&) { return false; }

std::int16_t TEventHandler::ValidateBeforeLeaving() { return tb::kNoErr; }

bool TEventHandler::TakeTargetRole() { return SetCurrentTarget(this); }

bool TEventHandler::IsCurrentTarget() const { return gTarget == this; }

}  // namespace fw
