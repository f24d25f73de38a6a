// Layer universes: made from two angles, saved under a name, switched to
// and deleted; the limits and name checks; the element-list check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/native_file.h"
#include "modes_test_support.h"
#include "platform/framework/control_text.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"

namespace {

using modes_test::ModesTest;
using modes_test::Removing;
using modes_test::Typing;

std::string UniverseName(TMainDocument& d, std::int32_t n) {
  LayerUniverseRecord record;
  GetLayerUniverse(*d.universes, n, record);
  return std::string(UniverseName(record));
}

LayerUniverseRecord Universe(TMainDocument& d, std::int32_t n) {
  LayerUniverseRecord record;
  GetLayerUniverse(*d.universes, n, record);
  return record;
}

// Appends user universes that hold nothing but a name.
void AppendNamedUniverses(TMainDocument& d, int count) {
  for (int i = 0; i < count; ++i) {
    LayerUniverseRecord record;
    LayerUniverseRecordInit(record);
    SetUniverseName(record, "U" + std::to_string(i));
    AppendUniverse(*d.universes, record);
  }
}

TEST_F(ModesTest, ANewDocumentHasTheMainAndTheWorkingUniverse) {
  TMainDocument& d = NewDocument();
  ASSERT_EQ(UniverseCount(*d.universes, false), 2);
  EXPECT_EQ(d.currentUniverse, 1);
  EXPECT_TRUE(d.universeMenuStale);
  EXPECT_EQ(UniverseName(d, 1), "Main universe");
  EXPECT_EQ(UniverseName(d, 2), "Working universe");
  const LayerUniverseRecord main = Universe(d, 1);
  EXPECT_EQ(UniverseSpace(main, 1), d.Space(1));
  EXPECT_EQ(d.layout->originMemories, UniverseOrigins(main));
  EXPECT_EQ(d.layout->savedViews, UniverseSavedViews(main));
  EXPECT_EQ(UniverseSpace(Universe(d, 2), 1), nullptr);
}

// A universe made from two angles is saved under a name, shown, and deleted
// while it is current: its content stays, as the working universe.
TEST_F(ModesTest, AUniverseFromAnglesIsSavedSwitchedToAndDeletedWhileCurrent) {
  TMainDocument& d = NewDocument();
  OpenWindow(d, 1);
  AddLine(d);
  TLayerHandler* mainSpace = d.Space(1);

  // The angles dialog: its fields show the installed angles in degrees.
  std::string shownAlfa;
  pose = [&](fw::TWindow& window) -> std::uint32_t {
    auto* alfa = dynamic_cast<fw::TEditText*>(window.FindSubviewById(fw::MakeID("Alfa")));
    auto* beta = dynamic_cast<fw::TEditText*>(window.FindSubviewById(fw::MakeID("Beta")));
    if (!alfa || !beta) return fw::kCancelItem;
    shownAlfa = alfa->GetText();
    alfa->SetText("30", false);
    beta->SetText("45", false);
    return fw::kOkItem;
  };
  RunUniverseAnglesDialog(d);
  EXPECT_EQ(shownAlfa.substr(0, 4), "0.00");
  ASSERT_EQ(d.currentUniverse, 2);
  ViewTransformRecord installed;
  FetchViewTransform(installed);
  EXPECT_EQ(installed.nonIdentity, 1);
  EXPECT_NEAR(installed.angle1, M_PI / 6, 1e-12);
  EXPECT_NEAR(installed.angle2, M_PI / 4, 1e-12);
  EXPECT_NE(d.Space(1), mainSpace);
  EXPECT_EQ(d.Space(1)->list3D, mainSpace->list3D) << "the 3D list is shared";
  EXPECT_EQ(CurrentLines(d), 0);
  AddLine(d, 5);
  AddLine(d, 6);

  // Saved as "North": the next user universe, current, holding the lines.
  typeName = Typing("North");
  RunSaveUniverseDialog(d);
  EXPECT_EQ(proposed.back(), "Universe - 1");
  ASSERT_EQ(UniverseCount(*d.universes, false), 3);
  EXPECT_EQ(UniverseName(d, 3), "North");
  EXPECT_EQ(d.currentUniverse, 3);
  EXPECT_EQ(CurrentLines(d), 2);
  EXPECT_EQ(UniverseSpace(Universe(d, 2), 1), nullptr) << "the working universe is empty again";
  EXPECT_EQ(UniverseName(d, 2), "Working universe");

  // Back to the main universe and to North again.
  SwitchLayerUniverse(d, 1, false, true);
  EXPECT_EQ(d.Space(1), mainSpace);
  EXPECT_EQ(CurrentLines(d), 1);
  FetchViewTransform(installed);
  EXPECT_EQ(installed.nonIdentity, 0);
  SwitchLayerUniverse(d, 3, false, true);
  EXPECT_EQ(CurrentLines(d), 2);

  // Deleting North while current: alert 162/67, the content is universe 2.
  pick = Removing({"North"});
  RunDeleteUniversesDialog(d);
  ASSERT_EQ(UniverseCount(*d.universes, false), 2);
  EXPECT_EQ(d.currentUniverse, 2);
  EXPECT_EQ(UniverseName(d, 2), "Working universe");
  EXPECT_EQ(CurrentLines(d), 2);
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(),
            "The current universe was deleted; its contents are now in the working universe.");
  EXPECT_EQ(pickerTitles.back(), "Remove Universes");
  EXPECT_TRUE(d.universeMenuStale);
}

