// The base point kind: validity, bounds, selection, the header a new
// element gets, and the element stream record in both byte orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "tests/document/list_test_support.h"

namespace {

using list_test::Bytes;
using list_test::ReadFromBytes;
using list_test::WriteToBytes;

// Every test starts from the fixture's tools_, Tool() and Element(). Elements are owned by the
// test that makes them and are given back with DisposeElement. The tests of refused records
// compare tb::LiveHandleCount() before and after, so they take the first count only once their own
// elements exist or are gone.
class ElementKindTest : public list_test::ListTest {};

// Copies the four bytes in the machine's own order. The copy matters because offsets such as 150,
// where the extra length of a two-vertex record sits, are no multiple of four. The caller keeps at
// + 4 within the buffer.
std::int32_t Int32At(const Bytes& b, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void PutInt32At(Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A valid record has at least two vertices and takes exactly 110 + 18n bytes. Two vertices take
// 146, so 147 and 145 are both refused, as is a single vertex even though its 128 bytes fit its
// count.
TEST_F(ElementKindTest, ValidityFollowsTheSizeRuleAndBoundsComeFromTheVertices) {
  struct Case {
    const char* name;
    std::int16_t points;
    std::int32_t sizeDelta;  // bytes beyond 110 + 18n
    bool valid;
  };
  const Case cases[] = {
      {"two vertices", 2, 0, true},       {"five vertices", 5, 0, true},
      {"one vertex", 1, 0, false},        {"one byte longer", 2, 1, false},
      {"one byte shorter", 2, -1, false},
  };
  for (const Case& c : cases) {
    // The block is sized first and the count is written afterwards, so that the two can be made to
    // disagree by sizeDelta.
    tb::Handle h =
        tb::NewHandleClear(kElementRecordSize + kElementVertexSize * c.points + c.sizeDelta);
    Tool().InitElementStyle(h);
    ElementHeader(h)->pointCount = c.points;
    EXPECT_EQ(Tool().IsValidElement(h), c.valid) << c.name;
    // Disposal has to work on the invalid records too, and it clears the caller's handle in each
    // case.
    Tool().DisposeElement(&h);
    EXPECT_FALSE(h) << c.name;
  }
  EXPECT_FALSE(Tool().IsValidElement(tb::kNoHandle));

  // The list is read as pairs, giving the vertices (3, -1), (-2, 4) and (5, 0). The first
  // coordinates run from -2 to 5 and the second from -1 to 4, and the rectangle holds both minima
  // before both maxima.
  tb::Handle h = Element({3, -1, -2, 4, 5, 0});
  const ElementRecord& e = *ElementHeader(h);
  EXPECT_EQ(ElementBounds(e), (RealRect{-2, -1, 5, 4}));
  // Bounds do not depend on validity: one vertex gives a rectangle without extent, while the same
  // element is still refused as invalid.
  tb::Handle single = Element({7, 8});
  EXPECT_EQ(ElementBounds(*ElementHeader(single)), (RealRect{7, 8, 7, 8}));
  EXPECT_FALSE(Tool().IsValidElement(single));
  Tool().DisposeElement(&h);
  Tool().DisposeElement(&single);
}

// The bounds take every vertex, whichever place in the run holds the
// extremes and however many vertices there are.
TEST_F(ElementKindTest, BoundsTakeTheExtremesFromAnyPlaceInTheRun) {
  // Runs of one to nine vertices, with the extreme placed at every index, reach the first, the
  // last and any odd vertex left over if the run is taken in groups.
  for (int n = 1; n <= 9; ++n) {
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(std::to_string(n) + " vertices, extremes at " + std::to_string(k));
      tb::Handle h = tb::NewHandleClear(kElementRecordSize + n * kElementVertexSize);
      Tool().InitElementStyle(h);
      ElementHeader(h)->pointCount = static_cast<std::int16_t>(n);
      for (int i = 0; i < n; ++i) {
        // The high vertex has the largest first and the smallest second coordinate, and the low
        // one, next in the run and wrapping at its end, has the reverse. With n = 4 and k = 3,
        // index 3 holds (100, -50), index 0 holds (-100, 50), and indexes 1 and 2 hold (1, -1) and
        // (2, -2), well inside. A lone vertex can only be the high one.
        const bool high = i == k, low = i == (k + 1) % n && n > 1;
        ElementVertex(h, i + 1)->first = high ? 100.0 : low ? -100.0 : double(i);
        ElementVertex(h, i + 1)->second = high ? -50.0 : low ? 50.0 : double(-i);
      }
      Tool().ComputeElementBounds(h);
      const RealRect want = n == 1 ? RealRect{100, -50, 100, -50} : RealRect{-100, -50, 100, 50};
      EXPECT_EQ(ElementBounds(*ElementHeader(h)), want);
      Tool().DisposeElement(&h);
    }
  }
}

// An element's tool word names its tool only while the tool lives, however
// often it was looked up before, and never names an object of another kind.
TEST_F(ElementKindTest, AToolWordResolvesOnlyToALiveTool) {
  // The words are taken from the objects while all of them live. After the freeing only these
  // numbers are used, which is the state of an element that outlives its tool.
  tb::Handle h = Element({0, 0, 1, 1});
  const std::uint32_t own = ElementHeader(h)->tool;
  auto* gone = new TTool();
  auto* notATool = new fw::TObject();
  struct Case {
    const char* name;
    std::uint32_t word;
    TTool* tool;  // before the freeing
  } cases[] = {
      {"the element's own tool", own, &Tool()},
      {"a second tool", gone->GetObjectId(), gone},
      {"an object that is no tool", notATool->GetObjectId(), nullptr},
      {"no object", 0, nullptr},
  };
  for (const Case& c : cases) {
    ElementHeader(h)->tool = c.word;
    // Each word is looked up three times, so an answer remembered from the first look must agree
    // with a fresh one, and the later check after the freeing meets words that were already
    // resolved.
    for (int look = 0; look < 3; ++look) EXPECT_EQ(ToolOfElement(h), c.tool) << c.name;
  }
  gone->Free();
  notATool->Free();
  // The expectations after the freeing stand in the order of the cases. They need an array of
  // their own because the tool pointer in the second case no longer points to a living object.
  const TTool* after[] = {&Tool(), nullptr, nullptr, nullptr};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ElementHeader(h)->tool = cases[i].word;
    EXPECT_EQ(ToolOfElement(h), after[i]) << cases[i].name << ", after the freeing";
  }
  ElementHeader(h)->tool = own;
  Tool().DisposeElement(&h);
}

// A new header copies the handler's current pen, colour and fill, with the arrow heads filtered by
// headMode. Selection is kept in the header and also in the flag of each vertex, and the calls
// that change it must keep the two in step.
TEST_F(ElementKindTest, NewHeadersTakeTheHandlersAttributesAndSelectionMarksEveryVertex) {
  tools_.currentPen = PenRecord{3, 4, 1, 6, 7};
  tools_.penColour = {1, 2, 3};
  tools_.currentFill = 9;
  struct Case {
    std::int16_t headMode;
    std::int16_t start, end;
  };
  // The value 1 in headMode lets the pen's start head through and 2 its end head, so 3 gives both
  // and 0 neither. With heads 6 and 7 in the current pen, mode 2 yields 0 and 7.
  const Case cases[] = {{1, 6, 0}, {2, 0, 7}, {3, 6, 7}, {0, 0, 0}};
  for (const Case& c : cases) {
    tools_.headMode = c.headMode;
    tb::Handle h = Element({0, 0, 1, 1});
    const ElementRecord& e = *ElementHeader(h);
    EXPECT_EQ(e.pen.startHead, c.start) << c.headMode;
    EXPECT_EQ(e.pen.endHead, c.end) << c.headMode;
    EXPECT_EQ(e.pen.lineWeight, 3);
    EXPECT_EQ(e.layer, -1);
    EXPECT_EQ(e.fillPattern, 9);
    EXPECT_EQ(e.penColour, (tb::RGBColor{1, 2, 3}));
    EXPECT_EQ(ToolOfElement(h), &Tool());
    Tool().DisposeElement(&h);
  }

  tb::Handle h = Element({0, 0, 1, 1, 2, 2});
  // SetSelected returns the state before the call: 0 on the first selection, then 1 when the
  // element is deselected.
  EXPECT_EQ(Tool().SetSelected(h, 1), 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ElementVertex(h, i)->flag, 1);
  EXPECT_EQ(Tool().SetSelected(h, 0), 1);
  EXPECT_EQ(ElementVertex(h, 2)->flag, 0);
  Tool().SetSelected(h, 1);
  EXPECT_TRUE(Tool().SetHidden(h, 1));  // hiding deselects
  EXPECT_EQ(ElementHeader(h)->selected, 0);
  // Hiding an element that is already hidden returns false, where the first call returned true.
  EXPECT_FALSE(Tool().SetHidden(h, 1));
  Tool().DisposeElement(&h);

  // The space comes from the tool's kind alone here, as there is no element to look at.
  EXPECT_EQ(Tool(TToolHandler::kMeshKind).ElementSpace(tb::kNoHandle), 2);
  EXPECT_EQ(Tool(5).ElementSpace(tb::kNoHandle), 1);
}

// The stream holds a four-byte record size, the record, a four-byte extra length and then the
// extra bytes. For two vertices that is 4 + 146 + 4 = 154 bytes, or 218 with the 64-byte block.
// Handles and tool references mean nothing in another run, so the kind stands in for the tool and
// the block's contents for its handle.
TEST_F(ElementKindTest, StreamRecordCarriesTheKindAndReadsBackWithItsOwnExtraData) {
  for (std::int32_t extraSize : {0, 64}) {
    tb::Handle h = Element({1.5, 2.5, -3, 4});
    // A value in the padding shows that the record travels byte for byte, including bytes that no
    // named attribute uses.
    ElementHeader(h)->padding37 = 0xAB;
    ElementHeader(h)->layer = 3;
    ElementVertex(h, 2)->flag = 1;
    if (extraSize) {
      tb::Handle extra = tb::NewHandle(extraSize);
      for (std::int32_t i = 0; i < extraSize; ++i) tb::Deref(extra)[i] = std::uint8_t(i * 3);
      ElementHeader(h)->extraData = extra.id;
    }
    // The copy is taken before the write because writing notes the stream position in scratch. At
    // position 0 that note leaves the record as it was, so the whole block can be compared
    // afterwards.
    const Bytes before(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
    const Bytes written = WriteToBytes([&] { Tool().WriteElementTree(0, h); });
    ASSERT_EQ(written.size(), std::size_t(4 + 146 + 4 + extraSize));
    EXPECT_EQ(Int32At(written, 0), 146);
    EXPECT_EQ(Int32At(written, 4), 5) << "the kind replaces the tool reference";
    EXPECT_EQ(Int32At(written, 150), extraSize);
    EXPECT_EQ(std::int32_t{ElementHeader(h)->scratch}, 0) << "the record began at position 0";
    EXPECT_TRUE(std::equal(before.begin(), before.end(), tb::Deref(h)))
        << "writing changes nothing";

    tb::Handle back;
    ReadFromBytes(written, [&] { tools_.ReadElement(0, &back); });
    ASSERT_TRUE(back);
    EXPECT_EQ(ToolOfElement(back), &Tool());
    // Bytes 0 to 4 hold the tool reference and 40 to 44 the extra-data handle. Both belong to the
    // run that made them, so they are left out here and checked on their own.
    EXPECT_TRUE(std::equal(before.begin() + 4, before.begin() + 40, tb::Deref(back) + 4));
    EXPECT_TRUE(std::equal(before.begin() + 44, before.end(), tb::Deref(back) + 44));
    const tb::Handle extraBack(ElementHeader(back)->extraData);
    if (extraSize) {
      ASSERT_TRUE(extraBack);
      EXPECT_NE(extraBack.id, ElementHeader(h)->extraData);
      EXPECT_EQ(tb::GetHandleSize(extraBack), extraSize);
      EXPECT_EQ(tb::Deref(extraBack)[63], std::uint8_t(63 * 3));
    } else {
      EXPECT_FALSE(extraBack);
    }
    Tool().DisposeElement(&h);
    Tool().DisposeElement(&back);
  }
}

// The sound stream is 154 bytes: size at 0, kind at 4, extra length at 150. Each case spoils one
// of these or ends the data inside one. A refusal must raise failure code 1, leave the caller's
// handle empty and keep no block allocated.
TEST_F(ElementKindTest, RecordsNamingNoKindOrCutShortAreRefusedWithoutLeaks) {
  tb::Handle h = Element({0, 0, 1, 1});
  const Bytes good = WriteToBytes([&] { Tool().WriteElement(0, h); });
  Tool().DisposeElement(&h);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  auto withKind = [&](std::int32_t kind) {
    Bytes b = good;
    PutInt32At(b, 4, kind);
    return b;
  };
  // The cuts fall inside three different reads: 3 is within the size, 100 within the record that
  // runs to 150, and 152 within the extra length.
  auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + n); };
  Bytes hugeSize = good;
  PutInt32At(hugeSize, 0, 0x7FFFFFF0);
  Bytes hugeExtra = good;
  PutInt32At(hugeExtra, 150, 1 << 30);
  // A record whose size is not its kind's size for its count: one byte
  // more than two vertices take, and a size below the common header.
  Bytes oneByteOff(good.begin(), good.begin() + 150);
  oneByteOff.push_back(0);
  oneByteOff.insert(oneByteOff.end(), good.begin() + 150, good.end());
  PutInt32At(oneByteOff, 0, 147);
  // The stream is complete for the size it states: 100 record bytes followed by a zero extra
  // length. It therefore cannot fail by running out of data, only because 100 is less than the
  // 110-byte header.
  Bytes belowHeader(good.begin(), good.begin() + 4 + 100);
  belowHeader.insert(belowHeader.end(), 4, 0);
  PutInt32At(belowHeader, 0, 100);
  const Case cases[] = {
      {"size one byte off its count", oneByteOff},
      {"size below the header", belowHeader},
      {"kind 200", withKind(200)},
      {"kind -1", withKind(-1)},
      {"kind 93", withKind(93)},
      {"cut in the size", cut(3)},
      {"cut in the record", cut(100)},
      {"cut in the extra length", cut(152)},
      {"size past the data", hugeSize},
      {"extra length past the data", hugeExtra},
  };
  for (const Case& c : cases) {
    const std::int64_t live = tb::LiveHandleCount();
    // The handle starts as a made-up nonzero number, so that finding it empty afterwards shows the
    // reader cleared it.
    tb::Handle back(12345);
    try {
      ReadFromBytes(c.bytes, [&] { tools_.ReadElement(0, &back); });
      ADD_FAILURE() << c.name << ": read";
    } catch (const tb::FailureError& f) {
      EXPECT_EQ(f.code(), 1) << c.name;
    }
    EXPECT_FALSE(back) << c.name;
    EXPECT_EQ(tb::LiveHandleCount(), live) << c.name;
  }
}

