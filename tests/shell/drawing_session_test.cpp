// A drawing worked on in the running program, on the headless host: keys
// and menu choices go in as a user gives them, the screen is read back.
// Deleting a selection and taking it back, the zoom keys and items, the
// Undo item's text, the align window's item, a drawing that reopens where it
// was saved, one handed over by another start, and a DWG or DXF file opened
// and saved again as DXF.
#include "tests/shell/drawing_session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "attributes/pen_tables.h"
#include "context/drawing_context.h"
#include "core/app_globals.h"
#include "core/file_kinds.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/object_draw_colours.h"
#include "document/symbol_entries.h"
#include "platform/files/file_io.h"
#include "platform/files/file_spec.h"
#include "platform/framework/clipboard_manager.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/print_handler.h"
#include "platform/framework/scroller.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/scrap/clipboard.h"
#include "platform/scrap/global_memory.h"
#include "platform/win32/gdi.h"
#include "platform/windows/window_record.h"
#include "shell/clipboard_bridge.h"
#include "shell/preferences_window.h"
#include "shell/resource_link.h"
#include "ui/menus/menu_object.h"
#include "views/windows/layers_palette.h"

namespace {

using namespace shell_test;

constexpr fw::CommandNumber kZoomOutCommand = 15601;
constexpr fw::CommandNumber kZoomInCommand = 15602;
constexpr fw::CommandNumber kFitDrawingCommand = 15605;
constexpr fw::CommandNumber kAlignWindowCommand = 670;
constexpr fw::CommandNumber kAttributeBrowserCommand = 644;

// Ctrl+C copies the selected rectangle and Ctrl+V pastes a copy, centred in
// the view; Ctrl+Z takes the copy away. Ctrl+X cuts it, and Paste in Place
// brings it back where it was.
TEST_F(DrawingSessionTest, CutCopyAndPasteGoThroughTheClipboard) {
  NewDrawing();
  const tb::Point a = At(-160, -200), b = At(-40, -60);
  Draw(host::kVK_R, a, b);
  ASSERT_EQ(ElementCount(), 1);
  Key(host::kVK_1, kCtrl);  // the selection tool
  EXPECT_FALSE(Enabled(fw::cPaste)) << "nothing copied yet";
  Key(host::kVK_A, kCtrl);  // select all
  ASSERT_TRUE(Enabled(fw::cCopy));
  Key(host::kVK_C, kCtrl);
  EXPECT_EQ(ElementCount(), 1) << "copy leaves the drawing";
  ASSERT_TRUE(Enabled(fw::cPaste));
  Key(host::kVK_V, kCtrl);
  EXPECT_EQ(ElementCount(), 2);
  WriteScreen("drawing_session_pasted.png");
  Key(host::kVK_Z, kCtrl);
  EXPECT_EQ(ElementCount(), 1) << "undo takes the copy away";
  Key(host::kVK_A, kCtrl);
  Key(host::kVK_X, kCtrl);
  EXPECT_EQ(ElementCount(), 0) << "cut";
  ChooseFromMenu(206);
  EXPECT_EQ(ElementCount(), 1) << "pasted in place";
  WriteScreen("drawing_session_pasted_in_place.png");
  EXPECT_TRUE(alerts_.empty());
}

// What the copy leaves on the clipboard beside its picture: a metafile whose
// frame is the copied elements' bounds and which draws them inside it, each
// side of the frame touched by the rectangle's outline.
TEST_F(DrawingSessionTest, TheCopiedMetafileDrawsTheElementsInsideItsFrame) {
  NewDrawing();
  Draw(host::kVK_R, At(-160, -200), At(-40, -60));
  Draw(host::kVK_L, At(-150, -180), At(-50, -80));
  ASSERT_EQ(ElementCount(), 2);
  Key(host::kVK_1, kCtrl);
  Key(host::kVK_A, kCtrl);
  Key(host::kVK_C, kCtrl);
  fw::ClipboardManager().ExportClipboard();  // the program is left
  ASSERT_TRUE(w32::OpenClipboard(nullptr));
  w32::METAFILEPICT mfp{};
  if (w32::HGLOBAL block = w32::GetClipboardData(w32::CF_METAFILEPICT);
      block && w32::GlobalSize(block) == sizeof mfp) {
    std::memcpy(&mfp, w32::GlobalLock(block), sizeof mfp);
    w32::GlobalUnlock(block);
  }
  w32::CloseClipboard();
  const tb::PicHandle recorded = w32::MetaFilePicture(w32::MetaFileOfValue(mfp.hMF));
  ASSERT_TRUE(recorded);
  const tb::Rect frame = tb::GetPictureFrame(recorded);
  ASSERT_GT(frame.right - frame.left, 10);
  ASSERT_GT(frame.bottom - frame.top, 10);
  EXPECT_EQ(mfp.xExt, (frame.right - frame.left) * 2540 / 72);
  EXPECT_EQ(mfp.yExt, (frame.bottom - frame.top) * 2540 / 72);
  // Played into a white world of its frame grown by 20 pixels.
  tb::Rect around = frame;
  tb::InsetRect(&around, -20, -20);
  tb::GWorldPtr world = nullptr;
  ASSERT_EQ(tb::NewGWorld(&world, 32, &around, tb::kNoHandle, nullptr, 0), 0);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  tb::EraseRect(&around);
  tb::ClipRect(&around);
  tb::DrawPicture(recorded, &frame);
  int inked = 0, top = around.bottom, left = around.right, bottom = around.top, right = around.left;
  const tb::RGBColor white{65535, 65535, 65535};
  for (std::int16_t y = around.top; y < around.bottom; ++y)
    for (std::int16_t x = around.left; x < around.right; ++x) {
      tb::RGBColor c;
      tb::GetCPixel(x, y, &c);
      if (c == white) continue;
      ++inked;
      top = std::min<int>(top, y);
      left = std::min<int>(left, x);
      bottom = std::max<int>(bottom, y + 1);
      right = std::max<int>(right, x + 1);
    }
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(world);
  EXPECT_GT(inked, 200);
  EXPECT_GE(top, frame.top);
  EXPECT_GE(left, frame.left);
  EXPECT_LE(bottom, frame.bottom);
  EXPECT_LE(right, frame.right);
  EXPECT_LE(top - frame.top, 2);
  EXPECT_LE(left - frame.left, 2);
  EXPECT_LE(frame.bottom - bottom, 2);
  EXPECT_LE(frame.right - right, 2);
}

// Delete, Backspace and Edit > Clear each take the selected rectangle away
// in one step: Undo brings it back on the screen, Redo takes it away again.
// Cut and copy are offered for the selection.
TEST_F(DrawingSessionTest, DeleteBackspaceAndClearRemoveTheSelectionInOneUndoableStep) {
  NewDrawing();
  struct Case {
    const char* label;
    std::uint16_t key;  // 0: Edit > Clear by mouse
  };
  const Case cases[] = {
      {"Delete", host::kVK_ForwardDelete},
      {"Backspace", host::kVK_Backspace},
      {"Edit > Clear", 0},
  };
  const tb::Point a = At(-60, -100), b = At(60, 100);
  const tb::Rect around{static_cast<std::int16_t>(a.v - 20), static_cast<std::int16_t>(a.h - 20),
                        static_cast<std::int16_t>(b.v + 20), static_cast<std::int16_t>(b.h + 20)};
  const int empty = InkIn(around);  // the mark at the view's centre
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Draw(host::kVK_R, a, b);
    ASSERT_EQ(ElementCount(), 1);
    Key(host::kVK_1, kCtrl);  // the selection tool
    Click(At(150, -250));     // nothing there: nothing selected
    EXPECT_FALSE(Enabled(fw::cClear));
    const int outline = InkIn(around);
    EXPECT_GT(outline, empty + 400) << "the rectangle is on the screen";
    Click(VerticalLineLeftOf(At(0, 0)));  // on its left side (the corners snap to the grid)
    ASSERT_TRUE(Enabled(fw::cClear)) << "the rectangle is selected";
    EXPECT_GT(InkIn(around), outline) << "its handles show";
    for (fw::CommandNumber clip : {fw::cCut, fw::cCopy})
      EXPECT_TRUE(Enabled(clip)) << clip << ": a selection to take";

    if (c.key) {
      Key(c.key);
    } else {
      ChooseFromMenu(fw::cClear);
    }
    EXPECT_EQ(ElementCount(), 0);
    EXPECT_EQ(InkIn(around), empty) << "the rectangle and its handles are gone from the screen";
    EXPECT_TRUE(Enabled(fw::cUndo));
    EXPECT_EQ(UndoText().rfind("Undo Clear\t", 0), 0u) << UndoText();

    Key(host::kVK_Z, kCtrl);
    EXPECT_EQ(ElementCount(), 1) << "Undo brings it back";
    EXPECT_GE(InkIn(around), outline);
    EXPECT_EQ(UndoText().rfind("Redo Clear\t", 0), 0u) << UndoText();

    Key(host::kVK_Z, kCtrl);
    EXPECT_EQ(ElementCount(), 0) << "Redo takes it away again";
    EXPECT_EQ(InkIn(around), empty);
  }
  WriteScreen("drawing_session_cleared.png");
  EXPECT_TRUE(alerts_.empty());
}