// Leaving a working universe that holds elements asks first; the first
// button keeps everything as it was.
TEST_F(ModesTest, LeavingAWorkingUniverseWithElementsAsksFirst) {
  TMainDocument& d = NewDocument();
  OpenWindow(d, 1);
  ReplaceWorkingUniverse(d, 0.1, 0.2);
  ASSERT_EQ(d.currentUniverse, 2);
  AddLine(d);
  TLayerHandler* working = d.Space(1);
  struct Case {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"switch to 1", [&] { SwitchLayerUniverse(d, 1, false, true); }},
      {"new angles", [&] { ReplaceWorkingUniverse(d, 0.3, 0.4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.clear();
    answers = {1};
    c.act();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "The working universe holds elements that will be lost. Continue?");
    EXPECT_EQ(d.currentUniverse, 2);
    EXPECT_EQ(d.Space(1), working);
    EXPECT_EQ(CurrentLines(d), 1);
  }
  // Confirmed: the working universe is emptied and the main one shown.
  answers = {2};
  SwitchLayerUniverse(d, 1, false, true);
  EXPECT_EQ(d.currentUniverse, 1);
  EXPECT_EQ(UniverseSpace(Universe(d, 2), 1), nullptr);
  // The undo record went with the freed spaces: undoing now is harmless.
  d.currentSpace->Undo();
  EXPECT_EQ(CurrentLines(d), 0);
  // A forced switch to the current universe installs it again.
  d.universeMenuStale = false;
  SwitchLayerUniverse(d, 1, true, false);
  EXPECT_TRUE(d.universeMenuStale);
  // Numbers past the list, and the empty working universe, change nothing.
  SwitchLayerUniverse(d, 3, false, true);
  SwitchLayerUniverse(d, 2, false, true);
  EXPECT_EQ(d.currentUniverse, 1);
}

// The universe tools' new universes are appended after the others, each
// seen through its own angles, and made current; the working universe and
// the ones before stay as they were.
TEST_F(ModesTest, ANewUniverseByAnglesIsAppendedAndMadeCurrent) {
  TMainDocument& d = NewDocument();
  OpenWindow(d, 1);
  AppendNamedUniverses(d, 1);  // "U0", universe 3
  AppendUniverse(*d.universes, [] {
    LayerUniverseRecord r;
    LayerUniverseRecordInit(r);
    SetUniverseName(r, "Universe - 3");  // the name the next one would take
    return r;
  }());
  struct Case {
    double angle1, angle2;
    std::int16_t index;
    const char* name;
  };
  const Case cases[] = {{0.25, 0.0, 5, "Universe - 4"}, {0.5, 1.2, 6, "Universe - 5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateLayerUniverse(d, c.angle1, c.angle2);
    ASSERT_EQ(UniverseCount(*d.universes, false), c.index);
    EXPECT_EQ(d.currentUniverse, c.index);
    EXPECT_EQ(UniverseName(d, c.index), c.name);
    const LayerUniverseRecord made = Universe(d, c.index);
    EXPECT_DOUBLE_EQ(made.view.angle1, c.angle1);
    EXPECT_DOUBLE_EQ(made.view.angle2, c.angle2);
    EXPECT_EQ(UniverseSpace(made, 1), d.Space(1));
    EXPECT_TRUE(d.universeMenuStale);
  }
  EXPECT_EQ(UniverseName(d, 2), "Working universe");
  EXPECT_EQ(UniverseSpace(Universe(d, 2), 1), nullptr);
  EXPECT_EQ(UniverseName(d, 3), "U0");
}

// 32 user universes at most: the 33rd is refused with alert 162/66 before
// any name is asked; the 32nd is still saved.
TEST_F(ModesTest, TheThirtyThirdUniverseIsRefused) {
  TMainDocument& d = NewDocument();
  OpenWindow(d, 1);
  ReplaceWorkingUniverse(d, 0.1, 0.2);
  AppendNamedUniverses(d, 31);
  typeName = Typing("Last");
  RunSaveUniverseDialog(d);
  ASSERT_EQ(UniverseCount(*d.universes, true), 32);
  EXPECT_EQ(UniverseName(d, 34), "Last");
  EXPECT_EQ(proposed.back(), "Universe - 32");

  ReplaceWorkingUniverse(d, 0.5, 0.6);
  const std::size_t asked = proposed.size();
  RunSaveUniverseDialog(d);
  EXPECT_EQ(UniverseCount(*d.universes, true), 32);
  EXPECT_EQ(proposed.size(), asked) << "no name is asked";
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(), "At most 32 universes can be saved.");
  EXPECT_EQ(d.currentUniverse, 2);
}

TEST_F(ModesTest, UniverseNamesAreCheckedBeforeSaving) {
  TMainDocument& d = NewDocument();
  AppendNamedUniverses(d, 1);  // "U0"
  const std::string longName(40, 'n');
  struct Case {
    std::string name;
    std::int16_t answer;  // to a question, if one is asked
    bool accepted;
    const char* alert;  // "" for none
  } cases[] = {
      {"Fresh", 1, true, ""},
      {"Main universe", 1, false,
       "The fixed entries cannot be renamed or replaced. Please choose another name."},
      {"Working universe", 1, false,
       "The fixed entries cannot be renamed or replaced. Please choose another name."},
      {"main universe", 1, true, ""},  // names compare exactly
      {"U0", 2, true, "An entry with this name already exists. Replace 'U0' ?"},
      {"U0", 1, false, "An entry with this name already exists. Replace 'U0' ?"},
      {longName, 1, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.clear();
    answers = {c.answer};
    EXPECT_EQ(ValidateUniverseName(c.name, d), c.accepted);
    if (*c.alert == 0) {
      EXPECT_TRUE(alerts.empty());
    } else {
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(alerts[0], c.alert);
    }
  }
}

// The Universes menu lists the main universe under the name the drawing
// keeps for it (a drawing read from a file brings its own): Save Universe
// under the name the menu shows is refused, and the menu lists it once.
TEST_F(ModesTest, TheMainUniverseIsListedUnderTheNameThatSavingRefuses) {
  constexpr std::int16_t kUniverseMenu = 109;
  tb::MenuHandle menu = tb::GetMenu(kUniverseMenu);
  ASSERT_TRUE(menu);
  tb::InsertMenu(menu, -1);
  TMainDocument& d = NewDocument();
  OpenWindow(d, 2);
  for (const char* stored : {"", "Main plan"}) {  // a new drawing's name; one read from a file
    SCOPED_TRACE(stored);
    if (*stored) {
      LayerUniverseRecord main = Universe(d, 1);
      SetUniverseName(main, stored);
      ReplaceUniverseAt(*d.universes, 1, main);
    }
    d.universeMenuStale = true;
    RebuildUniverseMenu(d);
    tb::Str255 text;
    tb::GetMenuItemText(menu, 1, &text);
    const std::string shown = text.Str();
    EXPECT_EQ(shown, UniverseName(d, 1));
    ReplaceWorkingUniverse(d, 0.1, 0.2);
    alerts.clear();
    typeName = Typing(shown);
    DoDocumentCommandAtOnce(d, 822);  // Save Universe...
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              "The fixed entries cannot be renamed or replaced. Please choose another name.");
    EXPECT_EQ(UniverseCount(*d.universes, false), 2) << "nothing saved";
    RebuildUniverseMenu(d);
    int listed = 0;
    for (std::int16_t i = 1; i <= tb::CountMenuItems(menu); ++i) {
      tb::GetMenuItemText(menu, i, &text);
      listed += text.Str() == shown;
    }
    EXPECT_EQ(listed, 1);
  }
}

TEST_F(ModesTest, SavingUnderAUserNameReplacesThatUniverse) {
  TMainDocument& d = NewDocument();
  OpenWindow(d, 1);
  ReplaceWorkingUniverse(d, 0.1, 0.2);
  AddLine(d);
  typeName = Typing("East");
  RunSaveUniverseDialog(d);
  ASSERT_EQ(d.currentUniverse, 3);
  ReplaceWorkingUniverse(d, 0.3, 0.4);
  AddLine(d, 1);
  AddLine(d, 2);
  answers = {2};  // replace East
  RunSaveUniverseDialog(d);
  EXPECT_EQ(UniverseCount(*d.universes, false), 3);
  EXPECT_EQ(d.currentUniverse, 3);
  EXPECT_EQ(CurrentLines(d), 2);
}

// Deleting a universe that is not current asks when it holds elements; the
// first button stops the deletion there.
TEST_F(ModesTest, DeletingUniversesWithElementsAsks) {
  TMainDocument& d = NewDocument();
  OpenWindow(d, 1);
  for (const char* name : {"A", "B", "C"}) {
    ReplaceWorkingUniverse(d, 0.1, 0.2);
    AddLine(d);
    typeName = Typing(name);
    RunSaveUniverseDialog(d);
  }
  SwitchLayerUniverse(d, 4, false, true);  // B is current
  pick = Removing({"A", "C"});
  answers = {1};  // C: stop
  RunDeleteUniversesDialog(d);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "Elements remain in the universe 'C'. Continue anyway?");
  EXPECT_EQ(UniverseCount(*d.universes, false), 5);

  answers = {2, 2};
  alerts.clear();
  RunDeleteUniversesDialog(d);
  EXPECT_EQ(alerts.size(), 2u);
  ASSERT_EQ(UniverseCount(*d.universes, false), 3);
  EXPECT_EQ(UniverseName(d, 3), "B");
  EXPECT_EQ(d.currentUniverse, 3) << "B is found again by name";
  EXPECT_EQ(d.Space(1), UniverseSpace(Universe(d, 3), 1));
}

