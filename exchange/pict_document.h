// TExpImpPICT: the exchange document of pictures. It exports the current
// space (or the 3D display) of a drawing as a PICT file or as picture data
// in memory, imports a PICT file or picture data into the drawing as one
// picture element, and re-records pictures for the clipboard.
//
// A PICT file is 512 zero bytes followed by the picture in file order (every
// field big-endian). In memory a picture handle keeps its 10 header bytes
// (size word and frame) in host order and the opcodes big-endian; the file
// reader and writer convert the header. The file's kind is its extension
// (".PCT" / ".PICT"); type and creator are not stored.
//
// Modes: -1 not set, 0 file import, 1 file export, 2 re-recording, 3 memory
// import, 4 memory export. The status starts at 0; each step runs only while
// it is 0, and the first non-zero status is the result. Destruction reports
// a status in modes -1..2 (alert 162/100, /103 or /107) unless a picture
// playback is running; modes 3 and 4 hand the status to their callers.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/offscreen.h"
#include "document/update_area.h"
#include "exchange/exchange_text_document.h"
#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/picture_info.h"
#include "platform/quickdraw/qd_types.h"

class TLayerHandler;
class TLayOut;
class TMainDocument;
class TTool;
class TToolHandler;

inline constexpr std::uint32_t kPictFileType = 0x50494354;     // 'PICT'
inline constexpr std::uint32_t kPictFileCreator = 0x3F3F3F3F;  // '????'

// Status values of the exchange.
inline constexpr std::int16_t kPictNotPictErr = -11005;
inline constexpr std::int16_t kPictNoFileErr = -23;
inline constexpr std::int16_t kPictUserAbort = 15000;
inline constexpr std::int16_t kPictSilent = 15001;

// The command of the picture tool.
inline constexpr std::int16_t kPictureToolCommand = 940;

class TExpImpPICT : public TExportParamTextDoc {
  ORB_FW_DECLARE_CLASS(TExpImpPICT)
 public:
  // No drawing: the clipboard's re-recording.
  TExpImpPICT();
  // Bound to a drawing for export or import; the status tells whether the
  // binding worked (-108 when the drawing's parts are missing).
  explicit TExpImpPICT(TMainDocument& document);
  ~TExpImpPICT() override;

  fw::TFile* CreateFileObject() override;
  std::int64_t DoNeedDiskSpace(const fw::TFile& file) override;
  void DoWrite(fw::TFile& file, bool makingCopy) override;
  void DoRead(fw::TFile& file, bool forPrinting) override;

  // Records the export picture; in mode 1 answers the total grown by the
  // file's size.
  std::int64_t AddNeededDiskSpace(std::int64_t runningTotal);

  tb::PicHandle picture;     // owned while set
  tb::PictInfo pictureInfo;  // statistics of the picture played
  tb::QDProcs procedures;    // installed while re-recording
  TToolHandler* toolHandler = nullptr;
  TLayerHandler* layerHandler = nullptr;
  TLayOut* layout = nullptr;
  TMainDocument* document = nullptr;
  UpdateArea updateArea;
  struct ConversionBlock {
    tb::Handle lastElement;
    TTool* pictureTool = nullptr;
    tb::RgnHandle regions[2];
    std::int32_t counters[2] = {0, 0};
  } conversion;
  std::int32_t elementCount = 0;
  std::int16_t status = 0;
  std::int16_t statusCopy = 0;
  tb::GWorldPtr offscreens[2] = {nullptr, nullptr};
  std::int16_t bitsMode = 0;
  std::int16_t mode = -1;

 private:
  bool attributesSaved_ = false;
};

// Configures the document as a file-based document of type 'PICT' on
// `file` (adopted; null for none).
void BindPictFile(TExpImpPICT& document, fw::TFile* file);

// Imports picture data held in memory; the data passes to the exchange and
// is freed by it. -1 (nothing done) for an empty handle.
std::int16_t ImportPictHandle(tb::PicHandle data, TMainDocument& document);
// Records the drawing as picture data at 72 dpi into `*picture`, which must
// be empty (else -1 and nothing happens); the caller owns the result.
std::int16_t ExportPictHandle(tb::PicHandle* picture, TMainDocument& document);

// The PICT export and import as the exchange dispatch runs them.
std::int16_t ExportPictForDispatch(TMainDocument& document, const std::filesystem::path& path);
std::int16_t ImportPictForDispatch(TMainDocument& document, const std::filesystem::path& path);

// ---- Picture import and re-recording ----------------------------------------

// The exchange document whose picture is being played, or null. Cleared at
// the end of every playback.
extern TExpImpPICT* gCurrentConverter;
// Set while ConvertPictureToElements adds its element.
extern bool gPictureImportActive;

// Makes the exchange's picture one selected, undoable picture element of the
// current space; frees the picture. Answers the status.
std::int16_t ConvertPictureToElements(TExpImpPICT& exchange);
// Re-records `picture` through the program's drawing procedures into
// `*out`, bitmaps copied in `transferMode`. Runs only when the exchange's
// picture information counts a bitmap.
std::int16_t PlayPictureThroughBottlenecks(TExpImpPICT& exchange, tb::PicHandle picture,
                                           tb::PicHandle* out, std::int16_t transferMode);
// The clipboard's re-recording: -1 for an empty picture, else the status;
// on success `*out` holds the new picture (the caller's).
std::int16_t ImportPictureForClipboard(tb::PicHandle picture, tb::PicHandle* out,
                                       std::int16_t transferMode);

// The picture's 10 header bytes between host order and file order.
void SwapPictureHeader(tb::PicHandle picture);

// Registers the picture exchange with the dispatch.
void InitPictExchangeUnit();
