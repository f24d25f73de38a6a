// A drawing holding lines, polylines (one figure, two figures, a filled
// outline with a hole) and rectangles of both kinds, drawn by clicks, saved
// and reopened element by element; the clicking itself; and drawings with
// damaged curve records, which open without them.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/alerts.h"
#include "core/layout.h"
#include "document/drawing_scale.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/native_file.h"
#include "platform/failures/failures.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/file.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_strings.h"
#include "platform/textedit/textedit.h"
#include "platform/windows/window_manager.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/snap_tool.h"
#include "tools/tool_flags.h"
#include "tools/tool_protocol.h"
#include "tools2d/one_line_text.h"
#include "tools2d/regular_polygon.h"
#include "tools2d/round_rect.h"
#include "tools2d/text_block_tool.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace tools2d_test {
namespace {

namespace fs = std::filesystem;

// Shared fixture for drawing by mouse. Clicks given in window pixels go through the tool handler
// of the base fixture's document, the queued command turns them into an element, and the tests
// read that element back from layer space 1. Alerts are collected in a list instead of being
// shown, so a save or an open is judged by whether that list stays empty.
class ClickTest : public Tools2DTest {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    // The fixture keeps a plain pointer to the installed host so that tests can read its screen.
    // The host owns the object, and the pointer is dead once TearDown uninstalls it.
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(400, 300)));
    tb::InitWindows();
    // The rectangle is top, left, bottom, right, so the window is 280 high and 400 wide and starts
    // 20 pixels down the 400 by 300 screen. A point at v in the window is therefore at v + 20 on
    // the screen, which the pixel helpers below add back.
    tb::Rect bounds{20, 0, 300, 400};
    window_ = tb::NewCWindow(nullptr, &bounds, "Drawing", true, 2, tb::kInFront, false, 0xFFFFFF);
    tb::SetPort(tb::GetWindowPort(window_));
    // The process id and the test name together keep test processes running at the same time out
    // of each other's files. The folder is emptied first in case an earlier run with the same id
    // left one behind.
    folder_ = fs::path(::testing::TempDir()) /
              ("tools2d_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Answers each alert with 1 and keeps its text. The lambda captures this, so the previous
    // presenter has to be put back before the fixture goes away.
    previous_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
  }
  // Undoes SetUp from the inside out: the base fixture's teardown runs while the window and the
  // host still exist, then the window goes, then the window manager, and the host last.
  void TearDown() override {
    SetAlertPresenter(previous_);
    Tools2DTest::TearDown();
    tb::DisposeWindow(window_);
    tb::ShutDownWindows();
    host::Uninstall();
    fs::remove_all(folder_);
  }

  // The move comes before the press, as with a real mouse, so the tool has followed the pointer to
  // the point before it is asked to take it.
  void Click(tb::Point p) {
    handler_->MouseMoved(p);
    handler_->TrackPoint(p);
  }
  // Gives the drawing coordinates of a window pixel through the document's own layout, so expected
  // values go through the same conversion as the clicks. The first of the pair is v, the second h.
  ToolPoint World(tb::Point p) {
    const RealPair w = doc_->layout->LayOutScreenToWorldPoint(p);
    return {w.first, w.second};
  }
  // Elements count from 0, though the layer space is asked for as 1. An empty list gives
  // kNoHandle. If a tool built nothing, this returns the element before it, which is why a test
  // may also compare the result with the earlier handle.
  tb::Handle LastElement(TMainDocument& d) {
    TLayerG& list = *d.Space(1)->list2D;
    return list.ElementCount() ? list.ElementAt(list.ElementCount() - 1) : tb::kNoHandle;
  }
  // Draws with the tool of the command: clicks, then a double click at the
  // last one when asked; the queued command builds the element.
  tb::Handle DrawWith(std::int16_t command, const std::vector<tb::Point>& clicks,
                      bool doubleClick) {
    EXPECT_TRUE(handler_->SelectToolById(command, 0));
    for (const tb::Point& p : clicks) Click(p);
    // The last point has already been clicked once by the loop, so the double click adds no new
    // position. It needs at least one click in the list, since back() of an empty vector is
    // undefined.
    if (doubleClick) handler_->DoubleClick(clicks.back());
    // Without this the element would still be waiting in the queue and LastElement would see the
    // list as it was before the clicks.
    app_.PerformQueuedCommands();
    return LastElement(*doc_);
  }

  // Borrowed from the installed host; not deleted here.
  host::HeadlessHost* host_ = nullptr;
  tb::WindowPtr window_ = nullptr;
  fs::path folder_;
  // Message texts in the order they were raised. Tests that expect an alert clear the list
  // afterwards, so that later checks start from nothing.
  std::vector<std::string> alerts_;
  AlertPresenter previous_;
};

