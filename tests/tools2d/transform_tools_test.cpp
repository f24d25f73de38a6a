// The transform tools driven through the tool handler on a drawing of 10
// elements on 3 layers: every tool's result, its undo by one Undo, the
// alerts for an empty selection and short memory, a cancelled run of
// copies, and the rubber bands and results as PNGs (tools_transform_*.png
// in the build folder).
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "context/drawing_context.h"
#include "context/output_state.h"
#include "core/alerts.h"
#include "core/attribute_table.h"
#include "core/progress.h"
#include "core/scratch_buffer.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "platform/events/events.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/window_manager.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/select_tool.h"
#include "tools/transform_tools.h"
#include "tools2d/free_oval_arc_tool.h"
#include "tools2d/three_point_arc.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/draw_state.h"
#include "ui/look_colors.h"

namespace tools2d_test {
namespace {

constexpr std::int16_t kMove = 2300, kCopy = 2301, kCopyN = 2302, kReplicate = 2303;
constexpr std::int16_t kRotate = 2700, kRotatedCopy = 2701, kRotatedCopies = 2702;
constexpr std::int16_t kScale = 2720, kMirror = 2710, kMirroredCopy = 2711;

struct Snapshot {
  std::int16_t kind;
  std::int16_t layer;
  bool selected;
  std::vector<ToolPoint> vertices;
};

ToolPoint VertexOf(tb::Handle h, int i) {
  Point2DRecord v;
  std::memcpy(&v, ElementVertex(h, i), sizeof v);
  return {v.first, v.second};
}

template <class Entry>
class Table : public TAttributeTableAccess {
 public:
  std::vector<Entry> entries;
  std::int16_t CountEntries() override { return static_cast<std::int16_t>(entries.size()); }
  void GetEntry(std::int16_t index, void* buffer) override {
    if (index < 1 || index > CountEntries()) index = 1;
    *static_cast<Entry*>(buffer) = entries[static_cast<std::size_t>(index - 1)];
  }
};

TLayerHandler* gEscapeStore = nullptr;
std::int32_t gEscapeAtCount = 0;
std::uint32_t gFakeTicks = 0;

class TransformToolsTest : public Tools2DTest {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    host_ = fw_test::StartHeadlessWindows(800, 600);
    SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t{1};
    });
    store_ = doc_->currentSpace;
    BuildDrawing();
  }
  void TearDown() override {
    SetAlertPresenter({});
    fw_test::StopHeadlessWindows();
    Tools2DTest::TearDown();
  }

  ToolPoint At(int v, int h) const {
    const RealPair w = handler_->layout->LayOutScreenToWorldPoint(
        tb::Point{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)});
    return {w.first, w.second};
  }

  // Ten elements on layers 1 to 3: lines and polylines, two of each layer
  // selected, and two unselected rectangles on layer 3.
  void BuildDrawing() {
    struct Item {
      std::int16_t layer;
      std::int16_t kind;
      std::vector<std::pair<int, int>> pixels;
      bool selected;
    };
    const Item items[] = {
        {1, 4, {{60, 60}, {60, 120}}, true},
        {1, 2, {{70, 60}, {100, 80}, {70, 110}}, true},
        {1, 4, {{200, 300}, {220, 340}}, false},
        {2, 2, {{80, 130}, {110, 130}, {110, 160}, {80, 160}, {80, 130}}, true},
        {2, 4, {{120, 60}, {140, 100}}, true},
        {2, 2, {{230, 300}, {250, 330}, {230, 360}}, false},
        {3, 4, {{120, 120}, {140, 170}}, true},
        {3, 2, {{60, 180}, {90, 200}, {60, 220}}, true},
        {3, 9, {{200, 40}, {240, 100}}, false},
        {3, 10, {{220, 180}, {240, 220}}, false},
    };
    for (std::int16_t i = 1; i <= 3; ++i) {
      std::int16_t layer = i;
      store_->list2D->CreateLayer(&layer, true);
    }
    for (const Item& item : items) {
      ASSERT_TRUE(store_->list2D->SetCurrentLayer(item.layer) ||
                  store_->list2D->CurrentLayer() == item.layer);
      std::vector<ToolPoint> p;
      for (auto [v, h] : item.pixels) p.push_back(At(v, h));
      TTool& tool = *handler_->ToolOfKind(item.kind);
      tb::Handle e = tool.AddElementFromPoints(p.data(), static_cast<std::int16_t>(p.size()),
                                               item.selected, tb::Str31("e"));
      ASSERT_TRUE(e);
    }
    ASSERT_EQ(store_->list2D->ElementCount(), 10);
  }

  std::vector<Snapshot> Take() const {
    std::vector<Snapshot> out;
    for (std::int32_t i = 0; i < store_->list2D->ElementCount(); ++i) {
      const tb::Handle h = store_->list2D->ElementAt(i);
      Snapshot s{
          ToolOfElement(h)->kind, ElementHeader(h)->layer, ElementHeader(h)->selected != 0, {}};
      for (int k = 1; k <= ElementHeader(h)->pointCount; ++k) s.vertices.push_back(VertexOf(h, k));
      out.push_back(s);
    }
    return out;
  }

  // Clicks at the pixels with the tool of the command; a tool that wants
  // more points is finished by a double click on the last one. Keys for
  // the dialog are queued first; the posted command is performed.
  void Run(std::int16_t command, std::vector<tb::Point> clicks, const char* typed = nullptr,
           bool confirm = true) {
    ASSERT_TRUE(handler_->SelectToolById(command, 0));
    TTool& tool = *handler_->CurrentTool();
    if (typed) host_->TypeText(typed);
    if (confirm) host_->Key(host::kVK_Return);
    for (tb::Point p : clicks) {
      handler_->MouseMoved(p);
      handler_->TrackPoint(p);
    }
    if (tool.clickedCount > 0) handler_->DoubleClick(clicks.back());
    app_.PerformQueuedCommands();
  }

  int AlertCount(std::int16_t n) const {
    tb::Str255 text;
    tb::GetIndString(text, kMessageListId, n);
    int count = 0;
    for (const std::string& m : alerts_) count += m == text.Str();
    return count;
  }

  // Expects every selected element of `before` mapped by `f` in place and
  // every other one unchanged.
  // A mirrored polyline keeps its orientation by running its vertices
  // backwards: `vertices` then match `want` in reverse.
  static bool SameRun(const std::vector<ToolPoint>& vertices, const std::vector<ToolPoint>& want,
                      bool reversedAllowed) {
    if (vertices.size() != want.size()) return false;
    auto near = [](ToolPoint a, ToolPoint b) {
      return std::abs(a.v - b.v) < 1e-9 && std::abs(a.h - b.h) < 1e-9;
    };
    bool forward = true, backward = reversedAllowed;
    for (std::size_t k = 0; k < want.size(); ++k) {
      forward = forward && near(vertices[k], want[k]);
      backward = backward && near(vertices[k], want[want.size() - 1 - k]);
    }
    return forward || backward;
  }
  template <class Map>
  void ExpectMapped(const std::vector<Snapshot>& before, Map f, bool reversedAllowed = false) {
    const std::vector<Snapshot> after = Take();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      std::vector<ToolPoint> want = before[i].vertices;
      if (before[i].selected) {
        for (ToolPoint& p : want) p = f(p);
      }
      EXPECT_TRUE(SameRun(after[i].vertices, want, reversedAllowed && before[i].kind == 2))
          << "element " << i;
    }
  }
  // Expects `copies` runs of copies of the selected elements appended in
  // order, copy run k mapped by f(k, point), on the layers of their
  // sources, and only the last run selected.
  template <class Map>
  void ExpectCopies(const std::vector<Snapshot>& before, int copies, Map f,
                    bool reversedAllowed = false) {
    const std::vector<Snapshot> after = Take();
    std::vector<const Snapshot*> sources;
    for (const Snapshot& s : before) {
      if (s.selected) sources.push_back(&s);
    }
    ASSERT_EQ(after.size(), before.size() + sources.size() * std::size_t(copies));
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].vertices.size(), before[i].vertices.size());
      for (std::size_t k = 0; k < before[i].vertices.size(); ++k) {
        EXPECT_EQ(after[i].vertices[k], before[i].vertices[k]);
      }
      EXPECT_FALSE(after[i].selected) << "originals end deselected";
    }
    std::size_t slot = before.size();
    for (int k = 1; k <= copies; ++k) {
      for (const Snapshot* s : sources) {
        const Snapshot& c = after[slot++];
        EXPECT_EQ(c.layer, s->layer);
        EXPECT_EQ(c.selected, k == copies);
        std::vector<ToolPoint> want = s->vertices;
        for (ToolPoint& p : want) p = f(k, p);
        EXPECT_TRUE(SameRun(c.vertices, want, reversedAllowed && s->kind == 2))
            << "copy run " << k << " slot " << slot - 1;
      }
    }
  }
  void ExpectSame(const std::vector<Snapshot>& before) {
    const std::vector<Snapshot> after = Take();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].kind, before[i].kind) << i;
      EXPECT_EQ(after[i].layer, before[i].layer) << i;
      EXPECT_EQ(after[i].vertices.size(), before[i].vertices.size()) << i;
      for (std::size_t k = 0; k < std::min(after[i].vertices.size(), before[i].vertices.size());
           ++k)
        EXPECT_EQ(after[i].vertices[k], before[i].vertices[k]) << i << " " << k;
    }
  }

  static ToolPoint Rotate(ToolPoint p, ToolPoint pivot, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    const double dv = p.v - pivot.v, dh = p.h - pivot.h;
    return {std::cos(a) * dv - std::sin(a) * dh + pivot.v,
            std::sin(a) * dv + std::cos(a) * dh + pivot.h};
  }

  host::HeadlessHost* host_ = nullptr;
  TLayerHandler* store_ = nullptr;
  std::vector<std::string> alerts_;
};

