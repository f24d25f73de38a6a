// The properties window: the selection pop-up, the four pages, and the
// coordinate page's stepping, modes and edits written back into the element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "attributes/class_page.h"
#include "core/app_globals.h"
#include "document/document_parts.h"
#include "document/element_record.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/host/keys.h"
#include "platform/menus/menu_items.h"
#include "tests/views/windows/palette_fixture.h"
#include "ui/dialogs/clusters.h"
#include "views/windows/properties_window.h"

namespace palette_test {
namespace {

class PropertiesWindowTest : public PaletteTest {
 protected:
  void SetUp() override {
    PaletteTest::SetUp();
    PropertiesUnitInit();
    gFrontDocument = doc_;
    fw::SetValidationAlert([this](fw::TEditText& field, std::int16_t code) {
      validations.push_back(field.ValidationMessage(code));
    });
    ShowPointDefault() = false;
  }
  void TearDown() override {
    if (TPropertiesFloatWindow* w = GetPropertiesWindow()) w->Close();
    fw::SetValidationAlert(nullptr);
    gFrontDocument = nullptr;
    PaletteTest::TearDown();
  }
  TPropertiesFloatWindow& Window() {
    TPropertiesFloatWindow* w = ShowPropertiesWindow();
    EXPECT_NE(w, nullptr);
    return *w;
  }
  TElementXYZView& Page() {
    auto* page = dynamic_cast<TElementXYZView*>(Window().page);
    EXPECT_NE(page, nullptr);
    return *page;
  }
  static std::string Text(fw::TView& page, const char (&id)[5]) {
    tb::Str255 t;
    static_cast<TMyDialView&>(page).GetTextById(fw::MakeID(id), t);
    return t.Str();
  }
  static void Type(fw::TView& page, const char (&id)[5], const std::string& text) {
    auto* field = dynamic_cast<fw::TEditText*>(page.FindSubviewById(fw::MakeID(id)));
    ASSERT_NE(field, nullptr) << id;
    field->SetText(text, false);
  }
  static void Press(fw::TView& page, const char (&id)[5]) {
    fw::TView* v = page.FindSubviewById(fw::MakeID(id));
    ASSERT_NE(v, nullptr) << id;
    page.RespondToEvent(fw::mButtonHit, v, nullptr);
  }
  TSelectedElmtsTESPopUp& PopUp(fw::TView& page) {
    auto* p = dynamic_cast<TSelectedElmtsTESPopUp*>(page.FindSubviewById(fw::MakeID("SePU")));
    EXPECT_NE(p, nullptr);
    return *p;
  }
  // Chooses item n of the page's pop-up as the user does.
  void Choose(TPropertiesFloatView& page, std::int16_t n) {
    PopUp(page).SetCurrentItem(n, false);
    page.RespondToEvent(kSelectionChosenEvent, &PopUp(page), nullptr);
  }
  void Name(tb::Handle element, const std::string& name) {
    ElementRecord* e = ElementHeader(element);
    e->name[0] = static_cast<std::uint8_t>(name.size());
    std::memcpy(e->name + 1, name.data(), name.size());
  }
  static std::string NameOf(tb::Handle element) {
    const ElementRecord* e = ElementHeader(element);
    return std::string(reinterpret_cast<const char*>(e->name + 1), e->name[0]);
  }
  tb::Handle Nth(std::int32_t n) {
    std::int32_t index = n;
    return EnumerateSelectedElements(space_, index, nullptr, true, tb::MenuHandle{});
  }
  RealPair Vertex(tb::Handle e, std::int16_t i) {
    const Point2DRecord* v = ElementVertex(e, i);
    return RealPair{v->first, v->second};
  }
  std::vector<std::string> validations;
};

TEST_F(PropertiesWindowTest, ThePopUpListsTheSelectionByName) {
  struct Case {
    const char* what;
    bool document;
    int extraSelected;
    std::int32_t count;  // enumeration count
    std::int16_t items;  // items of the pop-up
    std::string first;   // text of item 1
  };
  const Case cases[] = {
      {"four selected, the first unnamed", true, 0, 4, 4, " "},
      {"no document", false, 0, 0, 1, " "},
      {"300 selected", true, 296, 300, 256, " "},
  };
  TTool& tool = doc_test::Tool2D(*doc_);
  // The first selected element has no name: its item shows " ".
  Name(Nth(1), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < c.extraSelected; ++i)
      space_->AddElement(doc_test::MakeLine(tool, 100 + i, 0, 100 + i, 5), true, false, false);
    gFrontDocument = c.document ? doc_ : nullptr;
    TPropertiesFloatWindow& w = Window();
    TSelectedElmtsTESPopUp& popUp = PopUp(*w.page);
    popUp.FillWithSelection(true);
    std::int32_t index = -1;
    EnumerateSelectedElements(c.document ? space_ : nullptr, index, nullptr, true,
                              tb::MenuHandle{});
    EXPECT_EQ(index, c.count);
    ASSERT_EQ(popUp.CellCount(), c.items);
    EXPECT_EQ(popUp.ItemText(1), c.first);
    EXPECT_EQ(popUp.CurrentCell(), 1);
    if (!c.document) {
      // Blank texts and zeros everywhere, and Apply does nothing.
      for (const char* id : {"Name"}) EXPECT_EQ(Text(*w.page, "Name"), " ") << id;
      EXPECT_EQ(Text(*w.page, "MaxN"), "");
      EXPECT_EQ(Text(*w.page, "Edi1"), "");
      Press(*w.page, "Appl");
    }
    w.Close();
  }
  // A named element shows its name.
  gFrontDocument = doc_;
  Name(Nth(2), "Door");
  TPropertiesFloatWindow& w = Window();
  EXPECT_EQ(PopUp(*w.page).ItemText(2), "Door");
  Choose(*w.page, 2);
  EXPECT_EQ(Text(*w.page, "Name"), "Door");
}

TEST_F(PropertiesWindowTest, TheCoordinatePageStepsThroughTheVertices) {
  TElementXYZView& page = Page();
  tb::Handle first = Nth(1);
  ASSERT_EQ(page.element, first);
  // A new element starts on point 2 of its 2.
  EXPECT_EQ(page.pointNumber, 2);
  EXPECT_EQ(Text(page, "MaxN"), "2");
  EXPECT_EQ(Text(page, "NPnt"), "2");
  // Relative mode (the default): point 2's labels carry the increment sign.
  EXPECT_EQ(Text(page, "StT1")[0], '\xC6');
  auto* reference = dynamic_cast<fw::TPopup*>(page.FindSubviewById(fw::MakeID("AbRe")));
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetCurrentItem(), 2);
  EXPECT_FALSE(reference->IsDimmed());

