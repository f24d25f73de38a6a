// The last step of the attribute hand-over on 3D elements: indices made
// positive and a material outside the receiving tables' count set to 1.
#include <gtest/gtest.h>

#include <vector>

#include "document/attribute_handover.h"
#include "mesh_fixtures.h"

namespace mesh_test {
namespace {

TEST_F(MeshTest, FinishingTheHandOverRepairsMaterialsAndSigns) {
  UseMaterialCount(4);
  struct Case {
    std::int16_t material, want;
  };
  const Case cases[] = {{9, 1}, {0, 1}, {4, 4}, {2, 2}};
  std::vector<tb::Handle> elements;
  for (const Case& c : cases) {
    tb::Handle h = MakeBox();
    MeshFieldsOf(h)->material = c.material;
    ElementHeader(h)->pen.lineWeight = -11;
    elements.push_back(h);
  }
  FinishRemapInElements(elements);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    EXPECT_EQ(MeshFieldsOf(elements[i])->material, cases[i].want) << cases[i].material;
    EXPECT_EQ(ElementHeader(elements[i])->pen.lineWeight, 11);
  }
}

}  // namespace
}  // namespace mesh_test
