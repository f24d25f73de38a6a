// The program's open and save dialogs: the file kinds it knows, the kind
// lists of the dialogs, the two entry points and their hooks (the save-scope
// radio buttons of "Save as", the forwarding of dialog events to a callback
// of the caller) and the reply that comes back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/file_spec.h"
#include "platform/files/file_types.h"
#include "platform/text/pstring.h"
#include "platform/win32/win32_types.h"

// Template ids of the dialogs (the program's 'WDLG' resources).
inline constexpr std::int16_t kSaveDialogTemplate = 2862;
inline constexpr std::int16_t kSaveAsDialogTemplate = 2863;
inline constexpr std::int16_t kExportRenderingDialogTemplate = 2864;
inline constexpr std::int16_t kImportDialogTemplate = 2865;
inline constexpr std::int16_t kExportRenderDialogTemplate = 2866;
inline constexpr std::int16_t kOpenPreviewDialogTemplate = 6142;
// The toolbox's standard open and save dialogs: no template of ours.
inline constexpr std::int16_t kStandardOpenDialogId = -6042;
inline constexpr std::int16_t kStandardSaveDialogId = -6043;

// Save scopes of "Save as".
inline constexpr std::int16_t kScopeNoChoice = -1999;
inline constexpr std::int16_t kScopeEntireDocument = 1;
inline constexpr std::int16_t kScopeEntireView = 2;
inline constexpr std::int16_t kScopeVisibleObjects = 3;

// Codes the hooks hand to the caller's callback besides notification codes.
inline constexpr std::int32_t kCallbackInitDone = -1;
inline constexpr std::int32_t kCallbackStaticColour = -312;
inline constexpr std::int32_t kCallbackFileOk = -1001;

// The caller's callback: (code, window or pointer, callback data) -> value.
using FileDialogCallback = std::int32_t (*)(std::int32_t code, void* windowOrPointer,
                                            void* callbackData);

// What the dialog answers, cleared before it runs.
struct FileDialogReply {
  std::uint8_t chosen = 0;     // 1 when a file was accepted
  std::uint8_t replacing = 0;  // stays 0
  tb::OSType fileType = 0;
  tb::FSSpec spec;
};

// The state of one run of "Save as" (and of template 2864).
struct SaveScopeRecord {
  w32::HWND radios[3] = {nullptr, nullptr, nullptr};  // controls 100, 101, 102
  w32::HWND typeCombo = nullptr;                      // control 1136 of the common dialog
  std::int32_t lastComboSelection = -1999;
  std::int16_t scope = kScopeNoChoice;
  char typeText[33] = {};
};

// ---- The file-kind table -------------------------------------------------

// The entry of a type, or null.
inline const tb::FileKindEntry* FileKindForType(tb::OSType type) {
  return tb::FileKindForType(type);
}
// The type whose description is exactly `text`, or 0.
inline tb::OSType FileTypeForDescription(std::string_view text) {
  return tb::FileTypeForDescription(text);
}
// The type of a length-prefixed name by its extension (after the last '.',
// upper-cased); 0 when none matches or the name has no '.'.
void FileTypeForName(const tb::Str255& name, tb::OSType* type);
// The same for a zero-terminated path.
void FileTypeForPath(const char* path, tb::OSType* type);

// The filter list of a dialog: description and patterns pairs, each text
// ended by a zero byte, and one more zero at the end. An open dialog turns
// `allFiles` on for 'TEXT' and for types the table lacks; "All Files (*.*)"
// comes first, or last with the preview template.
std::vector<char> BuildFilterList(const tb::OSType* types, std::int16_t typeCount, bool* allFiles,
                                  bool save, std::int16_t templateId);

// ---- Running the dialogs -------------------------------------------------

void RunFileDialog(const tb::Str255& title, const tb::Str255& initialName, FileDialogReply* reply,
                   std::int16_t templateId, FileDialogCallback callback, void* callbackData,
                   const tb::OSType* types, std::int16_t typeCount, const char* initialDirectory,
                   bool allFiles, bool save, tb::OSType initialType = 0);
void RunSaveFileDialog(const tb::Str255& title, const tb::Str255& initialName,
                       FileDialogReply* reply, std::int16_t templateId, FileDialogCallback callback,
                       void* callbackData, const tb::OSType* types, std::int16_t typeCount,
                       const char* initialDirectory);
void RunOpenFileDialog(const tb::Str255& title, const tb::OSType* types, std::int16_t typeCount,
                       FileDialogReply* reply, std::int16_t templateId, FileDialogCallback callback,
                       void* callbackData, const char* initialDirectory,
                       tb::OSType initialType = 0);
// The 1-based entry of a type in the kind list that BuildFilterList makes
// (all files counted where the list holds it); 1 when the type is not listed.
std::uint32_t FilterIndexOfType(const tb::OSType* types, std::int16_t typeCount, tb::OSType type,
                                bool allFiles, bool save, std::int16_t templateId);

// The path the common dialog of a hook dialog has chosen (empty when none).
std::filesystem::path GetDialogChosenPath(w32::HWND hookDialog);

// A control of a dialog: its rectangle on the screen; moved keeping its size
// or grown keeping its place (a missing control is ignored).
bool GetDialogItemRect(w32::HWND dialog, int control, w32::RECT* rect);
void MoveDialogItem(w32::HWND dialog, int control, int dx, int dy);
void GrowDialogItem(w32::HWND dialog, int control, int dx, int dy);
// Widens the common dialog's name field and kind list to its right edge.
void WidenOpenDialogControls(w32::HWND hookDialog);

// The hooks (answer 0 for every message).
std::uintptr_t GeneralFileDialogHook(w32::HWND dialog, w32::UINT msg, w32::WPARAM wParam,
                                     w32::LPARAM lParam);
std::uintptr_t SaveScopeDialogHook(w32::HWND dialog, w32::UINT msg, w32::WPARAM wParam,
                                   w32::LPARAM lParam);
