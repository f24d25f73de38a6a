// Standard views rendered into picture elements: each of the six directions
// gives a picture element of the rectangle's size, the display's camera is
// the same afterwards, and the document's command places the element.
#include "render3d/export/standard_view.h"
#include "render3d/display_dialogs.h"

#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "document/element_edits.h"
#include "document/file_handler.h"
#include "platform/resources/resource_strings.h"
#include "render3d/display/conversion.h"
#include "render3d/export/image_export.h"
#include "render3d/export/picture_file_export.h"
#include "renderer_fixture.h"
#include "tools2d/tools2d_unit.h"

namespace renderer_test {
namespace {

// Renders small box scenes through the standard-view calls and checks the picture elements that
// come back, then does the same for shaded renderings with an export waiting.
// RenderStandardViewIn3D takes a display, a direction from 1 to 6, an eye point and a rectangle,
// and answers an element or an empty handle. RenderStandardViewForDocument starts from a document
// and a world rectangle instead, and its element is also placed, saved and read back. CameraOf and
// ExpectSameCamera bracket the renders to show that the display is left as it was. The export
// tests hang a record on the display and swap in ConvertSpool, which notes its calls in
// gConverted.
class StandardViewTest : public RendererTest {};

// Takes the handle by value, so DisposeElement works on the address of this copy and the caller's
// handle keeps its old value; it must not be used afterwards. An element without a tool is not
// freed here.
void Dispose(tb::Handle g) {
  if (TTool* tool = ToolOfElement(g)) tool->DisposeElement(&g);
}

// Holds values, with no pointers into the display, so a later render cannot change an earlier
// snapshot. A field added here must also be added to CameraOf and ExpectSameCamera, or a change to
// it goes unnoticed.
struct CameraFields {
  tb::Rect windowRect;
  double azimuth, elevation, eye[3], nearDepth, farDepth;
  std::uint8_t perspective, clipDepth;
  std::int32_t projectionKind, renderMode;
  std::int16_t resolution;
};
CameraFields CameraOf(const TShow3D& d) {
  CameraFields c{};
  c.windowRect = d.windowRect;
  c.azimuth = d.viewAzimuth, c.elevation = d.viewElevation;
  std::copy(d.eyePoint, d.eyePoint + 3, c.eye);
  c.nearDepth = d.nearDepth, c.farDepth = d.farDepth;
  c.perspective = d.perspective, c.clipDepth = d.clipDepth;
  c.projectionKind = d.projectionKind, c.renderMode = d.renderMode;
  c.resolution = d.resolution;
  return c;
}
// The two angles may differ by 1e-4. The eye point and the depths must match exactly although they
// are floating point, so recomputing them with a rounding error fails the test.
void ExpectSameCamera(const CameraFields& a, const CameraFields& b) {
  EXPECT_EQ(a.windowRect, b.windowRect);
  EXPECT_NEAR(a.azimuth, b.azimuth, 1e-4);
  EXPECT_NEAR(a.elevation, b.elevation, 1e-4);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(a.eye[k], b.eye[k]);
  EXPECT_EQ(a.nearDepth, b.nearDepth);
  EXPECT_EQ(a.farDepth, b.farDepth);
  EXPECT_EQ(a.perspective, b.perspective);
  EXPECT_EQ(a.clipDepth, b.clipDepth);
  EXPECT_EQ(a.projectionKind, b.projectionKind);
  EXPECT_EQ(a.renderMode, b.renderMode);
  EXPECT_EQ(a.resolution, b.resolution);
}

TEST_F(StandardViewTest, EachDirectionGivesAPictureElementAndKeepsTheCamera) {
  InitTools2DUnit();
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  // Set before the first snapshot, so that a render leaving another projection or other depths
  // behind shows in the comparison.
  display.perspective = 1;
  display.nearDepth = 0.25, display.farDepth = 99;
  AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
  const double u = U();
  const double eye[3] = {0.5 * u, 0.5 * u, 0.5 * u};
  // The rectangle lies off the origin: it is centred before rendering.
  const double rect[4] = {100, 200, 140, 260};
  for (std::int16_t type = 1; type <= 6; ++type) {
    SCOPED_TRACE(type);
    // Taken anew in each round, so a changed camera is reported under the direction that changed
    // it.
    const CameraFields before = CameraOf(display);
    tb::Handle element = RenderStandardViewIn3D(display, type, eye, rect);
    ASSERT_TRUE(element);
    EXPECT_EQ(ToolOfElement(element)->kind, 34) << "a picture element";
    const ElementRecord* e = ElementHeader(element);
    // Coordinates run vertical first: 140 - 100 = 40 high and 260 - 200 = 60 wide, a ratio of 1.5.
    // With the axes swapped it would be about 0.67, far outside the tolerance.
    EXPECT_NEAR((e->maxH - e->minH) / (e->maxV - e->minV), 60.0 / 40.0, 0.05)
        << "framed by the rectangle";
    EXPECT_FALSE(display.renderedPicture) << "the rendering went into the element";
    ExpectSameCamera(CameraOf(display), before);
    // The element was not added to a list, so the test has to free it itself.
    Dispose(element);
  }
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(StandardViewTest, NothingIsRenderedForBadTypesEmptyRectanglesOrACancelledDialog) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
  const double eye[3] = {0, 0, 0};
  const double rect[4] = {-20, -20, 20, 20};
  // The first coordinates are both 5, so the height is 0 while the width is 35: one side without
  // extent is enough to refuse.
  const double empty[4] = {5, 5, 5, 40};
  const CameraFields before = CameraOf(display);
  EXPECT_FALSE(RenderStandardViewIn3D(display, 0, eye, rect));
  EXPECT_FALSE(RenderStandardViewIn3D(display, 7, eye, rect));
  EXPECT_FALSE(RenderStandardViewIn3D(display, 1, eye, empty));
  // With the options asked first and no dialog to ask them, the render is
  // cancelled.
  const RenderOptionsDialogMaker maker =
      SetRenderOptionsDialogMaker([]() -> TRenderOptionsDialog* { return nullptr; });
  // Type 1 and this rectangle are both valid, so only the missing dialog can cancel. The flag and
  // the maker outlive the test; the check in between is an EXPECT, so both are put back even when
  // it fails.
  gAskRenderOptions = 1;
  EXPECT_FALSE(RenderStandardViewIn3D(display, 1, eye, rect));
  gAskRenderOptions = 0;
  SetRenderOptionsDialogMaker(maker);
  ExpectSameCamera(CameraOf(display), before);
}

TEST_F(StandardViewTest, TheDocumentsRendererIsInstalledWithTheDisplay) {
  InitTools2DUnit();
  TMainDocument& d = NewDocument();
  LookFromFront(*d.show3D);
  AddBox(d, 0, 0, 0, 1, {0, 0, 0xFFFF});
  // Setting a renderer answers the one it replaces, so null is swapped in just to read it. It is
  // put back at once.
  const StandardViewRenderer installed = SetStandardViewRenderer(nullptr);
  EXPECT_EQ(installed, &RenderStandardViewForDocument);
  SetStandardViewRenderer(installed);
  // The view's world rectangle, first coordinate (vertical) then second,
  // two sizes of it in view pixels: the picture covers that rectangle, not
  // one of its width in pixels, nor one turned a quarter.
  const double pixel = d.layout->pixelLengthFirst;
  for (double extent : {30.0, 120.0}) {
    SCOPED_TRACE(extent);
    // For an extent of 30 this is 60 pixels high and 40 wide, for 120 it is 240 by 160. A quarter
    // turn would miss by at least 20 pixels, well beyond the two allowed below.
    const double world[4] = {-extent * pixel, -2 * extent / 3 * pixel, extent * pixel,
                             2 * extent / 3 * pixel};
    tb::Handle element = RenderStandardViewForDocument(d, 3, world);
    ASSERT_TRUE(element);
    const ElementRecord* e = ElementHeader(element);
    EXPECT_NEAR(e->maxV - e->minV, world[2] - world[0], 2 * pixel);
    EXPECT_NEAR(e->maxH - e->minH, world[3] - world[1], 2 * pixel);
    Dispose(element);
  }
}

TEST_F(StandardViewTest, ThePlacedPictureElementIsSavedAndReopened) {
  InitTools2DUnit();
  TMainDocument& d = NewDocument();
  LookFromFront(*d.show3D);
  AddBox(d, 0, 0, 0, 1, {0, 0xFFFF, 0});
  const double pixel = d.layout->pixelLengthFirst;
  const double world[4] = {-40 * pixel, -25 * pixel, 40 * pixel, 25 * pixel};
  tb::Handle element = RenderStandardViewForDocument(d, 3, world);
  ASSERT_TRUE(element);
  TLayerG& list = *d.currentSpace->list2D;
  // Also the index of the new element after reopening: with one element before, the list must hold
  // two and the picture is at index 1.
  const std::int32_t before = list.ElementCount();
  d.currentSpace->AddElement(element, false, false, false);
  // A copy of the header, made after placing so that it has the bounds as placed; it is compared
  // once another document has been made and read.
  const ElementRecord placed = *ElementHeader(element);
  const std::int32_t bytes = tb::GetHandleSize(element);

  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                     ("standard_view_" + std::to_string(::getpid()) + ".OBX");
  d.GetFile()->Specify(path);
  d.SaveDrawingFile(kSaveCommand);
  TMainDocument& e = NewDocument();
  e.GetFile()->Specify(path);
  e.ReadFromFile(false);
  // Removed before the assertions, since a failing ASSERT leaves the test at once.
  std::filesystem::remove(path);
  TLayerG& reopened = *e.currentSpace->list2D;
  ASSERT_EQ(reopened.ElementCount(), before + 1);
  tb::Handle back = reopened.ElementAt(before);
  ASSERT_TRUE(back);
  EXPECT_EQ(ToolOfElement(back)->kind, 34);
  EXPECT_EQ(tb::GetHandleSize(back), bytes) << "the picture travels whole";
  const ElementRecord* r = ElementHeader(back);
  EXPECT_DOUBLE_EQ(r->minH, placed.minH);
  EXPECT_DOUBLE_EQ(r->maxH, placed.maxH);
  EXPECT_DOUBLE_EQ(r->minV, placed.minV);
  EXPECT_DOUBLE_EQ(r->maxV, placed.maxV);
}

}  // namespace
}  // namespace renderer_test