TEST_F(TransformToolsTest, MoveCopyAndMirrorToolsEachUndoneByOneUndo) {
  const ToolPoint p0 = At(100, 100), p1 = At(130, 150);
  const double dv = p1.v - p0.v, dh = p1.h - p0.h;
  const auto move = [&](ToolPoint p) { return ToolPoint{p.v + dv, p.h + dh}; };
  // The mirror axis through p0 and p1.
  const auto mirror = [&](ToolPoint p) {
    const double phi = std::atan2(dh, dv);
    const double pv = p.v - p0.v, ph = p.h - p0.h;
    return ToolPoint{std::cos(2 * phi) * pv + std::sin(2 * phi) * ph + p0.v,
                     std::sin(2 * phi) * pv - std::cos(2 * phi) * ph + p0.h};
  };
  const std::vector<Snapshot> start = Take();
  struct Case {
    const char* name;
    std::int16_t command;
    int copies;  // 0: in place
  };
  const Case cases[] = {
      {"move", kMove, 0},
      {"copy", kCopy, 1},
      {"mirror", kMirror, 0},
      {"mirrored copy", kMirroredCopy, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c.command, {{100, 100}, {130, 150}}, nullptr, false);
    const bool mirrors = c.command == kMirror || c.command == kMirroredCopy;
    if (c.copies == 0) {
      ExpectMapped(
          start, [&](ToolPoint p) { return mirrors ? mirror(p) : move(p); }, mirrors);
    } else {
      ExpectCopies(
          start, 1, [&](int, ToolPoint p) { return mirrors ? mirror(p) : move(p); }, mirrors);
    }
    EXPECT_TRUE(alerts_.empty());
    doc_->UndoLastCommand();
    ExpectSame(start);
    // Undo leaves the selection as it was, for the next case.
    for (std::int32_t i = 0; i < store_->list2D->ElementCount(); ++i) {
      const tb::Handle h = store_->list2D->ElementAt(i);
      ToolOfElement(h)->SetSelected(h, start[std::size_t(i)].selected ? 1 : 0);
    }
  }
  // Mirroring twice across the same axis restores the geometry.
  Run(kMirror, {{100, 100}, {130, 150}}, nullptr, false);
  Run(kMirror, {{100, 100}, {130, 150}}, nullptr, false);
  ExpectMapped(start, [](ToolPoint p) { return p; });
}