// The values differ when their bytes are swapped, so a field the reader forgets to turn shows up.
// Single-byte fields, the name and the vertex flags are the same in both orders and are left out
// of the table.
TEST_F(ElementKindTest, RecordOfTheOtherByteOrderReadsToTheSameValues) {
  tb::Handle h = Element({1.25, -2.5, 100, 7});
  ElementRecord* e = ElementHeader(h);
  e->layer = 12;
  e->pen = PenRecord{2, 3, -1, 4, 5};
  e->fillPattern = 6;
  e->penColour = {0x1234, 0x5678, 0x9ABC};
  e->fillColour = {1, 2, 0xFF00};
  e->selected = 1;
  const Bytes native = WriteToBytes([&] { Tool().WriteElement(0, h); });
  // The writing machine's fields, by this test's own table: offsets in the
  // stream (the record starts at 4).
  Bytes other = native;
  auto reverse = [&](std::size_t at, std::size_t size) {
    std::reverse(other.begin() + at, other.begin() + at + size);
  };
  // Stream offsets are record offsets plus 4 for the size word, so the bounds at record offset 4
  // start at 8. The pen's five words at 86 end at 96, the fill pattern follows, and six colour
  // words run from 98 to 110, where the vertices begin.
  reverse(0, 4);                                                   // size
  reverse(4, 4);                                                   // kind
  for (std::size_t i = 0; i < 4; ++i) reverse(8 + 8 * i, 8);       // bounds
  reverse(4 + 38, 2);                                              // point count
  reverse(4 + 48, 2);                                              // layer
  for (std::size_t i = 0; i < 5; ++i) reverse(4 + 86 + 2 * i, 2);  // pen
  reverse(4 + 96, 2);                                              // fill pattern
  for (std::size_t i = 0; i < 6; ++i) reverse(4 + 98 + 2 * i, 2);  // colours
  for (std::size_t v = 0; v < 2; ++v) {
    reverse(4 + 110 + 18 * v, 8);
    reverse(4 + 118 + 18 * v, 8);
  }
  reverse(150, 4);  // extra length
  // Guards the test itself: if the reversal changed nothing, reading would succeed without showing
  // anything about byte order.
  ASSERT_NE(other, native);

  tb::Handle back;
  {
    ReadingFlagsScope flags(1, 0);
    ReadFromBytes(other, [&] { tools_.ReadElement(0, &back); });
  }
  ASSERT_TRUE(back);
  const ElementRecord& b = *ElementHeader(back);
  EXPECT_EQ(ElementBounds(b), ElementBounds(*e));
  EXPECT_EQ(b.pointCount, 2);
  EXPECT_EQ(b.layer, 12);
  EXPECT_EQ(b.pen.lineAlignment, -1);
  EXPECT_EQ(b.pen.endHead, 5);
  EXPECT_EQ(b.fillPattern, 6);
  EXPECT_EQ(b.penColour, e->penColour);
  EXPECT_EQ(b.fillColour, e->fillColour);
  EXPECT_EQ(b.selected, 1);
  EXPECT_EQ(std::memcmp(b.name, e->name, sizeof b.name), 0);
  EXPECT_EQ(double{ElementVertex(back, 2)->first}, 100);
  EXPECT_EQ(double{ElementVertex(back, 1)->second}, -2.5);
  // Writing the element again must give the native bytes, which also covers the stored fields not
  // compared one by one above.
  EXPECT_EQ(WriteToBytes([&] { Tool().WriteElement(0, back); }), native);
  Tool().DisposeElement(&h);
  Tool().DisposeElement(&back);
}

