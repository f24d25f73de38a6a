/*
 * Turns the four Standard File calls into one run of our file dialog and its result into a
 * StandardFileReply. Each call packs its arguments into a RunSpec; Run makes dialog options of it,
 * wraps the filter and hook in callbacks, and fills the reply after the dialog closes. The same
 * reply also serves the hook while the dialog is open, so it is emptied both before and after.
 * Texts pass from Mac Roman to UTF-8 on the way in, and names go back to Mac Roman for the
 * filter's catalogue record.
 */
#include "platform/dialogs/standard_file.h"

#include <string>

#include "platform/dialogs/file_dialog.h"
#include "platform/files/file_types.h"
#include "platform/text/mac_roman.h"

namespace tb {
namespace {

// The filter for a type list: the patterns of each type's extensions.
std::vector<FileFilter> FiltersForTypes(std::int16_t numTypes, const OSType* typeList) {
  FileFilter f;
  if (numTypes > 0 && typeList) {
    f.description = "Files of the chosen kinds";
    for (std::int16_t i = 0; i < numTypes; ++i) {
      for (const FileKindEntry& kind : kFileKindTable) {
        // The search goes on after a match, so a type with several rows in the table gets the
        // extensions of each.
        if (kind.type != typeList[i]) continue;
        std::string_view exts = kind.extensions;
        while (!exts.empty()) {
          const std::size_t semi = exts.find(';');
          // Extensions are parted by semicolons: "txt;text" gives "*.txt" and "*.text". For the
          // last one `semi` is npos, and substr then takes the rest.
          f.patterns.push_back("*." + std::string(exts.substr(0, semi)));
          exts = semi == std::string_view::npos ? std::string_view() : exts.substr(semi + 1);
        }
      }
    }
    if (f.patterns.empty()) f.patterns.push_back("*.*");  // types outside the table
  } else {
    f.description = "All Files (*.*)";
    f.patterns.push_back("*.*");
  }
  return {f};
}

void FillSpec(const std::filesystem::path& path, FSSpec* spec) {
  *spec = FSSpec{};
  PathToFSSpec(path, spec);
}

// The catalogue record a file filter sees for an item of the listing.
CInfoPBRec CatalogRecord(const std::filesystem::path& path, bool isFolder, Str255* name) {
  CInfoPBRec pb;
  name->Assign(Utf8ToMacRoman(path.filename().string()));
  // The record only points to the name, so the caller must keep the string alive as long as it
  // uses the record.
  pb.ioNamePtr = name;
  pb.ioFlAttrib = isFolder ? kDirectoryAttrib : 0;
  FSSpec spec;
  FillSpec(path, &spec);
  pb.ioVRefNum = spec.vRefNum;
  pb.ioFlParID = spec.parID;
  if (!isFolder) pb.ioFlFndrInfo.fdType = FileTypeForName(path.filename().string());
  return pb;
}

struct RunSpec {
  FileDialogModel::Mode mode;
  std::string prompt;
  std::string defaultName;
  // Zero or less, or a null typeList, lists every file.
  std::int16_t numTypes = -1;
  const OSType* typeList = nullptr;
  FileFilterYDProc filter;
  DlgHookYDProc hook;
  void* data = nullptr;
};

void Run(const RunSpec& run, StandardFileReply* reply) {
  if (!reply) return;
  *reply = StandardFileReply{};
  FileDialogOptions o;
  o.mode = run.mode;
  o.title = run.mode == FileDialogModel::Mode::kSave ? "Save" : "Open";
  o.prompt = run.prompt;
  o.fileName = run.defaultName;
  o.overwritePrompt = run.mode == FileDialogModel::Mode::kSave;
  // A save dialog drops the type list and shows all files.
  o.filters =
      FiltersForTypes(run.mode == FileDialogModel::Mode::kSave ? -1 : run.numTypes, run.typeList);
  if (run.filter) {
    // The callbacks refer to `run` and `reply`, which both outlive the RunFileDialog call below.
    o.hide = [&run](const std::filesystem::path& path, bool isFolder) {
      Str255 name;
      CInfoPBRec pb = CatalogRecord(path, isFolder, &name);
      return run.filter(&pb, run.data);
    };
  }
  if (run.hook) {
    o.notify = [&run, reply](FileDialogNote note, FileDialogModel& model) {
      DialogPtr d = CurrentFileDialog();
      if (note == FileDialogNote::kInitDone) {
        run.hook(sfHookFirstCall, d, run.data);
      } else if (note == FileDialogNote::kSelectionChange ||
                 note == FileDialogNote::kFolderChange) {
        const std::filesystem::path selected = model.SelectedPath();
        // The selection indexes entries() only when there is a selected path.
        if (!selected.empty()) {
          FillSpec(selected, &reply->sfFile);
          reply->sfIsFolder = model.entries()[static_cast<std::size_t>(model.selection())].isFolder;
        }
        // The hook's answer isn't used, and the callback answers true whatever the hook returned.
        run.hook(note == FileDialogNote::kFolderChange ? sfHookOpenFolder : sfHookNullEvent, d,
                 run.data);
      } else if (note == FileDialogNote::kFileOk) {
        run.hook(sfHookLastCall, d, run.data);
      }
      return true;
    };
  }
  FileDialogResult r = RunFileDialog(o);
  *reply = StandardFileReply{};
  // The reply was emptied again above, so after Cancel nothing stays of the selections noted for
  // the hook.
  if (!r.ok) return;
  std::error_code ec;
  // The error_code form reports trouble as false instead of throwing. The test runs for open
  // dialogs too, so sfReplacing is also true for an existing file that was opened.
  reply->sfReplacing = std::filesystem::exists(r.path, ec);
  FillSpec(r.path, &reply->sfFile);
  reply->sfType = FileTypeForName(r.path.filename().string());
  reply->sfGood = true;
}

}  // namespace

void StandardGetFile(const FileFilterProc& fileFilter, std::int16_t numTypes,
                     const OSType* typeList, StandardFileReply* reply) {
  RunSpec run{FileDialogModel::Mode::kOpen, "", "", numTypes, typeList, nullptr, nullptr, nullptr};
  // Wrapped only when set: a lambda around an empty function would count as a filter and throw
  // when called.
  if (fileFilter)
    run.filter = [&fileFilter](const CInfoPBRec* pb, void*) { return fileFilter(pb); };
  Run(run, reply);
}

void StandardPutFile(const Str255& prompt, const Str255& defaultName, StandardFileReply* reply) {
  RunSpec run{FileDialogModel::Mode::kSave,
              MacRomanToUtf8(prompt.View()),
              MacRomanToUtf8(defaultName.View()),
              -1,
              nullptr,
              nullptr,
              nullptr,
              nullptr};
  Run(run, reply);
}

void CustomGetFile(const FileFilterYDProc& fileFilter, std::int16_t numTypes,
                   const OSType* typeList, StandardFileReply* reply, std::int16_t, Point,
                   const DlgHookYDProc& dlgHook, void* yourData, const Str255& prompt) {
  // The dialog id and position are left unnamed because nothing here uses them.
  RunSpec run{FileDialogModel::Mode::kOpen,
              MacRomanToUtf8(prompt.View()),
              "",
              numTypes,
              typeList,
              fileFilter,
              dlgHook,
              yourData};
  Run(run, reply);
}

void CustomPutFile(const Str255& prompt, const Str255& defaultName, StandardFileReply* reply,
                   std::int16_t, Point, const DlgHookYDProc& dlgHook, void* yourData) {
  // The -1 and the null pointers stand for no type list and no filter; only the hook and its data
  // are passed on.
  RunSpec run{FileDialogModel::Mode::kSave,
              MacRomanToUtf8(prompt.View()),
              MacRomanToUtf8(defaultName.View()),
              -1,
              nullptr,
              nullptr,
              dlgHook,
              yourData};
  Run(run, reply);
}

}  // namespace tb