// A quarter arc by centre mirrored by the Mirror tool, or scaled by the
// Scale tool with a negative percentage (which makes it an elliptic arc
// when the two percentages differ in size), shows the mapped quarter
// between its mapped ends, not the other three quarters of the curve.
TEST_F(TransformToolsTest, MirroredAndNegativelyScaledArcsKeepTheirQuarter) {
  for (std::int32_t i = 0; i < store_->list2D->ElementCount(); ++i) {
    const tb::Handle h = store_->list2D->ElementAt(i);
    ToolOfElement(h)->SetSelected(h, 0);
  }
  const ToolPoint c = At(100, 100);
  const double r = std::abs(At(100, 140).h - c.h);
  TTool& arcs = *handler_->ToolOfKind(19);
  const ToolPoint points[3] = {c, {c.v, c.h + r}, {c.v + r, c.h}};
  tb::Handle arc = arcs.AddElementFromPoints(points, 3, true, tb::Str31("arc"));
  ASSERT_TRUE(arc);
  if (CircularArcRecord(arc)->endAngle - CircularArcRecord(arc)->startAngle != 90.0f) {
    arcs.ReverseSense(arc);
    arcs.ComputeElementBounds(arc);
  }
  ASSERT_EQ(CircularArcRecord(arc)->endAngle - CircularArcRecord(arc)->startAngle, 90.0f);
  const ArcElementRecord drawnArc = *CircularArcRecord(arc);
  const std::int32_t slot = store_->list2D->ElementCount() - 1;
  const ToolPoint axis = At(130, 150);
  const auto mirror = [&](ToolPoint p) {
    const double phi = std::atan2(axis.h - c.h, axis.v - c.v);
    const double pv = p.v - c.v, ph = p.h - c.h;
    return ToolPoint{std::cos(2 * phi) * pv + std::sin(2 * phi) * ph + c.v,
                     std::sin(2 * phi) * pv - std::cos(2 * phi) * ph + c.h};
  };
  struct Case {
    const char* name;
    std::int16_t command;
    std::vector<tb::Point> clicks;
    const char* percentage;  // the horizontal one typed; the vertical stays 100
    double sh;               // the horizontal factor (scale cases)
    std::int16_t kind;       // of the result
  };
  const Case cases[] = {
      {"mirror", kMirror, {{100, 100}, {130, 150}}, nullptr, 0, 19},
      {"scale by -100 %", kScale, {{100, 100}}, "-100", -1, 19},
      {"scale by -200 %", kScale, {{100, 100}}, "-200", -2, 57},
      {"scale by 200 %", kScale, {{100, 100}}, "200", 2, 57},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const auto map = [&](ToolPoint p) {
      return k.command == kMirror ? mirror(p) : ToolPoint{p.v, c.h + k.sh * (p.h - c.h)};
    };
    Run(k.command, k.clicks, k.percentage, k.command != kMirror);
    const tb::Handle got = store_->list2D->ElementAt(slot);
    ASSERT_EQ(ToolOfElement(got)->kind, k.kind);
    double first[2], last[2];
    ToolOfElement(got)->GetEndPoints(got, first, last);
    const ToolPoint ends[2] = {{first[0], first[1]}, {last[0], last[1]}};
    const ToolPoint want[2] = {map(points[1]), map(points[2])};
    const auto near = [](ToolPoint a, ToolPoint b) {
      return std::hypot(a.v - b.v, a.h - b.h) < 1e-4;
    };
    EXPECT_TRUE((near(ends[0], want[0]) && near(ends[1], want[1])) ||
                (near(ends[0], want[1]) && near(ends[1], want[0])));
    double start = 0, end = 0;
    if (k.kind == 57) {
      TFreeOvalArcTool::StoredAngles(got, start, end);
    } else {
      start = CircularArcRecord(got)->startAngle;
      end = CircularArcRecord(got)->endAngle;
    }
    EXPECT_NEAR(end - start, 90, 1e-3);
    // The drawn points lie in the mapped quarter: on the far side of the
    // centre from neither mapped end.
    tb::Handle drawn = got;
    ToolOfElement(got)->DuplicateElement(&drawn);
    ToolOfElement(drawn)->ConvertToPolyline(&drawn);
    ASSERT_TRUE(drawn);
    TTool& polyline = *ToolOfElement(drawn);
    const ToolPoint u{want[0].v - c.v, want[0].h - c.h}, w{want[1].v - c.v, want[1].h - c.h};
    int outside = 0;
    for (std::int16_t i = 1; i <= polyline.VertexCount(drawn); ++i) {
      double q[2];
      polyline.GetVertex(drawn, i, q);
      const double dv = q[0] - c.v, dh = q[1] - c.h;
      if (dv * u.v + dh * u.h < -1e-4 || dv * w.v + dh * w.h < -1e-4) ++outside;
    }
    EXPECT_EQ(outside, 0) << "of " << polyline.VertexCount(drawn) << " drawn points";
    polyline.DisposeElement(&drawn);
    // Undo gives back the quarter as it was drawn.
    doc_->UndoLastCommand();
    const tb::Handle undone = store_->list2D->ElementAt(slot);
    ASSERT_EQ(ToolOfElement(undone)->kind, 19);
    EXPECT_EQ(int(CircularArcRecord(undone)->direction), int(drawnArc.direction));
    EXPECT_EQ(float(CircularArcRecord(undone)->startAngle), float(drawnArc.startAngle));
    EXPECT_EQ(float(CircularArcRecord(undone)->endAngle), float(drawnArc.endAngle));
    ToolOfElement(undone)->SetSelected(undone, 1);
  }
}

