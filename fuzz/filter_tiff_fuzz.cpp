// The TIFF module "ibTIF2.flt" through its import entry, seeded with
// ImageMagick's images of the tests' filter fixtures.
#include "fuzz/filter_module_support.h"

namespace {
orbfuzz::Seeds MakeSeeds() { return orbfuzz::FilterFixtureSeeds({"rgb24.tif", "pal8.tif"}); }
}  // namespace

ORB_FILTER_FUZZ_TARGET("filter_tiff", "ibTIF2.flt", MakeSeeds)
