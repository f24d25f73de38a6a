// The drawing window on a headless screen: what it is made of, its title,
// toggling, tiling and numbering of a document's windows, activation across
// documents, the minimum size, the view's fixed extent and first display.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "context/output_state.h"
#include "document/element_list.h"
#include "document/file_handler.h"
#include "document/floating_windows.h"
#include "platform/framework/control.h"
#include "platform/win32/windows_api.h"
#include "shell/window_procedures.h"
#include "shell/window_utilities.h"
#include "ui/look_colors.h"
#include "views/view_3d.h"
#include "views/work_scroller.h"
#include "views_test_support.h"

namespace views_test {
namespace {

class DrawingWindowTest : public ViewsTest {};

TEST_F(DrawingWindowTest, AModeOneWindowHasItsPanesBarsAndTitle) {
  TMainDocument& d = NewDocument("Plan");
  TAppWindow& w = OpenDrawing(d);
  EXPECT_EQ(d.drawingWindows[0], &w);
  EXPECT_EQ(d.currentDrawingWindow, &w);
  EXPECT_EQ(w.GetIdentifier(), kDrawingWindowId);
  ASSERT_NE(w.workView, nullptr);
  ASSERT_NE(w.view3D, nullptr);
  EXPECT_TRUE(w.workView->IsShownOnScreen());
  EXPECT_FALSE(w.view3D->IsShown());
  EXPECT_EQ(d.view3D, w.view3D);
  EXPECT_EQ(d.layout->view, static_cast<TLayOutView*>(w.workView));
  EXPECT_EQ(CurrentActiveView(), w.workView);
  EXPECT_EQ(gFrontDocument, &d);
  for (fw::TView* mode : w.modeViews) EXPECT_NE(mode, nullptr);
  // The editors of the work view are found and hidden.
  EXPECT_NE(w.workView->oneLineEditor, nullptr);
  EXPECT_NE(w.workView->blockEditor, nullptr);
  EXPECT_FALSE(w.workView->oneLineEditor->IsShown());
  // Name, mode text and space name.
  EXPECT_EQ(w.GetTitle().rfind("Plan-", 0), 0u) << w.GetTitle();
  EXPECT_EQ(std::count(w.GetTitle().begin(), w.GetTitle().end(), '-'), 2) << w.GetTitle();
  // The element stores reach the window's redraw record.
  EXPECT_EQ(d.documentViews[0], static_cast<DocumentDrawingView*>(&w));
  EXPECT_TRUE(d.HasActiveDrawingView());
  // Opened with no drawing in front before: maximised between the bars.
  const fw::VRect desk = fw::ToVRect(tb::GetDesktopClientRect());
  w.IsOnScreen(true);
  EXPECT_EQ(w.GetLocation().v - w.topInset, desk.top);
  EXPECT_EQ(w.GetLocation().h - w.leftInset, desk.left);
  EXPECT_EQ(w.GetFrame().bottom + (w.verticalFrame - w.topInset), desk.bottom);
  WriteScreen("drawing_window_mode1.png");
  // On the screen: the bottom bar's grey face under the mode display, and
  // the strips' bars beside the drawing area.
  fw::TView* bar = w.FindSubviewById(fw::MakeID("LBCB"));
  fw::TView* strip = w.FindSubviewById(fw::MakeID("CtSH"));
  ASSERT_TRUE(bar && strip);
  const fw::VPoint at = w.GetLocation();
  const std::uint32_t face =
      (gFaceColour.red >> 8) << 16 | (gFaceColour.green >> 8) << 8 | (gFaceColour.blue >> 8);
  EXPECT_EQ(Pixel(at.h + 3, at.v + bar->GetFrame().top + 3), face);
  const fw::VRect s = strip->GetFrame();
  EXPECT_NE(Pixel(at.h + (s.left + s.right) / 2, at.v + (s.top + s.bottom) / 2), 0xFFFFFFu);
}

TEST_F(DrawingWindowTest, TheStripsAndTheBottomBarFollowTheFrame) {
  TMainDocument& d = NewDocument();
  TAppWindow& w = OpenDrawing(d);
  w.ApplyFrameRect(fw::VRect{100, 100, 400, 600});
  Settle();
  const fw::VPoint size = w.GetSize();
  ASSERT_EQ(size, (fw::VPoint{300, 500}));
  fw::TView* h = w.FindSubviewById(fw::MakeID("CtSH"));
  fw::TView* v = w.FindSubviewById(fw::MakeID("CtSV"));
  fw::TView* bar = w.FindSubviewById(fw::MakeID("LBCB"));
  ASSERT_TRUE(h && v && bar);
  // At view scale 1: 16 pixel strips, the bar on the bottom edge.
  EXPECT_EQ(h->GetFrame(), (fw::VRect{301 - 16, bar->GetSize().h - 1, 301, 501 - 15}));
  EXPECT_EQ(v->GetFrame(), (fw::VRect{-1, 501 - 16, 301 - 15, 501}));
  EXPECT_EQ(bar->GetFrame().bottom, 301);
  EXPECT_EQ(bar->GetFrame().top, 301 - bar->GetSize().v);
  // The work view's pane ends at the strips.
  fw::TView* scroller = w.workView->GetSuperView();
  EXPECT_EQ(scroller->GetFrame().bottom, h->GetFrame().top);
  EXPECT_EQ(scroller->GetFrame().right, v->GetFrame().left);
  // While frame tracking is off the window ignores frame changes.
  w.frameTracking = false;
  w.ApplyFrameRect(fw::VRect{100, 100, 500, 700});
  EXPECT_EQ(w.GetSize(), (fw::VPoint{300, 500}));
  WriteScreen("drawing_window_framed.png");
}

// Dragged to a new size, a window that redraws at once shows the bottom
// bar at its new place without waiting for an update event.
TEST_F(DrawingWindowTest, WhileRedrawingAtOnceTheBottomBarShowsAtOnceAtItsNewPlace) {
  TMainDocument& d = NewDocument();
  TAppWindow& w = OpenDrawing(d);
  w.ApplyFrameRect(fw::VRect{100, 100, 400, 600});
  Settle();
  fw::TView* bar = w.FindSubviewById(fw::MakeID("LBCB"));
  ASSERT_NE(bar, nullptr);
  const std::uint32_t face =
      (gFaceColour.red >> 8) << 16 | (gFaceColour.green >> 8) << 8 | (gFaceColour.blue >> 8);
  w.SetImmediateRedraw(true);
  w.ApplyFrameRect(fw::VRect{100, 100, 480, 600});
  const fw::VPoint at = w.GetLocation();
  EXPECT_EQ(bar->GetFrame().bottom, 381);
  EXPECT_EQ(Pixel(at.h + 3, at.v + bar->GetFrame().top + 3), face);
  w.SetImmediateRedraw(false);
}

TEST_F(DrawingWindowTest, TheMinimumSizeHoldsForFramesAndTiles) {
  TMainDocument& d = NewDocument();
  TAppWindow& w = OpenDrawing(d);
  EXPECT_EQ(w.MinimumSize(), (fw::VPoint{32, 285}));
  w.SetFrameWithin(fw::VRect{200, 200, 210, 250}, fw::VRect{}, true);
  EXPECT_EQ(w.GetSize(), (fw::VPoint{32, 285}));
  // Moved inside the bounds it is given.
  w.SetFrameWithin(fw::VRect{700, 900, 720, 950}, fw::VRect{0, 0, 768, 1024}, true);
  EXPECT_EQ(w.GetFrame(), (fw::VRect{700, 739, 732, 1024}));
}

TEST_F(DrawingWindowTest, TitlesCarryTheSpaceNameOnlyBelowModeThree) {
  TMainDocument& d = NewDocument("House");
  TAppWindow& w = OpenDrawing(d);
  const std::string space = d.layout->spaceName.Str();
  EXPECT_EQ(space, "Plan");
  struct Case {
    std::int16_t mode;
    bool hasSpace;
  };
  for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
    d.displayState.documentMode = c.mode;
    d.BuildDocumentWindowTitle(w);
    const std::string title = w.GetTitle();
    SCOPED_TRACE(title);
    EXPECT_EQ(title.rfind("House-", 0), 0u);
    const auto dashes = std::count(title.begin(), title.end(), '-');
    EXPECT_EQ(dashes, c.hasSpace ? 2 : 1);
    if (c.hasSpace) {
      EXPECT_EQ(title.substr(title.size() - space.size()), space);
    }
  }
  // A rename retitles the drawing window in the same form.
  d.displayState.documentMode = 1;
  d.SetTitle("Barn");
  EXPECT_EQ(w.GetTitle(), DocumentWindowTitle(d));
  EXPECT_EQ(w.GetTitle().rfind("Barn-", 0), 0u);
}

TEST_F(DrawingWindowTest, ToggleCommandsBuildAndCloseTheWindowsOfEachMode) {
  TMainDocument& d = NewDocument();
  TAppWindow& first = OpenDrawing(d);
  // Command 870 with the mode-1 window open closes it; again builds it.
  first.RunMenuCommand(kToggleWindowCommand);
  Settle();
  EXPECT_EQ(d.drawingWindows[0], nullptr);
  EXPECT_EQ(d.documentViews[0], nullptr);
  EXPECT_EQ(CurrentActiveView(), nullptr);
  d.ToggleDocumentWindow(0);
  Settle();
  ASSERT_NE(d.drawingWindows[0], nullptr);
  EXPECT_TRUE(d.drawingWindows[0]->IsActiveWindow());
  // 871 and 872 build the mode-2 and mode-3 windows; mode 3 shows its 3D pane.
  auto& one = dynamic_cast<TAppWindow&>(*d.drawingWindows[0]);
  one.RunMenuCommand(kToggleWindowCommand + 1);
  Settle();
  ASSERT_NE(d.drawingWindows[1], nullptr);
  d.ToggleDocumentWindow(2);
  Settle();
  auto* three = dynamic_cast<TAppWindow*>(d.drawingWindows[2]);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->drawingMode, 3);
  EXPECT_TRUE(three->view3D->IsShown());
  EXPECT_FALSE(three->workView->IsShown());
  EXPECT_EQ(three->workView->GetSuperView()->GetSuperView()->GetLocation().h, -6000);
  EXPECT_EQ(d.GetWindowCount(), 3);
  EXPECT_TRUE(three->IsActiveWindow());
  WriteScreen("drawing_windows_three.png");
  // Closing each again empties its slot.
  for (std::int16_t n = 0; n < 3; ++n) d.ToggleDocumentWindow(n);
  Settle();
  EXPECT_EQ(d.GetWindowCount(), 0);
  for (fw::TWindow* w : d.drawingWindows) EXPECT_EQ(w, nullptr);
}

