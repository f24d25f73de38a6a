// One table from SDL's scancodes (physical keys) to the toolbox's virtual key
// codes.
#include <SDL2/SDL_scancode.h>

#include "platform/host/keys.h"
#include "platform/host/sdl/sdl_host.h"

namespace host {

// Looks up the position of a key, not the letter on its cap: on a German layout the key that types
// z sits at SDL_SCANCODE_Y and gives kVK_Y, and Translate takes the letter from SDL's key symbol
// instead. Both GUI keys give kVK_Command, while Control, Shift and Option keep separate left and
// right codes. Insert gives kVK_Help and Num Lock gives kVK_PadClear, the keys at those places on
// an Apple keyboard.
std::uint16_t KeyCodeForScancode(int scancode) {
  // Pairs may stand in any order, but a scancode should appear once, since the first match wins.
  // Several scancodes may share one key code, so a key code does not lead back to a single
  // scancode; that is why IsKeyDown tries every scancode.
  struct Pair {
    // An int, so that it compares directly with the argument, which IsKeyDown passes as a plain
    // loop index.
    int sc;
    std::uint16_t vk;
  };
  // clang-format off
  static constexpr Pair kPairs[] = {
    {SDL_SCANCODE_A, kVK_A}, {SDL_SCANCODE_B, kVK_B}, {SDL_SCANCODE_C, kVK_C},
    {SDL_SCANCODE_D, kVK_D}, {SDL_SCANCODE_E, kVK_E}, {SDL_SCANCODE_F, kVK_F},
    {SDL_SCANCODE_G, kVK_G}, {SDL_SCANCODE_H, kVK_H}, {SDL_SCANCODE_I, kVK_I},
    {SDL_SCANCODE_J, kVK_J}, {SDL_SCANCODE_K, kVK_K}, {SDL_SCANCODE_L, kVK_L},
    {SDL_SCANCODE_M, kVK_M}, {SDL_SCANCODE_N, kVK_N}, {SDL_SCANCODE_O, kVK_O},
    {SDL_SCANCODE_P, kVK_P}, {SDL_SCANCODE_Q, kVK_Q}, {SDL_SCANCODE_R, kVK_R},
    {SDL_SCANCODE_S, kVK_S}, {SDL_SCANCODE_T, kVK_T}, {SDL_SCANCODE_U, kVK_U},
    {SDL_SCANCODE_V, kVK_V}, {SDL_SCANCODE_W, kVK_W}, {SDL_SCANCODE_X, kVK_X},
    {SDL_SCANCODE_Y, kVK_Y}, {SDL_SCANCODE_Z, kVK_Z},
    {SDL_SCANCODE_1, kVK_1}, {SDL_SCANCODE_2, kVK_2}, {SDL_SCANCODE_3, kVK_3},
    {SDL_SCANCODE_4, kVK_4}, {SDL_SCANCODE_5, kVK_5}, {SDL_SCANCODE_6, kVK_6},
    {SDL_SCANCODE_7, kVK_7}, {SDL_SCANCODE_8, kVK_8}, {SDL_SCANCODE_9, kVK_9},
    {SDL_SCANCODE_0, kVK_0},
    {SDL_SCANCODE_RETURN, kVK_Return}, {SDL_SCANCODE_ESCAPE, kVK_Escape},
    {SDL_SCANCODE_BACKSPACE, kVK_Backspace}, {SDL_SCANCODE_TAB, kVK_Tab},
    {SDL_SCANCODE_SPACE, kVK_Space}, {SDL_SCANCODE_MINUS, kVK_Minus},
    {SDL_SCANCODE_EQUALS, kVK_Equal}, {SDL_SCANCODE_LEFTBRACKET, kVK_LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, kVK_RightBracket}, {SDL_SCANCODE_BACKSLASH, kVK_Backslash},
    {SDL_SCANCODE_SEMICOLON, kVK_Semicolon}, {SDL_SCANCODE_APOSTROPHE, kVK_Quote},
    {SDL_SCANCODE_GRAVE, kVK_Grave}, {SDL_SCANCODE_COMMA, kVK_Comma},
    {SDL_SCANCODE_PERIOD, kVK_Period}, {SDL_SCANCODE_SLASH, kVK_Slash},
    {SDL_SCANCODE_CAPSLOCK, kVK_CapsLock},
    {SDL_SCANCODE_F1, kVK_F1}, {SDL_SCANCODE_F2, kVK_F2}, {SDL_SCANCODE_F3, kVK_F3},
    {SDL_SCANCODE_F4, kVK_F4}, {SDL_SCANCODE_F5, kVK_F5}, {SDL_SCANCODE_F6, kVK_F6},
    {SDL_SCANCODE_F7, kVK_F7}, {SDL_SCANCODE_F8, kVK_F8}, {SDL_SCANCODE_F9, kVK_F9},
    {SDL_SCANCODE_F10, kVK_F10}, {SDL_SCANCODE_F11, kVK_F11}, {SDL_SCANCODE_F12, kVK_F12},
    {SDL_SCANCODE_F13, kVK_F13}, {SDL_SCANCODE_F14, kVK_F14}, {SDL_SCANCODE_F15, kVK_F15},
    {SDL_SCANCODE_INSERT, kVK_Help}, {SDL_SCANCODE_HOME, kVK_Home},
    {SDL_SCANCODE_PAGEUP, kVK_PageUp}, {SDL_SCANCODE_DELETE, kVK_ForwardDelete},
    {SDL_SCANCODE_END, kVK_End}, {SDL_SCANCODE_PAGEDOWN, kVK_PageDown},
    {SDL_SCANCODE_RIGHT, kVK_RightArrow}, {SDL_SCANCODE_LEFT, kVK_LeftArrow},
    {SDL_SCANCODE_DOWN, kVK_DownArrow}, {SDL_SCANCODE_UP, kVK_UpArrow},
    {SDL_SCANCODE_NUMLOCKCLEAR, kVK_PadClear}, {SDL_SCANCODE_KP_DIVIDE, kVK_PadDivide},
    {SDL_SCANCODE_KP_MULTIPLY, kVK_PadMultiply}, {SDL_SCANCODE_KP_MINUS, kVK_PadMinus},
    {SDL_SCANCODE_KP_PLUS, kVK_PadPlus}, {SDL_SCANCODE_KP_ENTER, kVK_PadEnter},
    {SDL_SCANCODE_KP_1, kVK_Pad1}, {SDL_SCANCODE_KP_2, kVK_Pad2}, {SDL_SCANCODE_KP_3, kVK_Pad3},
    {SDL_SCANCODE_KP_4, kVK_Pad4}, {SDL_SCANCODE_KP_5, kVK_Pad5}, {SDL_SCANCODE_KP_6, kVK_Pad6},
    {SDL_SCANCODE_KP_7, kVK_Pad7}, {SDL_SCANCODE_KP_8, kVK_Pad8}, {SDL_SCANCODE_KP_9, kVK_Pad9},
    {SDL_SCANCODE_KP_0, kVK_Pad0}, {SDL_SCANCODE_KP_PERIOD, kVK_PadDecimal},
    {SDL_SCANCODE_KP_EQUALS, kVK_PadEquals},
    {SDL_SCANCODE_LCTRL, kVK_Control}, {SDL_SCANCODE_LSHIFT, kVK_Shift},
    {SDL_SCANCODE_LALT, kVK_Option}, {SDL_SCANCODE_LGUI, kVK_Command},
    {SDL_SCANCODE_RCTRL, kVK_RightControl}, {SDL_SCANCODE_RSHIFT, kVK_RightShift},
    {SDL_SCANCODE_RALT, kVK_RightOption}, {SDL_SCANCODE_RGUI, kVK_Command},
  };
  // clang-format on
  for (const auto& p : kPairs) {
    if (p.sc == scancode) return p.vk;
  }
  // Reached for SDL_SCANCODE_UNKNOWN and for keys that have no pair, such as Print Screen.
  // Translate drops key events that get this value.
  return kVK_None;
}

}  // namespace host
