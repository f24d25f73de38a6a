// Keyboard equivalents for dialogs, wired from templates:
// - TCmdKeyBehavior (signature 'ckey') gives its owner control a key: the
//   command key, and the plain key unless it is command-only, flashes the
//   control and sends the control's event;
// - TBroadcastCmdKey (made by class name) offers every key stroke to the
//   behaviours of all subviews of its owner, depth first.
#pragma once

#include "platform/framework/behavior.h"

namespace fw {

class TControl;
class TView;

inline constexpr IDType kCmdKeySignature = MakeID("ckey");

// How long an activated control stays highlighted.
inline constexpr std::uint32_t kCmdKeyFlashTicks = 8;

class TCmdKeyBehavior : public TBehavior {
  ORB_FW_DECLARE_CLASS(TCmdKeyBehavior)
 public:
  TCmdKeyBehavior() = default;

  virtual void ICmdKeyBehavior(IDType identifier, char key);
  // The lower key.
  virtual char GetKey() const { return static_cast<char>(lowerKey_); }
  // A capital letter A..Z gives lower = k + 32 and upper = k; anything else
  // lower = k and upper = k - 32 (a digit's upper key is a code no key makes).
  virtual void SetKey(char key);
  virtual bool GetCommandOnly() const { return commandOnly_; }
  virtual void SetCommandOnly(bool commandOnly) { commandOnly_ = commandOnly; }
  // Flashes the target control and sends it its event, unless it is dimmed
  // or there is none.
  virtual void Activate();

  std::uint8_t GetUpperKey() const { return upperKey_; }
  TView* GetTargetControl() const { return target_; }

  void OwnerChanged(TEventHandler* owner) override;
  void RespondToCommandKey(const tb::EventRecord& event) override;
  void RespondToKeyDown(const tb::EventRecord& event) override;
  // The key (one character, the lower key) and the command-only flag.
  void ReadFields(TemplateReader& reader) override;
  void WriteFields(std::vector<std::uint8_t>& out) const override;

 private:
  bool Matches(const tb::EventRecord& event) const;
  std::uint8_t lowerKey_ = 0;
  std::uint8_t upperKey_ = 0;
  bool commandOnly_ = false;
  TView* target_ = nullptr;
};

class TBroadcastCmdKey : public TBehavior {
  ORB_FW_DECLARE_CLASS(TBroadcastCmdKey)
 public:
  TBroadcastCmdKey() = default;
  virtual void IBroadcastCmdKey(IDType identifier) { IBehavior(identifier); }
  void RespondToCommandKey(const tb::EventRecord& event) override;
  void RespondToKeyDown(const tb::EventRecord& event) override;

 private:
  void Broadcast(const tb::EventRecord& event, bool commandKey);
};

// Offers a key to the behaviours of `view` (not to the view itself) and then
// to those of each subview, depth first. A disabled view, and one without an
// enabled behaviour, is passed over (its subviews are still offered the key).
void BroadcastKeyToSubviews(TView* view, const tb::EventRecord& event, bool commandKey);

// Registers the classes of this unit and the 'ckey' signature.
void RegisterCmdKeyBehaviors();

}  // namespace fw
