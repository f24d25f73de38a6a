// The element class manager and the element class page: the manager's
// pop-up follows the list and the table, a class in use is not removed,
// and the page writes names, class data and group roles into an element,
// all or nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "attributes/attribute_tables.h"
#include "attributes/class_manager.h"
#include "attributes/class_page.h"
#include "attributes/document_binding.h"
#include "attributes_fixture.h"
#include "context/drawing_resources.h"
#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/scratch_buffer.h"
#include "document/element_classes_command.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "drawing_editors_fixture.h"
#include "editing/group_tool.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view_server.h"
#include "platform/host/keys.h"

// A group kind that refuses every name.
class TRefusingGroupTool : public TGroupTool {
  ORB_FW_DECLARE_CLASS(TRefusingGroupTool)
 public:
  bool SetElementName(tb::Handle, const tb::Str255&) override { return false; }
};
ORB_FW_DEFINE_CLASS(TRefusingGroupTool, TGroupTool)

namespace attrtest {
namespace {

class ElementClasses : public DrawingEditorsTest {
 protected:
  void SetUp() override {
    DrawingEditorsTest::SetUp();
    doc_ = NewDrawing();
    oldPresenter_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t{1};
    });
  }
  void TearDown() override {
    if (window_) window_->Close();
    SetAlertPresenter(oldPresenter_);
    DrawingEditorsTest::TearDown();
  }
  TClassDataManager& Classes() { return DocumentAttributeTables(*doc_)->ElementClasses(); }
  void AddClass(const std::string& name, const std::string& firstField = "Cost") {
    ElementClassRecord r{};
    r.name.Assign(name);
    r.fieldNames[0].Assign(firstField);
    Classes().AddEntry(&r);
  }
  // A line in space 1 (or in none), with class data naming the class when
  // given.
  tb::Handle AddLine(const std::string& className = {}, bool inSpace = true) {
    TTool& tool = *doc_->toolHandler->ToolOfKind(5);
    tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    tool.InitElementStyle(h);
    ElementRecord* e = ElementHeader(h);
    e->pointCount = 2;
    ElementVertex(h, 2)->first = 1;
    ElementVertex(h, 2)->second = 2;
    if (!className.empty()) {
      tb::Handle extra = tb::NewHandleClear(sizeof(ElementClassBlock));
      ElementClassBlock block{};
      block.className.Assign(className);
      block.values[0].Assign("12");
      std::memcpy(tb::Deref(extra), &block, sizeof block);
      ElementHeader(h)->extraData = extra.id;
    }
    if (inSpace) doc_->Space(1)->AddElement(h, false, false, false);
    return h;
  }
  // A group holding the element.
  tb::Handle GroupOf(tb::Handle member) {
    tb::Handle g = doc_->toolHandler->NewGroupElement(1);
    SetGroupMember(g, 1, member);
    ElementHeader(g)->pointCount = 1;
    SetGroupType(g, kGroupOf2D);
    ToolOfElement(g)->ComputeElementBounds(g);
    return g;
  }
  TClassManagerWindow* OpenManager() {
    window_ = fw::MakeDialogWindow(kClassManagerView);
    auto* manager = dynamic_cast<TClassManagerWindow*>(window_);
    manager->SetTable(&Classes());
    window_->Open();
    Settle();
    return manager;
  }
  void Pop(TClassManagerWindow* m, std::int16_t item) {
    m->popup->SetCurrentItem(item, false);
    m->RespondToEvent(fw::mPopupHit, m->popup, nullptr);
  }
  void SelectRow(TClassManagerWindow* m, std::int32_t row) {
    m->list->SelectCell({row, 1}, false, true);
    m->RespondToEvent(0, m->list, nullptr);
  }
  TElementClassView* OpenPage(tb::Handle element) {
    window_ = new fw::TWindow();
    window_->IWindow(tb::Rect{40, 40, 560, 400}, "Properties", 1, false);
    // Like the properties window that holds the page, Tab moves between the
    // fields.
    auto* tabber = new fw::TViewTabber();
    tabber->SetEnable(true);
    window_->AddBehavior(tabber);
    auto* page =
        dynamic_cast<TElementClassView*>(fw::CreateViewsFromTemplate(kClassPageView, window_));
    EXPECT_NE(page, nullptr);
    page->SetShownElement(element);
    page->Attach();
    window_->Open();
    Settle();
    return page;
  }
  void Type(TElementClassView* page, fw::IDType id, const std::string& text) {
    dynamic_cast<fw::TEditText*>(page->FindSubviewById(id))->SetText(text, false);
  }
  void Click(TElementClassView* page, const char (&id)[5], bool on) {
    auto* c = dynamic_cast<fw::TControl*>(page->FindSubviewById(fw::MakeID(id)));
    c->SetValue(on ? 1 : 0, false);
    page->RespondToEvent(fw::mCheckBoxHit, c, nullptr);
  }
  bool On(TElementClassView* page, const char (&id)[5]) {
    return dynamic_cast<fw::TControl*>(page->FindSubviewById(fw::MakeID(id)))->GetValue() != 0;
  }
  static bool ClassBlock(tb::Handle h, ElementClassBlock* block) {
    const ElementRecord* e = ElementHeader(h);
    if (!e->extraData) return false;
    std::memcpy(block, tb::Deref(tb::Handle(e->extraData)), sizeof *block);
    return true;
  }

