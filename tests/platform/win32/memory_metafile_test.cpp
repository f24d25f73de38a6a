// Memory metafiles: what is drawn while one is the target is recorded as a
// picture of its window rectangle, drawing returns to the previous target,
// and the metafile lives until it is deleted.
#include <gtest/gtest.h>

#include <memory>

#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/win32/gdi.h"
#include "platform/windows/window_manager.h"

namespace w32 {
namespace {

class MemoryMetafileTest : public testing::Test {
 protected:
  void SetUp() override {
    host::Install(std::make_unique<host::HeadlessHost>(200, 100));
    tb::InitWindows();
  }
  void TearDown() override {
    tb::ShutDownWindows();
    host::Uninstall();
  }
};

TEST_F(MemoryMetafileTest, DrawingIsRecordedOverTheWindowRectangleAndTheTargetComesBack) {
  const int dcs = LiveGdiObjectCount();
  const int metafiles = LiveMetaFileCount();
  tb::CGrafPtr before = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&before, &device);

  HDC dc = CreateMetaFileA(nullptr);
  ASSERT_NE(dc, nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 30, 20, nullptr);
  SetWindowExtEx(dc, 80, 40, nullptr);
  ASSERT_TRUE(BeginMetaFileDrawing(dc));
  EXPECT_FALSE(BeginMetaFileDrawing(dc));  // already drawing
  tb::CGrafPtr during = nullptr;
  tb::GetGWorld(&during, &device);
  EXPECT_NE(during, before);
  EXPECT_EQ(PortOfDC(dc), during);
  const tb::Rect box{25, 35, 55, 105};
  tb::PaintRect(&box);
  EndMetaFileDrawing(dc);
  tb::CGrafPtr after = nullptr;
  tb::GetGWorld(&after, &device);
  EXPECT_EQ(after, before);

  HMETAFILE metafile = CloseMetaFile(dc);
  ASSERT_NE(metafile, nullptr);
  EXPECT_EQ(LiveGdiObjectCount(), dcs);  // the DC went with the close
  EXPECT_EQ(LiveMetaFileCount(), metafiles + 1);
  // The handle fits 32 bits and comes back from its value.
  const std::uint32_t value = MetaFileValue(metafile);
  EXPECT_NE(value, 0u);
  EXPECT_EQ(MetaFileOfValue(value), metafile);
  const tb::PicHandle picture = MetaFilePicture(metafile);
  ASSERT_TRUE(picture);
  EXPECT_EQ(tb::GetPictureFrame(picture), (tb::Rect{20, 30, 60, 110}));

  EXPECT_TRUE(DeleteMetaFile(metafile));
  EXPECT_EQ(LiveMetaFileCount(), metafiles);
  EXPECT_FALSE(MetaFilePicture(metafile));
  EXPECT_FALSE(DeleteMetaFile(metafile));  // gone: deleting again is refused
}

TEST_F(MemoryMetafileTest, RefusedAsks) {
  // A metafile on disk is not made.
  EXPECT_EQ(CreateMetaFileA("plan.wmf"), nullptr);
  // A metafile never drawn into is empty; ending a drawing that never
  // began does nothing.
  HDC dc = CreateMetaFileA(nullptr);
  ASSERT_NE(dc, nullptr);
  EndMetaFileDrawing(dc);
  HMETAFILE metafile = CloseMetaFile(dc);
  ASSERT_NE(metafile, nullptr);
  EXPECT_FALSE(MetaFilePicture(metafile));
  EXPECT_TRUE(DeleteMetaFile(metafile));
  // Other DCs are not metafiles; null is none.
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(BeginMetaFileDrawing(memory));
  EXPECT_EQ(CloseMetaFile(memory), nullptr);
  DeleteDC(memory);
  EXPECT_EQ(CloseMetaFile(nullptr), nullptr);
  EXPECT_FALSE(DeleteMetaFile(nullptr));
}

}  // namespace
}  // namespace w32
