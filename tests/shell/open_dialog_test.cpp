// What the open dialog of each command offers: the template, filter, hook
// and prompt; the filters as tables of items; the drawing preview and the
// kind of a file chosen as text.
#include "shell/open_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/framework/file.h"
#include "platform/resources/resource_manager.h"
#include "shell/app_menus.h"

namespace {

namespace fs = std::filesystem;

// A catalog item as the filters see it.
struct Item {
  // The record below points at this string, so an Item has to stay where it was built: a copy's pb
  // would still point at the name of the Item it was copied from. The tables construct each Item
  // directly in its row, and the loops take rows by reference, which keeps the pointer good.
  tb::Str255 name;
  tb::CInfoPBRec pb;
  Item(const char* n, bool folder = false, tb::OSType type = 0) : name(n) {
    pb.ioNamePtr = &name;
    if (folder) pb.ioFlAttrib = tb::kDirectoryAttrib;
    // With the default type 0 a row is judged by its name or folder flag. The rows that pass a
    // type use names without an extension, so there only the type can let the item through.
    pb.ioFlFndrInfo.fdType = type;
  }
};

TEST(OpenDialogParameters, EachCommandGetsItsTemplateFilterHookAndPrompt) {
  struct Case {
    std::int16_t command;
    std::int16_t templateId;
    OpenFileFilter filter;
    FileDialogCallback hook;
    std::int16_t prompt;
  };
  // Filters and hooks are compared as function pointers, so a row asks for that very function, and
  // nullptr asks for none at all. Command 8600 expects neither, while 778 expects a real filter
  // that hides files.
  const Case cases[] = {
      {20, kOpenPreviewDialogTemplate, OpenableFileFilter, DrawingPreviewHook, 1},
      {kOpenDialogCommand, kOpenPreviewDialogTemplate, OpenableFileFilter, DrawingPreviewHook, 1},
      {800, kOpenPreviewDialogTemplate, DrawingFileFilter, DrawingPreviewHook, 6},
      {15200, kOpenPreviewDialogTemplate, DrawingOrExchangeFileFilter, DrawingPreviewHook, 3},
      {15201, kOpenPreviewDialogTemplate, DrawingOrExchangeFileFilter, DrawingPreviewHook, 3},
      {209, kImportDialogTemplate, ImportFormatFileFilter, nullptr, 2},
      {779, kImportDialogTemplate, ImportFormatFileFilter, nullptr, 5},
      {776, kImportDialogTemplate, MaterialLibraryFileFilter, nullptr, 1},
      {777, kImportDialogTemplate, SearchedLibraryFileFilter, LibrarySearchHook, 7},
      {778, kImportDialogTemplate, NoFileFilter, nullptr, 4},
      {8600, kImportDialogTemplate, nullptr, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const OpenDialogParameters p = OpenDialogParametersFor(c.command);
    EXPECT_EQ(p.templateId, c.templateId);
    EXPECT_EQ(p.filter, c.filter);
    EXPECT_EQ(p.hook, c.hook);
    EXPECT_EQ(p.promptItem, c.prompt);
  }
}

TEST(OpenDialogFilters, FiltersHideWhatTheCommandCannotOpen) {
  // The filter is handed only the catalog record and a null pointer, so the library it looks for
  // must be set beforehand; the two library rows depend on this call.
  SetSearchedLibraryName("Doors.obx");
  struct Case {
    const char* what;
    OpenFileFilter filter;
    Item item;
    bool hidden;
  };
  // A filter returns true to hide an item. Names match without regard to case, and the drawing
  // extension counts anywhere in the name: plan.OBX.bak stays visible. The same form.obt is shown
  // for Open but hidden for 15200.
  const Case cases[] = {
      {"drawing", DrawingFileFilter, Item("plan.obx"), false},
      {"template", DrawingFileFilter, Item("Form.OBT"), false},
      {"extension inside the name", DrawingFileFilter, Item("plan.OBX.bak"), false},
      {"drawing by type", DrawingFileFilter, Item("plan", false, tb::FourCC("QBDa")), false},
      {"text", DrawingFileFilter, Item("notes.txt"), true},
      {"folder", DrawingFileFilter, Item("Projects", true), false},
      {"dwg for Open", OpenableFileFilter, Item("site.DWG"), false},
      {"template for Open", OpenableFileFilter, Item("form.obt"), false},
      {"text for Open", OpenableFileFilter, Item("notes.txt"), true},
      {"dxf for 15200", DrawingOrExchangeFileFilter, Item("site.dxf"), false},
      {"template for 15200", DrawingOrExchangeFileFilter, Item("form.obt"), true},
      {"materials", MaterialLibraryFileFilter, Item("wood.OBM"), false},
      {"drawing as materials", MaterialLibraryFileFilter, Item("plan.OBX"), true},
      {"the library", SearchedLibraryFileFilter, Item("DOORS.OBX"), false},
      {"another library", SearchedLibraryFileFilter, Item("Windows.OBX"), true},
      {"no file for 778", NoFileFilter, Item("wood.OBM"), true},
      {"folders for 778", NoFileFilter, Item("Library", true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.filter(&c.item.pb, nullptr), c.hidden);
  }
  // The searched name outlives this test, so it is not left at Doors.obx for the tests that run
  // later.
  SetSearchedLibraryName("");
}

TEST(OpenDialogFilters, ImportFilterFollowsTheChosenFormat) {
  struct Case {
    const char* what;
    ImportFormatChoice choice;
    Item item;
    bool hidden;
  };
  // The choice holds a format number and the show-all flag. The same IGES name passes under 10 and
  // is hidden under 9, and the 3DMF type passes under 5 but not under 4. Folders pass whatever the
  // format, so the user can still browse.
  const Case cases[] = {
      {"show all", {10, true}, Item("anything.xyz"), false},
      {"folder", {10, false}, Item("Drawings", true), false},
      {"long IGES name", {10, false}, Item("part.IGES"), false},
      {"IGES name, other format", {9, false}, Item("part.iges"), true},
      {"long HPGL name", {9, false}, Item("plot.hpgl"), false},
      {"AI name", {16, false}, Item("logo.ai"), false},
      {"PICT by type", {4, false}, Item("scan", false, tb::FourCC("PICT")), false},
      {"3DMF by type", {5, false}, Item("model", false, tb::FourCC("3DMF")), false},
      {"3DMF type, other format", {4, false}, Item("model", false, tb::FourCC("3DMF")), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows are const, so the filter gets a pointer to a local copy that it may write through.
    ImportFormatChoice choice = c.choice;
    EXPECT_EQ(ImportFormatFileFilter(&c.item.pb, &choice), c.hidden);
  }
}

TEST(OpenDialogFilters, ATextFileTakesTheOfferedKindOfItsExtension) {
  // The last argument is how many entries of this list count as offered. With 3, site.dxf finds
  // its own type; with 1, only the first entry is looked at and the same name falls back to TEXT.
  const tb::OSType offered[] = {tb::FourCC("QBDa"), tb::FourCC("DXF "), tb::FourCC("DWG ")};
  EXPECT_EQ(OfferedTypeForTextFile("SITE.DXF", offered, 3), tb::FourCC("DXF "));
  EXPECT_EQ(OfferedTypeForTextFile("site.dwg", offered, 3), tb::FourCC("DWG "));
  EXPECT_EQ(OfferedTypeForTextFile("notes.txt", offered, 3), tb::FourCC("TEXT"));
  EXPECT_EQ(OfferedTypeForTextFile("site.dxf", offered, 1), tb::FourCC("TEXT"));  // not offered
  EXPECT_TRUE(LibraryNameMatches("doors.OBX", "Doors.obx"));
  EXPECT_FALSE(LibraryNameMatches("doors.OBX", ""));
}

// Stands in for the real preview maker: it ignores the document and returns a four-byte block, a
// size the test can recognise after the file is read back.
tb::Handle SmallPreview(TMainDocument&) {
  tb::Handle h = tb::NewHandle(4);
  std::memcpy(tb::Deref(h), "PICT", 4);
  return h;
}

TEST(DrawingPreview, ADrawingShowsItsPreviewBlockAndOtherFilesNone) {
  const std::string resources =
      std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
  const tb::ResFileRef ref = tb::OpenResFile(resources + "/" + tb::kApplicationResFileName);
  ASSERT_NE(ref, tb::kNoResFile);
  std::string pattern = (fs::temp_directory_path() / "orbpreview-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so the folder path may be taken from
  // pattern only after this call.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    d->GetFile()->Specify(folder / "plan.OBX");
    const PreviewMaker previous = SetPreviewMaker(SmallPreview);
    d->SaveDrawingFile(kSaveCommand);
    // The same document is pointed at a second path, so one drawing yields both files.
    d->GetFile()->Specify(folder / "bare.OBX");
    // The stub must be gone before the second save; otherwise bare.OBX would carry a preview block
    // too and the no-picture check below would fail.
    SetPreviewMaker(previous);
    d->SaveDrawingFile(kSaveCommand);
    d->Free();
  }
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // preview looks at it.
  std::ofstream(folder / "notes.txt") << "x";

  DrawingPreviewState state;
  ShowDrawingPreview(state, folder / "plan.OBX");
  ASSERT_TRUE(state.picture);
  EXPECT_EQ(tb::GetHandleSize(state.picture), 4);
  // readCount tells a fresh read from a reuse: it must still be 1 after the second call with the
  // same path.
  EXPECT_EQ(state.readCount, 1);
  // The same file again is not read again.
  ShowDrawingPreview(state, folder / "plan.OBX");
  EXPECT_EQ(state.readCount, 1);
  // A drawing without a preview, a text file, a folder: no picture.
  for (const fs::path& p : {folder / "bare.OBX", folder / "notes.txt", folder}) {
    SCOPED_TRACE(p.string());
    // The state still holds the picture of plan.OBX on the first pass, so this also checks that an
    // old picture is dropped when the next choice has none.
    ShowDrawingPreview(state, p);
    EXPECT_FALSE(state.picture);
  }
  state.Forget();
  // With an error code, remove_all reports a failed cleanup here instead of throwing out of the
  // test.
  std::error_code ec;
  fs::remove_all(folder, ec);
  tb::CloseResFile(ref);
}

}  // namespace
