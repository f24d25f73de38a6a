/*
 * Translates between the print record and the choices the dialogs edit. ChoicesFromRecord builds
 * the destination list, fits papers and resolutions to the chosen destination through
 * ApplyDestinationCapabilities, and then selects the record's paper; ChoicesToRecord goes the
 * other way. The two dialog functions read the record, run the dialog on the choices, and write
 * back only when it is accepted. Printers and their capabilities come from replaceable
 * process-wide functions, with CUPS as the fallback when none is set.
 */
#include "platform/printing/print_choices.h"

#include <algorithm>

#include "platform/printing/cups_printer.h"

namespace prt {
namespace {

// An empty function means that OfferedPrinters asks CUPS; Capabilities() follows the same
// convention.
PrinterLister& Lister() {
  static PrinterLister lister;
  return lister;
}

CapabilitiesSource& Capabilities() {
  static CapabilitiesSource source;
  return source;
}

// The chosen paper's size as the record keeps it (upright).
tb::PaperChoice ChosenPaper(const tb::PrintChoices& c) {
  const std::vector<tb::PaperChoice> papers = tb::OfferedPapers(c);
  // The clamp brings a stale index back into the list. OfferedPapers must return at least one
  // paper, or the upper bound would be -1.
  return papers[std::size_t(std::clamp<std::int32_t>(c.paper, 0, std::int32_t(papers.size()) - 1))];
}

// The paper of the size among those offered; -1 when none has it.
std::int32_t PaperOfSize(const tb::PrintChoices& c, std::int32_t w, std::int32_t h) {
  const std::vector<tb::PaperChoice> papers = tb::OfferedPapers(c);
  for (std::size_t i = 0; i < papers.size(); ++i)
    if (papers[i].width == w && papers[i].height == h) return std::int32_t(i);
  return -1;
}

}  // namespace

// Returns the source it replaces, so a caller can put it back later.
CapabilitiesSource SetCapabilitiesSource(CapabilitiesSource source) {
  CapabilitiesSource previous = std::move(Capabilities());
  Capabilities() = std::move(source);
  return previous;
}

void ApplyDestinationCapabilities(tb::PrintChoices& c) {
  // Taken before the lists change, because c.paper is only an index: the same size may be entry 1
  // in the old list and entry 3 in the new one.
  const tb::PaperChoice before = ChosenPaper(c);
  // Entry 0 is the PDF file, so only indexes from 1 up to the end of the list name a printer.
  const bool printer = c.destination > 0 && std::size_t(c.destination) < c.destinations.size();
  PrinterCapabilities caps;
  if (printer) {
    const std::string& name = c.destinations[std::size_t(c.destination)];
    caps = Capabilities() ? Capabilities()(name) : DestinationCapabilities(name);
  }
  // For the PDF file caps is still empty, which clears what an earlier printer left behind.
  c.papers = std::move(caps.papers);
  c.resolutions = std::move(caps.resolutions);
  const std::int32_t same = PaperOfSize(c, before.width, before.height);
  c.paper = same >= 0 ? same : 0;
  // Comes last because it has to work on the new lists.
  tb::LimitPrintChoices(c);
}

PrinterLister SetPrinterLister(PrinterLister lister) {
  PrinterLister previous = std::move(Lister());
  Lister() = std::move(lister);
  return previous;
}

// The list is fetched anew on each call and not kept here.
std::vector<std::string> OfferedPrinters() { return Lister() ? Lister()() : PrinterDestinations(); }

std::string RecordPrinter(const fw::PrintRecordLayout& record,
                          const std::vector<std::string>& printers) {
  if (record.destination != 1) return {};
  const std::string name = fw::RecordPrinterName(record);
  // An address is accepted without being in the list, since it reaches a printer directly; other
  // names must match an entry exactly.
  if (name.rfind("ipp://", 0) == 0 || name.rfind("ipps://", 0) == 0) return name;
  return std::find(printers.begin(), printers.end(), name) != printers.end() ? name : std::string();
}

tb::PrintChoices ChoicesFromRecord(const fw::PrintRecordLayout& record,
                                   const std::vector<std::string>& printers) {
  tb::PrintChoices c;
  c.destinations.insert(c.destinations.end(), printers.begin(), printers.end());
  const std::string printer = RecordPrinter(record, printers);
  if (!printer.empty()) {
    // The search skips the first entry, the PDF file, which a new PrintChoices must already
    // contain. An address not in the list is appended, and insert returns a valid iterator to it.
    auto at = std::find(c.destinations.begin() + 1, c.destinations.end(), printer);
    if (at == c.destinations.end()) at = c.destinations.insert(at, printer);  // an ipp:// address
    c.destination = std::int32_t(at - c.destinations.begin());
  }
  // Set before the capabilities are applied, so that the record's resolution is the one adjusted
  // to what the destination offers.
  c.resolution = fw::RecordResolutionH(record);
  // The destination's own papers and resolutions; a printer's default paper
  // unless the record's size is among them.
  ApplyDestinationCapabilities(c);
  // The paper as the record holds it upright; an unknown size reads as A4.
  const std::int32_t w = record.paperWidth > 0 ? record.paperWidth : fw::kA4WidthPoints;
  const std::int32_t h = record.paperHeight > 0 ? record.paperHeight : fw::kA4HeightPoints;
  // Selects again, because ApplyDestinationCapabilities could only keep the size of the default
  // choices, not the record's. Without a match the first paper is taken.
  const std::int32_t i = PaperOfSize(c, w, h);
  c.paper = i >= 0 ? i : 0;
  c.landscape = record.orientation == 2;
  c.copies = record.copies > 0 ? record.copies : 1;
  c.fromPage = record.firstPage;
  c.toPage = record.lastPage;
  return c;
}

void ChoicesToRecord(const tb::PrintChoices& c, fw::PrintRecordLayout& record, bool withRange) {
  // An index outside the list is stored as the PDF file, with an empty printer name.
  const bool pdf = c.destination <= 0 || std::size_t(c.destination) >= c.destinations.size();
  record.destination = pdf ? 0 : 1;
  fw::SetRecordPrinterName(record,
                           pdf ? std::string() : c.destinations[std::size_t(c.destination)]);
  const tb::PaperChoice paper = ChosenPaper(c);
  // Width and height stay upright even for landscape; only the orientation field, 2 or 1, tells
  // them apart.
  record.paperWidth = paper.width;
  record.paperHeight = paper.height;
  record.orientation = c.landscape ? 2 : 1;
  record.resolutionH = record.resolutionV = std::int16_t(c.resolution);
  record.copies = std::int16_t(c.copies);
  // Page set-up passes false, so the record's page range survives it.
  if (withRange) {
    record.firstPage = std::int16_t(c.fromPage);
    record.lastPage = std::int16_t(c.toPage);
  }
}

bool RunPageSetupOnRecord(tb::Handle record) {
  fw::PrintRecordLayout r = fw::ReadPrintRecord(record);
  tb::PrintChoices c = ChoicesFromRecord(r, OfferedPrinters());
  // Gives the dialog the means to refresh papers and resolutions when another destination is
  // picked.
  c.destinationChanged = ApplyDestinationCapabilities;
  if (!tb::RunPageSetupDialog(&c)) return false;
  ChoicesToRecord(c, r, false);
  fw::WritePrintRecord(record, r);
  return true;
}

bool RunPrintDialogOnRecord(tb::Handle record, std::int32_t minPage, std::int32_t maxPage) {
  fw::PrintRecordLayout r = fw::ReadPrintRecord(record);
  tb::PrintChoices c = ChoicesFromRecord(r, OfferedPrinters());
  c.minPage = minPage;
  // Keeps the offered range from being reversed when maxPage is below minPage.
  c.maxPage = std::max(minPage, maxPage);
  // With pages 1..5, a record of 0..9999 counts as all pages, and one of 2..4 does not.
  c.allPages = r.firstPage <= minPage && r.lastPage >= maxPage;
  c.destinationChanged = ApplyDestinationCapabilities;
  if (!tb::RunPrintDialog(&c)) return false;
  ChoicesToRecord(c, r, true);
  fw::WritePrintRecord(record, r);
  return true;
}

}  // namespace prt
