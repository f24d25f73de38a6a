/*
 * Exports a drawing as an image file in two stages. RenderDocumentToImage draws the area tile by
 * tile into a temporary picture file; ExportPictureAsFormat then plays that file band by band into
 * an image writer, or copies it unchanged for the picture format. A PictureExportRecord carries
 * the resolution, the temporary file, the progress and the error from step to step.
 * InitPictureExport must set it up first, and EndPictureExport comes last to end the progress
 * display. Both stages size their pieces by OutputBandMemory.
 */
#include "exchange/picture_export.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "context/output_state.h"
#include "core/alerts.h"
#include "core/file_kinds.h"
#include "core/layout.h"
#include "core/offscreen.h"
#include "core/progress.h"
#include "document/exchange_dispatch.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/output_render.h"
#include "exchange/resolution_dialog.h"
#include "platform/failures/failures.h"
#include "platform/files/file_ops.h"
#include "platform/framework/file.h"
#include "platform/images/image_writer.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"

namespace fs = std::filesystem;

namespace {

// Message 14 of 'STR#' 230: the export's progress line.
constexpr std::int16_t kRenderProgressMessage = 14;
// Applied twice by RenderDocumentToImage: around the whole image, and around each tile's drawn
// area, of which only the tile itself is copied.
constexpr std::int32_t kTileMargin = 4;
constexpr std::int32_t kWideImage = 1024;

// Serves as the label of the resolution question, as in "JPG Dpi", not as the ending of a file
// name.
const char* ExtensionOf(std::int16_t kind) {
  switch (kind) {
    case kExportJpegKind:
      return "JPG";
    case kExportPngKind:
      return "PNG";
    case kExportTiffKind:
      return "TIF";
    case kExportBmpKind:
      return "BMP";
    case kExportPhotoshopKind:
      return "PSD";
    case kExportQuickTimeImageKind:
      return "QIF";
    default:
      return "";
  }
}

// An empty path stands for no file: a record without a name and a failed lookup both end there,
// and DeleteTemporary then removes nothing.
fs::path PathOf(const tb::FileSpecRecord& spec) {
  fs::path p;
  if (spec.name.Length() == 0) return p;
  if (tb::FSpGetFullPath(tb::ToFSSpec(spec), &p) != tb::kNoErr) return {};
  return p;
}

// Clearing the record makes a second call do nothing, which RunPictureExport relies on when it
// calls this again at its end.
void DeleteTemporary(PictureExportRecord& record) {
  const fs::path p = PathOf(record.temporaryFile);
  std::error_code ec;
  if (!p.empty()) fs::remove(p, ec);
  record.temporaryFile = tb::FileSpecRecord{};
}

// Positions are absolute on a scale of 100, while ProgressAdvance takes the difference: going from
// 3 to 13 advances by 10. A position at or below the last one advances nothing.
void SetProgress(PictureExportRecord& record, float position) {
  if (!record.progressFlag) return;
  const float step = position - record.progressPosition;
  if (step > 0) ProgressAdvance(std::int32_t(step));
  record.progressPosition = position;
}

}  // namespace

// Translates an export kind into the number ExportPictureAsFormat takes. An unknown kind gives 0,
// which ConvertPictureFile refuses with kNoImageExporterErr.
std::int16_t PictureFormatIndex(std::int16_t kind) {
  switch (kind) {
    case kExportJpegKind:
      return 2;
    case kExportPngKind:
      return 7;
    case kExportTiffKind:
      return 6;
    case kExportBmpKind:
      return 1;
    case kExportPhotoshopKind:
      return 3;
    case kExportQuickTimeImageKind:
      return 5;
    case 4:
      return 4;
    case 8:
      return 8;
    default:
      return 0;
  }
}

// Clears whatever an earlier export left, so it must run before the record is used. The record
// only borrows the document and the destination, and both must outlive the export.
void InitPictureExport(PictureExportRecord& record, TMainDocument& document, fw::TFile* destination,
                       std::int16_t kind) {
  record = PictureExportRecord{};
  record.document = &document;
  record.destination = destination;
  record.exportKind = kind;
  record.resolution = 72;
  record.error = 0;
  record.progressFlag = 0;
}

