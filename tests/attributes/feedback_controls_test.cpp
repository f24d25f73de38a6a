// The pen, fill and text feedback of the attribute bar: what they show
// with and without a drawing, the contrast against the background, and
// when they redraw.
#include <gtest/gtest.h>

#include "attributes/document_binding.h"
#include "attributes/feedback_controls.h"
#include "attributes/hatchs_handler.h"
#include "context/drawing_resources.h"
#include "core/app_globals.h"
#include "core/scratch_buffer.h"
#include "document/element_kind.h"
#include "document/file_handler.h"
#include "document/main_document.h"
#include "editors_fixture.h"

namespace attrtest {
namespace {

// Fixture with one window holding the three feedback controls. A test changes the tool handler of
// the front drawing, refreshes the controls, then checks screen pixels or the controls' redraw
// counters.
class FeedBack : public EditorsTest {
 protected:
  void SetUp() override {
    EditorsTest::SetUp();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    // The maker in place is saved here and put back in TearDown, so that the one installed next
    // doesn't outlast the test.
    previous_ = SetAttributeTablesMaker(nullptr);
    InstallDocumentAttributeTables();
    window_ = new fw::TWindow();
    window_->IWindow(tb::Rect{60, 60, 160, 360}, "Attributes", 1, false);
    pen_ = Add<TPenFeedBackControl>(10);
    fill_ = Add<TFillFeedBackControl>(100);
    text_ = Add<TTextFeedBackControl>(190);
    window_->Open();
  }
  void TearDown() override {
    window_->Close();
    // The global is cleared before the drawings are freed, so it never points at a freed one.
    gFrontDocument = nullptr;
    for (TMainDocument* d : documents_) d->Free();
    SetAttributeTablesMaker(previous_);
    EditorsTest::TearDown();
  }
  // Points are given vertical first: each control sits 20 down, 24 high and 80 wide. Left edges of
  // 10, 100 and 190 leave gaps of 10 between them.
  template <class T>
  T* Add(fw::VCoordinate left) {
    auto* c = new T();
    c->IView(window_, fw::VPoint{20, left}, fw::VPoint{24, 80});
    c->DoPostCreate();
    return c;
  }
  // The new drawing becomes the front one at once, and the list keeps it for TearDown to free.
  TMainDocument* NewDrawing() {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    documents_.push_back(d);
    gFrontDocument = d;
    return d;
  }
  void Redraw() {
    window_->ForceRedraw();
    Settle();
  }
  // The colours met along the middle row of a control's inside.
  std::set<std::uint32_t> MiddleRow(fw::TView* c) {
    const tb::Rect r = GlobalExtent(c);
    std::set<std::uint32_t> seen;
    // Three pixels are left out at either end so that the frame isn't counted among the colours.
    for (int x = r.left + 3; x < r.right - 3; ++x) seen.insert(Pixel(x, (r.top + r.bottom) / 2));
    return seen;
  }
  std::set<std::uint32_t> Inside(fw::TView* c) {
    const tb::Rect r = GlobalExtent(c);
    std::set<std::uint32_t> seen;
    for (int y = r.top + 3; y < r.bottom - 3; ++y)
      for (int x = r.left + 3; x < r.right - 3; ++x) seen.insert(Pixel(x, y));
    return seen;
  }

