/*
 * Works out, from environment variables with fallbacks, the folders for configuration and runtime
 * files, makes them before handing back their paths, and maps program names to file stems.
 * ConfigFolder makes missing parents too, while RuntimeFolder makes the last level alone and then
 * checks its owner and mode. Stems set through SetRuntimeFileName sit in one process-wide map that
 * RuntimeFileStem consults, so a naming has to be set before the stem is asked for.
 */
#include "platform/win32/config_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/failures/failures.h"

namespace w32 {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable and an empty one look the same to callers, who test `empty()` alone.
  return v && *v ? std::string(v) : std::string();
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  tb::Failure(tb::kFnfErr, 0, "no home folder");
}

// Makes each missing folder of `path` (mode 0700 for the last one).
void MakeFolders(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    // Stops at each slash and at the end: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the
    // leading slash, which would give an empty part.
    if (i != path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      tb::Failure(tb::kDirFulErr, 0, "cannot make " + part + ": " + std::strerror(errno));
    }
  }
}

// Makes `path` as a private folder, or checks that the existing one is one.
void MakePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    tb::Failure(tb::kDirFulErr, 0, "cannot make " + path + ": " + std::strerror(errno));
  }
  struct stat st {};
  // lstat does not follow a symbolic link, so a link to a folder fails S_ISDIR. Mode 0750 is
  // refused, since 0750 & 077 leaves 050.
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0) {
    tb::Failure(tb::kWrPermErr, 0, path + " is not a private folder of this user");
  }
}

}  // namespace

std::string ConfigFolder() {
  std::string base = Env("XDG_CONFIG_HOME");
  if (base.empty() || base[0] != '/') base = HomeFolder() + "/.config";
  std::string folder = base + "/orbidraft";
  MakeFolders(folder);
  return folder;
}

std::string RuntimeFolder() {
  std::string runtime = Env("XDG_RUNTIME_DIR");
  std::string folder;
  if (!runtime.empty() && runtime[0] == '/') {
    folder = runtime + "/orbidraft";
  } else {
    std::string tmp = Env("TMPDIR");
    if (tmp.empty() || tmp[0] != '/') tmp = "/tmp";
    // The user id keeps users who share one temporary folder apart.
    folder = tmp + "/orbidraft-" + std::to_string(getuid());
  }
  MakePrivateFolder(folder);
  return folder;
}

namespace {

std::map<std::string, std::string>& RuntimeNames() {
  static std::map<std::string, std::string> names;
  return names;
}

std::string SafeStem(const std::string& name) {
  std::string out;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    out += ok ? c : '_';
  }
  if (out.size() > 40) out.resize(40);
  return out.empty() ? std::string("_") : out;
}

}  // namespace

std::string RuntimeFileStem(const std::string& name) {
  auto it = RuntimeNames().find(name);
  // A registered stem is filtered as well: "a/b" becomes "a_b" either way.
  return SafeStem(it != RuntimeNames().end() ? it->second : name);
}

void SetRuntimeFileName(const std::string& name, const std::string& stem) {
  if (stem.empty())
    RuntimeNames().erase(name);
  else
    RuntimeNames()[name] = stem;
}

}  // namespace w32
