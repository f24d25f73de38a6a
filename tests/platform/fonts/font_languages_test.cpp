// The writing system named by the locale, and which installed families have
// the glyphs of a language (fontconfig's language sets).
#include "platform/fonts/font_languages.h"

#include <gtest/gtest.h>

namespace tb {
namespace {

TEST(WritingSystemTest, TheLocaleNamesTheScriptAndItsLanguage) {
  struct Case {
    const char* locale;
    int script;
    const char* language;
  };
  const Case cases[] = {
      {"C", 0, ""},
      {"POSIX", 0, ""},
      {"en_US.UTF-8", 0, ""},
      {"de_DE@euro", 0, ""},
      {"el_GR.UTF-8", 6, "el"},
      {"pl_PL.UTF-8", 29, "pl"},
      {"cs_CZ", 29, "cs"},
      {"ru_RU.KOI8-R", 7, "ru"},
      {"uk_UA", 7, "uk"},
      {"sr_RS.UTF-8", 7, "sr"},
      {"sr_RS.UTF-8@latin", 0, ""},
      {"ja_JP.eucJP", 1, "ja"},
      {"ko_KR.UTF-8", 3, "ko"},
      {"zh_CN.UTF-8", 25, "zh-cn"},
      {"zh_TW.Big5", 2, "zh-tw"},
      {"zh_HK", 2, "zh-tw"},
      {"he_IL", 5, "he"},
      {"ar_EG.UTF-8", 4, "ar"},
      {"th_TH", 21, "th"},
      {"hi_IN", 9, "hi"},
      {"bn_IN.UTF-8", 13, "bn"},
      {"bn_BD", 13, "bn"},
      {"pa_IN.UTF-8", 10, "pa"},
      {"pa_PK.UTF-8", 4, "ur"},  // Punjabi written in the Arabic letters
      {"gu_IN", 11, "gu"},
      {"or_IN", 12, "or"},
      {"ta_IN.UTF-8", 14, "ta"},
      {"te_IN", 15, "te"},
      {"kn_IN", 16, "kn"},
      {"ml_IN", 17, "ml"},
      {"hex", 0, ""},  // not Hebrew: the language ends at '_', '.' or '@'
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const WritingSystem w = WritingSystemOfLocale(c.locale);
    EXPECT_EQ(w.script, c.script);
    EXPECT_EQ(w.language, c.language);
  }
}

TEST(WritingSystemTest, FamiliesAnswerForTheGlyphsTheyHave) {
  // DejaVu Sans (and Geneva, drawn by it) has Greek and Cyrillic, not
  // Japanese; the family fontconfig names for Japanese has it.
  EXPECT_TRUE(FamilyCoversLanguage("DejaVu Sans", "el"));
  EXPECT_TRUE(FamilyCoversLanguage("Geneva", "ru"));
  EXPECT_FALSE(FamilyCoversLanguage("DejaVu Sans", "ja"));
  EXPECT_TRUE(FamilyCoversLanguage(FamilyForLanguage("ja"), "ja"));
  EXPECT_FALSE(FamilyCoversLanguage("DejaVu Sans", ""));
}

}  // namespace
}  // namespace tb
