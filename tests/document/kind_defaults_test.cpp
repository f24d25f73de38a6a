// Whether two file specifications name the same file.
#include <gtest/gtest.h>

#include <string>

#include "document/kind_defaults.h"

namespace {

// The name goes in through Assign, so the over-long names below test storing and comparing
// together.
tb::FSSpec Spec(std::int16_t volume, std::int32_t folder, const std::string& name) {
  tb::FSSpec s;
  s.vRefNum = volume;
  s.parID = folder;
  s.name.Assign(name);
  return s;
}

TEST(SameFileSpecificationTest, VolumeFolderAndNameIgnoringCase) {
  // The strings built on this have 64 and 65 characters and first differ at character 64. The last
  // row sets 63 characters against 62, so a difference in length still counts inside the limit.
  const std::string long63(63, 'a');
  struct Case {
    tb::FSSpec a, b;
    bool same;
  } cases[] = {
      {Spec(1, 2, "Plan.obx"), Spec(1, 2, "plan.OBX"), true},
      {Spec(1, 2, "Plan.obx"), Spec(2, 2, "Plan.obx"), false},
      {Spec(1, 2, "Plan.obx"), Spec(1, 3, "Plan.obx"), false},
      {Spec(1, 2, "Plan.obx"), Spec(1, 2, "Plan2.obx"), false},
      {Spec(1, 2, long63 + "x"), Spec(1, 2, long63 + "YZ"), true},  // past 63: not compared
      {Spec(1, 2, long63), Spec(1, 2, long63.substr(1)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.name.Str() + " / " + c.b.name.Str());
    // Asked both ways round, so the answer cannot depend on the argument order.
    EXPECT_EQ(SameFileSpecification(c.a, c.b), c.same);
    EXPECT_EQ(SameFileSpecification(c.b, c.a), c.same);
  }
}

}  // namespace
