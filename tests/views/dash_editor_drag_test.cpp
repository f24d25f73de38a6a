// The line-type dialog with the mouse: a press on the ruler's editor adds
// a boundary through the dash-boundary tracker, a drag moves it, and OK
// stores the pattern in the line-types table.
#include "attributes/attribute_tables.h"
#include "attributes/dash_editor.h"
#include "attributes/editors_unit.h"
#include "attributes/entry_dialogs.h"
#include "core/layout.h"
#include "platform/framework/window.h"
#include "platform/host/keys.h"
#include "views_test_support.h"

namespace views_test {
namespace {

class DashEditorDrag : public ViewsTest {
 protected:
  void TearDown() override {
    SetEntryDialogHook(nullptr);
    ViewsTest::TearDown();
  }
};

TEST_F(DashEditorDrag, APressAddsABoundaryADragOpensTheGapAndOkStoresIt) {
  InitAttributeEditorsUnit();
  TLayOut* metric = new TLayOut();
  metric->unitSystem = 1;
  TAttributeTables t(metric);
  const std::int16_t before = t.LineTypes().CountEntries();
  SetEntryDialogHook([&](fw::TWindow* w) {
    auto* editor = dynamic_cast<THashInView*>(w->FindSubviewById(fw::MakeID("VW03")));
    ASSERT_NE(editor, nullptr);
    editor->SetPattern(LineTypeEntry{});
    w->Open();
    Settle();
    fw::FocusSaver saver;
    editor->Focus();
    tb::Point at = editor->ViewToQDPt({30, 59});  // 10 mm right of x0
    tb::LocalToGlobal(&at);
    // The press appends a 10 mm dash and a zero gap; the drag opens the gap
    // by 5 mm.
    host_->MouseDown(at.h, at.v);
    host_->MouseMove(at.h + 12, at.v);
    host_->MouseMove(at.h + 25, at.v);
    host_->MouseUp(at.h + 25, at.v);
    host_->Key(host::kVK_Return);
  });
  const std::int16_t n = t.LineTypes().NewEntry();
  ASSERT_EQ(t.LineTypes().CountEntries(), before + 1);
  LineTypeEntry stored;
  t.LineTypes().GetEntry(n, &stored);
  EXPECT_EQ(stored.count, 2);
  EXPECT_NEAR(stored.lengths[0], 0.01, 1e-6);
  EXPECT_NEAR(stored.lengths[1], 0.005, 1e-6);
  metric->Free();
}

}  // namespace
}  // namespace views_test
