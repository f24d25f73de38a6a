// The program's clock in ticks (sixtieths of a second) and the Escape key, as
// the core services read them: the event layer's by default, replaceable by
// scripted sources in tests.
#pragma once

#include <cstdint>

using TickSource = std::uint32_t (*)();
using KeyDownSource = bool (*)();

// Ticks since the program started.
std::uint32_t CurrentTicks();
// What the last CurrentTicks answered (0 before the first), without reading
// the clock: for checks that run between the reads of a regular poll.
std::uint32_t LastTicksRead();
// True when the user holds Escape down while the program is in front.
bool EscapeKeyDown();

// Each answers the previous source; null restores the platform's (the event
// layer's tick count and Escape key).
TickSource SetTickSource(TickSource source);
KeyDownSource SetEscapeKeySource(KeyDownSource source);
