#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/files/file_io.h"

#include "platform/framework/dialog.h"
#include "render3d/display_dialogs.h"
#include "render3d/show3d.h"

namespace {

int gRefreshes = 0;
void CountRefresh() { ++gRefreshes; }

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
    gRefreshes = 0;
    gRenderOptionsPanel = 1;
    previousRefresher_ = SetDisplayWindowsRefresher(CountRefresh);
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
    gRefreshes = 0;
    FakeRenderOptions::edit = c.edit;
    EXPECT_TRUE(RunRenderOptionsDialog(*display_)) << c.name;
    EXPECT_EQ(gRefreshes, c.refreshes) << c.name;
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

fw::IDType gMovieAnswer = fw::kOkItem;
MovieSettingsValues gShown;
MovieSettingsValues gLeft;
fw::IDType FakeMovieRunner(const std::string&, TLayerG*, MovieSettingsValues& values) {
  gShown = values;
  values = gLeft;
  return gMovieAnswer;
}

TEST(MovieSettings, IntervalIsShownTimesThreeAndTheRangeFollowsItsCheckBox) {
  MovieSettingsRunner previous = SetMovieSettingsRunner(FakeMovieRunner);
  std::int16_t frame[2] = {240, 320};
  MovieSettings walk{2, 0x8000, 5, 9};  // interval 0.5
  gLeft = MovieSettingsValues{};
  gLeft.compressor = 3;
  gLeft.intervalShown = 3.0;
  gLeft.width = 640;
  gLeft.height = 480;
  gLeft.rangeOn = false;
  gLeft.from = 7;
  gLeft.to = 8;
  gMovieAnswer = fw::kOkItem;
  EXPECT_FALSE(RunMovieSettingsDialog(frame, nullptr, walk, "Movie"));
  EXPECT_EQ(gShown.intervalShown, 1.5);
  EXPECT_EQ(gShown.width, 320);
  EXPECT_EQ(gShown.height, 240);
  EXPECT_EQ(walk.compressor, 3);
  EXPECT_EQ(walk.frameInterval, 0x10000);
  EXPECT_EQ(walk.firstFrame, 0);
  EXPECT_EQ(walk.lastFrame, 0);
  EXPECT_EQ(frame[1], 640);
  EXPECT_EQ(frame[0], 480);

  gLeft.rangeOn = true;
  gMovieAnswer = fw::kCancelItem;
  EXPECT_FALSE(RunMovieSettingsDialog(frame, nullptr, walk, "Movie"));
  EXPECT_EQ(walk.compressor, 3) << "cancel keeps the settings";
  gMovieAnswer = fw::kOkItem;
  RunMovieSettingsDialog(frame, nullptr, walk, "Movie");
  EXPECT_EQ(walk.firstFrame, 7);
  EXPECT_EQ(walk.lastFrame, 8);
  SetMovieSettingsRunner(previous);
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
  ColourPicker previous = SetColourPicker(Decline);
  button->RespondToEvent(fw::mButtonHit, nullptr, nullptr);
  EXPECT_EQ(button->colour, (tb::RGBColor{1, 1, 1}));
  SetColourPicker(PickRed);
  button->RespondToEvent(fw::mButtonHit + 100, nullptr, nullptr);
  EXPECT_EQ(button->colour, (tb::RGBColor{1, 1, 1})) << "other events pick nothing";
  button->RespondToEvent(fw::mButtonHit, nullptr, nullptr);
  EXPECT_EQ(button->colour, (tb::RGBColor{0xFFFF, 0, 0}));
  SetColourPicker(previous);
  button->Free();
}

}  // namespace

namespace {

std::vector<std::uint8_t> gExported;
std::int16_t gExportResult = 0;
tb::FSSpec gExportedFile{};
std::int16_t ExportThrough(const tb::FSSpec& file) {
  gExportedFile = file;
  std::int16_t ref = 0;
  if (tb::FSpOpenDF(file, tb::fsRdPerm, &ref) != 0) return -1;
  std::int32_t n = 1024;
  gExported.assign(std::size_t(n), 0xEE);
  tb::FSRead(ref, &n, gExported.data());
  gExported.resize(std::size_t(n));
  tb::FSClose(ref);
  return gExportResult;
}

TEST(RenderedPictureExport, TemporaryFileHoldsZerosThenThePictureAndIsRemoved) {
  RenderExportServices saved = DisplayExportServices();
  DisplayExportServices().exportPictureFileByDialog = ExportThrough;
  tb::OwnedHandle picture(tb::NewHandle(40));
  for (int i = 0; i < 40; ++i) tb::Deref(picture.get())[i] = std::uint8_t(i + 1);
  for (std::int16_t result : {0, -128, -34}) {
    gExportResult = result;
    EXPECT_EQ(ExportRenderedPicture(picture.get()), result);
    ASSERT_EQ(gExported.size(), 552u);
    EXPECT_TRUE(std::all_of(gExported.begin(), gExported.begin() + 512,
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(gExported[512], 1);
    EXPECT_EQ(gExported[551], 40);
    std::int16_t ref = 0;
    EXPECT_NE(tb::FSpOpenDF(gExportedFile, tb::fsRdPerm, &ref), 0) << "the file is deleted";
  }
  DisplayExportServices() = saved;
}

}  // namespace
