// The BMP module "ibBMP2.flt" through its import entry, seeded with
// ImageMagick's images of the tests' filter fixtures.
#include "fuzz/filter_module_support.h"

namespace {
orbfuzz::Seeds MakeSeeds() { return orbfuzz::FilterFixtureSeeds({"rgb24.bmp", "pal8.bmp"}); }
}  // namespace

ORB_FILTER_FUZZ_TARGET("filter_bmp", "ibBMP2.flt", MakeSeeds)
