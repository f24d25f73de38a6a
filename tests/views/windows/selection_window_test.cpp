// The selection window: which elements each set of criteria selects, the
// criteria taken from an element, and the take-from-selection box turned
// off by any change.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/app_globals.h"
#include "core/scratch_buffer.h"
#include "document/element_record.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/host/keys.h"
#include "tests/views/windows/palette_fixture.h"
#include "ui/menus/menu_control.h"
#include "ui/menus/menu_object.h"
#include "ui/menus/pallete.h"
#include "views/views_unit.h"
#include "views/windows/selection_window.h"
#include "views/windows/sweep_sections.h"

namespace palette_test {
namespace {

using Ids = std::set<std::uint32_t>;

class SelectionWindowTest : public PaletteTest {
 protected:
  void SetUp() override {
    PaletteTest::SetUp();
    // The attribute menus of the criteria.
    InitViewsUnit();
    SelectionWindowsUnitInit();
    gFrontDocument = doc_;
    for (std::int32_t i = 0; i < 20; ++i) lines_.push_back(Element(i));
    ElementHeader(lines_[1])->pen.lineWeight = 3;
    ElementHeader(lines_[2])->pen.endHead = 3;
    ElementHeader(lines_[3])->pen.startHead = 3;
    ElementHeader(lines_[4])->penColour = tb::RGBColor{0xFFFF, 0, 0};
    Name(lines_[5], "Door");
    // Two 3D elements of materials 2 and 5, with the 2D attributes the
    // 2D criteria look for.
    TTool& tool3D = doc_test::Tool3D(*doc_);
    for (std::int16_t material : {2, 5}) {
      tb::Handle h = doc_test::MakeLine(tool3D, 0, 0, 1, 1);
      ElementHeader(h)->fillPattern = material;
      ElementHeader(h)->pen.lineWeight = 3;
      ElementHeader(h)->pen.endHead = 3;
      space_->AddElement(h, false, true, false);
      solids_.push_back(h);
    }
    window_ = ShowSelectionWindow();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (TSelectionFloatWindow* w = GetSelectionWindow()) w->Close();
    gFrontDocument = nullptr;
    ReleaseViewsUnit();
    PaletteTest::TearDown();
  }
  tb::Handle Element(std::int32_t i) {
    tb::Handle h;
    list_->ObjectListGetAt(i, &h);
    return h;
  }
  void Name(tb::Handle element, const std::string& name) {
    ElementRecord* e = ElementHeader(element);
    e->name[0] = static_cast<std::uint8_t>(name.size());
    std::memcpy(e->name + 1, name.data(), name.size());
  }
  fw::TControl* Control(const char (&id)[5]) {
    auto* c = dynamic_cast<fw::TControl*>(window_->FindSubviewById(fw::MakeID(id)));
    EXPECT_NE(c, nullptr) << id;
    return c;
  }
  void AllBoxesOff() {
    for (fw::TControl* b :
         {window_->layerBox, window_->nameBox, window_->kindBox, window_->propBox, window_->penBox,
          window_->weightBox, window_->headBox, window_->typeBox, window_->fillBox,
          window_->patternBox, window_->hatchBox, window_->materialBox}) {
      ASSERT_NE(b, nullptr);
      b->SetValue(0, false);
    }
  }
  Ids Selected() {
    Ids out;
    for (tb::Handle h : lines_)
      if (ElementHeader(h)->selected) out.insert(h.id);
    for (tb::Handle h : solids_)
      if (ElementHeader(h)->selected) out.insert(h.id);
    return out;
  }
  Ids OnLayer(std::int16_t layer) {
    Ids out;
    for (tb::Handle h : lines_)
      if (ElementHeader(h)->layer == layer) out.insert(h.id);
    return out;
  }
  TSelectionFloatWindow* window_ = nullptr;
  std::vector<tb::Handle> lines_;
  std::vector<tb::Handle> solids_;
};

TEST_F(SelectionWindowTest, EachSetOfCriteriaSelectsItsElements) {
  struct Case {
    const char* what;
    std::function<void(TSelectionFloatWindow&)> set;
    std::function<Ids()> expected;
  };
  const Case cases[] = {
      {"layer 2",
       [](TSelectionFloatWindow& w) {
         w.layerBox->SetValue(1, false);
         w.layerChoice = 2;
       },
       [this] { return OnLayer(2); }},
      {"the current layer",
       [](TSelectionFloatWindow& w) {
         w.layerBox->SetValue(1, false);
         w.layerChoice = -1;
       },
       // The 3D elements lie on layer 0 of the 3D list, its current layer.
       [this] {
         Ids ids = OnLayer(0);
         for (tb::Handle h : solids_) ids.insert(h.id);
         return ids;
       }},
      {"a name, letter case ignored",
       [](TSelectionFloatWindow& w) {
         w.nameBox->SetValue(1, false);
         w.name = "door";
       },
       [this] { return Ids{lines_[5].id}; }},
      {"line weight: never a 3D element",
       [](TSelectionFloatWindow& w) {
         w.propBox->SetValue(1, false);
         w.weightBox->SetValue(1, false);
         w.lineWeight = 3;
       },
       [this] { return Ids{lines_[1].id}; }},
      {"line head at either end",
       [](TSelectionFloatWindow& w) {
         w.propBox->SetValue(1, false);
         w.headBox->SetValue(1, false);
         w.lineHead = 3;
       },
       [this] {
         return Ids{lines_[2].id, lines_[3].id};
       }},
      {"material alone: 3D elements of it, no 2D element",
       [](TSelectionFloatWindow& w) {
         w.propBox->SetValue(1, false);
         w.materialBox->SetValue(1, false);
         w.material = 2;
       },
       [this] { return Ids{solids_[0].id}; }},
      {"attributes are read only under 'Prop'",
       [](TSelectionFloatWindow& w) {
         w.nameBox->SetValue(1, false);
         w.name = "Door";
         w.penBox->SetValue(1, false);
         w.penColour = tb::RGBColor{0xFFFF, 0, 0};
       },
       [this] { return Ids{lines_[5].id}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AllBoxesOff();
    c.set(*window_);
    auto* field = dynamic_cast<fw::TEditText*>(window_->FindSubviewById(fw::MakeID("ONam")));
    ASSERT_NE(field, nullptr);
    field->SetText(window_->name, false);
    window_->SelectMatching();
    EXPECT_EQ(Selected(), c.expected());
  }
  // With 'AddS' the earlier selection stays.
  Control("AddS")->SetValue(1, false);
  AllBoxesOff();
  window_->layerBox->SetValue(1, false);
  window_->layerChoice = 1;
  window_->SelectMatching();
  Ids both = OnLayer(1);
  both.insert(lines_[5].id);
  EXPECT_EQ(Selected(), both);
}

TEST_F(SelectionWindowTest, CriteriaTakenFromAnElementAndTheCloneBox) {
  struct Case {
    std::int16_t start, end, head;
  };
  for (const Case& c : {Case{0, 3, 3}, Case{2, 3, 3}, Case{2, 0, 2}}) {
    ElementHeader(lines_[7])->pen.startHead = c.start;
    ElementHeader(lines_[7])->pen.endHead = c.end;
    window_->TakeCriteriaFrom(lines_[7]);
    EXPECT_EQ(window_->lineHead, c.head) << c.start << " " << c.end;
  }
  EXPECT_EQ(window_->layerChoice, ElementHeader(lines_[7])->layer);
  window_->TakeCriteriaFrom(solids_[1]);
  EXPECT_EQ(window_->material, 5);

  // The select button needs one of the four main boxes.
  AllBoxesOff();
  fw::TControl* select = Control("Sele");
  window_->RespondToEvent(fw::mCheckBoxHit, window_->penBox, nullptr);
  EXPECT_TRUE(select->IsDimmed());
  window_->kindBox->SetValue(1, false);
  window_->RespondToEvent(fw::mCheckBoxHit, window_->kindBox, nullptr);
  EXPECT_FALSE(select->IsDimmed());

  // Changing a criterion turns 'Clon' off.
  fw::TControl* clone = Control("Clon");
  clone->SetValue(1, false);
  auto* layers = dynamic_cast<fw::TPopup*>(window_->FindSubviewById(fw::MakeID("LayP")));
  ASSERT_NE(layers, nullptr);
  ASSERT_EQ(layers->CountItems(), 2 + list_->LayerOrderCount());
  layers->SetCurrentItem(4, false);
  window_->RespondToEvent(fw::mPopupHit, layers, nullptr);
  EXPECT_EQ(window_->layerChoice, list_->LayerOrderAt(2));
  EXPECT_FALSE(clone->GetValue() != 0);
  // A name edited while 'Clon' is on turns it off at the next refresh.
  clone->SetValue(1, false);
  ElementHeader(lines_[16])->selected = 1;
  window_->Refresh();
  EXPECT_TRUE(clone->GetValue() != 0);
  dynamic_cast<fw::TEditText*>(window_->FindSubviewById(fw::MakeID("ONam")))->SetText("x", false);
  window_->Refresh();
  EXPECT_FALSE(clone->GetValue() != 0);
  Snapshot("selection_window.png");
}

// The kind pop-up over the palette's command list: a kind taken into the
// window makes the cell of its tool's command current, so the face shows
// that tool's picture; a cell chosen in the pop-up makes its tool's kind
// the criterion.
TEST_F(SelectionWindowTest, TheKindPopUpFaceFollowsTheKind) {
  InitScratchBuffer(&GlobalScratchBuffer());  // the feedback views' paths
  InitPaletteUnit();
  struct Reset {
    ~Reset() { ResetPaletteUnit(); }
  } reset;
  ASSERT_NE(PaletteCommandList(), nullptr);
  TToolHandler& tools = *doc_->toolHandler;
  TTool& lines = doc_test::Tool2D(*doc_);
  TTool& solids = doc_test::Tool3D(*doc_);
  // The drawing's tools answer to commands of their own.
  lines.commandNumber = 1851;
  solids.commandNumber = 1864;
  const auto first = static_cast<std::int16_t>(PaletteCommandList()->size() + 1);
  // Two entries with pictures of their own.
  AddPaletteCommandEntries(1, 2902, static_cast<std::int16_t>(lines.commandNumber));
  AddPaletteCommandEntries(1, 2913, static_cast<std::int16_t>(solids.commandNumber));
  auto* kinds = dynamic_cast<TpelMenuControl*>(window_->FindSubviewById(fw::MakeID("ToCo")));
  ASSERT_NE(kinds, nullptr);
  ASSERT_NE(kinds->MenuObject(), nullptr);
  auto facePicture = [&] {
    TMenuCObj* menu = kinds->MenuObject();
    return menu->CellItem(menu->CurrentCell());
  };
  struct Case {
    std::int16_t kind;
    std::int16_t cell;
    std::int16_t picture;
  };
  for (const Case& c : {Case{lines.kind, first, 2902},
                        Case{solids.kind, static_cast<std::int16_t>(first + 1), 2913}}) {
    window_->elementKind = c.kind;
    window_->SetControls(false);
    EXPECT_EQ(kinds->CurrentCell(), c.cell) << c.kind;
    EXPECT_EQ(facePicture(), c.picture) << c.kind;
  }
  // Chosen in the pop-up: the first entry's tool.
  kinds->SetCurrentItem(first, false);
  window_->RespondToEvent(fw::mPopupHit, kinds, nullptr);
  EXPECT_EQ(window_->elementKind, lines.kind);
  EXPECT_EQ(tools.ToolOfKind(window_->elementKind), &lines);
  Snapshot("selection_window_kind.png");
}

// Keys go where the program sends them: to the current target, which the
// drawing holds until a click in the name field of the floating window
// hands the keyboard over to it.
TEST_F(SelectionWindowTest, AClickInTheNameFieldTakesTheKeysFromTheDrawing) {
  InitScratchBuffer(&GlobalScratchBuffer());  // the feedback views' paths
  keysToTarget = true;
  Settle();
  auto* field = dynamic_cast<fw::TEditText*>(window_->FindSubviewById(fw::MakeID("ONam")));
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(fw::SetCurrentTarget(doc_));  // as a click in the drawing leaves it
  ClickMiddleOf(*field);
  auto* editView = dynamic_cast<fw::TView*>(fw::GetCurrentTarget());
  ASSERT_TRUE(editView && field->IsAncestorOf(editView)) << "the drawing kept the keys";
  host_->TypeText("Door");
  host_->Key(host::kVK_Tab);
  Settle();
  EXPECT_NE(field->GetText().find("Door"), std::string::npos) << field->GetText();
}

}  // namespace
}  // namespace palette_test
