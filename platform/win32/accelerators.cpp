/*
 * Turns key events into WM_COMMAND messages by way of a heap-allocated table of entries. A key's
 * code is first mapped to a virtual key, then compared with the entries in order together with its
 * modifiers. The table owns a copy of the caller's entries and lives until it is destroyed.
 */
#include "platform/win32/accelerators.h"

#include "platform/host/keys.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"

namespace w32 {

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return nullptr;
  auto* table = new AcceleratorTable;
  table->entries.assign(entries, entries + count);
  return table;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  if (!table) return FALSE;
  delete table;
  return TRUE;
}

int CopyAcceleratorTableA(HACCEL table, ACCEL* out, int count) {
  if (!table) return 0;
  const int n = static_cast<int>(table->entries.size());
  if (!out) return n;
  const int copied = count < n ? count : n;
  for (int i = 0; i < copied; ++i) out[i] = table->entries[static_cast<std::size_t>(i)];
  return copied;
}

WORD VirtualKeyOfKeyCode(std::uint16_t keyCode) {
  switch (keyCode) {
    case host::kVK_Backspace:
      return VK_BACK;
    case host::kVK_ForwardDelete:
      return VK_DELETE;
    case host::kVK_Help:  // the Insert key of a PC keyboard
      return VK_INSERT;
    default:
      return 0;
  }
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, const tb::EventRecord& event) {
  if (!hwnd || !table) return 0;
  if (event.what != tb::keyDown && event.what != tb::autoKey) return 0;
  // The key code sits in bits 8 to 15 of the message.
  const WORD vkey = VirtualKeyOfKeyCode(static_cast<std::uint16_t>((event.message >> 8) & 0xFF));
  if (vkey == 0) return 0;
  BYTE state = 0;
  if (event.modifiers & tb::shiftKey) state |= FSHIFT;
  if (event.modifiers & tb::controlKey) state |= FCONTROL;
  if (event.modifiers & tb::optionKey) state |= FALT;
  for (const ACCEL& a : table->entries) {
    if (!(a.fVirt & FVIRTKEY) || a.key != vkey) continue;
    // Shift+Delete gives state 0x04: an entry with fVirt 0x05 matches, one with 0x01 does not.
    if ((a.fVirt & (FSHIFT | FCONTROL | FALT)) != state) continue;
    // The first match wins. Command 100 is sent as 0x10064.
    SendMessageA(hwnd, WM_COMMAND, static_cast<WPARAM>(a.cmd) | (WPARAM{1} << 16), 0);
    return 1;
  }
  return 0;
}

}  // namespace w32
