// The light-source tools: their defaults and settings, the light element's
// symbol and bounds, storage in both byte orders and re-applied settings.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geometry_numerics.h"
#include "document/element_edits.h"
#include "platform/failures/failures.h"
#include "tests/common/angles.h"
#include "tests/tools/tools_test_support.h"
#include "tools/tool_kinds.h"

namespace tools_test {
namespace {

// Follows a light from tool settings to a 596-byte element, through a stream and back.
// CreateFromPoints copies the settings into the element, so tests set them first and later change
// them only to re-apply them. Several tests reach into the record or the stream by byte offset and
// therefore depend on the exact layout. Reading goes through the tool handler, and a global flag
// selects the foreign byte order; it has to be cleared after each such read. Elements made here
// are in no list, so each test releases its own.
class LightSourceTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    TMainDocument& d = NewDocument();
    handler_ = d.toolHandler;
    spot_ = dynamic_cast<TLightSourceTool*>(handler_->ToolOfKind(44));
    point_ = dynamic_cast<TLightSourceTool*>(handler_->ToolOfKind(45));
    ASSERT_TRUE(spot_ && point_);
  }
  // Two points are passed to either tool; the point tool uses the first and makes an element with
  // a point count of 1.
  static tb::Handle Make(TLightSourceTool& tool, Coord3 a, Coord3 b = {}) {
    const Coord3 points[2] = {a, b};
    return tool.CreateFromPoints(points, 2);
  }
  TToolHandler* handler_ = nullptr;
  TLightSourceTool* spot_ = nullptr;
  TLightSourceTool* point_ = nullptr;
};

// Unary plus turns a field into a plain value, so the macro binds no reference to the record's
// field.
TEST_F(LightSourceTest, DefaultsFollowTheCommand) {
  EXPECT_EQ(spot_->capacity, 2);
  EXPECT_EQ(spot_->minimumPoints, 2);
  EXPECT_EQ(point_->capacity, 1);
  EXPECT_EQ(point_->minimumPoints, 1);
  EXPECT_EQ(spot_->handleStyle, 3);
  EXPECT_FLOAT_EQ(+spot_->settings.coneAngle, 64.0f);
  EXPECT_FLOAT_EQ(+point_->settings.coneAngle, 130.0f);
  EXPECT_EQ(+spot_->settings.lightKind, 1);
  EXPECT_EQ(+point_->settings.lightKind, 6);
  EXPECT_FLOAT_EQ(+point_->settings.coefficients[2], 0.05f);
}

