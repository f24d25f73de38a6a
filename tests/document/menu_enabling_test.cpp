// The drawing document's menu preparation against the program's menus.
#include "document/menu_enabling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/preferences.h"
#include "document/document_commands.h"
#include "document/document_parts.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/universes.h"
#include "draw_test_support.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/menu_command_state.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_command_binding.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/scrap/scrap.h"
#include "tests/common/recording_drawing_view.h"

namespace {

using doc_test::DocumentTest;

// A tool that sets the 3D viewpoint.
class ViewpointTool : public TTool {
 public:
  bool IsViewpointTool() const override { return true; }
};

// A text kind whose elements are all set in font 3 at 24 points.
class StyledTextTool : public TTool {
 public:
  bool IsText() const override { return true; }
  using TTool::GetTextStyle;
  void GetTextStyle(tb::Handle, TextStyleRecord& out) const override {
    out.font = 3;
    out.size = 24;
  }
};

class MenuEnablingTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    tb::InitMenus();
    old_ = tb::InstallMenuBarCommandState();
    tb::SetMenuBar(tb::GetNewMBar(130));
    for (std::int16_t id : {36, 40, 43, 44, 48, 62, 109, 110, 133, 134, 45, 46, 47, 49, 50})
      if (tb::MenuHandle m = tb::GetMenu(id)) tb::InsertMenu(m, -1);
    tb::ResetScrap();
    ResetDefaultBarControls();
  }
  void TearDown() override {
    ResetDefaultBarControls();
    tb::ResetScrap();
    fw::SetMenuCommandState(old_);
    tb::ShutDownMenus();
    tb::ClearCommandBindings();
    DocumentTest::TearDown();
  }

  // A drafting document with three layers (the middle one current), a
  // selected line, and optionally an active drawing window.
  TMainDocument& Fixture(bool active) {
    TMainDocument& d = NewDocument();
    TLayerG* list = d.currentSpace->list2D;
    std::int16_t a = 0, b = 0;
    list->CreateLayer(&a, false);
    list->CreateLayer(&b, false);
    list->LayerSetLocked(b, true);
    list->SetCurrentLayer(list->LayerOrderAt(2));
    d.layout->gridShown = 0;
    d.layout->gridPreset = 1;
    tb::Handle line = doc_test::MakeLine(doc_test::Tool2D(d), 0, 0, 1, 1);
    d.currentSpace->AddElement(line, true, false, false);
    if (active) {
      d.documentViews[0] = &standIn_;
      d.layout->view = &view_;
    }
    // The layer items as the application's rebuild makes them.
    for (std::int16_t n = 0; n < list->LayerOrderCount(); ++n) {
      const std::string name = list->layers[list->LayerOrderAt(n + 1)].name.Str();
      tb::AddCommandItem(15701 + n, name, 43);
      tb::AddCommandItem(16001 + n, name, 133);
      tb::AddCommandItem(16261 + n, name, 134);
    }
    return d;
  }
  void Prepare(TMainDocument& d) {
    fw::GetMenuCommandState().BeginPreparation();
    d.PrepareMenus();
  }
  void Release(TMainDocument& d) {
    d.documentViews[0] = nullptr;
    d.layout->view = nullptr;
  }

  fw::MenuCommandState* old_ = nullptr;
  RecordingDrawingView standIn_;
  draw_test::TestView view_;
};

std::string Text(std::int32_t command) { return fw::GetMenuCommandState().GetCommandText(command); }