// Delete with nothing selected does nothing: the last drawing step stays
// the one Undo takes back.
TEST_F(DrawingSessionTest, DeleteWithNothingSelectedKeepsTheLastStepUndoable) {
  NewDrawing();
  Draw(host::kVK_L, At(0, -80), At(0, 80));
  ASSERT_EQ(ElementCount(), 1);
  Key(host::kVK_1, kCtrl);
  Click(At(150, -250));
  const std::string undo = UndoText();
  Key(host::kVK_ForwardDelete);
  EXPECT_EQ(ElementCount(), 1);
  EXPECT_EQ(UndoText(), undo);
}

// The zoom is the world extent of a pixel: Zoom In (F7, 15602) halves it and
// shows the drawing twice as large, Zoom Out (F8, 15601) half as large. The
// items and the keys agree.
TEST_F(DrawingSessionTest, ZoomInEnlargesAndZoomOutShrinksTheDrawing) {
  NewDrawing();
  Draw(host::kVK_L, At(0, -80), At(0, 80));
  ASSERT_EQ(ElementCount(), 1);
  Key(host::kVK_1, kCtrl);
  Click(At(150, -250));  // no handles on the line
  struct Case {
    const char* label;
    std::uint16_t key;          // 0: the menu item
    fw::CommandNumber command;  // the item
    std::uint16_t inverseKey;   // puts the zoom back
    double factor;              // of the line's length on the screen
  };
  const Case cases[] = {
      {"F7", host::kVK_F7, 0, host::kVK_F8, 2.0},
      {"F8", host::kVK_F8, 0, host::kVK_F7, 0.5},
      {"View > Zoom In", 0, kZoomInCommand, host::kVK_F8, 2.0},
      {"View > Zoom Out", 0, kZoomOutCommand, host::kVK_F7, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const PixelRun before = LongestRun();
    ASSERT_GT(before.length, 100);
    if (c.key) {
      Key(c.key);
    } else {
      ChooseFromMenu(c.command);
    }
    const PixelRun after = LongestRun();
    EXPECT_NEAR(after.length, before.length * c.factor, 3) << before.length;
    Key(c.inverseKey);
    EXPECT_NEAR(LongestRun().length, before.length, 3);
  }
  // The items say what they do.
  std::int16_t menuId = 0, item = 0;
  ASSERT_TRUE(tb::CommandToMenuItem(kZoomInCommand, &menuId, &item));
  tb::Str255 text;
  tb::GetMenuItemText(tb::GetMenuHandle(menuId), item, &text);
  EXPECT_EQ(fw::MenuItemName(text.Str()).rfind("Zoom In", 0), 0u) << text.Str();
  EXPECT_NE(text.Str().find("\tF7"), std::string::npos) << text.Str();
  ASSERT_TRUE(tb::CommandToMenuItem(kZoomOutCommand, &menuId, &item));
  tb::GetMenuItemText(tb::GetMenuHandle(menuId), item, &text);
  EXPECT_EQ(fw::MenuItemName(text.Str()).rfind("Zoom Out", 0), 0u) << text.Str();
  EXPECT_NE(text.Str().find("\tF8"), std::string::npos) << text.Str();
}

// The Undo item names the command it takes back and keeps its own shortcut,
// never the command's.
TEST_F(DrawingSessionTest, TheUndoItemNamesTheCommandWithUndosOwnShortcut) {
  NewDrawing();
  Draw(host::kVK_L, At(0, -80), At(0, 80));
  EXPECT_EQ(UndoText(), "Undo Line\tCtrl+Z");
  Key(host::kVK_Z, kCtrl);
  EXPECT_EQ(UndoText(), "Redo Line\tCtrl+Z");
}

// Edit > Align Window works on the selection of a drawing: disabled with no
// drawing open and with nothing selected, enabled with a selection.
TEST_F(DrawingSessionTest, AlignWindowNeedsADrawingWithASelection) {
  EXPECT_FALSE(Enabled(kAlignWindowCommand)) << "no drawing open";
  NewDrawing();
  EXPECT_FALSE(Enabled(kAlignWindowCommand)) << "nothing selected";
  const tb::Point a = At(0, -80), b = At(0, 80);
  Draw(host::kVK_L, a, b);
  Key(host::kVK_1, kCtrl);
  Click(At(0, 0));
  EXPECT_TRUE(Enabled(kAlignWindowCommand)) << "the line selected";
}

// Window > Attribute Browser opens the one browser window on the front
// drawing's pen colours; chosen again it brings the same window forward,
// and once closed it opens anew.
TEST_F(DrawingSessionTest, WindowAttributeBrowserOpensTheBrowserOnTheFrontDrawing) {
  ASSERT_EQ(GetAttributeBrowser(), nullptr);
  NewDrawing();
  ASSERT_TRUE(Enabled(kAttributeBrowserCommand));
  ChooseFromMenu(kAttributeBrowserCommand);
  TBrowsertWindow* browser = GetAttributeBrowser();
  ASSERT_NE(browser, nullptr) << "the menu item opens no browser";
  auto* view = dynamic_cast<TBrowserView*>(browser->FindSubviewById(fw::MakeID("BrVi")));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(browser->IsShown());
  EXPECT_EQ(view->Page(), 1);
  ASSERT_NE(view->Grid(), nullptr) << "the pen colours' grid is built";
  EXPECT_EQ(view->shownSerial, Front()->GetSerial());
  auto browsers = [] {
    int n = 0;
    for (tb::WindowPtr w = tb::GetWindowList(); w; w = tb::GetNextWindow(w))
      n += dynamic_cast<TBrowsertWindow*>(fw::TWindow::FromWMgrWindow(w)) != nullptr;
    return n;
  };
  ChooseFromMenu(kAttributeBrowserCommand);
  EXPECT_EQ(GetAttributeBrowser(), browser);
  EXPECT_EQ(browsers(), 1);
  browser->Close();
  Settle();
  EXPECT_EQ(GetAttributeBrowser(), nullptr);
  ChooseFromMenu(kAttributeBrowserCommand);
  ASSERT_NE(GetAttributeBrowser(), nullptr) << "a closed browser opens again";
  EXPECT_EQ(browsers(), 1);
  GetAttributeBrowser()->Close();
}

// The open browser is one of the application's palette items: a colour
// chosen in File > Preferences... has it take its page anew and redraw;
// once closed it is no longer one (the next colour change passes it by).
TEST_F(DrawingSessionTest, TheOpenAttributeBrowserTakesAColourChangeOfThePreferences) {
  NewDrawing();
  ChooseFromMenu(kAttributeBrowserCommand);
  TBrowsertWindow* browser = GetAttributeBrowser();
  ASSERT_NE(browser, nullptr);
  auto* view = dynamic_cast<TBrowserView*>(browser->FindSubviewById(fw::MakeID("BrVi")));
  ASSERT_NE(view, nullptr);
  const std::int32_t before = view->refreshes;
  ChoosePaperInPreferences(tb::RGBColor{0x1000, 0x2000, 0x3000});
  EXPECT_GT(view->refreshes, before) << "the browser took the new colours";
  browser->Close();
  Settle();
  ChoosePaperInPreferences(tb::RGBColor{0x4000, 0x2000, 0x3000});
  EXPECT_EQ(gPreferences.backgroundColor.red, 0x4000);
  EXPECT_TRUE(alerts_.empty());
}

// The browser marks the selection's colour and follows the drawing after
// every command, not only after its own clicks: a colour cell makes the
// selected rectangle's colour current, and Edit > Undo brings the old
// colour back into the browser's marks.
TEST_F(DrawingSessionTest, TheAttributeBrowserFollowsAnUndoneColour) {
  NewDrawing();
  Draw(host::kVK_R, At(-160, -200), At(-40, -60));
  ASSERT_EQ(ElementCount(), 1);
  Key(host::kVK_1, kCtrl);  // the selection tool
  Key(host::kVK_A, kCtrl);  // select all
  ChooseFromMenu(kAttributeBrowserCommand);
  ASSERT_NE(GetAttributeBrowser(), nullptr);
  auto* view =
      dynamic_cast<TBrowserView*>(GetAttributeBrowser()->FindSubviewById(fw::MakeID("BrVi")));
  ASSERT_NE(view, nullptr);
  TMenuCObj* grid = view->Grid();
  ASSERT_NE(grid, nullptr);
  const std::int16_t before = view->CurrentEntry();
  const std::int16_t chosen = before == 10 ? 11 : 10;
  // The cell's point, found through the grid's own hit test.
  fw::VPoint at{-1, -1};
  const tb::Rect& b = grid->Bounds();
  for (std::int16_t v = b.top; v < b.bottom && at.v < 0; ++v)
    for (std::int16_t h = b.left; h < b.right && at.v < 0; ++h)
      if (grid->FindCellAt(tb::Point{v, h}, nullptr) == chosen) at = fw::VPoint{v, h};
  ASSERT_GE(at.v, 0);
  // The name the browser shows above its grid.
  auto shownName = [&] {
    auto* name =
        dynamic_cast<fw::TStaticText*>(GetAttributeBrowser()->FindSubviewById(fw::MakeID("Name")));
    return name ? name->GetText() : std::string("(no name view)");
  };
  const std::string beforeName = shownName();
  view->FollowMouse(2, at);
  Settle();
  EXPECT_EQ(view->CurrentEntry(), chosen);
  const std::string chosenName = shownName();
  ASSERT_NE(chosenName, beforeName);
  Key(host::kVK_Z, kCtrl);
  EXPECT_EQ(view->CurrentEntry(), before) << "the undone colour is marked again";
  EXPECT_EQ(shownName(), beforeName) << "the browser names the undone colour again";
  GetAttributeBrowser()->Close();
  Settle();
}

// A page with more cells than the browser's frame shows scrolls to its
// end: with thirty line weights, the bar's down arrow scrolls the grid until
// its last row shows, and a click on the last cell makes that weight the
// current one.
TEST_F(DrawingSessionTest, TheAttributeBrowserScrollsToTheLastRowOfItsGrid) {
  NewDrawing();
  TLineWeightsHandler& weights = DocumentAttributeTables(*Front())->LineWeights();
  for (int i = 1; weights.CountEntries() < 30; ++i) {
    const float width = 0.002f + 0.0001f * float(i);
    weights.AddEntry(&width);
  }
  ChooseFromMenu(kAttributeBrowserCommand);
  TBrowsertWindow* browser = GetAttributeBrowser();
  ASSERT_NE(browser, nullptr);
  auto* view = dynamic_cast<TBrowserView*>(browser->FindSubviewById(fw::MakeID("BrVi")));
  ASSERT_TRUE(view && view->tabs[1]);
  auto screenOf = [](fw::TView& v, const fw::VPoint& local) {
    const fw::VPoint at = v.GetWindow()->GetLocation() + v.LocalToWindow(local);
    return tb::Point{static_cast<std::int16_t>(at.v), static_cast<std::int16_t>(at.h)};
  };
  auto middleOf = [&](fw::TView& v) {
    const fw::VRect r = v.GetVisibleRect();
    return screenOf(v, fw::VPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2});
  };
  Click(middleOf(*view->tabs[1]));  // the Weight tab
  ASSERT_EQ(view->Page(), 2);
  ASSERT_NE(view->Grid(), nullptr);
  const tb::Rect last = view->Grid()->Cells().back().rect;
  ASSERT_GT(last.bottom, view->GetVisibleRect().bottom) << "the grid fits: nothing to scroll";
  auto* scroller = dynamic_cast<fw::TScroller*>(view->scroller);
  ASSERT_NE(scroller, nullptr) << "the browser has no scroller";
  fw::TScrollBar* bar = scroller->GetScrollBar(fw::vSel);
  ASSERT_NE(bar, nullptr);
  // The down arrow, at the foot of the bar, until the grid moves no more.
  const fw::VRect b = bar->GetVisibleRect();
  const tb::Point arrow = screenOf(*bar, fw::VPoint{b.bottom - 4, (b.left + b.right) / 2});
  for (int i = 0; i < 100; ++i) {
    const fw::VCoordinate before = scroller->GetTranslation().v;
    Click(arrow);
    if (scroller->GetTranslation().v == before) break;
  }
  const fw::VRect shown = view->GetVisibleRect();
  EXPECT_GE(shown.bottom, last.bottom) << "the last row stays out of sight";
  const fw::VPoint cell{(last.top + last.bottom) / 2, (last.left + last.right) / 2};
  ASSERT_TRUE(shown.Contains(cell));
  Click(screenOf(*view, cell));
  EXPECT_EQ(Front()->toolHandler->currentPen.lineWeight, weights.CountEntries())
      << "the last weight is not current";
  browser->Close();
  Settle();
}