  fw::TWindow* window_ = nullptr;
  TPenFeedBackControl* pen_ = nullptr;
  TFillFeedBackControl* fill_ = nullptr;
  TTextFeedBackControl* text_ = nullptr;
  std::vector<TMainDocument*> documents_;
  AttributeTablesMaker previous_ = nullptr;
};

const std::set<std::uint32_t> kWhite = {0xFFFFFF};

TEST_F(FeedBack, WithoutADrawingTheBoxesAreEmptyAndFramed) {
  Redraw();
  Png("attributes_feedback_no_drawing.png");
  for (fw::TView* c : {static_cast<fw::TView*>(pen_), static_cast<fw::TView*>(fill_),
                       static_cast<fw::TView*>(text_)}) {
    EXPECT_EQ(Inside(c), kWhite);
    const tb::Rect r = GlobalExtent(c);
    EXPECT_NE(Pixel(r.left + 10, r.top), 0xFFFFFFu);  // the frame
  }
  // A shownDocument of 0 stands for no drawing; otherwise it holds the drawing's serial number.
  EXPECT_EQ(pen_->shownDocument, 0u);
}

TEST_F(FeedBack, APenColourEqualToTheBackgroundIsDrawnInTheContrastingColour) {
  TMainDocument* d = NewDrawing();
  d->toolHandler->penColour = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};  // the background's
  d->toolHandler->currentPen.lineWeight = 3;
  Redraw();
  Png("attributes_feedback_pen_on_background.png");
  const tb::RGBColor shown = ContrastedColour(tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
  EXPECT_FALSE(shown == (tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
  const std::set<std::uint32_t> row = MiddleRow(pen_);
  // A single colour in the row means that the line runs across the whole width, with no background
  // left at its ends.
  EXPECT_EQ(row.size(), 1u);
  EXPECT_NE(*row.begin(), 0xFFFFFFu);
  EXPECT_EQ(pen_->shownDocument, d->GetSerial());
}

TEST_F(FeedBack, FillValuesZeroAnd255AreEmptyPatternsAndHatchesFill) {
  TMainDocument* d = NewDrawing();
  // Black makes any painted pixel differ from the white background.
  d->toolHandler->fillColour = tb::RGBColor{0, 0, 0};
  struct Case {
    std::int16_t fill;
    bool empty;
    const char* png;
  };
  const Case cases[] = {
      {0, true, nullptr},
      {255, true, nullptr},
      {1, false, "attributes_feedback_fill_pattern.png"},
      {static_cast<std::int16_t>(kHatchFillBase + 2), false, "attributes_feedback_fill_hatch.png"},
  };
  for (const Case& c : cases) {
    d->toolHandler->currentFill = c.fill;
    Redraw();
    if (c.png) Png(c.png);
    const std::set<std::uint32_t> inside = Inside(fill_);
    EXPECT_EQ(inside == kWhite, c.empty) << c.fill;
    // The control keeps the raw fill value even for 0 and 255, where the box stays white.
    EXPECT_EQ(fill_->fillIndex, c.fill);
  }
  // A hatch leaves white between its lines.
  EXPECT_TRUE(Inside(fill_).count(0xFFFFFF));
  // The hatch is the last case of the loop, so its pixels are still on screen here.
  EXPECT_TRUE(Inside(fill_).count(0x000000));
}

TEST_F(FeedBack, OnlyTheComparedValuesOrAnotherDrawingRedrawTheControls) {
  TMainDocument* a = NewDrawing();
  // This first redraw gives the controls the drawing's present values, against which the first
  // case is compared.
  Redraw();
  struct Case {
    const char* what;
    std::function<void(TToolHandler&)> change;
    bool penRedraws;
    bool fillRedraws;
  };
  // The changes pile up on one drawing, so each row is measured against what the row before it
  // left. The two heads are not compared, so changing them requests no redraw.
  const Case cases[] = {
      {"nothing", [](TToolHandler&) {}, false, false},
      {"start head", [](TToolHandler& h) { h.currentPen.startHead = 2; }, false, false},
      {"end head", [](TToolHandler& h) { h.currentPen.endHead = 3; }, false, false},
      {"line weight", [](TToolHandler& h) { h.currentPen.lineWeight = 4; }, true, false},
      {"line type", [](TToolHandler& h) { h.currentPen.lineType = 2; }, true, false},
      {"pen colour",
       [](TToolHandler& h) {
         h.penColour = {0xFFFF, 0, 0};
       },
       true, false},
      {"fill value", [](TToolHandler& h) { h.currentFill = 3; }, false, true},
      {"fill colour",
       [](TToolHandler& h) {
         h.fillColour = {0, 0xFFFF, 0};
       },
       false, true},
  };
  for (const Case& c : cases) {
    c.change(*a->toolHandler);
    // The counters are running totals, so the check uses the difference across one update.
    const std::int32_t pens = pen_->redrawRequests, fills = fill_->redrawRequests;
    pen_->UpdateFromDocument();
    fill_->UpdateFromDocument();
    EXPECT_EQ(pen_->redrawRequests - pens, c.penRedraws ? 1 : 0) << c.what;
    EXPECT_EQ(fill_->redrawRequests - fills, c.fillRedraws ? 1 : 0) << c.what;
    // Pending drawing is finished before the next change, so a request from this case doesn't
    // carry over into the next one.
    Settle();
  }
  // Another drawing with the very values shown still redraws them: the
  // drawing is told by its serial number, never by its address, which a
  // new drawing may reuse.
  pen_->DrawNow();
  fill_->DrawNow();
  // The drawing is freed by hand here, so the global must let go of it first and the list is
  // emptied afterwards, or TearDown would free it a second time.
  gFrontDocument = nullptr;
  a->Free();
  documents_.clear();
  TMainDocument* b = NewDrawing();
  // Every compared value is copied from the controls into the new drawing, so the serial number is
  // the one thing left that can cause a redraw.
  b->toolHandler->penColour = pen_->penColour;
  b->toolHandler->currentPen = pen_->pen;
  b->toolHandler->fillColour = fill_->fillColour;
  b->toolHandler->currentFill = fill_->fillIndex;
  const std::int32_t pens = pen_->redrawRequests, fills = fill_->redrawRequests;
  pen_->UpdateFromDocument();
  fill_->UpdateFromDocument();
  EXPECT_EQ(pen_->redrawRequests, pens + 1);
  EXPECT_EQ(fill_->redrawRequests, fills + 1);
  // The text feedback takes the text colour at every refresh; setting an
  // equal colour changes nothing.
  b->toolHandler->textColour = {0, 0, 0xFFFF};
  text_->UpdateFromDocument();
  Redraw();
  // The inside is one solid area of the text colour: a full blue channel and nothing else reads
  // back as 0x0000FF.
  EXPECT_EQ(Inside(text_), (std::set<std::uint32_t>{0x0000FF}));
  const std::int32_t texts = text_->redrawRequests;
  FeedbackControlSetColour(text_, {0, 0, 0xFFFF}, true);
  EXPECT_EQ(text_->redrawRequests, texts);
  FeedbackControlSetColour(text_, {0xFFFF, 0, 0}, true);
  EXPECT_EQ(text_->redrawRequests, texts + 1);
  // Without a drawing the pen control redraws once, to empty.
  gFrontDocument = nullptr;
  // The second drawing stays in documents_ and is still freed by TearDown; only the global is
  // cleared.
  const std::int32_t before = pen_->redrawRequests;
  pen_->UpdateFromDocument();
  EXPECT_EQ(pen_->redrawRequests, before + 1);
}

}  // namespace
}  // namespace attrtest
