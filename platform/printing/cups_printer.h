// Printing to CUPS printers: the destinations the CUPS server (or the
// user's lpoptions) offers, and a job that streams a PDF file to one of
// them as "application/pdf". A destination is named by the server's name
// for it, or by an ipp:// or ipps:// address (a printer reached directly).
//
// A printer that refuses the job raises kPrinterRefusedErr with CUPS's own
// error text as the failure's detail; nothing is printed then.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialogs/print_dialogs.h"
#include "platform/framework/print_handler.h"

namespace prt {

inline constexpr std::int16_t kPrinterRefusedErr = -4101;

// The names of the CUPS destinations (empty without a server).
std::vector<std::string> PrinterDestinations();

// What a printer offers, from its destination info: its papers (the default
// first, then the others in the printer's order, each size once) and its
// resolutions in dots per inch (the default first).
struct PrinterCapabilities {
  std::vector<tb::PaperChoice> papers;
  std::vector<std::int32_t> resolutions;
};
// Asks the destination (cupsCopyDestInfo); empty lists when it cannot be
// reached or says nothing.
PrinterCapabilities DestinationCapabilities(const std::string& destination);

// Sends the PDF file as one job; answers the job's number.
std::int32_t SendPdfToPrinter(const std::string& destination, const std::filesystem::path& pdf,
                              const std::string& title, std::int32_t copies);

// Prints `copies` of the handler's pages `first`..`last` on the destination: rendered
// into a temporary PDF file (deleted afterwards), then sent.
std::int32_t PrintPagesToPrinter(fw::TPrintHandler& handler, const std::string& destination,
                                 std::int32_t first, std::int32_t last, const std::string& title,
                                 std::int32_t copies = 1);

}  // namespace prt