// A drawing saved at Fit Drawing opens again at that zoom and view centre:
// the screen shows it as it was.
TEST_F(DrawingSessionTest, ADrawingReopensAtTheZoomAndCentreItWasSavedAt) {
  NewDrawing();
  Draw(host::kVK_L, At(40, 30), At(40, 110));
  ASSERT_EQ(ElementCount(), 1);
  // View > Zoom > Fit Drawing, as the application takes the menu's choice.
  ASSERT_TRUE(gApplicationObject->DispatchMenuCommand(kFitDrawingCommand));
  Settle();
  Key(host::kVK_1, kCtrl);
  Click(At(-200, -300));  // nothing selected: no handles
  TMainDocument* d = Front();
  const double zoom = d->layout->viewScale;
  ASSERT_GT(std::abs(std::log2(zoom / d->layout->drawingScale)), 0.5) << "the fit changed the zoom";
  const PixelRun shown = LongestRun();
  ASSERT_GT(shown.length, 100);
  WriteScreen("drawing_session_saved.png");

  const fs::path path = root_ / "Fitted.obx";
  d->GetFile()->Specify(path);
  d->SaveDrawingFile(kSaveCommand);
  Key(host::kVK_W, kCtrl);
  ASSERT_EQ(Front(), nullptr);

  OpenFilesFromWindows(path.string(), -1234);
  Settle();
  // The window paints on the next event; the pointer moves off the line.
  host_->AdvanceTicks(60);
  host_->MouseMove(At(-200, -300).h, At(-200, -300).v);
  Settle();
  ASSERT_NE(Front(), nullptr);
  EXPECT_EQ(ElementCount(), 1);
  EXPECT_DOUBLE_EQ(Front()->layout->viewScale, zoom);
  WriteScreen("drawing_session_reopened.png");
  // The same line at the same place; re-centring a window of an odd size
  // may round the centre by a pixel.
  const PixelRun again = LongestRun();
  EXPECT_NEAR(again.row, shown.row, 1);
  EXPECT_NEAR(again.left, shown.left, 1);
  EXPECT_NEAR(again.length, shown.length, 1);
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
}

