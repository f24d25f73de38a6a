// Picking library files: the listing of the two materials folders, the
// add-materials dialog's search, preview and 'add ' button, the
// name-and-place dialog's OK, and importing a library file from elsewhere.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <fstream>

#include "attributes/document_binding.h"
#include "attributes/material_document.h"
#include "attributes/material_library_dialogs.h"
#include "attributes/materials_handler.h"
#include "attributes_fixture.h"
#include "core/app_globals.h"
#include "document/main_document.h"
#include "material_dialogs_fixture.h"
#include "material_test_support.h"
#include "platform/framework/application.h"
#include "platform/framework/stream.h"
#include "ui/look/controls.h"

namespace attrtest {
namespace {

// A library file with a 40 x 40 preview made from a texture of one colour.
void WriteLibraryFile(const fs::path& path, Rgb colour) {
  // Opening a file for writing does not create its folder, so the folder is made first. Callers
  // can pass a path in a Materials folder that does not exist yet.
  fs::create_directories(path.parent_path());
  TMaterialDocument doc;
  // A fatal assertion leaves just this helper. The calling test runs on, without the library file
  // on disk.
  ASSERT_TRUE(doc.BuildMaterialPictures(MakeTexture(16, 16, [&](int, int) { return colour; })));
  fw::THandleStream stream(tb::NewHandle(0), true);
  doc.WriteMaterial(stream);
  // The handle starts at size 0 and grows as the material is written, so its size is read after
  // WriteMaterial and gives the exact byte count for the disk file.
  const tb::Handle h = stream.GetHandle();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(tb::Deref(h)), tb::GetHandleSize(h));
}

// Gives the tests a drawing made on first use, the folder beside it, and an add-materials dialog
// that cleans up after itself.
class MaterialLibrary : public MaterialDialogsTest {
 protected:
  // The file chooser is taken out first, because tests install lambdas that capture their local
  // variables by reference, and those are gone by now. The drawing is freed while the base fixture
  // is still set up.
  void TearDown() override {
    SetMaterialFileChooser(nullptr);
    if (drawing_) drawing_->Free();
    MaterialDialogsTest::TearDown();
  }

  // A drawing saved as "site/plan.OBX" (an empty file stands for it).
  TMainDocument* Drawing() {
    // Later calls return the same document, so the listing, the import and the checks of one test
    // all speak of one drawing.
    if (drawing_) return drawing_;
    fs::create_directories(dir_ / "site");
    std::ofstream(dir_ / "site" / "plan.OBX") << "";
    drawing_ = new TMainDocument();
    drawing_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    auto* file = new fw::TFile();
    file->Specify(dir_ / "site" / "plan.OBX");
    drawing_->SetFile(file);
    return drawing_;
  }
  // Just the path: nothing is created here. The import test relies on this folder being absent at
  // first.
  fs::path BesideDir() const { return dir_ / "site" / "Materials"; }

  std::vector<std::string> Names(const TNames63SortedList& list) {
    std::vector<std::string> out;
    // The list counts from 1, so the last valid index is GetSize() itself.
    for (fw::ArrayIndex i = 1; i <= list.GetSize(); ++i) out.push_back(list.NameAt(i));
    return out;
  }

  // The add-materials window with the listing of both folders.
  struct AddDialog {
    fw::TWindow* window = nullptr;
    TSDinamArrTextListView* list = nullptr;
    TNames63SortedList* names = nullptr;
    // The window closes before the names are freed, because its list view was given that same
    // list. The window can still be null here if the template could not be built.
    ~AddDialog() {
      if (window) window->CloseAndRelease();
      fw::FreeIfObject(names);
    }
  };
  // Fills a caller's object instead of returning one, because ASSERT needs a void function. When
  // an assertion stops it halfway, the destructor still closes and frees what was made up to then.
  void OpenAddDialog(AddDialog& d) {
    d.names = ListLibraryMaterials(Drawing(), nullptr);
    d.window = fw::NewWindowFromTemplate(1011);
    ASSERT_NE(d.window, nullptr);
    d.list = dynamic_cast<TSDinamArrTextListView*>(d.window->FindSubviewById(Id("TeLi")));
    ASSERT_NE(d.list, nullptr);
    d.list->SetDrawing(Drawing());
    d.list->SetList(d.names);
    d.window->Open();
  }
  // The first selected cell is asked for after checking that there is a selection. The result ""
  // therefore stands for no selected row, and v is the row number.
  static std::string Selected(const TSDinamArrTextListView& list) {
    return list.GetSelection().empty() ? "" : list.ItemTextAt(list.FirstSelectedCell().v);
  }