// The last click, (22, 23), misses the start (20, 20) by 2 and 3 pixels, yet the polyline must
// close. It keeps four vertices, with the last one moved onto the first.
TEST_F(ClickTest, PolylineClickedPointByPointClosesNearItsStart) {
  const tb::Point start{20, 20};
  tb::Handle e = DrawWith(1840, {start, {20, 120}, {120, 120}, {22, 23}}, true);
  ASSERT_TRUE(e);
  EXPECT_EQ(ToolOfElement(e), &Polyline());
  EXPECT_TRUE(Polyline().IsValidElement(e));
  EXPECT_EQ(tb::GetHandleSize(e), PolylineRecordSize(4, 1));
  EXPECT_EQ(Figures(e), (std::vector<FigureEntry>{{1, 4}}));
  const std::vector<ToolPoint> v = Vertices(e);
  // The stored start is the first click itself, so closing has to move the end to the start and
  // not the other way round.
  EXPECT_EQ(v[0], World(start));
  EXPECT_EQ(v[3], v[0]);  // exactly closed
  EXPECT_FALSE(Polyline().IsOpenPath(e));
  EXPECT_EQ(ElementHeader(e)->selected, 1);

  // Far from the start the double click ends an open polyline.
  tb::Handle open = DrawWith(1840, {{200, 20}, {200, 120}, {260, 200}}, true);
  ASSERT_TRUE(open);
  EXPECT_NE(open, e);
  EXPECT_TRUE(Polyline().IsOpenPath(open));
  EXPECT_EQ(Figures(open), (std::vector<FigureEntry>{{1, 3}}));

  // The line tool finishes on its second click.
  tb::Handle line = DrawWith(1850, {{150, 30}, {150, 200}}, false);
  ASSERT_TRUE(line);
  EXPECT_EQ(ToolOfElement(line), &Line());
  EXPECT_EQ(tb::GetHandleSize(line), 152);

  // The centred rectangle: centre, then a corner.
  tb::Handle r = DrawWith(1861, {{100, 200}, {140, 260}}, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(ToolOfElement(r), &Rect2());
  // With the centre at (100, 200) and the corner at (140, 260) the rectangle reaches 40 pixels
  // above and below the centre and 60 to each side. Minimum plus maximum is then twice the centre,
  // and the height is twice the distance from centre to corner. The fabs keeps this true whichever
  // way the drawing's v axis runs.
  const ElementRecord& b = *ElementHeader(r);
  const ToolPoint c = World({100, 200}), corner = World({140, 260});
  EXPECT_DOUBLE_EQ(b.minV + b.maxV, 2 * c.v);
  EXPECT_DOUBLE_EQ(b.minH + b.maxH, 2 * c.h);
  EXPECT_DOUBLE_EQ(b.maxV - b.minV, 2 * std::fabs(corner.v - c.v));
}

TEST_F(ClickTest, RectangleRubberBandsFollowTheMouse) {
  // Reads one pixel of the window. PresentScreen first brings the drawing onto the host's screen.
  // At takes the horizontal position first, and the mask drops the top byte so that plain white
  // compares as 0xFFFFFF.
  auto pixel = [&](int v, int h) {
    tb::PresentScreen();
    return host_->Screen().At(h, v + 20) & 0xFFFFFF;
  };
  const tb::Rect all{0, 0, 280, 400};
  // The tests below tell drawn from undrawn by comparing with white, so the window is made white
  // before each band.
  tb::EraseRect(&all);
  // Corners: the frame passes through the first click and the mouse.
  ASSERT_TRUE(handler_->SelectToolById(1860, 0));
  // The band now runs from (40, 40) to (100, 160). Of the pixels tested, (40, 100) lies on the top
  // side, (70, 160) on the right side and (70, 100) inside, where the frame must leave the window
  // white.
  Click({40, 40});
  tb::Point to{100, 160};
  handler_->MouseMoved(to);
  EXPECT_NE(pixel(40, 100), 0xFFFFFFu);
  EXPECT_NE(pixel(70, 160), 0xFFFFFFu);
  EXPECT_EQ(pixel(70, 100), 0xFFFFFFu);
  // The picture is written for looking at; no check reads it.
  host_->WritePng(std::string(ORB_BUILD_DIR) + "/tools2d_rectangle_band.png");
  handler_->CancelTool(true);
  tb::EraseRect(&all);
  // Centre and corner: a cross at the centre and the box mirrored about it.
  ASSERT_TRUE(handler_->SelectToolById(1861, 0));
  // Centre (150, 200) and corner (190, 260) mirror to (110, 140), so the box spans v 110 to 190
  // and h 140 to 260. That puts (110, 170) on the top side, (170, 260) on the right side and (170,
  // 230) inside. The cross is looked for 2 pixels left of the centre.
  Click({150, 200});
  to = {190, 260};
  handler_->MouseMoved(to);
  EXPECT_NE(pixel(150, 198), 0xFFFFFFu);  // the cross
  EXPECT_NE(pixel(110, 170), 0xFFFFFFu);  // the mirrored corner's edge
  EXPECT_NE(pixel(170, 260), 0xFFFFFFu);
  EXPECT_EQ(pixel(170, 230), 0xFFFFFFu);
  host_->WritePng(std::string(ORB_BUILD_DIR) + "/tools2d_centred_rectangle_band.png");
  handler_->CancelTool(true);
}

// The elements are drawn in the order of the kinds table further down: a line, an open polyline, a
// polyline of two figures, a filled outline with a hole, and a rectangle of each kind. Index i
// therefore means the same element in both drawings.
TEST_F(ClickTest, DrawingWithEveryKindIsSavedAndReopenedElementByElement) {
  DrawWith(1850, {{30, 30}, {30, 200}}, false);
  ElementHeader(LastElement(*doc_))->pen = PenRecord{1, 1, 0, 1, 2};
  DrawWith(1840, {{60, 20}, {60, 120}, {110, 160}}, true);
  tb::Handle two = DrawWith(1840, {{150, 20}, {150, 100}, {200, 100}, {150, 20}}, true);
  ASSERT_TRUE(two);
  std::vector<Point2DRecord> extra{{1, 1, 0}, {2, 2, 0}, {3, 1, 0}};
  Polyline().AppendPointsAsFigure(&two, 3, extra.data());
  // The append takes the handle by address and may change it, so the list entry is set again from
  // the variable. The element was drawn last, which makes its index the count less one.
  doc_->Space(1)->list2D->ObjectListSetAt(doc_->Space(1)->list2D->ElementCount() - 1, &two);
  tb::Handle holed =
      DrawWith(1840, {{20, 250}, {20, 390}, {150, 390}, {150, 250}, {21, 251}}, true);
  ASSERT_TRUE(holed);
  // Five points for a four-sided hole: the first is repeated at the end. Both go through the same
  // conversion, so the figure closes exactly.
  std::vector<Point2DRecord> hole;
  for (tb::Point p : {tb::Point{60, 300}, tb::Point{100, 300}, tb::Point{100, 340},
                      tb::Point{60, 340}, tb::Point{60, 300}}) {
    const ToolPoint w = World(p);
    hole.push_back({w.v, w.h, 0});
  }
  Polyline().AppendPointsAsFigure(&holed, 5, hole.data());
  ElementHeader(holed)->fillPattern = 2;
  doc_->Space(1)->list2D->ObjectListSetAt(doc_->Space(1)->list2D->ElementCount() - 1, &holed);
  DrawWith(1860, {{200, 200}, {260, 300}}, false);
  ElementHeader(LastElement(*doc_))->fillPattern = 1;
  DrawWith(1861, {{230, 100}, {250, 150}}, false);

  TLayerG& list = *doc_->Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 6);
  const fs::path path = folder_ / "kinds.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  // The streamed text is evaluated just when the assertion fails, so front() is not called on an
  // empty vector.
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();

  TMainDocument* reopened = &OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened->Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), list.ElementCount());
  const std::int16_t kinds[] = {4, 2, 2, 2, 9, 10};
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = list.ElementAt(i), b = back.ElementAt(i);
    ASSERT_TRUE(b);
    EXPECT_EQ(ToolOfElement(a)->kind, kinds[i]);
    EXPECT_EQ(ToolOfElement(b)->kind, kinds[i]);
    // The tool must be the one belonging to the reopened drawing, not the one of the drawing that
    // was saved. This is also why the first four bytes of the records, the tool reference, are
    // kept out of the byte comparison.
    EXPECT_EQ(ToolOfElement(b), reopened->toolHandler->ToolOfKind(kinds[i]));
    // An assertion rather than an expectation: with unequal sizes the memcmp below could read past
    // the shorter record.
    ASSERT_EQ(tb::GetHandleSize(b), tb::GetHandleSize(a));
    EXPECT_TRUE(ToolOfElement(b)->IsValidElement(b));
    // Every byte after the tool reference is as saved.
    EXPECT_EQ(
        std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)), 0);
  }
  EXPECT_EQ(Figures(back.ElementAt(2)).size(), 2u);
  double length, area, third;
  Polyline().MeasureElement(back.ElementAt(3), false, length, true, area, third);
  double wantLength, wantArea;
  // Measures the saved element the same way as the reopened one and compares the areas. The
  // variable third receives a further result of both calls that is not checked.
  Polyline().MeasureElement(list.ElementAt(3), false, wantLength, true, wantArea, third);
  EXPECT_DOUBLE_EQ(area, wantArea);
}