  struct Step {
    const char* button;
    std::int16_t point;
    bool absoluteDimmed;
  };
  // UpCr on point 1 and DnCr on the last point change nothing; reversing
  // on point 1 shows point 2, the same vertex.
  const Step steps[] = {{"UpCr", 1, true},  {"UpCr", 1, true}, {"DnCr", 2, false},
                        {"DnCr", 2, false}, {"UpCr", 1, true}, {"InOr", 2, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.button);
    const std::int16_t vertexBefore = page.DisplayToElementIndex(page.pointNumber);
    page.RespondToEvent(fw::mButtonHit, page.FindSubviewById(IdOf(s.button)), nullptr);
    EXPECT_EQ(page.pointNumber, s.point);
    EXPECT_EQ(reference->GetCurrentItem() == 1 && reference->IsDimmed(), s.absoluteDimmed);
    if (std::string(s.button) == "InOr") {
      EXPECT_EQ(page.DisplayToElementIndex(page.pointNumber), vertexBefore);
      EXPECT_TRUE(page.inverted);
    }
  }
  // Another element resets the point number to 2.
  Press(page, "InOr");
  Press(page, "UpCr");
  Choose(page, 3);
  EXPECT_EQ(page.element, Nth(3));
  EXPECT_EQ(page.pointNumber, 2);
}