// The content rectangles tiling gives, from the available area and insets.
struct TileExpectation {
  std::vector<std::int16_t> open;  // modes open
};

TEST_F(DrawingWindowTest, TilingGivesTheRectanglesOfOneTwoAndThreeWindows) {
  TMainDocument& d = NewDocument();
  OpenDrawing(d);
  d.ToggleDocumentWindow(1);
  d.ToggleDocumentWindow(2);
  Settle();
  auto& w1 = dynamic_cast<TAppWindow&>(*d.drawingWindows[0]);
  const fw::VRect area = w1.ComputeStandardFrame();
  w1.IsOnScreen(true);
  const int top = w1.topInset, left = w1.leftInset;
  const int bottom = w1.verticalFrame - top, right = w1.horizontalFrame - left;
  const fw::VRect c{area.top + top, area.left + left, area.bottom - bottom, area.right - right};
  const int width = c.right - c.left, height = c.bottom - c.top;
  const int half = c.left + width / 2 - right;  // right edge of the left column
  const fw::VRect leftColumn{c.top, c.left, c.bottom, half};
  const fw::VRect rightColumn{c.top, half + right + left, c.bottom, c.right};
  const int middle = c.top + height / 2 - bottom;

  d.TileDocumentWindows(0);
  EXPECT_EQ(d.drawingWindows[0]->GetFrame(), leftColumn);
  EXPECT_EQ(d.drawingWindows[1]->GetFrame(), (fw::VRect{c.top, rightColumn.left, middle, c.right}));
  EXPECT_EQ(d.drawingWindows[2]->GetFrame(),
            (fw::VRect{middle + bottom + top, rightColumn.left, c.bottom, c.right}));
  WriteScreen("drawing_windows_tiled.png");

  // Two windows with slot 1 empty: slots 2 and 3, left and right.
  d.ToggleDocumentWindow(0);
  d.TileDocumentWindows(0);
  EXPECT_EQ(d.drawingWindows[1]->GetFrame(), leftColumn);
  EXPECT_EQ(d.drawingWindows[2]->GetFrame(), rightColumn);

  // One window fills the area.
  d.ToggleDocumentWindow(1);
  d.TileDocumentWindows(0);
  EXPECT_EQ(d.drawingWindows[2]->GetFrame(), c);
}

