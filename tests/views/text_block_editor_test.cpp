// The text block tool and its floating editor in a drawing window, driven by
// clicks and typed keys: one click breaks lines at Return only and the width
// point ends at the widest line; two clicks wrap at the frame width; sizes
// the editor cannot show are refused; an edit that ends empty removes the
// block and undo brings it back; the anchor of the arrow-and-text tool; and
// the window with the editor open over its block, as a PNG.
#include <algorithm>
#include <cmath>
#include <string>

#include "context/drawing_resources.h"
#include "context/windows_drawing_calls.h"
#include "core/alerts.h"
#include "core/scratch_buffer.h"
#include "document/document_commands.h"
#include "document/element_list.h"
#include "document/undo_file.h"
#include "editing/editing_unit.h"
#include "platform/host/keys.h"
#include "platform/resources/resource_strings.h"
#include "platform/textedit/textedit.h"
#include "shell/windows_drawing.h"
#include "tests/views/views_test_support.h"
#include "tools2d/float_text_editor.h"
#include "tools2d/text_block_tool.h"
#include "tools2d/tools2d_unit.h"

namespace views_test {
namespace {

constexpr std::int16_t kTextBlockCommand = 1270;

class TextBlockEditorTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    InitTools2DUnit();
    InitEditingUnit();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    InstallShellDrawingCalls();  // texts turned by an angle
    doc_ = &NewDocument();
    window_ = &OpenDrawing(*doc_);
    view_ = window_->workView;
    ASSERT_NE(view_, nullptr);
    handler_ = doc_->toolHandler;
    handler_->textSize = 12;
    handler_->textFont = 3;
    previous_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    editor_ = dynamic_cast<TFloatTEView*>(view_->blockEditor);
    ASSERT_NE(editor_, nullptr);
  }
  void TearDown() override {
    SetAlertPresenter(previous_);
    InstallWindowsDrawingCalls(WindowsDrawingCalls{});
    ViewsTest::TearDown();
  }
  void Run() {
    ASSERT_TRUE(host_->Settle([this] {
      const bool queued = app_.QueuedCommandCount() > 0;
      return app_.PollEvent(0) || queued;
    }));
  }
  // The tool's clicks at view points (QuickDraw coordinates of the view).
  void ToolClicks(std::initializer_list<tb::Point> points) {
    ASSERT_TRUE(handler_->SelectToolById(kTextBlockCommand, 0));
    for (tb::Point p : points) {
      handler_->MouseMoved(p);
      handler_->TrackPoint(p);
    }
    Run();
  }
  void Type(const std::string& text) {
    for (char c : text) {
      if (c == '\r')
        host_->Key(host::kVK_Return);
      else
        host_->TypeText(std::string(1, c));
      Run();
    }
  }
  tb::Handle LastElement() {
    TLayerG& list = *doc_->currentSpace->list2D;
    for (std::int32_t i = list.ElementCount() - 1; i >= 0; --i)
      if (list.ElementAt(i)) return list.ElementAt(i);
    return tb::kNoHandle;
  }
  std::int32_t Count() {
    TLayerG& list = *doc_->currentSpace->list2D;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < list.ElementCount(); ++i) n += list.ElementAt(i) ? 1 : 0;
    return n;
  }
  tb::Point ViewPoint(int dv, int dh) {
    const fw::VPoint m = VisibleMiddle(*view_);
    return view_->ViewToQDPt(fw::VPoint{m.v + dv, m.h + dh});
  }
  double PointsToWorld(double points) const {
    const TLayOut& l = *doc_->layout;
    return points * l.unitsPerPixelSecond * l.drawingScale;
  }
  static std::string TextOf(tb::Handle h) {
    const tb::TERec* te = tb::TERecOf(TextBlockTextRecord(h));
    if (!te) return {};
    const auto* p = reinterpret_cast<const char*>(tb::Deref(te->hText));
    return std::string(p, p + te->teLength);
  }

  static std::vector<std::int16_t> RunsSizes(tb::Handle h) {
    std::vector<std::int16_t> out;
    const tb::TERec* te = tb::TERecOf(TextBlockTextRecord(h));
    const auto* sr = tb::DerefAs<tb::TEStyleRec>(te->hStyle);
    const auto* table = tb::DerefAs<tb::STElement>(sr->styleTab);
    for (std::int16_t i = 0; i < sr->nRuns; ++i)
      out.push_back(table[sr->runs[i].styleIndex].stSize);
    return out;
  }

  TMainDocument* doc_ = nullptr;
  TAppWindow* window_ = nullptr;
  TWorkView* view_ = nullptr;
  TToolHandler* handler_ = nullptr;
  TFloatTEView* editor_ = nullptr;
  AlertPresenter previous_;
  std::vector<std::string> alerts_;
};

