// MLINE entities of DXF files: the path offset per line of the style with
// mitred corners and cap angles, justification, joints and caps.
#include <cmath>
#include <numbers>

#include "tests/dxfimport/dxf_import_fixture.h"

namespace {

using namespace dxfimport_test;

// At a cap angle of 90 degrees the shift along the path, distance × tan(0), is nil, so an open end
// only moves sideways.
constexpr double kRight = std::numbers::pi / 2;

// The size check must come first, since the loop indexes want by got's length. A failed ASSERT
// leaves only this helper, so the calling test goes on.
void ExpectPoints(const std::vector<MlinePoint>& got, const std::vector<MlinePoint>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9);
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9);
  }
}

TEST(MlineOffset, PathsAreOffsetWithMitredCornersAndCapAngles) {
  struct Case {
    const char* name;
    std::vector<MlinePoint> path;
    double distance, start, end;
    std::vector<MlinePoint> want;
  };
  const std::vector<MlinePoint> corner{{0, 0}, {10, 0}, {10, 10}};
  // The last point repeats the first, which is what makes a path closed: its start is mitred to
  // (-1, -1) like the other corners, and the 0.3 cap angles have no effect.
  const std::vector<MlinePoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  // Positive distances lie to the right of the direction of travel. For "right", the first segment
  // moves to y = -1 and the second to x = 11, so they meet at (11, -1).
  const Case cases[] = {
      {"right", corner, 1, kRight, kRight, {{0, -1}, {11, -1}, {11, 10}}},
      {"left", corner, -1, kRight, kRight, {{0, 1}, {9, 1}, {9, 10}}},
      {"none", corner, 0, 0.3, 0.3, corner},
      {"closed", square, 1, 0.3, 0.3, {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}, {-1, -1}}},
      // Ends on cap lines of 45 degrees move along the path by
      // distance × tan(-45°): the right-hand end back, the left-hand ahead.
      {"capped right", {{0, 0}, {10, 0}}, 1, kRight / 2, kRight / 2, {{-1, -1}, {9, -1}}},
      {"capped left", {{0, 0}, {10, 0}}, -1, kRight / 2, kRight / 2, {{1, 1}, {11, 1}}},
      {"straight on", {{0, 0}, {5, 0}, {10, 0}}, 2, kRight, kRight, {{0, -2}, {5, -2}, {10, -2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPoints(OffsetMlinePath(c.path, c.distance, c.start, c.end), c.want);
  }
  EXPECT_EQ(TurnClockwise90(MlinePoint{1, 2}), (MlinePoint{2, -1}));
}

class DxfMlineTest : public DxfImportTest {
 protected:
  // The path must not be empty, because its front becomes the start point.
  void ImportMline(std::int16_t styleFlags, std::int16_t flags, std::int16_t justification,
                   double scale, const std::vector<Point3>& path) {
    const fs::path file = WriteDxf("mline.dxf", [&](Drawing& d, EntityList& ms) {
      MLineStyleObject& style = d.mlineStyles.at(0);
      style.flags = styleFlags;
      style.elements = {{0.5, 1, "BYLAYER"}, {-0.5, 5, "BYLAYER"}};
      Add(d, ms, kEntMLine, "0", 256, [&](EntityHeader&, EntityBody& b) {
        auto& m = std::get<MLineData>(b);
        m.style = style.handle;
        m.styleName = style.name;
        m.flags = flags;
        m.justification = justification;
        m.scale = scale;
        // Has to agree with the two style elements above and the two parameter lists of each
        // vertex below.
        m.styleElements = 2;
        m.start = path.front();
        for (const Point3& p : path) {
          MLineVertex v;
          v.location = p;
          // Direction and mitre are the same at every vertex, even at a corner. Followed literally
          // they would put the 0.5 line at (10, 0.5), so the expected (9.5, 0.5) shows that
          // corners are worked out from the locations.
          v.direction = {1, 0, 0};
          v.miter = {0, 1, 0};
          v.elementParams = {{0}, {0}};
          v.fillParams = {{}, {}};
          m.vertices.push_back(v);
        }
      });
    });
    ASSERT_EQ(Import(file), 0) << (alerts_.empty() ? "" : alerts_.back());
  }
  std::vector<std::int16_t> Kinds() {
    std::vector<std::int16_t> out;
    for (tb::Handle h : Elements(List2D())) out.push_back(KindOf(h));
    return out;
  }
};

TEST_F(DxfMlineTest, EachLineOfTheStyleIsAPolylineWithItsColourAndJointsJoinThem) {
  ImportMline(2, 1, 1, 1, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  // Two polylines, then one joint line: only the middle vertex gets one, the open ends none.
  EXPECT_EQ(Kinds(), (std::vector<std::int16_t>{2, 2, 4}));
  const std::vector<tb::Handle> e = Elements(List2D());
  ASSERT_EQ(e.size(), 3u);
  // The offset of 0.5 lies to the left of the path, -0.5 to the right.
  ExpectNear(XY(e[0], 2), {9.5, 0.5});
  ExpectNear(XY(e[1], 2), {10.5, -0.5});
  EXPECT_EQ(ElementHeader(e[0])->penColour.red, IndexColour(1).red);
  EXPECT_EQ(ElementHeader(e[1])->penColour.blue, IndexColour(5).blue);
  // The joint at the middle vertex.
  ExpectNear(XY(e[2], 1), {9.5, 0.5});
  ExpectNear(XY(e[2], 2), {10.5, -0.5});
}

TEST_F(DxfMlineTest, TopJustificationPutsTheLargestOffsetOnThePath) {
  // Offsets 0.5 and -0.5 are lowered by the largest to 0 and -1, then scaled by 2, giving y = 0
  // and y = -2.
  ImportMline(0, 1, 0, 2, {{0, 0, 0}, {10, 0, 0}});
  const std::vector<tb::Handle> e = Elements(List2D());
  ASSERT_EQ(e.size(), 2u);
  ExpectNear(XY(e[0], 1), {0, 0});
  ExpectNear(XY(e[1], 1), {0, -2});
}

TEST_F(DxfMlineTest, OpenMultilinesGetTheirCapsClosedOnesNone) {
  const std::int16_t caps = 16 | 256 | 64 | 1024;
  ImportMline(caps, 1, 1, 1, {{0, 0, 0}, {10, 0, 0}});
  // Two lines, the square caps, then the outer arcs at the start and end.
  EXPECT_EQ(Kinds(), (std::vector<std::int16_t>{2, 2, 4, 4, 18, 18}));
  // Starts again with an empty document, so the kinds below count only the second import. The
  // calls stay paired, as the framework runs TearDown once more at the end.
  TearDown();
  SetUp();
  ImportMline(caps | 2, 3, 1, 1, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  // Closed: the path returns to its first vertex; joints at the inner
  // vertices only, no caps.
  EXPECT_EQ(Kinds(), (std::vector<std::int16_t>{2, 2, 4, 4}));
  const tb::Handle first = List2D().ElementAt(0);
  // Three vertices plus the return to the first.
  ASSERT_EQ(ElementHeader(first)->pointCount, 4);
}

TEST_F(DxfMlineTest, AMultilineWithoutItsStyleAddsNothing) {
  ASSERT_TRUE(DwgKitInit(kInit));
  auto* transfer = new TExpImpAD(nullptr, folder_ / "none.dxf", doc_);
  transfer->drawing = DwgNewDrawing(kVersionAC1015);
  MLineData mline;
  mline.style = 0xFFFF;
  // Two distinct vertices make a usable path, leaving the unknown style handle as the reason for
  // the refusal.
  mline.vertices.resize(2);
  mline.vertices[1].location = {1, 0, 0};
  EntityHeader header;
  header.type = kEntMLine;
  EXPECT_FALSE(ImportDwgMline(*transfer, header, mline));
  EXPECT_EQ(List2D().ElementCount(), 0);
  // The drawing is reached through the transfer, so it goes first, and the kit is shut down last.
  DwgFreeDrawing(transfer->drawing);
  transfer->Free();
  DwgKitShutdown();
}

}  // namespace