// A drawing whose scale changed with its texts following, and whose open
// lines were linked into polylines, is saved and reopened: the scale and
// every element come back as they were.
TEST_F(ClickTest, ADrawingAfterAScaleChangeAndALinkIsSavedAndReopenedUnchanged) {
  auto& text = *dynamic_cast<TOneLineTextTool*>(handler_->ToolOfKind(35));
  // The scale the texts start from. Going from 100 to 50 later doubles them: the size 4 text must
  // come out as 8.
  doc_->layout->drawingScale = 100;
  for (std::int16_t size : {std::int16_t(4), std::int16_t(12)}) {
    // The owner frees the record if anything fails before it is in the drawing. The release() at
    // AddElement hands it over, so it must be the last use of h.
    tb::OwnedHandle h(tb::NewHandleClear(510));
    text.InitElementStyle(h.get());
    TextElement& t = *TextRecord(h.get());
    t.header.pointCount = 2;
    t.start = Point2DRecord{double(size), 0, 0};
    t.direction = Point2DRecord{0, 1, 0};
    t.pointSize = size;
    t.font = 1;
    t.verticalAlignment = 1;
    SetOneLineTextString(text, h.get(), tb::Str255("Hall"));
    doc_->Space(1)->AddElement(h.release(), false, false, false);
  }
  // The first two lines meet at (10, 0) and become one polyline of three points. The third touches
  // neither and stays a polyline of two. That makes two linked results out of three pieces.
  const std::vector<Figure> lines = {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{40, 40}, {50, 50}}};
  std::vector<tb::Handle> pieces, linked;
  for (const Figure& f : lines)
    pieces.push_back(NewPolylineElement(Polyline(), f.data(), std::int16_t(f.size())));
  LinkElementsIntoPolyline(*doc_, pieces.data(), std::int32_t(pieces.size()), linked);
  ASSERT_EQ(linked.size(), 2u);
  for (tb::Handle h : linked) doc_->Space(1)->AddElement(h, false, false, false);
  ASSERT_TRUE(ChangeDrawingScale(*doc_, 50, true, false));

  TLayerG& list = *doc_->Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 4);
  EXPECT_EQ(TextRecord(list.ElementAt(0))->pointSize, 8);
  const fs::path path = folder_ / "scaled.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();

  TMainDocument* reopened = &OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(reopened->layout->drawingScale, 50);
  TLayerG& back = *reopened->Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), list.ElementCount());
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = list.ElementAt(i), b = back.ElementAt(i);
    ASSERT_TRUE(b);
    EXPECT_EQ(ToolOfElement(b)->kind, ToolOfElement(a)->kind);
    // Texts are compared by kind and point size alone; the full byte comparison is for the
    // polylines.
    if (ToolOfElement(a) == &text) {
      EXPECT_EQ(TextRecord(b)->pointSize, TextRecord(a)->pointSize);
      continue;
    }
    ASSERT_EQ(tb::GetHandleSize(b), tb::GetHandleSize(a));
    EXPECT_EQ(
        std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)), 0);
  }
  // Indices 0 and 1 are the two texts, so the linked polyline is element 2 and the lone line
  // element 3.
  EXPECT_EQ(ElementHeader(back.ElementAt(2))->pointCount, 3);
  EXPECT_EQ(ElementHeader(back.ElementAt(3))->pointCount, 2);
}