// Every dialog cancelled leaves the universes, origins and views as they
// were.
TEST_F(ModesTest, CancelledDialogsChangeNothing) {
  TMainDocument& d = NewDocument();
  OpenWindow(d, 1);
  ReplaceWorkingUniverse(d, 0.1, 0.2);
  typeName = Typing("Kept");
  RunSaveUniverseDialog(d);
  ReplaceWorkingUniverse(d, 0.3, 0.4);
  AddLine(d);
  typeName = nullptr;  // every dialog is cancelled from here on
  pick = nullptr;
  pose = nullptr;
  struct State {
    std::int32_t universes, current, lines, origins, views;
    double shift[3];
    bool operator==(const State&) const = default;
  };
  auto state = [&] {
    State s{UniverseCount(*d.universes, false),
            d.currentUniverse,
            CurrentLines(d),
            d.layout->originMemories->Count(),
            d.layout->savedViews->Count(),
            {}};
    std::memcpy(s.shift, d.layout->originShift, sizeof s.shift);
    return s;
  };
  const State before = state();
  struct Case {
    const char* name;
    void (*run)(TMainDocument&);
  } cases[] = {
      {"angles", RunUniverseAnglesDialog},
      {"save universe", RunSaveUniverseDialog},
      {"delete universes", RunDeleteUniversesDialog},
      {"new origin", NewOriginMemory},
      {"remove origins", RemoveOriginMemories},
      {"origin", RunOriginDialog},
      {"new view", NewSavedView},
      {"remove views", RemoveSavedViews},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run(d);
    EXPECT_TRUE(state() == before);
  }
  EXPECT_TRUE(alerts.empty());
}

