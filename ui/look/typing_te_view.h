// TMassage2SuperTEView: the text view of the program's dialog fields. It
// notes the time of every key and, at each idle step, tells its subclasses
// either that the user paused typing for at least the pause delay (once,
// with the ticks since the key) or nothing new (0).
#pragma once

#include <cstdint>

#include "platform/framework/control_text.h"

inline constexpr std::int32_t kDefaultTypingPause = 30;  // ticks

class TMassage2SuperTEView : public fw::TDialogTEView {
  ORB_FW_DECLARE_CLASS(TMassage2SuperTEView)
 public:
  TMassage2SuperTEView() = default;
  TMassage2SuperTEView(const TMassage2SuperTEView&) = delete;

  virtual void SetPauseDelay(std::int32_t ticks) { pauseDelay_ = ticks; }
  std::int32_t GetPauseDelay() const { return pauseDelay_; }
  // Called at each idle step: the ticks since the last key once the pause
  // has passed, else 0. The base does nothing.
  virtual void TypingPaused(std::int32_t elapsedTicks) { (void)elapsedTicks; }

  void RespondToKeyDown(const tb::EventRecord& event) override;
  bool DoIdle(fw::IdlePhase phase) override;

 private:
  std::uint32_t lastKeyTime_ = 0;
  bool keyPending_ = false;  // a key came and no pause was told yet
  std::int32_t pauseDelay_ = kDefaultTypingPause;
};