TEST_F(TransformToolsTest, CopiesNTimesAndReplicateSpreadTheCopies) {
  const std::vector<Snapshot> start = Take();
  const ToolPoint p0 = At(100, 100), p1 = At(120, 140);
  const double dv = p1.v - p0.v, dh = p1.h - p0.h;
  // Three copies at 1, 2 and 3 times the offset, typed into the dialog.
  Run(kCopyN, {{100, 100}, {120, 140}}, "3");
  ExpectCopies(start, 3, [&](int k, ToolPoint p) { return ToolPoint{p.v + k * dv, p.h + k * dh}; });
  doc_->UndoLastCommand();
  ExpectSame(start);
  EXPECT_EQ(Take().size(), 10u) << "one Undo takes every run back";
  // Replicate without interaction: 4 copies spread over the offset.
  for (std::int32_t i = 0; i < store_->list2D->ElementCount(); ++i) {
    const tb::Handle h = store_->list2D->ElementAt(i);
    ToolOfElement(h)->SetSelected(h, start[std::size_t(i)].selected ? 1 : 0);
  }
  auto* replicate = dynamic_cast<TReplicate*>(handler_->FindToolById(kReplicate));
  ASSERT_NE(replicate, nullptr);
  EXPECT_EQ(replicate->divide, 1);
  replicate->copyCount = 4;
  const ToolPoint span[2] = {At(100, 100), At(100, 200)};
  EXPECT_FALSE(PerformToolWithPoints(*replicate, 2, span));
  const double quarter = (span[1].h - span[0].h) / 4;
  ExpectCopies(start, 4, [&](int k, ToolPoint p) { return ToolPoint{p.v, p.h + k * quarter}; });
  store_->Undo();
  ExpectSame(start);
}

TEST_F(TransformToolsTest, RotateByTheStoredAngleOrTheMeasuredOneAndScaleByPercentages) {
  const std::vector<Snapshot> start = Take();
  auto reselect = [&] {
    for (std::int32_t i = 0; i < store_->list2D->ElementCount(); ++i) {
      const tb::Handle h = store_->list2D->ElementAt(i);
      ToolOfElement(h)->SetSelected(h, start[std::size_t(i)].selected ? 1 : 0);
    }
  };
  const ToolPoint pivot = At(100, 100);
  // One click: the stored angle, confirmed in the dialog.
  auto* rotate = dynamic_cast<TProcesRotate*>(handler_->FindToolById(kRotate));
  ASSERT_NE(rotate, nullptr);
  rotate->angle = 30;
  Run(kRotate, {{100, 100}});
  ExpectMapped(start, [&](ToolPoint p) { return Rotate(p, pivot, 30); });
  EXPECT_EQ(rotate->angle, 30);
  doc_->UndoLastCommand();
  ExpectSame(start);
  reselect();
  // Three clicks: the second direction a quarter turn from the first,
  // from v towards h, measures -270 degrees.
  const tb::Point c0{100, 100};
  // Pixel v runs against world v: a pixel step up is +v in the world.
  const tb::Point c1{50, 100}, c2{100, 150};
  const ToolPoint u{At(c1.v, c1.h).v - pivot.v, At(c1.v, c1.h).h - pivot.h};
  const ToolPoint w{At(c2.v, c2.h).v - pivot.v, At(c2.v, c2.h).h - pivot.h};
  ASSERT_GT(u.v, 0);
  ASSERT_GT(w.h, 0);
  EXPECT_DOUBLE_EQ(MeasuredRotationAngle(pivot, At(c1.v, c1.h), At(c2.v, c2.h)), -270);
  Run(kRotate, {c0, c1, c2});
  EXPECT_NEAR(rotate->angle, -270, 1e-9);
  ExpectMapped(start, [&](ToolPoint p) { return Rotate(p, pivot, -270); });
  doc_->UndoLastCommand();
  ExpectSame(start);
  reselect();
  // A cancelled dialog applies nothing.
  Run(kRotate, {{100, 100}}, nullptr, false);
  ExpectSame(start);
  // Scale: 200 % across, the vertical percentage kept at 100.
  Run(kScale, {{100, 100}}, "200");
  ExpectMapped(start, [&](ToolPoint p) { return ToolPoint{p.v, pivot.h + 2 * (p.h - pivot.h)}; });
  doc_->UndoLastCommand();
  ExpectSame(start);
  reselect();
  // A rotated copy and two rotated copies by the stored 90 degrees.
  auto* copies = dynamic_cast<TProcesCopyTransfN*>(handler_->FindToolById(kRotatedCopies));
  ASSERT_NE(copies, nullptr);
  copies->angle = 90;
  Run(kRotatedCopies, {{100, 100}}, "2");
  ExpectCopies(start, 2, [&](int k, ToolPoint p) { return Rotate(p, pivot, 90.0 * k); });
  doc_->UndoLastCommand();
  ExpectSame(start);
  reselect();
  dynamic_cast<TProcesRotate*>(handler_->FindToolById(kRotatedCopy))->angle = 45;
  Run(kRotatedCopy, {{100, 100}});
  ExpectCopies(start, 1, [&](int, ToolPoint p) { return Rotate(p, pivot, 45); });
  doc_->UndoLastCommand();
  ExpectSame(start);
}