TEST_F(ClickTest, CirclesDrawnByClicksAreSavedAndReopenedUnchanged) {
  struct Case {
    std::int16_t command, kind;
    std::vector<tb::Point> clicks;
  };
  // Each row gives the command that chooses the tool, the kind its elements carry and its clicks.
  // None needs a double click: the tool finishes by itself on the second click, or on the third
  // for kind 16.
  const Case cases[] = {
      {1880, 13, {{40, 40}, {90, 120}}},
      {1881, 14, {{60, 200}, {90, 260}}},
      {1882, 15, {{200, 80}, {200, 130}}},
      {1883, 16, {{180, 250}, {240, 250}, {210, 280}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    tb::Handle h = DrawWith(c.command, c.clicks, false);
    ASSERT_TRUE(h);
    EXPECT_EQ(ToolOfElement(h)->kind, c.kind);
    std::vector<ToolPoint> want;
    for (tb::Point p : c.clicks) want.push_back(World(p));
    // The vertices must be the clicked points themselves, in click order and exactly equal, not
    // points worked out from the circle.
    EXPECT_EQ(Vertices(h), want);
  }
  // Kind 15's circle passes through the second click.
  tb::Handle round = doc_->Space(1)->list2D->ElementAt(2);
  const RealRect b = ElementBounds(*ElementHeader(round));
  const ToolPoint centre = World({200, 80}), through = World({200, 130});
  // The right edge of the bounds lies one radius from the centre, and the radius is the distance
  // between the two clicks, 50 pixels in drawing units. The small tolerance allows for rounding in
  // the square root.
  EXPECT_NEAR(b.maxSecond - centre.h, std::hypot(through.v - centre.v, through.h - centre.h), 1e-9);

  TLayerG& list = *doc_->Space(1)->list2D;
  const fs::path path = folder_ / "circles.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument* reopened = &OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened->Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), 4);
  for (std::int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = list.ElementAt(i), r = back.ElementAt(i);
    EXPECT_EQ(ToolOfElement(r), reopened->toolHandler->ToolOfKind(cases[i].kind));
    ASSERT_EQ(tb::GetHandleSize(r), tb::GetHandleSize(a));
    EXPECT_EQ(
        std::memcmp(tb::Deref(a) + 4, tb::Deref(r) + 4, std::size_t(tb::GetHandleSize(a) - 4)), 0);
  }
}

// The first block holds a return and a styled stretch; the second is empty, so a text record
// without characters has to survive saving too.
TEST_F(ClickTest, TextBlocksAreSavedAndReopenedWithTheirTextRunsAndFrame) {
  TTool& tool = *handler_->FindToolById(1270);
  struct Block {
    std::string text;
    std::int16_t justification;
  };
  const Block blocks[] = {{"Two runs\rand two lines", -1}, {"", 0}};
  for (const Block& b : blocks) {
    Point2DRecord points[2] = {{0.5, 1.5, 0}, {0.5, 4.5, 0}};
    gNonInteractiveBuild = 1;
    tb::Handle h = BuildElementWithTool(*doc_->Space(1), tool, 2, points, true, false, false);
    // The flag is global, so it is lowered straight after the build and before the assertion,
    // which would otherwise leave it raised for later tests when it fails.
    gNonInteractiveBuild = 0;
    ASSERT_TRUE(h);
    const tb::TEHandle te = AttachNewTextRecord(tool, h);
    tb::TESetText(b.text.data(), std::int32_t(b.text.size()), te);
    tb::TextStyle style;
    style.tsFont = tb::courier;
    style.tsSize = 18;
    style.tsFace = 1;
    style.tsColor = {0, 0, 0xFFFF};
    // In "Two runs" the selection 4 to 9 covers "runs" and the return after it, so the style
    // changes twice within the text. In the empty block both positions lie beyond the text.
    tb::TESetSelect(4, 9, te);
    tb::TESetStyle(tb::doAll, &style, false, te);
    TextBlockRecord(h)->justification = b.justification;
    // Done last, once the text, its style and the justification are in place, so that the bounds
    // are worked out from the finished block.
    tool.ComputeElementBounds(h);
  }
  TLayerG& list = *doc_->Space(1)->list2D;
  const fs::path path = folder_ / "blocks.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument* reopened = &OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened->Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), 2);
  auto styles = [](tb::Handle h) {
    std::vector<std::string> out;
    const tb::TERec* te = tb::TERecOf(TextBlockTextRecord(h));
    // Runs one position past the last character. The 22 characters of the first text give 23
    // entries, and the empty text still gives one, so its style is compared as well.
    for (std::int16_t at = 0; at <= te->teLength; ++at) {
      tb::TextStyle st;
      std::int16_t height = 0, ascent = 0;
      tb::TEGetStyle(at, &st, &height, &ascent, TextBlockTextRecord(h));
      out.push_back(std::to_string(st.tsFont) + "/" + std::to_string(st.tsSize) + "/" +
                    std::to_string(st.tsFace) + "/" + std::to_string(st.tsColor.blue));
    }
    return out;
  };
  for (std::int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = list.ElementAt(i), r = back.ElementAt(i);
    EXPECT_EQ(ToolOfElement(r), reopened->toolHandler->ToolOfKind(27));
    const tb::TERec* ta = tb::TERecOf(TextBlockTextRecord(a));
    const tb::TERec* tr = tb::TERecOf(TextBlockTextRecord(r));
    ASSERT_TRUE(tr);
    // The text handle holds bare characters without a closing zero, so the string is built with
    // the length from the text record.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tb::Deref(tr->hText)), tr->teLength),
              blocks[i].text);
    EXPECT_EQ(tr->viewRect, ta->viewRect);
    EXPECT_EQ(tr->just, blocks[i].justification);
    EXPECT_EQ(styles(r), styles(a));
    // The record itself, but for the tool word and the text record's word.
    EXPECT_EQ(std::memcmp(tb::Deref(a) + 4, tb::Deref(r) + 4, 256 - 4), 0);
    // Together the two comparisons cover bytes 4 to 255 and 260 to 263. Bytes 0 to 3 and 256 to
    // 259 are left out because they refer to objects of the particular open drawing.
    EXPECT_EQ(std::memcmp(tb::Deref(a) + 260, tb::Deref(r) + 260, 4), 0);
  }
}

TEST_F(ClickTest, PolygonsAndRoundedRectanglesDrawnByClicksAreSavedAndReopenedUnchanged) {
  // Each tool asks for its setting when chosen: 5 sides, then a radius.
  std::vector<std::string> titles;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
    titles.push_back(window.GetTitle());
    // A dialog with a NumT view gets 5; one without it is accepted as it stands. Each tool chosen
    // must bring up one dialog, which the count of titles confirms afterwards.
    if (view->FindSubviewById(fw::MakeID("NumT"))) view->SetNumberById(fw::MakeID("NumT"), 5);
    return fw::MakeID("ok  ");
  });
  // Twelve pixels expressed in drawing units, taken as the distance between two converted points,
  // so the radius fits the drawing's current scale.
  SetFilletRadius(std::fabs(World({0, 0}).h - World({0, 12}).h));
  struct Case {
    std::int16_t command, kind;
    std::vector<tb::Point> clicks;
    std::int32_t size;
  };
  const Case cases[] = {
      {1890, 17, {{60, 60}, {60, 110}}, 238},
      {1891, 50, {{200, 80}, {230, 80}}, 238},
      {1862, 11, {{40, 200}, {120, 380}}, 154},
      {1863, 12, {{200, 260}, {250, 330}}, 154},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    tb::Handle h = DrawWith(c.command, c.clicks, false);
    ASSERT_TRUE(h);
    EXPECT_EQ(ToolOfElement(h)->kind, c.kind);
    EXPECT_EQ(tb::GetHandleSize(h), c.size);
    EXPECT_EQ(Vertices(h).front(), World(c.clicks[0]));
  }
  // The loop writes to the local titles, so it is taken out before the test ends.
  SetModalDialogLoop(nullptr);
  EXPECT_EQ(titles.size(), 4u);
  ElementHeader(doc_->Space(1)->list2D->ElementAt(1))->fillPattern = 1;
  // The pentagon's first vertex is the second click.
  const tb::Handle pentagon = doc_->Space(1)->list2D->ElementAt(0);
  const auto* r = reinterpret_cast<const RegularPolygonElement*>(tb::Deref(pentagon));
  Point2DRecord first;
  // Copies the vertex out instead of reading it in place, so its position in the record need not
  // be aligned for doubles.
  std::memcpy(&first, r->vertices, sizeof first);
  EXPECT_NEAR(first.first, World({60, 110}).v, 1e-9);
  EXPECT_NEAR(first.second, World({60, 110}).h, 1e-9);

  TLayerG& list = *doc_->Space(1)->list2D;
  const fs::path path = folder_ / "shapes.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument* reopened = &OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened->Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), 4);
  for (std::int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = list.ElementAt(i), b = back.ElementAt(i);
    EXPECT_EQ(ToolOfElement(b), reopened->toolHandler->ToolOfKind(cases[i].kind));
    ASSERT_EQ(tb::GetHandleSize(b), tb::GetHandleSize(a));
    EXPECT_EQ(
        std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)), 0);
  }
}

