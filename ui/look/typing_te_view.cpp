/*
 * Each key press overwrites one time stamp that the idle steps measure from, so a burst of typing
 * counts from its last key.
 */
#include "ui/look/typing_te_view.h"

#include "platform/events/events.h"

ORB_FW_DEFINE_CLASS(TMassage2SuperTEView, TDialogTEView)

void TMassage2SuperTEView::RespondToKeyDown(const tb::EventRecord& event) {
  fw::TDialogTEView::RespondToKeyDown(event);
  lastKeyTime_ = tb::TickCount();
  keyPending_ = true;
}

bool TMassage2SuperTEView::DoIdle(fw::IdlePhase phase) {
  const bool result = fw::TDialogTEView::DoIdle(phase);
  const std::uint32_t now = tb::TickCount();
  // Unsigned subtraction survives tick wraparound: 5 - 0xFFFFFFFB gives 10. A delay of zero or
  // less reports no pause.
  if (keyPending_ && pauseDelay_ > 0 &&
      now - lastKeyTime_ >= static_cast<std::uint32_t>(pauseDelay_)) {
    const auto elapsed = static_cast<std::int32_t>(now - lastKeyTime_);
    keyPending_ = false;
    TypingPaused(elapsed);
  } else {
    TypingPaused(0);
  }
  return result;
}
