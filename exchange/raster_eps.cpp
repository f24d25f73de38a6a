#include "exchange/raster_eps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/progress.h"
#include "core/user_abort.h"
#include "document/exchange_dispatch.h"
#include "document/main_document.h"
#include "document/output_render.h"
#include "exchange/resolution_dialog.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"
#include "platform/framework/user_interaction.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"

ORB_FW_DEFINE_CLASS(TExportRasterEPS, TFileBasedDocument)

namespace {

constexpr std::uint32_t kTextType = 0x54455854;     // 'TEXT'
constexpr std::uint32_t kTextCreator = 0x74747874;  // 'ttxt'
constexpr std::int16_t kSaveNameList = 161;
constexpr std::int32_t kBandMargin = 4;
constexpr std::int32_t kHexRunLimit = 32000;

// The file's bytes: counted, or gathered and written to the file in blocks.
class EPSOutput {
 public:
  explicit EPSOutput(fw::TFile* file) : file_(file) {}
  void Write(const char* data, std::size_t n) {
    count_ += std::int64_t(n);
    if (!file_) return;
    buffer_.insert(buffer_.end(), data, data + n);
    if (buffer_.size() >= 1 << 16) Flush();
  }
  void Line(const std::string& text) {
    Write(text.data(), text.size());
    Write("\r", 1);
  }
  void Count(std::int64_t n) { count_ += n; }
  void Flush() {
    if (!file_ || buffer_.empty()) return;
    file_->WriteData(std::int32_t(written_), buffer_.data(), std::int32_t(buffer_.size()));
    written_ += std::int64_t(buffer_.size());
    buffer_.clear();
  }
  std::int64_t Count() const { return count_; }

 private:
  fw::TFile* file_;
  std::vector<char> buffer_;
  std::int64_t count_ = 0;
  std::int64_t written_ = 0;
};

// Two upper-case hexadecimal digits for each of n bytes (pairs of "00"
// without bytes), n limited to 32000, in one write.
void WriteHexBytes(std::vector<char>& scratch, EPSOutput& out, const std::uint8_t* bytes,
                   std::int32_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  n = std::min(n, kHexRunLimit);
  scratch.resize(std::size_t(2 * n));
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint8_t b = bytes ? bytes[i] : 0;
    scratch[std::size_t(2 * i)] = kDigits[b >> 4];
    scratch[std::size_t(2 * i + 1)] = kDigits[b & 15];
  }
  out.Write(scratch.data(), scratch.size());
}

std::int32_t ToInteger(double v) { return std::int32_t(std::lround(v)); }

std::string Fixed2(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

}  // namespace

void TExportRasterEPS::BuildWindows(bool) {}

fw::TFile* TExportRasterEPS::CreateFileObject() {
  auto* file = new fw::TFile();
  file->IFile(kTextType, kTextCreator, true, fw::ResourceForkUsage::kNotUsed, false);
  return file;
}

std::int64_t TExportRasterEPS::DoNeedDiskSpace(const fw::TFile& file) {
  const std::int64_t base = fw::TFileBasedDocument::DoNeedDiskSpace(file);
  if (!boundDocument) return base;
  std::int64_t bytes = 0;
  const bool whole = boundDocument->exchangeSettings.saveScope != 3;
  // A count that fails (bands too thin) ends the export; its error was shown.
  if (WriteRasterEPS(*this, whole, nullptr, &bytes) != 0) fw::FailCancelled();
  textLength = std::int32_t(std::min<std::int64_t>(bytes, INT32_MAX));
  return base + bytes;
}

void TExportRasterEPS::DoWrite(fw::TFile& file, bool makingCopy) {
  fw::TFileBasedDocument::DoWrite(file, makingCopy);
  if (!boundDocument) tb::Failure(tb::kParamErr, 0, "no drawing to export");
  std::int64_t bytes = 0;
  const bool whole = boundDocument->exchangeSettings.saveScope != 3;
  const std::int16_t result = WriteRasterEPS(*this, whole, &file, &bytes);
  // A file that failed or was stopped is not kept: the failure drops the
  // temporary file. The error was shown already.
  if (result != 0 || aborted) fw::FailCancelled();
}

