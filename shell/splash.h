// The splash dialog shown during start-up (and, waiting for a click or a
// key, as the About box), and the check of the "Tahoma" font that start-up
// warns about.
#pragma once

#include <cstdint>

#include "platform/windows/window_record.h"

inline constexpr std::int16_t kSplashDialogId = 4002;
inline constexpr std::int16_t kSplashVersionItem = 5;

// Shows dialog 4002. Without waiting answers the dialog (null when it cannot
// be made); with `wait` it stays until a mouse button or key is pressed, is
// disposed of and null is answered.
tb::DialogPtr ShowSplashDialog(bool wait);
void CloseSplashDialog(tb::DialogPtr dialog);
// Draws the version line centred in item 5.
void SplashTextDrawProc(tb::DialogPtr dialog, std::int16_t item);

// True when the font the program names "Tahoma" is installed in both its
// normal and its bold weight.
bool TahomaFontComplete();
// Start-up's check: message 153 of the message list when it is not.
void CheckTahomaFont();
