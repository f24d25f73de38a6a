// The attribute browser: pages by drawing mode, its strip without a
// drawing, deleting entries, double clicks, tab clicks and the mapping
// pop-up, and the strip's action pop-up chosen with the mouse.
#include "views/browser_window.h"

#include <string>
#include "attributes/attribute_tables.h"
#include "attributes/colors_handler.h"
#include "attributes/document_binding.h"
#include "attributes/materials_handler.h"
#include "context/drawing_resources.h"
#include "core/alerts.h"
#include "core/scratch_buffer.h"
#include "document/symbol_entries.h"
#include "platform/failures/failures.h"
#include "platform/framework/dialog.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_look.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools/mesh_support.h"
#include "tools/mesh_element.h"
#include "tools/tool_kinds.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/popup_controls.h"
#include "ui/hovered_frame.h"
#include "ui/look/windows.h"
#include "ui/look_colors.h"
#include "ui/menus/menu_object.h"
#include "views_test_support.h"

namespace views_test {
namespace {

class BrowserWindowTest : public ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    InstallDocumentAttributeTables();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    savedScale_ = gScreenScale;
    gScreenScale = 1.0f;
  }
  void TearDown() override {
    if (window_) window_->Close();
    window_ = nullptr;
    app_.SetTarget(&app_);
    gFrontDocument = nullptr;
    gScreenScale = savedScale_;
    ViewsTest::TearDown();
    UninstallDocumentAttributeTables();
  }
  TBrowserView& OpenBrowser(std::int32_t page = 1) {
    window_ = fw::NewWindowFromTemplate(kBrowserWindowTemplate);
    EXPECT_NE(window_, nullptr);
    auto* view = dynamic_cast<TBrowserView*>(window_->FindSubviewById(fw::MakeID("BrVi")));
    EXPECT_NE(view, nullptr);
    view->SetUserValue(page);
    window_->Open();
    view->OnOpened();
    return *view;
  }
  fw::TControl* Control(const char (&id)[5]) {
    return dynamic_cast<fw::TControl*>(window_->FindSubviewById(fw::MakeID(id)));
  }
  TMainDocument& Drawing(std::int16_t mode = 1) {
    TMainDocument& d = NewDocument();
    d.displayState.documentMode = mode;
    gFrontDocument = &d;
    app_.SetTarget(&d);  // the attribute commands go to the target drawing
    return d;
  }
  void Click(fw::TControl* c, std::int32_t value = -1) {
    ASSERT_NE(c, nullptr);
    if (value >= 0) c->SetValue(value, false);
    HandleBrowserControlEvent(browser_, fw::mHit, c);
  }

  fw::TWindow* window_ = nullptr;
  TBrowserView* browser_ = nullptr;
  float savedScale_ = 1.0f;
};

// Page 1 shows in drafting and building, pages 2 to 7 in drafting only,
// page 8 in building only; nothing without a drawing.
TEST_F(BrowserWindowTest, PagesAreActiveByMode) {
  for (std::int32_t page = 0; page <= 9; ++page) EXPECT_FALSE(IsBrowserPageActive(page));
  TMainDocument& d = Drawing();
  const bool expected[3][10] = {
      {false, true, true, true, true, true, true, true, false, false},
      {false, true, false, false, false, false, false, false, true, false},
      {false, false, false, false, false, false, false, false, false, false},
  };
  for (std::int16_t mode = 1; mode <= 3; ++mode) {
    d.displayState.documentMode = mode;
    for (std::int32_t page = 0; page <= 9; ++page)
      EXPECT_EQ(IsBrowserPageActive(page), expected[mode - 1][page]) << mode << " " << page;
  }
}

