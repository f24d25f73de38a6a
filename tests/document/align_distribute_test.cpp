// Aligning and distributing the selection of a drawing space: the seven
// codes in both directions under both direction signs, the gaps, the one
// undo step and the refusal of a single element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/print_page_source.h"
#include "document/align_distribute.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/undo_file.h"
#include "document_test_support.h"
#include "draw_test_support.h"
#include "platform/resources/resource_strings.h"

namespace {

using doc_test::DocumentTest;
using doc_test::MakeLine;

// The vertical or horizontal extent of an element. Equality compares the doubles exactly, with no
// tolerance, so the intervals in these tests are whole numbers and halves, which binary floating
// point holds without rounding.
struct Interval {
  double min, max;
  bool operator==(const Interval&) const = default;
};

// The fixture gives each test a new document, works on its space 1 and draws with a plain tool
// added under id -1. Alerts are answered with 1 and their messages collected in asked_, so a test
// can check both that an alert came and that none did.
class AlignTest : public DocumentTest {
 public:
  void SetUp() override {
    DocumentTest::SetUp();
    previous_ = SetAlertPresenter([this](const AlertRequest& r) {
      asked_.push_back(r.message);
      return std::int16_t(1);
    });
    doc_ = &NewDocument();
    space_ = doc_->Space(1);
    kind_ = new TTool();
    doc_->toolHandler->AddTool(kind_, -1);
    doc_->toolHandler->SetLayerHandler(space_);
  }
  // The presenter captures this fixture, so the previous one has to be back before the fixture is
  // destroyed.
  void TearDown() override {
    SetAlertPresenter(previous_);
    DocumentTest::TearDown();
  }
  // A selected rectangle spanning the vertical interval and the same
  // interval moved 100 along the horizontal direction.
  tb::Handle Add(Interval along, bool selected = true) {
    // The interval {6, 7} becomes a line from (6, 106) to (7, 107), vertical coordinate first.
    tb::Handle h = MakeLine(*kind_, along.min, along.min + 100, along.max, along.max + 100);
    space_->AddElement(h, selected, false, false);
    return h;
  }
  static Interval Vertical(tb::Handle h) {
    return {ElementHeader(h)->minV, ElementHeader(h)->maxV};
  }
  // Takes off the 100 that Add put on, so that one expected interval serves both directions.
  static Interval Horizontal(tb::Handle h) {
    return {ElementHeader(h)->minH - 100, ElementHeader(h)->maxH - 100};
  }
  void SetSigns(std::int16_t sign) {
    doc_->layout->firstAxisSign = sign;
    doc_->layout->secondAxisSign = sign;
  }