TEST_F(MenuEnablingTest, ModesAndWindowsGiveTheTableOfStates) {
  struct Row {
    std::int32_t command;
    bool enabled, checked;
    const char* text;  // null: not compared
  };
  struct Case {
    std::int16_t mode;
    bool active;
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {1,
       true,
       {{1500, true, true, nullptr},
        {1501, true, false, nullptr},
        {1502, true, false, nullptr},
        {106, true, false, nullptr},  // a selection outside the 3D view
        {104, true, false, nullptr},  // copy and cut: a selection
        {103, true, false, nullptr},
        {105, false, false, nullptr},  // nothing to paste
        {206, false, false, nullptr},
        {205, false, false, nullptr},
        {670, true, false, nullptr},   // the align window: a selection
        {1171, true, false, nullptr},  // fillet and chamfer of the selection
        {1175, true, false, nullptr},
        {1850, true, false, nullptr},  // the drafting tools
        {143, false, false, nullptr},  // a 3D view command
        {1320, true, true, "Hide 3D List"},
        {1321, true, false, "Show 3D List"},
        {15701, true, false, nullptr},
        {15702, true, true, nullptr},  // the current layer
        {16002, true, true, nullptr},
        {16262, true, true, nullptr},
        {15657, true, false, nullptr},
        {15658, true, false, nullptr},
        {15697, true, true, nullptr},
        {310, true, false, "Show Grid"},
        {870, true, false, "Drafting Window"},
        {5400, true, true, nullptr},
        {96, true, true, nullptr},
        {27996, true, true, nullptr},  // the default mapping, 3
        {823, false, false, nullptr},
        {2261, false, false, nullptr},
        {30000, false, false, nullptr}}},
      {1,
       false,
       {{1500, true, true, nullptr},
        {106, true, false, nullptr},
        {15701, false, false, nullptr},  // no work view: the layers are left alone
        {15702, false, false, nullptr},
        {15657, false, false, nullptr},
        {15624, false, false, nullptr},
        {1320, false, false, nullptr}}},
      {2,
       true,
       {{1501, true, true, nullptr},
        {1320, true, true, "Hide 2D List"},
        {1171, false, false, nullptr},  // fillet: not with a selection in the model
        {761, false, false, nullptr},
        {2209, true, false, nullptr},
        {143, false, false, nullptr}}},
      {3,
       true,
       {{1502, true, true, nullptr},
        {104, true, false, nullptr},   // copying takes the 3D display
        {105, false, false, nullptr},  // even with a picture to paste
        {205, false, false, nullptr},
        {143, true, false, nullptr},
        {1850, false, false, nullptr},
        {1320, false, true, nullptr},  // the 3D view sets no other list
        {7135, false, false, nullptr},
        {2076, false, false, nullptr}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.active ? " active" : ""));
    TMainDocument& d = Fixture(c.active);
    d.displayState.documentMode = c.mode;
    if (c.mode == 3) {
      const std::uint8_t picture[4] = {0, 4, 0, 0};
      tb::PutScrap(4, tb::kScrapPicture, picture);
    }
    Prepare(d);
    for (const Row& r : c.rows) {
      SCOPED_TRACE(r.command);
      EXPECT_EQ(tb::IsCommandEnabled(r.command), r.enabled);
      EXPECT_EQ(tb::IsCommandChecked(r.command), r.checked);
      if (r.text) {
        EXPECT_EQ(Text(r.command), r.text);
      }
    }
    Release(d);
    tb::ResetScrap();
    for (std::int32_t c2 = 15701; c2 <= 15703; ++c2) {
      tb::RemoveCommandItem(c2);
      tb::RemoveCommandItem(c2 + 300);
      tb::RemoveCommandItem(c2 + 560);
    }
  }
}