// Without a drawing the browser builds no grid, its strip's items are
// disabled and every tab is dimmed; with one, the grid of the page is built.
TEST_F(BrowserWindowTest, WithoutADrawingNothingIsDrawnAndTheStripIsOff) {
  TBrowserView& view = OpenBrowser(1);
  browser_ = &view;
  view.Refresh();
  EXPECT_EQ(view.Grid(), nullptr);
  for (fw::TControl* tab : {Control("TpC1"), Control("TpC2"), Control("TpC3"), Control("TpC4")})
    EXPECT_TRUE(tab->IsDimmed());
  auto* popup = dynamic_cast<TESPopUpMDEFMCntrl*>(Control("BrPo"));
  ASSERT_NE(popup, nullptr);
  tb::MenuHandle m = popup->MenuHandle();
  ASSERT_TRUE(m);
  for (std::int16_t item = 1; item <= 4; ++item) EXPECT_FALSE(tb::IsMenuItemEnabled(m, item));
  EXPECT_TRUE(Control("Trsh")->IsDimmed());

  TMainDocument& d = Drawing();
  view.Refresh();
  ASSERT_NE(view.Grid(), nullptr);
  EXPECT_EQ(view.Grid()->CellCount(), DocumentAttributeTables(d)->Colours().CountEntries());
  EXPECT_TRUE(tb::IsMenuItemEnabled(m, 1));
  EXPECT_FALSE(tb::IsMenuItemEnabled(m, 2));  // a built-in entry
  EXPECT_FALSE(tb::IsMenuItemEnabled(m, 4));  // materials only
  EXPECT_FALSE(Control("TpC1")->IsDimmed());
  EXPECT_FALSE(Control("TpC2")->IsDimmed());
  d.displayState.documentMode = 2;
  view.Refresh();
  EXPECT_FALSE(Control("TpC1")->IsDimmed());
  EXPECT_TRUE(Control("TpC2")->IsDimmed());
  WriteScreen("browser_colours.png");
}

