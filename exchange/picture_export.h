// Picture export at a chosen resolution: the current drawing space rendered
// at its drawing scale, tile by tile, each tile copied into a picture that
// is spooled into a temporary PICT file, and that file converted into JPEG,
// PNG, TIFF, BMP or Photoshop at the destination. Neither the rendering nor
// the conversion holds the whole image: a tile or a band of rows takes at
// most OutputBandMemory() (16 MB), the conversion plays the spooled picture
// band by band from the mapped file and hands the encoder one row at a time.
// The temporary file is deleted on every way out.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/files/file_spec.h"
#include "platform/quickdraw/qd_types.h"

class TMainDocument;
namespace fw {
class TFile;
}

// The export kinds of this route and their format indexes.
inline constexpr std::int16_t kExportJpegKind = 11;
inline constexpr std::int16_t kExportPngKind = 12;
inline constexpr std::int16_t kExportTiffKind = 13;
inline constexpr std::int16_t kExportBmpKind = 17;
inline constexpr std::int16_t kExportPhotoshopKind = 27;
inline constexpr std::int16_t kExportQuickTimeImageKind = 28;
// 'STR#' 162: the image kind that has no form here.
inline constexpr std::int16_t kNoImageExporterMessage = 165;
inline constexpr std::int16_t kNoImageExporterErr = -8961;

struct PictureExportRecord {
  TMainDocument* document = nullptr;
  fw::TFile* destination = nullptr;  // not owned
  std::int16_t resolution = 72;      // 0: the user cancelled
  tb::FileSpecRecord temporaryFile;
  std::int16_t error = 0;
  std::int16_t exportKind = 0;
  std::int16_t progressFlag = 0;
  float progressPosition = 0;
  float progressTotal = 100;
};

void InitPictureExport(PictureExportRecord& record, TMainDocument& document, fw::TFile* destination,
                       std::int16_t kind);
// Runs the export; shows its alerts when `report`. Answers the error.
std::int16_t RunPictureExport(PictureExportRecord& record, bool report);
void EndPictureExport(PictureExportRecord& record);

std::int16_t WritePictureThroughTempFile(PictureExportRecord& record, bool progress);
// The dialog titled "<extension> Dpi": 4..4200, 0 when cancelled.
std::int16_t AskResolution(PictureExportRecord& record, std::int16_t kind);
std::int16_t RenderDocumentToImage(PictureExportRecord& record);
// Tiles per side for the image rectangle with `available` bytes a tile
// (0: tiles under 5 pixels would be needed).
std::int32_t ImageBandCount(const tb::Rect& rect, std::int64_t available);
// Tiles per side that the rendering uses: ImageBandCount, and for an image
// wider than 1024 pixels at least width / 1024 + 1; 0 when tiles would be
// under 5 pixels high.
std::int32_t PictureTilesPerSide(const tb::Rect& rect, std::int64_t available);
// The format index of an export kind (0 for none).
std::int16_t PictureFormatIndex(std::int16_t kind);

// Widest exported image, in pixels.
inline constexpr std::int32_t kExportWidthLimit = 4000;

// Converts a PICT file into the format of `formatIndex` at `destination`:
// 1 BMP, 2 JPEG, 3 Photoshop, 4 the picture file itself, 6 TIFF, 7 PNG; 5
// (QuickTime image) answers kNoImageExporterErr. An image wider than
// kExportWidthLimit is scaled to that width, the height in proportion. The
// file is written beside the destination and renamed over it when
// complete: on any error the destination keeps what it held.
std::int16_t ExportPictureAsFormat(const std::filesystem::path& pictFile,
                                   const std::filesystem::path& destination,
                                   std::int16_t formatIndex);

std::int16_t ExportPictureForDispatch(TMainDocument& document, const std::filesystem::path& path,
                                      std::int16_t kind);
void InitPictureExportUnit();
