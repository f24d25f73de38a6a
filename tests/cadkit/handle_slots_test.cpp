// The flat table of values by handle: the first value of a handle stays,
// handle 0 is never kept, and every value is found again after the table
// has grown (past half full, where keys meet and are probed past).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/cadkit/handle_slots.h"

namespace {

using cad::Handle;
using cad::HandleSlots;

TEST(HandleSlotsTest, KeepsTheFirstValueOfEachHandleAndNoneForZero) {
  struct Step {
    Handle key;
    int value;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<Step> expected;  // value -1: not found
    std::size_t size;
  };
  const Case cases[] = {
      {"empty", {}, {{1, -1}, {0, -1}}, 0},
      {"one", {{7, 70}}, {{7, 70}, {8, -1}}, 1},
      {"the first value stays", {{7, 70}, {7, 71}}, {{7, 70}}, 1},
      {"handle 0 is not kept", {{0, 5}, {3, 30}}, {{0, -1}, {3, 30}}, 1},
      {"large handles",
       {{~Handle{0}, 1}, {Handle{1} << 63, 2}},
       {{~Handle{0}, 1}, {Handle{1} << 63, 2}, {1, -1}},
       2},
  };
  for (const Case& c : cases) {
    HandleSlots<int> slots;
    for (const Step& s : c.steps) slots.try_emplace(s.key, s.value);
    EXPECT_EQ(slots.size(), c.size) << c.what;
    for (const Step& e : c.expected) {
      const int* got = slots.find(e.key);
      if (e.value < 0) {
        EXPECT_EQ(got, nullptr) << c.what << " key " << e.key;
      } else {
        ASSERT_NE(got, nullptr) << c.what << " key " << e.key;
        EXPECT_EQ(*got, e.value) << c.what << " key " << e.key;
      }
    }
  }
}

TEST(HandleSlotsTest, FindsEveryValueAfterGrowingAndAfterAClear) {
  struct Case {
    const char* what;
    Handle first, step;
    std::size_t count, reserved;
  };
  const Case cases[] = {
      {"consecutive handles", 1, 1, 5000, 0},
      {"reserved up front", 1, 1, 5000, 5000},
      {"handles far apart", Handle{1} << 32, Handle{1} << 32, 300, 0},
      {"sparse handles", 0x1F, 0x10001, 2000, 16},
      // Runs of handles take neighbouring slots; handles that all share
      // their low bits crowd the same places and are probed past.
      {"handles sharing their low bits", 0x40, 0x40, 5000, 0},
      {"a page apart", 0x1000, 0x1000, 5000, 5000},
  };
  for (const Case& c : cases) {
    HandleSlots<std::size_t> slots;
    slots.reserve(c.reserved);
    for (std::size_t i = 0; i < c.count; ++i) slots.try_emplace(c.first + i * c.step, i);
    ASSERT_EQ(slots.size(), c.count) << c.what;
    for (std::size_t i = 0; i < c.count; ++i) {
      const std::size_t* got = slots.find(c.first + i * c.step);
      ASSERT_NE(got, nullptr) << c.what << " #" << i;
      EXPECT_EQ(*got, i) << c.what << " #" << i;
    }
    // A handle between two kept ones is not found.
    if (c.step > 1) EXPECT_EQ(slots.find(c.first + 1), nullptr) << c.what;
    EXPECT_EQ(slots.find(c.first + c.count * c.step), nullptr) << c.what;
    slots.clear();
    EXPECT_EQ(slots.size(), 0u) << c.what;
    EXPECT_EQ(slots.find(c.first), nullptr) << c.what;
    slots.try_emplace(c.first, 9);
    ASSERT_NE(slots.find(c.first), nullptr) << c.what;
    EXPECT_EQ(*slots.find(c.first), 9u) << c.what;
  }
}

}  // namespace
