// The program's open and save dialogs: kind lists, the file-kind lookups and
// "Save as" with its save-scope radio buttons, on the headless screen.
#include "shell/file_dialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/picture_helpers.h"
#include "core/preferences.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_library.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/files/file_spec.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"
#include "platform/windows/window_manager.h"
#include "shell/app_menus.h"
#include "shell/application.h"
#include "shell/open_dialog.h"
#include "views/windows/symbol_library_load.h"

namespace {

// The descriptions of a filter list, in order.
std::vector<std::string> Descriptions(const std::vector<char>& list) {
  std::vector<std::string> out;
  std::size_t i = 0;
  bool description = true;
  while (i < list.size() && list[i] != '\0') {
    std::string text(&list[i]);
    if (description) out.push_back(text);
    description = !description;
    i += text.size() + 1;
  }
  return out;
}

TEST(FileKindTable, LookupsByTypeNameAndDescription) {
  struct Case {
    const char* name;
    tb::OSType type;
  };
  const Case names[] = {
      {"house.obx", tb::FourCC("QBDa")},
      {"A.B.OBT", tb::FourCC("QBDt")},
      {"scan.PICT", tb::FourCC("PICT")},
      {"scan.pic", tb::FourCC("PICT")},
      {"model.3dm", tb::FourCC("3DMF")},
      {"notes", 0},
      {"notes.", 0},
      {"archive.zip", 0},
  };
  for (const Case& c : names) {
    tb::OSType type = 1;
    FileTypeForName(tb::Str255(c.name), &type);
    EXPECT_EQ(type, c.type) << c.name;
  }
  tb::OSType type = 0;
  FileTypeForPath("/home/u/plans.v2/ground floor.Obx", &type);
  EXPECT_EQ(type, tb::FourCC("QBDa"));
  EXPECT_EQ(FileTypeForDescription("DXF (*.DXF)"), tb::FourCC("DXF "));
  EXPECT_EQ(FileTypeForDescription("dxf (*.dxf)"), 0u);
  ASSERT_NE(FileKindForType(tb::FourCC("MooV")), nullptr);
  EXPECT_EQ(FileKindForType(tb::FourCC("MooV"))->description, "QuickTime Movie (*.MOV)");
  EXPECT_EQ(FileKindForType(tb::FourCC("XXXX")), nullptr);
  // The picture exporters' own kinds find the image entries, so that a save
  // dialog offering them lists BMP, PNG and GIF.
  const std::pair<tb::OSType, const char*> aliases[] = {{tb::FourCC("BMPf"), "BMP (*.BMP)"},
                                                        {tb::FourCC("PNGf"), "PNG (*.PNG)"},
                                                        {tb::FourCC("GIFf"), "GIF (*.GIF)"}};
  for (const auto& [type, description] : aliases) {
    const tb::FileKindEntry* kind = FileKindForType(type);
    ASSERT_NE(kind, nullptr) << description;
    EXPECT_EQ(kind->description, description);
  }
}

TEST(FileKindTable, FilterListsOfOpenAndSaveDialogs) {
  const tb::OSType native[] = {tb::FourCC("QBDa"), tb::FourCC("QBDt")};
  struct Case {
    std::vector<tb::OSType> types;
    bool save;
    std::int16_t templateId;
    std::vector<std::string> shown;
    bool allFiles;
  };
  const Case cases[] = {
      // The open dialog asks for all files; the preview template puts them last.
      {{native[0], native[1]},
       false,
       kOpenPreviewDialogTemplate,
       {"Orbidraft files (*.OBX)", "Orbidraft Template (*.OBT)", "All Files (*.*)"},
       true},
      {{native[0], native[1]},
       false,
       kOpenPreviewDialogTemplate,
       {"Orbidraft files (*.OBX)", "Orbidraft Template (*.OBT)"},
       false},
      // The open flag turns all files on; another template puts them first.
      {{native[0], native[1]},
       false,
       kImportDialogTemplate,
       {"All Files (*.*)", "Orbidraft files (*.OBX)", "Orbidraft Template (*.OBT)"},
       true},
      // 'TEXT' and a type outside the table ask for all files when opening...
      {{tb::FourCC("TEXT")},
       false,
       0,
       {"All Files (*.*)", "Parametric Text Format (*.PTF)"},
       false},
      {{tb::FourCC("ZZZZ")}, false, 0, {"All Files (*.*)"}, false},
      // ...but never when saving.
      {{tb::FourCC("TEXT"), tb::FourCC("ZZZZ")}, true, 0, {"Parametric Text Format (*.PTF)"}, true},
  };
  for (const Case& c : cases) {
    bool all = c.allFiles;
    const auto list = BuildFilterList(c.types.data(), static_cast<std::int16_t>(c.types.size()),
                                      &all, c.save, c.templateId);
    EXPECT_EQ(Descriptions(list), c.shown);
    EXPECT_EQ(list.back(), '\0');
  }
  // Two patterns for PICT, each once.
  const tb::OSType pict = tb::FourCC("PICT");
  bool all = false;
  const auto list = BuildFilterList(&pict, 1, &all, true, 0);
  const std::string patterns(&list[std::string("PICT (*.PIC,*.PICT)").size() + 1]);
  EXPECT_EQ(patterns, "*.PIC;*.PICT");
}

class FileDialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbfd-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::ofstream(folder_ / "plan.obx") << "x";
    std::ofstream(folder_ / "form.obt") << "x";
    std::ofstream(folder_ / "notes.txt") << "x";
    host_ = &static_cast<host::HeadlessHost&>(
        host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    tb::ResetEvents();
    tb::InitWindows();
    const std::string resources =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(resources + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    std::memset(gPreferences.lastOpenPath, 0, sizeof gPreferences.lastOpenPath);
    tb::SetModalIdleHook([this] {
      if (++idles_ == 3000) {
        ADD_FAILURE() << "a modal loop waited for input";
        host_->Key(host::kVK_Escape);
      }
      if (onIdle_) onIdle_();
    });
  }
  void TearDown() override {
    tb::SetModalIdleHook(nullptr);
    if (capturing_) SetAlertPresenter(oldPresenter_);
    std::memset(gPreferences.lastOpenPath, 0, sizeof gPreferences.lastOpenPath);
    tb::CloseResFile(ref_);
    tb::ShutDownDialogs();
    tb::ShutDownWindows();
    host::Uninstall();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  // The global centre of an item of the front dialog.
  static tb::Point ItemCentre(std::int16_t item) {
    tb::DialogPtr d = tb::FrontWindow();
    tb::Rect box;
    std::int16_t type = 0;
    tb::Handle h;
    tb::GetDialogItem(d, item, &type, &h, &box);
    const tb::Rect content = tb::GetWindowContentRect(d);
    return tb::Point{static_cast<std::int16_t>(content.top + (box.top + box.bottom) / 2),
                     static_cast<std::int16_t>(content.left + (box.left + box.right) / 2)};
  }
  void Snapshot(const std::string& name) {
    tb::PresentScreen();
    host_->WritePng(std::string(ORB_BUILD_DIR) + "/tests/shell/" + name + ".png");
  }
  // From now on the program's alerts are kept in alerts_ and answered with
  // their first button.
  void CaptureAlerts() {
    capturing_ = true;
    oldPresenter_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t{1};
    });
  }
  // The text of the front dialog's name field.
  static std::string NameField() {
    tb::Str255 text;
    tb::Rect box;
    std::int16_t type = 0;
    tb::Handle item;
    tb::GetDialogItem(tb::FrontWindow(), tb::kFileDialogName, &type, &item, &box);
    tb::GetDialogItemText(item, text);
    return text.Str();
  }
  std::vector<std::string> alerts_;
  bool capturing_ = false;
  AlertPresenter oldPresenter_;
  std::filesystem::path folder_;
  host::HeadlessHost* host_ = nullptr;
  tb::ResFileRef ref_ = tb::kNoResFile;
  int idles_ = 0;
  std::function<void()> onIdle_;
};

