/*
 * Renders a print handler's pages into a PDF and decides where a print job goes.
 * PdfPageSink::PrintPages takes the range from the print record, then either passes the job to
 * PrintPagesToPrinter or settles on a file and calls PrintPagesToPdf. That function draws each
 * page in horizontal bands into an offscreen world and paints them onto a cairo PDF surface. The
 * current drawing port is shared state: it is saved before the first band and put back after each
 * one, and on failure too.
 */
#include "platform/printing/pdf_page_sink.h"

#include "platform/printing/cups_printer.h"
#include "platform/printing/print_choices.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <system_error>

#include "platform/failures/failures.h"
#include "platform/framework/document.h"
#include "platform/framework/print_record.h"
#include "platform/framework/user_interaction.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"

namespace prt {
namespace {

constexpr std::int16_t kWriteError = -36;

// The print record's range of a standard handler (every page otherwise).
void RecordRange(fw::TPrintHandler& handler, std::int32_t* first, std::int32_t* last) {
  if (auto* std = dynamic_cast<fw::TStdPrintHandler*>(&handler)) {
    const fw::PrintRecordLayout r = fw::ReadPrintRecord(std->GetPrintRecord());
    // A bound of zero or less leaves the caller's value: a record with 0 and 3 turns 1..9999 into
    // 1..3.
    if (r.firstPage > 0) *first = r.firstPage;
    if (r.lastPage > 0) *last = r.lastPage;
  }
}

}  // namespace

void PrintPagesToPdf(fw::TPrintHandler& handler, const std::filesystem::path& path,
                     std::int32_t first, std::int32_t last) {
  std::int32_t paperW = 0, paperH = 0;
  handler.GetPaperSize(&paperW, &paperH);
  std::int32_t printableW = 0, printableH = 0;
  handler.GetPrintableArea(&printableW, &printableH);
  std::int16_t resH = 72, resV = 72;
  handler.GetPrinterResolution(&resH, &resV);
  const std::int32_t count = handler.CountPages();
  // Trims the range to pages that exist: 1..9999 with four pages becomes 1..4. If first ends up
  // beyond last, no page is drawn.
  first = std::max(first, 1);
  last = std::min(last, count);

  cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), paperW, paperH);
  cairo_t* cr = cairo_create(pdf);
  // Covers failures raised before the try block. Later paths set done and release both objects
  // themselves, because they need the surface closed at a definite moment.
  struct Release {
    cairo_t* cr;
    cairo_surface_t* pdf;
    bool done = false;
    ~Release() {
      if (!done) {
        cairo_destroy(cr);
        cairo_surface_destroy(pdf);
      }
    }
  } release{cr, pdf};
  // cairo_create on a failed surface returns a context in the same error state, so this one test
  // covers both calls.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    tb::Failure(kWriteError, 0, path.string() + ": cannot be created");

  // Rows that fit in kBandBytes at four bytes a pixel. A width of 2400 gives 16777216 / 9601 =
  // 1747 rows, so a height of 3150 takes bands of 1747 and 1403. The + 1 prevents division by
  // zero, and the minimum of 1 keeps the band loop advancing.
  const std::int32_t bandRows = std::int32_t(std::max<std::int64_t>(
      1, std::min<std::int64_t>(printableH, kBandBytes / (std::int64_t(printableW) * 4 + 1))));
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  try {
    for (std::int32_t page = first; page <= last; ++page) {
      for (std::int32_t top = 0; top < printableH; top += bandRows) {
        // Rect coordinates are 16-bit, so the printable area must not exceed 32767 pixels either
        // way.
        const tb::Rect band{std::int16_t(top), 0,
                            std::int16_t(std::min(printableH, top + bandRows)),
                            std::int16_t(printableW)};
        tb::GWorldPtr world = nullptr;
        // The world's bounds are the band itself, so the handler draws in whole-page coordinates
        // whichever band is current.
        const std::int16_t err = tb::NewGWorld(&world, 32, &band, tb::kNoHandle, nullptr, 0);
        if (err != 0) tb::Failure(err, 0, "no memory for a band of the page");
        // Runs at the end of each band and when DrawPageBand fails. The saved port is restored
        // first so that the world is not current when it is disposed of.
        struct Dispose {
          tb::GWorldPtr w;
          tb::CGrafPtr port;
          tb::GDHandle device;
          ~Dispose() {
            tb::SetGWorld(port, device);
            tb::DisposeGWorld(w);
          }
        } dispose{world, savedPort, savedDevice};
        tb::SetGWorld(world, nullptr);
        tb::ClipRect(&band);
        // The whole band is painted onto the page, so parts the handler leaves untouched need a
        // defined background.
        tb::EraseRect(&band);
        handler.DrawPageBand(page, band);
        tb::SetGWorld(savedPort, savedDevice);
        tb::PixMapHandle pixels = tb::GetGWorldPixMap(world);
        tb::LockPixels(pixels);
        // cairo wraps this memory without copying it, so the image surface must be destroyed
        // before the world is.
        auto* base = reinterpret_cast<unsigned char*>(tb::GetPixBaseAddr(pixels));
        const int stride = tb::GetPixRowBytes(pixels);
        const int w = band.right - band.left, h = band.bottom - band.top;
        // The pixels are 0x00RRGGBB words: cairo's RGB24.
        cairo_surface_t* image =
            cairo_image_surface_create_for_data(base, CAIRO_FORMAT_RGB24, w, h, stride);
        // The transforms would otherwise add up from band to band. Translation comes first, in
        // points; scaling then maps pixels to points. At 300 dpi a band with top 1747 starts 1747
        // * 72 / 300 = 419.28 points below the margin.
        cairo_save(cr);
        cairo_translate(cr, double(fw::kPrintMarginPoints),
                        double(fw::kPrintMarginPoints) + top * 72.0 / resV);
        cairo_scale(cr, 72.0 / resH, 72.0 / resV);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(image);
      }
      cairo_show_page(cr);
    }
  } catch (...) {
    // The surface is destroyed before the file is removed, because destroying it still writes to
    // the file.
    tb::SetGWorld(savedPort, savedDevice);
    release.done = true;
    cairo_destroy(cr);
    cairo_surface_destroy(pdf);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    throw;
  }
  release.done = true;
  cairo_destroy(cr);
  // Finishing writes out the rest of the PDF, so a write error may show only in the status read
  // after it.
  cairo_surface_finish(pdf);
  const cairo_status_t status = cairo_surface_status(pdf);
  cairo_surface_destroy(pdf);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    tb::Failure(kWriteError, 0, path.string() + ": " + cairo_status_to_string(status));
  }
}

