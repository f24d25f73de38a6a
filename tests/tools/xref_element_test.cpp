// The external-reference record in drawings (its bytes, its stream order,
// both byte orders), the publication frame's naming and transforms, and the
// reference kind's transforms, binding and refresh.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "document/drawing_keys.h"
#include "document/group_tool.h"
#include "document/vrel_command.h"
#include "document/xref_record.h"
#include "platform/resources/resource_strings.h"
#include "tests/common/recording_drawing_view.h"
#include "tests/tools/xref_test_support.h"
#include "ui/dialogs/modal_runner.h"

namespace xref_test {
namespace {

using tools_test::Bytes;
using tools_test::Field;

std::string NameOf(tb::Handle h) {
  const ElementRecord* e = ElementHeader(h);
  return std::string(reinterpret_cast<const char*>(e->name + 1), e->name[0]);
}

TEST_F(XRefTest, APlacedReferenceKeepsItsRecordThroughSaveAndOpen) {
  const fs::path source = SaveSource();
  TMainDocument& r = Receiver();
  tb::Handle ref = Subscribe(r, source);
  ASSERT_TRUE(ref);
  EXPECT_EQ(NameOf(ref), "Kitchen");
  const fs::path saved = SaveAs(r, "R.OBX");

  TMainDocument& reopened = OpenDrawing(saved);
  const std::vector<tb::Handle> refs = References(reopened);
  ASSERT_EQ(refs.size(), 1u);
  const tb::Handle h = refs[0];
  ASSERT_EQ(tb::GetHandleSize(h), kXRefRecordSize);
  const std::uint8_t* b = tb::Deref(h);
  auto at = [&](auto value, std::size_t offset) {
    decltype(value) stored;
    std::memcpy(&stored, b + offset, sizeof stored);
    return stored;
  };
  EXPECT_EQ(at(std::int16_t(), 38), 3);   // point count
  EXPECT_EQ(at(std::int16_t(), 164), 1);  // scale with source
  EXPECT_EQ(at(double(), 206), 50.0);     // display scale
  EXPECT_EQ(at(double(), 216), 50.0);     // source scale
  EXPECT_EQ(at(double(), 224), 2.0);      // placement factor
  EXPECT_EQ(at(std::uint32_t(), 566), kXRefPublicationKind);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 488 + 6 + 1), b[488 + 6]), "S.OBX");
  EXPECT_NE(at(std::uint32_t(), 558), 0u);  // the source's date
  const std::uint32_t frameWord = XRefRecord(h)->frame, memberWord = XRefRecord(h)->member;
  ASSERT_NE(frameWord, 0u);
  ASSERT_NE(memberWord, 0u);
  // The member holds the 22 elements the frame showed, at twice their size.
  const tb::Handle member(memberWord);
  EXPECT_EQ(GroupMemberCount(member), 22);
  // The copy doubles about the frame's centre (5, 10): the line at v = 0.5
  // from h 1 to 9 lies at v = -4 from h -8 to 8.
  const tb::Handle second = GroupMember(member, 2);
  EXPECT_NEAR(ElementVertex(second, 1)->first, -4.0, 1e-9);
  EXPECT_NEAR(ElementVertex(second, 1)->second, -8.0, 1e-9);

  // The stream: the record, then the frame, then the member with its own.
  const Bytes stream = tools_test::Capture(
      [&](std::int16_t f) { reopened.toolHandler->WriteElementWithMembers(h, f); });
  std::size_t offset = 0;
  std::vector<std::int32_t> kinds;
  while (offset < stream.size() && kinds.size() < 3) {
    const std::int32_t size = Field<std::int32_t>(stream, offset);
    kinds.push_back(Field<std::int32_t>(stream, offset + 4));
    const std::int32_t extra = Field<std::int32_t>(stream, offset + 4 + std::size_t(size));
    offset += 4 + std::size_t(size) + 4 + std::size_t(extra);
  }
  ASSERT_EQ(kinds.size(), 3u);
  EXPECT_EQ(kinds[0], 59);
  EXPECT_EQ(kinds[1], 2);  // the clip outline, a closed polyline
  EXPECT_EQ(kinds[2], 0);  // the member group
}

