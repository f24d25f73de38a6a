/*
 * Checks a display's defaults, geometry and the dropping of its rendering, first on a bare display
 * and then on displays that belong to documents. The first fixture attaches a display to nothing
 * and installs a counter as the window refresher, so a test can tell whether an invalidation asked
 * for a redraw. The second builds on the tools tests' documents, initialises the 3D unit and
 * reaches the display through menu commands and the binding. Refresher and binding are both
 * global, so each fixture saves the previous one and puts it back.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include "document/file_handler.h"
#include "platform/framework/file.h"

#include <cmath>

#include "document/element_list.h"
#include "document/symbol_entries.h"
#include "render3d/show3d.h"
#include "tests/tools/tools_test_support.h"

namespace {

int gRefreshes = 0;
void CountRefresh() { ++gRefreshes; }

class Show3DTest : public testing::Test {
 protected:
  void SetUp() override {
    gRefreshes = 0;
    previous_ = SetDisplayWindowsRefresher(CountRefresh);
    display_ = new TShow3D();
    display_->AttachToDocument(nullptr, nullptr, nullptr, nullptr);
  }
  // Releases whatever a test left in the display before freeing it. The previous refresher goes
  // back last, so a refresh caused by this clean-up still reaches the counter and not the earlier
  // callback.
  void TearDown() override {
    ReleaseLightRecords(*display_);
    display_->renderMode = 1;
    InvalidateRendering(*display_);
    display_->Free();
    SetDisplayWindowsRefresher(previous_);
  }
  TShow3D* display_ = nullptr;
  DisplayWindowsRefresher previous_ = nullptr;
};

TEST_F(Show3DTest, NewDisplayHasItsDefaults) {
  const TShow3D& d = *display_;
  // Every value is widened to double so that one table can hold fields of different types.
  // Longitude and latitude are written as float literals first: 74.017f differs from the double
  // 74.017 by far more than the 1e-12 tolerance. The sunDirection z of 0.5 is the sine of the 30
  // degree sunAltitude.
  struct Case {
    const char* field;
    double got, want;
  } cases[] = {
      {"settingsTag", double(d.settingsTag), double(0x53333031)},
      {"perspective", double(d.perspective), 1},
      {"sunAltitude", d.sunAltitude, 30},
      {"sunAzimuth", d.sunAzimuth, 70},
      {"sunDirection z", d.sunDirection[2], 0.5},
      {"antiAliasing", double(d.antiAliasing), 1},
      {"lens", d.lens, 400},
      {"renderSizeKind", double(d.renderSizeKind), 2},
      {"renderSizeUnit", double(d.renderSizeUnit), 2},
      {"resolution", double(d.resolution), 72},
      {"background red", double(d.backgroundColour.red), 0xFFFF},
      {"keepProportions", double(d.keepProportions), 1},
      {"renderWidth", d.renderWidth, 320},
      {"renderHeight", d.renderHeight, 200},
      {"useMaterials", double(d.useMaterials), 1},
      {"computeTransparency", double(d.computeTransparency), 1},
      {"computeReflections", double(d.computeReflections), 1},
      {"ambientLight", double(d.ambientLight), 64},
      {"brightness", double(d.brightness), 100},
      {"lightRasterBudget", double(d.lightRasterBudget), 2000},
      {"naturalLight", double(d.naturalLight), 0},
      {"artificialLights", double(d.artificialLights), 1},
      {"sunPositionMode", double(d.sunPositionMode), 2},
      {"longitude", double(d.longitude), double(74.017f)},
      {"latitude", double(d.latitude), double(40.72f)},
      {"timeZone", double(d.timeZone), 5},
      {"month", double(d.month), 1},
      {"day", double(d.day), 1},
      {"hour", double(d.hour), 15},
      {"viewAzimuth", d.viewAzimuth, -90},
      {"viewElevation", d.viewElevation, 0},
      {"renderMode", double(d.renderMode), 1},
      {"movieHeight", double(d.movieHeight), 240},
      {"movieWidth", double(d.movieWidth), 320},
      {"nearDepth", d.nearDepth, 0.001},
      {"farDepth", d.farDepth, 0.001},
      {"projectionKind", double(d.projectionKind), 1},
      {"pictureScale", d.pictureScale, 1},
      {"lightCount", double(d.lightCount), 0},
      {"segmentListCount", double(d.segmentListCount), 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-12) << c.field;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.locationName + 1), d.locationName[0]),
            "New York");
}

TEST_F(Show3DTest, StandardViewsGiveTheirAxes) {
  // In each row dir is the cross product of u and v, and sign is that of dir's one non-zero
  // component. For view 3, (0, 0, -1) x (0, 1, 0) gives (1, 0, 0), so the sign is 1. A changed row
  // has to keep both relations.
  struct Case {
    std::int16_t view;
    double sign;
    double u[3], v[3], dir[3];
  } cases[] = {
      {1, -1, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {2, 1, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {3, 1, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},   {4, -1, {0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
      {5, 1, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},  {6, -1, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    float az = 0, el = 0;
    StandardViewAngles(c.view, az, el);
    EXPECT_EQ(StandardViewSign(c.view), c.sign) << c.view;
    SetViewPoint(*display_, az, el);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(double(display_->viewAxisU[a]), c.u[a], 1e-12) << c.view << " u" << a;
      EXPECT_NEAR(double(display_->viewAxisV[a]), c.v[a], 1e-12) << c.view << " v" << a;
      EXPECT_NEAR(double(display_->viewDirection[a]), c.dir[a], 1e-12) << c.view << " d" << a;
    }
  }
  // An unknown view must leave the caller's angles as they were, which is why they start from
  // values that none of the checks above produce by default, and its sign is 0.
  for (std::int16_t unknown : {0, 7, -1}) {
    float az = 12.5f, el = -3.0f;
    StandardViewAngles(unknown, az, el);
    EXPECT_EQ(az, 12.5f);
    EXPECT_EQ(el, -3.0f);
    EXPECT_EQ(StandardViewSign(unknown), 0.0);
  }
}

TEST_F(Show3DTest, EyePointTakesYFirst) {
  const double y = 1, x = 2, z = 3;
  display_->SetEyePoint(&y, &x, &z);
  EXPECT_EQ(double(display_->eyePoint[0]), 2);
  EXPECT_EQ(double(display_->eyePoint[1]), 1);
  EXPECT_EQ(double(display_->eyePoint[2]), 3);
}

TEST_F(Show3DTest, InvalidationRefreshesOnlyWhenSomethingWasDropped) {
  // A refresh is due when the mode was not 1 or a picture was held, and then exactly once. Each
  // case also carries segment lists, so the first row shows that dropping those alone refreshes
  // nothing.
  struct Case {
    std::int32_t mode;
    bool picture;
    int refreshes;
  } cases[] = {{1, false, 0}, {2, false, 1}, {3, false, 1}, {1, true, 1}};
  for (const Case& c : cases) {
    gRefreshes = 0;
    display_->renderMode = c.mode;
    display_->pictureScale = 2.5;
    if (c.picture) display_->renderedPicture = tb::NewHandle(16);
    // Segment lists of two element blocks.
    display_->segmentLists = tb::NewHandle(8);
    // The outer block is an array of 4-byte handle ids, one for each inner block, so 8 bytes hold
    // two. segmentListCount has to match the number of ids stored.
    for (int i = 0; i < 2; ++i) {
      const std::uint32_t id = tb::NewHandle(120).id;
      std::memcpy(tb::Deref(display_->segmentLists) + 4 * i, &id, 4);
    }
    display_->segmentListCount = 2;
    InvalidateRendering(*display_);
    EXPECT_EQ(gRefreshes, c.refreshes) << c.mode << c.picture;
    EXPECT_EQ(display_->renderMode, 1);
    EXPECT_FALSE(display_->renderedPicture);
    EXPECT_FALSE(display_->segmentLists);
    EXPECT_EQ(display_->segmentListCount, 0);
    EXPECT_EQ(display_->pictureScale, 1.0);
  }
}

TEST_F(Show3DTest, LightRecordsAreReleasedWithoutOpenFiles) {
  display_->lightRecords = tb::NewHandleClear(2 * sizeof(LightRecord));
  display_->lightCount = 2;
  ReleaseLightRecords(*display_);
  EXPECT_FALSE(display_->lightRecords);
  EXPECT_EQ(display_->lightCount, 0);
}

TEST_F(Show3DTest, VisibleListGuardRestoresBothFlags) {
  TLayerG list;
  // Covers the four combinations of the two flags, so a guard that restored fixed values instead
  // of the saved ones would fail.
  struct Case {
    std::uint8_t active, readOnly;
  } cases[] = {{0, 1}, {1, 0}, {0, 0}, {1, 1}};
  for (const Case& c : cases) {
    list.active = c.active;
    list.readOnly = c.readOnly;
    {
      TVisiLayerG guard(&list);
      EXPECT_EQ(list.active, 1);
      EXPECT_EQ(list.readOnly, 0);
    }
    EXPECT_EQ(list.active, c.active);
    EXPECT_EQ(list.readOnly, c.readOnly);
  }
  TVisiLayerG none(nullptr);  // restores nothing, touches nothing
}

// Each 16-bit channel gives its high byte, with red in bits 16 to 23 and blue lowest, and the top
// byte stays 0. Scaling drops the fraction: at 0.5 the red 0xFF becomes 127.5 and is stored as
// 0x7F, while the blue 0x01 becomes 0.5 and is stored as 0.
TEST(Show3DHelpers, PixelPackingAndTheInverseScale) {
  EXPECT_EQ(PackRGBToPixel({0xFFFF, 0x8000, 0x0100}, 1.0), 0x00FF8001u);
  EXPECT_EQ(PackRGBToPixel({0xFFFF, 0x8000, 0x0100}, 0.5), 0x007F4000u);
  EXPECT_EQ(PackRGBToPixel({0xFFFF, 0xFFFF, 0xFFFF}, 0.0), 0u);
}

class DocumentDisplayTest : public tools_test::ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    previous_ = GetShow3DBinding();
    Show3DUnitInit();
  }
  // The base fixture is torn down while the binding installed by the 3D unit is still in place;
  // only then does the previous one return.
  void TearDown() override {
    ToolsTest::TearDown();
    SetShow3DBinding(previous_);
  }
  const Show3DBinding* previous_ = nullptr;
};

TEST_F(DocumentDisplayTest, EveryDocumentHasItsDisplayOverTheShared3DList) {
  TMainDocument& d = NewDocument();
  ASSERT_NE(d.show3D, nullptr);
  EXPECT_EQ(d.show3D->objectList, d.Space(1)->list3D);
  EXPECT_EQ(d.show3D->toolHandler, d.toolHandler);
  EXPECT_EQ(d.show3D->layOut, d.layout);
  EXPECT_EQ(d.show3D->renderMode, 1);
  EXPECT_EQ(int(d.show3D->perspective), 1);
  const fw::ClassDesc* desc = fw::FindClassDesc("TShow3D");
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->parentName, "TObject");
  EXPECT_NE(fw::FindClassDesc("TVisiLayerG"), nullptr);
  EXPECT_EQ(fw::FindClassDesc("TLightSourceTool")->parentName, "TTool3D");
}

// What the document asks of its display when it leaves the 3D view and
// when symbol instances are refreshed.
TEST_F(DocumentDisplayTest, TheDocumentDropsTheRenderingAndTheLightRecords) {
  TMainDocument& d = NewDocument();
  ASSERT_NE(d.show3D, nullptr);
  const Show3DBinding* b = GetShow3DBinding();
  ASSERT_TRUE(b && b->dropRendering);
  TShow3D& display = *d.show3D;
  display.lightRecords = tb::NewHandleClear(2 * sizeof(LightRecord));
  display.lightCount = 2;
  display.renderMode = 3;
  display.renderedPicture = tb::NewHandleClear(16);
  b->dropRendering(display);
  EXPECT_FALSE(display.lightRecords);
  EXPECT_FALSE(display.renderedPicture);
  EXPECT_EQ(display.renderMode, 1);

  // Filled again because dropRendering has just released the first records, and the refresh needs
  // something to drop.
  display.lightRecords = tb::NewHandleClear(2 * sizeof(LightRecord));
  display.lightCount = 2;
  RefreshSymbolInstances(d, 2);
  EXPECT_FALSE(display.lightRecords) << "instances may carry lights";
  EXPECT_EQ(display.lightCount, 0);
}

TEST_F(DocumentDisplayTest, TheDisplaySettingsTravelWithTheDrawingFile) {
  TMainDocument& d = NewDocument();
  ASSERT_NE(d.show3D, nullptr);
  // Both values differ from the defaults of 400 and -90, so they can only match in the second
  // document if they came from the file. They are also exact in binary, which allows the
  // comparison without a tolerance.
  d.show3D->lens = 35.0;
  d.show3D->viewAzimuth = 1.25;
  // The process id keeps test processes running side by side from sharing one file.
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                     ("display_" + std::to_string(::getpid()) + ".OBX");
  d.GetFile()->Specify(path);
  d.SaveDrawingFile(kSaveCommand);
  TMainDocument& e = NewDocument();
  e.GetFile()->Specify(path);
  e.ReadFromFile(false);
  std::filesystem::remove(path);
  const double lens = e.show3D->lens;
  const double azimuth = e.show3D->viewAzimuth;
  EXPECT_EQ(lens, 35.0);
  EXPECT_EQ(azimuth, 1.25);
  EXPECT_TRUE(e.keptDisplaySection.empty());  // read by the display itself
}

}  // namespace

namespace {

// Commands 144 and 145 set the display's perspective flag and drop its
// rendering; the menus read the flags back.
TEST_F(DocumentDisplayTest, ProjectionCommandsSetThePerspectiveFlag) {
  TMainDocument& d = NewDocument();
  ASSERT_NE(d.show3D, nullptr);
  const Show3DBinding* b = GetShow3DBinding();
  ASSERT_TRUE(b && b->setPerspective && b->perspective && b->stereo);
  // The flag starts at 1, so beginning with 145 makes each row a real change.
  struct Case {
    std::int16_t command;
    bool perspective;
  } cases[] = {{145, false}, {144, true}, {145, false}};
  for (const Case& c : cases) {
    // Set before each command, because the previous row has already brought the mode back to 1.
    d.show3D->renderMode = 3;
    d.RunMenuCommand(c.command);
    EXPECT_EQ(d.show3D->perspective != 0, c.perspective) << c.command;
    EXPECT_EQ(b->perspective(*d.show3D), c.perspective) << c.command;
    EXPECT_EQ(d.show3D->renderMode, 1) << "the rendering is dropped";
  }
  d.show3D->stereo = 1;
  EXPECT_TRUE(b->stereo(*d.show3D));
}

// Commands 227 and 228 set the depth limit of what the document shows: in
// the 3D view mode the display's own, dropping its rendering only when the
// switch changes; otherwise the current space's, which the display keeps out
// of.
TEST_F(DocumentDisplayTest, DepthLimitCommandsSetTheSwitchOfWhatIsShown) {
  TMainDocument& d = NewDocument();
  ASSERT_NE(d.show3D, nullptr);
  ASSERT_NE(d.currentSpace, nullptr);
  // The rows build on each other and must keep their order. The second repeats 228 and so drops
  // nothing. The fourth turns on the space's switch, which the fifth leaves on because in mode 3
  // the command goes to the display, whose switch is already off. The last turns the space's
  // switch off again.
  struct Case {
    std::int16_t mode, command;
    bool display, space, dropped;
  } cases[] = {
      {3, 228, true, false, true},  {3, 228, true, false, false}, {3, 227, false, false, true},
      {1, 228, false, true, false}, {3, 227, false, true, false}, {2, 227, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", command " << c.command);
    d.displayState.documentMode = c.mode;
    d.show3D->renderMode = 3;
    d.RunMenuCommand(c.command);
    EXPECT_EQ(d.show3D->clipDepth != 0, c.display);
    EXPECT_EQ(d.currentSpace->viewBlock.depthLimitOn != 0, c.space);
    EXPECT_EQ(d.show3D->renderMode == 1, c.dropped);
  }
}

}  // namespace