// A handler that is not a TStdPrintHandler gets no dialog and counts as accepted.
bool PdfPageSink::RunPageSetup(fw::TPrintHandler& handler) {
  auto* std = dynamic_cast<fw::TStdPrintHandler*>(&handler);
  return !std || RunPageSetupOnRecord(std->GetPrintRecord());
}

void PdfPageSink::PrintPages(fw::TPrintHandler& handler, bool) {
  std::int32_t first = 1, last = 9999;
  RecordRange(handler, &first, &last);
  // A printer the record names and the server offers takes the job; any
  // other record prints into the PDF file.
  if (auto* std = dynamic_cast<fw::TStdPrintHandler*>(&handler); std && path_.empty()) {
    const fw::PrintRecordLayout r = fw::ReadPrintRecord(std->GetPrintRecord());
    // ChoicesToRecord stores 1 for a printer. An empty name from RecordPrinter means it is not
    // offered, and the job falls through to the PDF file.
    if (r.destination == 1) {
      const std::string printer = RecordPrinter(r, OfferedPrinters());
      if (!printer.empty()) {
        fw::TDocument* document = handler.GetDocument();
        PrintPagesToPrinter(handler, printer, first, last, document ? document->GetTitle() : "",
                            r.copies > 0 ? r.copies : 1);
        return;
      }
    }
  }
  std::filesystem::path target = path_;
  if (target.empty()) {
    fw::TDocument* document = handler.GetDocument();
    // Without a document there is no title to propose and nothing to ask about, so the job ends
    // silently.
    if (!document) return;
    const std::string name = document->GetTitle() + ".pdf";
    const bool chosen =
        chooser_ ? chooser_(*document, name, &target)
                 : fw::GetUserInteraction().ChooseSaveFile(*document, fw::cPrint, name, &target);
    if (!chosen || target.empty()) return;
  }
  PrintPagesToPdf(handler, target, first, last);
}

void InstallPdfPrinting(PdfFileChooser chooser) {
  // The framework is given this object's address, so it has to outlive the call. Installing again
  // replaces the chooser in place.
  static PdfPageSink sink;
  sink = PdfPageSink(std::move(chooser));
  fw::SetPageSink(&sink);
}

}  // namespace prt
