/*
 * Checks how the decimal and thousands characters are picked, stored and temporarily replaced.
 * Locale texts become a pair of Mac Roman characters, ChooseSeparators keeps that pair or falls
 * back to point and comma, and the sync and scope tests read the current pair through
 * GetNumberSeparators. That pair is shared state that outlives a test, which is why the tests run
 * on a fixture that resets it.
 */
#include "platform/text/number_separators.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using tb::NumberSeparators;

class NumberSeparatorsTest : public testing::Test {
 protected:
  void TearDown() override { tb::SetNumberSeparators(tb::kPointSeparators); }
};

TEST_F(NumberSeparatorsTest, StartAsPointAndComma) {
  EXPECT_EQ(tb::GetNumberSeparators(), (NumberSeparators{'.', ','}));
}

TEST_F(NumberSeparatorsTest, ChoosingFromTheLocale) {
  struct Case {
    NumberSeparators locale;
    NumberSeparators chosen;
  };
  const Case cases[] = {
      {{',', '.'}, {',', '.'}},       {{',', '\0'}, {',', '\0'}},  // no grouping is allowed
      {{',', '\xCA'}, {',', '\xCA'}},                              // non-breaking space
      {{',', ','}, {'.', ','}},                                    // the same character twice
      {{'\0', ','}, {'.', ','}},      {{'5', ','}, {'.', ','}},   {{'-', ' '}, {'.', ','}},
      {{',', '-'}, {'.', ','}},       {{'.', '7'}, {'.', ','}},
  };
  // One bad half rejects the whole pair: {',', '-'} loses its usable decimal comma too and becomes
  // point and comma.
  for (const Case& c : cases) {
    EXPECT_EQ(tb::ChooseSeparators(c.locale), c.chosen)
        << int(c.locale.decimal) << " " << int(c.locale.thousands);
  }
}

TEST_F(NumberSeparatorsTest, LocaleTextsBecomeMacRomanCharacters) {
  struct Case {
    const char* decimal;
    const char* thousands;
    NumberSeparators chosen;
  };
  const Case cases[] = {
      {".", ",", {'.', ','}},
      {",", ".", {',', '.'}},
      {",", "", {',', '\0'}},
      {",", "\xC2\xA0", {',', '\xCA'}},   // U+00A0
      {",", "\xE2\x80\xAF", {'.', ','}},  // U+202F has no Mac Roman code
      {"", ",", {'.', ','}},
      {"\xD9\xAB", "\xD9\xAC", {'.', ','}},  // Arabic separators
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tb::ChooseSeparators(tb::SeparatorsFromLocaleTexts(c.decimal, c.thousands)), c.chosen)
        << c.decimal << " " << c.thousands;
  }
}

TEST_F(NumberSeparatorsTest, SyncAnswersWhetherTheLocaleDiffered) {
  // The "C" locale has '.' and no grouping.
  const char* saved = std::getenv("LC_ALL");
  // Copied because a later setenv may invalidate the pointer getenv returned.
  std::string savedValue = saved ? saved : "";
  // LC_ALL overrides the other locale variables, so the outcome does not depend on the machine's
  // settings.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(tb::LocaleSeparators(), (NumberSeparators{'.', '\0'}));
  EXPECT_TRUE(tb::SyncNumberSeparatorsWithLocale());
  EXPECT_EQ(tb::GetNumberSeparators(), (NumberSeparators{'.', '\0'}));
  // The first call stored the pair, so the second finds no difference.
  EXPECT_FALSE(tb::SyncNumberSeparatorsWithLocale());
  if (saved) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  // Reading the locale leaves the C library's own conversions alone.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f", 2.5);
  EXPECT_STREQ(buf, "2.5");
}

TEST_F(NumberSeparatorsTest, PointScopeRestoresThePreviousPair) {
  tb::SetNumberSeparators({',', '.'});
  {
    tb::PointSeparatorsScope scope;
    EXPECT_EQ(tb::GetNumberSeparators(), tb::kPointSeparators);
    {
      tb::PointSeparatorsScope nested;
      EXPECT_EQ(tb::GetNumberSeparators(), tb::kPointSeparators);
    }
    // The inner scope puts back what it found, which was the point pair; the comma returns when
    // the outer scope ends.
    EXPECT_EQ(tb::GetNumberSeparators(), tb::kPointSeparators);
  }
  EXPECT_EQ(tb::GetNumberSeparators(), (NumberSeparators{',', '.'}));
  // Also when the writer fails half-way.
  try {
    tb::PointSeparatorsScope scope;
    // Unwinding destroys the scope before the handler runs, so the pair is already restored there.
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(tb::GetNumberSeparators(), (NumberSeparators{',', '.'}));
}

}  // namespace
