// The stored element list: the block 'LG02' with its layer records and
// configurations, followed by the element records, written, read back and
// written again, from the other byte order, and refused when damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "document/group_tool.h"
#include "platform/failures/failures.h"
#include "tests/document/list_test_support.h"

namespace {

using list_test::Bytes;
using list_test::ReadFromBytes;
using list_test::WriteToBytes;

// The layer records follow a 4-byte length and the 16 header bytes it announces.
constexpr std::size_t kRecordsAt = 20;
// 256 records of 82 bytes take 20992 bytes, and 20 more come before them. The 4-byte position of
// the current configuration stands here, with the configuration count right after it at 21016.
constexpr std::size_t kConfigPositionAt = kRecordsAt + 256 * 82;  // 21012

// Copied byte by byte because fields need not be aligned: the element count, for one, starts at
// offset 10.
std::int32_t I32(const Bytes& b, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
std::int16_t I16(const Bytes& b, std::size_t at) {
  std::int16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}
void PutI32(Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }
void PutI16(Bytes& b, std::size_t at, std::int16_t v) { std::memcpy(b.data() + at, &v, 2); }

// Where the parts of a written list begin, found from the native bytes.
struct Layout {
  std::size_t configsAt = 0;          // the configuration count
  std::vector<std::size_t> configAt;  // each configuration's current layer
  std::size_t elementsAt = 0;         // the first element record
};

// Walks the variable part by its own counts, so it needs a whole list in native byte order. In the
// fixture the first configuration starts at 21020 and takes 34 + 16 + 16 = 66 bytes, the second
// starts at 21086 and takes 34 + 12 + 12 = 58, and the elements begin at 21144.
Layout Parse(const Bytes& b) {
  Layout l;
  l.configsAt = kConfigPositionAt + 4;
  std::size_t at = l.configsAt + 4;
  for (std::int32_t c = 0; c < I32(b, l.configsAt); ++c) {
    l.configAt.push_back(at);
    // Past the 2-byte current layer and the 32 bytes that stand before the state count.
    at += 2 + 32;
    // A count and its 4-byte entries: the states here, the order on the next line.
    at += 4 + 4 * std::size_t(I32(b, at));
    at += 4 + 4 * std::size_t(I32(b, at));
  }
  l.elementsAt = at;
  return l;
}

// The same list as the other byte order writes it, by this test's own table
// of the multi-byte fields.
Bytes StreamInOtherByteOrder(const Bytes& native) {
  // Sizes and counts are read from native throughout, because those in b are already reversed when
  // the walk needs them.
  Bytes b = native;
  auto rev = [&](std::size_t at, std::size_t size) {
    std::reverse(b.begin() + at, b.begin() + at + size);
  };
  rev(0, 4);   // header length
  rev(4, 4);   // tag
  rev(8, 2);   // current layer
  rev(10, 4);  // element count
  rev(16, 4);  // show mode
  for (std::size_t r = 0; r < 256; ++r) {
    const std::size_t at = kRecordsAt + 82 * r;
    rev(at, 4);  // the layer's element count
    // These three fields are the last six bytes of the 82-byte record. What lies between the count
    // and them is left as it is.
    for (std::size_t c = 0; c < 3; ++c) rev(at + 76 + 2 * c, 2);
  }
  rev(kConfigPositionAt, 4);
  const Layout l = Parse(native);
  rev(l.configsAt, 4);
  for (std::size_t at : l.configAt) {
    rev(at, 2);
    std::size_t p = at + 2 + 32;
    const std::int32_t states = I32(native, p);
    rev(p, 4);
    // A state takes four bytes, but its layer number is just the first two; the other two are left
    // in place. An order entry, further down, is one 4-byte number.
    for (std::int32_t s = 0; s < states; ++s) rev(p + 4 + 4 * std::size_t(s), 2);
    p += 4 + 4 * std::size_t(states);
    const std::int32_t orders = I32(native, p);
    rev(p, 4);
    for (std::int32_t o = 0; o < orders; ++o) rev(p + 4 + 4 * std::size_t(o), 4);
  }
  std::size_t at = l.elementsAt;
  // An element is stored as its size, a record of that size, the size of the extra data and the
  // extra data. The size field does not count itself, hence the 4 added to reach the record.
  while (at < native.size()) {
    const std::int32_t size = I32(native, at);
    const std::size_t rec = at + 4;
    rev(at, 4);
    rev(rec, 4);  // kind
    for (std::size_t i = 0; i < 4; ++i) rev(rec + 4 + 8 * i, 8);
    const std::int16_t points = I16(native, rec + 38);
    rev(rec + 38, 2);
    rev(rec + 48, 2);
    for (std::size_t i = 0; i < 5; ++i) rev(rec + 86 + 2 * i, 2);
    rev(rec + 96, 2);
    for (std::size_t i = 0; i < 6; ++i) rev(rec + 98 + 2 * i, 2);
    // Vertices start at byte 110 of the record and are 18 bytes apart: two 8-byte coordinates are
    // reversed and the two bytes after them stay.
    for (std::int16_t v = 0; v < points; ++v) {
      rev(rec + 110 + 18 * std::size_t(v), 8);
      rev(rec + 118 + 18 * std::size_t(v), 8);
    }
    // The extra data is found by the record's size and not by its point count, so the walk stays
    // in step even when a test has damaged that count.
    const std::size_t extra = rec + std::size_t(size);
    const std::int32_t extraSize = I32(native, extra);
    rev(extra, 4);
    at = extra + 4 + std::size_t(extraSize);
  }
  return b;
}

// Written and Read pass a list through memory, so the tests can compare whole lists as byte
// strings. The offsets from Parse tell them where to damage those bytes.
class LayerListStreamTest : public list_test::ListTest {
 protected:
  // Three layers, the third locked with a password, two configurations
  // (the second current) and ten lines on layers 0 and 1.
  TLayerG& Fixture() {
    TLayerG& list = NewList();
    for (std::int16_t l : {1, 2}) {
      std::int16_t n = l;
      list.CreateLayer(&n, true);
    }
    list.LayerSetPassword(2, tb::Str255("pw"));
    list.LayerSetLocked(2, true);
    list.LayerSetColour(1, {0x1234, 0x5678, 0x9ABC});
    // Brings the stored state of layer 2 in step with the lock just set on the layer itself.
    list.FirstLayerConfig()->UpdateLayerState(2, 1, 1);
    auto* plan = new TLayerConfig(tb::Str255("Plan"), &list);
    plan->SetLayerState(0, 1, 0, false);
    plan->SetLayerState(1, 0, 1, true);
    // Puts the two layers of this configuration in master order, which gives 1, 0.
    plan->RebuildOrder();
    list.Configs()->InsertLast(plan);
    list.SetCurrentConfig(plan);
    list.showMode = 2;
    for (int i = 0; i < 10; ++i) {
      // The index can be read back from the element: number 7 lies on layer 7 % 2 = 1, starts from
      // x = 7 * 1.5 = 10.5 and has line weight 7. Number 3 is the selected one.
      tb::Handle h = AddLine(list, std::int16_t(i % 2), i * 1.5, -i * 0.25, i == 3);
      ElementHeader(h)->pen.lineWeight = std::int16_t(i);
    }
    return list;
  }
  Bytes Written(TLayerG& list) {
    return WriteToBytes([&] { tools_.WriteElementList(list, 0); });
  }
  void Read(TLayerG& list, const Bytes& bytes, bool foreign = false) {
    // The first flag marks the data as coming from the other byte order; the scope object lasts as
    // long as this one read.
    ReadingFlagsScope flags(foreign ? 1 : 0, 0);
    ReadFromBytes(bytes, [&] { tools_.ReadElementList(list, 0, false); });
  }
};

TEST_F(LayerListStreamTest, WritesReadsAndWritesAgainToTheSameBytes) {
  TLayerG& list = Fixture();
  const Bytes bytes = Written(list);
  EXPECT_EQ(I32(bytes, 0), 16);
  // The tag is stored as a 32-bit number, so 'LG02' appears with its last character first on a
  // little-endian machine.
  EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "20GL");
  EXPECT_EQ(I32(bytes, 10), 10);
  EXPECT_EQ(I32(bytes, kConfigPositionAt), 2);

  TLayerG& back = NewList();
  Read(back, bytes);
  // Equal bytes would not reveal a mistake that reading and writing share, so the fields are also
  // checked one by one below.
  EXPECT_EQ(Written(back), bytes);
  EXPECT_EQ(back.ElementCount(), 10);
  EXPECT_EQ(back.showMode, 2);
  // The odd elements 1, 3, 5, 7 and 9.
  EXPECT_EQ(back.LayerElementCount(1), 5);
  EXPECT_EQ(back.LayerGetColour(1), (tb::RGBColor{0x1234, 0x5678, 0x9ABC}));
  tb::Str31 password;
  back.LayerGetPassword(2, password);
  EXPECT_EQ(password.Str(), "pw");
  EXPECT_TRUE(back.LayerIsLocked(2));
  ASSERT_EQ(back.Configs()->Count(), 2);
  EXPECT_EQ(back.CurrentConfig(), back.Configs()->ConfigAt(2));
  EXPECT_EQ(back.CurrentConfig()->name.Str(), "Plan");
  EXPECT_EQ(back.CurrentConfig()->currentLayer, 1);
  // The master order is the very order object of the first configuration and not a copy, so a
  // change to one is a change to the other.
  EXPECT_EQ(back.MasterOrder(), back.FirstLayerConfig()->order);
  EXPECT_EQ(back.LayerMasterOrderCount(), 3);
  const ElementRecord& e = *ElementHeader(back.ElementAt(7));
  EXPECT_EQ(e.layer, 1);
  EXPECT_EQ(e.pen.lineWeight, 7);
  EXPECT_EQ(double{ElementVertex(back.ElementAt(7), 1)->first}, 10.5);
  EXPECT_EQ(ElementHeader(back.ElementAt(3))->selected, 1);
  EXPECT_EQ(ToolOfElement(back.ElementAt(0)), &Tool());
}

TEST_F(LayerListStreamTest, TheOtherByteOrderReadsToTheSameList) {
  TLayerG& list = Fixture();
  const Bytes native = Written(list);
  const Bytes other = StreamInOtherByteOrder(native);
  // Without a real difference the foreign read would prove nothing.
  ASSERT_NE(other, native);
  TLayerG& back = NewList();
  Read(back, other, true);
  // The byte order concerns reading alone: the list is written again in native order.
  EXPECT_EQ(Written(back), native);
  EXPECT_EQ(back.CurrentLayer(), list.CurrentLayer());
  EXPECT_EQ(back.LayerGetColour(1), (tb::RGBColor{0x1234, 0x5678, 0x9ABC}));
  EXPECT_EQ(back.CurrentConfig()->name.Str(), "Plan");
}

TEST_F(LayerListStreamTest, DamagedBlocksAreRefusedAndTheListKeepsWhatItHad) {
  TLayerG& fixture = Fixture();
  const Bytes good = Written(fixture);
  const Layout l = Parse(good);
  // Offset of the state count of "Plan", the second configuration.
  const std::size_t planStates = l.configAt[1] + 2 + 32;
  struct Case {
    std::string name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  // The cuts fall, in turn, inside the header length, the element count, the end of the header,
  // the layer records, the configuration position, the configuration count, the first state of
  // "Plan", the last order entry, the first element record and the last byte of the data.
  for (std::size_t cut :
       {std::size_t(2), std::size_t(12), std::size_t(19), std::size_t(5000), kConfigPositionAt + 2,
        l.configsAt + 3, planStates + 6, l.elementsAt - 1, l.elementsAt + 60, good.size() - 1}) {
    cases.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut)});
  }
  auto patched32 = [&](const std::string& name, std::size_t at, std::int32_t v) {
    Bytes b = good;
    PutI32(b, at, v);
    cases.push_back({name, b});
  };
  // The header needs 16 bytes after its length field, and 8 would end before the element count.
  patched32("header shorter than 16", 0, 8);
  patched32("header longer than the data", 0, 1 << 30);
  patched32("element count past the data", 10, 1000);
  patched32("negative element count", 10, -1);
  patched32("configuration count past the data", l.configsAt, 100000);
  // 2^28 states of 4 bytes would take 2^30 bytes, far more than the block holds.
  patched32("state count past the data", planStates, 1 << 28);
  // Positions count from 1 and there are two configurations, so 3 is the first one outside.
  patched32("current configuration outside the list", kConfigPositionAt, 3);
  // The kind is the first field of the record, 4 bytes past the element's size field.
  patched32("element of an unknown kind", l.elementsAt + 4, 200);

  for (const Case& c : cases) {
    TLayerG& target = NewList();
    // The target has an element of its own, so a partly finished read would show in the comparison
    // with before.
    AddLine(target, 0, 9, 9);
    const Bytes before = Written(target);
    // Caught by hand because the code and the detail text of the failure are checked too.
    try {
      Read(target, c.bytes);
      ADD_FAILURE() << c.name << ": read";
    } catch (const tb::FailureError& f) {
      EXPECT_EQ(f.code(), 1) << c.name;
      EXPECT_FALSE(f.detail().empty()) << c.name;
    }
    // Comparing the written bytes covers the layers and configurations as well as the elements.
    EXPECT_EQ(Written(target), before) << c.name;
    target.ObjectListDisposeAll();
  }
  fixture.ObjectListDisposeAll();
}

