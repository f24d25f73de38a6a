// The arrow tool driven through the tool handler with view points: each
// gesture's select mode, the selection it leaves and the geometry it
// changes; moving several elements at once; corner scaling per axis and
// uniformly; undo of the edits.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>

#include "core/layout_links.h"
#include "core/layout_snapping.h"
#include "document/document_parts.h"
#include "document/floating_windows.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/select_tool.h"

namespace tools2d_test {
namespace {

// The edits the selection tool reported to the properties window.
int gReports = 0;

// A base kind whose corners scale uniformly.
class UniformScaleTool : public TTool {
 public:
  void InitDefaults() override {
    TTool::InitDefaults();
    handleStyle = 2;
  }
};

// A base kind that shows only its bounds corners, even when flat.
class CornerHandlesTool : public TTool {
 public:
  bool ShowsVertexHandles(tb::Handle) const override { return false; }
};

class SelectionToolTest : public Tools2DTest {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    store_ = doc_->currentSpace;
    ASSERT_NE(store_, nullptr);
    ASSERT_TRUE(handler_->SelectToolById(2000, 0));
    tool_ = dynamic_cast<TSelectTool*>(handler_->CurrentTool());
    ASSERT_NE(tool_, nullptr);
  }
  void TearDown() override {
    ShiftKeyFlag = 0;
    gLastEventShiftDown = false;
    Tools2DTest::TearDown();
  }

  ToolPoint At(int v, int h) const {
    const RealPair w = handler_->layout->LayOutScreenToWorldPoint(
        tb::Point{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)});
    return {w.first, w.second};
  }
  // Elements stored in the space, unselected.
  tb::Handle AddRect(TTool& tool, ToolPoint a, ToolPoint b) {
    const ToolPoint p[2] = {a, b};
    tb::Handle h = tool.AddElementFromPoints(p, 2, false, tb::Str31("r"));
    EXPECT_TRUE(h);
    return h;
  }
  tb::Handle AddPoly(std::initializer_list<ToolPoint> points, TTool* tool = nullptr) {
    std::vector<ToolPoint> p(points);
    TTool& t = tool ? *tool : static_cast<TTool&>(Polyline());
    tb::Handle h = t.AddElementFromPoints(p.data(), static_cast<std::int16_t>(p.size()), false,
                                          tb::Str31("p"));
    EXPECT_TRUE(h);
    return h;
  }
  void Select(tb::Handle h) { ToolOfElement(h)->SetSelected(h, 1); }
  static ToolPoint Vertex(tb::Handle h, int i) {
    Point2DRecord v;
    std::memcpy(&v, ElementVertex(h, i), sizeof v);
    return {v.first, v.second};
  }
  static bool Selected(tb::Handle h) { return ElementHeader(h)->selected != 0; }
  static RealRect Bounds(tb::Handle h) {
    const ElementRecord* e = ElementHeader(h);
    return {e->minV, e->minH, e->maxV, e->maxH};
  }

  // Press, drag and release at view points, with Shift held throughout when
  // asked; the posted command is performed.
  void Gesture(tb::Point press, tb::Point release, bool shift = false) {
    ShiftKeyFlag = shift ? 1 : 0;
    gLastEventShiftDown = shift;
    handler_->MouseMoved(press);
    handler_->TrackPoint(press);
    const tb::Point mid{static_cast<std::int16_t>((press.v + release.v) / 2),
                        static_cast<std::int16_t>((press.h + release.h) / 2)};
    tb::Point m = mid;
    handler_->MouseMoved(m);
    m = release;
    handler_->MouseMoved(m);
    handler_->TrackPoint(release);
    app_.PerformQueuedCommands();
    ShiftKeyFlag = 0;
    gLastEventShiftDown = false;
  }

  TLayerHandler* store_ = nullptr;
  TSelectTool* tool_ = nullptr;
};

