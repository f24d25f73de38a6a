/*
 * Answers questions about fonts and languages by asking fontconfig and by reading the user's
 * locale. The family queries first resolve the Mac Roman name through InstalledFamilyFor, so an
 * unknown name is answered for its substitute or the fallback family, and then list the faces of
 * that family. The locale functions cut a locale name into language and territory and look these
 * up without touching fontconfig. Nothing is kept between calls.
 */
#include "platform/fonts/font_languages.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/fonts/font_substitution.h"

namespace tb {

namespace {

// fontconfig's weight scale to the Windows one.
int WindowsWeight(int fcWeight) {
  // fontconfig returns -1 for a weight it cannot convert, and that counts as regular, 400. Its
  // bold, 200, gives 700.
  const double ot = FcWeightToOpenTypeDouble(fcWeight);
  return ot < 0 ? 400 : static_cast<int>(ot);
}

}  // namespace

std::vector<int> FamilyWeights(std::string_view macRomanName) {
  std::vector<int> weights;
  const std::string family = InstalledFamilyFor(macRomanName);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      int weight = 0, slant = 0;
      // Italic and oblique faces are left out; a face that states no slant counts as upright.
      if (FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant) == FcResultMatch &&
          slant != FC_SLANT_ROMAN)
        continue;
      if (FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight) == FcResultMatch)
        weights.push_back(WindowsWeight(weight));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // std::unique drops only neighbouring repeats, so the sort has to come first.
  std::sort(weights.begin(), weights.end());
  weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
  return weights;
}

namespace {

// True when a face of the family covers one of the languages.
bool FamilyCoversAny(std::string_view macRomanName,
                     std::initializer_list<std::string_view> languages) {
  const std::string family = InstalledFamilyFor(macRomanName);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_LANG, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  bool covers = false;
  if (set) {
    for (int i = 0; i < set->nfont && !covers; ++i) {
      FcLangSet* langs = nullptr;
      // The language set still belongs to the font's pattern, so it is not freed here and must not
      // be used after FcFontSetDestroy.
      if (FcPatternGetLangSet(set->fonts[i], FC_LANG, 0, &langs) != FcResultMatch) continue;
      for (std::string_view language : languages) {
        const std::string lang(language);
        // Only an exact match counts: a face that lists zh-tw alone answers zh-cn with a different
        // territory, which is not coverage.
        if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang.c_str())) == FcLangEqual)
          covers = true;
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return covers;
}

}  // namespace

bool FamilyCoversDoubleByte(std::string_view macRomanName) {
  return FamilyCoversAny(macRomanName, {"ja", "ko", "zh-cn", "zh-tw"});
}

bool FamilyCoversLanguage(std::string_view macRomanName, std::string_view language) {
  // The empty language of the Roman script answers false without a query.
  return !language.empty() && FamilyCoversAny(macRomanName, {language});
}

WritingSystem WritingSystemOfLocale(std::string_view locale) {
  // The language and territory: "el_GR.UTF-8@euro" gives "el" and "GR".
  const std::size_t end = locale.find_first_of(".@");
  const std::string_view name = locale.substr(0, end);
  const std::size_t bar = name.find('_');
  const std::string_view language = name.substr(0, bar);
  // Without the npos test, bar + 1 would wrap to 0 and "ja" would become its own territory.
  const std::string_view territory = bar == std::string_view::npos ? "" : name.substr(bar + 1);
  struct Entry {
    std::string_view language;
    int script;
    std::string_view glyphs;
  };
  // Languages that share a script keep their own glyph language: ru and uk both give 7, but "ru"
  // and "uk".
  static constexpr Entry kScripts[] = {
      {"ja", 1, "ja"},  {"ko", 3, "ko"},  {"ar", 4, "ar"},  {"fa", 4, "fa"},  {"ur", 4, "ur"},
      {"he", 5, "he"},  {"yi", 5, "yi"},  {"el", 6, "el"},  {"ru", 7, "ru"},  {"uk", 7, "uk"},
      {"be", 7, "be"},  {"bg", 7, "bg"},  {"mk", 7, "mk"},  {"sr", 7, "sr"},  {"kk", 7, "kk"},
      {"ky", 7, "ky"},  {"mn", 7, "mn"},  {"tg", 7, "tg"},  {"th", 21, "th"}, {"hi", 9, "hi"},
      {"mr", 9, "mr"},  {"ne", 9, "ne"},  {"bn", 13, "bn"}, {"pa", 10, "pa"}, {"gu", 11, "gu"},
      {"or", 12, "or"}, {"ta", 14, "ta"}, {"te", 15, "te"}, {"kn", 16, "kn"}, {"ml", 17, "ml"},
      {"pl", 29, "pl"}, {"cs", 29, "cs"}, {"sk", 29, "sk"}, {"hu", 29, "hu"}, {"lt", 29, "lt"},
      {"lv", 29, "lv"}, {"et", 29, "et"},
  };
  // Chinese needs the territory, so it is settled before the table: zh_HK gives 2 and "zh-tw",
  // while zh_SG or a bare zh gives 25 and "zh-cn".
  if (language == "zh") {
    const bool traditional = territory == "TW" || territory == "HK" || territory == "MO";
    return traditional ? WritingSystem{2, "zh-tw"} : WritingSystem{25, "zh-cn"};
  }
  // Punjabi in Pakistan is written in the Arabic letters of Urdu.
  if (language == "pa" && territory == "PK") return {4, "ur"};
  // Serbian in Latin letters names its script after the '@'.
  if (language == "sr" && locale.find("@latin") != std::string_view::npos) return {};
  for (const Entry& e : kScripts)
    if (e.language == language) return {e.script, std::string(e.glyphs)};
  // Languages outside the table, such as "en" or "C", get script 0 and no language.
  return {};
}

WritingSystem CurrentWritingSystem() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    // An empty variable counts as unset. The first filled one decides even when it yields Roman,
    // so LC_ALL=C hides LANG=ja_JP.
    const char* v = std::getenv(var);
    if (v && *v) return WritingSystemOfLocale(v);
  }
  return {};
}

std::string FamilyForLanguage(std::string_view language) {
  const std::string lang(language);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
  // FcFontMatch expects both substitutions to have been applied to the pattern, the
  // configuration's rules before the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string family(kFallbackFamily);
  FcChar8* name = nullptr;
  // The name points into the found pattern, so it is copied before that pattern is destroyed.
  if (found && FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch && name)
    family = reinterpret_cast<const char*>(name);
  if (found) FcPatternDestroy(found);
  return family;
}

}  // namespace tb
