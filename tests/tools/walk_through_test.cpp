// The walk-through tool: walk path frames, the viewing angles, the movie
// settings in both byte orders, the paths stored and read back, and the
// preview's frame range through test doubles of the display services.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_flips.h"
#include "core/geometry_numerics.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/pick_record.h"
#include "document/text_dialogs.h"
#include "platform/text/byte_order.h"
#include "tests/tools/tools_test_support.h"
#include "tools/tool_kinds.h"
#include "tools/walk_through.h"

namespace tools_test {
namespace {

// Serves both as a position and as a direction, so the same three numbers mean a place in eyes and
// middles but an offset from the eye in dirs.
struct P3 {
  double x, y, z;
};

// Bearing of (dx, dy) from +y toward +x in degrees, in [0, 360).
double Bearing(double dx, double dy) {
  // The arguments are swapped against the usual atan2(y, x), which puts zero on +y and counts
  // toward +x: (0, 1) gives 0 and (1, 0) gives 90.
  double a = std::atan2(dx, dy) * 180.0 / 3.141592653589793;
  // atan2 returns negative angles for directions on the -x side, so (-1, 0) comes out as -90 and
  // is turned into 270.
  if (a < 0) a += 360.0;
  return a;
}

class WalkThroughTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    TMainDocument& d = NewDocument();
    handler_ = d.toolHandler;
    // The tool is found by its kind number and checked by the cast. If it is missing, the fatal
    // assertion makes the framework skip the test body; TearDown still runs, but made_ is empty
    // then, so the null walk_ is not used.
    walk_ = dynamic_cast<TWalkThrough*>(handler_->ToolOfKind(39));
    ASSERT_TRUE(walk_);
  }
  void TearDown() override {
    // The paths are disposed of through the tool before the base class tears down what SetUp took
    // the tool from.
    for (tb::Handle& h : made_) walk_->DisposeElement(&h);
    // The display services are shared state outside the fixture. Putting a default set back keeps
    // the test doubles of one test from being called in the next.
    WalkDisplay() = WalkDisplayServices{};
    ToolsTest::TearDown();
  }
  // A path of eye points; each look-at is the eye plus its direction (or
  // plus (0, 0.5, 0) when none is given).
  tb::Handle Path(const std::vector<P3>& eyes, const std::vector<P3>& dirs = {}) {
    // The block holds 2n vertices: the n eye points first, then their look-at points in the same
    // order. With three eyes, vertex 3 is the look-at of vertex 0.
    const auto n = std::int32_t(eyes.size());
    tb::Handle h = tb::NewHandleClear(walk_->ElementHandleSize(2 * n));
    walk_->InitElementStyle(h);
    // The count covers eyes and look-ats together and is stored in 16 bits, so a path built here
    // can have at most 16383 eye points.
    ElementHeader(h)->pointCount = std::int16_t(2 * n);
    for (std::int32_t i = 0; i < n; ++i) {
      // dirs may be shorter than eyes; the eyes past its end get the default direction.
      const P3 d = i < std::int32_t(dirs.size()) ? dirs[std::size_t(i)] : P3{0, 0.5, 0};
      *WalkVertexAt(h, i) =
          WalkVertex{eyes[std::size_t(i)].x, eyes[std::size_t(i)].y, eyes[std::size_t(i)].z, 0, 0};
      *WalkVertexAt(h, n + i) =
          WalkVertex{eyes[std::size_t(i)].x + d.x, eyes[std::size_t(i)].y + d.y,
                     eyes[std::size_t(i)].z + d.z, 0, 0};
    }
    // The fixture keeps the handle and disposes of it in TearDown, so a test that calls Path must
    // not dispose of the result itself.
    made_.push_back(h);
    return h;
  }
  TToolHandler* handler_ = nullptr;
  TWalkThrough* walk_ = nullptr;
  std::vector<tb::Handle> made_;
};

