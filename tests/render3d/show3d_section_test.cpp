/*
 * Writes a display's 3D settings to a section in memory and reads them back, checking both the
 * values and the reader's behaviour on short, long or out-of-range input. The two stream helpers
 * hand the section over as plain bytes, so a test can alter it between writing and reading. A
 * section is a 4-byte length followed by the settings. The fixture clears the reading flags before
 * and after each test because they are global state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/reading_flags.h"
#include "core/stream_stack.h"
#include "platform/failures/failures.h"
#include "render3d/show3d.h"
#include "render3d/show3d_section.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the writer twice, first to count the bytes and then to fill a block of that size. Both
// passes must produce the same amount, since the copy relies on the counted size.
Bytes WriteSection(const TShow3D& display) {
  std::int32_t size = 0;
  {
    StreamScope counting(0, 0, kStreamCount, false);
    WriteShow3DSettings(display, 0);
    size = StreamGetPosition(0);
  }
  Bytes out(static_cast<std::size_t>(size));
  StreamScope writing(1, size, kStreamWrite, false);
  WriteShow3DSettings(display, 0);
  tb::Handle block = StreamAttachHandle(tb::kNoHandle);
  std::memcpy(out.data(), tb::Deref(block), out.size());
  tb::DisposeHandle(block);
  return out;
}

// Reads the section from the bytes; answers the bytes taken.
std::int32_t ReadSection(const Bytes& bytes, TShow3D& display) {
  tb::Handle block = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  std::memcpy(tb::Deref(block), bytes.data(), bytes.size());
  StreamScope reading(0, 0, kStreamRead, false);
  StreamAttachHandle(block);
  // Declared after the stream scope, so it is destroyed first, while the reading stream is still
  // open to give its block back. As a destructor it also runs when the reader throws, which the
  // cut-short cases depend on.
  struct Detach {
    ~Detach() { tb::DisposeHandle(StreamAttachHandle(tb::kNoHandle)); }
  } detach;
  ReadShow3DSettings(display, 0);
  return StreamGetPosition(0);
}

// The section's multi-byte numbers (offset from the length word, size),
// from the section's table: what a writer of the other byte order reverses.
Bytes OtherByteOrder(Bytes b) {
  // Offsets in the lists below count from the start of the settings, so 4 is added for the length
  // word: the 8-byte number at offset 118 is reversed in bytes 122 to 129.
  std::vector<std::pair<std::size_t, std::size_t>> fields = {{0, 4}, {4, 4}};
  for (std::size_t off = 4; off < 116; off += 8) fields.push_back({4 + off, 8});  // axes..eye
  for (std::size_t off : {118, 126, 138, 160, 168}) fields.push_back({4 + off, 8});
  for (std::size_t off : {136, 146, 148, 150, 152, 154, 156, 180, 192, 230, 266, 268})
    fields.push_back({4 + off, 2});
  for (std::size_t off : {182, 186, 218, 222, 226, 270}) fields.push_back({4 + off, 4});
  for (std::size_t off = 194; off < 218; off += 8) fields.push_back({4 + off, 8});
  for (auto [o, n] : fields) std::reverse(b.begin() + long(o), b.begin() + long(o + n));
  return b;
}

// The static_cast comes first because it moves the pointer to the settings base within the
// display; reinterpreting the display's own address could start at the wrong byte.
Bytes SettingsBytes(const TShow3D& d) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(static_cast<const Show3DSettings*>(&d));
  return Bytes(p, p + kShow3DSettingsSize);
}

class SectionTest : public testing::Test {
 protected:
  void SetUp() override {
    ClearReadingFlags();
    for (TShow3D*& d : displays_) {
      d = new TShow3D();
      d->AttachToDocument(nullptr, nullptr, nullptr, nullptr);
    }
  }
  void TearDown() override {
    for (TShow3D* d : displays_) d->Free();
    ClearReadingFlags();
  }
  // A display whose every stored field differs from the defaults.
  void Customise(TShow3D& d) {
    SetViewPoint(d, 33.0, -12.5);
    const double y = 4.25, x = -7.5, z = 1e6;
    d.SetEyePoint(&y, &x, &z);
    d.perspective = 0;
    SetSunAngles(d, 41.5, 211.0);
    d.lightsPrepared = 1;
    d.antiAliasing = 4;
    d.lens = 512.75;
    d.renderSizeKind = 3;
    d.renderSizeUnit = 5;
    d.resolution = 300;
    d.backgroundColour = {0x1234, 0x5678, 0x9ABC};
    d.keepProportions = 0;
    d.renderHeight = 8.5;
    d.renderWidth = 11.25;
    d.useMaterials = 0;
    d.computeTransparency = 0;
    d.computeReflections = 0;
    d.ambientLight = 99;
    d.brightness = 250;
    d.lightRasterBudget = 77777;
    d.naturalLight = 1;
    d.artificialLights = 0;
    d.sunPositionMode = 1;
    d.longitude = -122.4194f;
    d.latitude = 37.7749f;
    d.timeZone = -8.5f;
    d.daylightSaving = 1;
    const char name[] = "Sankt Gallen";
    d.locationName[0] = sizeof name - 1;
    std::memcpy(d.locationName + 1, name, sizeof name - 1);
    d.month = 11;
    d.day = 29;
    d.hour = 7.75f;
  }
  TShow3D* displays_[2] = {};
};

TEST_F(SectionTest, RoundTripsExactlyInBothByteOrders) {
  TShow3D& source = *displays_[0];
  Customise(source);
  source.reserved117 = 0x55;  // reserved bytes are written 0
  const Bytes native = WriteSection(source);
  // 278 is the 4-byte length word plus 274 bytes of settings, and the word does not count itself.
  // 274 is 0x0112, hence 0x12 followed by 0x01.
  ASSERT_EQ(native.size(), 278u);
  EXPECT_EQ(native[0], 0x12);  // 274, little-endian
  EXPECT_EQ(native[1], 0x01);
  EXPECT_EQ(native[4 + 117], 0);
  source.reserved117 = 0;

  struct Case {
    const char* name;
    bool other;
  } cases[] = {{"native", false}, {"other byte order", true}};
  for (const Case& c : cases) {
    TShow3D& target = *displays_[1];
    // One target serves both cases, so values left by the native pass could satisfy the second
    // comparison if the display were not attached afresh.
    target.AttachToDocument(nullptr, nullptr, nullptr, nullptr);
    ForeignByteOrderFlag = c.other ? 1 : 0;
    EXPECT_EQ(ReadSection(c.other ? OtherByteOrder(native) : native, target), 278) << c.name;
    EXPECT_EQ(SettingsBytes(target), SettingsBytes(source)) << c.name;
    EXPECT_EQ(float(target.longitude), -122.4194f) << c.name;
    EXPECT_EQ(float(target.latitude), 37.7749f) << c.name;
    EXPECT_EQ(float(target.timeZone), -8.5f) << c.name;
    EXPECT_EQ(float(target.hour), 7.75f) << c.name;
    ForeignByteOrderFlag = 0;
  }
}

// A drawing read with a camera of its own keeps it at the 3D panes' first
// display; one saved with the fresh display's camera is framed there.
TEST_F(SectionTest, ACameraReadWithTheDrawingCountsAsPlacedUnlessFresh) {
  struct Case {
    const char* name;
    double azimuth, elevation, eye[3];
    bool placed;
  } cases[] = {
      {"fresh camera", -90, 0, {0, 0, 0}, false},
      {"eye moved", -90, 0, {0, -3.5, 0}, true},
      {"turned", 180, 0, {0, 0, 0}, true},
      {"tilted", -90, 30, {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TShow3D& source = *displays_[0];
    source.AttachToDocument(nullptr, nullptr, nullptr, nullptr);
    SetViewPoint(source, c.azimuth, c.elevation);
    source.SetEyePoint(&c.eye[1], &c.eye[0], &c.eye[2]);
    TShow3D& target = *displays_[1];
    target.AttachToDocument(nullptr, nullptr, nullptr, nullptr);
    // Starts from the opposite answer, so a reader that left the flag alone would fail in each
    // case.
    target.cameraPlaced = !c.placed;
    ReadSection(WriteSection(source), target);
    EXPECT_EQ(target.cameraPlaced, c.placed);
  }
}

TEST_F(SectionTest, OtherLengthsAreSkippedAndTheSettingsKept) {
  for (std::uint32_t length : {0u, 273u, 1000u}) {
    TShow3D& d = *displays_[0];
    const Bytes before = SettingsBytes(d);
    // The three bytes past the stated length must stay unread: for 273 the block has 280 bytes and
    // the reader must stop at 277.
    Bytes section(4 + length + 3, 0xAB);
    std::memcpy(section.data(), &length, 4);
    EXPECT_EQ(ReadSection(section, d), std::int32_t(4 + length)) << length;
    EXPECT_EQ(SettingsBytes(d), before) << length;
  }
}

// The data runs out at a different point in each case: 200 bytes hold the length word and 196 of
// the 274 settings bytes, 3 bytes do not complete the length word, and 24 bytes claim 5000 after
// it. The source is customised so that a partly copied block would differ from the target's
// defaults.
TEST_F(SectionTest, SectionCutShortFailsAndChangesNothing) {
  TShow3D& source = *displays_[1];
  Customise(source);
  const Bytes whole = WriteSection(source);
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"block cut short", Bytes(whole.begin(), whole.begin() + 200)},
      {"length word cut short", Bytes(whole.begin(), whole.begin() + 3)},
      {"other length past the data",
       [] {
         Bytes b(4 + 20, 0);
         const std::uint32_t n = 5000;
         std::memcpy(b.data(), &n, 4);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    TShow3D& d = *displays_[0];
    const Bytes before = SettingsBytes(d);
    try {
      ReadSection(c.bytes, d);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const tb::FailureError& e) {
      EXPECT_EQ(e.code(), 1) << c.name;
    }
    EXPECT_EQ(SettingsBytes(d), before) << c.name;
  }
}

// Name lengths 33 and 255 come back as 32, antiAliasing 0, 3 and 8 as 1, and resolutions 0 and -5
// as 72. Length 32 and resolution 1 sit at the edge and must pass unchanged.
TEST_F(SectionTest, OutOfRangeFieldsAreMendedOnReading) {
  struct Case {
    std::uint8_t nameLength;
    std::int16_t antiAliasing, resolution;
    std::uint8_t wantLength;
    std::int16_t wantAntiAliasing, wantResolution;
  } cases[] = {
      {32, 2, 1, 32, 2, 1}, {33, 4, 600, 32, 4, 600}, {255, 3, 0, 32, 1, 72},
      {0, 0, -5, 0, 1, 72}, {5, 8, 72, 5, 1, 72},
  };
  for (const Case& c : cases) {
    TShow3D& source = *displays_[1];
    source.locationName[0] = c.nameLength;
    source.antiAliasing = c.antiAliasing;
    source.resolution = c.resolution;
    TShow3D& target = *displays_[0];
    ReadSection(WriteSection(source), target);
    EXPECT_EQ(target.locationName[0], c.wantLength);
    EXPECT_EQ(std::int16_t(target.antiAliasing), c.wantAntiAliasing) << c.antiAliasing;
    EXPECT_EQ(std::int16_t(target.resolution), c.wantResolution) << c.resolution;
  }
}

}  // namespace
