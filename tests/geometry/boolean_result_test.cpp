// The boolean engine's result element: the record it fills (header, vertex
// pairs, count and bounds), the maker the element kinds install, and the
// room it keeps to.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geometry/boolean_state.h"

namespace {

// A maker of the test's own: it styles the header with a mark and counts
// what it is asked for.
struct MakerLog {
  int allocated = 0;
  int finished = 0;
  std::int32_t room = 0;
  const void* handler = nullptr;
};
MakerLog gLog;

// The block is 110 bytes plus 18 for each vertex of room, the size the first test expects of a
// fresh result both with and without this maker.
tb::Handle Allocate(ToolHandlerRef toolHandler, std::int32_t room) {
  ++gLog.allocated;
  gLog.room = room;
  gLog.handler = toolHandler.handler;
  tb::Handle h = tb::NewHandleClear(110 + 18 * room);
  const std::uint32_t mark = 0x48415443;  // stands for the kind's tool
  std::memcpy(tb::Deref(h), &mark, 4);
  return h;
}
void Finish(tb::Handle) { ++gLog.finished; }

// Copies the bytes out instead of casting the pointer, since a field such as the double at offset
// 4 need not be aligned for its type.
template <class T>
T At(tb::Handle h, std::size_t offset) {
  T v;
  std::memcpy(&v, tb::Deref(h) + offset, sizeof v);
  return v;
}

class BooleanResult : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog = {};
    BooleanResetState({});
  }
  // The installed kind outlives a test, so an empty one goes back in. A test stopped by an ASSERT
  // can leave a result open; finishing it hands over the handle, which must then be disposed of
  // here.
  void TearDown() override {
    InstallBooleanResultKind({});
    if (BooleanResultOpen()) tb::DisposeHandle(BooleanFinishResult());
  }
};

TEST_F(BooleanResult, SegmentsFillAShrunkRecordWithCountAndBounds) {
  for (bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "installed maker" : "bare record");
    gLog = {};
    InstallBooleanResultKind(installed ? BooleanResultKind{&Allocate, &Finish}
                                       : BooleanResultKind{});
    // The value is not used: the address serves as an identity to compare with what the maker
    // received.
    const int handler = 0;
    tb::Handle open = BooleanNewResult(ToolHandlerRef{&handler});
    ASSERT_TRUE(open);
    EXPECT_TRUE(BooleanResultOpen());
    EXPECT_EQ(tb::GetHandleSize(open), 110 + 18 * kResultVertexRoom);
    // The segments a-b and b-c are stored as the vertices a, b, b, c. That gives the count of 4
    // and the bounds -4, -1, 5, 3 checked below.
    const double a[2] = {2, -1}, b[2] = {5, 3}, c[2] = {-4, 0};
    BooleanAddSegment(a, b);
    BooleanAddSegment(c, c);  // no length: left out
    BooleanAddSegment(b, c);
    tb::Handle done = BooleanFinishResult();
    // Finishing cuts the block down from its full room to the vertices in use, and the handle
    // stays the same.
    EXPECT_EQ(done, open);
    EXPECT_FALSE(BooleanResultOpen());
    EXPECT_EQ(tb::GetHandleSize(done), 110 + 18 * 4);
    EXPECT_EQ(At<std::int16_t>(done, 38), 4);
    EXPECT_EQ(At<double>(done, 4), -4.0);  // minimum first
    EXPECT_EQ(At<double>(done, 12), -1.0);
    EXPECT_EQ(At<double>(done, 20), 5.0);  // maximum first
    EXPECT_EQ(At<double>(done, 28), 3.0);
    EXPECT_EQ(At<std::uint32_t>(done, 0), installed ? 0x48415443u : 0u);
    EXPECT_EQ(gLog.allocated, installed ? 1 : 0);
    EXPECT_EQ(gLog.finished, installed ? 1 : 0);
    if (installed) {
      EXPECT_EQ(gLog.room, kResultVertexRoom);
      EXPECT_EQ(gLog.handler, &handler);
    }
    const SegmentElement segments = ConsumeResultElement(done);
    ASSERT_EQ(segments.vertices.size(), 4u);
    EXPECT_EQ(X(segments.vertices[2]), 5.0);
    EXPECT_EQ(Y(segments.vertices[3]), 0.0);
  }
  // Nothing open: segments go nowhere and nothing is handed over.
  const double p[2] = {0, 0}, q[2] = {1, 1};
  BooleanAddSegment(p, q);
  EXPECT_FALSE(BooleanFinishResult());
}

TEST_F(BooleanResult, ANewResultFreesTheOneLeftOpen) {
  const std::int64_t live = tb::LiveHandleCount();
  // This handle is dropped on purpose: if the second call did not free it, the count would end at
  // live + 2.
  BooleanNewResult({});
  BooleanNewResult({});
  EXPECT_EQ(tb::LiveHandleCount(), live + 1);
  tb::DisposeHandle(BooleanFinishResult());
  EXPECT_EQ(tb::LiveHandleCount(), live);
}

TEST_F(BooleanResult, AFullResultTakesNoMoreAndFailsTheOperation) {
  BooleanNewResult({});
  // Each segment takes two vertices, so the loop fills the room exactly and the code is still 0.
  // The next segment is the first one that cannot fit.
  for (int i = 0; i < kResultVertexRoom / 2; ++i) {
    const double p[2] = {double(i), 0}, q[2] = {double(i), 1};
    BooleanAddSegment(p, q);
  }
  EXPECT_EQ(BooleanResultCode(), 0);
  const double p[2] = {-1, 0}, q[2] = {-1, 1};
  BooleanAddSegment(p, q);
  EXPECT_EQ(BooleanResultCode(), kBooleanTraceFailed);
  tb::Handle done = BooleanFinishResult();
  // The refused segment leaves the count at the full room, and what was collected before it can
  // still be finished.
  EXPECT_EQ(At<std::int16_t>(done, 38), kResultVertexRoom);
  tb::DisposeHandle(done);
}

TEST_F(BooleanResult, DamagedRecordsGiveTheSegmentsTheyHold) {
  struct Case {
    const char* name;
    std::int16_t count;
    std::int32_t vertices;  // in the block
    std::size_t segments;
  } cases[] = {
      {"four vertices", 4, 4, 2},
      {"an odd count drops its last vertex", 5, 5, 2},
      {"a count past the block", 6, 4, 0},
      {"a negative count", -2, 4, 0},
  };
  for (const Case& c : cases) {
    // The vertices are all zero, so these segments have no length. Reading keeps them, although
    // BooleanAddSegment leaves out such a segment.
    tb::Handle h = tb::NewHandleClear(110 + 18 * c.vertices);
    std::memcpy(tb::Deref(h) + 38, &c.count, 2);
    EXPECT_EQ(ConsumeResultElement(h).vertices.size(), 2 * c.segments) << c.name;
  }
  // This block is shorter than the 110 bytes that a record without vertices takes.
  tb::Handle cut = tb::NewHandleClear(60);
  EXPECT_TRUE(ConsumeResultElement(cut).vertices.empty());
  EXPECT_TRUE(ConsumeResultElement(tb::kNoHandle).vertices.empty());
}

}  // namespace