// The walls, top-cap and bottom-cap items are checked by their switches,
// the construction-mode items by the current mode.
TEST_F(MenuEnablingTest, ConstructionItemsShowTheSwitchesAndTheMode) {
  struct Case {
    std::uint8_t walls, top, bottom;
    std::int16_t mode;
  } cases[] = {{1, 1, 1, 1}, {1, 0, 1, 2}, {0, 1, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    TMainDocument& d = Fixture(true);
    d.displayState.documentMode = 2;
    d.toolHandler->sideFlags[0] = c.walls;
    d.toolHandler->sideFlags[1] = c.top;
    d.toolHandler->sideFlags[2] = c.bottom;
    d.toolHandler->mode3D = c.mode;
    Prepare(d);
    const bool checks[6] = {c.walls != 0, c.top != 0,  c.bottom != 0,
                            c.mode == 1,  c.mode == 2, c.mode == 3};
    for (std::int32_t k = 0; k < 6; ++k) {
      EXPECT_TRUE(tb::IsCommandEnabled(1550 + k)) << 1550 + k;
      EXPECT_EQ(tb::IsCommandChecked(1550 + k), checks[k]) << 1550 + k;
    }
    Release(d);
  }
}

// A display the binding below answers for: its projection flag is the
// fake's own.
struct FakeProjectionDisplay {
  bool perspective = true;
};
FakeProjectionDisplay gFakeProjection;

// The 3D items of the Modify menu by mode: the construction items outside
// the 3D view, Perspective or Parallel checked in the 3D view, and
// Shaded from the 2D modes only with the preference that sends it to the
// display window.
TEST_F(MenuEnablingTest, ThreeDItemsFollowTheModeAndThePreference) {
  Show3DBinding binding;
  binding.create = [](TLayOut*, fw::TObject*) {
    return reinterpret_cast<TShow3D*>(&gFakeProjection);
  };
  binding.setToolHandler = [](TShow3D&, TToolHandler*) {};
  binding.setObjectList = [](TShow3D&, TLayerG*) {};
  binding.release = [](TShow3D*) {};
  binding.perspective = [](const TShow3D& d) {
    return reinterpret_cast<const FakeProjectionDisplay&>(d).perspective;
  };
  const Show3DBinding* previous = SetShow3DBinding(&binding);
  const std::uint8_t savedPreference = gPreferences.viewPreferences.open3DWindow;
  struct Case {
    std::int16_t mode;
    std::uint8_t preference;
    bool perspective;
    bool shaded;        // 153 enabled
    bool construction;  // 1550 to 1555 enabled (and marked)
  } cases[] = {{1, 0, true, false, true}, {1, 1, true, true, true},  {2, 0, true, false, true},
               {2, 1, false, true, true}, {3, 0, true, true, false}, {3, 1, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " preference " << int(c.preference));
    gPreferences.viewPreferences.open3DWindow = c.preference;
    gFakeProjection.perspective = c.perspective;
    TMainDocument& d = Fixture(true);
    ASSERT_EQ(d.show3D, reinterpret_cast<TShow3D*>(&gFakeProjection));
    d.displayState.documentMode = c.mode;
    for (std::int16_t k = 0; k < 3; ++k) d.toolHandler->sideFlags[k] = 1;
    d.toolHandler->mode3D = 1;
    Prepare(d);
    EXPECT_EQ(tb::IsCommandEnabled(153), c.shaded);
    for (std::int32_t command : {151, 152}) EXPECT_EQ(tb::IsCommandEnabled(command), c.mode == 3);
    // Walls, top cap, bottom cap on; extrude the construction mode.
    for (std::int32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(tb::IsCommandEnabled(1550 + k), c.construction) << 1550 + k;
      EXPECT_EQ(tb::IsCommandChecked(1550 + k), c.construction) << 1550 + k;
    }
    EXPECT_FALSE(tb::IsCommandChecked(1554));
    EXPECT_EQ(tb::IsCommandEnabled(720), c.mode != 1) << "the spin centre";
    EXPECT_EQ(tb::IsCommandChecked(144), c.mode == 3 && c.perspective);
    EXPECT_EQ(tb::IsCommandChecked(145), c.mode == 3 && !c.perspective);
    // The materials table's command does nothing: never offered.
    EXPECT_FALSE(tb::IsCommandEnabled(17211));
    Release(d);
    d.show3D = nullptr;  // the fake display is not released
  }
  gPreferences.viewPreferences.open3DWindow = savedPreference;
  SetShow3DBinding(previous);
}

TEST_F(MenuEnablingTest, AViewpointToolDisablesMenusTwoToEightLast) {
  TMainDocument& d = Fixture(true);
  ViewpointTool tool;
  TTool* saved = d.toolHandler->tools[1];
  d.toolHandler->tools[1] = &tool;
  const std::int16_t current = d.toolHandler->current;
  d.toolHandler->current = 1;
  DefaultBarControls().modeBar = DefaultBarControls().modeBarShown = true;
  Prepare(d);
  d.toolHandler->current = current;
  d.toolHandler->tools[1] = saved;
  for (std::int32_t c : {1500, 1501, 1502, 104, 110, 645, 2000})
    EXPECT_FALSE(tb::IsCommandEnabled(c)) << c;
  // Every item of menus 2 to 8, whatever enabled it before.
  for (std::int16_t id = 2; id <= 8; ++id) {
    tb::MenuHandle m = tb::GetMenuHandle(id);
    for (std::int16_t i = 1; i <= tb::CountMenuItems(m); ++i)
      EXPECT_FALSE(tb::IsMenuItemEnabled(m, i)) << id << "/" << i;
  }
  // The File menu is not one of them.
  EXPECT_TRUE(tb::IsCommandEnabled(fw::cClose));
  EXPECT_EQ(DefaultBarControls().modeBarState[0], 1);
  // With the tool done, the items that open sub-menus (View > Zoom among
  // them) are enabled again: no command of theirs would enable them. Edit >
  // Align stays off: its items need a second selected element.
  Prepare(d);
  std::vector<std::string> owners;
  for (std::int16_t id = 2; id <= 8; ++id) {
    tb::MenuHandle m = tb::GetMenuHandle(id);
    for (std::int16_t i = 1; i <= tb::CountMenuItems(m); ++i) {
      if (tb::GetItemSubMenuID(m, i) == 0 || tb::LookupMenuItemCommand(id, i) > 0) continue;
      tb::Str255 text;
      tb::GetMenuItemText(m, i, &text);
      owners.push_back(text.Str());
      EXPECT_EQ(tb::IsMenuItemEnabled(m, i), owners.back() != "Align")
          << id << "/" << i << " " << owners.back();
    }
  }
  EXPECT_NE(std::find(owners.begin(), owners.end(), "Zoom"), owners.end());
  EXPECT_NE(std::find(owners.begin(), owners.end(), "Align"), owners.end());
  Release(d);
}

TEST_F(MenuEnablingTest, ALayerRunStopsAtTheFirstCommandWithoutAnItem) {
  TMainDocument& d = Fixture(true);
  // Twelve layer items: the fixture's three and nine more, then a gap at
  // 15713 and an item bound to 15714.
  for (std::int16_t n = 3; n < 12; ++n) tb::AddCommandItem(15701 + n, "More", 43);
  tb::AddCommandItem(15714, "Past the gap", 43);
  Prepare(d);
  EXPECT_TRUE(tb::IsCommandEnabled(15712));
  EXPECT_FALSE(tb::IsCommandEnabled(15714));
  EXPECT_FALSE(tb::IsCommandChecked(15714));
  // Position 2 of 12: both steps apply.
  EXPECT_TRUE(tb::IsCommandEnabled(15657));
  EXPECT_TRUE(tb::IsCommandEnabled(15658));
  EXPECT_FALSE(DefaultBarControls().nextLayerDimmed);
  Release(d);
}

TEST_F(MenuEnablingTest, TheUniverseMenuIsRebuiltOnlyWhenStale) {
  TMainDocument& d = Fixture(true);
  d.currentUniverse = 2;
  d.universeMenuStale = true;
  DefaultBarControls().modeBar = DefaultBarControls().modeBarShown = true;
  d.displayState.documentMode = 2;
  Prepare(d);
  EXPECT_FALSE(d.universeMenuStale);
  // The working universe is listed first, with 1411, and checked.
  std::int16_t menu = 0, item = 0;
  ASSERT_TRUE(tb::CommandToMenuItem(1411, &menu, &item));
  EXPECT_EQ(menu, 109);
  EXPECT_TRUE(tb::IsCommandChecked(1411));
  EXPECT_TRUE(tb::IsCommandEnabled(822));   // the working universe is current
  EXPECT_FALSE(tb::IsCommandEnabled(823));  // no user universe
  EXPECT_EQ(DefaultBarControls().universePopupResets, 1);
  EXPECT_EQ(DefaultBarControls().universePopup, 2);
  // Nothing stale: the menu is left alone.
  tb::SetMenuItemText(tb::GetMenuHandle(109), item, "Renamed");
  Prepare(d);
  EXPECT_EQ(Text(1411), "Renamed");
  EXPECT_EQ(DefaultBarControls().universePopupResets, 1);
  Release(d);
}

TEST_F(MenuEnablingTest, DamagedListsAreRefusedWhole) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool accepted;
    std::vector<std::int16_t> commands;
  };
  const Case cases[] = {
      {{0, 2, 0x01, 0x72, 0xFE, 0x8E}, true, {370, 370}},  // 370 and -370
      {{0, 40, 0x01, 0x90}, false, {}},                    // the count passes the length
      {{0xFF, 0xFF}, false, {}},                           // a negative count
      {{0}, false, {}},
      {{0, 0}, true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListedCommands(c.bytes), c.commands);
    fw::GetMenuCommandState().BeginPreparation();
    EXPECT_EQ(EnableListedCommands(c.bytes), c.accepted);
    EXPECT_EQ(tb::IsCommandEnabled(370), c.accepted && !c.commands.empty());
  }
}

