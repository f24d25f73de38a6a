#include "platform/fonts/font_substitution.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/text/mac_roman.h"

// fontconfig keeps a few blocks of its configuration parse for the life of
// the process, and so does the D-Bus library SDL opens on an X display; the
// leak checker of sanitized builds is told to expect them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace tb {
namespace {

struct Substitute {
  std::string_view asked;
  std::string_view installed;
};

// The names the program and its documents ask for. Sans-serif interface and
// text faces go to DejaVu Sans, serif faces to DejaVu Serif, fixed-pitch faces
// to DejaVu Sans Mono.
constexpr Substitute kSubstitutes[] = {
    {"Chicago", "DejaVu Sans"},          {"System", "DejaVu Sans"},
    {"Charcoal", "DejaVu Sans"},         {"Geneva", "DejaVu Sans"},
    {"Helvetica", "DejaVu Sans"},        {"Arial", "DejaVu Sans"},
    {"Tahoma", "DejaVu Sans"},           {"Verdana", "DejaVu Sans"},
    {"MS Sans Serif", "DejaVu Sans"},    {"Segoe UI", "DejaVu Sans"},
    {"Symbol", "DejaVu Sans"},           {"Times", "DejaVu Serif"},
    {"Times New Roman", "DejaVu Serif"}, {"New York", "DejaVu Serif"},
    {"Palatino", "DejaVu Serif"},        {"Georgia", "DejaVu Serif"},
    {"Courier", "DejaVu Sans Mono"},     {"Courier New", "DejaVu Sans Mono"},
    {"Monaco", "DejaVu Sans Mono"},      {"Lucida Console", "DejaVu Sans Mono"},
};

// The installed family names, read once.
const std::vector<std::string>& Utf8Families() {
  static const std::vector<std::string> families = [] {
    std::vector<std::string> out;
    if (!FcInit()) return out;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    if (fs) {
      for (int i = 0; i < fs->nfont; ++i) {
        FcChar8* fam = nullptr;
        // Every family name a font answers to (a face may list several).
        for (int n = 0; FcPatternGetString(fs->fonts[i], FC_FAMILY, n, &fam) == FcResultMatch; ++n)
          out.emplace_back(reinterpret_cast<const char*>(fam));
      }
      FcFontSetDestroy(fs);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }();
  return families;
}

}  // namespace

bool SameFamilyName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool IsInstalledFamily(std::string_view utf8Name) {
  for (const auto& f : Utf8Families())
    if (SameFamilyName(f, utf8Name)) return true;
  return false;
}

std::string_view SubstituteFor(std::string_view macRomanName) {
  for (const auto& s : kSubstitutes)
    if (SameFamilyName(s.asked, macRomanName)) return s.installed;
  return {};
}

std::string InstalledFamilyFor(std::string_view macRomanName) {
  std::string utf8 = MacRomanToUtf8(macRomanName);
  for (const auto& f : Utf8Families())
    if (SameFamilyName(f, utf8)) return f;
  std::string_view sub = SubstituteFor(macRomanName);
  if (!sub.empty() && IsInstalledFamily(sub)) return std::string(sub);
  return std::string(kFallbackFamily);
}

bool IsKnownFamily(std::string_view macRomanName) {
  if (macRomanName.empty()) return false;
  return !SubstituteFor(macRomanName).empty() || IsInstalledFamily(MacRomanToUtf8(macRomanName));
}

std::vector<std::string> InstalledFontFamilies() {
  std::vector<std::string> out;
  for (const auto& f : Utf8Families()) {
    std::string mac = Utf8ToMacRoman(f, '\0');
    if (mac.find('\0') != std::string::npos || mac.empty() || mac.size() > 255) continue;
    out.push_back(std::move(mac));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace tb
