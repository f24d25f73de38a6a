#include "views/drawing_print_handler.h"

#include "views/work_view.h"

#include <algorithm>
#include <cstring>

#include "context/output_state.h"
#include "core/alerts.h"
#include "core/layout.h"
#include "core/output_scale.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/output_render.h"
#include "platform/failures/failures.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/print_record.h"
#include "platform/printing/cups_printer.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"

ORB_FW_DEFINE_CLASS(TMyStdPrintHandler, TStdPrintHandler)

std::int16_t gPrintJobActive = 0;
TMyStdPrintHandler* gActivePrintHandler = nullptr;

namespace {

constexpr double kMetresPerInchPrint = 0.02540005;
constexpr std::int32_t kLastPageLimit = 9999;

PrintDialogHook gPrintDialogHook;
PrintJobDialog gPrintJobDialog;

// The three globals of a running job.
void SetJobGlobals(TMyStdPrintHandler* handler) {
  gPrintJobActive = handler ? 1 : 0;
  OutputModeFlag = handler != nullptr;
  PrintingFlag = handler != nullptr;
  gActivePrintHandler = handler;
}

}  // namespace

void InstallPrintDialogHook(PrintDialogHook hook) { gPrintDialogHook = std::move(hook); }

void CallPrintDialogHook(PrintDialogInfo& info) {
  if (gPrintDialogHook) gPrintDialogHook(info);
}

PrintJobDialog SetPrintJobDialog(PrintJobDialog dialog) {
  PrintJobDialog previous = std::move(gPrintJobDialog);
  gPrintJobDialog = std::move(dialog);
  return previous;
}

TMainDocument* TMyStdPrintHandler::Drawing() const {
  if (auto* d = dynamic_cast<TMainDocument*>(GetDocument())) return d;
  // A view made before its window had the document: the view knows it now.
  if (auto* view = dynamic_cast<TWorkView*>(GetView())) return view->Document();
  return nullptr;
}

TLayOutView* TMyStdPrintHandler::View() const {
  TMainDocument* d = Drawing();
  return d && d->layout ? d->layout->view : nullptr;
}

// ---- Page geometry ------------------------------------------------------------------------

void TMyStdPrintHandler::GetPrinterResolution(std::int16_t* h, std::int16_t* v) const {
  const fw::PrintRecordLayout r =
      fw::ReadPrintRecord(const_cast<TMyStdPrintHandler*>(this)->GetPrintRecord());
  *h = fw::RecordResolutionH(r);
  *v = fw::RecordResolutionV(r);
}

void TMyStdPrintHandler::GetPaperSize(std::int32_t* width, std::int32_t* height) const {
  fw::RecordPaper(fw::ReadPrintRecord(const_cast<TMyStdPrintHandler*>(this)->GetPrintRecord()),
                  width, height);
}

void TMyStdPrintHandler::GetPrintableArea(std::int32_t* width, std::int32_t* height) const {
  std::int32_t paperW = 0, paperH = 0;
  GetPaperSize(&paperW, &paperH);
  std::int16_t h = 72, v = 72;
  GetPrinterResolution(&h, &v);
  *width = (paperW - 2 * fw::kPrintMarginPoints) * h / 72;
  *height = (paperH - 2 * fw::kPrintMarginPoints) * v / 72;
}

tb::Point TMyStdPrintHandler::PageResolution() const {
  std::int16_t h = 72, v = 72;
  GetPrinterResolution(&h, &v);
  return {v, h};
}

tb::Point TMyStdPrintHandler::PrintableArea() const {
  std::int32_t w = 0, h = 0;
  GetPrintableArea(&w, &h);
  return {std::int16_t(std::min(h, 32767)), std::int16_t(std::min(w, 32767))};
}

std::int32_t TMyStdPrintHandler::CountPages() {
  TMainDocument* d = Drawing();
  if (!d || !d->layout) return 1;
  // The product in 32 bits, limited to what the record's last page holds.
  const std::int32_t pages = std::int32_t(d->layout->pagesDown) * d->layout->pagesAcross;
  return std::clamp(pages, 1, kLastPageLimit);
}

