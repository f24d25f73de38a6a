#include "platform/printing/print_choices.h"

#include <algorithm>

#include "platform/printing/cups_printer.h"

namespace prt {
namespace {

PrinterLister& Lister() {
  static PrinterLister lister;
  return lister;
}

}  // namespace

PrinterLister SetPrinterLister(PrinterLister lister) {
  PrinterLister previous = std::move(Lister());
  Lister() = std::move(lister);
  return previous;
}

std::vector<std::string> OfferedPrinters() { return Lister() ? Lister()() : PrinterDestinations(); }

std::string RecordPrinter(const fw::PrintRecordLayout& record,
                          const std::vector<std::string>& printers) {
  if (record.destination != 1) return {};
  const std::string name = fw::RecordPrinterName(record);
  if (name.rfind("ipp://", 0) == 0 || name.rfind("ipps://", 0) == 0) return name;
  return std::find(printers.begin(), printers.end(), name) != printers.end() ? name : std::string();
}

tb::PrintChoices ChoicesFromRecord(const fw::PrintRecordLayout& record,
                                   const std::vector<std::string>& printers) {
  tb::PrintChoices c;
  c.destinations.insert(c.destinations.end(), printers.begin(), printers.end());
  const std::string printer = RecordPrinter(record, printers);
  if (!printer.empty()) {
    auto at = std::find(c.destinations.begin() + 1, c.destinations.end(), printer);
    if (at == c.destinations.end()) at = c.destinations.insert(at, printer);  // an ipp:// address
    c.destination = std::int32_t(at - c.destinations.begin());
  }
  // The paper as the record holds it upright; an unknown size reads as A4.
  const std::int32_t w = record.paperWidth > 0 ? record.paperWidth : fw::kA4WidthPoints;
  const std::int32_t h = record.paperHeight > 0 ? record.paperHeight : fw::kA4HeightPoints;
  for (std::size_t i = 0; i < tb::kPaperSizes.size(); ++i)
    if (tb::kPaperSizes[i].width == w && tb::kPaperSizes[i].height == h) c.paper = std::int32_t(i);
  c.landscape = record.orientation == 2;
  c.resolution = fw::RecordResolutionH(record);
  c.copies = record.copies > 0 ? record.copies : 1;
  c.fromPage = record.firstPage;
  c.toPage = record.lastPage;
  return c;
}

void ChoicesToRecord(const tb::PrintChoices& c, fw::PrintRecordLayout& record, bool withRange) {
  const bool pdf = c.destination <= 0 || std::size_t(c.destination) >= c.destinations.size();
  record.destination = pdf ? 0 : 1;
  fw::SetRecordPrinterName(record,
                           pdf ? std::string() : c.destinations[std::size_t(c.destination)]);
  const tb::PaperSize& paper = tb::kPaperSizes[std::size_t(
      std::clamp<std::int32_t>(c.paper, 0, std::int32_t(tb::kPaperSizes.size()) - 1))];
  record.paperWidth = paper.width;
  record.paperHeight = paper.height;
  record.orientation = c.landscape ? 2 : 1;
  record.resolutionH = record.resolutionV = std::int16_t(c.resolution);
  record.copies = std::int16_t(c.copies);
  if (withRange) {
    record.firstPage = std::int16_t(c.fromPage);
    record.lastPage = std::int16_t(c.toPage);
  }
}

bool RunPageSetupOnRecord(tb::Handle record) {
  fw::PrintRecordLayout r = fw::ReadPrintRecord(record);
  tb::PrintChoices c = ChoicesFromRecord(r, OfferedPrinters());
  if (!tb::RunPageSetupDialog(&c)) return false;
  ChoicesToRecord(c, r, false);
  fw::WritePrintRecord(record, r);
  return true;
}

bool RunPrintDialogOnRecord(tb::Handle record, std::int32_t minPage, std::int32_t maxPage) {
  fw::PrintRecordLayout r = fw::ReadPrintRecord(record);
  tb::PrintChoices c = ChoicesFromRecord(r, OfferedPrinters());
  c.minPage = minPage;
  c.maxPage = std::max(minPage, maxPage);
  c.allPages = r.firstPage <= minPage && r.lastPage >= maxPage;
  if (!tb::RunPrintDialog(&c)) return false;
  ChoicesToRecord(c, r, true);
  fw::WritePrintRecord(record, r);
  return true;
}

}  // namespace prt
