// Printing, as far as the framework's core goes: a print handler is a
// behaviour of the view it prints. It enables and answers the page set-up
// and print commands, tells the page geometry (printer resolution and
// printable area) and hears when its view changes size. The pages themselves
// go to a page sink that the printing layer installs; without one, printing
// fails with a clear failure instead of pretending to have printed.
#pragma once

#include <cstdint>

#include "platform/framework/behavior.h"
#include "platform/framework/command.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

namespace fw {

class TDocument;
class TPrintHandler;

// Where printed pages go.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // Asks for page set-up; false when cancelled.
  virtual bool RunPageSetup(TPrintHandler& handler) = 0;
  // Prints the handler's pages; `showDialog` false prints one copy at once.
  virtual void PrintPages(TPrintHandler& handler, bool showDialog) = 0;
};

// The sink in use (null when none); installing answers the previous one.
PageSink* GetPageSink();
PageSink* SetPageSink(PageSink* sink);

class TPrintHandler : public TBehavior {
  ORB_FW_DECLARE_CLASS(TPrintHandler)
 public:
  TPrintHandler() = default;
  TPrintHandler(const TPrintHandler&) = delete;

  void IPrintHandler(TDocument* document, TEventHandler* view);
  TDocument* GetDocument() const { return document_; }
  TEventHandler* GetView() const { return view_; }

  // The printer's resolution in dots per inch (horizontal, vertical).
  virtual void GetPrinterResolution(std::int16_t* h, std::int16_t* v) const;
  // The printable area of a page in printer dots (width, height).
  virtual void GetPrintableArea(std::int32_t* width, std::int32_t* height) const;
  // The printed view changed: the pages must be counted again.
  virtual void ViewChanged();
  bool PagesStale() const { return pagesStale_; }
  void SetPagesStale(bool stale) { pagesStale_ = stale; }

  virtual void PageSetup();
  virtual void Print(bool showDialog);

  // ---- The pages, as the printing layer asks for them ----
  // The number of pages of the printed view (from 1).
  virtual std::int32_t CountPages() { return 1; }
  // The paper in points (width, height) as it lies.
  virtual void GetPaperSize(std::int32_t* width, std::int32_t* height) const;
  // Draws `band` of page `page` into the current port: page pixels at the
  // printer's resolution, the printable area's top-left at (0, 0).
  virtual void DrawPageBand(std::int32_t page, const tb::Rect& band);

  void RunMenuCommand(CommandNumber command) override;
  void PrepareMenus() override;

 private:
  TDocument* document_ = nullptr;
  TEventHandler* view_ = nullptr;
  bool pagesStale_ = true;
};

// The standard print handler: keeps the print record (the settings the page
// set-up chose) in a block of its own.
class TStdPrintHandler : public TPrintHandler {
  ORB_FW_DECLARE_CLASS(TStdPrintHandler)
 public:
  // Size of the print record block.
  static constexpr tb::Size kPrintRecordSize = 120;

  TStdPrintHandler() = default;
  ~TStdPrintHandler() override;

  // The print record, made (zeroed) on first use; raises -108 without memory.
  tb::Handle GetPrintRecord();

 private:
  tb::Handle printRecord_;
};

}  // namespace fw