// Calls of the caller's callback, and the scope it was shown at file OK.
struct CallbackLog {
  std::vector<std::int32_t> codes;
  std::int16_t scopeAtFileOk = 0;
};

std::int32_t Record(std::int32_t code, void* pointer, void* data) {
  auto* log = static_cast<CallbackLog*>(data);
  log->codes.push_back(code);
  if (code == kCallbackFileOk) log->scopeAtFileOk = *static_cast<std::int16_t*>(pointer);
  return 0;
}

// The item numbers of the three radio buttons in "Save as": they follow the
// dialog's own nine items (the group box around them comes last).
constexpr std::int16_t kRadioItem[3] = {10, 11, 12};

TEST_F(FileDialogsTest, SaveAsSwitchesTheScopeWithTheKind) {
  const tb::OSType types[] = {tb::FourCC("QBDa"), tb::FourCC("QBDt"), tb::FourCC("DXF ")};
  const std::string dir = folder_.string();
  CallbackLog log;
  FileDialogReply reply;
  std::vector<std::vector<bool>> checked;  // radios 100-102 after each step
  int step = 0;
  auto look = [&] {
    tb::DialogPtr d = tb::FrontWindow();
    std::vector<bool> c;
    for (std::int16_t item : kRadioItem) c.push_back(tb::GetDialogItemValue(d, item) != 0);
    checked.push_back(c);
  };
  onIdle_ = [&] {
    tb::DialogPtr d = tb::FrontWindow();
    if (!d || !tb::IsDialog(d)) return;
    const tb::Point kind = ItemCentre(tb::kFileDialogKind);
    switch (step++) {
      case 0:
        look();
        Snapshot("file_dialog_save_as");
        // The kind list: OBX, OBT, DXF; choose DXF.
        host_->Click(kind.h, kind.v);
        host_->Click(kind.h, kind.v + 11 + 2 * 16 + 8);
        break;
      case 1:
        look();
        Snapshot("file_dialog_save_as_dxf");
        // Back to the drawing kind.
        host_->Click(kind.h, kind.v);
        host_->Click(kind.h, kind.v + 11 + 8);
        break;
      case 2: {
        look();
        // "Visible Objects", then save.
        const tb::Point radio = ItemCentre(kRadioItem[2]);
        host_->Click(radio.h, radio.v);
        break;
      }
      case 3:
        look();
        host_->TypeText("section");
        host_->Key(host::kVK_Return);
        break;
      default:
        break;
    }
  };
  RunSaveFileDialog(tb::Str255("Save as:"), tb::Str255("drawing"), &reply, kSaveAsDialogTemplate,
                    Record, &log, types, 3, dir.c_str());
  ASSERT_EQ(checked.size(), 4u);
  EXPECT_EQ(checked[0], (std::vector<bool>{true, false, false}));
  EXPECT_EQ(checked[1], (std::vector<bool>{false, true, false}));  // DXF: entire view
  EXPECT_EQ(checked[2], (std::vector<bool>{true, false, false}));  // native again
  EXPECT_EQ(checked[3], (std::vector<bool>{false, false, true}));
  EXPECT_EQ(reply.chosen, 1);
  EXPECT_EQ(reply.fileType, tb::FourCC("QBDa"));
  EXPECT_EQ(log.codes.front(), kCallbackInitDone);
  EXPECT_EQ(log.codes.back(), kCallbackFileOk);
  EXPECT_EQ(log.scopeAtFileOk, kScopeVisibleObjects);
}