// A group's own record and extra length come first and its members' full records follow, so a
// group can only be rebuilt by reading on in order. Its record takes 174 + 4n bytes, 182 for two
// members.
TEST_F(ElementKindTest, GroupTravelsWithItsMembersAndADamagedGroupIsRefused) {
  TTool& groupTool = Tool(0);
  tb::Handle group = tools_.NewGroupElement(2);
  SetGroupType(group, kGroupOf2D);
  SetGroupMember(group, 1, Element({0, 0, 1, 1}));
  SetGroupMember(group, 2, Element({5, 5, 7, 9}));
  ElementHeader(group)->pointCount = 2;
  groupTool.ComputeElementBounds(group);
  ASSERT_TRUE(groupTool.IsValidElement(group));
  // Vertices are given with the vertical coordinate first, so the horizontal maximum is the 9 of
  // (7, 9) and not the 7.
  EXPECT_DOUBLE_EQ(ElementHeader(group)->maxH, 9);

  const Bytes written = WriteToBytes([&] { groupTool.WriteElementTree(0, group); });
  // The group record (174 + 8 bytes), then each member's record.
  ASSERT_EQ(written.size(), std::size_t(4 + 182 + 4 + 2 * (4 + 146 + 4)));
  EXPECT_EQ(Int32At(written, 0), 182);
  EXPECT_EQ(Int32At(written, 4), 0);
  // Each member's scratch holds the position of its size word. The group takes 4 + 182 + 4 = 190
  // bytes, and the first member 4 + 146 + 4 = 154 more, which puts the second at 344.
  EXPECT_EQ(std::int32_t{ElementHeader(GroupMember(group, 1))->scratch}, 190);
  EXPECT_EQ(std::int32_t{ElementHeader(GroupMember(group, 2))->scratch}, 190 + 154);

  tb::Handle back;
  ReadFromBytes(written, [&] { tools_.ReadElement(0, &back); });
  ASSERT_TRUE(back);
  EXPECT_EQ(ToolOfElement(back), &groupTool);
  EXPECT_TRUE(groupTool.IsValidElement(back));
  ASSERT_EQ(GroupMemberCount(back), 2);
  for (std::int32_t i = 1; i <= 2; ++i) {
    const tb::Handle a = GroupMember(group, i), b = GroupMember(back, i);
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::equal(tb::Deref(a) + 4, tb::Deref(a) + 40, tb::Deref(b) + 4)) << i;
  }
  EXPECT_TRUE(std::equal(tb::Deref(group) + 4, tb::Deref(group) + 40, tb::Deref(back) + 4));

  // A group that claims a third member it does not hold is refused, and
  // the members read so far are freed.
  Bytes damaged = written;
  // Only the count at record offset 38 is changed. The size word still says 182, while three
  // members would take 186.
  std::int16_t three = 3;
  std::memcpy(damaged.data() + 4 + 38, &three, 2);
  const std::int64_t live = tb::LiveHandleCount();
  tb::Handle refused(12345);
  try {
    ReadFromBytes(damaged, [&] { tools_.ReadElement(0, &refused); });
    ADD_FAILURE() << "read";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), 1);
  }
  EXPECT_FALSE(refused);
  EXPECT_EQ(tb::LiveHandleCount(), live);
  groupTool.DisposeElement(&group);
  groupTool.DisposeElement(&back);
}