TEST_F(ClickTest, SplinesAndSnapPointsAreSavedAndReopenedUnchanged) {
  // An open spline and a closed filled one, clicked point by point.
  const tb::Handle open = DrawWith(1842, {{40, 40}, {100, 150}, {160, 40}, {220, 150}}, true);
  ASSERT_TRUE(open);
  // The last click repeats the first exactly, which closes the spline. After reopening, IsOpenPath
  // must still be false for it.
  const tb::Handle closed =
      DrawWith(1842, {{260, 60}, {360, 60}, {360, 160}, {260, 160}, {260, 60}}, true);
  ASSERT_TRUE(closed);
  ElementHeader(closed)->fillPattern = 1;
  // Snap points made of three reference points.
  doc_->layout->LayOutClearReferencePoints();
  for (const tb::Point p : {tb::Point{300, 40}, tb::Point{320, 200}, tb::Point{340, 90}}) {
    const ToolPoint w = World(p);
    doc_->layout->LayOutAddReferencePoint({w.v, w.h}, false);
  }
  ASSERT_TRUE(handler_->snapTool);
  // This element comes from the reference points rather than from clicks through DrawWith. It must
  // land in the same list as the third element, after the two splines.
  CreateSnapPointsElement(*handler_->snapTool);

  TLayerG& list = *doc_->Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 3);
  const std::int16_t kinds[] = {30, 30, 31};
  const fs::path path = folder_ / "splines.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  TMainDocument* reopened = &OpenDrawing(path);
  EXPECT_TRUE(alerts_.empty());
  TLayerG& back = *reopened->Space(1)->list2D;
  ASSERT_EQ(back.ElementCount(), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const tb::Handle a = list.ElementAt(i), b = back.ElementAt(i);
    EXPECT_EQ(ToolOfElement(a)->kind, kinds[i]);
    EXPECT_EQ(ToolOfElement(b), reopened->toolHandler->ToolOfKind(kinds[i]));
    EXPECT_TRUE(ToolOfElement(b)->IsValidElement(b));
    ASSERT_EQ(tb::GetHandleSize(b), tb::GetHandleSize(a));
    EXPECT_EQ(
        std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)), 0);
  }
  EXPECT_FALSE(ToolOfElement(back.ElementAt(1))->IsOpenPath(back.ElementAt(1)));
  EXPECT_EQ(ElementHeader(back.ElementAt(2))->pointCount, 3);
}

