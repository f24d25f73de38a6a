// Editions between drawings: what a publisher frame gathers, publishing
// and subscribing through edition files, the re-read of a changed edition,
// picture and text editions, damaged editions, the section queries, the
// frames' hits, snaps and transforms, and frames saved and read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "context/drawing_resources.h"
#include "core/alerts.h"
#include "core/scratch_buffer.h"
#include "document/document_commands.h"
#include "document/edition_data.h"
#include "document/edition_sections.h"
#include "document/element_edits.h"
#include "document/element_placement.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "exchange/ptf_writer.h"
#include "exchange/text_edition.h"
#include "platform/dialogs/dialogs.h"
#include "platform/framework/edition_file.h"
#include "platform/framework/file.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/host.h"
#include "platform/host/keys.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"
#include "tools/edition_tools.h"
#include "tools2d/polyline_tools.h"
#include "tools_test_support.h"

namespace tools_test {
namespace {

// A kind that answers as a library instance (the real one needs a symbol
// table): such elements never go into a section.
class InstanceLikeTool : public TTool {
 public:
  bool IsLibraryInstance() const override { return true; }
};

// Fixture for drawings that share edition files in one temporary directory. Alerts and the publish
// dialog are replaced by recorders, so a test sets the answer beforehand in publishTo_ and reads
// the messages and offered names afterwards.
class EditionToolsTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    // The section pictures draw through the shared scratch lists.
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    // The process id and the test name go into the directory name, so tests running at the same
    // time in separate processes do not read or delete each other's edition files.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("editions_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // The message is kept and the alert is answered with 1 at once, so no test waits for a user.
    // The lambda holds this fixture's pointer, which is why TearDown has to put the previous
    // presenter back.
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    // The offered name is recorded before the answer is chosen, so a cancelled publish leaves its
    // name in offeredNames_ too. An empty publishTo_ returns nullopt, which stands for Cancel;
    // otherwise the edition goes into the test's directory.
    previousDialogs_ = fw::SetEditionDialogs(
        {[this](const std::string& name) -> std::optional<std::filesystem::path> {
           offeredNames_.push_back(name);
           if (publishTo_.empty()) return std::nullopt;
           return dir_ / publishTo_;
         },
         {}});
  }
  // The two hooks go back first because they point into this fixture. The scratch buffer set up
  // after the base class is released after the base class has been torn down, and the directory
  // goes last.
  void TearDown() override {
    fw::SetEditionDialogs(previousDialogs_);
    SetAlertPresenter(previousAlerts_);
    ToolsTest::TearDown();
    FreeScratchBuffer(&GlobalScratchBuffer());
    std::filesystem::remove_all(dir_);
  }

  // Makes a new drawing and points its tools at space 1, the same space that Line, Elements and
  // the gathering test read. Without that link a tool's new elements and the test's element list
  // could belong to different spaces. Tests keep two drawings open at once, one publishing and one
  // subscribing.
  TMainDocument& Drawing() {
    TMainDocument& d = NewDocument();
    d.toolHandler->SetLayerHandler(d.Space(1));
    return d;
  }
  static TLayerHandler& Space(TMainDocument& d) { return *d.Space(1); }

