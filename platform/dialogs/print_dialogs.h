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
};

// Brings typed values into their limits (resolution, copies, range,
// destination and paper indexes).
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