TEST_F(WalkThroughTest, DefaultsAndSpeeds) {
  const WalkMovieSettings& m = walk_->movie;
  EXPECT_EQ(+m.compressorType, 0x63766964u);
  EXPECT_EQ(+m.spatialQuality, 512);
  EXPECT_EQ(+m.depth, 16);
  // Rates and speeds are 16.16 fixed-point numbers, the whole part in the upper half: 24 << 16 is
  // 24 frames a second, and the custom speed 4 << 16 is 4.0.
  EXPECT_EQ(+m.frameRate, 24 << 16);
  EXPECT_EQ(+m.keyFrameRate, 12);
  EXPECT_EQ(+m.speedChoice, 1);
  EXPECT_EQ(+m.customSpeed, 4 << 16);
  EXPECT_EQ(walk_->handleStyle, 3);
  struct Case {
    std::int16_t choice;
    double speed;
  };
  // Choice 4 reads customSpeed, whose default is 4.0; the other speeds are fixed. Choice 5 lies
  // past the known ones and gives 0.
  const Case cases[] = {{1, 0.3333333}, {2, 1.0}, {3, 3.333333}, {4, 4.0}, {5, 0.0}};
  for (const Case& c : cases) {
    WalkMovieSettings s;
    s.speedChoice = c.choice;
    EXPECT_DOUBLE_EQ(WalkSpeedOfChoice(s), c.speed) << c.choice;
  }
  // Frames per unit is the frame rate divided by the speed. With the defaults that is 24 /
  // 0.3333333 = 72.0000072, slightly more than 72 because the speed is a rounded third.
  EXPECT_NEAR(WalkFramesPerUnit(WalkMovieSettings{}), 72.0000072, 1e-9);
}

