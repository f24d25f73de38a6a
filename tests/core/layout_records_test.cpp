/*
 * Checks the saved-view, origin and limit-plane records: their starting values, their stored bytes
 * and the lists that hold them. The byte tests write a sample to memory, read it back and write it
 * again, so that comparing two byte runs covers the whole stored record. They then reverse the
 * multi-byte fields by hand and expect the reader to restore the native form. Shortened input must
 * raise a failure and leave the target as it was. The list tests work with positions that start at
 * 1, where 0 means not found.
 */
#include "core/layout_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/limit_plane.h"
#include "core/reading_flags.h"
#include "layout_stream_helpers.h"
#include "platform/failures/failures.h"

namespace {

// A copy of a field of a packed record, for comparisons that take their
// arguments by reference.
template <class T>
T Value(T v) {
  return v;
}

using layout_test::Bytes;
using layout_test::ReadFromBytes;
using layout_test::ReverseRun;
using layout_test::WriteToBytes;

// The reading flags and the default origin name outlive a test, so both are put back afterwards. A
// test that changes either needs this fixture, or later tests would start from its leftovers.
class LayOutRecords : public ::testing::Test {
 protected:
  void SetUp() override { ClearReadingFlags(); }
  void TearDown() override {
    ClearReadingFlags();
    SetDefaultOriginName("Origin");
  }
};

// Starts from the initial values so that fields not set here are still defined, then moves away
// from them: space is 4 instead of 1, handlerReal2 is -8 instead of 4 and display3DSwitch is 0
// instead of 1. A field lost on the way would thus show up as its default.
SnapshotRecord SampleSnapshot() {
  SnapshotRecord r;
  InitSnapshotRecord(r);
  r.viewScale = 12.5;
  r.space = 4;
  r.viewCentre[0] = 1;
  r.viewCentre[1] = -2.5;
  r.viewCentre[2] = 1e6;
  r.viewKind = 3;
  r.handlerSwitch = 1;
  r.handlerReal1 = 0.75;
  r.handlerReal2 = -8;
  r.otherListShown = 1;
  r.display3DSwitch = 0;
  r.name.Assign("North elevation");
  r.viewPoint1 = 0.125;
  r.viewPoint2 = 3.5;
  r.viewRecord[0] = 4;
  r.viewRecord[1] = 5;
  r.viewRecord[2] = 6;
  return r;
}

OriginRecord SampleOrigin() {
  OriginRecord r;
  InitOriginRecord(r);
  r.originPoint[0] = 10.5;
  r.originPoint[2] = -3;
  r.originShift[1] = 0.25;
  r.name.Assign("Site corner");
  return r;
}

TEST_F(LayOutRecords, InitialValues) {
  SnapshotRecord s;
  // Filling the record with 0xEE first means that a checked field which the initialiser skips
  // cannot pass by happening to hold zero.
  std::memset(static_cast<void*>(&s), 0xEE, sizeof s);
  InitSnapshotRecord(s);
  EXPECT_EQ(Value(s.document), 0u);
  EXPECT_EQ(Value(s.viewScale), 100.0);
  EXPECT_EQ(Value(s.space), 1);
  EXPECT_EQ(Value(s.viewKind), 1);
  EXPECT_EQ(Value(s.handlerSwitch), 0);
  EXPECT_EQ(Value(s.handlerReal1), 0.0);
  EXPECT_EQ(Value(s.handlerReal2), 4.0);
  EXPECT_EQ(s.otherListShown + s.otherListReadOnly, 0);
  EXPECT_EQ(Value(s.display3DSwitch), 1);
  EXPECT_TRUE(s.name.Empty());

  // The name field keeps 31 characters, so the text expected below ends in the middle of "than".
  SetDefaultOriginName("A default origin name longer than thirty-one characters");
  OriginRecord o;
  std::memset(static_cast<void*>(&o), 0xEE, sizeof o);
  InitOriginRecord(o);
  EXPECT_EQ(Value(o.originPoint[1]), 0.0);
  EXPECT_EQ(Value(o.originShift[2]), 0.0);
  EXPECT_EQ(o.name.Str(), "A default origin name longer th");
}

// Each record: written, read, written again to the same bytes; the same
// bytes turned to the other byte order by the test's own field table read
// back to the same record.
TEST_F(LayOutRecords, SnapshotRecordRoundTripsInEitherByteOrder) {
  const SnapshotRecord sample = SampleSnapshot();
  const Bytes native = WriteToBytes([&] { WriteSnapshotRecord(sample, 0); });
  ASSERT_EQ(native.size(), 134u);
  // In native order the stored form is the packed record's memory, byte for byte. Adding or moving
  // a field therefore changes the stored form, and with it the size above and the offsets in the
  // table below.
  EXPECT_EQ(0, std::memcmp(native.data(), &sample, 134));

  SnapshotRecord read;
  ReadFromBytes(native, [&] { ReadSnapshotRecord(read, 0); });
  EXPECT_EQ(WriteToBytes([&] { WriteSnapshotRecord(read, 0); }), native);

  // Each call gives an offset, a value size and a count: 14, 8, 3 reverses bytes 14 to 37 as three
  // separate 8-byte values. The last run ends at 94 + 5 * 8 = 134, the record's full size. Bytes
  // outside the runs, such as the name's, stay as they are.
  Bytes foreign = native;
  ReverseRun(foreign, 4, 8, 1);   // view scale
  ReverseRun(foreign, 12, 2, 1);  // space
  ReverseRun(foreign, 14, 8, 3);  // view centre
  ReverseRun(foreign, 38, 2, 1);  // view kind
  ReverseRun(foreign, 42, 8, 2);  // the handler's reals
  ReverseRun(foreign, 94, 8, 5);  // view point and view record
  SnapshotRecord swapped;
  {
    // The flags hold only inside this block, which covers the read alone; the write that follows
    // runs after the scope has ended.
    ReadingFlagsScope flags(1, 0);
    ReadFromBytes(foreign, [&] { ReadSnapshotRecord(swapped, 0); });
  }
  EXPECT_EQ(WriteToBytes([&] { WriteSnapshotRecord(swapped, 0); }), native);
  EXPECT_EQ(swapped.name.Str(), "North elevation");
}

TEST_F(LayOutRecords, OriginRecordRoundTripsInEitherByteOrder) {
  const OriginRecord sample = SampleOrigin();
  const Bytes native = WriteToBytes([&] { WriteOriginRecord(sample, 0); });
  ASSERT_EQ(native.size(), 80u);
  OriginRecord read;
  ReadFromBytes(native, [&] { ReadOriginRecord(read, 0); });
  EXPECT_EQ(WriteToBytes([&] { WriteOriginRecord(read, 0); }), native);

  Bytes foreign = native;
  // Six 8-byte reals, the point and the shift, fill bytes 0 to 47; the remaining 32 hold the name,
  // which has no byte order.
  ReverseRun(foreign, 0, 8, 6);
  OriginRecord swapped;
  {
    ReadingFlagsScope flags(1, 0);
    ReadFromBytes(foreign, [&] { ReadOriginRecord(swapped, 0); });
  }
  EXPECT_EQ(WriteToBytes([&] { WriteOriginRecord(swapped, 0); }), native);
}

TEST_F(LayOutRecords, CutShortRecordsFailAndLeaveTheTarget) {
  const Bytes snapshot = WriteToBytes([&] { WriteSnapshotRecord(SampleSnapshot(), 0); });
  const Bytes origin = WriteToBytes([&] { WriteOriginRecord(SampleOrigin(), 0); });
  SnapshotRecord s;
  InitSnapshotRecord(s);
  OriginRecord o;
  InitOriginRecord(o);
  // The targets hold initial values while the input comes from the samples, so even a partly
  // copied record would differ from these images.
  const Bytes sBefore = WriteToBytes([&] { WriteSnapshotRecord(s, 0); });
  const Bytes oBefore = WriteToBytes([&] { WriteOriginRecord(o, 0); });
  // A read that returns normally counts as a failed test; otherwise the failure must carry code 1
  // and a detail text that names the record.
  auto expectFailure1 = [](const char* record, auto&& read) {
    try {
      read();
      ADD_FAILURE() << "accepted";
    } catch (const tb::FailureError& f) {
      EXPECT_EQ(f.code(), 1);
      EXPECT_NE(f.detail().find(record), std::string::npos) << f.detail();
    }
  };
  expectFailure1("saved view", [&] {
    // One byte short of the full 134, the narrowest cut there is.
    ReadFromBytes(Bytes(snapshot.begin(), snapshot.begin() + 133),
                  [&] { ReadSnapshotRecord(s, 0); });
  });
  expectFailure1("origin", [&] {
    // Half of the 80 bytes: five of the six reals are complete, so a reader that stored values as
    // they arrived would be caught.
    ReadFromBytes(Bytes(origin.begin(), origin.begin() + 40), [&] { ReadOriginRecord(o, 0); });
  });
  TLimitPlane plane;
  SetHorizontalPlane(plane, 1);
  // The 31 input bytes are all zero, so any that reached the plane would disturb its 0, 0, 1, -1.
  expectFailure1("limit plane", [&] { ReadFromBytes(Bytes(31, 0), [&] { plane.Read(0); }); });
  EXPECT_EQ(plane.Record(), (PlaneRecord{0, 0, 1, -1}));
  EXPECT_EQ(WriteToBytes([&] { WriteSnapshotRecord(s, 0); }), sBefore);
  EXPECT_EQ(WriteToBytes([&] { WriteOriginRecord(o, 0); }), oBefore);
}

TEST_F(LayOutRecords, ListsKeepInsertionOrderAndFindNamesIgnoringCase) {
  TOriginMemoryList origins;
  origins.Initialize();
  const char* names[] = {"World", "Local", "Site corner", "site corner"};
  for (const char* name : names) {
    OriginRecord r = SampleOrigin();
    r.name.Assign(name);
    origins.Append(r);
  }
  ASSERT_EQ(origins.Count(), 4);
  // With true, the first two entries are left out: 4 - 2 = 2. The two-entry list further down
  // gives 0 although its names are ordinary ones, so the names do not decide it.
  EXPECT_EQ(origins.CountWithoutFixed(true), 2);
  EXPECT_EQ(origins.CountWithoutFixed(false), 4);
  // Entries 3 and 4 both match when case is ignored, and the earlier one is returned. The next
  // line shows that the beginning of a name is not enough.
  EXPECT_EQ(origins.FindByName("SITE CORNER"), 3);
  EXPECT_EQ(origins.FindByName("site"), 0);
  OriginRecord r;
  origins.GetAt(2, r);
  EXPECT_EQ(r.name.Str(), "Local");
  r.name.Assign("Moved");
  origins.ReplaceAt(2, r);
  // Deleting entry 1 moves the later ones down, so the renamed entry goes from position 2 to 1.
  origins.DeleteAt(1);
  EXPECT_EQ(origins.FindByName("moved"), 1);

  TOriginMemoryList fixedOnly;
  fixedOnly.Initialize();
  fixedOnly.Append(SampleOrigin());
  fixedOnly.Append(SampleOrigin());
  EXPECT_EQ(fixedOnly.CountWithoutFixed(true), 0);

  TSnapshotList views;
  views.Initialize();
  EXPECT_EQ(views.currentIndex, 0);
  for (const char* name : {"Plan", "Front", "plan"}) {
    SnapshotRecord s = SampleSnapshot();
    s.name.Assign(name);
    views.Append(s);
  }
  EXPECT_EQ(views.FindByName("PLAN"), 1);
  EXPECT_EQ(views.FindByName("front"), 2);
  EXPECT_EQ(views.FindByName("Side"), 0);
  // Accented letters match in either case, but never their plain forms.
  SnapshotRecord accented = SampleSnapshot();
  // A hex escape takes in every hex digit that follows; this one ends after 83 only because t is
  // not such a digit.
  accented.name.Assign("\x83tage");  // Étage
  views.Append(accented);
  EXPECT_EQ(views.FindByName("\x8Etage"), 4);  // étage
  EXPECT_EQ(views.FindByName("Etage"), 0);
  // The last entry goes first, so position 1 still means "Plan". "Front" and "plan" remain, which
  // puts PLAN at 2 and makes 3 the first position out of range.
  views.DeleteAt(4);
  views.DeleteAt(1);
  EXPECT_EQ(views.FindByName("PLAN"), 2);
  SnapshotRecord outside;
  EXPECT_THROW(views.GetAt(3, outside), tb::FailureError);
}

TEST_F(LayOutRecords, LimitPlaneRoundTripsInEitherByteOrder) {
  TLimitPlane plane;
  SetHorizontalPlane(plane, 2.5);
  // The four numbers are the factors of a plane equation whose sum is zero on the plane: 1 * 2.5 -
  // 2.5 = 0. With the first two at zero, the height is the same everywhere.
  EXPECT_EQ(plane.Record(), (PlaneRecord{0, 0, 1, -2.5}));
  EXPECT_EQ(PlaneHeightAt(7, -3, plane.Record()), 2.5);

  PlaneRecord tilted;
  // The height function takes the second coordinate as its first argument: for (3, 5) the result
  // is 1 + 3 = 4, not 1 + 5 = 6.
  ASSERT_TRUE(
      PlaneFromThreePoints(tilted, Coord3{{0, 0, 1}}, Coord3{{0, 1, 2}}, Coord3{{1, 0, 1}}));
  // t = 1 + s: rising one unit per unit of the second coordinate.
  EXPECT_DOUBLE_EQ(PlaneHeightAt(3, 5, tilted), 4);
  // Three points on one line fix no plane. The call returns false and also sets d to 0, which is
  // why it starts at 4 here.
  PlaneRecord none{1, 2, 3, 4};
  EXPECT_FALSE(PlaneFromThreePoints(none, Coord3{{0, 0, 0}}, Coord3{{1, 1, 1}}, Coord3{{2, 2, 2}}));
  EXPECT_EQ(none.d, 0);

  plane.SetRecord({0.5, -1.5, 2.25, 1e-3});
  const Bytes native = WriteToBytes([&] { plane.Write(0); });
  ASSERT_EQ(native.size(), 32u);
  TLimitPlane read;
  ReadFromBytes(native, [&] { read.Read(0); });
  EXPECT_EQ(read.Record(), plane.Record());

  Bytes foreign = native;
  ReverseRun(foreign, 0, 8, 4);
  TLimitPlane swapped;
  // No reading flags are set here: the plane takes the reversed bytes as they stand, and the
  // separate FlipBytes call turns all four reals.
  ReadFromBytes(foreign, [&] { swapped.Read(0); });
  swapped.FlipBytes();
  EXPECT_EQ(swapped.Record(), plane.Record());
}

}  // namespace