TEST_F(FileDialogsTest, SaveAsTakesTheChosenKindsTypeAndTheTitleLosesItsColon) {
  const tb::OSType types[] = {tb::FourCC("QBDa"), tb::FourCC("DXF ")};
  const std::string dir = folder_.string();
  FileDialogReply reply;
  std::string title;
  int step = 0;
  onIdle_ = [&] {
    tb::DialogPtr d = tb::FrontWindow();
    if (!d || !tb::IsDialog(d)) return;
    const tb::Point kind = ItemCentre(tb::kFileDialogKind);
    if (step == 0) {
      tb::GetWTitle(d, &title);
      host_->Click(kind.h, kind.v);
      host_->Click(kind.h, kind.v + 11 + 16 + 8);
    } else if (step == 1) {
      host_->TypeText("export.dxf");
      host_->Key(host::kVK_Return);
    }
    ++step;
  };
  RunSaveFileDialog(tb::Str255("Save as:"), tb::Str255(""), &reply, kSaveAsDialogTemplate, nullptr,
                    nullptr, types, 2, dir.c_str());
  EXPECT_EQ(title, "Save as");
  EXPECT_EQ(reply.chosen, 1);
  EXPECT_EQ(reply.fileType, tb::FourCC("DXF "));
  EXPECT_EQ(reply.spec.name.View(), "export.dxf");
}

TEST_F(FileDialogsTest, OpenRefusesAFileOfAnotherKindAndShowsTheDialogAgain) {
  const tb::OSType types[] = {tb::FourCC("QBDa"), tb::FourCC("QBDt")};
  const std::string dir = folder_.string();
  FileDialogReply reply;
  CallbackLog log;  // one kCallbackInitDone each time the dialog comes up
  std::size_t answered = 0;
  std::string nameShownAgain;
  CaptureAlerts();
  onIdle_ = [&] {
    const auto shown =
        static_cast<std::size_t>(std::count(log.codes.begin(), log.codes.end(), kCallbackInitDone));
    if (shown == answered) return;
    answered = shown;
    if (shown == 1) Snapshot("file_dialog_open_import");
    if (shown == 2) nameShownAgain = NameField();
    // The import dialog lists no "All Files": a text file is refused.
    host_->TypeText(shown == 1 ? "notes.txt" : "form.obt");
    host_->Key(host::kVK_Return);
  };
  RunOpenFileDialog(tb::Str255("Import"), types, 2, &reply, kImportDialogTemplate, Record, &log,
                    dir.c_str());
  EXPECT_EQ(answered, 2u);
  // The user is told why, and the dialog comes back with the name chosen.
  EXPECT_EQ(alerts_,
            (std::vector<std::string>{"\"notes.txt\" is not of a kind that can be opened here."}));
  EXPECT_EQ(nameShownAgain, "notes.txt");
  EXPECT_EQ(reply.chosen, 1);
  EXPECT_EQ(reply.fileType, tb::FourCC("QBDt"));
  EXPECT_EQ(reply.spec.name.View(), "form.obt");

  // Escape leaves the reply cleared.
  onIdle_ = [&] { host_->Key(host::kVK_Escape); };
  reply.chosen = 7;
  RunOpenFileDialog(tb::Str255("Open"), types, 2, &reply, kOpenPreviewDialogTemplate, nullptr,
                    nullptr, dir.c_str());
  EXPECT_EQ(reply.chosen, 0);
  EXPECT_EQ(reply.fileType, 0u);
}

// A save dialog saves a name as it is typed, as the kind chosen in its list;
// only a name without an extension takes the kind's.
TEST_F(FileDialogsTest, SaveKeepsTheTypedNameAndTakesTheChosenKind) {
  const tb::OSType types[] = {tb::FourCC("QBDa"), tb::FourCC("QBDt"), tb::FourCC("DXF ")};
  struct Case {
    std::int16_t templateId;
    const char* typed;
    const char* saved;
    tb::OSType type;
  };
  const Case cases[] = {
      {kSaveAsDialogTemplate, "draw1.obxobx", "draw1.obxobx", tb::FourCC("QBDa")},
      {kSaveDialogTemplate, "draw1.obxobx", "draw1.obxobx", tb::FourCC("QBDa")},
      {kSaveDialogTemplate, "draw1", "draw1.obx", tb::FourCC("QBDa")},
      {kSaveDialogTemplate, "site.dxf", "site.dxf", tb::FourCC("DXF ")},
      {kSaveAsDialogTemplate, "notes.txt", "notes.txt", tb::FourCC("QBDa")},  // replaced
  };
  const std::string dir = folder_.string();
  CaptureAlerts();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FileDialogReply reply;
    int shown = 0;
    onIdle_ = [&] {
      tb::DialogPtr d = tb::FrontWindow();
      if (!d || d != tb::CurrentFileDialog()) {
        // The replace question of an existing file: Yes.
        if (d && tb::IsDialog(d)) host_->Key(host::kVK_Return);
        return;
      }
      if (shown++ > 0) {
        host_->Key(host::kVK_Escape);  // the dialog came back: nothing was saved
        return;
      }
      host_->Key(host::kVK_A, host::kModCommand | host::kModControl);
      host_->TypeText(c.typed);
      host_->Key(host::kVK_Return);
    };
    RunSaveFileDialog(tb::Str255("Save as:"), tb::Str255("Untitled-1"), &reply, c.templateId,
                      nullptr, nullptr, types, 3, dir.c_str());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(reply.chosen, 1);
    EXPECT_EQ(reply.spec.name.View(), c.saved);
    EXPECT_EQ(reply.fileType, c.type);
  }
  EXPECT_TRUE(alerts_.empty());
}

