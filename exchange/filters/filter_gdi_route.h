// The metafile route: a foreign image file becomes picture data without
// the engine's element stream. The import filter records the file into a
// metafile ("ImportGR"); the PICT export filter "EMPCT2" writes that
// metafile into a temporary picture file ("ExportGR"), whose picture is
// read back. Picture elements use it for images that are not pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "filters/filter_abi.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/win32/win32_types.h"

// The filter tag of the PICT end of the route.
inline constexpr const char* kMetafilePictureFilter = "EMPCT2";
// The status of a filter without "ImportGR".
inline constexpr std::int16_t kNoMetafileImport = 213;
// Escape values the import filter is given (ids 18 and 19).
inline constexpr std::int32_t kMetafileEscape18 = 309;
inline constexpr std::int32_t kMetafileEscape19 = 602;

// Imports `file` (import kind `code`) into a picture: into `*picture` when
// `picture` is given (the caller owns it), else into the front document as
// a picture element. Answers the status; every failure has been reported.
// With `import` false nothing happens (only the import direction exists).
std::int16_t RunFilterByGdiRoute(const std::filesystem::path& file, bool import, std::int16_t code,
                                 tb::PicHandle* picture, bool options);

std::int16_t ImportByMetafile(const std::filesystem::path& file, w32::HMODULE filter,
                              std::uintptr_t setup, const std::filesystem::path& folder,
                              tb::PicHandle* picture);
std::int16_t MetafileToPicture(tb::PicHandle* picture, const std::filesystem::path& folder,
                               const FilterMetafileRecord& metafile);

// The temporary picture file of the last route (gone once it ended).
const std::filesystem::path& LastMetafilePictureFile();

// The alert of a status of the route (162/103 alone for -108).
void ReportGdiRouteStatus(std::int16_t status);

// The route's progress routines (type, kind, value); both answer 0.
extern "C" std::int32_t MetafileImportProgress(std::int32_t type, std::int32_t kind,
                                               std::int32_t value);
extern "C" std::int32_t NoFilterProgress(std::int32_t type, std::int32_t kind, std::int32_t value);
