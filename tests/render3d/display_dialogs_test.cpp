#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attributes/colour_picker.h"
#include "platform/files/file_io.h"

#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "render3d/display_dialogs.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/file_handler.h"
#include "render3d/export/picture_file_export.h"
#include "render3d/show3d.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace {

int gDialogRefreshes = 0;
void CountDialogRefresh() { ++gDialogRefreshes; }

// The dialog of template 2969 as the tests drive it: it answers with the
// given item and applies the given edit.
struct FakeRenderOptions : TRenderOptionsDialog {
  static inline fw::IDType answer = fw::kOkItem;
  static inline std::function<void(TShow3D&)> edit;
  static inline std::int16_t panelShown = 0;
  static inline bool dimmed = false;
  static inline bool closed = false;
  static inline bool filled = false;
  TShow3D* display = nullptr;
  void SetRenderOptionsScene(TShow3D& d, std::int16_t panel) override {
    display = &d;
    panelShown = panel;
  }
  void DimExportButton() override { dimmed = true; }
  fw::IDType PoseModally() override { return answer; }
  void FillRenderOptions() override { filled = true; }
  bool ApplyRenderOptions() override {
    if (edit) edit(*display);
    return bool(edit);
  }
  std::int16_t CurrentPanel() const override { return 3; }
  void Close() override {
    closed = true;
    delete this;
  }
  static TRenderOptionsDialog* Make() { return new FakeRenderOptions(); }
};