// Each file dialog starts in the folder where a file was chosen last, in
// any of them; the preferences keep that file's path.
TEST_F(FileDialogsTest, EachDialogStartsWhereTheLastFileWasChosen) {
  namespace fs = std::filesystem;
  fs::create_directories(folder_ / "a");
  fs::create_directories(folder_ / "b");
  std::ofstream(folder_ / "a" / "plan.obx") << "x";
  std::ofstream(folder_ / "b" / "site.obx") << "x";
  const tb::OSType types[] = {tb::FourCC("QBDa"), tb::FourCC("QBDt")};
  struct Step {
    bool save;
    const char* typed;  // relative to the folder the dialog starts in
    fs::path chosen;
  };
  const Step steps[] = {
      {false, "plan.obx", folder_ / "a" / "plan.obx"},  // after a file chosen in a/
      {true, "copy", folder_ / "a" / "copy.obx"},
      {true, "../b/other.obx", folder_ / "b" / "other.obx"},
      {false, "site.obx", folder_ / "b" / "site.obx"},
  };
  const std::string start = (folder_ / "a" / "chosen before.obx").string();
  std::strncpy(gPreferences.lastOpenPath, start.c_str(), sizeof gPreferences.lastOpenPath - 1);
  CaptureAlerts();
  // The folder the program runs in is never where the files are.
  const fs::path before = fs::current_path();
  fs::current_path(folder_);
  tb::ScopeExit back([&] { fs::current_path(before); });
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed);
    int shown = 0;
    onIdle_ = [&] {
      tb::DialogPtr d = tb::FrontWindow();
      if (!d || d != tb::CurrentFileDialog()) return;
      if (shown++ > 0) {
        host_->Key(host::kVK_Escape);
        return;
      }
      host_->Key(host::kVK_A, host::kModCommand | host::kModControl);
      host_->TypeText(step.typed);
      host_->Key(host::kVK_Return);
    };
    FileDialogReply reply;
    if (step.save) {
      RunSaveFileDialog(tb::Str255("Save as:"), tb::Str255("Untitled-1"), &reply,
                        kSaveDialogTemplate, nullptr, nullptr, types, 2, nullptr);
    } else {
      RunOpenFileDialog(tb::Str255("Open"), types, 2, &reply, kOpenPreviewDialogTemplate, nullptr,
                        nullptr, nullptr);
    }
    ASSERT_EQ(reply.chosen, 1);
    fs::path path;
    ASSERT_EQ(tb::FSpGetFullPath(reply.spec, &path), tb::kNoErr);
    EXPECT_EQ(path, fs::weakly_canonical(step.chosen));
    EXPECT_EQ(std::string(gPreferences.lastOpenPath), path.string());
  }
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(FileDialogsTest, AllFilesAcceptsAnyFileWithTypeZero) {
  const tb::OSType types[] = {tb::FourCC("QBDa"), tb::FourCC("QBDt")};
  const std::string dir = folder_.string();
  FileDialogReply reply;
  onIdle_ = [&] {
    tb::DialogPtr d = tb::FrontWindow();
    if (!d || !tb::IsDialog(d)) return;
    host_->TypeText("notes.txt");
    host_->Key(host::kVK_Return);
  };
  RunOpenFileDialog(tb::Str255("Open"), types, 2, &reply, kOpenPreviewDialogTemplate, nullptr,
                    nullptr, dir.c_str());
  EXPECT_EQ(reply.chosen, 1);
  EXPECT_EQ(reply.fileType, 0u);
  EXPECT_EQ(reply.spec.name.View(), "notes.txt");
}

// ---- The drawing's own dialogs --------------------------------------------

TEST_F(FileDialogsTest, DrawingSaveAsOffersTheKindsAndKeepsTheChosenScope) {
  auto* d = new TMainDocument();
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  tb::ScopeExit freeDocument([d] { d->Free(); });
  d->SetTitle("plan.rev.OBX");
  TTool& tool = *d->toolHandler->ToolOfKind(5);
  tb::Handle hidden = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  tool.InitElementStyle(hidden);
  ElementHeader(hidden)->pointCount = 2;
  d->Space(1)->AddElement(hidden, false, false, false);
  tool.SetHidden(hidden, 1);
  std::string offered;
  int step = 0;
  onIdle_ = [&] {
    tb::DialogPtr dialog = tb::FrontWindow();
    if (!dialog || !tb::IsDialog(dialog)) return;
    switch (step++) {
      case 0: {
        Snapshot("drawing_save_as");
        // The name is offered without its last extension.
        tb::Str255 text;
        tb::Rect box;
        std::int16_t type = 0;
        tb::Handle item;
        tb::GetDialogItem(dialog, tb::kFileDialogName, &type, &item, &box);
        tb::GetDialogItemText(item, text);
        offered = text.Str();
        const tb::Point radio = ItemCentre(kRadioItem[2]);
        host_->Click(radio.h, radio.v);
        break;
      }
      case 1:
        host_->TypeText("section");
        host_->Key(host::kVK_Return);
        break;
      default:
        break;
    }
  };
  d->GetFile()->ClearSpecification();
  // The dialog starts in the current folder: the test's own, for the save.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  tb::ScopeExit back([&] { std::filesystem::current_path(before); });
  d->SaveDrawingFile(kSaveAsCommand);
  EXPECT_EQ(offered, "plan.rev");
  EXPECT_EQ(d->exchangeSettings.saveScope, kScopeVisibleObjects);
  ASSERT_TRUE(d->GetFile()->HasSpecification());
  // The chosen name takes its kind's extension (in either letter case).
  std::string name = d->GetFile()->GetPath().filename().string();
  std::transform(name.begin(), name.end(), name.begin(), ::toupper);
  EXPECT_EQ(name, "SECTION.OBX");
  EXPECT_TRUE(std::filesystem::exists(d->GetFile()->GetPath()));
  // The hidden element stays in the open drawing, which still differs
  // from its file.
  EXPECT_EQ(d->Space(1)->list2D->ElementCount(), 1);
  EXPECT_TRUE(d->UnsavedChanges());
}

