// Printing a drawing: the pages of a PDF file as poppler reads them, the
// print scale and device density during and after a job (a failing job
// included), the print commands by drawing mode, and the range the print
// dialog offers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "context/output_state.h"
#include "core/layout.h"
#include "document/output_render.h"
#include "output_test_support.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/print_record.h"
#include "platform/printing/pdf_page_sink.h"
#include "views/drawing_print_handler.h"

namespace output_test {
namespace {

// The drawing view as far as the page area asks: the view prints with the
// handler.
class PrintingView : public OutputLayOutView {
 public:
  PrintPageSource* PagePrintHandler() override { return handler; }
  PrintPageSource* handler = nullptr;
};

// A page sink that notes what the layout and the globals are while the job
// prints, and may fail.
class ProbeSink : public fw::PageSink {
 public:
  bool RunPageSetup(fw::TPrintHandler&) override { return true; }
  void PrintPages(fw::TPrintHandler&, bool) override {
    zoom = layout->viewScale;
    densityV = layout->pixelsPerMetreFirst;
    densityH = layout->pixelsPerMetreSecond;
    printing = OutputModeFlag && PrintingFlag && gPrintJobActive == 1 && gActivePrintHandler;
    if (fail) tb::Failure(-27, 0, "the printer went away");
  }
  TLayOut* layout = nullptr;
  double zoom = 0, densityV = 0, densityH = 0;
  bool printing = false;
  bool fail = false;
};

class PrintHandler : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    AddFixture();
    view_ = new fw::TEventHandler();
    handler_ = CreateViewPrintHandler(doc_, view_);
    layoutView_.handler = handler_;
    doc_->layout->view = &layoutView_;
    previousSink_ = fw::SetPageSink(nullptr);
  }
  void TearDown() override {
    doc_->layout->view = nullptr;
    fw::SetPageSink(previousSink_);
    SetPrintJobDialog(nullptr);
    handler_->Free();
    view_->Free();
    OutputTest::TearDown();
  }
  void SetResolution(std::int16_t dpi) {
    fw::PrintRecordLayout r = fw::ReadPrintRecord(handler_->GetPrintRecord());
    r.resolutionH = r.resolutionV = dpi;
    fw::WritePrintRecord(handler_->GetPrintRecord(), r);
  }
  // Centres the page area on the fixture.
  void CentrePages() {
    doc_->toolHandler->pagePoint[0] = 0.075;
    doc_->toolHandler->pagePoint[1] = 0.05;
  }

  // The page count pdfinfo reads.
  static int PageCount(const path& pdf) {
    const std::string info = Output("pdfinfo " + pdf.string());
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
  }

  fw::TEventHandler* view_ = nullptr;
  PrintingView layoutView_;
  TMyStdPrintHandler* handler_ = nullptr;
  fw::PageSink* previousSink_ = nullptr;
};

