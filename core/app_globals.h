// The program-wide globals that start-up sets and every layer above the core
// reads: the default text font, the shared offscreen image, the front and
// scratch documents, and the frame's client window. The shell owns their
// life (it sets them during start-up and clears them at the end); the tools
// and views only read them, so they live here, below both.
#pragma once

#include <cstdint>

#include "core/offscreen.h"
#include "platform/win32/win32_types.h"

namespace fw {
class TDocument;
}

// The font the units draw their texts in: 1 until ToolboxStartupSetup.
extern std::int16_t gDefaultTextFont;
// The shared offscreen image: 260 by 260 pixels at 32 bits, for the whole run
// (made during start-up; the picture helpers draw every picture through it).
extern OffscreenRecord gSharedOffscreen;
// The front drawing document (set by the drawing views) and the document
// that holds clipped elements; null until those subsystems exist.
extern fw::TDocument* gFrontDocument;
extern fw::TDocument* gScratchDocument;
// The document the user works in: the front drawing, else (before a drawing
// window has been active) the first of the application's list. That list
// holds the documents in the order they were opened, the last first, not in
// the order their windows came to the front, so its first document is
// another drawing than the front one as soon as two are open. Null without
// documents.
fw::TDocument* FrontDocument();
// The frame's client window (the MDI client in MDI mode); null before the
// frame exists and after it is destroyed.
extern w32::HWND gClientWindow;
inline w32::HWND ClientWindow() { return gClientWindow; }

// Refreshes the shown strips of the tool bar and the palette's enabling as
// the application prepares its menus; the drawing views install it.
extern void (*gToolStripsRefreshProc)();