// Answers into how many parts the area is cut, at 4 bytes a pixel and with 32 added to each
// dimension. An area 1000 wide and 800 high needs 1032 * 832 * 4 = 3434496 bytes; with 1048576
// available that makes 3 + 1 = 4 parts. The answer 0 means it cannot be done: at most 65536 bytes
// are available, or the parts would be under 5 rows high.
std::int32_t ImageBandCount(const tb::Rect& rect, std::int64_t available) {
  const std::int64_t h = std::int64_t(rect.bottom - rect.top) + 32;
  const std::int64_t w = std::int64_t(rect.right - rect.left) + 32;
  const std::int64_t bytes = h * w * 4;
  available = std::max<std::int64_t>(available, 1);
  if (available <= 65536) return 0;
  std::int32_t tiles = std::int32_t(bytes / available + 1);
  if (tiles > 0 && (rect.bottom - rect.top) / tiles < 5) tiles = 0;
  return tiles;
}

// The answer counts for both directions, so 4 stands for 16 tiles. A width of 3000 raises a count
// of 1 to 3000 / 1024 + 1 = 3. The height is checked again because of that raise: 12 rows in 3
// tiles leave 4 each, and the answer becomes 0.
std::int32_t PictureTilesPerSide(const tb::Rect& rect, std::int64_t available) {
  std::int32_t tiles = ImageBandCount(rect, available);
  const std::int32_t width = rect.right - rect.left;
  const std::int32_t height = rect.bottom - rect.top;
  if (tiles > 0 && width > kWideImage) tiles = std::max(tiles, width / kWideImage + 1);
  if (tiles > 0 && height / tiles < 5) tiles = 0;
  return tiles;
}

std::int16_t AskResolution(PictureExportRecord& record, std::int16_t kind) {
  return AskExportResolution(record.resolution, std::string(ExtensionOf(kind)) + " Dpi");
}

// Leaves the name of the temporary picture in the record, and the caller has to delete that file,
// after an error too.
std::int16_t RenderDocumentToImage(PictureExportRecord& record) {
  TMainDocument& document = *record.document;
  TLayOut& layout = *document.layout;
  if (record.progressFlag) {
    ProgressBegin(100, kRenderProgressMessage, 0);
    record.progressPosition = 0;
  }
  SetProgress(record, 3);
  // The area: the window's part with element choice 3, else every visible
  // element.
  RealRect area;
  if (document.exchangeSettings.saveScope == 3 && layout.view) {
    const tb::Point size = layout.view->ViewSize();
    area = layout.LayOutScreenRectToWorld(tb::Rect{0, 0, size.v, size.h});
  } else {
    area = OutputBounds(document, true);
  }
  SetProgress(record, 13);
  ExportRenderScope scope(document, area, record.resolution, layout.drawingScale);
  // The area's pixels, truncated: the same size as every raster output of
  // the area.
  const tb::Rect image = scope.PixelRect();
  tb::OpenCPicParams header;
  MakeExtendedPictureHeader(&header, image, record.resolution, record.resolution);
  record.temporaryFile = tb::FileSpecRecord{};
  tb::CGrafPtr spoolPort = nullptr;
  // Opens the picture that receives the tiles. A failure returns before there is a spool to end;
  // after this point the way out has to pass EndPictureSpool.
  record.error = BeginPictureSpool(&record.temporaryFile, &spoolPort, header);
  if (record.error != 0) return record.error;

  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::Rect grown = image;
  tb::InsetRect(&grown, -kTileMargin, -kTileMargin);
  const std::int32_t width = grown.right - grown.left;
  const std::int32_t height = grown.bottom - grown.top;
  try {
    const std::int32_t tiles = PictureTilesPerSide(grown, OutputBandMemory());
    // No workable tiling counts as lack of memory. The divisions below test for 0 because they run
    // before the loop looks at the error.
    if (tiles == 0) record.error = tb::kMemFullErr;
    const std::int32_t tileHeight = tiles ? height / tiles : 0;
    const std::int32_t tileWidth = tiles ? width / tiles : 0;
    for (std::int32_t row = 0; row < tiles && record.error == 0; ++row) {
      for (std::int32_t column = 0; column < tiles && record.error == 0; ++column) {
        // The last row and column take what the division leaves over, so
        // that the tiles cover the whole image.
        tb::Rect tile;
        tile.top = std::int16_t(grown.top + row * tileHeight);
        tile.left = std::int16_t(grown.left + column * tileWidth);
        // A grown height of 1003 in 4 rows gives tiles of 250, and the last one, running to the
        // bottom edge, has 253.
        tile.bottom = std::int16_t(row + 1 == tiles ? grown.bottom : tile.top + tileHeight);
        tile.right = std::int16_t(column + 1 == tiles ? grown.right : tile.left + tileWidth);
        tb::Rect drawn = tile;
        // The band is drawn a margin larger than its tile, but only the tile is copied, so
        // neighbouring tiles meet without overlapping.
        tb::InsetRect(&drawn, -kTileMargin, -kTileMargin);
        OutputBand band(scope, drawn);
        record.error = band.Error();
        if (record.error != 0) break;
        // The spool port has to be current while CopyBits runs, so that the copy is recorded. Both
        // sides use the same coordinates, hence one rectangle for source and target.
        tb::SetPort(spoolPort);
        tb::PixMapHandle pixels = tb::GetGWorldPixMap(band.World());
        tb::CopyBits(tb::GetPortBitMapForCopyBits(band.World()),
                     tb::GetPortBitMapForCopyBits(spoolPort), &tile, &tile, tb::srcCopy,
                     tb::RgnHandle());
        (void)pixels;
        tb::SetGWorld(savedPort, savedDevice);
        // A spool mode above 1 is taken over as the error and ends both loops.
        record.error = PictureSpoolMode() > 1 ? PictureSpoolMode() : 0;
      }
      // Rendering fills the scale up to 82: with 4 rows of tiles the positions are 22.75, 42.5,
      // 62.25 and 82.
      SetProgress(record, 3.0f + float(row + 1) * 79.0f / float(std::max(tiles, 1)));
    }
  } catch (const tb::FailureError& f) {
    tb::SetGWorld(savedPort, savedDevice);
    record.error = f.code() != 0 ? f.code() : tb::kMemFullErr;
  }
  tb::SetGWorld(savedPort, savedDevice);
  // The spool is ended after a failed tile as well. Its own error counts only when nothing failed
  // before, so the first error is the one kept.
  const std::int16_t ended = EndPictureSpool();
  if (record.error == 0) record.error = ended;
  return record.error;
}

