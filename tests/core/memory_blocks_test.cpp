/*
 * Checks block allocation, a stack-like scratch buffer and the user-abort poll by putting each
 * under controlled conditions. A tb::ScopedMemoryLimit caps memory for the rest of its enclosing
 * scope, so running out can be provoked with small numbers. The scratch tests work on one buffer
 * whose used, reservations and error fields show what each call did. The abort tests replace the
 * clock and the Escape key with globals, so time passes only when a test adds ticks. Both sources
 * must be put back afterwards.
 */
#include "core/memory_blocks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/scratch_buffer.h"
#include "core/ticks.h"
#include "core/user_abort.h"

namespace {

TEST(MemoryBlocks, RaisingFormsRaiseMinus108AndTryFormsAnswerIt) {
  // The cap holds to the end of the test: requests of 1 << 20 (1,048,576) bytes exceed 4096, while
  // the 100-byte request further down fits.
  tb::ScopedMemoryLimit limit(4096);
  try {
    AllocBlock(1 << 20);
    FAIL() << "expected a failure";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), tb::kMemFullErr);
  }
  EXPECT_THROW(AllocFixedBlock(1 << 20), tb::FailureError);

  // The handle and the pointer below start out non-null on purpose: the null checks then prove
  // that a failing Try form overwrites its output instead of leaving the old value there.
  tb::Handle h(77);
  EXPECT_EQ(TryAllocTempBlock(&h, 1 << 20), tb::kMemFullErr);
  EXPECT_FALSE(h);
  tb::Ptr p = reinterpret_cast<tb::Ptr>(&h);
  EXPECT_EQ(TryAllocFixedBlock(&p, 1 << 20), tb::kMemFullErr);
  EXPECT_EQ(p, nullptr);

  EXPECT_EQ(TryAllocTempBlock(&h, 100), tb::kNoErr);
  ASSERT_TRUE(h);
  EXPECT_EQ(tb::GetHandleSize(h), 100);
  h = FreeBlock(h);
  EXPECT_FALSE(h);
}

TEST(MemoryBlocks, AllocBlockWithReserveNeedsSixtyFourKilobytesMore) {
  {
    // Room for the block but not for the block and the reserve.
    tb::ScopedMemoryLimit limit(1000 + kAllocReserve - 1);
    EXPECT_THROW(AllocBlockWithReserve(1000), tb::FailureError);
    tb::Handle plain = AllocBlock(1000);
    FreeBlock(plain);
  }
  {
    tb::ScopedMemoryLimit limit(1000 + kAllocReserve + 64);
    tb::Handle h = AllocBlockWithReserve(1000);
    // The reserve only has to be available; it is not added to the block.
    EXPECT_EQ(tb::GetHandleSize(h), 1000);
    FreeBlock(h);
  }
}

TEST(MemoryBlocks, EnsureBlockSizeGrowsToExactlyCountTimesSizeAndNeverShrinks) {
  struct Case {
    tb::Size start;
    std::int32_t count, elementSize;
    tb::Size expected;
  };
  const Case cases[] = {
      {10, 4, 8, 32},    // grown to exactly 32
      {32, 4, 8, 32},    // already right
      {100, 4, 8, 100},  // larger: unchanged
      {0, 0, 8, 0},
  };
  for (const Case& c : cases) {
    tb::Handle h = AllocBlock(c.start);
    if (c.start > 0) std::memset(tb::Deref(h), 0x5A, c.start);
    EnsureBlockSize(h, c.count, c.elementSize);
    EXPECT_EQ(tb::GetHandleSize(h), c.expected) << c.start << " " << c.count;
    // The last original byte must survive the growth. A start size of 0 has no such byte, and the
    // index would be -1.
    if (c.start > 0) {
      EXPECT_EQ(tb::Deref(h)[c.start - 1], 0x5A);
    }
    FreeBlock(h);
  }
}

TEST(MemoryBlocks, EnsureBlockSizeRaisesWhenMemoryRunsOutAndKeepsTheBlock) {
  tb::Handle h = AllocBlock(16);
  tb::Deref(h)[0] = 9;
  {
    // The limit begins after the 16-byte block exists, so only the growth can fail. The caller
    // still owns the old block and frees it.
    tb::ScopedMemoryLimit limit(100);
    EXPECT_THROW(EnsureBlockSize(h, 1000, 1000), tb::FailureError);
    // count × size beyond 32 bits is refused, not wrapped.
    EXPECT_THROW(EnsureBlockSize(h, 70000, 70000), tb::FailureError);
  }
  EXPECT_EQ(tb::GetHandleSize(h), 16);
  EXPECT_EQ(tb::Deref(h)[0], 9);
  FreeBlock(h);
}

TEST(MemoryBlocks, AvailableMemoryNeverReportsLessThanTheFloor) {
  {
    tb::ScopedMemoryLimit limit(5000);
    // The floor applies to this answer only; FreeMemoryTotal still reports no more than the 5000
    // allowed.
    EXPECT_EQ(AvailableMemoryAtLeast(), kMinimumAvailableMemory);
    EXPECT_LE(FreeMemoryTotal(), 5000);
  }
  {
    tb::ScopedMemoryLimit limit(8'000'000);
    EXPECT_GE(AvailableMemoryAtLeast(), 7'000'000);
  }
}

TEST(MemoryBlocks, FreeFormsAcceptNull) {
  EXPECT_FALSE(FreeBlock(tb::kNoHandle));
  EXPECT_EQ(FreeFixedBlock(nullptr), nullptr);
}

