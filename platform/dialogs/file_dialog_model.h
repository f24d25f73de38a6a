// The model behind our open and save dialog: the filter list ("description",
// "patterns" pairs), the folder shown and its listing (folders first, then the
// files that match the chosen kind), the selection, the name field and the
// answer. No drawing here: file_dialog.h shows a model and feeds it the
// user's choices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

struct FileFilter {
  std::string description;            // "Orbidraft files (*.OBX)"
  std::vector<std::string> patterns;  // "*.OBX", "*.OBT"; "*.*" takes every file
};

// Reads a Windows filter list: zero-terminated texts in pairs, ended by an
// empty text. At most `maxBytes` bytes are read; an unfinished pair is
// dropped.
std::vector<FileFilter> ParseFilterList(const char* list, std::size_t maxBytes = 65536);
// A name against a pattern with '*' and '?', letters compared without case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// The program's filter of every file list: it gets a flag, a spare
// argument, the dialog's record and each entry's record, and answers
// non-zero to hide the entry. An entry's attribute word holds 0x10 for a
// folder and 0x80 for a plain file (0x40 and 0x400, devices and links that
// lead nowhere, never reach a list).
struct FileListDialogRecord {
  std::int16_t value = 0;
};
struct FileListEntryRecord {
  std::uint32_t attributes = 0;
  std::int16_t value = 0;
};
using FileListFilterProc = std::uint32_t (*)(std::int32_t flag, std::int32_t spare,
                                             FileListDialogRecord* dialog,
                                             FileListEntryRecord* entry);
// Installs the filter (null: none); answers the previous one.
FileListFilterProc SetFileListFilter(FileListFilterProc filter);
FileListFilterProc GetFileListFilter();

struct FileEntry {
  std::string name;  // native (UTF-8); ".." for the parent folder
  bool isFolder = false;
};

class FileDialogModel {
 public:
  enum class Mode { kOpen, kSave };
  // What Accept did.
  enum class Outcome { kAccepted, kEnteredFolder, kRefused };

  FileDialogModel(Mode mode, std::vector<FileFilter> filters, int filterIndex,
                  const std::filesystem::path& folder, std::string fileName);

  Mode mode() const { return mode_; }
  const std::vector<FileFilter>& filters() const { return filters_; }
  int filterIndex() const { return filterIndex_; }  // 0-based
  void SetFilterIndex(int index);
  const std::filesystem::path& folder() const { return folder_; }
  // Shows another folder; false (nothing changes) when it cannot be listed.
  bool SetFolder(const std::filesystem::path& folder);
  void Refresh();
  const std::vector<FileEntry>& entries() const { return entries_; }

  int selection() const { return selection_; }  // -1: none
  // Selects an entry (clamped); a file's name goes into the name field.
  void Select(int index);
  void MoveSelection(int delta);
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Opens the selected folder (true), or the parent for "..".
  bool OpenSelectedFolder();
  // The name field (or, when it is empty, the selection) as the answer: a
  // folder is entered; a file is accepted when an open dialog finds it and a
  // save dialog may make it (a name without extension gets the default one).
  Outcome Accept();
  // The accepted path (after kAccepted).
  const std::filesystem::path& result() const { return result_; }
  // Why the last Accept refused, as a sentence for the user naming what was
  // typed (UTF-8); empty after anything else.
  const std::string& refusal() const { return refusal_; }
  void SetDefaultExtension(std::string ext) { defaultExt_ = std::move(ext); }
  // The extension a saved name without one gets.
  std::string SaveExtension() const;
  // A caller's filter: answers true to hide an item of the listing (the
  // item's full path; whether it is a folder). Folders are filtered too.
  using HideFilter = std::function<bool(const std::filesystem::path&, bool isFolder)>;
  void SetHideFilter(HideFilter hide) {
    hide_ = std::move(hide);
    Refresh();
  }
  // The selected entry's full path (empty when none).
  std::filesystem::path SelectedPath() const;
  // True when the accepted file exists already (a save dialog asks first).
  bool ResultExists() const;

 private:
  bool Matches(const std::string& name) const;

  Mode mode_;
  std::vector<FileFilter> filters_;
  int filterIndex_ = 0;
  std::filesystem::path folder_;
  std::vector<FileEntry> entries_;
  int selection_ = -1;
  std::string name_;
  std::string defaultExt_;
  std::filesystem::path result_;
  std::string refusal_;
  HideFilter hide_;
};

}  // namespace tb
