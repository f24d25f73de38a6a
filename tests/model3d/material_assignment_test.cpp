// Giving the selected solids the drawing's current material: the material
// and its mapping reach the selected elements only, one undo takes them back,
// and a cylindrical mapping without a placed frame asks its radius first
// (Cancel assigns nothing).
#include <cstring>
#include <string>
#include <vector>

#include "attributes/document_binding.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "solid_fixtures.h"
#include "tests/attributes/attribute_choice.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/mesh_element.h"
#include "ui/dialogs/modal_runner.h"

namespace tools2d_test {
namespace {

const fw::IDType kRadius = fw::MakeID("Radi");

class MaterialAssignmentTest : public Tools2DTest {
 protected:
  void SetUp() override {
    // The drawing gets its attribute tables, as in the program.
    previousMaker_ = SetAttributeTablesMaker(nullptr);
    InstallDocumentAttributeTables();
    Tools2DTest::SetUp();
    fw_test::StartHeadlessWindows(640, 400);
  }
  void TearDown() override {
    SetModalDialogLoop(nullptr);
    fw_test::StopHeadlessWindows();
    Tools2DTest::TearDown();
    SetAttributeTablesMaker(previousMaker_);
  }

  // A unit box in space 1 with material 1.
  tb::Handle AddBox(double x, bool select) {
    tb::Handle h = solid_test::BuildMesh(handler_, solid_test::BoxSpec({x, 0, 0}, {x + 1, 1, 1}));
    MeshFieldsOf(h)->material = 1;
    doc_->Space(1)->AddElement(h, select, true, false);
    return h;
  }
  // A copy: the record is packed.
  Mesh3DFields Fields(std::int32_t i) {
    return *MeshFieldsOf(doc_->Space(1)->list3D->ElementAt(i));
  }

  // Answers the radius dialog: notes what the field shows, types `typed`
  // and presses the item.
  void AnswerRadius(const char* typed, fw::IDType item) {
    SetModalDialogLoop([this, typed, item](fw::TWindow& window) -> fw::IDType {
      ++dialogs_;
      auto* field = dynamic_cast<fw::TEditText*>(window.FindSubviewById(kRadius));
      if (!field) return fw::kCancelItem;
      shown_ = field->GetText();
      field->SelectAll();
      field->GetFloatingTextView()->SetText(typed);
      fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
      behavior->PressItem(item);
      return behavior->IsDismissed() ? behavior->GetDismisser() : fw::kCancelItem;
    });
  }

