/*
 * Finds and names material library files on disk. A lookup starts in ResolveMaterialFile, which
 * checks the name as text, goes through the drawing's folder and then the program's, and tries two
 * spellings in each. TryIn then checks the file on disk, so a link that leads out of the folder is
 * refused as well. Nothing is kept between calls: the folders are worked out again each time, and
 * the program's folder is made again if it has gone.
 */
#include "attributes/materials_folder.h"

#include <cstdlib>
#include <system_error>

#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman_case.h"

namespace fs = std::filesystem;

namespace {

constexpr char kExtension[] = ".OBM";

std::string FolderName() {
  tb::Str255 name;
  tb::GetIndString(name, kMaterialNamesList, 1);
  return name.Empty() ? std::string("Materials") : name.Str();
}

fs::path DataHome() {
  // A relative XDG_DATA_HOME is ignored, as the XDG rules ask; then HOME is used, and /tmp when
  // that is unset or empty.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return fs::path(x);
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local" / "share";
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// True when `path` (resolved through links) lies inside `folder`.
bool InsideFolder(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  const fs::path full = fs::weakly_canonical(path, ec);
  if (ec) return false;
  // With links resolved, a link Materials/a.OBM to /b/a.OBM gives a relative path starting with
  // "..", and the folder itself gives ".": both are refused.
  const fs::path relative = full.lexically_relative(base);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// 0 when the file exists inside the folder, -43 when it does not.
std::int16_t TryIn(const fs::path& folder, const std::string& name, fs::path* found) {
  const fs::path candidate = folder / name;
  std::error_code ec;
  if (!fs::is_regular_file(candidate, ec) || !InsideFolder(candidate, folder)) return -43;
  *found = candidate;
  return 0;
}

}  // namespace

fs::path MaterialsInitFolder() {
  const fs::path folder = DataHome() / "orbidraft" / FolderName();
  std::error_code ec;
  // create_directories also answers false for a folder that is already there, so is_directory
  // decides.
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec) ? folder : fs::path();
}

fs::path MaterialsFolder() { return MaterialsInitFolder(); }

fs::path DrawingMaterialsFolder(const fs::path& drawingFile) {
  if (drawingFile.empty()) return {};
  const fs::path folder = drawingFile.parent_path() / FolderName();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return {};
  if (SameFolder(folder, MaterialsFolder())) return {};
  return folder;
}

fs::path DrawingMaterialsFolderPath(const fs::path& drawingFile) {
  if (drawingFile.empty()) return {};
  const fs::path folder = drawingFile.parent_path() / FolderName();
  const fs::path own = MaterialsFolder();
  std::error_code ec;
  // equivalent needs folders that exist; the canonical paths also match when the drawing's folder
  // has not been made yet.
  if (SameFolder(folder, own) || fs::weakly_canonical(folder, ec) == fs::weakly_canonical(own, ec))
    return {};
  return folder;
}

fs::path MakeDrawingMaterialsFolder(const fs::path& drawingFile) {
  const fs::path folder = DrawingMaterialsFolderPath(drawingFile);
  if (folder.empty()) return {};
  std::error_code ec;
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec) ? folder : fs::path();
}

bool IsSafeMaterialFileName(const std::string& name) {
  return IsSafeMaterialName(name) && name.find('/') == std::string::npos;
}

bool IsSafeMaterialName(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  std::size_t start = 0;
  // The end position is included so that a trailing slash is caught: "a/" gives the parts "a" and
  // "", and the empty one is refused.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string ToggleMaterialExtension(const std::string& name) {
  const std::string upper = tb::UppercaseText(name);
  const std::size_t at = upper.rfind(kExtension);
  // Only the search uses the upper-case copy, so "oak.obm" becomes "oak" in its own case; "oak"
  // becomes "oak.OBM".
  if (at != std::string::npos) return name.substr(0, at) + name.substr(at + 4);
  return name + kExtension;
}

std::string WithMaterialExtension(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  // A dot in a folder part is no extension: "v1.0/Oak" becomes "v1.0/Oak.OBM", while "Oak.v2"
  // becomes "Oak.OBM".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? name.substr(0, dot) : name) + kExtension;
}

MaterialResolution ResolveMaterialFile(const std::string& name, const fs::path& drawingFile) {
  MaterialResolution out;
  if (!IsSafeMaterialName(name)) {
    out.result = -50;
    return out;
  }
  const fs::path folders[2] = {DrawingMaterialsFolder(drawingFile), MaterialsFolder()};
  for (const fs::path& folder : folders) {
    if (folder.empty()) continue;
    for (const std::string& tried : {name, ToggleMaterialExtension(name)}) {
      // Toggling can spoil a name: ".OBM" becomes empty, which would stand for the folder itself.
      if (!IsSafeMaterialName(tried)) continue;
      if (TryIn(folder, tried, &out.path) == 0) {
        out.result = 0;
        return out;
      }
    }
  }
  out.result = -43;
  return out;
}