// The stream of `levels` groups, each holding the next as its one member,
// the innermost holding a line.
Bytes NestedGroups(TToolHandler& tools, TTool& line, std::int32_t levels) {
  tb::Handle inner = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  line.InitElementStyle(inner);
  ElementHeader(inner)->pointCount = 2;
  // Built from the inside out: each round makes a group whose one member is everything built so
  // far. At least one level is needed, since the result is written and disposed of with the group
  // tool.
  for (std::int32_t i = 0; i < levels; ++i) {
    tb::Handle g = tools.NewGroupElement(1);
    SetGroupType(g, kGroupOf2D);
    SetGroupMember(g, 1, inner);
    ElementHeader(g)->pointCount = 1;
    inner = g;
  }
  TTool& groupTool = *tools.ToolOfKind(0);
  const Bytes bytes = WriteToBytes([&] { groupTool.WriteElementTree(0, inner); });
  // By now inner names the outermost group, and disposing of it takes the nested elements with it.
  groupTool.DisposeElement(&inner);
  return bytes;
}

// The handle numbers stored in a group record come from the run that wrote it, and here they match
// living elements of this run. If reading fails before the members are replaced by newly read
// ones, cleaning up must not treat those numbers as handles the group owns, or it would free the
// bystanders.
TEST_F(ElementKindTest, AGroupRefusedBeforeItsMembersAreReadFreesNothingItsWordsName) {
  TTool& groupTool = Tool(0);
  tb::Handle group = tools_.NewGroupElement(1);
  SetGroupType(group, kGroupOf2D);
  SetGroupMember(group, 1, Element({0, 0, 1, 1}));
  ElementHeader(group)->pointCount = 1;
  const Bytes written = WriteToBytes([&] { groupTool.WriteElementTree(0, group); });
  groupTool.DisposeElement(&group);
  // The group record (174 + 4 bytes) behind its size; its extra-data length
  // follows at 182, the member's record at 186.
  constexpr std::size_t kMemberWord = 4 + kGroupMembersOffset;
  constexpr std::size_t kExtraLength = 4 + 178;
  ASSERT_EQ(Int32At(written, 0), 178);

  // Elements of this run whose handle numbers a damaged file may hold in
  // its member and extra-data words.
  tb::Handle bystander = Element({2, 2, 3, 3});
  tb::Handle other = Element({4, 4, 5, 5});
  struct Case {
    const char* name;
    std::int32_t extraLength;
    std::size_t cutAt;  // 0: whole
  };
  const Case cases[] = {
      {"extra length past the data", 1 << 30, 0},
      {"negative extra length", -8, 0},
      {"extra length cut short", 0, kExtraLength + 2},
      {"member record missing", 0, kExtraLength + 4},
  };
  for (bool foreign : {false, true}) {
    for (const Case& c : cases) {
      // Each case starts from the sound stream, then puts the two live handle numbers into the
      // member and extra-data words. A cut at 184 ends halfway through the extra length; a cut at
      // 186 keeps it whole, with value 0, and ends where the member's record should start.
      Bytes bytes = written;
      PutInt32At(bytes, kMemberWord, std::int32_t(bystander.id));
      PutInt32At(bytes, 4 + offsetof(ElementRecord, extraData), std::int32_t(other.id));
      PutInt32At(bytes, kExtraLength, c.extraLength);
      if (c.cutAt) bytes.resize(c.cutAt);
      if (foreign) {
        // Only the size, the kind, the count and the extra length matter
        // for the refusal.
        std::reverse(bytes.begin(), bytes.begin() + 4);
        std::reverse(bytes.begin() + 4, bytes.begin() + 8);
        std::reverse(bytes.begin() + 4 + 38, bytes.begin() + 4 + 40);
        // In the stream cut at 184 bytes the extra length is incomplete, and reversing four bytes
        // there would run past the end of the buffer.
        if (bytes.size() >= kExtraLength + 4)
          std::reverse(bytes.begin() + kExtraLength, bytes.begin() + kExtraLength + 4);
      }
      // The flag is global, so it is set just before the read and put back to 0 after the catch
      // block, which both the refused and the wrongly accepted read pass.
      ForeignByteOrderFlag = foreign ? 1 : 0;
      const std::int64_t live = tb::LiveHandleCount();
      tb::Handle back(12345);
      try {
        ReadFromBytes(bytes, [&] { tools_.ReadElement(0, &back); });
        ADD_FAILURE() << c.name << ": read";
      } catch (const tb::FailureError& f) {
        EXPECT_EQ(f.code(), 1) << c.name;
      }
      ForeignByteOrderFlag = 0;
      EXPECT_FALSE(back) << c.name;
      EXPECT_EQ(tb::LiveHandleCount(), live) << c.name << (foreign ? " (other order)" : "");
      // These are assertions that stop the test, because the validity check below looks into the
      // bystander's block and needs a live handle.
      ASSERT_TRUE(tb::IsValidHandle(bystander)) << c.name;
      ASSERT_TRUE(tb::IsValidHandle(other)) << c.name;
      EXPECT_TRUE(Tool().IsValidElement(bystander)) << c.name;
    }
  }
  Tool().DisposeElement(&bystander);
  Tool().DisposeElement(&other);
}

