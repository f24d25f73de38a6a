// The library dialog: only the entries the drawing lacks are listed, Add
// and a double click take the chosen ones at once, units are converted,
// an entry whose element lies past the file's end is listed but never
// read, and loading the library again offers only what is still missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "tests/views/windows/symbol_library_fixture.h"
#include "views/windows/symbol_library_load.h"

namespace symbol_test {
namespace {

using Names = std::vector<std::string>;

fs::path gLibrary;
bool ChooseLibrary(TMainDocument&, fs::path* path) {
  *path = gLibrary;
  return true;
}
std::function<bool(fw::TWindow&, TIndxLibAddDialogView&)> gScript;
int gRuns = 0;
bool ScriptedDialog(LibraryDialogState& state) {
  ++gRuns;
  fw::TWindow* window = MakeLibraryDialog(state);
  tb::ScopeExit close([window] { window->CloseAndRelease(); });
  auto* view = dynamic_cast<TIndxLibAddDialogView*>(window->FindSubviewById(fw::MakeID("VW01")));
  EXPECT_NE(view, nullptr);
  return view && gScript ? gScript(*window, *view) : false;
}

class LibraryDialogTest : public SymbolWindowTest {
 protected:
  void SetUp() override {
    SymbolWindowTest::SetUp();
    previousChooser_ = SetLibraryFileChooser(ChooseLibrary);
    previousRunner_ = SetLibraryDialogRunner(ScriptedDialog);
    gRuns = 0;
    gLibrary = SaveLibrary();
  }
  void TearDown() override {
    gScript = nullptr;
    SetLibraryDialogRunner(previousRunner_);
    SetLibraryFileChooser(previousChooser_);
    SymbolWindowTest::TearDown();
  }

  // Seven 2D symbols, "Chair" and "Door" already in the drawing; "Lamp"
  // keeps its units (code 7), "Sink" is in inches (code 6), "Table" names a
  // position past the file's end and "Vase" one whose element would run
  // past it.
  fs::path SaveLibrary() {
    TMainDocument& lib = NewDocument();
    InstallInstanceKinds(lib);
    for (const char* name : {"Bath", "Chair", "Door", "Lamp", "Sink", "Table", "Vase"})
      lib.Space(1)->AddElement(Symbol(lib, name, false, 4), false, false, false);
    const fs::path path = folder_ / "Parts.OBX";
    lib.GetFile()->Specify(path);
    lib.SaveDrawingFile(kSaveCommand);
    // Patch the index entries in the file.
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    tb::Handle list = LoadBlockByTypeAndId(path, kBlockLIBL, 3);
    EXPECT_TRUE(list);
    const std::size_t count = std::size_t(tb::GetHandleSize(list)) / kLibraryEntrySize;
    EXPECT_EQ(count, 7u);
    for (std::size_t i = 0; i < count; ++i) {
      LibraryIndexEntry e;
      std::memcpy(&e, tb::Deref(list) + i * kLibraryEntrySize, sizeof e);
      auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const char*>(&e),
                            reinterpret_cast<const char*>(&e) + sizeof e);
      EXPECT_NE(at, bytes.end());
      const std::string name = LibraryEntryName(e);
      if (name == "Lamp") e.list = 7;
      if (name == "Sink") e.list = 6;
      if (name == "Table") e.position = std::uint32_t(bytes.size() + 100);
      if (name == "Vase") e.position = std::uint32_t(bytes.size() - 6);
      std::memcpy(&*at, &e, sizeof e);
    }
    tb::DisposeHandle(list);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    // Kept for the symbols GUI scenario, which loads it through the window.
    std::error_code ignored;
    fs::copy_file(path, fs::path(ORB_BUILD_DIR) / "tests/views/windows/symbol_parts.obx",
                  fs::copy_options::overwrite_existing, ignored);
    return path;
  }
  static Names Listed(TIndxLibAddDialogView& v) {
    Names names;
    for (std::int32_t i = 1; i <= v.textList->GetNumberOfRows(); ++i)
      names.push_back(v.textList->ItemTextAt(i));
    return names;
  }
  static bool AddDimmed(fw::TWindow& w) {
    return dynamic_cast<fw::TControl*>(w.FindSubviewById(fw::MakeID("AUne")))->IsDimmed();
  }
  static void PressAdd(fw::TWindow& w, TIndxLibAddDialogView& v) {
    v.RespondToEvent(fw::mButtonHit, w.FindSubviewById(fw::MakeID("AUne")), nullptr);
  }
  // The extent of a table symbol's definition (max first, max second).
  std::pair<double, double> Extent(const char* name) {
    const tb::Handle h = NamedEntryObject(*doc_, 1, FindNamedEntry(*doc_, name, false));
    if (!h) return {-1, -1};
    const ElementRecord* e = ElementHeader(h);
    const double v = e->maxV, hMax = e->maxH;
    return {v, hMax};
  }

