#include "exchange/filters/filter_dispatch.h"

#include <system_error>

#include "core/alerts.h"
#include "core/file_kinds.h"
#include "core/memory_blocks.h"
#include "core/picture_helpers.h"
#include "document/exchange_dispatch.h"
#include "document/main_document.h"
#include "exchange/filters/filter_engine_runs.h"
#include "exchange/filters/filter_export.h"
#include "exchange/filters/filter_gdi_route.h"
#include "exchange/filters/filter_import_translator.h"
#include "platform/files/file_spec.h"
#include "platform/framework/file.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman.h"
#include "platform/win32/library_loading.h"

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> gFolderOverride;
FilterPathBuffers gPaths;
FilterAppInfo gAppInfo{};

struct TagRow {
  std::int16_t code;
  const char* tag;
};
constexpr TagRow kExportTags[] = {
    {3, "ISGF$EMDXF2"},  {14, "ISGF$EMDXF2"}, {4, "ISGF$EMPCT2"},  {6, "ISGF$EMCGM2"},
    {7, "ISGF$EMPS_2"},  {16, "ISGF$EMPS_2"}, {8, "ISGF$EBGIF2"},  {9, "ISGF$EMHGL2"},
    {10, "ISGF$EMIGS2"}, {11, "ISGF$EBJPG2"}, {12, "ISGF$EBPNG2"}, {13, "ISGF$EBTIF2"},
    {17, "ISGF$EBBMP2"}, {18, "ISGF$EMWMF2"}, {19, "ISGF$EMDWF2"},
};

void AlertText(std::int16_t list, std::int16_t item, const std::string& suffix) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  if (text.Empty() && list == kFilterStatusStrings) {
    tb::GetIndString(text, kMessageListId, kFilterFallbackItem);
  }
  tb::Str255 message(text.Str() + suffix);
  AlertOk(message);
}

}  // namespace

void SetFilterFolderOverride(std::optional<fs::path> folder) {
  gFolderOverride = std::move(folder);
}

bool FindFilterFolder(fs::path* folder) {
  std::error_code ec;
  if (gFolderOverride) {
    if (!fs::is_directory(*gFolderOverride, ec)) return false;
    *folder = *gFolderOverride;
    return true;
  }
  FileSpecRecord support;
  if (OpenNamedSupportFile(&support) != tb::kNoErr) return false;
  fs::path path;
  if (tb::FSpGetFullPath(tb::ToFSSpec(support), &path) != tb::kNoErr) return false;
  if (!fs::is_directory(path, ec)) return false;
  *folder = path;
  return true;
}

const FilterPathBuffers& LastFilterPaths() { return gPaths; }
const FilterAppInfo& LastFilterAppInfo() { return gAppInfo; }

std::int16_t ExportFilterTag(std::int16_t code, std::string* tag) {
  for (const TagRow& row : kExportTags) {
    if (row.code == code) {
      *tag = row.tag;
      return 0;
    }
  }
  return kNoFilterForFormat;
}

std::string FilterFileName(std::string name) {
  if (name.starts_with("ISGF$")) name.erase(0, 5);
  const bool endsFlt = name.size() >= 4 && name.compare(name.size() - 4, 4, ".FLT") == 0;
  if (!endsFlt && name.find(".flt") == std::string::npos) name += ".FLT";
  return name;
}

std::int16_t CheckFilterFile(const std::string& tagOrName, const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / FilterFileName(tagOrName), ec) ? 0 : kFilterFileMissing;
}

void SetAlertFileName(const fs::path& file) {
  SetAlertParams(tb::Str255(tb::Utf8ToMacRoman(file.filename().string())), tb::Str255(),
                 tb::Str255());
}

void ReportFilterStatus(std::int16_t status, const fs::path& file) {
  if (status == 0 || status == kFilterOptionsCancelled) return;
  if (status == kFilterCouldNotRead || status == kFilterCouldNotWrite) SetAlertFileName(file);
  std::string number = " ";
  number += std::to_string(status);
  if (status < 0) {
    if (status == -108) {
      AlertText(kMessageListId, kFilterMemoryItem, number);
    } else {
      AlertText(kFilterStatusStrings, kFilterNegativeStatusItem, number);
    }
    return;
  }
  const std::int32_t item = std::int32_t(status) + 4;
  if (item > 32767) {
    AlertText(kMessageListId, kFilterFallbackItem, "");
    return;
  }
  AlertText(kFilterStatusStrings, std::int16_t(item), "");
}

