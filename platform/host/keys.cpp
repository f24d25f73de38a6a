/*
 * Translates between virtual key codes and one-byte characters, laid out as on a US keyboard. A
 * 128-entry table built at compile time holds an unshifted and a shifted character for each key
 * code; CharForKey indexes it directly and KeyForChar searches it for a character. A character of
 * 0 stands for a key that has none.
 */
#include "platform/host/keys.h"

#include <array>

namespace host {
namespace {

struct KeyChars {
  std::uint8_t plain;
  std::uint8_t shifted;
};

// Entries not set here keep the 0 that t{} gives them. As kTable is constexpr, a key code of 128
// or more passed to set stops the build instead of writing past the array.
constexpr std::array<KeyChars, 128> MakeTable() {
  std::array<KeyChars, 128> t{};
  auto set = [&t](std::uint16_t k, char a, char b) {
    t[k] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
  };
  const char* letters = "abcdefghijklmnopqrstuvwxyz";
  const std::uint16_t letterKeys[26] = {
      kVK_A, kVK_B, kVK_C, kVK_D, kVK_E, kVK_F, kVK_G, kVK_H, kVK_I, kVK_J, kVK_K, kVK_L, kVK_M,
      kVK_N, kVK_O, kVK_P, kVK_Q, kVK_R, kVK_S, kVK_T, kVK_U, kVK_V, kVK_W, kVK_X, kVK_Y, kVK_Z};
  // In ASCII a capital lies 32 below its small letter: 'a' is 97, and 97 - 32 = 65 is 'A'.
  // letterKeys must stay in the same order as letters.
  for (int i = 0; i < 26; ++i) set(letterKeys[i], letters[i], static_cast<char>(letters[i] - 32));
  set(kVK_1, '1', '!');
  set(kVK_2, '2', '@');
  set(kVK_3, '3', '#');
  set(kVK_4, '4', '$');
  set(kVK_5, '5', '%');
  set(kVK_6, '6', '^');
  set(kVK_7, '7', '&');
  set(kVK_8, '8', '*');
  set(kVK_9, '9', '(');
  set(kVK_0, '0', ')');
  set(kVK_Minus, '-', '_');
  set(kVK_Equal, '=', '+');
  set(kVK_LeftBracket, '[', '{');
  set(kVK_RightBracket, ']', '}');
  set(kVK_Backslash, '\\', '|');
  set(kVK_Semicolon, ';', ':');
  set(kVK_Quote, '\'', '"');
  set(kVK_Comma, ',', '<');
  set(kVK_Period, '.', '>');
  set(kVK_Slash, '/', '?');
  set(kVK_Grave, '`', '~');
  set(kVK_Space, ' ', ' ');
  set(kVK_Return, kReturnChar, kReturnChar);
  set(kVK_Tab, kTabChar, kTabChar);
  set(kVK_Backspace, kBackspaceChar, kBackspaceChar);
  set(kVK_Escape, kEscapeChar, kEscapeChar);
  set(kVK_PadEnter, kEnterChar, kEnterChar);
  set(kVK_PadClear, kClearChar, kClearChar);
  set(kVK_PadDecimal, '.', '.');
  set(kVK_PadMultiply, '*', '*');
  set(kVK_PadPlus, '+', '+');
  set(kVK_PadDivide, '/', '/');
  set(kVK_PadMinus, '-', '-');
  set(kVK_PadEquals, '=', '=');
  const std::uint16_t pad[10] = {kVK_Pad0, kVK_Pad1, kVK_Pad2, kVK_Pad3, kVK_Pad4,
                                 kVK_Pad5, kVK_Pad6, kVK_Pad7, kVK_Pad8, kVK_Pad9};
  for (int i = 0; i < 10; ++i) set(pad[i], static_cast<char>('0' + i), static_cast<char>('0' + i));
  set(kVK_Home, kHomeChar, kHomeChar);
  set(kVK_End, kEndChar, kEndChar);
  set(kVK_Help, kHelpChar, kHelpChar);
  set(kVK_PageUp, kPageUpChar, kPageUpChar);
  set(kVK_PageDown, kPageDownChar, kPageDownChar);
  set(kVK_ForwardDelete, kDeleteChar, kDeleteChar);
  set(kVK_LeftArrow, kLeftArrowChar, kLeftArrowChar);
  set(kVK_RightArrow, kRightArrowChar, kRightArrowChar);
  set(kVK_UpArrow, kUpArrowChar, kUpArrowChar);
  set(kVK_DownArrow, kDownArrowChar, kDownArrowChar);
  const std::uint16_t fkeys[15] = {kVK_F1,  kVK_F2,  kVK_F3,  kVK_F4,  kVK_F5,
                                   kVK_F6,  kVK_F7,  kVK_F8,  kVK_F9,  kVK_F10,
                                   kVK_F11, kVK_F12, kVK_F13, kVK_F14, kVK_F15};
  // These keys share one character, so only the key code tells them apart, and KeyForChar finds
  // just the lowest of their codes.
  for (auto k : fkeys) set(k, kFunctionKeyChar, kFunctionKeyChar);
  return t;
}

constexpr std::array<KeyChars, 128> kTable = MakeTable();

}  // namespace

std::uint8_t CharForKey(std::uint16_t keyCode, bool shift) {
  // Codes past the table get the same 0 as keys without a character.
  if (keyCode >= kTable.size()) return 0;
  return shift ? kTable[keyCode].shifted : kTable[keyCode].plain;
}

// A null shift is allowed. When no key matches, *shift keeps its old value.
std::uint16_t KeyForChar(std::uint8_t ch, bool* shift) {
  // Unset entries hold 0, so a search for 0 would stop at the first key without a character.
  if (ch == 0) return kVK_None;
  // Main keyboard first: keypad keys give the same digits and signs.
  static constexpr std::uint16_t kFirstPadKey = kVK_PadDecimal;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::uint16_t k = 0; k < kTable.size(); ++k) {
      // Pass 0 skips the codes from kVK_PadDecimal to kVK_Pad9 and pass 1 looks at nothing else.
      // So '5' gives the main 5 key, and '*' gives the 8 key with shift although the keypad has it
      // unshifted.
      if ((k >= kFirstPadKey && k <= kVK_Pad9) != (pass == 1)) continue;
      // The plain character is tested first, so a key with the same character twice, such as
      // Space, reports no shift.
      if (kTable[k].plain == ch) {
        if (shift) *shift = false;
        return k;
      }
      if (kTable[k].shifted == ch) {
        if (shift) *shift = true;
        return k;
      }
    }
  }
  return kVK_None;
}

}  // namespace host