// Each page pair's menu (100 entries, 101 fills, 102 materials) holds the
// four actions and nothing else: no item the user can choose runs nothing.
TEST_F(BrowserWindowTest, TheActionPopUpOffersOnlyItsFourActions) {
  struct Case {
    std::int16_t mode;
    std::int32_t page;
    std::int16_t menu;
    const char* first;
  };
  const Case cases[] = {
      {1, 1, 100, "New Entry..."}, {1, 5, 101, "New Fill..."}, {2, 8, 102, "New Material..."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Drawing(c.mode);
    TBrowserView& view = OpenBrowser(c.page);
    browser_ = &view;
    view.Refresh();
    auto* popup = dynamic_cast<TESPopUpMDEFMCntrl*>(Control("BrPo"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->MenuId(), c.menu);
    tb::MenuHandle m = popup->MenuHandle();
    ASSERT_TRUE(m);
    ASSERT_EQ(tb::CountMenuItems(m), 4);
    tb::Str255 text;
    tb::GetMenuItemText(m, 1, &text);
    EXPECT_EQ(text.View(), c.first);
    tb::GetMenuItemText(m, 4, &text);
    EXPECT_EQ(text.View(), "Add Materials from Library...");
    EXPECT_EQ(tb::IsMenuItemEnabled(m, 4), c.page == 8);
    window_->Close();
    window_ = nullptr;
    browser_ = nullptr;
  }
}

// The trash deletes the current user entry; the new last entry becomes the
// current attribute only (the selection keeps its colours). An entry in
// use is refused and nothing changes.
TEST_F(BrowserWindowTest, DeletingTheLastUserEntryMakesTheNewLastCurrent) {
  TMainDocument& d = Drawing();
  TColorsHandler& colours = DocumentAttributeTables(d)->Colours();
  const tb::RGBColor a{1000, 2000, 3000}, b{65535, 32768, 1};
  colours.AddEntry(&a);
  colours.AddEntry(&b);
  const std::int16_t count = colours.CountEntries();
  TDocumentCommandTarget& target = *DocumentCommandTarget(d);
  CurrentAttributes c = target.GetCurrentAttributes();
  c.penColour = b;
  target.SetCurrentAttributes(c);
  TBrowserView& view = OpenBrowser(1);
  browser_ = &view;
  view.Refresh();
  EXPECT_EQ(view.CurrentEntry(), count);
  EXPECT_FALSE(Control("Trsh")->IsDimmed());

  Click(Control("Trsh"));
  EXPECT_EQ(colours.CountEntries(), count - 1);
  EXPECT_EQ(target.GetCurrentAttributes().penColour, a);
  while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();
  EXPECT_EQ(view.CurrentEntry(), count - 1);

  // A built-in entry cannot be deleted: the button is off and nothing
  // changes when it is pressed anyway.
  c.penColour = colours.Colour(3);
  target.SetCurrentAttributes(c);
  view.Refresh();
  EXPECT_TRUE(Control("Trsh")->IsDimmed());
  Click(Control("Trsh"));
  EXPECT_EQ(colours.CountEntries(), count - 1);
}

// A double click on a built-in entry only rebuilds; a click on the tab that
// is already selected does not build a new grid; another tab changes page.
TEST_F(BrowserWindowTest, DoubleClickAndTabsRebuildOnlyWhenNeeded) {
  Drawing();
  TBrowserView& view = OpenBrowser(1);
  browser_ = &view;
  view.Refresh();
  const std::int32_t builds = view.gridBuilds;
  ASSERT_GE(builds, 1);
  view.Grid()->SetCurrentCell(2);
  view.OnMouseDownInside(fw::VPoint{5, 5}, 2);
  EXPECT_EQ(view.gridBuilds, builds);

  // A refresh that finds nothing changed does nothing; a new current
  // colour refreshes.
  const std::int32_t refreshes = view.refreshes;
  view.Refresh();
  view.Refresh();
  EXPECT_EQ(view.refreshes, refreshes);
  TMainDocument& d = *static_cast<TMainDocument*>(gFrontDocument);
  CurrentAttributes c = DocumentCommandTarget(d)->GetCurrentAttributes();
  c.penColour = DocumentAttributeTables(d)->Colours().Colour(9);
  DocumentCommandTarget(d)->SetCurrentAttributes(c);
  view.Refresh();
  EXPECT_EQ(view.refreshes, refreshes + 1);

  Click(Control("TpC1"));
  EXPECT_EQ(view.gridBuilds, builds);
  EXPECT_EQ(view.Page(), 1);
  EXPECT_NE(Control("TpC1")->GetValue(), 0);

  Click(Control("TpC2"));
  EXPECT_EQ(view.Page(), 2);
  EXPECT_EQ(view.gridBuilds, builds + 1);
  EXPECT_EQ(Control("TpC1")->GetValue(), 0);
  // The weight page shows its column.
  EXPECT_GE(window_->FindSubviewById(fw::MakeID("LWCl"))->GetFrame().top, 0);
  WriteScreen("browser_weights.png");
}

// Changing pages with the tabs: the weights and heads pages show their
// column of buttons in a band at the top of the grid frame, the other pages
// give the band back to the grid; however often the pages change, the
// frame keeps its size and only the page's own column is in sight.
TEST_F(BrowserWindowTest, PageColumnsShowInTheirBandAndTheGridKeepsItsSize) {
  Drawing();
  TBrowserView& view = OpenBrowser(1);
  browser_ = &view;
  view.Refresh();
  fw::TView* frame = window_->FindSubviewById(fw::MakeID("Ctrl"));
  ASSERT_NE(frame, nullptr);
  const fw::VRect whole = frame->GetFrame();
  const char* columns[] = {"LWCl", "LCCl", "SuMa"};
  auto column = [&](const char* id) {
    return window_->FindSubviewById(fw::MakeID({id[0], id[1], id[2], id[3], 0}));
  };
  struct Step {
    const char* tab;
    const char* shown;  // the column in sight, or none
  };
  const Step steps[] = {{"TpC2", "LWCl"},  {"TpC3", "LCCl"}, {"TpC2", "LWCl"},
                        {"TpC3", "LCCl"},  {"TpC2", "LWCl"}, {"TpC4", nullptr},
                        {"TpC1", nullptr}, {"TpC3", "LCCl"}, {"TpC1", nullptr}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.tab);
    const char* t = step.tab;
    Click(dynamic_cast<fw::TControl*>(
        window_->FindSubviewById(fw::MakeID({t[0], t[1], t[2], t[3], 0}))));
    const fw::VRect f = frame->GetFrame();
    EXPECT_EQ(f.bottom, whole.bottom);
    EXPECT_EQ(f.left, whole.left);
    EXPECT_EQ(f.right, whole.right);
    EXPECT_EQ(f.top, step.shown ? whole.top + 39 : whole.top);
    for (const char* id : columns) {
      fw::TView* c = column(id);
      ASSERT_NE(c, nullptr);
      const fw::VRect cf = c->GetFrame();
      if (step.shown && std::string(id) == step.shown) {
        EXPECT_GE(cf.top, whole.top) << id;
        EXPECT_LE(cf.bottom, whole.top + 39) << id;
      } else {
        EXPECT_LT(cf.bottom, 0) << id;
      }
    }
  }
}

// The mapping pop-up's items choose the mapping modes; the browser shows
// the mode's item.
TEST_F(BrowserWindowTest, MappingItemsChooseTheMappingModes) {
  TMainDocument& d = Drawing(2);
  TBrowserView& view = OpenBrowser(8);
  browser_ = &view;
  view.Refresh();
  // The materials page shows its column, with the pop-up, above the grid.
  const fw::VRect column = window_->FindSubviewById(fw::MakeID("SuMa"))->GetFrame();
  const fw::VRect grid = window_->FindSubviewById(fw::MakeID("Ctrl"))->GetFrame();
  EXPECT_GE(column.top, 0);
  EXPECT_LE(column.bottom, grid.top);
  const std::int32_t modes[5] = {0, 3, 2, 4, 1};  // by item
  for (std::int32_t item = 1; item <= 4; ++item) {
    Click(Control("TeMo"), item);
    EXPECT_EQ(d.toolHandler->mappingKind, modes[item]) << item;
    Control("TeMo")->SetValue(0, false);
    view.Refresh();
    EXPECT_EQ(Control("TeMo")->GetValue(), item) << item;
  }
}

// The weight page's three offset buttons and the heads page's three
// placement buttons set the current pen offset factor and head placement;
// the page then shows the chosen button on and the others off. The
// direction box of the materials page sets the direction flag.
TEST_F(BrowserWindowTest, OffsetPlacementAndDirectionButtons) {
  TMainDocument& d = Drawing();
  struct Case {
    std::int32_t page;
    char id[5];
    std::int16_t offset, placement;  // expected afterwards; -9: not checked
  };
  const Case cases[] = {
      {2, "LiW1", -1, -9}, {2, "LiW3", 1, -9}, {2, "LiW2", 0, -9},
      {3, "LiC1", -9, 1},  {3, "LiC3", -9, 3}, {3, "LiC2", -9, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TBrowserView& view = OpenBrowser(c.page);
    browser_ = &view;
    view.Refresh();
    auto* button = dynamic_cast<fw::TControl*>(window_->FindSubviewById(fw::MakeID(c.id)));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsDimmed());
    Click(button);
    while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();
    if (c.offset != -9) {
      EXPECT_EQ(d.toolHandler->currentPen.lineAlignment, c.offset);
    }
    if (c.placement != -9) {
      EXPECT_EQ(d.toolHandler->headMode, c.placement);
    }
    view.Refresh();
    const char group = c.id[2];
    for (char n = '1'; n <= '3'; ++n) {
      const char other[5] = {'L', 'i', group, n, 0};
      auto* b = dynamic_cast<fw::TControl*>(window_->FindSubviewById(fw::MakeID(other)));
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->GetValue() != 0, n == c.id[3]) << other;
    }
    window_->Close();
    window_ = nullptr;
  }

  d.displayState.documentMode = 2;
  TBrowserView& view = OpenBrowser(8);
  browser_ = &view;
  view.Refresh();
  for (const std::int32_t on : {1, 0}) {
    Click(Control("TeDi"), on);
    EXPECT_EQ(d.toolHandler->texturePlacing, on);
  }
}

