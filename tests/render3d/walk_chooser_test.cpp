// The walk path chooser of the movie settings dialog: the paths it lists,
// the frames and seconds it shows, the range it switches on, and what the
// tool keeps when the dialog is cancelled.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "document/element_list.h"
#include "document/exchange_dispatch.h"
#include "document/main_document.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/windows/window_manager.h"
#include "render3d/display_dialogs.h"
#include "render3d/walk_chooser.h"
#include "render3d/walk_frames.h"
#include "tests/render3d/renderer_fixture.h"
#include "tools/tool_kinds.h"
#include "tools/walk_through.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace renderer_test {
namespace {

const fw::IDType kChooserMainView = fw::MakeID("VW01");
// The rate the compression settings dialog was shown.
std::int32_t gShownRate = 0;

class WalkChooserTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    host::Install(std::make_unique<host::HeadlessHost>(800, 600));
    tb::InitWindows();
    RegisterDialogControlCreators();
    previous_ = SetModalDialogLoop([this](fw::TWindow& window) -> fw::IDType {
      return loop ? loop(window) : fw::kCancelItem;
    });
    doc_ = &NewDocument();
    tool_ = dynamic_cast<TWalkThrough*>(doc_->toolHandler->ToolOfKind(39));
    ASSERT_TRUE(tool_);
  }
  void TearDown() override {
    SetModalDialogLoop(previous_);
    tb::ShutDownWindows();
    host::Uninstall();
    RendererTest::TearDown();
  }
  // A straight two-point path of the given length, named, in the 3D list.
  tb::Handle AddPath(const std::string& name, double length) {
    tb::Handle h = tb::NewHandleClear(tool_->ElementHandleSize(4));
    tool_->InitElementStyle(h);
    ElementHeader(h)->pointCount = 4;
    *WalkVertexAt(h, 1) = WalkVertex{length, 0, 0, 0, 0};
    *WalkVertexAt(h, 2) = WalkVertex{0, 1, 0, 0, 0};
    *WalkVertexAt(h, 3) = WalkVertex{length, 1, 0, 0, 0};
    std::uint8_t* n = ElementHeader(h)->name;
    n[0] = std::uint8_t(name.size());
    std::memcpy(n + 1, name.data(), name.size());
    tool_->layerHandler->list3D->ObjectListAppend(h);
    return h;
  }
  tb::Handle Run(MovieSettings* plain = nullptr) {
    std::int16_t size[2] = {240, 320};
    TLayerG* list = tool_->layerHandler->list3D;
    if (plain) return RunMovieSettingsDialog(size, list, *plain, "Movie");
    return RunMovieSettingsDialog(size, list, *tool_, "Movie");
  }
  std::function<fw::IDType(fw::TWindow&)> loop;
  ModalDialogLoop previous_;
  TMainDocument* doc_ = nullptr;
  TWalkThrough* tool_ = nullptr;
};

TEST_F(WalkChooserTest, ListsAtMost32PathsAndShowsTheFirstOnesFrames) {
  for (int i = 1; i <= 33; ++i) AddPath("Path " + std::to_string(i), 1.0);
  std::int32_t rows = 0, shownFrames = -1, shownSeconds = -1;
  std::string first, last;
  loop = [&](fw::TWindow& window) {
    auto* list = dynamic_cast<TWayTextListView*>(window.FindSubviewById(fw::MakeID("TeLi")));
    auto* main = dynamic_cast<TMyDialView*>(window.FindSubviewById(kChooserMainView));
    EXPECT_TRUE(list && main);
    if (!list || !main) return fw::kCancelItem;
    rows = list->GetNumberOfRows();
    first = list->ItemTextAt(1);
    last = list->ItemTextAt(32);
    EXPECT_EQ(list->ItemTextAt(33), "");
    shownFrames = main->GetNumberById(fw::MakeID("NFra"));
    shownSeconds = main->GetNumberById(fw::MakeID("Time"));
    return fw::kOkItem;
  };
  const tb::Handle chosen = Run();
  EXPECT_EQ(rows, 32);
  EXPECT_EQ(first, "Path 1");
  EXPECT_EQ(last, "Path 32");
  // One unit at the slow walk (a third of a unit a second): 71 frames at
  // the walk's 24 frames a second, which the movie plays at: 3 seconds.
  EXPECT_EQ(shownFrames, 71);
  EXPECT_EQ(shownSeconds, 3);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(ElementHeader(chosen)->name[1], 'P');
  EXPECT_FALSE(tool_->frames) << "the trial frames are freed";
}

