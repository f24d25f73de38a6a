// The PNG module "ibPNG2.flt" through its import entry, seeded with
// ImageMagick's images of the tests' filter fixtures.
#include "fuzz/filter_module_support.h"

namespace {
orbfuzz::Seeds MakeSeeds() { return orbfuzz::FilterFixtureSeeds({"rgb24.png", "pal8.png"}); }
}  // namespace

ORB_FILTER_FUZZ_TARGET("filter_png", "ibPNG2.flt", MakeSeeds)
