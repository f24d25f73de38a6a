// The hatch editor: families edited one at a time, the weight pop-up's
// items, the live preview drawn by the drawing's own context, and the
// dialog's answer to the table.
#include <gtest/gtest.h>

#include "attributes/attribute_tables.h"
#include "attributes/document_binding.h"
#include "attributes/hatch_editor.h"
#include "attributes_fixture.h"
#include "context/drawing_resources.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "document/file_handler.h"
#include "document/main_document.h"
#include "drawing_editors_fixture.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/host/keys.h"

namespace attrtest {
namespace {

class HatchEditor : public DrawingEditorsTest {
 protected:
  void SetUp() override {
    DrawingEditorsTest::SetUp();
    doc_ = NewDrawing();
  }
  void TearDown() override {
    if (window_) window_->Close();
    DrawingEditorsTest::TearDown();
  }
  THatchsHandler& Hatches() { return DocumentAttributeTables(*doc_)->Hatches(); }
  // The dialog on the working copy, shown.
  THatchView* Show(HatchEntry* working) {
    window_ = fw::MakeDialogWindow(kHatchDialogView);
    auto* view = Find<THatchView>(window_, "HatV");
    view->hatch = working;
    view->LoadFamily(1);
    window_->Open();
    Settle();
    return view;
  }
  std::string Text(const char* id) { return Find<fw::TEditText>(window_, id)->GetText(); }
  void Type(const char* id, const std::string& text) {
    Find<fw::TEditText>(window_, id)->SetText(text, false);
  }
  void Choose(const char* id, std::int16_t item) {
    auto* popup = Find<fw::TPopup>(window_, id);
    popup->SetCurrentItem(item, true);
    window_->RespondToEvent(fw::mPopupHit, popup, nullptr);
  }
  // Black pixels of the preview along a row and along a column through its
  // middle.
  std::pair<int, int> InkAcrossAndDown(THatchView* view) {
    const tb::Rect r = GlobalExtent(view);
    int across = 0, down = 0;
    for (int x = r.left + 2; x < r.right - 2; ++x) across += Pixel(x, (r.top + r.bottom) / 2) == 0;
    for (int y = r.top + 2; y < r.bottom - 2; ++y) down += Pixel((r.left + r.right) / 2, y) == 0;
    return {across, down};
  }
  static HatchEntry Cross() {
    HatchEntry h{};
    h.families[0] = HatchFamily{255, 1, 1, 0, 0, 0.004f, 0};   // horizontal lines
    h.families[1] = HatchFamily{255, 1, 1, 0, 0, 0.004f, 90};  // vertical lines
    return h;
  }

  TMainDocument* doc_ = nullptr;
  fw::TWindow* window_ = nullptr;
};

TEST_F(HatchEditor, SwitchingFamiliesKeepsWhatWasTypedIntoEach) {
  HatchEntry working = Cross();
  THatchView* view = Show(&working);
  EXPECT_EQ(Text("NLin"), "255");
  EXPECT_EQ(Text("Off3"), "4.00 mm");
  Type("NLin", "3");
  Type("Off3", "2.5");
  Type("Angl", "30");
  Choose("Case", 2);
  EXPECT_EQ(view->currentFamily, 2);
  EXPECT_EQ(Text("NLin"), "255");
  EXPECT_EQ(Text("Angl"), "90.00 \xA1");
  Choose("Case", 1);
  EXPECT_EQ(Text("NLin"), "3");
  EXPECT_EQ(Text("Off3"), "2.50 mm");
  EXPECT_EQ(Text("Angl"), "30.00 \xA1");
  EXPECT_EQ(working.families[0].linesPerGroup, 3);
  EXPECT_FLOAT_EQ(V(working.families[0].spacing), 0.0025f);
  // Text that is no number keeps the family's value.
  Type("Off3", "wide");
  view->StoreFamily(1);
  EXPECT_FLOAT_EQ(V(working.families[0].spacing), 0.0025f);
}

TEST_F(HatchEditor, TheWeightPopupShowsWeightPlusThreeAndReadsItemsOneToThreeAsWeightOne) {
  HatchEntry working = Cross();
  THatchView* view = Show(&working);
  struct Case {
    std::int16_t item;
    std::int16_t weight;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 1}, Case{5, 2}, Case{9, 6}}) {
    Find<fw::TPopup>(window_, "LiWe")->SetCurrentItem(c.item, false);
    view->StoreFamily(1);
    EXPECT_EQ(working.families[0].lineWeight, c.weight) << c.item;
  }
  working.families[1].lineWeight = 4;
  working.families[1].lineType = 0;
  view->LoadFamily(2);
  EXPECT_EQ(Find<fw::TPopup>(window_, "LiWe")->GetCurrentItem(), 7);
  EXPECT_EQ(Find<fw::TPopup>(window_, "LiTy")->GetCurrentItem(), 1);  // below 1 shows item 1
}