TEST_F(DrawingWindowTest, TilingRestoresAMaximisedWindowBeforeItPlacesThem) {
  TMainDocument& d = NewDocument();
  OpenDrawing(d);
  d.ToggleDocumentWindow(1);
  Settle();
  fw::TWindow* one = d.drawingWindows[0];
  fw::TWindow* two = d.drawingWindows[1];
  ASSERT_TRUE(one && two);
  // The front window maximised over the other.
  tb::ZoomWindow(two->GetWMgrWindow(), tb::inZoomOut, true);
  ASSERT_TRUE(tb::IsWindowZoomed(two->GetWMgrWindow()));
  d.TileDocumentWindows(0);
  Settle();
  // Neither stays maximised (a maximised window would follow the next
  // frame size over its neighbour); they stand side by side.
  EXPECT_FALSE(tb::IsWindowZoomed(one->GetWMgrWindow()));
  EXPECT_FALSE(tb::IsWindowZoomed(two->GetWMgrWindow()));
  EXPECT_LT(one->GetFrame().right, two->GetFrame().left);
  EXPECT_EQ(one->GetFrame().top, two->GetFrame().top);
}

TEST_F(DrawingWindowTest, WithAutomaticTilingAToggledWindowIsTiledAndRaised) {
  gPreferences.autoTile = 1;
  TMainDocument& d = NewDocument();
  OpenDrawing(d);
  d.ToggleDocumentWindow(1);
  Settle();
  fw::TWindow* one = d.drawingWindows[0];
  fw::TWindow* two = d.drawingWindows[1];
  ASSERT_TRUE(one && two);
  EXPECT_TRUE(two->IsActiveWindow());
  // Side by side, the same height, the new one on the right.
  EXPECT_EQ(one->GetFrame().top, two->GetFrame().top);
  EXPECT_EQ(one->GetFrame().bottom, two->GetFrame().bottom);
  EXPECT_LT(one->GetFrame().right, two->GetFrame().left);
  WriteScreen("drawing_windows_auto_tiled.png");
}

