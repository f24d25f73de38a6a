// The Modify menu's trim family and the break tool in the running program,
// on the headless host: each item, chosen through the menu command, makes its tool current;
// clicks on two crossing lines cut, extend, round or chamfer them as the
// label says, the break tool cuts a gap, and the Edit menu's Undo item
// names the step and gives the lines back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "document/element_record.h"
#include "tests/shell/drawing_session.h"
#include "tools2d/round_rect.h"

namespace {

using namespace shell_test;

constexpr fw::CommandNumber kTrimGridSnap = 5390;

class TrimItemsSessionTest : public DrawingSessionTest {
 public:
  TLayerG& List() { return *Front()->currentSpace->list2D; }
  std::vector<tb::Handle> Elements() {
    std::vector<tb::Handle> out;
    for (std::int32_t i = 0; i < List().ElementCount(); ++i)
      if (List().ElementAt(i)) out.push_back(List().ElementAt(i));
    return out;
  }
  // A two-point line drawn with the line tool.
  void Line(const tb::Point& a, const tb::Point& b) {
    Key(host::kVK_L, kCtrl);
    Click(a);
    Click(b);
    Key(host::kVK_Return);
  }
  // The distance from an element's first point to its last, in pixels.
  double Length(tb::Handle h) {
    const Point2DRecord* a = ElementVertex(h, 1);
    const Point2DRecord* b = ElementVertex(h, ElementHeader(h)->pointCount);
    const double px = 1.0 / Front()->layout->LayOutScreenToWorldLength(1.0);
    return std::hypot(a->first - b->first, a->second - b->second) * px;
  }
  void NewPlainDrawing() {
    NewDrawing();
    if (Front()->layout->snapToGrid != 0) ChooseFromMenu(kTrimGridSnap);
  }
};

// Each item of the trim family and Break, chosen from the Modify menu, on
// two or three lines that cross in the middle of the view.
TEST_F(TrimItemsSessionTest, EachItemEditsTheLinesAsItsLabelSays) {
  struct Case {
    const char* label;
    fw::CommandNumber command;
    bool shortFirst;                      // the first line ends before the second
    bool third;                           // a second crossing line, and all selected
    std::vector<tb::Point> clicks;        // relative to the view's middle (v, h)
    std::int32_t after;                   // elements after the edit
    std::function<void(TrimItemsSessionTest&, tb::Handle first)> check;
  };
  const double full = 300;  // the first line's length in pixels
  const std::vector<Case> cases = {
      {"Trim", 2130, false, false, {{0, -100}, {-60, 0}}, 2,
       [&](TrimItemsSessionTest& t, tb::Handle first) {
         EXPECT_NEAR(t.Length(first), full / 2, 2) << "cut back to the crossing";
       }},
      {"Extend", 2132, true, false, {{0, -100}, {-60, 0}}, 2,
       [](TrimItemsSessionTest& t, tb::Handle first) {
         EXPECT_NEAR(t.Length(first), 150, 2) << "lengthened to the boundary";
       }},
      {"Rounded Trim", 2133, false, false, {{0, -100}, {-60, 0}}, 3,
       [&](TrimItemsSessionTest& t, tb::Handle first) {
         EXPECT_LT(t.Length(first), full / 2 - 10) << "cut back before the arc";
       }},
      {"Chamfer Trim", 2131, false, false, {{0, -100}, {-60, 0}}, 3,
       [&](TrimItemsSessionTest& t, tb::Handle first) {
         EXPECT_LT(t.Length(first), full / 2 - 10) << "cut back before the chamfer";
       }},
      {"Break", 2134, false, true, {{0, 40}}, 4,
       [&](TrimItemsSessionTest& t, tb::Handle) {
         // The first line gave way to its two outer parts.
         std::vector<double> lengths;
         for (tb::Handle h : t.Elements()) lengths.push_back(t.Length(h));
         std::sort(lengths.begin(), lengths.end());
         EXPECT_NEAR(lengths[0], 70, 2);
         EXPECT_NEAR(lengths[1], 150, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewPlainDrawing();
    SetFilletRadius(Front()->layout->LayOutScreenToWorldLength(20));
    Line(At(0, -150), c.shortFirst ? At(0, -50) : At(0, 150));
    Line(At(-100, 0), At(100, 0));
    if (c.third) Line(At(-100, 80), At(100, 80));
    const std::int32_t before = ElementCount();
    const tb::Handle first = Elements().front();
    const double length = Length(first);
    if (c.third) {
      Key(host::kVK_1, kCtrl);
      Key(host::kVK_A, kCtrl);
    }
    ASSERT_EQ(MenuItemCommand(6, c.label), c.command);
    int asked = 0;
    const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
      ++asked;
      return fw::kOkItem;
    });
    // The Modify menu is taller than the screen and scrolls to these.
    Front()->RunMenuCommand(c.command);
    Settle();
    TTool* tool = Front()->toolHandler->CurrentTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->HandlesCommand(std::int16_t(c.command)));
    for (const tb::Point& p : c.clicks) Click(At(p.v, p.h));
    SetModalDialogLoop(previous);
    EXPECT_EQ(asked, c.command == 2133 || c.command == 2131 ? 1 : 0) << "the dialog asked";
    if (c.command == 2134) Key(host::kVK_1, kCtrl);  // the break's use ends
    EXPECT_EQ(ElementCount(), c.after);
    c.check(*this, first);
    const std::string undo = UndoText();
    EXPECT_NE(undo.find(c.label), std::string::npos) << undo;
    Front()->RunMenuCommand(fw::cUndo);
    Settle();
    ASSERT_EQ(ElementCount(), before) << "Undo";
    EXPECT_NEAR(Length(Elements().front()), length, 1e-6) << "Undo";
  }
  EXPECT_TRUE(alerts_.empty());
}

// Trim with the option key held at the clicks cuts both lines back to
// their crossing, each keeping the side that was clicked, and keeps the
// parts it cut off as lines of their own; the one Undo step gives the two
// whole lines back.
TEST_F(TrimItemsSessionTest, TrimWithTheOptionKeyKeepsTheCutOffParts) {
  NewPlainDrawing();
  Line(At(0, -150), At(0, 150));
  Line(At(-100, 0), At(100, 0));
  const tb::Handle first = Elements().front();
  const double whole[2] = {Length(first), Length(Elements().back())};
  Front()->RunMenuCommand(2130);
  Settle();
  for (const tb::Point& p : {At(0, -100), At(-60, 0)}) {
    host_->AdvanceTicks(120);
    host_->MouseDown(p.h, p.v, host::kModOption);
    host_->MouseUp(p.h, p.v, host::kModOption);
    Settle();
  }
  ASSERT_EQ(ElementCount(), 4) << "the cut-off parts are not kept";
  std::vector<double> lengths;
  for (tb::Handle h : Elements())
    if (h != first) lengths.push_back(Length(h));
  std::sort(lengths.begin(), lengths.end());
  EXPECT_NEAR(Length(first), 150, 2) << "cut back to the crossing";
  EXPECT_NEAR(lengths[0], 100, 2) << "the second line's kept part or its cut-off part";
  EXPECT_NEAR(lengths[1], 100, 2) << "the second line's kept part or its cut-off part";
  EXPECT_NEAR(lengths[2], 150, 2) << "the first line's cut-off part";
  Front()->RunMenuCommand(fw::cUndo);
  Settle();
  ASSERT_EQ(ElementCount(), 2) << "Undo";
  EXPECT_NEAR(Length(Elements().front()), whole[0], 1e-6) << "Undo gives the first line back whole";
  EXPECT_NEAR(Length(Elements().back()), whole[1], 1e-6) << "Undo gives the second line back whole";
  EXPECT_TRUE(alerts_.empty());
}

// Two breaks in one use of the break tool, the second taken back with
// Backspace: the use ends with one break made, and one Undo brings the
// line back whole, once.
TEST_F(TrimItemsSessionTest, UndoAfterABreakTakenBackRestoresTheLineOnce) {
  NewPlainDrawing();
  Line(At(0, -150), At(0, 150));
  for (int h : {-80, 0, 80}) Line(At(-100, h), At(100, h));
  Key(host::kVK_1, kCtrl);
  Key(host::kVK_A, kCtrl);
  Front()->RunMenuCommand(2134);
  Settle();
  Click(At(0, -40));  // between the first two crossings
  ASSERT_EQ(ElementCount(), 5);
  Click(At(0, 120));  // right of the last crossing: only the left part stays
  Key(host::kVK_Backspace);
  EXPECT_EQ(ElementCount(), 5) << "the second break taken back";
  Key(host::kVK_1, kCtrl);
  Front()->RunMenuCommand(fw::cUndo);
  Settle();
  ASSERT_EQ(ElementCount(), 4) << "the line whole again, beside the three crossing lines";
  EXPECT_NEAR(Length(Elements().front()), 300, 2);
  EXPECT_TRUE(alerts_.empty());
}

// Rounded Trim and Chamfer Trim ask before they change anything: cancelled,
// the two lines stay as they were.
TEST_F(TrimItemsSessionTest, ACancelledFilletOrChamferChangesNothing) {
  for (const fw::CommandNumber command : {fw::CommandNumber(2133), fw::CommandNumber(2131)}) {
    SCOPED_TRACE(command);
    NewPlainDrawing();
    Line(At(0, -150), At(0, 150));
    Line(At(-100, 0), At(100, 0));
    const double first = Length(Elements().front()), second = Length(Elements().back());
    int asked = 0;
    const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
      ++asked;
      return fw::kCancelItem;
    });
    Front()->RunMenuCommand(command);
    Settle();
    Click(At(0, -100));
    Click(At(-60, 0));
    SetModalDialogLoop(previous);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(ElementCount(), 2);
    EXPECT_NEAR(Length(Elements().front()), first, 1e-9);
    EXPECT_NEAR(Length(Elements().back()), second, 1e-9);
  }
  EXPECT_TRUE(alerts_.empty());
}

// A drawing closed while the break tool holds a break: nothing of the use
// outlives the drawing.
TEST_F(TrimItemsSessionTest, ADrawingClosedDuringABreakLeavesNothingBehind) {
  NewPlainDrawing();
  Line(At(0, -150), At(0, 150));
  for (int h : {-80, 80}) Line(At(-100, h), At(100, h));
  Key(host::kVK_1, kCtrl);
  Key(host::kVK_A, kCtrl);
  Front()->RunMenuCommand(2134);
  Settle();
  Click(At(0, 0));
  ASSERT_EQ(ElementCount(), 4);
  TMainDocument* d = Front();
  gApplicationObject->ForgetDocument(d);
  d->CloseAllWindows();
  d->Free();
  Settle();
  NewPlainDrawing();
  EXPECT_EQ(ElementCount(), 0);
}

}  // namespace
