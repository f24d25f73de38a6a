/*
 * Checks the file dialogs at three levels: the filter parsing and pattern matching, the
 * FileDialogModel that lists folders and judges names without a window, and the whole dialog run
 * through RunFileDialog or the Win32 calls. The dialog tests queue input beforehand or from
 * onIdle_, which the modal loop calls while it waits, and a step counter there decides what to
 * send next. They share a small folder tree whose sorted rows fix how many arrow presses or pixels
 * reach an entry, so adding a file to it can shift several tests.
 */
#include "platform/dialogs/file_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/dialogs/common_dialogs.h"
#include "platform/dialogs/modal_suppression.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"
#include "tests/platform/dialogs/dialog_test_support.h"

namespace tb {
namespace {
using namespace tb::testing;

// The filter list the program builds: three kinds, "All Files" last.
const char kFilters[] =
    "Orbidraft files (*.OBX)\0*.OBX\0Orbidraft Template (*.OBT)\0*.OBT\0"
    "All Files (*.*)\0*.*\0";

// Puts a "drawings" tree inside the fixture's private folder, so the base TearDown removes it with
// the rest.
class FileDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    // Must run first: it creates folder_, on which root_ is built, and installs the host.
    DialogTest::SetUp();
    root_ = std::filesystem::path(folder_) / "drawings";
    std::filesystem::create_directories(root_ / "Archive");
    std::filesystem::create_directories(root_ / "Blocks");
    // The names cover an extension in both cases, a template, a file of no listed kind and a dot
    // file. The dot file matches "*.obx", yet the expected lists leave it out.
    for (const char* name : {"plan.obx", "house.OBX", "form.obt", "notes.txt", ".hidden.obx"}) {
      std::ofstream(root_ / name) << "x";
    }
    // The only file in Archive, so it is row 1 there, right after "..".
    std::ofstream(root_ / "Archive" / "old.obx") << "x";
  }
  // Keeps the model's order, so comparing the result checks the sorting as well as the contents.
  static std::vector<std::string> Names(const FileDialogModel& m) {
    std::vector<std::string> out;
    for (const FileEntry& e : m.entries()) out.push_back(e.name);
    return out;
  }
  std::filesystem::path root_;
};