// The strip's action pop-up, used as the user does: a click on it opens its
// menu beside it and a click on an item runs that item. "New Entry..." on
// the weights page asks for the weight and adds it; a click that chooses no
// item, and the next event of the same click, run nothing.
TEST_F(BrowserWindowTest, TheActionPopUpRunsTheItemClicked) {
  TMainDocument& d = Drawing();
  TLineWeightsHandler& weights = DocumentAttributeTables(d)->LineWeights();
  TBrowserView& view = OpenBrowser(2);
  browser_ = &view;
  view.Refresh();
  Settle();
  auto* popup = dynamic_cast<TESPopUpMDEFMCntrl*>(Control("BrPo"));
  ASSERT_NE(popup, nullptr);
  tb::Rect frame;
  GetViewGlobalFrame(*popup, frame);
  const int pressH = (frame.left + frame.right) / 2, pressV = (frame.top + frame.bottom) / 2;
  // The menu opens at the pop-up's top right corner; item 1 is its first row.
  const int itemH = frame.right + 20;
  const int itemV = frame.top + tb::menus::kMenuBorder + tb::menus::kItemHeight / 2;
  int asked = 0;
  const ModalDialogLoop saved = SetModalDialogLoop([&](fw::TWindow& window) -> fw::IDType {
    ++asked;
    fw_test::TypeInto(window, fw::MakeID("Weig"), "0.7");
    return fw_test::PressItem(window, fw::kOkItem);
  });
  const std::int16_t before = weights.CountEntries();

  host_->MouseDown(pressH, pressV);
  host_->MouseUp(pressH, pressV);
  host_->Click(itemH, itemV);
  Settle();
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(weights.CountEntries(), before + 1);
  EXPECT_NEAR(weights.Weight(weights.CountEntries()), 0.0007, 1e-7);

  // Opened and closed by a click beside the menu: no item runs.
  host_->MouseDown(pressH, pressV);
  host_->MouseUp(pressH, pressV);
  host_->Click(5, 5);
  Settle();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(weights.CountEntries(), before + 1);
  SetModalDialogLoop(saved);
}