TEST_F(LayerListStreamTest, UnusualButReadableBlocks) {
  TLayerG& fixture = Fixture();
  const Bytes good = Written(fixture);
  const Layout l = Parse(good);

  // A longer header: the unknown bytes are skipped.
  Bytes longer = good;
  // The length does not count its own 4 bytes, so the known 16 bytes end at offset 20, where the
  // extra four go in. The layer records move to 24.
  PutI32(longer, 0, 20);
  longer.insert(longer.begin() + 20, {1, 2, 3, 4});
  TLayerG& a = NewList();
  Read(a, longer);
  // The unknown header bytes are not kept: writing gives the 16-byte header again.
  EXPECT_EQ(Written(a), good);

  // States and order entries of layers outside 0..255 are skipped.
  Bytes stray = good;
  const std::size_t planStates = l.configAt[1] + 2 + 32;
  // Overwrites the layer number of the first state of "Plan". One of its two states is then
  // dropped and one remains.
  PutI16(stray, planStates + 4, 300);
  TLayerG& b = NewList();
  Read(b, stray);
  EXPECT_EQ(b.Configs()->ConfigAt(2)->StateCount(), 1);
  EXPECT_FALSE(b.Configs()->ConfigAt(2)->KnowsLayer(300));

  // Without configurations (an older block, or none stored) one is built
  // from the layer records.
  Bytes older(good.begin(), good.begin() + kConfigPositionAt);
  older.insert(older.end(), good.begin() + l.elementsAt, good.end());
  // The last character of the tag comes first in the bytes, so the version digit is at offset 4.
  older[4] = '1';  // 'LG01'
  // Here the position is kept, still 2, and the count becomes 0. A position that points at nothing
  // is accepted in this case, and the configuration that gets built becomes current.
  Bytes none(good.begin(), good.begin() + l.configsAt);
  const Bytes zero = {0, 0, 0, 0};
  none.insert(none.end(), zero.begin(), zero.end());
  none.insert(none.end(), good.begin() + l.elementsAt, good.end());
  for (const Bytes* bytes : {&older, &none}) {
    TLayerG& c = NewList();
    Read(c, *bytes);
    ASSERT_EQ(c.Configs()->Count(), 1);
    TLayerConfig* first = c.FirstLayerConfig();
    EXPECT_EQ(first->StateCount(), 3);
    EXPECT_EQ(first->order, c.MasterOrder());
    EXPECT_EQ(c.LayerMasterOrderCount(), 3);
    // The built order puts the highest layer on top.
    EXPECT_EQ(c.MasterOrder()->LayerAt(1), 2);
    EXPECT_EQ(c.ElementCount(), 10);
    EXPECT_EQ(c.CurrentConfig(), first);
  }

  // A defined layer missing from the stored order joins its bottom.
  Bytes missing = good;
  // From the start of the first configuration: 2 bytes, 32 bytes, the state count and its three
  // states lead to the order count.
  const std::size_t firstOrder = l.configAt[0] + 2 + 32 + 4 + 4 * 3;
  ASSERT_EQ(I32(good, firstOrder), 3);
  ASSERT_EQ(I32(good, firstOrder + 4), 2);
  PutI32(missing, firstOrder, 2);
  // The stored order 2, 1, 0 loses its first entry and its count was lowered to 2 to match. Layer
  // 2 is still defined, so after reading the order is 1, 0, 2.
  missing.erase(missing.begin() + firstOrder + 4, missing.begin() + firstOrder + 8);
  TLayerG& m = NewList();
  Read(m, missing);
  ASSERT_EQ(m.LayerMasterOrderCount(), 3);
  EXPECT_EQ(m.MasterOrder()->LayerAt(3), 2);

  // A stored current layer that is not defined: the first layer of the
  // current configuration without a password becomes current.
  Bytes undefinedCurrent = good;
  // Layer 9 was never made. "Plan" knows layers 0 and 1, both without a password, and 0 is chosen
  // although 1 stands higher in its order.
  PutI16(undefinedCurrent, 8, 9);
  TLayerG& d = NewList();
  Read(d, undefinedCurrent);
  EXPECT_EQ(d.CurrentLayer(), 0);
  fixture.ObjectListDisposeAll();
}