TEST_F(MenuEnablingTest, BarControlsFollowTheDocument) {
  TMainDocument& d = Fixture(true);
  DocumentBarControls& bars = DefaultBarControls();
  bars.modeBar = bars.modeBarShown = true;
  bars.textBar = true;
  bars.otherListFirstText = "Old text";
  d.displayState.otherListShown = 1;
  Prepare(d);
  EXPECT_EQ(bars.layerPopup, 2 + 2);  // position 2, plus 2
  EXPECT_EQ(bars.windowMode, 1);
  EXPECT_FALSE(bars.scaleText.empty());
  EXPECT_EQ(bars.otherListFirstText, "Hide 3D List");
  EXPECT_EQ(bars.otherListPopup, 2);
  EXPECT_TRUE(tb::IsCommandChecked(321));
  EXPECT_EQ(bars.layerDisplayPopup, 1);
  EXPECT_EQ(bars.universePopup, 1);
  // The view switch shows the space's depth limit, which 227 and 228 switch.
  EXPECT_EQ(bars.viewSwitchPopup, 1);
  d.currentSpace->viewBlock.depthLimitOn = 1;
  Prepare(d);
  EXPECT_EQ(bars.viewSwitchPopup, 2);
  d.currentSpace->viewBlock.depthLimitOn = 0;
  // The construction pop-up took the 3D mode and marked the planes menu.
  EXPECT_EQ(bars.constructionPopup, d.toolHandler->mode3D);
  EXPECT_TRUE(DocumentRefreshMarks().planesMenu);
  DocumentRefreshMarks().planesMenu = false;
  const std::int32_t sets = bars.scaleTextSets;
  Prepare(d);
  EXPECT_FALSE(DocumentRefreshMarks().planesMenu);  // already showing the mode
  EXPECT_EQ(bars.scaleTextSets, sets);              // the same text is not set again
  Release(d);
}