// Enter, and the main keyboard's Return, apply what was typed: a point
// number above the vertex count is clamped to the count, and a typed
// coordinate moves the vertex.
TEST_F(PropertiesWindowTest, EnterOrReturnAppliesTheTypedValues) {
  TElementXYZView& page = Page();
  tb::Handle e = Nth(1);
  for (std::uint32_t key : {3u, 13u}) {
    SCOPED_TRACE(key);
    tb::EventRecord event{};
    event.what = tb::keyDown;
    event.message = key;
    Type(page, "NPnt", "99");
    page.RespondToKeyDown(event);
    EXPECT_EQ(Text(page, "NPnt"), "2");
    EXPECT_EQ(page.pointNumber, 2);
    const RealPair before = Vertex(e, 2);
    Type(page, "Edi2", key == 3 ? "7" : "9");
    page.RespondToKeyDown(event);
    EXPECT_NE(Vertex(e, 2), before);
  }
}

TEST_F(PropertiesWindowTest, TypedCoordinatesGoIntoTheElement) {
  TElementXYZView& page = Page();
  tb::Handle e = Nth(1);
  const RealPair v1 = Vertex(e, 1);
  const RealPair v2 = Vertex(e, 2);
  // Absolute, point 2: editing only the second text keeps the first
  // coordinate.
  auto* reference = dynamic_cast<fw::TPopup*>(page.FindSubviewById(fw::MakeID("AbRe")));
  reference->SetCurrentItem(1, false);
  page.RespondToEvent(fw::mPopupHit, reference, nullptr);
  ASSERT_EQ(*page.referenceMode, 1);
  const std::string firstText = Text(page, "Edi1");
  Type(page, "Edi2", "7");
  Press(page, "Appl");
  EXPECT_EQ(Vertex(e, 2).second, v2.second) << "the untouched coordinate stays";
  EXPECT_NE(Vertex(e, 2).first, v2.first);
  EXPECT_EQ(Text(page, "Edi1"), firstText);
  EXPECT_EQ(Vertex(e, 1), v1) << "the other vertex stays";
  EXPECT_GT(doc_->GetChangeCount(), 0);

  // An unreadable text is refused: the vertex keeps its value and the
  // field's validation message shows.
  const RealPair before = Vertex(e, 2);
  for (const char* typed : {"abc", ""}) {
    SCOPED_TRACE(typed);
    validations.clear();
    Type(page, "Edi1", typed);
    Press(page, "Appl");
    EXPECT_EQ(Vertex(e, 2), before);
    EXPECT_EQ(validations.size(), 1u);
    EXPECT_NE(Text(page, "Edi1"), typed) << "the stored value shows again";
  }

  // A point number past the count is clamped when applied.
  Type(page, "NPnt", "9");
  page.ApplyEdits();
  EXPECT_EQ(page.pointNumber, 2);
  EXPECT_EQ(Text(page, "NPnt"), "2");

  // The edited vertex is kept through saving and reopening.
  {
    const std::filesystem::path path =
        std::filesystem::path(ORB_BUILD_DIR) / "tests/views/windows/edited.obx";
    std::filesystem::remove(path);
    const RealPair edited = Vertex(e, 2);
    std::int32_t index = -1;
    ASSERT_TRUE(list_->ObjectListIndexOf(e, &index));
    doc_->GetFile()->Specify(path);
    doc_->SaveDrawingFile(fw::cSave);
    auto* reopened = new TMainDocument();
    reopened->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    reopened->GetFile()->Specify(path);
    reopened->ReadFromFile(false);
    tb::Handle again;
    reopened->Space(1)->list2D->ObjectListGetAt(index, &again);
    EXPECT_EQ(Vertex(again, 2), edited);
    reopened->Free();
    std::filesystem::remove(path);
  }

  // Closing the window applies a pending edit.
  Type(page, "Edi2", "3");
  const RealPair pending = Vertex(e, 2);
  Window().Close();
  EXPECT_NE(Vertex(e, 2), pending);
}

TEST_F(PropertiesWindowTest, TheRefreshFollowsTheMark) {
  TElementXYZView& page = Page();
  ASSERT_TRUE(page.element);
  DocumentRefreshMarks().propertiesWindow = false;
  // Unmarked: nothing is reloaded even though the selection changed.
  ElementHeader(Nth(1))->selected.SetNoted(0);
  RefreshPropertiesWindow(false);
  EXPECT_EQ(PopUp(page).CellCount(), 4);
  MarkPropertiesDirty();
  RefreshPropertiesWindow(false);
  EXPECT_EQ(PopUp(page).CellCount(), 3);
  EXPECT_FALSE(DocumentRefreshMarks().propertiesWindow);
  // Clearing lets go of the element.
  RefreshPropertiesWindow(true);
  EXPECT_FALSE(page.element);
  EXPECT_EQ(Text(page, "Edi1"), "");
}