TEST_F(TextBlockEditorTest, OneClickBreaksAtReturnAndTheWidthPointEndsAtTheWidestLine) {
  const tb::Point at = ViewPoint(-40, -60);
  ToolClicks({at, at});
  ASSERT_EQ(Count(), 1);
  const tb::Handle block = LastElement();
  ASSERT_TRUE(editor_->IsEditing());
  EXPECT_EQ(editor_->element, block);
  EXPECT_EQ(int(TextBlockRecord(block)->inEdit), 1);
  EXPECT_EQ(handler_->textEditBusy, 2);
  EXPECT_TRUE(view_->TextEditorOpen());  // text style commands go to it
  EXPECT_FALSE(editor_->GetWordWrap());
  Type("Short\rA much longer line of text");
  EXPECT_EQ(editor_->GetText(), "Short\rA much longer line of text");
  WriteScreen("text_block_editor_open.png");
  // A mouse-down in the drawing view ends the edit.
  view_->CommitTextEditors();
  EXPECT_FALSE(editor_->IsEditing());
  EXPECT_FALSE(editor_->IsShown());
  EXPECT_EQ(handler_->textEditBusy, 0);
  const TextBlockElement r = *TextBlockRecord(block);
  EXPECT_EQ(int(r.inEdit), 0);
  ASSERT_TRUE(TextBlockTextRecord(block));
  EXPECT_EQ(TextOf(block), "Short\rA much longer line of text");
  const tb::TEHandle te = TextBlockTextRecord(block);
  EXPECT_EQ(tb::TERecOf(te)->nLines, 2);  // only the Return breaks
  // The sizes are points again, and the width point ends at the widest line.
  tb::TextStyle style;
  std::int16_t height = 0, ascent = 0;
  tb::TEGetStyle(0, &style, &height, &ascent, te);
  EXPECT_EQ(style.tsSize, 12);
  EXPECT_NEAR(double(r.widthPoint.second) - double(r.firstPoint.second),
              PointsToWorld(tb::TEWidestLine(te)), 1e-9);
  EXPECT_EQ(double(r.widthPoint.first), double(r.firstPoint.first));
  WriteScreen("text_block_editor_done.png");
}

TEST_F(TextBlockEditorTest, TwoPressesOnOnePlaceOfTheWindowMakeABlock) {
  ASSERT_TRUE(handler_->SelectToolById(kTextBlockCommand, 0));
  const fw::VPoint m = VisibleMiddle(*view_);
  const fw::VPoint g = Global(*view_, fw::VPoint{m.v - 30, m.h - 30});
  for (int i = 0; i < 2; ++i) {
    host_->AdvanceTicks(120);  // never a double click
    host_->MouseDown(g.h, g.v);
    host_->MouseUp(g.h, g.v);
    Run();
  }
  ASSERT_EQ(Count(), 1);
  EXPECT_TRUE(editor_->IsEditing());
  Type("x");
  view_->CommitTextEditors();
  EXPECT_EQ(TextOf(LastElement()), "x");
}

