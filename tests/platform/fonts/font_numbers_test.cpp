#include "platform/fonts/font_numbers.h"

#include "platform/fonts/script_fonts.h"
#include "tests/platform/fonts/fresh_font_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test with a font-number table of its own.
class FontNumbers : public FreshFontTable {};

TEST_F(FontNumbers, ClassicNamesKeepClassicNumbers) {
  struct Case {
    const char* name;
    std::int16_t number;
  } cases[] = {{"Chicago", 0}, {"System", 0}, {"New York", 2},   {"Geneva", 3},
               {"Monaco", 4},  {"Times", 20}, {"Helvetica", 21}, {"Courier", 22},
               {"Symbol", 23}, {"geneva", 3}, {"COURIER", 22}};
  for (const auto& c : cases) {
    std::int16_t n = -1;
    tb::GetFNum(tb::Str255(c.name), &n);
    EXPECT_EQ(n, c.number) << c.name;
  }
  tb::Str255 name;
  tb::GetFontName(tb::applFont, name);
  EXPECT_EQ(name.Str(), "Geneva");
  tb::GetFontName(tb::times, name);
  EXPECT_EQ(name.Str(), "Times");
  tb::GetFontName(5, name);
  EXPECT_TRUE(name.Empty());
}

TEST_F(FontNumbers, UnknownNameAnswersZeroAndAddsNothing) {
  EXPECT_EQ(tb::FontNumberOf("No Such Family Anywhere"), 0);
  EXPECT_EQ(tb::FontNumberOf(""), 0);
  EXPECT_FALSE(fs::exists(tb::FontNumberTablePath()));
}

TEST_F(FontNumbers, OtherFamiliesGetNumbersThatSurviveARestart) {
  std::int16_t tahoma = tb::FontNumberOf("Tahoma");
  std::int16_t dejavu = tb::FontNumberOf("DejaVu Sans");
  EXPECT_GE(tahoma, tb::kFirstTableFontNumber);
  EXPECT_GE(dejavu, tb::kFirstTableFontNumber);
  EXPECT_NE(tahoma, dejavu);
  EXPECT_EQ(tb::FontNumberOf("tahoma"), tahoma);
  EXPECT_EQ(tb::FontNumberTableError(), 0);
  EXPECT_EQ(tb::FontNumberTablePath(), dir_ + "/orbidraft/font-numbers");

  tb::ReloadFontNumberTable();  // as the next run of the program
  EXPECT_EQ(tb::FontNameOf(dejavu), "DejaVu Sans");
  EXPECT_EQ(tb::FontNumberOf("DejaVu Sans"), dejavu);
  EXPECT_EQ(tb::FontNumberOf("Tahoma"), tahoma);
}

TEST_F(FontNumbers, DamagedTableLinesAreSkipped) {
  fs::create_directories(dir_ + "/orbidraft");
  {
    std::ofstream out(tb::FontNumberTablePath());
    out << "garbage\n"
        << "12 Low Number\n"  // below the table's range
        << "1030 DejaVu Serif\n"
        << "99999 Too Big\n"
        << "1030 Duplicate Number\n"
        << "1031\n"
        << "1040 Tahoma\n";
  }
  tb::ReloadFontNumberTable();
  EXPECT_EQ(tb::FontNumberOf("DejaVu Serif"), 1030);
  EXPECT_EQ(tb::FontNumberOf("Tahoma"), 1040);
  EXPECT_EQ(tb::FontNameOf(12), "");
  EXPECT_EQ(tb::FontNameOf(1031), "");
  // A new family goes after the highest number in use.
  EXPECT_EQ(tb::FontNumberOf("DejaVu Sans Mono"), 1041);
}

TEST_F(FontNumbers, UnwritableFolderKeepsTheNumberForTheSession) {
  // The configuration "folder" is a file, so the table cannot be saved.
  std::ofstream(dir_ + "/orbidraft") << "x";
  std::int16_t n = tb::FontNumberOf("Arial");
  EXPECT_GE(n, tb::kFirstTableFontNumber);
  EXPECT_NE(tb::FontNumberTableError(), 0);
  EXPECT_EQ(tb::FontNumberOf("Arial"), n);
}

}  // namespace

namespace {

// A family in a script's range: a number of its own, whose range tells the
// script, which survives a restart, and which leaves the Roman numbers as
// they were handed out.
TEST_F(FontNumbers, ScriptFontsGetNumbersInTheirScriptsRange) {
  const std::int16_t roman = tb::FontNumberOf("DejaVu Sans");
  struct Case {
    int script;
    int first;
  };
  const Case cases[] = {{1, 16384},
                        {5, 16384 + 4 * 512},
                        {6, 16384 + 5 * 512},
                        {7, 16384 + 6 * 512},
                        {13, 16384 + 12 * 512},
                        {17, 16384 + 16 * 512},
                        {21, 16384 + 20 * 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::int16_t n = tb::FontNumberInScript("DejaVu Sans", c.script);
    EXPECT_EQ(n, c.first);
    EXPECT_EQ(tb::ScriptOfFont(n), c.script);
    EXPECT_EQ(tb::FontNameOf(n), "DejaVu Sans");
    EXPECT_EQ(tb::FontNumberInScript("dejavu sans", c.script), n);
  }
  // A classic family takes a number of its own in the script too.
  const std::int16_t greekTimes = tb::FontNumberInScript("Times", 6);
  EXPECT_EQ(greekTimes, 16384 + 5 * 512 + 1);
  EXPECT_EQ(tb::FontNameOf(greekTimes), "Times");
  // The Roman script, and scripts without a character set of their own,
  // keep the Roman number.
  EXPECT_EQ(tb::FontNumberInScript("DejaVu Sans", 0), roman);
  EXPECT_EQ(tb::FontNumberInScript("DejaVu Sans", 18), roman);  // Sinhala
  EXPECT_EQ(tb::FontNumberInScript("Times", 0), tb::times);
  EXPECT_EQ(tb::FontNumberInScript("No Such Family Anywhere", 6), 0);
  // Names still answer their Roman numbers; new Roman families go after the
  // highest Roman number, not after the script numbers.
  EXPECT_EQ(tb::FontNumberOf("DejaVu Sans"), roman);
  EXPECT_EQ(tb::FontNumberOf("DejaVu Serif"), roman + 1);
  for (std::int16_t n : {std::int16_t(0), tb::times, roman, std::int16_t(16383)})
    EXPECT_EQ(tb::ScriptOfFont(n), 0) << n;

  tb::ReloadFontNumberTable();  // as the next run of the program
  EXPECT_EQ(tb::FontNameOf(16384 + 6 * 512), "DejaVu Sans");
  EXPECT_EQ(tb::FontNumberInScript("DejaVu Sans", 7), 16384 + 6 * 512);
  EXPECT_EQ(tb::FontNumberInScript("Times", 6), greekTimes);
  EXPECT_EQ(tb::FontNumberOf("DejaVu Sans"), roman);
}

}  // namespace