// The element-list check takes out what is invalid or of the wrong kind,
// runs all seven checks, and fails for a missing list.
TEST_F(ModesTest, TheElementListCheckFindsElementsOfTheWrongKind) {
  TMainDocument& d = NewDocument();
  AddLine(d);
  EXPECT_TRUE(ValidateDocumentElementLists(d));

  // An element is planted in a list of its own kind, then turned into one
  // of the other kind, as a damaged file leaves it.
  struct Case {
    const char* name;
    TLayerG* (*list)(TMainDocument&);
    TTool& (*planted)(TMainDocument&);
    TTool& (*becomes)(TMainDocument&);
  } cases[] = {
      {"2D element in the 3D list", [](TMainDocument& doc) { return doc.Space(1)->list3D; },
       doc_test::Tool3D, doc_test::Tool2D},
      {"3D element in space 6's 2D list, checked last",
       [](TMainDocument& doc) { return doc.Space(6)->list2D; }, doc_test::Tool2D, doc_test::Tool3D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tb::Handle stray = doc_test::MakeLine(c.planted(d), 0, 0, 1, 1);
    TLayerG* list = c.list(d);
    list->ObjectListAppend(stray);
    std::int32_t index = 0;
    ASSERT_TRUE(list->ObjectListIndexOf(stray, &index));
    EXPECT_TRUE(ValidateDocumentElementLists(d)) << "still of the list's kind";
    ElementHeader(stray)->tool = c.becomes(d).GetObjectId();
    EXPECT_FALSE(ValidateDocumentElementLists(d));
    list->ObjectListCompact();
    EXPECT_FALSE(list->ObjectListIndexOf(stray, &index)) << "taken out";
    EXPECT_TRUE(tb::IsValidHandle(stray)) << "not disposed";
    c.becomes(d).DisposeElement(&stray);
    EXPECT_TRUE(ValidateDocumentElementLists(d));
  }
  EXPECT_EQ(CurrentLines(d), 1);

  // A space without its 2D list fails the check.
  TLayerG* kept = d.Space(4)->list2D;
  d.Space(4)->list2D = nullptr;
  EXPECT_FALSE(ValidateDocumentElementLists(d));
  d.Space(4)->list2D = kept;
}

TEST_F(ModesTest, NamesAreFoundInANameBlockExactly) {
  tb::Handle block = MakeNameBlock({"North", "South", std::string(40, 'x')});
  struct Case {
    std::string name;
    std::int32_t count;
    bool found;
  } cases[] = {
      {"North", 3, true},
      {"south", 3, false},
      {"South", 1, false},
      {std::string(31, 'x'), 3, true},
      {std::string(35, 'x'), 3, true},  // cut to 31
      {"", 3, false},
      {"North", 9, true},  // a count past the block stops at its end
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameInList(c.name, block, c.count), c.found) << c.name << " / " << c.count;
  tb::DisposeHandle(block);
  EXPECT_FALSE(NameInList("North", tb::kNoHandle, 3));
}

}  // namespace
