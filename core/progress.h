// Progress and status display. A progress run has two levels: outer steps
// (for operations made of several passes) and, within the current step, work
// units (bytes, elements, scan lines ...). The strip opens only when a run
// lasts longer than 30 ticks (or has outer steps), and the bar is redrawn only
// when it has grown visibly, so that reporting costs almost nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"

// The run messages' numbers in string list 230.
inline constexpr std::int16_t kProgressReadingMessage = 3;
inline constexpr std::int16_t kProgressWritingMessage = 4;

// No strip, no memory view, inactive.
void ProgressInit();
// While disabled every progress operation does nothing. Answers the previous
// flag.
bool ProgressSetEnabled(bool enabled);
bool ProgressIsActive();
// Starts a run of `total` units (0 counts as 1) with message item
// `messageNumber` (0: none) and `outerSteps` steps; inside an active run it
// is the next step of that run.
void ProgressBegin(std::int32_t total, std::int16_t messageNumber, std::int32_t outerSteps);
void ProgressAdvance(std::int32_t units);
// Counts outer steps as done.
void ProgressSubtract(std::int32_t steps);
// Fills the bar and opens the strip at once.
void ProgressRestart();
// Shows "Canceling..." with the bar full.
void ProgressShowCanceling();
// Ends the run at its last step, or at once when forced.
void ProgressEnd(bool force);

// The status message field of the hint palette. False without a host.
bool StatusShowMessage(const tb::Str255& text);
void StatusClearMessage(bool force);
// The message set while the hint view is being redrawn: the field is set
// without a redraw and `update` (when not empty) is taken out of the pending
// update.
void StatusSetFieldIfChanged(const tb::Str255& text, const tb::Rect& update);
void StatusShowFreeMemory();
// The text now shown in the status field.
std::string StatusCurrentText();