TEST_F(DrawingWindowTest, WindowNumbersRunFromThirtyThousandFrontToBack) {
  TMainDocument& d = NewDocument();
  OpenDrawing(d);
  d.ToggleDocumentWindow(1);
  d.ToggleDocumentWindow(2);
  Settle();
  // Front to back now: 3, 2, 1.
  d.RaiseDrawingWindowByNumber(kFirstWindowNumber + 2);  // the back one: mode 1
  Settle();
  EXPECT_TRUE(d.drawingWindows[0]->IsActiveWindow());
  // Now 1, 3, 2: number 30001 is mode 3.
  d.RaiseDrawingWindowByNumber(kFirstWindowNumber + 1);
  Settle();
  EXPECT_TRUE(d.drawingWindows[2]->IsActiveWindow());
  // A number beyond the open windows changes nothing.
  d.RaiseDrawingWindowByNumber(kFirstWindowNumber + 3);
  Settle();
  EXPECT_TRUE(d.drawingWindows[2]->IsActiveWindow());
  // The document raises its windows slot 3, 2, 1: slot 1 ends in front.
  d.RaiseDocumentWindows();
  EXPECT_EQ(fw::TWindow::FromWMgrWindow(tb::FrontWindow()), d.drawingWindows[0]);
}

TEST_F(DrawingWindowTest, SwitchingBetweenDocumentsRefreshesWhatTheFrontDocumentShows) {
  TMainDocument& a = NewDocument("A");
  TAppWindow& wa = OpenDrawing(a);
  TMainDocument& b = NewDocument("B");
  TAppWindow& wb = OpenDrawing(b);
  EXPECT_EQ(gFrontDocument, &b);
  ResetDocumentRefreshMarks();
  gXRefRefreshState = 0;
  wa.Select();
  Settle();
  EXPECT_EQ(gFrontDocument, &a);
  // The lists of references and subscribers follow the front drawing.
  EXPECT_EQ(gXRefRefreshState, 1);
  EXPECT_TRUE(wa.IsActiveWindow());
  EXPECT_FALSE(wb.IsActiveWindow());
  EXPECT_EQ(CurrentActiveView() == wb.workView, false);
  // The universe made current again refreshes them too.
  EXPECT_GT(DocumentRefreshMarks().monitor, 0);
  EXPECT_GT(DocumentRefreshMarks().reportWindow, 0);
  EXPECT_TRUE(DocumentRefreshMarks().layerMenu);
  EXPECT_EQ(CurrentActiveView(), wa.workView);
  EXPECT_EQ(a.layout->view, static_cast<TLayOutView*>(wa.workView));
  // Between two windows of one document: none of it.
  a.ToggleDocumentWindow(1);
  Settle();
  ResetDocumentRefreshMarks();
  gXRefRefreshState = 0;
  wa.Select();
  Settle();
  EXPECT_EQ(gXRefRefreshState, 0);
  EXPECT_TRUE(wa.IsActiveWindow());
  EXPECT_EQ(DocumentRefreshMarks().monitor, 0);
  EXPECT_EQ(DocumentRefreshMarks().reportWindow, 0);
  EXPECT_FALSE(DocumentRefreshMarks().layerMenu);
  (void)wb;
}

// A frame shown round an element (the properties window's) is drawn in
// exclusive-or: when its drawing goes behind another, the frame is taken off
// the screen before it is forgotten, and nothing of it stays.
TEST_F(DrawingWindowTest, DeactivationErasesThePendingElementFrame) {
  TMainDocument& a = NewDocument("A");
  TAppWindow& wa = OpenDrawing(a);
  TMainDocument& b = NewDocument("B");
  TAppWindow& wb = OpenDrawing(b);
  // B's window keeps to a corner, clear of the middle of A's.
  const fw::VRect area = wb.ComputeStandardFrame();
  wb.SetFrameWithin(fw::VRect{area.top + 30, area.left + 10, area.top + 130, area.left + 300},
                    fw::VRect{}, true);
  wa.Select();
  Settle();
  TWorkView& view = *wa.workView;
  // The pixels of a box round the middle of A's view, on the screen.
  const fw::VPoint middle = VisibleMiddle(view);
  auto box = [&] {
    tb::PresentScreen();
    const fw::VPoint at = Global(view, middle);
    std::vector<std::uint32_t> pixels;
    for (int y = at.v - 50; y < at.v + 50; ++y)
      for (int x = at.h - 50; x < at.h + 50; ++x) pixels.push_back(Pixel(x, y));
    return pixels;
  };
  const auto before = box();
  TLayerHandler& space = *a.currentSpace;
  const tb::Rect local{std::int16_t(middle.v - 20), std::int16_t(middle.h - 30),
                       std::int16_t(middle.v + 20), std::int16_t(middle.h + 30)};
  space.SetFeedbackRect3D(a.layout->LayOutScreenRectToWorld(local));
  ASSERT_NE(space.feedbackView3D, nullptr) << "the frame is shown";
  ASSERT_NE(box(), before);
  wb.Select();
  Settle();
  EXPECT_EQ(space.feedbackView3D, nullptr);
  EXPECT_EQ(box(), before) << "no trace of the frame";
}

