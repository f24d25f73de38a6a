// Printing to a PDF file through cairo. Each page is drawn by the print
// handler band by band (at most 16 MB a band) into 32-bit images at the
// printer's resolution, and each band is painted into the page of a cairo
// PDF surface, in points, inside the paper's quarter-inch margins. The range
// printed is the print record's first to last page (0 and 9999, or a
// record without a range, print every page); pages beyond the handler's
// count are not printed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/framework/print_handler.h"

namespace prt {

// The most memory one band of a page takes.
inline constexpr std::int64_t kBandBytes = 16 * 1024 * 1024;

// Prints the handler's pages `first`..`last` into a PDF file. Raises a
// failure naming the file when it cannot be written; the file is removed
// then.
void PrintPagesToPdf(fw::TPrintHandler& handler, const std::filesystem::path& path,
                     std::int32_t first, std::int32_t last);

// Chooses the PDF file of a job (the program's save dialog); false when
// cancelled.
using PdfFileChooser =
    std::function<bool(fw::TDocument& document, const std::string& name, std::filesystem::path*)>;

// The program's page sink. Page set-up runs our page set-up dialog on the
// handler's print record. A job goes to the printer the record names when
// the server offers it, and otherwise into a PDF file: the given one, or
// (without one) the file the chooser gives for each job; cancelling that
// prints nothing. A sink made with a file always prints into it.
class PdfPageSink : public fw::PageSink {
 public:
  PdfPageSink() = default;
  explicit PdfPageSink(PdfFileChooser chooser) : chooser_(std::move(chooser)) {}
  explicit PdfPageSink(std::filesystem::path path) : path_(std::move(path)) {}
  bool RunPageSetup(fw::TPrintHandler& handler) override;
  void PrintPages(fw::TPrintHandler& handler, bool showDialog) override;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  PdfFileChooser chooser_;
};

// Installs the program's page sink (printers, or a PDF file chosen for
// each job).
void InstallPdfPrinting(PdfFileChooser chooser);

}  // namespace prt
