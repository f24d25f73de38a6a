#include "platform/fonts/font_faces.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <string>
#include <tuple>

#include "platform/failures/failures.h"
#include "platform/fonts/font_languages.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/font_substitution.h"
#include "platform/fonts/script_fonts.h"
#include "platform/fonts/shaped_text.h"

namespace tb {
namespace {

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) Failure(kResNotFound, 0, "FreeType could not start");
    return l;
  }();
  return lib;
}

struct OpenFace {
  FT_Face face = nullptr;
  FT_F26Dot6 width = 0, height = 0;
};

// Faces by file and index, opened once.
std::map<std::pair<std::string, int>, OpenFace>& OpenFaces() {
  static std::map<std::pair<std::string, int>, OpenFace> faces;
  return faces;
}

std::map<std::tuple<std::int16_t, Style>, FaceSelection>& Selections() {
  static std::map<std::tuple<std::int16_t, Style>, FaceSelection> selections;
  return selections;
}

struct Match {
  FT_Face face = nullptr;
  bool isBold = false;
  bool isItalic = false;
};

// The installed face of a family closest to the weight and slant; null when
// fontconfig offers no face of that family.
Match MatchFace(const std::string& family, bool wantBold, bool wantItalic) {
  Match m;
  if (!FcInit()) return m;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, wantBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, wantItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pat, FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!found) return m;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  bool sameFamily = false;
  for (int n = 0; FcPatternGetString(found, FC_FAMILY, n, &fam) == FcResultMatch; ++n)
    if (SameFamilyName(reinterpret_cast<const char*>(fam), family)) sameFamily = true;
  if (sameFamily && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &slant);
    auto key = std::make_pair(std::string(reinterpret_cast<const char*>(file)), index);
    auto& open = OpenFaces()[key];
    if (!open.face) {
      if (FT_New_Face(Library(), key.first.c_str(), index, &open.face) != 0) {
        open.face = nullptr;
      } else {
        FT_Select_Charmap(open.face, FT_ENCODING_UNICODE);
      }
    }
    m.face = open.face;
    m.isBold = weight >= FC_WEIGHT_DEMIBOLD;
    m.isItalic = slant != FC_SLANT_ROMAN;
  }
  FcPatternDestroy(found);
  return m;
}

}  // namespace

void SetFaceSize(FT_Face face, FT_F26Dot6 width, FT_F26Dot6 height) {
  for (auto& [key, open] : OpenFaces()) {
    if (open.face != face) continue;
    if (open.width != width || open.height != height) {
      FT_Set_Char_Size(face, width, height, 72, 72);
      open.width = width;
      open.height = height;
    }
    return;
  }
  FT_Set_Char_Size(face, width, height, 72, 72);
}

const FaceSelection& SelectFace(std::int16_t fontNum, Style face) {
  Style key = face & (kFaceBold | kFaceItalic);
  auto it = Selections().find({fontNum, key});
  if (it != Selections().end()) return it->second;

  bool wantBold = key & kFaceBold, wantItalic = key & kFaceItalic;
  std::string name = FontNameOf(fontNum);
  std::string family = InstalledFamilyFor(name.empty() ? std::string("Chicago") : name);
  Match m = MatchFace(family, wantBold, wantItalic);
  if (!m.face) m = MatchFace(std::string(kFallbackFamily), wantBold, wantItalic);
  if (!m.face) Failure(kResNotFound, 0, "no font could be loaded for " + family);
  Match fb = MatchFace(std::string(kFallbackFamily), wantBold, wantItalic);
  // A font of a shaped script whose family lacks the script's letters
  // falls back to the family fontconfig finds for the script's language.
  if (const char* language = ShapedScriptLanguage(ScriptOfFont(fontNum));
      language && !FamilyCoversLanguage(name, language)) {
    const Match forLanguage = MatchFace(FamilyForLanguage(language), wantBold, wantItalic);
    if (forLanguage.face) fb = forLanguage;
  }

  FaceSelection sel;
  sel.face = m.face;
  sel.synthBold = wantBold && !m.isBold;
  sel.synthItalic = wantItalic && !m.isItalic;
  // The fallback draws with the same synthesis as the face it stands in for.
  sel.fallback = (fb.face && fb.isBold == m.isBold && fb.isItalic == m.isItalic) ? fb.face : m.face;
  return Selections().emplace(std::make_tuple(fontNum, key), sel).first->second;
}

void CloseAllFaces() {
  Selections().clear();
  for (auto& [key, open] : OpenFaces())
    if (open.face) FT_Done_Face(open.face);
  OpenFaces().clear();
}

}  // namespace tb