// A second start hands a drawing over while the loop waits for input: the
// listener's fetch hook takes the request during the wait, as it takes it from
// the socket. The drawing must be opened and shown on the host's screen
// without the loop first sleeping out an idle wait (the clock of the headless
// host moves on by what each wait sleeps), whether the request comes in while
// the loop is about to wait or in a wait of its own.
TEST_F(DrawingSessionTest, ADrawingHandedOverDuringAWaitShowsWithoutSleepingFirst) {
  NewDrawing();
  Draw(host::kVK_L, At(40, 30), At(40, 110));
  Key(host::kVK_1, kCtrl);
  Click(At(-200, -300));
  const PixelRun drawn = LongestRun();
  ASSERT_GT(drawn.length, 50);
  const fs::path path = root_ / "Handed.obx";
  Front()->GetFile()->Specify(path);
  Front()->SaveDrawingFile(kSaveCommand);
  Key(host::kVK_W, kCtrl);
  ASSERT_EQ(Front(), nullptr);

  // The line shows on the host's screen, as last presented.
  auto shown = [&] {
    const std::uint32_t back = host_->Screen().At(drawn.left - 5, drawn.row - 5) & 0xFFFFFF;
    for (int x = drawn.left; x < drawn.left + drawn.length; ++x)
      if ((host_->Screen().At(x, drawn.row) & 0xFFFFFF) == back) return false;
    return true;
  };
  ASSERT_FALSE(shown());
  for (const bool inWaitOfItsOwn : {false, true}) {
    SCOPED_TRACE(inWaitOfItsOwn ? "request in a wait of its own" : "request before the wait");
    std::string text = path.string();
    int fetches = 0;
    const int hook = tb::AddEventFetchHook([&] {
      // The wait's first look at the hooks, or the one after its sleep.
      if (++fetches != (inWaitOfItsOwn ? 2 : 1)) return;
      w32::COPYDATASTRUCT data{static_cast<w32::ULONG_PTR>(kHandOverOpenCode),
                               static_cast<w32::DWORD>(text.size() + 1), text.data()};
      EXPECT_EQ(HandleCopyDataMessage(&data), 1);
    });
    if (inWaitOfItsOwn) gApplicationObject->PollEvent(60);  // the wait the request ends
    const std::uint32_t from = tb::TickCount();
    for (int turn = 0; turn < 20 && !shown(); ++turn)
      gApplicationObject->PollEvent(gApplicationObject->GetSleepTime());
    tb::RemoveEventFetchHook(hook);
    ASSERT_NE(Front(), nullptr);
    EXPECT_TRUE(shown());
    EXPECT_EQ(tb::TickCount(), from) << "slept " << tb::TickCount() - from << " ticks first";
    WriteScreen(inWaitOfItsOwn ? "drawing_session_handed_over_2.png"
                               : "drawing_session_handed_over_1.png");
    Key(host::kVK_W, kCtrl);
    ASSERT_EQ(Front(), nullptr);
    ASSERT_FALSE(shown());
  }
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
}

