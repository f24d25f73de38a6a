// The page set-up and print dialogs: choices made with the mouse and the
// keyboard, typed numbers brought into their limits, the destination chosen
// from its pop-up, and Cancel leaving everything as it came.
#include "platform/dialogs/print_dialogs.h"

#include "dialog_test_support.h"
#include "platform/menus/menu_bar.h"
#include "platform/windows/window_manager.h"

namespace tb {
namespace {

using testing::DialogTest;

TEST(PrintChoicesLimits, TypedNumbersComeIntoTheirLimits) {
  struct Case {
    const char* what;
    std::int32_t resolution, copies, from, to;
    bool all;
    std::int32_t wantResolution, wantCopies, wantFrom, wantTo;
  };
  const Case cases[] = {
      {"in range", 600, 2, 2, 5, false, 600, 2, 2, 5},
      {"too small", 10, 0, -3, 0, false, 72, 1, 1, 1},
      {"too large", 9000, 5000, 40, 90, false, 2400, 999, 6, 6},
      {"reversed range", 300, 1, 5, 2, false, 300, 1, 2, 5},
      {"all pages", 300, 1, 3, 3, true, 300, 1, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintChoices p;
    p.resolution = c.resolution;
    p.copies = c.copies;
    p.fromPage = c.from;
    p.toPage = c.to;
    p.allPages = c.all;
    p.minPage = 1;
    p.maxPage = 6;
    p.destination = 7;  // beyond the list
    p.paper = -1;
    LimitPrintChoices(p);
    EXPECT_EQ(p.resolution, c.wantResolution);
    EXPECT_EQ(p.copies, c.wantCopies);
    EXPECT_EQ(p.fromPage, c.wantFrom);
    EXPECT_EQ(p.toPage, c.wantTo);
    EXPECT_EQ(p.destination, 0);
    EXPECT_EQ(p.paper, 0);
  }
}

class PrintDialogsTest : public DialogTest {
 protected:
  // The pop-up's menu needs the Menu Manager.
  void SetUp() override {
    DialogTest::SetUp();
    InitMenus();
  }

  // Clicks the destination pop-up (the menu stays open with nothing
  // highlighted) and goes down to entry `index` (from 0) with the arrow key.
  void ChooseDestination(DialogPtr d, std::int16_t popup, int index) {
    const Point at = ItemCentre(d, popup);
    host_->Click(at.h, at.v);
    for (int i = 0; i <= index; ++i) host_->Key(testing::kVK_DownArrow);
    host_->Key(testing::kVK_Return);
  }

  PrintChoices TwoPrinters() const {
    PrintChoices c;
    c.destinations = {kPdfFileDestination, "Office", "Plotter"};
    return c;
  }
};

TEST_F(PrintDialogsTest, PageSetupChoosesPrinterPaperOrientationAndResolution) {
  PrintChoices c = TwoPrinters();
  onIdle_ = [&] {
    WindowPtr w = FrontWindow();
    if (!w || !IsDialog(w)) return;
    // The resolution field has the focus.
    host_->TypeText("5000");
    const Point a3 = ItemCentre(w, kSetupFirstPaper + 1);
    host_->Click(a3.h, a3.v);
    const Point landscape = ItemCentre(w, kSetupLandscape);
    host_->Click(landscape.h, landscape.v);
    onIdle_ = [&, w] {
      ChooseDestination(w, kSetupDestination, 2);
      onIdle_ = [&] {
        PresentScreen();
        Snapshot("dialogs_page_setup");
        host_->Key(testing::kVK_Return);
        onIdle_ = nullptr;
      };
    };
  };
  ASSERT_TRUE(RunPageSetupDialog(&c));
  EXPECT_EQ(c.destination, 2);
  EXPECT_EQ(c.paper, 1);
  EXPECT_TRUE(c.landscape);
  EXPECT_EQ(c.resolution, kMaximumPrintResolution);
}

// A printer with papers and resolutions of its own: choosing it makes the
// dialog show its papers (the orientation and resolution items follow
// them), a typed resolution becomes the nearest it offers, and going back
// to the PDF file brings the built-in papers back.
TEST_F(PrintDialogsTest, PageSetupShowsTheChosenPrintersOwnPapersAndResolutions) {
  const std::vector<PaperChoice> plotterPapers = {
      {"ISO A1", 1684, 2384}, {"ISO A0", 2384, 3370}, {"Roll 36in", 2592, 3600}};
  PrintChoices c = TwoPrinters();
  c.resolution = 300;
  int asked = 0;
  c.destinationChanged = [&](PrintChoices& p) {
    ++asked;
    if (p.destination == 2) {
      p.papers = plotterPapers;
      p.resolutions = {360, 720};
    } else {
      p.papers.clear();
      p.resolutions.clear();
    }
    p.paper = 0;
  };
  std::vector<std::string> shown;
  onIdle_ = [&] {
    WindowPtr w = FrontWindow();
    if (!w || !IsDialog(w)) return;
    ChooseDestination(w, kSetupDestination, 2);
    onIdle_ = [&] {
      WindowPtr p = FrontWindow();
      if (!p || !IsDialog(p)) return;
      for (std::int16_t i = 0; i < 3; ++i) {
        std::int16_t type = 0;
        Handle h;
        Rect box;
        GetDialogItem(p, std::int16_t(kSetupFirstPaper + i), &type, &h, &box);
        Str255 title;
        GetDialogItemText(h, title);
        shown.emplace_back(title.View());
      }
      const Point roll = ItemCentre(p, std::int16_t(kSetupFirstPaper + 2));
      host_->Click(roll.h, roll.v);
      const Point landscape = ItemCentre(p, std::int16_t(SetupPortraitItem(c) + 1));
      host_->Click(landscape.h, landscape.v);
      SelectDialogItemText(p, SetupResolutionItem(c), 0, 32767);
      host_->TypeText("600");
      onIdle_ = [&] {
        PresentScreen();
        Snapshot("dialogs_page_setup_printer_papers");
        host_->Key(testing::kVK_Return);
        onIdle_ = nullptr;
      };
    };
  };
  ASSERT_TRUE(RunPageSetupDialog(&c));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"ISO A1", "ISO A0", "Roll 36in"}));
  EXPECT_EQ(c.destination, 2);
  EXPECT_EQ(c.paper, 2);
  EXPECT_EQ(OfferedPapers(c)[2], plotterPapers[2]);
  EXPECT_TRUE(c.landscape);
  EXPECT_EQ(c.resolution, 720);  // 600 typed: the nearest the plotter offers
}