TEST_F(XRefTest, TheRecordSwapsEveryNumberFromTheOtherByteOrder) {
  const fs::path source = SaveSource();
  TMainDocument& r = Receiver();
  tb::Handle ref = Subscribe(r, source);
  ASSERT_TRUE(ref);
  const std::vector<std::uint8_t> host(tb::Deref(ref), tb::Deref(ref) + kXRefRecordSize);
  // The record as a machine of the other order writes it: every number
  // reversed in place, texts and bytes as they are.
  std::vector<std::uint8_t> other = host;
  auto flip = [&](std::size_t at, std::size_t width) {
    std::reverse(other.begin() + std::ptrdiff_t(at), other.begin() + std::ptrdiff_t(at + width));
  };
  for (std::size_t o : {4, 12, 20, 28}) flip(o, 8);       // bounds
  flip(38, 2);                                            // count
  flip(48, 2);                                            // layer
  for (std::size_t o = 86; o < 98; o += 2) flip(o, 2);    // pen record words
  flip(98, 2);                                            // fill pattern
  for (std::size_t o = 100; o < 110; o += 2) flip(o, 2);  // colours
  for (int i = 0; i < 3; ++i) {
    flip(110 + 18 * std::size_t(i), 8);
    flip(118 + 18 * std::size_t(i), 8);
  }
  flip(164, 2);
  flip(206, 8);
  flip(214, 2);
  flip(216, 8);
  flip(224, 8);
  flip(488, 2);
  flip(490, 4);
  flip(558, 4);
  flip(562, 4);
  flip(566, 4);
  tb::Handle copy = tb::NewHandle(kXRefRecordSize);
  std::memcpy(tb::Deref(copy), other.data(), other.size());
  Subscriber(r).SwapElementByteOrder(copy);
  const std::vector<std::uint8_t> back(tb::Deref(copy), tb::Deref(copy) + kXRefRecordSize);
  tb::DisposeHandle(copy);
  // The header's pen record is the space header's business; compare the
  // reference's own fields and the vertices.
  for (std::size_t o : {110, 164, 206, 214, 216, 224, 488, 558, 566}) {
    SCOPED_TRACE(o);
    EXPECT_TRUE(std::equal(host.begin() + std::ptrdiff_t(o), host.begin() + std::ptrdiff_t(o + 8),
                           back.begin() + std::ptrdiff_t(o)));
  }
  EXPECT_TRUE(std::equal(host.begin() + 110, host.begin() + 164, back.begin() + 110));
}

TEST_F(XRefTest, FrameNamesDifferingOnlyInCaseCannotCoexist) {
  TMainDocument& s = *doc_;
  ASSERT_TRUE(Publish(s, {0, 0}, {4, 4}, "Kitchen"));
  // "KITCHEN" is refused with its alert; the dialog then takes "Hall".
  names_ = {"KITCHEN", "Hall"};
  tb::Handle hall = Publish(s, {10, 10}, {12, 14}, "");
  ASSERT_TRUE(hall);
  EXPECT_EQ(NameOf(hall), "Hall");
  ASSERT_EQ(alerts_.size(), 1u);
  tb::Str255 expected;
  tb::GetIndString(expected, 162, kXRefNameTakenMessage);
  SubstituteAlertParams(expected);
  EXPECT_EQ(alerts_[0], expected.Str());
  // The frame's vertices: the two corners and their midpoint.
  const XRefElementRecord* rec = XRefRecord(hall);
  EXPECT_EQ(+rec->kind, kXRefFrameKind);
  EXPECT_EQ(+rec->vertices[2].first, 11.0);
  EXPECT_EQ(+rec->vertices[2].second, 12.0);
  // Renaming a frame to a taken name is refused the same way.
  EXPECT_FALSE(Publisher(s).SetElementName(hall, tb::Str255("kitchen")));
  EXPECT_EQ(NameOf(hall), "Hall");
  // Cancelled naming makes no frame and gives its number back.
  const std::int32_t counter = Publisher(s).elementCounter;
  names_.clear();
  EXPECT_FALSE(Publish(s, {10, 10}, {12, 14}, ""));
  EXPECT_EQ(Publisher(s).elementCounter, counter);
}

// A frame keeps 31 characters of its name: a longer name that agrees with a
// kept one in those is taken, when drawing a frame and when renaming one.
TEST_F(XRefTest, LongFrameNamesAreCheckedAsTheyAreKept) {
  TMainDocument& s = *doc_;
  const std::string stem(31, 'k');
  tb::Handle first = Publish(s, {0, 0}, {4, 4}, stem + "itchen");
  ASSERT_TRUE(first);
  EXPECT_EQ(NameOf(first), stem);
  names_ = {stem + "ITCHENETTE", "Hall"};
  tb::Handle hall = Publish(s, {10, 10}, {12, 14}, "");
  ASSERT_TRUE(hall);
  EXPECT_EQ(NameOf(hall), "Hall");
  EXPECT_EQ(alerts_.size(), 1u);
  EXPECT_FALSE(Publisher(s).SetElementName(hall, tb::Str255(stem + "s")));
  EXPECT_EQ(NameOf(hall), "Hall");
  EXPECT_EQ(alerts_.size(), 2u);
}

