#include "platform/dialogs/file_dialog_model.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>
#include <utility>

namespace tb {
namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string UpperCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

std::vector<std::string> SplitPatterns(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view p = text.substr(start, end - start);
    while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
    while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
    if (!p.empty()) out.emplace_back(p);
    start = end + 1;
  }
  return out;
}

}  // namespace

std::vector<FileFilter> ParseFilterList(const char* list, std::size_t maxBytes) {
  std::vector<FileFilter> out;
  if (!list) return out;
  std::size_t at = 0;
  auto next = [&](std::string* text) {
    const void* zero = std::memchr(list + at, 0, maxBytes - at);
    if (!zero) return false;
    const std::size_t end = static_cast<const char*>(zero) - list;
    text->assign(list + at, end - at);
    at = end + 1;
    return true;
  };
  while (at < maxBytes) {
    std::string description, patterns;
    if (!next(&description) || description.empty()) break;
    if (at >= maxBytes || !next(&patterns)) break;
    out.push_back(FileFilter{description, SplitPatterns(patterns)});
  }
  return out;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Iterative wildcard match with one back-tracking point.
  std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

FileDialogModel::FileDialogModel(Mode mode, std::vector<FileFilter> filters, int filterIndex,
                                 const std::filesystem::path& folder, std::string fileName)
    : mode_(mode), filters_(std::move(filters)), name_(std::move(fileName)) {
  filterIndex_ =
      filters_.empty() ? 0 : std::clamp(filterIndex, 0, static_cast<int>(filters_.size()) - 1);
  std::error_code ec;
  std::filesystem::path start = folder.empty() ? std::filesystem::current_path(ec) : folder;
  if (!SetFolder(start)) SetFolder(std::filesystem::current_path(ec));
}

// The extension a saved name without one gets: the chosen kind's own (its
// first pattern "*.EXT"), else the dialog's default (for "*.*").
std::string FileDialogModel::SaveExtension() const {
  if (!filters_.empty()) {
    const auto& patterns = filters_[static_cast<std::size_t>(filterIndex_)].patterns;
    if (!patterns.empty()) {
      const std::string& p = patterns.front();
      if (p.size() > 2 && p.compare(0, 2, "*.") == 0 &&
          p.find_first_of("*?;", 2) == std::string::npos) {
        std::string ext = p.substr(2);
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return ext;
      }
    }
  }
  return defaultExt_;
}

void FileDialogModel::SetFilterIndex(int index) {
  if (index < 0 || index >= static_cast<int>(filters_.size())) return;
  filterIndex_ = index;
  Refresh();
}

bool FileDialogModel::Matches(const std::string& name) const {
  if (filters_.empty()) return true;
  for (const std::string& p : filters_[static_cast<std::size_t>(filterIndex_)].patterns) {
    if (MatchesPattern(name, p)) return true;
  }
  return false;
}

bool FileDialogModel::SetFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ec);
  if (ec || !std::filesystem::is_directory(canonical, ec)) return false;
  std::filesystem::directory_iterator it(canonical, ec);
  if (ec) return false;
  folder_ = canonical;
  Refresh();
  return true;
}

namespace {
FileListFilterProc gFileListFilter = nullptr;

// Whether the program's file-list filter hides the entry.
bool HiddenByListFilter(bool isFolder) {
  if (!gFileListFilter) return false;
  FileListDialogRecord dialog;
  FileListEntryRecord entry;
  entry.attributes = isFolder ? 0x10 : 0x80;
  return gFileListFilter(1, 0, &dialog, &entry) != 0;
}
}  // namespace

FileListFilterProc SetFileListFilter(FileListFilterProc filter) {
  return std::exchange(gFileListFilter, filter);
}
FileListFilterProc GetFileListFilter() { return gFileListFilter; }

void FileDialogModel::Refresh() {
  entries_.clear();
  selection_ = -1;
  std::vector<FileEntry> folders, files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden items
    std::error_code typeEc;
    if (it->is_directory(typeEc)) {
      if (HiddenByListFilter(true)) continue;
      if (!hide_ || !hide_(it->path(), true)) folders.push_back({name, true});
    } else if (it->is_regular_file(typeEc) && Matches(name)) {
      if (HiddenByListFilter(false)) continue;
      if (!hide_ || !hide_(it->path(), false)) files.push_back({name, false});
    }
  }
  auto byName = [](const FileEntry& a, const FileEntry& b) {
    return UpperCopy(a.name) < UpperCopy(b.name);
  };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  if (folder_.has_parent_path() && folder_ != folder_.root_path()) entries_.push_back({"..", true});
  entries_.insert(entries_.end(), folders.begin(), folders.end());
  entries_.insert(entries_.end(), files.begin(), files.end());
}

void FileDialogModel::Select(int index) {
  if (entries_.empty()) {
    selection_ = -1;
    return;
  }
  selection_ = std::clamp(index, 0, static_cast<int>(entries_.size()) - 1);
  const FileEntry& e = entries_[static_cast<std::size_t>(selection_)];
  if (!e.isFolder) name_ = e.name;
}

void FileDialogModel::MoveSelection(int delta) {
  Select(selection_ < 0 ? (delta > 0 ? 0 : static_cast<int>(entries_.size()) - 1)
                        : selection_ + delta);
}

bool FileDialogModel::OpenSelectedFolder() {
  if (selection_ < 0) return false;
  const FileEntry e = entries_[static_cast<std::size_t>(selection_)];
  if (!e.isFolder) return false;
  return SetFolder(e.name == ".." ? folder_.parent_path() : folder_ / e.name);
}

FileDialogModel::Outcome FileDialogModel::Accept() {
  refusal_.clear();
  std::string name = name_;
  if (name.empty()) {
    if (OpenSelectedFolder()) return Outcome::kEnteredFolder;
    refusal_ = mode_ == Mode::kSave ? "Please type a name for the file."
                                    : "Please type a name or choose a file.";
    return Outcome::kRefused;
  }
  const std::string quoted = "\"" + name + "\"";
  std::filesystem::path path(name);
  if (path.is_relative()) path = folder_ / path;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    if (SetFolder(path)) {
      name_.clear();
      return Outcome::kEnteredFolder;
    }
    refusal_ = "The folder " + quoted + " cannot be opened.";
    return Outcome::kRefused;
  }
  if (!std::filesystem::is_directory(path.parent_path(), ec)) {
    const std::filesystem::path typed = std::filesystem::path(name).parent_path();
    refusal_ = "There is no folder \"" + typed.string() + "\" for " + quoted + ".";
    return Outcome::kRefused;
  }
  if (mode_ == Mode::kSave) {
    if (!path.has_extension()) {
      const std::string ext = SaveExtension();
      if (!ext.empty()) path += "." + ext;
    }
  } else if (!std::filesystem::is_regular_file(path, ec)) {
    refusal_ = quoted + " could not be found in this folder.";
    return Outcome::kRefused;
  }
  // "../b/x" names the file in b: the answer is the plain path.
  result_ = std::filesystem::weakly_canonical(path.parent_path(), ec) / path.filename();
  if (ec) result_ = path;
  return Outcome::kAccepted;
}

std::filesystem::path FileDialogModel::SelectedPath() const {
  if (selection_ < 0) return {};
  const FileEntry& e = entries_[static_cast<std::size_t>(selection_)];
  return e.name == ".." ? folder_.parent_path() : folder_ / e.name;
}

bool FileDialogModel::ResultExists() const {
  std::error_code ec;
  return !result_.empty() && std::filesystem::exists(result_, ec);
}

}  // namespace tb
