// The PICT exchange: the drawing written as a PICT file that ImageMagick
// reads like our own playback, picture files and picture data brought in as
// one selected, undoable picture element, the refusals, and the pictures
// recorded in memory.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/alerts.h"
#include "document/clipboard_document.h"
#include "document/exchange_dispatch.h"
#include "document/output_render.h"
#include "exchange/pict_document.h"
#include "output_test_support.h"
#include "platform/framework/user_interaction.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_info.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/png_writer.h"
#include "platform/quickdraw/ports.h"
#include "tools2d/picture_element.h"

namespace output_test {
namespace {

class PictExchange : public OutputTest {
 protected:
  std::vector<std::uint8_t> FileBytes(const path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The picture played into a white 32-bit world of its frame's size,
  // written as a PNG and read back.
  img::DecodedImage Rendered(tb::PicHandle picture, const std::string& name) {
    tb::Rect frame = tb::GetPictureFrame(picture);
    tb::OffsetRect(&frame, std::int16_t(-frame.left), std::int16_t(-frame.top));
    tb::GWorldPtr world = nullptr;
    EXPECT_EQ(tb::NewGWorld(&world, 32, &frame, tb::kNoHandle, nullptr, 0), 0);
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(world, nullptr);
    tb::EraseRect(&frame);
    tb::DrawPicture(picture, &frame);
    tb::SetGWorld(port, device);
    const std::string file = std::string(ORB_BUILD_DIR) + "/" + name;
    EXPECT_EQ(tb::WritePixMapPNG(tb::GetGWorldPixMap(world), file), 0);
    tb::DisposeGWorld(world);
    return img::ReadImageFile(file);
  }
};

TEST_F(PictExchange, AFileIsTheZeroHeaderAndTheBigEndianPictureThatImageMagickReads) {
  AddFixture();
  const path file = folder_ / "plan.pct";
  ASSERT_EQ(ExportPictForDispatch(*doc_, file), 0);
  EXPECT_TRUE(alerts_.empty());
  const std::vector<std::uint8_t> bytes = FileBytes(file);
  ASSERT_GT(bytes.size(), 512u + 10u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 512),
            std::vector<std::uint8_t>(512, 0));
  // The frame, big-endian: 0, 0, then height and width of about 150 x 100
  // mm at 72 dpi (425 x 283 pixels and the 3-pixel margin).
  const int bottom = bytes[518] << 8 | bytes[519];
  const int right = bytes[520] << 8 | bytes[521];
  EXPECT_NEAR(bottom, 425 + 3, 1);
  EXPECT_NEAR(right, 283 + 3, 1);

  // The same picture read back and played by us.
  tb::PicHandle picture = tb::NewHandle(tb::Size(bytes.size() - 512));
  std::memcpy(tb::Deref(picture), bytes.data() + 512, bytes.size() - 512);
  SwapPictureHeader(picture);
  const img::DecodedImage ours = Rendered(picture, "pict_ours.png");
  tb::DisposeHandle(picture);
  const InkExtent mine = InkOf(ours);
  // Every edge of the rectangle is inside the frame.
  EXPECT_EQ(mine.left, 0);
  EXPECT_EQ(mine.top, 0);
  EXPECT_NEAR(mine.Width(), 284, 1);
  EXPECT_NEAR(mine.Height(), 426, 1);