TEST_F(ClickTest, PolygonAndRoundedRectangleRubberBandsFollowTheMouse) {
  // Answers each dialog without touching its values, so the side count and the radius set
  // beforehand are the ones the bands use. The tool must still count as chosen after this answer.
  SetModalDialogLoop([](fw::TWindow&) { return fw::MakeID("CA__"); });
  auto pixel = [&](int v, int h) {
    tb::PresentScreen();
    return host_->Screen().At(h, v + 20) & 0xFFFFFF;
  };
  // Whether anything is drawn within a pixel of (v, h).
  auto near = [&](int v, int h) {
    // Slanted edges may round to a neighbouring pixel, so the nine pixels around the point are
    // searched.
    for (int dv = -1; dv <= 1; ++dv)
      for (int dh = -1; dh <= 1; ++dh)
        if (pixel(v + dv, h + dh) != 0xFFFFFFu) return true;
    return false;
  };
  const tb::Rect all{0, 0, 280, 400};
  tb::EraseRect(&all);
  RegularPolygonSideCount() = 4;
  ASSERT_TRUE(handler_->SelectToolById(1890, 0));
  Click({100, 100});
  tb::Point to{100, 150};
  // With its centre at (100, 100) and one vertex at (100, 150), the square has its next vertex at
  // (50, 100). The middle of that edge is (75, 125).
  handler_->MouseMoved(to);  // a square with a vertex here
  EXPECT_TRUE(near(100, 150));
  EXPECT_TRUE(near(75, 125));  // the middle of the edge to the next vertex
  EXPECT_EQ(pixel(100, 100), 0xFFFFFFu);
  // Moving on erases the old square exactly.
  to = {100, 130};
  // The new square reaches only to h 130, so anything still found around (100, 150) would be left
  // over from the old band.
  handler_->MouseMoved(to);
  EXPECT_FALSE(near(100, 150));
  EXPECT_TRUE(near(100, 130));
  host_->WritePng(std::string(ORB_BUILD_DIR) + "/tools2d_polygon_band.png");
  handler_->CancelTool(true);
  tb::EraseRect(&all);
  SetFilletRadius(std::fabs(World({0, 0}).h - World({0, 10}).h));
  ASSERT_TRUE(handler_->SelectToolById(1862, 0));
  // Erased again after the tool's dialog has run, so that the band alone can colour the pixels
  // tested.
  tb::EraseRect(&all);
  Click({150, 40});
  to = {230, 200};
  handler_->MouseMoved(to);
  EXPECT_TRUE(near(150, 120));  // the top side
  // The radius is 10 pixels, so the corner arc is centred on (160, 50). The nearest pixel
  // searched, (152, 42), is about 11.3 from there and lies outside the arc, where a square corner
  // would have been drawn.
  EXPECT_FALSE(near(151, 41));  // the rounded corner
  host_->WritePng(std::string(ORB_BUILD_DIR) + "/tools2d_round_rect_band.png");
  handler_->CancelTool(true);
  SetModalDialogLoop(nullptr);
}

// A record damaged inside a whole frame (its size word, its bytes and its
// extra data all there) is left out when the drawing opens; the other
// elements open, the user is told once, and nothing is kept of it.
class DamagedRecordFileTest : public ClickTest {
 protected:
  using Bytes = std::vector<std::uint8_t>;

  // A curve of the kind, as its tool builds it, carrying 32 bytes of extra
  // data: room for the frame to stay whole when the record's size changes.
  static tb::Handle Curve(TMainDocument& d, std::int16_t kind) {
    // Each kind gets points its tool accepts: three for 16, 18 and 19, five for 57, which is the
    // default. These counts are the sound ones the damage table departs from.
    std::vector<ToolPoint> p;
    switch (kind) {
      case 16:
        p = {{0, 0}, {2, 0}, {1, 1}};
        break;
      case 18:
        p = {{0, 0}, {10, 0}, {5, 5}};
        break;
      case 19:
        p = {{0, 0}, {0, 4}, {4, 0}};
        break;
      default:
        p = {{1, 2}, {4, 2}, {4, 3.5}, {1, 9}, {-6, 2}};
        break;  // 57
    }
    tb::Handle h =
        PerformToolWithPoints(*d.toolHandler->ToolOfKind(kind), std::int16_t(p.size()), p.data());
    EXPECT_TRUE(h);
    tb::Handle extra = tb::NewHandleClear(32);
    // The header keeps the id of the handle, not a pointer. From here on the extra data belongs
    // with the element and is written after its record.
    ElementHeader(h)->extraData = extra.id;
    return h;
  }
  static tb::Handle Line(TMainDocument& d, double at) {
    const ToolPoint p[2] = {{at, -5}, {at, 5}};
    return PerformToolWithPoints(*d.toolHandler->ToolOfKind(4), 2, p);
  }
  static tb::Handle Circle(TMainDocument& d) {
    const ToolPoint p[2] = {{20, 20}, {20, 25}};
    return PerformToolWithPoints(*d.toolHandler->ToolOfKind(15), 2, p);
  }
  static tb::Handle Group(TMainDocument& d, std::initializer_list<tb::Handle> members) {
    tb::Handle g = d.toolHandler->NewGroupElement(std::int32_t(members.size()));
    SetGroupType(g, kGroupOf2D);
    std::int32_t i = 0;
    // Member slots count from 1, hence the increment before use. Afterwards i is the number of
    // members, which the header needs as its point count.
    for (tb::Handle m : members) SetGroupMember(g, ++i, m);
    ElementHeader(g)->pointCount = std::int16_t(i);
    return g;
  }
  // Copies the bytes, because a word inside the file image can start at any offset.
  static std::int32_t Int32At(const Bytes& b, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  }
  static void PutInt32At(Bytes& b, std::size_t at, std::int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
  }
  // Gives the record written at `at` the size and point count, keeping
  // its frame's length: the extra data takes up what the record gives up.
  static void Damage(Bytes& file, std::size_t at, std::int32_t size, std::int16_t count) {
    // A frame is a size word, the record, an extra data length word and the extra data. For an arc
    // of 224 bytes that is 4 + 224 + 4 + 32 = 264. Damaged to 225 bytes it becomes 4 + 225 + 4 +
    // 31, again 264, so the next frame is still found where it was.
    const std::int32_t old = Int32At(file, at);
    const std::int32_t extra = Int32At(file, at + 4 + std::size_t(old));
    ASSERT_EQ(extra, 32);
    Bytes record(file.begin() + std::ptrdiff_t(at + 4),
                 file.begin() + std::ptrdiff_t(at + 4 + old));
    // Cuts the record short or lengthens it with zeros. The point count is then written over the
    // two bytes at offset 38.
    record.resize(std::size_t(size), 0);
    std::memcpy(record.data() + 38, &count, 2);
    Bytes frame(4, 0);
    PutInt32At(frame, 0, size);
    frame.insert(frame.end(), record.begin(), record.end());
    // The growth covers the length word and the extra data in one go; the next line then writes
    // the true length over the first four filler bytes.
    frame.resize(frame.size() + 4 + std::size_t(extra + old - size), 0x5A);
    PutInt32At(frame, 4 + std::size_t(size), extra + old - size);
    // Equal lengths mean the copy replaces exactly the old frame. Offsets of other records in the
    // same file stay valid, which a test damaging several of them relies on.
    ASSERT_EQ(frame.size(), std::size_t(4 + old + 4 + extra));
    std::copy(frame.begin(), frame.end(), file.begin() + std::ptrdiff_t(at));
  }
  static Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take each byte as it is, without skipping white space.
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const fs::path& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  void Save(TMainDocument& d, const fs::path& path) {
    d.GetFile()->Specify(path);
    d.SaveDrawingFile(kSaveCommand);
    ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  }
  // Opens the file into a new drawing; the caller frees it.
  TMainDocument* Open(const fs::path& path) {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    d->GetFile()->Specify(path);
    // Frees the document if reading fails and the failure passes through here. It is disarmed once
    // reading succeeds, because the caller then owns the document.
    tb::OnFailure freeIt([d] { d->Free(); });
    d->ReadFromFile(false);
    freeIt.Disarm();
    return d;
  }
  static bool SameRecord(tb::Handle a, tb::Handle b) {
    // The sizes are compared first, so memcmp runs just on records of equal length. The first four
    // bytes are the tool reference, which differs between open drawings.
    return tb::GetHandleSize(a) == tb::GetHandleSize(b) &&
           std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(tb::GetHandleSize(a) - 4)) ==
               0;
  }
  // Spelled out here and not taken from the string list, so a change to the message shows up in
  // the tests.
  static std::string DamagedMessage() {
    return "Damaged elements were found and removed from the drawing.";
  }
};