// A material cell applies its material, the first four included: their
// commands (27999 + material) share numbers with the attribute target
// commands 28000 to 28003, which must neither be set nor swallow the choice.
TEST_F(BrowserWindowTest, MaterialCellsApplyTheirMaterial) {
  TMainDocument& d = Drawing(2);
  // Five materials at least (entries without a file will do), so that
  // every one of the four shared numbers and one beyond are chosen.
  TMaterialsHandler& table = DocumentAttributeTables(d)->Materials();
  const MaterialEntry none{};
  while (table.CountEntries() < 5) table.AddEntry(&none);
  TBrowserView& view = OpenBrowser(8);
  browser_ = &view;
  view.Refresh();
  TMenuCObj* grid = view.Grid();
  ASSERT_NE(grid, nullptr);
  // The point of a cell, found through the grid's own hit test.
  auto pointOf = [&](std::int16_t cell) {
    const tb::Rect& b = grid->Bounds();
    for (std::int16_t v = b.top; v < b.bottom + 400; v += 2)
      for (std::int16_t h = b.left; h < b.right + 400; h += 2)
        if (grid->FindCellAt(tb::Point{v, h}, nullptr) == cell) return fw::VPoint{v, h};
    return fw::VPoint{-1, -1};
  };
  ASSERT_GE(table.CountEntries(), 5);
  for (std::int16_t m = 1; m <= 5; ++m) {
    SCOPED_TRACE(m);
    const fw::VPoint at = pointOf(static_cast<std::int16_t>(4 + m));
    ASSERT_GE(at.v, 0);
    d.toolHandler->attributeTarget = 1;
    view.FollowMouse(2, at);
    EXPECT_EQ(d.toolHandler->attributeTarget, 1);
    while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();
    EXPECT_EQ(DocumentCommandTarget(d)->GetCurrentAttributes().material, m);
  }
}