TEST_F(FileDialogsTest, OpenListsDrawingsAndTemplates) {
  TVRelApp app;
  std::vector<std::filesystem::path> files;
  int step = 0;
  onIdle_ = [&] {
    tb::DialogPtr dialog = tb::FrontWindow();
    if (!dialog || !tb::IsDialog(dialog)) return;
    const tb::Point kind = ItemCentre(tb::kFileDialogKind);
    switch (step++) {
      case 0:
        Snapshot("drawing_open");
        // The kinds: drawings, templates, then "All Files (*.*)".
        host_->Click(kind.h, kind.v);
        host_->Click(kind.h, kind.v + 11 + 2 * 16 + 8);
        break;
      case 1:
        Snapshot("drawing_open_all_files");
        host_->Click(kind.h, kind.v);
        host_->Click(kind.h, kind.v + 11 + 16 + 8);
        break;
      case 2:
        Snapshot("drawing_open_templates");
        host_->TypeText("form.obt");
        host_->Key(host::kVK_Return);
        break;
      default:
        break;
    }
  };
  std::strncpy(gPreferences.lastOpenPath, folder_.c_str(), sizeof gPreferences.lastOpenPath - 1);
  ASSERT_TRUE(app.ChooseDocuments(20, &files));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "form.obt");
  EXPECT_EQ(std::string(gPreferences.lastOpenPath), files[0].string());
}

}  // namespace

namespace {

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

TMainDocument* DrawingWithLines(int lines) {
  auto* d = new TMainDocument();
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  TTool& tool = *d->toolHandler->ToolOfKind(5);
  for (int i = 0; i < lines; ++i) {
    tb::Handle h = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    tool.InitElementStyle(h);
    ElementHeader(h)->pointCount = 2;
    ElementVertex(h, 2)->first = i + 1;
    d->Space(1)->AddElement(h, false, false, false);
  }
  return d;
}

TEST_F(FileDialogsTest, SaveAsTemplateWritesATemplateThatOpensAsAnUntitledCopy) {
  TVRelApp app;
  TMainDocument* d = DrawingWithLines(2);
  tb::ScopeExit freeDocument([&] {
    app.ForgetDocument(d);
    d->Free();
  });
  const std::filesystem::path own = folder_ / "house.OBX";
  d->GetFile()->Specify(own);
  d->SetTitle("house.OBX");
  d->SaveDrawingFile(kSaveCommand);
  int step = 0;
  onIdle_ = [&] {
    tb::DialogPtr dialog = tb::FrontWindow();
    if (!dialog || !tb::IsDialog(dialog)) return;
    if (step++ == 0) {
      Snapshot("drawing_save_as_template");
      host_->TypeText("standard");
      host_->Key(host::kVK_Return);
    }
  };
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  tb::ScopeExit back([&] { std::filesystem::current_path(before); });
  d->RunMenuCommand(kSaveAsTemplateCommand);
  onIdle_ = nullptr;
  EXPECT_EQ(step, 1);
  // The template is written as ".OBT"; the drawing keeps its own file.
  const std::filesystem::path templ = folder_ / "standard.OBT";
  ASSERT_TRUE(std::filesystem::exists(templ));
  EXPECT_EQ(d->GetFile()->GetPath(), own);
  EXPECT_EQ(d->GetTitle(), "house.OBX");
  EXPECT_EQ(ReadBytes(templ), ReadBytes(own));

  fw::TDocument* opened = app.OpenOld(20, templ);
  auto* copy = dynamic_cast<TMainDocument*>(opened);
  ASSERT_NE(copy, nullptr);
  tb::ScopeExit freeCopy([&] {
    app.ForgetDocument(copy);
    copy->Free();
  });
  Snapshot("template_opened_untitled");
  EXPECT_FALSE(copy->GetFile()->HasSpecification());
  EXPECT_NE(copy->GetTitle(), "standard.OBT");
  EXPECT_EQ(copy->Space(1)->list2D->ElementCount(), 2);
}

// File > Save As with two drawings open: the other drawing's file is refused
// with a message naming it, without the dialog's replace question first, and
// the dialog stays open for another name (cancelled here: the file keeps what
// that drawing wrote, this drawing keeps its own file and its changes); the
// drawing's own file is saved over as usual, after the replace question.
TEST_F(FileDialogsTest, SaveAsOntoTheFileOfAnotherOpenDrawingIsRefused) {
  struct Case {
    const char* typed;
    bool refused;
  };
  const Case cases[] = {{"house", true}, {"plan", false}};
  CaptureAlerts();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TVRelApp app;
    TMainDocument* other = DrawingWithLines(1);
    TMainDocument* d = DrawingWithLines(2);
    tb::ScopeExit freeDocuments([&] {
      for (TMainDocument* doc : {d, other}) {
        app.ForgetDocument(doc);
        doc->Free();
      }
    });
    const std::filesystem::path house = folder_ / "house.obx";
    const std::filesystem::path plan = folder_ / "plan.obx";
    other->GetFile()->Specify(house);
    other->SetTitle("house.obx");
    other->SaveDrawingFile(kSaveCommand);
    d->GetFile()->Specify(plan);
    d->SetTitle("plan.obx");
    d->SaveDrawingFile(kSaveCommand);
    app.AddDocument(other);
    app.AddDocument(d);
    const std::vector<std::uint8_t> houseBytes = ReadBytes(house);
    TTool& tool = *d->toolHandler->ToolOfKind(5);
    tb::Handle added = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
    tool.InitElementStyle(added);
    ElementHeader(added)->pointCount = 2;
    ElementVertex(added, 2)->first = 9;
    d->Space(1)->AddElement(added, false, false, false);
    d->SetChangeCount(1);
    int dialogs = 0;
    int replaceQuestions = 0;
    onIdle_ = [&] {
      tb::DialogPtr dialog = tb::FrontWindow();
      if (!dialog) return;
      if (dialog != tb::CurrentFileDialog()) {
        // The dialog's own question: the chosen file exists; replace it.
        ++replaceQuestions;
        host_->Key(host::kVK_Return);
        return;
      }
      if (dialogs++ == 0) {
        host_->Key(host::kVK_A, host::kModCommand | host::kModControl);
        host_->TypeText(c.typed);
        host_->Key(host::kVK_Return);
      } else {
        host_->Key(host::kVK_Escape);
      }
    };
    alerts_.clear();
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    tb::ScopeExit back([&] { std::filesystem::current_path(before); });
    tb::CatchFailure([&] { d->RunMenuCommand(kSaveAsCommand); });
    onIdle_ = nullptr;
    EXPECT_EQ(dialogs, c.refused ? 2 : 1) << "a refused file leaves the dialog open";
    EXPECT_EQ(replaceQuestions, c.refused ? 0 : 1);
    EXPECT_EQ(ReadBytes(house), houseBytes);
    EXPECT_EQ(other->GetFile()->GetPath(), house);
    EXPECT_TRUE(std::filesystem::equivalent(d->GetFile()->GetPath(), plan));
    if (c.refused) {
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_NE(alerts_[0].find("\"house.obx\" is the file of another open drawing"),
                std::string::npos)
          << alerts_[0];
      EXPECT_TRUE(d->UnsavedChanges());
      EXPECT_EQ(d->GetTitle(), "plan.obx");
    } else {
      EXPECT_TRUE(alerts_.empty());
      EXPECT_FALSE(d->UnsavedChanges());
      // The file holds the drawing with its new line.
      app.ForgetDocument(d);
      auto* copy = dynamic_cast<TMainDocument*>(app.OpenOld(20, plan));
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->Space(1)->list2D->ElementCount(), 3);
      app.ForgetDocument(copy);
      copy->Free();
    }
  }
}

