// The symbol tables' entries and the instances that place them: look-up by
// number and name, marking, sorting, compacting, replacing definitions in
// place, the instance walks, replacing the selected instances, and the
// reload of a symbol whose library file changed on disk.
#include "document/symbol_entries.h"
#include "editing/symbol_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/file_kinds.h"
#include "document/document_parts.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_library.h"
#include "document_test_support.h"
#include "platform/framework/file.h"
#include "platform/resources/resource_strings.h"

namespace {

namespace fs = std::filesystem;
using doc_test::MakeLine;

// The look-up test relies on this giving an empty name when there is no definition.
std::string EntryName(tb::Handle element) { return DefinitionName(element); }
// The symbols here are lines from (0, 0) to (0, length), so the right edge of the bounds equals
// the length. That makes it a quick way to see which geometry a definition or an instance shows.
double Right(tb::Handle element) { return ElementHeader(element)->maxH; }
// The position i counts from 0, unlike the numbers that NamedEntryObject and FindNamedEntry use.
std::uint32_t DateOf(const TMainDocument& d, std::int16_t table, std::uint32_t i) {
  return NamedEntry(d, table, i).modificationDate;
}

// Copies the whole content of the handle, so that a later comparison notices a change to any byte
// of the element.
std::vector<std::uint8_t> BytesOf(tb::Handle h) {
  return std::vector<std::uint8_t>(tb::Deref(h), tb::Deref(h) + tb::GetHandleSize(h));
}

// The instance kinds of a document, in place of the plain placeholder kinds of the
// document's own tool set.
void InstallInstanceKinds(TMainDocument& d) {
  // Each new kind takes over the layout, layer handler and drawing context links of the one it
  // replaces, so these are copied before the old kind is freed. The slot is refilled first, so the
  // table never holds a freed tool.
  TToolHandler& h = *d.toolHandler;
  for (std::int16_t kind : {24, 25}) {
    TTool* old = h.tools[kind];
    TTool* tool = kind == 24 ? new TIndexedLibTool2D() : new TIndexedLibTool3D();
    tool->commandNumber = kind == 24 ? kLibraryInstanceCommand2D : kLibraryInstanceCommand3D;
    tool->kind = kind;
    tool->toolHandler = &h;
    tool->layout = old->layout;
    tool->layerHandler = old->layerHandler;
    tool->drawingContext = old->drawingContext;
    h.tools[kind] = tool;
    old->Free();
  }
}

// The list number of each scaler call, in order. The recording scaler leaves the element alone, so
// lengths in these tests stay as drawn.
std::vector<std::int16_t> gScaledLists;
void RecordScale(TMainDocument&, tb::Handle, std::int16_t list) { gScaledLists.push_back(list); }

fs::path gLocated;
int gLocateCalls = 0;
bool LocateTestLibrary(TMainDocument&, std::string_view, fs::path* chosen) {
  ++gLocateCalls;
  *chosen = gLocated;
  return !gLocated.empty();
}

// Gives each test a folder of its own and replaces the alert, scaler and locator hooks with
// recording ones. Tests steer them through answer_ and gLocated and afterwards inspect alerts_,
// gScaledLists and gLocateCalls.
class SymbolEntriesTest : public doc_test::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // The process id and the test name keep test processes running side by side out of each
    // other's folders; the folder is emptied first in case an earlier run left files there.
    folder_ = fs::path(::testing::TempDir()) /
              ("symbol_entries_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The presenter captures this fixture, so it must be taken out again in TearDown before the
    // fixture is destroyed.
    previousPresenter_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return answer_;
    });
    previousScaler_ = SetLibraryElementScaler(RecordScale);
    previousLocator_ = SetLibraryFileLocator(LocateTestLibrary);
    // The recordings are globals and outlive a test, so each test starts by clearing them.
    gScaledLists.clear();
    gLocated.clear();
    gLocateCalls = 0;
  }
  // Puts the earlier hooks back in the reverse order of their installation, and does so before the
  // base class cleans up.
  void TearDown() override {
    SetLibraryFileLocator(previousLocator_);
    SetLibraryElementScaler(previousScaler_);
    SetAlertPresenter(previousPresenter_);
    fs::remove_all(folder_);
    DocumentTest::TearDown();
  }

  // Tests that place instances start here, because Instance casts the tools to the real instance
  // kinds.
  TMainDocument& NewDrawing() {
    TMainDocument& d = NewDocument();
    InstallInstanceKinds(d);
    return d;
  }

  // A library part of one member, as a library file holds it: the member's
  // bounds are computed first, as every element's are before it is
  // grouped, and the name is given before the role (a library part refuses
  // a rename to a symbol name the drawing already has, and these stand for
  // parts read from a library).
  static tb::Handle Group(TMainDocument& d, const char* name, tb::Handle member,
                          std::int16_t type) {
    ToolOfElement(member)->ComputeElementBounds(member);
    tb::Handle g = d.toolHandler->NewGroupElement(1);
    SetGroupMember(g, 1, member);
    ElementHeader(g)->pointCount = 1;
    SetGroupType(g, type);
    ToolOfElement(g)->SetElementName(g, tb::Str255(name));
    SetGroupRole(g, kLibraryPart);
    // The group's bounds come last, once its member is in place and counted.
    ToolOfElement(g)->ComputeElementBounds(g);
    return g;
  }
  static tb::Handle Symbol2D(TMainDocument& d, const char* name, double length) {
    return Group(d, name, MakeLine(doc_test::Tool2D(d), 0, 0, 0, length), kGroupOf2D);
  }
  // The final false lets an equal name stand as a second entry: the sorting test adds both "door"
  // and "Door" this way. Tests that want a replacement call AddNamedEntry with true instead.
  static void Add(TMainDocument& d, std::int16_t table, tb::Handle definition,
                  const fs::path& library = {}, std::uint32_t date = 0) {
    AddNamedEntry(d, definition, table, library, date, false);
  }
  // An instance of the definition, placed at the origin without turning.
  static tb::Handle Instance(TMainDocument& d, std::int16_t table, tb::Handle definition) {
    // Instances refer to a definition by its table number, counted from 1, so the handle is looked
    // up first; the index stays 0 if the table does not hold the definition.
    std::int16_t index = 0;
    for (std::uint32_t i = 0; i < NamedEntryCount(d, table); ++i)
      if (NamedEntry(d, table, i).definition == definition.id) index = std::int16_t(i + 1);
    TTool* tool = d.toolHandler->FindToolById(table == 2 ? kLibraryInstanceCommand2D
                                                         : kLibraryInstanceCommand3D);
    // The reference cast throws std::bad_cast if the document still has its placeholder kinds.
    if (table == 2)
      return PlaceSymbolInstance(*dynamic_cast<TIndexedLibTool2D*>(tool), index, {0, 0}, 0, false);
    return dynamic_cast<TIndexedLibTool3D*>(tool)->BuildInstance(index, {0, 0}, {0, 1}, false);
  }

  // A library drawing with the 2D symbols Door (a line of `doorLength`)
  // and Window, and the 3D symbol Door.
  fs::path SaveLibrary(const char* file, double doorLength) {
    // The library is an ordinary drawing saved to the test's folder. Calling this again with the
    // same file name replaces the file, which is how tests change a library on disk.
    TMainDocument& lib = NewDocument();
    TLayerHandler& s = *lib.Space(1);
    s.AddElement(Symbol2D(lib, "Door", doorLength), false, false, false);
    s.AddElement(Symbol2D(lib, "Window", 1), false, false, false);
    s.AddElement(Group(lib, "Door", MakeLine(doc_test::Tool3D(lib), 0, 0, 0, 3), kGroupOf3D), false,
                 true, false);
    const fs::path path = folder_ / file;
    lib.GetFile()->Specify(path);
    lib.SaveDrawingFile(kSaveCommand);
    return path;
  }
  // Entries for the library's three symbols, read from it.
  void TakeLibrary(TMainDocument& d, const fs::path& library) {
    // Table 2 is filled from list block 3 and table 3 from list block 4.
    for (std::int16_t table : {2, 3}) {
      tb::Handle list = LoadBlockByTypeAndId(library, kBlockLIBL, table == 2 ? 3 : 4);
      ASSERT_TRUE(list);
      // The block is a plain array of entries, so its size divided by the entry size gives their
      // number. The entries are copied out before the handle is disposed.
      std::vector<LibraryIndexEntry> entries(std::size_t(tb::GetHandleSize(list)) /
                                             kLibraryEntrySize);
      std::memcpy(entries.data(), tb::Deref(list), entries.size() * kLibraryEntrySize);
      tb::DisposeHandle(list);
      // As the library dialog takes them, one by one.
      LibraryDialogState state;
      state.document = &d;
      state.library = library;
      state.table = table;
      state.entries = entries;
      // One flag for each entry; all are marked new because the table has none of them yet.
      state.isNew.assign(entries.size(), true);
      for (std::size_t i = 0; i < entries.size(); ++i)
        ASSERT_TRUE(AddLibraryEntryToTable(state, std::int32_t(i)));
    }
  }
  // Moves the file's time forward explicitly, since a file rewritten moments later might carry a
  // date too close to the old one to count as changed.
  static void Touch(const fs::path& path, int seconds) {
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
  }

  fs::path folder_;
  // The message of each alert shown, so tests can count the questions asked.
  std::vector<std::string> alerts_;
  // The button number returned for each alert. Its effect depends on the question: 2 lets the
  // replacement of instances go ahead, yet it refuses the search for a missing library.
  std::int16_t answer_ = 1;
  AlertPresenter previousPresenter_;
  LibraryElementScaler previousScaler_ = nullptr;
  LibraryFileLocator previousLocator_ = nullptr;
};