// With Direction on, a material chosen for a selection hands the drawing to
// the texture-direction tool, whose two clicks then place the texture; with
// it off the material is assigned and the tool stays.
TEST_F(BrowserWindowTest, WithDirectionOnAChosenMaterialAsksForTheTextureDirection) {
  TMainDocument& d = Drawing(2);
  TMaterialsHandler& table = DocumentAttributeTables(d)->Materials();
  const MaterialEntry none{};
  while (table.CountEntries() < 2) table.AddEntry(&none);
  auto* meshes = dynamic_cast<TTool3D*>(d.toolHandler->ToolOfKind(TToolHandler::kMeshKind));
  ASSERT_TRUE(meshes);
  tb::Handle box = mesh_views_test::MakeBox(*meshes, Coord3{{0, 0, 0}}, Coord3{{1, 1, 1}});
  d.currentSpace->AddElement(box, true, true, false);
  TBrowserView& view = OpenBrowser(8);
  browser_ = &view;
  view.Refresh();
  TMenuCObj* grid = view.Grid();
  ASSERT_NE(grid, nullptr);
  fw::VPoint first{-1, -1};
  const tb::Rect& b = grid->Bounds();
  for (std::int16_t v = b.top; v < b.bottom + 400 && first.v < 0; v += 2)
    for (std::int16_t h = b.left; h < b.right + 400 && first.v < 0; h += 2)
      if (grid->FindCellAt(tb::Point{v, h}, nullptr) == 5) first = fw::VPoint{v, h};
  ASSERT_GE(first.v, 0);
  for (const std::int32_t on : {1, 0}) {
    SCOPED_TRACE(on);
    d.toolHandler->SelectToolById(2000, 0);
    Click(Control("TeDi"), on);
    while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();
    view.FollowMouse(2, first);
    while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();
    EXPECT_EQ(MeshFieldsOf(box)->material, 1);
    ASSERT_NE(d.toolHandler->CurrentTool(), nullptr);
    EXPECT_EQ(d.toolHandler->CurrentTool()->kind == 85, on != 0);
    MeshFieldsOf(box)->material = 0;
  }
}

