/*
 * Pins down the table between key codes, characters and the shift state that the hosts and the
 * program share. The numeric codes are fixed values, and KeyForChar and CharForKey must undo each
 * other over printable ASCII.
 */
#include "platform/host/keys.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// Keys are not told apart by character alone: F1 and F15 both give 16, and the modifier keys give
// 0.
TEST(Keys, SpecialKeysGiveTheirControlCharacters) {
  struct Case {
    std::uint16_t key;
    std::uint8_t ch;
  };
  const Case cases[] = {
      {kVK_PadEnter, 3},
      {kVK_Backspace, 8},
      {kVK_Tab, 9},
      {kVK_Return, 13},
      {kVK_Escape, 27},
      {kVK_Space, 32},
      {kVK_ForwardDelete, 127},
      {kVK_LeftArrow, 28},
      {kVK_RightArrow, 29},
      {kVK_UpArrow, 30},
      {kVK_DownArrow, 31},
      {kVK_Home, 1},
      {kVK_End, 4},
      {kVK_PageUp, 11},
      {kVK_PageDown, 12},
      {kVK_F1, 16},
      {kVK_F15, 16},
      {kVK_Shift, 0},
      {kVK_Control, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CharForKey(c.key, false), c.ch) << c.key;
}

TEST(Keys, KeyCodesTheProgramTestsAreTheToolboxCodes) {
  struct Case {
    std::uint16_t key;
    int code;
  };
  // The function key codes are not in sequence (F4 is 118, F5 is 96, F8 is 100), so they cannot be
  // tested as a range.
  const Case cases[] = {{kVK_D, 2},     {kVK_X, 7},      {kVK_C, 8},           {kVK_T, 17},
                        {kVK_I, 34},    {kVK_P, 35},     {kVK_Return, 36},     {kVK_N, 45},
                        {kVK_Tab, 48},  {kVK_Space, 49}, {kVK_LeftArrow, 123}, {kVK_UpArrow, 126},
                        {kVK_F1, 122},  {kVK_F2, 120},   {kVK_F3, 99},         {kVK_F4, 118},
                        {kVK_F5, 96},   {kVK_F6, 97},    {kVK_F7, 98},         {kVK_F8, 100},
                        {kVK_F9, 101},  {kVK_F10, 109},  {kVK_F11, 103},       {kVK_F12, 111},
                        {kVK_F13, 105}, {kVK_F14, 107},  {kVK_F15, 113}};
  for (const auto& c : cases) EXPECT_EQ(c.key, c.code);
}

TEST(Keys, EveryPrintableAsciiCharacterHasAKeyThatGivesItBack) {
  // Covers 32 to 126; 127 belongs to forward delete, checked above.
  for (int ch = 32; ch < 127; ++ch) {
    bool shift = false;
    std::uint16_t key = KeyForChar(static_cast<std::uint8_t>(ch), &shift);
    ASSERT_NE(key, kVK_None) << ch;
    // The shift state that KeyForChar reports is fed back, otherwise 'A' would return as 'a'.
    EXPECT_EQ(CharForKey(key, shift), ch) << ch;
  }
  // The shift pointer may be null when only the key matters.
  EXPECT_EQ(KeyForChar('A', nullptr), kVK_A);
  EXPECT_EQ(KeyForChar('.', nullptr), kVK_Period);  // the main key, not the keypad's
  EXPECT_EQ(KeyForChar(0, nullptr), kVK_None);
  // A code outside the table must give 0.
  EXPECT_EQ(CharForKey(0x200, false), 0);
}

}  // namespace
}  // namespace host
