// TMyStdPrintHandler: how a drawing view prints. The drawing prints at its
// drawing scale (reduced or enlarged by the layout's percentage when that is
// on) over the layout's pages across and down: the page area of the current
// space (TLayerHandler::ComputePageArea) is cut into that many pages, page 1
// at the top left, across first. While a job runs the layout's zoom is the
// print scale and its device density the printer's resolution; afterwards
// both are the screen's again, also when the job fails.
//
// The three printing globals are set only while a job runs: OutputModeFlag
// and PrintingFlag (the drawing code's "printing"), gPrintJobActive and
// gActivePrintHandler. The print commands are enabled in the 2D drawing mode
// only; the page-break check mark follows its flag in every mode.
#pragma once

#include <cstdint>
#include <functional>

#include "core/print_page_source.h"
#include "platform/framework/print_handler.h"

class TMainDocument;
class TLayOutView;

// Print commands beyond the framework's page set-up (176), print (177) and
// print with the dialog (178).
inline constexpr fw::CommandNumber kPrintCommand180 = 180;
inline constexpr fw::CommandNumber kShowPageBreaksCommand = 201;
// 'STR#' 162 item 110: the printing system cannot be opened.
inline constexpr std::int16_t kNoPrintingMessage = 110;

class TMyStdPrintHandler;
extern std::int16_t gPrintJobActive;
extern TMyStdPrintHandler* gActivePrintHandler;

// What the print-dialog hook receives before the print dialog shows.
struct PrintDialogInfo {
  std::uint32_t flags = 0;  // kPrintSetupOnly, kPrintDefaultsOnly
  std::int32_t minPage = 1;
  std::int32_t maxPage = 1;  // the highest page the dialog offers
};
inline constexpr std::uint32_t kPrintSetupOnly = 1;
inline constexpr std::uint32_t kPrintDefaultsOnly = 2;
using PrintDialogHook = std::function<void(PrintDialogInfo&)>;
// The hook the platform layer calls before it shows the print dialog.
void InstallPrintDialogHook(PrintDialogHook hook);
void CallPrintDialogHook(PrintDialogInfo& info);
// The print job dialog: the range chosen in the record; false when
// cancelled. Without one installed the record's range is taken as it is.
using PrintJobDialog = std::function<bool(fw::TStdPrintHandler& handler, PrintDialogInfo& info)>;
PrintJobDialog SetPrintJobDialog(PrintJobDialog dialog);

class TMyStdPrintHandler : public fw::TStdPrintHandler, public PrintPageSource {
  ORB_FW_DECLARE_CLASS(TMyStdPrintHandler)
 public:
  TMyStdPrintHandler() = default;

  // ---- Framework roles ----
  void GetPrinterResolution(std::int16_t* h, std::int16_t* v) const override;
  void GetPrintableArea(std::int32_t* width, std::int32_t* height) const override;
  void GetPaperSize(std::int32_t* width, std::int32_t* height) const override;
  std::int32_t CountPages() override;
  void DrawPageBand(std::int32_t page, const tb::Rect& band) override;
  void RunMenuCommand(fw::CommandNumber command) override;
  void PrepareMenus() override;

  // ---- PrintPageSource ----
  tb::Point PageResolution() const override;
  tb::Point PrintableArea() const override;

  // ---- Its own ----
  void AfterPageSetup();
  // Runs the print job; answers the framework's result. `withDialog`
  // offers the range 1 .. pages down x pages across first.
  bool PrintDocument(bool withDialog);
  bool RunPrintJobDialog();
  bool RunPageSetupDialog();
  void SetPrintScale(std::int16_t h, std::int16_t v);
  void PreparePrinterPage();

  // The record from / into the drawing's 'PRNT' 1 block (its first 120
  // of 256 bytes).
  void LoadRecordFromDrawing();
  void StoreRecordInDrawing();
  static constexpr tb::Size kPrintBlockSize = 256;

  TMainDocument* Drawing() const;
  TLayOutView* View() const;

  bool recordLoaded = false;
  bool showPageBreaks = false;
  std::int32_t viewChanges = 0;  // page set-up notifications
};

// The print handler for a drawing view: none (and alert 162/110) when the
// printing system cannot be opened.
TMyStdPrintHandler* CreateViewPrintHandler(TMainDocument* document, fw::TEventHandler* view);
