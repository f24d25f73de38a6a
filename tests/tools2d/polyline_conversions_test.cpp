// The polyline's conversions: collinear vertex removal, the B-spline,
// rounded and chamfered corners from the chamfer settings, exploding into
// lines, the split into parallel polylines, and walk paths.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/text_dialogs.h"
#include "document/vrel_command.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools2d/poly_morph.h"

namespace tools2d_test {
namespace {

using tools_test::Bytes;

// Tests that turn polylines into other elements: each builds a polyline through the fixture, runs
// a conversion on the address of its handle, then compares vertices, figure table or raw bytes.
// Most conversions go through ApplyTransform, where the record's code picks one: 11 splits, 12
// makes a spline, 13 chamfers, 14 rounds, 18 adds a walk path. BytesOf copies a whole element
// block, which lets a refused conversion be checked for leaving every byte alone. The split hook
// and the text dialog presenter are shared state, so the tests that replace them put the former
// ones back.
Bytes BytesOf(tb::Handle h) { return Bytes(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h)); }

TEST_F(Tools2DTest, CollinearVerticesGoAndAClosedFigureRestartsAtTheCornerBefore) {
  struct Case {
    const char* what;
    Figure in;
    Figure out;
  };
  // In the closed square both ends lie at (5, 0), on the side from (0, 0) to (10, 0). Dropping
  // that vertex moves the start to the corner (0, 0), so six vertices become five and the last one
  // must repeat the new first.
  const Case cases[] = {
      {"open run", {{0, 0}, {0, 5}, {0, 10}}, {{0, 0}, {0, 10}}},
      {"closed square from the middle of a side",
       {{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"no corner on a line", {{0, 0}, {0, 5}, {5, 5}}, {{0, 0}, {0, 5}, {5, 5}}},
      {"two vertices in a row on the line",
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 4}},
       {{0, 0}, {3, 0}, {3, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Held by reference because the conversion takes the handle's address: a handle stored through
    // that pointer then also reaches the place MakePolyline's reference refers to.
    tb::Handle& h = MakePolyline({c.in});
    RemoveCollinearVertices(&h);
    ASSERT_TRUE(h);
    EXPECT_EQ(Vertices(h), c.out);
    // Figure entries hold the first and last vertex number, counted from 1 and both inclusive, so
    // the table must shrink together with the vertices.
    EXPECT_EQ(Figures(h), (std::vector<FigureEntry>{{1, std::int16_t(c.out.size())}}));
    EXPECT_EQ(ElementHeader(h)->selected, 1);
    for (std::int16_t i = 1; i <= ElementHeader(h)->pointCount; ++i)
      EXPECT_EQ(ElementVertex(h, i)->flag, 1) << "the whole element stays selected";
  }
  // Each figure of its own; a line and a short polyline stay as they are.
  tb::Handle& two = MakePolyline({{{0, 0}, {0, 5}, {0, 10}}, {{5, 0}, {6, 1}, {7, 2}, {9, 0}}});
  // The second figure starts at vertex 4 before the call. Figure 1 loses (0, 5) and figure 2 loses
  // (6, 1), so the second entry must go from 4..7 to 3..5; shortening a figure shifts the entries
  // of those after it.
  RemoveCollinearVertices(&two);
  EXPECT_EQ(Vertices(two), (Figure{{0, 0}, {0, 10}, {5, 0}, {7, 2}, {9, 0}}));
  EXPECT_EQ(Figures(two), (std::vector<FigureEntry>{{1, 2}, {3, 5}}));
  tb::Handle& line = MakePolyline({{{0, 0}, {0, 5}}}, &Line());
  const Bytes lineBefore = BytesOf(line);
  RemoveCollinearVertices(&line);
  EXPECT_EQ(BytesOf(line), lineBefore);
  // An empty handle has to pass through unchanged, so callers need not test for it first.
  tb::Handle none = tb::kNoHandle;
  RemoveCollinearVertices(&none);
  EXPECT_FALSE(none);
}

TEST_F(Tools2DTest, PolylinesBuiltFromPointListsAreCleanAndUnselected) {
  const std::vector<ToolPoint> square{{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 0}};
  // The same square as in the test before, but coming from a bare point list. The builder also
  // removes the mid-side vertex, yet leaves element and vertices unselected, whereas
  // RemoveCollinearVertices above ends with all of them selected.
  tb::Handle& h = Own(BuildPolylineFromPointList(square, *handler_, 1840));
  ASSERT_TRUE(h);
  EXPECT_EQ(ElementHeader(h)->pointCount, 5);
  const std::vector<ToolPoint> v = Vertices(h);
  EXPECT_EQ(v.front(), v.back());
  // Corners of this square have only 0 and 10 as coordinates; a coordinate of 5 would betray a
  // vertex left in the middle of a side.
  for (const ToolPoint& p : v) EXPECT_TRUE(p.v != 5 && p.h != 5) << "a corner, not mid-side";
  EXPECT_EQ(ElementHeader(h)->selected, 0);
  for (std::int16_t i = 1; i <= 5; ++i) EXPECT_EQ(ElementVertex(h, i)->flag, 0);
}

TEST_F(Tools2DTest, LongRunsLoseTheirCollinearHalf) {
  // A zigzag with a collinear midpoint on every other segment.
  Figure zigzag;
  // Each round adds a corner at height 0 or 2 and a midpoint at height 1: i = 0 gives (0, 0) and
  // (1, 1), i = 1 gives (2, 2) and (3, 1).
  for (int i = 0; i < 2000; ++i) {
    const double up = (i % 2) ? 1 : 0;
    zigzag.push_back({double(2 * i), up * 2});
    zigzag.push_back({double(2 * i + 1), 1});  // on the line to the next corner
  }
  // Closes the last slope: the midpoint (3999, 1) lies between (3998, 2) and this end, so it is
  // removed like the others. Of 4001 vertices the 2000 midpoints go and 2001 stay.
  zigzag.push_back({4000, 0});
  tb::Handle& h = MakePolyline({zigzag});
  RemoveCollinearVertices(&h);
  EXPECT_EQ(ElementHeader(h)->pointCount, 2001);
}

TEST_F(Tools2DTest, OneFigureOfThreeVerticesBecomesASpline) {
  TTool* spline = handler_->FindToolById(1842);
  ASSERT_NE(spline, nullptr);
  tb::Handle& h = MakePolyline({{{0, 0}, {5, 5}, {10, 0}}});
  int calls = 0;
  // The lambda captures nothing; the counter travels through the callback's data pointer, which
  // ApplyTransform has to hand on unchanged.
  auto count = [](tb::Handle, void* data) { ++*static_cast<int*>(data); };
  TransformRecord r;
  r.code = 12;
  ASSERT_TRUE(Polyline().ApplyTransform(&h, r, count, &calls));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ToolOfElement(h), spline);
  // The expected size comes from the spline tool, not from the polyline's formula, so the block
  // must be laid out for its new kind and not just carry another kind number.
  EXPECT_EQ(tb::GetHandleSize(h), spline->ElementHandleSize(3));
  EXPECT_EQ(Vertices(h), (Figure{{0, 0}, {5, 5}, {10, 0}}));
  // Two figures, or two vertices: nothing changes, no callback.
  tb::Handle& two = MakePolyline({{{0, 0}, {5, 5}, {10, 0}}, {{1, 1}, {2, 2}, {3, 1}}});
  tb::Handle& shortOne = MakePolyline({{{0, 0}, {5, 5}}});
  for (tb::Handle* p : {&two, &shortOne}) {
    const Bytes before = BytesOf(*p);
    EXPECT_FALSE(Polyline().ApplyTransform(p, r, count, &calls));
    EXPECT_EQ(BytesOf(*p), before);
  }
  // Still the one call from the successful conversion: a refusal must not report a changed
  // element.
  EXPECT_EQ(calls, 1);
}

TEST_F(Tools2DTest, ChamferSettingsChooseTheCornerOfAPolyline) {
  // The kind goes into the handler's chamfer settings; type and value are read back from the
  // corner record of vertex 2. Mind the order of the last two: first is compared with c[1] and
  // second with c[0].
  struct Case {
    std::int32_t kind;
    std::int16_t type;
    float value;
    double first, second;  // offsets 40 and 32
  };
  // Kind 1 combines distance 0.5 with the angle 30, kind 2 takes 0.5 and 0.75, and kind 3 uses
  // 1.25 on both sides. For kind 7 the point C is vertex 2 itself, (10, 0), which appears here as
  // first 0 and second 10.
  const Case cases[] = {
      {1, 2, 30, 0.5, -1},  // the second distance is computed
      {2, 3, 0, 0.5, 0.75},
      {3, 4, 30, 1.25, 1.25},
      {7, 0, 0, 0, 10},  // a plain corner: C is the vertex
  };
  // Three different distances, so that reading the wrong slot for a kind gives a wrong number and
  // not an accidental match.
  handler_->chamferDistances[0] = 0.5;
  handler_->chamferDistances[1] = 0.75;
  handler_->chamferDistances[2] = 1.25;
  handler_->chamferAngle = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    handler_->chamferKind = c.kind;
    tb::Handle& h = MakePolyline({{{0, 0}, {10, 0}, {10, 10}}});
    // The flag marks the corner to be changed. Vertex 2 is the only one of this open polyline with
    // a segment on both sides.
    ElementVertex(h, 2)->flag = 1;
    TransformRecord r;
    r.code = 13;
    r.parameter = 9;  // not used
    ASSERT_TRUE(Polyline().ApplyTransform(&h, r, nullptr, nullptr));
    EXPECT_TRUE(ToolOfElement(h)->IsPolyMorph());
    // A poly-morph has the same 110 byte header, but 72 bytes for each vertex: 326 bytes for
    // three.
    EXPECT_EQ(tb::GetHandleSize(h), 110 + 72 * 3);
    const PolyMorphCornerRecord& corner = *PolyMorphCorner(h, 2);
    // The unary plus passes a temporary to the macro, which takes its arguments by reference. The
    // corner records follow a 110 byte header, so their fields need not be aligned for a reference
    // to their type.
    EXPECT_EQ(+corner.type, c.type);
    EXPECT_EQ(+corner.value, c.value);
    EXPECT_DOUBLE_EQ(+corner.c[1], c.first);
    // A negative second marks a value the table does not state, so only the kinds that fix both
    // numbers are compared.
    if (c.second >= 0) {
      EXPECT_DOUBLE_EQ(+corner.c[0], c.second);
    }
  }
  // Code 14 rounds with the record's radius; two vertices are too few.
  tb::Handle& h = MakePolyline({{{0, 0}, {10, 0}, {10, 10}}});
  ElementVertex(h, 2)->flag = 1;
  TransformRecord round;
  round.code = 14;
  round.parameter = 2;
  ASSERT_TRUE(Polyline().ApplyTransform(&h, round, nullptr, nullptr));
  EXPECT_EQ(+PolyMorphCorner(h, 2)->type, 1);
  // At a right angle the arc touches each side one radius away from the corner. With radius 2 at
  // (10, 0) the side coming from (0, 0) is left at 10 - 2 = 8.
  EXPECT_NEAR(+PolyMorphCorner(h, 2)->a[0], 8, 1e-9);
  // Two vertices are too few; two figures cannot become one poly-morph.
  tb::Handle& shortOne = MakePolyline({{{0, 0}, {10, 0}}});
  tb::Handle& twoFigures = MakePolyline({{{0, 0}, {10, 0}, {10, 10}}, {{20, 0}, {30, 0}}});
  int calls = 0;
  auto count = [](tb::Handle, void* data) { ++*static_cast<int*>(data); };
  for (tb::Handle* p : {&shortOne, &twoFigures}) {
    // With everything selected, the refusal below can only come from the number of vertices or
    // figures, not from a missing selection. The bytes are copied afterwards because selecting
    // changes the record.
    SetSelectedAll(*p);
    const Bytes before = BytesOf(*p);
    EXPECT_FALSE(Polyline().ApplyTransform(p, round, count, &calls));
    EXPECT_EQ(BytesOf(*p), before);
  }
  EXPECT_EQ(calls, 0);
}

TEST_F(Tools2DTest, ExplodingGivesOneNamedLinePerSegmentAndALineComesBack) {
  // A copy of the handle, not a reference, because the fixture's own entry is dropped next. Left
  // in place, that entry would still name a block that the explosion has disposed of.
  tb::Handle h = MakePolyline({{{0, 0}, {0, 1}, {1, 1}}, {{5, 5}, {6, 5}, {6, 6}, {5, 5}}});
  owned_.pop_back();  // exploding disposes it
  tb::Str255 name;
  name.Assign("Fence");
  Polyline().SetElementName(h, name);
  ElementHeader(h)->layer = 2;
  ElementHeader(h)->pen = PenRecord{2, 3, 0, 0, 0};
  fw::TDynamicArray* pieces = Polyline().ExplodeCollecting(&h);
  EXPECT_FALSE(h);
  ASSERT_NE(pieces, nullptr);
  // Three vertices give two segments and the closed figure of four gives three. No line may join
  // the end of figure 1 at (1, 1) to the start of figure 2 at (5, 5).
  const Figure ends[5][2] = {{{{0, 0}, {0, 1}}},
                             {{{0, 1}, {1, 1}}},
                             {{{5, 5}, {6, 5}}},
                             {{{6, 5}, {6, 6}}},
                             {{{6, 6}, {5, 5}}}};
  ASSERT_EQ(pieces->GetSize(), 5);
  for (fw::ArrayIndex i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    tb::Handle piece;
    pieces->AtGet(i, &piece);
    // The array only carries handles; each piece is handed to the fixture, since freeing the array
    // does not dispose of the elements.
    Own(piece);
    EXPECT_EQ(ToolOfElement(piece), &Polyline());
    // A single segment in polyline form: 110 for the header, 2 * 18 for the vertices, 2 for the
    // figure count and 4 for its one entry.
    EXPECT_EQ(tb::GetHandleSize(piece), 152);
    EXPECT_EQ(Vertices(piece), ends[i - 1][0]);
    // Names are stored with their length in byte 0 and the text from byte 1, so the length is
    // checked before the characters.
    EXPECT_EQ(ElementHeader(piece)->name[0], 5);
    EXPECT_EQ(std::memcmp(ElementHeader(piece)->name + 1, "Fence", 5), 0);
    EXPECT_EQ(ElementHeader(piece)->layer, 2);
    EXPECT_EQ(ElementHeader(piece)->pen.lineType, 3);
  }
  pieces->Free();
  // A line comes back as a polyline of one figure.
  tb::Handle line = MakePolyline({{{0, 0}, {3, 4}}}, &Line());
  owned_.pop_back();
  pieces = Line().ExplodeCollecting(&line);
  EXPECT_FALSE(line);
  ASSERT_NE(pieces, nullptr);
  ASSERT_EQ(pieces->GetSize(), 1);
  tb::Handle back;
  pieces->AtGet(1, &back);
  Own(back);
  pieces->Free();
  EXPECT_EQ(ToolOfElement(back), &Polyline());
  EXPECT_EQ(Figures(back), (std::vector<FigureEntry>{{1, 2}}));
}

TEST_F(Tools2DTest, KindsWithoutTheirOwnExplosionGiveOneFigureLines) {
  // A kind of the base tool (kind 6) splits through the base: each piece is
  // a line of the polyline kind with its single figure.
  TTool& plain = *handler_->ToolOfKind(6);
  // The block starts zeroed and stays with the guard until the explosion takes it over, so a throw
  // while it is being filled does not leak it.
  tb::OwnedHandle made(tb::NewHandleClear(plain.ElementHandleSize(3)));
  plain.InitElementStyle(made.get());
  ElementHeader(made.get())->pointCount = 3;
  const double points[3][2] = {{0, 0}, {0, 4}, {3, 4}};
  for (std::int16_t i = 1; i <= 3; ++i) {
    ElementVertex(made.get(), i)->first = points[i - 1][0];
    ElementVertex(made.get(), i)->second = points[i - 1][1];
  }
  // The bounds come after the count and the coordinates because they are computed from them.
  plain.ComputeElementBounds(made.get());
  // ExplodeCollecting disposes of the element it is given, so the guard must let go first or the
  // block would be freed twice.
  tb::Handle h = made.release();
  fw::TDynamicArray* pieces = plain.ExplodeCollecting(&h);
  EXPECT_FALSE(h);
  ASSERT_NE(pieces, nullptr);
  ASSERT_EQ(pieces->GetSize(), 2);
  for (fw::ArrayIndex i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    tb::Handle piece;
    pieces->AtGet(i, &piece);
    Own(piece);
    EXPECT_EQ(ToolOfElement(piece), &Polyline());
    EXPECT_TRUE(Polyline().IsValidElement(piece));
    EXPECT_EQ(Figures(piece), (std::vector<FigureEntry>{{1, 2}}));
  }
  pieces->Free();
}

// A split that makes a group of one copy per figure, as the parallel kind
// would with parallels.
tb::Handle SplitForTest(TTool& parallel, tb::Handle* polyline) {
  TToolHandler& handler = *parallel.toolHandler;
  auto* poly = dynamic_cast<TMyPolyLine*>(ToolOfElement(*polyline));
  const std::int16_t m = PolylineFigureCount(*polyline);
  tb::Handle group = handler.NewGroupElement(m);
  SetGroupType(group, kGroupOf2D);
  for (std::int16_t k = 1; k <= m; ++k) {
    // Copied by value, so no pointer into the polyline's block is held while new elements are
    // allocated in the loop.
    const FigureEntry f = *PolylineFigure(*polyline, k);
    std::vector<ToolPoint> points;
    for (std::int16_t i = f.first; i <= f.last; ++i)
      points.push_back({ElementVertex(*polyline, i)->first, ElementVertex(*polyline, i)->second});
    SetGroupMember(group, k, NewPolylineElement(*poly, points.data(), std::int16_t(points.size())));
  }
  ElementHeader(group)->pointCount = m;
  // Disposed of last, since the loop reads its vertices from the source. The split takes over the
  // polyline it is given, and the caller goes on with the returned group.
  poly->DisposeElement(polyline);
  return group;
}

TEST_F(Tools2DTest, SplitGivesADuplicateForOneFigureAndAGroupForMore) {
  TransformRecord r;
  r.code = 11;
  // Without a split installed the polyline stays.
  const SplitFiguresIntoGroupProc previous = InstallSplitFiguresIntoGroup(nullptr);
  tb::Handle& kept = MakePolyline({{{0, 0}, {0, 5}, {5, 5}}});
  const Bytes before = BytesOf(kept);
  EXPECT_FALSE(Polyline().ApplyTransform(&kept, r, nullptr, nullptr));
  EXPECT_EQ(BytesOf(kept), before);

  InstallSplitFiguresIntoGroup(&SplitForTest);
  tb::Handle& one = MakePolyline({{{0, 0}, {0, 5}, {5, 5}}});
  // SplitForTest returns a group even for one figure. ApplyTransform is therefore expected to
  // unwrap a group of one and hand back a plain polyline.
  ASSERT_TRUE(Polyline().ApplyTransform(&one, r, nullptr, nullptr));
  ASSERT_TRUE(one);
  EXPECT_EQ(ToolOfElement(one), &Polyline()) << "the member's duplicate, not a group";
  EXPECT_EQ(Vertices(one), (Figure{{0, 0}, {0, 5}, {5, 5}}));
  EXPECT_EQ(ElementHeader(one)->selected, 1);

  tb::Handle& three =
      MakePolyline({{{0, 0}, {0, 5}}, {{1, 1}, {1, 5}, {2, 5}}, {{3, 3}, {4, 4}, {5, 3}}});
  ASSERT_TRUE(Polyline().ApplyTransform(&three, r, nullptr, nullptr));
  ASSERT_TRUE(three);
  EXPECT_TRUE(ToolOfElement(three)->IsGroup());
  EXPECT_EQ(GroupMemberCount(three), 3);
  EXPECT_EQ(Vertices(GroupMember(three, 2)), (Figure{{1, 1}, {1, 5}, {2, 5}}));
  EXPECT_EQ(ElementHeader(three)->selected, 1);

  // A line is made a polyline first.
  tb::Handle& line = MakePolyline({{{0, 0}, {3, 4}}}, &Line());
  // SplitForTest casts its element to TMyPolyLine, and the line has a single figure, so after the
  // change of kind it ends like the one-figure case above, as a polyline.
  ASSERT_TRUE(Polyline().ApplyTransform(&line, r, nullptr, nullptr));
  EXPECT_EQ(ToolOfElement(line), &Polyline());
  InstallSplitFiguresIntoGroup(previous);
}

// Answers the walk path's name dialog without a user. A test sets answer_ before the call: a text
// confirms with that name, an empty optional cancels. asked_ and title_ keep what the dialog was
// given, with asked_ taken before the text is overwritten.
class WalkPathTest : public Tools2DTest {
 protected:
  void SetUp() override {
    Tools2DTest::SetUp();
    previous_ = SetTextDialogPresenter([this](const TextDialogRequest& request, std::string& text) {
      asked_ = text;
      title_ = request.title + " / " + request.prompt;
      if (!answer_) return false;
      text = *answer_;
      return true;
    });
  }
  // The presenter captures this, so it must be replaced before the fixture goes away, and ahead of
  // the base class's own tear-down.
  void TearDown() override {
    SetTextDialogPresenter(std::move(previous_));
    Tools2DTest::TearDown();
  }
  // Points are counted from 1 and lie 26 bytes apart, three doubles and two more bytes. Such a
  // step leaves many of them unaligned, which is why Read copies the 24 bytes instead of reading
  // through the pointer.
  static const double* Point(tb::Handle walk, int k) {
    return reinterpret_cast<const double*>(tb::Deref(walk) + kWalkPathHeaderSize + 26 * (k - 1));
  }
  static void Read(tb::Handle walk, int k, double out[3]) { std::memcpy(out, Point(walk, k), 24); }

  TextDialogPresenter previous_;
  std::optional<std::string> answer_;
  std::string asked_;
  std::string title_;
};

TEST_F(WalkPathTest, PathOfNVerticesHasNPointsAndNLookAtPointsHalfAUnitAhead) {
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 4}, {0, 10}}});
  tb::Str255 name;
  name.Assign("Street");
  Polyline().SetElementName(h, name);
  answer_ = std::string(40, 'w');
  const std::int16_t counter = handler_->walkPathCounter;
  tb::Handle walk = Polyline().MakeWalkPath(h);
  ASSERT_TRUE(walk);
  Own(walk);
  EXPECT_EQ(asked_, "Street") << "the dialog proposes the polyline's name";
  EXPECT_EQ(title_, "New Walk Path / Name of the walk path:");
  EXPECT_EQ(handler_->walkPathCounter, counter + 1);
  EXPECT_EQ(ToolOfElement(walk), handler_->FindToolById(1843));
  EXPECT_EQ(ElementHeader(walk)->pointCount, 6);
  // Each vertex takes two points of 26 bytes, itself and its look-at point, which makes 386 bytes
  // for three vertices.
  EXPECT_EQ(tb::GetHandleSize(walk), 230 + 52 * 3);
  EXPECT_EQ(ElementHeader(walk)->name[0], 31) << "the name is cut to 31 characters";
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    double p[3], look[3];
    Read(walk, k, p);
    // All path points come first and the look-at points after them, so the partner of point k is n
    // + k, here 3 + k.
    Read(walk, 3 + k, look);
    const double d[3] = {look[0] - p[0], look[1] - p[1], look[2] - p[2]};
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.5, 1e-9);
    if (k < 3) {
      double next[3];
      Read(walk, k + 1, next);
      const double along[3] = {next[0] - p[0], next[1] - p[1], next[2] - p[2]};
      const double dot = d[0] * along[0] + d[1] * along[1] + d[2] * along[2];
      const double len = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
      // With a look vector of length 0.5, the dot product reaches 0.5 * len only if both point the
      // same way. On the first segment, of length 4, that is 2. The last vertex has no next one,
      // so only its distance is checked.
      EXPECT_NEAR(dot, 0.5 * len, 1e-9) << "straight ahead";
    }
  }
  // Cancelled: no path, the counter stays; AddWalkPath puts one in the 3D list.
  answer_.reset();
  EXPECT_FALSE(Polyline().MakeWalkPath(h));
  EXPECT_FALSE(Polyline().AddWalkPath(h));
  EXPECT_EQ(handler_->walkPathCounter, counter + 1);
  answer_ = "Loop";
  const std::int32_t before = Polyline().layerHandler->list3D->ElementCount();
  TransformRecord r;
  r.code = 18;
  const Bytes polyline = BytesOf(h);
  EXPECT_TRUE(Polyline().ApplyTransform(&h, r, nullptr, nullptr));
  EXPECT_EQ(Polyline().layerHandler->list3D->ElementCount(), before + 1);
  EXPECT_EQ(BytesOf(h), polyline) << "the polyline is unchanged";
}

TEST_F(WalkPathTest, TurningStraightBackLooksAlongTheWayIn) {
  // At the turning point the way in is (0, 4) and the way out (0, -4). Their sum is zero and gives
  // no direction, so this vertex needs a rule of its own.
  tb::Handle& h = MakePolyline({{{0, 0}, {0, 4}, {0, 0}}});
  answer_ = "Back";
  tb::Handle walk = Polyline().MakeWalkPath(h);
  ASSERT_TRUE(walk);
  Own(walk);
  double p1[3], p2[3], look[3];
  Read(walk, 1, p1);
  Read(walk, 2, p2);
  // Point 5 is the look-at point of vertex 2, after the three path points.
  Read(walk, 5, look);
  for (int c = 0; c < 3; ++c) {
    const double in = p2[c] - p1[c];
    EXPECT_NEAR(look[c] - p2[c], in / 8.0, 1e-9) << c;  // 0.5 along a path of 4
  }
}

}  // namespace
}  // namespace tools2d_test
