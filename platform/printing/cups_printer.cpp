/*
 * Lists the CUPS destinations, asks one for its papers and resolutions, and sends it a PDF as a
 * job. PrintPagesToPrinter has PrintPagesToPdf render into a temporary file and hands that to
 * SendPdfToPrinter, which connects, creates the job, streams the document and finishes it, in that
 * order. Refusals by CUPS go through Refused, which raises a failure, while
 * DestinationCapabilities answers with empty lists instead. Small local structs hold the CUPS
 * objects and free them on early returns and failures alike.
 */
#include "platform/printing/cups_printer.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/printing/pdf_page_sink.h"

namespace prt {
namespace {

// The text is that of the latest CUPS error, so another CUPS call made before this one can replace
// it.
[[noreturn]] void Refused(const std::string& destination) {
  const char* text = cupsLastErrorString();
  tb::Failure(kPrinterRefusedErr, 0,
              destination + ": " + (text && *text ? text : "the printer refused the job"));
}

// The destination of a name or an ipp address; null when there is none.
cups_dest_t* FindDestination(const std::string& destination) {
  if (destination.rfind("ipp://", 0) == 0 || destination.rfind("ipps://", 0) == 0)
    return cupsGetDestWithURI(nullptr, destination.c_str());
  return cupsGetNamedDest(CUPS_HTTP_DEFAULT, destination.c_str(), nullptr);
}

// A paper size in hundredths of a millimetre, in points.
std::int16_t Points(int hundredthsOfMm) {
  // Adding 1270, half of 2540, rounds to the nearest point: A4's 21000 by 29700 becomes 595 by
  // 842. The clamp keeps the result within 16 bits.
  return static_cast<std::int16_t>(std::clamp((hundredthsOfMm * 72 + 1270) / 2540, 0, 32767));
}

void AddPaper(PrinterCapabilities& caps, http_t* http, cups_dest_t* dest, cups_dinfo_t* info,
              cups_size_t& size) {
  const std::int16_t w = Points(size.width), h = Points(size.length);
  if (w <= 0 || h <= 0) return;
  // Sizes are compared after rounding to points, so media that differ only in name or by a
  // fraction of a point collapse into the first one added.
  for (const tb::PaperChoice& p : caps.papers)
    if (p.width == w && p.height == h) return;
  const char* name = cupsLocalizeDestMedia(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
  caps.papers.push_back({name && *name ? name : size.media, w, h});
}

void AddResolution(PrinterCapabilities& caps, ipp_attribute_t* attr, int i) {
  int y = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  int x = ippGetResolution(attr, i, &y, &units);
  // Converts dots per centimetre to dots per inch, rounded: 118 becomes (118 * 254 + 50) / 100 =
  // 300. Only the horizontal value is kept.
  if (units == IPP_RES_PER_CM) x = (x * 254 + 50) / 100;
  if (x <= 0 ||
      std::find(caps.resolutions.begin(), caps.resolutions.end(), x) != caps.resolutions.end())
    return;
  caps.resolutions.push_back(x);
}

}  // namespace

PrinterCapabilities DestinationCapabilities(const std::string& destination) {
  PrinterCapabilities caps;
  cups_dest_t* dest = FindDestination(destination);
  if (!dest) return caps;
  // These guards are destroyed in reverse order: the info first, then the connection, then the
  // destination.
  struct FreeDest {
    cups_dest_t* d;
    ~FreeDest() { cupsFreeDests(1, d); }
  } freeDest{dest};
  // Waits at most 5000 milliseconds, against 30000 when SendPdfToPrinter has a job to deliver.
  http_t* http =
      cupsConnectDest(dest, CUPS_DEST_FLAGS_NONE, 5000, nullptr, nullptr, 0, nullptr, nullptr);
  if (!http) return caps;
  struct Close {
    http_t* h;
    ~Close() { httpClose(h); }
  } close{http};
  cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
  if (!info) return caps;
  struct FreeInfo {
    cups_dinfo_t* i;
    ~FreeInfo() { cupsFreeDestInfo(i); }
  } freeInfo{info};
  cups_size_t size{};
  if (cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size))
    AddPaper(caps, http, dest, info, size);
  const int media = cupsGetDestMediaCount(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
  for (int i = 0; i < media; ++i) {
    if (cupsGetDestMediaByIndex(http, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
      AddPaper(caps, http, dest, info, size);
  }
  // The default goes in first, and AddResolution drops its repeat in the supported list: default
  // 600 with 300 and 600 supported yields 600, 300.
  if (ipp_attribute_t* d = cupsFindDestDefault(http, dest, info, "printer-resolution"))
    AddResolution(caps, d, 0);
  if (ipp_attribute_t* r = cupsFindDestSupported(http, dest, info, "printer-resolution")) {
    for (int i = 0; i < ippGetCount(r); ++i) AddResolution(caps, r, i);
  }
  return caps;
}

std::vector<std::string> PrinterDestinations() {
  std::vector<std::string> names;
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // The names are copied out because cupsFreeDests releases the array that holds them.
  for (int i = 0; i < count; ++i) names.emplace_back(dests[i].name);
  cupsFreeDests(count, dests);
  return names;
}

std::int32_t SendPdfToPrinter(const std::string& destination, const std::filesystem::path& pdf,
                              const std::string& title, std::int32_t copies) {
  cups_dest_t* dest = FindDestination(destination);
  if (!dest) Refused(destination);
  struct FreeDest {
    cups_dest_t* d;
    ~FreeDest() { cupsFreeDests(1, d); }
  } freeDest{dest};
  http_t* http =
      cupsConnectDest(dest, CUPS_DEST_FLAGS_NONE, 30000, nullptr, nullptr, 0, nullptr, nullptr);
  if (!http) Refused(destination);
  struct Close {
    http_t* h;
    ~Close() { httpClose(h); }
  } close{http};
  cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
  struct FreeInfo {
    cups_dinfo_t* i;
    ~FreeInfo() {
      if (i) cupsFreeDestInfo(i);
    }
  } freeInfo{info};
  cups_option_t* options = nullptr;
  int optionCount = 0;
  // A count of one or less adds no option and leaves the number to the destination's default.
  if (copies > 1)
    optionCount = cupsAddOption(CUPS_COPIES, std::to_string(copies).c_str(), optionCount, &options);
  // Built after the option is added, because n copies the count as it stands here; an option added
  // later would not be counted.
  struct FreeOptions {
    int n;
    cups_option_t*& o;
    ~FreeOptions() { cupsFreeOptions(n, o); }
  } freeOptions{optionCount, options};
  int job = 0;
  if (cupsCreateDestJob(http, dest, info, &job, title.c_str(), optionCount, options) !=
      IPP_STATUS_OK)
    Refused(destination);
  const std::string name = pdf.filename().string();
  // The final 1 marks this as the job's last document, so the job is closed once the document is
  // finished.
  if (cupsStartDestDocument(http, dest, info, job, name.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) !=
      HTTP_STATUS_CONTINUE)
    Refused(destination);
  FILE* f = std::fopen(pdf.c_str(), "rb");
  if (!f) tb::Failure(-43, 0, pdf.string() + ": cannot be read");
  char buffer[65536];
  bool written = true;
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    if (cupsWriteRequestData(http, buffer, n) != HTTP_STATUS_CONTINUE) {
      written = false;
      break;
    }
  }
  std::fclose(f);
  // The finishing call stands left of the || so that it runs even after a failed write; either
  // failure counts as a refusal.
  if (cupsFinishDestDocument(http, dest, info) != IPP_STATUS_OK || !written) Refused(destination);
  return job;
}

std::int32_t PrintPagesToPrinter(fw::TPrintHandler& handler, const std::string& destination,
                                 std::int32_t first, std::int32_t last, const std::string& title,
                                 std::int32_t copies) {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/orb-print-XXXXXX";
  // mkstemp fills in the X's in place and creates the file, which reserves the name. The
  // descriptor is closed at once, since cairo opens the path itself.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) tb::Failure(-43, 0, "no temporary file for the print job");
  ::close(fd);
  const std::filesystem::path pdf = pattern;
  // Deletes the file after sending and on a failure alike. The error_code overload keeps the
  // destructor from throwing, also when PrintPagesToPdf has already removed the file.
  struct Remove {
    std::filesystem::path p;
    ~Remove() {
      std::error_code ec;
      std::filesystem::remove(p, ec);
    }
  } remove{pdf};
  PrintPagesToPdf(handler, pdf, first, last);
  return SendPdfToPrinter(destination, pdf, title, copies);
}

}  // namespace prt
