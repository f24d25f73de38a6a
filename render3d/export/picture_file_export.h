// Exporting a rendered picture file as an image: the one pending export
// choice (ExportRecord) that the render options dialog makes before an
// export rendering, and the export of a spooled picture file either with
// that choice or through the export save dialog.
//
// A picture file here is a picture spool file: a 512-byte header followed by
// the picture. The conversion into the image formats (BMP, JPEG, Photoshop,
// TIFF, PNG, GIF, at most 4000 pixels wide, written beside the target and
// renamed into place) is the picture exporter's; the exchange layer
// installs it at start-up. The choice of format and file is the program's
// save dialog, offering the eight kinds of the format table, with the
// floating palettes hidden while it runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/files/file_spec.h"

// The one pending export choice.
struct ExportRecord {
  tb::FSSpec target{};                  // the file to write
  std::uint32_t fileType = 0x20202020;  // the chosen format's file type
  std::int16_t script = 0;              // script code of the file name
  std::int16_t formatIndex = 0;         // the chosen format's index (1..8)
};
ExportRecord& TheExportRecord();

// A file reference for a full path: volume 0, folder 0, the path as the
// name.
tb::FSSpec MakeFileSpecFromPath(const std::string& path);

// The format index (1..8) of a file type of the format table; 0 for none.
std::int16_t ExportFormatIndex(std::uint32_t fileType);

// Converts a picture file into format `formatIndex` at `target`. Answers 0,
// -8961 for a format with no writer here, or the writer's error.
using PictureFormatConverter = std::int16_t (*)(const std::filesystem::path& pictureFile,
                                                const std::filesystem::path& target,
                                                std::int16_t formatIndex);
// Installs the converter; answers the previous one. Without one every
// export answers -8961.
PictureFormatConverter SetPictureFormatConverter(PictureFormatConverter converter);

// The brackets that hide the floating palettes around a modal dialog.
struct ModalSuppression {
  void (*begin)() = nullptr;
  void (*end)() = nullptr;
};
void SetExportModalSuppression(const ModalSuppression& brackets);
// Hides the floating palettes (nothing when no brackets are installed);
// each begin is matched by an end.
void BeginExportModalSuppression();
void EndExportModalSuppression();

// The export save dialog: the eight kinds of the format table; answers
// true when the user confirmed, with the chosen file and file type.
// `preview` is the picture the dialog may show (may be empty).
bool PutExportFileWithSuppression(const std::string& prompt, const std::string& defaultName,
                                  std::span<const std::uint8_t> preview,
                                  std::filesystem::path* path, std::uint32_t* fileType,
                                  bool suppress);

// The save dialog of the movie exports: true when the user confirmed, with
// the chosen file in `spec`.
bool PutFileWithSuppression(const std::string& prompt, const std::string& defaultName,
                            tb::FSSpec* spec, bool suppress);

// Runs the export save dialog for a picture about to be rendered (the
// picture, when given, is what the dialog can show). Answers the filled
// export record, or none when cancelled or failed. An existing file of the
// chosen name is removed, so the export later writes it afresh.
ExportRecord* ChooseExportTarget(std::span<const std::uint8_t> picture);

// Exports the picture file at `path`: with a record into its target and
// format, without one through the export save dialog. Answers 0, -128 when
// the user cancelled, -43 when a picture target cannot be moved into place,
// -8961 for the QuickTime image format, or the converter's error.
std::int16_t ExportPictureFile(const ExportRecord* record, const std::filesystem::path& path);
std::int16_t ExportPictureFileByRecord(const ExportRecord& record,
                                       const std::filesystem::path& path);
std::int16_t ExportPictureFileByDialog(const std::filesystem::path& path);
