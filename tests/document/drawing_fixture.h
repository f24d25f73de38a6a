// The drawing of the stored-record and drawing-file tests, and the tests'
// own field tables that turn its records into the other byte order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>

#include "core/layout_records.h"
#include "core/limit_plane.h"
#include "core/view_transform.h"
#include "document/element_list.h"
#include "document/layer_configurations.h"
#include "document/layer_handler.h"
#include "document/planes_axes_records.h"
#include "document/universes.h"
#include "document_test_support.h"

namespace doc_fixture {

using doc_test::Bytes;
using doc_test::Field;
using doc_test::MakeLine;
using doc_test::Reverse;

// ---- The drawing of the fixture ------------------------------------------

// Three layers (the third locked with a password), two configurations, ten
// lines on two layers in space 1, one 3D element, a user plane pair and
// axis, and a third universe with an origin and a saved view.
inline void BuildFixture(TMainDocument& d) {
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

inline LayerUniverseRecord UniverseOf(TMainDocument& d, std::int32_t n) {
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
inline void SwapElementList(Swapper& s) {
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
inline void SwapStoreRecord(Swapper& s, bool with3D) {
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

inline void SwapUniverse(Swapper& s, bool withSpaces) {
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

inline Bytes Foreign(Bytes bytes, const std::function<void(Swapper&)>& swap) {
  Swapper s{bytes};
  swap(s);
  EXPECT_EQ(s.at, bytes.size());
  return bytes;
}

}  // namespace doc_fixture
