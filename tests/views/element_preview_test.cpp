// Preview views: one element drawn scaled and centred into a small view,
// groups with their reference mark, the zoom kept within its limits, and
// every piece of the layout's state it borrows put back, also when the
// drawing fails.
#include "views/element_preview.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "context/output_state.h"
#include "core/app_globals.h"
#include "core/scratch_buffer.h"
#include "document/document_blocks.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "document/symbol_library.h"
#include "editing/editing_unit.h"
#include "platform/failures/failures.h"
#include "platform/framework/window.h"
#include "tools2d/tools2d_unit.h"
#include "views/windows/symbol_library_load.h"
#include "views_test_support.h"

namespace views_test {
namespace {

// A preview of a copy of a given element; it notes the copies it handed out.
class TestPreview : public TDrawElementInView {
 public:
  // The element to copy for each draw. The view never disposes of it, and tb::kNoHandle makes the
  // preview show nothing.
  tb::Handle source;
  std::int16_t kind = 2;
  // Handles of the copies, kept after they are handed out so that a test can check that the
  // drawing code freed each one.
  std::vector<tb::Handle> handedOut;
  tb::Handle ElementToShow(std::int16_t* k) override {
    *k = kind;
    // The kind has already been written to k by now, so the caller gets it for an empty view too.
    // Nothing is added to handedOut in that case.
    if (!source) return tb::kNoHandle;
    // Taken out of the drawing as the choosers take theirs: a group copied
    // out keeps its role, and with it its reference point.
    tb::Handle copy = source;
    // CopyOutFlag is a global that affects how elements are duplicated, so it is raised only
    // around the call and then put back. DuplicateElement replaces the handle it is given with
    // that of the new element, which is why it works on the local copy and leaves source
    // untouched.
    const std::uint8_t copyOut = CopyOutFlag;
    CopyOutFlag = 1;
    ToolOfElement(copy)->DuplicateElement(&copy);
    CopyOutFlag = copyOut;
    handedOut.push_back(copy);
    return copy;
  }
};

// A kind whose drawing fails.
class FailingKind : public TTool {
 public:
  // tb::Failure throws, so control leaves the preview code in the middle of its drawing, after it
  // has changed the layout.
  void DrawElement(tb::Handle) override { tb::Failure(tb::kMemFullErr); }
};

// An element has at least its header record, so a handle without bytes can only be one that has
// been disposed of.
bool Freed(tb::Handle h) { return tb::Bytes(h).empty(); }

// Sets up a document and a window for the previews. Elements listed in owned_ are disposed of at
// the end. Those handed over to a document or to the drawing code must stay out of the list, or
// they would be freed twice.
class ElementPreviewTest : public ViewsTest {
 protected:
  // The kinds and drawing tables are set up before the document is made, since the helpers below
  // ask its tool handler for kinds.
  void SetUp() override {
    ViewsTest::SetUp();
    InitTools2DUnit();
    InitEditingUnit();  // the group kind
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    d_ = &NewDocument();
    OpenDrawing(*d_);
    gFrontDocument = d_;
    window_ = new fw::TWindow();
    window_->IWindow(tb::Rect{400, 520, 700, 1000}, "Previews", tb::documentProc, false);
  }
  // The elements go first, while the kinds that dispose of them still exist. The previews hold
  // only plain handles to them and are not drawn again.
  void TearDown() override {
    for (tb::Handle h : owned_) ToolOfElement(h)->DisposeElement(&h);
    window_->Close();
    ViewsTest::TearDown();
  }