  TMainDocument* doc_ = nullptr;
  fw::TWindow* window_ = nullptr;
  AlertPresenter oldPresenter_;
  std::vector<std::string> alerts_;
};

TEST_F(ElementClasses,
       NewIsOfferedBelowThirtyTwoClassesAndTheBuiltInClassIsNeitherEditedNorRemoved) {
  for (int i = 2; i <= 31; ++i) AddClass("Class " + std::to_string(i));
  TClassManagerWindow* m = OpenManager();
  EXPECT_EQ(m->list->GetNumberOfRows(), 31);
  EXPECT_TRUE(m->popup->IsItemEnabled(1));
  AddClass("Class 32");
  m->RespondToEvent(0, nullptr, nullptr);
  EXPECT_EQ(m->list->GetNumberOfRows(), 32);
  EXPECT_FALSE(m->popup->IsItemEnabled(1));
  struct Case {
    std::int32_t row;
    bool editable;
  };
  for (const Case& c : {Case{1, false}, Case{2, true}, Case{32, true}}) {
    SelectRow(m, c.row);
    EXPECT_EQ(m->popup->IsItemEnabled(2), c.editable) << c.row;
    EXPECT_EQ(m->popup->IsItemEnabled(4), c.editable) << c.row;
  }
  SelectRow(m, 1);
  Settle();
  Png("attributes_class_manager.png");
}

TEST_F(ElementClasses, AClassInUseIsNotRemovedAndAnUnusedOneIs) {
  AddClass("Doors");
  AddClass("Walls");
  AddLine("Doors");
  TClassManagerWindow* m = OpenManager();
  SelectRow(m, 2);
  Pop(m, 4);
  EXPECT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(Classes().CountEntries(), 3);
  SelectRow(m, 3);
  Pop(m, 4);
  EXPECT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(Classes().CountEntries(), 2);
  EXPECT_EQ(m->list->GetNumberOfRows(), 2);
  EXPECT_EQ(m->list->ItemTextAt(2), "Doors");
}

