/*
 * Exercises the framework's object list, integer list, raw element array and sorted array through
 * their public calls. Positions run from 1 to the size, and a search that finds nothing reports 0.
 * Ownership is checked through a global count of live test objects, which the list tests share, so
 * an object left behind by one test can upset a later one. Expected failures go through one helper
 * that compares the code carried by the thrown error. The sorted array is tested both with a
 * subclass that supplies its own comparison and with the base comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/framework/dynamic_array.h"
#include "platform/framework/list.h"

namespace fw {
namespace {

int gAlive = 0;
class TCounted : public TObject {
 public:
  explicit TCounted(int v = 0) : value(v) { ++gAlive; }
  ~TCounted() override { --gAlive; }
  int value;
};

// Passes if fn throws tb::FailureError with this code. A normal return is recorded as a non-fatal
// failure, so the calling test carries on; an exception of another type passes through to the
// caller.
void ExpectFails(tb::OSErr code, const std::function<void()>& fn) {
  try {
    fn();
    ADD_FAILURE() << "no failure";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), code);
  }
}

std::vector<int> Values(TList& list) {
  std::vector<int> out;
  for (ArrayIndex i = 1; i <= list.GetSize(); ++i) out.push_back(list.AtAs<TCounted>(i)->value);
  return out;
}

TEST(TListTest, IsOneBasedAndChecksIndexes) {
  TList list(true);
  TCounted* a = new TCounted(1);
  TCounted* b = new TCounted(2);
  TCounted* c = new TCounted(3);
  list.InsertLast(b);
  list.InsertFirst(a);
  list.InsertLast(c);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.At(1), a);
  EXPECT_EQ(list.First(), a);
  EXPECT_EQ(list.Last(), c);
  EXPECT_EQ(list.GetIdentityIndex(b), 2);
  EXPECT_EQ(list.GetIdentityIndex(nullptr), 0);
  ExpectFails(tb::kParamErr, [&] { list.At(0); });
  ExpectFails(tb::kParamErr, [&] { list.At(4); });
  ExpectFails(tb::kParamErr, [&] { list.InsertBefore(5, a); });
  list.Delete(b);  // removed, not freed
  // The count is not reset in this test, so 3 holds if no TCounted was alive on entry. Once
  // removed, b no longer belongs to the list and has to be deleted by hand.
  EXPECT_EQ(gAlive, 3);
  delete b;
}

TEST(TListTest, OwningListFreesItsObjectsAndPlainOneDoesNot) {
  gAlive = 0;
  // Lives on the stack, so a list that freed it would delete memory that did not come from new. It
  // also makes 1 the baseline count: two owned objects raise it to 3, and the owning list's end
  // brings it back to 1.
  TCounted keep(7);
  {
    TList plain;
    plain.Insert(&keep);
  }
  EXPECT_EQ(gAlive, 1);
  {
    TList owning(true);
    owning.Insert(new TCounted(1));
    owning.Insert(new TCounted(2));
    EXPECT_EQ(gAlive, 3);
  }
  EXPECT_EQ(gAlive, 1);
  TList list;
  list.Insert(new TCounted(1));
  // FreeAll destroys the objects even though this list was not created as owning, and leaves it
  // empty.
  list.FreeAll();
  EXPECT_EQ(gAlive, 1);
  EXPECT_TRUE(list.IsEmpty());
}

TEST(TListTest, IteratorSurvivesRemovalAndInsertion) {
  struct Case {
    const char* name;
    bool backward;
    int actAt;   // value at which the action happens
    // Before and next refer to list positions, not to the direction of travel. Going backward at
    // value 3, action 2 frees position 2, which is still to be visited, so 2 is missing from the
    // expected 4, 3, 1. Going forward at 3, the same action shifts 3 down to position 2, and the
    // iterator must still reach 4.
    int action;  // 1 remove current, 2 remove the one before, 3 remove the next, 4 insert before
                 // current
    std::vector<int> seen;
  };
  const Case cases[] = {
      {"forward remove current", false, 2, 1, {1, 2, 3, 4}},
      {"forward remove earlier", false, 3, 2, {1, 2, 3, 4}},
      {"forward remove next", false, 2, 3, {1, 2, 4}},
      {"forward insert before current", false, 2, 4, {1, 2, 3, 4}},
      {"backward remove current", true, 3, 1, {4, 3, 2, 1}},
      {"backward remove next", true, 3, 2, {4, 3, 1}},
  };
  for (const Case& c : cases) {
    TList list(true);
    for (int v = 1; v <= 4; ++v) list.InsertLast(new TCounted(v));
    std::vector<int> seen;
    TListIterator it(&list, c.backward);
    while (auto* object = static_cast<TCounted*>(it.Next())) {
      seen.push_back(object->value);
      if (object->value != c.actAt) continue;
      // Looked up before the action because action 1 frees the object; nothing after the switch
      // may touch it.
      const ArrayIndex at = list.GetIdentityIndex(object);
      switch (c.action) {
        case 1:
          list.AtFree(at);
          break;
        case 2:
          list.AtFree(at - 1);
          break;
        case 3:
          list.AtFree(at + 1);
          break;
        case 4:
          // The new object lands behind a forward iterator, so 99 must not show up in seen, nor
          // may the current object be returned twice.
          list.InsertBefore(at, new TCounted(99));
          break;
      }
    }
    EXPECT_EQ(seen, c.seen) << c.name;
  }
}

TEST(TLongintListTest, ValuesByPosition) {
  TLongintList list;
  list.InsertLast(10);
  list.InsertLast(20);
  list.InsertFirst(5);
  EXPECT_EQ(list.At(1), 5);
  EXPECT_EQ(list.GetEqualItemNo(20), 3);
  EXPECT_EQ(list.GetEqualItemNo(99), 0);
  list.Delete(10);
  // Deleting a value that is absent changes nothing, so 5 and 20 remain.
  list.Delete(99);
  EXPECT_EQ(list.GetSize(), 2);
  EXPECT_EQ(list.At(2), 20);
}

TEST(TDynamicArrayTest, InsertsDeletesAndGrowsInItsBlock) {
  TDynamicArray array;
  ExpectFails(tb::kParamErr, [&] { array.InsertLast("x"); });  // no element size yet
  // Elements are 6 bytes: five letters and the terminating zero, which lets EXPECT_STREQ read them
  // in place.
  array.IDynamicArray(2, 6);
  const char* words[] = {"alpha", "bravo", "delta"};
  for (const char* w : words) array.InsertLast(w);
  array.InsertElementsBefore(3, "charl", 1);
  ASSERT_EQ(array.GetSize(), 4);
  EXPECT_STREQ(static_cast<const char*>(array.At(3)), "charl");
  EXPECT_STREQ(static_cast<const char*>(array.At(4)), "delta");
  EXPECT_GE(tb::GetHandleSize(array.GetDataHandle()), 4 * 6);
  array.DeleteElementsAt(1, 2);
  EXPECT_EQ(array.GetSize(), 2);
  EXPECT_STREQ(static_cast<const char*>(array.At(1)), "charl");
  ExpectFails(tb::kParamErr, [&] { array.At(3); });
  // Two elements from position 2 would reach position 3, but the size is 2, so the whole range is
  // refused.
  ExpectFails(tb::kParamErr, [&] { array.DeleteElementsAt(2, 2); });
  // Inserting one of its own elements copies it before the block moves.
  for (int i = 0; i < 20; ++i) array.InsertElementsBefore(1, array.At(array.GetSize()), 1);
  EXPECT_STREQ(static_cast<const char*>(array.At(1)), "delta");

  TObject* copy = array.Clone();
  auto* copied = dynamic_cast<TDynamicArray*>(copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetSize(), array.GetSize());
  // The clone must have its own block, since a shared handle would tie the two arrays' contents
  // together.
  EXPECT_NE(copied->GetDataHandle(), array.GetDataHandle());
  copy->Free();
}

TEST(TDynamicArrayTest, GrowthFailureRaisesOutOfMemoryAndKeepsTheElements) {
  TDynamicArray array;
  array.IDynamicArray(1, 1024);
  char block[1024] = {1};
  array.InsertLast(block);
  {
    // The extra 100 bytes cannot hold another 1024-byte element. The loop tries ten insertions so
    // that room already in the block, if there is some, gets used up first. This is also why the
    // size is checked as at least 1. The limit object goes out of scope before those checks.
    tb::ScopedMemoryLimit limit(tb::BytesInUse() + 100);
    ExpectFails(tb::kMemFullErr, [&] {
      for (int i = 0; i < 10; ++i) array.InsertLast(block);
    });
  }
  EXPECT_GE(array.GetSize(), 1);
  EXPECT_EQ(static_cast<char*>(array.At(1))[0], 1);
}

class TIntArray : public TSortedDynamicArray {
 public:
  TIntArray() { IDynamicArray(4, sizeof(std::int32_t) * 2); }
  // Elements are (key, tag); only the key orders them.
  std::int32_t CompareElements(const void* a, const void* b) const override {
    std::int32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    // Comparing instead of subtracting avoids overflow for keys far apart.
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  void Add(std::int32_t key, std::int32_t tag) {
    std::int32_t e[2] = {key, tag};
    InsertInOrder(e);
  }
  std::int32_t Key(ArrayIndex i) const { return static_cast<const std::int32_t*>(At(i))[0]; }
  std::int32_t Tag(ArrayIndex i) const { return static_cast<const std::int32_t*>(At(i))[1]; }
};

TEST(TSortedDynamicArrayTest, InsertsInOrderAfterEqualsAndFindsByBinarySearch) {
  TIntArray array;
  const std::int32_t keys[] = {50, 10, 30, 30, 70, 10};
  // The tag records the order of insertion: key 10 arrives at i = 1 and i = 5, so those tags must
  // end up at positions 1 and 2.
  for (int i = 0; i < 6; ++i) array.Add(keys[i], i);
  const std::int32_t sorted[] = {10, 10, 30, 30, 50, 70};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(array.Key(i + 1), sorted[i]);
  EXPECT_EQ(array.Tag(1), 1);  // equal keys keep their insertion order
  EXPECT_EQ(array.Tag(2), 5);

  struct Case {
    std::int32_t key;
    ArrayIndex found;
    // For a key that is present, this equals the first matching position, although InsertInOrder
    // places a new equal after the existing ones. For a missing key it is where the key would keep
    // the order: 40 belongs between 30 at 4 and 50 at 5, giving 5, and 99 gives 7, one past the
    // end.
    ArrayIndex insertAt;
  };
  for (const Case& c : {Case{10, 1, 1}, Case{30, 3, 3}, Case{70, 6, 6}, Case{5, 0, 1},
                        Case{40, 0, 5}, Case{99, 0, 7}}) {
    std::int32_t key[2] = {c.key, 0};
    // Starts at a value no case expects, so a search that fails to set it is noticed.
    ArrayIndex insertAt = -1;
    EXPECT_EQ(array.Search(key, &insertAt), c.found) << c.key;
    EXPECT_EQ(insertAt, c.insertAt) << c.key;
  }
}

TEST(TSortedDynamicArrayTest, BaseComparisonKeepsInsertionOrder) {
  TSortedDynamicArray array;
  array.IDynamicArray(0, 1);
  // With no override of CompareElements, the letters must stay in order of arrival instead of
  // being sorted to "abcd".
  for (char c : std::string("dbca")) array.InsertInOrder(&c);
  std::string order;
  for (ArrayIndex i = 1; i <= array.GetSize(); ++i) order += *static_cast<char*>(array.At(i));
  EXPECT_EQ(order, "dbca");
}

}  // namespace
}  // namespace fw
