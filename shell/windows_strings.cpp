/*
 * Answers the Windows resource calls from constant tables built into the program; the module,
 * window and box-type arguments play no part. A lookup that finds nothing gives 0 or null. Message
 * boxes go to the error output, and the last one is kept in a single shared record that the next
 * box overwrites.
 */
#include "shell/windows_strings.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

struct Entry {
  std::uint32_t id;
  const char* text;
};

const Entry kStrings[] = {
    {2048, "Initialization Error"},
    {2049, "Windows version must be 3.0 or higher."},
    {2050, "CPU must be Intel 386 or higher."},
    {2051, "Windows must be in enhanced and protected mode."},
    {2052, "The display cannot be used. Orbidraft cannot be run."},
    {2053, "The resource file cannot be opened. Orbidraft cannot be run."},
    {2054, "Not enough free memory to run Orbidraft."},
    {2056, "Problem during initialization. Orbidraft cannot be run."},
    {2176, "Orbidraft"},
    {2177, "Orbidraft.HLP"},
};

constexpr w32::ACCEL kFrameAccelerators[] = {
    {w32::FVIRTKEY | w32::FALT, w32::VK_BACK, 512},
    {w32::FVIRTKEY | w32::FSHIFT, w32::VK_DELETE, 514},
    {w32::FVIRTKEY | w32::FCONTROL, w32::VK_INSERT, 515},
    {w32::FVIRTKEY | w32::FSHIFT, w32::VK_INSERT, 516},
};

ShownMessageBox gLastBox;

}  // namespace

int LoadStringA(w32::HINSTANCE, std::uint32_t id, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  for (const Entry& e : kStrings) {
    if (e.id != id) continue;
    // Keeps one byte for the terminator: with size 5, "Orbidraft" is copied as "Orbi" and the
    // answer is 4.
    const std::size_t n = std::min(std::strlen(e.text), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, e.text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  return 0;
}

w32::HACCEL LoadAcceleratorsA(w32::HINSTANCE, const char* name) {
  if (name == nullptr || std::strcmp(name, "ASIAcc") != 0) return nullptr;
  return w32::CreateAcceleratorTableA(kFrameAccelerators, std::size(kFrameAccelerators));
}

int MessageBoxA(w32::HWND, const char* text, const char* caption, std::uint32_t) {
  // A null pointer cannot start a std::string, so it becomes empty text here, and the fprintf
  // below gets valid strings.
  gLastBox.caption = caption ? caption : "";
  gLastBox.text = text ? text : "";
  std::fprintf(stderr, "%s: %s\n", gLastBox.caption.c_str(), gLastBox.text.c_str());
  return 1;
}

const ShownMessageBox& LastMessageBox() { return gLastBox; }
