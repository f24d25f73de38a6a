// Symbol libraries and drawings read as sources: taking symbols from a
// library drawing (with their namesakes of the other dimension, or none
// after a cancel), the refusals, and subscribing to a published view.
#include "document/symbol_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/reading_flags.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/symbol_entries.h"
#include "document/main_document.h"
#include "document_test_support.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"
#include "platform/framework/menu_command_state.h"
#include "platform/resources/resource_strings.h"

namespace {

namespace fs = std::filesystem;
using doc_test::MakeLine;

std::string LibraryMessage(std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, kMessageListId, item);
  return text.Str();
}

std::string LibraryEntryName(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  return std::string(reinterpret_cast<const char*>(e->name + 1), e->name[0]);
}

// What the test's library dialog does: the names it takes, and its answer.
struct DialogScript {
  std::vector<std::string> take;
  bool confirm = true;
  std::vector<std::string> offered;  // the new entries it was shown
  int runs = 0;
};
DialogScript* gScript = nullptr;

bool ScriptedDialog(LibraryDialogState& state) {
  ++gScript->runs;
  for (std::size_t i = 0; i < state.entries.size(); ++i) {
    if (state.isNew[i]) gScript->offered.push_back(LibraryEntryName(state.entries[i]));
  }
  for (const std::string& name : gScript->take) {
    for (std::size_t i = 0; i < state.entries.size(); ++i) {
      if (LibraryEntryName(state.entries[i]) == name) {
        EXPECT_TRUE(AddLibraryEntryToTable(state, std::int32_t(i))) << name;
        // Taken once, the entry is no longer new.
        EXPECT_FALSE(AddLibraryEntryToTable(state, std::int32_t(i))) << name;
      }
    }
  }
  return gScript->confirm;
}

fs::path gChosenLibrary;
bool ChooseTestLibrary(TMainDocument&, fs::path* path) {
  *path = gChosenLibrary;
  return !gChosenLibrary.empty();
}

class SymbolLibraryTest : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    folder_ = fs::path(::testing::TempDir()) /
              ("symbol_library_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previousPresenter_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    previousChooser_ = SetLibraryFileChooser(ChooseTestLibrary);
    previousRunner_ = SetLibraryDialogRunner(ScriptedDialog);
    gScript = &script_;
  }
  void TearDown() override {
    gScript = nullptr;
    gChosenLibrary.clear();
    SetLibraryDialogRunner(previousRunner_);
    SetLibraryFileChooser(previousChooser_);
    SetAlertPresenter(previousPresenter_);
    fs::remove_all(folder_);
    DocumentTest::TearDown();
  }

  // A library part of one member.
  tb::Handle Group(TMainDocument& d, const char* name, tb::Handle member, std::int16_t type) {
    tb::Handle g = d.toolHandler->NewGroupElement(1);
    SetGroupMember(g, 1, member);
    ElementHeader(g)->pointCount = 1;
    SetGroupType(g, type);
    ToolOfElement(g)->SetElementName(g, tb::Str255(name));
    SetGroupRole(g, kLibraryPart);
    return g;
  }

  // A library: 2D symbols Window and Door, 3D symbols Door and Stair.
  fs::path SaveLibrary() {
    TMainDocument& lib = NewDocument();
    TLayerHandler& s = *lib.Space(1);
    s.AddElement(Group(lib, "Window", MakeLine(doc_test::Tool2D(lib), 0, 0, 1, 1), kGroupOf2D),
                 false, false, false);
    s.AddElement(Group(lib, "Door", MakeLine(doc_test::Tool2D(lib), 0, 0, 2, 0), kGroupOf2D), false,
                 false, false);
    s.AddElement(Group(lib, "Door", MakeLine(doc_test::Tool3D(lib), 0, 0, 0, 3), kGroupOf3D), false,
                 true, false);
    s.AddElement(Group(lib, "Stair", MakeLine(doc_test::Tool3D(lib), 1, 1, 1, 3), kGroupOf3D),
                 false, true, false);
    const fs::path path = folder_ / "Furniture.OBX";
    lib.GetFile()->Specify(path);
    lib.SaveDrawingFile(kSaveCommand);
    return path;
  }

  fs::path folder_;
  std::vector<std::string> alerts_;
  DialogScript script_;
  AlertPresenter previousPresenter_;
  LibraryFileChooser previousChooser_ = nullptr;
  LibraryDialogRunner previousRunner_ = nullptr;
};

std::vector<std::string> LibraryTableNames(const TMainDocument& d, std::int16_t table) {
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < NamedEntryCount(d, table); ++i) {
    names.push_back(LibraryEntryName(tb::Handle(NamedEntry(d, table, i).definition)));
  }
  return names;
}

