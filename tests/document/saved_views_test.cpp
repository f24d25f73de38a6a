// Origin memories and saved views of the current universe: their commands,
// limits, name checks, the origin dialog and the two menus that list them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/layout_records.h"
#include "document/element_edits.h"
#include "document/origin_view.h"
#include "modes_test_support.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"

namespace {

using modes_test::ModesTest;
using modes_test::Removing;
using modes_test::Typing;

std::string OriginName(TMainDocument& d, fw::ArrayIndex i) {
  OriginRecord record;
  d.layout->originMemories->GetAt(i, record);
  return record.name.Str();
}

std::string ViewName(TMainDocument& d, fw::ArrayIndex i) {
  SnapshotRecord record;
  d.layout->savedViews->GetAt(i, record);
  return record.name.Str();
}

// The items of a menu, as "text=command" in order.
std::vector<std::string> MenuItems(std::int16_t menuID) {
  std::vector<std::string> out;
  tb::MenuHandle menu = tb::GetMenuHandle(menuID);
  for (std::int16_t i = 1; i <= tb::CountMenuItems(menu); ++i) {
    tb::Str255 text;
    tb::GetMenuItemText(menu, i, &text);
    out.push_back(text.Str() + "=" + std::to_string(tb::LookupMenuItemCommand(menuID, i)));
  }
  return out;
}

class SavedViewsTest : public ModesTest {
 protected:
  void AddOrigins(TMainDocument& d, int count, int from = 1) {
    for (int i = from; i < from + count; ++i) {
      typeName = Typing("O" + std::to_string(i));
      NewOriginMemory(d);
    }
    typeName = nullptr;
  }
  void AddViews(TMainDocument& d, int count) {
    for (int i = 1; i <= count; ++i) {
      typeName = Typing("V" + std::to_string(i));
      NewSavedView(d);
    }
    typeName = nullptr;
  }
};

// 32 user origin memories at most: the 32nd is accepted, the 33rd refused
// with alert 162/69 before a name is asked.
TEST_F(SavedViewsTest, TheThirtyThirdOriginMemoryIsRefused) {
  TMainDocument& d = NewDocument();
  TOriginMemoryList& origins = *d.layout->originMemories;
  AddOrigins(d, 1);
  EXPECT_EQ(proposed.back(), "Origin - 1");
  EXPECT_EQ(textTitles.back(), "New Origin");
  EXPECT_EQ(origins.currentIndex, 3);
  AddOrigins(d, 31, 2);
  ASSERT_EQ(origins.CountWithoutFixed(true), 32);
  EXPECT_TRUE(alerts.empty());
  EXPECT_EQ(origins.currentIndex, 34);

  const std::size_t asked = proposed.size();
  typeName = Typing("O33");
  NewOriginMemory(d);
  EXPECT_EQ(origins.CountWithoutFixed(true), 32);
  EXPECT_EQ(proposed.size(), asked);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "At most 32 origins can be saved.");
}

TEST_F(SavedViewsTest, OriginNamesAreCheckedAndCut) {
  TMainDocument& d = NewDocument();
  AddOrigins(d, 1);  // O1
  TOriginMemoryList& origins = *d.layout->originMemories;
  struct Case {
    std::string typed;
    std::int16_t answer;
    std::int32_t users;    // after the command
    std::string lastName;  // of the last entry
    std::size_t alerts;
  } cases[] = {
      {"World origin", 1, 1, "O1", 1},  // a fixed origin's name
      {"O1", 1, 1, "O1", 1},            // replace refused
      {"O1", 2, 1, "O1", 1},            // replaced in place
      {std::string(40, 'k'), 1, 2, std::string(31, 'k'), 0},
      {std::string(35, 'k'), 2, 2, std::string(31, 'k'), 1},  // the same name once cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    alerts.clear();
    answers = {c.answer};
    typeName = Typing(c.typed);
    NewOriginMemory(d);
    EXPECT_EQ(origins.CountWithoutFixed(true), c.users);
    EXPECT_EQ(OriginName(d, origins.Count()), c.lastName);
    EXPECT_EQ(alerts.size(), c.alerts);
  }
}

