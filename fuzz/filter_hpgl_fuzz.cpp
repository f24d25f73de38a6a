// The HP-GL module "imHGL2.flt" through its import entry. Seeds: GNU
// plotutils' plot, and a plot of every mnemonic the module reads.
#include <string>

#include "fuzz/filter_module_support.h"

namespace {

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds = orbfuzz::FilterFixtureSeeds({"graph.hgl"});
  const std::string plot =
      "\x1b%-1BIN;DF;IP0,0,4000,4000;SC0,100,0,100;SP2;PU0,0;PD10,10,20,0;PA50,50;"
      "PR5,5;CI10;AA50,50,90;AR5,5,-45;EA60,60;RA70,70;ER5,5;RR5,5;LT2;PW0.5;SI0.2,0.3;"
      "DI1,1;LBHello\x03;PM0;PD80,80,90,80,90,90;PM1;PM2;EP;FP;SP0;";
  seeds.emplace_back(plot.begin(), plot.end());
  return seeds;
}

}  // namespace

ORB_FILTER_FUZZ_TARGET("filter_hpgl", "imHGL2.flt", MakeSeeds)