// The innermost line counts as a level, so kMaxElementNesting - 1 groups around it are just
// accepted and one group more is refused. The 200 groups check that a stream far deeper fails in
// the same orderly way.
TEST_F(ElementKindTest, GroupsNestedBeyondTheLimitAreRefusedWithNothingKept) {
  const struct {
    std::int32_t groups;
    bool read;
  } cases[] = {
      {kMaxElementNesting - 1, true},  // with the line, exactly the limit
      {kMaxElementNesting, false},
      {200, false},
  };
  for (const auto& c : cases) {
    const Bytes bytes = NestedGroups(tools_, Tool(), c.groups);
    const std::int64_t live = tb::LiveHandleCount();
    tb::Handle back;
    try {
      ReadFromBytes(bytes, [&] { tools_.ReadElement(0, &back); });
      EXPECT_TRUE(c.read) << c.groups << " groups read";
    } catch (const tb::FailureError& f) {
      EXPECT_FALSE(c.read) << c.groups << " groups refused";
      EXPECT_EQ(f.code(), 1) << c.groups;
    }
    if (c.read) {
      ASSERT_TRUE(back) << c.groups;
      EXPECT_TRUE(Tool(0).IsValidElement(back)) << c.groups;
      Tool(0).DisposeElement(&back);
    } else {
      EXPECT_FALSE(back) << c.groups;
    }
    // The count must match for both outcomes: after a refusal nothing read so far remains, and
    // after a success disposing of the outer group has freed every level.
    EXPECT_EQ(tb::LiveHandleCount(), live) << c.groups;
  }
}