// Save As as a user does it: the name field's End and Ctrl+A, a name typed
// over it, Return; the drawing is saved under that name, with the drawing
// kind's extension added, in the folder the dialog starts in (where the last
// file was chosen).
TEST_F(FileDialogsTest, DrawingSaveAsTakesTheNameTypedOverASelectAll) {
  std::filesystem::create_directories(folder_ / "plans");
  const std::string last = (folder_ / "plans" / "older.obx").string();
  std::strncpy(gPreferences.lastOpenPath, last.c_str(), sizeof gPreferences.lastOpenPath - 1);
  TMainDocument* d = DrawingWithLines(2);
  tb::ScopeExit freeDocument([&] { d->Free(); });
  d->GetFile()->ClearSpecification();
  d->SetTitle("Untitled-1");
  std::vector<std::string> field;  // the name field before each step
  onIdle_ = [&] {
    tb::DialogPtr dialog = tb::FrontWindow();
    if (!dialog || dialog != tb::CurrentFileDialog()) return;
    field.push_back(NameField());
    switch (field.size()) {
      case 1:
        host_->Key(host::kVK_End);
        host_->Key(host::kVK_A, host::kModCommand | host::kModControl);
        host_->TypeText("draw1.obxobx");
        break;
      case 2:
        host_->Key(host::kVK_Return);
        break;
      default:
        host_->Key(host::kVK_Escape);  // the dialog came back: nothing was saved
        break;
    }
  };
  CaptureAlerts();
  const tb::OSErr result = tb::CatchFailure([&] { d->SaveDrawingFile(kSaveAsCommand); });
  EXPECT_EQ(result, tb::kNoErr);
  EXPECT_EQ(field, (std::vector<std::string>{"Untitled-1", "draw1.obxobx"}));
  const std::filesystem::path saved = folder_ / "plans" / "draw1.obxobx.obx";
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(d->GetFile()->GetPath(), std::filesystem::weakly_canonical(saved));
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(FileDialogsTest, AnInvalidElementStopsTheSaveWithItsAlertAndWritesNothing) {
  TMainDocument* d = DrawingWithLines(1);
  tb::ScopeExit freeDocument([&] { d->Free(); });
  const std::filesystem::path path = folder_ / "plan.OBX";
  d->GetFile()->Specify(path);
  d->SaveDrawingFile(kSaveCommand);
  const std::vector<std::uint8_t> before = ReadBytes(path);
  TTool& tool = *d->toolHandler->ToolOfKind(5);
  tb::Handle bad = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  tool.InitElementStyle(bad);
  ElementHeader(bad)->pointCount = 1;  // a line needs two points
  d->Space(1)->list2D->ObjectListAppend(bad);
  std::string shown;
  onIdle_ = [&] {
    tb::WindowPtr front = tb::FrontWindow();
    if (!front || !shown.empty()) return;
    Snapshot("drawing_save_invalid_element");
    shown = "alert";
    host_->Key(host::kVK_Return);
  };
  d->RunMenuCommand(kSaveCommand);
  onIdle_ = nullptr;
  EXPECT_EQ(shown, "alert");
  EXPECT_EQ(ReadBytes(path), before);
  tb::DisposeHandle(bad);
}

}  // namespace