  // Null until Drawing() is first called, and then owned by the fixture, which frees it in
  // TearDown.
  TMainDocument* drawing_ = nullptr;
};

// The names come out in capitals, without the extension and sorted. A file counts by its first
// four bytes as well as by its name: both a wrong start and a wrong extension keep it out.
TEST_F(MaterialLibrary, ListingShowsEachLibraryFileOnceByItsName) {
  struct Entry {
    fs::path folder;
    const char* name;
    const char* first4;  // null: a library file written by a material
  };
  const fs::path own = MaterialsDir(), beside = BesideDir();
  const Entry entries[] = {
      {own, "Oak.OBM", nullptr},  {beside, "OAK", "2.1V"},     // one name for the pair
      {own, "pine.obm", nullptr}, {own, "Legacy", "1.1V"},     // no extension, little-endian
      {beside, "Old", "V1.0"},    {own, "notes.txt", "V1.2"},  // big-endian; a text file
      {own, "README", "# Re"},    {own, "Oak.OBM.bak", "2.1V"},
  };
  for (const Entry& e : entries) {
    // Entries with a version get four bytes and 352 zeros, 356 bytes in all. "notes.txt" and
    // "Oak.OBM.bak" start with a version just as the listed files do, so it is their extension
    // that rules them out; "README" fails on its content.
    if (e.first4) {
      fs::create_directories(e.folder);
      std::ofstream(e.folder / e.name, std::ios::binary) << e.first4 << std::string(352, '\0');
    } else {
      WriteLibraryFile(e.folder / e.name, Rgb{1, 2, 3});
    }
  }
  TNames63SortedList* all = ListLibraryMaterials(Drawing(), nullptr);
  // Eight files give four names: "Oak.OBM" and "OAK" fall together although they lie in different
  // folders, and three files are left out.
  EXPECT_EQ(Names(*all), (std::vector<std::string>{"LEGACY", "OAK", "OLD", "PINE"}));
  TNames63SortedList exclude;
  // One name is given in capitals and one in mixed case; both must drop their file from the
  // listing.
  exclude.AddName("PINE");
  exclude.AddName("Old");
  TNames63SortedList* rest = ListLibraryMaterials(Drawing(), &exclude);
  EXPECT_EQ(Names(*rest), (std::vector<std::string>{"LEGACY", "OAK"}));
  // Without a drawing only the program's folder counts.
  TNames63SortedList* ownOnly = ListLibraryMaterials(nullptr, nullptr);
  EXPECT_EQ(Names(*ownOnly), (std::vector<std::string>{"LEGACY", "OAK", "PINE"}));
  // Each call returns a new list that the caller has to free.
  for (TNames63SortedList* l : {all, rest, ownOnly}) l->Free();
}

TEST_F(MaterialLibrary, TypingInFindSelectsTheFirstNameAtOrAfterIt) {
  for (const char* name : {"Ash", "Beech", "Birch", "Cedar", "Elm"})
    WriteLibraryFile(MaterialsDir() / (std::string(name) + ".OBM"), Rgb{9, 9, 9});
  AddDialog d;
  OpenAddDialog(d);
  EXPECT_EQ(Selected(*d.list), "ASH");  // row 1 to start
  auto* find = dynamic_cast<fw::TEditText*>(d.window->FindSubviewById(Id("Find")));
  ASSERT_NE(find, nullptr);
  // "d" lies between CEDAR and ELM and goes on to ELM. "zz" sorts after every name and stays on
  // the last row, while an empty text goes back to the first.
  const std::pair<const char*, const char*> cases[] = {
      {"b", "BEECH"}, {"bi", "BIRCH"}, {"BIRCH", "BIRCH"}, {"c", "CEDAR"},
      {"d", "ELM"},   {"zz", "ELM"},   {"", "ASH"},
  };
  for (const auto& [typed, selected] : cases) {
    SCOPED_TRACE(typed);
    find->SetText(typed, false);
    // The text is set by the program, so the event that typing would cause is sent by hand, with
    // the field as its source.
    d.list->RespondToEvent(kTextMayHaveChangedEvent, find, nullptr);
    EXPECT_EQ(Selected(*d.list), selected);
    // The cases run on one open dialog, so this also shows that a new search replaces the old
    // selection instead of adding to it.
    EXPECT_EQ(d.list->CountSelected(), 1);
  }
}

TEST_F(MaterialLibrary, SelectingARowShowsItsPreviewAndAddMovesRowsToTheChosenNames) {
  WriteLibraryFile(MaterialsDir() / "Ash.OBM", Rgb{200, 30, 30});
  WriteLibraryFile(MaterialsDir() / "Beech.OBM", Rgb{30, 160, 30});
  WriteLibraryFile(BesideDir() / "Cedar.OBM", Rgb{30, 30, 200});
  AddDialog d;
  OpenAddDialog(d);
  auto* draw = dynamic_cast<TAddMaterialShowView*>(d.window->FindSubviewById(Id("Draw")));
  auto* add = dynamic_cast<fw::TControl*>(d.window->FindSubviewById(Id("add ")));
  auto* find = dynamic_cast<fw::TEditText*>(d.window->FindSubviewById(Id("Find")));
  ASSERT_TRUE(draw && add && find);
  // Row 3 is CEDAR in the sorted list, the one file that lies beside the drawing. The preview must
  // therefore be found in the second folder.
  d.list->SelectCell(fw::GridCell{3, 1}, false, true);
  ASSERT_TRUE(draw->GetPicture());
  EXPECT_EQ(tb::GetPictureFrame(draw->GetPicture()), (tb::Rect{0, 0, 40, 40}));
  // The three files have different colours, so the middle pixel tells which file the preview was
  // read from.
  EXPECT_EQ(DrawnPicture(draw->GetPicture()).At(20, 20), (Rgb{30, 30, 200}));
  EXPECT_EQ(find->GetText(), "CEDAR");
  EXPECT_TRUE(add->IsViewEnabled());
  Shoot("attributes_add_materials_dialog.png");

  // 'add ' of the last row selects the new last row.
  auto* window = dynamic_cast<TAddMaterialsWindow*>(d.window);
  ASSERT_NE(window, nullptr);
  // Called directly in place of a click on the button. The selected rows leave the list and join
  // the chosen names.
  window->AddSelectedNames();
  // The view works on the very list it was given, so the removal shows in d.names as well.
  EXPECT_EQ(Names(*d.names), (std::vector<std::string>{"ASH", "BEECH"}));
  EXPECT_EQ(d.list->GetNumberOfRows(), 2);
  EXPECT_EQ(Selected(*d.list), "BEECH");
  // Two rows at once: the list is empty, nothing selected, 'add ' dimmed.
  d.list->SelectCells(fw::GridCell{1, 1}, fw::GridCell{2, 1}, false, true);
  window->AddSelectedNames();
  // CEDAR is still there from the first call: chosen names add up over several calls and stay
  // sorted.
  EXPECT_EQ(Names(*d.list->ChosenNames()), (std::vector<std::string>{"ASH", "BEECH", "CEDAR"}));
  EXPECT_EQ(d.list->GetNumberOfRows(), 0);
  EXPECT_TRUE(d.list->GetSelection().empty());
  EXPECT_FALSE(add->IsViewEnabled());
  EXPECT_FALSE(draw->GetPicture());
  EXPECT_EQ(find->GetText(), "");
}

TEST_F(MaterialLibrary, TheNameDialogsOkIsDimmedWhileTheNameIsEmpty) {
  fw::TWindow* window = fw::NewWindowFromTemplate(1045);
  // The cast gives null both for a missing window and for one of another class, so this one check
  // covers both.
  ASSERT_NE(dynamic_cast<TSaveMaterialWindow*>(window), nullptr);
  auto* field = dynamic_cast<fw::TEditText*>(window->FindSubviewById(Id("EdTe")));
  auto* ok = dynamic_cast<fw::TControl*>(window->FindSubviewById(fw::kOkItem));
  ASSERT_TRUE(field && ok);
  // The order empty, filled, empty, filled makes the button change in both directions, so a state
  // that sticks after the first change would be noticed.
  for (const std::string text : {"", "Slate", "", "x"}) {
    field->SetText(text, false);
    window->RespondToEvent(kTextMayHaveChangedEvent, field, nullptr);
    EXPECT_EQ(ok->IsDimmed(), text.empty()) << text;
  }
  window->CloseAndRelease();
}

TEST_F(MaterialLibrary, ImportCopiesIntoTheChosenFolderAndKeepsTheOldFileOnRefusalOrFailure) {
  const fs::path elsewhere = dir_ / "downloads" / "Ash.OBM";
  WriteLibraryFile(elsewhere, Rgb{10, 20, 30});
  const auto size = fs::file_size(elsewhere);
  // Beside the drawing (choice 1), the folder made as it is needed.
  fs::path file = elsewhere;
  // What to do in the dialog is set up before the import is called, because the call does not
  // return until the dialog has been answered.
  Then([](fw::TWindow& w) {
    EXPECT_NE(Text(w, "text").find("\"Ash.OBM\""), std::string::npos) << Text(w, "text");
    Press(w, "Pla1");
    Press(w, "ok  ");
  });
  // The result is the chosen place, and the path argument works both ways: it goes in as the
  // source and comes back as the path of the copy.
  EXPECT_EQ(ImportMaterialFile(Drawing(), file), kMaterialBesideDrawing);
  EXPECT_EQ(file, BesideDir() / "Ash.OBM");
  EXPECT_EQ(fs::file_size(file), size);
  // Into the program's folder, where a file of that name exists already.
  fs::create_directories(MaterialsDir());
  // "mine" is 4 bytes long, so the file size alone tells later whether the old file is still there
  // (4) or was replaced (size).
  std::ofstream(MaterialsDir() / "Ash.OBM") << "mine";
  struct Case {
    const char* name;
    std::int16_t answer;  // to "replace it?"
    std::int16_t place;
    std::uintmax_t sizeAfter;
  };
  // The refusal has to run first, since replacing the file would destroy the 4-byte one it checks
  // for. Answer 2 gives result 0 and leaves 4 bytes; answer 1 gives place 2 and the full size.
  for (const Case& c : {Case{"do not replace", 2, 0, 4}, Case{"replace", 1, 2, size}}) {
    SCOPED_TRACE(c.name);
    // Set again for each case, because a successful import leaves the path of the copy in it.
    file = elsewhere;
    alertAnswers_ = {c.answer};
    Then([](fw::TWindow& w) {
      Press(w, "Pla2");
      Press(w, "ok  ");
    });
    EXPECT_EQ(ImportMaterialFile(Drawing(), file), c.place);
    EXPECT_EQ(fs::file_size(MaterialsDir() / "Ash.OBM"), c.sizeAfter);
  }
  // Cancel copies nothing.
  std::ofstream(MaterialsDir() / "Ash.OBM") << "mine";
  file = elsewhere;
  Then([](fw::TWindow& w) { Press(w, "cncl"); });
  // Cancelling and refusing to replace give the same result, 0, and here the path must still be
  // that of the source.
  EXPECT_EQ(ImportMaterialFile(Drawing(), file), 0);
  EXPECT_EQ(file, elsewhere);
  EXPECT_EQ(fs::file_size(MaterialsDir() / "Ash.OBM"), 4u);
}

TEST_F(MaterialLibrary, AFailedCopyKeepsTheOldFile) {
  const fs::path elsewhere = dir_ / "downloads" / "Ash.OBM";
  WriteLibraryFile(elsewhere, Rgb{10, 20, 30});
  fs::create_directories(MaterialsDir());
  std::ofstream(MaterialsDir() / "Ash.OBM") << "mine";
  // The program's folder becomes read-only for an ordinary user.
  for (const fs::path& p : {dir_, dir_ / "data", dir_ / "data" / "orbidraft", dir_ / "downloads"})
    fs::permissions(p, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(elsewhere, fs::perms::owner_all | fs::perms::others_read);
  // The owner may still write to the old file itself. It is the folder, closed to new entries by
  // the next call, that has to make the copy fail.
  fs::permissions(MaterialsDir() / "Ash.OBM", fs::perms::owner_all | fs::perms::others_read);
  fs::permissions(MaterialsDir(), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  // Permission bits do not hold root back, so under root the thread takes another user's identity
  // for file access alone. Both calls return the previous id, which is kept for switching back.
  const bool root = ::geteuid() == 0;
  const int uid = root ? setfsuid(65534) : 0;
  const int gid = root ? setfsgid(65534) : 0;
  fs::path file = elsewhere;
  // Answer 1 agrees to replace the old file, so the import gets as far as writing.
  alertAnswers_ = {1};
  Then([](fw::TWindow& w) { Press(w, "ok  "); });
  bool raised = false;
  try {
    ImportMaterialFile(nullptr, file);
  } catch (const tb::FailureError& e) {
    raised = true;
    EXPECT_NE(e.code(), 0);
  }
  // The thread's own ids come back before the checks and the clean-up, which need normal access to
  // the files.
  if (root) {
    setfsgid(gid);
    setfsuid(uid);
  }
  EXPECT_TRUE(raised);
  EXPECT_EQ(file, elsewhere);
  EXPECT_EQ(fs::file_size(MaterialsDir() / "Ash.OBM"), 4u);
  // The old file must be the only entry: a half-written or temporary copy left in the folder would
  // show up here.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(MaterialsDir())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"Ash.OBM"});
}

TEST_F(MaterialLibrary, FindElsewhereAndLocatingAMissingFileImportTheChosenFile) {
  const fs::path elsewhere = dir_ / "downloads" / "Ash.OBM";
  WriteLibraryFile(elsewhere, Rgb{10, 20, 30});
  // Stands in for the user picking a file: it fills in the path and returns true. It refers to a
  // local variable, so TearDown has to remove it.
  SetMaterialFileChooser([&](fs::path* file) {
    *file = elsewhere;
    return true;
  });
  // 'find' in the add-materials dialog: the copy's name is chosen.
  AddDialog d;
  OpenAddDialog(d);
  // OK is pressed without choosing a place, and the copy is expected in the program's folder even
  // though there is a drawing.
  Then([](fw::TWindow& w) { Press(w, "ok  "); });
  dynamic_cast<TAddMaterialsWindow*>(d.window)->FindElsewhere();
  EXPECT_EQ(Names(*d.list->ChosenNames()), std::vector<std::string>{"ASH"});
  EXPECT_TRUE(fs::is_regular_file(MaterialsDir() / "Ash.OBM"));
  // Locating a missing file: the first button, then the import.
  const fs::path other = dir_ / "downloads" / "Elm.OBM";
  WriteLibraryFile(other, Rgb{1, 1, 1});
  SetMaterialFileChooser([&](fs::path* file) {
    *file = other;
    return true;
  });
  alertAnswers_ = {1};
  Then([](fw::TWindow& w) { Press(w, "ok  "); });
  EXPECT_TRUE(MaterialsAskToLocate("Elm.OBM", nullptr));
  EXPECT_TRUE(fs::is_regular_file(MaterialsDir() / "Elm.OBM"));
  alertAnswers_ = {2};  // the second button: not looked for
  EXPECT_FALSE(MaterialsAskToLocate("Oak.OBM", nullptr));
}

TEST_F(MaterialLibrary, ATableReadForADrawingFindsTheFilesBesideIt) {
  WriteLibraryFile(BesideDir() / "brick.OBM", Rgb{150, 60, 30});
  TMaterialsHandler written;
  // Without a drawing the scan does not look in the folder beside it, so the brick file is added
  // by hand with its full path.
  written.MaterialsScanLibraryFolder(nullptr);
  ASSERT_EQ(written.MaterialsAddLibraryFile(
                new TMaterialFile("brick.OBM", BesideDir() / "brick.OBM"), true),
            0);
  // Written once and read twice, so the two cases differ in nothing but the drawing they are
  // given.
  const std::vector<std::uint8_t> bytes = WriteToMemory([&] { written.Write(nullptr); });
  struct Case {
    bool withDrawing;
    fs::path found;
  };
  // With the drawing, the stored name leads back to the file beside it. Without it the entry is
  // still read and keeps its name, but its path is empty.
  for (const Case& c : {Case{true, BesideDir() / "brick.OBM"}, Case{false, fs::path()}}) {
    SCOPED_TRACE(c.withDrawing);
    AttributeDocument doc;
    if (c.withDrawing) doc.drawingFile = DrawingFileOnDisk(Drawing());
    TMaterialsHandler read;
    read.MaterialsScanLibraryFolder(nullptr);
    EXPECT_TRUE(ReadFromMemory(bytes, [&] { return read.Read(&doc); }));
    // Two entries: the built-in first one and the brick, which is why the checks look at number 2.
    ASSERT_EQ(read.CountEntries(), 2);
    ASSERT_NE(read.File(2), nullptr);
    EXPECT_EQ(read.File(2)->Name(), "brick.OBM");
    EXPECT_EQ(read.File(2)->Path(), c.found);
  }
}

// A material saved beside "the drawing" goes beside the drawing the user
// works in, which need not be the one opened last; with no drawing in
// front, the one opened last is taken.
TEST_F(MaterialLibrary, AMaterialIsSavedBesideTheDrawingInFront) {
  // The application object lives on the test's stack while the drawing outlives it until TearDown,
  // so both documents are taken out of it before the test ends.
  fw::TApplication app;
  ASSERT_EQ(fw::GetApplication(), &app);
  TMainDocument* site = Drawing();
  fs::create_directories(BesideDir());
  const fs::path yardDir = dir_ / "yard";
  fs::create_directories(yardDir / "Materials");
  std::ofstream(yardDir / "plan.OBX") << "";
  auto* yard = new TMainDocument();
  yard->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  auto* yardFile = new fw::TFile();
  yardFile->Specify(yardDir / "plan.OBX");
  yard->SetFile(yardFile);
  app.AddDocument(site);
  app.AddDocument(yard);  // opened last

  struct Case {
    TMainDocument* front;
    const char* name;
    fs::path expected, elsewhere;
  };
  const Case cases[] = {
      {site, "Slate", BesideDir() / "Slate.OBM", yardDir / "Materials" / "Slate.OBM"},
      {nullptr, "Basalt", yardDir / "Materials" / "Basalt.OBM", BesideDir() / "Basalt.OBM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFrontDocument = c.front;
    // The choice is checked by itself first, so a wrong drawing can be told apart from a fault in
    // saving.
    EXPECT_EQ(CurrentMaterialDrawing(), c.front ? c.front : yard);
    auto* doc = static_cast<TMaterialDocument*>(NewMaterialDocument(nullptr));
    // Place and name are set beforehand, and no dialog answer is prepared for the save. The name
    // has no extension; the file on disk must get ".OBM".
    doc->SetSavePlace(kMaterialBesideDrawing);
    doc->SetPendingFileName(c.name);
    doc->Save(fw::cClose);
    doc->Free();
    EXPECT_TRUE(fs::is_regular_file(c.expected));
    EXPECT_FALSE(fs::exists(c.elsewhere));
  }
  // Cleared before the documents go, so the global does not point at a freed drawing in a later
  // test.
  gFrontDocument = nullptr;
  app.ForgetDocument(site);
  app.ForgetDocument(yard);
  // Only the second drawing is freed here; the first belongs to the fixture.
  yard->Free();
}

}  // namespace
}  // namespace attrtest