TEST_F(PrintHandler, APdfFileHoldsEveryPageAndTheDrawingAtItsScale) {
  if (!Have("pdfinfo") || !Have("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  CentrePages();
  SetResolution(300);
  const path pdf = path(ORB_BUILD_DIR) / "print_plan.pdf";
  prt::PdfPageSink sink(pdf);
  fw::SetPageSink(&sink);
  handler_->RunMenuCommand(fw::cPrint);
  EXPECT_EQ(PageCount(pdf), 6);

  // One page: the rectangle is 100 mm wide on paper, 283 pixels at 72 dpi.
  doc_->layout->pagesAcross = 1;
  doc_->layout->pagesDown = 1;
  handler_->RunMenuCommand(fw::cPrint);
  EXPECT_EQ(PageCount(pdf), 1);
  const path png = path(ORB_BUILD_DIR) / "print_page";
  ASSERT_EQ(Run("pdftoppm -r 72 -png -singlefile " + pdf.string() + " " + png.string()), 0);
  const img::DecodedImage page = img::ReadImageFile(png.string() + ".png");
  const InkExtent ink = InkOf(page);
  // Between the middles of the left and right strokes, on a row clear of
  // the circle (the strokes' own width spreads over a pixel or two).
  const int v = ink.top + 40;
  double left = 0, right = 0;
  int nLeft = 0, nRight = 0;
  const int middle = (ink.left + ink.right) / 2;
  for (int x = 0; x < page.width; ++x) {
    if (page.Pixel(x, v)[0] >= 128) continue;
    (x < middle ? left : right) += x;
    ++(x < middle ? nLeft : nRight);
  }
  ASSERT_GT(nLeft, 0);
  ASSERT_GT(nRight, 0);
  EXPECT_NEAR(right / nRight - left / nLeft, 283, 1);
  EXPECT_NEAR(ink.Height(), 426, 2);
  EXPECT_EQ(gPrintJobActive, 0);
}

TEST_F(PrintHandler, ScaleAndDensityDuringAndAfterAJob) {
  struct Case {
    const char* what;
    bool reduce;
    double percentage;
    double scale;
    std::int16_t dpi;
    double zoom;
  };
  const Case cases[] = {
      {"50 % at scale 100", true, 50, 100, 300, 200},
      {"600 dpi at scale 1", false, 100, 1, 600, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLayOut& layout = *doc_->layout;
    layout.reduceOn = c.reduce;
    layout.reducePercentage = c.percentage;
    layout.drawingScale = c.scale;
    layout.LayOutSetZoomScale(3.0, false);
    SetResolution(c.dpi);
    ProbeSink sink;
    sink.layout = &layout;
    fw::SetPageSink(&sink);
    EXPECT_TRUE(handler_->PrintDocument(false));
    EXPECT_TRUE(sink.printing);
    EXPECT_DOUBLE_EQ(sink.zoom, c.zoom);
    EXPECT_DOUBLE_EQ(sink.densityV, c.dpi / 0.02540005);
    EXPECT_DOUBLE_EQ(sink.densityH, c.dpi / 0.02540005);
    EXPECT_DOUBLE_EQ(layout.pixelsPerMetreFirst, 2834.640089291163);
    EXPECT_DOUBLE_EQ(layout.pixelsPerMetreSecond, 2834.640089291163);
    EXPECT_DOUBLE_EQ(layout.viewScale, 3.0);
    EXPECT_FALSE(OutputModeFlag || PrintingFlag || gPrintJobActive || gActivePrintHandler);
  }
}

TEST_F(PrintHandler, AFailingJobLeavesTheGlobalsClearAndTheScreenScale) {
  TLayOut& layout = *doc_->layout;
  layout.LayOutSetZoomScale(5.0, false);
  SetResolution(600);
  ProbeSink sink;
  sink.layout = &layout;
  sink.fail = true;
  fw::SetPageSink(&sink);
  try {
    handler_->PrintDocument(false);
    FAIL() << "the job went through";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), -27);
    EXPECT_EQ(f.detail(), "the printer went away");
  }
  EXPECT_TRUE(sink.printing);
  EXPECT_FALSE(OutputModeFlag || PrintingFlag || gPrintJobActive || gActivePrintHandler);
  EXPECT_DOUBLE_EQ(layout.viewScale, 5.0);
  EXPECT_DOUBLE_EQ(layout.pixelsPerMetreFirst, 2834.640089291163);
}

TEST_F(PrintHandler, PrintCommandsFollowTheDrawingModeAndTheCheckMarkItsFlag) {
  ProbeSink sink;
  fw::SetPageSink(&sink);
  fw::MenuCommandState& state = fw::GetMenuCommandState();
  for (std::int16_t mode : {1, 2, 3}) {
    for (bool breaks : {false, true}) {
      SCOPED_TRACE(mode);
      doc_->displayState.documentMode = mode;
      handler_->showPageBreaks = breaks;
      state.BeginPreparation();
      handler_->PrepareMenus();
      for (fw::CommandNumber c : {176, 177, 178, 180})
        EXPECT_EQ(state.IsCommandEnabled(c), mode == 1);
      EXPECT_TRUE(state.IsCommandEnabled(201));
      EXPECT_EQ(state.IsCommandChecked(201), breaks);
    }
  }
}

TEST_F(PrintHandler, ThePrintDialogOffersEveryPage) {
  // A print block read with the drawing: the bytes after the record are
  // kept.
  doc_->printSettings = tb::NewHandleClear(256);
  tb::Deref(doc_->printSettings)[200] = 0x5A;
  PrintDialogInfo seen;
  SetPrintJobDialog([&](fw::TStdPrintHandler& h, PrintDialogInfo& info) {
    seen = info;
    // The user types the range in reverse.
    fw::PrintRecordLayout r = fw::ReadPrintRecord(h.GetPrintRecord());
    EXPECT_EQ(r.firstPage, 1);
    EXPECT_EQ(r.lastPage, 6);
    r.firstPage = 5;
    r.lastPage = 2;
    fw::WritePrintRecord(h.GetPrintRecord(), r);
    return true;
  });
  EXPECT_TRUE(handler_->RunPrintJobDialog());
  EXPECT_EQ(seen.maxPage, 6);
  const fw::PrintRecordLayout r = fw::ReadPrintRecord(handler_->GetPrintRecord());
  EXPECT_EQ(r.firstPage, 2);
  EXPECT_EQ(r.lastPage, 5);
  // The record goes into the drawing's print block, whose other bytes stay.
  ASSERT_TRUE(doc_->printSettings);
  EXPECT_EQ(tb::GetHandleSize(doc_->printSettings), 256);
  const auto* block = reinterpret_cast<const std::uint8_t*>(tb::Deref(doc_->printSettings));
  EXPECT_EQ(block[62] | block[63] << 8, 2);
  EXPECT_EQ(block[64] | block[65] << 8, 5);
  EXPECT_EQ(block[200], 0x5A);
  // A page product beyond 16 bits is counted in 32 and limited to 9999.
  doc_->layout->pagesAcross = 300;
  doc_->layout->pagesDown = 300;
  EXPECT_EQ(handler_->CountPages(), 9999);
}

}  // namespace
}  // namespace output_test

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/printing/cups_printer.h"