  // A two-point polyline from (v1, h1) to (v2, h2) on the layer, stored.
  static tb::Handle Line(TMainDocument& d, double v1, double h1, double v2, double h2,
                         std::int16_t layer = 0) {
    TTool& tool = *d.toolHandler->FindToolById(1840);
    const ToolPoint p[2] = {{v1, h1}, {v2, h2}};
    tb::Handle h = NewPolylineElement(tool, p, 2);
    ElementHeader(h)->layer = layer;
    Space(d).AddElement(h, false, false, false);
    // The layer is written again after storing, so the element ends on the requested layer
    // whatever AddElement did to the field. The gathering test relies on this for its line on
    // layer 7.
    ElementHeader(h)->layer = layer;
    return h;
  }
  static tb::Handle Rectangle(TMainDocument& d, double v1, double h1, double v2, double h2) {
    TTool& tool = *d.toolHandler->FindToolById(1860);
    const ToolPoint p[2] = {{v1, h1}, {v2, h2}};
    return tool.AddElementFromPoints(p, 2, false, tb::Str31(""));
  }
  // Publishes the rectangle to `file` in the directory (none: cancelled).
  tb::Handle Publish(TMainDocument& d, double v1, double h1, double v2, double h2,
                     const std::string& file) {
    // The file name has to be set before the tool runs, because the dialog hook reads it while
    // AddElementFromPoints is working. The two points are opposite corners of the frame. The
    // result is the publisher frame, or no handle when the section has nothing in it.
    publishTo_ = file;
    TTool& tool = *d.toolHandler->FindToolById(kPublisherCommand);
    const ToolPoint p[2] = {{v1, h1}, {v2, h2}};
    return tool.AddElementFromPoints(p, 2, false, tb::Str31(""));
  }
  // The elements of a store's 2D list.
  static std::vector<tb::Handle> Elements(TMainDocument& d) {
    std::vector<tb::Handle> out;
    TLayerG* list = Space(d).list2D;
    // Slots without an element are skipped, so an index into the result counts stored elements and
    // need not equal the index in the list.
    for (std::int32_t i = 0; i < list->ElementCount(); ++i)
      if (tb::Handle h = list->ElementAt(i)) out.push_back(h);
    return out;
  }
  static std::vector<std::pair<double, double>> Vertices(tb::Handle h) {
    std::vector<std::pair<double, double>> out;
    // Vertices are numbered from 1 up to and including pointCount. Each is copied out as bytes, so
    // the result stays valid when the element is later changed or replaced.
    for (std::int32_t i = 1; i <= ElementHeader(h)->pointCount; ++i) {
      Point2DRecord p;
      std::memcpy(&p, ElementVertex(h, i), sizeof p);
      out.emplace_back(p.first, p.second);
    }
    return out;
  }
  // The subscriber frame a section of the drawing made.
  static tb::Handle SubscriberFrame(TMainDocument& d) {
    // Returns the first subscriber frame in list order, or no handle. An update may put a new
    // element in the frame's place, so tests call this again after CheckSubscribers instead of
    // keeping the old handle.
    for (tb::Handle h : Elements(d))
      if (ToolOfElement(h)->IsSubscriber()) return h;
    return tb::kNoHandle;
  }
  // Makes the file look written a little later than now (file times may
  // be as coarse as a second).
  static void Touch(const std::filesystem::path& p, int seconds) {
    // The offset counts from the present moment. A test that changes one edition several times
    // passes growing offsets, such as 5, 10 and 15, so that each stamp is later than the one
    // before even when the saves fall within the same second.
    std::filesystem::last_write_time(
        p, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }

  std::filesystem::path dir_;
  // The dialog window answered last. The modal idle hook compares against it so that one window
  // gets one Return key and counts as one refusal, however often the hook runs.
  tb::WindowPtr lastRefusal_ = nullptr;
  // File name the publish dialog answers with, relative to dir_; empty means the dialog is
  // cancelled.
  std::string publishTo_;
  std::vector<std::string> offeredNames_;
  std::vector<std::string> alerts_;
  AlertPresenter previousAlerts_;
  fw::EditionDialogs previousDialogs_;
};

TEST_F(EditionToolsTest, GatheringTakesOnlyWhatLiesOnMarkedLayersAndClipsWhatStraddles) {
  TMainDocument& d = Drawing();
  auto* instanceKind = new InstanceLikeTool();
  d.toolHandler->AddTool(instanceKind, 9998);
  tb::Handle inside = Line(d, 2, 2, 4, 6);
  Rectangle(d, 5, 5, 15, 15);  // straddles the frame's far corner
  tb::Handle instance = Line(d, 3, 3, 5, 5);
  // The element keeps its polyline points but now names the other tool. It lies wholly inside the
  // frame, from (3, 3) to (5, 5), on a marked layer, so it can be left out only because its tool
  // answers as a library instance.
  ElementHeader(instance)->tool = instanceKind->GetObjectId();
  Line(d, 1, 1, 2, 2, /*layer=*/7);  // a layer outside the frame's mask
  publishTo_ = "gather.oed";
  tb::Handle frame = Publish(d, 1, 1, 10, 10, "gather.oed");
  ASSERT_NE(frame, tb::kNoHandle);
  // The frame itself is in the list now: it is left out too.
  tb::Handle group = CollectSectionElements(d, frame, Space(d), RealPair{1, 1});
  ASSERT_NE(group, tb::kNoHandle);
  ASSERT_EQ(GroupMemberCount(group), 2);
  const tb::Handle line = GroupMember(group, 1), clipped = GroupMember(group, 2);
  EXPECT_NE(line, inside);  // a copy
  // The origin (1, 1) is subtracted from every vertex: (2, 2) becomes (1, 1) and (4, 6) becomes
  // (3, 5).
  EXPECT_EQ(Vertices(line), (std::vector<std::pair<double, double>>{{1, 1}, {3, 5}}));
  ASSERT_EQ(ToolOfElement(clipped)->commandNumber, 1840);  // a polyline, not a rectangle
  // The rectangle runs from 5 to 15 and the frame ends at 10, so the part kept runs from 5 to 10,
  // which is 4 to 9 after the origin is taken off. The small tolerance allows for rounding at the
  // cut.
  for (const auto& [v, h] : Vertices(clipped)) {
    EXPECT_GE(v, 4 - 1e-9);
    EXPECT_LE(v, 9 + 1e-9);
    EXPECT_GE(h, 4 - 1e-9);
    EXPECT_LE(h, 9 + 1e-9);
  }
  const ElementRecord* g = ElementHeader(group);
  // The two members together reach only from (1, 1) to (9, 9). The corner at zero therefore comes
  // from the frame: the group's bounds are the section's box, not the union of its members, so
  // empty margins are kept.
  EXPECT_EQ(ElementBounds(*g), (RealRect{0, 0, 9, 9}));  // the section, moved by the origin
  // The gathered group is the caller's to dispose of once it has been used.
  ToolOfElement(group)->DisposeElement(&group);
}

TEST_F(EditionToolsTest, AnEmptySectionPublishesNothing) {
  TMainDocument& d = Drawing();
  Line(d, 50, 50, 60, 60);
  // The one line lies at 50 to 60, well outside the frame of 0 to 10. Comparing the count with the
  // one taken here shows that the refused frame was not left behind in the list.
  const std::size_t before = Elements(d).size();
  EXPECT_EQ(Publish(d, 0, 0, 10, 10, "empty.oed"), tb::kNoHandle);
  EXPECT_EQ(Elements(d).size(), before);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "empty.oed"));
  EXPECT_TRUE(d.Sections().SectionsOfKind(fw::SectionKind::kPublisher).empty());
}

TEST_F(EditionToolsTest, DefaultEditionNamesRunOnWithTheCounter) {
  TMainDocument& d = Drawing();
  d.SetTitle("Plan");
  Line(d, 1, 1, 2, 2);
  // The line lies inside the frame, so publishing gets as far as the dialog. The counter moves on
  // when a name is offered, not when an edition is written: after this cancelled attempt the next
  // name ends in 2.
  Publish(d, 0, 0, 5, 5, "");  // cancelled: the name was still offered
  Publish(d, 0, 0, 5, 5, "two.oed");
  ASSERT_EQ(offeredNames_.size(), 2u);
  EXPECT_EQ(offeredNames_[0], "Plan edition 1");
  EXPECT_EQ(offeredNames_[1], "Plan edition 2");
  d.SetTitle(std::string(80, 'x'));
  // The title alone has 80 characters, so the name has to be cut to fit the limit of 63.
  EXPECT_EQ(d.DefaultEditionName().size(), 63u);
}

