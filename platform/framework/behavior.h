// TBehavior: an object attached to an event handler that sees the handler's
// events, keys, menu commands, menu preparation and idle time before the
// handler does. A behaviour that handles something does not pass it on; the
// base passes everything to the next enabled behaviour and, after the last,
// to the owner's own response.
#pragma once

#include "platform/events/apple_events.h"
#include "platform/framework/event_handler.h"
#include "platform/framework/view_types.h"

namespace fw {
class TemplateReader;
}

namespace fw {

class TBehavior : public TEventHandler {
  ORB_FW_DECLARE_CLASS(TBehavior)
 public:
  TBehavior() = default;
  // A copy is attached to nothing.
  TBehavior(const TBehavior& other)
      : TEventHandler(other), identifier_(other.identifier_), enabled_(other.enabled_) {}

  void IBehavior(IDType identifier) { identifier_ = identifier; }
  IDType GetIdentifier() const { return identifier_; }
  void SetIdentifier(IDType identifier) { identifier_ = identifier; }
  bool IsEnabled() const { return enabled_; }
  void SetEnable(bool enabled) { enabled_ = enabled; }

  TEventHandler* GetOwner() const { return owner_; }
  // Clears or restores the owner link (for broadcasting a key through the
  // behaviours only). Does not change membership.
  void SetOwnerLink(TEventHandler* owner) { owner_ = owner; }
  TBehavior* GetNextBehavior() const { return nextBehavior_; }
  // The next enabled behaviour after this one, or null.
  TBehavior* GetNextEnabledBehavior() const;

  // Called when the behaviour joins or leaves an owner.
  virtual void OwnerChanged(TEventHandler*) {}

  void RespondToEvent(EventNumber eventNumber, TEventHandler* source,
                      const tb::EventRecord* event) override;
  void RespondToKeyDown(const tb::EventRecord& event) override;
  void RespondToKeyUp(const tb::EventRecord& event) override;
  void RespondToCommandKey(const tb::EventRecord& event) override;
  void RunMenuCommand(CommandNumber command) override;
  void PrepareMenus() override;
  // The behaviour's idle work; the base does nothing.
  bool DoIdle(IdlePhase phase) override;
  // True when the idle time this behaviour took goes no further (to later
  // behaviours or the owner).
  virtual bool ConsumesIdle() const { return false; }
  // An inter-program event with its command number; true when handled. The
  // base passes it to the next enabled behaviour and answers false after
  // the last one.
  virtual bool DoAppleEvent(CommandNumber command, const tb::AppleEvent& event,
                            tb::AppleEvent& reply);
  // A press in the owner view (owner coordinates) before the view's own
  // handling; true when taken. The base passes it on; after the last
  // behaviour the owner handles it.
  virtual bool DoMouseCommand(const VPoint& where, const tb::EventRecord& event);
  // The cursor over the owner view; true when set. Passed on like a press.
  virtual bool DoSetCursor(const VPoint& where);
  // A change notice to the owner; passed on, after the last behaviour to
  // the owner's DoUpdate.
  void DoUpdate(std::int32_t change, TObject* changedObject, TObject* changedBy) override;

  // The behaviour's own template fields (after the record's class,
  // signature and identifier); the base has none.
  virtual void ReadFields(TemplateReader& reader);
  // Appends the fields ReadFields reads (big-endian).
  virtual void WriteFields(std::vector<std::uint8_t>& out) const;

 private:
  friend class TEventHandler;
  TEventHandler* owner_ = nullptr;
  TBehavior* nextBehavior_ = nullptr;
  IDType identifier_ = kNoIdentifier;
  bool enabled_ = true;
};

}  // namespace fw