  TMainDocument* doc_ = nullptr;
  TLayerHandler* space_ = nullptr;
  TTool* kind_ = nullptr;
  std::vector<std::string> asked_;
  AlertPresenter previous_;
};

TEST_F(AlignTest, EveryCodeInBothDirectionsGivesTheExactBounds) {
  // In list order C, A, B so that sorting matters; union [0, 12].
  const Interval c0{8, 12}, a0{0, 2}, b0{6, 7};
  // The sign matters only for codes whose edge has a side. Code 5 with sign 1 spaces the minima: 0
  // and 8 stay and B's goes to 4, giving {4, 5}. With sign -1 it spaces the maxima: 2 and 12 stay
  // and 7 is already halfway. Code 7 is the mirror image of code 5, while codes 2 and 4 give the
  // same bounds under both signs.
  struct Case {
    std::int16_t code, sign;
    Interval a, b, c;
  };
  const Case cases[] = {
      {1, 1, {0, 2}, {0, 1}, {0, 4}},        // lower edges on 0
      {1, -1, {10, 12}, {11, 12}, {8, 12}},  // the sign turns the first edge over
      {2, 1, {5, 7}, {5.5, 6.5}, {4, 8}},    // centres on 6
      {2, -1, {5, 7}, {5.5, 6.5}, {4, 8}},   //
      {3, 1, {10, 12}, {11, 12}, {8, 12}},   // upper edges on 12
      {3, -1, {0, 2}, {0, 1}, {0, 4}},       //
      {4, 1, {0, 2}, {4.5, 5.5}, {8, 12}},   // gaps (12 - 7) / 2
      {4, -1, {0, 2}, {4.5, 5.5}, {8, 12}},  //
      {5, 1, {0, 2}, {4, 5}, {8, 12}},       // minima 0, 4, 8
      {5, -1, {0, 2}, {6, 7}, {8, 12}},      // maxima 2, 7, 12 already even
      {6, 1, {0, 2}, {5, 6}, {8, 12}},       // centres 1, 5.5, 10
      {7, 1, {0, 2}, {6, 7}, {8, 12}},       //
      {7, -1, {0, 2}, {4, 5}, {8, 12}},      //
  };
  for (const Case& k : cases) {
    // Elements of the previous case would otherwise still be selected and widen the union.
    space_->DisposeAllElements(false);
    SetSigns(k.sign);
    const tb::Handle c = Add(c0), a = Add(a0), b = Add(b0);
    // The first argument is the code for the vertical direction, the second the one for the
    // horizontal.
    space_->AlignAndDistribute(k.code, k.code);
    const std::string label = "code " + std::to_string(k.code) + " sign " + std::to_string(k.sign);
    EXPECT_EQ(Vertical(a), k.a) << label;
    EXPECT_EQ(Vertical(b), k.b) << label;
    EXPECT_EQ(Vertical(c), k.c) << label;
    EXPECT_EQ(Horizontal(a), k.a) << label;
    EXPECT_EQ(Horizontal(b), k.b) << label;
    EXPECT_EQ(Horizontal(c), k.c) << label;
  }
  EXPECT_TRUE(asked_.empty());
}

TEST_F(AlignTest, OneDirectionLeavesTheOtherAlone) {
  SetSigns(1);
  const tb::Handle a = Add({0, 2}), b = Add({6, 7});
  // A code of 0 leaves its direction as it is. Horizontally the union is [0, 7], so b drops from
  // {6, 7} to {0, 1}.
  space_->AlignAndDistribute(0, kAlignFirstEdges);
  EXPECT_EQ(Vertical(a), (Interval{0, 2}));
  EXPECT_EQ(Vertical(b), (Interval{6, 7}));
  EXPECT_EQ(Horizontal(b), (Interval{0, 1}));
}

TEST_F(AlignTest, OversizedElementsGetNegativeGaps) {
  // Sizes 10 + 1 + 8 exceed the union [0, 12]: the gaps are -3.5.
  const tb::Handle a = Add({0, 10}), b = Add({2, 3}), c = Add({4, 12});
  // The elements are laid out as b, a, c although a has the lowest minimum. Starting at 0, b ends
  // at 1, a runs from 1 - 3.5 = -2.5 to 7.5, and c from 7.5 - 3.5 = 4 to 12, so the outer ends of
  // the union are kept.
  space_->AlignAndDistribute(kDistributeGaps, 0);
  EXPECT_EQ(Vertical(b), (Interval{0, 1}));
  EXPECT_EQ(Vertical(a), (Interval{-2.5, 7.5}));
  EXPECT_EQ(Vertical(c), (Interval{4, 12}));
}

TEST_F(AlignTest, TwoElementsDistributedByCentreStay) {
  const tb::Handle a = Add({0, 2}), b = Add({6, 9});
  // The outermost centres, here 1 and 7.5, stay fixed, and with two elements there is none between
  // them to move.
  space_->AlignAndDistribute(kDistributeCentres, kDistributeCentres);
  EXPECT_EQ(Vertical(a), (Interval{0, 2}));
  EXPECT_EQ(Horizontal(b), (Interval{6, 9}));
}

TEST_F(AlignTest, OnlySelectedVisibleElementsMove) {
  // The selected, visible elements a and b span [0, 7], so a moves up to {5, 7}. Were c counted,
  // the last edge would be 12 and b would move as well.
  const tb::Handle a = Add({0, 2}), b = Add({6, 7}), c = Add({8, 12}, false), hidden = Add({3, 4});
  ElementHeader(hidden)->hidden = 1;
  SetSigns(1);
  space_->AlignAndDistribute(kAlignLastEdges, 0);
  EXPECT_EQ(Vertical(a), (Interval{5, 7}));
  EXPECT_EQ(Vertical(b), (Interval{6, 7}));
  EXPECT_EQ(Vertical(c), (Interval{8, 12}));
  EXPECT_EQ(Vertical(hidden), (Interval{3, 4}));
}

TEST_F(AlignTest, FewerThanTwoElementsAlertAndRecordNothing) {
  tb::Str255 expected;
  // The expected text comes from the same string resource as the alert, so rewording the message
  // does not break the test.
  tb::GetIndString(expected, kMessageListId, kAlignNeedsTwoMessage);
  for (int selected : {0, 1}) {
    space_->DisposeAllElements(false);
    // The count of one alert below is for each pass, so the message of the pass before has to go.
    asked_.clear();
    Add({8, 12}, selected == 1);
    Add({0, 2}, false);
    doc_->RunMenuCommand(671);
    ASSERT_EQ(asked_.size(), 1u) << selected;
    EXPECT_EQ(asked_[0], expected.Str());
    EXPECT_FALSE(doc_->undo->hasRecords);
    EXPECT_EQ(Vertical(space_->list2D->ElementAt(0)), (Interval{8, 12}));
  }
}

TEST_F(AlignTest, MenuCommandsAreOneUndoStep) {
  struct Case {
    fw::CommandNumber command;
    Interval a, b;  // vertical intervals after the command
    Interval ah, bh;
  };
  // 671..677 work along the horizontal direction, 678..684 along the vertical.
  const Case cases[] = {
      {671, {0, 2}, {6, 7}, {0, 2}, {0, 1}},
      {673, {0, 2}, {6, 7}, {5, 7}, {6, 7}},
      {678, {0, 2}, {0, 1}, {0, 2}, {6, 7}},
      {680, {5, 7}, {6, 7}, {0, 2}, {6, 7}},
  };
  // Elements are looked up by list position after the command and again after the undo, so the
  // checks do not rely on handles kept from before. With sign 1, 671 moves the second element
  // horizontally from {6, 7} to {0, 1}, and 673 moves the first from {0, 2} to {5, 7}.
  for (const Case& k : cases) {
    space_->DisposeAllElements(false);
    SetSigns(1);
    Add({0, 2});
    Add({6, 7});
    doc_->RunMenuCommand(k.command);
    EXPECT_EQ(Vertical(space_->list2D->ElementAt(0)), k.a) << k.command;
    EXPECT_EQ(Vertical(space_->list2D->ElementAt(1)), k.b) << k.command;
    EXPECT_EQ(Horizontal(space_->list2D->ElementAt(0)), k.ah) << k.command;
    EXPECT_EQ(Horizontal(space_->list2D->ElementAt(1)), k.bh) << k.command;
    doc_->RunMenuCommand(fw::cUndo);
    EXPECT_EQ(Vertical(space_->list2D->ElementAt(0)), (Interval{0, 2})) << k.command;
    EXPECT_EQ(Horizontal(space_->list2D->ElementAt(1)), (Interval{6, 7})) << k.command;
    EXPECT_EQ(Vertical(space_->list2D->ElementAt(1)), (Interval{6, 7})) << k.command;
  }
  EXPECT_TRUE(asked_.empty());
}

TEST(SortByKeyTest, EqualKeysKeepTheirOrder) {
  // Keys 2, 2, 1 (by minimum) end as 1, then the two 2s in their order.
  std::vector<tb::Handle> handles;
  // Only the vertical bounds are set. The horizontal ones stay zero in the cleared records, and
  // sorting by those would leave the order unchanged and fail the test.
  for (double min : {2.0, 2.0, 1.0}) {
    tb::Handle h = tb::NewHandleClear(kElementRecordSize);
    ElementHeader(h)->minV = min;
    ElementHeader(h)->maxV = min + 1;
    handles.push_back(h);
  }
  // The copy holds the same handles, so the records are disposed of once, through the original
  // vector.
  std::vector<tb::Handle> sorted = handles;
  SortByKey(sorted, true, -1);
  EXPECT_EQ(sorted, (std::vector<tb::Handle>{handles[2], handles[0], handles[1]}));
  for (tb::Handle h : handles) tb::DisposeHandle(h);
}

// A printer of the tests: a page of 600 by 800 dots at its resolution.
class StubPrinter : public PrintPageSource {
 public:
  tb::Point PageResolution() const override { return resolution; }
  // Points hold the vertical component first: 800 dots down, 600 across.
  tb::Point PrintableArea() const override { return {800, 600}; }
  tb::Point resolution{72, 72};
};

// A view whose printer the test chooses. The pointer is not owned, and null stands for a view
// without a printer.
class PrintingView : public draw_test::TestView {
 public:
  PrintPageSource* PagePrintHandler() override { return printer; }
  PrintPageSource* printer = nullptr;
};

TEST_F(AlignTest, PageAreaCoversThePagesAroundThePagePoint) {
  StubPrinter printer;
  PrintingView view;
  view.printer = &printer;
  TLayOut& layout = *doc_->layout;
  layout.pagesDown = 1;
  layout.pagesAcross = 2;
  struct Case {
    double scale;
    bool reduceOn;
    double percentage;
    double metresPerInch;  // of paper
  };
  // The first two cases set 50 percent with reduction off, which must have no effect. In the
  // third, 0.02540005 * 100 * 100 / 50 gives 5.08001.
  const Case cases[] = {
      {1, false, 50, 0.02540005},
      {100, false, 50, 2.540005},
      {100, true, 50, 5.08001},  // printed at half size: twice the area
  };
  for (const Case& c : cases) {
    layout.drawingScale = c.scale;
    layout.reduceOn = c.reduceOn;
    layout.reducePercentage = c.percentage;
    space_->ComputePageArea(&view);
    // One page down of (800 - 2) / 72 inches, two across of (600 - 2) / 72.
    const double v = c.metresPerInch * 798.0 / 72.0;
    // The two dots come off each page before the pages are multiplied: 2 * 598, not 1200 - 2. At
    // scale 1 this is about 0.4219, so the rectangle reaches about 0.211 to each side of zero.
    const double h = c.metresPerInch * 598.0 / 72.0 * 2;
    EXPECT_NEAR(space_->pageRect.minFirst, -v / 2, 1e-9) << c.scale;
    EXPECT_NEAR(space_->pageRect.maxFirst, v / 2, 1e-9) << c.scale;
    EXPECT_NEAR(space_->pageRect.minSecond, -h / 2, 1e-9) << c.scale;
    EXPECT_NEAR(space_->pageRect.maxSecond, h / 2, 1e-9) << c.scale;
  }
}

TEST_F(AlignTest, PageAreaStaysWithoutAPrinterOrAResolution) {
  const RealRect before{1, 2, 3, 4};
  StubPrinter printer;
  PrintingView view;
  // One zero component is enough to leave the rectangle alone, whichever axis it is on, since each
  // resolution is a divisor.
  for (tb::Point resolution : {tb::Point{0, 72}, tb::Point{72, 0}}) {
    printer.resolution = resolution;
    view.printer = &printer;
    space_->pageRect = before;
    space_->ComputePageArea(&view);
    EXPECT_EQ(space_->pageRect, before);
  }
  view.printer = nullptr;
  space_->ComputePageArea(&view);
  EXPECT_EQ(space_->pageRect, before);
  // Without a printer the space must hold none either, rather than the stub of the calls before.
  EXPECT_EQ(space_->printHandler, nullptr);
}

}  // namespace