// Names in table order, which makes this a check of sorting as well as of content.
std::vector<std::string> EntryTableNames(const TMainDocument& d, std::int16_t table) {
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < NamedEntryCount(d, table); ++i)
    names.push_back(EntryName(tb::Handle(NamedEntry(d, table, i).definition)));
  return names;
}

TEST_F(SymbolEntriesTest, EntriesAreFoundByNumberAndByNameInEitherTable) {
  TMainDocument& d = NewDrawing();
  Add(d, 2, Symbol2D(d, "Door", 1));
  Add(d, 2, Symbol2D(d, "Window", 1));
  Add(d, 3, Group(d, "Stair", MakeLine(doc_test::Tool3D(d), 0, 0, 0, 1), kGroupOf3D));
  struct Case {
    // Selector 1 means the 2D table, which other calls name 2, and selector 2 means the 3D table,
    // named 3 elsewhere. Any mix-up of the two numberings reads the wrong table.
    std::int16_t selector;
    std::int32_t n;
    const char* name;  // "" for none
  };
  // Numbers start at 1, so with two entries both 0 and 3 are outside. Those, a negative number and
  // an unknown selector give no definition.
  const Case cases[] = {{1, 0, ""},      {1, 1, "Door"}, {1, 2, "Window"}, {1, 3, ""},
                        {2, 1, "Stair"}, {2, 2, ""},     {3, 1, ""},       {1, -1, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(EntryName(NamedEntryObject(d, c.selector, c.n)), c.name) << c.selector << "/" << c.n;
  }
  // The search ignores case and returns a number from 1, or 0 when the name is absent; the last
  // argument selects the 3D table.
  EXPECT_EQ(FindNamedEntry(d, "WINDOW", false), 2);
  EXPECT_EQ(FindNamedEntry(d, "stair", true), 1);
  EXPECT_EQ(FindNamedEntry(d, "Stair", false), 0);
}

TEST_F(SymbolEntriesTest, MarkingTakesAZeroBasedIndexWhereLookUpTakesANumber) {
  TMainDocument& d = NewDrawing();
  for (const char* name : {"A", "B", "C"}) Add(d, 2, Symbol2D(d, name, 1));
  // One digit for each entry in table order, so "101" means that the first and third are marked.
  auto marks = [&] {
    std::string out;
    for (std::int32_t n = 1; n <= 3; ++n)
      out += ElementHeader(NamedEntryObject(d, 1, n))->selected ? '1' : '0';
    return out;
  };
  SetDefinitionsSelected(d, 2, 0, 1);
  EXPECT_EQ(marks(), "100") << "index 0 is entry 1";
  // Three entries have the indexes 0 to 2, so 3 is just past the end. Of the negative values, -1
  // stands for the whole table while -2 is ignored.
  SetDefinitionsSelected(d, 2, 3, 1);
  SetDefinitionsSelected(d, 2, -2, 1);
  EXPECT_EQ(marks(), "100") << "out of range changes nothing";
  SetDefinitionsSelected(d, 2, -1, 1);
  EXPECT_EQ(marks(), "111");
  SetDefinitionsSelected(d, 3, -1, 0);  // table 3 is empty
  EXPECT_EQ(marks(), "111");
  // Index 1 is the middle entry, so clearing it turns "111" into "101".
  SetDefinitionsSelected(d, 2, 1, 0);
  EXPECT_EQ(marks(), "101");
}

// The table is sorted as entries are added, so no separate sort is called for it. The list read
// from a library has its own sorting function, checked in the second half.
TEST_F(SymbolEntriesTest, TablesSortByNameIgnoringCaseAndKeepTheOrderOfEqualNames) {
  TMainDocument& d = NewDrawing();
  // The two have different lengths and handles, so the order of two names that compare equal can
  // be told from the handle at number 3.
  const tb::Handle lower = Symbol2D(d, "door", 1);
  const tb::Handle upper = Symbol2D(d, "Door", 2);
  for (tb::Handle h :
       {Symbol2D(d, "beta", 1), Symbol2D(d, "Alpha", 1), lower, Symbol2D(d, "gamma", 1), upper})
    Add(d, 2, h);
  EXPECT_EQ(EntryTableNames(d, 2),
            (std::vector<std::string>{"Alpha", "beta", "door", "Door", "gamma"}));
  EXPECT_EQ(NamedEntryObject(d, 1, 3), lower);

  std::vector<LibraryIndexEntry> entries(3);
  const char* names[] = {"beta", "Alpha", "gamma"};
  for (std::size_t i = 0; i < 3; ++i) {
    // Entry names are stored with their length in the first byte and the characters after it,
    // without a terminator.
    entries[i].name[0] = std::uint8_t(std::strlen(names[i]));
    std::memcpy(entries[i].name + 1, names[i], entries[i].name[0]);
  }
  SortLibraryEntriesByName(entries);
  std::vector<std::string> sorted;
  for (const LibraryIndexEntry& e : entries) sorted.push_back(LibraryEntryName(e));
  EXPECT_EQ(sorted, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

// Sorting a table that was not sorted (as a file may hold it): names that
// differ take their one order; among names that are equal but for case, the
// order is the exchange sort's (each place from the first takes every later
// record that orders before the one there), not the order they came in.
TEST_F(SymbolEntriesTest, SortingKeepsTheExchangeSortsOrderAmongEqualNames) {
  // Take c, B, b, a. The first place takes B, then a, leaving a, c, b, B. The second place takes
  // b, leaving a, b, c, B, and the third takes B. The result is a, b, B, c, with the two equal
  // names swapped from their order of arrival.
  struct Case {
    std::vector<const char*> in;
    std::vector<std::string> out;
  } const cases[] = {
      {{"gamma", "Alpha", "beta"}, {"Alpha", "beta", "gamma"}},
      {{"Bb", "BB", "a"}, {"a", "BB", "Bb"}},
      {{"c", "B", "b", "a"}, {"a", "b", "B", "c"}},
      {{"x", "X", "x2", "X1"}, {"x", "X", "X1", "x2"}},
      // Names that differ at the ninth byte, or after the sixteenth, or where
      // one is the start of another.
      {{"abcdefgh2", "ABCDEFGH10", "abcdefgh1"}, {"abcdefgh1", "ABCDEFGH10", "abcdefgh2"}},
      {{"ABCDEFGHIJKLMNOPz", "abcdefghijklmnopY", "ABCDEFGHIJKLMNOP"},
       {"ABCDEFGHIJKLMNOP", "abcdefghijklmnopY", "ABCDEFGHIJKLMNOPz"}},
      {{"LongNameThatIsSameX", "longnamethatissamex", "LONGNAMETHATISSAMEA"},
       {"LONGNAMETHATISSAMEA", "longnamethatissamex", "LongNameThatIsSameX"}},
      // Capitals compare as small letters: after '^' and '_', which stand
      // between the two cases; bytes past 127 after every letter.
      {{"AA", "\xE9t\xE9", "A_", "Z", "a^"}, {"a^", "A_", "AA", "Z", "\xE9t\xE9"}},
  };
  for (const Case& c : cases) {
    TMainDocument& d = NewDrawing();
    for (const char* name : c.in) {
      // A ready-made record goes in at the end without sorting, which is what lets the test set up
      // an unsorted table.
      NamedEntryRecord r;
      r.definition = Symbol2D(d, name, 1).id;
      AddNamedEntry(d, 2, r);
    }
    // The count is passed separately from the records and must cover just the entries in use.
    SortNamedEntries(d, d.symbolRecords2D, std::int32_t(NamedEntryCount(d, 2)));
    EXPECT_EQ(EntryTableNames(d, 2), c.out);
  }
}

// A run of additions (an import's thousands of blocks): entries are
// appended as they come and found by name meanwhile, the same name
// replacing the first entry's definition; the table is sorted when the run
// ends.
TEST_F(SymbolEntriesTest, ARunOfAdditionsFindsNamesAsItGoesAndSortsOnceAtItsEnd) {
  TMainDocument& d = NewDrawing();
  Add(d, 2, Symbol2D(d, "Window", 1));
  {
    // While this object lives, additions are appended in order of arrival; its destruction at the
    // closing brace sorts the table. The inner block exists to place that moment.
    NamedEntryBatch run(d);
    for (const char* name : {"gamma", "Alpha", "beta"})
      AddNamedEntry(d, Symbol2D(d, name, 1), 2, {}, 0, true);
    EXPECT_EQ(EntryTableNames(d, 2),
              (std::vector<std::string>{"Window", "gamma", "Alpha", "beta"}));
    // Number 3 is the position by arrival: Window was there before, then came gamma and Alpha.
    EXPECT_EQ(FindNamedEntry(d, "ALPHA", false), 3);
    EXPECT_EQ(FindNamedEntry(d, "window", false), 1);
    EXPECT_EQ(FindNamedEntry(d, "delta", false), 0);
    EXPECT_EQ(FindNamedEntry(d, "beta", true), 0) << "the other table";
    const tb::Handle beta = NamedEntryObject(d, 1, 4);
    // BETA matches beta when case is ignored, so no fifth entry appears. The old handle stays in
    // place and takes over the new name and the new length of 5.
    AddNamedEntry(d, Symbol2D(d, "BETA", 5), 2, {}, 0, true);
    EXPECT_EQ(NamedEntryCount(d, 2), 4u);
    EXPECT_EQ(NamedEntryObject(d, 1, 4), beta);
    EXPECT_EQ(Right(beta), 5.0);
  }
  EXPECT_EQ(EntryTableNames(d, 2), (std::vector<std::string>{"Alpha", "BETA", "gamma", "Window"}));
  // During the run gamma was number 2, so a number obtained inside a run must not be used after
  // it.
  EXPECT_EQ(FindNamedEntry(d, "gamma", false), 3);
}

// Removing a definition takes two steps: deleting empties the entry but keeps its place, so later
// numbers hold, and compacting then closes the gap.
TEST_F(SymbolEntriesTest, CompactingDropsOnlyTheEmptyEntries) {
  TMainDocument& d = NewDrawing();
  for (const char* name : {"A", "B", "C"}) Add(d, 2, Symbol2D(d, name, 1));
  CompactNamedEntryTables(d);
  EXPECT_EQ(EntryTableNames(d, 2), (std::vector<std::string>{"A", "B", "C"}));
  // B is placed once: it stays; then, unplaced, it goes.
  tb::Handle placed = Instance(d, 2, NamedEntryObject(d, 1, 2));
  d.Space(1)->AddElement(placed, false, false, false);
  EXPECT_TRUE(IsNamedEntryInUse(d, 1, 2));
  // An entry with a placed instance is refused, and the false result tells the caller that nothing
  // was deleted.
  EXPECT_FALSE(DeleteUnusedNamedEntry(d, 1, 2));
  // Takes the only instance out of the drawing, after which the same entry no longer counts as in
  // use.
  d.Space(1)->list2D->ObjectListRemove(&placed);
  EXPECT_FALSE(IsNamedEntryInUse(d, 1, 2));
  EXPECT_TRUE(DeleteUnusedNamedEntry(d, 1, 2));
  EXPECT_EQ(NamedEntryCount(d, 2), 3u) << "the entry stays until compacted";
  EXPECT_FALSE(NamedEntryObject(d, 1, 2));
  CompactNamedEntryTables(d);
  EXPECT_EQ(EntryTableNames(d, 2), (std::vector<std::string>{"A", "C"}));
}

// Instances refer to the definition's handle, so a replacement has to change the content behind
// that handle rather than substitute another one.
TEST_F(SymbolEntriesTest, AddingANameAlreadyThereReplacesTheDefinitionInItsHandle) {
  TMainDocument& d = NewDrawing();
  const fs::path library = folder_ / "lib.OBX";
  std::ofstream(library) << "x";
  Add(d, 2, Symbol2D(d, "Door", 2), library, 7);
  const tb::Handle definition = NamedEntryObject(d, 1, 1);
  tb::Handle instance = Instance(d, 2, definition);
  d.Space(1)->AddElement(instance, false, false, false);
  EXPECT_EQ(Right(instance), 2.0);

  // The last argument asks for replacement. The name is matched without regard to case, and the
  // entry takes over the new spelling and the date 9 in place of 7.
  AddNamedEntry(d, Symbol2D(d, "DOOR", 6), 2, library, 9, true);

  EXPECT_EQ(NamedEntryCount(d, 2), 1u);
  EXPECT_EQ(NamedEntryObject(d, 1, 1), definition);
  EXPECT_EQ(EntryName(definition), "DOOR");
  EXPECT_EQ(DateOf(d, 2, 0), 9u);
  // Refreshing rebuilds the instances of marked definitions only, so Door is marked first. Until
  // the refresh, the instance still has the bounds of the old geometry.
  SetDefinitionsSelected(d, 2, 0, 1);
  RefreshSymbolInstances(d, 2);
  EXPECT_EQ(Right(instance), 6.0) << "the instance shows the new geometry";
  EXPECT_EQ(ElementHeader(instance)->selected, 1);
}

// Covers an instance inside a group and a loose one, both of Door, so the test can tell a selected
// instance from one that merely shares the definition.
TEST_F(SymbolEntriesTest, ReplacingNeedsASelectedInstanceAndReachesIntoGroups) {
  TMainDocument& d = NewDrawing();
  Add(d, 2, Symbol2D(d, "Door", 2));
  Add(d, 2, Symbol2D(d, "Window", 4));
  const tb::Handle door = NamedEntryObject(d, 1, 1);
  TLayerHandler& space = *d.Space(1);
  tb::Handle nested = Instance(d, 2, door);
  tb::Handle group = d.toolHandler->NewGroupElement(1);
  SetGroupMember(group, 1, nested);
  ElementHeader(group)->pointCount = 1;
  ToolOfElement(group)->ComputeElementBounds(group);
  space.AddElement(group, false, false, false);
  tb::Handle loose = Instance(d, 2, door);
  space.AddElement(loose, false, false, false);

  // Nothing selected: the alert, and no change.
  ReplaceSelectedSymbolInstances(d, 2, 1, false);
  // The single alert here reports that there is nothing to replace; with a selection, the single
  // alert is the question before the change.
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(ToolOfElement(nested)->InstanceDefinition(nested), door);

  // The group selected with its member: the member is replaced, the loose
  // instance (not selected) is not.
  ToolOfElement(group)->SetSelected(group, 1);
  alerts_.clear();
  answer_ = 2;
  // The index 1 counts from 0 and so names Window, the same entry that NamedEntryObject finds
  // under number 2.
  ReplaceSelectedSymbolInstances(d, 2, 1, true);
  EXPECT_EQ(alerts_.size(), 1u) << "the question";
  const tb::Handle window = NamedEntryObject(d, 1, 2);
  // The group and its member are fetched from the list again instead of through the earlier
  // handles, which need not be the ones in the drawing after a replacement or an Undo.
  const tb::Handle replaced = GroupMember(space.list2D->ElementAt(0), 1);
  EXPECT_EQ(ToolOfElement(replaced)->InstanceDefinition(replaced), window);
  EXPECT_EQ(ElementHeader(space.list2D->ElementAt(0))->selected, 1);
  EXPECT_EQ(ToolOfElement(loose)->InstanceDefinition(loose), door);

  // One Undo puts the door back.
  space.Undo();
  const tb::Handle back = GroupMember(space.list2D->ElementAt(0), 1);
  EXPECT_EQ(ToolOfElement(back)->InstanceDefinition(back), door);
}

// A group has to be selected together with the instance inside it, while an instance of another
// definition stays as it was.
TEST_F(SymbolEntriesTest, InvalidatingADefinitionSelectsItsInstancesAndTheirGroups) {
  TMainDocument& d = NewDrawing();
  Add(d, 2, Symbol2D(d, "Door", 2));
  Add(d, 2, Symbol2D(d, "Window", 4));
  const tb::Handle door = NamedEntryObject(d, 1, 1);
  TLayerHandler& space = *d.Space(1);
  tb::Handle nested = Instance(d, 2, door);
  tb::Handle group = d.toolHandler->NewGroupElement(1);
  SetGroupMember(group, 1, nested);
  ElementHeader(group)->pointCount = 1;
  ToolOfElement(group)->ComputeElementBounds(group);
  space.AddElement(group, false, false, false);
  tb::Handle loose = Instance(d, 2, door);
  space.AddElement(loose, false, false, false);
  tb::Handle window = Instance(d, 2, NamedEntryObject(d, 1, 2));
  space.AddElement(window, false, false, false);

  InvalidateSymbolInstances(d, door);
  auto selected = [](tb::Handle h) { return ElementHeader(h)->selected != 0; };
  EXPECT_TRUE(selected(space.list2D->ElementAt(0))) << "the group holding one";
  EXPECT_TRUE(selected(GroupMember(space.list2D->ElementAt(0), 1)));
  EXPECT_TRUE(selected(loose));
  EXPECT_FALSE(selected(window));
}

// Follows a symbol from its library into the drawing and through a change of the file. Reloading
// updates the definition; the placed instances change only in the separate refresh, and only where
// their definition is marked.
TEST_F(SymbolEntriesTest, AChangedLibraryReloadsItsSymbolAndOnlyMarkedInstancesAreRebuilt) {
  const fs::path library = SaveLibrary("Furniture.OBX", 2);
  TMainDocument& d = NewDrawing();
  TakeLibrary(d, library);
  ASSERT_EQ(EntryTableNames(d, 2), (std::vector<std::string>{"Door", "Window"}));
  ASSERT_EQ(EntryTableNames(d, 3), (std::vector<std::string>{"Door"}));
  // The scaler ran once for each of the two 2D symbols, both from list 1, and not for the 3D Door.
  EXPECT_EQ(gScaledLists, (std::vector<std::int16_t>{1, 1})) << "2D symbols only";
  const tb::Handle door = NamedEntryObject(d, 1, 1);
  tb::Handle doorInstance = Instance(d, 2, door);
  tb::Handle windowInstance = Instance(d, 2, NamedEntryObject(d, 1, 2));
  d.Space(1)->AddElement(doorInstance, false, false, false);
  d.Space(1)->AddElement(windowInstance, false, false, false);

  // The same date: nothing happens.
  EXPECT_EQ(ReloadNamedEntryFromFile(d, 2, 0), kReloadDone);
  EXPECT_EQ(Right(doorInstance), 2.0);

  // The library changes on disk.
  SaveLibrary("Furniture.OBX", 8);
  Touch(library, 30);
  gScaledLists.clear();
  // Taken before the reload, so the final comparison covers both the reload and the refresh.
  const std::vector<std::uint8_t> windowBefore = BytesOf(windowInstance);
  EXPECT_EQ(ReloadNamedEntryFromFile(d, 2, 0), kReloadDone);
  EXPECT_EQ(NamedEntryObject(d, 1, 1), door) << "same handle";
  EXPECT_EQ(DateOf(d, 2, 0), LibraryModificationDate(library));
  EXPECT_EQ(gScaledLists, (std::vector<std::int16_t>{1}));
  EXPECT_EQ(ReloadNamedEntryFromFile(d, 3, 0), kReloadDone);
  EXPECT_EQ(gScaledLists, (std::vector<std::int16_t>{1})) << "the 3D symbol is not rescaled";

  // Clears all marks first, so that Door is the only marked definition whatever the steps above
  // left behind.
  SetDefinitionsSelected(d, 2, -1, 0);
  SetDefinitionsSelected(d, 2, 0, 1);
  RefreshSymbolInstances(d, 2);
  EXPECT_EQ(Right(doorInstance), 8.0);
  EXPECT_EQ(BytesOf(windowInstance), windowBefore) << "unmarked instance untouched";
}

// All three entries come from one library file, so locating it for one of them must update the
// path in the 2D and the 3D table.
TEST_F(SymbolEntriesTest, AMissingLibraryIsLocatedOnceAndBothTablesFollow) {
  const fs::path library = SaveLibrary("Furniture.OBX", 2);
  TMainDocument& d = NewDrawing();
  TakeLibrary(d, library);
  const fs::path moved = folder_ / "moved";
  fs::create_directories(moved);
  fs::rename(library, moved / "Furniture.OBX");
  // Makes the moved file newer than the stored date, so the reload has something to do once the
  // file is found.
  Touch(moved / "Furniture.OBX", 30);

  // Refused: result 1 and nothing changes.
  answer_ = 2;
  // Answer 2 declines to search, so the locator is not even called and the entry keeps its old
  // path.
  EXPECT_EQ(ReloadNamedEntryFromFile(d, 2, 0), kReloadLibraryNotFound);
  EXPECT_EQ(gLocateCalls, 0);

  answer_ = 1;
  gLocated = moved / "Furniture.OBX";
  EXPECT_EQ(ReloadNamedEntryFromFile(d, 2, 0), kReloadDone);
  EXPECT_EQ(gLocateCalls, 1);
  for (std::int16_t table : {2, 3}) {
    for (std::uint32_t i = 0; i < NamedEntryCount(d, table); ++i)
      EXPECT_EQ(NamedEntryPath(NamedEntry(d, table, i)), gLocated) << table << "/" << i;
  }
  // The others now find their file without asking.
  EXPECT_EQ(ReloadNamedEntryFromFile(d, 3, 0), kReloadDone);
  EXPECT_EQ(ReloadNamedEntryFromFile(d, 2, 1), kReloadDone);
  EXPECT_EQ(gLocateCalls, 1);
  // One alert for the refused attempt and one for the accepted one; the two reloads after them
  // asked nothing.
  EXPECT_EQ(alerts_.size(), 2u);

  // An entry without a library path is not an error: the reload reports that there is no file. It
  // was appended last, so its index is 2.
  NamedEntryRecord none;
  none.definition = Symbol2D(d, "Loose", 1).id;
  AddNamedEntry(d, 2, none);
  EXPECT_EQ(ReloadNamedEntryFromFile(d, 2, 2), kReloadNoFile);
}

// Saves a drawing whose symbols come from two libraries, reads it into a new document and compares
// tables, paths, dates and instances with the original.
TEST_F(SymbolEntriesTest, PlacedSymbolsOfTwoLibrariesAreSavedAndReopenedWhole) {
  const fs::path furniture = SaveLibrary("Furniture.OBX", 2);
  const fs::path doors = SaveLibrary("Doors.OBX", 5);
  TMainDocument& d = NewDrawing();
  TakeLibrary(d, furniture);
  // The second library's Door comes in under its own name.
  tb::Handle special = Symbol2D(d, "Special door", 5);
  Add(d, 2, special, doors, LibraryModificationDate(doors));
  TLayerHandler& space = *d.Space(1);
  for (std::int32_t n = 1; n <= 3; ++n)
    space.AddElement(Instance(d, 2, NamedEntryObject(d, 1, n)), false, false, false);
  space.AddElement(Instance(d, 3, NamedEntryObject(d, 2, 1)), false, true, false);
  const fs::path path = folder_ / "placed.OBX";
  d.GetFile()->Specify(path);
  d.SaveDrawingFile(kSaveCommand);

  auto* reopened = new TMainDocument();
  documents_.push_back(reopened);
  reopened->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  // The kinds must be in place before the file is read, so that the instances in it are handled by
  // the real instance kinds.
  InstallInstanceKinds(*reopened);
  reopened->GetFile()->Specify(path);
  reopened->ReadFromFile(false);
  TMainDocument& r = *reopened;

  for (std::int16_t table : {2, 3}) {
    SCOPED_TRACE(table);
    // A fatal check, because the loop below reads both tables with the first one's count.
    ASSERT_EQ(EntryTableNames(r, table), EntryTableNames(d, table));
    for (std::uint32_t i = 0; i < NamedEntryCount(d, table); ++i) {
      const NamedEntryRecord a = NamedEntry(d, table, i), b = NamedEntry(r, table, i);
      EXPECT_EQ(NamedEntryPath(b), NamedEntryPath(a));
      EXPECT_EQ(DateOf(r, table, i), DateOf(d, table, i));
      EXPECT_EQ(Right(tb::Handle(b.definition)), Right(tb::Handle(a.definition)));
    }
  }
  // Each instance names the reopened definition at its own table position.
  for (const bool in3D : {false, true}) {
    const TLayerG& before = in3D ? *d.Space(1)->list3D : *d.Space(1)->list2D;
    const TLayerG& after = in3D ? *r.Space(1)->list3D : *r.Space(1)->list2D;
    ASSERT_EQ(after.ElementCount(), before.ElementCount());
    for (std::int32_t i = 0; i < before.ElementCount(); ++i) {
      const tb::Handle x = before.ElementAt(i), y = after.ElementAt(i);
      const tb::Handle dx = ToolOfElement(x)->InstanceDefinition(x);
      const tb::Handle dy = ToolOfElement(y)->InstanceDefinition(y);
      // Checked before use: the name and number comparisons below mean nothing for an instance
      // that lost its definition.
      ASSERT_TRUE(dy) << i;
      EXPECT_EQ(EntryName(dy), EntryName(dx));
      // Definitions have other handles in the reopened document, so the position in the table is
      // compared instead.
      EXPECT_EQ(FindNamedEntry(r, EntryName(dy), in3D), FindNamedEntry(d, EntryName(dx), in3D));
      EXPECT_EQ(Right(y), Right(x));
    }
  }
}

// The lists a save writes: room for the groups of the 2D lists of every
// space and for those of the 3D list, nothing for other elements.
TEST_F(SymbolEntriesTest, TheLibraryIndexListsHaveRoomForEveryGroup) {
  TMainDocument& d = NewDrawing();
  // With no groups in the drawing no list is made at all, and the handles stay null.
  BuildListBlocks(d);
  EXPECT_FALSE(d.libraryIndex[0]);
  EXPECT_FALSE(d.libraryIndex[1]);
  d.Space(1)->AddElement(Symbol2D(d, "A", 1), false, false, false);
  d.Space(2)->AddElement(Symbol2D(d, "B", 1), false, false, false);
  d.Space(1)->AddElement(MakeLine(doc_test::Tool2D(d), 0, 0, 1, 1), false, false, false);
  d.Space(1)->AddElement(Group(d, "C", MakeLine(doc_test::Tool3D(d), 0, 0, 0, 1), kGroupOf3D),
                         false, true, false);
  // Symbols A and B lie in different spaces yet share the first list, while the plain line adds
  // nothing: two places for 2D and one for 3D.
  BuildListBlocks(d);
  EXPECT_EQ(d.libraryIndexCapacity[0], 2);
  EXPECT_EQ(d.libraryIndexCapacity[1], 1);
  EXPECT_EQ(tb::GetHandleSize(d.libraryIndex[0]), 2 * kLibraryEntrySize);
  EXPECT_EQ(tb::GetHandleSize(d.libraryIndex[1]), kLibraryEntrySize);
  // Building only makes room; the lists hold no entries yet, so the counts stay 0 while the
  // capacities are 2 and 1.
  EXPECT_EQ(d.libraryIndexCount[0], 0);
  EXPECT_EQ(d.libraryIndexCount[1], 0);
}

// Each case writes a damaged copy of the library over the good one and reloads the same symbol.
// The definition must keep every byte, whatever the reload reports.
TEST_F(SymbolEntriesTest, DamagedLibrariesLeaveTheDefinitionAsItWas) {
  const fs::path library = SaveLibrary("Furniture.OBX", 2);
  TMainDocument& d = NewDrawing();
  TakeLibrary(d, library);
  const tb::Handle door = NamedEntryObject(d, 1, 1);
  const std::vector<std::uint8_t> before = BytesOf(door);
  std::ifstream in(library, std::ios::binary);
  const std::vector<char> good((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  // Where the 2D list's entries sit in the file.
  tb::Handle list = LoadBlockByTypeAndId(library, kBlockLIBL, 3);
  ASSERT_TRUE(list);
  LibraryIndexEntry first;
  std::memcpy(&first, tb::Deref(list), sizeof first);
  tb::DisposeHandle(list);
  const std::string listBytes(reinterpret_cast<const char*>(&first), sizeof first);
  // The position of the list in the file is found by searching for the raw bytes of its first
  // entry, so the test does not depend on the order in which blocks are saved.
  const std::size_t at = std::string(good.begin(), good.end()).find(listBytes);
  ASSERT_NE(at, std::string::npos);

  struct Case {
    const char* name;
    std::function<void(std::vector<char>&)> damage;
  };
  const Case cases[] = {
      {"position past the end",
       [&](std::vector<char>& b) {
         // Points the entry 100 bytes beyond the end of the file, while the list itself stays
         // readable.
         const std::uint32_t far = std::uint32_t(b.size() + 100);
         std::memcpy(b.data() + at + offsetof(LibraryIndexEntry, position), &far, 4);
       }},
      {"position inside the header",
       [&](std::vector<char>& b) {
         // Byte 4 is inside the file but belongs to its header, so a check against the file size
         // alone would let it through.
         const std::uint32_t inside = 4;
         std::memcpy(b.data() + at + offsetof(LibraryIndexEntry, position), &inside, 4);
       }},
      {"file cut after the list", [&](std::vector<char>& b) { b.resize(at + sizeof first); }},
      {"list longer than the file",
       [&](std::vector<char>& b) {
         // The block's length word sits right before its data.
         const std::int32_t huge = 0x7FFFFF00;
         std::memcpy(b.data() + at - 4, &huge, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from the intact bytes, so the damage does not add up from case to case.
    std::vector<char> bytes = good;
    c.damage(bytes);
    std::ofstream(library, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    // The date must be newer than the stored one, otherwise the reload would return without
    // opening the damaged file.
    Touch(library, 60);
    const std::int32_t result = ReloadNamedEntryFromFile(d, 2, 0);
    // Either result is accepted, since the damage may or may not keep the symbol from being found;
    // the comparison after it is the firm requirement.
    EXPECT_TRUE(result == kReloadSymbolNotInLibrary || result == kReloadDone) << result;
    EXPECT_EQ(BytesOf(door), before);
  }
}

// Without an installed scaler, an element read from a library list is
// mirrored from that list's axes into those of space 1, where the symbol
// definitions are kept; lists whose axes agree leave it as it is.
TEST_F(SymbolEntriesTest, ALibraryElementIsMirroredFromItsListsAxesIntoThoseOfSpaceOne) {
  // Removes the recording scaler that SetUp installed, so the default mirroring is in effect;
  // TearDown puts the earlier scaler back.
  SetLibraryElementScaler(nullptr);
  TMainDocument& d = NewDrawing();
  struct Case {
    std::int16_t list;
    double first, second;  // the line's end after the mirroring
  };
  // The line ends at (2, 3). List 2 turns its first coordinate to -2 and list 4 its second to -3,
  // while lists 1, 3 and 6 leave both alone.
  const Case cases[] = {{1, 2, 3}, {2, -2, 3}, {3, 2, 3}, {4, 2, -3}, {6, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    tb::Handle h = MakeLine(doc_test::Tool2D(d), 0, 0, 2, 3);
    MirrorElementsBetweenAxes(d, h, c.list);
    EXPECT_DOUBLE_EQ(ElementVertex(h, 2)->first, c.first);
    EXPECT_DOUBLE_EQ(ElementVertex(h, 2)->second, c.second);
    // The line was never added to a document, so the test disposes of it itself.
    tb::DisposeHandle(h);
  }
}

}  // namespace
