// Renaming groups: a library part's or a sweep section's name must not be
// taken by another of the drawing; a refusal keeps the old name and shows
// its alert, except in a run without the user.
#include <gtest/gtest.h>

#include <string>

#include "core/alerts.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/resources/resource_strings.h"
#include "tests/editing/editing_test_support.h"

namespace editing_test {
namespace {

// The name is stored as a length byte followed by its characters, so name[0] bounds the copy and
// no terminator is needed.
std::string NameOf(tb::Handle h) {
  const ElementRecord* e = ElementHeader(h);
  return std::string(reinterpret_cast<const char*>(e->name + 1), e->name[0]);
}

std::string Message(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, 162, item);
  return std::string(text.View());
}

TEST_F(GroupTest, NamesOfLibraryPartsAndSweepSectionsStayUnique) {
  std::vector<std::string> alerts;
  // The presenter writes into the local vector, so the previous one has to be put back before this
  // test returns.
  const AlertPresenter previous = SetAlertPresenter([&](const AlertRequest& r) {
    alerts.push_back(r.message);
    return std::int16_t(1);
  });
  TLayerHandler& space = *doc_->currentSpace;
  auto add = [&](const char* name, std::uint8_t role, std::int16_t type = kGroupOf2D) {
    tb::Handle g = Group({Line(0, 0, 1, 1)}, type);
    // The role is set before the name because the uniqueness check depends on it: a plain group
    // would take any name unchecked.
    SetGroupRole(g, role);
    Groups().SetElementName(g, tb::Str255(name));
    space.AddElement(g, false, type == kGroupOf3D, false);
    return g;
  };
  add("Kitchen", kLibraryPart);
  add("Profile", kSweepSection);
  const tb::Handle part = add("Hall", kLibraryPart);
  const tb::Handle section = add("Edge", kSweepSection);
  const tb::Handle section3D = add("Edge 3D", kSweepSection, kGroupOf3D);
  const tb::Handle plain = add("Group", kPlainGroup);
  alerts.clear();
  struct Case {
    const char* what;
    tb::Handle group;
    const char* name;
    bool accepted;
    std::int16_t message;  // 0: none
  };
  // The cases run in order on shared groups. "KITCHEN" is refused against "Kitchen", so letter
  // case does not make a name different. The refused section is still called "Edge" when the loop
  // ends.
  const Case cases[] = {
      {"a library part takes another part's name", part, "KITCHEN", false, 21},
      {"a library part takes a free name", part, "Pantry", true, 0},
      {"a section takes another section's name", section, "profile", false, 94},
      {"a section in 3D takes any name", section3D, "Profile", true, 0},
      {"a plain group takes any name", plain, "Kitchen", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    alerts.clear();
    // Read before the attempt, as a refused name must leave exactly this one in place.
    const std::string before = NameOf(c.group);
    EXPECT_EQ(Groups().SetElementName(c.group, tb::Str255(c.name)), c.accepted);
    EXPECT_EQ(NameOf(c.group), c.accepted ? std::string(c.name) : before);
    if (c.message) {
      // Comparing whole vectors also fails when the alert is shown twice.
      EXPECT_EQ(alerts, std::vector<std::string>{Message(c.message)});
    } else {
      EXPECT_TRUE(alerts.empty());
    }
  }
  // Without the user the refusal is silent.
  alerts.clear();
  // The section meets the same taken name as in the loop, so only the missing alert differs. The
  // flag is global and is cleared again for the tests that follow.
  NonInteractiveFlag = true;
  EXPECT_FALSE(Groups().SetElementName(section, tb::Str255("Profile")));
  NonInteractiveFlag = false;
  EXPECT_TRUE(alerts.empty());
  SetAlertPresenter(previous);
}

}  // namespace
}  // namespace editing_test