// While text is edited the text bar shows the style of the selected text
// element, and the tool handler's current style when nothing is selected.
TEST_F(MenuEnablingTest, TheTextBarShowsTheSelectedTextsStyle) {
  TMainDocument& d = Fixture(true);
  StyledTextTool text;
  text.toolHandler = d.toolHandler;
  d.toolHandler->textFont = 1;
  d.toolHandler->textSize = 12;
  d.currentSpace->DeselectAll(false);
  tb::Handle label = doc_test::MakeLine(text, 2, 2, 3, 3);
  d.currentSpace->AddElement(label, true, false, false);
  DocumentBarControls& bars = DefaultBarControls();
  bars.textBar = true;
  auto fontName = [](std::int16_t font) {
    tb::Str255 name;
    tb::GetFontName(font, name);
    return name.Str();
  };
  Prepare(d);
  EXPECT_EQ(bars.fontName, fontName(3));
  EXPECT_EQ(bars.fontSize, 24);

  d.currentSpace->DeselectAll(false);
  d.toolHandler->textEditBusy = 1;
  Prepare(d);
  d.toolHandler->textEditBusy = 0;
  EXPECT_EQ(bars.fontName, fontName(1));
  EXPECT_EQ(bars.fontSize, 12);
  EXPECT_TRUE(d.currentSpace->list2D->ObjectListRemove(&label));
  Release(d);
}

// The zoom is the world extent of a pixel. Zoom In (15602) halves it, so it
// stops at the least zoom; Zoom Out (15601) doubles it and stops at the
// greatest. Each zoom button dims with the item that does what it does.
TEST_F(MenuEnablingTest, ZoomInAndZoomOutStopEachAtItsOwnEnd) {
  TMainDocument& d = Fixture(true);
  DocumentBarControls& bars = DefaultBarControls();
  EXPECT_NE(Text(15602).find("Zoom In"), std::string::npos) << Text(15602);
  EXPECT_NE(Text(15601).find("Zoom Out"), std::string::npos) << Text(15601);
  struct Case {
    const char* label;
    double zoom;
    bool zoomIn, zoomOut;
  };
  const Case cases[] = {
      {"between the ends", d.layout->drawingScale, true, true},
      {"at the least zoom", d.layout->LayOutMinimumZoom(), false, true},
      {"at the greatest zoom", d.layout->LayOutMaximumZoom(), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    d.layout->viewScale = c.zoom;
    Prepare(d);
    EXPECT_EQ(tb::IsCommandEnabled(15602), c.zoomIn);
    EXPECT_EQ(tb::IsCommandEnabled(15601), c.zoomOut);
    EXPECT_EQ(bars.zoomInDimmed, !c.zoomIn);
    EXPECT_EQ(bars.zoomOutDimmed, !c.zoomOut);
  }
  Release(d);
}

}  // namespace
