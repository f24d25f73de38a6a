#include "render3d/export/picture_file_export.h"

#include <array>
#include <string>
#include <system_error>
#include <vector>

#include "document/file_handler.h"
#include "platform/files/file_types.h"
#include "render3d/export/image_export.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int16_t kUserCancelled = -128;
constexpr std::int16_t kFileNotFound = -43;
constexpr std::int16_t kNoImageExporter = -8961;
constexpr std::int16_t kPictFormat = 4;

PictureFormatConverter gConverter = nullptr;
ModalSuppression gSuppression;

// Hides the floating palettes for the scope when asked.
class SuppressionScope {
 public:
  explicit SuppressionScope(bool on) : on_(on && gSuppression.begin && gSuppression.end) {
    if (on_) gSuppression.begin();
  }
  ~SuppressionScope() {
    if (on_) gSuppression.end();
  }
  SuppressionScope(const SuppressionScope&) = delete;
  SuppressionScope& operator=(const SuppressionScope&) = delete;

 private:
  bool on_;
};

std::vector<fw::OSType> ExportKinds() {
  std::vector<fw::OSType> kinds;
  for (std::int16_t i = 1; i <= 8; ++i) kinds.push_back(render3d::ExportFormatType(i));
  return kinds;
}

// The format's usual extension, for a chosen name that has none.
const char* FormatExtension(std::int16_t index) {
  static constexpr std::array<const char*, 9> kExtensions = {
      "", ".bmp", ".jpg", ".psd", ".pict", ".qtif", ".tif", ".png", ".gif"};
  return index >= 1 && index <= 8 ? kExtensions[std::size_t(index)] : "";
}

std::int16_t Convert(const fs::path& picture, const fs::path& target, std::int16_t index) {
  if (index == 5 || !gConverter) return kNoImageExporter;
  return gConverter(picture, target, index);
}

// Moves the picture file into place; across file systems it is copied and
// the original removed.
std::int16_t MovePictureFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return 0;
  if (!fs::exists(from, ec)) return kFileNotFound;
  const std::int16_t result = Convert(from, to, kPictFormat);
  if (result != 0) return kFileNotFound;
  fs::remove(from, ec);
  return 0;
}

}  // namespace

ExportRecord& TheExportRecord() {
  static ExportRecord record;
  return record;
}

tb::FSSpec MakeFileSpecFromPath(const std::string& path) {
  tb::FSSpec spec{};
  spec.vRefNum = 0;
  spec.parID = 0;
  spec.name = tb::Str255(path.substr(0, 255));
  return spec;
}

std::int16_t ExportFormatIndex(std::uint32_t fileType) {
  for (std::int16_t i = 1; i <= 8; ++i) {
    if (render3d::ExportFormatType(i) == fileType) return i;
  }
  return 0;
}

PictureFormatConverter SetPictureFormatConverter(PictureFormatConverter converter) {
  PictureFormatConverter previous = gConverter;
  gConverter = converter;
  return previous;
}

void SetExportModalSuppression(const ModalSuppression& brackets) { gSuppression = brackets; }

void BeginExportModalSuppression() {
  if (gSuppression.begin && gSuppression.end) gSuppression.begin();
}

void EndExportModalSuppression() {
  if (gSuppression.begin && gSuppression.end) gSuppression.end();
}

