/*
 * Reads and rewrites INI files as plain lines of text, with no cache between calls: a lookup reads
 * the whole file afresh, and a write reads it, builds a new list of lines and replaces the file.
 * ProfilePath turns the caller's name into a path and raises a failure for an unusable one, which
 * the three profile calls catch and turn into a default value or FALSE. IsSection and IsKey are
 * shared by reading and writing, so both sides see the same entries in a file.
 */
#include "platform/win32/profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/win32/config_paths.h"

namespace w32 {
namespace {

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// A file that cannot be opened gives no lines, so reading a missing file finds nothing and writing
// to one starts it from empty. A '\r' at a line's end is dropped, so a file with CRLF ends is
// written back with plain '\n'.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool IsSection(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  // The size test comes first because front() and back() need a text that is not empty. "[ Main ]"
  // gives the name "Main".
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  *name = Trim(t.substr(1, t.size() - 2));
  return true;
}

bool IsKey(const std::string& line, std::string* key, std::string* value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '#') return false;
  // The first '=' splits the line, so "a = b=c" gives the key "a" and the value "b=c".
  std::size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

// Finds the value; answers false when the section or key is missing.
bool Lookup(const std::string& path, const std::string& section, const std::string& key,
            std::string* value) {
  bool inSection = false;
  for (const auto& line : ReadLines(path)) {
    std::string name, k, v;
    if (IsSection(line, &name)) {
      // Each header switches the flag on or off, so a section that appears twice is searched in
      // both places and the first matching key in file order wins.
      inSection = SameName(name, section);
    } else if (inSection && IsKey(line, &k, &v) && SameName(k, key)) {
      *value = v;
      return true;
    }
  }
  return false;
}

bool WriteAll(const std::string& path, const std::vector<std::string>& lines) {
  // The temporary file lies beside the target, because rename can replace a file in one step only
  // within one file system.
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  const char* p = text.data();
  std::size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    // A write cut short by a signal before any byte went out is tried again; a partial write moves
    // p on, and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data is flushed before the rename, so that the new name does not come to stand for
  // contents that have not reached the disk.
  if (fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(name.data());
  return ok;
}

}  // namespace

std::string ProfilePath(LPCSTR fileName) {
  std::string name = fileName ? fileName : "";
  std::size_t slash = name.find_last_of("/\\");
  // Both kinds of slash count, so "C:\dir\app.ini" becomes "app.ini".
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.empty() || name == "." || name == "..")
    tb::Failure(tb::kBdNamErr, 0, "bad profile name");
  return ConfigFolder() + "/" + name;
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  std::string value;
  if (!section || !key) return static_cast<UINT>(defaultValue);
  std::string path;
  if (tb::CatchFailure([&] { path = ProfilePath(fileName); }) != tb::kNoErr ||
      !Lookup(path, section, key, &value)) {
    return static_cast<UINT>(defaultValue);
  }
  // strtol stops at the first character that is no digit, so "12abc" gives 12; "-1" comes back as
  // the UINT 4294967295.
  return static_cast<UINT>(std::strtol(value.c_str(), nullptr, 10));
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out,
                               DWORD size, LPCSTR fileName) {
  if (!out || size == 0) return 0;
  std::string value = defaultValue ? defaultValue : "";
  std::string path;
  if (section && key && tb::CatchFailure([&] { path = ProfilePath(fileName); }) == tb::kNoErr) {
    std::string found;
    if (Lookup(path, section, key, &found)) value = found;
  }
  // Quotes around a value are not part of it.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  // One byte is kept for the zero: with size 4, "hello" is cut to "hel" and the answer is 3.
  std::size_t n = std::min<std::size_t>(value.size(), size - 1);
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return static_cast<DWORD>(n);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  // A line break or a bracket in a name, or a line break in a value, would
  // make other entries of the file.
  auto clean = [](LPCSTR t, const char* bad) { return !t || std::strpbrk(t, bad) == nullptr; };
  if (!section || !clean(section, "\r\n[]") || !clean(key, "\r\n=[") || !clean(value, "\r\n")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path;
  if (tb::CatchFailure([&] { path = ProfilePath(fileName); }) != tb::kNoErr) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::vector<std::string> lines = ReadLines(path);
  std::vector<std::string> out;
  bool inSection = false, sectionSeen = false, done = false;
  std::size_t sectionEnd = 0;  // where a new key of the section goes
  for (const auto& line : lines) {
    std::string name, k, v;
    if (IsSection(line, &name)) {
      // The wanted section ends at this header without the key having been met, so the new entry
      // goes in now, before the header is copied.
      if (inSection && !done && key && value) {
        out.insert(out.begin() + static_cast<long>(sectionEnd), std::string(key) + "=" + value);
        done = true;
      }
      inSection = SameName(name, section);
      if (inSection) sectionSeen = true;
      if (inSection && !key) continue;  // the section goes
      out.push_back(line);
      sectionEnd = out.size();
      continue;
    }
    if (inSection && !key) continue;
    if (inSection && IsKey(line, &k, &v) && SameName(k, key)) {
      // The first match is replaced in its place. Further matches are dropped, and with a null
      // value the first one is too, so a write leaves at most one entry for the key.
      if (value && !done) out.push_back(std::string(key) + "=" + value);
      done = true;
      sectionEnd = out.size();
      continue;
    }
    out.push_back(line);
    // Blank lines do not move the mark. For "[A]", "x=1", "", "[B]" it stays at 2, so a new key of
    // A lands after "x=1" and before the blank line.
    if (inSection && !Trim(line).empty()) sectionEnd = out.size();
  }
  // The last section of a file has no header after it to trigger the insertion in the loop, so it
  // is done here.
  if (inSection && !done && key && value) {
    out.insert(out.begin() + static_cast<long>(sectionEnd), std::string(key) + "=" + value);
    done = true;
  }
  if (!sectionSeen && key && value) {
    out.push_back("[" + std::string(section) + "]");
    out.push_back(std::string(key) + "=" + value);
  }
  if (!WriteAll(path, out)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

}  // namespace w32