std::int32_t EPSBandCount(const tb::Rect& pixels, std::int64_t available) {
  const std::int64_t h = pixels.bottom - pixels.top;
  const std::int64_t w = pixels.right - pixels.left;
  const std::int64_t need = (h + 32) * (w + 32) * 4;
  available = std::max<std::int64_t>(available, 1);
  const std::int64_t b = need / available + 1;
  if (double(h) / double(b) < 5) return 0;
  return std::int32_t(b);
}

std::int32_t EPSBandRows(std::int32_t height, std::int32_t count, std::int32_t band) {
  const std::int32_t rows = height / count;
  return band < count ? rows : height - rows * (count - 1);
}

std::int16_t WriteRasterEPS(TExportRasterEPS& exchange, bool wholeDrawing, fw::TFile* file,
                            std::int64_t* bytes) {
  exchange.aborted = false;
  TMainDocument& document = *exchange.boundDocument;
  const double dpi = exchange.resolution > 0 ? exchange.resolution : 72;
  const double s = 72.0 / dpi;
  RealRect extent;
  if (wholeDrawing) {
    extent = OutputBounds(document, true);
  } else {
    TLayOut& layout = *document.layout;
    const tb::Rect visible =
        layout.view ? tb::Rect{0, 0, layout.view->ViewSize().v, layout.view->ViewSize().h}
                    : tb::Rect{};
    extent = layout.LayOutScreenRectToWorld(visible);
  }
  EPSOutput out(file);
  std::int16_t result = 0;
  {
    ExportRenderScope scope(document, extent, dpi, document.layout->drawingScale);
    tb::Rect pixels = scope.PixelRect();
    pixels.top -= kBandMargin;
    pixels.left -= kBandMargin;
    pixels.bottom += kBandMargin;
    pixels.right += kBandMargin;
    const std::int32_t w = pixels.right - pixels.left;
    const std::int32_t h = pixels.bottom - pixels.top;
    ProgressBegin(h, kProgressWritingMessage, 0);
    struct EndProgress {
      ~EndProgress() { ProgressEnd(true); }
    } endProgress;
    try {
      std::vector<std::uint8_t> runs[3];
      if (file) {
        for (auto& run : runs) run.resize(std::size_t(w));
      }
      const std::int32_t bands = EPSBandCount(pixels, OutputBandMemory());
      if (bands == 0) {
        result = tb::kMemFullErr;
      } else {
        const double width = w * s;
        const double height = h * s;
        const std::int32_t W = ToInteger(width);
        const std::int32_t H = ToInteger(height);
        out.Line("%!PS-Adobe-2.0 EPSF-1.2");
        out.Line("%%Creator: Orbidraft");
        out.Line("%%Title: " + exchange.title.substr(0, 63));
        out.Line("%%CreationDate: 1/30/98");
        // The box of the painted image: it starts at the page origin.
        out.Line("%%BoundingBox: 0 0 " + std::to_string(W) + " " + std::to_string(H));
        out.Line("%%Pages 1");
        tb::Handle prolog = tb::GetResource(kTextType, kEPSPrologId);
        if (!prolog) tb::Failure(tb::kResNotFound, 0, "the EPS prolog 'TEXT' 1280");
        out.Write(reinterpret_cast<const char*>(tb::Deref(prolog)),
                  std::size_t(tb::GetHandleSize(prolog)));
        out.Line("%%Page One 1");
        out.Line("newpath");
        out.Line("0 0 moveto");
        out.Line("0 " + std::to_string(H) + " lineto");
        out.Line(std::to_string(W) + " " + std::to_string(H) + " lineto");
        out.Line(std::to_string(W) + " 0 lineto closepath clip");
        out.Line("save");
        out.Line(Fixed2(width) + " " + Fixed2(height) + " scale");
        out.Line(std::to_string(w) + " " + std::to_string(h) + " 8 [" + std::to_string(w) +
                 " 0 0 -" + std::to_string(h) + " 0 " + std::to_string(h) + " ] false false");
        // The byte count of the data as written: h rows of 10 w digits and
        // a carriage return.
        out.Line("%%BeginData: " + std::to_string(std::int64_t(h) * (10 * std::int64_t(w) + 1)) +
                 " Hex Bytes");
        out.Line("cimage");
        std::vector<char> scratch;
        tb::Rect band{pixels.top, pixels.left, pixels.top, pixels.right};
        for (std::int32_t b = 1; b <= bands && result == 0 && !exchange.aborted; ++b) {
          const std::int32_t rows = EPSBandRows(h, bands, b);
          band.bottom = std::int16_t(band.top + rows);
          if (!file) {
            out.Count(std::int64_t(w) * 10 * rows + rows);
          } else {
            tb::Rect grown{
                std::int16_t(band.top - kBandMargin), std::int16_t(band.left - kBandMargin),
                std::int16_t(band.bottom + kBandMargin), std::int16_t(band.right + kBandMargin)};
            OutputBand image(scope, grown);
            if (image.Error() != 0) {
              result = image.Error();
              break;
            }
            for (std::int32_t v = band.top; v < band.bottom; ++v) {
              if (UserAbortRequested()) {
                exchange.aborted = true;
                break;
              }
              ProgressAdvance(1);
              const std::uint32_t* row = image.Row(v) + kBandMargin;
              for (std::int32_t x = 0; x < w; ++x) {
                const std::uint32_t p = row[x];
                runs[0][std::size_t(x)] = std::uint8_t(255 - ((p >> 16) & 0xFF));
                runs[1][std::size_t(x)] = std::uint8_t(255 - ((p >> 8) & 0xFF));
                runs[2][std::size_t(x)] = std::uint8_t(255 - (p & 0xFF));
              }
              WriteHexBytes(scratch, out, runs[0].data(), w);
              WriteHexBytes(scratch, out, runs[1].data(), w);
              WriteHexBytes(scratch, out, runs[2].data(), w);
              WriteHexBytes(scratch, out, nullptr, w);
              WriteHexBytes(scratch, out, nullptr, w);
              out.Write("\r", 1);
            }
          }
          band.top = band.bottom;
        }
        out.Line("%%EndData");
        out.Line("restore");
        out.Line("showpage");
        out.Line("%%Trailer");
        out.Line("end");
        out.Flush();
      }
    } catch (const tb::FailureError& f) {
      result = f.code() != 0 ? f.code() : tb::kMemFullErr;
    }
  }
  if (bytes) *bytes = out.Count();
  if (result != 0) ReportErrorIfAny(result, tb::Str255());
  return result;
}