// A resolution of 0 from the question skips the rendering and leaves the error at the 0 of
// InitPictureExport, so RunPictureExport then converts nothing and shows no alert.
std::int16_t WritePictureThroughTempFile(PictureExportRecord& record, bool progress) {
  record.progressFlag = progress ? 1 : 0;
  record.resolution = AskResolution(record, record.exportKind);
  if (record.resolution != 0) RenderDocumentToImage(record);
  return record.error;
}

std::int16_t RunPictureExport(PictureExportRecord& record, bool report) {
  // The image encoders are linked into the program, so the checks for an
  // image exporter always find one; the kind without a form here is the
  // only refusal.
  if (record.exportKind == kExportQuickTimeImageKind) {
    record.error = kNoImageExporterErr;
    if (report) AlertErrorFromList(kNoImageExporterMessage);
    return record.error;
  }
  WritePictureThroughTempFile(record, true);
  if (record.error == 0 && record.resolution != 0) {
    const std::int16_t index = PictureFormatIndex(record.exportKind);
    const fs::path temporary = PathOf(record.temporaryFile);
    const fs::path destination = record.destination ? record.destination->GetPath() : fs::path();
    record.error = ExportPictureAsFormat(temporary, destination, index);
    DeleteTemporary(record);
    if (record.progressFlag) ProgressRestart();
    if (record.error == 0 && record.destination) {
      try {
        MarkExportedFileByKind(record.destination, record.exportKind);
      } catch (const tb::FailureError& f) {
        record.error = f.code();
      }
    }
  }
  // The temporary file never outlives the export.
  DeleteTemporary(record);
  if (report && record.error != 0) {
    if (record.error == kNoImageExporterErr) {
      AlertErrorFromList(kNoImageExporterMessage);
    } else {
      ReportErrorIfAny(record.error, tb::Str255());
    }
  }
  return record.error;
}

// The flag is still 0 after a refused kind, so no progress is ended that never began; clearing it
// does the same for a second call.
void EndPictureExport(PictureExportRecord& record) {
  if (record.progressFlag) ProgressEnd(true);
  record.progressFlag = 0;
}

// ---- The conversion --------------------------------------------------------------------------

namespace {

// The file's bytes mapped into memory (read only): the system pages them in
// as the playback reads them.
class MappedFile {
 public:
  // A failure at any step leaves an object with an empty span, which ConvertPictureFile rejects as
  // too short. The destructor still closes an opened descriptor, because the constructor returns
  // normally.
  explicit MappedFile(const fs::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size <= 0) return;
    size_ = std::size_t(st.st_size);
    void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p != MAP_FAILED) data_ = static_cast<const std::uint8_t*>(p);
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  // Tests data_ because size_ is already set when mmap fails. The span points into the mapping and
  // must not be used after this object is gone.
  std::span<const std::uint8_t> Bytes() const { return {data_, data_ ? size_ : 0}; }