// ---- Scratch buffer -------------------------------------------------------

class ScratchBufferTest : public testing::Test {
 protected:
  void SetUp() override { InitScratchBuffer(&buffer, 1000); }
  void TearDown() override { FreeScratchBuffer(&buffer); }
  ScratchBuffer buffer;
};

TEST_F(ScratchBufferTest, ReservationsNestLikeAStack) {
  std::uint8_t* a = StreamBufferReserve(&buffer, 100);
  std::uint8_t* b = StreamBufferReserve(&buffer, 300);
  EXPECT_EQ(a, buffer.base);
  EXPECT_EQ(b, buffer.base + 100);
  EXPECT_EQ(buffer.used, 400);
  EXPECT_EQ(buffer.reservations, 2);
  // Release takes the size again along with the pointer. Used falls from 400 to 100, so the next
  // reservation starts at base + 100, where b was.
  EXPECT_EQ(StreamBufferRelease(&buffer, 300, b), 0);
  std::uint8_t* c = StreamBufferReserve(&buffer, 50);
  EXPECT_EQ(c, b);
  StreamBufferRelease(&buffer, 50, c);
  StreamBufferRelease(&buffer, 100, a);
  EXPECT_EQ(buffer.used, 0);
  EXPECT_EQ(buffer.reservations, 0);
  EXPECT_EQ(buffer.error, 0);
}

TEST_F(ScratchBufferTest, AReservationPastTheCapacityRaisesAndChangesNothing) {
  StreamBufferReserve(&buffer, 600);
  try {
    // 600 + 401 is 1001, one byte past the capacity of 1000.
    StreamBufferReserve(&buffer, 401);
    FAIL();
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), tb::kMemFullErr);
  }
  EXPECT_EQ(buffer.error, tb::kMemFullErr);
  EXPECT_EQ(buffer.used, 600);
  EXPECT_EQ(buffer.reservations, 1);
  // Exactly to the capacity still fits.
  EXPECT_NO_THROW(StreamBufferReserve(&buffer, 400));
  EXPECT_EQ(buffer.used, 1000);
}

TEST_F(ScratchBufferTest, AnOverReleaseSetsTheErrorWordAndKeepsTheUsedCount) {
  StreamBufferReserve(&buffer, 100);
  // The return value is 0 here as it is for a good release, so a caller learns of the failure only
  // from buffer.error.
  EXPECT_EQ(StreamBufferRelease(&buffer, 101, nullptr), 0);
  EXPECT_EQ(buffer.error, tb::kMemFullErr);
  EXPECT_EQ(buffer.used, 100);
  EXPECT_EQ(buffer.reservations, 1);
}

TEST(ScratchBuffer, WithoutMemoryEveryReservationFails) {
  ScratchBuffer empty;  // base null, as when the start-up allocation failed
  empty.capacity = kScratchBufferCapacity;
  EXPECT_THROW(StreamBufferReserve(&empty, 1), tb::FailureError);
  EXPECT_EQ(empty.error, tb::kMemFullErr);
}

// ---- The user-abort poll ----------------------------------------------------

std::uint32_t gBlockTicksNow = 0;
bool gEscape = false;
int gKeyboardReads = 0;

class UserAbortTest : public testing::Test {
 protected:
  void SetUp() override {
    oldTicks = SetTickSource([] { return gBlockTicksNow; });
    oldKeys = SetEscapeKeySource([] {
      ++gKeyboardReads;
      return gEscape;
    });
    gBlockTicksNow = 100000;
    gEscape = false;
    gKeyboardReads = 0;
    NoteEventFetched();
    // This call may read the keyboard, so the counter is cleared once more after it.
    UserAbortRequested();  // settle the time of the last poll
    gKeyboardReads = 0;
  }
  void TearDown() override {
    SetTickSource(oldTicks);
    SetEscapeKeySource(oldKeys);
    NoteEventFetched();
  }
  TickSource oldTicks;
  KeyDownSource oldKeys;
};

TEST_F(UserAbortTest, PollsTheKeyboardAtMostOnceEverySixtyTicks) {
  gBlockTicksNow += 61;
  EXPECT_FALSE(UserAbortRequested());
  EXPECT_EQ(gKeyboardReads, 1);
  gEscape = true;
  // Ticks count from the last real poll: 60 is too few, and the one added below makes 61, which
  // reads the key again.
  gBlockTicksNow += 60;  // not more than 60 ticks: no look at the keyboard
  EXPECT_FALSE(UserAbortRequested());
  EXPECT_EQ(gKeyboardReads, 1);
  gBlockTicksNow += 1;
  EXPECT_TRUE(UserAbortRequested());
  EXPECT_EQ(gKeyboardReads, 2);
}

TEST_F(UserAbortTest, OnceEscapeWasSeenItAnswersTrueUntilTheNextEventFetch) {
  gEscape = true;
  gBlockTicksNow += 61;
  EXPECT_TRUE(UserAbortRequested());
  gEscape = false;
  // Within the interval, and without reading the keyboard again.
  EXPECT_TRUE(UserAbortRequested());
  gBlockTicksNow += 1000;
  // Even 1000 ticks later the remembered answer is used and the read count stays at 1.
  EXPECT_TRUE(UserAbortRequested());
  EXPECT_EQ(gKeyboardReads, 1);
  NoteEventFetched();
  EXPECT_FALSE(UserAbortRequested());
}

}  // namespace