TEST_F(EditionToolsTest, TheSubscriberShowsTheEditionAndFollowsItsChanges) {
  TMainDocument& a = Drawing();
  Line(a, 2, 2, 4, 6);
  tb::Handle frame = Publish(a, 1, 1, 10, 10, "plan.oed");
  ASSERT_NE(frame, tb::kNoHandle);
  EXPECT_NE(FrameSectionRecord(frame), tb::kNoHandle);
  const std::filesystem::path edition = dir_ / "plan.oed";
  std::vector<fw::EditionFormatData> formats;
  ASSERT_EQ(fw::ReadEditionFile(edition.string(), formats), 0);
  // The order matters to other tests here: the native data comes first and the picture second, and
  // they take formats[0] and formats[1] on that basis.
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_TRUE(formats[0].Is("ObDr"));
  EXPECT_TRUE(formats[1].Is("PICT"));

  TMainDocument& b = Drawing();
  fw::TSection* section = b.SubscribeTo(edition);
  ASSERT_NE(section, nullptr);
  tb::Handle sub = SubscriberFrame(b);
  ASSERT_NE(sub, tb::kNoHandle);
  // The link between section and frame runs through the section's record. It has to name the frame
  // that is in the list now, which is checked again after the update below.
  EXPECT_EQ(SectionRecordOf(section)->element, sub);
  tb::Handle content = FrameContent(sub);
  ASSERT_NE(content, tb::kNoHandle);
  ASSERT_EQ(GroupMemberCount(content), 1);
  EXPECT_TRUE(alerts_.empty());
  // Nothing changed: the idle look reads nothing.
  EXPECT_EQ(b.CheckSubscribers(true), 0);

  // The publisher changes and saves.
  Line(a, 5, 5, 8, 8);
  // The new line lies inside the frame of 1 to 10. It reaches the edition file when the drawing is
  // saved, and the save needs a file to write to, so one is named first. Touch then moves the
  // edition's time past the one the subscriber has already read.
  a.GetFile()->Specify(dir_ / "a.OBX");
  a.SaveDrawingFile(kSaveCommand);
  Touch(edition, 5);
  EXPECT_EQ(b.CheckSubscribers(true), 1);
  tb::Handle updated = SubscriberFrame(b);
  ASSERT_NE(updated, tb::kNoHandle);
  EXPECT_EQ(GroupMemberCount(FrameContent(updated)), 2);
  EXPECT_EQ(Elements(b).size(), 1u);  // replaced, not added
  // After a successful read the section is back at rest: no flag, state 0, and its record pointing
  // to the frame that took the old one's place.
  EXPECT_FALSE(section->IsFlagged());
  EXPECT_EQ(section->state, 0);
  EXPECT_EQ(SectionRecordOf(section)->element, updated);
}

// The snap key on an edition frame offers the corners and the centre of its
// box and its mark point, on a publisher and on a subscriber frame.
TEST_F(EditionToolsTest, TheSnapKeyOffersAFramesCornersCentreAndContent) {
  TMainDocument& a = Drawing();
  Line(a, 2, 2, 4, 6);
  tb::Handle frame = Publish(a, 1, 1, 10, 10, "snap.oed");
  ASSERT_NE(frame, tb::kNoHandle);
  // The corners go round the box from the first one, and the centre comes last: (1 + 10) / 2 gives
  // 5.5 on both axes. The comparison is exact, so both the order and the number of points are part
  // of the rule.
  const std::vector<RealPair> corners = {{1, 1}, {1, 10}, {10, 10}, {10, 1}, {5.5, 5.5}};
  const auto offered = [](TMainDocument& d, tb::Handle element) {
    // Reference points stay in the layout until they are cleared, so points from an earlier call
    // would otherwise be counted with this element's.
    d.layout->LayOutClearReferencePoints();
    SnapKeyShowElement(d, element);
    std::vector<RealPair> out;
    for (std::int32_t i = 0; i < d.layout->referenceCount; ++i)
      out.push_back(d.layout->ReferencePointAt(i));
    return out;
  };
  // The mark point (vertex 3) is the centre: kept once.
  EXPECT_EQ(offered(a, frame), corners);

  TMainDocument& b = Drawing();
  ASSERT_NE(b.SubscribeTo(dir_ / "snap.oed"), nullptr);
  tb::Handle sub = SubscriberFrame(b);
  ASSERT_NE(sub, tb::kNoHandle);
  const std::vector<RealPair> points = offered(b, sub);
  // Subscribing chooses where the frame is placed, so the expected points are worked out from its
  // box instead of being written as numbers. There may be more than five, since what the frame
  // shows can add its own.
  const RealRect box = ElementBounds(*ElementHeader(sub));
  ASSERT_GE(points.size(), 5u);
  EXPECT_EQ(points[0], (RealPair{box.minFirst, box.minSecond}));
  EXPECT_EQ(points[1], (RealPair{box.minFirst, box.maxSecond}));
  EXPECT_EQ(points[2], (RealPair{box.maxFirst, box.maxSecond}));
  EXPECT_EQ(points[3], (RealPair{box.maxFirst, box.minSecond}));
  EXPECT_EQ(points[4],
            (RealPair{(box.minFirst + box.maxFirst) * 0.5, (box.minSecond + box.maxSecond) * 0.5}));
}

// Editions hold their elements in the standard orientation (first axis -1,
// second 1): a drawing whose axes run otherwise mirrors what it publishes
// into it, and what it subscribes out of it.
TEST_F(EditionToolsTest, EditionElementsCrossBetweenAxisOrientations) {
  struct Case {
    const char* name;
    std::int16_t publisher[2], subscriber[2];
    double first, second;  // the sign each coordinate takes against the standard
  };
  // The last two numbers follow from both drawings' axes. A publisher with first axis 1 differs
  // from the standard -1 and is mirrored on the way in; a standard subscriber does not mirror
  // back, so the sign is -1. With {1, -1} on both sides each axis is mirrored twice and ends at 1.
  const Case cases[] = {
      {"standard to standard", {-1, 1}, {-1, 1}, 1, 1},
      {"other first to standard", {1, 1}, {-1, 1}, -1, 1},
      {"standard to other second", {-1, 1}, {-1, -1}, 1, -1},
      {"same other axes", {1, -1}, {1, -1}, 1, 1},
  };
  std::vector<std::pair<double, double>> standard;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainDocument& a = Drawing();
    // The signs are set before anything is drawn or published, because Publish writes the edition
    // at once with the orientation the drawing has then.
    a.layout->firstAxisSign = c.publisher[0];
    a.layout->secondAxisSign = c.publisher[1];
    Line(a, 2, 3, 4, 7);
    const std::string file = std::string(c.name) + ".oed";
    ASSERT_NE(Publish(a, 1, 1, 10, 10, file), tb::kNoHandle);
    TMainDocument& b = Drawing();
    b.layout->firstAxisSign = c.subscriber[0];
    b.layout->secondAxisSign = c.subscriber[1];
    ASSERT_NE(b.SubscribeTo(dir_ / file), nullptr);
    tb::Handle sub = SubscriberFrame(b);
    ASSERT_NE(sub, tb::kNoHandle);
    ASSERT_EQ(GroupMemberCount(FrameContent(sub)), 1);
    const std::vector<std::pair<double, double>> got = Vertices(GroupMember(FrameContent(sub), 1));
    ASSERT_EQ(got.size(), 2u);
    // The first row, standard to standard, supplies the values that later rows are compared with,
    // so it has to stay first in the table.
    if (standard.empty()) standard = got;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.first * standard[i].first) << i;
      EXPECT_EQ(got[i].second, c.second * standard[i].second) << i;
    }
  }
}