// A record whose frame is whole but whose size its kind refuses is left out
// and counted; the list reads on. A group whose own size is refused leaves
// its members unfound: the list is refused.
TEST_F(LayerListStreamTest, ARecordItsKindRefusesIsLeftOutAndTheListReadsOn) {
  TLayerG& fixture = Fixture();
  const Bytes good = Written(fixture);
  std::size_t fourth = Parse(good).elementsAt;
  // Three steps over size, record, extra size and extra data reach the size field of element 3.
  for (int i = 0; i < 3; ++i) {
    const std::size_t size = std::size_t(I32(good, fourth));
    fourth += 4 + size + 4 + std::size_t(I32(good, fourth + 4 + size));
  }
  Bytes damaged = good;
  // Offset 38 of the record is the point count. The stored size still covers two points, so the
  // next element can be found even though this one is refused.
  PutI16(damaged, fourth + 4 + 38, 1);  // one point in the room of two
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "other byte order" : "this byte order");
    // The counter belongs to the tools and not to the list, so it is set back before each read.
    tools_.refusedRecords = 0;
    TLayerG& back = NewList();
    Read(back, foreign ? StreamInOtherByteOrder(damaged) : damaged, foreign);
    EXPECT_EQ(tools_.refusedRecords, 1);
    ASSERT_EQ(back.ElementCount(), 9);
    std::vector<std::int16_t> weights;
    for (std::int32_t i = 0; i < back.ElementCount(); ++i)
      weights.push_back(ElementHeader(back.ElementAt(i))->pen.lineWeight);
    // Number 3 is missing and the rest keep their sequence. It lay on layer 1, which therefore
    // counts 4 elements and not 5.
    EXPECT_EQ(weights, (std::vector<std::int16_t>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(back.LayerElementCount(1), 4);
    back.ObjectListDisposeAll();
  }

  // The same damage to a group's own record.
  TLayerG& grouped = NewList();
  tb::Handle group = tools_.NewGroupElement(1);
  SetGroupType(group, kGroupOf2D);
  SetGroupMember(group, 1, Element({0, 0, 1, 1}));
  // The group has one member, and the damage below raises this count to 2 in the stored bytes.
  ElementHeader(group)->pointCount = 1;
  grouped.ObjectListAppend(group);
  AddLine(grouped, 0, 5, 5);
  Bytes bytes = Written(grouped);
  const std::size_t groupAt = Parse(bytes).elementsAt;
  // Makes sure that the first record is the group's, of kind 0, before its point count is
  // overwritten.
  ASSERT_EQ(I32(bytes, groupAt + 4), 0);
  PutI16(bytes, groupAt + 4 + 38, 2);
  tools_.refusedRecords = 0;
  TLayerG& target = NewList();
  EXPECT_THROW(Read(target, bytes), tb::FailureError);
  EXPECT_EQ(target.ElementCount(), 0);
  // The counter is for records left out of a list that was read; refusing the whole list adds
  // nothing to it.
  EXPECT_EQ(tools_.refusedRecords, 0);
  grouped.ObjectListDisposeAll();
  fixture.ObjectListDisposeAll();
}

}  // namespace
