/*
 * Carries out Windows calls for temporary names, file searches, language and cursors with POSIX
 * calls and the platform's own libraries. A file search is a heap object: FindFirstFileA creates
 * it, FindNextFileA moves its open folder on through NextMatch, and the caller must end it with
 * FindClose. The language id is worked out from the environment at each request, and
 * InterfaceFontNumber builds on it to choose a font. The cursor calls keep their state in function
 * statics, so the handles stay good between calls.
 */
#include "platform/win32/shell_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fonts/font_languages.h"
#include "platform/fonts/font_numbers.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/cursors.h"
#include "platform/text/number_separators.h"

namespace w32 {

namespace {

std::string TempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = env && *env ? env : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool MatchesPattern(const char* pattern, const char* name) {
  // Case-insensitive wildcard match: '*' any run, '?' one character.
  const char* starPattern = nullptr;
  // Only the latest '*' is remembered. On a mismatch it takes in one more character and matching
  // resumes after it: "*.tx?" against "a.b.txt" fails at the first '.', then succeeds from ".txt".
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || std::tolower(static_cast<unsigned char>(*pattern)) ==
                                      std::tolower(static_cast<unsigned char>(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace

// The state of one search. The folder ends in '/', so that an entry's name can be appended to it
// directly.
struct FindSearch {
  DIR* dir = nullptr;
  std::string folder;
  std::string pattern;
};

DWORD GetTempPathA(DWORD size, LPSTR out) {
  const std::string folder = TempFolder();
  const auto needed = static_cast<DWORD>(folder.size() + 1);
  // A null buffer or a small size gets the size with the zero, success the length without it:
  // "/tmp/" answers 6 or 5.
  if (!out || size < needed) return needed;
  std::memcpy(out, folder.c_str(), needed);
  return needed - 1;
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR out) {
  if (!path || !out) return 0;
  std::string base = path;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  base += std::string(prefix ? prefix : "").substr(0, 3);
  auto nameOf = [&](UINT n) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", n & 0xFFFF);
    return base + hex + ".tmp";
  };
  // The number is written as four hex digits for any n, so all candidate names are equally long
  // and one check covers them.
  if (nameOf(1).size() >= MAX_PATH) return 0;
  if (unique != 0) {
    const std::string name = nameOf(unique);
    std::memcpy(out, name.c_str(), name.size() + 1);
    return unique & 0xFFFF;
  }
  // A start that differs between runs, then every number once.
  const auto start =
      static_cast<UINT>((static_cast<unsigned long long>(
                             std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         static_cast<unsigned long long>(getpid())) &
                        0xFFFF);
  for (UINT k = 0; k < 0x10000; ++k) {
    UINT n = (start + k) & 0xFFFF;
    // 0 is the answer for failure, so it cannot serve as a file number.
    if (n == 0) continue;
    const std::string name = nameOf(n);
    const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
      // O_EXCL makes open fail when the name is taken, and the next number is tried. Any other
      // error, such as a missing folder, would meet every number alike, so the search ends.
      if (errno == EEXIST) continue;
      return 0;
    }
    ::close(fd);
    std::memcpy(out, name.c_str(), name.size() + 1);
    return n;
  }
  return 0;
}

namespace {

bool NextMatch(FindSearch* s, WIN32_FIND_DATAA* found) {
  while (dirent* e = ::readdir(s->dir)) {
    // The folder's own entries are no files to find.
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!MatchesPattern(s->pattern.c_str(), e->d_name)) continue;
    const std::size_t n = std::strlen(e->d_name);
    // A name that would not fit in cFileName with its zero is passed over rather than cut, since a
    // cut name would open nothing.
    if (n >= MAX_PATH) continue;
    *found = WIN32_FIND_DATAA{};
    struct stat st {};
    const std::string full = s->folder + e->d_name;
    // When stat fails, as for a link whose target is gone, the entry is still reported, with
    // attributes and size left at 0.
    if (::stat(full.c_str(), &st) == 0) {
      found->dwFileAttributes =
          S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
      // The size is split into two 32-bit halves: 5 GiB is 0x140000000, giving high 1 and low
      // 0x40000000.
      found->nFileSizeHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_size) >> 32);
      found->nFileSizeLow = static_cast<DWORD>(st.st_size);
    }
    std::memcpy(found->cFileName, e->d_name, n + 1);
    return true;
  }
  return false;
}

}  // namespace

HFINDFILE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* found) {
  if (!pattern || !found || !*pattern) return nullptr;
  std::string p = pattern;
  const auto slash = p.find_last_of("/\\");
  auto* s = new FindSearch;
  if (slash == std::string::npos) {
    s->folder = "./";
    s->pattern = p;
  } else {
    // The slash stays with the folder: "docs\*.txt" becomes the folder "docs/" and the pattern
    // "*.txt".
    s->folder = p.substr(0, slash + 1);
    for (char& c : s->folder)
      if (c == '\\') c = '/';
    s->pattern = p.substr(slash + 1);
  }
  s->dir = ::opendir(s->folder.c_str());
  if (!s->dir || s->pattern.empty() || !NextMatch(s, found)) {
    FindClose(s);
    return nullptr;
  }
  return s;
}