// A space that recomputes all its elements may hand out new handles: the
// coordinate page lets go of its element at once, unmarked, with its fields
// dimmed; the next marked refresh takes the selection again.
TEST_F(PropertiesWindowTest, RecomputingTheSpaceLetsThePageGoOfItsElement) {
  TElementXYZView& page = Page();
  ASSERT_EQ(page.element, Nth(1));
  DocumentRefreshMarks().propertiesWindow = false;
  space_->RecomputeAll(false);
  EXPECT_FALSE(page.element);
  EXPECT_EQ(Text(page, "Edi1"), "");
  EXPECT_TRUE(page.FindSubviewById(fw::MakeID("Edi1"))->IsDimmed());
  EXPECT_FALSE(DocumentRefreshMarks().propertiesWindow);
  MarkPropertiesDirty();
  RefreshPropertiesWindow(false);
  EXPECT_EQ(page.element, Nth(1));
  EXPECT_FALSE(page.FindSubviewById(fw::MakeID("Edi1"))->IsDimmed());
}

TEST_F(PropertiesWindowTest, EveryTabShowsItsPage) {
  Name(Nth(1), "Wall");
  TPropertiesFloatWindow& w = Window();
  struct Case {
    std::int16_t tab;
    const char* png;
  };
  for (const Case& c :
       {Case{1, "properties_coordinates.png"}, Case{2, "properties_class.png"},
        Case{3, "properties_appearance.png"}, Case{4, "properties_parameters.png"}}) {
    SCOPED_TRACE(c.tab);
    w.ShowTab(c.tab);
    ASSERT_NE(w.page, nullptr);
    EXPECT_EQ(w.currentTab, c.tab);
    EXPECT_TRUE(w.tabs[std::size_t(c.tab - 1)]->IsHilited());
    EXPECT_EQ(w.page->element, Nth(1));
    Snapshot(c.png);
  }
  // The appearance page's colours in percent.
  w.ShowTab(3);
  EXPECT_EQ(Text(*w.page, "Name"), "Wall");
  const ElementRecord* e = ElementHeader(Nth(1));
  EXPECT_EQ(Text(*w.page, "RePC"), std::to_string(e->penColour.red * 100 / 65535));
}

// Keys go where the program sends them: to the current target, which the
// drawing holds until a click in a field of the floating window (never the
// active window) hands the keyboard over to the field.
TEST_F(PropertiesWindowTest, AClickInAFieldTakesTheKeysFromTheDrawing) {
  keysToTarget = true;
  struct Case {
    std::int16_t tab;
    const char* field;
  };
  const Case cases[] = {{1, "Name"}, {2, "EdT1"}};
  TPropertiesFloatWindow& w = Window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    w.ShowTab(c.tab);
    Settle();
    auto* field = dynamic_cast<fw::TEditText*>(w.FindSubviewById(IdOf(c.field)));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(fw::SetCurrentTarget(doc_));  // as a click in the drawing leaves it
    ClickMiddleOf(*field);
    auto* editView = dynamic_cast<fw::TView*>(fw::GetCurrentTarget());
    ASSERT_TRUE(editView && field->IsAncestorOf(editView)) << "the drawing kept the keys";
    host_->TypeText("7");
    host_->Key(host::kVK_Tab);
    Settle();
    EXPECT_NE(field->GetText().find('7'), std::string::npos) << field->GetText();
  }
}

