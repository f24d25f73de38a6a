// Accelerator tables: keys that become WM_COMMAND messages of a window
// before they reach the program as key events. A table is a list of entries
// (virtual key, the shift, control and alt states it needs, the command);
// a key matches an entry when its virtual key is the entry's and the three
// modifier states are exactly the entry's. Only virtual-key entries exist
// here (FVIRTKEY set); a character entry never matches.
#pragma once

#include <vector>

#include "platform/events/events.h"
#include "platform/win32/win32_types.h"

namespace w32 {

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_DELETE = 0x2E;

struct AcceleratorTable {
  std::vector<ACCEL> entries;
};
using HACCEL = AcceleratorTable*;

// A table holding a copy of the entries; null for no entries.
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies up to `count` entries into `out`; with a null `out`, answers the
// number of entries.
int CopyAcceleratorTableA(HACCEL table, ACCEL* out, int count);

// The Windows virtual key of a toolbox key event's key code (0 for a key
// with none of its own here).
WORD VirtualKeyOfKeyCode(std::uint16_t keyCode);

// Looks a key-down (or auto-key) event up in the table; on a match sends
// WM_COMMAND with the entry's command in the low word and 1 in the high word
// (the accelerator's mark) to `hwnd`, and answers 1. Answers 0, sending
// nothing, for other events, a key the table does not hold, a null table or
// a null window.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, const tb::EventRecord& event);

}  // namespace w32
