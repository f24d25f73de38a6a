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
    // Ready once it takes connections.
    for (int i = 0; i < 100; ++i) {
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
  // The job arrives as one PDF page.
  path spooled;
  for (int i = 0; i < 100 && spooled.empty(); ++i) {
    for (const auto& e : fs::recursive_directory_iterator(spool))
      if (e.path().extension() == ".pdf") spooled = e.path();
    if (spooled.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(spooled.empty());
  EXPECT_EQ(PageCount(spooled), 1);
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
