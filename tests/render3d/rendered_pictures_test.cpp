// Picture elements made from renderings: they keep the camera of their
// picture, and command 553 renders them again with it (undoably) after
// the model changed, whatever the display looks at now.
#include <gtest/gtest.h>

#include "document/document_parts.h"
#include "document/vrel_command.h"
#include "platform/quickdraw/picture_playback.h"
#include "render3d/display/display_copy.h"
#include "render3d/renderer/rendered_pictures.h"
#include "tests/render3d/renderer_fixture.h"
#include "tools2d/picture_element.h"

namespace {

using namespace renderer_test;

class RenderedPicturesTest : public RendererTest {
 protected:
  // The colour at the centre of the element's picture, played into a
  // world of its frame.
  static std::uint32_t CentreOf(tb::Handle element) {
    const tb::Handle picture(PictureRecord(element)->picture);
    const tb::Rect frame = tb::GetPictureFrame(picture);
    tb::GWorldPtr world = nullptr;
    EXPECT_EQ(tb::NewGWorld(&world, 32, &frame, tb::CTabHandle{}, nullptr, 0), 0);
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(world, nullptr);
    tb::DrawPicture(picture, &frame);
    tb::SetGWorld(port, device);
    tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
    const int row = (frame.bottom - frame.top) / 2, column = (frame.right - frame.left) / 2;
    auto* base = reinterpret_cast<std::uint8_t*>(tb::GetPixBaseAddr(pm));
    const std::uint32_t p =
        reinterpret_cast<std::uint32_t*>(base + row * tb::GetPixRowBytes(pm))[column] & 0xFFFFFF;
    tb::DisposeGWorld(world);
    return p;
  }
  static tb::Rect FrameOf(tb::Handle element) {
    return tb::GetPictureFrame(tb::Handle(PictureRecord(element)->picture));
  }
};

TEST_F(RenderedPicturesTest, TheElementKeepsItsCameraAndIsRenderedAgainWithIt) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  tb::Handle box = AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
  ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-30, -40, 30, 40}), 0);
  tb::Handle element = MakeRenderedPictureElement(display);
  ASSERT_TRUE(element);
  ASSERT_TRUE(HoldsRendering(element));
  const PictureCamera kept = ReadPictureCamera(element);
  EXPECT_EQ(kept.kind, kRenderingKind);
  EXPECT_DOUBLE_EQ(kept.azimuth, display.viewAzimuth);
  EXPECT_DOUBLE_EQ(kept.eyePoint[1], display.eyePoint[1]);
  EXPECT_DOUBLE_EQ(kept.lens, display.lens);
  EXPECT_EQ(kept.perspective, 0);
  EXPECT_EQ(CentreOf(element) & 0xFF0000, 0xFF0000u) << "the red box";
  const tb::Rect frame = FrameOf(element);

  // The box turns blue and the display looks elsewhere, in perspective.
  MeshFieldsOf(box)->penColour = {0, 0, 0xFFFF};
  SetViewPoint(display, 30, -20);
  display.perspective = 1;
  const double azimuth = display.viewAzimuth;
  ASSERT_TRUE(RerenderPictureElement(display, element));
  EXPECT_EQ(CentreOf(element), 0x0000FFu) << "the box from the kept camera, in its new colour";
  EXPECT_EQ(FrameOf(element), frame);
  EXPECT_EQ(ReadPictureCamera(element).azimuth, kept.azimuth);
  EXPECT_EQ(ReadPictureCamera(element).lens, kept.lens);
  EXPECT_EQ(std::uint32_t{PictureRecord(element)->raster}, 0u)
      << "a small picture has no raster copy";
  // The display keeps its own camera and shows no rendering.
  EXPECT_DOUBLE_EQ(display.viewAzimuth, azimuth);
  EXPECT_EQ(display.perspective, 1);
  EXPECT_EQ(display.renderMode, 1);
  EXPECT_FALSE(display.renderedPicture);

  // A picture that is no rendering is left alone.
  tb::Handle plain =
      MakePictureElement(*d.toolHandler, tb::Handle(PictureRecord(element)->picture), true);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(HoldsRendering(plain));
  const std::uint32_t before = PictureRecord(plain)->picture;
  EXPECT_FALSE(RerenderPictureElement(display, plain));
  EXPECT_EQ(std::uint32_t{PictureRecord(plain)->picture}, before);
  EXPECT_FALSE(HoldsRendering(box)) << "not a picture element";
  TTool* tool = ToolOfElement(element);
  tool->DisposeElement(&element);
  tool->DisposeElement(&plain);
}

// Command 553 renders every selected rendering again, undoably, and passes
// over the other selected pictures.
TEST_F(RenderedPicturesTest, CommandRendersTheSelectedRenderingsAgainWithUndo) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  tb::Handle box = AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
  ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-30, -40, 30, 40}), 0);
  tb::Handle rendering = MakeRenderedPictureElement(display);
  tb::Handle plain = MakePictureElement(*d.toolHandler, display.renderedPicture, true);
  ASSERT_TRUE(rendering && plain);
  TLayerHandler& space = *d.Space(1);
  TLayerG& list = *space.list2D;
  space.AddElement(rendering, false, false, false);
  space.AddElement(plain, false, false, false);
  const std::int32_t at = list.ElementCount() - 2;
  ASSERT_EQ(list.ElementAt(at), rendering);
  for (tb::Handle h : {rendering, plain}) ElementHeader(h)->selected = 1;
  const std::uint32_t plainPicture = PictureRecord(plain)->picture;
  MeshFieldsOf(box)->penColour = {0, 0, 0xFFFF};

  auto* command = new TVrelCommand();
  command->InitForDocument(kRerenderPicturesCommand, d);
  command->PerformAction();
  EXPECT_TRUE(command->CanUndo());
  EXPECT_EQ(CentreOf(list.ElementAt(at)), 0x0000FFu);
  EXPECT_EQ(std::uint32_t{PictureRecord(list.ElementAt(at + 1))->picture}, plainPicture);
  command->UndoAction();
  EXPECT_EQ(CentreOf(list.ElementAt(at)) & 0xFF0000, 0xFF0000u) << "the red picture is back";
  EXPECT_TRUE(HoldsRendering(list.ElementAt(at)));
  command->Free();
}

}  // namespace