  // Positions and sizes are given vertical first, as in fw::VPoint. The source stays the caller's,
  // so it has to be put into owned_ separately.
  TestPreview* AddPreview(int top, int left, int height, int width, tb::Handle source) {
    auto* view = new TestPreview();
    view->IView(window_, fw::VPoint{top, left}, fw::VPoint{height, width});
    view->source = source;
    return view;
  }
  // Builds a two-point element that is not yet in any drawing or in owned_; the caller decides who
  // frees it. Vertices count from 1, and the bounds are computed last because they depend on the
  // points.
  tb::Handle Line(double f1, double s1, double f2, double s2) {
    TTool& tool = *d_->toolHandler->FindToolById(1850);
    tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    tool.InitElementStyle(h);
    ElementRecord* e = ElementHeader(h);
    e->pointCount = 2;
    e->layer = 0;
    ElementVertex(h, 1)->first = f1;
    ElementVertex(h, 1)->second = s1;
    ElementVertex(h, 2)->first = f2;
    ElementVertex(h, 2)->second = s2;
    tool.ComputeElementBounds(h);
    return h;
  }
  // A library part: a square of two diagonals with its reference point at
  // a corner.
  tb::Handle Group(double size) {
    tb::Handle g = d_->toolHandler->NewGroupElement(2);
    // For a size of 40 the diagonals run from (0, 0) to (40, 40) and from (0, 40) to (40, 0), so
    // the bounds are a 40 by 40 square with the reference point at its origin corner. Only the
    // group goes into owned_, not its two lines.
    SetGroupMember(g, 1, Line(0, 0, size, size));
    SetGroupMember(g, 2, Line(0, size, size, 0));
    ElementHeader(g)->pointCount = 2;
    SetGroupType(g, kGroupOf2D);
    SetGroupRole(g, kLibraryPart);
    SetGroupReferencePoint(g, Coord3{{0, 0, 0}});
    ToolOfElement(g)->ComputeElementBounds(g);
    owned_.push_back(g);
    return g;
  }
  void Show() {
    window_->Open();
    Settle();
  }
  // The number of pixels of the mark's colour inside the view.
  int MarkPixels(TDrawElementInView& view) {
    // The window's location plus the view's origin within the window gives screen coordinates,
    // which index the frame buffer directly.
    const fw::VPoint at = window_->GetLocation() + view.LocalToWindow(fw::VPoint{0, 0});
    const fw::VPoint size = view.GetSize();
    const tb::RGBColor c = gHighlightedObjectColour;
    // Colour channels have 16 bits and the screen 8, so the high byte of each is packed as red,
    // green, blue: 0xFFFF, 0, 0 becomes 0xFF0000.
    const std::uint32_t want =
        (std::uint32_t(c.red >> 8) << 16) | (std::uint32_t(c.green >> 8) << 8) | (c.blue >> 8);
    // Brings what has been drawn so far to the screen; the pixels are read only after that.
    tb::PresentScreen();
    const host::FrameBuffer& fb = host_->Screen();
    int count = 0;
    // Pixels are stored row by row. The mask drops the top byte, which is not part of the colour.
    for (int y = at.v; y < at.v + size.v; ++y)
      for (int x = at.h; x < at.h + size.h; ++x)
        count += (fb.data()[y * fb.width() + x] & 0xFFFFFF) == want;
    return count;
  }