// The tear-off attribute windows: one floating window for kinds 1 to 4 and
// one for kinds 5 to 8, made once and reused, placed below the point with
// only the button of the kind asked for on, showing that kind's page.
TEST_F(BrowserWindowTest, EachTearOffHalfHasOneWindowShowingTheKindAskedFor) {
  TMainDocument& d = Drawing();
  std::vector<fw::TWindow*> opened;
  tb::ScopeExit close([&] {
    for (fw::TWindow* w : opened) w->Close();
  });
  auto pageOf = [](fw::TWindow* w) {
    auto* view = dynamic_cast<TBrowserView*>(w->FindSubviewById(fw::MakeID("BrVi")));
    return view ? view->Page() : -1;
  };
  fw::TWindow* lines = PlaceTearOffWindow(d, 2, tb::Point{5, 300});
  ASSERT_NE(lines, nullptr);
  opened.push_back(lines);
  EXPECT_EQ(TearOffWindowKind(*lines), 2);
  EXPECT_EQ(pageOf(lines), 2);
  EXPECT_EQ(lines->GetLocation().v, 30) << "raised to 20, then 10 below";
  EXPECT_EQ(lines->GetLocation().h, 300);

  fw::TWindow* fills = PlaceTearOffWindow(d, 5, tb::Point{100, 40});
  ASSERT_NE(fills, nullptr);
  opened.push_back(fills);
  EXPECT_NE(fills, lines);
  EXPECT_EQ(TearOffWindowKind(*fills), 5);

  // Kind 6 reuses the open window of kinds 5 to 8 and turns on its second
  // button alone.
  EXPECT_EQ(PlaceTearOffWindow(d, 6, tb::Point{200, 50}), fills);
  EXPECT_EQ(TearOffWindowKind(*fills), 6);
  EXPECT_EQ(pageOf(fills), 6);
  int on = 0;
  for (fw::IDType id :
       {fw::MakeID("Bt05"), fw::MakeID("Bt06"), fw::MakeID("Bt07"), fw::MakeID("Bt08")})
    on += dynamic_cast<fw::TCheckBox*>(fills->FindSubviewById(id))->IsOn();
  EXPECT_EQ(on, 1);
  EXPECT_EQ(fills->GetLocation().v, 210);
  EXPECT_EQ(TearOffWindowKind(*lines), 2) << "the other half is untouched";
  EXPECT_EQ(PlaceTearOffWindow(d, 9, tb::Point{0, 0}), nullptr);
  // The windows are found by the kind they show, and by no other.
  EXPECT_EQ(d.FindFloatWindowByKind(2), lines);
  EXPECT_EQ(d.FindFloatWindowByKind(6), fills);
  for (std::int16_t other : {0, 1, 5, 9})
    EXPECT_EQ(d.FindFloatWindowByKind(other), nullptr) << other;
}

// A torn-off attribute menu shows the cells of its table, as the menu
// does; a kind button shows another table of its half, and a click on a
// cell makes that entry the current attribute, as choosing it in the menu,
// also while the window holds the target.
TEST_F(BrowserWindowTest, ATornOffWindowShowsItsCellsAndAClickedCellApplies) {
  TMainDocument& d = Drawing();
  fw::TWindow* window = PlaceTearOffWindow(d, 1, tb::Point{60, 300});
  ASSERT_NE(window, nullptr);
  tb::ScopeExit close([&] { window->Close(); });
  auto* view = dynamic_cast<TBrowserView*>(window->FindSubviewById(fw::MakeID("BrVi")));
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Grid(), nullptr) << "the window shows the pen colours";
  EXPECT_EQ(view->BuiltPage(), 1);
  EXPECT_EQ(view->Grid()->CellCount(), DocumentAttributeTables(d)->Colours().CountEntries());

  // The weights button: the line weights (three offset cells, then one cell
  // per weight).
  auto* weights = dynamic_cast<fw::TControl*>(window->FindSubviewById(fw::MakeID("Bt02")));
  ASSERT_NE(weights, nullptr);
  weights->SetValue(1, false);
  HandleBrowserControlEvent(view, fw::mHit, weights);
  EXPECT_EQ(TearOffWindowKind(*window), 2);
  EXPECT_EQ(view->Page(), 2);
  TMenuCObj* grid = view->Grid();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(view->BuiltPage(), 2);
  EXPECT_EQ(grid->CellCount(), DocumentAttributeTables(d)->LineWeights().CountEntries() + 3);

  // A click on the cell of the last weight.
  const std::int16_t cell = grid->CellCount();
  fw::VPoint at{-1, -1};
  const tb::Rect& b = grid->Bounds();
  for (std::int16_t v = b.top; v < b.bottom && at.v < 0; ++v)
    for (std::int16_t h = b.left; h < b.right && at.v < 0; ++h)
      if (grid->FindCellAt(tb::Point{v, h}, nullptr) == cell) at = fw::VPoint{v, h};
  ASSERT_GE(at.v, 0);
  const std::int32_t command = grid->CommandForCell(cell);
  ASSERT_NE(DocumentCommandTarget(d)->GetCurrentAttributes().pen.lineWeight, command - 4000);
  // The window in front holds the target (as after a click on its title);
  // the floating windows give it back to the front drawing as the program
  // does.
  const FloatWindowServices saved = GetFloatWindowServices();
  tb::ScopeExit restore([&] { SetFloatWindowServices(saved); });
  FloatWindowServices services = saved;
  services.returnTargetToDocument = [this] { app_.SetTarget(gFrontDocument); };
  SetFloatWindowServices(services);
  app_.SetTarget(window);
  view->FollowMouse(2, at);
  while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();
  EXPECT_EQ(DocumentCommandTarget(d)->GetCurrentAttributes().pen.lineWeight, command - 4000);
}