// Removing the current memory falls back to the unnamed current origin and
// says so; a current memory that stays is found again by name.
TEST_F(SavedViewsTest, RemovingOriginMemories) {
  TMainDocument& d = NewDocument();
  TOriginMemoryList& origins = *d.layout->originMemories;
  AddOrigins(d, 3);  // O1 O2 O3, O3 current
  ASSERT_EQ(origins.currentIndex, 5);

  pick = Removing({"O1"});
  RemoveOriginMemories(d);
  EXPECT_EQ(pickerTitles.back(), "Remove Origins");
  ASSERT_EQ(origins.CountWithoutFixed(true), 2);
  EXPECT_EQ(origins.currentIndex, 4) << "O3 moved up";
  EXPECT_EQ(OriginName(d, 4), "O3");
  EXPECT_TRUE(alerts.empty());

  d.layout->originShift[0] = 9;  // the origin O3 gave, edited since
  pick = Removing({"O3"});
  RemoveOriginMemories(d);
  ASSERT_EQ(origins.CountWithoutFixed(true), 1);
  EXPECT_EQ(origins.currentIndex, 2);
  EXPECT_EQ(d.layout->originShift[0], 0) << "the unnamed origin's values";
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "The current origin was deleted; the unnamed origin is now current.");

  // Confirming without removing anything changes nothing.
  pick = [](std::vector<std::string>&) { return true; };
  RemoveOriginMemories(d);
  EXPECT_EQ(origins.CountWithoutFixed(true), 1);
}

// The origin dialog shows and reads the origin shift in the universe's
// frame: world coordinates in an untransformed universe.
TEST_F(SavedViewsTest, TheOriginDialogWorksInTheUniversesFrame) {
  TMainDocument& d = NewDocument();
  TLayOut& layout = *d.layout;
  layout.unitSystem = 1;
  const double world[3] = {1, 2, 3};  // y, x, z
  std::memcpy(layout.originShift, world, sizeof world);

  std::map<std::string, std::string> shown;
  std::map<std::string, std::string> typed;
  pose = [&](fw::TWindow& window) -> std::uint32_t {
    const std::pair<fw::IDType, const char*> ids[] = {{fw::MakeID("OrNa"), "OrNa"},
                                                      {fw::MakeID("OrCX"), "OrCX"},
                                                      {fw::MakeID("OrCY"), "OrCY"},
                                                      {fw::MakeID("OrCZ"), "OrCZ"}};
    for (const auto& [item, id] : ids) {
      auto* field = dynamic_cast<fw::TEditText*>(window.FindSubviewById(item));
      if (!field) return fw::kCancelItem;
      shown[id] = field->GetText();
      if (typed.count(id)) field->SetText(typed[id], false);
    }
    return fw::kOkItem;
  };
  auto length = [&](double v) {
    tb::Str255 text;
    layout.FormatLength(v, text);
    return text.Str();
  };

  // Universe 1: world coordinates; the unnamed origin proposes a new name.
  typed = {{"OrNa", "Base"}, {"OrCX", length(5)}, {"OrCY", length(6)}, {"OrCZ", length(7)}};
  RunOriginDialog(d);
  EXPECT_EQ(shown["OrNa"], "Origin - 1");
  EXPECT_EQ(shown["OrCX"], length(2));
  EXPECT_EQ(shown["OrCY"], length(1));
  EXPECT_EQ(shown["OrCZ"], length(3));
  TOriginMemoryList& origins = *layout.originMemories;
  ASSERT_EQ(origins.CountWithoutFixed(true), 1);
  EXPECT_EQ(origins.currentIndex, 3);
  EXPECT_EQ(OriginName(d, 3), "Base");
  EXPECT_NEAR(layout.originShift[0], 6, 1e-9);
  EXPECT_NEAR(layout.originShift[1], 5, 1e-9);
  EXPECT_NEAR(layout.originShift[2], 7, 1e-9);

  // A quarter turn: the fields show M (p - o) + o and read back through the
  // inverse, so an unchanged dialog keeps the world shift.
  ViewTransformRecord turned;
  const Coord3 origin{};
  SetViewTransformFromAngles(turned, &origin, M_PI / 2, 0);
  InstallViewTransform(turned);
  Coord3 expected{{6, 5, 7}};
  TransformPointByView(turned, expected);
  typed.clear();
  RunOriginDialog(d);
  EXPECT_EQ(shown["OrNa"], "Base");
  EXPECT_EQ(shown["OrCX"], length(expected[1]));
  EXPECT_EQ(shown["OrCY"], length(expected[0]));
  EXPECT_NEAR(layout.originShift[0], 6, 1e-6);
  EXPECT_NEAR(layout.originShift[1], 5, 1e-6);
  EXPECT_NEAR(layout.originShift[2], 7, 1e-6);
}

