// The clipboard contents of the display by render mode.
#include <gtest/gtest.h>

#include <vector>

#include "core/alerts.h"
#include "core/layout.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "geometry/boolean_state.h"
#include "model3d/comp3d_builder.h"
#include "model3d/hatch_element.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "render3d/display/conversion.h"
#include "render3d/display/display_copy.h"
#include "render3d/display/hidden_lines.h"
#include "render3d/show3d.h"
#include "tests/common/display_box.h"
#include "tests/tools/tools_test_support.h"
#include "tools2d/tools2d_unit.h"

namespace {

class DisplayCopyTest : public tools_test::ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    previousBinding_ = GetShow3DBinding();
    Show3DUnitInit();
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(2);
    });
    previousResultKind_ = InstallBooleanResultKind({});
    InstallHatchResultKind();
    tb::GetGWorld(&savedPort_, &savedDevice_);
    const tb::Rect bounds{-100, -100, 100, 100};
    ASSERT_EQ(tb::NewGWorld(&world_, 32, &bounds, tb::CTabHandle{}, nullptr, 0), 0);
    tb::SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    InstallBooleanResultKind(previousResultKind_);
    SetAlertPresenter(previousAlerts_);
    ToolsTest::TearDown();
    SetShow3DBinding(previousBinding_);
  }
  // A closed box 40 pixels wide in front of the display's camera.
  static void AddBox(TMainDocument& d) {
    ASSERT_TRUE(test_support::AddBoxInFrontOfDisplay(d, 40, true));
    d.show3D->windowRect = tb::Rect{-100, -100, 100, 100};
  }
  static void Dispose(tb::Handle g) {
    if (TTool* tool = ToolOfElement(g)) tool->DisposeElement(&g);
  }

  const Show3DBinding* previousBinding_ = nullptr;
  BooleanResultKind previousResultKind_;
  AlertPresenter previousAlerts_;
  std::vector<std::string> alerts_;
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
};

// Wireframe: all six faces of the box in world units, and the display
// keeps no lists; hidden lines: the visible segments of the kept lists.
TEST_F(DisplayCopyTest, EachModeCopiesItsElements) {
  TMainDocument& d = NewDocument();
  AddBox(d);
  TShow3D& display = *d.show3D;
  std::uint32_t scrap = 0;
  tb::Handle wire = CopyShow3DContents(display, scrap);
  EXPECT_EQ(scrap, kElementScrapType);
  ASSERT_TRUE(wire);
  EXPECT_EQ(GroupMemberCount(wire), 6) << "every face, the hidden ones too";
  EXPECT_FALSE(display.segmentLists);
  const double width =
      ElementHeader(GroupMember(wire, 1))->maxH - ElementHeader(GroupMember(wire, 1))->minH;
  EXPECT_LT(width, 2 * 40 / gShow3DInverseScale) << "world units, not pixels";
  Dispose(wire);

  display.renderMode = 2;
  ComputeHiddenLines(display);
  ASSERT_GT(display.segmentListCount, 0);
  tb::Handle hidden = CopyShow3DContents(display, scrap);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(GroupMemberCount(hidden), display.segmentListCount);
  Dispose(hidden);
  display.segmentListsIncomplete = true;
  EXPECT_FALSE(CopyShow3DContents(display, scrap)) << "an incomplete build is not copied";
  EXPECT_TRUE(alerts_.empty());
}

// A conversion into the drawing, made while the display shows its
// wireframe, leaves the wireframe copy whole: every face of the box.
TEST_F(DisplayCopyTest, TheWireframeIsCopiedAfterAConversion) {
  TMainDocument& d = NewDocument();
  AddBox(d);
  TShow3D& display = *d.show3D;
  const double eye[3] = {0, 0, 0};
  tb::Handle converted =
      ConvertShow3DToDrawing(display, 1, eye, ClipRect{-1e100, -1e100, 1e100, 1e100});
  ASSERT_TRUE(converted);
  Dispose(converted);
  std::uint32_t scrap = 0;
  tb::Handle wire = CopyShow3DContents(display, scrap);
  ASSERT_TRUE(wire);
  EXPECT_EQ(GroupMemberCount(wire), 6);
  Dispose(wire);
  EXPECT_TRUE(alerts_.empty());
}

