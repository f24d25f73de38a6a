// The add-xref dialog (publications, named views only, no usable source,
// switching kinds) and the subscriber window (its rows, the status column's
// shared lookups, the idle re-check and its stop when the window goes).
#include <gtest/gtest.h>

#include "core/app_globals.h"
#include "core/preferences.h"
#include "platform/resources/resource_strings.h"
#include "tests/platform/framework/window_pictures.h"
#include "tests/tools/xref_test_support.h"
#include "tools/xref_commands.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/look_colors.h"
#include "ui/look_unit.h"
#include "views/windows/add_xref_dialog.h"
#include "views/windows/xref_window.h"

namespace xref_test {
namespace {

constexpr fw::IDType kPublications = fw::MakeID("TpC1");
constexpr fw::IDType kViews = fw::MakeID("TpC2");
constexpr fw::IDType kPosition = fw::MakeID("Posi");

std::string StringItemOf(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

// The window the scripted event closes.
tb::ObjectId gClosing = tb::kNoObject;

class XRefWindowsTest : public XRefTest {
 protected:
  void SetUp() override {
    XRefTest::SetUp();
    ThreeDLookUnitInit();
    RegisterDialogControlCreators();
    InstallElementPreviews();
    XRefWindowsUnitInit();
    source_ = SaveSource();
    r_ = &Receiver();
    gFrontDocument = r_;
    // Previews on white, as a drawing shows them.
    savedBackground_ = gPreferences.backgroundColor;
    gPreferences.backgroundColor = tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  }
  void TearDown() override {
    if (TXRefSubscriFloatWindow* w = XRefSubscriberWindow()) w->Close();
    SetXRefEventStep(nullptr);
    gFrontDocument = nullptr;
    gPreferences.backgroundColor = savedBackground_;
    Reset3DLookColors();
    XRefTest::TearDown();
  }
  static TXRefTextListView& ListOf(fw::TWindow& w) {
    return *dynamic_cast<TXRefTextListView*>(w.FindSubviewById(fw::MakeID("TeLi")));
  }
  template <class T>
  static T& Item(fw::TWindow& w, fw::IDType id) {
    return *dynamic_cast<T*>(w.FindSubviewById(id));
  }
  // A drawing with the named views of S only (no publication frame).
  fs::path SaveViewsOnly() {
    TMainDocument& s = NewDocument();
    s.layout->drawingScale = 20;
    for (int i = 0; i < 3; ++i) s.Space(2)->AddElement(Line(s, i, 0, i, 4), false, false, false);
    const fs::path path = folder_ / "Views.OBX";
    s.GetFile()->Specify(path);
    s.SaveDrawingFile(kSaveCommand);
    return path;
  }

  fs::path source_;
  TMainDocument* r_ = nullptr;
  tb::RGBColor savedBackground_{};
};

TEST_F(XRefWindowsTest, TheDialogOffersTheSourcesPublications) {
  TAddXRefWindow* w = MakeAddXRefDialog(source_, 2);
  ASSERT_NE(w, nullptr);
  TXRefTextListView& list = ListOf(*w);
  EXPECT_EQ(list.GetNumberOfRows(), 1);
  EXPECT_EQ(list.ItemTextAt(1), "Kitchen");
  EXPECT_EQ(list.CountSelected(), 1);
  EXPECT_EQ(Item<fw::TCheckBox>(*w, kPublications).GetValue(), 1);
  EXPECT_FALSE(Item<fw::TPopup>(*w, kPosition).IsDimmed());
  EXPECT_EQ(Item<fw::TPopup>(*w, kPosition).GetCurrentItem(), 2);
  fw_test::ShowWindow(*host_, *w, "xref_add_publications.png");
  // The preview read the entry and shows its scale.
  EXPECT_EQ(Item<fw::TStaticText>(*w, fw::MakeID("Scal")).GetText(), "1:50");

  // Named views: three rows' worth of slots, only the filled ones valid;
  // the position is dimmed at 1 and comes back when publications return.
  w->RespondToEvent(1, &Item<fw::TCheckBox>(*w, kViews), nullptr);
  EXPECT_EQ(list.kind, kXRefViewKind);
  EXPECT_TRUE(Item<fw::TPopup>(*w, kPosition).IsDimmed());
  EXPECT_EQ(Item<fw::TPopup>(*w, kPosition).GetCurrentItem(), 1);
  EXPECT_EQ(list.GetNumberOfRows(), 7);
  EXPECT_TRUE(list.IsValidItem(1));
  EXPECT_TRUE(list.IsValidItem(2));
  EXPECT_FALSE(list.IsValidItem(3));  // an empty slot cannot be chosen
  w->RespondToEvent(1, &Item<fw::TCheckBox>(*w, kPublications), nullptr);
  EXPECT_FALSE(Item<fw::TPopup>(*w, kPosition).IsDimmed());
  EXPECT_EQ(Item<fw::TPopup>(*w, kPosition).GetCurrentItem(), 2);

  std::vector<std::uint8_t> blocks;
  std::uint32_t kind = 0;
  EXPECT_EQ(CollectChosenViewBlocks(list, blocks, kind), 1);
  EXPECT_EQ(kind, kXRefPublicationKind);
  EXPECT_EQ(blocks.size(), std::size_t(kViewBlockHeaderSize));
  w->Close();
}

TEST_F(XRefWindowsTest, ASourceWithNamedViewsOnlyOpensOnThem) {
  TAddXRefWindow* w = MakeAddXRefDialog(SaveViewsOnly(), 2);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Item<fw::TCheckBox>(*w, kPublications).GetValue(), 0);
  EXPECT_TRUE(Item<fw::TCheckBox>(*w, kPublications).IsDimmed());
  EXPECT_EQ(Item<fw::TCheckBox>(*w, kViews).GetValue(), 1);
  EXPECT_TRUE(Item<fw::TPopup>(*w, kPosition).IsDimmed());
  EXPECT_EQ(Item<fw::TPopup>(*w, kPosition).GetCurrentItem(), 1);
  EXPECT_EQ(ListOf(*w).kind, kXRefViewKind);
  // The first filled slot is chosen: view 2.
  EXPECT_EQ(ListOf(*w).GetSelection().begin()->v, 2);
  fw_test::ShowWindow(*host_, *w, "xref_add_views_only.png");
  w->Close();
}

TEST_F(XRefWindowsTest, AListWithoutAUsableSourceShowsStars) {
  // A drawing with neither publications nor named views is refused.
  TMainDocument& empty = NewDocument();
  const fs::path path = folder_ / "Empty.OBX";
  empty.GetFile()->Specify(path);
  empty.SaveDrawingFile(kSaveCommand);
  EXPECT_EQ(MakeAddXRefDialog(path, 1), nullptr);
  ASSERT_EQ(alerts_.size(), 1u);
  // The list of a dialog whose source is taken away shows stars.
  TAddXRefWindow* w = MakeAddXRefDialog(source_, 1);
  ASSERT_NE(w, nullptr);
  ListOf(*w).usable = 0;
  EXPECT_EQ(ListOf(*w).ItemTextAt(1), "********");
  fw_test::ShowWindow(*host_, *w, "xref_add_no_source.png");
  w->Close();
}

TEST_F(XRefWindowsTest, TheSubscriberWindowListsTheReferencesWithTheirStatus) {
  tb::Handle first = Subscribe(*r_, source_);
  tb::Handle second = Subscribe(*r_, source_);
  ASSERT_TRUE(first && second);
  TXRefSubscriFloatWindow* w = ShowXRefSubscriberFloatWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->list && w->grid);
  EXPECT_EQ(w->list->GetNumberOfRows(), 2);
  EXPECT_EQ(w->grid->GetNumberOfRows(), 2);
  EXPECT_EQ(w->list->ItemTextAt(1), "Kitchen");
  EXPECT_EQ(w->list->ChosenRows(), (std::vector<std::int32_t>{1}));
  // Two references to one source painted in a row: one lookup.
  w->grid->lookups = 0;
  std::int16_t previous = 0;
  EXPECT_EQ(XRefStatusOf(*w->grid, first, &previous), kXRefUpToDate);
  EXPECT_EQ(XRefStatusOf(*w->grid, second, &previous), kXRefUpToDate);
  EXPECT_EQ(w->grid->lookups, 1);
  fw_test::DrawAndWrite(*host_, *w, "xref_subscriber_window.png");