// A change of the publisher moves the subscriber's copy the same way, in
// coordinates and on the screen, whichever way the drawings' axes run.
TEST_F(EditionToolsTest, TheSubscribersCopyMovesAsThePublishersElementMoves) {
  const std::int16_t orientations[][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  int n = 0;
  for (const auto& axes : orientations) {
    SCOPED_TRACE(testing::Message() << "axes " << axes[0] << ", " << axes[1]);
    TMainDocument& a = Drawing();
    a.layout->firstAxisSign = axes[0];
    a.layout->secondAxisSign = axes[1];
    tb::Handle line = Line(a, 2, 2, 4, 6);
    const std::string file = "moved" + std::to_string(n++) + ".oed";
    ASSERT_NE(Publish(a, 0, 0, 20, 20, file), tb::kNoHandle);
    TMainDocument& b = Drawing();
    b.layout->firstAxisSign = axes[0];
    b.layout->secondAxisSign = axes[1];
    ASSERT_NE(b.SubscribeTo(dir_ / file), nullptr);
    // The frame is looked up afresh on each call, since an update may replace it. The checks are
    // EXPECT because an ASSERT cannot be used in a function that returns a value; an empty result
    // then makes the caller's size check stop the test.
    auto copy = [&] {
      tb::Handle sub = SubscriberFrame(b);
      EXPECT_NE(sub, tb::kNoHandle);
      EXPECT_EQ(GroupMemberCount(FrameContent(sub)), 1);
      return sub ? Vertices(GroupMember(FrameContent(sub), 1))
                 : std::vector<std::pair<double, double>>{};
    };
    const auto before = copy();
    ASSERT_EQ(before.size(), 2u);
    // The same end of the line is followed in both drawings: the publisher's (2, 2) and the first
    // vertex of the subscriber's copy.
    const RealPair seenBefore[2] = {
        a.layout->LayOutWorldToScreenPointF({2, 2}),
        b.layout->LayOutWorldToScreenPointF({before[0].first, before[0].second})};

    // Five along the first axis takes the line from 2..4 to 7..9, still inside the frame of 0 to
    // 20, so nothing is clipped and both vertices can be compared.
    const double by[3] = {5, 0, 0};
    MoveElements(line, by);
    // The element's stored box is brought up to date after the move and before the save, so the
    // section is gathered with the line's new place.
    ToolOfElement(line)->ComputeElementBounds(line);
    a.GetFile()->Specify(dir_ / ("moved" + std::to_string(n) + ".OBX"));
    a.SaveDrawingFile(kSaveCommand);
    Touch(dir_ / file, 5);
    ASSERT_EQ(b.CheckSubscribers(true), 1);
    const auto after = copy();
    ASSERT_EQ(after.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(after[i].first - before[i].first, 5, 1e-9) << i;
      EXPECT_NEAR(after[i].second - before[i].second, 0, 1e-9) << i;
    }
    // On the screen both move by the same pixels.
    const RealPair seenAfter[2] = {
        a.layout->LayOutWorldToScreenPointF({7, 2}),
        b.layout->LayOutWorldToScreenPointF({after[0].first, after[0].second})};
    // The copy sits wherever its frame was placed, so absolute screen positions differ between the
    // drawings. What has to agree is the step from (2, 2) to (7, 2) in the publisher and the
    // copy's own step, in size and direction.
    EXPECT_NEAR(seenAfter[1].first - seenBefore[1].first, seenAfter[0].first - seenBefore[0].first,
                1e-6);
    EXPECT_NEAR(seenAfter[1].second - seenBefore[1].second,
                seenAfter[0].second - seenBefore[0].second, 1e-6);
  }
}

TEST_F(EditionToolsTest, OneUndoTakesBackAWholeSubscriberUpdateAndRedoReadsItAgain) {
  TMainDocument& a = Drawing();
  Line(a, 2, 2, 4, 6);
  ASSERT_NE(Publish(a, 1, 1, 10, 10, "undo.oed"), tb::kNoHandle);
  const std::filesystem::path edition = dir_ / "undo.oed";
  TMainDocument& b = Drawing();
  // This line takes the first place in the list, so the frame is the second element. The checks
  // below use that to show that Undo puts the frame back in its own place and leaves the other
  // element alone.
  Line(b, 20, 20, 30, 30);  // an element of the subscriber's own before the frame
  fw::TSection* section = b.SubscribeTo(edition);
  ASSERT_NE(section, nullptr);
  const tb::Handle first = SubscriberFrame(b);
  ASSERT_NE(first, tb::kNoHandle);
  // Subscribing itself is not the update that Undo takes back.
  b.CommitLastCommand();

  // Two updates in a row: Undo takes back the last one only, as one step.
  Line(a, 5, 5, 8, 8);
  a.GetFile()->Specify(dir_ / "a.OBX");
  a.SaveDrawingFile(kSaveCommand);
  Touch(edition, 5);
  ASSERT_EQ(b.CheckSubscribers(true), 1);
  Line(a, 6, 2, 9, 3);
  a.SaveDrawingFile(kSaveCommand);
  Touch(edition, 10);
  ASSERT_EQ(b.CheckSubscribers(true), 1);
  // All three published lines lie wholly inside the frame of 1 to 10, so the member count tells
  // which state of the edition is shown: 1 when subscribed, 2 after the first update, 3 after the
  // second.
  ASSERT_EQ(GroupMemberCount(FrameContent(SubscriberFrame(b))), 3);
  ASSERT_NE(b.GetLastCommand(), nullptr);
  EXPECT_TRUE(b.GetLastCommand()->CanUndo());

  // The same menu command undoes and redoes in turn, so three runs of it give 2, 3 and 2 members.
  // Each swaps the whole frame, and the section's record has to follow to whichever frame is in
  // the list.
  b.RunMenuCommand(fw::cUndo);
  tb::Handle back = SubscriberFrame(b);
  ASSERT_NE(back, tb::kNoHandle);
  EXPECT_EQ(GroupMemberCount(FrameContent(back)), 2);
  EXPECT_EQ(Elements(b).size(), 2u);  // the frame in its place, the own line kept
  EXPECT_EQ(Elements(b)[1], back);
  // The restored frame is the section's again: it is not closed and it
  // follows the next change.
  ASSERT_EQ(b.Sections().FindSection(fw::SectionKind::kSubscriber, section->identifier), section);
  EXPECT_EQ(SectionRecordOf(section)->element, back);
  EXPECT_FALSE(section->IsFlagged());

  b.RunMenuCommand(fw::cUndo);  // redo
  tb::Handle again = SubscriberFrame(b);
  ASSERT_NE(again, tb::kNoHandle);
  EXPECT_EQ(GroupMemberCount(FrameContent(again)), 3);
  EXPECT_EQ(Elements(b).size(), 2u);
  EXPECT_EQ(SectionRecordOf(section)->element, again);

  b.RunMenuCommand(fw::cUndo);  // and undone once more
  EXPECT_EQ(GroupMemberCount(FrameContent(SubscriberFrame(b))), 2);
  EXPECT_EQ(SectionRecordOf(section)->element, SubscriberFrame(b));

  // A later change is read into the restored frame as usual.
  Line(a, 7, 7, 9, 9);
  a.SaveDrawingFile(kSaveCommand);
  Touch(edition, 15);
  ASSERT_EQ(b.CheckSubscribers(true), 1);
  // The restored frame showed 2 lines, but the edition now holds all four drawn so far. A read
  // takes the whole edition and does not add the latest change to what was shown.
  EXPECT_EQ(GroupMemberCount(FrameContent(SubscriberFrame(b))), 4);
  EXPECT_EQ(Elements(b).size(), 2u);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(EditionToolsTest, PictureAndTextEditions) {
  // A picture edition: one picture of 40 by 30 pixels.
  const tb::Rect frame{0, 0, 30, 40};
  tb::GWorldPtr world = nullptr;
  tb::NewGWorld(&world, 32, &frame, tb::kNoHandle, nullptr, 0);
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  // A picture records what is drawn in the current port, so the offscreen world is made current
  // before OpenPicture. The old port and device come back before the world is disposed of, so that
  // the current port is never one that is gone.
  tb::SetGWorld(world, nullptr);
  tb::PicHandle picture = tb::OpenPicture(&frame);
  tb::MoveTo(2, 2);
  tb::LineTo(30, 20);
  tb::ClosePicture();
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  const auto bytes = tb::Bytes(picture);
  // The bytes are copied out here because the picture is killed on the next line and the table
  // below still needs them.
  const std::vector<std::uint8_t> pictureBytes(bytes.begin(), bytes.end());
  tb::KillPicture(picture);

  struct Case {
    const char* name;
    const char* type;
    std::vector<std::uint8_t> bytes;
    bool subscribes;
  };
  const std::vector<Case> cases = {
      {"picture", "PICT", pictureBytes, true},
      // Text that is not in the parametric text format: the reader refuses
      // it, nothing is subscribed and the section is given up.
      {"text", "TEXT", {'a', 'b', '\r', 'c'}, false},
  };
  // The hook is shared by the whole program. The guard puts the previous reader back even when an
  // ASSERT leaves the test early.
  const TextEditionReader previousReader = TextEditionReaderHook();
  InstallTextEditionReader();
  tb::ScopeExit restoreReader([&] { TextEditionReaderHook() = previousReader; });
  // The text reader's refusal is the platform's alert: it is counted and
  // answered.
  auto& screen = static_cast<host::HeadlessHost&>(
      host::Install(std::make_unique<host::HeadlessHost>(320, 240)));
  tb::InitWindows();
  int refusals = 0;
  // A modal dialog would wait for a key that nobody presses. This hook runs while it waits and
  // presses Return once for each new dialog window in front, counting it as a refusal.
  tb::SetModalIdleHook([&] {
    tb::WindowPtr front = tb::FrontWindow();
    if (front && tb::IsDialog(front) && front != lastRefusal_) {
      lastRefusal_ = front;
      ++refusals;
      screen.Key(host::kVK_Return);
    }
  });
  // Declared after the reader's guard and so run before it. The idle hook refers to local
  // variables and to the screen, so it is removed first; the windows are then shut down before the
  // host beneath them.
  tb::ScopeExit closeScreen([] {
    tb::SetModalIdleHook(nullptr);
    tb::ShutDownWindows();
    host::Uninstall();
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts_.clear();
    TMainDocument& d = Drawing();
    const std::filesystem::path path = dir_ / (std::string(c.name) + ".oed");
    fw::EditionFormatData f;
    // The type is exactly four characters without a closing zero, hence the fixed length of the
    // copy.
    std::memcpy(f.type, c.type, 4);
    f.bytes = c.bytes;
    ASSERT_EQ(fw::WriteEditionFile(path.string(), {f}), 0);
    fw::TSection* section = d.SubscribeTo(path);
    tb::Handle sub = SubscriberFrame(d);
    if (c.subscribes) {
      ASSERT_NE(section, nullptr);
      ASSERT_NE(sub, tb::kNoHandle);
      // For a picture edition the frame's content is the picture element itself, not a group, so
      // it is asked directly instead of through GroupMember.
      EXPECT_TRUE(ToolOfElement(FrameContent(sub))->IsPicture());
      EXPECT_TRUE(alerts_.empty());
    } else {
      EXPECT_EQ(section, nullptr);
      EXPECT_EQ(sub, tb::kNoHandle);
      // One refused text shows itself twice: once as the reader's own dialog, answered by the idle
      // hook, and once as an alert through the presenter. The section is withdrawn as well, so no
      // frame stays in the drawing.
      EXPECT_EQ(refusals, 1);
      EXPECT_EQ(alerts_.size(), 1u);
    }
  }
}

TEST_F(EditionToolsTest, ATextEditionSubscribesAsItsElementsAndFollowsItsChanges) {
  const TextEditionReader previousReader = TextEditionReaderHook();
  InstallTextEditionReader();
  tb::ScopeExit restoreReader([&] { TextEditionReaderHook() = previousReader; });
  // The publisher's drawing written in the parametric text format is the
  // edition's text.
  TMainDocument& a = Drawing();
  const std::filesystem::path edition = dir_ / "text.oed";
  // Writes the whole drawing as text and wraps the bytes in an edition with the single format
  // TEXT. Unlike a publisher frame this needs no section, so nothing is written until the lambda
  // is called again.
  auto publish = [&] {
    const std::filesystem::path text = dir_ / "text.ptf";
    ASSERT_EQ(WritePtfFile(a, text), 0);
    std::ifstream in(text, std::ios::binary);
    fw::EditionFormatData f;
    std::memcpy(f.type, "TEXT", 4);
    f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_EQ(fw::WriteEditionFile(edition.string(), {f}), 0);
  };
  // The subscriber's content: its members' vertices, in order, from the
  // content's lowest corner (the frame is placed in the view).
  TMainDocument& b = Drawing();
  auto content = [&] {
    std::vector<std::vector<std::pair<double, double>>> out;
    tb::Handle sub = SubscriberFrame(b);
    EXPECT_NE(sub, tb::kNoHandle);
    if (!sub) return out;
    tb::Handle group = FrameContent(sub);
    const ElementRecord* g = ElementHeader(group);
    for (std::int32_t i = 1; i <= GroupMemberCount(group); ++i) {
      EXPECT_EQ(ToolOfElement(GroupMember(group, i))->commandNumber, 1840);
      out.emplace_back();
      // Coordinates are taken from the group's lowest corner and rounded to six places, so they
      // can be compared exactly. With the corner at (2, 3), the line from (6, 3) to (2, 5) reads
      // as (4, 0) to (0, 2).
      for (auto [v, h] : Vertices(GroupMember(group, i)))
        out.back().emplace_back(std::round((v - g->minV) * 1e6) / 1e6,
                                std::round((h - g->minH) * 1e6) / 1e6);
    }
    return out;
  };
  using Shape = std::vector<std::vector<std::pair<double, double>>>;

  // Two lines, whose lowest corner is (2, 3).
  Line(a, 2, 3, 4, 7);
  Line(a, 6, 3, 2, 5);
  publish();
  ASSERT_NE(b.SubscribeTo(edition), nullptr);
  // The streamed text is evaluated only when the check fails, and then there is an alert to show;
  // with an empty list front() is not called.
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
  EXPECT_EQ(content(), (Shape{{{0, 0}, {2, 4}}, {{4, 0}, {0, 2}}}));
  EXPECT_EQ(Elements(b).size(), 1u);

  // A third line in the publisher, published again, reaches the subscriber
  // when it looks for changes; the lowest corner is (1, 3) now.
  Line(a, 1, 9, 3, 10);
  publish();
  Touch(edition, 5);
  ASSERT_EQ(b.CheckSubscribers(true), 1);
  // The new line lowers the first minimum from 2 to 1 and leaves the second at 3. The two old
  // lines therefore read one higher in their first coordinate, and (1, 9) to (3, 10) becomes (0,
  // 6) to (2, 7).
  EXPECT_EQ(content(), (Shape{{{1, 0}, {3, 4}}, {{5, 0}, {1, 2}}, {{0, 6}, {2, 7}}}));
  EXPECT_EQ(Elements(b).size(), 1u);
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
}

TEST_F(EditionToolsTest, DamagedEditionsAreRefusedOnceAndChangeNothing) {
  TMainDocument& a = Drawing();
  Line(a, 2, 2, 4, 6);
  ASSERT_NE(Publish(a, 1, 1, 10, 10, "good.oed"), tb::kNoHandle);
  std::vector<fw::EditionFormatData> formats;
  ASSERT_EQ(fw::ReadEditionFile((dir_ / "good.oed").string(), formats), 0);
  ASSERT_TRUE(formats[0].Is("ObDr"));

  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // The damage follows the layout of the native data: a four-byte length E at offset 42, E bytes
  // from offset 46, then T. The case for T reads the real E first to find its place, and the last
  // one cuts the data at 40 bytes, before E begins.
  const std::vector<Case> cases = {
      {"negative E",
       [](auto& b) {
         const std::int32_t e = -5;
         std::memcpy(b.data() + 42, &e, 4);
       }},
      {"E past the end",
       [](auto& b) {
         const std::int32_t e = 1 << 20;
         std::memcpy(b.data() + 42, &e, 4);
       }},
      {"negative T",
       [](auto& b) {
         std::int32_t e;
         std::memcpy(&e, b.data() + 42, 4);
         const std::int32_t t = -1;
         std::memcpy(b.data() + 46 + e, &t, 4);
       }},
      {"cut short", [](auto& b) { b.resize(40); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts_.clear();
    // Each case damages its own copy, so every row starts from the good bytes and the failures do
    // not add up.
    fw::EditionFormatData native = formats[0];
    c.damage(native.bytes);
    const std::filesystem::path path = dir_ / "damaged.oed";
    ASSERT_EQ(fw::WriteEditionFile(path.string(), {native}), 0);
    TMainDocument& b = Drawing();
    // With one element of its own, the drawing shows that a refused edition neither adds a frame
    // nor removes what was there.
    Line(b, 0, 0, 1, 1);
    EXPECT_EQ(b.SubscribeTo(path), nullptr);
    EXPECT_EQ(Elements(b).size(), 1u);
    EXPECT_EQ(alerts_.size(), 1u);
    // Not read again and again: the idle look leaves it until it changes.
    EXPECT_EQ(b.CheckSubscribers(true), 0);
    EXPECT_EQ(alerts_.size(), 1u);
  }
}

TEST_F(EditionToolsTest, ASectionWaitingForAnotherFormatIsToldOnceAndNotReadAgainAndAgain) {
  // A subscriber made from a picture edition ...
  TMainDocument& a = Drawing();
  Line(a, 2, 2, 4, 6);
  ASSERT_NE(Publish(a, 1, 1, 10, 10, "both.oed"), tb::kNoHandle);
  std::vector<fw::EditionFormatData> formats;
  ASSERT_EQ(fw::ReadEditionFile((dir_ / "both.oed").string(), formats), 0);
  const std::filesystem::path path = dir_ / "changing.oed";
  ASSERT_EQ(fw::WriteEditionFile(path.string(), {formats[1]}), 0);  // 'PICT' only
  TMainDocument& b = Drawing();
  fw::TSection* section = b.SubscribeTo(path);
  ASSERT_NE(section, nullptr);
  const tb::Handle frame = SubscriberFrame(b);
  ASSERT_NE(frame, tb::kNoHandle);
  // The section remembers the format it was made from. That is what makes it wait for a picture
  // when the file later offers native data only.
  EXPECT_EQ(SectionRecordOf(section)->scrapType, kPictureFormat);
  // ... whose edition now brings native data only: it waits for a picture,
  // is tried once with that format, told once, and left until the file
  // changes again.
  ASSERT_EQ(fw::WriteEditionFile(path.string(), {formats[0]}), 0);
  Touch(path, 5);
  // The return value counts the section as handled although nothing new is shown: the attempt
  // failed, gave one alert and reset the section. The next look returns 0 because the file has not
  // changed since.
  EXPECT_EQ(b.CheckSubscribers(true), 1);
  EXPECT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(section->state, 0);
  EXPECT_FALSE(section->IsFlagged());
  EXPECT_EQ(SubscriberFrame(b), frame);  // what it showed stays
  EXPECT_EQ(b.readingScrapType, kNativeFormat);
  EXPECT_EQ(b.CheckSubscribers(true), 0);
  EXPECT_EQ(alerts_.size(), 1u);
}

TEST_F(EditionToolsTest, SectionQueries) {
  TMainDocument& d = Drawing();
  Line(d, 2, 2, 3, 3);
  Line(d, 22, 22, 23, 23);
  tb::Handle f1 = Publish(d, 1, 1, 5, 5, "q1.oed");
  tb::Handle f2 = Publish(d, 20, 20, 25, 25, "q2.oed");
  ASSERT_NE(f1, tb::kNoHandle);
  ASSERT_NE(f2, tb::kNoHandle);
  const auto sections = d.Sections().SectionsOfKind(fw::SectionKind::kPublisher);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(FindSectionObject(d, SectionRecordOf(sections[1])), sections[1]);
  // A record that no section of the drawing owns. Looking it up has to give null, just as a null
  // record does.
  DrawingSectionRecord stranger;
  EXPECT_EQ(FindSectionObject(d, &stranger), nullptr);
  EXPECT_EQ(FindSectionObject(d, nullptr), nullptr);
  EXPECT_FALSE(IsSectionSelected(nullptr));

  struct Case {
    bool first, second;
    fw::TSection* selected;
  };
  const std::vector<Case> cases = {
      {false, false, nullptr},
      {true, false, sections[0]},
      {false, true, sections[1]},
      {true, true, nullptr},  // two: none
  };
  // SelectedSection answers only when exactly one section is selected. With both frames selected
  // each section still reports itself selected, but the drawing names none of them.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + std::to_string(c.second));
    ToolOfElement(f1)->SetSelected(f1, c.first);
    ToolOfElement(f2)->SetSelected(f2, c.second);
    EXPECT_EQ(IsSectionSelected(sections[0]), c.first);
    EXPECT_EQ(IsSectionSelected(sections[1]), c.second);
    EXPECT_EQ(SelectedSection(d), c.selected);
  }
  // A closed section answers nothing.
  ToolOfElement(f1)->SetSelected(f1, 1);
  // The frame is selected again just before the section is closed, so the false answer below comes
  // from the closing and not from a missing selection.
  d.Sections().CloseSection(*sections[0]);
  EXPECT_FALSE(IsSectionSelected(sections[0]));
  EXPECT_EQ(FindSectionObject(d, SectionRecordOf(sections[0])), nullptr);
}

TEST_F(EditionToolsTest, PublisherFramesMarkLayersAreHitOnTheirBorderAndSnapToCorners) {
  TMainDocument& d = Drawing();
  TLayerG& list = *Space(d).list2D;
  std::int16_t layer = 3;
  ASSERT_TRUE(list.CreateLayer(&layer, true));
  ASSERT_TRUE(list.SetCurrentLayer(3));
  list.showMode = 3;
  // The line is put on layer 3, the layer made current above, because the frame marks that layer
  // alone. On another layer the section would be empty and there would be no frame to test.
  Line(d, 2, 2, 3, 3, 3);
  tb::Handle frame = Publish(d, 0, 0, 10, 20, "marks.oed");
  ASSERT_NE(frame, tb::kNoHandle);
  // The mask holds one byte for each of 256 layers; a 1 means that the section takes elements from
  // that layer.
  const std::uint8_t* mask = FrameLayerMask(frame);
  for (int n = 0; n < 256; ++n) EXPECT_EQ(mask[n], n == 3 ? 1 : 0) << n;

  TTool& tool = *ToolOfElement(frame);
  struct Hit {
    double v, h;
    bool hit;
  };
  // The frame is 10 by 20 and the pick reaches 0.1. The point (10.05, 5) lies 0.05 outside the
  // edge and still hits, while (5, 10) is 5 away from the nearest edge and misses although it is
  // inside.
  for (const Hit& c : std::vector<Hit>{{0, 10, true},
                                       {10.05, 5, true},
                                       {5, 10, false},  // inside: passes through
                                       {5, 30, false}}) {
    PickRecord pick;
    pick.mode = kPickPoint;
    pick.pass = kElementPass;
    pick.pickPoint[0] = c.v;
    pick.pickPoint[1] = c.h;
    pick.pickDistance = 0.1;
    EXPECT_EQ(tool.HitTest(frame, pick), c.hit) << c.v << "," << c.h;
  }
  struct Snap {
    double v, h, sv, sh;
  };
  for (const Snap& c : std::vector<Snap>{
           {0.2, 0.1, 0, 0}, {0.1, 19.8, 0, 20}, {9.9, 19.9, 10, 20}, {9.7, 0.2, 10, 0}}) {
    const double point[2] = {c.v, c.h};
    // The tolerance is passed by pointer and can be changed by the call, so each point starts with
    // a fresh value of 1. The point (0.2, 0.1) is about 0.22 from (0, 0), well within it.
    double tolerance = 1.0, best[2] = {-1, -1};
    EXPECT_TRUE(tool.ProjectPointOnElement(frame, point, &tolerance, best));
    EXPECT_EQ(best[0], c.sv);
    EXPECT_EQ(best[1], c.sh);
  }
  // The middle of the frame is about 11.2 from every corner, far beyond the tolerance of 1. No
  // snap is made there, although the snap key does offer the centre.
  const double far[2] = {5, 10};
  double tolerance = 1.0, best[2] = {-1, -1};
  EXPECT_FALSE(tool.ProjectPointOnElement(frame, far, &tolerance, best));
}

TEST_F(EditionToolsTest, SubscriberFramesMoveAndTurnButNeverScaleOrCopy) {
  TMainDocument& a = Drawing();
  Line(a, 2, 2, 4, 6);
  ASSERT_NE(Publish(a, 1, 1, 10, 10, "turn.oed"), tb::kNoHandle);
  TMainDocument& b = Drawing();
  ASSERT_NE(b.SubscribeTo(dir_ / "turn.oed"), nullptr);
  tb::Handle frame = SubscriberFrame(b);
  ASSERT_NE(frame, tb::kNoHandle);
  TTool& tool = *ToolOfElement(frame);
  tool.SetSelected(frame, 1);
  const RealRect start = ElementBounds(*ElementHeader(frame));

  // A copy transform moves the frame itself.
  TransformRecord copy;
  TransformRecordInit(copy);
  copy.code = 2;
  copy.v = 100;
  tb::Handle h = frame;
  EXPECT_TRUE(tool.ApplyTransform(&h, copy, nullptr, nullptr));
  // The handle is passed by address, so a tool could hand back a new element. An unchanged handle
  // shows that no copy was made, and the code still being 2 shows that the caller's record was not
  // rewritten to get there.
  EXPECT_EQ(h, frame);
  EXPECT_EQ(copy.code, 2);
  EXPECT_DOUBLE_EQ(ElementHeader(frame)->minV, start.minFirst + 100);

  struct Case {
    const char* name;
    double m1, m2, m3, m4;
    bool accepted;
  };
  // The linear part maps (dv, dh) to (m3 dv + m4 dh, m1 dv + m2 dh).
  for (const Case& c :
       std::vector<Case>{{"rotate 90", 1, 0, 0, -1, true}, {"scale 2", 0, 2, 2, 0, false}}) {
    SCOPED_TRACE(c.name);
    const RealRect before = ElementBounds(*ElementHeader(frame));
    TransformRecord map;
    TransformRecordInit(map);
    map.code = 3;
    // The map is set about the box's first corner, taken anew for each case because the earlier
    // transforms have moved the frame.
    map.v = before.minFirst;
    map.h = before.minSecond;
    map.m1 = c.m1;
    map.m2 = c.m2;
    map.m3 = c.m3;
    map.m4 = c.m4;
    h = frame;
    EXPECT_EQ(tool.ApplyTransform(&h, map, nullptr, nullptr), c.accepted);
    const RealRect after = ElementBounds(*ElementHeader(frame));
    if (c.accepted) {
      EXPECT_NEAR(after.maxSecond - after.minSecond, before.maxFirst - before.minFirst, 1e-9);
    } else {
      // A refused transform has to leave the box exactly as it was, hence the comparison without
      // tolerance.
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(EditionToolsTest, ADrawingScaleChangeRescalesTheContentOnceAboutTheFirstCorner) {
  TMainDocument& a = Drawing();
  Line(a, 2, 2, 4, 6);
  ASSERT_NE(Publish(a, 1, 1, 10, 10, "scale.oed"), tb::kNoHandle);
  TMainDocument& b = Drawing();
  ASSERT_NE(b.SubscribeTo(dir_ / "scale.oed"), nullptr);
  tb::Handle frame = SubscriberFrame(b);
  ASSERT_NE(frame, tb::kNoHandle);
  TTool& tool = *ToolOfElement(frame);
  Point2DRecord corner;
  std::memcpy(&corner, ElementVertex(frame, 1), sizeof corner);
  const tb::Handle member = GroupMember(FrameContent(frame), 1);
  const auto before = Vertices(member);
  b.layout->drawingScale *= 2;
  // Content is rescaled while the bounds are computed, when the drawing's scale differs from the
  // one it was last fitted to. The second call finds them equal. A vertex 3 from the corner ends 6
  // away; a repeated rescale would put it at 12.
  tool.ComputeElementBounds(frame);
  tool.ComputeElementBounds(frame);  // once only
  const auto after = Vertices(GroupMember(FrameContent(frame), 1));
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(after[i].first, corner.first + 2 * (before[i].first - corner.first), 1e-9);
    EXPECT_NEAR(after[i].second, corner.second + 2 * (before[i].second - corner.second), 1e-9);
  }
  EXPECT_FALSE(ElementHeader(frame)->selected);
}

TEST_F(EditionToolsTest, FramesAreSavedAndReadBackLinkedToTheirEditions) {
  TMainDocument& a = Drawing();
  Line(a, 2, 2, 4, 6);
  tb::Handle published = Publish(a, 1, 1, 10, 10, "kept.oed");
  ASSERT_NE(published, tb::kNoHandle);
  const std::int32_t publishedId = FrameSectionId(published);
  TMainDocument& b = Drawing();
  ASSERT_NE(b.SubscribeTo(dir_ / "kept.oed"), nullptr);
  const RealRect shown = ElementBounds(*ElementHeader(SubscriberFrame(b)));

  struct Case {
    TMainDocument* drawing;
    const char* file;
    fw::SectionKind kind;
  };
  for (const Case& c : std::vector<Case>{{&a, "a.OBX", fw::SectionKind::kPublisher},
                                         {&b, "b.OBX", fw::SectionKind::kSubscriber}}) {
    SCOPED_TRACE(c.file);
    c.drawing->GetFile()->Specify(dir_ / c.file);
    c.drawing->SaveDrawingFile(kSaveCommand);
    TMainDocument& back = OpenDrawing(dir_ / c.file);
    const auto sections = back.Sections().SectionsOfKind(c.kind);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0]->editionPath, (dir_ / "kept.oed").string());
    const DrawingSectionRecord* s = SectionRecordOf(sections[0]);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->element, tb::kNoHandle);
    // Reading a drawing has to join the two ends again: the frame and its section must refer to
    // the same edition record, not to two equal ones.
    EXPECT_EQ(FrameSectionRecord(s->element), s->editionRecord);
    const tb::Handle alias = EditionRecordAlias(s->editionRecord);
    ASSERT_NE(alias, tb::kNoHandle);
    const auto path = tb::Bytes(alias);
    // The alias holds the edition's path as plain bytes without a closing zero, so the string is
    // built from the whole range.
    EXPECT_EQ(std::string(path.begin(), path.end()), (dir_ / "kept.oed").string());
    if (c.kind == fw::SectionKind::kPublisher) {
      EXPECT_EQ(FrameSectionId(s->element), publishedId);
    } else {
      ASSERT_NE(FrameContent(s->element), tb::kNoHandle);
      // The subscriber's frame has to come back with exactly the box it had before saving, which
      // covers both its place and its size.
      EXPECT_EQ(ElementBounds(*ElementHeader(s->element)), shown);
    }
  }
  // The subscriber read back still follows its edition.
  TMainDocument& reopened = OpenDrawing(dir_ / "b.OBX");
  Line(a, 5, 5, 8, 8);
  a.SaveDrawingFile(kSaveCommand);
  Touch(dir_ / "kept.oed", 5);
  EXPECT_EQ(reopened.CheckSubscribers(true), 1);
  EXPECT_EQ(GroupMemberCount(FrameContent(SubscriberFrame(reopened))), 2);
}

}  // namespace
}  // namespace tools_test