class RenderOptionsTest : public testing::Test {
 protected:
  void SetUp() override {
    gDialogRefreshes = 0;
    gRenderOptionsPanel = 1;
    previousRefresher_ = SetDisplayWindowsRefresher(CountDialogRefresh);
    previousMaker_ = SetRenderOptionsDialogMaker(FakeRenderOptions::Make);
    FakeRenderOptions::answer = fw::kOkItem;
    FakeRenderOptions::edit = nullptr;
    FakeRenderOptions::dimmed = FakeRenderOptions::closed = FakeRenderOptions::filled = false;
    display_ = new TShow3D();
    display_->AttachToDocument(nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    ReleaseLightRecords(*display_);
    display_->Free();
    SetRenderOptionsDialogMaker(previousMaker_);
    SetDisplayWindowsRefresher(previousRefresher_);
    gRenderOptionsPanel = 1;
    FakeRenderOptions::edit = nullptr;
  }
  void GiveLightRecords() {
    display_->lightRecords = tb::NewHandleClear(sizeof(LightRecord));
    display_->lightCount = 1;
  }
  TShow3D* display_ = nullptr;
  DisplayWindowsRefresher previousRefresher_ = nullptr;
  RenderOptionsDialogMaker previousMaker_ = nullptr;
};

TEST_F(RenderOptionsTest, WhatChangedDecidesRedrawAndLightRelease) {
  struct Case {
    const char* name;
    std::function<void(TShow3D&)> edit;
    int refreshes;
    bool lightsKept;
  } cases[] = {
      {"background only",
       [](TShow3D& d) {
         d.backgroundColour = {1, 2, 3};
       },
       1, true},
      {"lens only", [](TShow3D& d) { d.lens = 123.0; }, 1, true},
      {"light-raster budget only", [](TShow3D& d) { d.lightRasterBudget = 10; }, 0, false},
      {"natural light only", [](TShow3D& d) { d.naturalLight = 1; }, 0, false},
      {"ambient light only", [](TShow3D& d) { d.ambientLight = 5; }, 0, true},
  };
  for (const Case& c : cases) {
    display_->AttachToDocument(nullptr, nullptr, nullptr, nullptr);
    GiveLightRecords();
    gDialogRefreshes = 0;
    FakeRenderOptions::edit = c.edit;
    EXPECT_TRUE(RunRenderOptionsDialog(*display_)) << c.name;
    EXPECT_EQ(gDialogRefreshes, c.refreshes) << c.name;
    EXPECT_EQ(bool(display_->lightRecords), c.lightsKept) << c.name;
    EXPECT_TRUE(FakeRenderOptions::closed) << c.name;
    ReleaseLightRecords(*display_);
  }
  // No view shown: the export button is dimmed; the panel is remembered.
  EXPECT_TRUE(FakeRenderOptions::dimmed);
  EXPECT_EQ(gRenderOptionsPanel, 3);
}

TEST_F(RenderOptionsTest, CancelAppliesNothing) {
  FakeRenderOptions::answer = fw::kCancelItem;
  FakeRenderOptions::edit = [](TShow3D& d) { d.lens = 1.0; };
  EXPECT_FALSE(RunRenderOptionsDialog(*display_));
  EXPECT_FALSE(FakeRenderOptions::filled);
  EXPECT_EQ(double(display_->lens), 400.0);
  EXPECT_TRUE(FakeRenderOptions::closed);
}

// The movie settings dialog on its template, answered by a modal loop that
// records what the dialog shows and leaves its own values.
class MovieSettingsTest : public testing::Test {
 protected:
  struct Values {
    std::int16_t compressor = 0;
    double interval = 0;
    std::int32_t width = 0, height = 0;
    bool rangeOn = false;
    std::int32_t from = 0, to = 0;
  };
  void SetUp() override {
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    host::Install(std::make_unique<host::HeadlessHost>(800, 600));
    tb::ResetEvents();
    tb::InitWindows();
    RegisterDialogControlCreators();
    previous_ = SetModalDialogLoop([this](fw::TWindow& window) -> fw::IDType {
      auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
      EXPECT_NE(view, nullptr);
      if (!view) return fw::kCancelItem;
      shown.compressor = view->GetRadioIndexById(fw::MakeID("StCl"));
      shown.interval = view->GetFormatRealById(fw::MakeID("StIn"));
      shown.width = view->GetNumberById(fw::MakeID("MvZH"));
      shown.height = view->GetNumberById(fw::MakeID("MvZV"));
      shown.rangeOn = view->GetCheckById(fw::MakeID("rfro"));
      view->SelectRadioIndexById(fw::MakeID("StCl"), left.compressor);
      view->SetRealById(fw::MakeID("StIn"), left.interval, nullptr);
      view->SetNumberById(fw::MakeID("MvZH"), left.width);
      view->SetNumberById(fw::MakeID("MvZV"), left.height);
      view->SetCheckById(fw::MakeID("rfro"), left.rangeOn);
      view->SetNumberById(fw::MakeID("from"), left.from);
      view->SetNumberById(fw::MakeID("to  "), left.to);
      return answer;
    });
  }
  void TearDown() override {
    SetModalDialogLoop(previous_);
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
    tb::CloseResFile(ref_);
  }
  std::int16_t ref_ = 0;
  ModalDialogLoop previous_;
  Values shown, left;
  fw::IDType answer = fw::kOkItem;
};

TEST_F(MovieSettingsTest, IntervalIsShownTimesThreeAndTheRangeFollowsItsCheckBox) {
  std::int16_t frame[2] = {240, 320};
  MovieSettings walk{2, 0x8000, 5, 9};  // interval 0.5
  left = Values{3, 3.0, 640, 480, false, 7, 8};
  EXPECT_FALSE(RunMovieSettingsDialog(frame, nullptr, walk, "Movie"));
  EXPECT_EQ(shown.compressor, 2);
  EXPECT_EQ(shown.interval, 1.5);
  EXPECT_EQ(shown.width, 320);
  EXPECT_EQ(shown.height, 240);
  EXPECT_TRUE(shown.rangeOn);
  EXPECT_EQ(walk.compressor, 3);
  EXPECT_EQ(walk.frameInterval, 0x10000);
  EXPECT_EQ(walk.firstFrame, 0) << "the range is off";
  EXPECT_EQ(walk.lastFrame, 0);
  EXPECT_EQ(frame[1], 640);
  EXPECT_EQ(frame[0], 480);

  left.rangeOn = true;
  left.compressor = 4;
  answer = fw::kCancelItem;
  EXPECT_FALSE(RunMovieSettingsDialog(frame, nullptr, walk, "Movie"));
  EXPECT_EQ(walk.compressor, 3) << "cancel keeps the settings";
  answer = fw::kOkItem;
  RunMovieSettingsDialog(frame, nullptr, walk, "Movie");
  EXPECT_EQ(walk.firstFrame, 7);
  EXPECT_EQ(walk.lastFrame, 8);
}

bool PickRed(tb::RGBColor& c) {
  c = {0xFFFF, 0, 0};
  return true;
}
bool Decline(tb::RGBColor& c) {
  c = {0, 0xFFFF, 0};
  return false;
}

TEST(ColorButton, ConfirmedPickBecomesTheColour) {
  auto* button = new TColorButton();
  button->colour = {1, 1, 1};
  SetPickColourProc(Decline);
  button->RespondToEvent(fw::mButtonHit, nullptr, nullptr);
  EXPECT_EQ(button->colour, (tb::RGBColor{1, 1, 1}));
  SetPickColourProc(PickRed);
  button->RespondToEvent(fw::mButtonHit + 100, nullptr, nullptr);
  EXPECT_EQ(button->colour, (tb::RGBColor{1, 1, 1})) << "other events pick nothing";
  button->RespondToEvent(fw::mButtonHit, nullptr, nullptr);
  EXPECT_EQ(button->colour, (tb::RGBColor{0xFFFF, 0, 0}));
  SetPickColourProc(nullptr);
  button->Free();
}

}  // namespace