// The space key over a frame's border offers its snap points: the corners of
// its bounds from (min, min) round to (max, min), then the centre (the stored
// centre vertex is the same point and is kept once).
TEST_F(XRefTest, TheSpaceKeyOffersAFramesCornersAndCentre) {
  TMainDocument& s = *doc_;
  s.xrefDisplay = 1;  // frames shown: they answer picks
  // Clicked from the bottom right to the top left corner.
  tb::Handle frame = Publish(s, {12, 10}, {10, 14}, "Kitchen");
  ASSERT_TRUE(frame);
  s.currentSpace->AddElement(frame, false, false, false);
  s.layout->LayOutClearReferencePoints();
  s.toolHandler->lastMousePoint = s.layout->LayOutWorldToScreenPoint({10, 12});
  tb::EventRecord space;
  space.what = tb::keyDown;
  space.message = ' ' | (static_cast<std::uint32_t>(kKeySpace) << 8);
  s.RespondToKeyDown(space);
  const std::vector<RealPair> expected = {{10, 10}, {10, 14}, {12, 14}, {12, 10}, {11, 12}};
  ASSERT_EQ(s.layout->referenceCount, std::int32_t(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(s.layout->ReferencePointAt(std::int32_t(i)), expected[i]) << i;

  // The element reports six points, the last the stored centre vertex; the
  // sides get no division points.
  XRefRecord(frame)->vertices[2] = Point2DRecord{11, 13, 0};
  s.layout->LayOutClearReferencePoints();
  Publisher(s).AddDivisionPoints(frame, Publisher(s));
  std::vector<RealPair> reported;
  for (std::int32_t i = 0; i < s.layout->referenceCount; ++i)
    reported.push_back(s.layout->ReferencePointAt(i));
  std::vector<RealPair> six = expected;
  six.push_back({11, 13});
  EXPECT_EQ(reported, six);
}

// The space key over an element and Draw > Snap Points with the element
// selected offer the points of the kind's one walk: a rectangle's corners
// round its outline with each side's middle and then its centre; a
// circle's centre and eight points of its ring; a group's members in turn;
// a frame's corners and centre without division points. The key's pick
// names the member under the pointer, so over a group it offers that
// member's points; the command walks the selected group whole.
TEST_F(XRefTest, TheSpaceKeyAndSnapPointsOfferTheSameWalkForEachKind) {
  TMainDocument& s = *doc_;
  s.xrefDisplay = 1;  // frames shown: they answer picks
  const LayOutPreferencesProc previous = SetLayOutPreferencesProc([] {
    LayOutPreferences p;
    p.divisionCount = 1;
    return p;
  });
  const auto option = gPreferences.toolOption34;
  gPreferences.toolOption34 = 1;
  tb::ScopeExit restore([&] {
    SetLayOutPreferencesProc(previous);
    gPreferences.toolOption34 = option;
    SetModalDialogLoop(nullptr);
  });
  SetModalDialogLoop([](fw::TWindow&) -> fw::IDType { return fw::kOkItem; });

  const auto element = [&](std::int16_t kind, RealPair a, RealPair b) {
    TTool& tool = *s.toolHandler->ToolOfKind(kind);
    Point2DRecord corners[2] = {{a.first, a.second, 0}, {b.first, b.second, 0}};
    return BuildElementWithTool(*s.currentSpace, tool, 2, corners, true, false, false);
  };
  const auto group = [&] {
    tb::Handle g = s.toolHandler->NewGroupElement(2);
    SetGroupType(g, kGroupOf2D);
    SetGroupMember(g, 1, Line(s, 30, 30, 30, 34));
    SetGroupMember(g, 2, Line(s, 32, 30, 34, 30));
    ElementHeader(g)->pointCount = 2;
    ToolOfElement(g)->ComputeElementBounds(g);
    s.currentSpace->AddElement(g, false, false, false);
    return g;
  };
  const auto points = [&] {
    std::vector<RealPair> out;
    for (std::int32_t i = 0; i < s.layout->referenceCount; ++i)
      out.push_back(s.layout->ReferencePointAt(i));
    return out;
  };
  // The ring points: the circle's centre first, then eight points 2 from
  // it, a quarter turn apart every second one.
  const auto ring = [](const std::vector<RealPair>& p) {
    if (p.size() != 9 || p[0] != RealPair{22, 22}) return false;
    for (std::size_t i = 1; i < 9; ++i)
      if (std::abs(std::hypot(p[i].first - 22, p[i].second - 22) - 2) > 1e-9) return false;
    return std::abs(std::hypot(p[1].first - p[3].first, p[1].second - p[3].second) -
                    2 * std::numbers::sqrt2) < 1e-9;
  };

  struct Case {
    const char* name;
    std::function<tb::Handle()> make;
    RealPair cursor;  // on the element's outline
    std::vector<RealPair> expected;  // empty: checked by `ring`
    std::vector<RealPair> made;      // the command's, when not the key's
  };
  const Case cases[] = {
      {"rectangle",
       [&] { return element(9, {10, 10}, {14, 18}); },
       {10, 16},
       {{10, 10}, {10, 18}, {10, 14}, {14, 18}, {12, 18}, {14, 10}, {14, 14}, {12, 10}, {12, 14}},
       {}},
      {"circle", [&] { return element(13, {20, 20}, {24, 24}); }, {22, 24}, {}, {}},
      {"group",
       group,
       {30, 33},
       {{30, 30}, {30, 34}, {30, 32}},
       {{30, 30}, {30, 34}, {30, 32}, {32, 30}, {34, 30}, {33, 30}}},
      {"frame",
       [&] { return Publish(s, {40, 40}, {44, 48}, "Kitchen"); },
       {40, 46},
       {{40, 40}, {40, 48}, {44, 48}, {44, 40}, {42, 44}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tb::Handle h = c.make();
    ASSERT_TRUE(h);
    // The space key with the pointer on the element.
    s.layout->LayOutClearReferencePoints();
    s.toolHandler->lastMousePoint = s.layout->LayOutWorldToScreenPoint(c.cursor);
    tb::EventRecord space;
    space.what = tb::keyDown;
    space.message = ' ' | (static_cast<std::uint32_t>(kKeySpace) << 8);
    s.RespondToKeyDown(space);
    const std::vector<RealPair> marked = points();
    if (c.expected.empty())
      EXPECT_TRUE(ring(marked)) << marked.size() << " points";
    else
      EXPECT_EQ(marked, c.expected);

    // Draw > Snap Points with the element alone selected makes a snap-point
    // element of the same points.
    s.layout->LayOutClearReferencePoints();
    s.currentSpace->DeselectAll(false);
    ToolOfElement(h)->SetSelected(h, 1);
    s.RunMenuCommand(kSnapPointsDialogCommand);
    app_.PerformQueuedCommands();
    TLayerG& list = *s.currentSpace->list2D;
    const tb::Handle made = list.ElementAt(list.ElementCount() - 1);
    ASSERT_NE(made, h);
    ASSERT_EQ(ToolOfElement(made), s.toolHandler->snapTool);
    std::vector<RealPair> snapPoints;
    for (std::int16_t i = 1; i <= ElementHeader(made)->pointCount; ++i)
      snapPoints.push_back({ElementVertex(made, i)->first, ElementVertex(made, i)->second});
    EXPECT_EQ(snapPoints, c.made.empty() ? marked : c.made);
    s.currentSpace->DeselectAll(false);
  }
}

// Edit > Show References switches the frames off and on again, and the
// drawing's views are told to draw each frame's place anew at once.
TEST_F(XRefTest, ShowReferencesRedrawsTheFramesItHidesAndShows) {
  TMainDocument& s = *doc_;
  tb::Handle frame = Publish(s, {0, 0}, {4, 4}, "Kitchen");
  ASSERT_TRUE(frame);
  s.currentSpace->AddElement(frame, false, false, false);
  const RealRect bounds = ElementBounds(*ElementHeader(frame));
  RecordingDrawingView view;
  s.documentViews[0] = &view;
  tb::ScopeExit detach([&] { s.documentViews[0] = nullptr; });
  const std::int16_t shown = s.xrefDisplay;
  for (const std::int16_t expected : {std::int16_t(shown ? 0 : 1), shown}) {
    SCOPED_TRACE(expected);
    view.redrawn2D.clear();
    s.RunMenuCommand(18702);
    EXPECT_EQ(s.xrefDisplay, expected);
    bool covered = false;
    for (const RealRect& r : view.redrawn2D) {
      covered = covered || (r.minFirst <= bounds.minFirst && r.minSecond <= bounds.minSecond &&
                            r.maxFirst >= bounds.maxFirst && r.maxSecond >= bounds.maxSecond);
    }
    EXPECT_TRUE(covered) << view.redrawn2D.size() << " rectangles redrawn";
  }
}

TEST_F(XRefTest, FramesAndReferencesTakeTheTransformsTheirKindsAllow) {
  const fs::path source = SaveSource();
  TMainDocument& r = Receiver();
  tb::Handle ref = Subscribe(r, source);
  tb::Handle frame = Publish(r, {0, 0}, {4, 4}, "Porch");
  ASSERT_TRUE(ref && frame);
  auto rotation = [](double degrees, std::int16_t code) {
    TransformRecord t;
    t.code = code;
    const double a = degrees * std::numbers::pi / 180;
    t.m3 = std::cos(a);
    t.m4 = -std::sin(a);
    t.m1 = std::sin(a);
    t.m2 = std::cos(a);
    return t;
  };
  TransformRecord flip;
  flip.code = 3;
  flip.m3 = -1;  // mirrors the first coordinate
  TransformRecord move;
  move.code = 1;
  move.v = 3;
  struct Case {
    const char* name;
    bool frameKind;
    TransformRecord record;
    bool accepted;
  };
  const Case cases[] = {
      {"frame moved", true, move, true},
      {"frame rotated in place", true, rotation(90, 3), true},
      {"frame copied and transformed", true, rotation(90, 4), false},
      {"reference flipped", false, flip, false},
      {"reference turned 180 degrees", false, rotation(180, 3), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle h = c.frameKind ? frame : ref;
    TTool* tool = ToolOfElement(h);
    tool->SetSelected(h, 1);
    const std::vector<std::uint8_t> before(tb::Deref(h), tb::Deref(h) + kXRefRecordSize);
    TransformRecord record = c.record;
    tb::Handle edited = h;
    EXPECT_EQ(tool->ApplyTransform(&edited, record, nullptr, nullptr), c.accepted);
    EXPECT_EQ(edited, h);
    const std::vector<std::uint8_t> after(tb::Deref(h), tb::Deref(h) + kXRefRecordSize);
    if (!c.accepted) {
      EXPECT_EQ(before, after);
    }
  }
  // Turned by 180 degrees, the reference's axes point the other way.
  const XRefElementRecord* rec = XRefRecord(ref);
  EXPECT_NEAR(+rec->vertices[2].first - rec->vertices[0].first, -2.0, 1e-9);
  EXPECT_EQ(+rec->factor, 2.0);
}

TEST_F(XRefTest, BindingHandsTheMemberTheRatioOfItsScales) {
  const fs::path source = SaveSource();
  TMainDocument& r = Receiver();
  tb::Handle ref = Subscribe(r, source);
  ASSERT_TRUE(ref);
  const XRefElementRecord* rec = XRefRecord(ref);
  ASSERT_EQ(rec->sourceScale * rec->factor / r.layout->drawingScale, 1.0);
  const std::uint32_t memberWord = rec->member;
  const tb::Handle member(memberWord);
  const RealRect before = ElementBounds(*ElementHeader(member));
  TLayerG& list = *r.currentSpace->list2D;
  tb::Handle bound = ref;
  Subscriber(r).BindToMembers(&bound);
  EXPECT_EQ(bound, member);
  // Ratio 1: the member keeps its sizes and its place.
  const RealRect after = ElementBounds(*ElementHeader(bound));
  EXPECT_NEAR(after.minFirst, before.minFirst, 1e-9);
  EXPECT_NEAR(after.maxSecond, before.maxSecond, 1e-9);
  // The caller puts the member in the reference's slot.
  for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
    if (list.ElementAt(i) == ref) list.ObjectListSetAt(i, &bound);
  }
  EXPECT_TRUE(References(r).empty());
}

}  // namespace
}  // namespace xref_test

namespace xref_test {
namespace {

TEST_F(XRefTest, ANestedReferenceDrawsItsContentsButNotItsFrame) {
  // S2 publishes "Outer", which holds a reference to S's "Kitchen".
  const fs::path inner = SaveSource();
  TMainDocument& s2 = NewDocument();
  s2.layout->drawingScale = 50;
  tb::Handle nested = Subscribe(s2, inner);
  ASSERT_TRUE(nested);
  ASSERT_TRUE(Publish(s2, {-20, -20}, {40, 40}, "Outer"));
  const fs::path outer = SaveAs(s2, "S2.OBX");

  TMainDocument& r = Receiver();
  tb::Handle ref = Subscribe(r, outer, "Outer");
  ASSERT_TRUE(ref);
  TXRefSubscriTool& tool = Subscriber(r);
  DrawnElementsLog().clear();
  tool.framesDrawn = 0;
  tool.DrawElement(ref);
  // Both references drew; only the outer one drew its frame.
  int referencesDrawn = 0;
  for (tb::Handle h : DrawnElementsLog()) referencesDrawn += ToolOfElement(h) == &tool ? 1 : 0;
  EXPECT_EQ(referencesDrawn, 2);
  EXPECT_EQ(tool.framesDrawn, 1);
  // The outer reference refers to both files; the nested one only to S.
  EXPECT_TRUE(tool.RefersToFile(ref, outer));
  EXPECT_TRUE(tool.RefersToFile(ref, inner));
  // With the frames hidden nothing of the frames draws.
  r.xrefDisplay = 0;
  tool.framesDrawn = 0;
  tool.DrawElement(ref);
  EXPECT_EQ(tool.framesDrawn, 0);
}

}  // namespace
}  // namespace xref_test

namespace xref_test {
namespace {

std::vector<double> gDisplayedScales;
void LogDisplayedScale(TMainDocument*, double, double, double drawingScale, double) {
  gDisplayedScales.push_back(drawingScale);
}

// While its member is drawn the coordinate display shows the scale the
// member is drawn at (the source's 50 times the factor 2); afterwards the
// drawing's own 100 again.
TEST_F(XRefTest, TheCoordinateDisplayFollowsTheScaleAReferenceIsDrawnAt) {
  TMainDocument& r = Receiver();
  tb::Handle ref = Subscribe(r, SaveSource());
  ASSERT_TRUE(ref);
  XRefRecord(ref)->scaleWithSource = 1;
  const double factor = XRefRecord(ref)->factor;
  gDisplayedScales.clear();
  const PixelScaleProc previous = SetPixelScaleProc(LogDisplayedScale);
  Subscriber(r).DrawElement(ref);
  SetPixelScaleProc(previous);
  EXPECT_EQ(gDisplayedScales, (std::vector<double>{50 * factor, 100}));
  EXPECT_DOUBLE_EQ(r.layout->drawingScale, 100);
}

}  // namespace
}  // namespace xref_test

namespace xref_test {
namespace {

// A publication of more elements than a group counts (16 bits) comes in
// whole: the member holds groups of groups, and every line is there once.
TEST_F(XRefTest, APublicationOfFortyThousandLinesComesInWhole) {
  constexpr int kLines = 40001;
  TMainDocument& s = NewDocument();
  s.layout->drawingScale = 50;
  for (int i = 0; i < kLines; ++i) {
    const double v = (i % 200) * 0.05, h = (i / 200) * 0.05;
    s.Space(1)->AddElement(Line(s, v, h, v + 0.01, h + 0.01), false, false, false);
  }
  ASSERT_TRUE(Publish(s, {-1, -1}, {11, 11}, "All"));
  const fs::path path = SaveAs(s, "Big.OBX");

  TMainDocument& r = Receiver();
  tb::Handle ref = Subscribe(r, path, "All");
  ASSERT_TRUE(ref);
  const tb::Handle member(XRefRecord(ref)->member);
  ASSERT_GE(GroupMemberCount(member), 1);
  std::pair<int, int> counts{0, 0};  // lines, groups
  tb::Handle walked = member;
  ToolOfElement(member)->ForEachMember(
      &walked,
      [](tb::Handle* h, void* data) {
        auto& c = *static_cast<std::pair<int, int>*>(data);
        ++(ToolOfElement(*h)->kind == 0 ? c.second : c.first);
      },
      &counts);
  const auto [lines, groups] = counts;
  EXPECT_EQ(lines, kLines);
  EXPECT_EQ(groups, 1 + 3) << "the member and its three groups of at most 16,000";
  for (std::int32_t i = 1; i <= GroupMemberCount(member); ++i)
    EXPECT_LE(GroupMemberCount(GroupMember(member, i)), kMaxGroupMembers);
}

}  // namespace
}  // namespace xref_test