// The size and point count to be written over a sound curve of the given kind. The name appears in
// the failure trace.
struct RecordDamage {
  const char* name;
  std::int16_t kind;
  std::int32_t size;
  std::int16_t count;
};
// A sound arc of kind 18 has 224 bytes and 3 points. The rows miss the size by a single byte
// either way, or keep the size and give a wrong count, so the check has to be exact about both.
constexpr RecordDamage kDamages[] = {
    {"arc of 223 bytes", 18, 223, 3},
    {"arc of 225 bytes", 18, 225, 3},
    {"arc with point count 2", 18, 224, 2},
    {"arc by centre of 225 bytes", 19, 225, 3},
    {"elliptical arc of 209 bytes", 57, 209, 5},
    {"three-point circle of 146 bytes", 16, 146, 3},
    {"three-point circle counting 4 points", 16, 164, 4},
};

TEST_F(DamagedRecordFileTest, DamagedCurveIsLeftOutAndTheOtherElementsOpen) {
  // Where the damaged record stands: in the list itself, in a group beside
  // a line (the group keeps the line), or alone in a group (the group goes
  // too).
  enum class Place { kList, kGroupWithLine, kGroupAlone };
  // The message's first showing loads what every later one uses: shown
  // once here, before handles are counted.
  {
    tb::Str255 text;
    tb::GetIndString(text, kMessageListId, kDamagedElementsMessage);
    AlertOk(text);
    // Drops the message this block has just raised, or the later checks would count it.
    alerts_.clear();
  }
  for (const RecordDamage& damage : kDamages) {
    for (Place place : {Place::kList, Place::kGroupWithLine, Place::kGroupAlone}) {
      SCOPED_TRACE(std::string(damage.name) + " " + std::to_string(int(place)));
      TMainDocument& d = NewDocument();
      TLayerHandler& space = *d.Space(1);
      const tb::Handle line = Line(d, 0), curve = Curve(d, damage.kind), circle = Circle(d);
      const tb::Handle grouped = Line(d, 3);
      space.AddElement(line, false, false, false);
      if (place == Place::kList) {
        space.AddElement(curve, false, false, false);
        // The spare line goes into no group in this case, so it is disposed here; otherwise no one
        // would free it.
        tb::DisposeHandle(grouped);
      } else if (place == Place::kGroupWithLine) {
        space.AddElement(Group(d, {grouped, curve}), false, false, false);
      } else {
        space.AddElement(Group(d, {curve}), false, false, false);
        tb::DisposeHandle(grouped);
      }
      // Stands after the damaged record on purpose: it can be read correctly only if the reader
      // finds the next frame after refusing one.
      space.AddElement(circle, false, false, false);
      const fs::path path = folder_ / "damaged.OBX";
      Save(d, path);
      // The sound drawing opens once first: what opening leaves behind for
      // good (a first run's tables) is not counted against the damaged one.
      Open(path)->Free();
      ASSERT_TRUE(alerts_.empty());
      Bytes bytes = Read(path);
      // Saving leaves in the header's scratch field the offset at which the record was written.
      // The next two checks confirm it: the size word stands there, followed by the kind, which
      // takes the place of the tool reference in the file.
      const std::size_t at = std::size_t(ElementHeader(curve)->scratch);
      ASSERT_EQ(Int32At(bytes, at), tb::GetHandleSize(curve));
      ASSERT_EQ(Int32At(bytes, at + 4), damage.kind);
      Damage(bytes, at, damage.size, damage.count);
      Write(path, bytes);

      // Counted after the sound opening and before the damaged one. The drawing d stays open
      // throughout, so its own handles are in both counts and cancel out.
      const std::int64_t live = tb::LiveHandleCount();
      TMainDocument* back = Open(path);
      // Comparing whole vectors asks for exactly one message, not just for its presence.
      EXPECT_EQ(alerts_, std::vector<std::string>{DamagedMessage()});
      alerts_.clear();
      TLayerG& list = *back->Space(1)->list2D;
      const bool groupKept = place == Place::kGroupWithLine;
      // The line and the circle remain in each case. The group is a third element just when it
      // still has its line; left without members, it is dropped.
      ASSERT_EQ(list.ElementCount(), groupKept ? 3 : 2);
      EXPECT_TRUE(SameRecord(list.ElementAt(0), line));
      EXPECT_TRUE(SameRecord(list.ElementAt(list.ElementCount() - 1), circle));
      if (groupKept) {
        const tb::Handle g = list.ElementAt(1);
        EXPECT_EQ(ToolOfElement(g)->kind, 0);
        ASSERT_EQ(GroupMemberCount(g), 1);
        // One member slot of four bytes is left of the two the group was saved with, so the record
        // has shrunk along with the member count.
        EXPECT_EQ(tb::GetHandleSize(g), kGroupRecordSize + 4);
        EXPECT_TRUE(SameRecord(GroupMember(g, 1), grouped));
        EXPECT_TRUE(ToolOfElement(g)->IsValidElement(g));
      }
      for (std::int32_t i = 0; i < list.ElementCount(); ++i)
        EXPECT_TRUE(ToolOfElement(list.ElementAt(i))->IsValidElement(list.ElementAt(i))) << i;
      back->Free();
      // Nothing of the refused records stays behind.
      EXPECT_EQ(tb::LiveHandleCount(), live);
    }
  }
}