TEST_F(LightSourceTest, SpotSymbolTurnsTowardsItsTarget) {
  // With size 1 the local corner (s, s, -s) is simply (1, 1, -1), the q used below.
  spot_->settings.symbolSize = 1.0f;
  struct Case {
    const char* name;
    Coord3 target;
    double tiltExpected;
  };
  // Target at the position: both angles 0, the symbol opens along the
  // tilted axes of (0, 0). Aimed level: tilt π/2.
  const Case cases[] = {{"at itself", {{0, 0, 0}}, 0.0}, {"level", {{0, 5, 0}}, kPi / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle h = Make(*spot_, Coord3{{0, 0, 0}}, c.target);
    ASSERT_TRUE(spot_->IsValidElement(h));
    const LightElement* l = LightOf(h);
    Coord3 u, v, w;
    PlaneAxesFromAngles(-c.tiltExpected, 0.0, u, v, w);
    // Vertex 6 of a spot is unused; vertex 2 is (s, s, -s) on the axes.
    const double q[3] = {1, 1, -1};
    // The local corner is summed over the axes, with w giving the element's y and v its z. No
    // position is added because the light stands at the origin.
    EXPECT_NEAR(+l->symbol[1].x, u[0] * q[0] + u[1] * q[1] + u[2] * q[2], 1e-12);
    EXPECT_NEAR(+l->symbol[1].y, w[0] * q[0] + w[1] * q[1] + w[2] * q[2], 1e-12);
    EXPECT_NEAR(+l->symbol[1].z, v[0] * q[0] + v[1] * q[1] + v[2] * q[2], 1e-12);
    EXPECT_EQ(+l->symbol[0].x, 0.0);  // the apex is the light
    double box[6];
    // The box holds three minima, then three maxima. It has to enclose the target as well as the
    // light: aimed at (0, 5, 0), box[4] must be at least 5.
    std::memcpy(box, MeshFieldsOf(h)->box, sizeof box);
    for (int a = 0; a < 3; ++a) {
      EXPECT_LE(box[a], std::min(0.0, c.target[a]));
      EXPECT_GE(box[a + 3], c.target[a]);
    }
    spot_->DisposeElement(&h);
  }
}

TEST_F(LightSourceTest, PointSymbolSpansTwoSizesShiftedByHalf) {
  point_->settings.symbolSize = 2.0f;
  tb::Handle h = Make(*point_, Coord3{{10, 20, 30}});
  ASSERT_TRUE(point_->IsValidElement(h));
  const LightElement* l = LightOf(h);
  EXPECT_EQ(+ElementHeader(h)->pointCount, 1);
  EXPECT_EQ(+l->symbolVertexCount, 6);
  EXPECT_EQ(+l->faceCount, 8);
  double lo = 1e9, hi = -1e9;
  Coord3 u, v, w;
  PlaneAxesFromAngles(0, 0, u, v, w);
  for (const MeshVertex& s : l->symbol) {
    // Undoes the rotation for local x: that coordinate went into x by u[0], into y by w[0] and
    // into z by v[0], so the same factors project the offset from the light back onto it. For size
    // 2 the results run from -1 to 3.
    const double along = (s.x - 10) * u[0] + (s.y - 20) * w[0] + (s.z - 30) * v[0];
    lo = std::min(lo, along);
    hi = std::max(hi, along);
  }
  // Local x runs from -0.5 s to 1.5 s without rotation.
  EXPECT_NEAR(lo, -1.0, 1e-9);
  EXPECT_NEAR(hi, 3.0, 1e-9);
  point_->DisposeElement(&h);
}

TEST_F(LightSourceTest, PowerAndConeAreTruncatedAndReapplied) {
  spot_->settings.power = 99.9f;
  // A negative angle tells truncation from rounding down: -45.7 becomes -45, not -46.
  spot_->settings.coneAngle = -45.7f;
  tb::Handle h = Make(*spot_, Coord3{{0, 0, 0}}, Coord3{{1, 1, 1}});
  EXPECT_EQ(+LightOf(h)->power, 99);
  EXPECT_EQ(+LightOf(h)->coneAngle, -45);
  // Differs from what the settings hold, so a re-apply that touched the coefficients would be
  // noticed.
  LightOf(h)->coefficients[1] = 7.0f;
  spot_->settings.power = 12.6f;
  spot_->settings.coneAngle = 30.2f;
  spot_->settings.symbolSize = 0.5f;
  int before = 0;
  // The lambda captures nothing; the counter reaches it through the untyped argument handed on by
  // the call.
  const BeforeChangeProc count = [](tb::Handle, void* n) { ++*static_cast<int*>(n); };
  // Re-applied by the point tool too: kind and coefficients stay.
  point_->settings = spot_->settings;
  // The settings now name kind 6 while the element is of kind 1, so a copied kind could not pass
  // unseen.
  point_->settings.lightKind = 6;
  EXPECT_TRUE(point_->ApplyLightSettings(h, count, &before));
  EXPECT_EQ(before, 1);
  const LightElement* l = LightOf(h);
  EXPECT_EQ(+l->power, 12);
  EXPECT_EQ(+l->coneAngle, 30);
  EXPECT_FLOAT_EQ(+l->symbolSize, 0.5f);
  EXPECT_EQ(+l->lightKind, 1);
  EXPECT_FLOAT_EQ(+l->coefficients[1], 7.0f);
  EXPECT_TRUE(spot_->IsValidElement(h));
  spot_->DisposeElement(&h);
}

TEST_F(LightSourceTest, SettingsRecordAppliesTheNamedToolsSettings) {
  tb::Handle h = Make(*point_, Coord3{{1, 2, 3}});
  spot_->settings.power = 55.5f;
  spot_->settings.coneAngle = 20.9f;
  point_->settings.power = 10.0f;
  struct Case {
    std::int16_t code;
    double parameter;  // the tool whose settings apply
    std::int32_t power;
  };
  // Code 21 takes the settings of the tool kind in the parameter: 44 is the spot tool, whose 55.5
  // is stored as 55. Code -21 comes with no tool kind and gives the point tool's own 10. Either
  // way the light stays of kind 6.
  const Case cases[] = {{21, 44, 55}, {-21, 0, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TransformRecord r;
    TransformRecordInit(r);
    r.code = c.code;
    r.parameter = c.parameter;
    int calls = 0;
    const BeforeChangeProc count = [](tb::Handle, void* n) { ++*static_cast<int*>(n); };
    EXPECT_TRUE(point_->ApplyTransform(&h, r, count, &calls));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(+LightOf(h)->power, c.power);
    EXPECT_EQ(+LightOf(h)->lightKind, 6);
    EXPECT_TRUE(point_->IsValidElement(h));
  }
  EXPECT_FLOAT_EQ(+point_->settings.power, 10.0f);  // the tool's own settings stay
  point_->DisposeElement(&h);
}

TEST_F(LightSourceTest, ValidityNeedsSizeKindAndCounts) {
  tb::Handle h = Make(*spot_, Coord3{{0, 0, 0}}, Coord3{{1, 0, 0}});
  EXPECT_TRUE(spot_->IsValidElement(h));
  EXPECT_FALSE(point_->IsValidElement(h));  // another kind's light
  struct Case {
    const char* name;
    std::size_t at;
    std::int16_t value;
  };
  // Each value is the one a point light carries (1 point, 8 faces, 6 symbol vertices) where a spot
  // has 2, 4 and 5. A single count of the wrong kind is enough to refuse the element.
  const Case cases[] = {{"vertex count", 38, 1}, {"faces", 282, 8}, {"symbol", 412, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int16_t saved;
    std::memcpy(&saved, tb::Deref(h) + c.at, 2);
    std::memcpy(tb::Deref(h) + c.at, &c.value, 2);
    EXPECT_FALSE(spot_->IsValidElement(h));
    // Restored so that the next case tests one damaged count, not two.
    std::memcpy(tb::Deref(h) + c.at, &saved, 2);
  }
  // One byte short of the full 596.
  tb::SetHandleSize(h, 595);
  EXPECT_FALSE(spot_->IsValidElement(h));
  tb::DisposeHandle(h);
}

TEST_F(LightSourceTest, LightReadsBackInBothByteOrders) {
  for (TLightSourceTool* tool : {spot_, point_}) {
    SCOPED_TRACE(tool->kind);
    tb::Handle h = Make(*tool, Coord3{{1.5, -2, 3}}, Coord3{{4, 5, -6}});
    const Bytes native = Capture([&](std::int16_t f) { tool->WriteElement(f, h); });
    ASSERT_EQ(native.size(), std::size_t(4 + 596 + 4));
    Bytes foreign = native;
    // The record starts after a four-byte value. SwapLightElement does not turn the record's first
    // four bytes, nor the values around the record, so these are reversed by hand next.
    SwapLightElement(*reinterpret_cast<LightElement*>(foreign.data() + 4));
    std::reverse(foreign.begin(), foreign.begin() + 4);
    std::reverse(foreign.begin() + 4, foreign.begin() + 8);  // the owning kind
    std::reverse(foreign.end() - 4, foreign.end());
    // Index entries and face values flip as 16-bit values; the face's
    // flag bytes stay.
    EXPECT_EQ(foreign[4 + 348], 0);
    // The first index entry is 1, now stored high byte first as 0, 1. The kind at 582 likewise has
    // its low byte at 583. This assumes a little-endian machine.
    EXPECT_EQ(foreign[4 + 349], 1);
    EXPECT_EQ(foreign[4 + 284 + 6], native[4 + 284 + 6]);
    EXPECT_EQ(foreign[4 + 583], tool->settings.lightKind);
    for (bool other : {false, true}) {
      SCOPED_TRACE(other);
      ForeignByteOrderFlag = other ? 1 : 0;
      tb::Handle back;
      Replay(other ? foreign : native, [&](std::int16_t f) { handler_->ReadElement(f, &back); });
      // Cleared before the assertion, which may leave the test: a flag left set would make later
      // reads swap native data.
      ClearReadingFlags();
      ASSERT_TRUE(back);
      EXPECT_EQ(ToolOfElement(back), tool);
      EXPECT_TRUE(tool->IsValidElement(back));
      // The comparison starts at byte 36; the 560 bytes from there on must match exactly.
      EXPECT_EQ(std::memcmp(tb::Deref(back) + 36, tb::Deref(h) + 36, 596 - 36), 0);
      tool->DisposeElement(&back);
    }
    tool->DisposeElement(&h);
  }
}

// The kind's byte-order conversion of a light record: once reverses each
// value in its own width and leaves the last two bytes of the face entries
// and of the points alone; twice restores every byte. A block that is not a
// light's size is left as it is.
TEST_F(LightSourceTest, EachValueOfARecordTurnsInItsWidthAndTwiceRestores) {
  tb::Handle h = tb::NewHandle(kLightElementSize);
  // Frees the block even if the test ends early. The handle itself stays the same when its block
  // is resized.
  tb::ScopeExit release([h] { tb::DisposeHandle(h); });
  std::uint8_t* r = reinterpret_cast<std::uint8_t*>(tb::Deref(h));
  // Neighbouring bytes differ by 7 modulo 256, so a reversal at any width changes the bytes: 230
  // holds 77 and 231 holds 84.
  for (std::size_t i = 0; i < std::size_t(kLightElementSize); ++i) r[i] = std::uint8_t(i * 7 + 3);
  const std::vector<std::uint8_t> original(r, r + kLightElementSize);
  spot_->SwapElementByteOrder(h);
  // The address is fetched again after each call on the handle, since its block can move.
  r = reinterpret_cast<std::uint8_t*>(tb::Deref(h));
  struct Field {
    std::size_t at, width;
  } turned[] = {{230, 8}, {256, 8}, {282, 2}, {284, 2}, {348, 2}, {412, 2},
                {414, 8}, {570, 4}, {574, 4}, {578, 4}, {582, 2}, {584, 4}};
  for (const Field& f : turned) {
    SCOPED_TRACE(f.at);
    // The reverse iterator starts at the field's last byte and walks back. For the field at 282 of
    // width 2 in 596 bytes it skips 312 bytes from the end and begins at 283.
    EXPECT_TRUE(std::equal(r + f.at, r + f.at + f.width,
                           original.rbegin() + long(original.size() - f.at - f.width)));
  }
  // Faces take eight bytes each from 284, so the first ends with 290 and 291 and the eighth with
  // 346 and 347. Points take 26 bytes each from 414: the first ends with 438 and 439, the sixth
  // with 568 and 569.
  for (std::size_t kept : {290u, 291u, 346u, 347u, 438u, 439u, 568u, 569u}) {
    SCOPED_TRACE(kept);
    EXPECT_EQ(r[kept], original[kept]);
  }
  // The other light tool undoes the swap. The filler bytes form no real light, so the conversion
  // does not depend on the record's contents being valid.
  point_->SwapElementByteOrder(h);
  r = reinterpret_cast<std::uint8_t*>(tb::Deref(h));
  EXPECT_EQ(std::vector<std::uint8_t>(r, r + kLightElementSize), original);

  tb::SetHandleSize(h, kLightElementSize - 1);
  spot_->SwapElementByteOrder(h);
  r = reinterpret_cast<std::uint8_t*>(tb::Deref(h));
  EXPECT_EQ(std::vector<std::uint8_t>(r, r + kLightElementSize - 1),
            std::vector<std::uint8_t>(original.begin(), original.end() - 1));
}

TEST_F(LightSourceTest, DamagedLightRecordsAreRefusedWithNothingLeft) {
  tb::Handle h = Make(*spot_, Coord3{{0, 0, 0}}, Coord3{{1, 2, 3}});
  const Bytes native = Capture([&](std::int16_t f) { spot_->WriteElement(f, h); });
  struct Case {
    const char* name;
    std::size_t at;  // offset in the stream
    std::int16_t value;
  };
  const Case cases[] = {{"a point light's vertex count", 4 + 38, 1},
                        {"eight faces", 4 + 282, 8},
                        {"another light kind", 4 + 582, 6}};
  for (const Case& c : cases) {
    Bytes damaged = native;
    std::memcpy(damaged.data() + c.at, &c.value, 2);
    const std::int64_t live = tb::LiveHandleCount();
    // Starts as a non-null dummy, so the null check below proves that the failed read cleared it.
    tb::Handle refused(12345);
    try {
      Replay(damaged, [&](std::int16_t f) { handler_->ReadElement(f, &refused); });
      ADD_FAILURE() << c.name << ": read";
    } catch (const tb::FailureError& e) {
      EXPECT_EQ(e.code(), 1) << c.name;
    }
    EXPECT_FALSE(refused) << c.name;
    // The count from before the read must return, which shows that the half-read element was
    // released.
    EXPECT_EQ(tb::LiveHandleCount(), live) << c.name;
  }
  spot_->DisposeElement(&h);
}

TEST_F(LightSourceTest, SettingsOfTwentySixBytesAndOtherLengths) {
  spot_->settings.power = 42.5f;
  spot_->settings.symbolSize = 0.25f;
  const Bytes native = Capture([&](std::int16_t f) { spot_->WriteToolSettings(f); });
  // Three four-byte values come first, the third at offset 8 being the length, then the 26 bytes
  // of settings.
  ASSERT_EQ(native.size(), 12u + 26u);
  EXPECT_EQ(Field<std::int32_t>(native, 8), 26);

  // Back to the defaults, so that 42.5 and 0.25 can only come from the stream.
  spot_->InitDefaults();
  Replay(native, [&](std::int16_t f) { spot_->ReadToolSettings(f); });
  EXPECT_FLOAT_EQ(+spot_->settings.power, 42.5f);
  EXPECT_FLOAT_EQ(+spot_->settings.symbolSize, 0.25f);

  // The other byte order, swapped field by field.
  Bytes foreign = native;
  for (std::size_t at : {0, 4, 8}) std::reverse(foreign.begin() + at, foreign.begin() + at + 4);
  SwapLightToolSettings(*reinterpret_cast<LightToolSettings*>(foreign.data() + 12));
  spot_->InitDefaults();
  ForeignByteOrderFlag = 1;
  Replay(foreign, [&](std::int16_t f) { spot_->ReadToolSettings(f); });
  ClearReadingFlags();
  EXPECT_FLOAT_EQ(+spot_->settings.power, 42.5f);
  EXPECT_EQ(+spot_->settings.lightKind, 1);

  // A wrong length: the bytes are consumed and the defaults stay.
  Bytes wrong = native;
  const std::int32_t length = 25;
  std::memcpy(wrong.data() + 8, &length, 4);
  // Dropping a byte keeps the stream in step with its stated length: 12 + 25 = 37 bytes, and all
  // 37 must be consumed so that whatever follows would be read from the right place.
  wrong.pop_back();
  spot_->InitDefaults();
  EXPECT_EQ(Replay(wrong, [&](std::int16_t f) { spot_->ReadToolSettings(f); }),
            std::int32_t(wrong.size()));
  EXPECT_FLOAT_EQ(+spot_->settings.power, 100.0f);
}

// The angles are in degrees and are kept as given. The direction is (cos a cos b, cos a sin b, sin
// a): 45 and 180 give (-0.707, 0, 0.707), so a raises it towards z and b turns it about z.
TEST(LightAngles, DirectionFromTheTwoAngles) {
  struct Case {
    double a, b;
    double x, y, z;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 0}, {0, 90, 0, 1, 0}, {90, 0, 0, 0, 1}, {45, 180, -0.70710678, 0, 0.70710678}};
  for (const Case& c : cases) {
    LightAngles r;
    SetLightAngles(r, c.a, c.b);
    EXPECT_EQ(r.first, c.a);
    EXPECT_EQ(r.second, c.b);
    EXPECT_NEAR(r.direction[0], c.x, 1e-8);
    EXPECT_NEAR(r.direction[1], c.y, 1e-8);
    EXPECT_NEAR(r.direction[2], c.z, 1e-8);
  }
}

}  // namespace
}  // namespace tools_test
