// A drafter choosing drawing tools from the Draw menu and typing points, in
// the running program on the headless host: each rectangle and circle item
// chooses the tool its label names (hint and element), the entry items of
// the Draw menu leave a line in progress as it was, polar coordinates are
// typed as distance and angle into the monitor and into the numeric entry
// panel, and the panel's fields have the keys only while the user types
// there.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/progress_host.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/text_view.h"
#include "platform/quickdraw/geometry.h"
#include "platform/textedit/te_types.h"
#include "tests/shell/drawing_session.h"
#include "tools/in_dial_view.h"
#include "tools2d/po_step_view.h"
#include "tools2d/regular_polygon.h"
#include "views/tool_bar_strips.h"

namespace draw_entry_session_test {
namespace {

using namespace shell_test;

constexpr double kDegree = 3.141592653589793 / 180;
constexpr fw::CommandNumber kEntryRelative = 25200;
constexpr fw::CommandNumber kEntryAbsolute = 25201;
constexpr fw::CommandNumber kCoordinatesCartesian = 970;
constexpr fw::CommandNumber kCoordinatesPolar = 971;
constexpr fw::CommandNumber kNumericEntryPanel = 2603;

class DrawEntrySessionTest : public DrawingSessionTest {
 protected:
  TLayOut& Layout() { return *Front()->layout; }
  TToolHandler& Tools() { return *Front()->toolHandler; }
  // The element drawn last.
  tb::Handle Last() {
    TLayerG& list = *Front()->currentSpace->list2D;
    for (std::int32_t i = list.ElementCount() - 1; i >= 0; --i)
      if (list.ElementAt(i)) return list.ElementAt(i);
    return tb::kNoHandle;
  }
  RealPair World(const tb::Point& screen) {
    TWorkView& v = View();
    const fw::VPoint local =
        v.WindowToLocal(fw::VPoint{screen.v, screen.h} - v.GetWindow()->GetLocation());
    return Layout().LayOutScreenToWorldSnapped(
        tb::Point{static_cast<std::int16_t>(local.v), static_cast<std::int16_t>(local.h)});
  }
  static RealPair Vertex(tb::Handle h, std::int16_t i) {
    const Point2DRecord* v = ElementVertex(h, i);
    return {v->first, v->second};
  }
  double Length(const char* text) {
    tb::Str255 s;
    s.Assign(text);
    return Layout().ParseLength(s);
  }
  std::string Hint() {
    ProgressHost* host = GetProgressHost();
    return host ? host->StatusFieldText() : std::string();
  }
  std::string MenuText(fw::CommandNumber command) {
    std::int16_t menuId = 0, item = 0;
    if (!tb::CommandToMenuItem(command, &menuId, &item)) return "?";
    tb::Str255 text;
    tb::GetMenuItemText(tb::GetMenuHandle(menuId), item, &text);
    // As the menu shows it: without the key's mark and the shortcut.
    std::string shown;
    for (const char c : text.Str().substr(0, text.Str().find('\t')))
      if (c != '&') shown += c;
    return shown;
  }
  // The screen point in the middle of a subview.
  static tb::Point CentreOf(fw::TView& view) {
    const fw::VRect r = view.LocalToWindow(view.GetExtent());
    const fw::VPoint at = view.GetWindow()->GetLocation();
    return tb::Point{static_cast<std::int16_t>(at.v + (r.top + r.bottom) / 2),
                     static_cast<std::int16_t>(at.h + (r.left + r.right) / 2)};
  }
  fw::TView& PanelItem(const char (&id)[5]) {
    TInDialView* panel = TheInDialView();
    fw::TView* v = panel ? panel->FindSubviewById(fw::MakeID(id)) : nullptr;
    EXPECT_NE(v, nullptr) << id;
    return *v;
  }
  std::string PanelText(const char (&id)[5]) {
    auto* field = dynamic_cast<fw::TEditText*>(&PanelItem(id));
    return field ? field->GetText() : std::string("?");
  }
  std::string MonitorText(const char (&id)[5]) {
    TMonitorView* monitor = CurrentMonitorView();
    fw::TView* v = monitor ? monitor->FindSubviewById(fw::MakeID(id)) : nullptr;
    if (auto* field = dynamic_cast<fw::TEditText*>(v)) return field->GetText();
    if (auto* caption = dynamic_cast<fw::TStaticText*>(v)) return caption->GetText();
    return "?";
  }
  // Clicks into a field of the panel, selects its text with Ctrl+A and
  // types over it.
  void TypeIntoPanel(const char (&id)[5], const char* text) {
    Click(CentreOf(PanelItem(id)));
    Key(host::kVK_A, kCtrl);
    host_->TypeText(text);
    Settle();
  }
  // Chooses the item by mouse, as ChooseFromMenu does, and leaves the
  // events to come: keys queued after it reach the dialog the item opens.
  void PressMenuItem(fw::CommandNumber command) {
    std::int16_t menuId = 0, item = 0;
    ASSERT_TRUE(tb::CommandToMenuItem(command, &menuId, &item));
    const tb::Rect title = tb::GetMenuTitleRect(menuId);
    tb::MenuHandle menu = tb::GetMenuHandle(menuId);
    tb::CalcMenuSize(menu);
    const tb::Rect menuRect{title.bottom, title.left,
                            static_cast<std::int16_t>(title.bottom + tb::GetMenuHeight(menu)),
                            static_cast<std::int16_t>(title.left + tb::GetMenuWidth(menu))};
    const tb::Rect r = tb::GetStandardItemRect(menu, menuRect, item);
    host_->AdvanceTicks(120);
    host_->MouseDown((title.left + title.right) / 2, (title.top + title.bottom) / 2);
    host_->MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    host_->MouseUp((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The end of the last line against its start, in world units.
  RealPair LastLineDelta() {
    const tb::Handle line = Last();
    EXPECT_TRUE(line);
    if (!line) return {};
    const RealPair a = Vertex(line, 1), b = Vertex(line, 2);
    return {b.first - a.first, b.second - a.second};
  }
};

// Each rectangle and circle item of the Draw menu chooses the tool its label
// names: the hint names it, and two clicks draw the element about the first
// click (by centre) or between the two (by corners).
TEST_F(DrawEntrySessionTest, TheRectangleAndCircleItemsChooseTheToolsTheyName) {
  struct Case {
    fw::CommandNumber command;
    const char* label;
    std::int16_t kind;
    bool byCentre;
  };
  const Case cases[] = {
      {1860, "Rectangle", 9, false},          {1861, "Rectangle by Centre", 10, true},
      {1862, "Rounded Rectangle", 11, false}, {1863, "Rounded Rectangle by Centre", 12, true},
      {1880, "Circle by Corners", 13, false}, {1881, "Circle by Centre and Corner", 14, true},
  };
  // The rounded rectangles ask their radius: the one shown is kept.
  const ModalDialogLoop previous =
      SetModalDialogLoop([](fw::TWindow&) -> fw::IDType { return fw::MakeID("ok  "); });
  NewDrawing();
  const tb::Point a = At(-40, -60), b = At(40, 60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(MenuText(c.command), c.label);
    ChooseFromMenu(c.command);
    TTool* tool = Tools().CurrentTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->kind, c.kind);
    EXPECT_EQ(Hint().rfind(std::string(c.label) + ":", 0), 0u) << Hint();
    const std::int32_t before = ElementCount();
    Click(a);
    Click(b);
    ASSERT_EQ(ElementCount(), before + 1);
    const ElementRecord& r = *ElementHeader(Last());
    const RealPair wa = World(a), wb = World(b);
    const RealPair centre =
        c.byCentre ? wa : RealPair{(wa.first + wb.first) / 2, (wa.second + wb.second) / 2};
    EXPECT_NEAR((r.minV + r.maxV) / 2, centre.first, 1e-9);
    EXPECT_NEAR((r.minH + r.maxH) / 2, centre.second, 1e-9);
  }
  SetModalDialogLoop(previous);
}

// Every drawing tool of the Draw menu's shape and curve items, chosen by
// its item, is named by the hint bar as the item names it and makes an
// element of its own kind from its clicks.
TEST_F(DrawEntrySessionTest, EachShapeItemDrawsAnElementOfItsKind) {
  struct Case {
    fw::CommandNumber command;
    std::int16_t kind;
    int clicks;
  };
  const Case cases[] = {
      {1850, 4, 2},  {1864, 51, 3}, {1890, 17, 2}, {1891, 50, 2}, {1882, 15, 2},
      {1883, 16, 3}, {1884, 56, 3}, {1870, 18, 3}, {1871, 19, 3}, {1872, 57, 5},
  };
  const ModalDialogLoop previous =
      SetModalDialogLoop([](fw::TWindow&) -> fw::IDType { return fw::MakeID("ok  "); });
  NewDrawing();
  const tb::Point points[] = {At(-60, -80), At(50, 70), At(-20, 90), At(70, -40), At(20, -90)};
  for (const Case& c : cases) {
    SCOPED_TRACE(MenuText(c.command));
    ChooseFromMenu(c.command);
    ASSERT_NE(Tools().CurrentTool(), nullptr);
    EXPECT_EQ(Tools().CurrentTool()->kind, c.kind);
    EXPECT_EQ(Hint().rfind(MenuText(c.command) + ":", 0), 0u) << Hint();
    const std::int32_t before = ElementCount();
    for (int i = 0; i < c.clicks; ++i) Click(points[i]);
    ASSERT_EQ(ElementCount(), before + 1);
    const TTool* made = ToolOfElement(Last());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, c.kind);
  }
  SetModalDialogLoop(previous);
}

// The Modify menu's move, copy and mirror items, each on a selected
// rectangle through its own item: the elements there afterwards, where the
// last one lies, and the Undo item's text.
TEST_F(DrawEntrySessionTest, TheMoveCopyAndMirrorItemsDoWhatTheirLabelsSay) {
  struct Case {
    fw::CommandNumber command;
    std::int32_t count;  // elements afterwards
    bool mirrored;       // the last element lies mirrored across the line
  };
  const Case cases[] = {{2300, 1, false}, {2301, 2, false}, {2710, 1, true}, {2711, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(MenuText(c.command));
    NewDrawing();
    const tb::Point a = At(-40, -60), b = At(40, 60);
    Key(host::kVK_R, kCtrl);
    Click(a);
    Click(b);
    ASSERT_EQ(ElementCount(), 1);
    const RealPair wa = World(a), wb = World(b);
    // From the rectangle's corner to a point below and to the right: the
    // move's displacement, or the mirror's line.
    const tb::Point from = b, to = At(100, 160);
    const RealPair wt = World(to);
    // The Modify menu is taller than the screen: its command goes the way
    // the item sends it.
    ASSERT_TRUE(gApplicationObject->DispatchMenuCommand(c.command));
    Settle();
    Click(from);
    Click(to);
    ASSERT_EQ(ElementCount(), c.count);
    const ElementRecord& r = *ElementHeader(Last());
    const double width = std::fabs(wb.second - wa.second);
    const double height = std::fabs(wb.first - wa.first);
    if (!c.mirrored) {
      EXPECT_NEAR(r.maxH - r.minH, width, 1e-6);
      EXPECT_NEAR(r.maxV - r.minV, height, 1e-6);
    }
    // A rectangle's centre is the centre of its bounds, turned or not.
    const RealPair centre{(r.minV + r.maxV) / 2, (r.minH + r.maxH) / 2};
    const RealPair old{(wa.first + wb.first) / 2, (wa.second + wb.second) / 2};
    if (!c.mirrored) {
      EXPECT_NEAR(centre.first, old.first + wt.first - wb.first, 1e-6);
      EXPECT_NEAR(centre.second, old.second + wt.second - wb.second, 1e-6);
    } else {
      // The old centre's mirror image across the line from b to t.
      const double dv = wt.first - wb.first, dh = wt.second - wb.second;
      const double k =
          ((old.first - wb.first) * dv + (old.second - wb.second) * dh) / (dv * dv + dh * dh);
      const RealPair foot{wb.first + k * dv, wb.second + k * dh};
      EXPECT_NEAR(centre.first, 2 * foot.first - old.first, 1e-6);
      EXPECT_NEAR(centre.second, 2 * foot.second - old.second, 1e-6);
    }
    EXPECT_EQ(UndoText().rfind("Undo", 0), 0u) << UndoText();
    Key(host::kVK_Z, kCtrl);
    EXPECT_EQ(ElementCount(), 1) << "Undo takes the step back";
  }
}

// The view items chosen while a polyline has points suspend it: the
// zoom rectangle zooms in on its two clicks and the centre view centres on
// its click; then the polyline is current again with its points, and its
// next click and a double click finish it with all of them.
TEST_F(DrawEntrySessionTest, TheViewItemsSuspendAPolylineAndGiveItBackWithItsPoints) {
  NewDrawing();
  Key(host::kVK_Y, kCtrl);
  const RealPair first = World(At(-100, -150));
  Click(At(-100, -150));
  Click(At(-100, 0));
  TTool* polyline = Tools().CurrentTool();
  ASSERT_NE(polyline, nullptr);
  ASSERT_EQ(polyline->clickedCount, 2);
  struct Case {
    fw::CommandNumber command;
    std::int16_t kind;
    int clicks;
  };
  for (const Case& c : {Case{2601, 38, 2}, Case{2600, 8, 1}}) {
    SCOPED_TRACE(MenuText(c.command));
    const double zoom = Layout().LayOutZoomFactor();
    ChooseFromMenu(c.command);
    ASSERT_NE(Tools().CurrentTool(), nullptr);
    EXPECT_EQ(Tools().CurrentTool()->kind, c.kind);
    EXPECT_EQ(Tools().PreviousTool(), polyline) << "the polyline waits";
    if (c.clicks == 2) {
      Click(At(-50, -50));
      Click(At(50, 50));
      EXPECT_GT(Layout().LayOutZoomFactor(), zoom) << "the frame fills the view";
    } else {
      Click(At(40, 60));
    }
    EXPECT_EQ(Tools().CurrentTool(), polyline);
    EXPECT_EQ(polyline->clickedCount, 2) << "with its points";
  }
  // Two more clicks and a double click: one polyline of four points that
  // starts where it started.
  Click(At(60, 60));
  host_->AdvanceTicks(120);
  const tb::Point last = At(60, -60);
  host_->MouseDown(last.h, last.v);
  host_->MouseUp(last.h, last.v);
  host_->MouseDown(last.h, last.v);
  host_->MouseUp(last.h, last.v);
  Settle();
  ASSERT_EQ(ElementCount(), 1);
  EXPECT_EQ(ElementHeader(Last())->pointCount, 4);
  const RealPair start = Vertex(Last(), 1);
  EXPECT_NEAR(start.first, first.first, 1e-9);
  EXPECT_NEAR(start.second, first.second, 1e-9);
}

// After View > Zoom Rectangle or View > Hand in the middle of a polyline,
// the band of the resumed polyline runs from its last point where the view
// shows it now, and nothing of the band is left where that point was shown
// before the view changed.
class ResumedBandSessionTest : public DrawEntrySessionTest,
                               public testing::WithParamInterface<int> {};

TEST_P(ResumedBandSessionTest, TheResumedBandStartsWhereTheViewNowShowsTheLastPoint) {
  struct Case {
    fw::CommandNumber command;
    tb::Point from, to;  // the view tool's two clicks, from the view's middle
  };
  const Case cases[] = {{2601, {-160, -220}, {60, 120}}, {2602, {0, 0}, {-40, 90}}};
  const Case& c = cases[GetParam()];
  {
    SCOPED_TRACE(MenuText(c.command));
    NewDrawing();
    Key(host::kVK_Y, kCtrl);
    Click(At(-100, -150));
    const tb::Point before = At(-100, 0);
    Click(before);
    TTool* polyline = Tools().CurrentTool();
    ASSERT_NE(polyline, nullptr);
    const RealPair last = World(before);
    ChooseFromMenu(c.command);
    Click(At(c.from.v, c.from.h));
    Click(At(c.to.v, c.to.h));
    ASSERT_EQ(Tools().CurrentTool(), polyline);
    // Where the last point shows now, in screen pixels.
    TWorkView& v = View();
    const tb::Point local = Layout().LayOutWorldToScreenPoint(last);
    const fw::VPoint now =
        v.GetWindow()->GetLocation() + v.LocalToWindow(fw::VPoint{local.v, local.h});
    const tb::Point after{static_cast<std::int16_t>(now.v), static_cast<std::int16_t>(now.h)};
    const tb::Rect view = ViewRect();
    ASSERT_TRUE(tb::PtInRect(after, &view)) << "the last point stays in sight";
    ASSERT_GT(std::abs(after.v - before.v) + std::abs(after.h - before.h), 20)
        << "the view changed";

    // The pixels about the point's old place, as the view shows them now.
    const auto around = [&](tb::Point p) {
      tb::PresentScreen();
      std::vector<std::uint32_t> out;
      for (int y = p.v - 3; y <= p.v + 3; ++y)
        for (int x = p.h - 3; x <= p.h + 3; ++x) out.push_back(host_->Screen().At(x, y) & 0xFFFFFF);
      return out;
    };
    const std::vector<std::uint32_t> shown = around(before);

    // The mouse moves on, level with the last point: the band runs along
    // that row from the last point to the mouse (a grey line: every other
    // pixel).
    const int dh = after.h + 200 < view.right - 10 ? 200 : -200;
    const tb::Point mouse{after.v, static_cast<std::int16_t>(after.h + dh)};
    host_->MouseMove(mouse.h, mouse.v);
    Settle();
    const std::uint32_t back = Background();
    int inked = 0;
    tb::PresentScreen();
    for (int k = 10; k <= 190; ++k)
      inked += (host_->Screen().At(after.h + (dh > 0 ? k : -k), after.v) & 0xFFFFFF) != back;
    EXPECT_GT(inked, 60) << "the band from the last point";
    EXPECT_EQ(around(before), shown) << "no band from where the point was";

    // The polyline ends with a double click: nothing of the band stays.
    DoubleClick(mouse);
    EXPECT_EQ(ElementHeader(Last())->pointCount, 3);
    EXPECT_EQ(around(before), shown) << "no band left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(ZoomRectangleAndHand, ResumedBandSessionTest, testing::Values(0, 1));

// The entry items of the Draw menu set the numeric entry's options and
// leave a line with one point as it was: still the line tool, its point
// kept. With View > Coordinates: Polar the typed
// entry reads distance and angle: 100 at 30 degrees from the first point.
TEST_F(DrawEntrySessionTest, TheEntryItemsKeepTheLineAndPolarEntryTakesDistanceAndAngle) {
  NewDrawing();
  const tb::Point a = At(-100, -150);
  Key(host::kVK_L, kCtrl);
  Click(a);
  host_->MouseMove(a.h + 60, a.v + 40);
  Settle();
  for (const fw::CommandNumber entry : {kEntryAbsolute, kEntryRelative}) {
    ChooseFromMenu(entry);
    TTool* line = Tools().CurrentTool();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->kind, 4) << entry;
    EXPECT_EQ(line->clickedCount, 1) << entry;
    EXPECT_EQ(Tools().absoluteEntry, entry == kEntryAbsolute ? 1 : 0);
    EXPECT_EQ(ElementCount(), 0) << entry;
  }
  EXPECT_EQ(MenuText(kCoordinatesPolar), "Coordinates: Polar");
  ChooseFromMenu(kCoordinatesPolar);
  EXPECT_EQ(Layout().coordinateMode, 1);
  host_->TypeText("100");
  Settle();
  ASSERT_EQ(Tools().numericEntryOpen, 1) << "a digit opens the entry";
  EXPECT_EQ(MonitorText("EsT1"),
            "\xC6"
            "D");
  EXPECT_EQ(MonitorText("EsT2"),
            "\xC6"
            "A");
  Key(host::kVK_Tab);
  host_->TypeText("30");
  Settle();
  Key(host::kVK_Return);
  ASSERT_EQ(ElementCount(), 1);
  const RealPair d = LastLineDelta();
  const double length = Length("100");
  EXPECT_NEAR(d.second, length * std::cos(30 * kDegree), 1e-9) << "along X";
  EXPECT_NEAR(d.first, length * std::sin(30 * kDegree), 1e-9) << "along Y";
  ChooseFromMenu(kCoordinatesCartesian);
  EXPECT_EQ(Layout().coordinateMode, 0);
}

// With the numeric entry panel shown, the coordinate monitor beside it
// still follows the pointer: its position, the distance from the line's
// first point while a line is drawn, and the drawing's units once they
// changed.
TEST_F(DrawEntrySessionTest, TheMonitorFollowsThePointerBesideTheNumericEntryPanel) {
  NewDrawing();
  ChooseFromMenu(640);  // View > Show Strip A: the monitor
  ChooseFromMenu(kNumericEntryPanel);
  TMonitorView* monitor = CurrentMonitorView();
  ASSERT_NE(monitor, nullptr);
  ASSERT_TRUE(monitor->IsShownOnScreen());
  ASSERT_TRUE(TheInDialView() && TheInDialView()->IsShownOnScreen());
  // The two texts the drawing's units give a point, measured from the
  // reference when one is given.
  auto texts = [&](const RealPair& point, const RealPair* reference) {
    tb::Str255 first, second;
    Layout().FormatCoordinateTexts2D(reference, reference, point, first, second);
    return std::pair{first.Str(), second.Str()};
  };
  auto moveTo = [&](const tb::Point& p) {
    host_->AdvanceTicks(10);
    host_->MouseMove(p.h, p.v);
    Settle();
  };
  Key(host::kVK_L, kCtrl);
  const tb::Point start = At(-60, -120), points[] = {At(40, 80), At(-100, 160)};
  for (const tb::Point& p : points) {
    moveTo(p);
    const auto [x, y] = texts(World(p), nullptr);
    EXPECT_EQ(MonitorText("Var1"), x) << "X follows the pointer";
    EXPECT_EQ(MonitorText("Var2"), y) << "Y follows the pointer";
    EXPECT_EQ(MonitorText("Var3"), "") << "no point clicked yet";
  }
  Click(start);
  const RealPair from = World(start);
  for (const tb::Point& p : points) {
    moveTo(p);
    EXPECT_EQ(MonitorText("Var1"), texts(World(p), nullptr).first);
    const auto [dx, dy] = texts(World(p), &from);
    EXPECT_EQ(MonitorText("Var3"), dx) << "the distance from the first point";
    EXPECT_EQ(MonitorText("Var4"), dy);
    EXPECT_NE(MonitorText("Var3"), "");
  }
  Key(host::kVK_Escape);
  // Other units: the next position is shown in them.
  const std::string before = MonitorText("Var1");
  Layout().unitSystem = Layout().unitSystem == 2 ? 0 : 2;
  moveTo(points[0]);
  EXPECT_EQ(MonitorText("Var1"), texts(World(points[0]), nullptr).first);
  EXPECT_NE(MonitorText("Var1"), before);
}

// The numeric entry panel: Relative and Polar chosen, 100 and 30 typed over
// the fields' texts (Ctrl+A selects a field's text) and Return draw the
// line 100 long at 30 degrees; below a metre as well. A command key pressed
// while a field has the keys goes to the drawing, and the panel stays where
// it is between idle and drawing.
TEST_F(DrawEntrySessionTest, ThePanelTypesPolarPointsAndPassesCommandKeysOn) {
  NewDrawing();
  ChooseFromMenu(kNumericEntryPanel);
  TInDialView* panel = TheInDialView();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->IsShownOnScreen());
  const tb::Point idleAt = CentreOf(*panel);
  const tb::Point a = At(-100, -150);
  Key(host::kVK_L, kCtrl);
  Click(a);
  EXPECT_EQ(CentreOf(*panel).h, idleAt.h) << "the panel stays where it was";
  EXPECT_EQ(CentreOf(*panel).v, idleAt.v);
  Click(CentreOf(PanelItem("Rela")));
  Click(CentreOf(PanelItem("CaPo")));
  ASSERT_EQ(panel->form, TInDialView::kPolar);
  ASSERT_EQ(panel->referenceMode, TInDialView::kRelative);
  for (const char* distance : {"100", "0.5"}) {
    SCOPED_TRACE(distance);
    if (Tools().CurrentTool()->clickedCount == 0) {
      // The line tool again, chosen by its key while the panel's field
      // has the keys.
      Key(host::kVK_L, kCtrl);
      ASSERT_EQ(Tools().CurrentTool()->kind, 4);
      Click(a);
    }
    TypeIntoPanel("EdT1", distance);
    EXPECT_EQ(PanelText("EdT1"), distance) << "Ctrl+A selected the field's text";
    TypeIntoPanel("EdT2", "30");
    EXPECT_EQ(PanelText("EdT2"), "30");
    const std::int32_t before = ElementCount();
    Key(host::kVK_Return);
    ASSERT_EQ(ElementCount(), before + 1);
    const RealPair d = LastLineDelta();
    const double length = Length(distance);
    EXPECT_NEAR(d.second, length * std::cos(30 * kDegree), 1e-9);
    EXPECT_NEAR(d.first, length * std::sin(30 * kDegree), 1e-9);
  }
  // A field has the keys: Ctrl+R chooses the rectangle tool and leaves the
  // field's text as it was.
  Click(CentreOf(PanelItem("EdT1")));
  const std::string kept = PanelText("EdT1");
  Key(host::kVK_R, kCtrl);
  ASSERT_NE(Tools().CurrentTool(), nullptr);
  EXPECT_EQ(Tools().CurrentTool()->kind, 9);
  EXPECT_EQ(PanelText("EdT1"), kept);
  Click(a);
  EXPECT_EQ(Tools().CurrentTool()->clickedCount, 1) << "the click reached the rectangle tool";
}

// The start of a rotation typed into the panel opens the Rotate dialog;
// once the angle is confirmed the drawing's commands still answer: after a
// click in the drawing, Edit > Undo takes the rotation back, as Ctrl+Z does.
TEST_F(DrawEntrySessionTest, TheDrawingsCommandsAnswerAfterTheDialogOfAPanelPoint) {
  constexpr fw::CommandNumber kRotateCommand = 2700;
  constexpr fw::CommandNumber kSelectAllCommand = 110;
  NewDrawing();
  Draw(host::kVK_R, At(-100, -150), At(-50, -80));
  Draw(host::kVK_R, At(-100, 50), At(-20, 120));
  Key(host::kVK_1, kCtrl);
  Key(host::kVK_A, kCtrl);
  Key(host::kVK_G, kCtrl);
  ASSERT_EQ(ElementCount(), 1) << "the two rectangles grouped";
  ChooseFromMenu(kNumericEntryPanel);
  int asked = 0;
  const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
    ++asked;
    // 90 typed over the angle the dialog shows selected, then OK.
    w.Open();
    Settle();
    host_->TypeText("90");
    Settle();
    return fw::kOkItem;
  });
  tb::ScopeExit restore([&] { SetModalDialogLoop(previous); });
  // The group's height on the screen's vertical axis.
  auto height = [&] {
    const ElementRecord* e = ElementHeader(Last());
    return e ? double(e->maxV) - double(e->minV) : 0.0;
  };
  const double heightBefore = height();
  // Modify > Rotate (the menu is taller than the test's screen: its item's
  // command is sent as the menu's choice).
  ASSERT_TRUE(Enabled(kRotateCommand));
  Front()->RunMenuCommand(kRotateCommand);
  Settle();
  Click(At(0, 0));  // the centre
  TypeIntoPanel("EdT1", "5");
  TypeIntoPanel("EdT2", "4");
  Key(host::kVK_Return);
  ASSERT_EQ(asked, 1) << "the Rotate dialog asked for the angle";
  ASSERT_GT(std::abs(height() - heightBefore), 1e-6) << "the group was turned";
  Click(At(150, 200));
  EXPECT_TRUE(Enabled(kSelectAllCommand)) << "the drawing answers its commands";
  ASSERT_TRUE(Enabled(fw::cUndo));
  EXPECT_EQ(UndoText(), "Undo Rotate\tCtrl+Z");
  Key(host::kVK_Z, kCtrl);
  EXPECT_NEAR(height(), heightBefore, 1e-6);
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
}  // namespace draw_entry_session_test

namespace draw_entry_session_test {
namespace {

// The side count dialog of Draw > Regular Polygon refuses 2 with its alert;
// after the alert the dialog has the keys again: 5 typed over the field's
// text and Return take 5.
TEST_F(DrawEntrySessionTest, AfterTheSideCountAlertTheDialogTakesTheKeysAgain) {
  NewDrawing();
  const AlertPresenter capture = SetAlertPresenter(nullptr);  // the alert's own window
  PressMenuItem(1890);
  host_->Key(host::kVK_A, kCtrl);
  host_->TypeText("2");
  host_->Key(host::kVK_Return);
  host_->Key(host::kVK_Return);  // the alert's OK
  host_->Key(host::kVK_A, kCtrl);
  host_->TypeText("5");
  host_->Key(host::kVK_Return);
  Settle();
  SetAlertPresenter(capture);
  EXPECT_EQ(RegularPolygonSideCount(), 5);
  ASSERT_NE(Tools().CurrentTool(), nullptr);
  EXPECT_EQ(Tools().CurrentTool()->kind, 17);
}

// Draw > Regular Polygon opens the side-count window beside the drawing as
// well as its dialog. A click into the window's field chooses the polygon
// tool again without the dialog, while another tool is current; the count
// typed there counts once Return is pressed, or at the first click in the
// drawing.
TEST_F(DrawEntrySessionTest, TheSideCountWindowSetsTheCountWithoutTheDialog) {
  NewDrawing();
  PressMenuItem(1890);
  host_->Key(host::kVK_A, kCtrl);
  host_->TypeText("6");
  host_->Key(host::kVK_Return);
  Settle();
  EXPECT_EQ(RegularPolygonSideCount(), 6);
  TPoStepView* view = SideCountView();
  ASSERT_NE(view, nullptr) << "the side-count window is open";
  ASSERT_NE(view->numberField, nullptr);
  EXPECT_EQ(view->numberField->GetValue(), 6);
  const auto sidesOfLast = [&] {
    const tb::Handle h = Last();
    return h ? reinterpret_cast<const RegularPolygonElement*>(tb::Deref(h))->sides : 0;
  };
  struct Case {
    const char* typed;
    bool pressReturn;
    std::int16_t sides;
  };
  for (const Case& c : {Case{"4", true, 4}, Case{"8", false, 8}}) {
    SCOPED_TRACE(c.typed);
    ChooseFromMenu(1850);  // Draw > Line
    ASSERT_EQ(Tools().CurrentTool()->kind, 4);
    Click(CentreOf(*view->numberField));
    EXPECT_EQ(Tools().CurrentTool()->kind, 17) << "the polygon tool, chosen by the window";
    Key(host::kVK_A, kCtrl);
    host_->TypeText(c.typed);
    Settle();
    if (c.pressReturn) {
      Key(host::kVK_Return);
      EXPECT_EQ(RegularPolygonSideCount(), c.sides);
    }
    const std::int32_t before = ElementCount();
    Click(At(0, -150));
    Click(At(0, -100));
    ASSERT_EQ(ElementCount(), before + 1);
    EXPECT_EQ(sidesOfLast(), c.sides);
    EXPECT_EQ(RegularPolygonSideCount(), c.sides);
  }
}

}  // namespace
}  // namespace draw_entry_session_test

namespace draw_entry_session_test {
namespace {

constexpr fw::CommandNumber kCentreView = 2600;
constexpr fw::CommandNumber kZoomRectangle = 2601;
constexpr fw::CommandNumber kCopy = 2301;
constexpr fw::CommandNumber kRotate = 2700;
constexpr fw::CommandNumber kMirror = 2710;
constexpr fw::CommandNumber kArcByCentre = 1871;
constexpr fw::CommandNumber kOneLineText = 1271;
constexpr fw::CommandNumber kSetOrigin = 3500;
constexpr fw::CommandNumber kLineTool = 1850;
constexpr fw::CommandNumber kSnapToGrid = 5390;

// The work a tool does on the screen, as a user sees it: what its band
// shows, what it leaves behind, which zoom and which Undo it leaves.
class ToolScreenSessionTest : public DrawEntrySessionTest {
 protected:
  // The pixels of the part of the view that shows.
  std::vector<std::uint32_t> Grab() {
    tb::PresentScreen();
    const tb::Rect r = ViewRect();
    std::vector<std::uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(host_->Screen().At(x, y) & 0xFFFFFF);
    return out;
  }
  // How many pixels of the view differ from what View > Redraw draws: what
  // a tool left on the screen.
  int LeftOnScreen() {
    const std::vector<std::uint32_t> shown = Grab();
    Key(host::kVK_F5);
    const std::vector<std::uint32_t> redrawn = Grab();
    int n = 0;
    for (std::size_t i = 0; i < shown.size() && i < redrawn.size(); ++i)
      n += shown[i] != redrawn[i];
    return n;
  }
  // The screen point of a world point of the front drawing's view.
  tb::Point Screen(const RealPair& w) {
    const tb::Point local = Layout().LayOutWorldToScreenPoint(w);
    return ScreenOf(View(), fw::VPoint{local.v, local.h});
  }
  void MoveTo(const tb::Point& p) {
    host_->MouseMove(p.h, p.v);
    Settle();
  }
  void Choose(fw::CommandNumber command) {
    ASSERT_TRUE(gApplicationObject->DispatchMenuCommand(command)) << command;
    Settle();
  }
  // A new drawing whose points go where they are clicked, so that what is
  // drawn lies on the pixels clicked.
  void NewUnsnappedDrawing() {
    NewDrawing();
    if (Layout().snapToGrid) Choose(kSnapToGrid);
    ASSERT_EQ(Layout().snapToGrid, 0);
  }
  int ZoomPercent() { return int(std::lround(100 * Layout().drawingScale / Layout().viewScale)); }
};

// A tool that ends without changing the drawing leaves the last edit to
// Edit > Undo: a rotation whose dialog is cancelled, a zoom, a centring.
TEST_F(ToolScreenSessionTest, AToolThatChangesNothingLeavesTheLastEditUndoable) {
  struct Case {
    const char* name;
    fw::CommandNumber command;
    int clicks;
  };
  const Case cases[] = {{"rotate, dialog cancelled", kRotate, 1},
                        {"zoom rectangle", kZoomRectangle, 2},
                        {"centre view", kCentreView, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewDrawing();
    Draw(host::kVK_R, At(-40, -60), At(40, 60));
    ASSERT_EQ(UndoText(), "Undo Rectangle\tCtrl+Z");
    int asked = 0;
    const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
      ++asked;
      return fw::kCancelItem;
    });
    Choose(c.command);
    if (c.clicks >= 1) Click(At(-40, -60));
    if (c.clicks == 1 && c.command == kRotate) Key(host::kVK_Return);
    if (c.clicks == 2) Click(At(80, 120));
    SetModalDialogLoop(previous);
    EXPECT_EQ(asked, c.command == kRotate ? 1 : 0);
    EXPECT_EQ(UndoText(), "Undo Rectangle\tCtrl+Z");
    Key(host::kVK_Z, kCtrl);
    EXPECT_EQ(ElementCount(), 0) << "Undo took the rectangle away";
  }
}

// While a field of the numeric entry panel has the keys, the drawing's
// menus stay live: a tool chosen from the Draw menu is taken, and Edit >
// Undo undoes the drawing's last edit.
TEST_F(ToolScreenSessionTest, TheDrawingsMenusStayLiveWhileThePanelHasTheKeys) {
  NewDrawing();
  Draw(host::kVK_R, At(-40, -60), At(40, 60));
  ChooseFromMenu(kNumericEntryPanel);
  Click(CentreOf(PanelItem("EdT1")));
  const std::string typed = PanelText("EdT1");
  EXPECT_TRUE(Enabled(kLineTool));
  EXPECT_TRUE(Enabled(kRotate));
  EXPECT_EQ(UndoText(), "Undo Rectangle\tCtrl+Z");
  ChooseFromMenu(kLineTool);
  ASSERT_NE(Tools().CurrentTool(), nullptr);
  EXPECT_EQ(Tools().CurrentTool()->kind, 4) << "the line tool was taken";
  Click(CentreOf(PanelItem("EdT1")));
  ChooseFromMenu(fw::cUndo);
  EXPECT_EQ(ElementCount(), 0) << "Undo undid the rectangle";
  EXPECT_EQ(PanelText("EdT1"), typed);
}

// Copy with a typed destination makes the copy and goes on; what its band
// showed is gone once the tool is left.
TEST_F(ToolScreenSessionTest, ACopyToATypedPointLeavesNoBandBehind) {
  NewDrawing();
  Draw(host::kVK_R, At(-40, -60), At(40, 60));
  ChooseFromMenu(kNumericEntryPanel);
  Choose(kCopy);
  Click(At(-40, -60));
  Click(CentreOf(PanelItem("Rela")));
  ASSERT_EQ(TheInDialView()->referenceMode, TInDialView::kRelative);
  TypeIntoPanel("EdT1", "5'");
  TypeIntoPanel("EdT2", "-3'");
  Key(host::kVK_Return);
  ASSERT_EQ(ElementCount(), 2);
  MoveTo(At(150, 200));
  Key(host::kVK_Escape);
  EXPECT_EQ(LeftOnScreen(), 0);
}

// Escape ends the editing of a text and keeps what was typed, in the text
// block and in the one-line text.
TEST_F(ToolScreenSessionTest, EscapeKeepsTheTextTyped) {
  for (const bool block : {true, false}) {
    SCOPED_TRACE(block ? "text" : "one-line text");
    NewDrawing();
    if (block) {
      Key(host::kVK_T, kCtrl);
    } else {
      Choose(kOneLineText);
    }
    Click(At(-40, -100));
    Click(At(-40, 100));
    host_->TypeText("TEST ONE");
    Settle();
    Key(host::kVK_Escape);
    ASSERT_EQ(ElementCount(), 1) << "the text stays";
    Key(host::kVK_A, kCtrl);
    RealRect bounds;
    EXPECT_EQ(Front()->currentSpace->BoundsOfSelection(bounds), 1) << "Select All finds it";
  }
}

// The band of the arc by centre shows the arc the click makes: turned a
// quarter clockwise on the screen from its start, the quarter shows and
// the rest of the circle does not.
TEST_F(ToolScreenSessionTest, TheArcByCentreShowsTheArcItMakes) {
  NewDrawing();
  Choose(kArcByCentre);
  Click(At(0, 0));
  Click(At(0, 120));
  TTool& arc = *Tools().CurrentTool();
  ASSERT_EQ(arc.clickedCount, 2);
  const ToolPoint c = arc.Points()[0], s = arc.Points()[1];
  const tb::Point centre = Screen({c.v, c.h}), start = Screen({s.v, s.h});
  const double r = std::hypot(double(start.v - centre.v), double(start.h - centre.h));
  // Screen angles from the start (3 o'clock), clockwise.
  auto on = [&](double degrees, double radius) {
    const double t = degrees * kDegree;
    return tb::Point{static_cast<std::int16_t>(std::lround(centre.v + radius * std::sin(t))),
                     static_cast<std::int16_t>(std::lround(centre.h + radius * std::cos(t)))};
  };
  for (const double d : {5.0, 15.0, 30.0, 50.0, 70.0, 90.0}) MoveTo(on(d, r + 30));
  EXPECT_TRUE(Inked(on(45, r))) << "the quarter that will be made shows";
  EXPECT_FALSE(Inked(on(200, r))) << "the rest of the circle does not";
  Click(on(90, r + 30));
  ASSERT_EQ(ElementCount(), 1);
  EXPECT_TRUE(Inked(on(45, r)));
  EXPECT_FALSE(Inked(on(200, r)));
}

// Mirror and a polyline's tool chosen again leave nothing on the screen
// that a redraw would not draw.
TEST_F(ToolScreenSessionTest, BandsLeaveNothingBehind) {
  NewUnsnappedDrawing();
  Draw(host::kVK_R, At(-40, -60), At(40, 60));
  // Mirror across a diagonal: the vertical line it shows before its first
  // click goes with that click.
  Choose(kMirror);
  MoveTo(At(-10, 90));
  MoveTo(At(0, 100));
  Click(At(0, 100));
  MoveTo(At(-50, 150));
  MoveTo(At(-100, 200));
  Click(At(-100, 200));
  EXPECT_EQ(LeftOnScreen(), 0) << "after the mirror";
  // A polyline with three points, its tool chosen again by its key: the
  // band stays and follows the mouse.
  Key(host::kVK_Y, kCtrl);
  Click(At(-200, -300));
  Click(At(-200, -100));
  Click(At(0, -100));
  MoveTo(At(50, -150));
  MoveTo(At(100, -200));
  Key(host::kVK_Y, kCtrl);
  EXPECT_TRUE(Inked(At(-200, -200))) << "the clicked segments stay";
  MoveTo(At(50, -250));
  MoveTo(At(100, -300));
  EXPECT_TRUE(Inked(At(-200, -200)));
  EXPECT_FALSE(Inked(At(50, -150))) << "the old moving piece went";
  EXPECT_TRUE(Inked(At(50, -200))) << "the new one follows the mouse";
  ASSERT_EQ(Tools().CurrentTool()->clickedCount, 3);
}

// Two clicks of Centre View go back and forth between the two latest zooms.
TEST_F(ToolScreenSessionTest, CentreViewTwiceGoesBackAndForth) {
  NewDrawing();
  MoveTo(At(0, 0));
  Key(host::kVK_F7);
  ASSERT_EQ(ZoomPercent(), 200);
  for (const int expected : {100, 200, 100}) {
    Choose(kCentreView);
    Click(At(0, 0));
    EXPECT_EQ(ZoomPercent(), expected);
  }
}

// Set Origin makes the clicked point the origin and leaves the drawing
// where it is on the screen.
TEST_F(ToolScreenSessionTest, SetOriginKeepsTheDrawingStill) {
  NewUnsnappedDrawing();
  Draw(host::kVK_R, At(-40, -60), At(40, 60));
  const tb::Point edge = VerticalLineLeftOf(At(0, 0));
  const RealPair clicked = World(At(100, 150));
  Choose(kSetOrigin);
  Click(At(100, 150));
  const RealPair origin = Layout().LayOutOriginOnPlane();
  EXPECT_NEAR(origin.first, clicked.first, 1e-9);
  EXPECT_NEAR(origin.second, clicked.second, 1e-9);
  const tb::Point after = VerticalLineLeftOf(At(0, 0));
  EXPECT_EQ(after.h, edge.h) << "the rectangle did not move on the screen";
  EXPECT_EQ(LeftOnScreen(), 0);
}

}  // namespace
}  // namespace draw_entry_session_test
