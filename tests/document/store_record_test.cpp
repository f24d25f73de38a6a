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

// ---- The drawing of the fixture ------------------------------------------

// Three layers (the third locked with a password), two configurations, ten
// lines on two layers in space 1, one 3D element, a user plane pair and
// axis, and a third universe with an origin and a saved view.
void BuildFixture(TMainDocument& d) {
  TLayerHandler& s = *d.Space(1);
  TLayerG& list = *s.list2D;
  std::int16_t second = 0, third = 0;
  ASSERT_TRUE(list.CreateLayer(&second, false));
  ASSERT_TRUE(list.CreateLayer(&third, false));
  list.LayerSetLocked(third, true);
  list.LayerSetPassword(third, tb::Str255("open sesame"));
  auto* site = new TLayerConfig(tb::Str255("Site"), &list);
  site->SetLayerState(0, 1, 0, true);
  site->SetLayerState(second, 0, 0, false);
  site->order->InsertLast(second);
  site->order->InsertLast(0);
  list.Configs()->InsertLast(site);

  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(i < 5 || list.CurrentLayer() == second || list.SetCurrentLayer(second));
    s.AddElement(MakeLine(doc_test::Tool2D(d), i, -i, i + 0.5, 2 * i), i % 3 == 0, false, false);
  }
  s.AddElement(MakeLine(doc_test::Tool3D(d), 1, 2, 3, 4), false, true, false);

  s.planes->InsertLast(new TPlanes(1.5, 4.25, "Roof"));
  s.SelectPlanes(3);
  const double ridge[2] = {2.5, -1.0};
  s.axes->InsertLast(new TAxis(ridge, 5, "Ridge"));
  s.SelectAxis(3);
  s.viewBlock.depthLimitOn = 1;
  s.viewBlock.depthBounds[0] = -2.0;

  LayerUniverseRecord side;
  LayerUniverseRecordInit(side);
  const Coord3 origin{{1.0, 2.0, 3.0}};
  SetViewTransformFromAngles(side.view, &origin, 0.5, 0.25);
  const tb::Str31 name("Side view");
  std::memcpy(side.view.name, name.bytes, sizeof side.view.name);
  CreateUniverseSpaces(side, d);
  UniverseSpace(side, 2)->AddElement(MakeLine(doc_test::Tool2D(d), 7, 7, 8, 9), false, false,
                                     false);
  NewOriginList(side);
  NewSnapshotList(side);
  OriginRecord corner;
  InitOriginRecord(corner);
  corner.originPoint[0] = 12.5;
  corner.originShift[2] = -0.75;
  corner.name.Assign("Corner");
  UniverseOrigins(side)->Append(corner);
  SnapshotRecord north;
  InitSnapshotRecord(north);
  north.viewScale = 250;
  north.space = 3;
  north.viewCentre[1] = 4.5;
  north.name.Assign("North");
  UniverseSavedViews(side)->Append(north);
  UniverseSavedViews(side)->currentIndex = 1;
  AppendUniverse(*d.universes, side);
}

LayerUniverseRecord UniverseOf(TMainDocument& d, std::int32_t n) {
  LayerUniverseRecord record;
  GetLayerUniverse(*d.universes, n, record);
  return record;
}

// ---- Other-byte-order fixtures, made with a field table of the tests -------

// Reverses fields of the given sizes at the cursor, one after another; a
// negative size (texts, unswapped words) is passed over as it is.
struct Swapper {
  Bytes& b;
  std::size_t at = 0;
  void Fields(std::initializer_list<int> sizes) {
    for (int size : sizes) {
      if (size > 1) Reverse(b, at, std::size_t(size));
      at += std::size_t(std::abs(size));
    }
  }
  void Skip(std::size_t n) { at += n; }
  std::int32_t I32() const { return Field<std::int32_t>(b, at); }
  std::int16_t I16() const { return Field<std::int16_t>(b, at); }
};