TEST_F(SymbolLibraryTest, ASymbolTakenBringsItsNamesakeOfTheOtherDimension) {
  gChosenLibrary = SaveLibrary();
  TMainDocument& d = NewDocument();
  script_.take = {"Door"};
  OpenSymbolLibrary(d);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(script_.runs, 1);
  // The 2D list, sorted by name; the first new entry is selected.
  EXPECT_EQ(script_.offered, (std::vector<std::string>{"Door", "Window"}));
  EXPECT_EQ(LibraryTableNames(d, 2), (std::vector<std::string>{"Door"}));
  EXPECT_EQ(LibraryTableNames(d, 3), (std::vector<std::string>{"Door"}));
  const NamedEntryRecord entry = NamedEntry(d, 2, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.fileName + 1), entry.fileName[0]),
            "Furniture.OBX");
  const std::uint32_t date = entry.modificationDate;
  EXPECT_NE(date, 0u);
  // The 3D namesake is the library's 3D Door, with its member.
  const tb::Handle door3D(NamedEntry(d, 3, 0).definition);
  EXPECT_EQ(GroupType(door3D), kGroupOf3D);
  EXPECT_EQ(GroupMemberCount(door3D), 1);
  EXPECT_EQ(OldFormatFlag, 0);
  EXPECT_EQ(ForeignByteOrderFlag, 0);

  // Run again: Door is no longer new, Window is; in mode 2 the 3D list is
  // offered.
  script_ = DialogScript{};
  d.displayState.documentMode = 2;
  script_.take = {"Stair"};
  OpenSymbolLibrary(d);
  EXPECT_EQ(script_.offered, (std::vector<std::string>{"Stair"}));
  EXPECT_EQ(LibraryTableNames(d, 3), (std::vector<std::string>{"Door", "Stair"}));
  EXPECT_EQ(LibraryTableNames(d, 2), (std::vector<std::string>{"Door"}));  // no 2D Stair
}

// A library that lists a 3D name twice (the case aside) gives the 3D
// table one namesake of the 2D symbol taken, not two of the same name.
TEST_F(SymbolLibraryTest, ANameListedTwiceBringsOneNamesake) {
  TMainDocument& lib = NewDocument();
  TLayerHandler& s = *lib.Space(1);
  s.AddElement(Group(lib, "Door", MakeLine(doc_test::Tool2D(lib), 0, 0, 2, 0), kGroupOf2D), false,
               false, false);
  for (const char* name : {"Door", "DOOR"})
    s.AddElement(Group(lib, name, MakeLine(doc_test::Tool3D(lib), 0, 0, 0, 3), kGroupOf3D), false,
                 true, false);
  gChosenLibrary = folder_ / "Doors.OBX";
  lib.GetFile()->Specify(gChosenLibrary);
  lib.SaveDrawingFile(kSaveCommand);
  TMainDocument& d = NewDocument();
  script_.take = {"Door"};

  OpenSymbolLibrary(d);

  EXPECT_EQ(LibraryTableNames(d, 2), (std::vector<std::string>{"Door"}));
  ASSERT_EQ(NamedEntryCount(d, 3), 1u);
  EXPECT_EQ(CompareEntryNames(LibraryTableNames(d, 3).front(), "door"), 0);
}

TEST_F(SymbolLibraryTest, CancellingTheDialogLeavesBothTablesAsTheyWere) {
  gChosenLibrary = SaveLibrary();
  TMainDocument& d = NewDocument();
  script_.take = {"Door", "Window"};
  script_.confirm = false;
  OpenSymbolLibrary(d);
  EXPECT_EQ(script_.runs, 1);
  EXPECT_EQ(d.symbolCount2D, 0u);
  EXPECT_EQ(d.symbolCount3D, 0u);
  // The tables still take symbols afterwards.
  script_ = DialogScript{};
  script_.take = {"Window"};
  OpenSymbolLibrary(d);
  EXPECT_EQ(LibraryTableNames(d, 2), (std::vector<std::string>{"Window"}));
  EXPECT_EQ(d.symbolCount3D, 0u);
  // A symbol that sorts before one already there, taken and cancelled: the
  // one already there stays.
  const tb::Handle window(NamedEntry(d, 2, 0).definition);
  script_ = DialogScript{};
  script_.take = {"Door"};
  script_.confirm = false;
  OpenSymbolLibrary(d);
  EXPECT_EQ(LibraryTableNames(d, 2), (std::vector<std::string>{"Window"}));
  const std::uint32_t kept = NamedEntry(d, 2, 0).definition;
  EXPECT_EQ(kept, window.id);
}