namespace {

std::filesystem::path gLibraryPath;
bool ChooseLibraryForTest(TMainDocument&, std::filesystem::path* path) {
  *path = gLibraryPath;
  return true;
}

tb::Handle NamedGroup(TMainDocument& d, const char* name) {
  TTool& tool = *d.toolHandler->ToolOfKind(5);
  tb::Handle line = tb::NewHandleClear(kElementRecordSize + 2 * kElementVertexSize);
  tool.InitElementStyle(line);
  ElementHeader(line)->pointCount = 2;
  ElementVertex(line, 2)->first = 1;
  tb::Handle g = d.toolHandler->NewGroupElement(1);
  SetGroupMember(g, 1, line);
  ElementHeader(g)->pointCount = 1;
  SetGroupType(g, kGroupOf2D);
  ToolOfElement(g)->SetElementName(g, tb::Str255(name));
  return g;
}

// Shows dialog 2851, keeps a picture, then clicks Add and confirms.
host::HeadlessHost* gDialogHost = nullptr;
bool gDialogConfirmed = false;
bool PictureAndAddFirst(LibraryDialogState& state) {
  fw::TWindow* window = MakeLibraryDialog(state);
  tb::ScopeExit close([window] { window->CloseAndRelease(); });
  window->Open();
  window->Select();
  tb::EventRecord ev;
  while (tb::GetNextEvent(tb::updateMask | tb::activMask, &ev)) {
    fw::GetWindowEventRouter()->DispatchWindowEvent(ev);
  }
  tb::PresentScreen();
  gDialogHost->WritePng(std::string(ORB_BUILD_DIR) + "/tests/shell/symbol_library_dialog.png");
  fw::TView* add = window->FindSubviewById(fw::MakeID("AUne"));
  const fw::VRect r = add->LocalToWindow(add->GetExtent());
  const tb::Rect content = tb::GetWindowContentRect(window->GetWMgrWindow());
  gDialogHost->Click(content.left + (r.left + r.right) / 2, content.top + (r.top + r.bottom) / 2);
  gDialogHost->Key(host::kVK_Return);
  gDialogConfirmed = fw::PoseModally(window) == fw::kOkItem;
  return gDialogConfirmed;
}

TEST_F(FileDialogsTest, LibraryDialogAddsTheSelectedSymbol) {
  {
    TMainDocument* lib = DrawingWithLines(0);
    for (const char* name : {"Window", "Door", "Bath"}) {
      lib->Space(1)->AddElement(NamedGroup(*lib, name), false, false, false);
    }
    gLibraryPath = folder_ / "Parts.OBX";
    lib->GetFile()->Specify(gLibraryPath);
    lib->SaveDrawingFile(kSaveCommand);
    lib->Free();
  }
  TMainDocument* d = DrawingWithLines(0);
  tb::ScopeExit freeDocument([d] { d->Free(); });
  // "Door" is in the drawing already.
  NamedEntryRecord door;
  door.definition = NamedGroup(*d, "Door").id;
  AddNamedEntry(*d, 2, door);
  const LibraryFileChooser previous = SetLibraryFileChooser(ChooseLibraryForTest);
  const LibraryDialogRunner previousRunner = SetLibraryDialogRunner(PictureAndAddFirst);
  tb::ScopeExit restore([&] {
    SetLibraryFileChooser(previous);
    SetLibraryDialogRunner(previousRunner);
  });
  gDialogHost = host_;
  OpenSymbolLibrary(*d);
  EXPECT_TRUE(gDialogConfirmed);
  // The first new entry (Bath) was selected and added; OK kept it. The
  // table is kept sorted by name, so Bath comes before Door.
  ASSERT_EQ(d->symbolCount2D, 2u);
  const tb::Handle added(NamedEntry(*d, 2, 0).definition);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ElementHeader(added)->name + 1),
                        ElementHeader(added)->name[0]),
            "Bath");
}

}  // namespace

namespace {

tb::Handle FourBytePreview(TMainDocument&) {
  tb::Handle h = tb::NewHandle(4);
  std::memcpy(tb::Deref(h), "PICT", 4);
  return h;
}

TEST_F(FileDialogsTest, SelectingADrawingInTheOpenDialogReadsItsPreview) {
  {
    TMainDocument* d = DrawingWithLines(1);
    d->GetFile()->Specify(folder_ / "house.OBX");
    const PreviewMaker previous = SetPreviewMaker(FourBytePreview);
    d->SaveDrawingFile(kSaveCommand);
    SetPreviewMaker(previous);
    d->Free();
  }
  TVRelApp app;
  std::vector<std::filesystem::path> files;
  int step = 0;
  bool previewed = false;
  onIdle_ = [&] {
    tb::DialogPtr dialog = tb::FrontWindow();
    if (!dialog || !tb::IsDialog(dialog)) return;
    switch (step++) {
      case 0: {
        // The list: "..", house.OBX, plan.obx.
        tb::Rect box;
        std::int16_t type = 0;
        tb::Handle h;
        tb::GetDialogItem(dialog, tb::kFileDialogList, &type, &h, &box);
        const tb::Rect content = tb::GetWindowContentRect(dialog);
        host_->Click(content.left + box.left + 40, content.top + box.top + 9 + 16);
        break;
      }
      case 1:
        previewed = CurrentDrawingPreview().picture &&
                    tb::GetHandleSize(CurrentDrawingPreview().picture) == 4;
        host_->Key(host::kVK_Escape);
        break;
      default:
        break;
    }
  };
  std::strncpy(gPreferences.lastOpenPath, folder_.c_str(), sizeof gPreferences.lastOpenPath - 1);
  EXPECT_FALSE(app.ChooseDocuments(20, &files));
  EXPECT_TRUE(previewed);
  EXPECT_FALSE(CurrentDrawingPreview().picture);  // released with the dialog
}

// Looking for a moved symbol library: OK stays dimmed (Return does nothing)
// until the selected file bears the library's name, letter case ignored.
TEST_F(FileDialogsTest, LibrarySearchEnablesOkOnlyForTheLibrarysName) {
  std::ofstream(folder_ / "parts.obx") << "x";
  SetSearchedLibraryName("PLAN.OBX");
  TVRelApp app;
  std::vector<std::filesystem::path> files;
  std::vector<bool> okSeen;
  int step = 0;
  // The list: "..", parts.obx, plan.obx.
  auto clickRow = [this](tb::DialogPtr dialog, int row) {
    tb::Rect box;
    std::int16_t type = 0;
    tb::Handle h;
    tb::GetDialogItem(dialog, tb::kFileDialogList, &type, &h, &box);
    const tb::Rect content = tb::GetWindowContentRect(dialog);
    host_->Click(content.left + box.left + 40, content.top + box.top + 9 + 16 * row);
  };
  onIdle_ = [&] {
    tb::DialogPtr dialog = tb::FrontWindow();
    if (!dialog || !tb::IsDialog(dialog) || dialog != tb::CurrentFileDialog()) return;
    switch (step++) {
      case 0:
        okSeen.push_back(tb::FileDialogOkEnabled());
        clickRow(dialog, 1);
        break;
      case 1:
        okSeen.push_back(tb::FileDialogOkEnabled());
        host_->Key(host::kVK_Return);  // dimmed OK: the dialog stays
        break;
      case 2:
        clickRow(dialog, 2);
        break;
      case 3:
        okSeen.push_back(tb::FileDialogOkEnabled());
        host_->Key(host::kVK_Return);
        break;
      default:
        break;
    }
  };
  std::strncpy(gPreferences.lastOpenPath, folder_.c_str(), sizeof gPreferences.lastOpenPath - 1);
  EXPECT_TRUE(app.ChooseDocuments(777, &files));
  SetSearchedLibraryName("");
  EXPECT_EQ(okSeen, (std::vector<bool>{false, false, true}));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "plan.obx");
}

}  // namespace