bool PutExportFileWithSuppression(const std::string& prompt, const std::string& defaultName,
                                  std::span<const std::uint8_t> preview, fs::path* path,
                                  std::uint32_t* fileType, bool suppress) {
  (void)preview;  // the program's save dialog shows no picture preview
  SaveDialogRunner runner = CurrentSaveDialogRunner();
  if (!runner) return false;
  SaveDialogParameters parameters;
  parameters.prompt = prompt;
  parameters.defaultName = defaultName;
  SaveDialogAnswer answer;
  bool confirmed = false;
  {
    SuppressionScope scope(suppress);
    confirmed = runner(parameters, ExportKinds(), &answer);
  }
  if (!confirmed || answer.path.empty()) return false;
  std::int16_t index = ExportFormatIndex(answer.type);
  // A kind the dialog did not name is taken from the chosen extension,
  // and PNG when that names none either.
  if (index == 0) {
    const std::string extension = answer.path.extension().string();
    for (std::int16_t i = 1; i <= 8 && index == 0; ++i) {
      if (extension == FormatExtension(i)) index = i;
    }
    if (index == 0) index = 7;
  }
  fs::path chosen = answer.path;
  // A name ending in another known kind's extension (the one a save dialog
  // adds by itself, say) takes the format's: a PNG is never written under a
  // drawing's name. Extensions of no known kind are the user's and stay.
  const tb::OSType named = tb::FileTypeForName(chosen.filename().string());
  if (named != 0 &&
      tb::FileKindForType(named) != tb::FileKindForType(render3d::ExportFormatType(index))) {
    chosen.replace_extension(FormatExtension(index));
  }
  if (!chosen.has_extension()) chosen += FormatExtension(index);
  *path = chosen;
  *fileType = render3d::ExportFormatType(index);
  return true;
}

bool PutFileWithSuppression(const std::string& prompt, const std::string& defaultName,
                            tb::FSSpec* spec, bool suppress) {
  SaveDialogRunner runner = CurrentSaveDialogRunner();
  if (!runner) return false;
  SaveDialogParameters parameters;
  parameters.prompt = prompt;
  parameters.defaultName = defaultName;
  SaveDialogAnswer answer;
  bool confirmed = false;
  {
    SuppressionScope scope(suppress);
    confirmed = runner(parameters, {fw::OSType(0x4D6F6F56)}, &answer);  // 'MooV'
  }
  if (!confirmed || answer.path.empty()) return false;
  const tb::OSErr err = tb::PathToFSSpec(answer.path, spec);
  return err == 0 || err == kFileNotFound;
}

ExportRecord* ChooseExportTarget(std::span<const std::uint8_t> picture) {
  ExportRecord& record = TheExportRecord();
  record = ExportRecord{};
  fs::path path;
  std::uint32_t type = 0;
  if (!PutExportFileWithSuppression("Export rendering as:", "Rendering", picture, &path, &type,
                                    true)) {
    return nullptr;
  }
  const tb::OSErr err = tb::PathToFSSpec(path, &record.target);
  if (err != 0 && err != kFileNotFound) {
    record = ExportRecord{};
    return nullptr;
  }
  record.fileType = type;
  record.formatIndex = ExportFormatIndex(type);
  record.script = 0;
  // The export writes the chosen file afresh.
  std::error_code ec;
  fs::remove(path, ec);
  return &record;
}

std::int16_t ExportPictureFileByRecord(const ExportRecord& record, const fs::path& path) {
  fs::path target;
  if (tb::FSpGetFullPath(record.target, &target) != 0 || target.empty()) return kFileNotFound;
  const std::int16_t index =
      record.formatIndex != 0 ? record.formatIndex : ExportFormatIndex(record.fileType);
  if (index == 0) return kNoImageExporter;
  if (index == kPictFormat) return MovePictureFile(path, target);
  return Convert(path, target, index);
}

std::int16_t ExportPictureFileByDialog(const fs::path& path) {
  fs::path target;
  std::uint32_t type = 0;
  if (!PutExportFileWithSuppression("Export picture as:", "Rendering", {}, &target, &type, true)) {
    return kUserCancelled;
  }
  const std::int16_t index = ExportFormatIndex(type);
  // A picture target gets a copy: the caller still owns the picture file.
  return Convert(path, target, index);
}

std::int16_t ExportPictureFile(const ExportRecord* record, const fs::path& path) {
  return record ? ExportPictureFileByRecord(*record, path) : ExportPictureFileByDialog(path);
}
