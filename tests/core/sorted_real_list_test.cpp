/*
 * Exercises a list of doubles kept in ascending order and indexed from 1, so that 0 can mean "not
 * found". The tests cover insertion with duplicates, exact and tolerant searches, removal, cloning
 * and running out of memory, mostly by comparing the whole contents after a step.
 */
#include "core/sorted_real_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/failures/failures.h"

namespace {

std::vector<double> Values(const TSortedMyRealList& l) {
  std::vector<double> v;
  for (std::int32_t i = 1; i <= l.GetSize(); ++i) v.push_back(l.RealAt(i));
  return v;
}

TEST(SortedRealList, InsertsInOrderAndFindsExactly) {
  TSortedMyRealList l;
  l.InitRealList();
  // An empty list answers 0.0 here instead of failing as RealAt does, so only GetSize tells it
  // from a list holding 0.0.
  EXPECT_EQ(l.FirstReal(), 0.0);
  EXPECT_EQ(l.LastReal(), 0.0);
  for (double x : {3.0, 1.0, 2.0, 2.0, -5.0}) l.InsertReal(x);
  EXPECT_EQ(Values(l), (std::vector<double>{-5, 1, 2, 2, 3}));
  EXPECT_EQ(l.FirstReal(), -5.0);
  EXPECT_EQ(l.LastReal(), 3.0);
  EXPECT_EQ(l.IndexOfReal(2.0000000001), 0);  // exact comparison
  for (double x : {-5.0, 1.0, 2.0, 3.0, 7.0, 1.5})
    EXPECT_EQ(l.IndexOfSortedReal(x), l.IndexOfReal(x)) << x;
  // 2.0 stands at 3 and 4; both searches must report the first of the equal values.
  EXPECT_EQ(l.IndexOfReal(2.0), 3);
  // Indices outside the list are a caller's error.
  for (std::int32_t bad : {0, 6}) {
    try {
      l.RealAt(bad);
      ADD_FAILURE() << "no failure for index " << bad;
    } catch (const tb::FailureError& f) {
      EXPECT_EQ(f.code(), tb::kParamErr);
    }
  }
}

TEST(SortedRealList, Removing) {
  TSortedMyRealList l;
  l.InitRealList();
  for (double x : {1.0, 2.0, 3.0}) l.InsertReal(x);
  EXPECT_EQ(l.RemoveReal(4.0), 0);
  EXPECT_EQ(l.GetSize(), 3);
  // The result is the index the value had before removal, or 0 when it was absent.
  EXPECT_EQ(l.RemoveReal(2.0), 2);
  EXPECT_EQ(Values(l), (std::vector<double>{1, 3}));
  EXPECT_THROW(l.RemoveAt(9), tb::FailureError);
  l.RemoveAt(1);
  EXPECT_EQ(Values(l), (std::vector<double>{3}));
  l.RemoveAt(1);
  EXPECT_EQ(l.GetSize(), 0);
  EXPECT_EQ(l.LastReal(), 0.0);
}

TEST(SortedRealList, SearchWithTheCallersComparison) {
  TSortedMyRealList l;
  l.InitRealList();
  for (double x : {0.25, 0.5, 1.0, 2.0, 4.0}) l.InsertReal(x);
  // Zoom steps found within a tolerance of the key.
  auto near = [](double value, const void* key) -> std::int32_t {
    // The sign tells where the stored value lies relative to the key: negative below, positive
    // above. 1.0 against 1.0000001 differs by 1e-7, inside the tolerance, so it matches.
    const double k = *static_cast<const double*>(key);
    if (value < k - 1e-6) return -1;
    if (value > k + 1e-6) return 1;
    return 0;
  };
  const double hit = 1.0000001, miss = 3.0, low = 0.1, high = 9.0;
  std::int32_t index = -1;
  EXPECT_TRUE(l.SearchRealBy(near, &hit, index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(l.SearchRealBy(near, &miss, index));
  EXPECT_EQ(index, 5);  // where 3.0 belongs
  EXPECT_FALSE(l.SearchRealBy(near, &low, index));
  EXPECT_EQ(index, 1);
  // A miss still sets index to the insertion place, which past the last of five values is 6, not a
  // valid element.
  EXPECT_FALSE(l.SearchRealBy(near, &high, index));
  EXPECT_EQ(index, 6);
  EXPECT_EQ(l.FindRealBy(near, &hit), 3);
  EXPECT_EQ(l.FindRealBy(near, &miss), 0);
}

TEST(SortedRealList, IsAFrameworkClass) {
  TSortedMyRealList l;
  EXPECT_TRUE(l.IsMemberClass("TSortedDynamicArray"));
  EXPECT_EQ(l.GetClassName(), "TSortedMyRealList");
  l.InsertReal(2.0);  // an uninitialised list sets itself up
  l.InsertReal(1.0);
  // The caller owns the clone; list below only borrows it from copy.
  std::unique_ptr<fw::TObject> copy(l.Clone());
  auto* list = dynamic_cast<TSortedMyRealList*>(copy.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Values(*list), (std::vector<double>{1, 2}));
}

TEST(SortedRealList, OutOfMemoryLeavesTheListAsItWas) {
  TSortedMyRealList l;
  l.InitRealList();
  tb::ScopedMemoryLimit limit(64);
  std::vector<double> before;
  try {
    for (int i = 0; i < 1000; ++i) {
      // Taken before each insertion, so when one throws this holds the contents after the last
      // success.
      before = Values(l);
      // Even i go in at the front and odd i at the end (0, 1, -2, 3), so both ends are exercised
      // before memory runs out.
      l.InsertReal(i % 2 ? i : -i);  // spare room is used first; then it must grow
    }
    FAIL() << "no failure raised";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), tb::kMemFullErr);
  }
  EXPECT_EQ(Values(l), before);
  EXPECT_TRUE(std::is_sorted(before.begin(), before.end()));
}

}  // namespace
