#include "platform/fonts/font_numbers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/failures/error_codes.h"
#include "platform/fonts/font_substitution.h"
#include "platform/text/mac_roman.h"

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

// The persistent table: one line per family, "<number> <UTF-8 name>".
class NameTable {
 public:
  std::optional<std::int16_t> Find(std::string_view macName) {
    Load();
    auto it = byName_.find(LowerAscii(macName));
    if (it == byName_.end()) return std::nullopt;
    return it->second;
  }
  std::string NameOf(std::int16_t n) {
    Load();
    auto it = byNumber_.find(n);
    return it == byNumber_.end() ? std::string() : it->second;
  }
  // A new number for a name; 0 when the table is full.
  std::int16_t Assign(std::string_view macName) {
    Load();
    int next = kFirstTableFontNumber;
    if (!byNumber_.empty()) next = std::max<int>(next, byNumber_.rbegin()->first + 1);
    if (next > 32767) return 0;
    auto n = static_cast<std::int16_t>(next);
    byNumber_[n] = std::string(macName);
    byName_[LowerAscii(macName)] = n;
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
      if (mac.size() > 255 || byNumber_.count(static_cast<std::int16_t>(n)) ||
          byName_.count(LowerAscii(mac)) || IsClassicNumber(static_cast<int>(n)))
        continue;
      byNumber_[static_cast<std::int16_t>(n)] = mac;
      byName_[LowerAscii(mac)] = static_cast<std::int16_t>(n);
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
