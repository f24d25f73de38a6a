/*
 * Checks movable blocks named by handles, fixed blocks named by pointers, and the registry that
 * gives objects ids. A handle is compared as a plain id, and its bytes are reached afresh through
 * Deref after a resize, which may have moved them. Most errors come back through MemError, read
 * straight after the call under test because the next call can replace the value. Counts of bytes
 * and handles are measured against a starting value.
 */
#include "platform/memory/memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory/object_registry.h"
#include "platform/memory/object_registry_changes.h"
#include "platform/memory/prefetch.h"

namespace tb {
namespace {

TEST(Memory, GrowKeepsBytesAndId) {
  Handle h = NewHandle(4);
  ASSERT_TRUE(h);
  std::memcpy(Deref(h), "abcd", 4);
  Handle before = h;
  // Growing from 4 bytes to 1048576 gives the block every reason to move, yet the handle must stay
  // equal and the first four bytes must survive.
  SetHandleSize(h, 1 << 20);
  ASSERT_EQ(MemError(), kNoErr);
  EXPECT_EQ(h, before);
  EXPECT_EQ(GetHandleSize(h), 1 << 20);
  EXPECT_EQ(std::memcmp(Deref(h), "abcd", 4), 0);
  SetHandleSize(h, 2);
  EXPECT_EQ(GetHandleSize(h), 2);
  EXPECT_EQ(std::memcmp(Deref(h), "ab", 2), 0);
  DisposeHandle(h);
}

TEST(Memory, FreedBlockResolvesToNone) {
  Handle h = NewHandleClear(16);
  ASSERT_TRUE(h);
  EXPECT_EQ(Deref(h)[15], 0);
  DisposeHandle(h);
  EXPECT_FALSE(IsValidHandle(h));
  EXPECT_EQ(Deref(h), nullptr);
  // A size of 0 is also what a live empty block answers, so MemError has to be read next to tell a
  // dead handle apart.
  EXPECT_EQ(GetHandleSize(h), 0);
  EXPECT_EQ(MemError(), kMemWZErr);
  // The slot is used again, but the stale id still names nothing.
  Handle again = NewHandle(8);
  EXPECT_NE(again, h);
  EXPECT_FALSE(IsValidHandle(h));
  DisposeHandle(again);
}

TEST(Memory, NullHandleCalls) {
  DisposeHandle(kNoHandle);
  EXPECT_EQ(MemError(), kNoErr);
  EXPECT_EQ(GetHandleSize(kNoHandle), 0);
  EXPECT_EQ(MemError(), kNilHandleErr);
  EXPECT_EQ(Deref(kNoHandle), nullptr);
  Handle bogus{0x7F123456};
  SetHandleSize(bogus, 10);
  EXPECT_EQ(MemError(), kMemWZErr);
}

// The prefetch hints look through no handle that names no block: a null
// handle, a freed block, an id past the table and an empty block are
// ignored, and a live block keeps its bytes.
TEST(Memory, PrefetchHintsIgnoreWhatNamesNoBlock) {
  Handle live = NewHandle(10);
  Handle freed = NewHandle(8);
  DisposeHandle(freed);
  Handle empty = NewHandle(0);
  // The hint of 4096 bytes is far longer than the 10-byte live block, so an oversized length must
  // be tolerated too.
  const Handle handles[] = {kNoHandle, freed, Handle(0x00FFFFFFu), empty, live};
  for (Handle h : handles) {
    PrefetchMasterPointer(h);
    PrefetchBlockBytes(h, 4096);
  }
  EXPECT_EQ(GetHandleSize(live), 10);
  DisposeHandle(live);
  DisposeHandle(empty);
}

TEST(Memory, ZeroSizeBlockIsLive) {
  Handle h = NewHandle(0);
  ASSERT_TRUE(h);
  // Size 0 still has an address, which sets this block apart from one emptied by EmptyHandle,
  // whose Deref is null.
  EXPECT_NE(Deref(h), nullptr);
  EXPECT_EQ(GetHandleSize(h), 0);
  DisposeHandle(h);
}

TEST(Memory, LimitMakesAllocationFail) {
  Handle keep = NewHandle(100);
  ASSERT_TRUE(keep);
  {
    ScopedMemoryLimit limit(1000);
    Handle h = NewHandle(2000);
    EXPECT_FALSE(h);
    EXPECT_EQ(MemError(), kMemFullErr);
    // FailMemError throws on the error left by the failed NewHandle, so no other memory call may
    // come between.
    EXPECT_THROW(FailMemError(), FailureError);

    std::int16_t err = 0;
    Handle t = TempNewHandle(5000, &err);
    EXPECT_FALSE(t);
    EXPECT_EQ(err, kMemFullErr);

    EXPECT_EQ(NewPtr(5000), nullptr);

    // A failed resize leaves the block as it was.
    std::memset(Deref(keep), 7, 100);
    SetHandleSize(keep, 100000);
    EXPECT_EQ(MemError(), kMemFullErr);
    EXPECT_EQ(GetHandleSize(keep), 100);
    EXPECT_EQ(Deref(keep)[99], 7);

    // With keep's 100 bytes this makes 600, still under the limit of 1000.
    Handle fits = NewHandle(500);
    EXPECT_TRUE(fits);
    DisposeHandle(fits);

    EXPECT_LE(FreeMem(), 1000);
    MemoryStatistics s = GetMemoryStatistics();
    EXPECT_LE(s.figure[1], 1000);
  }
  SetHandleSize(keep, 100000);
  EXPECT_EQ(MemError(), kNoErr);
  DisposeHandle(keep);
}

TEST(Memory, DuplicatesAreIndependent) {
  Handle a = NewHandle(3);
  std::memcpy(Deref(a), "xyz", 3);
  Handle b = a;
  // Until here b is only a second name for a's block; HandToHand replaces it with the handle of a
  // copy.
  ASSERT_EQ(HandToHand(&b), kNoErr);
  EXPECT_NE(a, b);
  Deref(b)[0] = 'Q';
  SetHandleSize(b, 10);
  EXPECT_EQ(Deref(a)[0], 'x');
  EXPECT_EQ(GetHandleSize(a), 3);
  DisposeHandle(a);
  EXPECT_EQ(Deref(b)[1], 'y');
  DisposeHandle(b);
}

TEST(Memory, AppendForms) {
  Handle a = NewHandle(0);
  ASSERT_EQ(PtrAndHand("ab", a, 2), kNoErr);
  // The source grows during the call, so its length has to be taken before the resize and its
  // address after it: 2 + 2 bytes give abab.
  ASSERT_EQ(HandAndHand(a, a), kNoErr);  // appending a block to itself
  ASSERT_EQ(GetHandleSize(a), 4);
  EXPECT_EQ(std::memcmp(Deref(a), "abab", 4), 0);
  Handle c;
  ASSERT_EQ(PtrToHand("hello", &c, 5), kNoErr);
  EXPECT_EQ(GetHandleSize(c), 5);
  DisposeHandle(a);
  DisposeHandle(c);
}

TEST(Memory, LockStateRoundTrips) {
  Handle h = NewHandle(8);
  std::int8_t found = HGetState(h);
  HLock(h);
  HPurge(h);
  EXPECT_EQ(HGetState(h) & kHandleLockedBit, kHandleLockedBit);
  EXPECT_NE(HGetState(h) & kHandlePurgeableBit, 0);
  HSetState(h, found);
  EXPECT_EQ(HGetState(h), found);
  DisposeHandle(h);
}

TEST(Memory, EmptiedBlockCanBeReloaded) {
  Handle h = NewHandle(8);
  EmptyHandle(h);
  EXPECT_TRUE(IsValidHandle(h));
  EXPECT_TRUE(IsEmptyHandle(h));
  EXPECT_EQ(Deref(h), nullptr);
  // The handle outlives its bytes, so new ones can be attached under the same id, at 12 bytes
  // rather than the former 8.
  ReallocateHandle(h, 12);
  EXPECT_FALSE(IsEmptyHandle(h));
  EXPECT_EQ(GetHandleSize(h), 12);
  DisposeHandle(h);
}

TEST(Memory, FixedBlocksAreCounted) {
  std::int64_t before = BytesInUse();
  Ptr p = NewPtrClear(64);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[63], 0);
  EXPECT_EQ(GetPtrSize(p), 64);
  EXPECT_EQ(BytesInUse(), before + 64);
  DisposePtr(p);
  EXPECT_EQ(BytesInUse(), before);
  int notOurs = 0;
  // The address of a local was not made by NewPtr, so it is refused with an error instead of being
  // freed.
  DisposePtr(reinterpret_cast<Ptr>(&notOurs));
  EXPECT_EQ(MemError(), kMemWZErr);
}

TEST(Memory, OwnedHandleFreesOnExit) {
  std::int64_t live = LiveHandleCount();
  {
    OwnedHandle o(NewHandle(4));
    EXPECT_EQ(LiveHandleCount(), live + 1);
  }
  EXPECT_EQ(LiveHandleCount(), live);
}

TEST(ObjectRegistry, IdsResolveUntilUnregistered) {
  int a = 0, b = 0;
  const std::uint64_t unregistered = UnregisterCount();
  ObjectId ia = RegisterObject(&a);
  ObjectId ib = RegisterObject(&b);
  // Registering leaves the ids resolved so far as they were.
  EXPECT_EQ(UnregisterCount(), unregistered);
  EXPECT_NE(ia, kNoObject);
  EXPECT_NE(ia, ib);
  EXPECT_EQ(RegisterObject(&a), ia);
  EXPECT_EQ(ResolveObjectAs<int>(ia), &a);
  EXPECT_EQ(ObjectIdOf(&b), ib);
  UnregisterObject(ia);
  EXPECT_EQ(ResolveObject(ia), nullptr);
  EXPECT_EQ(ObjectIdOf(&a), kNoObject);
  // The count moves when an id dies, so comparing two readings shows whether a pointer resolved
  // earlier may have gone stale.
  EXPECT_NE(UnregisterCount(), unregistered);
  // A dead id changes nothing.
  const std::uint64_t once = UnregisterCount();
  UnregisterObject(ia);
  EXPECT_EQ(UnregisterCount(), once);
  // Registering again gives a fresh id; the old one stays dead.
  ObjectId ia2 = RegisterObject(&a);
  EXPECT_NE(ia2, ia);
  EXPECT_EQ(ResolveObject(ia), nullptr);
  EXPECT_EQ(ResolveObject(kNoObject), nullptr);
  UnregisterObject(ia2);
  UnregisterObject(ib);
}

}  // namespace
}  // namespace tb
