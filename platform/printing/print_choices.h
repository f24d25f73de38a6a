// The print record as the page set-up and print dialogs show it: the
// destinations offered are "PDF file…" and the CUPS printers; a record that
// names a printer no longer offered (or any printer when there is none)
// reads as the PDF file, so printing always has somewhere to go.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/print_dialogs.h"
#include "platform/framework/print_record.h"
#include "platform/printing/cups_printer.h"

namespace prt {

// The printers offered (the CUPS destinations by default).
using PrinterLister = std::function<std::vector<std::string>()>;
PrinterLister SetPrinterLister(PrinterLister lister);
std::vector<std::string> OfferedPrinters();

// What a printer offers (DestinationCapabilities by default).
using CapabilitiesSource = std::function<PrinterCapabilities(const std::string& printer)>;
CapabilitiesSource SetCapabilitiesSource(CapabilitiesSource source);

// Sets the choices' papers and resolutions to the chosen destination's: a
// printer's own, or the built-in ones for the PDF file (and a printer that
// says nothing). The paper of the same size stays chosen, else the
// printer's default (its first); the resolution becomes the nearest offered.
void ApplyDestinationCapabilities(tb::PrintChoices& choices);

tb::PrintChoices ChoicesFromRecord(const fw::PrintRecordLayout& record,
                                   const std::vector<std::string>& printers);
// Writes the choices back; the range only when `withRange`.
void ChoicesToRecord(const tb::PrintChoices& choices, fw::PrintRecordLayout& record,
                     bool withRange);

// The printer a record prints on; empty for the PDF file.
std::string RecordPrinter(const fw::PrintRecordLayout& record,
                          const std::vector<std::string>& printers);

// The dialogs on a print record block (120 bytes); false when cancelled,
// the record unchanged then.
bool RunPageSetupOnRecord(tb::Handle record);
// Offers the pages `minPage`..`maxPage`; the record's first and last page
// are the range shown first.
bool RunPrintDialogOnRecord(tb::Handle record, std::int32_t minPage, std::int32_t maxPage);

}  // namespace prt