// Without 3D elements nothing is copied; a large picture asks first.
TEST_F(DisplayCopyTest, NothingToCopyWithoutAnyDisplayContents) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  std::uint32_t scrap = 0;
  for (std::int32_t mode : {1, 2, 3}) {
    display.renderMode = mode;
    EXPECT_FALSE(CopyShow3DContents(display, scrap)) << mode;
    EXPECT_EQ(scrap, kElementScrapType);
  }
  display.renderMode = 1;
  EXPECT_TRUE(alerts_.empty());
}

// A rendering over the size limit asks first: the first button exports the
// picture to a file and copies nothing, the second copies it all the same.
// A copy is made at the drawing's base zoom, so that its size in the drawing
// does not depend on the zoom it is shown at, and the zoom shown comes back.
TEST_F(DisplayCopyTest, TheLargePictureQuestionByButton) {
  InitTools2DUnit();
  struct Case {
    const char* name;
    bool large;
    std::int16_t button;
    bool copied;
  };
  const Case cases[] = {{"export instead", true, 1, false},
                        {"copy all the same", true, 2, true},
                        {"small: no question", false, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainDocument& d = NewDocument();
    TShow3D& display = *d.show3D;
    TLayOut& layout = *d.layout;
    display.renderMode = 3;
    const tb::Rect frame{0, 0, 20, 30};
    display.renderedPicture = tb::OpenPicture(&frame);
    tb::FrameRect(&frame);
    tb::ClosePicture();
    // Past the picture's end, as a large rendering's pixels would be.
    if (c.large) {
      tb::SetHandleSize(display.renderedPicture, tb::Size(kLargestCopiedPicture + 1));
      ASSERT_EQ(tb::GetHandleSize(display.renderedPicture), tb::Size(kLargestCopiedPicture + 1));
    }
    // The drawing shown at a quarter of its base zoom's size.
    const double shown = layout.drawingScale * 4;
    layout.LayOutSetZoomScale(shown, false);
    UpdateShow3DInverseScale(display);
    const double inverseScale = gShow3DInverseScale;
    std::vector<std::string> asked;
    const AlertPresenter previous = SetAlertPresenter([&](const AlertRequest& r) {
      asked.push_back(r.message);
      // The export's file dialog is not answered: nothing is written.
      return asked.size() == 1 ? c.button : std::int16_t(2);
    });
    std::uint32_t scrap = 0;
    tb::Handle copy = CopyShow3DContents(display, scrap);
    SetAlertPresenter(previous);
    EXPECT_EQ(asked.size() >= 1, c.large);
    EXPECT_EQ(bool(copy), c.copied);
    EXPECT_EQ(layout.viewScale, shown) << "the zoom shown comes back";
    EXPECT_EQ(gShow3DInverseScale, inverseScale);
    if (copy) {
      EXPECT_EQ(ToolOfElement(copy)->kind, 34);
      const ElementRecord* e = ElementHeader(copy);
      EXPECT_NEAR(e->maxH - e->minH, 30 * layout.unitsPerPixelSecond * layout.drawingScale, 1e-9)
          << "30 pixels at the base zoom";
      Dispose(copy);
    }
    display.renderMode = 1;
    InvalidateRendering(display);
  }
}

// A kept rendering is copied as a picture element with its own copy of the
// picture: the display may drop its picture afterwards.
TEST_F(DisplayCopyTest, ARenderingIsCopiedAsAPictureElement) {
  InitTools2DUnit();
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  display.renderMode = 3;
  const tb::Rect frame{0, 0, 20, 30};
  display.renderedPicture = tb::OpenPicture(&frame);
  tb::FrameRect(&frame);
  tb::ClosePicture();
  std::uint32_t scrap = 0;
  tb::Handle copy = CopyShow3DContents(display, scrap);
  ASSERT_TRUE(copy);
  EXPECT_EQ(scrap, kElementScrapType);
  EXPECT_EQ(ToolOfElement(copy)->kind, 34);
  InvalidateRendering(display);
  EXPECT_FALSE(display.renderedPicture);
  const ElementRecord* e = ElementHeader(copy);
  EXPECT_NEAR(e->maxH - e->minH, 30.0 * (e->maxV - e->minV) / 20.0, 1e-9)
      << "framed by the picture";
  Dispose(copy);
  display.renderMode = 1;
  EXPECT_TRUE(alerts_.empty());
}

}  // namespace
