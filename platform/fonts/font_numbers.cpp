#include "platform/fonts/font_numbers.h"

#include "platform/fonts/script_fonts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "platform/failures/error_codes.h"
#include "platform/fonts/font_substitution.h"
#include "platform/text/mac_roman.h"
#include "platform/text/script_text.h"

namespace tb {
namespace {

struct ClassicFont {
  std::int16_t number;
  std::string_view name;
};

// Names that answer a classic number. The first entry for a number is the
// name GetFontName gives for it.
constexpr ClassicFont kClassicNames[] = {
    {systemFont, "Chicago"}, {systemFont, "System"}, {applFont, "Geneva"}, {newYork, "New York"},
    {geneva, "Geneva"},      {monaco, "Monaco"},     {times, "Times"},     {helvetica, "Helvetica"},
    {courier, "Courier"},    {symbol, "Symbol"},
};

std::optional<std::int16_t> ClassicNumber(std::string_view name) {
  for (const auto& c : kClassicNames)
    if (c.number != applFont && SameFamilyName(c.name, name)) return c.number;
  return std::nullopt;
}

bool IsClassicNumber(int n) {
  for (const auto& c : kClassicNames)
    if (c.number == n) return true;
  return false;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The first and last numbers of a script's range (Roman: the table's own
// numbers below the script ranges).
int FirstNumberOf(int script) {
  return script == 0 ? kFirstTableFontNumber
                     : kFirstScriptFontNumber + kScriptFontNumbers * (script - 1);
}
int LastNumberOf(int script) {
  return script == 0 ? kFirstScriptFontNumber - 1 : FirstNumberOf(script) + kScriptFontNumbers - 1;
}

// The key of a family in a script: the Roman numbers by the lowered name
// alone, as the table has always kept them.
std::string KeyOf(std::string_view macName, int script) {
  std::string key = LowerAscii(macName);
  if (script != 0) key = std::to_string(script) + ':' + key;
  return key;
}

// The persistent table: one line per family and script,
// "<number> <UTF-8 name>"; the number tells the script.
class NameTable {
 public:
  std::optional<std::int16_t> Find(std::string_view macName, int script = 0) {
    Load();
    auto it = byName_.find(KeyOf(macName, script));
    if (it == byName_.end()) return std::nullopt;
    return it->second;
  }
  std::string NameOf(std::int16_t n) {
    Load();
    auto it = byNumber_.find(n);
    return it == byNumber_.end() ? std::string() : it->second;
  }
  // A new number for a name in the script's range; 0 when the range is full.
  std::int16_t Assign(std::string_view macName, int script = 0) {
    Load();
    const int first = FirstNumberOf(script), last = LastNumberOf(script);
    int next = first;
    auto after = byNumber_.upper_bound(static_cast<std::int16_t>(last));
    if (after != byNumber_.begin() && std::prev(after)->first >= first)
      next = std::prev(after)->first + 1;
    if (next > last) return 0;
    auto n = static_cast<std::int16_t>(next);
    byNumber_[n] = std::string(macName);
    byName_[KeyOf(macName, script)] = n;
    Save();
    return n;
  }
  void Forget() {
    loaded_ = false;
    byName_.clear();
    byNumber_.clear();
  }
  std::int16_t error = 0;

 private:
  void Load() {
    if (loaded_) return;
    loaded_ = true;
    std::ifstream in(FontNumberTablePath());
    std::string line;
    while (std::getline(in, line)) {
      // A damaged line is skipped; the rest of the table still counts.
      std::size_t sp = line.find(' ');
      if (sp == std::string::npos || sp == 0 || sp + 1 >= line.size()) continue;
      char* end = nullptr;
      long n = std::strtol(line.c_str(), &end, 10);
      if (end != line.c_str() + sp || n < kFirstTableFontNumber || n > 32767) continue;
      std::string mac = Utf8ToMacRoman(line.substr(sp + 1));
      const std::string key = KeyOf(mac, ScriptOfFont(static_cast<std::int16_t>(n)));
      if (mac.size() > 255 || byNumber_.count(static_cast<std::int16_t>(n)) ||
          byName_.count(key) || IsClassicNumber(static_cast<int>(n)))
        continue;
      byNumber_[static_cast<std::int16_t>(n)] = mac;
      byName_[key] = static_cast<std::int16_t>(n);
    }
  }
  // Writes the whole table to a fresh file and renames it over the old one,
  // so that a failed write never leaves half a table behind.
  void Save() {
    std::string path = FontNumberTablePath();
    std::string dir = path.substr(0, path.rfind('/'));
    MakeFolders(dir);
    std::string tmpl = dir + "/font-numbers.XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) {
      error = kIoErr;
      return;
    }
    std::ostringstream text;
    for (const auto& [n, name] : byNumber_) text << n << ' ' << MacRomanToUtf8(name) << '\n';
    std::string s = text.str();
    bool ok = ::write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size());
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmpl.c_str(), path.c_str()) != 0) {
      std::remove(tmpl.c_str());
      error = kIoErr;
      return;
    }
    error = 0;
  }
  static void MakeFolders(const std::string& dir) {
    for (std::size_t i = 1; i <= dir.size(); ++i) {
      if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0700);
    }
  }

  bool loaded_ = false;
  std::map<std::string, std::int16_t> byName_;
  std::map<std::int16_t, std::string> byNumber_;
};

NameTable& Table() {
  static NameTable table;
  return table;
}

}  // namespace

std::string FontNumberTablePath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return base + "/orbidraft/font-numbers";
}

void ReloadFontNumberTable() {
  Table().Forget();
  Table().error = 0;
}

std::int16_t FontNumberTableError() { return Table().error; }

std::int16_t FontNumberOf(std::string_view name) {
  if (auto classic = ClassicNumber(name)) return *classic;
  if (auto n = Table().Find(name)) return *n;
  if (!IsKnownFamily(name)) return 0;
  return Table().Assign(name);
}

int ScriptOfFont(std::int16_t familyID) {
  if (familyID < kFirstScriptFontNumber) return 0;
  return (familyID - kFirstScriptFontNumber) / kScriptFontNumbers + 1;
}

std::int16_t FontNumberInScript(std::string_view name, int script) {
  if (TextScriptOf(script) == kRomanScript) return FontNumberOf(name);
  // The classic names are kept under the name their number gives.
  std::string family(name);
  if (auto classic = ClassicNumber(name)) family = FontNameOf(*classic);
  if (auto n = Table().Find(family, script)) return *n;
  if (!IsKnownFamily(family)) return 0;
  return Table().Assign(family, script);
}

std::string FontNameOf(std::int16_t familyID) {
  for (const auto& c : kClassicNames)
    if (c.number == familyID) return std::string(c.name);
  if (familyID < kFirstTableFontNumber) return {};
  return Table().NameOf(familyID);
}

void GetFNum(const Str255& name, std::int16_t* familyID) {
  if (familyID) *familyID = FontNumberOf(name.View());
}

void GetFontName(std::int16_t familyID, Str255& name) { name.Assign(FontNameOf(familyID)); }

}  // namespace tb