  TMainDocument* d_ = nullptr;
  fw::TWindow* window_ = nullptr;
  std::vector<tb::Handle> owned_;
};

TEST_F(ElementPreviewTest, TheZoomFitsTheSmallerSideWithinItsLimits) {
  struct Case {
    const char* name;
    double zoom, worldPerPixel;
    std::int16_t side;
    double width, height, expected;
  };
  // The results agree with a margin of 10 taken off the side. In the first case 110 leaves 100
  // pixels, the larger extent of 200 needs 2 units per pixel, and 100 * 2 gives 200. The fourth
  // would give 100 * 10000 / 10 = 100000 and is held at 5000. In the last no room is left, so the
  // zoom stays as it was.
  const Case cases[] = {
      {"twice as large as the side", 100, 1, 110, 200, 50, 200},
      {"the taller extent decides", 100, 1, 110, 10, 400, 400},
      {"below 1.0", 2, 1, 110, 0.1, 0.1, 1.0},
      {"above 5000.0", 100, 1, 20, 10000, 100, 5000.0},
      {"a side no larger than the margin", 100, 1, 10, 5, 5, 100},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(PreviewZoom(c.zoom, c.worldPerPixel, c.side, c.width, c.height), c.expected)
        << c.name;
}

TEST_F(ElementPreviewTest, GroupsShowTheirMarkLinesDoNotAndTheLayoutIsAsBefore) {
  TLayOut& layout = *d_->layout;
  // The state is noted before any preview draws, for comparison at the end.
  const double zoom = layout.viewScale;
  TLayOutView* work = layout.view;
  const tb::Rect clip = d_->drawingContext->ClipBounds();
  tb::Handle line = Line(0, 0, 30, 80);
  owned_.push_back(line);
  TestPreview* group = AddPreview(10, 10, 120, 120, Group(40));
  TestPreview* plain = AddPreview(10, 150, 120, 120, line);
  // Four times as wide as high, so the height limits how large the group can be drawn.
  TestPreview* wide = AddPreview(150, 10, 60, 240, Group(40));
  TestPreview* empty = AddPreview(150, 270, 60, 60, tb::kNoHandle);
  Show();
  WriteScreen("element_preview.png");

  EXPECT_GT(MarkPixels(*group), 20) << "cross, square and triangle";
  EXPECT_EQ(MarkPixels(*plain), 0);
  EXPECT_GT(MarkPixels(*wide), 20);
  EXPECT_EQ(MarkPixels(*empty), 0);
  // The empty preview is left out because it never hands out a copy. The assertion on handedOut
  // keeps the inner loop from passing without checking anything. A view may draw more than once,
  // so every copy is checked.
  for (TestPreview* p : {group, plain, wide}) {
    ASSERT_FALSE(p->handedOut.empty());
    for (tb::Handle h : p->handedOut) EXPECT_TRUE(Freed(h));
  }
  // An exact comparison of doubles is right here: the old value has to be put back, not worked out
  // again.
  EXPECT_EQ(layout.viewScale, zoom);
  EXPECT_EQ(layout.view, work);
  EXPECT_EQ(d_->drawingContext->ClipBounds(), clip);
}

// On a dark background the element shows in its own colour, contrasted
// against the background, as in a drawing view; what the drawing views use
// is as it was afterwards.
TEST_F(ElementPreviewTest, OnADarkBackgroundTheElementShowsAndTheDrawingStateIsKept) {
  const tb::RGBColor savedBackground = gPreferences.backgroundColor;
  // Preferences are global, so they are restored on every way out of the test, also after a failed
  // check.
  tb::ScopeExit restore([&] { gPreferences.backgroundColor = savedBackground; });
  TMainDocument* const drawnBefore = gDocumentBeingDrawn;
  const tb::RGBColor contrastBefore = DrawingBackgroundColour();
  // The contrast switch on, as the program's preferences have it.
  const LayOutPreferencesProc previousProc = SetLayOutPreferencesProc([] {
    LayOutPreferences p;
    p.useWindowColours = true;
    return p;
  });
  tb::ScopeExit restoreProc([&] { SetLayOutPreferencesProc(previousProc); });
  struct Case {
    const char* name;
    tb::RGBColor background;
  };
  const Case cases[] = {{"black", {0, 0, 0}}, {"white", {0xFFFF, 0xFFFF, 0xFFFF}}};
  for (const Case& c : cases) {
    // Set before the view is added and shown, so that the drawing already sees this background.
    gPreferences.backgroundColor = c.background;
    tb::Handle line = Line(0, 0, 30, 80);
    owned_.push_back(line);
    TestPreview* view = AddPreview(10, 10, 120, 120, line);
    Show();
    const fw::VPoint at = window_->GetLocation() + view->LocalToWindow(fw::VPoint{0, 0});
    // Counting the pixels that differ from the background avoids having to know which colour the
    // contrasting gives the line.
    const std::uint32_t back = (std::uint32_t(c.background.red >> 8) << 16) |
                               (std::uint32_t(c.background.green >> 8) << 8) |
                               (c.background.blue >> 8);
    tb::PresentScreen();
    const host::FrameBuffer& fb = host_->Screen();
    int drawn = 0;
    for (int y = at.v; y < at.v + 120; ++y)
      for (int x = at.h; x < at.h + 120; ++x)
        drawn += (fb.data()[y * fb.width() + x] & 0xFFFFFF) != back;
    EXPECT_GT(drawn, 40) << c.name << ": the line's pixels";
    EXPECT_EQ(gDocumentBeingDrawn, drawnBefore) << c.name;
    // The preference still holds this case's background here, yet the drawing background must
    // equal the one from before the loop: the preview may change it only while it draws.
    const tb::RGBColor now = DrawingBackgroundColour();
    EXPECT_TRUE(now.red == contrastBefore.red && now.green == contrastBefore.green &&
                now.blue == contrastBefore.blue)
        << c.name;
    // The next round puts its view at the same place, so this one has to go first.
    view->Close();
  }
}

TEST_F(ElementPreviewTest, AFailingDrawingStillFreesTheElementAndRestoresTheLayout) {
  TLayOut& layout = *d_->layout;
  const double zoom = layout.viewScale;
  TLayOutView* work = layout.view;
  auto* kind = new FailingKind();
  d_->toolHandler->AddTool(kind, -9001);
  // Deliberately not in owned_: DrawElementsInView takes the element over and must free it even
  // when the drawing throws.
  tb::Handle element = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  kind->InitElementStyle(element);
  ElementHeader(element)->pointCount = 2;
  ElementVertex(element, 2)->first = 10;
  // The view has no source of its own, so opening the window does not draw the failing element.
  // The failure comes only from the direct call below.
  TestPreview* view = AddPreview(10, 10, 100, 100, tb::kNoHandle);
  window_->Open();
  // The drawing is called directly rather than through the window's own update, so the view has to
  // be focused by hand.
  view->Focus();
  EXPECT_THROW(DrawElementsInView(element, *view, tb::Rect{0, 0, 100, 100}, 1, false),
               tb::FailureError);
  EXPECT_TRUE(Freed(element));
  EXPECT_EQ(layout.viewScale, zoom);
  EXPECT_EQ(layout.view, work);
}

}  // namespace
}  // namespace views_test

namespace views_test {
namespace {

TEST_F(ElementPreviewTest, TheLibraryDialogShowsTheSelectedSymbol) {
  // A library of two 2D symbols, saved by our writer.
  TMainDocument& lib = NewDocument("Parts");
  for (const char* name : {"Door", "Bath"}) {
    tb::Handle g = lib.toolHandler->NewGroupElement(1);
    TTool& line = *lib.toolHandler->ToolOfKind(5);
    tb::Handle member = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    line.InitElementStyle(member);
    ElementHeader(member)->pointCount = 2;
    ElementVertex(member, 2)->first = 4;
    ElementVertex(member, 2)->second = 9;
    line.ComputeElementBounds(member);
    SetGroupMember(g, 1, member);
    ElementHeader(g)->pointCount = 1;
    SetGroupType(g, kGroupOf2D);
    SetGroupRole(g, kLibraryPart);
    ToolOfElement(g)->SetElementName(g, tb::Str255(name));
    ToolOfElement(g)->ComputeElementBounds(g);
    // The group now belongs to the library document, so it is not added to owned_.
    lib.Space(1)->AddElement(g, false, false, false);
  }
  const std::filesystem::path path =
      std::filesystem::path(ORB_BUILD_DIR) / "tests/views/preview_library.OBX";
  lib.GetFile()->Specify(path);
  lib.SaveDrawingFile(kSaveCommand);
  ASSERT_EQ(lib.Space(1)->list2D->ElementCount(), 2);

  LibraryDialogState state;
  state.document = d_;
  state.library = path;
  tb::Handle block = LoadBlockByTypeAndId(path, kBlockLIBL, 3);
  state.entries = SortedLibraryEntries(block);
  // The entries are used after this, so they must not point into the block.
  tb::DisposeHandle(block);
  ASSERT_EQ(state.entries.size(), 2u);
  // One flag for each entry, which is why the number of entries is asserted first.
  state.isNew = {true, true};
  state.selected = 0;
  fw::TWindow* dialog = MakeLibraryDialog(state);
  ASSERT_NE(dialog, nullptr);
  dialog->Open();
  WriteScreen("library_dialog_preview.png");
  // The cast gives null both when the dialog has no such view and when it is of another class; the
  // assertion below covers both.
  auto* preview = dynamic_cast<TDrawElementInView*>(dialog->FindSubviewById(fw::MakeID("Draw")));
  ASSERT_NE(preview, nullptr);
  const fw::VPoint at = dialog->GetLocation() + preview->LocalToWindow(fw::VPoint{0, 0});
  const fw::VPoint size = preview->GetSize();
  tb::PresentScreen();
  const host::FrameBuffer& fb = host_->Screen();
  const tb::RGBColor c = gHighlightedObjectColour;
  const std::uint32_t mark =
      (std::uint32_t(c.red >> 8) << 16) | (std::uint32_t(c.green >> 8) << 8) | (c.blue >> 8);
  // The same count as in MarkPixels, which cannot be used here because it takes its position from
  // window_ and not from the dialog.
  int marked = 0;
  for (int y = at.v; y < at.v + size.v; ++y)
    for (int x = at.h; x < at.h + size.h; ++x)
      marked += (fb.data()[y * fb.width() + x] & 0xFFFFFF) == mark;
  EXPECT_GT(marked, 20) << "the symbol's reference mark";
  dialog->Close();
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace views_test