TEST_F(TextBlockEditorTest, TwoClicksWrapAtTheFrameWidthAndTheFrameGrowsDownward) {
  ToolClicks({ViewPoint(-60, -100), ViewPoint(-60, 20)});
  ASSERT_EQ(Count(), 1);
  const tb::Handle block = LastElement();
  ASSERT_TRUE(editor_->IsEditing());
  EXPECT_TRUE(editor_->GetWordWrap());
  const RealPair first = {TextBlockRecord(block)->firstPoint.first,
                          TextBlockRecord(block)->firstPoint.second};
  Type("several words that cannot stand on one line of this frame");
  view_->CommitTextEditors();
  const TextBlockElement r = *TextBlockRecord(block);
  EXPECT_GT(tb::TERecOf(TextBlockTextRecord(block))->nLines, 1);
  EXPECT_EQ(double(r.firstPoint.first), first.first);
  EXPECT_EQ(double(r.firstPoint.second), first.second);
  EXPECT_NEAR(r.frameWidth, PointsToWorld(120), PointsToWorld(1));
}

TEST_F(TextBlockEditorTest, SizesTheEditorCannotShowAreRefusedAndTheNewBlockDisposed) {
  struct Case {
    float size;
    std::int16_t item;
  };
  const Case cases[] = {{1500, 161}, {5, 160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    handler_->textSize = c.size;
    const tb::Point at = ViewPoint(0, 0);
    // The second round leaves as many blocks alive as the first: nothing of
    // the refused block stays behind.
    std::int64_t live[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
      alerts_.clear();
      ToolClicks({at, at});
      live[round] = tb::LiveHandleCount();
      EXPECT_EQ(Count(), 0);
      EXPECT_FALSE(editor_->IsEditing());
      ASSERT_EQ(alerts_.size(), 1u);
      tb::Str255 want;
      tb::GetIndString(want, 162, c.item);
      EXPECT_EQ(alerts_[0], std::string(want.View()));
    }
    EXPECT_EQ(live[1], live[0]);
  }
}

// A new block is typed at the current size times the zoom on the screen
// and keeps the current size in points, whatever the zoom; the first block
// of the editor and a later one alike.
TEST_F(TextBlockEditorTest, ANewBlockKeepsTheCurrentSizeAtAnyZoom) {
  const double oneToOne = doc_->layout->drawingScale;
  struct Case {
    double zoom;  // screen units per point
    std::int16_t shown;
  };
  const Case cases[] = {{1, 18}, {2, 36}, {0.5, 9}, {2, 36}};
  handler_->textSize = 18;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    doc_->layout->LayOutSetZoomScale(oneToOne / c.zoom, false);
    ToolClicks({ViewPoint(-60, -60), ViewPoint(-60, -60)});
    ASSERT_TRUE(editor_->IsEditing());
    Type("Zoom");
    EXPECT_EQ(editor_->GetStyleAt(0).tsSize, c.shown);
    const tb::Handle block = editor_->element;
    editor_->EndEditing();
    EXPECT_EQ(RunsSizes(block), (std::vector<std::int16_t>{18}));
    handler_->CancelTool(false);
  }
}

TEST_F(TextBlockEditorTest, ABlockWithoutTextInTheDrawingThatTheEditorRefusesStaysInIt) {
  // A block whose text record could not be made stands in the drawing
  // without one; opened at a size the editor cannot show, it is refused but
  // not freed.
  const tb::Point at = ViewPoint(0, 0);
  ToolClicks({at, at});
  Type("kept");
  view_->CommitTextEditors();
  const tb::Handle block = LastElement();
  ASSERT_TRUE(block);
  TextBlockElement* r = TextBlockRecord(block);
  tb::TEDispose(tb::TEHandle(r->textRecord));
  r->textRecord = 0;
  handler_->textSize = 5;
  alerts_.clear();
  handler_->ToolOfKind(27)->OpenElementProperties(block, at);
  Run();
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_FALSE(editor_->IsEditing());
  EXPECT_EQ(LastElement(), block);
  EXPECT_EQ(tb::GetHandleSize(block), kTextBlockRecordSize);
  EXPECT_EQ(TextBlockRecord(block)->inEdit, 0);
}