// A DWG or DXF file opened as the File menu's Open opens it (a new drawing
// made by the open command, the import-scale dialog answered OK) and saved
// again as DXF writes every entity the drawing shows into model space. A
// file whose entities all have thickness gives a drawing of 3D elements
// only, shown in the drafting window: the save writes them too.
TEST_F(DrawingSessionTest, AnExchangeFileOpenedAndSavedAgainKeepsItsEntities) {
  InitDwgExchangeUnit();
  const ModalDialogLoop previous = SetModalDialogLoop([](fw::TWindow&) { return fw::kOkItem; });
  tb::ScopeExit restore([&] { SetModalDialogLoop(previous); });
  struct Case {
    const char* file;
    std::int32_t elements2D, elements3D;
    std::vector<std::int16_t> kinds;  // entity types written, in order
  };
  const Case cases[] = {
      {"dwg/triple_circles.dwg", 0, 3, {cad::kEntPolyline, cad::kEntPolyline, cad::kEntPolyline}},
      {"dwg/1arc.dwg", 1, 0, {cad::kEntArc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path source = fs::path(ORB_DXF_FIXTURES) / c.file;
    ASSERT_NE(gApplicationObject->OpenOld(kOpenDialogCommand, source), nullptr);
    TMainDocument* d = Front();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsDrafting2D());
    EXPECT_EQ(d->currentSpace->list2D->ElementCount(), c.elements2D);
    EXPECT_EQ(d->currentSpace->list3D->ElementCount(), c.elements3D);
    // Save As with the DXF kind: the writer the exchange registered.
    const fs::path saved = root_ / (source.stem().string() + ".dxf");
    d->exchangeSettings.kind = 15;
    auto* transfer = new TExpImpAD(&d->exchangeSettings, saved, d);
    const std::int16_t result = ExportDwgDrawing(*transfer);
    transfer->Free();
    ASSERT_EQ(result, 0);
    // Model space of the saved file, read back by the toolkit.
    ASSERT_TRUE(cad::DwgKitInit(ORB_CADKIT_INIT));
    cad::DwgKitSetupReaderA();
    cad::DwgKitSetupReaderB();
    auto drawing = cad::DwgLoadFile(saved.string());
    ASSERT_TRUE(drawing) << cad::DwgKitErrorText(cad::DwgKitLastError());
    cad::EntityList model;
    ASSERT_TRUE(cad::DwgBlockEntityList(*drawing, cad::DwgSpaceBlockHandle(*drawing, 1), model));
    std::vector<std::int16_t> kinds;
    cad::EntityHeader header;
    cad::EntityBody body;
    while (cad::DwgEntityListNext(*drawing, model, header, body)) {
      if (header.type != cad::kEntVertex && header.type != cad::kEntSeqend &&
          header.type != cad::kEntBlock && header.type != cad::kEntEndBlk)
        kinds.push_back(header.type);
    }
    cad::DwgFreeDrawing(drawing);
    cad::DwgKitShutdown();
    EXPECT_EQ(kinds, c.kinds);
    // Saved: the window closes without asking.
    d->SetChangeCount(0);
    Key(host::kVK_W, kCtrl);
    EXPECT_EQ(Front(), nullptr);
  }
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
}

// A DWG or DXF file the File menu's Open cannot import opens nothing: the
// import tells the user why, its new drawing is closed again, and the
// drawing already open stays in front and is not given as the one opened.
// Cancelling the import-scale dialog opens nothing either, and says nothing.
TEST_F(DrawingSessionTest, AnExchangeFileThatIsNotImportedOpensNothing) {
  InitDwgExchangeUnit();
  NewDrawing();
  TMainDocument* first = Front();
  ASSERT_NE(first, nullptr);
  std::ofstream(root_ / "damaged.dxf") << "this is no drawing\n";
  std::ofstream(root_ / "damaged.dwg") << "AC1015 and nothing after it";
  struct Case {
    fs::path file;
    fw::IDType answer;  // of the import-scale dialog
    bool told;          // the import's message was shown
  };
  const Case cases[] = {
      {root_ / "damaged.dxf", fw::kOkItem, true},
      {root_ / "damaged.dwg", fw::kOkItem, true},
      {fs::path(ORB_DXF_FIXTURES) / "dwg/1arc.dwg", fw::kCancelItem, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    alerts_.clear();
    const fw::IDType answer = c.answer;
    const ModalDialogLoop previous = SetModalDialogLoop([answer](fw::TWindow&) { return answer; });
    tb::ScopeExit restore([&] { SetModalDialogLoop(previous); });
    fw::TDocument* opened = nullptr;
    const tb::OSErr err =
        fw::RunGuarded([&] { opened = gApplicationObject->OpenOld(kOpenDialogCommand, c.file); });
    Settle();
    EXPECT_EQ(err, tb::kNoErr) << "the import has told the user already";
    EXPECT_EQ(opened, nullptr) << "nothing was opened";
    EXPECT_EQ(gApplicationObject->GetDocumentList().GetSize(), 1) << "the new drawing is closed";
    EXPECT_EQ(Front(), first);
    EXPECT_EQ(alerts_.size(), c.told ? 1u : 0u) << "the import's message, and no question";
  }
}

// Each DWG and DXF fixture opened as the File menu's Open opens it, saved
// as DXF and as DWG through the export, and each saved file opened the same
// way: the same elements per list, kind and layer as the first opening,
// and the saved model space never empty. A difference a row expects is
// written with its reason.
TEST_F(DrawingSessionTest, EachExchangeFixtureOpenedSavedAsDxfAndDwgAndReopenedKeepsItsElements) {
  InitDwgExchangeUnit();
  const ModalDialogLoop previous = SetModalDialogLoop([](fw::TWindow&) { return fw::kOkItem; });
  tb::ScopeExit restore([&] { SetModalDialogLoop(previous); });
  // Elements of the front drawing's current space by list, kind and layer.
  using Census = std::map<std::string, int>;
  auto census = [](TMainDocument& d) {
    Census out;
    for (const bool is3D : {false, true}) {
      TLayerG& list = is3D ? *d.currentSpace->list3D : *d.currentSpace->list2D;
      for (std::int32_t i = 0; i < list.ElementCount(); ++i) {
        const tb::Handle h = list.ElementAt(i);
        if (!h) continue;
        tb::Str31 layer;
        bool visible = false, locked = false;
        list.LayerGetNameAndFlags(ElementHeader(h)->layer, layer, &visible, &locked);
        ++out[std::string(is3D ? "3D" : "2D") + " kind " + std::to_string(ToolOfElement(h)->kind) +
              " on " + layer.Str()];
      }
    }
    return out;
  };
  auto text = [](const Census& c) {
    std::string s;
    for (const auto& [key, n] : c) s += key + ": " + std::to_string(n) + "\n";
    return s;
  };
  // Entities of a saved file's model space, read by the toolkit.
  auto modelEntities = [](const fs::path& path) {
    EXPECT_TRUE(cad::DwgKitInit(ORB_CADKIT_INIT));
    cad::DwgKitSetupReaderA();
    cad::DwgKitSetupReaderB();
    auto drawing = cad::DwgLoadFile(path.string());
    EXPECT_TRUE(drawing) << cad::DwgKitErrorText(cad::DwgKitLastError());
    int n = 0;
    if (drawing) {
      cad::EntityList model;
      EXPECT_TRUE(cad::DwgBlockEntityList(*drawing, cad::DwgSpaceBlockHandle(*drawing, 1), model));
      cad::EntityHeader header;
      cad::EntityBody body;
      while (cad::DwgEntityListNext(*drawing, model, header, body))
        n += header.type != cad::kEntBlock && header.type != cad::kEntEndBlk;
      cad::DwgFreeDrawing(drawing);
    }
    cad::DwgKitShutdown();
    return n;
  };
  // Opens the file as the File menu's Open does: the new front drawing.
  auto open = [&](const fs::path& path) -> TMainDocument* {
    if (!gApplicationObject->OpenOld(kOpenDialogCommand, path)) return nullptr;
    Settle();
    return Front();
  };
  auto close = [&](TMainDocument* d) {
    d->SetChangeCount(0);
    Key(host::kVK_W, kCtrl);
  };
  // What a row's files bring back otherwise than the first opening: the
  // count of elements of a list, kind and layer (0: none), with its reason.
  struct Change {
    const char* key;
    int count;
    const char* reason;
  };
  struct Row {
    const char* file;
    bool empty;  // the file holds nothing the program converts
    std::vector<Change> changes;
  };
  const char* const fill =
      "a filled outline is saved as its POLYLINE figures and a HATCH of its fill: opened "
      "again, the fill is an element of its own";
  const Row rows[] = {
      {"dwg/1arc.dwg", false, {}},
      {"dwg/triple_circles.dwg", false, {}},
      {"dwg/4solids.dwg", false, {{"2D kind 2 on 0", 8, fill}}},
      // RAY and XLINE are passed over, and named: the drawing and its files
      // stay empty.
      {"dwg/5rays_3xlines.dwg", true, {}},
      {"dwg/six_3dpolylines.dwg", false, {}},
      {"dwg/256_lwpolylines_7vertexes.dwg", false, {}},
      {"dwg/24127_circles_128_lines.dwg", false, {}},
      {"every_kind.dxf",
       false,
       {{"2D kind 2 on FILLS", 5, fill},
        {"2D kind 30 on CURVES", 0, "a spline is saved as a polyline"},
        {"2D kind 2 on CURVES", 1, "a spline is saved as a polyline"}}},
      {"hatch_mline.dxf", false, {{"2D kind 2 on 0", 4, fill}}},
      {"texts.dxf", false, {}},
      // Scaled and mirrored inserts come in as groups, saved as their
      // members.
      {"blocks.dxf",
       false,
       {{"2D kind 0 on 0", 0, "groups are saved as their members"},
        {"2D kind 15 on 0", 1, "groups are saved as their members"},
        {"2D kind 35 on 0", 1, "groups are saved as their members"},
        {"2D kind 4 on 0", 2, "groups are saved as their members"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const fs::path source = fs::path(ORB_DXF_FIXTURES) / row.file;
    TMainDocument* d = open(source);
    ASSERT_NE(d, nullptr);
    const Census first = census(*d);
    EXPECT_EQ(first.empty(), row.empty) << text(first);
    if (row.empty) {
      // What was left out is named.
      EXPECT_EQ(alerts_.size(), 1u);
      alerts_.clear();
    }
    const std::string stem = source.stem().string();
    const fs::path saved[2] = {root_ / (stem + "-saved.dxf"), root_ / (stem + "-saved.dwg")};
    for (const fs::path& path : saved) {
      // Save As with the DXF kind (AC1015) or the DWG kind.
      d->exchangeSettings.kind = path.extension() == ".dwg" ? kDwgExportFormat : 15;
      d->exchangeSettings.dwgVersionCode = cad::kVersionAC1015;
      auto* transfer = new TExpImpAD(&d->exchangeSettings, path, d);
      const std::int16_t result = ExportDwgDrawing(*transfer);
      transfer->Free();
      ASSERT_EQ(result, 0) << path.filename();
      EXPECT_EQ(modelEntities(path) == 0, row.empty) << path.filename();
    }
    close(d);
    for (const fs::path& path : saved) {
      SCOPED_TRACE(path.filename().string());
      TMainDocument* again = open(path);
      ASSERT_NE(again, nullptr);
      ASSERT_NE(again, d);
      Census expected = first;
      for (const Change& c : row.changes) {
        SCOPED_TRACE(c.reason);
        if (c.count == 0)
          expected.erase(c.key);
        else
          expected[c.key] = c.count;
      }
      EXPECT_EQ(text(census(*again)), text(expected));
      close(again);
    }
    EXPECT_EQ(Front(), nullptr);
  }
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
}

// A file imported into a drawing shown in another mode and space is read
// into the plan, space 1, which stays current; the drawing's mode comes
// back after the import.
TEST_F(DrawingSessionTest, AnImportReadsIntoThePlanAndGivesTheModeBack) {
  InitDwgExchangeUnit();
  NewDrawing();
  TMainDocument* d = Front();
  d->ActivateSpace(3);
  ASSERT_EQ(d->currentSpace, d->Space(3));
  SwitchDrawingMode(*d, 2, true, false);
  ASSERT_EQ(d->displayState.documentMode, 2);
  auto* transfer = new TExpImpAD(&d->exchangeSettings, ORB_DXF_FIXTURES "/dwg/1arc.dwg", d);
  const std::int16_t result = ImportDwgDrawing(*transfer);
  transfer->Free();
  ASSERT_EQ(result, 0);
  EXPECT_EQ(d->Space(1)->list2D->ElementCount(), 1);
  EXPECT_EQ(d->Space(3)->list2D->ElementCount(), 0);
  EXPECT_EQ(d->currentSpace, d->Space(1));
  EXPECT_EQ(d->displayState.documentMode, 2);
  d->SetChangeCount(0);
  Key(host::kVK_W, kCtrl);
  EXPECT_EQ(Front(), nullptr);
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
}

// A DWG file that cannot be opened for writing (here another holder has it
// open for writing) opens through File > Open all the same: the import reads
// a temporary copy, which is gone when the import ends; the file itself is
// untouched.
TEST_F(DrawingSessionTest, AHeldDwgFileIsImportedFromATemporaryCopy) {
  InitDwgExchangeUnit();
  const ModalDialogLoop previous = SetModalDialogLoop([](fw::TWindow&) { return fw::kOkItem; });
  tb::ScopeExit restore([&] { SetModalDialogLoop(previous); });
  const fs::path held = root_ / "held.dwg";
  fs::copy_file(fs::path(ORB_DXF_FIXTURES) / "dwg/1arc.dwg", held);
  const auto size = fs::file_size(held);
  tb::FSSpec spec;
  ASSERT_EQ(tb::PathToFSSpec(held, &spec), tb::kNoErr);
  std::int16_t holder = 0;
  ASSERT_EQ(tb::FSpOpenDF(spec, tb::fsRdWrPerm, &holder), tb::kNoErr);
  FileSpecRecord probe;
  ASSERT_EQ(ConvertFileToTempPicture(tb::ToFileSpecRecord(spec), &probe), kFileTranslatedToCopy)
      << "the file cannot be opened for writing while it is held";
  fs::path probePath;
  ASSERT_EQ(tb::FSpGetFullPath(tb::ToFSSpec(probe), &probePath), tb::kNoErr);
  fs::remove(probePath);
  // The temporary copies the import may leave, counted in their folder.
  auto copies = [folder = probePath.parent_path()] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
      n += entry.path().filename().string().rfind("OBX", 0) == 0;
    return n;
  };
  const int before = copies();

  ASSERT_NE(gApplicationObject->OpenOld(kOpenDialogCommand, held), nullptr);
  tb::FSClose(holder);
  TMainDocument* d = Front();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->currentSpace->list2D->ElementCount(), 1);
  EXPECT_EQ(copies(), before) << "the copy is deleted after the import";
  EXPECT_EQ(fs::file_size(held), size);
  d->SetChangeCount(0);
  Key(host::kVK_W, kCtrl);
  EXPECT_EQ(Front(), nullptr);
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
}

}  // namespace

namespace {

// The picture the clipboard offers of the 3D view shows the model's edges:
// dark lines on white, whatever background the screen gives the display.
TEST_F(DrawingSessionTest, ThePictureOfThe3DViewShowsTheEdgesOfTheModel) {
  NewDrawing();
  Key(host::kVK_3, kCtrl);  // the modelling mode
  TMainDocument& d = *Front();
  ASSERT_NE(d.show3D, nullptr);
  TShow3D& display = *d.show3D;
  Key(host::kVK_4, kCtrl);  // the 3D view
  ASSERT_TRUE(test_support::AddBoxInFrontOfDisplay(d, 120));
  ASSERT_EQ(display.renderMode, 1) << "the wireframe";

  const auto makePicture = CurrentClipboardServices().picture3DDisplay;
  ASSERT_TRUE(makePicture);
  tb::PicHandle picture = makePicture(d);
  ASSERT_TRUE(picture);
  const tb::Rect frame = tb::GetPictureFrame(picture);
  tb::GWorldPtr world = nullptr;
  ASSERT_EQ(tb::NewGWorld(&world, 32, &frame, tb::CTabHandle{}, nullptr, 0), 0);
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::EraseRect(&frame);
  tb::DrawPicture(picture, &frame);
  int dark = 0, light = 0;
  for (int y = frame.top; y < frame.bottom; ++y) {
    for (int x = frame.left; x < frame.right; ++x) {
      tb::RGBColor c;
      tb::GetCPixel(std::int16_t(x), std::int16_t(y), &c);
      const int level = (c.red >> 8) + (c.green >> 8) + (c.blue >> 8);
      dark += level < 3 * 96;
      light += level > 3 * 200;
    }
  }
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  tb::KillPicture(picture);
  const int area = (frame.bottom - frame.top) * (frame.right - frame.left);
  EXPECT_GT(dark, 200) << "the box's edges";
  EXPECT_LT(dark, area / 20) << "edges, not a dark background";
  EXPECT_GT(light, area / 2) << "a white background";
}

// The preferences' keep-windows-unmaximised flag (byte 98 of the record)
// keeps the first drawing window at its own size; without it the window
// opens maximised.
TEST_F(DrawingSessionTest, TheFirstDrawingWindowIsMaximisedUnlessThePreferencesKeepItUnmaximised) {
  for (const std::uint8_t keep : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(int{keep});
    reinterpret_cast<std::uint8_t*>(&gPreferences)[98] = keep;
    NewDrawing();
    auto drawing =
        reinterpret_cast<w32::HWND>(w32::SendMessageA(ClientWindow(), w32::WM_MDIGETACTIVE, 0, 0));
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(w32::IsZoomed(drawing) != 0, keep == 0);
    Key(host::kVK_W, kCtrl);  // untouched: closes without a question
    ASSERT_EQ(Front(), nullptr);
  }
  InitPreferencesDefaults(&gPreferences);
}

// Command 15664 turns the drawing's layer colours on through the
// application's toggle, which turns off the colour options that exclude
// them; turning them off again leaves the others as they are.
TEST_F(DrawingSessionTest, TheLayerColoursCommandTurnsOffTheExcludedColourOptions) {
  NewDrawing();
  TMainDocument& drawing = *Front();
  ASSERT_NE(drawing.drawingContext, nullptr);
  SetDocumentShowsSingleColour(drawing, true);
  drawing.drawingContext->colourByWeight = true;
  gApplicationObject->SetDocumentFlag(true);
  drawing.RunMenuCommand(15664);
  EXPECT_TRUE(DocumentDrawsLayerColours(drawing));
  EXPECT_FALSE(DocumentShowsSingleColour(drawing));
  EXPECT_FALSE(drawing.drawingContext->colourByWeight);
  EXPECT_FALSE(gApplicationObject->GetDocumentFlag());
  SetDocumentShowsSingleColour(drawing, true);
  drawing.RunMenuCommand(15664);
  EXPECT_FALSE(DocumentDrawsLayerColours(drawing));
  EXPECT_TRUE(DocumentShowsSingleColour(drawing));
}

// Each tool of a drawing knows whether the program's menus hold its
// command; a tool without a command is not found there.
TEST_F(DrawingSessionTest, TheToolsOfADrawingAskTheMenusForTheirCommands) {
  NewDrawing();
  TMainDocument& drawing = *Front();
  ASSERT_NE(drawing.toolHandler, nullptr);
  struct Case {
    std::int16_t kind;
    std::int16_t command;
    bool found;
  };
  const Case cases[] = {{51, 1864, true}, {28, 1160, true}, {6, -1, false}, {79, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const TTool* tool = drawing.toolHandler->tools[static_cast<std::size_t>(c.kind)];
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->commandNumber, c.command);
    EXPECT_EQ(tool->menuItemFound != 0, c.found);
  }
}

// An attribute menu torn off in the program opens the front drawing's
// tear-off attribute window of its kind.
TEST_F(DrawingSessionTest, ATornOffAttributeMenuOpensTheDrawingsTearOffWindow) {
  NewDrawing();
  TMainDocument& drawing = *Front();
  const MenuObjectServices& services = GetMenuObjectServices();
  ASSERT_TRUE(services.currentDrawingDocument);
  EXPECT_EQ(services.currentDrawingDocument(), &drawing);
  ASSERT_TRUE(services.openTearOffPalette);
  services.openTearOffPalette(6, tb::Point{100, 200});
  fw::TWindow* window = drawing.FindFloatWindowByKind(6);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TearOffWindowKind(*window), 6);
  EXPECT_EQ(drawing.FindFloatWindowByKind(2), nullptr);
  window->Close();
}

}  // namespace

namespace {

using namespace shell_test;

// File > Preferences...: a number typed into a field of the Tool page is
// kept when the user turns to the General page before pressing OK, and the
// dialog shows it when opened again.
TEST_F(DrawingSessionTest, ANumberTypedInPreferencesSurvivesTurningThePage) {
  NewDrawing();
  const std::int16_t before = gPreferences.arcSegments;
  ASSERT_NE(before, 30);
  int asked = 0;
  std::string shownAgain;
  auto middleOf = [](fw::TWindow& w, const char(&id)[5]) {
    fw::TView* view = w.FindSubviewById(fw::MakeID(id));
    EXPECT_NE(view, nullptr) << id;
    return view ? MiddleOf(*view) : tb::Point{};
  };
  const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow& w) -> fw::IDType {
    auto* window = dynamic_cast<TPreferencesWindow*>(&w);
    EXPECT_NE(window, nullptr);
    if (!window) return fw::kCancelItem;
    w.Open();
    if (++asked == 2) {
      window->ShowPage(2);
      fw::TView* arcs = w.FindSubviewById(fw::MakeID("DiAr"));
      if (auto* field = dynamic_cast<fw::TEditText*>(arcs)) shownAgain = field->GetText();
      return fw::kCancelItem;
    }
    // Where the user's clicks land: the page buttons, and the field of the
    // Tool page (found by showing that page for a moment).
    const tb::Point tool = middleOf(w, "Tool"), general = middleOf(w, "Gene");
    window->ShowPage(2);
    const tb::Point arcs = middleOf(w, "DiAr");
    window->ShowPage(1);
    // The user's events, taken by the dialog's own modal loop.
    host_->AdvanceTicks(120);
    host_->Click(tool.h, tool.v);
    host_->AdvanceTicks(120);
    host_->Click(arcs.h, arcs.v, 0, 1);
    host_->Click(arcs.h, arcs.v, 0, 2);  // the number selected
    host_->TypeText("30");
    host_->AdvanceTicks(120);
    host_->Click(general.h, general.v);
    host_->Key(host::kVK_Return);
    return fw::PoseModally(&w);
  });
  tb::ScopeExit restore([&] { SetModalDialogLoop(previous); });
  ChooseFromMenu(3700);
  EXPECT_EQ(gPreferences.arcSegments, 30);
  ChooseFromMenu(3700);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(shownAgain, "30");
}

}  // namespace

