// The document's own tool set makes the group kind by name: the editing
// unit registers it once for every test of this binary.
#include <gtest/gtest.h>

#include "editing/editing_unit.h"

namespace {

class EditingKindsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InitEditingUnit(); }
};

[[maybe_unused]] ::testing::Environment* const kEditingKinds =
    ::testing::AddGlobalTestEnvironment(new EditingKindsEnvironment);

}  // namespace