  if (!Have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const path theirs = path(ORB_BUILD_DIR) / "pict_imagemagick.png";
  ASSERT_EQ(Run("convert " + file.string() + " " + theirs.string()), 0);
  // ImageMagick draws only the pixel opcodes of a picture: it reads the
  // file as a PICT of the frame's size.
  const img::DecodedImage other = img::ReadImageFile(theirs.string());
  EXPECT_EQ(other.width, ours.width);
  EXPECT_EQ(other.height, ours.height);
  EXPECT_EQ(Output("identify -format %m " + file.string()), "PICT");
}

// In the 3D drawing mode the file holds what the 3D display shows; with no
// display to picture, an empty picture of the 3D window's size.
TEST_F(PictExchange, The3DModeWritesThePictureOfThe3DDisplay) {
  struct Case {
    const char* name;
    bool display;
    int height, width;
  } cases[] = {{"display shown", true, 50, 100}, {"no display", false, 240, 320}};
  const ClipboardServices saved = CurrentClipboardServices();
  for (const Case& c : cases) {
    ClipboardServices services = saved;
    services.picture3DDisplay = nullptr;
    if (c.display) {
      services.picture3DDisplay = [](TMainDocument&) {
        const tb::Rect frame{-25, -50, 25, 50};
        tb::PicHandle picture = tb::OpenPicture(&frame);
        if (picture) tb::ClosePicture();
        return picture;
      };
    }
    SetClipboardServices(services);
    doc_->displayState.documentMode = 3;
    const path file = folder_ / "view3d.pct";
    ASSERT_EQ(ExportPictForDispatch(*doc_, file), 0) << c.name;
    const std::vector<std::uint8_t> bytes = FileBytes(file);
    ASSERT_GT(bytes.size(), 512u + 10u) << c.name;
    const int top = std::int16_t(bytes[514] << 8 | bytes[515]);
    const int left = std::int16_t(bytes[516] << 8 | bytes[517]);
    const int bottom = std::int16_t(bytes[518] << 8 | bytes[519]);
    const int right = std::int16_t(bytes[520] << 8 | bytes[521]);
    EXPECT_EQ(bottom - top, c.height) << c.name;
    EXPECT_EQ(right - left, c.width) << c.name;
  }
  SetClipboardServices(saved);
}

TEST_F(PictExchange, AnImportedFileIsOneSelectedPictureElementThatOneUndoTakesBack) {
  AddFixture();
  const path file = folder_ / "plan.PCT";
  ASSERT_EQ(ExportPictForDispatch(*doc_, file), 0);
  const std::int32_t before = Count2D();
  ASSERT_EQ(ImportPictForDispatch(*doc_, file), 0);
  EXPECT_TRUE(alerts_.empty());
  ASSERT_EQ(Count2D(), before + 1);
  tb::Handle added = doc_->currentSpace->list2D->ElementAt(before);
  EXPECT_EQ(ToolOfElement(added), doc_->toolHandler->FindToolById(kPictureToolCommand));
  EXPECT_TRUE(ElementHeader(added)->selected);
  // The frame converts at 72 dpi and scale 1:1 to the drawing's size.
  const RealRect b = ElementBounds(*ElementHeader(added));
  EXPECT_NEAR(std::fabs(b.maxSecond - b.minSecond), 0.101, 0.002);
  EXPECT_FALSE(ElementHeader(doc_->currentSpace->list2D->ElementAt(0))->selected);
  EXPECT_EQ(gCurrentConverter, nullptr);
  EXPECT_FALSE(gPictureImportActive);

  doc_->currentSpace->Undo();
  EXPECT_EQ(Count2D(), before);
}

TEST_F(PictExchange, RefusedFilesAreReportedAndAddNothing) {
  struct Case {
    const char* what;
    const char* name;
    std::string content;
    std::int16_t message;
  };
  const Case cases[] = {
      {"not a picture file", "notes.txt", "some text", 100},
      {"shorter than its header", "short.pct", std::string(300, '\0'), 107},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    alerts_.clear();
    const path file = WriteFile(c.name, c.content);
    EXPECT_EQ(ImportPictForDispatch(*doc_, file), 0);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], threedmf_test::MessageText(c.message));
    EXPECT_EQ(Count2D(), 0);
  }
}

TEST_F(PictExchange, PictureDataInMemory) {
  AddFixture();
  // A handle that already holds data is refused and left alone.
  tb::PicHandle full = tb::NewHandle(12);
  tb::PicHandle kept = full;
  EXPECT_EQ(ExportPictHandle(&full, *doc_), -1);
  EXPECT_EQ(full, kept);
  tb::DisposeHandle(full);
  EXPECT_EQ(ImportPictHandle(tb::PicHandle(), *doc_), -1);

  // At 300 dpi the memory picture is still recorded at 72, and the drawing
  // keeps its 300.
  doc_->exchangeSettings.resolution = 300;
  tb::PicHandle picture;
  ASSERT_EQ(ExportPictHandle(&picture, *doc_), 0);
  ASSERT_TRUE(picture);
  EXPECT_EQ(doc_->exchangeSettings.resolution, 300);
  tb::PictInfo info;
  ASSERT_EQ(tb::GetPictInfo(picture, &info), 0);
  EXPECT_EQ(info.hRes, 72 * tb::kFixed1);
  EXPECT_EQ(info.vRes, 72 * tb::kFixed1);
  const tb::Rect frame = tb::GetPictureFrame(picture);
  EXPECT_NEAR(frame.right - frame.left, 286, 2);

  // Imported back twice: two selected picture elements of equal frames.
  tb::PicHandle copy = picture;
  ASSERT_EQ(tb::HandToHand(&copy), 0);
  EXPECT_EQ(ImportPictHandle(picture, *doc_), 0);
  EXPECT_EQ(ImportPictHandle(copy, *doc_), 0);
  ASSERT_EQ(Count2D(), 4);
  const RealRect a = ElementBounds(*ElementHeader(doc_->currentSpace->list2D->ElementAt(2)));
  const RealRect b = ElementBounds(*ElementHeader(doc_->currentSpace->list2D->ElementAt(3)));
  EXPECT_EQ(a, b);
  EXPECT_TRUE(ElementHeader(doc_->currentSpace->list2D->ElementAt(3))->selected);
}

// Element choice 3 leaves hidden elements out of the bounds (and so out of
// the picture's frame).
TEST_F(PictExchange, VisibleOnlyLeavesHiddenElementsOutOfTheFrame) {
  AddFixture();
  // A far line, hidden.
  TTool* line = doc_->toolHandler->ToolOfKind(4);
  tb::Handle h = tb::NewHandleClear(line->ElementHandleSize(2));
  line->InitElementStyle(h);
  ElementHeader(h)->pointCount = 2;
  *ElementVertex(h, 1) = Point2DRecord{0.0, 0.0, 0};
  *ElementVertex(h, 2) = Point2DRecord{0.0, 1.0, 0};
  line->ComputeElementBounds(h);
  doc_->currentSpace->AddElement(h, false, false, false);
  ElementHeader(h)->hidden = 1;
  for (std::int16_t choice : {1, 3}) {
    SCOPED_TRACE(choice);
    doc_->exchangeSettings.saveScope = choice;
    tb::PicHandle picture;
    ASSERT_EQ(ExportPictHandle(&picture, *doc_), 0);
    const tb::Rect frame = tb::GetPictureFrame(picture);
    EXPECT_NEAR(frame.right - frame.left, choice == 3 ? 286 : 2837, 3);
    tb::DisposeHandle(picture);
  }
}

}  // namespace
}  // namespace output_test