// A class that only an element held by another one belongs to is in use
// all the same: the manager's Remove refuses it with the message, wherever
// the element sits.
TEST_F(ElementClasses, AClassUsedOnlyInsideAGroupOrASymbolIsInUse) {
  struct Case {
    const char* where;
    std::function<void(tb::Handle line)> place;
  };
  const Case cases[] = {
      {"group member",
       [&](tb::Handle line) { doc_->Space(1)->AddElement(GroupOf(line), false, false, false); }},
      {"member of a nested group",
       [&](tb::Handle line) {
         doc_->Space(1)->AddElement(GroupOf(GroupOf(line)), false, false, false);
       }},
      {"symbol definition",
       [&](tb::Handle line) {
         tb::Handle g = GroupOf(line);
         ToolOfElement(g)->SetElementName(g, tb::Str255("Door"));
         SetGroupRole(g, kLibraryPart);
         AddNamedEntry(*doc_, g, 2, {}, 0, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    doc_ = NewDrawing();
    alerts_.clear();
    AddClass("Doors");
    c.place(AddLine("Doors", false));
    TClassManagerWindow* m = OpenManager();
    SelectRow(m, 2);
    Pop(m, 4);
    EXPECT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(Classes().CountEntries(), 2) << "kept";
    window_->Close();
    window_ = nullptr;
  }
}

TEST_F(ElementClasses, TheCommandAddsAClassThroughTheManagerAndOkMarksTheDrawing) {
  const std::int32_t changes = doc_->GetChangeCount();
  int dialogs = 0;
  OnDialog([&](fw::TWindow* w) {
    ++dialogs;
    if (auto* m = dynamic_cast<TClassManagerWindow*>(w)) {
      // New: the class dialog gets a name and two named fields.
      OnDialog([&](fw::TWindow* d) {
        ++dialogs;
        dynamic_cast<fw::TEditText*>(d->FindSubviewById(Id4("EdT0")))->SetText("Windows", false);
        dynamic_cast<fw::TEditText*>(d->FindSubviewById(Id4("EdT1")))->SetText("Width", false);
        dynamic_cast<fw::TEditText*>(d->FindSubviewById(Id4("EdT2")))->SetText("Glass", false);
        host_->Key(host::kVK_Return);
      });
      Pop(m, 1);
      EXPECT_EQ(m->list->GetNumberOfRows(), 2);
      host_->Key(host::kVK_Return);
    }
  });
  RunElementClassesCommand(*doc_);
  EXPECT_EQ(dialogs, 2);
  ASSERT_EQ(Classes().CountEntries(), 2);
  ElementClassRecord r;
  Classes().GetEntry(2, &r);
  EXPECT_EQ(r.name.Str(), "Windows");
  EXPECT_EQ(r.fieldNames[1].Str(), "Glass");
  EXPECT_GT(doc_->GetChangeCount(), changes);
}

// The manager's New, Edit and Remove change the table at once, whichever
// button ends the manager: a class added and the manager then cancelled
// stays, and the drawing is marked changed so that it is saved with it. A
// manager cancelled without a change leaves the drawing unmarked.
TEST_F(ElementClasses, AClassAddedInTheManagerMarksTheDrawingAlsoWhenItIsCancelled) {
  struct Case {
    const char* name;
    bool add;
    std::uint16_t endKey;
    bool marked;
  };
  const Case cases[] = {
      {"added, then OK", true, host::kVK_Return, true},
      {"added, then Cancel", true, host::kVK_Escape, true},
      {"nothing done, then Cancel", false, host::kVK_Escape, false},
  };
  for (const Case& c : cases) {
    const std::int32_t changes = doc_->GetChangeCount();
    const std::int16_t classes = Classes().CountEntries();
    OnDialog([&](fw::TWindow* w) {
      auto* m = dynamic_cast<TClassManagerWindow*>(w);
      if (!m) return;
      if (c.add) {
        OnDialog([&](fw::TWindow* d) {
          dynamic_cast<fw::TEditText*>(d->FindSubviewById(Id4("EdT0")))
              ->SetText(std::string("Class ") + c.name, false);
          host_->Key(host::kVK_Return);
        });
        Pop(m, 1);
      }
      host_->Key(c.endKey);
    });
    RunElementClassesCommand(*doc_);
    EXPECT_EQ(Classes().CountEntries(), classes + (c.add ? 1 : 0)) << c.name;
    EXPECT_EQ(doc_->GetChangeCount() > changes, c.marked) << c.name;
  }
}

TEST_F(ElementClasses, ThePageStoresClassDataCutToItsFieldsAndEmptyFieldsRemoveIt) {
  AddClass("Doors", "Width");
  tb::Handle line = AddLine();
  TElementClassView* page = OpenPage(line);
  EXPECT_EQ(page->classIndex, 1);  // an element without class data shows class 1
  // Choosing the class shows its field names.
  auto* chooser = dynamic_cast<fw::TPopup*>(page->FindSubviewById(fw::MakeID("UsCM")));
  chooser->SetCurrentItem(2, false);
  Type(page, EditItemId(1), "90 cm");
  page->RespondToEvent(fw::mPopupHit, chooser, nullptr);
  EXPECT_EQ(dynamic_cast<fw::TStaticText*>(page->FindSubviewById(LabelItemId(1)))->GetText(),
            "Width");
  Type(page, EditItemId(0), "Front door");
  Type(page, EditItemId(2), std::string(40, 'v'));
  Type(page, EditItemId(9), std::string(300, 'n'));
  Click(page, "Cont", true);
  page->RespondToEvent(fw::mButtonHit, page->FindSubviewById(fw::MakeID("Appl")), nullptr);
  window_->ForceRedraw();
  Settle();
  Png("attributes_class_page.png");
  ElementClassBlock block;
  ASSERT_TRUE(ClassBlock(line, &block));
  EXPECT_EQ(block.className.Str(), "Doors");
  EXPECT_EQ(block.values[0].Str(), "90 cm");
  EXPECT_EQ(block.values[1].Str(), std::string(31, 'v'));
  EXPECT_EQ(block.note.Str(), std::string(255, 'n'));
  EXPECT_EQ(ElementHeader(line)->closedSolid, 1);
  std::string name(reinterpret_cast<const char*>(ElementHeader(line)->name + 1),
                   ElementHeader(line)->name[0]);
  EXPECT_EQ(name, "Front door");
  // Clearing all nine fields removes the class block.
  for (std::int16_t i = 1; i <= 9; ++i) Type(page, EditItemId(i), "");
  page->Apply();
  EXPECT_EQ(ElementHeader(line)->extraData, 0u);
}

// What the user types into the name, a value or the note reaches the
// element once the field is left with Tab, without Apply; a value field
// emptied that way, with the others empty, takes the class data away.
TEST_F(ElementClasses, TypingIntoAFieldAndLeavingItWithTabAppliesThePage) {
  AddClass("Doors", "Width");
  tb::Handle line = AddLine("Doors");
  TElementClassView* page = OpenPage(line);
  const auto name = [&] {
    return std::string(reinterpret_cast<const char*>(ElementHeader(page->element)->name + 1),
                       ElementHeader(page->element)->name[0]);
  };
  const auto value = [&](std::int16_t field) {
    ElementClassBlock block;
    if (!ClassBlock(page->element, &block)) return std::string("(no class data)");
    return std::string(field == 9 ? block.note.Str() : block.values[field - 1].Str());
  };
  struct Case {
    std::int16_t field;
    const char* typed;
    std::function<std::string()> stored;
    const char* expected;
  };
  const Case cases[] = {
      {0, "Back door", name, "Back door"},
      {1, "80 cm", [&] { return value(1); }, "80 cm"},
      {9, "Oak", [&] { return value(9); }, "Oak"},
      {9, "", [&] { return value(9); }, ""},
      {1, "", [&] { return value(1); }, "(no class data)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    auto* field = dynamic_cast<fw::TEditText*>(page->FindSubviewById(EditItemId(c.field)));
    ASSERT_NE(field, nullptr);
    field->SelectAll();
    ASSERT_TRUE(field->IsEditing());
    const std::string before = c.stored();
    if (*c.typed) {
      host_->TypeText(c.typed);
    } else {
      host_->Key(host::kVK_Backspace);
    }
    Settle();
    EXPECT_EQ(c.stored(), before);  // nothing yet while the field is edited
    host_->Key(host::kVK_Tab);
    Settle();
    EXPECT_FALSE(field->IsEditing());
    EXPECT_EQ(c.stored(), c.expected);
  }
}

TEST_F(ElementClasses, SectionAndLibraryExcludeEachOtherAndARoleWrapsTheElementInAGroup) {
  tb::Handle line = AddLine();
  TElementClassView* page = OpenPage(line);
  Click(page, "Libr", true);
  // The element became a library group holding the line, in its place.
  tb::Handle group = page->element;
  ASSERT_FALSE(group == line);
  EXPECT_TRUE(ToolOfElement(group)->IsGroup());
  EXPECT_TRUE(GroupMember(group, 1) == line);
  std::int32_t index = -1;
  EXPECT_TRUE(doc_->Space(1)->list2D->ObjectListIndexOf(group, &index) && index >= 0);
  EXPECT_EQ(tb::Deref(group)[kGroupRoleOffset], 1);
  EXPECT_EQ(tb::Deref(group)[kGroupLibraryTypeOffset], 0);  // symbol
  EXPECT_TRUE(On(page, "Libr"));
  Click(page, "Sect", true);
  EXPECT_FALSE(On(page, "Libr"));
  EXPECT_EQ(tb::Deref(group)[kGroupRoleOffset], 2);
  Click(page, "Libr", true);
  EXPECT_FALSE(On(page, "Sect"));
  EXPECT_EQ(tb::Deref(group)[kGroupRoleOffset], 1);
  // No role left on a one-member group: a copy of the member takes its place.
  Click(page, "Libr", false);
  EXPECT_FALSE(ToolOfElement(page->element)->IsGroup());
  EXPECT_TRUE(doc_->Space(1)->list2D->ObjectListIndexOf(page->element, &index) && index >= 0);
}

// Made a library part or a sweep section, the element's group takes its
// reference point at the middle of the element, first coordinate first, and
// its bounds stay those of the element.
TEST_F(ElementClasses, ARoleGivenOnThePagePutsTheReferencePointAtTheMiddle) {
  const char kRoles[2][5] = {"Libr", "Sect"};
  for (const auto& role : kRoles) {
    SCOPED_TRACE(role);
    tb::Handle line = AddLine();
    ElementVertex(line, 1)->first = 10;
    ElementVertex(line, 1)->second = 100;
    ElementVertex(line, 2)->first = 20;
    ElementVertex(line, 2)->second = 300;
    ToolOfElement(line)->ComputeElementBounds(line);
    TElementClassView* page = OpenPage(line);
    Click(page, role, true);
    tb::Handle group = page->element;
    ASSERT_TRUE(ToolOfElement(group)->IsGroup());
    const Coord3 p = GroupReferencePoint(group);
    EXPECT_DOUBLE_EQ(p[0], 15);
    EXPECT_DOUBLE_EQ(p[1], 200);
    EXPECT_DOUBLE_EQ(p[2], 0);
    ToolOfElement(group)->ComputeElementBounds(group);
    const ElementRecord* e = ElementHeader(group);
    EXPECT_EQ((std::vector<double>{e->minV, e->maxV, e->minH, e->maxH}),
              (std::vector<double>{10, 20, 100, 300}));
    window_->Close();
    window_ = nullptr;
  }
}

TEST_F(ElementClasses, ARefusedRenameLeavesTheElementAsItWas) {
  AddClass("Doors");
  tb::Handle line = AddLine("Doors");
  auto* refusing = new TRefusingGroupTool();
  TTool* groups = doc_->toolHandler->tools[0];
  doc_->toolHandler->tools[0] = refusing;
  TElementClassView* page = OpenPage(line);
  Type(page, EditItemId(1), "changed");
  Click(page, "Bool", true);  // wraps the line in a group whose kind refuses the name
  doc_->toolHandler->tools[0] = groups;
  refusing->Free();
  EXPECT_TRUE(page->element == line);
  std::int32_t index = -1;
  EXPECT_TRUE(doc_->Space(1)->list2D->ObjectListIndexOf(line, &index) && index >= 0);
  ElementClassBlock block;
  ASSERT_TRUE(ClassBlock(line, &block));
  EXPECT_EQ(block.values[0].Str(), "12");
  EXPECT_EQ(block.className.Str(), "Doors");
}

}  // namespace
}  // namespace attrtest