TEST_F(TransformToolsTest, NothingSelectedOrShortMemoryShowsItsAlertAndChangesNothing) {
  // Four long unselected polylines make the drawing's stream larger than
  // the memory left free below, which still holds the tools' own blocks,
  // the dialog and the alert's text.
  std::vector<ToolPoint> many;
  for (int i = 0; i < 1000; ++i) many.push_back(At(260 + i % 7, 10 + i % 300));
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(Polyline().AddElementFromPoints(many.data(), 1000, false, tb::Str31("long")));
  }
  const std::vector<Snapshot> start = Take();
  {
    tb::ScopedMemoryLimit limit(64 * 1024);
    Run(kCopy, {{100, 100}, {130, 150}}, nullptr, false);
    Run(kCopyN, {{100, 100}, {130, 150}}, "3");
  }
  EXPECT_EQ(AlertCount(119), 2);
  ExpectSame(start);
  // Nothing selected: every tool says so and applies nothing.
  store_->DeselectAll(true);
  const std::vector<Snapshot> none = Take();
  alerts_.clear();
  const std::pair<std::int16_t, std::vector<tb::Point>> runs[] = {
      {kMove, {{100, 100}, {130, 150}}},
      {kCopy, {{100, 100}, {130, 150}}},
      {kMirror, {{100, 100}, {130, 150}}},
      {kRotate, {{100, 100}}},
      {kScale, {{100, 100}}},
      {kCopyN, {{100, 100}, {130, 150}}}};
  for (const auto& [command, clicks] : runs) Run(command, clicks, nullptr, false);
  EXPECT_EQ(AlertCount(97), 6);
  ExpectSame(none);
}

TEST_F(TransformToolsTest, ACancelDuringCopiesKeepsTheCopiesMadeSoFar) {
  const std::vector<Snapshot> start = Take();
  // Escape is seen once two runs of 6 copies exist; the poll reads the
  // keyboard once the clock has moved on.
  gEscapeStore = store_;
  gEscapeAtCount = 10 + 2 * 6;
  gFakeTicks = 1000;
  const TickSource oldTicks = SetTickSource([] { return gFakeTicks += 100; });
  const KeyDownSource oldKeys =
      SetEscapeKeySource([] { return gEscapeStore->list2D->ElementCount() >= gEscapeAtCount; });
  Run(kCopyN, {{100, 100}, {120, 140}}, "5");
  SetTickSource(oldTicks);
  SetEscapeKeySource(oldKeys);
  NoteEventFetched();
  EXPECT_EQ(store_->list2D->ElementCount(), 22);
  EXPECT_FALSE(ProgressIsActive());
  doc_->UndoLastCommand();
  ExpectSame(start);
}

// A tool that ends without changing anything (its dialog cancelled, too
// little memory for its copies, a zoom, vertices marked) leaves the last
// edit undoable: Edit > Undo still takes the rectangle drawn before away.
TEST_F(TransformToolsTest, AToolThatChangesNothingKeepsTheLastEditUndoable) {
  constexpr std::int16_t kRectangle = 1860, kCentreView = 2600, kZoomRectangle = 2601;
  constexpr std::int16_t kSelectPoints = 2001;
  struct Case {
    const char* name;
    std::int16_t command;
    std::vector<tb::Point> clicks;
    bool dialog;        // the tool asks for numbers
    const char* typed;  // typed into the dialog and confirmed, else Escape
    bool shortMemory;
  };
  const Case cases[] = {
      {"rotate cancelled", kRotate, {{100, 100}}, true, nullptr, false},
      {"scale cancelled", kScale, {{100, 100}}, true, nullptr, false},
      {"rotated copies cancelled", kRotatedCopies, {{100, 100}}, true, nullptr, false},
      {"copies cancelled", kCopyN, {{100, 100}, {130, 150}}, true, nullptr, false},
      {"copies refused for memory", kCopyN, {{100, 100}, {130, 150}}, true, "3", true},
      {"zoom rectangle", kZoomRectangle, {{50, 50}, {250, 350}}, false, nullptr, false},
      {"centre view", kCentreView, {{150, 200}}, false, nullptr, false},
      {"select points", kSelectPoints, {{55, 55}, {65, 65}}, false, nullptr, false},
  };
  std::vector<ToolPoint> many;
  for (int i = 0; i < 1000; ++i) many.push_back(At(260 + i % 7, 10 + i % 300));
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(Polyline().AddElementFromPoints(many.data(), 1000, false, tb::Str31("long")));
  }
  const std::int32_t before = store_->list2D->ElementCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(kRectangle, {{150, 250}, {180, 290}}, nullptr, false);
    ASSERT_EQ(store_->list2D->ElementCount(), before + 1);
    fw::TCommand* drawn = doc_->GetLastCommand();
    ASSERT_TRUE(drawn);
    const std::vector<Snapshot> withRectangle = Take();
    alerts_.clear();
    {
      std::unique_ptr<tb::ScopedMemoryLimit> limit;
      if (c.shortMemory) limit = std::make_unique<tb::ScopedMemoryLimit>(64 * 1024);
      if (c.dialog && c.typed) {
        host_->TypeText(c.typed);
        host_->Key(host::kVK_Return);
      } else if (c.dialog) {
        host_->Key(host::kVK_Escape);
      }
      Run(c.command, c.clicks, nullptr, false);
    }
    EXPECT_EQ(AlertCount(119), c.shortMemory ? 1 : 0);
    ExpectSame(withRectangle);
    EXPECT_EQ(doc_->GetLastCommand(), drawn);
    EXPECT_TRUE(drawn->CanUndo());
    doc_->RunMenuCommand(fw::cUndo);
    EXPECT_EQ(store_->list2D->ElementCount(), before);
    handler_->SelectToolById(2000, 0);
  }
}