TEST_F(TextBlockEditorTest, EditThatEndsEmptyRemovesTheBlockAndUndoBringsItBack) {
  const tb::Point at = ViewPoint(-20, -20);
  ToolClicks({at, at});
  Type("gone");
  view_->CommitTextEditors();
  ASSERT_EQ(Count(), 1);
  tb::Handle block = LastElement();
  // Reopened by a first click of the tool on it, emptied and ended.
  const TextBlockElement r = *TextBlockRecord(block);
  const RealPair mid{(r.frame[0].first + r.frame[2].first) / 2,
                     (r.frame[0].second + r.frame[2].second) / 2};
  const tb::Point inside = doc_->layout->LayOutWorldToScreenPoint(mid);
  ASSERT_TRUE(handler_->SelectToolById(kTextBlockCommand, 0));
  handler_->MouseMoved(const_cast<tb::Point&>(inside));
  handler_->TrackPoint(inside);
  Run();
  ASSERT_TRUE(editor_->IsEditing());
  EXPECT_EQ(editor_->element, block);
  EXPECT_EQ(handler_->ToolOfKind(27)->clickedCount, 0);  // the click took no point
  editor_->SelectAll(false);
  Type("\b");
  EXPECT_EQ(editor_->GetTextLength(), 0);
  view_->CommitTextEditors();
  EXPECT_EQ(Count(), 0);
  // Undo puts the block back as it was before the edit.
  doc_->undo->Undo(doc_->currentSpace);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(TextOf(LastElement()), "gone");
}

TEST_F(TextBlockEditorTest, ANewBlockLeftEmptyIsRemovedAndUndoOfItsPlacingFreesNothingTwice) {
  const tb::Point at = ViewPoint(-20, -20);
  ToolClicks({at, at});
  ASSERT_TRUE(editor_->IsEditing());
  view_->CommitTextEditors();
  EXPECT_FALSE(editor_->IsEditing());
  EXPECT_EQ(Count(), 0);
  doc_->undo->Undo(doc_->currentSpace);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(handler_->textEditBusy, 0);
}

TEST_F(TextBlockEditorTest, AnchorModeOnePutsTheSmallestYEdgeMiddleOnTheAnchor) {
  ToolClicks({ViewPoint(30, -80), ViewPoint(30, 40)});
  const tb::Handle block = LastElement();
  const double anchor[2] = {1.25, -0.5};
  SetTextFrameRect(*editor_, anchor, 1);
  Type("anchored\rtwo lines");
  view_->CommitTextEditors();
  const ElementRecord e = *ElementHeader(block);
  EXPECT_NEAR((e.minV + e.maxV) * 0.5, anchor[0], 1e-9);
  EXPECT_NEAR(e.minH, anchor[1], 1e-9);
  EXPECT_EQ(editor_->anchorMode, 0);
  // Null clears a mode set before the edit ends.
  SetTextFrameRect(*editor_, anchor, 2);
  SetTextFrameRect(*editor_, nullptr, 0);
  EXPECT_EQ(editor_->anchorMode, 0);
}