namespace {

// The drawing background chosen in File > Preferences... shows in the open
// drawing window as soon as OK is pressed.
TEST_F(DrawingSessionTest, TheBackgroundPreferenceShowsAtOnceInTheOpenDrawing) {
  NewDrawing();
  Draw(host::kVK_L, At(0, -80), At(0, 80));
  ASSERT_EQ(Background(), 0x000000u) << "black paper, as the program comes";
  ChoosePaperInPreferences(tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
  EXPECT_EQ(gPreferences.backgroundColor.red, 0xFFFF);
  EXPECT_EQ(Background(), 0xFFFFFFu) << "white paper at once";
  EXPECT_TRUE(Inked(At(0, 0))) << "the line still shows";
}

}  // namespace

namespace {

// With the attribute browser in front (a click in it), File > Print... is
// enabled and prints the front drawing: its print dialog comes up. The
// browser closes by its close box.
// A printer that counts the print runs handed to it.
class CountingPageSink : public fw::PageSink {
 public:
  bool RunPageSetup(fw::TPrintHandler&) override { return false; }
  void PrintPages(fw::TPrintHandler&, bool) override { ++runs; }
  int runs = 0;
};

TEST_F(DrawingSessionTest, PrintWorksWhileTheAttributeBrowserIsInFrontAndTheBrowserCloses) {
  CountingPageSink printer;
  fw::PageSink* previousSink = fw::SetPageSink(&printer);
  tb::ScopeExit restoreSink([&] { fw::SetPageSink(previousSink); });
  NewDrawing();
  Draw(host::kVK_L, At(0, -80), At(0, 80));
  ASSERT_TRUE(Enabled(fw::cPrintOne));
  ChooseFromMenu(kAttributeBrowserCommand);
  TBrowsertWindow* browser = GetAttributeBrowser();
  ASSERT_NE(browser, nullptr);
  auto* grid = browser->FindSubviewById(fw::MakeID("BrVi"));
  ASSERT_NE(grid, nullptr);
  const tb::Point inGrid = MiddleOf(*grid);
  host_->AdvanceTicks(120);
  host_->Click(inGrid.h, inGrid.v);
  Settle();
  EXPECT_TRUE(Enabled(fw::cPrintOne)) << "Print... with the browser in front";
  EXPECT_TRUE(Enabled(fw::cPageSetup));
  int asked = 0;
  const ModalDialogLoop previous = SetModalDialogLoop([&](fw::TWindow&) -> fw::IDType {
    ++asked;
    return fw::kCancelItem;
  });
  tb::ScopeExit restore([&] { SetModalDialogLoop(previous); });
  ChooseFromMenu(fw::cPrintOne);
  EXPECT_EQ(asked + printer.runs, 1) << "the drawing's print dialog, or its print run";
  // The close box: a point of the browser's frame that is its go-away part.
  tb::WindowPtr own = browser->GetWMgrWindow();
  ASSERT_NE(own, nullptr);
  const tb::Rect frame = tb::GetWindowStructureRect(own);
  std::optional<tb::Point> box;
  for (int v = frame.top; v < frame.top + 30 && !box; ++v)
    for (int h = frame.left; h < frame.right && !box; ++h) {
      tb::WindowPtr hit = nullptr;
      const tb::Point p{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)};
      if (tb::FindWindow(p, &hit) == tb::inGoAway && hit == own) box = p;
    }
  ASSERT_TRUE(box.has_value()) << "the browser has a close box";
  host_->AdvanceTicks(120);
  host_->Click(box->h, box->v);
  Settle();
  EXPECT_EQ(GetAttributeBrowser(), nullptr) << "closed by its close box";
}

}  // namespace