  AttributeTablesMaker previousMaker_ = nullptr;
  int dialogs_ = 0;
  std::string shown_;
};

TEST_F(MaterialAssignmentTest, TheSelectionTakesTheCurrentMaterialAndUndoTakesItBack) {
  struct Case {
    const char* name;
    std::int32_t mappingKind;
    bool placing;
    bool ask;
    fw::IDType button;  // 0: no dialog expected
    const char* typed;
    bool assigned;
    double radius;
  };
  const Case cases[] = {
      {"planar, asked", 3, false, true, 0, "", true, 1.25},
      {"cylindrical, not asked", 4, false, false, 0, "", true, 1.25},
      {"cylindrical, asked, OK", 4, false, true, fw::kOkItem, "2.5", true, 2.5},
      {"cylindrical, asked, Cancel", 4, false, true, fw::kCancelItem, "2.5", false, 1.25},
      {"cylindrical, asked, no number", 4, false, true, fw::kOkItem, "abc", true, 1.25},
      {"cylindrical in a placed frame", 4, true, true, 0, "", true, 1.25},
  };
  ASSERT_EQ(handler_->layerHandler, doc_->Space(1));
  ASSERT_NE(DocumentAttributeSet(*doc_), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc_->Space(1)->DeselectAll(false);
    AddBox(0, true);
    AddBox(2, false);
    const std::int32_t selected = doc_->Space(1)->list3D->ElementCount() - 2;
    DocumentAttributeSet(*doc_)->currentMaterial = 3;
    handler_->mappingKind = c.mappingKind;
    handler_->texturePlacing = c.placing ? 1 : 0;
    handler_->textureRadius = 1.25;
    dialogs_ = 0;
    shown_.clear();
    AnswerRadius(c.typed, c.button ? c.button : fw::kCancelItem);

    handler_->ApplyTextureToSelection(c.ask);
    EXPECT_EQ(dialogs_, c.button ? 1 : 0);
    if (c.button) {
      EXPECT_EQ(shown_, "1.25");
    }
    EXPECT_EQ(double{handler_->textureRadius}, c.radius);
    EXPECT_EQ(Fields(selected).material, c.assigned ? 3 : 1);
    if (c.assigned) {
      const Mesh3DFields f = Fields(selected);
      EXPECT_EQ(f.mappingType, c.mappingKind);
      EXPECT_EQ(double{f.mappingRadius}, c.radius);
    }
    EXPECT_EQ(Fields(selected + 1).material, 1) << "not selected";

    if (!c.assigned) continue;
    doc_->Space(1)->Undo();
    EXPECT_EQ(Fields(selected).material, 1);
  }
}

// The material command of the attribute menus reaches the solids through the
// tool framework: the chosen material becomes current and lands on the
// selection.
TEST_F(MaterialAssignmentTest, TheMaterialCommandAssignsToTheSelectedSolids) {
  handler_->mappingKind = 3;
  AddBox(0, true);
  SetModalDialogLoop([](fw::TWindow&) -> fw::IDType {
    ADD_FAILURE() << "no dialog for a planar mapping";
    return fw::kCancelItem;
  });
  attrtest::AttributeChooser().Choose(*doc_, 28001);
  EXPECT_EQ(DocumentAttributeSet(*doc_)->currentMaterial, 2);
  EXPECT_EQ(MeshFieldsOf(doc_->Space(1)->list3D->ElementAt(0))->material, 2);
}

// The mapping frame the material command gives a unit box seen from the
// top (x to the right, y up): from the box's bounds the planar frame starts
// at the top-left corner with U one size down and V one size to the right;
// a cylindrical one starts at the centre; a frame placed by the texture
// direction tool starts at its origin with V along its direction and U a
// quarter turn clockwise from it.
TEST_F(MaterialAssignmentTest, TheMaterialCommandSetsTheMappingFrame) {
  struct Case {
    const char* name;
    std::int32_t mappingKind;
    bool placed;
    Point3DRecord origin, u, v;  // y, x, z, as the element stores them
  };
  const Case cases[] = {
      {"planar, from the bounds", 3, false, {1, 0, 0}, {0, 0, 0}, {1, 1, 0}},
      {"cylindrical, from the bounds", 4, false, {0.5, 0.5, 0}, {-0.5, 0.5, 0}, {0.5, 1.5, 0}},
      {"planar, placed frame", 3, true, {3, 2, 0}, {1.75, 2, 0}, {3, 3.25, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc_->Space(1)->DeselectAll(false);
    AddBox(0, true);
    const std::int32_t box = doc_->Space(1)->list3D->ElementCount() - 1;
    handler_->mappingKind = c.mappingKind;
    handler_->texturePlacing = c.placed ? 1 : 0;
    handler_->textureRadius = 1.25;
    // Plane coordinates: vertical first. Origin x 2, y 3; direction +x.
    handler_->textureOrigin[0] = 3;
    handler_->textureOrigin[1] = 2;
    handler_->textureDirection[0] = 0;
    handler_->textureDirection[1] = 1;
    AnswerRadius("1.25", fw::kOkItem);
    attrtest::AttributeChooser().Choose(*doc_, 28001);
    const Mesh3DFields f = Fields(box);
    ASSERT_EQ(f.material, 2);
    const std::pair<const char*, std::pair<Point3DRecord, Point3DRecord>> points[] = {
        {"origin", {f.mappingOrigin, c.origin}},
        {"U", {f.mappingU, c.u}},
        {"V", {f.mappingV, c.v}},
    };
    for (const auto& [label, got] : points) {
      EXPECT_NEAR(got.first.first, got.second.first, 1e-12) << label << " y";
      EXPECT_NEAR(got.first.second, got.second.second, 1e-12) << label << " x";
      EXPECT_NEAR(got.first.third, got.second.third, 1e-12) << label << " z";
    }
  }
}

// The line and fill commands reach a solid through its kind, which keeps
// what it does not take: its material and mapping stay as they were.
TEST_F(MaterialAssignmentTest, LineAndFillCommandsLeaveASolidsMaterialAndMapping) {
  AddBox(0, true);
  tb::Handle box = doc_->Space(1)->list3D->ElementAt(0);
  MeshFieldsOf(box)->material = 2;
  MeshFieldsOf(box)->mappingType = 4;
  MeshFieldsOf(box)->mappingRadius = 0.75;
  const Mesh3DFields before = Fields(0);
  for (std::int32_t command : {4005, 12003, 20004, 24002, 16010, 7998}) {
    SCOPED_TRACE(command);
    attrtest::AttributeChooser().Choose(*doc_, command);
    const Mesh3DFields after = Fields(0);
    EXPECT_EQ(after.material, 2);
    EXPECT_EQ(after.mappingType, 4);
    EXPECT_EQ(double{after.mappingRadius}, 0.75);
    EXPECT_EQ(std::memcmp(&after.mappingOrigin, &before.mappingOrigin, 3 * sizeof(Point3DRecord)),
              0);
  }
}

}  // namespace
}  // namespace tools2d_test
