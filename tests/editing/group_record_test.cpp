// The group record: a new record's bytes, validity, the element stream of
// group trees (both byte orders), and damaged group streams refused.
#include <gtest/gtest.h>

#include "core/reading_flags.h"
#include "tests/editing/editing_test_support.h"

namespace editing_test {
namespace {

TEST_F(GroupTest, NewRecordHasItsSizeAndFieldValues) {
  EXPECT_EQ(Groups().ElementHandleSize(0), 174);
  EXPECT_EQ(Groups().ElementHandleSize(3), 186);
  tb::Handle& g = Own(handler_->NewGroupElement(2));
  ASSERT_EQ(tb::GetHandleSize(g), 182);
  const std::uint8_t* b = tb::Deref(g);
  const ElementRecord* e = ElementHeader(g);
  EXPECT_EQ(ToolOfElement(g), &Groups());
  EXPECT_EQ(e->layer, -1);
  EXPECT_EQ(e->selected, 0);
  EXPECT_EQ(e->hidden, 0);
  EXPECT_EQ(e->extraData, 0u);
  EXPECT_GT(e->name[0], 0) << "a default name";
  // Bytes 82 to 159 (box, reference point, its flag) and the type, role,
  // scale and boolean count are zero; the library type is 255.
  for (int o = 82; o < 163; ++o) EXPECT_EQ(b[o], 0) << o;
  EXPECT_EQ(b[163], 255);
  for (int o = 164; o < 170; ++o) EXPECT_EQ(b[o], 0) << o;
  EXPECT_EQ(GroupRole(g), kPlainGroup);
  EXPECT_EQ(GroupLibraryType(g), kNoLibraryType);
  EXPECT_EQ(Groups().extraCount, 19);
}

TEST_F(GroupTest, ValidityNeedsMembersOfTheRightSizeAndAllValid) {
  struct Case {
    const char* what;
    std::int16_t count;
    std::int32_t members;  // slots filled with lines
    std::int32_t extraBytes;
    bool valid;
  };
  const Case cases[] = {
      {"two lines", 2, 2, 0, true},
      {"no members", 0, 0, 0, false},
      {"a null member", 2, 1, 0, false},
      {"size past the count", 1, 1, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle& g = Own(handler_->NewGroupElement(std::max<std::int32_t>(c.count, 1)));
    tb::SetHandleSize(g, Groups().ElementHandleSize(c.count) + c.extraBytes);
    ElementHeader(g)->pointCount = 0;
    for (std::int32_t i = 1; i <= c.members; ++i) {
      SetGroupMember(g, i, Line(0, i, 5, i));
      ElementHeader(g)->pointCount = std::int16_t(i);
    }
    ElementHeader(g)->pointCount = c.count;
    EXPECT_EQ(Groups().IsValidElement(g), c.valid);
    ElementHeader(g)->pointCount = std::int16_t(c.members);
  }
}

// A library part holding a line and a nested group of two lines, with a
// telling value in every field of its own.
tb::Handle TellingTree(GroupTest& t) {
  tb::Handle inner = t.Group({t.Line(0, 0, 4, 1), t.Line(2, 2, 3, 7)});
  tb::Handle outer = t.Group({t.Line(-1, -2, 1, 5), inner});
  SetGroupRole(outer, kLibraryPart);
  SetGroupLibraryType(outer, 1);
  SetGroupLibraryScale(outer, 0.02f);
  SetGroupReferencePoint(outer, Coord3{{1.5, -2.25, 0}});
  ElementHeader(outer)->layer = 3;
  return outer;
}

bool SameTree(tb::Handle a, tb::Handle b) {
  if (!a || !b) return false;
  if (tb::GetHandleSize(a) != tb::GetHandleSize(b)) return false;
  const std::int32_t size = tb::GetHandleSize(a);
  const bool group = ToolOfElement(a)->IsGroup();
  // Compared past the tool word, up to the member handles of a group.
  const std::int32_t end = group ? kGroupMembersOffset : size;
  if (std::memcmp(tb::Deref(a) + 4, tb::Deref(b) + 4, std::size_t(end - 4)) != 0) return false;
  if (!group) return true;
  for (std::int32_t i = 1; i <= GroupMemberCount(a); ++i)
    if (!SameTree(GroupMember(a, i), GroupMember(b, i))) return false;
  return true;
}

TEST_F(GroupTest, GroupTreeReadsBackUnchangedFromEitherByteOrder) {
  tb::Handle& tree = Own(TellingTree(*this));
  const Bytes host = WriteTree(tree);
  // The group, its line, the nested group and its two lines, depth first.
  std::int32_t size0 = 0;
  std::memcpy(&size0, host.data(), 4);
  EXPECT_EQ(size0, 174 + 8);
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "other byte order" : "this byte order");
    tb::Handle read = ReadTree(foreign ? ForeignTreeStream(host) : host, foreign);
    Own(read);
    EXPECT_TRUE(SameTree(read, tree));
    EXPECT_TRUE(Groups().IsValidElement(read));
    EXPECT_FLOAT_EQ(GroupLibraryScale(read), 0.02f);
    EXPECT_EQ(GroupReferencePoint(read)[1], -2.25);
  }
}

TEST_F(GroupTest, DamagedGroupStreamsAreRefusedAndFreeWhatWasRead) {
  tb::Handle& tree = Own(TellingTree(*this));
  const Bytes good = WriteTree(tree);
  auto setCount = [](Bytes b, std::size_t record, std::int16_t n) {
    std::memcpy(b.data() + record + 4 + 38, &n, 2);
    return b;
  };
  // Where the nested group's record starts: after the outer record, its
  // extra length and the first line's frame.
  std::int32_t outerSize = 0, lineSize = 0;
  std::memcpy(&outerSize, good.data(), 4);
  const std::size_t firstLine = 4 + std::size_t(outerSize) + 4;
  std::memcpy(&lineSize, good.data() + firstLine, 4);
  const std::size_t nested = firstLine + 4 + std::size_t(lineSize) + 4;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"stream ends after the first member", Bytes(good.begin(), good.begin() + nested)},
      {"stream ends inside a nested member",
       Bytes(good.begin(), good.end() - std::ptrdiff_t(lineSize / 2))},
      {"nested count past the records left", setCount(good, nested, 40)},
      {"outer count past its record", setCount(good, 0, 3)},
      {"a group of no members", setCount(good, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tb::Handle read;
    EXPECT_THROW(read = ReadTree(c.bytes, false), tb::FailureError);
    EXPECT_FALSE(read);
  }
}

}  // namespace
}  // namespace editing_test