void TMyStdPrintHandler::DrawPageBand(std::int32_t page, const tb::Rect& band) {
  TMainDocument* d = Drawing();
  if (!d || !d->layout || !d->currentSpace) return;
  TLayOut& layout = *d->layout;
  const std::int32_t across = std::max<std::int32_t>(1, layout.pagesAcross);
  const std::int32_t column = (page - 1) % across;
  const std::int32_t row = (page - 1) / across;
  const tb::Point printable = PrintableArea();
  // The pages lie side by side in the page area, each its printable area
  // less the two dots the page area leaves between pages.
  const std::int32_t pageH = printable.h - 2;
  const std::int32_t pageV = printable.v - 2;
  std::int16_t resH = 72, resV = 72;
  GetPrinterResolution(&resH, &resV);
  ExportRenderScope scope(*d, d->currentSpace->pageRect, resH, LayOutOutputScale(layout));
  const std::int16_t dh = std::int16_t(column * pageH);
  const std::int16_t dv = std::int16_t(row * pageV);
  tb::Rect area{std::int16_t(band.top + dv), std::int16_t(band.left + dh),
                std::int16_t(band.bottom + dv), std::int16_t(band.right + dh)};
  // Only the page's own part of the area prints on it.
  area.bottom = std::min<std::int16_t>(area.bottom, std::int16_t(dv + pageV));
  area.right = std::min<std::int16_t>(area.right, std::int16_t(dh + pageH));
  if (area.bottom <= area.top || area.right <= area.left) return;
  // Drawn in the area's pixels, then copied to the page's place in the
  // current port.
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  OutputBand image(scope, area);
  if (image.Error() != 0) tb::Failure(image.Error(), 0, "no memory for a band of the page");
  const tb::Rect target{std::int16_t(area.top - dv), std::int16_t(area.left - dh),
                        std::int16_t(area.bottom - dv), std::int16_t(area.right - dh)};
  tb::SetGWorld(port, device);
  tb::CopyBits(tb::GetPortBitMapForCopyBits(image.World()), tb::GetPortBitMapForCopyBits(port),
               &area, &target, tb::srcCopy, tb::RgnHandle());
}

// ---- Scale and preparation ----------------------------------------------------------------

void TMyStdPrintHandler::SetPrintScale(std::int16_t h, std::int16_t v) {
  TMainDocument* d = Drawing();
  if (!d || !d->layout) return;
  TLayOut& layout = *d->layout;
  layout.LayOutSetZoomScale(LayOutOutputScale(layout), false);
  layout.LayOutSetResolution({v / kMetresPerInchPrint, h / kMetresPerInchPrint}, true);
  if (d->currentSpace) d->currentSpace->Notify3DElements();
}

void TMyStdPrintHandler::PreparePrinterPage() {
  // The page area is left as the job computed it.
  std::int16_t h = 72, v = 72;
  GetPrinterResolution(&h, &v);
  SetPrintScale(h, v);
  if (TLayOutView* view = View()) view->ApplySizeRules();
  // The page is mapped to 72 units per inch by the page sink, which scales
  // each printed band from the printer's resolution to points itself: no
  // device context of the printer is mapped here.
  TMainDocument* d = Drawing();
  if (d && d->layout && d->currentSpace) d->layout->LayOutSetPrintArea(d->currentSpace->pageRect);
}

void TMyStdPrintHandler::AfterPageSetup() {
  ++viewChanges;
  ViewChanged();
  TMainDocument* d = Drawing();
  if (!d || !d->currentSpace) return;
  d->currentSpace->ComputePageArea(View());
  if (!OutputModeFlag && d->currentSpace->pageBreaksShown) {
    if (TLayOutView* view = View()) view->InvalidateVisible();
  }
}

// ---- The job -------------------------------------------------------------------------------

bool TMyStdPrintHandler::PrintDocument(bool withDialog) {
  TMainDocument* d = Drawing();
  if (!d || !d->layout) return false;
  TLayOut& layout = *d->layout;
  const double savedZoom = layout.viewScale;
  TLayOutView* view = View();
  // The view's print offsets, as the job found them.
  const Coord3 savedOrigin = view ? view->PrintOrigin() : Coord3{};
  SetJobGlobals(this);
  try {
    if (d->currentSpace) d->currentSpace->ComputePageArea(view);
    // The print document opens: scale, density and print area for the
    // printer before the first page.
    if (gActivePrintHandler) gActivePrintHandler->PreparePrinterPage();
    fw::PageSink* sink = fw::GetPageSink();
    if (!sink) tb::Failure(tb::kGenericErr, 0, "no printer is set up");
    sink->PrintPages(*this, withDialog);
  } catch (const tb::FailureError& f) {
    SetJobGlobals(nullptr);
    if (view) view->SetPrintOrigin(savedOrigin);
    RealPair previous;
    layout.LayOutGetPaperSize(previous);
    layout.LayOutSetZoomScale(savedZoom, false);
    if (view) view->ApplySizeRules();
    if (f.code() != prt::kPrinterRefusedErr) throw;
    // The printer refused the job: its own words in the alert.
    SetAlertParams(tb::Str255(f.detail().substr(0, 255)), tb::Str255(), tb::Str255());
    AlertErrorFromList(kNoPrintingMessage);
    return false;
  }
  SetJobGlobals(nullptr);
  if (view) view->SetPrintOrigin(savedOrigin);
  RealPair previous;
  layout.LayOutGetPaperSize(previous);
  layout.LayOutSetZoomScale(savedZoom, false);
  if (view) {
    view->ApplySizeRules();
    if (view->HasSuperView()) layout.LayOutZoomToFit(view, true, true, true);
  }
  return true;
}

