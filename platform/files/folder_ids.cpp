#include "platform/files/folder_ids.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>
#include <memory>

#include "platform/files/config_folder.h"

namespace tb {
namespace {

constexpr char kStoreName[] = "folder-ids";
constexpr char kStoreHeader[] = "orbidraft folder ids 1\n";

// One line per id: the decimal id, a tab, the path with '\' and line ends
// escaped so that every path fits on one line.
std::string Escape(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    if (text[i] == '\\') {
      out += '\\';
    } else if (text[i] == 'n') {
      out += '\n';
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Holds an advisory lock on the store while ids are read and appended, so
// that two running copies of the program never give one id to two folders.
class StoreLock {
 public:
  explicit StoreLock(const std::filesystem::path& store) {
    fd_ = open(store.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~StoreLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the lock
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string CanonicalFolderPath(const std::filesystem::path& folder) {
  std::filesystem::path p = folder.lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

FolderIdTable::FolderIdTable(std::filesystem::path store) : store_(std::move(store)) {}

void FolderIdTable::Add(std::int32_t id, const std::string& path) {
  // The first line for an id or a path wins; later ones are damage.
  if (byId_.count(id) || byPath_.count(path)) return;
  byId_.emplace(id, path);
  byPath_.emplace(path, id);
  if (id >= next_ && id < std::numeric_limits<std::int32_t>::max()) next_ = id + 1;
}

std::int32_t FolderIdTable::NextFreeId() const {
  if (!byId_.count(next_)) return next_;
  // Only a store with ids at the very top of the range gets here.
  std::int32_t id = kFirstAssignedDirID;
  while (byId_.count(id)) ++id;
  return id;
}

std::optional<std::size_t> FolderIdTable::ReadStore(int fd) {
  std::string text;
  if (lseek(fd, 0, SEEK_SET) < 0) return std::nullopt;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  std::string_view rest(text);
  std::string_view header(kStoreHeader);
  header.remove_suffix(1);
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    // A last line without its line end was cut short: leave it out.
    if (end == std::string_view::npos) break;
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line == header) continue;
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::int32_t id = 0;
    auto [ptr, ec] = std::from_chars(line.data(), line.data() + tab, id);
    if (ec != std::errc() || ptr != line.data() + tab || id < kFirstAssignedDirID) continue;
    std::optional<std::string> path = Unescape(line.substr(tab + 1));
    if (!path || path->empty() || (*path)[0] != '/') continue;
    Add(id, CanonicalFolderPath(*path));
  }
  return text.size() - rest.size();
}

void FolderIdTable::Load() {
  byId_.clear();
  byPath_.clear();
  next_ = kFirstAssignedDirID;
  if (store_.empty()) return;
  int fd = open(store_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ReadStore(fd);
  close(fd);
}

std::optional<std::int32_t> FolderIdTable::FindId(const std::filesystem::path& folder) const {
  std::string key = CanonicalFolderPath(folder);
  if (key == "/") return kRootDirID;
  auto it = byPath_.find(key);
  if (it == byPath_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::filesystem::path> FolderIdTable::PathForId(std::int32_t id) const {
  if (id == kRootDirID || id == kRootParentDirID) return std::filesystem::path("/");
  auto it = byId_.find(id);
  if (it == byId_.end()) return std::nullopt;
  return std::filesystem::path(it->second);
}

std::int32_t FolderIdTable::IdForPath(const std::filesystem::path& folder) {
  if (auto id = FindId(folder)) return *id;
  std::string key = CanonicalFolderPath(folder);
  if (auto id = AppendToStore(key)) return *id;
  // Without a writable store the id lasts for this run only.
  std::int32_t id = NextFreeId();
  Add(id, key);
  return id;
}

std::optional<std::int32_t> FolderIdTable::AppendToStore(const std::string& key) {
  if (store_.empty()) return std::nullopt;
  if (store_.parent_path() == ConfigFolderPath() && EnsureConfigFolder(nullptr) != kNoErr)
    return std::nullopt;
  StoreLock lock(store_);
  if (lock.fd() < 0) return std::nullopt;
  // Another copy of the program may have added ids since we read.
  std::optional<std::size_t> read = ReadStore(lock.fd());
  if (!read) return std::nullopt;
  std::size_t complete = *read;
  if (auto id = FindId(key)) return *id;
  off_t size = lseek(lock.fd(), 0, SEEK_END);
  if (size < 0) return std::nullopt;
  // A last line that was cut short goes: ended by the next line, it could
  // read as an id for a wrong folder.
  if (static_cast<std::size_t>(size) > complete) {
    if (ftruncate(lock.fd(), static_cast<off_t>(complete)) != 0) return std::nullopt;
    size = static_cast<off_t>(complete);
  }
  std::string text;
  if (size == 0) text = kStoreHeader;
  std::int32_t id = NextFreeId();
  text += std::to_string(id) + "\t" + Escape(key) + "\n";
  if (!WriteAll(lock.fd(), text)) {
    // Never leave half a line behind: it could later read as a wrong id.
    if (ftruncate(lock.fd(), size) != 0) {
      // Nothing more can be done: the half line is left out when read.
    }
    return std::nullopt;
  }
  Add(id, key);
  return id;
}

FolderIdTable& TheFolderIdTable() {
  static std::unique_ptr<FolderIdTable> table;
  if (!table) {
    table = std::make_unique<FolderIdTable>(ConfigFolderPath() / kStoreName);
    table->Load();
  }
  return *table;
}

void ReloadFolderIdTable() {
  FolderIdTable& table = TheFolderIdTable();
  table = FolderIdTable(ConfigFolderPath() / kStoreName);
  table.Load();
}

}  // namespace tb