// A name typed on the class page shows in the window's element pop-up as
// soon as the page applies it, whether Tab ends the edit or Apply is
// pressed.
TEST_F(PropertiesWindowTest, ANameGivenOnTheClassPageShowsInTheElementPopUp) {
  struct Case {
    const char* how;
    const char* typed;
    const char* name;
  };
  const Case cases[] = {{"Tab", "Door", "Door"}, {"Apply", "X", "DoorX"}};
  Name(Nth(1), "");
  TPropertiesFloatWindow& w = Window();
  w.ShowTab(2);
  Settle();
  auto* classPage = dynamic_cast<TClassPropertiesView*>(w.page);
  ASSERT_NE(classPage, nullptr);
  TElementClassView* page = classPage->ClassPage();
  ASSERT_NE(page, nullptr);
  auto* field = dynamic_cast<fw::TEditText*>(page->FindSubviewById(EditItemId(0)));
  fw::TView* apply = page->FindSubviewById(fw::MakeID("Appl"));
  ASSERT_TRUE(field && apply);
  ASSERT_EQ(PopUp(*w.page).CurrentCell(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The click, past the end of the name, puts the caret after it.
    ClickMiddleOf(*field);
    host_->TypeText(c.typed);
    Settle();
    if (std::string(c.how) == "Tab") {
      host_->Key(host::kVK_Tab);
      Settle();
    } else {
      ClickMiddleOf(*apply);
    }
    EXPECT_EQ(NameOf(Nth(1)), c.name);
    EXPECT_EQ(PopUp(*w.page).ItemText(1), c.name);
  }
  Snapshot("properties_class_renamed.png");
}

}  // namespace
}  // namespace palette_test

namespace palette_test {
namespace {

// Records the events its subviews report.
class TEventWindow : public fw::TWindow {
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override {
    events.push_back(eventNumber);
    fw::TWindow::RespondToEvent(eventNumber, source, event);
  }
  std::vector<fw::EventNumber> events;
};

TEST_F(PropertiesWindowTest, TheSelectionListNamesRowsAndDragsWithoutHighlighting) {
  auto* window = new TEventWindow();
  window->IWindow(tb::Rect{40, 40, 300, 300}, "List", 1, false);
  auto* list = new TSelectedElmtsTLView();
  list->IGridView(window, fw::VPoint{0, 0}, 4, 1, 16, 200, true);
  auto* counts = new TCountListView();
  counts->IGridView(window, fw::VPoint{0, 210}, 4, 1, 16, 40, true);
  window->FinishTemplateSetup();
  Name(Nth(3), "Third");
  EXPECT_EQ(list->ItemTextAt(3), "Third");
  EXPECT_EQ(list->ItemTextAt(5), "") << "past the selection";
  EXPECT_EQ(counts->ItemTextAt(12), " 12");
  counts->SelectCell(fw::GridCell{2, 1}, false, false);
  EXPECT_EQ(counts->CountSelected(), 0) << "no row of the counts can be chosen";

  // Row 1 chosen; a drag from it to row 3 leaves the highlight alone and
  // clicks row 3 on the release, which the window hears as event 77.
  list->SelectCell(fw::GridCell{1, 1}, false, false);
  TDragCellCommand drag;
  tb::EventRecord press{};
  press.what = tb::mouseDown;
  drag.ICellSelectCommand(list, press);
  const fw::VRect first = list->GetCellRect(fw::GridCell{1, 1});
  const fw::VRect third = list->GetCellRect(fw::GridCell{3, 1});
  const fw::VPoint from{first.top + 4, first.left + 4}, to{third.top + 4, third.left + 4};
  drag.TrackBegin(from);
  drag.TrackContinue(from, from, to);
  EXPECT_EQ(list->GetSelection(), (std::set<fw::GridCell>{fw::GridCell{1, 1}}));
  drag.TrackEnd(from, to, to);
  EXPECT_EQ(drag.released, (fw::GridCell{3, 1}));
  EXPECT_EQ(std::count(window->events.begin(), window->events.end(), kSelectionChosenEvent), 1);
  window->Close();
}

}  // namespace
}  // namespace palette_test

#include "tests/tools/mesh_support.h"
#include "tools/tool_kinds.h"
#include "tools/tools_unit.h"
#include "views/windows/element_browser.h"