// The rubber bands and the drawing after a rotation and a mirror, drawn into
// an offscreen port through the document's drawing context.
class TransformPicturesTest : public TransformToolsTest {
 protected:
  static constexpr int kWidth = 400, kHeight = 300;
  void SetUp() override {
    TransformToolsTest::SetUp();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    const tb::Rect r{0, 0, kHeight, kWidth};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &r, tb::kNoHandle, nullptr, 0), 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
    Erase();
    doc_->drawingContext->SetClipRect(r);
  }
  void TearDown() override {
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    ResetOutputState();
    TransformToolsTest::TearDown();
  }
  void Erase() {
    const tb::Rect r{0, 0, kHeight, kWidth};
    tb::PenNormal();
    tb::EraseRect(&r);
  }
  int Marked() const {
    const tb::PixMap& pm = *tb::DerefAs<tb::PixMap>(world_->portPixMap);
    int n = 0;
    for (int v = 0; v < kHeight; ++v) {
      for (int h = 0; h < kWidth; ++h) {
        const tb::RGBColor c = tb::PixelValue2Color(
            pm, tb::ReadPixelValue(pm, tb::GetPixBaseAddr(world_->portPixMap), h, v));
        n += (c.red == 0xFFFF && c.green == 0xFFFF && c.blue == 0xFFFF) ? 0 : 1;
      }
    }
    return n;
  }
  void WritePng(const std::string& name) const {
    EXPECT_EQ(tb::WritePixMapPNG(world_->portPixMap, std::string(ORB_BUILD_DIR) + "/" + name), 0);
  }
  void DrawDrawing() {
    // A dialog in between leaves its own port current.
    tb::SetGWorld(world_, nullptr);
    Erase();
    for (std::int32_t i = 0; i < store_->list2D->ElementCount(); ++i) {
      const tb::Handle h = store_->list2D->ElementAt(i);
      ToolOfElement(h)->DrawElement(h);
    }
  }

  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