// Renaming the current user memory to another memory's name removes that
// other memory once the user agrees.
TEST_F(SavedViewsTest, RenamingTheCurrentOriginOverAnotherRemovesIt) {
  TMainDocument& d = NewDocument();
  TOriginMemoryList& origins = *d.layout->originMemories;
  AddOrigins(d, 3);                       // O1 O2 O3
  SwitchOriginMemory(d, 5, true, false);  // O3
  pose = [](fw::TWindow& window) -> std::uint32_t {
    auto* name = dynamic_cast<fw::TEditText*>(window.FindSubviewById(fw::MakeID("OrNa")));
    if (name) name->SetText("O1", false);
    return fw::kOkItem;
  };
  answers = {1};  // refused: nothing changes
  RunOriginDialog(d);
  EXPECT_EQ(origins.CountWithoutFixed(true), 3);
  EXPECT_EQ(OriginName(d, 5), "O3");

  answers = {2};
  RunOriginDialog(d);
  ASSERT_EQ(origins.CountWithoutFixed(true), 2);
  EXPECT_EQ(OriginName(d, 3), "O2");
  EXPECT_EQ(OriginName(d, 4), "O1");
  EXPECT_EQ(origins.currentIndex, 4);
}

// 32 saved views at most: the 33rd is refused with alert 162/71.
TEST_F(SavedViewsTest, TheThirtyThirdSavedViewIsRefused) {
  TMainDocument& d = NewDocument();
  AddViews(d, 32);
  TSnapshotList& views = *d.layout->savedViews;
  ASSERT_EQ(views.Count(), 32);
  EXPECT_EQ(proposed.front(), "View - 1");
  EXPECT_EQ(proposed.back(), "View - 32");
  EXPECT_EQ(textTitles.back(), "Save View");
  EXPECT_TRUE(alerts.empty());
  typeName = Typing("V33");
  NewSavedView(d);
  EXPECT_EQ(views.Count(), 32);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "At most 32 views can be saved.");
}

