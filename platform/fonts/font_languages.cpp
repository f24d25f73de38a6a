#include "platform/fonts/font_languages.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <string>

#include "platform/fonts/font_substitution.h"

namespace tb {

namespace {

// fontconfig's weight scale to the Windows one.
int WindowsWeight(int fcWeight) {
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
  std::sort(weights.begin(), weights.end());
  weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
  return weights;
}

bool FamilyCoversDoubleByte(std::string_view macRomanName) {
  const std::string family = InstalledFamilyFor(macRomanName);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_LANG, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  bool covers = false;
  if (set) {
    for (int i = 0; i < set->nfont && !covers; ++i) {
      FcLangSet* langs = nullptr;
      if (FcPatternGetLangSet(set->fonts[i], FC_LANG, 0, &langs) != FcResultMatch) continue;
      for (const char* lang : {"ja", "ko", "zh-cn", "zh-tw"}) {
        if (FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) == FcLangEqual)
          covers = true;
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return covers;
}

std::string FamilyForLanguage(std::string_view language) {
  const std::string lang(language);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string family(kFallbackFamily);
  FcChar8* name = nullptr;
  if (found && FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch && name)
    family = reinterpret_cast<const char*>(name);
  if (found) FcPatternDestroy(found);
  return family;
}

}  // namespace tb