namespace {

// The drawing window's bottom bar shows the view scale, which follows Zoom
// In, and, in its layer pop-up, the current layer among the drawing's.
TEST_F(DrawingSessionTest, TheBottomBarShowsTheScaleAndTheCurrentLayer) {
  NewDrawing();
  Draw(host::kVK_L, At(0, -80), At(0, 80));
  TMainDocument* d = Front();
  auto* window = dynamic_cast<TAppWindow*>(d->currentDrawingWindow);
  ASSERT_NE(window, nullptr);
  auto* scale = dynamic_cast<fw::TStaticText*>(window->FindSubviewById(fw::MakeID("VW11")));
  auto* layer = dynamic_cast<fw::TPopup*>(window->FindSubviewById(fw::MakeID("VW12")));
  ASSERT_NE(scale, nullptr) << "a scale field";
  ASSERT_NE(layer, nullptr) << "a layer pop-up";
  auto shownScale = [&] {
    tb::Str255 text;
    d->layout->FormatScaleText(d->layout->FromDisplayUnits(d->layout->viewScale), text);
    return text.Str();
  };
  auto currentLayerName = [&] {
    TLayerG& list = *d->currentSpace->CurrentList();
    return std::string(list.layers[list.CurrentLayer()].name.Str());
  };
  gApplicationObject->SetupTheMenus();
  EXPECT_FALSE(scale->GetText().empty());
  EXPECT_EQ(scale->GetText(), shownScale());
  EXPECT_EQ(layer->GetCurrentItemText(), currentLayerName());
  const std::string before = scale->GetText();
  ChooseFromMenu(kZoomInCommand);
  gApplicationObject->SetupTheMenus();
  EXPECT_NE(scale->GetText(), before);
  EXPECT_EQ(scale->GetText(), shownScale());
  // The pop-up lists the layers of the Current Layer menu.
  std::int16_t listed = 0;
  for (fw::CommandNumber c = 15701; tb::MenusHoldCommand(c); ++c) ++listed;
  EXPECT_GE(listed, 1);
  EXPECT_EQ(layer->CountItems(), 2 + listed);
  WriteScreen("drawing_session_bottom_bar.png");
}

}  // namespace

