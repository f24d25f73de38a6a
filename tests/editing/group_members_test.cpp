// What a group does through its members: the two member walks, the boolean
// members, intersections up to the caller's capacity, the text export's role
// lines, breaking into parts and ungrouping.
#include <gtest/gtest.h>

#include <string>

#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/resources/resource_strings.h"
#include "tests/editing/editing_test_support.h"
#include "tools/tool_protocol.h"

namespace editing_test {
namespace {

std::vector<tb::Handle> Walk(TTool& tool, tb::Handle h, bool leavesOnly) {
  std::vector<tb::Handle> seen;
  auto visit = [](tb::Handle* m, void* data) {
    static_cast<std::vector<tb::Handle>*>(data)->push_back(*m);
  };
  if (leavesOnly) {
    tool.ForEachMemberEx(&h, visit, &seen);
  } else {
    tool.ForEachMember(&h, visit, &seen);
  }
  return seen;
}

TEST_F(GroupTest, MemberWalksOfAGroupOfGroups) {
  const tb::Handle a = Line(0, 0, 1, 0), b = Line(0, 1, 1, 1), c = Line(0, 2, 1, 2);
  const tb::Handle inner = Group({a, b});
  tb::Handle& outer = OwnedGroup({inner, c});
  // Pre-order with the groups; the leaves alone in the same order.
  EXPECT_EQ(Walk(Groups(), outer, false), (std::vector<tb::Handle>{outer, inner, a, b, c}));
  EXPECT_EQ(Walk(Groups(), outer, true), (std::vector<tb::Handle>{a, b, c}));
  tb::Handle block;
  ASSERT_EQ(CollectGroupLeafMembers(Groups(), outer, &block), 3);
  const auto* ids = reinterpret_cast<const std::uint32_t*>(tb::Deref(block));
  EXPECT_EQ(ids[0], a.id);
  EXPECT_EQ(ids[2], c.id);
  tb::DisposeHandle(block);
}

TEST_F(GroupTest, BooleanMemberIsStoredAndCopiedButNotDrawnHitOrMeasured) {
  const tb::Handle shown = Line(0, 0, 10, 0);
  const tb::Handle hidden = Line(0, 5, 10, 5);
  tb::Handle& g = OwnedGroup({shown, hidden});
  SetGroupBooleanCount(g, 1);
  // Drawn: only the first member reaches the drawing log.
  DrawnElementsLog().clear();
  Groups().DrawElement(g);
  EXPECT_EQ(DrawnElementsLog(), std::vector<tb::Handle>{shown});
  // Hit: a point on the boolean member misses, one on the other hits.
  PickRecord r;
  auto pickAt = [&r](double v, double h) {
    ClearPickRecord(r);
    r.mode = kPickPoint;
    r.pass = kElementPass;
    r.pickPoint[0] = v, r.pickPoint[1] = h;
    r.pickDistance = 0.1;
    r.pickRect = {v - 0.1, h - 0.1, v + 0.1, h + 0.1};
    return &r;
  };
  EXPECT_FALSE(Groups().HitTest(g, *pickAt(5, 5)));
  EXPECT_TRUE(Groups().HitTest(g, *pickAt(5, 0)));
  pickAt(5, 5);
  tb::Handle visited = g;
  EXPECT_FALSE(Groups().PickElement(&visited, r));
  // Measured: one line's length.
  double length = 0, area = 0, third = 0;
  Groups().MeasureElement(g, true, length, true, area, third);
  EXPECT_DOUBLE_EQ(length, 10.0);
  // Intersected: the boolean member gives none.
  IntersectionResult results[4];
  std::int16_t count = 4;
  Groups().IntersectWithSegment(g, ToolPoint{5, -1}, ToolPoint{5, 6}, results, count);
  EXPECT_EQ(count, 1);
  // Stored and copied: both members.
  const Bytes bytes = WriteTree(g);
  tb::Handle& read = Own(ReadTree(bytes, false));
  EXPECT_EQ(GroupMemberCount(read), 2);
  EXPECT_EQ(GroupBooleanCount(read), 1);
  tb::Handle copy = g;
  Groups().DuplicateElement(&copy);
  Own(copy);
  EXPECT_EQ(GroupMemberCount(copy), 2);
  EXPECT_NE(GroupMember(copy, 2), hidden);
}

TEST_F(GroupTest, IntersectionsStopAtTheCallersCapacity) {
  // Three zigzags, each crossing the line y = 0 five times: 15 crossings in
  // all, member by member from left to right within each.
  auto zigzag = [&](double shift) {
    std::vector<ToolPoint> p;
    for (int i = 0; i <= 5; ++i) p.push_back({i + shift, i % 2 ? 1.0 : -1.0});
    tb::Handle h = NewPolylineElement(Polyline(), p.data(), std::int16_t(p.size()));
    Polyline().ComputeElementBounds(h);
    return h;
  };
  tb::Handle& g = OwnedGroup({zigzag(0), zigzag(0.25), zigzag(0.5)});
  struct Case {
    std::int16_t capacity;
    std::int16_t expected;
  };
  for (const Case& c : {Case{10, 10}, Case{0, 0}, Case{16, 15}}) {
    SCOPED_TRACE(c.capacity);
    IntersectionResult results[16];
    std::int16_t count = c.capacity;
    Groups().IntersectWithSegment(g, ToolPoint{-1, 0}, ToolPoint{7, 0}, results, count);
    ASSERT_EQ(count, c.expected);
    // Member order: the first five from the first zigzag, then the second.
    if (count >= 10) {
      EXPECT_NEAR(results[0].v, 0.5, 1e-9);
      EXPECT_NEAR(results[5].v, 0.75, 1e-9);
      EXPECT_NEAR(results[9].v, 4.75, 1e-9);
    }
  }
}

std::vector<std::string> ExportLines(GroupTest& t, TGroupTool& tool, tb::Handle g) {
  const Bytes bytes = Capture([&](std::int16_t f) { tool.WriteGroupRoleText(g, f); });
  std::vector<std::string> out;
  std::string line;
  for (std::uint8_t b : bytes) {
    if (b == '\r') {
      out.push_back(line);
      line.clear();
    } else if (b != '\n') {
      line += char(b);
    }
  }
  (void)t;
  return out;
}

std::string Label(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, 142, item);
  return std::string(text.View());
}

TEST_F(GroupTest, TextExportWritesTheRoleLines) {
  struct Case {
    const char* what;
    std::uint8_t role, libraryType;
    std::int16_t booleans;
    std::int16_t type;
    std::vector<std::int16_t> items;  // the labels, in order
    std::size_t coordinates;          // values of the reference point line
  };
  const Case cases[] = {
      {"plain group", kPlainGroup, kNoLibraryType, 0, kGroupOf2D, {}, 0},
      {"library part, type 1, boolean", kLibraryPart, 1, 1, kGroupOf2D, {8, 9, 4}, 2},
      {"library part, type 0", kLibraryPart, 0, 0, kGroupOf2D, {6, 4}, 2},
      {"library part without a type", kLibraryPart, kNoLibraryType, 0, kGroupOf2D, {4}, 2},
      {"sweep section in 3D", kSweepSection, kNoLibraryType, 0, kGroupOf3D, {5, 4}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle& g = OwnedGroup({Line(0, 0, 1, 1)}, c.type);
    SetGroupRole(g, c.role);
    SetGroupLibraryType(g, c.libraryType);
    SetGroupBooleanCount(g, c.booleans);
    SetGroupReferencePoint(g, Coord3{{0.5, 0.25, 2}});
    const std::vector<std::string> lines = ExportLines(*this, Groups(), g);
    ASSERT_EQ(lines.size(), c.items.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].substr(0, Label(c.items[i]).size()), Label(c.items[i]));
    if (c.coordinates) {
      const std::string& last = lines.back();
      EXPECT_EQ(std::size_t(std::count(last.begin(), last.end(), '\t')), c.coordinates);
    }
  }
  // The reader's values come back through the two import hooks.
  tb::Handle& g = OwnedGroup({Line(0, 0, 1, 1)});
  Groups().TextImportHook77(g, 1);
  Groups().TextImportHook78(g, kLibraryPart, 0);
  EXPECT_EQ(GroupBooleanCount(g), 1);
  EXPECT_EQ(GroupRole(g), kLibraryPart);
  EXPECT_EQ(GroupLibraryType(g), 0);
}

TEST_F(GroupTest, UngroupingAddsCopiesAndBreakingHandsMembersOn) {
  TLayerHandler& space = *doc_->currentSpace;
  const tb::Handle a = Line(0, 0, 1, 0), b = Line(0, 1, 1, 1);
  tb::Handle g = Group({a, b});
  const std::int32_t before = space.list2D->ElementCount();
  Groups().Hook88(&g);
  EXPECT_FALSE(g);
  ASSERT_EQ(space.list2D->ElementCount(), before + 2);
  // Copies: the members' records went with the group.
  const tb::Handle first = space.list2D->ElementAt(before);
  EXPECT_NE(first, a);
  EXPECT_EQ(Vertex(first, 2), (std::vector<double>{1, 0}));
  // Breaking (edit 16): each member breaks into the store, the group goes.
  tb::Handle g2 = Group({Line(0, 5, 1, 5)});
  TransformRecord record;
  TransformRecordInit(record);
  record.code = 16;
  EXPECT_TRUE(Groups().ApplyTransform(&g2, record, nullptr, nullptr));
  EXPECT_FALSE(g2);
  EXPECT_EQ(space.list2D->ElementCount(), before + 3);
}

}  // namespace
}  // namespace editing_test