TEST_F(TransformPicturesTest, RubberBandsOfTheTransformTools) {
  struct Case {
    std::int16_t command;
    const char* file;
    bool draws;
  };
  const Case cases[] = {
      {kMove, "tools_transform_band_move.png", true},
      {kCopy, "tools_transform_band_copy.png", true},
      {kCopyN, "tools_transform_band_copies.png", true},
      {kReplicate, "tools_transform_band_replicate.png", true},
      {kMirror, "tools_transform_band_mirror.png", true},
      {kMirroredCopy, "tools_transform_band_mirrored_copy.png", true},
      // The rotate family and the scale tool show no band.
      {kRotate, "tools_transform_band_rotate.png", false},
      {kScale, "tools_transform_band_scale.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Erase();
    ASSERT_TRUE(handler_->SelectToolById(c.command, 0));
    TTool& tool = *handler_->CurrentTool();
    tb::Point first{100, 100}, moving{160, 190};
    handler_->MouseMoved(first);
    if (tool.MaxPoints() > 1) {
      handler_->TrackPoint(first);
      handler_->MouseMoved(moving);
    }
    WritePng(c.file);
    const int marked = Marked();
    EXPECT_EQ(marked > 0, c.draws) << marked;
    // Drawn again in XOR, the band goes away.
    tool.RedrawFeedback();
    if (c.draws) {
      EXPECT_LT(Marked(), marked);
    }
    tool.ResetClicks();
  }
}

TEST_F(TransformPicturesTest, TheDrawingAfterARotationAndAMirror) {
  DrawDrawing();
  WritePng("tools_transform_before.png");
  const int before = Marked();
  EXPECT_GT(before, 200);
  dynamic_cast<TProcesRotate*>(handler_->FindToolById(kRotate))->angle = 30;
  Run(kRotate, {{100, 100}});
  DrawDrawing();
  WritePng("tools_transform_rotated.png");
  EXPECT_GT(Marked(), 200);
  EXPECT_EQ(AlertCount(97), 0);
  Run(kMirror, {{150, 40}, {150, 300}}, nullptr, false);
  DrawDrawing();
  WritePng("tools_transform_rotated_mirrored.png");
  EXPECT_GT(Marked(), 200);
}

TEST_F(TransformPicturesTest, TheArrowToolsDragFeedback) {
  // Six elements are selected; elements on layer 3 (the current one) can be
  // picked.
  struct Case {
    const char* file;
    tb::Point press, drag;
  };
  const Case cases[] = {
      // On a selected line of layer 3: its bounds and, grown by a
      // pixel, those of the whole selection, following the mouse.
      {"tools_select_band_move.png", {130, 145}, {170, 200}},
      // From empty space: the selection rectangle.
      {"tools_select_band_rectangle.png", {20, 250}, {90, 380}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Erase();
    ASSERT_TRUE(handler_->SelectToolById(2000, 0));
    TTool& tool = *handler_->CurrentTool();
    tb::Point press = c.press, drag = c.drag;
    handler_->MouseMoved(press);
    handler_->TrackPoint(press);
    handler_->MouseMoved(drag);
    WritePng(c.file);
    const int marked = Marked();
    EXPECT_GT(marked, 50);
    tool.RedrawFeedback();
    EXPECT_LT(Marked(), marked);
    tool.ResetClicks();
  }
}

TEST(TransformToolHelpers, MeasuredAnglesAndMirrorParts) {
  // The second direction's turn from the first, v towards h being the
  // negative direction of the answer.
  struct AngleCase {
    ToolPoint p1, p2;
    double angle;
  };
  const double r = std::sqrt(0.5);
  const AngleCase angles[] = {
      {{1, 0}, {0, 1}, -270},  // a quarter turn from v towards h
      {{1, 0}, {0, -1}, -90},  // a quarter turn the other way
      {{1, 0}, {1, 0}, 0},     {{1, 0}, {-2, 0}, -180}, {{1, 0}, {r, -r}, -45},
      {{1, 0}, {-r, r}, -225}, {{0, 0}, {1, 1}, 0},  // a direction of no length
  };
  for (const AngleCase& c : angles) {
    EXPECT_NEAR(MeasuredRotationAngle({0, 0}, c.p1, c.p2), c.angle, 1e-9)
        << c.p2.v << " " << c.p2.h;
  }
  // Coincident points mirror across the v axis line; an axis along h
  // flips v.
  TransformRecord m;
  MirrorLinearPart({2, 3}, {2, 3}, m);
  EXPECT_EQ((std::vector<double>{m.m1, m.m2, m.m3, m.m4}), (std::vector<double>{0, -1, 1, 0}));
  MirrorLinearPart({0, 0}, {0, 5}, m);
  EXPECT_NEAR(m.m1, 0, 1e-12);
  EXPECT_NEAR(m.m2, 1, 1e-12);
  EXPECT_NEAR(m.m3, -1, 1e-12);
  EXPECT_NEAR(m.m4, 0, 1e-12);
}

TEST_F(TransformToolsTest, TheRotatedCopiesDialogTakesLengthsInMillimetresAndRefusesBadNumbers) {
  // A drawing in millimetres: the height step shows and reads in them.
  doc_->layout->unitSystem = 3;
  doc_->layout->decimals = 1;
  auto* copies = dynamic_cast<TProcesCopyTransfN*>(handler_->FindToolById(kRotatedCopies));
  ASSERT_NE(copies, nullptr);
  copies->angle = 30;
  copies->zStep = 0.0125;
  std::vector<std::int16_t> refused;
  fw::SetValidationAlert([&](fw::TEditText&, std::int16_t code) { refused.push_back(code); });
  tb::Str255 expected;
  doc_->layout->FormatLength(0.0125, expected);
  std::string stepShown, stepTwin;
  bool stayedOnBadAngle = false;
  const std::string png = std::string(ORB_BUILD_DIR) + "/rotated_copies_dialog_mm.png";
  const std::string png1 = std::string(ORB_BUILD_DIR) + "/rotated_copies_dialog_mm_1.png";
  std::uint32_t faceAt32 = 0, faceAt1 = 0;
  // The dialog's pixels that are neither black nor white, on the 1-bit
  // screen (its fields, texts and buttons included).
  int graysAt1 = -1;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
    if (!view) return fw::kCancelItem;
    window.Open();
    EXPECT_TRUE(fw_test::SettleWindows(*host_));
    tb::PresentScreen();
    host_->WritePng(png);
    // The same dialog on a 1-bit screen: the face behind the fields turns
    // white.
    view->Focus();
    tb::Point corner = view->ViewToQDPt(fw::VPoint{view->GetExtent().bottom - 4, 4});
    tb::LocalToGlobal(&corner);
    tb::PresentScreen();
    faceAt32 = host_->Screen().At(corner.h, corner.v) & 0xFFFFFF;
    CDrawPerDevice::SetColorDrawingAvailable(false);
    window.DrawNow();
    tb::PresentScreen();
    host_->WritePng(png1);
    faceAt1 = host_->Screen().At(corner.h, corner.v) & 0xFFFFFF;
    view->Focus();
    const tb::Rect extent = view->ViewToQDRect(view->GetExtent());
    tb::Point from{extent.top, extent.left}, to{extent.bottom, extent.right};
    tb::LocalToGlobal(&from);
    tb::LocalToGlobal(&to);
    graysAt1 = 0;
    for (int y = from.v; y < to.v; ++y) {
      for (int x = from.h; x < to.h; ++x) {
        const std::uint32_t p = host_->Screen().At(x, y) & 0xFFFFFF;
        if (p != 0 && p != 0xFFFFFF) ++graysAt1;
      }
    }
    CDrawPerDevice::SetColorDrawingAvailable(true);
    window.DrawNow();
    tb::Str255 text;
    view->GetTextById(fw::MakeID("ETDW"), text);
    stepShown = text.Str();
    view->GetTextById(fw::MakeID("STDW"), text);
    stepTwin = text.Str();
    fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
    // An angle that is no number: the validation message, the dialog stays.
    auto* angle = dynamic_cast<fw::TEditText*>(view->FindSubviewById(fw::MakeID("Angu")));
    const std::string angleShown = angle->GetText();
    angle->SelectAll();
    angle->GetFloatingTextView()->SetText("abc");
    behavior->PressItem(fw::kOkItem);
    stayedOnBadAngle = !behavior->IsDismissed();
    // The shown digits put back: the stored angle stays exact.
    angle->GetFloatingTextView()->SetText(angleShown);
    auto* step = dynamic_cast<fw::TEditText*>(view->FindSubviewById(fw::MakeID("ETDW")));
    step->SelectAll();
    step->GetFloatingTextView()->SetText("25");
    view->SetNumberById(fw::MakeID("Nume"), 2);
    behavior->PressItem(fw::kOkItem);
    return behavior->IsDismissed() ? behavior->GetDismisser() : fw::kCancelItem;
  });
  const std::vector<Snapshot> start = Take();
  Run(kRotatedCopies, {{100, 100}}, nullptr, false);
  SetModalDialogLoop(nullptr);
  fw::SetValidationAlert(nullptr);
  EXPECT_EQ(faceAt32,
            static_cast<std::uint32_t>((gFaceColour.red >> 8) << 16 |
                                       (gFaceColour.green >> 8) << 8 | (gFaceColour.blue >> 8)));
  EXPECT_EQ(faceAt1, 0xFFFFFFu);
  EXPECT_EQ(graysAt1, 0);
  EXPECT_EQ(stepShown, expected.Str());
  EXPECT_EQ(stepTwin, expected.Str());
  EXPECT_NE(stepShown.find("12.5"), std::string::npos);
  EXPECT_TRUE(stayedOnBadAngle);
  EXPECT_EQ(refused, (std::vector<std::int16_t>{1}))
      << "letters only are dropped: nothing is left of the number";
  EXPECT_DOUBLE_EQ(copies->zStep, 0.025);
  EXPECT_EQ(copies->copyCount, 2);
  const ToolPoint pivot = At(100, 100);
  EXPECT_EQ(copies->angle, 30);
  ExpectCopies(start, 2, [&](int k, ToolPoint p) { return Rotate(p, pivot, 30.0 * k); });
  doc_->UndoLastCommand();
  ExpectSame(start);
}