 private:
  int fd_ = -1;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// The cast yields a signed value: the bytes 0xFF 0xFE read as -2.
std::int16_t Be16(const std::uint8_t* p) { return std::int16_t(p[0] << 8 | p[1]); }

}  // namespace

namespace {

// Writes the picture file converted into `format` at `destination`, scaled
// to at most kExportWidthLimit pixels wide.
std::int16_t ConvertPictureFile(const fs::path& pictFile, const fs::path& destination,
                                std::int16_t formatIndex) {
  // Indexes 4 and 5 do not get this far, since ExportPictureAsFormat deals with them itself.
  img::WriteFormat format;
  switch (formatIndex) {
    case 1:
      format = img::WriteFormat::kBmp;
      break;
    case 2:
      format = img::WriteFormat::kJpeg;
      break;
    case 3:
      format = img::WriteFormat::kPhotoshop;
      break;
    case 6:
      format = img::WriteFormat::kTiff;
      break;
    case 7:
      format = img::WriteFormat::kPng;
      break;
    case 8:
      format = img::WriteFormat::kGif;
      break;
    default:
      return kNoImageExporterErr;
  }
  MappedFile mapped(pictFile);
  const std::span<const std::uint8_t> all = mapped.Bytes();
  // The 40 bytes cover the fixed offsets read below, the highest of which is 21. A file that could
  // not be mapped has size 0 and ends here too.
  if (all.size() < std::size_t(tb::kPictFileHeaderSize) + 40) return -39;
  const std::span<const std::uint8_t> picture = all.subspan(tb::kPictFileHeaderSize);
  // The mapped bytes are still in file order, so the frame is read with Be16, starting after the
  // size word.
  const tb::Rect frame{Be16(&picture[2]), Be16(&picture[4]), Be16(&picture[6]), Be16(&picture[8])};
  // The extended header's horizontal resolution (fixed point), after the
  // version opcodes and the header opcode.
  std::int32_t dpi = 72;
  // Only a header with version -2 has the resolution at this place; otherwise 72 stays. The whole
  // part of the fixed-point value is taken: 0x01 0x2C gives 300.
  if (Be16(&picture[16]) == -2) dpi = (picture[20] << 8) | picture[21];
  if (frame.right - frame.left <= 0 || frame.bottom - frame.top <= 0) return -50;
  // Wider than the limit: every coordinate scaled by limit / width.
  tb::Rect out = frame;
  if (out.right - out.left > kExportWidthLimit) {
    // A frame twice as wide as the limit gives 0.5, so a left side of -4 becomes -2. Truncation
    // can leave a very flat picture without rows, which the check below answers with -50.
    const double scale = double(kExportWidthLimit) / (out.right - out.left);
    out = {std::int16_t(out.top * scale), std::int16_t(out.left * scale),
           std::int16_t(out.bottom * scale), std::int16_t(out.right * scale)};
  }
  const std::int32_t width = out.right - out.left;
  const std::int32_t height = out.bottom - out.top;
  if (width <= 0 || height <= 0) return -50;
  std::int16_t error = 0;
  try {
    auto writer = img::OpenRowImageWriter(format, destination.string(), width, height, dpi);
    // The number of rows whose 32-bit pixels fit the band memory: 1048 for a width of 1000 and
    // 4194304 bytes. The minimum of 1 keeps the loop advancing when not even one row fits.
    const std::int64_t bandRows =
        std::max<std::int64_t>(1, OutputBandMemory() / (std::int64_t(width) * 4));
    std::vector<std::uint8_t> rgb(std::size_t(width) * 3);
    tb::CGrafPtr savedPort = nullptr;
    tb::GDHandle savedDevice = nullptr;
    tb::GetGWorld(&savedPort, &savedDevice);
    for (std::int32_t top = out.top; top < out.bottom && error == 0;) {
      const std::int32_t bottom = std::int32_t(std::min<std::int64_t>(out.bottom, top + bandRows));
      const tb::Rect band{std::int16_t(top), out.left, std::int16_t(bottom), out.right};
      tb::GWorldPtr world = nullptr;
      error = tb::NewGWorld(&world, 32, &band, tb::kNoHandle, nullptr, 0);
      if (error != 0) break;
      tb::SetGWorld(world, nullptr);
      tb::ClipRect(&band);
      // The band is cleared first because the picture need not paint every pixel.
      tb::EraseRect(&band);
      // The whole picture is played for each band with the same target rectangle. The world
      // carries the band's own coordinates, so only the rows belonging to it land there.
      const tb::PictPlayResult played = tb::PlayPictureBytes(picture, &out);
      tb::SetGWorld(savedPort, savedDevice);
      // After a playback error no row of this band is written, yet the world is still disposed of
      // before the loop ends.
      if (played.err != 0) error = played.err;
      tb::PixMapHandle pixels = tb::GetGWorldPixMap(world);
      const auto* base = reinterpret_cast<const std::uint8_t*>(tb::GetPixBaseAddr(pixels));
      const std::int32_t rowBytes = tb::GetPixRowBytes(pixels);
      for (std::int32_t v = 0; v < bottom - top && error == 0; ++v) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(base + std::ptrdiff_t(v) * rowBytes);
        // Each pixel (0x00RRGGBB) goes out as red, green and blue: shifted
        // and byte-swapped, one four-byte store on this little-endian host
        // puts the three in order and the next pixel overwrites the fourth
        // byte. The last pixel goes byte by byte.
        std::uint8_t* to = rgb.data();
        // For 0x00112233 the shift gives 0x11223300 and the swap 0x00332211, stored as 11 22 33
        // 00. The loop stops one pixel early because a last four-byte store would run one byte
        // past the end of rgb.
        for (std::int32_t x = 0; x + 1 < width; ++x, to += 3) {
          const std::uint32_t p = row[x];
          const std::uint32_t bytes = __builtin_bswap32(p << 8);
          std::memcpy(to, &bytes, 4);
        }
        const std::uint32_t p = row[width - 1];
        to[0] = std::uint8_t(p >> 16);
        to[1] = std::uint8_t(p >> 8);
        to[2] = std::uint8_t(p);
        writer->WriteRow(rgb.data());
      }
      tb::DisposeGWorld(world);
      top = bottom;
    }
    // Finished only when every band went through; after an error the caller removes the partial
    // file.
    if (error == 0) writer->Finish();
  } catch (const tb::FailureError& f) {
    error = f.code() != 0 ? f.code() : tb::kMemFullErr;
  }
  return error;
}

}  // namespace

