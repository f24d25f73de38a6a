// TEventHandler: an object in the target chain. Events, keys, menu commands,
// menu preparation and idle time go first to the handler's behaviours, then
// to the handler's own response, which by default passes them on to the next
// handler (view → window → document → application).
#pragma once

#include <cstdint>

#include "platform/events/apple_events.h"
#include "platform/events/events.h"
#include "platform/framework/object.h"

namespace fw {

class TBehavior;

using CommandNumber = std::int32_t;
using EventNumber = std::int32_t;
using IDType = std::uint32_t;  // a four-character identifier

inline constexpr CommandNumber cNoCommand = 0;
inline constexpr IDType kNoIdentifier = 0x20202020;  // '    '

// Idle phases: the start of idling, idling, the end of idling.
enum class IdlePhase : std::int16_t { kIdleBegin = 0, kIdleContinue = 1, kIdleEnd = 2 };

// An idle frequency that means "never idle".
inline constexpr std::int32_t kMaxIdleTime = 0x7FFFFFFF;

class TEventHandler : public TObject {
  ORB_FW_DECLARE_CLASS(TEventHandler)
 public:
  TEventHandler() = default;
  // A copy has no behaviours and is nobody's target.
  TEventHandler(const TEventHandler& other);
  ~TEventHandler() override;

  void IEventHandler(TEventHandler* nextHandler) { next_ = nextHandler; }
  TEventHandler* GetNextHandler() const { return next_; }
  void SetNextHandler(TEventHandler* handler) { next_ = handler; }

  // ---- Idle -----------------------------------------------------------------
  std::int32_t GetIdleFreq() const { return idleFreq_; }
  void SetIdleFreq(std::int32_t ticks) { idleFreq_ = ticks; }
  std::uint32_t GetLastIdle() const { return lastIdle_; }
  void SetLastIdle(std::uint32_t ticks) { lastIdle_ = ticks; }
  // The handler's own idle work; answers true when the handler freed itself.
  virtual bool DoIdle(IdlePhase phase);
  // Behaviours first, then DoIdle. True when the handler was freed.
  bool HandleIdle(IdlePhase phase);

  // ---- Behaviours -----------------------------------------------------------
  // Appends a behaviour to the handler's chain; the handler owns it.
  void AddBehavior(TBehavior* behavior);
  // Takes the behaviour out of the chain without freeing it.
  void RemoveBehavior(TBehavior* behavior);
  TBehavior* GetBehaviorWithIdentifier(IDType identifier) const;
  // Removes and frees the behaviour with the identifier; false when none.
  bool RemoveBehaviorWithIdentifier(IDType identifier);
  TBehavior* GetFirstBehavior() const { return behaviors_; }
  TBehavior* GetFirstEnabledBehavior() const;

  // ---- Dispatch: behaviours first, then the handler's response ---------------
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, const tb::EventRecord* event);
  void HandleKeyDown(const tb::EventRecord& event);
  void HandleKeyUp(const tb::EventRecord& event);
  void HandleCommandKey(const tb::EventRecord& event);
  void HandleMenuCommand(CommandNumber command);
  void HandleSetupMenus();
  // An inter-program event: the behaviours only (the handler itself has no
  // response); true when one handled it.
  bool HandleAppleEvent(CommandNumber command, const tb::AppleEvent& event, tb::AppleEvent& reply);
  // Change notices go through the behaviours first, then DoUpdate.
  void ReceiveUpdate(std::int32_t change, TObject* changedObject, TObject* changedBy) override;

  // ---- Responses (overridden by the program) ---------------------------------
  // Each passes what it does not handle to the next handler.
  virtual void RespondToEvent(EventNumber eventNumber, TEventHandler* source,
                              const tb::EventRecord* event);
  virtual void RespondToKeyDown(const tb::EventRecord& event);
  virtual void RespondToKeyUp(const tb::EventRecord& event);
  virtual void RespondToCommandKey(const tb::EventRecord& event);
  virtual void RunMenuCommand(CommandNumber command);
  // Enables (through the menu command state) what this handler can do; the
  // base prepares the rest of the chain first, so that handlers nearer the
  // target have the last word.
  virtual void PrepareMenus();
  // A chance to take a key event before it is split into a key-down or a
  // command-key dispatch; true when taken.
  virtual bool RouteKeyEvent(const tb::EventRecord& event);
  // Called for every typed key before its dispatch; true to swallow it.
  virtual bool TypedKeyHook(const tb::EventRecord& event);

  // ---- The target chain -------------------------------------------------------
  // Whether the handler may become the target.
  virtual bool IsTargetable() const { return true; }
  // Before the handler gives up the target role: 0 to allow it, else a
  // failure code (the role stays and the code is reported by the caller).
  virtual std::int16_t ValidateBeforeLeaving();
  // Notices: the handler has become, or stopped being, the current target.
  virtual void BecameTarget() {}
  virtual void ResignedTarget() {}
  // Makes this handler the current target; false when the current one
  // refused to leave or this one is not targetable.
  bool TakeTargetRole();
  bool IsCurrentTarget() const;

 private:
  friend class TBehavior;
  TEventHandler* next_ = nullptr;
  TBehavior* behaviors_ = nullptr;
  std::int32_t idleFreq_ = kMaxIdleTime;
  std::uint32_t lastIdle_ = 0;
};

// The current target: the start of the chain for keys and menu commands.
TEventHandler* GetCurrentTarget();
// Makes `handler` the current target: the old one is asked (ValidateBeforeLeaving)
// and told (ResignedTarget), the new one told (BecameTarget). Answers false
// and changes nothing when the old one refuses or the new one is not
// targetable.
bool SetCurrentTarget(TEventHandler* handler);

// The four-character code of a text like "eras".
constexpr IDType MakeID(const char (&code)[5]) {
  return (IDType(std::uint8_t(code[0])) << 24) | (IDType(std::uint8_t(code[1])) << 16) |
         (IDType(std::uint8_t(code[2])) << 8) | IDType(std::uint8_t(code[3]));
}

}  // namespace fw