namespace {

std::vector<std::uint8_t> gExported;
std::int16_t gExportResult = 0;
std::filesystem::path gExportedFile;
std::int16_t ExportThrough(const std::filesystem::path& file, const std::filesystem::path&,
                           std::int16_t) {
  gExportedFile = file;
  std::ifstream in(file, std::ios::binary);
  gExported.assign(std::istreambuf_iterator<char>(in), {});
  return gExportResult;
}
bool gConfirmSave = true;
bool AnswerSave(const SaveDialogParameters&, const std::vector<fw::OSType>&,
                SaveDialogAnswer* answer) {
  answer->type = 0x504E4766;  // 'PNGf'
  answer->path = std::filesystem::temp_directory_path() / "orb-rendered-export.png";
  return gConfirmSave;
}

TEST(RenderedPictureExport, TemporaryFileHoldsZerosThenThePictureAndIsRemoved) {
  const PictureFormatConverter savedConverter = SetPictureFormatConverter(ExportThrough);
  const SaveDialogRunner savedRunner = SetSaveDialogRunner(AnswerSave);
  tb::OwnedHandle picture(tb::NewHandle(40));
  for (int i = 0; i < 40; ++i) tb::Deref(picture.get())[i] = std::uint8_t(i + 1);
  const struct {
    bool confirm;
    std::int16_t converterAnswer;
    std::int16_t expected;
  } cases[] = {{true, 0, 0}, {false, 0, -128}, {true, -34, -34}};
  for (const auto& c : cases) {
    gConfirmSave = c.confirm;
    gExportResult = c.converterAnswer;
    gExported.clear();
    EXPECT_EQ(ExportRenderedPicture(picture.get()), c.expected);
    if (!c.confirm) continue;
    ASSERT_EQ(gExported.size(), 552u);
    EXPECT_TRUE(std::all_of(gExported.begin(), gExported.begin() + 512,
                            [](std::uint8_t b) { return b == 0; }));
    // The size word and frame (the first ten bytes) go big-endian, as a
    // picture file holds them; the rest as it stands.
    EXPECT_EQ(gExported[512], 2);
    EXPECT_EQ(gExported[513], 1);
    EXPECT_EQ(gExported[521], 9);
    EXPECT_EQ(gExported[522], 11);
    EXPECT_EQ(gExported[551], 40);
    EXPECT_FALSE(std::filesystem::exists(gExportedFile)) << "the file is deleted";
  }
  SetPictureFormatConverter(savedConverter);
  SetSaveDialogRunner(savedRunner);
}

}  // namespace