TEST(PrintChoicesLimits, AResolutionBecomesTheNearestOfferedAndPapersAreCapped) {
  PrintChoices c;
  c.resolutions = {150, 300, 1200};
  struct Case {
    std::int32_t typed, want;
  };
  for (const Case& k :
       {Case{100, 150}, Case{226, 300}, Case{700, 300}, Case{800, 1200}, Case{5000, 1200}}) {
    c.resolution = k.typed;
    LimitPrintChoices(c);
    EXPECT_EQ(c.resolution, k.want) << k.typed;
  }
  // Without papers of its own the built-in ones are offered; a printer's
  // long list is cut to what the dialog shows, and the paper to it.
  EXPECT_EQ(OfferedPapers(c).size(), kPaperSizes.size());
  for (int i = 0; i < 20; ++i)
    c.papers.push_back({"P" + std::to_string(i), 100, std::int16_t(100 + i)});
  c.paper = 19;
  LimitPrintChoices(c);
  EXPECT_EQ(OfferedPapers(c).size(), kMaximumOfferedPapers);
  EXPECT_EQ(c.paper, std::int32_t(kMaximumOfferedPapers) - 1);
  EXPECT_EQ(SetupPortraitItem(c), kSetupFirstPaper + std::int16_t(kMaximumOfferedPapers));
}

TEST_F(PrintDialogsTest, PrintTakesCopiesAndARangeTypedInReverse) {
  PrintChoices c = TwoPrinters();
  c.destination = 1;
  c.minPage = 1;
  c.maxPage = 6;
  onIdle_ = [&] {
    WindowPtr w = FrontWindow();
    if (!w || !IsDialog(w)) return;
    host_->TypeText("3");  // copies
    host_->Key(testing::kVK_Tab);
    host_->TypeText("5");  // from
    host_->Key(testing::kVK_Tab);
    host_->TypeText("2");  // to
    onIdle_ = [&, w] {
      ChooseDestination(w, kPrintDestination, 0);
      onIdle_ = [&] {
        PresentScreen();
        Snapshot("dialogs_print");
        host_->Key(testing::kVK_Return);
        onIdle_ = nullptr;
      };
    };
  };
  ASSERT_TRUE(RunPrintDialog(&c));
  EXPECT_EQ(c.destination, 0);
  EXPECT_EQ(c.copies, 3);
  EXPECT_FALSE(c.allPages);
  EXPECT_EQ(c.fromPage, 2);
  EXPECT_EQ(c.toPage, 5);
}

TEST_F(PrintDialogsTest, CancelLeavesTheChoicesAsTheyCame) {
  for (const bool setup : {true, false}) {
    SCOPED_TRACE(setup ? "page set-up" : "print");
    PrintChoices c = TwoPrinters();
    c.destination = 1;
    c.maxPage = 4;
    onIdle_ = [&] {
      WindowPtr w = FrontWindow();
      if (!w || !IsDialog(w)) return;
      host_->TypeText("77");
      const Point second =
          ItemCentre(w, setup ? std::int16_t(kSetupLandscape) : std::int16_t(kPrintSomePages));
      host_->Click(second.h, second.v);
      host_->Key(testing::kVK_Escape);
      onIdle_ = nullptr;
    };
    EXPECT_FALSE(setup ? RunPageSetupDialog(&c) : RunPrintDialog(&c));
    EXPECT_EQ(c.destination, 1);
    EXPECT_FALSE(c.landscape);
    EXPECT_TRUE(c.allPages);
    EXPECT_EQ(c.resolution, 300);
    EXPECT_EQ(c.copies, 1);
  }
}

}  // namespace
}  // namespace tb
