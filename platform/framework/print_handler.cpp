/*
 * Turns the print commands into calls on the installed page sink. PrepareMenus enables the
 * commands, RunMenuCommand routes them to PageSetup or Print, and these pass the handler itself to
 * the sink, which can ask it for geometry and pages. Both raise a failure while no sink is
 * installed.
 */
#include "platform/framework/print_handler.h"

#include "platform/framework/menu_command_state.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TPrintHandler, TBehavior)
ORB_FW_DEFINE_CLASS(TStdPrintHandler, TPrintHandler)

namespace {
// Held but not owned: whoever installs a sink keeps it alive until another replaces it.
PageSink* gPageSink = nullptr;
// A US letter page at 72 dots per inch, less a quarter-inch margin all round.
constexpr std::int16_t kDefaultResolution = 72;
// Letter paper is 612 by 792 dots at 72 per inch; taking 18 off each side leaves 576 by 756.
constexpr std::int32_t kDefaultPrintableWidth = 576;
constexpr std::int32_t kDefaultPrintableHeight = 756;
}  // namespace

PageSink* GetPageSink() { return gPageSink; }

PageSink* SetPageSink(PageSink* sink) {
  PageSink* previous = gPageSink;
  gPageSink = sink;
  return previous;
}

void TPrintHandler::IPrintHandler(TDocument* document, TEventHandler* view) {
  document_ = document;
  view_ = view;
  IBehavior(MakeID("prnt"));
}

void TPrintHandler::GetPrinterResolution(std::int16_t* h, std::int16_t* v) const {
  *h = kDefaultResolution;
  *v = kDefaultResolution;
}

void TPrintHandler::GetPrintableArea(std::int32_t* width, std::int32_t* height) const {
  *width = kDefaultPrintableWidth;
  *height = kDefaultPrintableHeight;
}

void TPrintHandler::ViewChanged() { pagesStale_ = true; }

void TPrintHandler::GetPaperSize(std::int32_t* width, std::int32_t* height) const {
  // The printable area and its quarter-inch margins.
  std::int32_t w = 0, h = 0;
  // A virtual call, so a subclass with another printable area gets a matching paper size.
  GetPrintableArea(&w, &h);
  *width = w + 36;
  *height = h + 36;
}

void TPrintHandler::DrawPageBand(std::int32_t, const tb::Rect&) {}

void TPrintHandler::PageSetup() {
  if (!gPageSink) tb::Failure(tb::kGenericErr, 0, "no printer is set up");
  // A cancelled set-up leaves the page count as it was.
  if (gPageSink->RunPageSetup(*this)) ViewChanged();
}

void TPrintHandler::Print(bool showDialog) {
  if (!gPageSink) tb::Failure(tb::kGenericErr, 0, "no printer is set up");
  gPageSink->PrintPages(*this, showDialog);
}

void TPrintHandler::RunMenuCommand(CommandNumber command) {
  switch (command) {
    case cPageSetup:
      PageSetup();
      return;
    case cPrint:
      Print(true);
      return;
    case cPrintOne:
      Print(false);
      return;
    default:
      // Commands other than these three go on to the base behaviour.
      TBehavior::RunMenuCommand(command);
  }
}

void TPrintHandler::PrepareMenus() {
  TBehavior::PrepareMenus();
  Enable(cPageSetup, true);
  Enable(cPrint, true);
  Enable(cPrintOne, true);
}

TStdPrintHandler::~TStdPrintHandler() { tb::DisposeHandle(printRecord_); }

tb::Handle TStdPrintHandler::GetPrintRecord() {
  if (!printRecord_) {
    // Zeroed because a record of zeros reads as the default print settings.
    printRecord_ = tb::NewHandleClear(kPrintRecordSize);
    if (!printRecord_) tb::Failure(tb::kMemFullErr);
  }
  return printRecord_;
}

}  // namespace fw
