#include "platform/text/windows_text.h"

#include <gtest/gtest.h>

#include "platform/text/mac_roman.h"

namespace {

TEST(WindowsText, MacRomanToWindows) {
  struct Case {
    std::string mac;
    std::string windows;
  };
  const Case cases[] = {
      {"plain\r", "plain\r"},
      {"Wait\xC9", "Wait..."},                   // ellipsis widens to three
      {"Brand\xAA", "Brand(TM)"},                // trademark widens to four
      {"\x80\x8A\xA7\xDB", "\xC4\xE4\xDF\x80"},  // Ä ä ß €
      {"\xD2\xD3\xA5", "\x93\x94\x95"},          // curly quotes and bullet
      {"\xB0\xF0", "??"},                        // infinity and the logo have no Windows code
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tb::MacRomanToWindows(c.mac), c.windows);
    EXPECT_EQ(tb::MacRomanToWindows(c.mac).size(),
              c.mac.size() + tb::MacRomanToWindowsExtraBytes(c.mac));
  }
  EXPECT_EQ(tb::MacRomanToWindowsExtraBytes("\xC9\xAA\xC9"), 2u + 3u + 2u);
}

TEST(WindowsText, WindowsToMacRoman) {
  EXPECT_EQ(tb::WindowsToMacRoman("\xC4\xE4\xDF\x80\x85\x99"), "\x80\x8A\xA7\xDB\xC9\xAA");
  // Undefined Windows codes, and characters Mac Roman lacks (Š, ¹).
  EXPECT_EQ(tb::WindowsToMacRoman("a\x81\x8A\xB9", '_'), "a___");
  EXPECT_EQ(tb::WindowsToMacRoman(std::string("\0x", 2)), std::string("\0x", 2));
  // Mac Roman characters the Windows set also has come back unchanged.
  for (int c = 0; c < 256; ++c) {
    std::string one(1, static_cast<char>(c));
    std::string w = tb::MacRomanToWindows(one, '\x01');
    if (c == 0xC9 || c == 0xAA || (w == "\x01" && c != 1)) continue;
    EXPECT_EQ(tb::WindowsToMacRoman(w), one) << c;
  }
}

}  // namespace