// An element list section: its block and its element records.
void SwapElementList(Swapper& s) {
  const std::size_t header = s.at;
  const std::int32_t count = Field<std::int32_t>(s.b, header + 10);
  s.Fields({4, 4, 2, 4, 1, 1, 4});
  for (int layer = 0; layer < 256; ++layer) s.Fields({4, 4, -32, 1, 1, 1, 1, -32, 2, 2, 2});
  s.Fields({4});  // the current configuration
  const std::int32_t configs = s.I32();
  s.Fields({4});
  for (std::int32_t c = 0; c < configs; ++c) {
    s.Fields({2, -32});
    const std::int32_t states = s.I32();
    s.Fields({4});
    for (std::int32_t i = 0; i < states; ++i) s.Fields({2, 1, 1});
    const std::int32_t order = s.I32();
    s.Fields({4});
    for (std::int32_t i = 0; i < order; ++i) s.Fields({4});
  }
  for (std::int32_t e = 0; e < count; ++e) {
    const std::int32_t size = s.I32();
    const std::int16_t points = Field<std::int16_t>(s.b, s.at + 4 + 38);
    s.Fields({4});
    // Kind, bounds, selected, padding, point count, extra data, four flag
    // bytes, layer, name, scratch, pen, fill, two colours.
    s.Fields(
        {4, 8, 8, 8, 8, 1, 1, 2, -4, 1, 1, 1, 1, 2, -32, -4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
    for (std::int16_t p = 0; p < points; ++p) s.Fields({8, 8, 1, 1});
    s.Skip(std::size_t(size - 110 - 18 * points));
    const std::int32_t extra = s.I32();
    s.Fields({4});
    s.Skip(std::size_t(extra));
  }
}

// The element-store record: tag, view block, plane pairs, axes, lists.
void SwapStoreRecord(Swapper& s, bool with3D) {
  s.Fields({4, 4, 2, 8, 8, 1, 1, 8, 8});
  const std::int16_t pairs = s.I16();
  s.Fields({2, 2});
  for (std::int16_t i = 0; i < pairs; ++i) s.Fields({-32, 8, 8, 8, 8, 8, 8, 8, 8});
  const std::int16_t axes = s.I16();
  s.Fields({2, 2});
  for (std::int16_t i = 0; i < axes; ++i) s.Fields({2, 8, 8, -32, 4});
  if (with3D) SwapElementList(s);
  SwapElementList(s);
}

void SwapUniverse(Swapper& s, bool withSpaces) {
  s.Fields({1, 1, -32});
  for (int i = 0; i < 23; ++i) s.Fields({8});  // angles, origin, matrices
  const bool spaces = s.b[s.at] == 1;
  s.Fields({1, 1});
  ASSERT_EQ(spaces, withSpaces);
  for (int n = 0; n < 6 && spaces; ++n) SwapStoreRecord(s, false);
  const bool origins = s.b[s.at] == 1;
  s.Fields({1, 1});
  if (origins) {
    const std::int32_t count = s.I32();
    s.Fields({4, 4});
    for (std::int32_t i = 0; i < count; ++i) s.Fields({8, 8, 8, 8, 8, 8, -32});
  }
  const bool views = s.b[s.at] == 1;
  s.Fields({1, 1});
  if (views) {
    const std::int32_t count = s.I32();
    s.Fields({4, 4});
    for (std::int32_t i = 0; i < count; ++i)
      s.Fields({-4, 8, 2, 8, 8, 8, 2, 1, 1, 8, 8, 1, 1, 1, 1, -32, 8, 8, 8, 8, 8});
  }
}

Bytes Foreign(Bytes bytes, const std::function<void(Swapper&)>& swap) {
  Swapper s{bytes};
  swap(s);
  EXPECT_EQ(s.at, bytes.size());
  return bytes;
}

// ---- Tests ----------------------------------------------------------------------

class StoreRecordTest : public DocumentTest {};

TEST_F(StoreRecordTest, StoreRecordsWriteReadAndWriteAgainToTheSameBytes) {
  TMainDocument& source = NewDocument();
  BuildFixture(source);
  if (HasFatalFailure()) return;
  for (std::int16_t n : {1, 2}) {
    SCOPED_TRACE(n);
    const bool with3D = n == 1;
    const Bytes written = Capture([&](std::int16_t f) { source.Space(n)->Write(f, with3D, n); });
    EXPECT_EQ(Field<std::uint32_t>(written, 0), kLayerHandlerTag);
    EXPECT_EQ(Field<std::uint32_t>(written, 4), 36u);

    TMainDocument& target = NewDocument();
    TLayerHandler& t = *target.Space(n);
    EXPECT_EQ(Replay(written, [&](std::int16_t f) { t.Read(f, with3D); }),
              std::int32_t(written.size()));
    EXPECT_EQ(Capture([&](std::int16_t f) { t.Write(f, with3D, n); }), written);
    if (n != 1) continue;
    EXPECT_EQ(t.planes->GetSize(), 3);
    EXPECT_EQ(t.currentPlanes, 3);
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
    target.layout->LayOutSetSpace(4);
    LayerUniverseRecord read;
    LayerUniverseRecordInit(read);
    EXPECT_EQ(Replay(written, [&](std::int16_t f) { ReadLayerUniverse(read, target, f); }),
              std::int32_t(written.size()));
    AppendUniverse(*target.universes, read);    // the document frees it
    EXPECT_EQ(target.layout->currentSpace, 4);  // put back after the stores
    EXPECT_EQ(Capture([&](std::int16_t f) { WriteLayerUniverse(read, target, f, withSpaces); }),
              written);
    EXPECT_EQ(std::memcmp(&read.view, &side.view, sizeof side.view), 0);
    EXPECT_EQ(read.ownsSpaces, withSpaces ? 1 : 0);
    EXPECT_EQ(UniverseOrigins(read)->Count(), 3);
    EXPECT_EQ(UniverseSavedViews(read)->Count(), 1);
    if (withSpaces) {
      EXPECT_TRUE(UniverseHas2DElements(read));
      EXPECT_EQ(UniverseSpace(read, 2)->list2D->ElementCount(), 1);
      EXPECT_EQ(UniverseSpace(read, 2)->list3D, target.Space(1)->list3D);
    }
  }
  // The current universe is written without its spaces.
  const Bytes current =
      Capture([&](std::int16_t f) { WriteLayerUniverse(UniverseOf(source, 1), source, f, false); });
  EXPECT_EQ(current[218], 0);
}

TEST_F(StoreRecordTest, OtherByteOrderRecordsReadToTheSameValues) {
  TMainDocument& source = NewDocument();
  BuildFixture(source);
  if (HasFatalFailure()) return;
  const Bytes store = Capture([&](std::int16_t f) { source.Space(1)->Write(f, true, 1); });
  const Bytes foreignStore = Foreign(store, [](Swapper& s) { SwapStoreRecord(s, true); });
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
  ClearReadingFlags();
  AppendUniverse(*target.universes, read);
  EXPECT_EQ(Capture([&](std::int16_t f) { target.Space(1)->Write(f, true, 1); }), store);
  EXPECT_EQ(Capture([&](std::int16_t f) { WriteLayerUniverse(read, target, f, true); }), universe);
  EXPECT_DOUBLE_EQ(target.Space(1)->firstPlane->d, -4.25);
}

TEST_F(StoreRecordTest, OlderRecordsKeepWhatTheyDoNotHold) {
  TMainDocument& source = NewDocument();
  BuildFixture(source);
  if (HasFatalFailure()) return;
  const Bytes written = Capture([&](std::int16_t f) { source.Space(3)->Write(f, false, 3); });
  // Space 3's record as 'LH03' (no view block) and as 'LH02' (no axes).
  Bytes lh03(written.begin() + 44, written.end());
  lh03.insert(lh03.begin(), written.begin(), written.begin() + 4);
  doc_test::SetField<std::uint32_t>(lh03, 0, kTagLH03);
  const std::size_t axesAt = 4 + 4 + 2 * 96;
  Bytes lh02(lh03.begin(), lh03.begin() + std::ptrdiff_t(axesAt));
  lh02.insert(lh02.end(), lh03.begin() + std::ptrdiff_t(axesAt + 4 + 2 * 54), lh03.end());
  doc_test::SetField<std::uint32_t>(lh02, 0, kLayerHandlerTagV2);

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
    EXPECT_EQ(t.axes->At(1)->kind, bytes == &lh03 ? 0 : 4);
    EXPECT_EQ(t.planes->GetSize(), 2);
  }
}

TEST_F(StoreRecordTest, ViewBlockOfAnotherLengthIsReadForWhatItHolds) {
  TMainDocument& source = NewDocument();
  source.Space(1)->viewBlock.depthBounds[1] = 9.5;
  const Bytes written = Capture([&](std::int16_t f) { source.Space(1)->Write(f, false, 1); });
  struct Case {
    const char* label;
    std::int32_t size;
    double secondBound;
  };
  const Case cases[] = {{"longer", 40, 9.5}, {"shorter", 28, 0.0}, {"empty", 0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes changed(written.begin(), written.begin() + 8);
    Bytes block(written.begin() + 8, written.begin() + 44);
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

TEST_F(StoreRecordTest, CountsBelowTwoKeepTheBuiltInEntries) {
  TMainDocument& source = NewDocument();
  source.Space(1)->planes->At(1)->name.Assign("Ground");
  Bytes written = Capture([&](std::int16_t f) { source.Space(1)->Write(f, false, 1); });
  // One plane pair stored: the first entry is read, the second kept.
  Bytes one(written.begin(), written.begin() + 44 + 4 + 96);
  one.insert(one.end(), written.begin() + 44 + 4 + 192, written.end());
  doc_test::SetField<std::int16_t>(one, 44, 1);
  TMainDocument& target = NewDocument();
  TLayerHandler& t = *target.Space(1);
  Replay(one, [&](std::int16_t f) { t.Read(f, false); });
  ASSERT_EQ(t.planes->GetSize(), 2);
  EXPECT_EQ(t.planes->At(1)->name.Str(), "Ground");
  EXPECT_EQ(t.planes->At(2)->name.Str(), "Working planes");
}

TEST_F(StoreRecordTest, DamagedRecordsAreRefusedWithFailureOne) {
  TMainDocument& source = NewDocument();
  BuildFixture(source);
  if (HasFatalFailure()) return;
  const Bytes store = Capture([&](std::int16_t f) { source.Space(1)->Write(f, false, 1); });
  const Bytes universe =
      Capture([&](std::int16_t f) { WriteLayerUniverse(UniverseOf(source, 3), source, f, false); });
  const std::size_t planeCount = 44, axisCount = 48 + 3 * 96;
  const std::size_t originCount = 222, viewsFlag = 230 + 3 * 80;

  struct Case {
    const char* label;
    bool isStore;
    std::function<void(Bytes&)> damage;
  };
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
      {"universe cut in a saved view", false, [](Bytes& b) { b.resize(b.size() - 5); }},
  };
  ASSERT_EQ(universe[viewsFlag], 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes damaged = c.isStore ? store : universe;
    c.damage(damaged);
    TMainDocument& target = NewDocument();
    TLayerHandler& t = *target.Space(1);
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
      ADD_FAILURE() << "read without a failure";
    } catch (const tb::FailureError& e) {
      EXPECT_EQ(e.code(), 1);
      EXPECT_NE(std::string(e.detail()).find(c.isStore ? "element store" : "universe"),
                std::string::npos)
          << e.detail();
    }
    AppendUniverse(*target.universes, read);
    // The stores read before are unchanged, and a damaged count made nothing.
    EXPECT_EQ(Capture([&](std::int16_t f) { target.Space(2)->Write(f, false, 2); }), before);
    EXPECT_LE(t.planes->GetSize(), 3);
    EXPECT_EQ(target.layout->currentSpace, 1);
  }
}

}  // namespace
