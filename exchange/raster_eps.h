// TExportRasterEPS: the current drawing space written as an Encapsulated
// PostScript file holding one colour raster image. The drawing is rendered
// band by band into 32-bit images at a resolution the user chooses; each
// row goes to the file at once as hexadecimal CMY data (five runs a row:
// cyan, magenta, yellow and two runs of zeros) behind a fixed header, the
// prolog 'TEXT' 1280 of the application's resources (which defines
// `cimage`) and the image operator's operands. Lines end with a carriage
// return alone.
//
// The document is never shown and lives for one export: SetEPSExportParams
// binds the drawing and asks the resolution, the framework counts (nothing
// rendered) and writes (every band rendered). A write that fails or is
// aborted leaves no file: the framework writes into a temporary file that
// replaces the destination only when the whole file was written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/framework/document.h"
#include "platform/quickdraw/qd_types.h"

class TMainDocument;

inline constexpr std::int16_t kEPSPrologId = 1280;
// 'STR#' 161 item 22: the title of the resolution dialog.
inline constexpr std::int16_t kEPSTitleItem = 22;

class TExportRasterEPS : public fw::TFileBasedDocument {
  ORB_FW_DECLARE_CLASS(TExportRasterEPS)
 public:
  TExportRasterEPS() = default;

  void BuildWindows(bool forPrinting) override;
  // File type 'TEXT', creator 'ttxt'.
  fw::TFile* CreateFileObject() override;
  std::int64_t DoNeedDiskSpace(const fw::TFile& file) override;
  void DoWrite(fw::TFile& file, bool makingCopy) override;

  TMainDocument* boundDocument = nullptr;  // not owned
  std::int32_t textLength = 0;
  std::string title;
  std::int16_t resolution = 72;  // 0: the user cancelled
  // Set when the user stopped the last write.
  bool aborted = false;
};

// Binds the drawing, clears the text length, keeps the title and asks the
// resolution.
void SetEPSExportParams(TExportRasterEPS& exchange, TMainDocument& document,
                        const std::string& title);
// The resolution dialog (view 1029 titled with 'STR#' 161 item 22).
void AskEPSResolution(TExportRasterEPS& exchange);

// Writes the file to `file`, or only counts its bytes when `file` is null
// (nothing is rendered then). `bytes` receives the count. Answers 0 or the
// error that stopped it (-108 when bands of at least 5 rows do not fit).
std::int16_t WriteRasterEPS(TExportRasterEPS& exchange, bool wholeDrawing, fw::TFile* file,
                            std::int64_t* bytes);

// Bands (0: bands of fewer than 5 rows would be needed) for an image of the
// rectangle's size with `available` bytes for one band.
std::int32_t EPSBandCount(const tb::Rect& pixels, std::int64_t available);
// The rows of band `band` (1-based) of `count` bands over `height` rows.
std::int32_t EPSBandRows(std::int32_t height, std::int32_t count, std::int32_t band);

// The raster EPS export as the exchange dispatch runs it.
std::int16_t ExportRasterEPSForDispatch(TMainDocument& document, const std::filesystem::path& path);

void InitRasterEPSUnit();
