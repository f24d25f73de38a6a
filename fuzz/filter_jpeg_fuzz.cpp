// The JPEG module "ibJPG2.flt" through its import entry, seeded with
// ImageMagick's images of the tests' filter fixtures.
#include "fuzz/filter_module_support.h"

namespace {
orbfuzz::Seeds MakeSeeds() { return orbfuzz::FilterFixtureSeeds({"gradient.jpg"}); }
}  // namespace

ORB_FILTER_FUZZ_TARGET("filter_jpeg", "ibJPG2.flt", MakeSeeds)
