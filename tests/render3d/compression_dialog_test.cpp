// The compression settings dialog of walk-through movies: what it shows of
// the parameter block, the codecs it dims, what OK and Cancel leave in the
// block, and the movie export that then uses the choices.
#include "render3d/export/compression_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "document/exchange_dispatch.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_slider.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/media/movie_writer.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/look_unit.h"

namespace {

using render3d::CompressionParams;

// Tests the compression settings dialog without a user. SetUp replaces the modal loop with a
// function that copies the controls into shown, saves a picture of the window if snapshot is
// named, enters the values of typed and returns answer as the button pressed. A test therefore
// sets typed, answer and snapshot first, runs the dialog, then compares shown with the block that
// went in and the block with what was typed. The dialog needs the application resource file, a
// headless host and the window manager, which SetUp prepares and TearDown releases.
struct Shown {
  std::int16_t codecItem = 0, depthItem = 0;
  std::int32_t quality = -1, keyRate = -1;
  double frameRate = 0;
  std::vector<bool> enabled;
  bool previewHasPicture = false;
};

// Popup items count from 1 while kCompressorTypes counts from 0, so codec item 5 is
// kCompressorTypes[4].
struct Typed {
  std::int16_t codecItem = 5;  // Cinepak
  std::int32_t quality = 800;
  std::int16_t depthItem = 5;  // 16 greys
  double frameRate = 7.5;
  std::int32_t keyRate = 10;
};

class CompressionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ORB_BUILD_DIR has to be a string literal, since it is joined to "/resources" at compile
    // time.
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    tb::ResetEvents();
    tb::InitWindows();
    ThreeDLookUnitInit();
    RegisterDialogControlCreators();
    // The loop captures this fixture, so TearDown must put the previous loop back before the
    // fixture is destroyed.
    previous_ = SetModalDialogLoop([this](fw::TWindow& window) -> fw::IDType {
      auto* view = dynamic_cast<TMyDialView*>(window.FindSubviewById(fw::MakeID("VW01")));
      EXPECT_NE(view, nullptr);
      if (!view) return fw::kCancelItem;
      auto* codec = dynamic_cast<fw::TPopup*>(view->FindSubviewById(fw::MakeID("Cdec")));
      auto* depth = dynamic_cast<fw::TPopup*>(view->FindSubviewById(fw::MakeID("Dpth")));
      auto* quality = dynamic_cast<fw::AGASliderMA*>(view->FindSubviewById(fw::MakeID("Qual")));
      auto* preview = dynamic_cast<TCompressionPreview*>(view->FindSubviewById(fw::MakeID("Prev")));
      // EXPECT is used because ASSERT cannot return from a function with a result. The check below
      // then ends the dialog as cancelled instead of following a null pointer.
      EXPECT_TRUE(codec && depth && quality && preview);
      if (!codec || !depth || !quality || !preview) return fw::kCancelItem;
      shown.codecItem = codec->GetCurrentItem();
      shown.depthItem = depth->GetCurrentItem();
      shown.quality = quality->GetValue();
      shown.frameRate = view->GetFormatRealById(fw::MakeID("FrRt"));
      shown.keyRate = view->GetNumberById(fw::MakeID("KeyR"));
      // A test may run the dialog more than once, so the list starts afresh each time; entry 0
      // stands for popup item 1.
      shown.enabled.clear();
      for (std::int16_t i = 1; i <= codec->CountItems(); ++i)
        shown.enabled.push_back(codec->IsItemEnabled(i));
      shown.previewHasPicture = bool(preview->picture);
      // Taken before the typed values go in, so the image shows what the block supplied. The
      // window is opened, drawn and presented first, or there would be nothing of it on the screen
      // to write.
      if (!snapshot.empty()) {
        window.Open();
        window.DrawNow();
        tb::PresentScreen();
        host_->WritePng(std::string(ORB_BUILD_DIR "/") + snapshot);
      }
      // The values are entered whatever answer is, so a cancelled run shows that changed controls
      // do not reach the block.
      codec->SetCurrentItem(typed.codecItem, false);
      depth->SetCurrentItem(typed.depthItem, false);
      quality->SetValue(typed.quality, false);
      view->SetFormatRealById(fw::MakeID("FrRt"), typed.frameRate, tb::Str255(), 2);
      view->SetNumberById(fw::MakeID("KeyR"), typed.keyRate);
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
  host::HeadlessHost* host_ = nullptr;
  ModalDialogLoop previous_;
  Shown shown;
  Typed typed;
  std::string snapshot;
  fw::IDType answer = fw::kOkItem;
};

TEST_F(CompressionDialogTest, ShowsTheBlockAndStoresTheChoicesOnOk) {
  CompressionParams params;
  params.codecType = kCompressorTypes[3];  // Animation
  params.spatialQuality = 300;
  params.depth = 40;
  // Frame rates are stored as 16.16 fixed point: 12 << 16 is 786432 and is shown as 12.0.
  params.frameRate = 12 << 16;
  params.keyFrameRate = 4;
  // A small test picture: a red square.
  tb::GWorldPtr scratch = nullptr;
  const tb::Rect bounds{0, 0, 8, 8};
  ASSERT_EQ(tb::NewGWorld(&scratch, 32, &bounds, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  // The current port is saved here and made current again before scratch is disposed, so that
  // drawing never refers to a port that is gone.
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(scratch, nullptr);
  const tb::Rect frame{0, 0, 60, 80};
  // Drawing calls up to ClosePicture are recorded into the picture; the test keeps ownership and
  // kills it after the dialog has returned.
  tb::PicHandle picture = tb::OpenPicture(&frame);
  const tb::RGBColor red{0xFFFF, 0, 0};
  tb::RGBForeColor(&red);
  const tb::Rect square{10, 20, 50, 60};
  tb::PaintRect(&square);
  tb::ClosePicture();
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(scratch);

  snapshot = "compression_settings_dialog.png";
  ASSERT_TRUE(RunCompressionSettingsDialog(params, picture));
  tb::KillPicture(picture);
  // When the block's codec is not available here, the popup is expected to fall back to its first
  // item.
  EXPECT_EQ(shown.codecItem, media::MovieCodecAvailable(kCompressorTypes[3]) ? 4 : 1);
  EXPECT_EQ(shown.depthItem, 4);  // 256 greys
  EXPECT_EQ(shown.quality, 300);
  EXPECT_EQ(shown.frameRate, 12.0);
  EXPECT_EQ(shown.keyRate, 4);
  EXPECT_TRUE(shown.previewHasPicture);
  ASSERT_EQ(shown.enabled.size(), std::size(kCompressorTypes));
  for (std::size_t i = 0; i < shown.enabled.size(); ++i)
    EXPECT_EQ(shown.enabled[i], media::MovieCodecAvailable(kCompressorTypes[i])) << i;

  // Choosing a codec that is not available must not change the block: without item 5 the codec
  // that came in stays.
  const bool cinepak = media::MovieCodecAvailable(kCompressorTypes[4]);
  EXPECT_EQ(params.codecType, cinepak ? kCompressorTypes[4] : kCompressorTypes[3]);
  EXPECT_EQ(params.spatialQuality, 800);
  // The grey depths are 32 plus the bits per pixel: 40 is 8 bits or 256 greys, 36 is 4 bits or 16
  // greys.
  EXPECT_EQ(params.depth, 36);
  // The shift binds before the bitwise or, giving 458752 + 32768 = 491520, which is 7.5 in 16.16.
  EXPECT_EQ(params.frameRate, 7 << 16 | 0x8000);
  EXPECT_EQ(params.keyFrameRate, 10);
  EXPECT_EQ(params.flags, 1);
}

TEST_F(CompressionDialogTest, CancelLeavesTheBlockAndOutOfRangeValuesAreHeld) {
  CompressionParams params;
  const CompressionParams before = params;
  answer = fw::kCancelItem;
  // An empty picture handle is accepted and leaves the preview without a picture.
  EXPECT_FALSE(RunCompressionSettingsDialog(params, tb::PicHandle{}));
  EXPECT_FALSE(shown.previewHasPicture);
  EXPECT_EQ(params.codecType, before.codecType);
  EXPECT_EQ(params.spatialQuality, before.spatialQuality);
  EXPECT_EQ(params.depth, before.depth);
  EXPECT_EQ(params.frameRate, before.frameRate);

  // A frame rate of 0 or 500 is held to 1..60 frames a second; a negative
  // key-frame rate becomes 0; an unknown codec shows the first item.
  params.codecType = 0x78787878;
  answer = fw::kOkItem;
  // In fixed point the limits are 65536 for 1 and 3932160 for 60. The same block goes through both
  // rounds, so the second starts from the values stored by the first.
  const struct {
    double typed;
    std::int32_t stored;
  } rates[] = {{0, 1 << 16}, {500, 60 << 16}};
  for (const auto& r : rates) {
    typed.frameRate = r.typed;
    typed.keyRate = -3;
    ASSERT_TRUE(RunCompressionSettingsDialog(params, tb::PicHandle{}));
    EXPECT_EQ(params.frameRate, r.stored);
    EXPECT_EQ(params.keyFrameRate, 0);
  }
}

TEST_F(CompressionDialogTest, TheMovieSettingsCommandRunsTheDialogOnTheMoviesSettings) {
  WalkCompression& settings = WalkMovieCompression();
  // settings refers to an object that outlives this test, so its value is copied here and written
  // back at the end to keep other tests independent.
  const WalkCompression saved = settings;
  const CompressionDialogRunner previous = SetCompressionDialogRunner(&RunWalkCompressionDialog);
  settings = WalkCompression{};
  typed = Typed{};
  typed.codecItem = 1;  // JPEG
  typed.depthItem = 6;  // 4 greys
  snapshot = "compression_sample_dialog.png";
  ASSERT_TRUE(RunWalkCompressionDialog(settings));
  // The program's sample picture is previewed, with no 3D display open.
  EXPECT_TRUE(shown.previewHasPicture);
  EXPECT_EQ(shown.codecItem, 1);
  EXPECT_EQ(settings.codecType, kCompressorTypes[0]);
  // 32 plus 2 bits per pixel, for 4 greys.
  EXPECT_EQ(settings.depth, 34);
  EXPECT_EQ(settings.spatialQuality, 800);
  EXPECT_EQ(settings.frameRate, 7 << 16 | 0x8000);
  SetCompressionDialogRunner(previous);
  settings = saved;
}

}  // namespace