namespace {

// A red square on white, as a drawing's preview.
tb::Handle RedSquarePreview(TMainDocument&) {
  tb::GWorldPtr scratch = nullptr;
  const tb::Rect bounds{0, 0, 8, 8};
  if (tb::NewGWorld(&scratch, 32, &bounds, tb::kNoHandle, nullptr, 0) != 0) return tb::kNoHandle;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(scratch, nullptr);
  const tb::Rect frame{0, 0, 100, 100};
  tb::PicHandle picture = tb::OpenPicture(&frame);
  tb::EraseRect(&frame);
  const tb::RGBColor red{0xFFFF, 0, 0};
  tb::RGBForeColor(&red);
  const tb::Rect square{20, 20, 80, 80};
  tb::PaintRect(&square);
  tb::ClosePicture();
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(scratch);
  return picture;
}

int RedPixels(host::HeadlessHost& host, const tb::Rect& area) {
  tb::PresentScreen();
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      n += (host.Screen().At(x, y) & 0xFFFFFF) == 0xFF0000;
  return n;
}

// File > Open...: the selected drawing's preview picture shows in the
// dialog's preview frame, and Escape opens nothing.
TEST_F(FileDialogsTest, TheSelectedDrawingsPreviewIsDrawnInItsFrame) {
  {
    TMainDocument* d = DrawingWithLines(1);
    d->GetFile()->Specify(folder_ / "house.OBX");
    const PreviewMaker previous = SetPreviewMaker(RedSquarePreview);
    d->SaveDrawingFile(kSaveCommand);
    SetPreviewMaker(previous);
    d->Free();
  }
  TVRelApp app;
  std::vector<std::filesystem::path> files;
  int step = 0;
  int before = -1, shown = -1;
  tb::Rect content{};
  onIdle_ = [&] {
    tb::DialogPtr dialog = tb::FrontWindow();
    if (!dialog || !tb::IsDialog(dialog)) return;
    switch (step++) {
      case 0: {
        content = tb::GetWindowContentRect(dialog);
        before = RedPixels(*host_, content);
        tb::Rect box;
        std::int16_t type = 0;
        tb::Handle h;
        tb::GetDialogItem(dialog, tb::kFileDialogList, &type, &h, &box);
        host_->Click(content.left + box.left + 40, content.top + box.top + 9 + 16);
        break;
      }
      case 1:
        shown = RedPixels(*host_, content);
        host_->WritePng(ORB_BUILD_DIR "/open_dialog_preview.png");
        host_->Key(host::kVK_Escape);
        break;
      default:
        break;
    }
  };
  std::strncpy(gPreferences.lastOpenPath, folder_.c_str(), sizeof gPreferences.lastOpenPath - 1);
  app.RunMenuCommand(kOpenDialogCommand);
  EXPECT_EQ(step, 2) << "the File menu's Open... runs the open dialog";
  EXPECT_EQ(app.GetFrontDocument(), nullptr);
  EXPECT_EQ(before, 0);
  EXPECT_GT(shown, 100) << "the red square shows in the preview frame";
  EXPECT_FALSE(CurrentDrawingPreview().picture);
}

}  // namespace

namespace {

// File > Import (209) and the picture import (779) start on the front
// drawing's import format: the dialog lists that format's files, so the
// first file offered (the Down key past the parent folder, then Return) is
// one of that format; the format of the file chosen becomes the import
// choice.
TEST_F(FileDialogsTest, ImportDialogsStartOnTheFrontDrawingsImportFormat) {
  const std::filesystem::path imports = folder_ / "imports";
  std::filesystem::create_directories(imports);
  for (const char* n : {"a.dxf", "b.tif", "pic.bmp"}) std::ofstream(imports / n) << n;
  struct Case {
    std::int16_t command;
    std::int16_t format;  // the drawing's last import
    const char* first;    // the file the dialog offers first
    std::int16_t chosen;  // the choice afterwards
  };
  const Case cases[] = {
      {209, 17, "pic.bmp", 17},
      {209, 13, "b.tif", 13},
      {779, 17, "pic.bmp", 17},
      {779, 13, "b.tif", 13},
  };
  TVRelApp app;
  CaptureAlerts();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + c.first);
    TMainDocument* d = DrawingWithLines(0);
    gFrontDocument = d;
    tb::ScopeExit release([&] {
      gFrontDocument = nullptr;
      d->Free();
    });
    d->exchangeSettings.importFormat = c.format;
    std::strncpy(gPreferences.lastOpenPath, imports.c_str(), sizeof gPreferences.lastOpenPath - 1);
    bool answered = false;
    onIdle_ = [&] {
      tb::DialogPtr dialog = tb::FrontWindow();
      if (!dialog) return;
      if (dialog != tb::CurrentFileDialog() || answered) {
        host_->Key(host::kVK_Escape);  // the import's own questions
        return;
      }
      answered = true;
      // The list starts with the parent folder, then the files shown.
      host_->Key(host::kVK_DownArrow);
      host_->Key(host::kVK_DownArrow);
      host_->Key(host::kVK_Return);
    };
    if (c.command == 209) {
      tb::CatchFailure([&] { d->RunMenuCommand(209); });
    } else {
      tb::PicHandle picture = tb::kNoHandle;
      tb::Str63 name;
      ImportImageAsPicture(&picture, &name);
      if (picture) tb::KillPicture(picture);
    }
    onIdle_ = nullptr;
    EXPECT_TRUE(answered);
    EXPECT_EQ(std::filesystem::path(gPreferences.lastOpenPath).filename(), c.first);
    EXPECT_EQ(CurrentImportFormatChoice().format, c.chosen);
  }
}

}  // namespace