namespace output_test {
namespace {

// A drawing view on the screen that shows a part of its drawing area.
class ShownView : public OutputLayOutView {
 public:
  bool IsShownOnScreen() const override { return true; }
  tb::Rect ViewBoundsInWindow() const override { return shown; }
  tb::Rect shown{};
};

// A picture that another program wrote (ImageMagick: a bitmap of direct
// pixels) comes in at its size; with a drawing window it comes in where the
// window shows the drawing (not at the corner of the whole drawing area).
TEST_F(PictExchange, APictureComesInAtItsSizeWhereTheWindowShowsTheDrawing) {
  if (!Have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const path file = folder_ / "block.pict";
  ASSERT_EQ(Run("convert -size 160x100 'xc:#00c000' -fill '#0000ff' -draw 'rectangle 20,20 80,70' "
                "PICT:" +
                file.string()),
            0);
  ShownView view;
  view.shown = {2000, 3000, 2400, 3600};
  struct Case {
    const char* what;
    TLayOutView* view;
  };
  const Case cases[] = {{"no window", nullptr}, {"a window", &view}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc_->layout->view = c.view;
    doc_->layout->LayOutSetZoomScale(4.0, false);  // the window's zoom
    const RealRect visible = doc_->layout->LayOutScreenRectToWorld(view.shown);
    const std::int32_t before = Count2D();
    ASSERT_EQ(ImportPictForDispatch(*doc_, file), 0);
    EXPECT_TRUE(alerts_.empty()) << (alerts_.empty() ? "" : alerts_[0]);
    ASSERT_EQ(Count2D(), before + 1);
    EXPECT_DOUBLE_EQ(doc_->layout->viewScale, 4.0);
    tb::Handle added = doc_->currentSpace->list2D->ElementAt(before);
    // 160 x 100 pixels at 72 dpi and scale 1:1.
    const RealRect b = ElementBounds(*ElementHeader(added));
    EXPECT_NEAR(b.maxSecond - b.minSecond, 0.160 * 0.0254 / 0.072, 1e-4);
    EXPECT_NEAR(b.maxFirst - b.minFirst, 0.100 * 0.0254 / 0.072, 1e-4);
    if (c.view) {
      EXPECT_NEAR((b.minFirst + b.maxFirst) / 2, (visible.minFirst + visible.maxFirst) / 2, 1e-9);
      EXPECT_NEAR((b.minSecond + b.maxSecond) / 2, (visible.minSecond + visible.maxSecond) / 2,
                  1e-9);
    } else {
      EXPECT_NEAR(std::min(std::fabs(b.minSecond), std::fabs(b.maxSecond)), 0, 1e-9);
    }
    // The element's picture plays as ImageMagick drew it.
    auto* tool = dynamic_cast<TPictureTool*>(ToolOfElement(added));
    ASSERT_NE(tool, nullptr);
    tb::PicHandle picture = GetPictureElementPicture(*tool, added);
    ASSERT_TRUE(picture);
    const img::DecodedImage played = Rendered(picture, "pict_imagemagick_played.png");
    tb::DisposeHandle(picture);
    ASSERT_EQ(played.width, 160);
    ASSERT_EQ(played.height, 100);
    const auto at = [&](int x, int y) {
      const std::uint8_t* p = played.Pixel(x, y);
      return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(10, 10), (std::array<int, 3>{0, 0xc0, 0}));
    EXPECT_EQ(at(50, 40), (std::array<int, 3>{0, 0, 0xff}));
  }
  doc_->layout->view = nullptr;
}

// The open dialog answered with one file, or cancelled without one.
class ChosenFile : public fw::NoUserInteraction {
 public:
  bool ChooseFilesToOpen(fw::CommandNumber, std::vector<path>* files) override {
    if (chosen.empty()) return false;
    files->assign(1, chosen);
    return true;
  }
  path chosen;
};

// File > Import through the document's command: the file chosen comes in,
// and the Edit menu's Undo takes it away again (once).
TEST_F(PictExchange, FileImportIsOneStepOfTheEditMenusUndo) {
  AddFixture();
  ChosenFile dialog;
  dialog.chosen = folder_ / "plan.pict";
  ASSERT_EQ(ExportPictForDispatch(*doc_, dialog.chosen), 0);
  fw::UserInteraction* previous = fw::SetUserInteraction(&dialog);
  InitPictExchangeUnit();
  tb::ScopeExit restore([previous] {
    fw::SetUserInteraction(previous);
    RegisterExchangeReader(ExchangeRoute::kPicture, {});
    RegisterExchangeWriter(ExchangeRoute::kPicture, {});
  });
  const std::int32_t before = Count2D();
  doc_->RunMenuCommand(209);
  ASSERT_EQ(Count2D(), before + 1);
  fw::TCommand* last = doc_->GetLastCommand();
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->CanUndo());
  doc_->RunMenuCommand(fw::cUndo);
  EXPECT_EQ(Count2D(), before);
  EXPECT_FALSE(last->CanUndo());
  // A cancelled import leaves nothing to undo.
  dialog.chosen.clear();
  doc_->RunMenuCommand(209);
  const fw::TCommand* cancelled = doc_->GetLastCommand();
  EXPECT_TRUE(!cancelled || !cancelled->CanUndo());
  EXPECT_EQ(Count2D(), before);
}

// A picture brought in through File > Import takes the first line weight
// and type and a stroke centred on its geometry, whatever the user's pen;
// the user's pen is back afterwards.
TEST_F(PictExchange, FileImportTakesAPlainCentredPenAndTheUsersPenComesBack) {
  AddFixture();
  ChosenFile dialog;
  dialog.chosen = folder_ / "plan.pict";
  ASSERT_EQ(ExportPictForDispatch(*doc_, dialog.chosen), 0);
  fw::UserInteraction* previous = fw::SetUserInteraction(&dialog);
  InitPictExchangeUnit();
  tb::ScopeExit restore([previous] {
    fw::SetUserInteraction(previous);
    RegisterExchangeReader(ExchangeRoute::kPicture, {});
    RegisterExchangeWriter(ExchangeRoute::kPicture, {});
  });
  PenRecord& pen = doc_->toolHandler->currentPen;
  pen.lineType = 2;
  pen.lineAlignment = 1;
  const std::int32_t before = Count2D();
  doc_->RunMenuCommand(209);
  ASSERT_EQ(Count2D(), before + 1);
  const PenRecord& made = ElementHeader(doc_->currentSpace->list2D->ElementAt(before))->pen;
  EXPECT_EQ(made.lineWeight, 1);
  EXPECT_EQ(made.lineType, 1);
  EXPECT_EQ(made.lineAlignment, 0);
  EXPECT_EQ(pen.lineType, 2);
  EXPECT_EQ(pen.lineAlignment, 1);
}

}  // namespace
}  // namespace output_test
