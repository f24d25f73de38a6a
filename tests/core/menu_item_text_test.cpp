#include "core/menu_item_text.h"

#include <gtest/gtest.h>

namespace {

TEST(MenuItemText, NamesDropMarksAndTheShortcutPart) {
  const struct {
    const char* item;
    const char* name;
  } cases[] = {
      {"Plan", "Plan"},
      {"@Plan\tF5", "Plan"},                // function-key item
      {"&Drafting", "Drafting"},            // mnemonic mark
      {"Save && Close\tCtrl+S", "Save & Close"},
      {"Front/F", "Front"},                 // key character goes with its mark
      {"Section^1", "Section"},             // icon number goes with its mark
      {"(Grey", "Grey"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutMenuMetaCharacters(c.item), c.name) << c.item;
}

}  // namespace