// With the selection window open, a drawing brought to the front draws its
// selection again (the window may have changed it meanwhile); without that
// window nothing of the drawing is drawn anew.
TEST_F(DrawingWindowTest, WithTheSelectionWindowOpenActivationRedrawsTheSelection) {
  TMainDocument& a = NewDocument("A");
  TAppWindow& wa = OpenDrawing(a);
  TMainDocument& b = NewDocument("B");
  TAppWindow& wb = OpenDrawing(b);
  const fw::VRect area = wb.ComputeStandardFrame();
  wb.SetFrameWithin(fw::VRect{area.top + 30, area.left + 10, area.top + 130, area.left + 300},
                    fw::VRect{}, true);
  TTool* lines = a.toolHandler->ToolOfKind(5);
  ASSERT_NE(lines, nullptr);
  tb::Handle made[2];
  for (int i = 0; i < 2; ++i) {
    made[i] = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    lines->InitElementStyle(made[i]);
    ElementHeader(made[i])->pointCount = 2;
    ElementVertex(made[i], 1)->first = 4 * i;
    ElementVertex(made[i], 2)->first = 4 * i + 1;
    ElementVertex(made[i], 2)->second = 2;
    a.Space(1)->AddElement(made[i], i == 1, false, false);
  }
  // How often each element is drawn while A comes to the front, with the
  // selection window and without.
  static bool exists = false;
  const SelectionWindowExistsProc previous = SetSelectionWindowExistsProc([] { return exists; });
  auto drawnOnActivation = [&](bool selectionWindow) {
    exists = selectionWindow;
    wb.Select();
    Settle();
    DrawnElementsLog().clear();
    wa.Select();
    Settle();
    const std::vector<tb::Handle>& log = DrawnElementsLog();
    return std::array<long, 2>{std::count(log.begin(), log.end(), made[0]),
                               std::count(log.begin(), log.end(), made[1])};
  };
  const std::array<long, 2> without = drawnOnActivation(false);
  const std::array<long, 2> with = drawnOnActivation(true);
  SetSelectionWindowExistsProc(previous);
  EXPECT_GT(with[1], without[1]) << "the selected element is drawn again";
}

// Bringing a drawing back to the front puts its universe back, which centres
// views: the window keeps the scroll and placement the user left it at, also
// after its frame changed (windows cascaded) since it was last centred.
TEST_F(DrawingWindowTest, ADrawingBroughtBackKeepsItsScrollAndPlacement) {
  TMainDocument& a = NewDocument("A");
  TAppWindow& wa = OpenDrawing(a);
  TMainDocument& b = NewDocument("B");
  TAppWindow& wb = OpenDrawing(b);
  wa.Select();
  Settle();
  auto* scroller = dynamic_cast<fw::TScroller*>(wa.workView->GetSuperView());
  ASSERT_NE(scroller, nullptr);
  const fw::VPoint size = wa.GetSize();
  wa.SetFrameWithin(fw::VRect{40, 40, 40 + size.v * 2 / 3, 40 + size.h * 2 / 3}, fw::VRect{}, true);
  scroller->ScrollBy(fw::VPoint{-90, 130}, true);
  Settle();
  const fw::VPoint translation = scroller->GetTranslation();
  const Coord3 reference = wa.workView->ReferencePoint();
  for (int round = 0; round < 2; ++round) {
    wb.Select();
    Settle();
    ASSERT_EQ(gFrontDocument, &b);
    wa.Select();
    Settle();
    ASSERT_EQ(gFrontDocument, &a);
    EXPECT_EQ(scroller->GetTranslation(), translation) << round;
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(wa.workView->ReferencePoint().c[k], reference.c[k]) << round;
  }
}

