#include "exchange/filters/filter_gdi_route.h"

#include <cstring>
#include <system_error>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/file_kinds.h"
#include "core/offscreen.h"
#include "core/progress.h"
#include "document/main_document.h"
#include "exchange/filters/filter_dispatch.h"
#include "exchange/filters/filter_engine_runs.h"
#include "exchange/filters/filter_import_translator.h"
#include "exchange/pict_document.h"
#include "platform/files/file_spec.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/resources/resource_strings.h"
#include "platform/win32/gdi.h"
#include "platform/win32/library_loading.h"

namespace fs = std::filesystem;

namespace {

using GetFilterInfoProc = std::int32_t (*)(std::int32_t, std::int32_t, std::uintptr_t*,
                                           std::int32_t);
using GetFilterPrefProc = std::int32_t (*)(std::uintptr_t, std::uint32_t, std::uintptr_t,
                                           std::int32_t);
using EscapeSetupProc = std::int32_t (*)(std::uintptr_t, std::int32_t, std::int32_t, void*,
                                         std::int32_t, std::int32_t);
using DestroySetupProc = std::int32_t (*)(std::uintptr_t);
using ImportGRProc = std::int32_t (*)(std::int32_t, const FilterFileInfo*, FilterMetafileRecord*,
                                      std::uintptr_t);
using ExportGRProc = std::int32_t (*)(const FilterFileInfo*, const FilterMetafileRecord*,
                                      std::uintptr_t);

constexpr std::int16_t kProgressMessageItem = 11;
constexpr std::int16_t kMetafileDone = 15000;
constexpr std::int16_t kNoFilterEntry = -43;
constexpr std::int16_t kLoadFailed = 32;

std::int16_t gProgressCount = 0;
fs::path gLastPictureFile;

void Alert(std::int16_t list, std::int16_t item, const std::string& suffix) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  tb::Str255 message(text.Str() + suffix);
  AlertOk(message);
}

// Frees a setup through the module that made it.
void FreeSetup(w32::HMODULE module, std::uintptr_t setup) {
  if (!setup) return;
  if (auto destroy = w32::GetProc<DestroySetupProc>(module, "DestroySetup")) destroy(setup);
}

FilterFileInfo FillFilterFileInfo(const fs::path& file) {
  FilterFileInfo info{};
  info.flags &= ~0x1Fu;
  info.word8 = 0;
  info.word272 = 0;
  const std::string native = file.string();
  std::strncpy(info.path, native.c_str(), sizeof info.path - 1);
  return info;
}

// The picture goes into the front drawing as the picture import makes it:
// one picture element, selected and undoable. The picture read from the
// file is in the file's byte order; the import takes it in host order.
// Answers the import's status; the route reports it.
std::int16_t ImportIntoFrontDocument(tb::PicHandle picture) {
  auto* document = dynamic_cast<TMainDocument*>(gFrontDocument);
  if (!document) {
    tb::KillPicture(picture);
    return 0;
  }
  tb::PictureToHostOrder(picture);
  return ImportPictHandle(picture, *document);
}

}  // namespace

extern "C" std::int32_t MetafileImportProgress(std::int32_t type, std::int32_t kind,
                                               std::int32_t value) {
  if (type != 0) return 0;
  if (kind == 0) {
    const std::int32_t step = value - gProgressCount;
    if (step > 0) {
      ShowImportProgress([&] { ProgressAdvance(step); });
      gProgressCount = std::int16_t(value);
    }
  } else if (kind == -4) {
    gProgressCount = 0;
  } else if (kind == -2) {
    ShowImportProgress([&] { ProgressBegin(200, kProgressMessageItem, 1); });
  }
  return 0;
}

extern "C" std::int32_t NoFilterProgress(std::int32_t, std::int32_t, std::int32_t) { return 0; }

const fs::path& LastMetafilePictureFile() { return gLastPictureFile; }

void ReportGdiRouteStatus(std::int16_t status) {
  if (status == 0 || status == kFilterOptionsCancelled) return;
  if (status == -108) {
    Alert(kMessageListId, kFilterMemoryItem, "");
    return;
  }
  if (status < 0) {
    std::string number = " ";
    number += std::to_string(status);
    Alert(kFilterStatusStrings, kFilterNegativeStatusItem, number);
    return;
  }
  const std::int32_t item = std::int32_t(status) + 4;
  tb::Str255 text;
  if (item <= 32767) tb::GetIndString(text, kFilterStatusStrings, std::int16_t(item));
  if (text.Empty()) {
    Alert(kMessageListId, kFilterFallbackItem, "");
  } else {
    AlertOk(text);
  }
}

