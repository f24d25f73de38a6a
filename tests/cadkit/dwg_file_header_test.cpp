#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_file_header.h"
#include "tests/common/file_contents.h"

using namespace cad;

namespace {

const char* const kFixtureDrawings[] = {
    "1arc.dwg",          "24127_circles_128_lines.dwg", "256_lwpolylines_7vertexes.dwg",
    "4solids.dwg",       "5rays_3xlines.dwg",           "six_3dpolylines.dwg",
    "triple_circles.dwg"};
const std::string kFixtureDir = "/work/shared/fixtures/dwg/";

TEST(DwgFileHeader, FixturesHeadersCheckOut) {
  for (const char* name : kFixtureDrawings) {
    SCOPED_TRACE(name);
    const std::string file = FileContents(kFixtureDir + name);
    if (file.empty()) GTEST_SKIP() << "fixtures not present";
    ASSERT_EQ(DwgClassifyVersion(file), DwgVersionKind::kReadable);
    DwgFileHeader h;
    try {
      h = DwgReadFileHeader(file);
    } catch (const DwgDamaged& d) {
      FAIL() << d.what << " at " << d.offset;
    }
    EXPECT_EQ(h.version, "AC1015");
    ASSERT_NE(h.Find(kDwgSectionObjectMap), nullptr);
    EXPECT_GT(h.Find(kDwgSectionObjectMap)->size, 0u);
    // Written again, the header is the file's own bytes but for the two
    // bytes of the writing program's release.
    std::string again = DwgWriteFileHeader(h);
    std::string original = file.substr(0, DwgFileHeaderSize(h.sections.size()));
    again.replace(0x11, 2, original.substr(0x11, 2));
    const std::size_t crcAt = DwgFileHeaderSize(h.sections.size()) - 18;
    again.replace(crcAt, 2, original.substr(crcAt, 2));
    EXPECT_EQ(again, original);
  }
}

DwgFileHeader SmallHeader() {
  DwgFileHeader h;
  h.version = "AC1015";
  h.maintenance = 0x0F;
  h.sections = {{0, 0x61, 0x10}, {1, 0x71, 0x10}, {2, 0x81, 0x10}};
  return h;
}

TEST(DwgFileHeader, WrittenHeaderReadsBack) {
  const DwgFileHeader h = SmallHeader();
  std::string file = DwgWriteFileHeader(h);
  ASSERT_EQ(file.size(), DwgFileHeaderSize(3));
  file.resize(0x91, '\0');
  const DwgFileHeader back = DwgReadFileHeader(file);
  EXPECT_EQ(back.version, "AC1015");
  EXPECT_EQ(back.maintenance, 0x0F);
  EXPECT_EQ(back.codePage, 30);
  EXPECT_EQ(back.sections, h.sections);
}

TEST(DwgFileHeader, DamagedHeadersNameTheirOffset) {
  std::string good = DwgWriteFileHeader(SmallHeader());
  good.resize(0x91, '\0');
  const std::size_t firstLocator = 0x19, crcAt = 0x19 + 27;
  struct Case {
    const char* what;
    std::function<void(std::string&)> harm;
    std::size_t offset;
  } const cases[] = {
      {"cut inside the locators", [](std::string& f) { f.resize(0x20); }, 0x20},
      {"locator beyond the file", [&](std::string& f) { f[firstLocator + 4] = '\x7F'; },
       firstLocator},
      {"size beyond the file", [&](std::string& f) { f[firstLocator + 8] = '\x01'; }, firstLocator},
      {"bad CRC", [&](std::string& f) { f[crcAt] ^= 1; }, crcAt},
      {"changed byte under the CRC", [](std::string& f) { f[0x0D] = 5; }, crcAt},
      {"sentinel broken", [&](std::string& f) { f[crcAt + 5] ^= 1; }, crcAt + 2},
      {"no locators", [](std::string& f) { f[0x15] = 0; }, 0x19},
      {"absurd number of locators", [](std::string& f) { f[0x18] = 0x40; }, 0x19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = good;
    c.harm(file);
    try {
      DwgReadFileHeader(file);
      ADD_FAILURE() << "read";
    } catch (const DwgDamaged& d) {
      EXPECT_EQ(d.offset, c.offset) << d.what;
    }
  }
}

TEST(DwgFileHeader, ReleasesAreToldApart) {
  struct Case {
    const char* start;
    DwgVersionKind kind;
    const char* release;
  } const cases[] = {
      {"AC1012", DwgVersionKind::kReadable, "R13"},
      {"AC1014", DwgVersionKind::kReadable, "R14"},
      {"AC1015", DwgVersionKind::kReadable, "2000"},
      {"AC1018", DwgVersionKind::kRefused, "2004"},
      {"AC1032", DwgVersionKind::kRefused, "2018"},
      {"AC1009", DwgVersionKind::kReadable, "R11/R12"},
      {"AC2.10", DwgVersionKind::kRefused, "2.10"},
      {"AC1099", DwgVersionKind::kRefused, ""},
      {"0\nSECTION", DwgVersionKind::kNotDwg, ""},
      {"AC10", DwgVersionKind::kNotDwg, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    EXPECT_EQ(DwgClassifyVersion(c.start), c.kind);
    EXPECT_EQ(DwgReleaseName(c.start), c.release);
  }
}

}  // namespace