// The trash on the materials page deletes a material that only a light
// names: a light takes no material, so it is no user of one and keeps its
// record as it was. A material a solid uses is refused with the message.
TEST_F(BrowserWindowTest, AMaterialNamedOnlyByALightCanBeDeleted) {
  std::vector<std::string> alerts;
  const AlertPresenter previous = SetAlertPresenter([&](const AlertRequest& r) {
    alerts.push_back(r.message);
    return std::int16_t{1};
  });
  TMainDocument& d = Drawing(2);
  TMaterialsHandler& table = DocumentAttributeTables(d)->Materials();
  const MaterialEntry none{};
  table.AddEntry(&none);
  table.AddEntry(&none);
  const std::int16_t last = table.CountEntries();
  ASSERT_TRUE(table.IsUserEntry(last) && table.IsUserEntry(last - 1));
  auto* lights = dynamic_cast<TLightSourceTool*>(d.toolHandler->ToolOfKind(45));
  auto* meshes = dynamic_cast<TTool3D*>(d.toolHandler->ToolOfKind(TToolHandler::kMeshKind));
  ASSERT_TRUE(lights && meshes);
  const Coord3 at{{4, 4, 0}};
  tb::Handle light = lights->CreateFromPoints(&at, 1);
  tb::Handle box = mesh_views_test::MakeBox(*meshes, Coord3{{0, 0, 0}}, Coord3{{1, 1, 1}});
  MeshFieldsOf(light)->material = last;
  MeshFieldsOf(box)->material = static_cast<std::int16_t>(last - 1);
  d.currentSpace->AddElement(light, false, true, false);
  d.currentSpace->AddElement(box, false, true, false);
  const std::vector<std::uint8_t> lightBefore(tb::Bytes(light).begin(), tb::Bytes(light).end());
  TDocumentCommandTarget& target = *DocumentCommandTarget(d);
  CurrentAttributes c = target.GetCurrentAttributes();
  c.material = last;
  target.SetCurrentAttributes(c);
  TBrowserView& view = OpenBrowser(8);
  browser_ = &view;
  view.Refresh();
  ASSERT_EQ(view.CurrentEntry(), last);

  Click(Control("Trsh"));
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(table.CountEntries(), last - 1) << "deleted";
  EXPECT_EQ(std::vector<std::uint8_t>(tb::Bytes(light).begin(), tb::Bytes(light).end()),
            lightBefore)
      << "the light is left as it was";
  while (app_.QueuedCommandCount() > 0) app_.PerformQueuedCommands();

  // The new last material is the box's: refused, with the message.
  view.Refresh();
  ASSERT_EQ(view.CurrentEntry(), last - 1);
  Click(Control("Trsh"));
  EXPECT_EQ(table.CountEntries(), last - 1);
  EXPECT_EQ(alerts.size(), 1u);
  EXPECT_EQ(MeshFieldsOf(box)->material, last - 1);
  SetAlertPresenter(previous);
}

}  // namespace
}  // namespace views_test
