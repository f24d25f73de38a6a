// THandlerBehavior (signature 'hdlr'): a table of entries, each reacting to
// one kind of event reaching its owner by performing an action on a target
// object or by handing the event on to that target. Entries of the start-up
// kind run once, through a THandlerInitMsgCmd posted when the behaviour is
// loaded.
//
// An entry (big-endian, as in the template stream):
//   u8 event kind 1..12, u8 action 1..16, u8 target kind 1..10, u8 any-key
//   flag, u32 key, u32 parameter, u32 view identifier, u32 window identifier,
//   u8 name length n, n bytes of name
// In memory an entry of odd size (21 + n) is followed by one fill byte.
//
// The stream after the behaviour's fields: u32 length of what follows the
// version, u16 version; version 1: `length` bytes of padded entries;
// versions 0 and 2: u16 count and the entries unpadded; a higher version is
// skipped whole (no entries). Written as version 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/behavior.h"
#include "platform/framework/command.h"

namespace fw {

inline constexpr IDType kHandlerSignature = MakeID("hdlr");

// Event kinds.
enum HandlerEventKind : std::uint8_t {
  kHandlerAppleEvent = 1,
  kHandlerCommandKey = 2,
  kHandlerEvent = 3,
  kHandlerIdle = 4,
  kHandlerStartUp = 5,
  kHandlerKeyDown = 6,
  kHandlerKeyUp = 7,
  kHandlerMenuCommand = 8,
  kHandlerMouseDown = 9,
  kHandlerCursor = 10,
  kHandlerPrepareMenus = 11,
  kHandlerChange = 12,
};
inline constexpr std::uint8_t kHandlerLastKind = 12;
inline constexpr std::uint8_t kHandlerLastAction = 16;
inline constexpr std::uint8_t kHandlerLastTargetKind = 10;
// The action that hands the event to the target.
inline constexpr std::uint8_t kHandlerYieldAction = 4;

// Flag bits besides the event-kind mask.
inline constexpr std::uint16_t kHandlerStartUpPending = 0x0010;
inline constexpr std::uint16_t kHandlerReleaseRequested = 0x8000;
inline constexpr std::uint16_t kHandlerKindMask = 0x0FFF;

inline constexpr std::size_t kHandlerEntryFixedSize = 21;

struct HandlerEntry {
  std::uint8_t eventKind = 0;
  std::uint8_t action = 0;
  std::uint8_t targetKind = 0;
  std::uint8_t anyKey = 0;
  std::uint32_t key = 0;
  std::int32_t parameter = 0;
  IDType viewIdentifier = kNoIdentifier;
  IDType windowIdentifier = kNoIdentifier;
  std::string name;  // at most 255 bytes

  // Appends the unpadded record.
  void AppendTo(std::vector<std::uint8_t>& out) const;
};

class THandlerBehavior;

// The state of one walk over the entries.
struct HandlerWalk {
  THandlerBehavior* behavior = nullptr;
  std::size_t offset = 0;
  // Set when the behaviour is freed during the walk: nothing of it may be
  // touched afterwards.
  bool stop = false;
};

class THandlerBehavior : public TBehavior {
  ORB_FW_DECLARE_CLASS(THandlerBehavior)
 public:
  THandlerBehavior() { IBehavior(kHandlerSignature); }
  THandlerBehavior(const THandlerBehavior& other);

  // Action 12: the class's own action; nothing here.
  virtual void HandlerAction(std::uint8_t eventKind, std::int32_t parameter, TEventHandler* target);
  virtual void IHandlerBehavior() { IBehavior(kHandlerSignature); }

  // ---- The entries ----------------------------------------------------------------------------
  // Adds an entry (and its kind to the mask).
  void AddEntry(const HandlerEntry& entry);
  std::vector<HandlerEntry> GetEntries() const;
  std::uint16_t GetFlags() const { return flags_; }
  std::uint32_t GetEntriesLength() const { return static_cast<std::uint32_t>(entries_.size()); }
  const std::vector<std::uint8_t>& GetEntryBytes() const { return entries_; }

  // ---- The walk
  // ---------------------------------------------------------------------------------- The next
  // target that an entry of `kind` matching `key` yields (action 4), performing every other
  // matching entry's action on the way; null at the end, or once the behaviour was freed.
  static TEventHandler* NextHandlerTarget(std::uint8_t kind, std::uint32_t key, HandlerWalk& walk);
  // The target of an entry, or null when it cannot be found.
  TEventHandler* FindHandlerTarget(const HandlerEntry& entry) const;
  void PerformHandlerAction(const HandlerEntry& entry, TEventHandler* target, std::uint8_t kind);
  // Runs the start-up entries once (THandlerInitMsgCmd).
  void RunStartUpEntries();

  // ---- The behaviour operations -------------------------------------------------------------
  bool DoAppleEvent(CommandNumber command, const tb::AppleEvent& event,
                    tb::AppleEvent& reply) override;
  void RespondToCommandKey(const tb::EventRecord& event) override;
  void RespondToEvent(EventNumber eventNumber, TEventHandler* source,
                      const tb::EventRecord* event) override;
  bool DoIdle(IdlePhase phase) override;
  bool ConsumesIdle() const override { return KindOn(kHandlerIdle); }
  void RespondToKeyDown(const tb::EventRecord& event) override;
  void RespondToKeyUp(const tb::EventRecord& event) override;
  void RunMenuCommand(CommandNumber command) override;
  bool DoMouseCommand(const VPoint& where, const tb::EventRecord& event) override;
  bool DoSetCursor(const VPoint& where) override;
  void PrepareMenus() override;
  void DoUpdate(std::int32_t change, TObject* changedObject, TObject* changedBy) override;

  // ---- The stream
  // ---------------------------------------------------------------------------------- A damaged
  // stream (a count or an entry running past `length`, bytes left over, a kind, action or target
  // kind out of its table) raises kTemplateBadFieldErr and leaves the behaviour as it was.
  void ReadFields(TemplateReader& reader) override;
  void WriteFields(std::vector<std::uint8_t>& out) const override;

  // While the start-up command is pending the release is only noted and
  // happens when the command runs; otherwise a running walk is stopped.
  void Free() override;
  // The start-up command is gone (it ran, or was dropped unrun).
  void StartUpCommandDone();

 private:
  bool KindOn(std::uint8_t kind) const { return (flags_ & (1u << (kind - 1))) != 0; }
  std::vector<std::uint8_t> entries_;
  std::uint16_t flags_ = 0;
  bool* stopCell_ = nullptr;
};

// Runs the start-up entries of a behaviour once, after it is loaded.
class THandlerInitMsgCmd : public TCommand {
  ORB_FW_DECLARE_CLASS(THandlerInitMsgCmd)
 public:
  THandlerInitMsgCmd() = default;
  explicit THandlerInitMsgCmd(THandlerBehavior* behavior);
  // A copy serves no behaviour.
  THandlerInitMsgCmd(const THandlerInitMsgCmd& other) : TCommand(other) {}
  ~THandlerInitMsgCmd() override;
  void PerformAction() override;
  THandlerBehavior* GetBehavior() const { return behavior_; }

 private:
  THandlerBehavior* behavior_ = nullptr;
};

// Registers the classes of this unit and the 'hdlr' signature.
void RegisterHandlerBehavior();

}  // namespace fw