std::int16_t ExportPictureAsFormat(const fs::path& pictFile, const fs::path& destination,
                                   std::int16_t formatIndex) {
  if (formatIndex == 5) return kNoImageExporterErr;  // no QuickTime image form here
  // The image is written beside the destination and takes its name only
  // once complete: a failed export leaves whatever the destination held.
  const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
  fs::path temporary;
  // The process id keeps two running programs apart and the number steps past names already taken;
  // the search stops at 1001 at the latest.
  for (unsigned n = 0;; ++n) {
    temporary = folder / (".orbexport-" + std::to_string(::getpid()) + "-" + std::to_string(n));
    std::error_code ec;
    if (!fs::exists(temporary, ec) || n > 1000) break;
  }
  std::int16_t error = 0;
  std::error_code ec;
  if (formatIndex == 4) {
    // A picture target takes the picture file as it stands.
    fs::copy_file(pictFile, temporary, fs::copy_options::overwrite_existing, ec);
    if (ec) error = -43;
  } else {
    error = ConvertPictureFile(pictFile, temporary, formatIndex);
  }
  if (error == 0) {
    // Both names lie in the same folder, so the rename does not have to cross volumes.
    fs::rename(temporary, destination, ec);
    if (ec) error = -48;
  }
  // Also reached when the rename failed. The outcome of the removal is ignored, so the earlier
  // error remains the answer.
  if (error != 0) fs::remove(temporary, ec);
  return error;
}

// ---- The dispatch --------------------------------------------------------------------------

std::int16_t ExportPictureForDispatch(TMainDocument& document, const fs::path& path,
                                      std::int16_t kind) {
  auto* destination = new fw::TFile();
  // The record only borrows the file object, so it is freed here, on an exception as well.
  tb::ScopeExit freeFile([destination] { destination->Free(); });
  destination->Specify(path);
  PictureExportRecord record;
  InitPictureExport(record, document, destination, kind);
  RunPictureExport(record, true);
  EndPictureExport(record);
  // The export showed its own alerts and left no file on an error.
  if (record.error != 0) {
    std::error_code ec;
    fs::remove(path, ec);
  }
  return 0;
}

void InitPictureExportUnit() {
  RegisterExchangeWriter(
      ExchangeRoute::kPictureAtResolution, [](const ExchangeRequest& r) -> std::int16_t {
        // The request's formatIndex is passed on as an export kind; RunPictureExport later maps it
        // to the format index proper.
        return r.document ? ExportPictureForDispatch(*r.document, r.path, r.formatIndex)
                          : std::int16_t(0);
      });
}
