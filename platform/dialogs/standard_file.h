// Standard File: the toolbox's open and save dialogs with a reply record,
// shown by our file dialog (file_dialog.h). The type list chooses the files
// listed (by the extensions of the file-kind table; none: every file); a
// file filter hides items (answering true); the dialog hook is told of the
// first call, of each change of selection (as a null-event call, with the
// reply's sfFile naming the selected item) and of the last call.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/files/catalog.h"
#include "platform/files/file_spec.h"
#include "platform/text/pstring.h"
#include "platform/windows/window_record.h"

namespace tb {

#pragma pack(push, 2)
struct StandardFileReply {
  bool sfGood = false;
  bool sfReplacing = false;
  OSType sfType = 0;
  FSSpec sfFile;
  std::int16_t sfScript = 0;  // smRoman
  std::int16_t sfFlags = 0;
  bool sfIsFolder = false;
  bool sfIsVolume = false;
  std::int32_t sfReserved1 = 0;
  std::int16_t sfReserved2 = 0;
};
#pragma pack(pop)

// The standard dialog ids and the hook's item values.
inline constexpr std::int16_t sfGetDialogID = -6042;
inline constexpr std::int16_t sfPutDialogID = -6043;
inline constexpr std::int16_t sfHookFirstCall = -1;
inline constexpr std::int16_t sfHookLastCall = -2;
inline constexpr std::int16_t sfHookNullEvent = 100;
inline constexpr std::int16_t sfHookOpenFolder = 103;

// Answers true to hide the item the record describes.
using FileFilterYDProc = std::function<bool(const CInfoPBRec* pb, void* yourData)>;
using FileFilterProc = std::function<bool(const CInfoPBRec* pb)>;
// Answers the item to treat as hit (the given one to pass it on).
using DlgHookYDProc =
    std::function<std::int16_t(std::int16_t item, DialogPtr dialog, void* yourData)>;

void StandardGetFile(const FileFilterProc& fileFilter, std::int16_t numTypes,
                     const OSType* typeList, StandardFileReply* reply);
void StandardPutFile(const Str255& prompt, const Str255& defaultName, StandardFileReply* reply);
// The custom forms: dlgID and where are accepted but our one dialog is shown;
// the prompt of a get dialog comes from `prompt`.
void CustomGetFile(const FileFilterYDProc& fileFilter, std::int16_t numTypes,
                   const OSType* typeList, StandardFileReply* reply, std::int16_t dlgID,
                   Point where, const DlgHookYDProc& dlgHook, void* yourData,
                   const Str255& prompt = Str255(""));
void CustomPutFile(const Str255& prompt, const Str255& defaultName, StandardFileReply* reply,
                   std::int16_t dlgID, Point where, const DlgHookYDProc& dlgHook, void* yourData);

}  // namespace tb
