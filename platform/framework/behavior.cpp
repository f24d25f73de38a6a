/*
 * Forwards events, keys, menu work and change notices along a singly linked chain of behaviours.
 * Each base method looks up the next enabled link and calls the same method there, so an override
 * ends the walk by not calling its base. The void responses fall through to the owner when no link
 * is left, while the bool ones answer false.
 */
#include "platform/framework/behavior.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TBehavior, TEventHandler)

TBehavior* TBehavior::GetNextEnabledBehavior() const {
  // Starts after this behaviour and never tests its own flag. With A, B (disabled) and C linked in
  // that order, A gets C and C gets null.
  for (TBehavior* b = nextBehavior_; b; b = b->nextBehavior_) {
    if (b->enabled_) return b;
  }
  return nullptr;
}

// Each response passes on to the next enabled behaviour, and after the last
// one to the owner's own response (not to its behaviours again).

void TBehavior::RespondToEvent(EventNumber eventNumber, TEventHandler* source,
                               const tb::EventRecord* event) {
  if (TBehavior* b = GetNextEnabledBehavior()) {
    b->RespondToEvent(eventNumber, source, event);
  } else if (owner_) {
    owner_->RespondToEvent(eventNumber, source, event);
  }
}

void TBehavior::RespondToKeyDown(const tb::EventRecord& event) {
  if (TBehavior* b = GetNextEnabledBehavior()) {
    b->RespondToKeyDown(event);
  } else if (owner_) {
    // With the owner link cleared, the key stops quietly after the last enabled behaviour.
    owner_->RespondToKeyDown(event);
  }
}

void TBehavior::RespondToKeyUp(const tb::EventRecord& event) {
  if (TBehavior* b = GetNextEnabledBehavior()) {
    b->RespondToKeyUp(event);
  } else if (owner_) {
    owner_->RespondToKeyUp(event);
  }
}

void TBehavior::RespondToCommandKey(const tb::EventRecord& event) {
  if (TBehavior* b = GetNextEnabledBehavior()) {
    b->RespondToCommandKey(event);
  } else if (owner_) {
    owner_->RespondToCommandKey(event);
  }
}

void TBehavior::RunMenuCommand(CommandNumber command) {
  if (TBehavior* b = GetNextEnabledBehavior()) {
    b->RunMenuCommand(command);
  } else if (owner_) {
    owner_->RunMenuCommand(command);
  }
}

void TBehavior::PrepareMenus() {
  if (TBehavior* b = GetNextEnabledBehavior()) {
    b->PrepareMenus();
  } else if (owner_) {
    owner_->PrepareMenus();
  }
}

// Idle time is not forwarded from here, unlike the responses above.
bool TBehavior::DoIdle(IdlePhase) { return false; }

bool TBehavior::DoAppleEvent(CommandNumber command, const tb::AppleEvent& event,
                             tb::AppleEvent& reply) {
  if (TBehavior* b = GetNextEnabledBehavior()) return b->DoAppleEvent(command, event, reply);
  return false;
}

bool TBehavior::DoMouseCommand(const VPoint& where, const tb::EventRecord& event) {
  if (TBehavior* b = GetNextEnabledBehavior()) return b->DoMouseCommand(where, event);
  // The owner is not called even when linked; false leaves the press to the caller.
  return false;
}

bool TBehavior::DoSetCursor(const VPoint& where) {
  if (TBehavior* b = GetNextEnabledBehavior()) return b->DoSetCursor(where);
  return false;
}

void TBehavior::DoUpdate(std::int32_t change, TObject* changedObject, TObject* changedBy) {
  if (TBehavior* b = GetNextEnabledBehavior()) {
    b->DoUpdate(change, changedObject, changedBy);
  } else if (owner_) {
    owner_->DoUpdate(change, changedObject, changedBy);
  }
}

// Consumes nothing from the reader, matching WriteFields, which appends nothing.
void TBehavior::ReadFields(TemplateReader&) {}

void TBehavior::WriteFields(std::vector<std::uint8_t>&) const {}

}  // namespace fw
