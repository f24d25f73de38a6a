/*
 * Checks the readers and writers of three DWG sections, the framed header variables, the classes
 * and the object map, by reading fixtures, writing the result again and reading that back. Small
 * maps and frames built by the writers then pin the exact bytes and the offset that each kind of
 * damage reports. Locators tell the readers where a section starts and how long it is, so a test
 * that moves or resizes a section must pass a matching locator.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_file_header.h"
#include "platform/cadkit/dwg_sections.h"
#include "tests/common/file_contents.h"

using namespace cad;

namespace {

// Runs read and returns the offset carried by the DwgDamaged it throws. When nothing is thrown the
// test is marked as failed but goes on, since a function that returns a value can't use the fatal
// macros; the 0 then also fails the caller's comparison, as no case expects 0.
template <typename F>
std::size_t DamagedAt(F&& read) {
  try {
    read();
  } catch (const DwgDamaged& d) {
    return d.offset;
  }
  ADD_FAILURE() << "read without error";
  return 0;
}

class DwgFixtureSections : public ::testing::TestWithParam<const char*> {};

TEST_P(DwgFixtureSections, Read) {
  const std::string file = FileContents(std::string("/work/shared/fixtures/dwg/") + GetParam());
  if (file.empty()) GTEST_SKIP() << "fixtures not present";
  const DwgFileHeader h = DwgReadFileHeader(file);
  std::size_t at = 0;
  const std::string_view vars = DwgFramedSection(
      file, *h.Find(kDwgSectionHeader), kDwgHeaderSentinelStart, kDwgHeaderSentinelEnd, at);
  // The variables begin after a 16-byte sentinel and a 4-byte size, hence 20.
  EXPECT_EQ(at, h.Find(kDwgSectionHeader)->address + 20u);
  EXPECT_GT(vars.size(), 100u);
  const auto classes = DwgReadClasses(file, *h.Find(kDwgSectionClasses));
  ASSERT_FALSE(classes.empty());
  for (const auto& c : classes) {
    EXPECT_GE(c.number, 500);
    EXPECT_FALSE(c.dxfName.empty());
  }
  // Written again (padded with zero bits, where the file's padding may
  // differ), the classes read back equal.
  const std::string written = DwgWriteClasses(classes);
  // The written classes stand alone in their own buffer, so the locator starts at 0 rather than at
  // the fixture's address.
  const DwgSectionLocator again{kDwgSectionClasses, 0, static_cast<std::uint32_t>(written.size())};
  EXPECT_TRUE(DwgReadClasses(written, again) == classes);
  EXPECT_EQ(written.size(), h.Find(kDwgSectionClasses)->size);

  std::vector<DwgMapEntry> map;
  try {
    // Caught here so that a damaged map fails with its message and offset instead of as an
    // unexpected exception.
    map = DwgReadObjectMap(file, *h.Find(kDwgSectionObjectMap));
  } catch (const DwgDamaged& d) {
    FAIL() << d.what << " at " << d.offset;
  }
  ASSERT_GT(map.size(), 10u);
  // Strict order also rules out duplicate handles.
  for (std::size_t i = 1; i < map.size(); ++i) ASSERT_GT(map[i].handle, map[i - 1].handle);
  // Every object starts with its size (MS) inside the file.
  for (const auto& e : map) {
    // The second argument is the file offset at which the view begins, since the view itself
    // starts at the object.
    DwgBitReader r(std::string_view(file).substr(e.address), e.address);
    EXPECT_LE(e.address + r.MS(), file.size());
  }
  // Written again in our sections, the map reads back equal.
  const std::string writtenMap = DwgWriteObjectMap(map);
  std::string copy = file;
  copy.replace(h.Find(kDwgSectionObjectMap)->address, h.Find(kDwgSectionObjectMap)->size,
               writtenMap);
  // The new map may be split differently and so differ in length from the fixture's; the locator
  // keeps the address but takes the written size.
  const DwgSectionLocator writtenLoc{kDwgSectionObjectMap, h.Find(kDwgSectionObjectMap)->address,
                                     static_cast<std::uint32_t>(writtenMap.size())};
  EXPECT_TRUE(DwgReadObjectMap(copy, writtenLoc) == map);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DwgFixtureSections,
                         ::testing::Values("1arc.dwg", "24127_circles_128_lines.dwg",
                                           "256_lwpolylines_7vertexes.dwg", "4solids.dwg",
                                           "5rays_3xlines.dwg", "six_3dpolylines.dwg",
                                           "triple_circles.dwg"));

TEST(DwgSections, ObjectMapSplitsIntoSectionsAndReadsBack) {
  std::vector<DwgMapEntry> entries;
  // A handle step of 3 takes one byte and an address step of 70 takes two, because a signed char's
  // last byte has only six value bits. That makes about 6000 bytes, well past one section.
  for (std::uint32_t i = 0; i < 2000; ++i) entries.push_back({1 + i * 3ull, 100 + i * 70});
  const std::string map = DwgWriteObjectMap(entries);
  std::string file(300000, '\0');
  // The highest address is 100 + 1999 * 70 = 140030, so the map at 150000 lies behind all of them
  // and every address is inside the 300000-byte file.
  const DwgSectionLocator loc{kDwgSectionObjectMap, 150000, static_cast<std::uint32_t>(map.size())};
  file.replace(loc.address, map.size(), map);
  EXPECT_EQ(DwgReadObjectMap(file, loc), entries);
  // More than one section, none above 2032 bytes.
  const std::size_t first =
      (static_cast<unsigned char>(map[0]) << 8) | static_cast<unsigned char>(map[1]);
  EXPECT_LE(first, 2032u);
  // A section's size counts its own two bytes but not its two-byte CRC, so the first ends at first
  // + 2. Ending before the last four bytes, the closing section, proves that another section lies
  // between.
  EXPECT_LT(first + 2, map.size() - 4);
}

// The bytes of a small map: handle deltas as unsigned modular chars, address
// deltas as signed ones (the second falls back), the size first and the CRC
// last, most significant byte first, then the closing empty section.
TEST(DwgSections, ObjectMapBytes) {
  const std::string map = DwgWriteObjectMap({{1, 0x30}, {0x81, 0x10}, {0x4082, 0xD1}});
  std::string hex;
  for (unsigned char c : map) {
    static const char kDigits[] = "0123456789abcdef";
    if (!hex.empty()) hex += ' ';
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  // The size 0x0c is 2 bytes for itself and 10 of entries. The handle deltas 1, 0x80 and 0x4001
  // give 01, 80 01 and 81 80 01; the address deltas 0x30, -0x20 and 0xC1 give 30, 60 (sign bit
  // 0x40 plus 0x20) and c1 01.
  EXPECT_EQ(hex, "00 0c 01 30 80 01 60 81 80 01 c1 01 5b fd 00 02 01 d0");
}

TEST(DwgSections, DamagedSectionsNameTheirOffset) {
  std::vector<DwgMapEntry> entries = {{1, 40}, {2, 60}, {5, 80}};
  const std::string map = DwgWriteObjectMap(entries);
  const std::string framed =
      DwgWriteFramedSection("abcdef", kDwgHeaderSentinelStart, kDwgHeaderSentinelEnd);
  // The map takes 14 bytes: size 2, entries 6, CRC 2, closing section 4. The frame takes 44:
  // sentinel 16, size 4, data 6, CRC 2, sentinel 16. Neither touches the other, and the entry
  // addresses 40, 60 and 80 fit the 400-byte file.
  const std::size_t mapAt = 100, framedAt = 200;
  std::string good(400, '\0');
  good.replace(mapAt, map.size(), map);
  good.replace(framedAt, framed.size(), framed);
  const DwgSectionLocator mapLoc{2, mapAt, static_cast<std::uint32_t>(map.size())};
  const DwgSectionLocator framedLoc{0, framedAt, static_cast<std::uint32_t>(framed.size())};
  struct Case {
    const char* what;
    std::function<void(std::string&, DwgSectionLocator&, DwgSectionLocator&)> harm;
    bool inMap;
    // Where the failing item starts, not which byte was changed. Flipping the CRC's second byte at
    // map offset 9 reports 8, and flipping a data byte at frame offset 21 reports the CRC at 26. A
    // frame size of 100 would still end inside the file, at 320, so it is the locator's 44 bytes
    // that it overruns. Entry errors give mapAt + 4, past the size and the two-byte first entry.
    std::size_t offset;
  } const cases[] = {
      {"map cut inside a section", [](auto&, auto& m, auto&) { m.size = 5; }, true, mapAt},
      {"map CRC", [&](auto& f, auto&, auto&) { f[mapAt + map.size() - 5] ^= 1; }, true,
       mapAt + map.size() - 6},
      {"entry beyond the file",
       [&](std::string& f, auto& m, auto&) {
         std::string bad = DwgWriteObjectMap({{1, 40}, {2, 1000}});
         f.replace(mapAt, bad.size(), bad);
         // The replacement is 13 bytes, not 14, so the locator has to follow it.
         m.size = static_cast<std::uint32_t>(bad.size());
       },
       true, mapAt + 4},
      {"handle deltas past 64 bits",
       [&](std::string& f, auto& m, auto&) {
         // The second delta is 2^63 - 1: added to the first handle it
         // passes the largest signed handle.
         std::string bad = DwgWriteObjectMap({{1, 40}, {1ull << 63, 60}});
         f.replace(mapAt, bad.size(), bad);
         m.size = static_cast<std::uint32_t>(bad.size());
       },
       true, mapAt + 4},
      {"section size overruns", [&](auto& f, auto&, auto&) { f[framedAt + 16] = 100; }, false,
       framedAt + 16},
      {"section CRC", [&](auto& f, auto&, auto&) { f[framedAt + 21] ^= 1; }, false, framedAt + 26},
      {"start sentinel", [&](auto& f, auto&, auto&) { f[framedAt] ^= 1; }, false, framedAt},
      {"end sentinel", [&](auto& f, auto&, auto&) { f[framedAt + 30] ^= 1; }, false, framedAt + 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = good;
    DwgSectionLocator m = mapLoc, fr = framedLoc;
    c.harm(file, m, fr);
    std::size_t at = 0;
    if (c.inMap)
      EXPECT_EQ(DamagedAt([&] { DwgReadObjectMap(file, m); }), c.offset);
    else
      EXPECT_EQ(DamagedAt([&] {
                  DwgFramedSection(file, fr, kDwgHeaderSentinelStart, kDwgHeaderSentinelEnd, at);
                }),
                c.offset);
  }
  // The undamaged bytes read cleanly through the same locators, which ties each error above to its
  // own change.
  std::size_t at = 0;
  EXPECT_EQ(DwgFramedSection(good, framedLoc, kDwgHeaderSentinelStart, kDwgHeaderSentinelEnd, at),
            "abcdef");
  EXPECT_EQ(DwgReadObjectMap(good, mapLoc), entries);
}

}  // namespace
