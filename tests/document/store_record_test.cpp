/*
 * Checks that element store records and layer universe records survive being written, read into a
 * fresh document and written again. Capture turns a write into a byte vector and Replay feeds such
 * a vector to a reader, so each test compares bytes as well as the values that were read. The
 * later tests edit captured bytes at fixed offsets to imitate another byte order, older record
 * forms, odd lengths and damage. Those offsets depend on the record layout and on how many planes,
 * axes and origins the fixture document holds, so a change to either must be followed here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/layout_records.h"
#include "core/limit_plane.h"
#include "core/view_transform.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/planes_axes_records.h"
#include "document/universes.h"
#include "document_test_support.h"
#include "drawing_fixture.h"
#include "platform/failures/failures.h"

namespace {

using doc_test::Bytes;
using doc_test::Capture;
using doc_test::DocumentTest;
using doc_test::Field;
using doc_test::MakeLine;
using doc_test::Replay;
using doc_test::Reverse;

constexpr std::uint32_t kTagLH03 = 0x4C483033;

using doc_fixture::BuildFixture;
using doc_fixture::Foreign;
using doc_fixture::Swapper;
using doc_fixture::SwapStoreRecord;
using doc_fixture::SwapUniverse;
using doc_fixture::UniverseOf;

// ---- Tests ----------------------------------------------------------------------

class StoreRecordTest : public DocumentTest {};

// Round trip of the stores of spaces 1 and 2. The 3D part is written and read for space 1 only,
// and the reader must be given the same with3D value as the writer.
TEST_F(StoreRecordTest, StoreRecordsWriteReadAndWriteAgainToTheSameBytes) {
  TMainDocument& source = NewDocument();
  BuildFixture(source);
  // A fatal assertion inside BuildFixture returns from that helper only, so each test that calls
  // it has to stop by itself.
  if (HasFatalFailure()) return;
  for (std::int16_t n : {1, 2}) {
    SCOPED_TRACE(n);
    const bool with3D = n == 1;
    const Bytes written = Capture([&](std::int16_t f) { source.Space(n)->Write(f, with3D, n); });
    // The record opens with a four-byte tag and a four-byte view block length. With a length of 36
    // the block fills bytes 8 to 43, which is why the other tests find the plane count at byte 44.
    EXPECT_EQ(Field<std::uint32_t>(written, 0), kLayerHandlerTag);
    EXPECT_EQ(Field<std::uint32_t>(written, 4), 36u);

    TMainDocument& target = NewDocument();
    TLayerHandler& t = *target.Space(n);
    // Equality with the full size shows that the reader stopped exactly at the end of the record,
    // neither short of it nor beyond.
    EXPECT_EQ(Replay(written, [&](std::int16_t f) { t.Read(f, with3D); }),
              std::int32_t(written.size()));
    EXPECT_EQ(Capture([&](std::int16_t f) { t.Write(f, with3D, n); }), written);
    // The values below are those the fixture gives to space 1; for space 2 the byte comparison is
    // the whole check.
    if (n != 1) continue;
    EXPECT_EQ(t.planes->GetSize(), 3);
    EXPECT_EQ(t.currentPlanes, 3);
    // A pointer comparison: after a read, firstPlane must point into the target's own plane list,
    // at the pair that currentPlanes numbers from 1.
    EXPECT_EQ(t.firstPlane, t.planes->At(3)->first);
    EXPECT_DOUBLE_EQ(t.firstPlane->d, -4.25);
    EXPECT_EQ(t.axes->GetSize(), 3);
    EXPECT_EQ(t.currentAxis, 3);
    EXPECT_EQ(t.axes->At(3)->name.Str(), "Ridge");
    EXPECT_EQ(t.list2D->ElementCount(), 10);
    EXPECT_EQ(t.list3D->ElementCount(), 1);
    EXPECT_TRUE(t.list2D->LayerIsLocked(2));
    EXPECT_TRUE(t.list2D->LayerHasPassword(2));
    EXPECT_EQ(t.list2D->Configs()->Count(), 2);
  }
}

// Round trip of universe 3, once with its spaces and once without. The flag given to the writer
// comes back as ownsSpaces, and the reader takes no such argument.
TEST_F(StoreRecordTest, UniverseRecordsWriteReadAndWriteAgainToTheSameBytes) {
  TMainDocument& source = NewDocument();
  BuildFixture(source);
  if (HasFatalFailure()) return;
  for (bool withSpaces : {true, false}) {
    SCOPED_TRACE(withSpaces);
    const LayerUniverseRecord side = UniverseOf(source, 3);
    const Bytes written =
        Capture([&](std::int16_t f) { WriteLayerUniverse(side, source, f, withSpaces); });

    TMainDocument& target = NewDocument();
    // Space 4 is made current so that a reader which switches spaces while filling the stores, and
    // does not switch back, shows up in the check below.
    target.layout->LayOutSetSpace(4);
    LayerUniverseRecord read;
    LayerUniverseRecordInit(read);
    EXPECT_EQ(Replay(written, [&](std::int16_t f) { ReadLayerUniverse(read, target, f); }),
              std::int32_t(written.size()));
    AppendUniverse(*target.universes, read);    // the document frees it
    EXPECT_EQ(target.layout->currentSpace, 4);  // put back after the stores
    EXPECT_EQ(Capture([&](std::int16_t f) { WriteLayerUniverse(read, target, f, withSpaces); }),
              written);
    // The view is compared byte for byte, which is stricter than comparing its values.
    EXPECT_EQ(std::memcmp(&read.view, &side.view, sizeof side.view), 0);
    EXPECT_EQ(read.ownsSpaces, withSpaces ? 1 : 0);
    EXPECT_EQ(UniverseOrigins(read)->Count(), 3);
    EXPECT_EQ(UniverseSavedViews(read)->Count(), 1);
    if (withSpaces) {
      EXPECT_TRUE(UniverseHas2DElements(read));
      EXPECT_EQ(UniverseSpace(read, 2)->list2D->ElementCount(), 1);
      // The universe's space 2 has a 2D list of its own but must share the one 3D list of the
      // document it was read into.
      EXPECT_EQ(UniverseSpace(read, 2)->list3D, target.Space(1)->list3D);
    }
  }
  // The current universe is written without its spaces.
  const Bytes current =
      Capture([&](std::int16_t f) { WriteLayerUniverse(UniverseOf(source, 1), source, f, false); });
  EXPECT_EQ(current[218], 0);
}

// Swapped copies of a store and a universe must read to the same content as the native ones. This
// is proved by writing both again in native order and comparing with the bytes from before the
// swap.
TEST_F(StoreRecordTest, OtherByteOrderRecordsReadToTheSameValues) {
  TMainDocument& source = NewDocument();
  BuildFixture(source);
  if (HasFatalFailure()) return;
  const Bytes store = Capture([&](std::int16_t f) { source.Space(1)->Write(f, true, 1); });
  const Bytes foreignStore = Foreign(store, [](Swapper& s) { SwapStoreRecord(s, true); });
  // Guards the test itself: if the swapper changed nothing, the reads below would succeed without
  // exercising the other byte order.
  ASSERT_NE(foreignStore, store);
  const LayerUniverseRecord side = UniverseOf(source, 3);
  const Bytes universe =
      Capture([&](std::int16_t f) { WriteLayerUniverse(side, source, f, true); });
  const Bytes foreignUniverse = Foreign(universe, [](Swapper& s) { SwapUniverse(s, true); });

  TMainDocument& target = NewDocument();
  LayerUniverseRecord read;
  LayerUniverseRecordInit(read);
  ForeignByteOrderFlag = 1;  // cleared again by the fixture, failure included
  Replay(foreignStore, [&](std::int16_t f) { target.Space(1)->Read(f, true); });
  Replay(foreignUniverse, [&](std::int16_t f) { ReadLayerUniverse(read, target, f); });
  // Ends the foreign reading before the records are written again, so the flag covers the two
  // reads and nothing else.
  ClearReadingFlags();
  AppendUniverse(*target.universes, read);
  EXPECT_EQ(Capture([&](std::int16_t f) { target.Space(1)->Write(f, true, 1); }), store);
  EXPECT_EQ(Capture([&](std::int16_t f) { WriteLayerUniverse(read, target, f, true); }), universe);
  EXPECT_DOUBLE_EQ(target.Space(1)->firstPlane->d, -4.25);
}

// Builds two older record forms out of a current one by cutting parts away, then checks that
// whatever a form lacks keeps the value the new document already had.
TEST_F(StoreRecordTest, OlderRecordsKeepWhatTheyDoNotHold) {
  TMainDocument& source = NewDocument();
  BuildFixture(source);
  if (HasFatalFailure()) return;
  const Bytes written = Capture([&](std::int16_t f) { source.Space(3)->Write(f, false, 3); });
  // Space 3's record as 'LH03' (no view block) and as 'LH02' (no axes).
  Bytes lh03(written.begin() + 44, written.end());
  // Bytes 0 to 43 are gone at this point, so the four tag bytes are put back in front and then
  // overwritten with the older tag.
  lh03.insert(lh03.begin(), written.begin(), written.begin() + 4);
  doc_test::SetField<std::uint32_t>(lh03, 0, kTagLH03);
  // Tag, then plane count and current pair at two bytes each, then two plane pairs of 96 bytes: 4
  // + 4 + 192 = 200.
  const std::size_t axesAt = 4 + 4 + 2 * 96;
  Bytes lh02(lh03.begin(), lh03.begin() + std::ptrdiff_t(axesAt));
  // The axes part is 4 bytes of counts and two axes of 54 bytes, 112 in all, so copying resumes at
  // byte 312 of the 'LH03' form.
  lh02.insert(lh02.end(), lh03.begin() + std::ptrdiff_t(axesAt + 4 + 2 * 54), lh03.end());
  doc_test::SetField<std::uint32_t>(lh02, 0, kLayerHandlerTagV2);

  // Walks over pointers so that the kind check below can tell by address which form was read.
  for (const Bytes* bytes : {&lh03, &lh02}) {
    TMainDocument& target = NewDocument();
    TLayerHandler& t = *target.Space(3);
    t.axes->At(1)->kind = 4;  // a value the 'LH03' record overwrites
    EXPECT_EQ(Replay(*bytes, [&](std::int16_t f) { t.Read(f, false); }),
              std::int32_t(bytes->size()));
    // The default view block of space 3 stays.
    EXPECT_EQ(std::int16_t(t.viewBlock.axisKind), 1);
    EXPECT_EQ(t.viewBlock.depthLimitOn, 0);
    EXPECT_EQ(double(t.viewBlock.depthBounds[0]), 0.0);
    EXPECT_EQ(double(t.viewBlock.depthBounds[1]), 4.0);
    // The 'LH03' form carries axes and replaces the 4 with the stored 0; the 'LH02' form has none,
    // so the 4 set above survives.
    EXPECT_EQ(t.axes->At(1)->kind, bytes == &lh03 ? 0 : 4);
    EXPECT_EQ(t.planes->GetSize(), 2);
  }
}

// The stored length decides how many bytes the view block takes. Surplus bytes are passed over, a
// missing tail reads as zero, and the planes after the block must still be found.
TEST_F(StoreRecordTest, ViewBlockOfAnotherLengthIsReadForWhatItHolds) {
  TMainDocument& source = NewDocument();
  source.Space(1)->viewBlock.depthBounds[1] = 9.5;
  const Bytes written = Capture([&](std::int16_t f) { source.Space(1)->Write(f, false, 1); });
  struct Case {
    const char* label;
    std::int32_t size;
    double secondBound;
  };
  // The block normally has 36 bytes. At 40 the bound of 9.5 is intact and 4 filler bytes follow;
  // at 28 the last 8 bytes are cut off and the bound with them, so 0 is expected.
  const Case cases[] = {{"longer", 40, 9.5}, {"shorter", 28, 0.0}, {"empty", 0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes changed(written.begin(), written.begin() + 8);
    Bytes block(written.begin() + 8, written.begin() + 44);
    // The 0xEE filler appears only when the block grows; it would disturb the plane count if the
    // reader failed to skip it.
    block.resize(std::size_t(c.size), 0xEE);
    changed.insert(changed.end(), block.begin(), block.end());
    changed.insert(changed.end(), written.begin() + 44, written.end());
    doc_test::SetField<std::int32_t>(changed, 4, c.size);
    TMainDocument& target = NewDocument();
    TLayerHandler& t = *target.Space(1);
    EXPECT_EQ(Replay(changed, [&](std::int16_t f) { t.Read(f, false); }),
              std::int32_t(changed.size()));
    EXPECT_EQ(double(t.viewBlock.depthBounds[1]), c.secondBound);
    EXPECT_EQ(t.planes->GetSize(), 2);
  }
}

// A new store already has two plane pairs. A record with fewer fills the pairs it holds and must
// not shrink the list.
TEST_F(StoreRecordTest, CountsBelowTwoKeepTheBuiltInEntries) {
  TMainDocument& source = NewDocument();
  source.Space(1)->planes->At(1)->name.Assign("Ground");
  Bytes written = Capture([&](std::int16_t f) { source.Space(1)->Write(f, false, 1); });
  // One plane pair stored: the first entry is read, the second kept.
  Bytes one(written.begin(), written.begin() + 44 + 4 + 96);
  // Keeps everything up to the end of the first pair at byte 144 and continues after the second at
  // byte 240; the count at byte 44 is then lowered to 1 to match.
  one.insert(one.end(), written.begin() + 44 + 4 + 192, written.end());
  doc_test::SetField<std::int16_t>(one, 44, 1);
  TMainDocument& target = NewDocument();
  TLayerHandler& t = *target.Space(1);
  Replay(one, [&](std::int16_t f) { t.Read(f, false); });
  ASSERT_EQ(t.planes->GetSize(), 2);
  EXPECT_EQ(t.planes->At(1)->name.Str(), "Ground");
  EXPECT_EQ(t.planes->At(2)->name.Str(), "Working planes");
}

// Each case damages one captured record. The read must end in a FailureError with code 1 whose
// detail names the kind of record, and the document must stay usable.
TEST_F(StoreRecordTest, DamagedRecordsAreRefusedWithFailureOne) {
  TMainDocument& source = NewDocument();
  BuildFixture(source);
  if (HasFatalFailure()) return;
  const Bytes store = Capture([&](std::int16_t f) { source.Space(1)->Write(f, false, 1); });
  const Bytes universe =
      Capture([&](std::int16_t f) { WriteLayerUniverse(UniverseOf(source, 3), source, f, false); });
  // The view block ends at 44, where the plane count and current pair take 4 bytes. The fixture's
  // three pairs follow, so the axis count is at 48 + 288 = 336.
  const std::size_t planeCount = 44, axisCount = 48 + 3 * 96;
  // Three origins of 80 bytes start at 230, which puts the saved views flag at 230 + 240 = 470 and
  // their count two bytes later.
  const std::size_t originCount = 222, viewsFlag = 230 + 3 * 80;

  struct Case {
    const char* label;
    bool isStore;
    std::function<void(Bytes&)> damage;
  };
  // The cuts fall inside a particular part: byte 100, for example, is within the first plane pair,
  // which covers 48 to 143. The other cases put impossible lengths, counts or current numbers into
  // a record of full length.
  const Case cases[] = {
      {"store cut in the tag", true, [](Bytes& b) { b.resize(3); }},
      {"store cut in the view block", true, [](Bytes& b) { b.resize(30); }},
      {"store cut in a plane pair", true, [](Bytes& b) { b.resize(100); }},
      {"store cut in an axis", true, [=](Bytes& b) { b.resize(axisCount + 20); }},
      {"unknown tag", true, [](Bytes& b) { doc_test::SetField<std::uint32_t>(b, 0, 0x4C483035); }},
      {"view block longer than the data", true,
       [](Bytes& b) { doc_test::SetField<std::int32_t>(b, 4, 1 << 30); }},
      {"negative view block", true, [](Bytes& b) { doc_test::SetField<std::int32_t>(b, 4, -8); }},
      {"too many plane pairs", true,
       [=](Bytes& b) { doc_test::SetField<std::int16_t>(b, planeCount, 30000); }},
      {"negative plane pairs", true,
       [=](Bytes& b) { doc_test::SetField<std::int16_t>(b, planeCount, -1); }},
      {"current pair outside", true,
       [=](Bytes& b) { doc_test::SetField<std::int16_t>(b, planeCount + 2, 9); }},
      {"too many axes", true,
       [=](Bytes& b) { doc_test::SetField<std::int16_t>(b, axisCount, 9000); }},
      {"current axis outside", true,
       [=](Bytes& b) { doc_test::SetField<std::int16_t>(b, axisCount + 2, 0); }},
      {"universe cut in its view", false, [](Bytes& b) { b.resize(100); }},
      {"too many origins", false,
       [=](Bytes& b) { doc_test::SetField<std::int32_t>(b, originCount, 1000000); }},
      {"negative origins", false,
       [=](Bytes& b) { doc_test::SetField<std::int32_t>(b, originCount, -3); }},
      {"too many saved views", false,
       [=](Bytes& b) { doc_test::SetField<std::int32_t>(b, viewsFlag + 2, 70000); }},
      {"universe cut in a saved view", false, [](Bytes& b) { b.erase(b.end() - 5, b.end()); }},
  };
  // Confirms the computed offset; had the layout moved, the saved view cases would damage some
  // other field.
  ASSERT_EQ(universe[viewsFlag], 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes damaged = c.isStore ? store : universe;
    c.damage(damaged);
    TMainDocument& target = NewDocument();
    TLayerHandler& t = *target.Space(1);
    // Space 2 serves as the witness: its bytes are taken before the failing read and compared
    // after it.
    const Bytes before = Capture([&](std::int16_t f) { target.Space(2)->Write(f, false, 2); });
    LayerUniverseRecord read;
    LayerUniverseRecordInit(read);
    try {
      Replay(damaged, [&](std::int16_t f) {
        if (c.isStore) {
          t.Read(f, false);
        } else {
          ReadLayerUniverse(read, target, f);
        }
      });
      // Reached only when the damaged record was read without throwing.
      ADD_FAILURE() << "read without a failure";
    } catch (const tb::FailureError& e) {
      EXPECT_EQ(e.code(), 1);
      EXPECT_NE(std::string(e.detail()).find(c.isStore ? "element store" : "universe"),
                std::string::npos)
          << e.detail();
    }
    // The record is handed over after a failed read too, since the document frees whatever had
    // been read into it by then.
    AppendUniverse(*target.universes, read);
    // The stores read before are unchanged, and a damaged count made nothing.
    EXPECT_EQ(Capture([&](std::int16_t f) { target.Space(2)->Write(f, false, 2); }), before);
    // Three is the fixture's own number of pairs, so a count of 30000 must be refused before the
    // list grows.
    EXPECT_LE(t.planes->GetSize(), 3);
    EXPECT_EQ(target.layout->currentSpace, 1);
  }
}

}  // namespace