// A window that is already active and gets the target back (after a
// floating window held it) is activated again by the framework: the
// drawing's own activation does not run a second time.
TEST_F(DrawingWindowTest, ActivatingAnActiveWindowAgainChangesNothingOfTheDrawing) {
  TMainDocument& d = NewDocument();
  TAppWindow& w = OpenDrawing(d);
  ASSERT_TRUE(w.IsActiveWindow());
  ASSERT_EQ(gFrontDocument, &d);
  ResetDocumentRefreshMarks();
  d.currentDrawingWindow = nullptr;
  fw::SetCurrentTarget(nullptr);
  w.Activate(true);
  EXPECT_EQ(fw::GetCurrentTarget(), w.GetTarget()) << "the framework's step runs";
  EXPECT_EQ(d.currentDrawingWindow, nullptr);
  EXPECT_FALSE(DocumentRefreshMarks().propertiesWindow);
  // After a deactivation, the next activation is a change again.
  w.Activate(false);
  ResetDocumentRefreshMarks();
  w.Activate(true);
  EXPECT_EQ(d.currentDrawingWindow, &w);
  EXPECT_TRUE(DocumentRefreshMarks().propertiesWindow);
}

TEST_F(DrawingWindowTest, TheViewExtentIsFixedOnScreenAtAnyZoom) {
  TMainDocument& d = NewDocument();
  TAppWindow& w = OpenDrawing(d);
  for (double zoom : {1.0, 50.0, 1000.0}) {
    d.layout->LayOutSetZoomScale(zoom, false);
    EXPECT_EQ(w.workView->ContentExtent(), (fw::VRect{0, 0, 10000, 10000})) << zoom;
  }
  EXPECT_EQ(w.workView->GetSize(), (fw::VPoint{10000, 10000}));
  auto* scroller = dynamic_cast<fw::TScroller*>(w.workView->GetSuperView());
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(scroller->GetScrollLimits(), (fw::VPoint{10000, 10000}));
  const fw::VPoint expected = fw::VPoint{10000, 10000} - scroller->GetSize();
  EXPECT_EQ(scroller->GetMaxTranslation(), expected);
}

// In output the extent is the page area drawn at the output scale: the
// paper's own size in 72-dpi pixels, whatever the reduction, which only
// makes the page area cover more of the drawing.
TEST_F(DrawingWindowTest, InOutputTheExtentIsThePagesPaperSize) {
  TMainDocument& d = NewDocument();
  TAppWindow& w = OpenDrawing(d);
  TLayOut& layout = *d.layout;
  ASSERT_NE(w.workView->printHandler, nullptr);
  const tb::Point resolution = w.workView->printHandler->PageResolution();
  const tb::Point printable = w.workView->printHandler->PrintableArea();
  ASSERT_GT(resolution.v, 0);
  ASSERT_GT(resolution.h, 0);
  const double paperV = (printable.v - 2) * 72.0 / resolution.v;
  const double paperH = (printable.h - 2) * 72.0 / resolution.h;
  layout.drawingScale = 20;
  layout.pagesDown = 1;
  layout.pagesAcross = 2;
  const double zoom = layout.viewScale;
  struct Case {
    bool reduce;
    double percentage;
  };
  for (const Case c : {Case{false, 50}, Case{true, 100}, Case{true, 50}, Case{true, 200}}) {
    SCOPED_TRACE(testing::Message() << c.reduce << " " << c.percentage);
    layout.reduceOn = c.reduce;
    layout.reducePercentage = c.percentage;
    d.currentSpace->ComputePageArea(w.workView);
    OutputModeFlag = true;
    const fw::VRect extent = w.workView->ContentExtent();
    OutputModeFlag = false;
    EXPECT_EQ(extent.top, 0);
    EXPECT_EQ(extent.left, 0);
    EXPECT_NEAR(extent.bottom, paperV, 1.0);
    EXPECT_NEAR(extent.right, 2 * paperH, 1.0);
    EXPECT_DOUBLE_EQ(layout.viewScale, zoom);
  }
}

// Counts the zoom commands a fresh view sends its document.
class TZoomCountingDocument : public TMainDocument {
 public:
  void RunMenuCommand(fw::CommandNumber command) override {
    if (command == kZoomToFitCommand || command == kZoomToScaleCommand) {
      zooms.push_back(command);
      return;
    }
    TMainDocument::RunMenuCommand(command);
  }
  std::vector<fw::CommandNumber> zooms;
};

TEST_F(DrawingWindowTest, AFreshViewPostsOneZoomCommandAtItsFirstDisplay) {
  struct Case {
    bool fitPreference;
    bool keepZoom;
    std::vector<fw::CommandNumber> expected;
  };
  const Case cases[] = {{false, false, {kZoomToScaleCommand}},
                        {true, false, {kZoomToFitCommand}},
                        {true, true, {kZoomToFitCommand}},
                        {false, true, {}}};
  for (const Case& c : cases) {
    CurrentViewPreferences().fitNewViews = c.fitPreference;
    auto* d = new TZoomCountingDocument();
    documents_.push_back(d);
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    d->BuildWindows(false);
    auto* w = dynamic_cast<TAppWindow*>(d->drawingWindows[0]);
    ASSERT_NE(w, nullptr);
    w->workView->AfterMode(c.keepZoom);
    w->workView->AfterMode(c.keepZoom);  // only the first display counts
    w->Open();                           // activation asks again: nothing more
    Settle();
    EXPECT_EQ(d->zooms, c.expected) << c.fitPreference << c.keepZoom;
  }
}