  // The source goes: after the idle interval the rows turn to missing
  // without a click, and the status text follows.
  fs::remove(source_);
  XRefIdleCheck(*w);  // the first call only notes the time
  host_->AdvanceTicks(kXRefIdleTicks - 2);
  XRefIdleCheck(*w);  // too early: nothing is looked at
  EXPECT_EQ(+XRefRecord(first)->source.definition, std::uint32_t(kXRefUpToDate));
  host_->AdvanceTicks(3);
  XRefIdleCheck(*w);
  EXPECT_EQ(+XRefRecord(first)->source.definition, std::uint32_t(kXRefMissing));
  EXPECT_EQ(+XRefRecord(second)->source.definition, std::uint32_t(kXRefMissing));
  EXPECT_EQ(w->list->status->GetText(), StringItemOf(kXRefStatusStrings, 1));
  fw_test::DrawAndWrite(*host_, *w, "xref_subscriber_missing.png");

  // A reference removed from the drawing leaves the list at the next
  // menu preparation.
  XRefListUpdateState() = 1;
  RemoveXRefs(r_, {2});
  UpdateXRefSubscriberList(*w);
  EXPECT_EQ(w->list->GetNumberOfRows(), 1);
  EXPECT_EQ(w->grid->GetNumberOfRows(), 1);
}

// The window's pop-up items, each chosen by its label as the user chooses
// it (the pop-up's event to the window), the first of two references chosen
// in the list and answered "OK" where the item asks: what each does to the
// drawing.
TEST_F(XRefWindowsTest, ThePopupsItemsDoWhatTheirLabelsName) {
  struct Case {
    const char* label;  // the item's text, its trailing ellipsis left out
    std::size_t references;
    bool firstSelected;  // the first reference selected in the drawing
    std::size_t groups;  // member groups standing in the drawing's list
    std::size_t alerts;
  };
  const Case cases[] = {
      {"Select in Drawing", 2, true, 0, 0},
      {"Update Changed", 2, false, 0, 0},  // both are up to date
      {"Remove", 1, false, 0, 1},
      {"Bind", 1, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TMainDocument& d = Receiver();
    gFrontDocument = &d;
    tb::Handle first = Subscribe(d, source_);
    ASSERT_TRUE(first && Subscribe(d, source_));
    for (tb::Handle h : References(d)) ToolOfElement(h)->SetSelected(h, 0);
    TXRefSubscriFloatWindow* w = ShowXRefSubscriberFloatWindow();
    ASSERT_NE(w, nullptr);
    XRefListUpdateState() = 1;
    UpdateXRefSubscriberList(*w);
    ASSERT_EQ(w->list->ChosenRows(), (std::vector<std::int32_t>{1}));
    auto& popup = Item<fw::TPopup>(*w, fw::MakeID("BrPo"));
    std::int16_t item = 0;
    for (std::int16_t i = 1; i <= popup.CountItems(); ++i)
      if (popup.GetItemText(i).rfind(c.label, 0) == 0) item = i;
    ASSERT_GT(item, 0);
    EXPECT_TRUE(popup.IsItemEnabled(item));
    popup.SetCurrentItem(item, false);
    alerts_.clear();
    w->RespondToEvent(popup.DefaultEventNumber(), &popup, nullptr);
    app_.PerformQueuedCommands();  // an edit runs as one of the drawing's commands
    EXPECT_EQ(References(d).size(), c.references);
    EXPECT_EQ(alerts_.size(), c.alerts);
    if (c.references == 2) {
      EXPECT_EQ(ElementHeader(first)->selected != 0, c.firstSelected);
    }
    std::size_t groups = 0;
    for (std::int32_t i = 0; i < d.currentSpace->list2D->ElementCount(); ++i) {
      const tb::Handle h = d.currentSpace->list2D->ElementAt(i);
      if (h && ToolOfElement(h) && ToolOfElement(h)->IsGroup()) ++groups;
    }
    EXPECT_EQ(groups, c.groups);
    // Edit > Undo takes a removal or a binding back.
    if (c.references == 1) {
      d.RunMenuCommand(fw::cUndo);
      EXPECT_EQ(References(d).size(), 2u);
    }
    w->Close();
  }
}

TEST_F(XRefWindowsTest, TheRecheckStopsWhenAnEventClosesTheWindow) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Subscribe(*r_, source_));
  TXRefSubscriFloatWindow* w = ShowXRefSubscriberFloatWindow();
  ASSERT_NE(w, nullptr);
  static int steps;
  steps = 0;
  // The event handled after the first row closes the window.
  SetXRefEventStep([] {
    ++steps;
    if (fw::TWindow* open = fw::ResolveObjectId<TXRefSubscriFloatWindow>(gClosing)) open->Close();
  });
  gClosing = w->GetObjectId();
  RecheckXRefStatusGrid(*w->grid);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(XRefSubscriberWindow(), nullptr);
}

