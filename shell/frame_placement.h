// The frame window's placement, kept in the profile file's "FRAME" section
// (left, top, right, bottom, Maximized) and the "MDI" section's "3D" key.
#pragma once

#include <string>

#include "platform/win32/win32_types.h"

inline constexpr const char* kProfileFileName = "Orbidraft.INI";

// The full path of a file beside the program. An absolute name ("/...", or a
// drive letter, ':' and '\\') is taken as it is; a name that begins with
// "." replaces the program's extension; any other name replaces the
// program's file name. When the folder part reaches index 243 or more, "?"
// stands in for the name. `programPath` is the executable's path.
std::string MakePathBesideProgram(const std::string& programPath, const std::string& name);
// The profile file's path: the help file's path with "INI" for its last
// three characters. The profile calls keep it in the configuration folder.
std::string ProfilePathFromHelpPath(const std::string& helpPath);

// Where the frame is created: at the stored rectangle when it lies within
// the default one, otherwise at the system's default place.
struct FramePlacement {
  bool useDefault = true;
  int x = 0, y = 0, width = 0, height = 0;
};
FramePlacement ChooseFramePlacement(const w32::RECT& stored, const w32::RECT& defaultRect);

// The default rectangle: the desktop's client area at full-screen size.
w32::RECT DefaultFrameRect();
// The same for the host's window on its desktop (the display), where the
// stored placement lives: the display's usable area.
w32::RECT HostDesktopRect();
// The frame's place on the host's desktop (its window's place and size).
w32::RECT HostFrameRect();
// Gives the host's window the placement, unless it is the default one.
void ApplyFramePlacement(const FramePlacement& placement);
// Reads the stored rectangle (the default's values where keys are missing).
w32::RECT ReadStoredFrameRect(const w32::RECT& defaultRect, const char* profile);
// Writes the placement of the frame: Maximized, then the rectangle.
void SaveFramePlacement(w32::HWND frame, const char* profile);
// True when the profile asks for a maximised frame.
bool StoredFrameMaximized(const char* profile);