namespace renderer_test {
namespace {

std::vector<std::int16_t> gConverted;
// Copies the spool file unchanged and answers 0 for success. The check is an EXPECT because ASSERT
// cannot be used in a function that returns a value.
std::int16_t ConvertSpool(const std::filesystem::path& from, const std::filesystem::path& to,
                          std::int16_t index) {
  gConverted.push_back(index);
  EXPECT_TRUE(std::filesystem::exists(from)) << "the spool file is there while it is exported";
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  return 0;
}

class PendingExportTest : public RendererTest {};

// A rendering with an export pending goes to the chosen file; the record is
// used once; a format without a writer shows message 165 and writes nothing.
TEST_F(PendingExportTest, ThePendingExportTakesTheSpooledRenderingOnce) {
  TMainDocument& d = NewDocument();
  TShow3D& display = *d.show3D;
  LookFromFront(display);
  AddBox(d, 0, 0, 0, 1, {0xFFFF, 0, 0});
  const PictureFormatConverter previous = SetPictureFormatConverter(ConvertSpool);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pending-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const struct {
    std::int16_t index;
    bool written;
    std::size_t alerts;
  } cases[] = {{7, true, 0}, {2, true, 0}, {5, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    gConverted.clear();
    alerts_.clear();
    // The display is given only the address of this local record, so the pointer has to be cleared
    // before the round ends.
    ExportRecord record;
    record.fileType = render3d::ExportFormatType(c.index);
    const std::filesystem::path target = folder / ("view" + std::to_string(c.index));
    (void)tb::PathToFSSpec(target, &record.target);
    display.pendingExport = &record;
    // The result is 0 for index 5 too: a format without a writer raises an alert but does not fail
    // the rendering.
    ASSERT_EQ(RenderShow3DShadedPicture(display, tb::Rect{-30, -40, 30, 40}), 0);
    EXPECT_EQ(display.pendingExport, nullptr) << "used once";
    EXPECT_TRUE(display.renderedPicture) << "the rendering is also kept";
    EXPECT_EQ(std::filesystem::exists(target), c.written);
    EXPECT_EQ(gConverted.size(), c.written ? 1u : 0u);
    // An ASSERT, because the first alert is read next and must exist.
    ASSERT_EQ(alerts_.size(), c.alerts);
    if (c.alerts) {
      tb::Str255 message;
      tb::GetIndString(message, 162, kNoImageFormatMessage);
      EXPECT_EQ(alerts_[0], message.Str());
    }
  }
  SetPictureFormatConverter(previous);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace renderer_test
