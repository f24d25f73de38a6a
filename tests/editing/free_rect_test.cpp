// The free rectangle: three clicks (the third moved onto the perpendicular
// through the second), the measures and centre, the zero width, hit tests
// unfilled and filled, the conversion to a closed polyline, the record's
// bytes, a drawing saved and reopened (also written in the other byte
// order), and a damaged record refused while the rest of the drawing reads.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/alerts.h"
#include "core/layout_snapping.h"
#include "core/reading_flags.h"
#include "editing/free_rect_tool.h"
#include "geometry/intersection_snap.h"
#include "platform/framework/command.h"
#include "tests/editing/trim_test_support.h"

namespace trim_test {
namespace {

namespace fs = std::filesystem;
using tools_test::Bytes;

// Each test draws with clicks through the tool handler, as a user would, then looks at the element
// that results. Two process-wide hooks, the snap procedure and the alert presenter, are replaced
// for the run and put back in TearDown.
class FreeRectTest : public TrimTest {
 protected:
  void SetUp() override {
    TrimTest::SetUp();
    previousSnap_ =
        SetSnapWorldPointProc([](TLayOut& layout, RealPair& p) { SnapWorldPoint(layout, p); });
    // Collects the messages instead of showing them and answers 1 each time, so a refused record
    // is counted and no dialog waits. The lambda holds this fixture's pointer, so it must be
    // uninstalled before the fixture goes.
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    // The test name and process id keep tests that run in parallel out of each other's files.
    folder_ = fs::path(::testing::TempDir()) /
              ("free_rect_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    SetAlertPresenter(previousAlerts_);
    SetSnapWorldPointProc(previousSnap_);
    TrimTest::TearDown();
    fs::remove_all(folder_);
  }
  // Shifts a local point into the world, so P(4, 3) is (-1, 8). Lengths and areas don't change
  // under the shift and can be worked out from the local numbers.
  static RealPair P(double x, double y) { return {-5 + x, 5 + y}; }
  TFreeRectTool& Tool() { return *dynamic_cast<TFreeRectTool*>(handler_->FindToolById(1864)); }
  // Draws a free rectangle by three clicks at world points.
  tb::Handle Draw(RealPair a, RealPair b, RealPair c) {
    EXPECT_TRUE(handler_->SelectToolById(kFreeRectCommand, 0));
    for (RealPair p : {a, b, c}) ClickAtWorldPoint(Layout(), p);
    // The element is looked up after the queued commands have run, since the clicks alone need not
    // have added it yet.
    app_.PerformQueuedCommands();
    const auto all = Elements();
    // The last element counts as the new one. An empty drawing gives kNoHandle, which the callers'
    // ASSERT_TRUE reports.
    return all.empty() ? tb::kNoHandle : all.back();
  }
  static void ExpectPair(const RealPair& got, const RealPair& want) {
    EXPECT_NEAR(got.first, want.first, 1e-9);
    EXPECT_NEAR(got.second, want.second, 1e-9);
  }

  SnapWorldPointProc previousSnap_ = nullptr;
  AlertPresenter previousAlerts_;
  std::vector<std::string> alerts_;
  fs::path folder_;
};

// The first side runs along x, so the perpendicular through the second click is x = 4 and a third
// click at (7, 3) lands on (4, 3). That gives a perimeter of 2 * (4 + 3) = 14 and an area of 4 * 3
// = 12. With the click at (7, 0) the point falls back on (4, 0): perimeter 2 * 4 = 8, area 0, and
// the element is still made.
TEST_F(FreeRectTest, ThreeClicksMakeTheRectangle) {
  struct Case {
    const char* name;
    RealPair third;
    std::array<RealPair, 4> corners;
    double perimeter, area;
    RealPair centre;
  } cases[] = {
      {"the third click moves onto the perpendicular",
       P(7, 3),
       {P(0, 0), P(4, 0), P(4, 3), P(0, 3)},
       14,
       12,
       P(2, 1.5)},
      {"a third click on the first side: width 0",
       P(7, 0),
       {P(0, 0), P(4, 0), P(4, 0), P(0, 0)},
       8,
       0,
       P(2, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle h = Draw(P(0, 0), P(4, 0), c.third);
    ASSERT_TRUE(h);
    ASSERT_EQ(ToolOfElement(h), &Tool());
    // Three vertices are stored; the fourth corner is derived as first + third - second, here (0,
    // 0) + (4, 3) - (4, 0) = (0, 3).
    ASSERT_EQ(ElementHeader(h)->pointCount, 3);
    // Vertices count from 1 and the corners array from 0, so vertex 3 goes with corners[2].
    ExpectPair({ElementVertex(h, 3)->first, ElementVertex(h, 3)->second}, c.corners[2]);
    const auto corners = Tool().Corners(h);
    for (int i = 0; i < 4; ++i) ExpectPair(corners[std::size_t(i)], c.corners[std::size_t(i)]);
    double length = 0, area = 0, third = 0;
    Tool().MeasureElement(h, true, length, true, area, third);
    EXPECT_NEAR(length, c.perimeter, 1e-9);
    EXPECT_NEAR(area, c.area, 1e-9);
    double centre[2];
    ASSERT_TRUE(Tool().GetCentre(h, tb::Point{}, centre));
    ExpectPair({centre[0], centre[1]}, c.centre);
  }
}

TEST_F(FreeRectTest, HitNearTheSidesAndInsideWhenFilled) {
  // A rectangle at 45 degrees: sides from (0, 0) to (2, 2) and on to (0, 4).
  tb::Handle h = Draw(P(0, 0), P(2, 2), P(0, 4));
  ASSERT_TRUE(h);
  struct Case {
    const char* name;
    RealPair at;
    std::int16_t fill;
    bool hit;
    // Side 0 means that no side is expected: a miss, or a hit on the fill alone.
    std::int16_t side;
  } cases[] = {
      {"on the first side", P(1, 1), 0, true, 1}, {"on the third side", P(-1, 3), 0, true, 3},
      {"inside, unfilled", P(0, 2), 0, false, 0}, {"inside, filled", P(0, 2), 1, true, 0},
      {"outside, filled", P(3, 0), 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElementHeader(h)->fillPattern = c.fill;
    // A fresh record for each case, so the result of an earlier hit can't pass for this one.
    PickRecord pick;
    const double at[2] = {c.at.first, c.at.second};
    InitPickApertures(pick, Layout(), at);
    EXPECT_EQ(Tool().HitTest(h, pick), c.hit);
    if (c.side) {
      EXPECT_EQ(pick.hitIndex, c.side);
      EXPECT_EQ(pick.hitFlag, 1);
    }
  }
}

TEST_F(FreeRectTest, ConvertsToAClosedFivePointPolylineWithItsAttributes) {
  tb::Handle h = Draw(P(0, 0), P(4, 0), P(7, 3));
  ASSERT_TRUE(h);
  ElementHeader(h)->penColour = tb::RGBColor{0xFFFF, 0, 0};
  ElementHeader(h)->fillPattern = 3;
  ElementHeader(h)->layer = 2;
  ElementHeader(h)->pen.lineWeight = 4;
  // The conversion works on a duplicate, so h stays a free rectangle for the last check. Both
  // calls take the handle's address and may replace it, which is why Own gets it afterwards.
  tb::Handle copy = h;
  Tool().DuplicateElement(&copy);
  Tool().ConvertToPolyline(&copy);
  tb::Handle& poly = Own(copy);
  ASSERT_TRUE(ToolOfElement(poly)->IsPolyline());
  ASSERT_EQ(ElementHeader(poly)->pointCount, 5);
  // The first point is repeated as the fifth to close the outline. The third is the moved point
  // (4, 3), not the click at (7, 3).
  const RealPair want[5] = {P(0, 0), P(4, 0), P(4, 3), P(0, 3), P(0, 0)};
  for (int i = 0; i < 5; ++i)
    ExpectPair({ElementVertex(poly, i + 1)->first, ElementVertex(poly, i + 1)->second}, want[i]);
  EXPECT_EQ(ElementHeader(poly)->penColour.red, 0xFFFF);
  EXPECT_EQ(ElementHeader(poly)->fillPattern, 3);
  EXPECT_EQ(ElementHeader(poly)->layer, 2);
  EXPECT_EQ(ElementHeader(poly)->pen.lineWeight, 4);
  // The line heads stay as they are: the outline has none.
  EXPECT_FALSE(Tool().RemapAttributeIndex(h, 5, 0, 3, nullptr));
}

// The record as written on a machine of the other byte order: the header's
// numbers and the three vertices reversed.
Bytes ForeignFreeRect(const Bytes& host) {
  Bytes out = host;
  auto rev = [&](std::size_t at, std::size_t width) {
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + width));
  };
  rev(0, 4);
  // Offsets from here on count from the record's start, behind the 4-byte length.
  const std::size_t r = 4;
  rev(r, 4);
  for (std::size_t o : {4, 12, 20, 28}) rev(r + o, 8);
  rev(r + 38, 2);
  rev(r + 48, 2);
  for (std::size_t o = 86; o < 110; o += 2) rev(r + o, 2);
  // Vertices lie 18 bytes apart: two 8-byte coordinates are reversed and the 2 bytes after them
  // stay as they are. The last one ends at 110 + 3 * 18 = 164, the record's length.
  for (std::size_t i = 0; i < 3; ++i) {
    rev(r + 110 + 18 * i, 8);
    rev(r + 118 + 18 * i, 8);
  }
  rev(r + 164, 4);
  return out;
}

TEST_F(FreeRectTest, RecordBytesAndBothByteOrders) {
  tb::Handle h = Draw(P(0, 0), P(4, 0), P(7, 3));
  ASSERT_TRUE(h);
  const Bytes bytes =
      tools_test::Capture([&](std::int16_t f) { handler_->WriteElementWithMembers(h, f); });
  // A leading length, the 164-byte record and 4 closing bytes, 172 in all.
  ASSERT_EQ(bytes.size(), 4u + 164 + 4);
  EXPECT_EQ(tools_test::Field<std::int32_t>(bytes, 0), 164);
  EXPECT_EQ(tools_test::Field<std::int32_t>(bytes, 4), 51);
  EXPECT_EQ(tools_test::Field<std::int16_t>(bytes, 4 + 38), 3);
  const RealPair want[3] = {P(0, 0), P(4, 0), P(4, 3)};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(tools_test::Field<double>(bytes, 4 + 110 + 18 * i), want[i].first, 1e-9);
    EXPECT_NEAR(tools_test::Field<double>(bytes, 4 + 118 + 18 * i), want[i].second, 1e-9);
  }
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "other byte order" : "this byte order");
    // Must be set before Replay, because the reader depends on it to know the order of the bytes
    // it gets.
    ForeignByteOrderFlag = foreign ? 1 : 0;
    tb::Handle read;
    tools_test::Replay(foreign ? ForeignFreeRect(bytes) : bytes,
                       [&](std::int16_t f) { handler_->ReadElement(f, &read); });
    // Comes before the ASSERT below, which can leave the test early.
    ClearReadingFlags();
    tb::Handle& back = Own(read);
    ASSERT_EQ(ToolOfElement(back), &Tool());
    ExpectSame({PointsOf(back)}, {PointsOf(h)}, 0);
    EXPECT_EQ(ElementBounds(*ElementHeader(back)), ElementBounds(*ElementHeader(h)));
  }
}

TEST_F(FreeRectTest, SavedAndReopenedAndADamagedRecordRefusedAlone) {
  // The line goes in first and takes index 0, the rectangle index 1; it is the witness that
  // survives the damage.
  ASSERT_TRUE(Add({kLineKind, {{-5, 0}, {-1, 0}}}));
  tb::Handle h = Draw(P(0, 0), P(4, 0), P(7, 3));
  ASSERT_TRUE(h);
  const fs::path path = folder_ / "free.OBX";
  doc_->GetFile()->Specify(path);
  doc_->SaveDrawingFile(fw::cSave);
  ASSERT_TRUE(alerts_.empty()) << alerts_.front();
  {
    TMainDocument& back = OpenDrawing(path);
    TLayerG& list = *back.Space(1)->list2D;
    ASSERT_EQ(list.ElementCount(), 2);
    tb::Handle r = list.ElementAt(1);
    ASSERT_EQ(ToolOfElement(r)->kind, 51);
    ExpectSame({PointsOf(r)}, {PointsOf(h)}, 0);
    EXPECT_TRUE(alerts_.empty());
  }
  // The rectangle's record names 2 points: it is refused, the line stays.
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::size_t found = 0;
  // Looks at every byte offset for the length 164 followed by the kind 51. A match sets found to
  // at least 4, so 0 can stand for not found.
  for (std::size_t i = 0; i + 8 <= file.size(); ++i) {
    if (tools_test::Field<std::int32_t>(file, i) == 164 &&
        tools_test::Field<std::int32_t>(file, i + 4) == 51) {
      found = i + 4;
      break;
    }
  }
  ASSERT_NE(found, 0u);
  const std::int16_t two = 2;
  // Offset 38 holds the point count. The length stays 164, which fits three vertices, so the count
  // of 2 disagrees with it.
  std::memcpy(file.data() + found + 38, &two, 2);
  const fs::path damaged = folder_ / "damaged.OBX";
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // drawing is opened.
  std::ofstream(damaged, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  TMainDocument& back = OpenDrawing(damaged);
  TLayerG& list = *back.Space(1)->list2D;
  ASSERT_EQ(list.ElementCount(), 1);
  EXPECT_EQ(ToolOfElement(list.ElementAt(0))->kind, kLineKind);
  // Exactly one alert for the refused record; the first reopening had to raise none.
  EXPECT_EQ(alerts_.size(), 1u);
}

}  // namespace
}  // namespace trim_test