namespace {

// Saving and opening a drawing again and again leaves its view where it
// was, also after a zoom: the line stays on the same pixels however often
// the round trip is made.
TEST_F(DrawingSessionTest, SavingAndReopeningAgainAndAgainKeepsTheView) {
  NewDrawing();
  Draw(host::kVK_L, At(40, 30), At(40, 110));
  Key(host::kVK_1, kCtrl);
  Click(At(-200, -300));  // nothing selected: no handles
  Key(host::kVK_F7);      // View > Zoom In
  host_->MouseMove(At(-200, -300).h, At(-200, -300).v);
  Settle();
  const fs::path path = root_ / "Again.obx";
  Front()->GetFile()->Specify(path);
  std::vector<PixelRun> runs;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    TMainDocument* d = Front();
    ASSERT_NE(d, nullptr);
    runs.push_back(LongestRun());
    d->SaveDrawingFile(kSaveCommand);
    Key(host::kVK_W, kCtrl);
    ASSERT_EQ(Front(), nullptr);
    OpenFilesFromWindows(path.string(), -1234);
    Settle();
    host_->AdvanceTicks(60);
    host_->MouseMove(At(-200, -300).h, At(-200, -300).v);
    Settle();
  }
  for (std::size_t i = 1; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].row, runs[0].row);
    EXPECT_EQ(runs[i].left, runs[0].left);
  }
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
}

}  // namespace

namespace shell_test {
namespace {

// Layer Palette and Mode Palette show the one layers palette, bound
// to the front drawing with a row for each of its layers; chosen again, it
// comes to the front and follows the drawing now in front.
TEST_F(DrawingSessionTest, TheLayerPaletteItemsShowThePaletteOfTheFrontDrawing) {
  NewDrawing();
  TMainDocument* first = Front();
  ChooseFromMenu(15651);  // View > Layer Palette
  T3DFloatLayerWindow* w = GetLayersPaletteWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->IsShown());
  const std::int32_t layers = first->currentSpace->list2D->LayerOrderCount();
  ASSERT_GT(layers, 0);
  const fw::TGridView* lists[] = {w->layerList, w->activeColumn, w->numberColumn, w->attributeGrid};
  for (const fw::TGridView* list : lists) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetNumberOfRows(), layers);
  }
  EXPECT_EQ(w->layerList->listKind, 2) << "a drawing in the drafting mode";

  NewDrawing();
  ASSERT_NE(Front(), first);
  ChooseFromMenu(15650);  // View > Mode Palette
  EXPECT_EQ(GetLayersPaletteWindow(), w) << "one palette";
  EXPECT_EQ(w->layerList->document, Front());
}

}  // namespace
}  // namespace shell_test

namespace shell_test {
namespace {

// The running program answers the resource link's events from its start: a
// request to remove a resource its file does not hold answers "not found"
// and changes nothing.
TEST_F(DrawingSessionTest, TheRunningProgramAnswersTheResourceLinkEvents) {
  tb::AppleEvent remove(fw::MakeID("VREL"), fw::MakeID("rsrf"));
  remove.PutParam(keyLinkType, typeLinkResType, "TEXT", 4);
  const std::uint8_t id[2] = {0x7C, 0xFF};  // 31999, big-endian
  remove.PutParam(keyLinkId, typeShortInteger, id, 2);
  tb::AppleEvent reply;
  ASSERT_EQ(tb::AppleEvent::Unflatten(AnswerFlattenedAppleEvent(remove.Flatten()), &reply), 0);
  std::uint8_t errn[2] = {0x7F, 0x7F};
  ASSERT_EQ(reply.GetParamPtr(keyErrorNumber, typeShortInteger, errn, 2, nullptr), 0)
      << "the event was handled";
  EXPECT_EQ(static_cast<std::int16_t>((errn[0] << 8) | errn[1]), tb::kResNotFound);
}

}  // namespace
}  // namespace shell_test

namespace shell_test {
namespace {

std::string CommandItemText(fw::CommandNumber command) {
  std::int16_t menu = 0, item = 0;
  if (!tb::CommandToMenuItem(command, &menu, &item)) return "<none>";
  tb::Str255 text;
  tb::GetMenuItemText(tb::GetMenuHandle(menu), item, &text);
  return text.Str();
}

// An item the menus rename gets a keyboard letter again and keeps its
// shortcut: the Undo item names the command, with a letter and Ctrl+Z once.
// (The View menu's grid item is renamed too; its letters are all taken.)
TEST_F(DrawingSessionTest, RenamedItemsKeepALetterAndTheirShortcut) {
  constexpr fw::CommandNumber kGridShownCommand = 310;
  NewDrawing();
  gApplicationObject->SetupTheMenus();
  const std::string before = CommandItemText(kGridShownCommand);
  ChooseFromMenu(kGridShownCommand);
  gApplicationObject->SetupTheMenus();
  const std::string after = CommandItemText(kGridShownCommand);
  EXPECT_NE(ShownText(after), ShownText(before)) << "the item says what it does now";
  Draw(host::kVK_L, At(0, -80), At(0, 80));
  gApplicationObject->SetupTheMenus();
  const std::string undo = CommandItemText(fw::cUndo);
  EXPECT_EQ(ShownText(undo), "Undo Line\tCtrl+Z");
  EXPECT_NE(undo.find('&'), std::string::npos) << undo;
  gApplicationObject->SetupTheMenus();
  EXPECT_EQ(CommandItemText(fw::cUndo), undo) << "a second preparation changes nothing";
}

}  // namespace
}  // namespace shell_test