void AskEPSResolution(TExportRasterEPS& exchange) {
  tb::Str255 title;
  tb::GetIndString(title, kSaveNameList, kEPSTitleItem);
  exchange.resolution = AskExportResolution(exchange.resolution, title.Str());
}

void SetEPSExportParams(TExportRasterEPS& exchange, TMainDocument& document,
                        const std::string& title) {
  exchange.boundDocument = &document;
  exchange.textLength = 0;
  exchange.title = title.substr(0, 255);
  AskEPSResolution(exchange);
}

std::int16_t ExportRasterEPSForDispatch(TMainDocument& document,
                                        const std::filesystem::path& path) {
  auto* exchange = new TExportRasterEPS();
  tb::ScopeExit release([exchange] { exchange->Free(); });
  exchange->IDocument(kTextType, kTextCreator);
  exchange->Configure(nullptr, kTextType);
  SetEPSExportParams(*exchange, document, path.filename().string());
  if (exchange->resolution == 0) return 0;
  exchange->SetFile(exchange->CreateFileObject());
  exchange->GetFile()->Specify(path);
  try {
    exchange->SaveDocument(fw::cSave);
  } catch (const tb::FailureError& f) {
    // Stopped by the user, or failed with the error shown: no file is left.
    if (f.IsCancel()) return 0;
    throw;
  }
  return 0;
}

void InitRasterEPSUnit() {
  (void)TExportRasterEPS::ClassRecord();
  RegisterExchangeWriter(ExchangeRoute::kRasterEps, [](const ExchangeRequest& r) -> std::int16_t {
    return r.document ? ExportRasterEPSForDispatch(*r.document, r.path) : std::int16_t(0);
  });
}
