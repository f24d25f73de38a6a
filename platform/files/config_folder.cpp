#include "platform/files/config_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files/os_errors.h"

namespace tb {
namespace {

std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return pw->pw_dir;
  return "/tmp";
}

// Creates one folder level; an existing folder is fine, anything else is not.
OSErr MakeFolderLevel(const std::filesystem::path& p) {
  if (mkdir(p.c_str(), 0700) == 0) return kNoErr;
  int err = errno;
  struct stat st {};
  if (err == EEXIST) return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kNoErr : kDirNFErr;
  return OSErrFromErrno(err, true);
}

}  // namespace

std::filesystem::path ConfigFolderPath() {
  // Only an absolute XDG_CONFIG_HOME counts, as the base-directory convention says.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base =
      (xdg && xdg[0] == '/') ? std::filesystem::path(xdg) : HomeFolder() / ".config";
  return (base / "orbidraft").lexically_normal();
}

OSErr EnsureConfigFolder(std::filesystem::path* folder) {
  std::filesystem::path p = ConfigFolderPath();
  if (folder) *folder = p;
  // The base may be missing too (a fresh account): create it the same way.
  if (OSErr err = MakeFolderLevel(p.parent_path()); err != kNoErr) return err;
  return MakeFolderLevel(p);
}

}  // namespace tb
