// The binary CGM module "imCGM2.flt" through its import entry. Seeds:
// GNU plotutils' graph, and a picture with a packed and a run-length cell
// array and a text, made here.
#include "fuzz/filter_module_support.h"

namespace {

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds = orbfuzz::FilterFixtureSeeds({"graph.cgm"});
  // Headers: class << 12 | code << 5 | length, or 31 and a length word;
  // big-endian words. Direct colours of 8 bits.
  seeds.push_back({0x00, 0x22, 0x01, 'A',   // BEGIN METAFILE "A"
                   0x00, 0x60,              // BEGIN PICTURE
                   0x20, 0x42, 0x00, 0x01,  // colour selection mode: direct
                   0x00, 0x80,              // BEGIN PICTURE BODY
                   0x41, 0x3F, 0x00, 32,    // cell array, 32 bytes:
                   0,    0,    0,    100,  0,   100, 0, 0, 0,   100, 0,   100,  // P, Q, R
                   0,    2,    0,    2,    0,   8,   0, 1,  // 2 x 2, 8 bits, packed
                   255,  0,    0,    0,    255, 0,   0, 0, 255, 255, 255, 255,  // two rows
                   0x41, 0x3F, 0x00, 36,  // cell array, 36 bytes:
                   0,    0,    0,    100,  0,   100, 0, 0, 0,   100, 0,   100,  // P, Q, R
                   0,    4,    0,    2,    0,   8,   0, 0,            // 4 x 2, 8 bits, runs
                   0,    4,    255,  0,    0,   0,                    // 4 red, to a word
                   0,    2,    0,    255,  0,   0,   2, 0, 0,   255,  // 2 green, 2 blue
                   0x40, 0x8C, 0,    10,   0,   10,  0, 1, 5,   'H', 'e', 'l', 'l', 'o',  // TEXT
                   0x00, 0xA0,    // END PICTURE
                   0x00, 0x40});  // END METAFILE
  return seeds;
}

}  // namespace

ORB_FILTER_FUZZ_TARGET("filter_cgm", "imCGM2.flt", MakeSeeds)
