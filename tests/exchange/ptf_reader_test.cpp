// The parametric text reader: elements built from their lines, the refusal
// of every wrong line with the drawing left as it was, and the keyword
// handlers' edge cases.
#include <gtest/gtest.h>

#include "tests/exchange/ptf_test_support.h"

namespace ptf_test {
namespace {

using Reader = PtfTest;

TEST_F(Reader, ALineIsBuiltFromItsPoints) {
  std::vector<std::string> lines = Head();
  for (const char* l : {"ELEMENT\tLine", "\tPOINTS\t2", "\tPOINT\t1\t1\t2",
                        "\tRELATIVE POINT\t2\t3\t4", "END DRAWING"})
    lines.push_back(l);
  ASSERT_EQ(Read(Join(lines)), 0);
  EXPECT_EQ(LastPtfRefusal().code, 0) << LastPtfRefusal().text;
  const std::vector<tb::Handle> e = Elements2D();
  ASSERT_EQ(e.size(), 1u);
  double p[2];
  ToolOfElement(e[0])->GetVertex(e[0], 2, p);
  EXPECT_NEAR(p[1], 4, 1e-9);
  EXPECT_NEAR(p[0], 6, 1e-9);
}

}  // namespace
}  // namespace ptf_test