BOOL FindNextFileA(HFINDFILE search, WIN32_FIND_DATAA* found) {
  return search && search->dir && found && NextMatch(search, found) ? TRUE : FALSE;
}

BOOL FindClose(HFINDFILE search) {
  if (!search) return FALSE;
  // The folder may be null here, because FindFirstFileA also uses this call to clean up when
  // opendir fails.
  if (search->dir) ::closedir(search->dir);
  delete search;
  return TRUE;
}

LANGID LangIdOfLocaleName(const std::string& name) {
  struct Entry {
    const char* prefix;
    LANGID id;
  };
  // Longest prefixes first where a country picks the id.
  static const Entry kTable[] = {
      {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh", 2052},    {"ar", 1025}, {"el", 1032},
      {"he", 1037},    {"ja", 1041},    {"ko", 1042},    {"ru", 1049}, {"tr", 1055},
      {"vi", 1066},    {"th", 1054},    {"de", 1031},    {"fr", 1036}, {"es", 3082},
      {"it", 1040},    {"nl", 1043},    {"pt_BR", 1046}, {"pt", 2070}, {"pl", 1045},
      {"sv", 1053},    {"da", 1030},    {"fi", 1035},    {"nb", 1044}, {"cs", 1029},
      {"hu", 1038},    {"en_GB", 2057}, {"en", 1033},
  };
  // The first fitting entry wins, so "pt_BR" must stand before "pt": "pt_BR.UTF-8" gives 1046,
  // while "pt_PT" passes on to "pt" and gives 2070.
  for (const Entry& e : kTable) {
    const std::size_t n = std::strlen(e.prefix);
    if (name.compare(0, n, e.prefix) != 0) continue;
    // "he" must not match "hex": the language ends at '_', '.', '@' or the end.
    if (name.size() > n && n == 2 && name[n] != '_' && name[n] != '.' && name[n] != '@') continue;
    return e.id;
  }
  return 1033;
}

LANGID GetUserDefaultLangID() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    // The first variable that is set and not empty decides, even when its locale is not in the
    // table and gives 1033.
    if (v && *v) return LangIdOfLocaleName(v);
  }
  return 1033;
}

int GetLocaleInfoA(DWORD, DWORD type, LPSTR out, int size) {
  if (type != LOCALE_SDECIMAL && type != LOCALE_STHOUSAND) return 0;
  const tb::NumberSeparators s = tb::LocaleSeparators();
  const char c = type == LOCALE_SDECIMAL ? s.decimal : s.thousands;
  // A locale without this separator gives c = 0; then one byte, the zero alone, is written and the
  // answer is 1.
  const int needed = c ? 2 : 1;
  if (!out || size < needed) return 0;
  out[0] = c;
  out[needed - 1] = '\0';
  return needed;
}

std::int16_t InterfaceFontNumber() {
  // The low ten bits drop the country: 1041 is 0x411 and gives 0x11, and the three Chinese ids of
  // the table all give 0x04.
  const WORD language = PRIMARYLANGID(GetUserDefaultLangID());
  const bool doubleByte = language == 0x11 || language == 0x12 || language == 0x04;
  if (!doubleByte) return tb::systemFont;
  const char* lang = language == 0x11 ? "ja" : language == 0x12 ? "ko" : "zh-cn";
  return tb::FontNumberOf(tb::FamilyForLanguage(lang));
}

HCURSOR LoadCursorA(HINSTANCE, std::uintptr_t id) {
  // Built once, at the first call for any id. It starts as the arrow, which remains when the watch
  // cursor cannot be had.
  static tb::Cursor wait = [] {
    tb::Cursor c = tb::GetArrowCursor();
    if (auto* p = tb::DerefAs<tb::Cursor>(tb::GetCursor(tb::watchCursor))) c = *p;
    return c;
  }();
  if (id == IDC_WAIT) return &wait;
  if (id == IDC_ARROW) return const_cast<tb::Cursor*>(&tb::GetArrowCursor());
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  static HCURSOR current = nullptr;
  HCURSOR previous = current;
  current = cursor;
  // A null cursor is recorded as current but leaves the shown one as it is.
  if (cursor) tb::SetCursor(static_cast<const tb::Cursor*>(cursor));
  return previous;
}

}  // namespace w32