  LibraryFileChooser previousChooser_ = nullptr;
  LibraryDialogRunner previousRunner_ = nullptr;
};

TEST_F(LibraryDialogTest, OnlyMissingEntriesAreListedAndAddedAtOnce) {
  const std::uint32_t before = NamedEntryCount(*doc_, 2);
  bool previewShown = false;
  gScript = [&](fw::TWindow& w, TIndxLibAddDialogView& v) {
    EXPECT_EQ(Listed(v), (Names{"Bath", "Lamp", "Sink", "Table", "Vase"}));
    EXPECT_EQ(v.CurrentSymbolItem(), 1) << "the first entry is chosen";
    EXPECT_FALSE(AddDimmed(w));
    auto* preview = dynamic_cast<TIndxLibAddView*>(w.FindSubviewById(fw::MakeID("Draw")));
    EXPECT_NE(preview, nullptr);
    std::int16_t kind = 0;
    tb::Handle shown = preview ? preview->ElementToShow(&kind) : tb::kNoHandle;
    previewShown = bool(shown);
    EXPECT_EQ(kind, 2);
    if (shown) ToolOfElement(shown)->DisposeElement(&shown);
    SnapshotDialog(w, "symbol_load_dialog.png");
    // Nothing chosen: Add is dimmed and adds nothing.
    v.textList->SelectNone(true);
    v.UpdateControls();
    EXPECT_TRUE(AddDimmed(w));
    PressAdd(w, v);
    EXPECT_EQ(NamedEntryCount(*doc_, 2), before);
    // Two chosen: both go into the table and out of the list.
    v.textList->SelectCells(fw::GridCell{1, 1}, fw::GridCell{2, 1}, false, true);
    PressAdd(w, v);
    EXPECT_EQ(NamedEntryCount(*doc_, 2), before + 2);
    EXPECT_EQ(Listed(v), (Names{"Sink", "Table", "Vase"}));
    // A double click loads the chosen entry.
    v.textList->SelectCell(fw::GridCell{1, 1}, false, true);
    v.textList->OnMouseDownInside(2);
    EXPECT_EQ(Listed(v), (Names{"Table", "Vase"}));
    // The entries whose elements lie past the file's end show nothing and
    // are never added.
    for (std::int32_t row : {1, 2}) {
      v.textList->SelectCell(fw::GridCell{row, 1}, false, true);
      EXPECT_FALSE(preview && preview->ElementToShow(&kind)) << row;
    }
    v.textList->SelectCells(fw::GridCell{1, 1}, fw::GridCell{2, 1}, false, true);
    PressAdd(w, v);
    EXPECT_EQ(Listed(v), (Names{"Table", "Vase"}));
    EXPECT_EQ(NamedEntryCount(*doc_, 2), before + 3);
    return true;
  };
  OpenSymbolLibrary(*doc_);
  EXPECT_EQ(gRuns, 1);
  EXPECT_TRUE(previewShown);
  EXPECT_EQ(TableNames(2),
            (Names{"Bath", "Chair", "Door", "Lamp", "Point", "Sink", "Window", "Zone"}));
  EXPECT_GT(doc_->GetChangeCount(), 0u);
  // Code 7 keeps the coordinates; inches become metres.
  EXPECT_DOUBLE_EQ(Extent("Lamp").second, 4.0);
  EXPECT_NEAR(Extent("Sink").second, 4.0 * 0.0254, 1e-12);
  EXPECT_NEAR(Extent("Sink").first, 4.0 * 0.0254, 1e-12);

  // The library again: only the entry still missing is offered.
  gScript = [&](fw::TWindow&, TIndxLibAddDialogView& v) {
    EXPECT_EQ(Listed(v), (Names{"Table", "Vase"}));
    return false;
  };
  OpenSymbolLibrary(*doc_);
  EXPECT_EQ(gRuns, 2);
}

TEST_F(LibraryDialogTest, TheManagerLoadsThroughItsPopUpAndListsTheNewNames) {
  TIndxLibDialogView& m = Manager();
  gScript = [&](fw::TWindow& w, TIndxLibAddDialogView& v) {
    v.textList->SelectCells(fw::GridCell{1, 1}, fw::GridCell{1, 1}, false, true);
    PressAdd(w, v);
    return true;
  };
  ChooseAction(m, kLoadLibraryItem);
  EXPECT_EQ(gRuns, 1);
  EXPECT_EQ(Shown(m), (Names{"Bath", "Chair", "Door", "Window", "Zone"}));
  // A cancelled dialog takes nothing back into the table.
  gScript = [&](fw::TWindow& w, TIndxLibAddDialogView& v) {
    v.textList->SelectCell(fw::GridCell{1, 1}, false, true);
    PressAdd(w, v);
    return false;
  };
  ChooseAction(m, kLoadLibraryItem);
  EXPECT_EQ(Shown(m), (Names{"Bath", "Chair", "Door", "Window", "Zone"}));
}

TEST_F(LibraryDialogTest, ASymbolFromTheDialogIsReadAgainByItsFirstReload) {
  gScript = [&](fw::TWindow& w, TIndxLibAddDialogView& v) {
    v.textList->SelectCell(fw::GridCell{1, 1}, false, true);  // "Bath"
    PressAdd(w, v);
    return true;
  };
  OpenSymbolLibrary(*doc_);
  const std::int32_t bath = FindNamedEntry(*doc_, "Bath", false);
  ASSERT_GT(bath, 0);
  auto date = [&] { return NamedEntry(*doc_, 2, std::uint32_t(bath - 1)).modificationDate; };
  const std::uint32_t libraryDate = LibraryModificationDate(gLibrary);
  ASSERT_NE(libraryDate, 0u);
  // The record's date word is 0: the library's date is unknown to it.
  EXPECT_EQ(date(), 0u);
  // The first reload reads the symbol again and takes the library's date;
  // the next finds the date unchanged.
  TIndxLibDialogView& m = Manager();
  const std::int32_t row = [&] {
    for (std::int32_t i = 1; i <= m.textList->GetNumberOfRows(); ++i)
      if (m.textList->ItemTextAt(i) == "Bath") return i;
    return 0;
  }();
  ASSERT_GT(row, 0);
  for (int reload = 1; reload <= 2; ++reload) {
    SCOPED_TRACE(reload);
    m.textList->SelectCell(fw::GridCell{row, 1}, false, true);
    alerts.clear();
    ChooseAction(m, kReloadSymbolsItem);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(date(), libraryDate);
  }
}

}  // namespace
}  // namespace symbol_test
