// The page set-up and print dialogs, our own, drawn by our window manager and
// run modally inside a ModalSuppressionScope. Both work on PrintChoices: the
// destinations offered (the first is always the PDF file, the others are
// printers by name), the chosen one, the paper, the orientation and the
// resolution (page set-up), the copies and the page range (print).
//
// The destination is a pop-up: a press on it opens the list of destinations.
// OK checks the typed numbers: resolution, copies and the range are limited
// to what they can be (the range to the pages offered), so the caller never
// sees a value outside them; Cancel leaves the choices as they came.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tb {

struct PaperSize {
  const char* name;
  std::int16_t width;   // points, portrait
  std::int16_t height;  // points
};
inline constexpr std::array<PaperSize, 5> kPaperSizes{{{"A4", 595, 842},
                                                       {"A3", 842, 1191},
                                                       {"A5", 420, 595},
                                                       {"US Letter", 612, 792},
                                                       {"US Legal", 612, 1008}}};

inline constexpr std::int32_t kMinimumPrintResolution = 72;
inline constexpr std::int32_t kMaximumPrintResolution = 2400;
inline constexpr std::int32_t kMaximumCopies = 999;
// The first destination: the pages go into a PDF file.
inline constexpr const char* kPdfFileDestination = "PDF file\xC9";  // Mac Roman ellipsis

// A paper a printer offers: its name and its size upright, in points.
struct PaperChoice {
  std::string name;
  std::int16_t width = 0;
  std::int16_t height = 0;
  bool operator==(const PaperChoice&) const = default;
};
// The page set-up shows at most this many of a printer's papers.
inline constexpr std::size_t kMaximumOfferedPapers = 12;

struct PrintChoices {
  std::vector<std::string> destinations{kPdfFileDestination};
  std::int32_t destination = 0;  // index into destinations
  std::int32_t paper = 0;        // index into kPaperSizes
  bool landscape = false;
  std::int32_t resolution = 300;  // dots per inch
  std::int32_t copies = 1;
  bool allPages = true;
  std::int32_t fromPage = 1;
  std::int32_t toPage = 1;
  std::int32_t minPage = 1;  // the range the print dialog offers
  std::int32_t maxPage = 1;
  // The chosen destination's own papers and resolutions (a printer's); with
  // none, the built-in papers and any resolution within the limits. `paper`
  // indexes OfferedPapers.
  std::vector<PaperChoice> papers;
  std::vector<std::int32_t> resolutions;
  // Runs when the destination pop-up chooses another destination: it sets
  // the papers and resolutions of the new one (and the paper and resolution
  // chosen among them). The page set-up then shows them.
  std::function<void(PrintChoices&)> destinationChanged;
};

// The papers the choices offer: the destination's own, else the built-in.
std::vector<PaperChoice> OfferedPapers(const PrintChoices& choices);
// The item numbers of the page set-up's orientation and resolution items,
// which follow the papers offered.
std::int16_t SetupPortraitItem(const PrintChoices& choices);
std::int16_t SetupResolutionItem(const PrintChoices& choices);

// Brings typed values into their limits (resolution, copies, range,
// destination and paper indexes). With the destination's own resolutions
// the resolution becomes the nearest of them.
void LimitPrintChoices(PrintChoices& choices);

// Item numbers of the page set-up dialog.
enum : std::int16_t {
  kSetupOk = 1,
  kSetupCancel = 2,
  kSetupDestination = 3,
  kSetupFirstPaper = 4,  // one radio button per kPaperSizes entry
  kSetupPortrait = kSetupFirstPaper + std::int16_t(kPaperSizes.size()),
  kSetupLandscape,
  kSetupResolution,
};
// Item numbers of the print dialog.
enum : std::int16_t {
  kPrintOk = 1,
  kPrintCancel = 2,
  kPrintDestination = 3,
  kPrintCopies = 4,
  kPrintAllPages = 5,
  kPrintSomePages = 6,
  kPrintFromPage = 7,
  kPrintToPage = 8,
};

// True when OK chose; *choices then holds the choice.
bool RunPageSetupDialog(PrintChoices* choices);
bool RunPrintDialog(PrintChoices* choices);

}  // namespace tb
