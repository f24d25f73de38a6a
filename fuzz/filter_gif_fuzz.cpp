// The GIF module "ibGIF2.flt" through its import entry, seeded with
// ImageMagick's images of the tests' filter fixtures.
#include "fuzz/filter_module_support.h"

namespace {
orbfuzz::Seeds MakeSeeds() { return orbfuzz::FilterFixtureSeeds({"gradient.gif"}); }
}  // namespace

ORB_FILTER_FUZZ_TARGET("filter_gif", "ibGIF2.flt", MakeSeeds)