// The stream bytes as a machine of the other byte order writes them, by
// this test's own table of the stored fields: point records (kinds other
// than 0) and group records (kind 0), each followed by its extra data.
Bytes InOtherOrder(const Bytes& native) {
  // Sizes, kinds and counts are always taken from the native bytes, since the copy has already
  // been turned by the time later offsets are worked out.
  Bytes other = native;
  auto reverse = [&](std::size_t at, std::size_t size) {
    std::reverse(other.begin() + at, other.begin() + at + size);
  };
  std::size_t at = 0;
  // A flat loop is enough for groups, because the members' records follow the group's extra data
  // in the same stream. For a group of two, the first record ends at 4 + 182 + 4 = 190, where the
  // first member's size word is found.
  while (at < native.size()) {
    const std::int32_t size = Int32At(native, at);
    const std::int32_t kind = Int32At(native, at + 4);
    std::int16_t count = 0;
    std::memcpy(&count, native.data() + at + 4 + 38, 2);
    const std::size_t r = at + 4;
    reverse(at, 4);                                                 // size
    reverse(r, 4);                                                  // kind
    for (std::size_t i = 0; i < 4; ++i) reverse(r + 4 + 8 * i, 8);  // bounds
    reverse(r + 38, 2);                                             // count
    reverse(r + 48, 2);                                             // layer
    // From offset 86 on the two record forms differ: a group has nine eight-byte reals there,
    // other kinds have pen, fill, colours and vertices. The group's member words are not turned,
    // as they carry handles and no stored values.
    if (kind == 0) {
      for (std::size_t i = 0; i < 9; ++i) reverse(r + 86 + 8 * i, 8);  // reals
      reverse(r + kGroupTypeOffset, 2);
      reverse(r + kGroupLibraryScaleOffset, 4);
      reverse(r + kGroupBooleanCountOffset, 2);
    } else {
      for (std::size_t i = 0; i < 5; ++i) reverse(r + 86 + 2 * i, 2);  // pen
      reverse(r + 96, 2);                                              // fill
      for (std::size_t i = 0; i < 6; ++i) reverse(r + 98 + 2 * i, 2);  // colours
      for (std::int16_t v = 0; v < count; ++v) {
        reverse(r + 110 + 18 * v, 8);
        reverse(r + 118 + 18 * v, 8);
      }
    }
    const std::size_t extraAt = r + std::size_t(size);
    const std::int32_t extra = Int32At(native, extraAt);
    reverse(extraAt, 4);
    at = extraAt + 4 + std::size_t(extra);
  }
  return other;
}