namespace output_test {
namespace {

// A free TCP port of this machine.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

// An IPP printer of our own (ippeveprinter) that keeps the PDF files it is
// sent in a spool folder.
class TestPrinter {
 public:
  TestPrinter(const path& spool, int port) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string p = std::to_string(port);
      ::execlp("ippeveprinter", "ippeveprinter", "-k", "-f", "application/pdf", "-d", spool.c_str(),
               "-p", p.c_str(), "-n", "localhost", "OrbidraftTest", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Ready once it takes connections; a loaded machine may take long to
    // start it, so the bound only ends a hang.
    for (int i = 0; i < 6000; ++i) {
      const int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(std::uint16_t(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      up_ = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(s);
      if (up_) return;
      // It ends at once when it cannot announce itself (no DNS-SD daemon).
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~TestPrinter() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  TestPrinter(const TestPrinter&) = delete;
  TestPrinter& operator=(const TestPrinter&) = delete;
  bool Up() const { return up_; }

 private:
  pid_t pid_ = -1;
  bool up_ = false;
};

// A sink whose printer refuses every job.
class RefusingSink : public fw::PageSink {
 public:
  bool RunPageSetup(fw::TPrintHandler&) override { return true; }
  void PrintPages(fw::TPrintHandler&, bool) override {
    tb::Failure(prt::kPrinterRefusedErr, 0, "Office: out of paper");
  }
};

TEST_F(PrintHandler, APageGoesToAnIppPrinterAsPdf) {
  if (!Have("ippeveprinter") || !Have("pdfinfo")) GTEST_SKIP() << "cups-ipp-utils is not installed";
  CentrePages();
  SetResolution(150);
  const path spool = folder_ / "spool";
  fs::create_directories(spool);
  const int port = FreePort();
  TestPrinter printer(spool, port);
  if (!printer.Up()) GTEST_SKIP() << "ippeveprinter did not start (it needs a DNS-SD daemon)";
  const std::string uri = "ipp://localhost:" + std::to_string(port) + "/ipp/print";
  doc_->currentSpace->ComputePageArea(&layoutView_);
  EXPECT_GT(prt::PrintPagesToPrinter(*handler_, uri, 2, 2, "plan"), 0);
  // The job arrives as one PDF page (the bound only ends a hang).
  path spooled;
  for (int i = 0; i < 6000 && spooled.empty(); ++i) {
    for (const auto& e : fs::recursive_directory_iterator(spool))
      if (e.path().extension() == ".pdf") spooled = e.path();
    if (spooled.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(spooled.empty());
  EXPECT_EQ(PageCount(spooled), 1);
}

// The destination info of a real IPP printer gives its papers and
// resolutions; a printer that is not there gives none.
TEST_F(PrintHandler, AnIppPrintersDestinationInfoGivesItsPapersAndResolutions) {
  if (!Have("ippeveprinter")) GTEST_SKIP() << "cups-ipp-utils is not installed";
  const path spool = folder_ / "spool";
  fs::create_directories(spool);
  const int port = FreePort();
  TestPrinter printer(spool, port);
  if (!printer.Up()) GTEST_SKIP() << "ippeveprinter did not start (it needs a DNS-SD daemon)";
  const std::string uri = "ipp://localhost:" + std::to_string(port) + "/ipp/print";
  const prt::PrinterCapabilities caps = prt::DestinationCapabilities(uri);
  ASSERT_FALSE(caps.papers.empty());
  ASSERT_FALSE(caps.resolutions.empty());
  // Each size once, upright; US Letter and A4 among them.
  bool letter = false, a4 = false;
  for (std::size_t i = 0; i < caps.papers.size(); ++i) {
    const tb::PaperChoice& p = caps.papers[i];
    EXPECT_FALSE(p.name.empty());
    EXPECT_LT(p.width, p.height) << p.name;
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE(caps.papers[j].width == p.width && caps.papers[j].height == p.height);
    letter = letter || (p.width == 612 && p.height == 792);
    a4 = a4 || (p.width == 595 && p.height == 842);
  }
  EXPECT_TRUE(letter);
  EXPECT_TRUE(a4);
  for (std::int32_t dpi : caps.resolutions) {
    EXPECT_GE(dpi, 72);
    EXPECT_LE(dpi, 4800);
  }
  const prt::PrinterCapabilities none =
      prt::DestinationCapabilities("ipp://localhost:" + std::to_string(FreePort()) + "/ipp/print");
  EXPECT_TRUE(none.papers.empty());
  EXPECT_TRUE(none.resolutions.empty());
}

// A printer that is not there refuses the job with CUPS's own words; the
// print handler shows them in alert 162/110 and the job ends quietly.
TEST_F(PrintHandler, AnAbsentPrinterRefusesTheJob) {
  CentrePages();
  SetResolution(72);
  doc_->currentSpace->ComputePageArea(&layoutView_);
  try {
    prt::PrintPagesToPrinter(
        *handler_, "ipp://localhost:" + std::to_string(FreePort()) + "/ipp/print", 1, 1, "plan");
    FAIL() << "the job went through";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), prt::kPrinterRefusedErr);
    EXPECT_FALSE(f.detail().empty());
  }
  RefusingSink sink;
  fw::SetPageSink(&sink);
  alerts_.clear();
  EXPECT_FALSE(handler_->PrintDocument(false));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("out of paper"), std::string::npos);
  EXPECT_FALSE(OutputModeFlag || PrintingFlag || gPrintJobActive || gActivePrintHandler);
}

}  // namespace
}  // namespace output_test

#include "platform/dialogs/print_dialogs.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/menus/menu_bar.h"
#include "platform/printing/print_choices.h"

namespace output_test {
namespace {

// The print record as the dialogs show it, and where a job goes.
class PrintRouting : public PrintHandler {
 protected:
  void SetUp() override {
    PrintHandler::SetUp();
    previousLister_ = prt::SetPrinterLister([this] { return printers_; });
    // The printers' own papers and resolutions, as their destination info
    // would give them; a printer not listed says nothing.
    previousCapabilities_ = prt::SetCapabilitiesSource([this](const std::string& name) {
      const auto it = capabilities_.find(name);
      return it == capabilities_.end() ? prt::PrinterCapabilities{} : it->second;
    });
  }
  void TearDown() override {
    prt::SetCapabilitiesSource(std::move(previousCapabilities_));
    prt::SetPrinterLister(std::move(previousLister_));
    PrintHandler::TearDown();
  }
  static fw::PrintRecordLayout NamingPrinter(const std::string& name) {
    fw::PrintRecordLayout r{};
    r.destination = 1;
    fw::SetRecordPrinterName(r, name);
    return r;
  }
  // The program's sink, its PDF files chosen into the test folder.
  void UseProgramSink() {
    sink_ = prt::PdfPageSink([this](fw::TDocument&, const std::string& name, path* pdf) {
      chosenNames_.push_back(name);
      *pdf = folder_ / "job.pdf";
      return true;
    });
    fw::SetPageSink(&sink_);
  }
  static host::HeadlessHost& Host() { return static_cast<host::HeadlessHost&>(host::Current()); }