TEST_F(WalkThroughTest, FrameCountsOfStraightPaths) {
  struct Case {
    const char* name;
    std::vector<P3> eyes;
    std::int16_t speedChoice;
    std::int32_t frames;
  };
  // N - 1 frames, N = L x frames per unit made whole.
  const Case cases[] = {
      {"one eye point", {{0, 0, 0}}, 1, 0},
      {"two points, length 1", {{0, 0, 0}, {1, 0, 0}}, 1, 71},
      {"two points, length 2.5", {{0, 0, 0}, {0, 2.5, 0}}, 1, 179},
      {"two points, 1 unit a second", {{0, 0, 0}, {0, 0, 1}}, 2, 23},
      {"two equal points", {{3, 3, 3}, {3, 3, 3}}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    walk_->movie.speedChoice = c.speedChoice;
    // The frames of one case are not freed before the next. ComputeFrames has to replace them
    // itself.
    walk_->ComputeFrames(Path(c.eyes));
    EXPECT_EQ(walk_->frameCount, c.frames);
    // The frame block exists exactly when there are frames. The last case has none but follows one
    // with 23, so it also shows that the old block does not stay behind.
    EXPECT_EQ(walk_->frames != tb::kNoHandle, c.frames > 0);
  }
  walk_->FreeFrames();
}

TEST_F(WalkThroughTest, TwoPointPathRunsFromTheFirstPointInEvenSteps) {
  walk_->ComputeFrames(Path({{0, 0, 0}, {1, 0, 0}}));
  ASSERT_EQ(walk_->frameCount, 71);
  for (std::int32_t i : {1, 10, 71}) {
    const WalkFrame* f = walk_->FrameAt(i);
    ASSERT_TRUE(f);
    // Frames are numbered from 1 and the step is 1/72, from the whole N and not from 72.0000072;
    // the tolerance is tight enough to tell the two apart. Frame 71 stands at 70/72, short of the
    // end point.
    EXPECT_NEAR(f->eye[0], (i - 1) / 72.0, 1e-12) << i;
    EXPECT_EQ(f->eye[1], 0.0);
  }
  // Numbers outside 1 to frameCount give null, on both sides of the range.
  EXPECT_FALSE(walk_->FrameAt(0));
  EXPECT_FALSE(walk_->FrameAt(72));
  walk_->FreeFrames();
}

TEST_F(WalkThroughTest, ClosedPathStartsBetweenTheLastDistinctPointAndTheFirst) {
  // A square walked round and back to its start.
  walk_->movie.speedChoice = 2;
  // The fifth point repeats the first, which makes the path closed. The last distinct point is (0,
  // 4, 0), so the walk begins halfway from there to (0, 0, 0), at (0, 2, 0).
  walk_->ComputeFrames(Path({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}));
  ASSERT_GT(walk_->frameCount, 0);
  const WalkFrame* first = walk_->FrameAt(1);
  EXPECT_NEAR(first->eye[0], 0.0, 1e-12);
  EXPECT_NEAR(first->eye[1], 2.0, 1e-12);
  // Four pieces, one per corner, each from midpoint to midpoint: every
  // frame keeps within the square and passes near each side's middle.
  bool nearMiddles[4] = {};
  // These are the joints of the four pieces. Frames come at fixed steps and need not land on a
  // joint, so coming within 0.1 of it is enough.
  const P3 middles[4] = {{2, 0, 0}, {4, 2, 0}, {2, 4, 0}, {0, 2, 0}};
  for (std::int32_t i = 1; i <= walk_->frameCount; ++i) {
    const WalkFrame* f = walk_->FrameAt(i);
    EXPECT_GE(f->eye[0], -1e-9);
    EXPECT_LE(f->eye[0], 4 + 1e-9);
    for (int m = 0; m < 4; ++m)
      if (std::hypot(f->eye[0] - middles[m].x, f->eye[1] - middles[m].y) < 0.1)
        nearMiddles[m] = true;
  }
  for (bool seen : nearMiddles) EXPECT_TRUE(seen);
  walk_->FreeFrames();
}

TEST_F(WalkThroughTest, EachFrameTakesTheAnglesOfTheNextOne) {
  // Looking along +y at the start and along +x at the end; the middle
  // direction is the end's look-at seen from the piece's control point.
  walk_->ComputeFrames(Path({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {1, 0, 0}}));
  const std::int32_t n = walk_->frameCount;
  ASSERT_EQ(n, 71);
  // The path is one piece whose control point is (0.5, 0, 0). The end's look-at is (1, 0, 0) + (1,
  // 0, 0) = (2, 0, 0), which seen from the control point gives dm = (1.5, 0, 0).
  const P3 ds{0, 1, 0}, dm{1.5, 0, 0}, de{1, 0, 0};
  auto expected = [&](std::int32_t frame) {
    // The direction is blended in two halves, ds to dm and then dm to de. Frame 2 has t = 1/72 and
    // f = 1/36, so the direction is (1.5/36, 35/36), a bearing of about 2.45 and an azimuth of
    // about -177.55.
    const double t = (frame - 1) / 72.0;
    const P3& a = t > 0.5 ? dm : ds;
    const P3& b = t > 0.5 ? de : dm;
    const double f = t > 0.5 ? 2 * (t - 0.5) : 2 * t;
    return Bearing((1 - f) * a.x + f * b.x, (1 - f) * a.y + f * b.y) - 180.0;
  };
  // Index 36 checks the join of the halves: the expected angle is that of frame 37, where t is
  // exactly 0.5 and f is 1, so the direction is dm and the azimuth -90.
  for (std::int32_t i : {1, 2, 36, 70})
    EXPECT_NEAR(walk_->FrameAt(i)->azimuth, expected(i + 1), 1e-9) << i;
  // The last frame has no successor to take angles from and keeps its own.
  EXPECT_NEAR(walk_->FrameAt(n)->azimuth, expected(n), 1e-9);
  for (std::int32_t i = 1; i <= n; ++i) EXPECT_EQ(walk_->FrameAt(i)->elevation, 0.0);
  walk_->FreeFrames();
}

TEST_F(WalkThroughTest, ViewAnglesOfDirections) {
  struct Case {
    const char* name;
    double dy, dx, dz;
    double azimuth, elevation;
  };
  // The columns follow the order of the call, dy before dx. Azimuth is the bearing less 180, so +x
  // gives 90 - 180 = -90. Vertical directions have no bearing and get -180, and the zero direction
  // gets the same angles as straight up.
  const Case cases[] = {
      {"straight up", 0, 0, 1, -180, 90},
      {"straight down", 0, 0, -1, -180, -90},
      {"zero (angles of 0)", 0, 0, 0, -180, 90},
      {"along +y", 1, 0, 0, -180, 0},
      {"along +x", 0, 1, 0, -90, 0},
      {"along -y", -1, 0, 0, 0, 0},
      {"up at 45 along +x", 0, 1, 1, -90, 45},
  };
  for (const Case& c : cases) {
    // The start values are far outside the range of angles, so a result left unwritten fails the
    // comparison.
    double az = 1e9, el = 1e9;
    walk_->ViewAnglesOfDirection(az, el, c.dy, c.dx, c.dz);
    EXPECT_NEAR(az, c.azimuth, 1e-9) << c.name;
    EXPECT_NEAR(el, c.elevation, 1e-9) << c.name;
  }
}

TEST_F(WalkThroughTest, MovieSettingsInBothByteOrdersAndWrongLengthSkipped) {
  walk_->movie.spatialQuality = 700;
  walk_->movie.depth = 32;
  walk_->movie.frameRate = 15 << 16;
  walk_->movie.speedChoice = 4;
  // As a 16.16 number this is 1.5, so both halves of the field hold something other than zero.
  walk_->movie.customSpeed = 3 << 15;
  // Four different bytes make a missing or doubled reversal show, and the reserved field has to
  // survive the round trip like the others.
  walk_->movie.reserved16 = 0x01020304;
  const WalkMovieSettings written = walk_->movie;
  const Bytes native = Capture([&](std::int16_t f) { walk_->WriteToolSettings(f); });
  // The settings are 44 bytes behind a head of three 32-bit words, the last of which, at offset 8,
  // is the length of what follows.
  ASSERT_EQ(native.size(), 12u + 44u);
  EXPECT_EQ(Field<std::int32_t>(native, 8), 44);
  EXPECT_EQ(std::memcmp(native.data() + 4 + 8, native.data() + 12, 0), 0);

  Bytes foreign = native;
  for (std::size_t at : {0, 4, 8}) std::reverse(foreign.begin() + at, foreign.begin() + at + 4);
  // Each field written by the other machine: 32-bit fields reversed, the
  // two 16-bit ones swapped.
  for (std::size_t at : {0, 4, 8, 12, 16, 22, 26, 30, 34, 40})
    std::reverse(foreign.begin() + 12 + at, foreign.begin() + 12 + at + 4);
  // Together with the ten 32-bit fields above, these two 16-bit fields cover the 44 bytes without
  // a gap: 10 x 4 + 2 x 2. A field added to the settings needs its offset in one of these lists.
  for (std::size_t at : {20, 38}) std::swap(foreign[12 + at], foreign[12 + at + 1]);
  for (bool other : {false, true}) {
    SCOPED_TRACE(other);
    // Going back to the defaults first means that a match with the written settings can come only
    // from the read.
    walk_->InitDefaults();
    // The byte order is a global flag that the reader consults. It is cleared right after the
    // replay so that later reads do not inherit it.
    ForeignByteOrderFlag = other ? 1 : 0;
    Replay(other ? foreign : native, [&](std::int16_t f) { walk_->ReadToolSettings(f); });
    ClearReadingFlags();
    EXPECT_EQ(std::memcmp(&walk_->movie, &written, sizeof written), 0);
  }

  // A wrong length: the bytes are consumed, no failure, the defaults stay.
  for (std::int32_t length : {0, 40, 48}) {
    SCOPED_TRACE(length);
    Bytes wrong(native.begin(), native.begin() + 12);
    std::memcpy(wrong.data() + 8, &length, 4);
    // The filler differs from the defaults, so bytes wrongly taken as settings would show up in
    // the depth.
    for (std::int32_t i = 0; i < length; ++i) wrong.push_back(0xEE);
    walk_->movie.depth = 99;
    walk_->InitDefaults();
    // Replay's result is compared with the whole input, 12 + 40 = 52 bytes for the second length.
    // A reader that stopped early would leave whatever follows in a document misplaced.
    EXPECT_EQ(Replay(wrong, [&](std::int16_t f) { walk_->ReadToolSettings(f); }),
              std::int32_t(wrong.size()));
    EXPECT_EQ(+walk_->movie.depth, 16);
  }
}

TEST_F(WalkThroughTest, PathReadsBackInBothByteOrders) {
  tb::Handle h = Path({{1.5, -2, 3}, {4, 5, -6}, {7, 8, 9}});
  // A flag on the second eye point gives the byte-order check below a byte that must stay where it
  // is.
  WalkVertexAt(h, 1)->flag = 1;
  const std::int32_t size = tb::GetHandleSize(h);
  // A path takes 230 bytes of header and 26 per vertex, so three eyes with their look-ats make 230
  // + 156 = 386. The stream adds four bytes before the record and four after it.
  ASSERT_EQ(size, 230 + 26 * 6);
  const Bytes native = Capture([&](std::int16_t f) { walk_->WriteElement(f, h); });
  ASSERT_EQ(native.size(), std::size_t(4 + size + 4));
  Bytes foreign = native;
  {
    // The record is copied into a handle of its own because the vertex accessor works on handles.
    // The copy is released at the end of this block, after its bytes have gone back into the
    // stream.
    tb::OwnedHandle copy(tb::NewHandle(size));
    std::memcpy(tb::Deref(copy.get()), foreign.data() + 4, std::size_t(size));
    // The other machine's record: its header and reals reversed.
    FlipSpaceRecord(tb::Deref(copy.get()));
    for (std::int32_t k = 0; k < 6; ++k) {
      WalkVertex* v = WalkVertexAt(copy.get(), k);
      tb::ReverseEightBytesAt(&v->x);
      tb::ReverseEightBytesAt(&v->y);
      tb::ReverseEightBytesAt(&v->z);
    }
    std::memcpy(foreign.data() + 4, tb::Deref(copy.get()), std::size_t(size));
  }
  std::reverse(foreign.begin(), foreign.begin() + 4);
  // The first four bytes of the record are reversed here, apart from the header flip above, as are
  // the words before and after the record.
  std::reverse(foreign.begin() + 4, foreign.begin() + 8);
  std::reverse(foreign.end() - 4, foreign.end());
  EXPECT_EQ(foreign[4 + 230 + 26 + 24], 1);  // the flag byte is not swapped
  for (bool other : {false, true}) {
    SCOPED_TRACE(other);
    ForeignByteOrderFlag = other ? 1 : 0;
    tb::Handle back;
    // The read goes through the handler and not through walk_, so the handler has to find the
    // right tool from the stored data.
    Replay(other ? foreign : native, [&](std::int16_t f) { handler_->ReadElement(f, &back); });
    ClearReadingFlags();
    ASSERT_TRUE(back);
    EXPECT_EQ(ToolOfElement(back), walk_);
    EXPECT_TRUE(walk_->IsValidElement(back));
    // The comparison starts at byte 36 and covers the remaining 350 bytes, the vertices among
    // them; the first 36 bytes of the header are not compared.
    EXPECT_EQ(std::memcmp(tb::Deref(back) + 36, tb::Deref(h) + 36, std::size_t(size - 36)), 0);
    // This element was made by the reader and is not in made_, so it is released here.
    walk_->DisposeElement(&back);
  }
}

TEST_F(WalkThroughTest, DamagedPathsAreRefusedWithNothingLeft) {
  tb::Handle h = Path({{0, 0, 0}, {1, 0, 0}});
  const Bytes native = Capture([&](std::int16_t f) { walk_->WriteElement(f, h); });
  struct Case {
    const char* name;
    std::int16_t count;
  };
  // Vertex counts the block cannot hold, and a path of one vertex.
  const Case cases[] = {{"more vertices than stored", 6}, {"one vertex", 1}};
  // The stored path has four vertices in 230 + 104 = 334 bytes. A count of 6 would need 386, and a
  // count of 1 cannot pair an eye with a look-at.
  for (const Case& c : cases) {
    Bytes damaged = native;
    // The vertex count sits at byte 38 of the record, which itself starts four bytes into the
    // stream.
    std::memcpy(damaged.data() + 4 + 38, &c.count, 2);
    const std::int64_t live = tb::LiveHandleCount();
    // The handle starts out nonzero, so the check below passes only if the failed read clears it.
    tb::Handle refused(12345);
    try {
      Replay(damaged, [&](std::int16_t f) { handler_->ReadElement(f, &refused); });
      ADD_FAILURE() << c.name << ": read";
    } catch (const tb::FailureError& e) {
      EXPECT_EQ(e.code(), 1) << c.name;
    }
    EXPECT_FALSE(refused) << c.name;
    // The number of live handles must be back where it was, so a refused read has to release the
    // block it had begun to fill.
    EXPECT_EQ(tb::LiveHandleCount(), live) << c.name;
  }
}

// The walk tool from the user's side: clicks in plan, a double click, the
// name asked; the drawing's 3D list gains a path of the clicked eye
// points, each looking half a unit ahead toward the next. A cancelled name
// leaves the drawing as it was.
TEST_F(WalkThroughTest, ClickedPointsBecomeANamedPathInThe3DList) {
  TMainDocument& d = *documents_.front();
  TLayerHandler& store = *walk_->layerHandler;
  ASSERT_TRUE(store.list3D);
  std::optional<std::string> answer;
  std::string proposed;
  // The presenter captures locals of this test by reference. The earlier one is kept so that it
  // can be put back at the end, before those locals go out of scope.
  TextDialogPresenter previous =
      SetTextDialogPresenter([&](const TextDialogRequest&, std::string& text) {
        proposed = text;
        // Returning false stands for Cancel in the name dialog; the proposed text has been noted
        // by then in both cases.
        if (!answer) return false;
        text = *answer;
        return true;
      });
  const std::uint8_t savedIn3D = handler_->drawIn3D;
  handler_->drawIn3D = 1;  // the modelling mode: new elements are 3D
  const tb::Point clicks[] = {{40, 30}, {40, 90}, {100, 90}};
  const auto clickPath = [&] {
    EXPECT_TRUE(handler_->SelectToolById(kWalkThroughCommand, 0));
    EXPECT_EQ(handler_->CurrentTool(), walk_);
    for (tb::Point p : clicks) {
      handler_->MouseMoved(p);
      handler_->TrackPoint(p);
    }
    // The double click falls on the last clicked point and ends the path without adding to it,
    // which is why three eye points are expected below and not four.
    handler_->DoubleClick(clicks[2]);
    app_.PerformQueuedCommands();  // the tool's action command builds the path
  };
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    std::int32_t added;
    std::int32_t counterStep;  // the numbers of the tool's counter used up
  };
  const Case cases[] = {{"named", std::string("Garden walk"), 1, 1},
                        {"cancelled", std::nullopt, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer = c.answer;
    const std::int32_t before3D = store.list3D->ElementCount();
    const std::int32_t counter = walk_->elementCounter;
    const std::int32_t before2D = store.CurrentList() ? store.CurrentList()->ElementCount() : 0;
    clickPath();
    EXPECT_FALSE(proposed.empty()) << "the dialog proposes the element's name";
    EXPECT_EQ(store.list3D->ElementCount(), before3D + c.added);
    EXPECT_EQ(store.CurrentList() ? store.CurrentList()->ElementCount() : 0, before2D)
        << "nothing 2D is left from the clicks";
    // A number is taken from the counter only when the path is really made, so a cancelled name
    // leaves no gap in the numbering.
    EXPECT_EQ(walk_->elementCounter, counter + c.counterStep);
    if (!c.added) continue;
    tb::Handle path = tb::kNoHandle, h;
    store.list3D->ObjectListBeginIteration();
    while (store.list3D->ObjectListNext(&h)) path = h;
    ASSERT_TRUE(path);
    EXPECT_EQ(ToolOfElement(path), walk_);
    ASSERT_EQ(WalkEyeCount(path), 3);
    const std::uint8_t* name = ElementHeader(path)->name;
    // The name is a Pascal string: its first byte is the length and the text follows.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "Garden walk");
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      // The expected eye point is worked out from the click in two steps, screen to drawing and
      // then drawing plane to 3D, so the test does not depend on the zoom or origin of the layout.
      const RealPair w = d.layout->LayOutScreenToWorldPoint(clicks[i]);
      Coord3 want;
      PlanePointTo3D(w.first, w.second, want, 1, 0);
      const WalkVertex eye = *WalkVertexAt(path, i), look = *WalkVertexAt(path, 3 + i);
      EXPECT_NEAR(eye.x, want[0], 1e-9);
      EXPECT_NEAR(eye.y, want[1], 1e-9);
      EXPECT_NEAR(eye.z, want[2], 1e-9);
      EXPECT_NEAR(std::hypot(look.x - eye.x, look.y - eye.y, look.z - eye.z), 0.5, 1e-9);
      // The path's bounds hold every clicked point, so it is drawn, picked
      // and fitted where it was clicked.
      const ElementRecord* e = ElementHeader(path);
      EXPECT_TRUE(e->minV <= w.first && w.first <= e->maxV && e->minH <= w.second &&
                  w.second <= e->maxH)
          << w.first << "," << w.second << " outside " << e->minV << ".." << e->maxV << ", "
          << e->minH << ".." << e->maxH;
      if (i < 2) {
        const WalkVertex next = *WalkVertexAt(path, i + 1);
        const double along = std::hypot(next.x - eye.x, next.y - eye.y);
        const double dot =
            (look.x - eye.x) * (next.x - eye.x) + (look.y - eye.y) * (next.y - eye.y);
        // The first eye looks straight along the first leg; at the corner
        // the look follows the rounded path, still forward.
        if (i == 0) {
          // The look vector is 0.5 long, so the dot product reaches 0.5 x along only when it
          // points exactly along the leg; a turned look would give less.
          EXPECT_NEAR(dot, 0.5 * along, 1e-9) << "looking toward the next point";
        }
        EXPECT_GT(dot, 0.0) << "looking forward";
      }
    }
  }
  handler_->drawIn3D = savedIn3D;
  SetTextDialogPresenter(std::move(previous));
}