TEST_F(SymbolLibraryTest, LibrariesThatCannotServeAreRefusedWithTheirAlert) {
  const fs::path library = SaveLibrary();
  // A drawing with no groups holds no symbols.
  TMainDocument& plain = NewDocument();
  plain.Space(1)->AddElement(MakeLine(doc_test::Tool2D(plain), 0, 0, 1, 1), false, false, false);
  const fs::path empty = folder_ / "empty.OBX";
  plain.GetFile()->Specify(empty);
  plain.SaveDrawingFile(kSaveCommand);
  // The same library marked as the older variant, and a text file.
  std::ifstream in(library, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const unsigned char older[] = {0x39, 0x2E, 0x34, 0x56};
  std::copy(older, older + 4, bytes.begin());
  const fs::path olderPath = folder_ / "older.OBX";
  std::ofstream(olderPath, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  const fs::path text = folder_ / "notes.txt";
  std::ofstream(text) << "not a drawing";

  struct Case {
    const char* name;
    fs::path path;
    std::int16_t message;
  };
  const Case cases[] = {
      {"no symbols", empty, kEmptyLibraryMessage},
      {"older variant", olderPath, kOlderLibraryMessage},
      {"not a drawing", text, 29},
  };
  TMainDocument& d = NewDocument();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts_.clear();
    gChosenLibrary = c.path;
    OpenSymbolLibrary(d);
    ASSERT_EQ(alerts_.size(), 1u);
    std::string expected = LibraryMessage(c.message);
    const std::size_t name = expected.find("^1");  // the file's name goes there
    if (name != std::string::npos) expected.replace(name, 2, c.path.filename().string());
    EXPECT_EQ(alerts_[0], expected);
    EXPECT_EQ(script_.runs, 0);
    EXPECT_EQ(d.symbolCount2D + d.symbolCount3D, 0u);
    EXPECT_EQ(OldFormatFlag, 0);
  }
  // No file chosen: nothing happens.
  alerts_.clear();
  gChosenLibrary.clear();
  OpenSymbolLibrary(d);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(SymbolLibraryTest, APublishedViewIsReadAsAGroupOfItsElements) {
  // A view is named by the file and the menu items that show it.
  fw::CommandStateTable menus;
  menus.DeclareCommand(1500, "&Drafting\tCtrl+2");
  menus.DeclareCommand(130, "Plan");
  fw::MenuCommandState* previousMenus = fw::SetMenuCommandState(&menus);
  tb::ScopeExit restoreMenus([&] { fw::SetMenuCommandState(previousMenus); });
  TMainDocument& source = NewDocument();
  for (int i = 0; i < 3; ++i) {
    source.Space(1)->AddElement(MakeLine(doc_test::Tool2D(source), i, 0, i, 5), false, false,
                                false);
  }
  source.layout->drawingScale = 50;
  source.SetTitle("site.OBX");
  const fs::path path = folder_ / "site.OBX";
  source.GetFile()->Specify(path);
  source.SaveDrawingFile(kSaveCommand);

  TMainDocument& d = NewDocument();
  d.layout->drawingScale = 100;
  tb::Handle element = ReadDocumentAsSource(d, path, kBlockVIEL, 0, "SITE - Drafting - Plan");
  ASSERT_TRUE(element);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(GroupType(element), kGroupOf2D);
  ASSERT_EQ(GroupMemberCount(element), 3);
  const double first = ElementVertex(GroupMember(element, 3), 1)->first;
  EXPECT_EQ(first, 2.0);
  EXPECT_EQ(LibraryEntryName(element), "site - Drafting - Plan");
  const int selected = ElementHeader(element)->selected;
  EXPECT_EQ(selected, 1);
  const double right = ElementHeader(element)->maxH;
  EXPECT_EQ(right, 5.0);
  EXPECT_EQ(d.layout->drawingScale, 100.0);  // restored
  ToolOfElement(element)->DisposeElement(&element);

  struct Refusal {
    const char* name;
    std::int16_t id;
    const char* blockName;
    std::string message;
  };
  const Refusal refusals[] = {
      {"view not published", 0, "Nowhere", "Nowhere cannot be found in the source drawing."},
      {"missing id", 40, "", "The view cannot be found in the source drawing."},
      {"empty 2D view", 2, "", LibraryMessage(kEmpty2DViewMessage)},
      {"empty 3D view", 7, "", LibraryMessage(kEmpty3DViewMessage)},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    alerts_.clear();
    EXPECT_FALSE(ReadDocumentAsSource(d, path, kBlockVIEL, r.id, r.blockName));
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(alerts_[0], r.message);
  }
  EXPECT_EQ(OldFormatFlag, 0);
}

TEST_F(SymbolLibraryTest, TableWalksAndReferenceCountsCoverBothTables) {
  TMainDocument& d = NewDocument();
  for (const char* name : {"A", "B"}) {
    NamedEntryRecord r;
    r.definition = Group(d, name, MakeLine(doc_test::Tool2D(d), 0, 0, 1, 1), kGroupOf2D).id;
    AddNamedEntry(d, 2, r);
  }
  NamedEntryRecord r;
  r.definition = Group(d, "C", MakeLine(doc_test::Tool3D(d), 0, 0, 1, 1), kGroupOf3D).id;
  AddNamedEntry(d, 3, r);
  // The test sees every definition, table 2 first, until it answers true.
  std::vector<std::string> order;
  EXPECT_FALSE(NamedEntriesAnyMatch(
      d,
      [](tb::Handle h, void* out) {
        static_cast<std::vector<std::string>*>(out)->push_back(LibraryEntryName(h));
        return false;
      },
      &order));
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
  const auto named = [](tb::Handle h, void* data) {
    return LibraryEntryName(h) == static_cast<const char*>(data);
  };
  EXPECT_TRUE(NamedEntriesAnyMatch(d, named, const_cast<char*>("C")));
  EXPECT_FALSE(NamedEntriesAnyMatch(d, named, const_cast<char*>("D")));

  // No external references: the walk yields nothing, 0 included.
  d.Space(1)->AddElement(MakeLine(doc_test::Tool2D(d), 0, 0, 1, 1), false, false, false);
  std::int16_t space = 0;
  EXPECT_FALSE(NthElementInCurrentSpace(d, 0, &space));
  EXPECT_FALSE(NthElementInCurrentSpace(d, 1, &space));
  EXPECT_EQ(space, 1);
  EXPECT_EQ(CountMatchingElements(d), 0);
  SetXRefDisplay(d, 2);
  EXPECT_EQ(d.xrefDisplay, 2);
}

// A library part saved in a library keeps the drawing scale of the drawing
// it was saved from, for the placing of library type 1.
TEST_F(SymbolLibraryTest, ALibraryPartKeepsTheDrawingScaleItWasSavedAt) {
  TMainDocument& lib = NewDocument();
  lib.layout->drawingScale = 50;
  lib.Space(1)->AddElement(
      Group(lib, "Bench", MakeLine(doc_test::Tool2D(lib), 0, 0, 1, 1), kGroupOf2D), false, false,
      false);
  const fs::path library = folder_ / "Benches.OBX";
  lib.GetFile()->Specify(library);
  lib.SaveDrawingFile(kSaveCommand);
  tb::Handle list = LoadBlockByTypeAndId(library, kBlockLIBL, 3);
  const std::vector<LibraryIndexEntry> entries = SortedLibraryEntries(list);
  tb::DisposeHandle(list);
  ASSERT_EQ(entries.size(), 1u);
  TMainDocument& d = NewDocument();
  std::vector<tb::Handle> read = ReadElementsAtFilePositions(d, library, {entries[0].position});
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(GroupLibraryScale(read[0]), 50.0f);
  for (tb::Handle h : read) ToolOfElement(h)->DisposeElement(&h);
}

TEST_F(SymbolLibraryTest, ElementsAreReadAtTheirPositionsInAnyOrder) {
  const fs::path library = SaveLibrary();
  tb::Handle list = LoadBlockByTypeAndId(library, kBlockLIBL, 3);
  const std::vector<LibraryIndexEntry> entries = SortedLibraryEntries(list);
  tb::DisposeHandle(list);
  ASSERT_EQ(entries.size(), 2u);  // Door, Window
  TMainDocument& d = NewDocument();
  const std::uint32_t door = entries[0].position;
  const std::uint32_t window = entries[1].position;
  std::vector<tb::Handle> read = ReadElementsAtFilePositions(d, library, {window, door, window});
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(LibraryEntryName(read[0]), "Window");
  EXPECT_EQ(LibraryEntryName(read[1]), "Door");
  EXPECT_EQ(LibraryEntryName(read[2]), "Window");
  EXPECT_NE(read[0], read[2]);  // each its own copy
  for (tb::Handle h : read) EXPECT_EQ(GroupRole(h), kLibraryPart) << "a copy stays a library part";
  for (tb::Handle h : read) ToolOfElement(h)->DisposeElement(&h);
  // A position in the header or outside the file names no element: the
  // memory failure, nothing kept.
  for (std::uint32_t bad : {std::uint32_t(4), std::uint32_t(fs::file_size(library) + 10)}) {
    SCOPED_TRACE(bad);
    try {
      ReadElementsAtFilePositions(d, library, {door, bad});
      ADD_FAILURE() << "no failure";
    } catch (const tb::FailureError& e) {
      EXPECT_EQ(e.code(), tb::kMemFullErr);
    }
  }
  EXPECT_EQ(OldFormatFlag, 0);
}

}  // namespace