namespace palette_test {
namespace {

// The drawing with the program's element kinds, and a selected 3D box.
class SolidPropertiesTest : public PropertiesWindowTest {
 protected:
  void SetUp() override {
    InitToolsUnit();
    PropertiesWindowTest::SetUp();
    auto* meshes = dynamic_cast<TTool3D*>(doc_->toolHandler->ToolOfKind(TToolHandler::kMeshKind));
    ASSERT_NE(meshes, nullptr);
    space_->DeselectAll(false);
    box_ = mesh_views_test::MakeBox(*meshes, Coord3{{0, 0, 0}}, Coord3{{2, 3, 4}});
    space_->AddElement(box_, true, true, false);
    // In modelling the current list is the 3D list.
    doc_->displayState.documentMode = 2;
  }
  void TearDown() override {
    PropertiesWindowTest::TearDown();
    ReleaseToolsUnit();
  }
  tb::Handle box_;
};

TEST_F(SolidPropertiesTest, ASolidShowsThreeCoordinatesAndFallsBackFromMode2) {
  TPropertiesFloatWindow& w = Window();
  w.displayMode = 2;
  auto& page = Page();
  page.LoadSelection(true, false);
  ASSERT_EQ(page.element, box_);
  auto* modes = dynamic_cast<fw::TPopup*>(page.FindSubviewById(fw::MakeID("UsCM")));
  ASSERT_NE(modes, nullptr);
  EXPECT_FALSE(modes->IsItemEnabled(3));
  EXPECT_EQ(w.displayMode, 0) << "mode 2 falls back to 0 for a solid";
  EXPECT_EQ(modes->GetCurrentItem(), 1);
  EXPECT_TRUE(page.FindSubviewById(fw::MakeID("Edi3"))->IsShown());
  EXPECT_EQ(Text(page, "MaxN"), "8");
  // An edited third coordinate moves the vertex along it alone.
  MeshLists lists;
  ASSERT_TRUE(GetMeshLists(box_, lists));
  const std::int16_t i = page.DisplayToElementIndex(page.pointNumber);
  const MeshVertex before = lists.vertices[i - 1];
  Type(page, "Edi3", "10'");
  Press(page, "Appl");
  ASSERT_TRUE(GetMeshLists(box_, lists));
  const MeshVertex after = lists.vertices[i - 1];
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_NE(after.z, before.z);
}

}  // namespace
}  // namespace palette_test