TEST_F(XRefWindowsTest, AReferenceDrawsItsMemberInsideItsFrameOnly) {
  // A source whose publication is crossed by a line three times its width.
  TMainDocument& c = NewDocument();
  c.layout->drawingScale = 50;
  c.Space(1)->AddElement(Line(c, 5, -20, 5, 40), false, false, false);
  c.Space(1)->AddElement(Line(c, 2, 2, 8, 18), false, false, false);
  ASSERT_TRUE(Publish(c, {0, 0}, {10, 20}, "Hall"));
  const fs::path path = folder_ / "C.OBX";
  c.GetFile()->Specify(path);
  c.SaveDrawingFile(kSaveCommand);
  ASSERT_TRUE(Subscribe(*r_, path, "Hall"));
  TXRefSubscriFloatWindow* w = ShowXRefSubscriberFloatWindow();
  ASSERT_NE(w, nullptr);
  fw_test::DrawAndWrite(*host_, *w, "xref_clipped_member.png");
  // The preview fits the frame into its square: a member drawn unclipped
  // would reach the preview's edges; clipped, the outer ring stays white.
  w->preview->Focus();
  tb::Rect r = w->preview->ViewToQDRect(w->preview->GetExtent());
  tb::Point topLeft{r.top, r.left}, bottomRight{r.bottom, r.right};
  tb::LocalToGlobal(&topLeft);
  tb::LocalToGlobal(&bottomRight);
  const host::FrameBuffer& screen = host_->Screen();
  int dark = 0, inside = 0;
  for (int y = topLeft.v; y < bottomRight.v; ++y) {
    for (int x = topLeft.h; x < bottomRight.h; ++x) {
      const std::uint32_t p = screen.Row(y)[x] & 0xFFFFFF;
      const bool isDark = (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80;
      const bool ring = y < topLeft.v + 3 || y >= bottomRight.v - 3 || x < topLeft.h + 3 ||
                        x >= bottomRight.h - 3;
      if (isDark && ring) ++dark;
      if (isDark && !ring) ++inside;
    }
  }
  EXPECT_EQ(dark, 0);
  EXPECT_GT(inside, 50);  // the frame and the lines inside it
}

}  // namespace
}  // namespace xref_test