// Movie Compression... shows and sets the frame rate of the drawing's walk:
// the rate its frames are counted for, which the movie then plays at.
bool TypeTenFramesASecond(WalkCompression& settings) {
  gShownRate = settings.frameRate;
  settings.frameRate = 10 << 16;
  return true;
}

TEST_F(WalkChooserTest, TheCompressionSettingsSetTheRateOfTheWalk) {
  InstallWalkDisplayServices();
  const CompressionDialogRunner previous = SetCompressionDialogRunner(&TypeTenFramesASecond);
  const WalkCompression saved = WalkMovieCompression();
  WalkMovieCompression().frameRate = 15 << 16;
  gShownRate = 0;
  EXPECT_TRUE(doc_->DoDocumentCommand(160));
  EXPECT_EQ(gShownRate, 24 << 16) << "the walk's rate is shown";
  const std::int32_t rate = tool_->movie.frameRate;
  EXPECT_EQ(rate, 10 << 16);
  // A path of one unit at the slow walk: 10 x 3 frames, less the last.
  const tb::Handle path = AddPath("One", 1.0);
  tool_->ComputeFrames(path);
  EXPECT_EQ(tool_->frameCount, 29);
  tool_->FreeFrames();
  SetCompressionDialogRunner(previous);
  WalkMovieCompression() = saved;
}

// The keys start in the first field that takes them: the picture width
// while the custom speed is dimmed, the custom speed when it is chosen.
TEST_F(WalkChooserTest, TheKeysStartInAFieldThatTakesThem) {
  AddPath("One", 1.0);
  for (const std::int16_t speed : {1, 4}) {
    SCOPED_TRACE(speed);
    tool_->movie.speedChoice = speed;
    fw::IDType editing = 0;
    loop = [&](fw::TWindow& window) {
      // The field being edited is the one whose floating editor has the keys.
      for (const fw::IDType id : {fw::MakeID("StIn"), fw::MakeID("MvZH")}) {
        auto* field = dynamic_cast<fw::TEditText*>(window.FindSubviewById(id));
        if (field && field->GetFloatingTextView() &&
            window.GetTargetView() == field->GetFloatingTextView())
          editing = field->GetIdentifier();
      }
      return fw::kCancelItem;
    };
    Run();
    EXPECT_EQ(editing, fw::MakeID(speed == 4 ? "StIn" : "MvZH"));
  }
}

// The chooser's Compression... button runs the drawing's compression
// settings, as Movie Compression... does.
TEST_F(WalkChooserTest, TheCompressionButtonRunsTheCompressionSettings) {
  InstallWalkDisplayServices();
  const CompressionDialogRunner previous = SetCompressionDialogRunner(&TypeTenFramesASecond);
  const WalkCompression saved = WalkMovieCompression();
  AddPath("One", 1.0);
  gShownRate = 0;
  loop = [&](fw::TWindow& window) {
    if (fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window))
      behavior->PressItem(fw::MakeID("Opti"));
    return fw::kCancelItem;
  };
  Run();
  EXPECT_EQ(gShownRate, 24 << 16) << "the compression settings ran";
  SetCompressionDialogRunner(previous);
  WalkMovieCompression() = saved;
}

