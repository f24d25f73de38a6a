/*
 * Pins how Mac Roman strings are compared, upper-cased and sorted. Sample texts with accents are
 * written as UTF-8 and pass through M first, so the functions under test see one byte per letter.
 * Equality is checked under separate case and diacritic flags, and the collation test ends by
 * holding ordering and equality to each other: a result of 0 must coincide with EqualString under
 * the same flags.
 */
#include "platform/text/mac_roman_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/mac_roman.h"

namespace {

// Mac Roman bytes from UTF-8 source text.
std::string M(const char* utf8) { return tb::Utf8ToMacRoman(utf8); }

TEST(MacRomanCase, TheProgramsTwoRules) {
  struct Case {
    const char* a;
    const char* b;
    bool ignoringCase;  // case ignored, diacritics significant
    bool exact;
  };
  const Case cases[] = {
      {"Ä", "ä", true, false},
      {"A", "Ä", false, false},
      {"a", "ä", false, false},
      {"Layer 1", "LAYER 1", true, false},
      {"Façade", "FAÇADE", true, false},
      {"Façade", "FACADE", false, false},
      {"Œuvre", "œuvre", true, false},
      {"ÿ", "Ÿ", true, false},
      {"straße", "STRASSE", false, false},  // no one-to-two folding
      {"abc", "abc", true, true},
      {"abc", "abcd", false, false},
      {"", "", true, true},
  };
  for (const Case& c : cases) {
    std::string a = M(c.a), b = M(c.b);
    EXPECT_EQ(tb::EqualIgnoringCase(a, b), c.ignoringCase) << c.a << " / " << c.b;
    // Run with the arguments swapped too, since equality must not depend on their order.
    EXPECT_EQ(tb::EqualIgnoringCase(b, a), c.ignoringCase) << c.b << " / " << c.a;
    EXPECT_EQ(tb::EqualExactly(a, b), c.exact) << c.a << " / " << c.b;
  }
}

TEST(MacRomanCase, FlagsOfEqualString) {
  std::string a = M("Élan"), b = M("elan");
  // With both flags off, É counts as e, so neither accent nor case separates the two.
  EXPECT_TRUE(tb::EqualString(a, b, false, false));
  EXPECT_FALSE(tb::EqualString(a, b, false, true));
  EXPECT_FALSE(tb::EqualString(a, b, true, false));  // É against e: the case differs
  EXPECT_TRUE(tb::EqualString(a, M("Elan"), true, false));
  EXPECT_FALSE(tb::EqualString(a, M("Elan"), true, true));
}

TEST(MacRomanCase, UpperCasing) {
  EXPECT_EQ(tb::UppercaseText(M("àéîõü çñ æøœ ÿ ß 1a!")), M("ÀÉÎÕÜ ÇÑ ÆØŒ Ÿ ß 1A!"));
  EXPECT_EQ(tb::UpperString(M("àéîõü"), false), "AEIOU");
  EXPECT_EQ(tb::UpperString(M("àéîõü"), true), M("ÀÉÎÕÜ"));
  // Every code upper-cases to a code that is its own upper case, and
  // non-letters stay.
  for (int c = 0; c < 256; ++c) {
    auto u = tb::UpperChar(static_cast<std::uint8_t>(c));
    // Upper-casing twice must change nothing more, so a mapping that lands on another lowercase
    // code fails here.
    EXPECT_EQ(tb::UpperChar(u), u) << c;
  }
  for (const char* same : {"∞", "€", "Ω", "π", "ı", "÷", "0"}) {
    EXPECT_EQ(tb::UppercaseText(M(same)), M(same)) << same;
  }
}

TEST(MacRomanCase, CollationSortsAccentsBesideTheirLettersAndIsConsistent) {
  std::vector<std::string> names;
  for (const char* n : {"beta", "Äpfel", "apfel", "Zebra", "Apfel", "äpfel", "ab", "B", "a"}) {
    names.push_back(M(n));
  }
  std::stable_sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
    // With case ignored, apfel and Apfel compare as 0, so a stable sort is needed to keep their
    // input order and make the expected list the one possible result.
    return tb::RelString(x, y, false, true) < 0;
  });
  std::vector<std::string> expected;
  // Case ties keep their order; the diacritic sorts after the plain letter.
  for (const char* n : {"a", "ab", "apfel", "Apfel", "Äpfel", "äpfel", "B", "beta", "Zebra"}) {
    expected.push_back(M(n));
  }
  EXPECT_EQ(names, expected);

  // Antisymmetric, and 0 exactly when equal under the flags.
  for (bool caseSens : {false, true}) {
    for (bool diacSens : {false, true}) {
      for (const auto& x : expected) {
        for (const auto& y : expected) {
          int r = tb::RelString(x, y, caseSens, diacSens);
          // The negation covers magnitude as well as sign, so swapping the arguments must return
          // the exact opposite value.
          EXPECT_EQ(r, -tb::RelString(y, x, caseSens, diacSens));
          EXPECT_EQ(r == 0, tb::EqualString(x, y, caseSens, diacSens));
          if (caseSens && diacSens) {
            EXPECT_EQ(r == 0, x == y);
          }
        }
      }
    }
  }
  EXPECT_LT(tb::RelString(M("A"), M("a"), true, true), 0);
  // By byte value 'a' (0x61) comes after 'B' (0x42); expecting it first shows that the letter
  // outranks its case.
  EXPECT_LT(tb::RelString(M("a"), M("B"), true, true), 0);
}

}  // namespace