std::int16_t MetafileToPicture(tb::PicHandle* picture, const fs::path& folder,
                               const FilterMetafileRecord& metafile) {
  *picture = tb::kNoHandle;
  std::int16_t status = CheckFilterFile(kMetafilePictureFilter, folder);
  if (status != 0) return status;
  const std::string path = (folder / FilterFileName(kMetafilePictureFilter)).string();
  w32::HMODULE filter = w32::LoadLibraryA(path.c_str());
  if (!filter) return kLoadFailed;
  std::uintptr_t setup = 0;
  [&] {
    auto info = w32::GetProc<GetFilterInfoProc>(filter, "GetFilterInfo");
    auto pref = w32::GetProc<GetFilterPrefProc>(filter, "GetFilterPref");
    auto escape = w32::GetProc<EscapeSetupProc>(filter, "EscapeSetup");
    if (!info || !pref || !escape) {
      status = kNoFilterEntry;
      return;
    }
    if (info(2, 0, &setup, 0) != 4) {
      status = kNoFilterEntry;
      return;
    }
    auto exportGR = w32::GetProc<ExportGRProc>(filter, "ExportGR");
    if (!exportGR) {
      status = kNoFilterEntry;
      return;
    }
    status = std::int16_t(
        escape(setup, kFilterEscapeProgress, 4, reinterpret_cast<void*>(&NoFilterProgress), 0, 1));
    if (status == 1) status = 0;
    if (status != 0) return;
    FilterFileInfo file{};
    FileSpecRecord temp;
    status = OpenTempPictureFile(&temp);
    if (status != 0) return;
    fs::path native;
    tb::FSpGetFullPath(tb::ToFSSpec(temp), &native);
    gLastPictureFile = native;
    std::strncpy(file.path, native.string().c_str(), sizeof file.path - 1);
    // The temporary file goes in every case.
    const std::int32_t written = exportGR(&file, &metafile, setup);
    if (written == 0) {
      tb::Handle block;
      status = ReadPictureFileBody(temp, &block);
      if (status == 0) *picture = tb::PicHandle(block);
    } else {
      status = std::int16_t(written);
    }
    std::error_code ec;
    fs::remove(native, ec);
  }();
  FreeSetup(filter, setup);
  w32::FreeLibrary(filter);
  return status;
}

std::int16_t ImportByMetafile(const fs::path& file, w32::HMODULE filter, std::uintptr_t setup,
                              const fs::path& folder, tb::PicHandle* picture) {
  auto importGR = w32::GetProc<ImportGRProc>(filter, "ImportGR");
  if (!importGR) return kNoMetafileImport;
  const FilterFileInfo info = FillFilterFileInfo(file);
  FilterMetafileRecord metafile{};
  std::int16_t status = std::int16_t(importGR(0, &info, &metafile, setup));
  if (status != 0) return status;
  if (!metafile.handle) return kNoFilterEntry;
  tb::PicHandle made;
  status = MetafileToPicture(&made, folder, metafile);
  if (status == 0 && made) {
    if (picture) {
      *picture = made;
    } else {
      status = ImportIntoFrontDocument(made);
    }
  }
  w32::DeleteMetaFile(metafile.handle);
  if (status == kMetafileDone) status = 0;
  if (status == 0) ShowImportProgress([&] { ProgressRestart(); });
  return status;
}

std::int16_t RunFilterByGdiRoute(const fs::path& file, bool import, std::int16_t code,
                                 tb::PicHandle* picture, bool options) {
  if (!import) return 0;
  if (picture) *picture = tb::kNoHandle;
  std::int16_t status = 0;
  fs::path folder;
  w32::HMODULE engine = nullptr;
  w32::HMODULE filter = nullptr;
  std::uintptr_t setup = 0;
  [&] {
    if (!FindFilterFolder(&folder)) {
      status = kFilterFolderMissing;
      return;
    }
    engine = w32::LoadLibraryA((folder / kFilterEngineName).string().c_str());
    if (!engine) {
      status = kFilterEngineNotLoadable;
      return;
    }
    std::string name;
    status = SniffImportFilter(file, &name, folder, code);
    if (status != 0) return;
    status = CheckFilterFile(name, folder);
    if (status != 0) return;
    filter = w32::LoadLibraryA((folder / FilterFileName(name)).string().c_str());
    if (!filter) {
      status = kLoadFailed;
      return;
    }
    auto info = w32::GetProc<GetFilterInfoProc>(filter, "GetFilterInfo");
    auto pref = w32::GetProc<GetFilterPrefProc>(filter, "GetFilterPref");
    auto escape = w32::GetProc<EscapeSetupProc>(filter, "EscapeSetup");
    if (!info || !escape) {
      status = kNoFilterEntry;
      return;
    }
    if (info(2, 0, &setup, 0) != 2) {
      status = kNoFilterEntry;
      return;
    }
    std::int32_t v18 = kMetafileEscape18, v19 = kMetafileEscape19;
    escape(setup, 18, 4, &v18, 0, 1);
    escape(setup, 19, 4, &v19, 0, 1);
    gProgressCount = 0;
    status = std::int16_t(escape(setup, kFilterEscapeProgress, 4,
                                 reinterpret_cast<void*>(&MetafileImportProgress), 0, 1));
    if (status == 1) status = 0;
    // The filter's preferences (not asked for by the program's callers);
    // its answer is not used.
    if (options && pref) pref(1, 1, setup, 1);
    if (status == 0) status = ImportByMetafile(file, filter, setup, folder, picture);
    ShowImportProgress([&] { ProgressEnd(true); });
  }();
  if (filter) {
    FreeSetup(filter, setup);
    w32::FreeLibrary(filter);
  }
  if (engine) w32::FreeLibrary(engine);
  if (status == kFilterCouldNotRead) SetAlertFileName(file);
  ReportGdiRouteStatus(status);
  return status;
}
