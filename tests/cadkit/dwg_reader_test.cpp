/*
 * Loads foreign, damaged and sound DWG files through DwgLoadMemory and checks what DwgKitLastError
 * and DwgKitErrorText then report. The damage cases each break a fresh copy of one good fixture in
 * a single place and expect the error text to give a byte offset. Fixtures come from a fixed
 * directory, and a test that needs them skips when one can't be read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_file_header.h"
#include "platform/cadkit/dwg_sections.h"
#include "tests/cadkit/kit_fixture.h"
#include "tests/common/file_contents.h"

using namespace cad;

namespace {

class DwgReader : public KitTest {};

TEST_F(DwgReader, OtherReleasesAreRefusedByName) {
  struct Case {
    const char* start;
    // Text the message must contain. The last row expects the code itself, AC1050, where the
    // others expect a release name.
    const char* named;
  } const cases[] = {
      {"AC1018", "2004"}, {"AC1024", "2010"},
      {"AC1006", "R10"},  {"AC1050", "AC1050"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    std::string file(c.start);
    // Zero padding to 512 bytes keeps the six-byte version code from being the whole file.
    file.resize(0x200, '\0');
    EXPECT_EQ(DwgLoadMemory(file), nullptr);
    EXPECT_EQ(DwgKitLastError(), kKitVersionNotSupported);
    const std::string text = DwgKitErrorText(kKitVersionNotSupported);
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    EXPECT_NE(text.find("DWG 2000"), std::string::npos) << text;
  }
}

TEST_F(DwgReader, DamagedFilesNameTheirOffset) {
  const std::string good = FileContents("/work/shared/fixtures/dwg/1arc.dwg");
  if (good.empty()) GTEST_SKIP() << "fixtures not present";
  const DwgFileHeader h = DwgReadFileHeader(good);
  const auto map = DwgReadObjectMap(good, *h.Find(kDwgSectionObjectMap));
  const auto& mapLoc = *h.Find(kDwgSectionObjectMap);
  const std::uint32_t object = map[map.size() / 2].address;
  // Needs an entry after the middle one, so the fixture's map must hold at least three: with
  // three, the indexes are 1 and 2.
  const std::uint32_t next = map[map.size() / 2 + 1].address;
  struct Case {
    const char* what;
    std::function<void(std::string&)> harm;
    // The byte the message must give, or 0 where a case only asks that some offset is named. The
    // cut map expects 43: two nine-byte locator records past 0x19.
    std::size_t offset;
  } const cases[] = {
      {"cut inside the object map", [&](std::string& f) { f.resize(mapLoc.address + 10); },
       0x19 + 2 * 9},  // the object map's locator
      {"object CRC", [&](std::string& f) { f[object + 4] ^= 0x10; }, 0},
      {"object size overruns the file",
       [&](std::string& f) {
         // A four-byte size of about a billion.
         f.replace(object, 4, "\xFF\xFF\xFF\x7F");
       },
       object},
      {"map entry naming another object",
       [&](std::string& f) {
         // The middle entry keeps its handle but points at its neighbour's object, so the map
         // itself is well formed and the mismatch shows only at the object, which is why the
         // expected offset is that object's address.
         std::string rewritten = DwgWriteObjectMap([&] {
           auto swapped = map;
           swapped[map.size() / 2].address = next;
           return swapped;
         }());
         // Rewritten in place: same size, as no entry's length changes much.
         if (rewritten.size() <= mapLoc.size) {
           // The header still gives the old map size, so the shorter map is filled up to it and
           // the bytes that follow stay at their addresses.
           rewritten.resize(mapLoc.size, '\0');
           f.replace(mapLoc.address, mapLoc.size, rewritten);
         }
       },
       next},
      {"header variables CRC",
       [&](std::string& f) { f[h.Find(kDwgSectionHeader)->address + 30] ^= 1; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = good;
    c.harm(file);
    EXPECT_EQ(DwgLoadMemory(file), nullptr);
    EXPECT_EQ(DwgKitLastError(), kKitDamagedFile);
    const std::string text = DwgKitErrorText(kKitDamagedFile);
    EXPECT_NE(text.find("at byte"), std::string::npos) << text;
    if (c.offset) {
      EXPECT_NE(text.find("at byte " + std::to_string(c.offset)), std::string::npos) << text;
    }
  }
}

TEST_F(DwgReader, SoundFixturesPassEveryCheckWithProgress) {
  for (const char* name : {"1arc.dwg", "triple_circles.dwg", "six_3dpolylines.dwg"}) {
    SCOPED_TRACE(name);
    const std::string file = FileContents(std::string("/work/shared/fixtures/dwg/") + name);
    if (file.empty()) GTEST_SKIP() << "fixtures not present";
    std::vector<std::int32_t> steps;
    KitHooks hooks;
    hooks.dwgStep = [&](std::int32_t p) { steps.push_back(p); };
    DwgKitSetHooks(hooks);
    DwgLoadMemory(file);
    // Every check passes: the refusal is not the damaged-file error.
    EXPECT_NE(DwgKitLastError(), kKitDamagedFile) << DwgKitErrorText(DwgKitLastError());
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), 100);
    // Strictly rising: a repeated percentage fails as well as a falling one.
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_GT(steps[i], steps[i - 1]);
    // The hook holds a reference to steps, which ends with this iteration, so it is removed first.
    DwgKitSetHooks({});
  }
}

}  // namespace