TEST_F(WalkThroughTest, PathsAreHitNearTheirCurve) {
  struct Case {
    const char* name;
    std::vector<P3> eyes;
    double pick[2];
    bool hit;
  };
  // Tolerance 0.1; a two-point path is its straight line, a longer one its
  // curve through the midpoints (which cuts the corner at (4, 0)).
  const Case cases[] = {
      {"on a two-point line", {{0, 0, 0}, {4, 0, 0}}, {2, 0.05}, true},
      {"beside a two-point line", {{0, 0, 0}, {4, 0, 0}}, {2, 0.5}, false},
      {"on the curve", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, {3, 1}, true},
      {"at the cut corner", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, {4, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With three eyes the curve is one piece from the first to the last with the corner as control
    // point. Its middle is 0.25 (0, 0) + 0.5 (4, 0) + 0.25 (4, 4) = (3, 1), which is hit, while
    // the corner (4, 0) lies about 1.41 away.
    tb::Handle h = Path(c.eyes);
    PickRecord pick;
    pick.pickPoint[0] = c.pick[0];
    pick.pickPoint[1] = c.pick[1];
    pick.pickDistance = 0.1;
    EXPECT_EQ(walk_->HitTest(h, pick), c.hit);
    // The pick record is used for input and output alike. An exact comparison is right here, as a
    // changed tolerance would affect the next element tested with the same record.
    EXPECT_EQ(pick.pickDistance, 0.1) << "the tolerance is put back";
    if (c.hit && c.eyes.size() > 2) {
      EXPECT_EQ(pick.hitFlag, 3);
      EXPECT_EQ(pick.hitGeometry, 5);
    }
  }
}

// Test display services recording the cameras the preview shows.
struct Recorder {
  // The members are static so that the lambdas installed as services can reach them without
  // captures. They outlive a test, so each case below sets them again before it plays.
  static inline std::vector<WalkFrame> shown;
  static inline tb::Handle chosen;
  static inline int cancelAfter = -1;
  static inline int begun = 0, ended = 0;
};

TEST_F(WalkThroughTest, PreviewPlaysTheRangeAndStopsOnCancel) {
  tb::Handle path = Path({{0, 0, 0}, {1, 0, 0}});  // 71 frames
  WalkDisplayServices& s = WalkDisplay();
  s.runMovieSettings = [](TWalkThrough&, TLayerG*, std::int16_t title) {
    EXPECT_EQ(title, 5);
    return Recorder::chosen;
  };
  s.beginPreview = [](TWalkThrough&) { ++Recorder::begun; };
  s.endPreview = [](TWalkThrough&) { ++Recorder::ended; };
  s.previewFrame = [](TWalkThrough&, const WalkFrame& f) { Recorder::shown.push_back(f); };
  // A negative cancelAfter means no cancel. Otherwise the answer turns to true once that many
  // frames have been shown.
  s.userCancelled = [] {
    return Recorder::cancelAfter >= 0 && int(Recorder::shown.size()) >= Recorder::cancelAfter;
  };
  struct Case {
    const char* name;
    std::int32_t first, last;
    int cancelAfter;
    std::size_t shown;
    double firstEye;
  };
  // A last frame of 0 means up to the end. The range 60 to 500 is cut to 60 to 71, which is 12
  // frames, the first at 59/72; -3 to 2 starts at frame 1 and shows 2.
  const Case cases[] = {
      {"0 and 0: every frame", 0, 0, -1, 71, 0.0},
      {"last above the count is cut", 60, 500, -1, 12, 59 / 72.0},
      {"negative first", -3, 2, -1, 2, 0.0},
      {"cancel after the current frame", 0, 0, 3, 3, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder::shown.clear();
    Recorder::begun = Recorder::ended = 0;
    Recorder::chosen = path;
    Recorder::cancelAfter = c.cancelAfter;
    walk_->firstFrame = c.first;
    walk_->lastFrame = c.last;
    // No frames are computed beforehand: PreviewWalk works them out from the path that the
    // settings dialog returns.
    walk_->PreviewWalk();
    // This has to be a fatal assertion, since front() below is undefined on an empty vector.
    ASSERT_EQ(Recorder::shown.size(), c.shown);
    EXPECT_NEAR(Recorder::shown.front().eye[0], c.firstEye, 1e-12);
    EXPECT_EQ(Recorder::begun, 1);
    // The preview is closed exactly once after a cancel too, so begin and end stay paired.
    EXPECT_EQ(Recorder::ended, 1);
  }
  // No path chosen: nothing plays.
  Recorder::shown.clear();
  Recorder::begun = 0;
  Recorder::chosen = tb::kNoHandle;
  walk_->PreviewWalk();
  EXPECT_TRUE(Recorder::shown.empty());
  EXPECT_EQ(Recorder::begun, 0);
  walk_->FreeFrames();
}

}  // namespace
}  // namespace tools_test