TEST_F(SelectionToolTest, EveryGestureGivesItsModeSelectionAndGeometry) {
  // R: a rectangle with the pixel corners (50, 50) and (100, 150), handles
  // at its bounds corners; L: a line from (150, 60) to (200, 150), handles
  // at its vertices.
  struct Case {
    const char* name;
    std::bitset<2> before;  // bit 0 R, bit 1 L selected
    bool shift;
    tb::Point press, release;
    std::int16_t mode;
    std::bitset<2> after;
    int rect[4];     // R's pixel corners afterwards
    int lineEnd[2];  // L's second vertex afterwards
    // The edit was reported to the properties window's coordinate page.
    bool reported = false;
  };
  const Case cases[] = {
      {"click on R", 0b10, false, {50, 100}, {50, 100}, 2, 0b01, {50, 50, 100, 150}, {200, 150}},
      {"shift-click adds L",
       0b01,
       true,
       {175, 105},
       {175, 105},
       3,
       0b11,
       {50, 50, 100, 150},
       {200, 150}},
      {"shift-click takes R out",
       0b11,
       true,
       {50, 100},
       {50, 100},
       3,
       0b10,
       {50, 50, 100, 150},
       {200, 150}},
      {"click in empty space",
       0b11,
       false,
       {250, 300},
       {250, 300},
       1,
       0b00,
       {50, 50, 100, 150},
       {200, 150}},
      {"drag a rectangle round R",
       0b10,
       false,
       {40, 40},
       {110, 160},
       4,
       0b01,
       {50, 50, 100, 150},
       {200, 150}},
      {"shift-drag toggles R off and L on",
       0b01,
       true,
       {40, 40},
       {210, 210},
       5,
       0b10,
       {50, 50, 100, 150},
       {200, 150}},
      {"shift-drag from R's side selects by rectangle",
       0b00,
       true,
       {75, 50},
       {210, 210},
       5,
       0b10,
       {50, 50, 100, 150},
       {200, 150}},
      {"vertex drag moves one vertex",
       0b10,
       false,
       {200, 150},
       {210, 170},
       6,
       0b10,
       {50, 50, 100, 150},
       {210, 170},
       true},
      {"corner drag scales per axis",
       0b01,
       false,
       {100, 150},
       {120, 200},
       7,
       0b01,
       {50, 50, 120, 200},
       {200, 150},
       true},
      {"body drag selects and moves",
       0b00,
       false,
       {50, 100},
       {70, 130},
       8,
       0b01,
       {70, 80, 120, 180},
       {200, 150}},
      {"a 1-pixel drag is a click",
       0b10,
       false,
       {50, 100},
       {51, 101},
       2,
       0b01,
       {50, 50, 100, 150},
       {200, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainDocument& d = NewDocument();
    doc_ = &d;
    handler_ = d.toolHandler;
    store_ = d.currentSpace;
    ASSERT_TRUE(handler_->SelectToolById(2000, 0));
    tool_ = dynamic_cast<TSelectTool*>(handler_->CurrentTool());
    const tb::Handle r = AddRect(Rect1(), At(50, 50), At(100, 150));
    const tb::Handle l = AddPoly({At(150, 60), At(200, 150)}, &Line());
    if (c.before[0]) Select(r);
    if (c.before[1]) Select(l);
    gReports = 0;
    DocumentRefreshMarks().propertiesWindow = false;
    const CoordinatesEditedProc previous = SetCoordinatesEditedProc([] { ++gReports; });
    Gesture(c.press, c.release, c.shift);
    SetCoordinatesEditedProc(previous);
    EXPECT_EQ(tool_->selectMode, c.mode);
    EXPECT_EQ(gReports, c.reported ? 1 : 0);
    if (c.reported) {
      EXPECT_TRUE(DocumentRefreshMarks().propertiesWindow);
    }
    EXPECT_EQ(Selected(r), c.after[0]);
    EXPECT_EQ(Selected(l), c.after[1]);
    const ToolPoint a = At(c.rect[0], c.rect[1]), b = At(c.rect[2], c.rect[3]);
    const RealRect expected{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v),
                            std::max(a.h, b.h)};
    const RealRect got = Bounds(r);
    EXPECT_NEAR(got.minFirst, expected.minFirst, 1e-9);
    EXPECT_NEAR(got.minSecond, expected.minSecond, 1e-9);
    EXPECT_NEAR(got.maxFirst, expected.maxFirst, 1e-9);
    EXPECT_NEAR(got.maxSecond, expected.maxSecond, 1e-9);
    const ToolPoint end = At(c.lineEnd[0], c.lineEnd[1]);
    EXPECT_NEAR(Vertex(l, 2).v, end.v, 1e-9);
    EXPECT_NEAR(Vertex(l, 2).h, end.h, 1e-9);
    // The line's first vertex never moves.
    EXPECT_EQ(Vertex(l, 1), At(150, 60));
    EXPECT_EQ(tool_->clickedCount, 0);
  }
}

TEST_F(SelectionToolTest, DraggingOneOfTwoSelectedMovesBothAndUndoPutsThemBack) {
  const tb::Handle r = AddRect(Rect1(), At(50, 50), At(100, 150));
  const tb::Handle p = AddPoly({At(150, 50), At(150, 150), At(200, 150)});
  Select(r);
  Select(p);
  const RealRect r0 = Bounds(r), p0 = Bounds(p);
  Gesture({50, 100}, {80, 140});
  EXPECT_EQ(tool_->selectMode, 8);
  EXPECT_TRUE(tool_->multiple);
  // The drag's outline was both elements' common bounds.
  EXPECT_DOUBLE_EQ(tool_->outlineBounds.maxFirst, std::max(r0.maxFirst, p0.maxFirst));
  EXPECT_DOUBLE_EQ(tool_->outlineBounds.minFirst, std::min(r0.minFirst, p0.minFirst));
  const double dv = At(80, 0).v - At(50, 0).v, dh = At(0, 140).h - At(0, 100).h;
  for (auto [h, before] : {std::pair{r, r0}, std::pair{p, p0}}) {
    EXPECT_NEAR(Bounds(h).minFirst, before.minFirst + dv, 1e-9);
    EXPECT_NEAR(Bounds(h).maxSecond, before.maxSecond + dh, 1e-9);
    EXPECT_TRUE(Selected(h));
  }
  fw::TCommand* move = doc_->GetLastCommand();
  ASSERT_NE(move, nullptr);
  doc_->UndoLastCommand();
  // Undo puts the recorded elements back in their places.
  EXPECT_EQ(Bounds(store_->list2D->ElementAt(0)), r0);
  EXPECT_EQ(Bounds(store_->list2D->ElementAt(1)), p0);
  // A change of the selection alone is no edit: the move stays the last
  // command, to be redone.
  Gesture({250, 300}, {250, 300});
  EXPECT_EQ(tool_->selectMode, 1);
  EXPECT_EQ(doc_->GetLastCommand(), move);
}

TEST_F(SelectionToolTest, CornerDragsScalePerAxisOrUniformlyByTheHandleStyle) {
  auto* uniform = new UniformScaleTool();
  handler_->AddTool(uniform, 9998);
  uniform->InitDefaults();
  // The same corner drag on a rectangle (handle style 1) and on the
  // uniform kind: factors 1.4 down and 1.5 across.
  const tb::Handle r = AddRect(Rect1(), At(50, 50), At(100, 150));
  const tb::Handle u = AddPoly({At(150, 200), At(200, 200), At(200, 300)}, uniform);
  ASSERT_EQ(ToolOfElement(u), uniform);
  struct Case {
    tb::Handle element;
    tb::Point corner, release;
    double factorV, factorH;
  };
  const Case cases[] = {
      {r, {100, 150}, {120, 200}, 1.4, 1.5},
      {u, {200, 300}, {220, 350}, 1.5, 1.5},
  };
  for (const Case& c : cases) {
    store_->DeselectAll(true);
    Select(c.element);
    const RealRect before = Bounds(c.element);
    Gesture(c.corner, c.release);
    EXPECT_EQ(tool_->selectMode, 7);
    const RealRect after = Bounds(c.element);
    // The opposite corner (the top left one on the screen: world v runs
    // upwards) stays; the extent grows by the factors.
    EXPECT_NEAR(after.maxFirst, before.maxFirst, 1e-9);
    EXPECT_NEAR(after.minSecond, before.minSecond, 1e-9);
    EXPECT_NEAR(after.maxFirst - after.minFirst, c.factorV * (before.maxFirst - before.minFirst),
                1e-9);
    EXPECT_NEAR(after.maxSecond - after.minSecond,
                c.factorH * (before.maxSecond - before.minSecond), 1e-9);
    EXPECT_EQ(ToolOfElement(c.element)->kind, c.element == r ? 9 : uniform->kind);
  }
}

// While a corner is dragged the preview shows the bounds as the release
// will scale them: both axes by the larger factor for a kind that scales
// uniformly, each by its own for a rectangle.
TEST_F(SelectionToolTest, TheCornerDragPreviewShowsTheScaleTheReleaseMakes) {
  auto* uniform = new UniformScaleTool();
  handler_->AddTool(uniform, 9998);
  uniform->InitDefaults();
  const tb::Handle r = AddRect(Rect1(), At(50, 50), At(100, 150));
  const tb::Handle u = AddPoly({At(150, 200), At(200, 200), At(200, 300)}, uniform);
  struct Case {
    const char* what;
    tb::Handle element;
    tb::Point corner, pointer;
    int top, left, bottom, right;  // of the previewed frame, in pixels
  };
  const Case cases[] = {
      {"rectangle: per axis", r, {100, 150}, {120, 200}, 50, 50, 120, 200},
      {"uniform kind: the larger factor", u, {200, 300}, {220, 350}, 150, 200, 225, 350},
  };
  tb::GWorldPtr world = nullptr;
  const tb::Rect all{0, 0, 400, 640};
  ASSERT_EQ(tb::NewGWorld(&world, 32, &all, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world->portPixMap);
  auto marked = [&](int v, int h) {
    const tb::RGBColor c = tb::PixelValue2Color(
        pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world->portPixMap), h, v));
    return !(c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store_->DeselectAll(true);
    Select(c.element);
    tb::Point corner = c.corner;
    handler_->MouseMoved(corner);
    handler_->TrackPoint(corner);
    tb::SetGWorld(world, nullptr);
    tb::EraseRect(&all);
    std::uint8_t shown = 0, drawn = 0;
    tool_->DrawFeedbackSegment(c.corner, c.pointer, 1, shown, drawn, 2);
    tb::SetGWorld(savedPort, savedDevice);
    // Down the middle column: the frame's top and bottom sides, nothing
    // between them nor below.
    const int h = (c.left + c.right) / 2;
    std::vector<int> rows;
    for (int v = c.top - 10; v <= c.bottom + 20; ++v)
      if (marked(v, h)) rows.push_back(v);
    EXPECT_EQ(rows.size(), 2u);
    if (rows.size() == 2) {
      EXPECT_NEAR(rows[0], c.top, 1);
      EXPECT_NEAR(rows[1], c.bottom, 1);
    }
    handler_->TrackPoint(c.corner);  // released where pressed: nothing changes
    app_.PerformQueuedCommands();
  }
  tb::DisposeGWorld(world);
}

TEST_F(SelectionToolTest, ACornerClickWithoutMovementOrOnTheOppositeAxisChangesNothing) {
  const tb::Handle r = AddRect(Rect1(), At(50, 50), At(100, 150));
  Select(r);
  const RealRect before = Bounds(r);
  // A click on a corner posts nothing.
  Gesture({100, 150}, {100, 150});
  EXPECT_EQ(tool_->selectMode, 0);
  EXPECT_EQ(app_.QueuedCommandCount(), 0u);
  EXPECT_EQ(Bounds(r), before);
  // A corner of a flat element lies on the axis line through its opposite
  // corner: the scale would divide by zero, so the drag applies nothing.
  store_->DeselectAll(true);
  auto* corners = new CornerHandlesTool();
  handler_->AddTool(corners, 9997);
  corners->InitDefaults();
  const tb::Handle line = AddPoly({At(200, 50), At(200, 150)}, corners);
  Select(line);
  const RealRect lineBefore = Bounds(line);
  Gesture({200, 150}, {230, 190});
  EXPECT_EQ(tool_->selectMode, 7);
  EXPECT_EQ(Bounds(line), lineBefore);
  EXPECT_EQ(doc_->GetLastCommand(), nullptr) << "nothing was recorded";
}

// In vertex editing, entered by Draw > Select Points or by Edit > Edit
// Vertices, dragging a vertex handle moves that vertex only; a press on
// empty space then leaves vertex editing.
TEST_F(SelectionToolTest, DraggingAMarkedVertexMovesOnlyThatVertex) {
  constexpr std::int16_t kSelectPoints = 2001, kEditVertices = 175;
  int o = 0;  // each case draws its polyline lower down
  for (const std::int16_t entry : {kSelectPoints, kEditVertices}) {
    SCOPED_TRACE(entry == kSelectPoints ? "select points" : "edit vertices");
    const auto at = [&](int v, int h) { return tb::Point{std::int16_t(v + o), std::int16_t(h)}; };
    const tb::Handle p =
        AddPoly({At(100 + o, 200), At(100 + o, 250), At(150 + o, 250), At(150 + o, 300)});
    const std::int32_t slot = store_->list2D->ElementCount() - 1;
    const std::vector<ToolPoint> before = Vertices(p);
    if (entry == kSelectPoints) {
      ASSERT_TRUE(handler_->SelectToolById(kSelectPoints, 0));
      Gesture(at(90, 240), at(110, 260));
      ASSERT_EQ(handler_->CurrentTool(), tool_);
    } else {
      Select(p);
      doc_->RunMenuCommand(kEditVertices);
    }
    ASSERT_TRUE(handler_->VertexEditMode());
    Gesture(at(100, 250), at(80, 270));
    EXPECT_EQ(tool_->selectMode, 6);
    // The pressed vertex is at the release, the others where they were;
    // the polyline may run its vertices the other way round afterwards.
    std::vector<ToolPoint> want = before;
    for (ToolPoint& q : want)
      if (std::hypot(q.v - At(100 + o, 250).v, q.h - At(100 + o, 250).h) < 1e-9)
        q = At(80 + o, 270);
    std::vector<ToolPoint> after = Vertices(p);
    ASSERT_EQ(after.size(), want.size());
    const auto same = [](const std::vector<ToolPoint>& a, const std::vector<ToolPoint>& b) {
      for (std::size_t i = 0; i < a.size(); ++i)
        if (std::hypot(a[i].v - b[i].v, a[i].h - b[i].h) > 1e-9) return false;
      return true;
    };
    std::vector<ToolPoint> reversed(after.rbegin(), after.rend());
    EXPECT_TRUE(same(after, want) || same(reversed, want));
    // Edit > Undo puts the copy made before the drag back.
    doc_->RunMenuCommand(fw::cUndo);
    const tb::Handle restored = store_->list2D->ElementAt(slot);
    EXPECT_EQ(Vertices(restored), before);
    // A click on nothing leaves vertex editing and deselects.
    Select(restored);
    handler_->vertexMode = 1;
    Gesture({20, 20}, {20, 20});
    EXPECT_FALSE(handler_->VertexEditMode());
    EXPECT_FALSE(Selected(restored));
    o += 100;
  }
}

// With snapping to the grid on, a click on a line that runs between grid
// points still picks it: the press is tested where the mouse is, not at
// the grid point nearest to it.
TEST_F(SelectionToolTest, AClickBetweenGridPointsPicksTheLineUnderTheMouse) {
  TLayOut& layout = *handler_->layout;
  const SnapWorldPointProc previous =
      SetSnapWorldPointProc([](TLayOut& l, RealPair& p) { SnapWorldPoint(l, p); });
  layout.snapToGrid = 1;
  const double spacing = layout.LayOutScreenToWorldLength(20.0);
  const std::int16_t preset = layout.gridPreset;
  layout.gridSpacing[preset - 1][0] = spacing;
  layout.gridSpacing[preset - 1][1] = spacing;
  const tb::Handle line = AddPoly({At(50, 50), At(150, 131)});
  const tb::Point on{90, 82};  // on the line, between grid points
  const RealPair snapped = layout.LayOutScreenToWorldSnapped(on);
  const RealPair raw = layout.LayOutScreenToWorldPoint(on);
  // The grid would move the press well off the line.
  EXPECT_GT(std::hypot(snapped.first - raw.first, snapped.second - raw.second),
            layout.LayOutScreenToWorldLength(4.0));
  // The mouse arrives, is pressed and released where it is; the pointer
  // feedback may snap, the press does not.
  tb::Point shown = on;
  handler_->MouseMoved(shown);
  handler_->TrackPoint(on);
  handler_->TrackPoint(on);
  app_.PerformQueuedCommands();
  EXPECT_TRUE(Selected(line));
  layout.snapToGrid = 0;
  SetSnapWorldPointProc(previous);
}

}  // namespace
}  // namespace tools2d_test