TEST(FileFilters, FilterListAndPatterns) {
  // sizeof counts the literal's own closing zero, which follows the last written one and so forms
  // the empty string that ends the list.
  auto filters = ParseFilterList(kFilters, sizeof kFilters);
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(filters[1].description, "Orbidraft Template (*.OBT)");
  EXPECT_EQ(filters[1].patterns, (std::vector<std::string>{"*.OBT"}));
  // 34 is the whole literal: 19 characters and a zero, 12 characters and a zero, then the closing
  // zero. The semicolon parts the patterns; the comma in the description parts nothing.
  auto pict = ParseFilterList("PICT (*.PIC,*.PICT)\0*.PIC;*.PICT\0", 34);
  ASSERT_EQ(pict.size(), 1u);
  EXPECT_EQ(pict[0].patterns, (std::vector<std::string>{"*.PIC", "*.PICT"}));
  // An unfinished list (no terminating zero inside the bound) stops cleanly.
  const char cut[] = {'A', 0, '*', '.', 'A'};
  // The description "A" is complete, but its pattern runs into the five-byte bound without a zero,
  // so the half pair is dropped.
  EXPECT_TRUE(ParseFilterList(cut, sizeof cut).empty());

  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // Case is ignored in both name and pattern, and the pattern must cover the whole name, so
  // "plan.obx.bak" fails "*.OBX". "*.*" takes a name without a dot, as on Windows, and "?" stands
  // for exactly one character.
  const Case cases[] = {
      {"plan.obx", "*.OBX", true},  {"PLAN.OBX", "*.obx", true}, {"plan.obx.bak", "*.OBX", false},
      {"a.b.pict", "*.PICT", true}, {"x.pic", "*.PICT", false},  {"noext", "*.*", true},
      {"ab.dwg", "?b.*", true},     {"abc.dwg", "?b.*", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name;
}

TEST_F(FileDialogTest, ModelListsFoldersThenFilesOfTheChosenKind) {
  FileDialogModel m(FileDialogModel::Mode::kOpen, ParseFilterList(kFilters, sizeof kFilters), 0,
                    root_, "");
  EXPECT_EQ(Names(m),
            (std::vector<std::string>{"..", "Archive", "Blocks", "house.OBX", "plan.obx"}));
  // The model counts kinds from 0, while nFilterIndex in the Win32 structure counts from 1.
  // Changing the kind rebuilds the entries at once; folders are listed whatever the kind.
  m.SetFilterIndex(1);
  EXPECT_EQ(Names(m), (std::vector<std::string>{"..", "Archive", "Blocks", "form.obt"}));
  m.SetFilterIndex(2);
  EXPECT_EQ(Names(m), (std::vector<std::string>{"..", "Archive", "Blocks", "form.obt", "house.OBX",
                                                "notes.txt", "plan.obx"}));
  m.SetFilterIndex(7);  // out of range: unchanged
  EXPECT_EQ(m.filterIndex(), 2);
}

TEST_F(FileDialogTest, ModelAcceptsEntersAndRefuses) {
  FileDialogModel m(FileDialogModel::Mode::kOpen, ParseFilterList(kFilters, sizeof kFilters), 0,
                    root_, "");
  m.Select(1);  // Archive
  // Selecting a folder leaves the name empty, and it is this empty name with a folder selected
  // that makes Accept enter the folder.
  EXPECT_EQ(m.name(), "");
  EXPECT_EQ(m.Accept(), FileDialogModel::Outcome::kEnteredFolder);
  // The model gives resolved paths, so the expected one is resolved too; the temporary folder may
  // itself be reached through a symbolic link.
  EXPECT_EQ(m.folder(), std::filesystem::weakly_canonical(root_ / "Archive"));
  EXPECT_EQ(Names(m), (std::vector<std::string>{"..", "old.obx"}));
  // Row 0 is "..", so opening it leads back to the parent.
  m.Select(0);
  EXPECT_TRUE(m.OpenSelectedFolder());
  EXPECT_EQ(m.folder(), std::filesystem::weakly_canonical(root_));

  // When opening, the file must exist; the save model further down accepts a new name but still
  // needs its folder to exist.
  m.SetName("missing.obx");
  EXPECT_EQ(m.Accept(), FileDialogModel::Outcome::kRefused);
  EXPECT_EQ(m.refusal(), "\"missing.obx\" could not be found in this folder.");
  m.SetName("plan.obx");
  EXPECT_EQ(m.Accept(), FileDialogModel::Outcome::kAccepted);
  EXPECT_EQ(m.result(), std::filesystem::weakly_canonical(root_) / "plan.obx");

  FileDialogModel save(FileDialogModel::Mode::kSave, ParseFilterList(kFilters, sizeof kFilters), 0,
                       root_, "new");
  save.SetDefaultExtension("obx");
  EXPECT_EQ(save.Accept(), FileDialogModel::Outcome::kAccepted);
  EXPECT_EQ(save.result().filename(), "new.obx");
  // Accept works out the path without creating the file, so there is still nothing to overwrite.
  EXPECT_FALSE(save.ResultExists());
  save.SetName("nofolder/new.obx");
  EXPECT_EQ(save.Accept(), FileDialogModel::Outcome::kRefused);
}

// A name saved without an extension takes the chosen kind's; the default
// serves the kinds without one, and a typed extension stays.
TEST_F(FileDialogTest, SaveAddsTheExtensionOfTheChosenKind) {
  struct Case {
    int kind;
    const char* typed;
    const char* saved;
  };
  // Kind 1 gives "obt" although the default is "obx", so the kind's pattern goes first. Kind 2 is
  // "*.*", which names no extension, and falls back to the default. The pattern "*.OBT" is in
  // capitals, but the added extension is lower case.
  const Case cases[] = {{0, "new", "new.obx"},
                        {1, "new", "new.obt"},
                        {2, "new", "new.obx"},
                        {1, "new.png", "new.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + c.typed);
    FileDialogModel save(FileDialogModel::Mode::kSave, ParseFilterList(kFilters, sizeof kFilters),
                         c.kind, root_, c.typed);
    save.SetDefaultExtension("obx");
    ASSERT_EQ(save.Accept(), FileDialogModel::Outcome::kAccepted);
    EXPECT_EQ(save.result().filename(), c.saved);
  }
}

TEST_F(FileDialogTest, OpenDialogListsTheChosenKindAndAnswersPathAndIndex) {
  char file[260] = {};
  // Held in a named string because lpstrInitialDir only points at its characters, which must last
  // through the call.
  const std::string dir = root_.string();
  w32::OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilters;
  // Counted from 1.
  ofn.nFilterIndex = 2;  // the templates
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir.c_str();
  ofn.lpstrTitle = "Open";
  ofn.Flags = w32::OFN_EXPLORER | w32::OFN_FILEMUSTEXIST;
  std::vector<std::string> suppression;
  // Each hook notes its call, so the final comparison shows one begin and one end, in that order.
  SetModalSuppressionHooks([&] { suppression.push_back("begin"); },
                           [&] { suppression.push_back("end"); });
  // Down four times from no selection: "..", Archive, Blocks, form.obt.
  for (int i = 0; i < 4; ++i) host_->Key(kVK_DownArrow);
  bool pictured = false;
  // Return is held back until the loop idles, so the picture shows the dialog with the arrow keys
  // already handled. The flag keeps later idles from sending a second Return.
  onIdle_ = [&] {
    if (pictured) return;
    pictured = true;
    PresentScreen();
    Snapshot("dialogs_open_dialog");
    host_->Key(kVK_Return);
  };
  EXPECT_EQ(w32::GetOpenFileNameA(&ofn), w32::TRUE);
  // The hooks refer to the local vector, so they are taken out before it goes away.
  SetModalSuppressionHooks(nullptr, nullptr);
  const std::string expected = (std::filesystem::weakly_canonical(root_) / "form.obt").string();
  EXPECT_EQ(std::string(file), expected);
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  // Both offsets are indexes into the returned path, the second just past the dot: for
  // "/x/form.obt" they would be 3 and 8.
  EXPECT_EQ(std::string(file + ofn.nFileOffset), "form.obt");
  EXPECT_EQ(std::string(file + ofn.nFileExtension), "obt");
  EXPECT_EQ(suppression, (std::vector<std::string>{"begin", "end"}));
}

// A name the dialog cannot use: a message says why, and after it the name
// is still in the field to be mended.
TEST_F(FileDialogTest, ARefusedNameIsExplainedAndStays) {
  struct Case {
    FileDialogModel::Mode mode;
    const char* typed;  // replaces the whole field; empty: the field is cleared
    const char* says;
  };
  const Case cases[] = {
      {FileDialogModel::Mode::kSave, "nofolder/x.obx",
       "There is no folder \"nofolder\" for \"nofolder/x.obx\"."},
      {FileDialogModel::Mode::kSave, "", "Please type a name for the file."},
      {FileDialogModel::Mode::kOpen, "missing.obx",
       "\"missing.obx\" could not be found in this folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // RunFileDialog is called directly here, with the starting name "Untitled-1" in the field for
    // each case to replace.
    FileDialogOptions o;
    o.mode = c.mode;
    o.filters = ParseFilterList(kFilters, sizeof kFilters);
    o.folder = root_;
    o.fileName = "Untitled-1";
    std::string said, fieldAfter;
    int step = 0;
    // One hook serves both the file dialog and the message, since both loops call it on idle. step
    // carries the script across them: type the name, read and dismiss the message, then read the
    // field and cancel.
    onIdle_ = [&] {
      DialogPtr front = FrontWindow();
      // An idle without a dialog in front leaves step alone, so no part of the script is lost.
      if (!front || !IsDialog(front)) return;
      std::int16_t type = 0;
      Handle h;
      Rect box;
      Str255 text;
      switch (step++) {
        case 0:
          // The field is emptied by key first, because the case with an empty name types nothing
          // that could replace the old text.
          host_->Key(host::kVK_A, host::kModCommand | host::kModControl);
          host_->Key(host::kVK_ForwardDelete);
          host_->TypeText(c.typed);
          host_->Key(kVK_Return);
          break;
        case 1:  // the message, in front of the dialog
          EXPECT_NE(front, CurrentFileDialog());
          // Item 3 of the message holds its text.
          GetDialogItem(front, 3, &type, &h, &box);
          GetDialogItemText(h, text);
          said = text.Str();
          // Comparing addresses picks out the first case, so one picture is taken.
          if (&c == &cases[0]) Snapshot("dialogs_file_dialog_refused_name");
          host_->Key(kVK_Return);
          break;
        case 2:
          EXPECT_EQ(front, CurrentFileDialog());
          GetDialogItem(front, kFileDialogName, &type, &h, &box);
          GetDialogItemText(h, text);
          fieldAfter = text.Str();
          // Ends the dialog, which is why RunFileDialog answers not ok below.
          host_->Key(kVK_Escape);
          break;
        default:
          break;
      }
    };
    EXPECT_FALSE(RunFileDialog(o).ok);
    EXPECT_EQ(said, c.says);
    EXPECT_EQ(fieldAfter, c.typed);
  }
}

TEST_F(FileDialogTest, EscapeCancelsAndATooSmallBufferIsRefused) {
  char file[260] = "plan.obx";
  const std::string dir = root_.string();
  w32::OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilters;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir.c_str();
  host_->Key(kVK_Escape);
  EXPECT_EQ(w32::GetOpenFileNameA(&ofn), w32::FALSE);
  // A zero error beside a FALSE answer is how the Win32 call tells a cancel from a failure; the
  // caller's buffer stays as it was.
  EXPECT_EQ(w32::CommDlgExtendedError(), 0u);
  EXPECT_STREQ(file, "plan.obx");

  // The initial name accepted at once, into a buffer too small for the path.
  ofn.nMaxFile = 12;
  host_->Key(kVK_Return);
  EXPECT_EQ(w32::GetOpenFileNameA(&ofn), w32::FALSE);
  EXPECT_EQ(w32::CommDlgExtendedError(), w32::FNERR_BUFFERTOOSMALL);
}

TEST_F(FileDialogTest, KindPopUpChangesTheListAndTheHookHearsIt) {
  // Static because the hook becomes a plain function pointer and cannot capture locals. Statics
  // outlive one run of the test, hence the clearing.
  static std::vector<w32::UINT> notes;
  static std::vector<std::string> paths;
  notes.clear();
  paths.clear();
  char file[260] = {};
  const std::string dir = root_.string();
  w32::OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilters;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir.c_str();
  // lpfnHook is used only when this flag is set.
  ofn.Flags = w32::OFN_ENABLEHOOK;
  ofn.lpfnHook = [](w32::HWND hdlg, w32::UINT msg, w32::WPARAM,
                    w32::LPARAM lParam) -> std::uintptr_t {
    if (msg != w32::WM_NOTIFY) return 0;
    // For WM_NOTIFY, lParam carries the address of an OFNOTIFYA, and the code in its header says
    // what happened.
    const w32::UINT code = reinterpret_cast<w32::OFNOTIFYA*>(lParam)->hdr.code;
    notes.push_back(code);
    if (code == w32::CDN_FILEOK) {
      // The chosen path, asked of the common dialog the way the program does.
      char path[499] = {};
      // The hook is handed a child window; the CDM messages go to its parent, the file dialog
      // itself.
      w32::HWND dialog = w32::GetParent(hdlg);
      EXPECT_NE(dialog, nullptr);
      if (w32::SendMessageA(dialog, w32::CDM_GETFILEPATH, sizeof path,
                            reinterpret_cast<w32::LPARAM>(path)) > 0) {
        paths.push_back(path);
      }
      char tiny[4] = {};
      // With a buffer too small the reply is the size needed, so a caller must compare it with its
      // own size and not just test for a positive number.
      EXPECT_GT(w32::SendMessageA(dialog, w32::CDM_GETFILEPATH, sizeof tiny,
                                  reinterpret_cast<w32::LPARAM>(tiny)),
                4);
      EXPECT_STREQ(tiny, "");  // nothing copied when it does not fit
    }
    // Zero lets the dialog carry on; after CDN_FILEOK another answer would keep it open.
    return 0;
  };
  int step = 0;
  onIdle_ = [&] {
    WindowPtr d = FrontWindow();
    if (!d || !IsDialog(d)) return;
    const Point kind = ItemCentre(d, kFileDialogKind);
    if (step == 0) {
      // Open the kinds and choose the third, "All Files".
      host_->Click(kind.h, kind.v);
      // Queued together with the opening click, so the menu finds it when it starts to track. The
      // point lies 51 below the pop-up's centre: 11 to the top of the menu's rows, two rows of 16,
      // then 8 to the middle of the third.
      host_->Click(kind.h, kind.v + 11 + 2 * 16 + 8);
    } else if (step == 1) {
      // Sent on the next idle, after the kind has changed. "notes.txt" is listed only under "All
      // Files".
      host_->TypeText("notes.txt");
      host_->Key(kVK_Return);
    }
    ++step;
  };
  EXPECT_EQ(w32::GetOpenFileNameA(&ofn), w32::TRUE);
  EXPECT_EQ(ofn.nFilterIndex, 3u);
  EXPECT_EQ(std::filesystem::path(file).filename(), "notes.txt");
  ASSERT_FALSE(notes.empty());
  // Only the first and last notifications are fixed; the type change may come anywhere between,
  // along with others.
  EXPECT_EQ(notes.front(), w32::CDN_INITDONE);
  EXPECT_NE(std::find(notes.begin(), notes.end(), w32::CDN_TYPECHANGE), notes.end());
  EXPECT_EQ(notes.back(), w32::CDN_FILEOK);
  // One entry means CDN_FILEOK came once, and the path it offered is the one finally put in the
  // buffer.
  EXPECT_EQ(paths, (std::vector<std::string>{std::string(file)}));
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

TEST_F(FileDialogTest, KeyboardEntersAFolderAndSaveAddsTheDefaultExtension) {
  char file[260] = {};
  const std::string dir = root_.string();
  w32::OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilters;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir.c_str();
  // "..", Archive: Return opens it; "..", old.obx: Return takes it.
  host_->Key(kVK_DownArrow);
  host_->Key(kVK_DownArrow);
  host_->Key(kVK_Return);
  host_->Key(kVK_DownArrow);
  host_->Key(kVK_DownArrow);
  host_->Key(kVK_Return);
  EXPECT_EQ(w32::GetOpenFileNameA(&ofn), w32::TRUE);
  EXPECT_EQ(std::filesystem::path(file),
            std::filesystem::weakly_canonical(root_) / "Archive" / "old.obx");

  // Replaces the path left by the open, so the save starts from a bare name without an extension.
  std::strcpy(file, "section");
  ofn.lpstrDefExt = "obx";
  // No section.obx exists yet, so no overwrite question appears and the single Return is enough.
  ofn.Flags = w32::OFN_OVERWRITEPROMPT;
  host_->Key(kVK_Return);
  EXPECT_EQ(w32::GetSaveFileNameA(&ofn), w32::TRUE);
  EXPECT_EQ(std::filesystem::path(file).filename(), "section.obx");
  // The save starts in lpstrInitialDir again, not in Archive, where the open ended.
  EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::weakly_canonical(root_));
}

}  // namespace
}  // namespace tb

namespace tb {
namespace {

// In a save, a double click on a folder opens it, the typed name staying;
// Return then saves there. A double click on a file takes it.
TEST_F(FileDialogTest, ADoubleClickOpensAFolderAndTakesAFile) {
  char file[260] = {};
  const std::string dir = root_.string();
  w32::OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = kFilters;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir.c_str();
  ofn.lpstrDefExt = "obx";
  std::strcpy(file, "section");
  // The list shows "..", "Archive", "Blocks", then the drawings.
  auto rowPoint = [](DialogPtr d, int row) {
    // Finds the middle of a list row on the screen, for a list that has not scrolled. Rows are 16
    // high below a 2 pixel edge, so row 1 lies 2 + 16 + 8 = 26 below the list's top.
    Rect box;
    std::int16_t type = 0;
    Handle h;
    GetDialogItem(d, kFileDialogList, &type, &h, &box);
    const Rect content = GetWindowContentRect(d);
    return Point{static_cast<std::int16_t>(content.top + box.top + 2 + row * 16 + 8),
                 static_cast<std::int16_t>(content.left + (box.left + box.right) / 2)};
  };
  int step = 0;
  onIdle_ = [&] {
    WindowPtr d = FrontWindow();
    if (!d || !IsDialog(d)) return;
    if (step == 0) {
      const Point archive = rowPoint(d, 1);
      host_->Click(archive.h, archive.v);
      // The closing 2 is the click count: a double click arrives as a plain click followed by one
      // marked as the second.
      host_->Click(archive.h, archive.v, 0, 2);
    } else if (step == 1) {
      // Waits for the next idle, so the folder has been opened before Return saves into it.
      host_->Key(kVK_Return);
    }
    ++step;
  };
  EXPECT_EQ(w32::GetSaveFileNameA(&ofn), w32::TRUE);
  // The name typed beforehand survived the change of folder and gained its extension.
  EXPECT_EQ(std::filesystem::path(file),
            std::filesystem::weakly_canonical(root_) / "Archive" / "section.obx");

  // Open: "..", old.obx in Archive; a double click on the file takes it.
  std::memset(file, 0, sizeof file);
  const std::string archive = (root_ / "Archive").string();
  ofn.lpstrInitialDir = archive.c_str();
  step = 0;
  onIdle_ = [&] {
    WindowPtr d = FrontWindow();
    // The counter is tested last, so it moves only when a dialog is in front; the first such idle
    // sends the clicks and later ones do nothing.
    if (!d || !IsDialog(d) || step++ > 0) return;
    // Row 1 is now old.obx, the row that held Archive in the save.
    const Point old = rowPoint(d, 1);
    host_->Click(old.h, old.v);
    host_->Click(old.h, old.v, 0, 2);
  };
  EXPECT_EQ(w32::GetOpenFileNameA(&ofn), w32::TRUE);
  EXPECT_EQ(std::filesystem::path(file),
            std::filesystem::weakly_canonical(root_) / "Archive" / "old.obx");
}

}  // namespace
}  // namespace tb
