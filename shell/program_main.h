// The program's entry and start-up: the single instance, the frame window at
// its stored placement, the toolbox layer, the application object, the run,
// and the clean-up when the application has quit.
#pragma once

#include <cstdint>
#include <string>

#include "core/app_globals.h"
#include "platform/events/events.h"
#include "platform/win32/win32_types.h"

// The version line the splash shows: "Version 2.0.2", at most 31 characters.
extern const char kVersionLine[];

// The whole program: answers the process's exit status (0 also after a
// hand-over to a running instance).
int WinMain(const std::string& commandLine);

// The steps of WinMain, for the tests that drive the program in process:
// the single instance, the platform and the frame (false when this process
// is to end, with the exit status in *status); and the clean-up after the
// run (the frame destroyed, its placement saved, the mutex released).
bool ProgramStart(const std::string& commandLine, int* status);
void ProgramEnd();
w32::HWND FrameWindow();
// Offers a key event to the frame's accelerator table "ASIAcc" as the
// message loop does before dispatching it: a key of the table becomes the
// frame's WM_COMMAND and answers true (the key goes no further).
bool TranslateFrameAccelerator(const tb::EventRecord& event);
// The option word handed to the platform layer, and the current directory
// at start. The client window is core/app_globals.h's ClientWindow().
std::uint32_t PortFlags();
const std::string& StartDirectory();

// The application object made and set up, the frame shown: all of
// ProgramMain before the run.
void ProgramSetUp();
// Called while the splash dialog is up, before it closes (tests look at it).
extern void (*gSplashShownHook)();

// Start-up after the frame exists: the application object, its menus and
// preferences, the run. Returns when the application has quit.
void ProgramMain();
