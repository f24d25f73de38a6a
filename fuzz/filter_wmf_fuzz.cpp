// The Windows metafile module "imWMF2.flt" through its import entry.
// Seeds: Inkscape's shapes, a metafile of texts, a poly-polygon and objects
// made here, and one of 70,000 pens never deleted (more than any object
// table holds).
#include <cstdint>
#include <initializer_list>

#include "fuzz/filter_module_support.h"

namespace {

// A metafile without a placeable header: the 18-byte header declaring
// `objects` slots, the records (function, then its words) and EOF.
orbfuzz::Bytes Metafile(std::uint16_t objects,
                        std::initializer_list<std::initializer_list<std::uint16_t>> records,
                        std::uint32_t repeatLast = 1) {
  orbfuzz::Bytes out;
  auto word = [&](std::uint32_t w) {
    out.push_back(std::uint8_t(w));
    out.push_back(std::uint8_t(w >> 8));
  };
  for (std::uint16_t w : {1, 9, 0x300, 0, 0}) word(w);
  word(objects);
  for (std::uint16_t w : {0, 0, 0}) word(w);
  std::uint32_t k = 0;
  for (const auto& r : records) {
    const bool last = ++k == records.size();
    for (std::uint32_t n = 0; n < (last ? repeatLast : 1); ++n) {
      const std::uint32_t size = 2 + std::uint32_t(r.size());
      word(size & 0xFFFF);
      word(size >> 16);
      for (std::uint16_t w : r) word(w);
    }
  }
  for (std::uint16_t w : {3, 0, 0}) word(w);
  return out;
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds = orbfuzz::FilterFixtureSeeds({"shapes.wmf"});
  seeds.push_back(Metafile(4, {{0x020B, 0, 0},
                               {0x020C, 1000, 1000},
                               {0x02FA, 0, 10, 0, 0x00FF, 0},
                               {0x012D, 0},
                               {0x0521, 2, 'H' | 'i' << 8, 50, 60},
                               {0x0A32, 70, 80, 3, 0, 'a' | 'b' << 8, 'c'},
                               {0x0A32, 70, 80, 2, 2, 0, 0, 10, 10, 'o' | 'k' << 8},
                               {0x0538, 2, 3, 3, 0, 0, 10, 0, 10, 10, 20, 20, 30, 20, 30, 30},
                               {0x01F0, 0},
                               {0x0325, 2, 0, 0, 5, 5}}));
  // CREATEPENINDIRECT solid, width 1, black: 70,000 times.
  seeds.push_back(Metafile(65535, {{0x02FA, 0, 1, 0, 0, 0}}, 70000));
  return seeds;
}

}  // namespace

ORB_FILTER_FUZZ_TARGET("filter_wmf", "imWMF2.flt", MakeSeeds)