TEST_F(SavedViewsTest, SavedViewNamesAskBeforeReplacing) {
  TMainDocument& d = NewDocument();
  AddViews(d, 1);  // V1
  d.layout->LayOutSetZoomScale(250, false);
  struct Case {
    std::string name;
    std::int16_t answer;
    bool accepted;
    bool asked;
  } cases[] = {
      {"Plan", 1, true, false},
      {"V1", 1, false, true},
      {"V1", 2, true, true},
      {"v1", 2, true, true},  // letter case ignored
      {"V1" + std::string(35, 'z'), 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.clear();
    answers = {c.answer};
    EXPECT_EQ(CheckSavedViewName(c.name, *d.layout), c.accepted);
    EXPECT_EQ(alerts.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(alerts[0], "An entry with this name already exists. Replace '" + c.name + "' ?");
    }
  }
  // Replacing captures the view afresh under the same name.
  answers = {2};
  typeName = Typing("V1");
  NewSavedView(d);
  ASSERT_EQ(d.layout->savedViews->Count(), 1);
  SnapshotRecord record;
  d.layout->savedViews->GetAt(1, record);
  EXPECT_DOUBLE_EQ(record.viewScale, 250);
}

TEST_F(SavedViewsTest, RemovingAndRestoringSavedViews) {
  auto& d = NewRecordingDocument();
  OpenWindow(d, 2);
  AddViews(d, 3);
  pick = Removing({"V1", "V3"});
  RemoveSavedViews(d);
  EXPECT_EQ(pickerTitles.back(), "Remove Views");
  ASSERT_EQ(d.layout->savedViews->Count(), 1);
  EXPECT_EQ(ViewName(d, 1), "V2");

  // Restoring asks for the view's mode first (command 1499 + view kind).
  d.commands.clear();
  RestoreSavedView(d, 1);
  EXPECT_EQ(d.commands, std::vector<fw::CommandNumber>{1501});
  RestoreSavedView(d, 2);  // none
  EXPECT_EQ(d.commands.size(), 1u);
}

// The menus list the entries: origin memories in menu 48 (from 3505 while
// the unnamed origin is current, else from 3506), saved views in menu 62.
TEST_F(SavedViewsTest, TheMenusListTheEntries) {
  TMainDocument& d = NewDocument();
  tb::InsertMenu(tb::NewMenu(kOriginMemoryMenu, "Origins"), tb::hierMenu);
  tb::InsertMenu(tb::NewMenu(kSavedViewMenu, "Views"), tb::hierMenu);
  AddOrigins(d, 2);  // O2 current
  AddViews(d, 2);
  RebuildOriginMemoryMenu(d);
  RebuildSavedViewMenu(d);
  EXPECT_EQ(MenuItems(kOriginMemoryMenu), (std::vector<std::string>{"O1=3506", "O2=3507"}));
  EXPECT_EQ(MenuItems(kSavedViewMenu), (std::vector<std::string>{"V1=3402", "V2=3403"}));
  EXPECT_FALSE(d.layout->originsChanged);
  EXPECT_FALSE(d.layout->savedViewsChanged);

  // Nothing stale: nothing is rebuilt.
  tb::SetCommandText(3506, "stale");
  RebuildOriginMemoryMenu(d);
  EXPECT_EQ(MenuItems(kOriginMemoryMenu)[0], "stale=3506");

  SwitchOriginMemory(d, 2, false, false);
  RemoveSavedViews(d);  // cancelled: still two
  pick = Removing({"V1"});
  RemoveSavedViews(d);
  RebuildOriginMemoryMenu(d);
  RebuildSavedViewMenu(d);
  EXPECT_EQ(MenuItems(kOriginMemoryMenu),
            (std::vector<std::string>{"Current origin=3505", "O1=3506", "O2=3507"}));
  EXPECT_EQ(MenuItems(kSavedViewMenu), (std::vector<std::string>{"V2=3402"}));
}

// Switching universes shows the new universe's origins and views.
TEST_F(SavedViewsTest, EachUniverseKeepsItsOwnOriginsAndViews) {
  TMainDocument& d = NewDocument();
  OpenWindow(d, 1);
  AddOrigins(d, 2);
  AddViews(d, 1);
  ReplaceWorkingUniverse(d, 0.1, 0.2);
  EXPECT_EQ(d.layout->originMemories->CountWithoutFixed(true), 0);
  EXPECT_EQ(d.layout->savedViews->Count(), 0);
  EXPECT_TRUE(d.layout->originsChanged);
  AddViews(d, 3);
  SwitchLayerUniverse(d, 1, false, true);
  EXPECT_EQ(d.layout->originMemories->CountWithoutFixed(true), 2);
  EXPECT_EQ(d.layout->originMemories->currentIndex, 4);
  EXPECT_EQ(d.layout->savedViews->Count(), 1);
}

// The origin menu's commands 3504.. switch to memory (command - 3503): the
// memory already current stays unless forced; a command past the list
// changes nothing.
TEST_F(SavedViewsTest, TheOriginMenuCommandsSwitchMemories) {
  TMainDocument& d = NewDocument();
  TOriginMemoryList& origins = *d.layout->originMemories;
  AddOrigins(d, 3);  // O1 O2 O3 (entries 3..5), O3 current
  for (fw::ArrayIndex i = 3; i <= 5; ++i) {
    OriginRecord record;
    origins.GetAt(i, record);
    record.originShift[0] = double(i);
    origins.ReplaceAt(i, record);
  }
  struct Case {
    const char* what;
    std::int16_t command;
    bool forced;  // SwitchOriginMemory itself, forced
    fw::ArrayIndex current;
    double shift;  // the layout's origin shift (first component)
  } cases[] = {
      {"another memory", 3504 + 2, false, 3, 3},
      {"already current: nothing", 3504 + 2, false, 3, 3},
      {"the last", 3504 + 4, false, 5, 5},
      {"past the list: nothing", 3504 + 10, false, 5, 5},
      {"the last command of the range, past the list", 3538, false, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(d.DoDocumentCommand(c.command));
    EXPECT_EQ(origins.currentIndex, c.current);
    EXPECT_EQ(d.layout->originShift[0], c.shift);
  }
  // Forced, the current memory is read again: a shift changed by hand goes.
  d.layout->originShift[0] = 99;
  SwitchOriginMemory(d, 5, false, false);
  EXPECT_EQ(d.layout->originShift[0], 99);
  SwitchOriginMemory(d, 5, true, false);
  EXPECT_EQ(d.layout->originShift[0], 5);
  for (std::int16_t n : {std::int16_t(0), std::int16_t(-1), std::int16_t(6)}) {
    SwitchOriginMemory(d, n, true, false);
    EXPECT_EQ(origins.currentIndex, 5) << n;
  }
}

// Dialog 1022 runs on the origin-naming view: OK pressed on a fixed
// origin's name is refused there and the dialog stays open; Cancel then
// changes nothing. A name it accepts is stored.
TEST_F(SavedViewsTest, TheOriginDialogChecksTheNameWhenOKIsPressed) {
  TMainDocument& d = NewDocument();
  TOriginMemoryList& origins = *d.layout->originMemories;
  struct Case {
    const char* typed;
    bool dismissed;
    std::size_t alerts;
    std::int32_t userOrigins;
  } cases[] = {{"World origin", false, 1, 0}, {"", false, 1, 0}, {"Kitchen", true, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    alerts.clear();
    bool isOriginView = false;
    pose = [&](fw::TWindow& window) -> std::uint32_t {
      isOriginView = dynamic_cast<TOrigCoordView*>(window.FindSubviewById(fw::MakeID("VW01")));
      auto* name = dynamic_cast<fw::TEditText*>(window.FindSubviewById(fw::MakeID("OrNa")));
      if (!name) return fw::kCancelItem;
      name->SetText(c.typed, false);
      fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
      behavior->PressItem(fw::kOkItem);
      EXPECT_EQ(behavior->IsDismissed(), c.dismissed);
      if (behavior->IsDismissed()) return behavior->GetDismisser();
      return fw::kCancelItem;
    };
    RunOriginDialog(d);
    EXPECT_TRUE(isOriginView);
    EXPECT_EQ(alerts.size(), c.alerts);
    EXPECT_EQ(origins.CountWithoutFixed(true), c.userOrigins);
  }
  EXPECT_EQ(OriginName(d, 3), "Kitchen");
}

// Every shown drawing window takes the area it may fill; a hidden one is
// left alone.
TEST_F(SavedViewsTest, ResettingTheViewWindowsPlacesEveryShownWindow) {
  TMainDocument& d = NewDocument();
  fw::TWindow* first = OpenWindow(d, 1);
  fw::TWindow* second = OpenWindow(d, 2);
  fw::TWindow* third = OpenWindow(d, 3);
  first->Show(true, false);
  second->Show(false, false);
  third->Show(true, false);
  hooks_.placed.clear();
  ResetViewWindowFrames(d);
  ASSERT_EQ(hooks_.placed.size(), 2u);
  EXPECT_EQ(hooks_.placed[0].first, first);
  EXPECT_EQ(hooks_.placed[1].first, third);
}

// The origin-naming view: an unchanged name is taken as it is, an empty one
// is refused with alert 162/12, a fixed origin's name with 162/45, another
// memory's name asks before replacing it; 'SRCo' shows the current point.
TEST_F(SavedViewsTest, TheOriginViewChecksTheNameAndShowsTheCurrentPoint) {
  TMainDocument& d = NewDocument();
  AddOrigins(d, 1);  // O1
  auto* view = new TOrigCoordView();
  for (fw::IDType id :
       {fw::MakeID("OrNa"), fw::MakeID("OrCX"), fw::MakeID("OrCY"), fw::MakeID("OrCZ")}) {
    auto* field = new fw::TEditText();
    field->SetIdentifier(id);
    view->AddSubView(field);
  }
  std::vector<std::string> stored;
  view->IOrigCoordView("Mine", d.layout, [&](const std::string& n) { stored.push_back(n); });
  struct Case {
    std::string typed;
    std::int16_t answer;
    bool accepted;
    std::string alert;  // the start of the alert, "" for none
  } cases[] = {
      {"Mine", 1, true, ""},
      {"", 1, false, "Please enter a name."},
      {"World origin", 1, false, "The fixed entries"},
      {"O1", 1, false, "An entry with this name"},
      {"O1", 2, true, "An entry with this name"},
      {"Other", 1, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + "/" + std::to_string(c.answer));
    alerts.clear();
    stored.clear();
    answers = {c.answer};
    view->SetTextById(fw::MakeID("OrNa"), tb::Str255(c.typed));
    EXPECT_EQ(view->AcceptName(), c.accepted);
    EXPECT_EQ(stored, c.accepted ? std::vector<std::string>{c.typed} : std::vector<std::string>{});
    if (c.alert.empty()) {
      EXPECT_TRUE(alerts.empty());
    } else {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(alerts[0].rfind(c.alert, 0), 0u) << alerts[0];
    }
  }

  d.layout->originPoint[0] = 2;  // y
  d.layout->originPoint[1] = 1;  // x
  d.layout->originPoint[2] = 3;
  view->ShowCurrentPoint();
  const auto shown = [&](fw::IDType id) {
    tb::Str255 text;
    view->GetTextById(id, text);
    return text.Str();
  };
  const auto length = [&](double v) {
    tb::Str255 text;
    d.layout->FormatLength(v, text);
    return text.Str();
  };
  EXPECT_EQ(shown(fw::MakeID("OrCX")), length(1));
  EXPECT_EQ(shown(fw::MakeID("OrCY")), length(2));
  EXPECT_EQ(shown(fw::MakeID("OrCZ")), length(3));
  delete view;
}

}  // namespace