TEST_F(DrawingWindowTest, ScrollBarsAreSixteenAndTwelvePixelsThick) {
  // A scroller with its bars beside it in one superview.
  auto* window = new fw::TWindow();
  window->IWindow(tb::Rect{100, 100, 400, 500}, "Bars", tb::documentProc, false);
  for (int kind = 0; kind < 2; ++kind) {
    fw::TScroller* scroller = kind == 0 ? static_cast<fw::TScroller*>(new TWorkScroller())
                                        : static_cast<fw::TScroller*>(new TScroller12());
    scroller->IView(window, {10, 10}, {200, 300});
    auto* vertical = new fw::TScrollerScrollBar();
    vertical->IView(window, {0, 0}, {50, 10});
    auto* horizontal = new fw::TScrollerScrollBar();
    horizontal->IView(window, {0, 0}, {10, 50});
    scroller->AttachScrollBar(vertical, fw::vSel);
    scroller->AttachScrollBar(horizontal, fw::hSel);
    scroller->UpdateScrollBars(false);
    const fw::VCoordinate thick = kind == 0 ? 16 : 12;
    EXPECT_EQ(vertical->GetFrame(), (fw::VRect{9, 310, 9 + 202, 310 + thick})) << kind;
    EXPECT_EQ(horizontal->GetFrame(), (fw::VRect{210, 9, 210 + thick, 9 + 302})) << kind;
    scroller->AttachScrollBar(nullptr, fw::vSel);
    scroller->AttachScrollBar(nullptr, fw::hSel);
    scroller->Close();
    vertical->Close();
    horizontal->Close();
  }
  window->Free();
}

TEST_F(DrawingWindowTest, RevertClosesTheWindowsAndBuildsTheModeWindowAgain) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::path(::testing::TempDir()) / ("revert_windows_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  TMainDocument& d = NewDocument();
  TTool* lines = d.toolHandler->ToolOfKind(5);
  ASSERT_NE(lines, nullptr);
  for (int i = 0; i < 4; ++i) {
    tb::Handle e = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    lines->InitElementStyle(e);
    ElementHeader(e)->pointCount = 2;
    ElementVertex(e, 1)->first = i;
    ElementVertex(e, 2)->first = i;
    ElementVertex(e, 2)->second = 10;
    d.Space(1)->AddElement(e, false, false, false);
  }
  d.GetFile()->Specify(folder / "plan.OBX");
  d.SaveDrawingFile(kSaveCommand);
  OpenDrawing(d);
  d.ToggleDocumentWindow(1);
  Settle();
  ASSERT_EQ(d.GetWindowCount(), 2);
  const TLayerHandler* oldSpace = d.currentSpace;
  d.Space(1)->list2D->ObjectListDisposeAll();
  d.SetChangeCount(1);

  d.Revert();
  Settle();
  // Only the window of the document's mode comes back, open and tied to
  // the spaces that were read.
  EXPECT_EQ(d.GetWindowCount(), 1);
  auto* window = dynamic_cast<TAppWindow*>(d.drawingWindows[0]);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(d.drawingWindows[1], nullptr);
  EXPECT_EQ(d.currentDrawingWindow, window);
  EXPECT_TRUE(window->IsShown());
  EXPECT_NE(d.currentSpace, oldSpace);
  EXPECT_EQ(d.toolHandler->layerHandler, d.currentSpace);
  EXPECT_EQ(d.layout->view, window->workView);
  EXPECT_EQ(d.Space(1)->list2D->ElementCount(), 4);
  EXPECT_EQ(window->GetTitle(), DocumentWindowTitle(d));
  fs::remove_all(folder);
}

TEST_F(DrawingWindowTest, TheFirstPlacedWindowGivesTheFrameInsetsThatTilingStartsFrom) {
  EXPECT_EQ(GlobalFrameInsets(), (std::array<std::int32_t, 4>{}));
  TMainDocument& d = NewDocument();
  TAppWindow& w = OpenDrawing(d);
  w.IsOnScreen(true);
  const int top = w.topInset, left = w.leftInset;
  const int bottom = w.verticalFrame - top, right = w.horizontalFrame - left;
  ASSERT_GT(top + left + bottom + right, 0);
  EXPECT_EQ(GlobalFrameInsets(), (std::array<std::int32_t, 4>{top, left, bottom, right}));
  // Tiling for the window itself measures no other window: the global
  // insets alone keep its frame inside the area.
  const fw::VRect area = w.ComputeStandardFrame();
  d.TileDocumentWindows(1);
  EXPECT_EQ(w.GetFrame(), (fw::VRect{area.top + top, area.left + left, area.bottom - bottom,
                                     area.right - right}));
}