TEST_F(DamagedRecordFileTest, EveryDamagedRecordOfAFileIsToldInOneMessage) {
  TMainDocument& d = NewDocument();
  TLayerHandler& space = *d.Space(1);
  const tb::Handle line = Line(d, 0);
  space.AddElement(line, false, false, false);
  std::vector<tb::Handle> curves;
  for (const RecordDamage& damage : kDamages) {
    curves.push_back(Curve(d, damage.kind));
    space.AddElement(curves.back(), false, false, false);
  }
  const tb::Handle circle = Circle(d);
  space.AddElement(circle, false, false, false);
  const fs::path path = folder_ / "damaged.OBX";
  Save(d, path);
  Bytes bytes = Read(path);
  // All seven curves are damaged in one file image. Each frame keeps its length, so the offsets
  // noted when saving hold for the later ones too.
  for (std::size_t i = 0; i < curves.size(); ++i)
    Damage(bytes, std::size_t(ElementHeader(curves[i])->scratch), kDamages[i].size,
           kDamages[i].count);
  Write(path, bytes);
  TMainDocument* back = Open(path);
  EXPECT_EQ(alerts_, std::vector<std::string>{DamagedMessage()});
  TLayerG& list = *back->Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 2);
  EXPECT_TRUE(SameRecord(list.ElementAt(0), line));
  EXPECT_TRUE(SameRecord(list.ElementAt(1), circle));
  back->Free();

  // The drawing as it opened saves and opens again without a message.
  alerts_.clear();
  // The file on disk is still the damaged one, so opening it raises the message again. This time
  // the document goes to documents_ instead of being freed here.
  TMainDocument* again = Open(path);
  documents_.push_back(again);
  const fs::path clean = folder_ / "clean.OBX";
  again->GetFile()->Specify(clean);
  again->SaveDrawingFile(kSaveCommand);
  EXPECT_EQ(alerts_.size(), 1u);  // the message of the damaged file only
  alerts_.clear();
  TMainDocument* last = Open(clean);
  documents_.push_back(last);
  // The second file was written from the cleaned drawing, so it must open silently with just the
  // line and the circle.
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(last->Space(1)->list2D->ElementCount(), 2);
}

// Damage to the frame itself still refuses the file: what follows the
// record cannot be found.
TEST_F(DamagedRecordFileTest, BrokenFrameStillRefusesTheFile) {
  TMainDocument& d = NewDocument();
  TLayerHandler& space = *d.Space(1);
  space.AddElement(Line(d, 0), false, false, false);
  const tb::Handle arc = Curve(d, 18);
  space.AddElement(arc, false, false, false);
  space.AddElement(Circle(d), false, false, false);
  const fs::path path = folder_ / "broken.OBX";
  Save(d, path);
  const Bytes good = Read(path);
  const std::size_t at = std::size_t(ElementHeader(arc)->scratch);
  struct Case {
    const char* name;
    std::size_t offset;
    std::int32_t value;
  };
  // The first two rows overwrite the arc's size word at the start of its frame. The other two
  // overwrite the extra data length, which follows the 4-byte size word and the 224 bytes of the
  // arc.
  const Case cases[] = {
      {"record size past the data", at, 1 << 29},
      {"record size below the header", at, 40},
      {"extra data length past the data", at + 4 + 224, 1 << 29},
      {"negative extra data length", at + 4 + 224, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the sound bytes, so exactly one word is wrong at a time.
    Bytes bytes = good;
    PutInt32At(bytes, c.offset, c.value);
    Write(path, bytes);
    std::int16_t code = 0;
    try {
      // If the file opens after all, the document is freed and code stays 0, which fails the check
      // below.
      TMainDocument* back = Open(path);
      back->Free();
    } catch (const tb::FailureError& e) {
      code = e.code();
    }
    EXPECT_NE(code, 0);
    // The refusal reaches the caller as a failure code. The message about removed elements must
    // not appear, since nothing was opened.
    EXPECT_TRUE(alerts_.empty());
  }
}

}  // namespace
}  // namespace tools2d_test