bool TMyStdPrintHandler::RunPrintJobDialog() {
  tb::Handle record = GetPrintRecord();
  fw::PrintRecordLayout r = fw::ReadPrintRecord(record);
  r.firstPage = 1;
  r.lastPage = std::int16_t(CountPages());
  fw::WritePrintRecord(record, r);
  InstallPrintDialogHook([this](PrintDialogInfo& info) {
    if (info.flags & (kPrintSetupOnly | kPrintDefaultsOnly)) return;
    info.maxPage = fw::ReadPrintRecord(GetPrintRecord()).lastPage;
  });
  PrintDialogInfo info;
  info.minPage = 1;
  info.maxPage = 1;
  CallPrintDialogHook(info);
  bool ok = true;
  if (gPrintJobDialog) ok = gPrintJobDialog(*this, info);
  InstallPrintDialogHook(nullptr);
  // A range typed in reverse is taken the right way round.
  r = fw::ReadPrintRecord(record);
  if (r.firstPage > r.lastPage) std::swap(r.firstPage, r.lastPage);
  fw::WritePrintRecord(record, r);
  if (ok) StoreRecordInDrawing();
  return ok;
}

bool TMyStdPrintHandler::RunPageSetupDialog() {
  fw::PageSink* sink = fw::GetPageSink();
  if (!sink) tb::Failure(tb::kGenericErr, 0, "no printer is set up");
  const bool ok = sink->RunPageSetup(*this);
  if (ok) {
    StoreRecordInDrawing();
    AfterPageSetup();
  }
  return ok;
}

void TMyStdPrintHandler::RunMenuCommand(fw::CommandNumber command) {
  if (!recordLoaded) LoadRecordFromDrawing();
  switch (command) {
    case fw::cPageSetup:
      RunPageSetupDialog();
      return;
    case fw::cPrint: {
      // Every page, no dialog.
      fw::PrintRecordLayout r = fw::ReadPrintRecord(GetPrintRecord());
      r.firstPage = 0;
      r.lastPage = kLastPageLimit;
      fw::WritePrintRecord(GetPrintRecord(), r);
      PrintDocument(false);
      return;
    }
    case fw::cPrintOne:
      if (RunPrintJobDialog()) PrintDocument(true);
      return;
    case kShowPageBreaksCommand:
      showPageBreaks = !showPageBreaks;
      if (TMainDocument* d = Drawing(); d && d->currentSpace) {
        d->currentSpace->pageBreaksShown = showPageBreaks;
        if (TLayOutView* view = View()) view->InvalidateVisible();
      }
      return;
    default:
      fw::TStdPrintHandler::RunMenuCommand(command);
  }
}

void TMyStdPrintHandler::PrepareMenus() {
  TMainDocument* d = Drawing();
  const bool available = fw::GetPageSink() != nullptr;
  if (available && GetView() && d && d->displayState.documentMode == 1) {
    fw::Enable(fw::cPageSetup, true);
    fw::Enable(fw::cPrintOne, true);
    fw::Enable(fw::cPrint, true);
    fw::Enable(kPrintCommand180, true);
  }
  fw::EnableCheck(kShowPageBreaksCommand, true, showPageBreaks);
}

void TMyStdPrintHandler::LoadRecordFromDrawing() {
  TMainDocument* d = Drawing();
  if (!d) return;
  recordLoaded = true;
  if (!d->printSettings) return;
  if (tb::GetHandleSize(d->printSettings) < fw::TStdPrintHandler::kPrintRecordSize) return;
  std::memcpy(tb::Deref(GetPrintRecord()), tb::Deref(d->printSettings),
              std::size_t(fw::TStdPrintHandler::kPrintRecordSize));
}

void TMyStdPrintHandler::StoreRecordInDrawing() {
  TMainDocument* d = Drawing();
  if (!d) return;
  // The record travels in the first 120 bytes of the drawing's 256-byte
  // print block; the other bytes stay as they were read.
  if (!d->printSettings) d->printSettings = tb::NewHandleClear(kPrintBlockSize);
  if (!d->printSettings) tb::Failure(tb::kMemFullErr);
  if (tb::GetHandleSize(d->printSettings) < kPrintBlockSize) {
    const tb::Size old = tb::GetHandleSize(d->printSettings);
    tb::SetHandleSize(d->printSettings, kPrintBlockSize);
    std::memset(tb::Deref(d->printSettings) + old, 0, std::size_t(kPrintBlockSize - old));
  }
  std::memcpy(tb::Deref(d->printSettings), tb::Deref(GetPrintRecord()),
              std::size_t(fw::TStdPrintHandler::kPrintRecordSize));
}

TMyStdPrintHandler* CreateViewPrintHandler(TMainDocument* document, fw::TEventHandler* view) {
  auto* handler = new TMyStdPrintHandler();
  handler->IPrintHandler(document, view);
  handler->LoadRecordFromDrawing();
  return handler;
}
