// The grid settings dialog: the pop-up's names follow the typed spacings,
// only presets with positive spacings are stored, the chosen preset ends
// current, and switching windows keeps what was typed.
#include <gtest/gtest.h>

#include <string>

#include "core/app_globals.h"
#include "core/layout.h"
#include "document/document_commands.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/keys.h"
#include "platform/windows/window_manager.h"
#include "views/grid_view.h"
#include "views_test_support.h"

namespace {

// Drives the grid settings view in a real dialog window, without a modal loop except in the last
// test. The fixture gives the front document five presets, and each test opens a dialog on them,
// types into the spacing fields and compares three places: the pop-up's item names, the view's own
// working copy in presets, and the layout's gridSpacing. Edits stay in the working copy until
// ApplyGridSettings writes them to the layout. Preset numbers count from 1 while both arrays count
// from 0, so preset 2 is found at index 1.
constexpr std::int16_t kGridDialog = 2008;

class GridViewTest : public views_test::ViewsTest {
 public:
  void SetUp() override {
    ViewsTest::SetUp();
    doc_ = &NewDocument();
    layout_ = doc_->layout;
    layout_->unitSystem = 1;  // metres: the spacings read as typed
    // Preset n is n by n, so a value read back tells which preset it came from: a 4 can only be
    // preset 4.
    for (std::int16_t n = 1; n <= 5; ++n) layout_->LayOutSetGridPreset(n, n, n);
    layout_->gridPreset = 2;
    gFrontDocument = doc_;
  }
  // The view of a newly made dialog; the scope closes the window.
  TMyGridView& Open(std::unique_ptr<fw::DialogScope>& scope) {
    // The view belongs to the scope's window, so the caller must keep the scope alive for as long
    // as it uses the returned reference.
    scope.reset(new fw::DialogScope{fw::MakeDialogWindow(kGridDialog), fw::GetCurrentTarget()});
    auto* view = dynamic_cast<TMyGridView*>(scope->window->FindSubviewById(fw::MakeID("VW03")));
    EXPECT_NE(view, nullptr);
    return *view;
  }
  static std::string Text(TMyGridView& view, const char (&id)[5]) {
    tb::Str255 text;
    view.GetTextById(fw::MakeID(id), text);
    return text.Str();
  }
  // Types the text into the field and lets it announce the change.
  static void Type(TMyGridView& view, const char (&id)[5], const std::string& text) {
    tb::Str255 s;
    s.Assign(text);
    view.SetTextById(fw::MakeID(id), s);
    auto* field = dynamic_cast<TGridDialVEditT*>(view.FindSubviewById(fw::MakeID(id)));
    ASSERT_NE(field, nullptr);
    // Setting the text is followed by this event, sent by hand, because the view renames and
    // stores by the field's announcement.
    field->DoEvent(fw::mTextMayHaveChanged, nullptr);
  }
  // Takes the vertical spacing first and the horizontal second, the order in which gridSpacing
  // holds them.
  static std::string Name(const TLayOut& layout, double first, double second) {
    tb::Str255 text;
    layout.FormatPointXY(RealPair{first, second}, text);
    return text.Str();
  }