std::int16_t RunGraphicsFilter(TMainDocument& document, const fs::path& file, bool import,
                               std::int16_t code) {
  std::int16_t status = 0;
  w32::HMODULE engine = nullptr;
  fs::path folder;
  [&] {
    if (!FindFilterFolder(&folder)) {
      status = kFilterFolderMissing;
      return;
    }
    if (code == 8 || code == 12 || code == 13) WriteRasterFilterSettings(code, folder);
    gAppInfo = FilterAppInfo{};
    gAppInfo.size = 36;
    gAppInfo.frameWindow = 1;
    gAppInfo.instance = gAppInfo.resourceInstance = 1;
    const std::string enginePath = (folder / kFilterEngineName).string();
    engine = w32::LoadLibraryA(enginePath.c_str());
    if (!engine) {
      status = kFilterEngineNotLoadable;
      return;
    }
    std::string name;
    status = import ? SniffImportFilter(file, &name, folder, code) : ExportFilterTag(code, &name);
    if (status != 0) return;
    status = CheckFilterFile(name, folder);
    if (status != 0) return;
    const std::string filterPath = (folder / FilterFileName(name)).string();
    gPaths = FilterPathBuffers{};
    const std::string nativePath = file.string();
    if (!import) {
      gPaths.exportFilter = filterPath;
      gPaths.exportTarget = nativePath;
      FilterExportContext context;
      BeginFilterExport(context, code);
      if (context.status == 0) {
        // The module renames its file over the target: a large file it
        // replaces is freed after the export, not within it.
        const fw::ReplacedFileKeeper replaced(file);
        SetCurrentFilterExport(&context);
        const std::int16_t result = ExportThroughFilterEngine(gAppInfo, filterPath, nativePath,
                                                              FilterExportEntry, true, code);
        SetCurrentFilterExport(nullptr);
        // A cancelled options dialog ends the export without an alert; a
        // file that could not be written is reported.
        if (result != kFilterOptionsCancelled) status = result;
      }
      EndFilterExport(context);
      return;
    }
    FilterImportTranslator translator(&document);
    if (translator.errorWord != 0) {
      status = translator.errorWord;
      return;
    }
    SetCurrentFilterImport(&translator);
    gPaths.importFilter = filterPath;
    gPaths.importSource = nativePath;
    const std::int32_t read = ImportThroughFilterEngine(gAppInfo, filterPath, nativePath);
    SetCurrentFilterImport(nullptr);
    bool nothingCounts = translator.created == 0;
    if (translator.errorWord == kFilterCancelled) {
      translator.errorWord = 0;
      // A cancelled import is not an empty one: no alert follows.
      nothingCounts = false;
    } else if (translator.errorWord == 0 && read == kFilterFileUnreadable) {
      // The module found the file empty, cut, damaged or of another kind:
      // that is said, not "nothing imported". What it sent before stays.
      translator.errorWord = kFilterCouldNotRead;
    }
    status = translator.errorWord;
    if (status == 0 && nothingCounts) AlertText(kMessageListId, kFilterNothingImportedItem, "");
  }();
  if (engine) w32::FreeLibrary(engine);
  ReportFilterStatus(status, file);
  LargestFreeBlock();
  return status;
}

void RegisterGraphicsFilterExchange() {
  // Images chosen for a picture element that are not pictures go through
  // the metafile route, with no options dialog.
  SetImageToPictureProc([](const fs::path& file, std::int16_t kind, tb::PicHandle* picture) {
    return RunFilterByGdiRoute(file, true, kind, picture, false);
  });
  // The filters report every failure themselves; the dispatch then ends
  // the command quietly instead of a second alert about the same file.
  RegisterExchangeReader(
      ExchangeRoute::kFilterEngine, [](const ExchangeRequest& r) -> std::int16_t {
        if (!r.document) return 0;
        const std::int16_t status = RunGraphicsFilter(*r.document, r.path, true, r.formatIndex);
        return status == 0 ? std::int16_t(0) : std::int16_t(tb::kUserCanceledErr);
      });
  RegisterExchangeWriter(
      ExchangeRoute::kFilterEngine, [](const ExchangeRequest& r) -> std::int16_t {
        if (!r.document) return 0;
        const std::int16_t status = RunGraphicsFilter(*r.document, r.path, false, r.formatIndex);
        return status == 0 ? std::int16_t(0) : std::int16_t(tb::kUserCanceledErr);
      });
}