TEST_F(TextBlockEditorTest, ExistingBlockOfTwoFontsOpensOverItselfAtItsZoom) {
  ToolClicks({ViewPoint(-40, -120), ViewPoint(-40, 60)});
  Type("Sans and mono, blue");
  view_->CommitTextEditors();
  const tb::Handle block = LastElement();
  const tb::TEHandle te = TextBlockTextRecord(block);
  tb::TextStyle mono;
  mono.tsFont = 22;
  mono.tsSize = 16;
  mono.tsColor = tb::RGBColor{0, 0, 0xFFFF};
  tb::TESetSelect(9, 19, te);
  tb::TESetStyle(tb::doAll, &mono, false, te);
  tb::TESetSelect(0, 0, te);
  ToolOfElement(block)->ComputeElementBounds(block);
  view_->ForceRedraw();
  WriteScreen("text_block_two_fonts.png");
  // Zoomed in twice, the editor shows the runs at twice their points.
  doc_->layout->LayOutSetZoomScale(doc_->layout->drawingScale / 2, true);
  view_->ForceRedraw();
  Run();
  const TextBlockElement r = *TextBlockRecord(block);
  const RealPair mid{(r.frame[0].first + r.frame[2].first) / 2,
                     (r.frame[0].second + r.frame[2].second) / 2};
  const tb::Point inside = doc_->layout->LayOutWorldToScreenPoint(mid);
  ToolOfElement(block)->OpenElementProperties(block, inside);
  Run();
  ASSERT_TRUE(editor_->IsEditing());
  EXPECT_EQ(editor_->GetStyleAt(12).tsSize, 32);
  EXPECT_EQ(editor_->GetStyleAt(12).tsFont, 22);
  EXPECT_EQ(editor_->GetStyleAt(2).tsSize, 24);
  WriteScreen("text_block_two_fonts_editing.png");
  // The editor shows over its block, inside the drawing view.
  const fw::VRect f = editor_->GetFrame();
  const fw::VPoint topLeft = Global(*view_, f.TopLeft());
  int ink = 0;
  for (int y = int(topLeft.v); y < int(topLeft.v + f.Height()); ++y)
    for (int x = int(topLeft.h); x < int(topLeft.h + f.Width()); ++x)
      ink += Pixel(x, y) != 0xFFFFFF ? 1 : 0;
  EXPECT_GT(ink, 100);
  view_->CommitTextEditors();
  EXPECT_EQ(RunsSizes(block), (std::vector<std::int16_t>{12, 16}));
}

TEST_F(TextBlockEditorTest, SizeCommandChangesTheOpenEditorOnly) {
  // A selected block that the command must leave alone.
  ToolClicks({ViewPoint(60, -80), ViewPoint(60, 40)});
  Type("selected");
  view_->CommitTextEditors();
  const tb::Handle selected = LastElement();
  ToolClicks({ViewPoint(-60, -80), ViewPoint(-60, 40)});
  Type("open");
  ToolOfElement(selected)->SetSelected(selected, 1);
  editor_->SelectAll(false);
  TextAttributeCommand(*doc_, 400 + 11, true);  // 24 points
  EXPECT_EQ(editor_->GetStyleAt(1).tsSize, 24);
  const tb::Handle open = editor_->element;
  view_->CommitTextEditors();
  tb::TextStyle style;
  std::int16_t height = 0, ascent = 0;
  tb::TEGetStyle(1, &style, &height, &ascent, TextBlockTextRecord(open));
  EXPECT_EQ(style.tsSize, 24);
  tb::TEGetStyle(1, &style, &height, &ascent, TextBlockTextRecord(selected));
  EXPECT_EQ(style.tsSize, 12);
}

TEST_F(TextBlockEditorTest, TextViewStandingForABlockTakesItsRecordAndGivesItBack) {
  ToolClicks({ViewPoint(0, -80), ViewPoint(0, 40)});
  Type("stands in");
  view_->CommitTextEditors();
  const tb::Handle block = LastElement();
  const tb::TEHandle record = TextBlockTextRecord(block);
  ASSERT_TRUE(record);
  auto* stand = new TMyTEView();
  stand->ITEView(view_, fw::VPoint{10, 10}, fw::VPoint{20, 20});
  stand->element = block;
  stand->Activate(true);
  EXPECT_EQ(TextBlockTextRecord(block), tb::kNoHandle);
  EXPECT_EQ(stand->GetText(), "stands in");
  const TextBlockElement r = *TextBlockRecord(block);
  EXPECT_EQ(stand->GetSize().h, std::lround(r.frameWidth / PointsToWorld(1)));
  EXPECT_EQ(stand->GetSize().v, std::lround(r.frameHeight / PointsToWorld(1)));
  stand->Activate(false);
  EXPECT_EQ(TextBlockTextRecord(block), record);
  EXPECT_EQ(TextOf(block), "stands in");
  EXPECT_FALSE(stand->HasTE());
  // Without an element it is a plain text view.
  stand->element = tb::kNoHandle;
  stand->Activate(true);
  EXPECT_EQ(TextBlockTextRecord(block), record);
  stand->Free();  // unlinked first
}

}  // namespace
}  // namespace views_test
