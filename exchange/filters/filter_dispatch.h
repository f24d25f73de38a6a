// The one entry through which the File menu imports a foreign vector or
// raster file, or exports the drawing, by way of the graphics-filter
// engine: RunGraphicsFilter finds the filter folder (the support folder
// beside the program), loads the engine, chooses the filter module (by the
// file's content on import, by the export code on export), builds the
// paths and hands over to the engine run with the import translator. Every
// failure is reported here, once, as an alert chosen by its status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "filters/filter_abi.h"

class TMainDocument;

// Statuses of the dispatch.
inline constexpr std::int16_t kFilterFolderMissing = 1;
inline constexpr std::int16_t kFilterEngineNotLoadable = 2;
inline constexpr std::int16_t kTypeDetectionNotLoadable = 3;
inline constexpr std::int16_t kNoFilterForFormat = 4;
inline constexpr std::int16_t kFilterFileMissing = 5;
// The filter module could not read the file (kFilterFileUnreadable): its
// alert names the file.
inline constexpr std::int16_t kFilterCouldNotRead = kFilterFileUnreadable;
// An export's file could not be written (a full disk, a size limit, a
// folder closed to writing): the file that was there is kept, and the
// alert names it.
inline constexpr std::int16_t kFilterCouldNotWrite = 33;
// 'STR#' 167: status s shows item s + 4; negative statuses item 4.
inline constexpr std::int16_t kFilterStatusStrings = 167;
inline constexpr std::int16_t kFilterNegativeStatusItem = 4;
// 'STR#' 162 items.
inline constexpr std::int16_t kFilterMemoryItem = 103;
inline constexpr std::int16_t kFilterNothingImportedItem = 105;
inline constexpr std::int16_t kFilterFallbackItem = 107;

// Imports (import true; code = the import kind) or exports (code = the
// export code) `file` through the filters. Answers the status, 0 on
// success; every other status has been reported.
std::int16_t RunGraphicsFilter(TMainDocument& document, const std::filesystem::path& file,
                               bool import, std::int16_t code);

// The export filter's tag for an export code, or status 4.
std::int16_t ExportFilterTag(std::int16_t code, std::string* tag);
// A tag or file name without a leading "ISGF$", with ".FLT" appended unless
// it ends in ".FLT" or contains ".flt".
std::string FilterFileName(std::string name);
// 0 when the filter's file is in the folder, else 5.
std::int16_t CheckFilterFile(const std::string& tagOrName, const std::filesystem::path& folder);
// Shows the alert of a status (none for 0 and 5355); `file`, when given,
// is named in the alert of a file the filter could not read.
void ReportFilterStatus(std::int16_t status, const std::filesystem::path& file = {});
// Sets the file's name as the next alert's first parameter.
void SetAlertFileName(const std::filesystem::path& file);

// The filter folder: the support folder beside the program, or the folder
// set here (tests, a second installation); nullopt restores the default.
void SetFilterFolderOverride(std::optional<std::filesystem::path> folder);
// False when there is no filter folder.
bool FindFilterFolder(std::filesystem::path* folder);

// What the last operation left: the filter path and the source or target
// path (kept after the operation, as the module state of the dispatch).
struct FilterPathBuffers {
  std::string exportFilter, exportTarget, importFilter, importSource;
};
const FilterPathBuffers& LastFilterPaths();
const FilterAppInfo& LastFilterAppInfo();

// Installs the importer and the exporter of the graphics-filter route.
void RegisterGraphicsFilterExchange();