TEST_F(HatchEditor, AFamilyWithNoLinesLeavesThePreviewAndASpacingOfZeroDrawsNothing) {
  HatchEntry working = Cross();
  THatchView* view = Show(&working);
  const auto both = InkAcrossAndDown(view);
  EXPECT_GT(both.first, 0);   // the vertical family crosses the middle row
  EXPECT_GT(both.second, 0);  // the horizontal family crosses the middle column
  const std::int32_t drawn = view->previewCount;
  Choose("Case", 2);
  Type("NLin", "0");
  window_->RespondToEvent(fw::mEditTextLeft, Find<fw::TView>(window_, "NLin"), nullptr);
  Settle();
  EXPECT_GT(view->previewCount, drawn);
  const auto one = InkAcrossAndDown(view);
  EXPECT_EQ(one.first, 0);
  EXPECT_GT(one.second, 0);
  Png("attributes_hatch_editor_one_family.png");
  // Nothing changed: no redraw.
  const std::int32_t after = view->previewCount;
  view->UpdatePreview();
  Settle();
  EXPECT_EQ(view->previewCount, after);
  // A spacing of 0 draws no lines and comes back.
  Choose("Case", 1);
  Type("Off3", "0");
  view->UpdatePreview();
  Settle();
  EXPECT_EQ(InkAcrossAndDown(view), std::make_pair(0, 0));
}

// What the user types into a field reaches the preview once the field is
// left with Tab: lines per group typed as 0 takes the family away.
TEST_F(HatchEditor, TypingAndLeavingAFieldWithTabRedrawsThePreview) {
  HatchEntry working = Cross();
  THatchView* view = Show(&working);
  Choose("Case", 2);
  Settle();
  ASSERT_GT(InkAcrossAndDown(view).first, 0);
  const std::int32_t drawn = view->previewCount;
  auto* lines = Find<fw::TEditText>(window_, "NLin");
  lines->SelectAll();
  ASSERT_TRUE(lines->IsEditing());
  host_->TypeText("0");
  Settle();
  EXPECT_EQ(view->previewCount, drawn);  // nothing yet while the field is edited
  host_->Key(host::kVK_Tab);
  Settle();
  EXPECT_FALSE(lines->IsEditing());
  EXPECT_EQ(working.families[1].linesPerGroup, 0);
  EXPECT_GT(view->previewCount, drawn);
  const auto one = InkAcrossAndDown(view);
  EXPECT_EQ(one.first, 0);   // the vertical family is gone
  EXPECT_GT(one.second, 0);  // the horizontal one stays
}

TEST_F(HatchEditor, OkStoresTheEditedHatchAndCancelLeavesTheEntry) {
  doc_->layout->unitSystem = 3;  // millimetres, as the layout writes them
  const std::int16_t n = Hatches().CountEntries();
  HatchEntry before;
  Hatches().GetEntry(1, &before);
  Hatches().AddEntry(&before);
  const std::int16_t user = n + 1;
  for (std::uint16_t key : {host::kVK_Escape, host::kVK_Return}) {
    std::string shown;
    OnDialog([&](fw::TWindow* w) {
      window_ = w;
      shown = Text("Off3");
      Type("NLin", "2");
      Type("Off1", "1.5");
      window_ = nullptr;
      host_->Key(key);
    });
    Hatches().EditEntry(user);
    tb::Str255 spacing;
    doc_->layout->FormatLength(V(before.families[0].spacing), spacing);
    EXPECT_EQ(shown, spacing.Str());  // the drawing's units
    HatchEntry stored;
    Hatches().GetEntry(user, &stored);
    if (key == host::kVK_Escape) {
      EXPECT_TRUE(HatchRecordsEqual(stored, before));
    } else {
      HatchEntry wanted = before;
      wanted.families[0].linesPerGroup = 2;
      wanted.families[0].offset = 0.0015f;
      for (int k = 0; k < 4; ++k) {
        const HatchFamily& a = stored.families[k];
        const HatchFamily& b = wanted.families[k];
        EXPECT_TRUE(HatchFamiliesEqual(a, b))
            << k << ": " << a.linesPerGroup << " " << a.lineType << " " << a.lineWeight << " "
            << V(a.offset) << " " << V(a.groupGap) << " " << V(a.spacing) << " " << V(a.angle)
            << " / " << b.linesPerGroup << " " << b.lineType << " " << b.lineWeight << " "
            << V(b.offset) << " " << V(b.groupGap) << " " << V(b.spacing) << " " << V(b.angle);
      }
    }
  }
  EXPECT_EQ(Hatches().CountEntries(), user);
}

}  // namespace
}  // namespace attrtest