TEST_F(TransformToolsTest, TheCopiesDialogShowsTheOffsetInTheChosenUnitSystem) {
  // A drawing in millimetres; the pop-up switches the fields to metres and
  // a length typed there is read in metres.
  doc_->layout->unitSystem = 3;
  doc_->layout->decimals = 2;
  const ToolPoint p0 = At(100, 100), p1 = At(120, 140);
  std::string inMillimetres, inMetres, unitShown;
  SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
    auto* units = dynamic_cast<fw::TPopup*>(window.FindSubviewById(fw::MakeID("UsCM")));
    if (!view || !units) return fw::kCancelItem;
    unitShown = units->GetCurrentItemText();
    tb::Str255 text;
    view->GetTextById(fw::MakeID("ETDh"), text);
    inMillimetres = text.Str();
    units->SetCurrentItem(2, false);  // item n is unit system n - 1: metres
    units->DoEvent(fw::mPopupHit, nullptr);
    view->GetTextById(fw::MakeID("STDh"), text);
    inMetres = text.Str();
    view->SetNumberById(fw::MakeID("NCop"), 2);
    auto* across = dynamic_cast<fw::TEditText*>(view->FindSubviewById(fw::MakeID("ETDh")));
    across->SelectAll();
    across->GetFloatingTextView()->SetText("0.5");
    fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
    behavior->PressItem(fw::kOkItem);
    return behavior->IsDismissed() ? behavior->GetDismisser() : fw::kCancelItem;
  });
  Run(kCopyN, {{100, 100}, {120, 140}}, nullptr, false);
  SetModalDialogLoop(nullptr);
  auto* tool = dynamic_cast<TProcesCopyN*>(handler_->FindToolById(kCopyN));
  tb::Str255 mm, m;
  doc_->layout->FormatLength(p1.h - p0.h, mm);
  EXPECT_EQ(unitShown, "Millimetres");
  EXPECT_EQ(inMillimetres, mm.Str());
  TLayOut* metres = new TLayOut();
  static_cast<TLayOutFields&>(*metres) = static_cast<const TLayOutFields&>(*doc_->layout);
  metres->unitSystem = 1;
  metres->FormatLength(p1.h - p0.h, m);
  metres->Free();
  EXPECT_EQ(inMetres, m.Str());
  EXPECT_NE(inMetres, inMillimetres);
  EXPECT_EQ(tool->copyCount, 2);
  EXPECT_DOUBLE_EQ(tool->offset[1], 0.5);
  EXPECT_DOUBLE_EQ(tool->offset[0], p1.v - p0.v) << "an untouched field keeps its exact value";
  doc_->UndoLastCommand();
}

TEST_F(TransformToolsTest, TheCopiesDialogsDivideButtonSpreadsTheOffset) {
  const std::vector<Snapshot> start = Take();
  // 4 copies typed, then 'Incl' clicked: the dialog is centred across the
  // desktop and a third down it, and the button lies at (206, 152) - (230,
  // 244) of its 360 by 250 content.
  ASSERT_TRUE(handler_->SelectToolById(kCopyN, 0));
  host_->TypeText("4");
  const tb::Rect d = tb::GetDesktopClientRect();
  const int left = d.left + (d.right - d.left - 360) / 2;
  const int top = d.top + (d.bottom - d.top - 250) / 3;
  host_->Click(left + 198, top + 218);
  const tb::Point clicks[2] = {{100, 100}, {100, 200}};
  for (tb::Point p : clicks) {
    handler_->MouseMoved(p);
    handler_->TrackPoint(p);
  }
  app_.PerformQueuedCommands();
  auto* tool = dynamic_cast<TProcesCopyN*>(handler_->FindToolById(kCopyN));
  EXPECT_EQ(tool->divide, 1);
  EXPECT_EQ(tool->copyCount, 4);
  const double quarter = (At(100, 200).h - At(100, 100).h) / 4;
  ExpectCopies(start, 4, [&](int k, ToolPoint p) { return ToolPoint{p.v, p.h + k * quarter}; });
  doc_->UndoLastCommand();
  ExpectSame(start);
}

}  // namespace
}  // namespace tools2d_test