namespace palette_test {
namespace {

// A 3D box edited under the space's depth clipping: the page marks the box
// when it takes it wholly inside the clip box, and an edit that takes it
// out asks first; Cancel puts the vertex back, OK keeps it and clears the
// mark, so that later edits do not ask again.
TEST_F(SolidPropertiesTest, AVertexEditLeavingTheClipBoxAsksFirst) {
  space_->viewBlock.depthLimitOn = 1;
  space_->viewBlock.depthBounds[0] = 5;
  space_->viewBlock.depthBounds[1] = -1;
  TPropertiesFloatWindow& w = Window();
  w.referenceMode = 1;
  auto& page = Page();
  page.LoadSelection(true, false);
  ASSERT_EQ(page.element, box_);
  EXPECT_EQ(ElementHeader(box_)->clipMark, 1);
  const std::int16_t i = page.DisplayToElementIndex(page.pointNumber);
  auto z = [&] {
    MeshLists lists;
    EXPECT_TRUE(GetMeshLists(box_, lists));
    return lists.vertices[i - 1].z;
  };
  struct Step {
    const char* typed;
    std::int16_t answer;
    bool asked;
    bool moved;
    std::uint8_t mark;
  };
  const Step steps[] = {
      {"1'", 2, false, true, 1},    // stays in the box
      {"100'", 2, true, false, 1},  // Cancel
      {"100'", 1, true, true, 0},   // OK
      {"200'", 2, false, true, 0},  // no mark, no question
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    answer = s.answer;
    alerts.clear();
    const double before = z();
    Type(page, "Edi3", s.typed);
    Press(page, "Appl");
    EXPECT_EQ(AlertCount(125), s.asked ? 1 : 0);
    EXPECT_EQ(z() != before, s.moved);
    EXPECT_EQ(ElementHeader(box_)->clipMark, s.mark);
  }
  // Letting go of the box ends its edit: the mark is cleared, and without
  // clipping the page sets none.
  w.Close();
  EXPECT_EQ(ElementHeader(box_)->clipMark, 0);
  space_->viewBlock.depthLimitOn = 0;
  Page().LoadSelection(true, false);
  EXPECT_EQ(ElementHeader(box_)->clipMark, 0);
}

// The expanded coordinate page measures the selected solid; a light has no
// extent (its symbol only shows where it is), so its perimeter, area and
// volume are zero, and the element browser's totals leave it out too.
TEST_F(SolidPropertiesTest, ALightMeasuresNothingOnThePageAndInTheTotals) {
  auto* lights = dynamic_cast<TLightSourceTool*>(doc_->toolHandler->ToolOfKind(45));
  ASSERT_NE(lights, nullptr);
  const Coord3 at{{10, 10, 0}};
  tb::Handle light = lights->CreateFromPoints(&at, 1);
  ASSERT_TRUE(light);
  space_->AddElement(light, false, true, false);
  TPropertiesFloatWindow& w = Window();
  auto& page = Page();
  page.LoadSelection(true, false);
  ASSERT_EQ(page.element, box_);
  ASSERT_FALSE(w.expanded);
  Press(page, "SiAr");  // the arrow that shows the measures
  ASSERT_TRUE(w.expanded);
  auto shown = [&](double value, std::int16_t power) {
    tb::Str255 t;
    doc_->layout->FormatAreaOrVolume(value, power, t);
    return t.Str();
  };
  EXPECT_EQ(Text(page, "Area"), shown(2 * (2 * 3 + 3 * 4 + 2 * 4), 2)) << "the box";
  space_->DeselectAll(false);
  lights->SetSelected(light, 1);
  page.LoadSelection(true, false);
  ASSERT_EQ(page.element, light);
  tb::Str255 zeroLength;
  doc_->layout->FormatLength(0, zeroLength);
  EXPECT_EQ(Text(page, "Peri"), zeroLength.Str());
  EXPECT_EQ(Text(page, "Area"), shown(0, 2));
  EXPECT_EQ(Text(page, "Volu"), shown(0, 3));
  // The browser's area and volume totals of the drawing (the lines of the
  // fixture measure none) are the box's alone.
  TList_of_SEArray root;
  root.BuildFromDocument(*doc_);
  std::vector<std::string> area, volume;
  root.AddColumnValues(3, area);
  root.AddColumnValues(4, volume);
  ASSERT_EQ(area.size(), 1u);
  EXPECT_EQ(area[0], shown(2 * (2 * 3 + 3 * 4 + 2 * 4), 2).substr(0, kSummaryCellLength));
  ASSERT_EQ(volume.size(), 1u);
  EXPECT_EQ(volume[0], shown(2 * 3 * 4, 3).substr(0, kSummaryCellLength));
}

// The measures of a selected pyramid (base 2 x 2, height 3): its volume is a
// third of base times height, on the page and in the browser's total.
TEST_F(SolidPropertiesTest, APyramidShowsAThirdOfBaseTimesHeight) {
  auto* meshes = dynamic_cast<TTool3D*>(doc_->toolHandler->ToolOfKind(TToolHandler::kMeshKind));
  ASSERT_NE(meshes, nullptr);
  space_->DeselectAll(false);
  tb::Handle pyramid = mesh_views_test::MakeMesh(
      *meshes, {{{0, 0, 0}}, {{2, 0, 0}}, {{2, 2, 0}}, {{0, 2, 0}}, {{1, 1, 3}}},
      {{{1, 4, 3, 2, 1}}, {{1, 2, 5, 1}}, {{2, 3, 5, 2}}, {{3, 4, 5, 3}}, {{4, 1, 5, 4}}}, true);
  space_->AddElement(pyramid, true, true, false);
  TPropertiesFloatWindow& w = Window();
  auto& page = Page();
  page.LoadSelection(true, false);
  ASSERT_EQ(page.element, pyramid);
  Press(page, "SiAr");
  ASSERT_TRUE(w.expanded);
  auto shown = [&](double value, std::int16_t power) {
    tb::Str255 t;
    doc_->layout->FormatAreaOrVolume(value, power, t);
    return t.Str();
  };
  EXPECT_EQ(Text(page, "Volu"), shown(4, 3));
  TList_of_SEArray root;
  root.BuildFromDocument(*doc_);
  std::vector<std::string> volume;
  root.AddColumnValues(4, volume);
  ASSERT_EQ(volume.size(), 1u);
  EXPECT_EQ(volume[0], shown(2 * 3 * 4 + 4, 3).substr(0, kSummaryCellLength));
}

}  // namespace
}  // namespace palette_test