// Every kind of record is read in both byte orders and written again, and the second stream must
// equal the first. That compares whole records without listing their fields, apart from the words
// that hold handles.
TEST_F(ElementKindTest, RecordTableReadsBackFromBothByteOrders) {
  struct Case {
    const char* name;
    std::function<tb::Handle()> make;
    std::size_t length;                 // bytes written
    // Pairs of begin and end offsets, counted in the stream and so including the 4 bytes of the
    // size word. They apply to the first record only.
    std::vector<std::size_t> unstored;  // record ranges that carry handles
  };
  auto plain = [&] {
    tb::Handle h = Element({1.5, 2.5, -3, 4});
    ElementHeader(h)->layer = 7;
    ElementHeader(h)->pen = PenRecord{2, 3, -1, 4, 5};
    ElementHeader(h)->penColour = {0x1234, 0x5678, 0x9ABC};
    return h;
  };
  auto withExtra = [&] {
    tb::Handle h = Element({0, 0, 10, 0, 10, 5});
    tb::Handle extra = tb::NewHandle(64);
    for (int i = 0; i < 64; ++i) tb::Deref(extra)[i] = std::uint8_t(200 - i);
    ElementHeader(h)->extraData = extra.id;
    return h;
  };
  auto groupOfTwo = [&] {
    tb::Handle g = tools_.NewGroupElement(2);
    SetGroupType(g, kGroupOf2D);
    SetGroupMember(g, 1, Element({0, 0, 1, 1}));
    SetGroupMember(g, 2, Element({5, 5, 7, 9}));
    ElementHeader(g)->pointCount = 2;
    Tool(0).ComputeElementBounds(g);
    return g;
  };
  const Case cases[] = {
      {"base element", plain, 4 + 146 + 4, {}},
      // The extra-data field holds the block's handle of this run.
      {"64-byte extra block", withExtra, 4 + 164 + 4 + 64, {4 + 40, 4 + 44}},
      {"group of two", groupOfTwo, 4 + 182 + 4 + 2 * (4 + 146 + 4), {4 + 170, 4 + 178}},
  };
  for (const Case& c : cases) {
    tb::Handle h = c.make();
    TTool& tool = *ToolOfElement(h);
    const Bytes native = WriteToBytes([&] { tool.WriteElementTree(0, h); });
    ASSERT_EQ(native.size(), c.length) << c.name;
    EXPECT_EQ(std::int32_t{ElementHeader(h)->scratch}, 0) << c.name;
    for (bool foreign : {false, true}) {
      const Bytes bytes = foreign ? InOtherOrder(native) : native;
      if (foreign) {
        ASSERT_NE(bytes, native) << c.name;
      }
      tb::Handle back;
      std::int32_t taken = 0;
      {
        // The scope ends before the element is written again, so the foreign setting covers the
        // reading alone.
        ReadingFlagsScope flags(foreign ? 1 : 0, 0);
        taken = ReadFromBytes(bytes, [&] { tools_.ReadElement(0, &back); });
      }
      ASSERT_TRUE(back) << c.name;
      EXPECT_EQ(taken, std::int32_t(bytes.size())) << c.name << ": every byte and no more";
      EXPECT_EQ(ToolOfElement(back), &tool) << c.name;
      // Written again, the record is the same, apart from the fields that
      // name handles of this run.
      Bytes again = WriteToBytes([&] { tool.WriteElementTree(0, back); });
      Bytes expected = native;
      // The ranges are blanked in both streams, so that differing handle numbers do not count. An
      // empty list leaves every byte compared.
      for (std::size_t i = 0; i + 1 < c.unstored.size(); i += 2) {
        std::fill(again.begin() + c.unstored[i], again.begin() + c.unstored[i + 1], 0);
        std::fill(expected.begin() + c.unstored[i], expected.begin() + c.unstored[i + 1], 0);
      }
      EXPECT_EQ(again, expected) << c.name << (foreign ? " (other order)" : "");
      const tb::Handle extra(ElementHeader(back)->extraData);
      if (extra) {
        EXPECT_NE(extra.id, ElementHeader(h)->extraData) << "a block of its own";
        EXPECT_EQ(tb::Deref(extra)[63], 200 - 63);
      }
      tool.DisposeElement(&back);
    }
    tool.DisposeElement(&h);
  }
}

}  // namespace