  std::vector<std::string> printers_;
  prt::PrinterLister previousLister_;
  std::map<std::string, prt::PrinterCapabilities> capabilities_;
  prt::CapabilitiesSource previousCapabilities_;
  prt::PdfPageSink sink_;
  std::vector<std::string> chosenNames_;
};

TEST_F(PrintRouting, TheRecordNamesAnOfferedPrinterOrElseThePdfFile) {
  struct Case {
    const char* what;
    std::vector<std::string> printers;
    fw::PrintRecordLayout record;
    std::int32_t destination;
    std::string shown;
  };
  const Case cases[] = {
      {"an offered printer", {"Office", "Plotter"}, NamingPrinter("Plotter"), 2, "Plotter"},
      {"a printer gone", {"Office"}, NamingPrinter("Plotter"), 0, tb::kPdfFileDestination},
      {"no printer at all", {}, NamingPrinter("Office"), 0, tb::kPdfFileDestination},
      {"a printer by address",
       {},
       NamingPrinter("ipp://host:631/ipp/print"),
       1,
       "ipp://host:631/ipp/print"},
      {"a record of zeros", {"Office"}, fw::PrintRecordLayout{}, 0, tb::kPdfFileDestination},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tb::PrintChoices choices = prt::ChoicesFromRecord(c.record, c.printers);
    ASSERT_GE(choices.destinations.size(), c.printers.size() + 1);
    EXPECT_EQ(choices.destinations[0], tb::kPdfFileDestination);
    EXPECT_EQ(choices.destination, c.destination);
    EXPECT_EQ(choices.destinations[std::size_t(choices.destination)], c.shown);
  }
  // What the dialogs chose goes back into the record's own fields.
  fw::PrintRecordLayout r{};
  r.firstPage = 2;
  r.lastPage = 3;
  tb::PrintChoices c = prt::ChoicesFromRecord(r, {"Office"});
  EXPECT_EQ(c.paper, 0);  // A4
  EXPECT_EQ(c.resolution, 300);
  c.destination = 1;
  c.paper = 3;
  c.landscape = true;
  c.resolution = 600;
  c.copies = 2;
  c.fromPage = 4;
  c.toPage = 5;
  prt::ChoicesToRecord(c, r, false);
  EXPECT_EQ(fw::RecordPrinterName(r), "Office");
  EXPECT_EQ(r.destination, 1);
  std::int32_t w = 0, h = 0;
  fw::RecordPaper(r, &w, &h);
  EXPECT_EQ(w, 792);  // US Letter lying
  EXPECT_EQ(h, 612);
  EXPECT_EQ(r.resolutionH, 600);
  EXPECT_EQ(r.resolutionV, 600);
  EXPECT_EQ(r.copies, 2);
  EXPECT_EQ(r.firstPage, 2);  // page set-up keeps the range
  EXPECT_EQ(r.lastPage, 3);
  prt::ChoicesToRecord(c, r, true);
  EXPECT_EQ(r.firstPage, 4);
  EXPECT_EQ(r.lastPage, 5);
  const tb::PrintChoices back = prt::ChoicesFromRecord(r, {"Office"});
  EXPECT_EQ(back.paper, 3);
  EXPECT_TRUE(back.landscape);
  EXPECT_EQ(back.destination, 1);
}

// A printer's papers and resolutions are its own; the PDF file keeps the
// built-in papers and any resolution.
TEST_F(PrintRouting, APrinterOffersItsOwnPapersAndResolutions) {
  const tb::PaperChoice letter{"US Letter", 612, 792}, a4{"A4", 595, 842},
      roll{"Roll 24in", 1728, 2592};
  capabilities_["Plotter"] = {{letter, roll, a4}, {360, 720}};
  struct Case {
    const char* what;
    fw::PrintRecordLayout record;
    std::int16_t paperWidth, paperHeight, resolution;
    std::int32_t destination;
    std::vector<tb::PaperChoice> papers;
    std::int32_t paper;
    std::int32_t resolutionShown;
  };
  const Case cases[] = {
      // The record's A4 is among the plotter's papers: it stays chosen.
      {"the record's paper offered",
       NamingPrinter("Plotter"),
       595,
       842,
       600,
       2,
       {letter, roll, a4},
       2,
       720},
      // A5 is not: the plotter's default (its first) is chosen.
      {"the record's paper not offered",
       NamingPrinter("Plotter"),
       420,
       595,
       300,
       2,
       {letter, roll, a4},
       0,
       360},
      {"a printer that says nothing", NamingPrinter("Office"), 420, 595, 300, 1, {}, 2, 300},
      {"the PDF file", fw::PrintRecordLayout{}, 612, 1008, 150, 0, {}, 4, 150},
  };
  printers_ = {"Office", "Plotter"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fw::PrintRecordLayout r = c.record;
    r.paperWidth = c.paperWidth;
    r.paperHeight = c.paperHeight;
    r.resolutionH = r.resolutionV = c.resolution;
    tb::PrintChoices choices = prt::ChoicesFromRecord(r, printers_);
    EXPECT_EQ(choices.destination, c.destination);
    EXPECT_EQ(choices.papers, c.papers);
    EXPECT_EQ(choices.paper, c.paper);
    EXPECT_EQ(choices.resolution, c.resolutionShown);
    // What was chosen goes back into the record as its size.
    prt::ChoicesToRecord(choices, r, false);
    const tb::PaperChoice chosen = tb::OfferedPapers(choices)[std::size_t(c.paper)];
    EXPECT_EQ(r.paperWidth, chosen.width);
    EXPECT_EQ(r.paperHeight, chosen.height);
  }
  // Another destination chosen in a dialog: its papers, the paper of the
  // same size kept where it can be.
  tb::PrintChoices c = prt::ChoicesFromRecord(NamingPrinter("Office"), printers_);
  c.paper = 3;  // US Letter of the built-in list
  c.destination = 2;
  prt::ApplyDestinationCapabilities(c);
  EXPECT_EQ(c.papers.size(), 3u);
  EXPECT_EQ(c.paper, 0);  // the plotter's US Letter
  EXPECT_EQ(c.resolutions, (std::vector<std::int32_t>{360, 720}));
  c.destination = 0;
  prt::ApplyDestinationCapabilities(c);
  EXPECT_TRUE(c.papers.empty());
  EXPECT_EQ(c.paper, 3);  // US Letter again
}

TEST_F(PrintRouting, AJobGoesToTheNamedPrinterAndWithoutOneIntoAPdfFile) {
  CentrePages();
  SetResolution(72);
  UseProgramSink();
  fw::PrintRecordLayout r = fw::ReadPrintRecord(handler_->GetPrintRecord());
  r.destination = 1;
  fw::SetRecordPrinterName(r, "orbidraft-test-absent-printer");
  fw::WritePrintRecord(handler_->GetPrintRecord(), r);
  // Offered by the lister but not by the server: the printer refuses the
  // job, the user sees the printer's words, no file is asked for.
  printers_ = {"orbidraft-test-absent-printer"};
  alerts_.clear();
  EXPECT_FALSE(handler_->PrintDocument(false));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("orbidraft-test-absent-printer"), std::string::npos);
  EXPECT_TRUE(chosenNames_.empty());
  // No printer offered: the same record prints into the PDF file.
  printers_.clear();
  EXPECT_TRUE(handler_->PrintDocument(false));
  ASSERT_EQ(chosenNames_.size(), 1u);
  EXPECT_TRUE(fs::exists(folder_ / "job.pdf"));
}

TEST_F(PrintRouting, ThePrintOffsetsOfTheViewAreKeptAroundEveryJob) {
  CentrePages();
  SetResolution(72);
  Coord3 before;
  before.c[0] = 1.0;
  before.c[1] = 2.0;
  before.c[2] = 3.0;
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing job" : "job");
    layoutView_.SetPrintOrigin(before);
    struct OriginSink : ProbeSink {
      void PrintPages(fw::TPrintHandler& h, bool d) override {
        during = view->PrintOrigin();
        ProbeSink::PrintPages(h, d);
      }
      TLayOutView* view = nullptr;
      Coord3 during{};
    } sink;
    sink.layout = doc_->layout;
    sink.view = &layoutView_;
    sink.fail = fail;
    fw::SetPageSink(&sink);
    try {
      handler_->PrintDocument(false);
    } catch (const tb::FailureError&) {
      EXPECT_TRUE(fail);
    }
    // The job set the print area's corner; afterwards the view has its own.
    EXPECT_FALSE(sink.during[0] == before[0] && sink.during[1] == before[1] &&
                 sink.during[2] == before[2]);
    const Coord3 after = layoutView_.PrintOrigin();
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(after[i], before[i]);
  }
}

// The print command through the program's own dialogs: the range typed
// there is what the PDF file holds; page set-up's paper goes into the
// record.
TEST_F(PrintRouting, TheDialogsChooseWhatPrints) {
  if (!Have("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed";
  tb::InitMenus();
  CentrePages();
  UseProgramSink();
  SetPrintJobDialog([](fw::TStdPrintHandler& h, PrintDialogInfo& info) {
    return prt::RunPrintDialogOnRecord(h.GetPrintRecord(), info.minPage, info.maxPage);
  });
  // Page set-up: the resolution field has the focus; landscape A4 at 72 dpi.
  Host().TypeText("72");
  Host().Key(host::kVK_Return);
  handler_->RunMenuCommand(fw::cPageSetup);
  fw::PrintRecordLayout r = fw::ReadPrintRecord(handler_->GetPrintRecord());
  EXPECT_EQ(r.resolutionH, 72);
  EXPECT_EQ(r.destination, 0);
  // Print: copies, then pages 5 down to 4.
  Host().Key(host::kVK_Tab);
  Host().TypeText("5");
  Host().Key(host::kVK_Tab);
  Host().TypeText("4");
  Host().Key(host::kVK_Return);
  handler_->RunMenuCommand(fw::cPrintOne);
  ASSERT_TRUE(fs::exists(folder_ / "job.pdf"));
  EXPECT_EQ(PageCount(folder_ / "job.pdf"), 2);
  r = fw::ReadPrintRecord(handler_->GetPrintRecord());
  EXPECT_EQ(r.firstPage, 4);
  EXPECT_EQ(r.lastPage, 5);
  // Cancelled, nothing prints.
  fs::remove(folder_ / "job.pdf");
  Host().Key(host::kVK_Escape);
  handler_->RunMenuCommand(fw::cPrintOne);
  EXPECT_FALSE(fs::exists(folder_ / "job.pdf"));
}

}  // namespace
}  // namespace output_test