TEST_F(DrawingWindowTest, ReconstrainingGivesDrawingWindowsTheirSizeLimits) {
  TMainDocument& d = NewDocument();
  TAppWindow& w = OpenDrawing(d);
  tb::WindowPtr wm = w.GetWMgrWindow();
  ASSERT_NE(wm, nullptr);
  tb::SetWindowSizeLimits(wm, 1, 1, 0, 0);
  ReconstrainDrawingWindows();
  const fw::VRect standard = w.ComputeStandardFrame();
  EXPECT_EQ(wm->minWidth, w.MinimumSize().h);
  EXPECT_EQ(wm->minHeight, w.MinimumSize().v);
  EXPECT_EQ(wm->maxHeight, standard.bottom - standard.top);
}

namespace {
w32::LRESULT PlainProc(w32::HWND h, w32::UINT m, w32::WPARAM wp, w32::LPARAM lp) {
  return w32::DefWindowProcA(h, m, wp, lp);
}
}  // namespace

TEST_F(DrawingWindowTest, ANativeDrawingWindowGoesIntoTheMDIClientAndKeepsClearOfTheBars) {
  w32::WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "OrbidraftViewsTestWindow";
  w32::RegisterClassA(&wc);
  w32::HWND frame = w32::CreateWindowExA(0, wc.lpszClassName, "Frame", 0x06CF0000, 0, 0, 1024, 768,
                                         nullptr, nullptr, nullptr, nullptr);
  w32::CLIENTCREATESTRUCT ccs{nullptr, 0};
  w32::HWND client = w32::CreateWindowExA(0, "mdiclient", "", w32::WS_CHILD | w32::WS_VISIBLE, 0, 0,
                                          0, 0, frame, nullptr, nullptr, &ccs);
  ASSERT_NE(client, nullptr);
  const w32::HWND savedClient = gClientWindow;
  gClientWindow = client;
  tb::ScopeExit restore([&] {
    gClientWindow = savedClient;
    w32::DestroyWindow(frame);
    // The native layer installs its hooks with its first window, and they
    // would shape every window made after this test (how it is made and
    // activated): the layer is left as the other tests find it.
    w32::ResetWindowsApi();
  });

  TMainDocument& d = NewDocument();
  TAppWindow& w = OpenDrawing(d);
  w32::HWND native = w32::AttachNativeWindow(w.GetWMgrWindow(), wc.lpszClassName, nullptr);
  ASSERT_NE(native, nullptr);
  GetDrawingWindowHooks()->ReparentToMDIClient(w);
  EXPECT_EQ(w32::GetParent(native), client);

  // The maximise query: narrowed vertically to the drawing window's
  // standard frame; other windows are not the drawing windows' to answer.
  const fw::VRect standard = w.ComputeStandardFrame();
  tb::Rect asked{-500, -40, 5000, 3000};
  EXPECT_TRUE(WindowKeepsClearOfBars(native, &asked));
  EXPECT_EQ(asked,
            (tb::Rect{std::int16_t(standard.top), -40, std::int16_t(standard.bottom), 3000}));
  tb::Rect other{0, 0, 10, 10};
  EXPECT_FALSE(WindowKeepsClearOfBars(frame, &other));

  // The window procedure asks it on the size-limits message: the maximised
  // frame and the height a drag may reach stay between the bars.
  const tb::Rect desk = tb::GetDesktopClientRect();
  w32::MINMAXINFO mm{};
  mm.ptMaxPosition = w32::POINT{0, 0};
  mm.ptMaxSize = w32::POINT{desk.right - desk.left, 5000};
  mm.ptMaxTrackSize = w32::POINT{3000, 6000};
  DocumentWindowProc(native, w32::WM_GETMINMAXINFO, 0, reinterpret_cast<w32::LPARAM>(&mm), true);
  EXPECT_EQ(mm.ptMaxPosition.y, standard.top - desk.top);
  EXPECT_EQ(mm.ptMaxSize.y, standard.bottom - standard.top);
  EXPECT_EQ(mm.ptMaxTrackSize.y, standard.bottom - standard.top);

  // While the user moves or sizes the window (the platform's size/move
  // loop, when the event loop does not run) it redraws at once.
  EXPECT_FALSE(w.IsImmediateRedraw());
  DocumentWindowProc(native, w32::WM_ENTERSIZEMOVE, 0, 0, true);
  EXPECT_TRUE(w.IsImmediateRedraw());
  DocumentWindowProc(native, w32::WM_EXITSIZEMOVE, 0, 0, true);
  EXPECT_FALSE(w.IsImmediateRedraw());
}

}  // namespace
}  // namespace views_test
