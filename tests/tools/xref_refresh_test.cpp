// Refreshing a reference from its source: the new copy goes into the old
// placement, a renamed publication or a damaged source leaves the reference
// as it was, and the status of references against their sources.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>

#include "document/group_tool.h"
#include "tests/tools/xref_test_support.h"

namespace xref_test {
namespace {

// Moves the file's modification time on, so that its date differs.
void Touch(const fs::path& path, int seconds) {
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

std::vector<double> MemberVertex(tb::Handle ref, std::int32_t member, std::int32_t vertex) {
  const tb::Handle group(XRefRecord(ref)->member);
  const tb::Handle m = GroupMember(group, member);
  return {ElementVertex(m, vertex)->first, ElementVertex(m, vertex)->second};
}

TEST_F(XRefTest, ARefreshPutsTheNewCopyIntoTheTurnedAndScaledPlacement) {
  const fs::path source = SaveSource();
  TMainDocument& r = Receiver();
  tb::Handle ref = Subscribe(r, source);
  ASSERT_TRUE(ref);
  TXRefSubscriTool& tool = Subscriber(r);
  // Turned by 30 degrees and scaled by 2 about (1, 2) with the editing tools.
  const double a = 30 * std::numbers::pi / 180;
  TransformRecord t;
  t.code = 3;
  t.v = 1;
  t.h = 2;
  t.m3 = 2 * std::cos(a);
  t.m4 = -2 * std::sin(a);
  t.m1 = 2 * std::sin(a);
  t.m2 = 2 * std::cos(a);
  tool.SetSelected(ref, 1);
  ASSERT_TRUE(tool.ApplyTransform(&ref, t, nullptr, nullptr));
  const std::vector<double> before = MemberVertex(ref, 2, 1);
  const XRefElementRecord placed = *XRefRecord(ref);
  tool.SetSelected(ref, 0);

  // The source gains a line inside the publication.
  TMainDocument& reopened = OpenDrawing(source);
  reopened.Space(1)->AddElement(Line(reopened, 9.5, 1, 9.5, 9), false, false, false);
  reopened.SaveDrawingFile(kSaveCommand);
  Touch(source, 5);
  std::uint32_t date = 0;
  EXPECT_EQ(CheckXRefSource(ref, &date, &r), kXRefChanged);

  ASSERT_TRUE(RefreshXRef(tool, ref, r));
  const XRefElementRecord& now = *XRefRecord(ref);
  EXPECT_EQ(GroupMemberCount(tb::Handle(now.member)), 23);
  EXPECT_EQ(+now.factor, 2.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(+now.vertices[i].first, +placed.vertices[i].first, 1e-9) << i;
    EXPECT_NEAR(+now.vertices[i].second, +placed.vertices[i].second, 1e-9) << i;
  }
  const std::vector<double> after = MemberVertex(ref, 2, 1);
  EXPECT_NEAR(after[0], before[0], 1e-9);
  EXPECT_NEAR(after[1], before[1], 1e-9);
  // The new copy carries the source's date: the reference is up to date.
  EXPECT_EQ(CheckXRefSource(ref, nullptr, &r), kXRefUpToDate);
  // Reference, frame and member come out selected.
  const int selected = now.header.selected;
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(+ElementHeader(tb::Handle(now.member))->selected, 1);
  EXPECT_EQ(+ElementHeader(tb::Handle(now.frame))->selected, 1);
  // The reference kept its handle and its place in the list.
  ASSERT_EQ(References(r).size(), 1u);
  EXPECT_EQ(References(r)[0], ref);
}

TEST_F(XRefTest, ASourceThatCannotServeLeavesTheReferenceAsItWas) {
  const fs::path source = SaveSource();
  struct Case {
    const char* name;
    std::function<void()> spoil;
    bool raises;  // the reader's failure for damaged records reaches the caller
  };
  const Case cases[] = {
      {"publication renamed",
       [&] {
         fs::remove(source);
         SaveSource("S.OBX", "Pantry");
       },
       false},
      {"element records damaged",
       [&] {
         // The file keeps its blocks but the element records are cut short.
         std::ifstream in(source, std::ios::binary);
         std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
         in.close();
         for (std::size_t i = 400; i < bytes.size() / 2; ++i) bytes[i] = char(0xFF);
         std::ofstream(source, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
       },
       true},
      {"source missing", [&] { fs::remove(source); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(source);
    SaveSource();
    TMainDocument& r = Receiver();
    tb::Handle ref = Subscribe(r, source);
    ASSERT_TRUE(ref);
    const std::uint32_t member = XRefRecord(ref)->member;
    const std::uint32_t frame = XRefRecord(ref)->frame;
    const NamedEntryRecord kept = XRefRecord(ref)->source;
    c.spoil();
    alerts_.clear();
    if (c.raises) {
      EXPECT_THROW(RefreshXRef(Subscriber(r), ref, r), tb::FailureError);
    } else {
      EXPECT_FALSE(RefreshXRef(Subscriber(r), ref, r));
      EXPECT_EQ(+XRefRecord(ref)->header.selected, 1);
    }
    EXPECT_EQ(+XRefRecord(ref)->member, member);
    EXPECT_EQ(+XRefRecord(ref)->frame, frame);
    EXPECT_EQ(std::memcmp(&XRefRecord(ref)->source, &kept, sizeof kept), 0);
    EXPECT_EQ(GroupMemberCount(tb::Handle(member)), 22);
  }
}

TEST_F(XRefTest, TheStatusFollowsTheSourceFile) {
  const fs::path source = SaveSource();
  TMainDocument& r = Receiver();
  tb::Handle ref = Subscribe(r, source);
  ASSERT_TRUE(ref);
  struct Case {
    const char* name;
    std::function<void()> change;
    XRefStatus status;
  };
  const Case cases[] = {
      {"as read", [] {}, kXRefUpToDate},
      {"touched, contents the same", [&] { Touch(source, 7); }, kXRefChanged},
      {"moved away", [&] { fs::rename(source, folder_ / "elsewhere.OBX"); }, kXRefMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_EQ(Subscriber(r).FindXRefSource(ref), c.status);
  }
}

}  // namespace
}  // namespace xref_test

namespace xref_test {
namespace {

TEST_F(XRefTest, AClickPlacementWhoseEntryCannotBeReadAddsNothing) {
  const fs::path source = SaveSource();
  TMainDocument& r = Receiver();
  TXRefSubscriTool& tool = Subscriber(r);
  // Two chosen entries: "Kitchen", then one the source no longer has.
  std::vector<std::uint8_t> blocks(2 * kViewBlockHeaderSize, 0);
  for (int i = 0; i < 2; ++i) {
    ViewListBlockHeader header;
    const std::string name = i == 0 ? "Kitchen" : "Gone";
    header.name[0] = std::uint8_t(name.size());
    std::memcpy(header.name + 1, name.data(), name.size());
    header.drawingScale = 50;
    std::memcpy(blocks.data() + kViewBlockHeaderSize * i, &header, sizeof header);
  }
  tb::DisposeHandle(tool.chosenBlocks);
  tool.chosenBlocks = tb::NewHandle(std::int32_t(blocks.size()));
  std::memcpy(tb::Deref(tool.chosenBlocks), blocks.data(), blocks.size());
  tool.chosenCount = 2;
  tool.sourceKind = kXRefPublicationKind;
  tool.placementFactor = 2;
  tool.sourceFile = std::make_unique<fw::TFile>();
  tool.sourceFile->Specify(source);
  tb::Handle points = tb::NewHandleClear(3 * sizeof(ToolPoint));
  tb::DerefAs<ToolPoint>(points)[0] = {100, 100};
  tb::DerefAs<ToolPoint>(points)[1] = {200, 200};
  const std::int32_t changes = r.GetChangeCount();
  {
    ToolPointsLoan loan(tool, 2, points);
    EXPECT_THROW(tool.BuildResult(), tb::FailureError);
  }
  tb::DisposeHandle(points);
  EXPECT_TRUE(References(r).empty());
  EXPECT_EQ(r.GetChangeCount(), changes);
  EXPECT_FALSE(tool.sourceFile);
}

}  // namespace
}  // namespace xref_test
