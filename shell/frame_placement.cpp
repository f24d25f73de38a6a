/*
 * Turns the rectangle stored in a profile file into a window placement and writes the current one
 * back. On the way in, a default rectangle fills the missing keys and then serves as the limit the
 * stored one must fit in; the result goes to the host's window. These steps share no state, so the
 * caller carries the profile path and the rectangles between them. The path helpers work on text
 * alone and don't look at the disk.
 */
#include "shell/frame_placement.h"

#include <string>

#include "platform/host/host.h"
#include "platform/win32/profile.h"
#include "platform/win32/system_info.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"

namespace {

void WriteProfileInt(const char* section, const char* key, int value, const char* profile) {
  w32::WritePrivateProfileStringA(section, key, std::to_string(value).c_str(), profile);
}

}  // namespace

std::string MakePathBesideProgram(const std::string& programPath, const std::string& name) {
  const bool windowsAbsolute = name.size() >= 3 && name[1] == ':' && name[2] == '\\';
  if (!name.empty() && name[0] != '.' && (windowsAbsolute || name[0] == '/')) return name;
  std::string path = programPath.substr(0, 256);
  std::string rest = name;
  std::size_t cut = std::string::npos;
  if (!rest.empty() && rest[0] == '.') {
    // ".INI": the name takes the place of the program's extension.
    const std::size_t dot = path.find_last_of("./\\:");
    // The search stops at separators too, so a dot in a folder name isn't taken for an extension.
    // "C:\App\Prog.exe" with ".INI" gives "C:\App\Prog.INI", while "/opt/app.d/prog" has no
    // extension to replace and gives "/opt/app.d/.INI".
    if (dot != std::string::npos && path[dot] == '.') {
      cut = dot;
      rest = rest.substr(1);
      path.resize(cut + 1);
    }
  }
  if (cut == std::string::npos) {
    cut = path.find_last_of("/\\:");
    // Without a separator the folder part is empty and the bare name is returned.
    path.resize(cut == std::string::npos ? 0 : cut + 1);
  }
  if (cut != std::string::npos && cut >= 243) return path + "?";
  return path + rest;
}

std::string ProfilePathFromHelpPath(const std::string& helpPath) {
  if (helpPath.size() < 3) return helpPath;
  return helpPath.substr(0, helpPath.size() - 3) + "INI";
}

FramePlacement ChooseFramePlacement(const w32::RECT& s, const w32::RECT& d) {
  FramePlacement p;
  // Edges may touch. Within 0, 0, 1920, 1080 a stored 100, 100, 900, 700 gives 800 by 600 at 100,
  // 100; a right edge of 2000, or an empty rectangle, leaves useDefault set.
  if (s.left >= d.left && s.top >= d.top && s.right <= d.right && s.bottom <= d.bottom &&
      s.right > s.left && s.bottom > s.top) {
    p.useDefault = false;
    p.x = s.left;
    p.y = s.top;
    p.width = s.right - s.left;
    p.height = s.bottom - s.top;
  }
  return p;
}

w32::RECT DefaultFrameRect() {
  w32::RECT desk{};
  w32::GetDesktopClientArea(&desk);
  w32::RECT r{};
  r.left = desk.left;
  r.top = desk.top;
  r.right = r.left + w32::GetSystemMetrics(w32::SM_CXFULLSCREEN);
  // SM_CYFULLSCREEN leaves out the caption, so its height is added.
  r.bottom = r.top + w32::GetSystemMetrics(w32::SM_CYCAPTION) +
             w32::GetSystemMetrics(w32::SM_CYFULLSCREEN);
  return r;
}

w32::RECT ReadStoredFrameRect(const w32::RECT& d, const char* profile) {
  w32::RECT r{};
  // The profile call returns an unsigned value; the cast restores negative coordinates such as -8.
  r.left = static_cast<int>(w32::GetPrivateProfileIntA("FRAME", "left", d.left, profile));
  r.top = static_cast<int>(w32::GetPrivateProfileIntA("FRAME", "top", d.top, profile));
  r.right = static_cast<int>(w32::GetPrivateProfileIntA("FRAME", "right", d.right, profile));
  r.bottom = static_cast<int>(w32::GetPrivateProfileIntA("FRAME", "bottom", d.bottom, profile));
  return r;
}

w32::RECT HostDesktopRect() {
  if (!host::HasCurrent()) return DefaultFrameRect();
  int width = 0, height = 0;
  host::Current().DesktopSize(width, height);
  return w32::RECT{0, 0, width, height};
}

// Needs a current host: there is no fallback here as in HostDesktopRect, so SaveFramePlacement
// checks HasCurrent before calling.
w32::RECT HostFrameRect() {
  int x = 0, y = 0, width = 0, height = 0;
  host::Current().WindowPlace(x, y, width, height);
  return w32::RECT{x, y, x + width, y + height};
}

void ApplyFramePlacement(const FramePlacement& p) {
  if (!p.useDefault && host::HasCurrent()) host::Current().PlaceWindow(p.x, p.y, p.width, p.height);
}

void SaveFramePlacement(w32::HWND frame, const char* profile) {
  w32::RECT r{};
  // A null frame or a failed query leaves the stored values as they were.
  if (!frame || !w32::GetWindowRect(frame, &r)) return;
  // The frame's window is the host's: its place on the display is kept.
  if (host::HasCurrent()) r = HostFrameRect();
  WriteProfileInt("FRAME", "Maximized", w32::IsZoomed(frame) ? 1 : 0, profile);
  WriteProfileInt("FRAME", "left", r.left, profile);
  WriteProfileInt("FRAME", "top", r.top, profile);
  WriteProfileInt("FRAME", "right", r.right, profile);
  WriteProfileInt("FRAME", "bottom", r.bottom, profile);
}

bool StoredFrameMaximized(const char* profile) {
  return w32::GetPrivateProfileIntA("FRAME", "Maximized", 0, profile) != 0;
}
