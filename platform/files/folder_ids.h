// Folder ids: the 32-bit numbers that file specifications carry for their
// folder. Drawings store them, so an id keeps naming the same folder from one
// run to the next: every id given out is appended to a small table in the
// configuration folder and read back at start.
//
// Fixed ids: 1 is the parent of the root, 2 the root folder "/". Assigned ids
// start at 100.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tb {

inline constexpr std::int32_t kRootParentDirID = 1;
inline constexpr std::int32_t kRootDirID = 2;
inline constexpr std::int32_t kFirstAssignedDirID = 100;

class FolderIdTable {
 public:
  // `store` is the table's file; an empty path keeps the ids in memory only.
  explicit FolderIdTable(std::filesystem::path store = {});

  // Forgets the ids in memory and reads the store again. Damaged lines of the
  // store are skipped; a missing store is an empty table.
  void Load();

  // The id of a folder (an absolute path), given out and stored when new.
  std::int32_t IdForPath(const std::filesystem::path& folder);
  // The id already given to a folder, if any.
  std::optional<std::int32_t> FindId(const std::filesystem::path& folder) const;
  // The folder of an id, if the id is known.
  std::optional<std::filesystem::path> PathForId(std::int32_t id) const;

  const std::filesystem::path& store() const { return store_; }

 private:
  void Add(std::int32_t id, const std::string& path);
  // Reads every line of the store; answers the length of its complete lines,
  // or nothing when the store could not be read.
  std::optional<std::size_t> ReadStore(int fd);
  std::int32_t NextFreeId() const;
  std::optional<std::int32_t> AppendToStore(const std::string& key);

  std::filesystem::path store_;
  std::map<std::int32_t, std::string> byId_;
  std::map<std::string, std::int32_t> byPath_;
  std::int32_t next_ = kFirstAssignedDirID;
};

// The process-wide table, bound to "folder-ids" in the configuration folder
// and read on first use.
FolderIdTable& TheFolderIdTable();
// Binds the process-wide table again to the configuration folder named by the
// environment now, and reads it (a restart of the program, as far as folder
// ids go).
void ReloadFolderIdTable();

// The form a folder path takes in the table: absolute, normalised, without a
// trailing separator.
std::string CanonicalFolderPath(const std::filesystem::path& folder);

}  // namespace tb