// The figures follow the path clicked in the list, the seconds at the
// walk's frame rate, whatever rate the program's compression settings hold.
TEST_F(WalkChooserTest, TheFiguresFollowThePathClicked) {
  AddPath("Long", 2.0);
  AddPath("Short", 0.5);
  tool_->movie.frameRate = 15 << 16;
  const std::int32_t savedRate = WalkMovieCompression().frameRate;
  WalkMovieCompression().frameRate = 30 << 16;
  struct Shown {
    std::int32_t frames = -1, seconds = -1;
  } shown[2];
  loop = [&](fw::TWindow& window) {
    auto* list = dynamic_cast<TWayTextListView*>(window.FindSubviewById(fw::MakeID("TeLi")));
    auto* main = dynamic_cast<TMyDialView*>(window.FindSubviewById(kChooserMainView));
    if (!list || !main) return fw::kCancelItem;
    for (std::int32_t row = 1; row <= 2; ++row) {
      list->SelectCell(fw::GridCell{row, 1}, false, false);
      list->OnCellClicked(fw::GridCell{row, 1}, 1);
      shown[row - 1] = {main->GetNumberById(fw::MakeID("NFra")),
                        main->GetNumberById(fw::MakeID("Time"))};
    }
    return fw::kOkItem;
  };
  const tb::Handle chosen = Run();
  WalkMovieCompression().frameRate = savedRate;
  ASSERT_TRUE(chosen);
  EXPECT_EQ(ElementHeader(chosen)->name[1], 'S');
  EXPECT_GT(shown[0].frames, shown[1].frames) << "the longer path has more frames";
  for (const Shown& s : shown) {
    EXPECT_GT(s.frames, 0);
    EXPECT_EQ(s.seconds, std::lround(s.frames / 15.0)) << s.frames;
  }
  // The frames a run computes for the chosen path are the ones shown.
  tool_->ComputeFrames(chosen);
  EXPECT_EQ(tool_->frameCount, shown[1].frames);
  tool_->FreeFrames();
}

TEST_F(WalkChooserTest, WithoutAPathDurationAndCountStayAndFieldsStillFollow) {
  bool customDimmed = false, fromDimmed = true;
  std::int32_t frames = 0;
  loop = [&](fw::TWindow& window) {
    auto* main = dynamic_cast<TMyDialView*>(window.FindSubviewById(kChooserMainView));
    auto* chooser = dynamic_cast<TChoosePathWindow*>(&window);
    EXPECT_TRUE(main && chooser);
    if (!main || !chooser) return fw::kCancelItem;
    main->SetNumberById(fw::MakeID("NFra"), 77);
    main->SelectRadioIndexById(fw::MakeID("StCl"), 4);
    main->SetCheckById(fw::MakeID("rfro"), true);
    chooser->UpdateInfo();
    frames = main->GetNumberById(fw::MakeID("NFra"));
    customDimmed = main->FindSubviewById(fw::MakeID("StIn"))->IsDimmed();
    fromDimmed = main->FindSubviewById(fw::MakeID("from"))->IsDimmed();
    return fw::kOkItem;
  };
  EXPECT_FALSE(Run());
  EXPECT_EQ(frames, 77);
  EXPECT_FALSE(customDimmed);
  EXPECT_FALSE(fromDimmed);
}

TEST_F(WalkChooserTest, TypingARangeSwitchesItOnAndCancelKeepsTheSpeed) {
  AddPath("Hall", 2.0);
  tool_->movie.speedChoice = 2;
  bool rangeAfter = false;
  std::int32_t framesAtRun = 0;
  loop = [&](fw::TWindow& window) {
    auto* main = dynamic_cast<TMyDialView*>(window.FindSubviewById(kChooserMainView));
    if (!main) return fw::kCancelItem;
    EXPECT_FALSE(main->GetCheckById(fw::MakeID("rfro")));
    fw::TView* from = main->FindSubviewById(fw::MakeID("from"));
    window.RespondToEvent(fw::mTextMayHaveChanged, from, nullptr);
    rangeAfter = main->GetCheckById(fw::MakeID("rfro"));
    // The fast walk is tried, then the dialog cancelled.
    main->SelectRadioIndexById(fw::MakeID("StCl"), 3);
    dynamic_cast<TChoosePathWindow&>(window).UpdateInfo();
    framesAtRun = main->GetNumberById(fw::MakeID("NFra"));
    return fw::kCancelItem;
  };
  EXPECT_FALSE(Run());
  EXPECT_TRUE(rangeAfter);
  EXPECT_EQ(framesAtRun, 13);  // 2 units at 7.2 frames a unit: 14 - 1
  EXPECT_EQ(tool_->movie.speedChoice, 2);
  EXPECT_EQ(tool_->firstFrame, 0);
}

}  // namespace
}  // namespace renderer_test