  TMainDocument* doc_ = nullptr;
  TLayOut* layout_ = nullptr;
};

TEST_F(GridViewTest, OpensOnTheCurrentPresetWithEveryPresetNamed) {
  std::unique_ptr<fw::DialogScope> scope;
  TMyGridView& view = Open(scope);
  ASSERT_NE(view.presetPopup, nullptr);
  EXPECT_EQ(view.presetPopup->GetCurrentItem(), 2);
  for (std::int16_t n = 1; n <= 5; ++n) {
    EXPECT_EQ(view.presetPopup->GetItemText(n), Name(*layout_, n, n));
    EXPECT_TRUE(view.presetPopup->IsItemEnabled(n));
  }
  tb::Str255 two;
  layout_->FormatLength(2, two);
  EXPECT_EQ(Text(view, "ETh "), two.Str());
  EXPECT_EQ(Text(view, "ETv "), two.Str());
  scope->window->Open();
  WriteScreen("grid_dialog.png");
}

TEST_F(GridViewTest, TypingRenamesThePresetAtOnce) {
  std::unique_ptr<fw::DialogScope> scope;
  TMyGridView& view = Open(scope);
  Type(view, "ETh ", "7");
  // Preset 2 starts as (2, 2). 'ETh ' sets the second value, giving (2, 7), and 'ETv ' then sets
  // the first, giving (3, 7); swapped axes would fail here.
  EXPECT_EQ(view.presetPopup->GetItemText(2), Name(*layout_, 2, 7));
  Type(view, "ETv ", "3");
  EXPECT_EQ(view.presetPopup->GetItemText(2), Name(*layout_, 3, 7));
  EXPECT_EQ(view.presetPopup->GetItemText(1), Name(*layout_, 1, 1)) << "the others stay";
}

TEST_F(GridViewTest, ApplyingStoresPositivePresetsAndMakesTheChosenOneCurrent) {
  std::unique_ptr<fw::DialogScope> scope;
  TMyGridView& view = Open(scope);
  Type(view, "ETv ", "0");  // preset 2 gets a zero spacing
  view.presetPopup->SetCurrentItem(4, false);
  // The hit is sent by hand so that the view moves its fields to preset 4. Only 'ETh ' is typed
  // afterwards, so the stored pair must be (4, 9), with the 4 coming from the preset itself.
  view.RespondToEvent(fw::mPopupHit, view.presetPopup, nullptr);
  Type(view, "ETh ", "9");
  view.ApplyGridSettings();
  EXPECT_EQ(layout_->gridPreset, 4);
  EXPECT_EQ(layout_->gridSpacing[3][0], 4);
  EXPECT_EQ(layout_->gridSpacing[3][1], 9);
  EXPECT_EQ(layout_->gridSpacing[1][0], 2) << "a zero spacing is not stored";
  EXPECT_EQ(layout_->gridSpacing[1][1], 2);
}

TEST_F(GridViewTest, AFieldWithoutALengthKeepsThePresetsValue) {
  std::unique_ptr<fw::DialogScope> scope;
  TMyGridView& view = Open(scope);
  Type(view, "ETh ", "abc");
  view.RespondToEvent(fw::mButtonHit,
                      dynamic_cast<fw::TView*>(view.FindSubviewById(fw::MakeID("Entr"))), nullptr);
  EXPECT_EQ(view.presets[1][1], 2);
  view.ApplyGridSettings();
  EXPECT_EQ(layout_->gridSpacing[1][1], 2);
}

TEST_F(GridViewTest, SwitchingWindowsKeepsTheTypedValues) {
  std::unique_ptr<fw::DialogScope> scope;
  TMyGridView& view = Open(scope);
  Type(view, "ETh ", "6");
  view.ChangeActivation(false);
  view.ChangeActivation(true);
  tb::Str255 six;
  layout_->FormatLength(6, six);
  // Nothing was applied, so the layout still holds 2; fields refilled from it on activation would
  // show that instead of 6.
  EXPECT_EQ(Text(view, "ETh "), six.Str());
  EXPECT_EQ(view.presets[1][1], 6);
}

// The document's grid command through the dialog, driven by keys.
TEST_F(GridViewTest, TheGridCommandCancelsOrKeepsThePresets) {
  // The horizontal spacing comes first here, so preset 2 is stored as {10, 20}. Unequal values
  // show whether a confirmed dialog writes the axes back in their places.
  layout_->LayOutSetGridPreset(20, 10, 2);
  struct Case {
    const char* label;
    const char* typed;
    std::uint16_t key;
  };
  const Case cases[] = {{"cancelled", "55", host::kVK_Escape}, {"confirmed", "", host::kVK_Return}};
  for (const Case& c : cases) {
    if (*c.typed) host_->TypeText(c.typed);
    // The keys are queued before the command runs, since RunGridDialog returns only once the
    // dialog has ended.
    host_->Key(c.key);
    RunGridDialog(*doc_);
    EXPECT_EQ(layout_->gridSpacing[1][0], 10) << c.label;
    EXPECT_EQ(layout_->gridSpacing[1][1], 20) << c.label;
    EXPECT_EQ(layout_->gridPreset, 2) << c.label;
    EXPECT_EQ(tb::FrontWindow(), nullptr) << c.label;
  }
}

}  // namespace