#include "document/element_booleans.h"
#include "document/update_area.h"
#include "editing/editing_unit.h"
#include "editing/memory_kinds.h"
#include "tools2d/tools2d_unit.h"

namespace palette_test {
namespace {

// The drawing with the program's element kinds, the twenty lines
// deselected, and a selected boolean element (the union of two overlapping
// squares) that keeps its squares as operands.
class MemoryPropertiesTest : public PropertiesWindowTest {
 protected:
  void SetUp() override {
    InitToolsUnit();
    InitTools2DUnit();
    InitEditingUnit();
    PropertiesWindowTest::SetUp();
    space_->DeselectAll(false);
    TTool* rectangles = doc_->toolHandler->FindToolById(1860);
    ASSERT_NE(rectangles, nullptr);
    for (double corner : {0.0, 1.0}) {
      const ToolPoint p[2] = {{corner, corner}, {corner + 2, corner + 2}};
      tb::Handle r = rectangles->AddElementFromPoints(p, 2, false, tb::Str31("square"));
      ASSERT_TRUE(r);
      rectangles->SetSelected(r, 1);
    }
    UpdateArea area;
    UpdateAreaInitForView(area, space_->ViewIndex());
    BooleanOperation(*doc_, 1, 2, true, &union_, 0, area);
    ASSERT_TRUE(union_);
    ASSERT_TRUE(ToolOfElement(union_)->IsMemoryGroup());
    ASSERT_TRUE(ElementHeader(union_)->selected);
  }
  void TearDown() override {
    PropertiesWindowTest::TearDown();
    ReleaseToolsUnit();
  }
  // The sum of the result's far bounds: it grows as an operand's far corner
  // moves out.
  double ResultReach() const {
    const tb::Handle r = GroupMember(union_, GroupMemberCount(union_));
    ToolOfElement(r)->ComputeElementBounds(r);
    return ElementHeader(r)->maxV + ElementHeader(r)->maxH;
  }
  tb::Handle union_;
};

// The coordinate page shows an operand of the union: taking it opens the
// union for editing, an applied vertex edit rebuilds the union's result at
// once, and an edit made in the drawing (the selection tool's) is rebuilt
// when the page lets go of the union, which closes it.
TEST_F(MemoryPropertiesTest, AnOperandEditRebuildsTheUnion) {
  struct Case {
    const char* what;
    const char* typed;  // further out each time
    bool noted;         // the selection tool reported its edit
    bool rebuilt;
  };
  for (const Case c :
       {Case{"reported", "100'", true, true}, Case{"not reported", "200'", false, false}}) {
    SCOPED_TRACE(c.what);
    TPropertiesFloatWindow& w = Window();
    w.referenceMode = 1;
    auto& page = Page();
    page.LoadSelection(true, false);
    ASSERT_EQ(page.top, union_);
    const tb::Handle operand = page.element;
    ASSERT_NE(operand, union_);
    EXPECT_EQ(MemoryDisplayState(union_), kMemoryOpen);
    // Point 2 of the operand typed far out: the result follows at once.
    const double reach = ResultReach();
    Type(page, "Edi1", c.typed);
    Type(page, "Edi2", c.typed);
    Press(page, "Appl");
    EXPECT_GT(ResultReach(), reach) << "the applied edit rebuilds the result";
    EXPECT_EQ(MemoryDisplayState(union_), kMemoryOpen) << "the edit goes on";
    // The drawing moves the operand's point 2 further.
    const double rebuilt = ResultReach();
    double v[2];
    page.kind->GetVertex(operand, page.DisplayToElementIndex(page.pointNumber), v);
    v[0] += 3;
    v[1] += 3;
    page.kind->SetVertex(operand, page.DisplayToElementIndex(page.pointNumber), v);
    page.kind->ComputeElementBounds(operand);
    if (c.noted) NoteCoordinatePageChanged();
    EXPECT_EQ(page.changed, c.noted);
    // Showing another tab lets go of the page and of the union.
    w.ShowTab(3);
    EXPECT_EQ(MemoryDisplayState(union_), kMemoryClosed);
    EXPECT_EQ(ResultReach() > rebuilt, c.rebuilt);
    w.Close();
  }
}

}  // namespace
}  // namespace palette_test
