// The application's document kinds: the kind a file opens as, the drawing
// documents it makes, the kinds the open dialog offers, and drawings handed
// over by a second start opening in the running program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/file_kinds.h"
#include "core/layout.h"
#include "document/document_commands.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/for_classify_document.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "exchange/exchange_text_document.h"
#include "platform/framework/control_text.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/file.h"
#include "platform/resources/resource_manager.h"
#include "shell/app_menus.h"
#include "shell/application.h"
#include "shell/open_dialog.h"
#include "shell/open_files.h"
#include "shell/window_utilities.h"
#include "views/windows/report_window.h"

namespace {

namespace fs = std::filesystem;

class DocumentKindsTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string resources =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(resources + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    std::string pattern = (fs::temp_directory_path() / "orbkinds-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    app_ = std::make_unique<TVRelApp>();
    AppReadyFlag = true;
  }
  void TearDown() override {
    app_->DiscardQueuedCommandsFor(nullptr);
    fw::TList& docs = app_->GetDocumentList();
    while (docs.GetSize() > 0) {
      auto* d = static_cast<fw::TDocument*>(docs.At(1));
      app_->ForgetDocument(d);
      d->Free();
    }
    AppReadyFlag = false;
    app_.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
    tb::CloseResFile(ref_);
  }

  // A drawing of `lines` lines in space 1 saved at the path.
  void SaveDrawing(const fs::path& path, int lines) {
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
    d->GetFile()->Specify(path);
    d->SaveDrawingFile(kSaveCommand);
    d->Free();
  }

  TMainDocument* OnlyDocument() {
    fw::TList& docs = app_->GetDocumentList();
    if (docs.GetSize() != 1) return nullptr;
    return dynamic_cast<TMainDocument*>(static_cast<fw::TDocument*>(docs.At(1)));
  }

  tb::ResFileRef ref_ = tb::kNoResFile;
  fs::path folder_;
  std::unique_ptr<TVRelApp> app_;
};

TEST_F(DocumentKindsTest, FilesOpenAsTheirKind) {
  SaveDrawing(folder_ / "plan.OBX", 1);
  fs::copy_file(folder_ / "plan.OBX", folder_ / "renamed.dat");
  std::ofstream(folder_ / "notes.PTF") << "text";
  std::ofstream(folder_ / "lib.OBM") << "x";
  // Library files without an extension, known by their version in either
  // byte order; a file without an extension that is none.
  std::ofstream(folder_ / "oak") << "2.1V" << std::string(348, '\0');
  std::ofstream(folder_ / "elm") << "V1.0" << std::string(348, '\0');
  std::ofstream(folder_ / "readme") << "V2.0 of the notes";
  struct Case {
    const char* name;
    fw::CommandNumber command;
    fw::CommandNumber kind;
    bool stationery;
  };
  const Case cases[] = {
      {"plan.OBX", 20, 41, false}, {"plan.OBX", 778, 729, false},  {"form.OBT", 20, 41, true},
      {"lib.OBM", 20, 729, false}, {"renamed.dat", 20, 41, false},  // a drawing by its header
      {"notes.PTF", 20, 0, false}, {"oak", 20, 729, false},        {"elm", 20, 729, false},
      {"readme", 20, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::TFile* file = app_->CreateFileObject(folder_ / c.name);
    EXPECT_EQ(app_->KindForFile(c.command, file), c.kind);
    EXPECT_EQ(file->IsStationery(), c.stationery);
    file->Free();
  }
  fw::TFile* file = app_->CreateFileObject(folder_ / "renamed.dat");
  app_->KindForFile(20, file);
  EXPECT_EQ(file->GetFileType(), kDrawingFileType);
  file->Free();
}

TEST_F(DocumentKindsTest, OpenDialogOffersTheKindsOfTheCommand) {
  auto text = [&](fw::CommandNumber c) {
    std::string s;
    for (fw::OSType t : app_->OpenableFileTypes(c)) {
      for (int i = 3; i >= 0; --i) s += char((t >> (8 * i)) & 0xFF);
      s += ',';
    }
    return s;
  };
  EXPECT_EQ(text(20), "QBDa,QBDt,DWG ,DXF ,");
  EXPECT_EQ(text(726), "QBDa,QBDt,DWG ,DXF ,");  // the File menu's Open
  EXPECT_EQ(text(800), "QBDa,QBDt,");
  EXPECT_EQ(text(776), "VLML,");
  EXPECT_EQ(text(777), "QBDa,");
  EXPECT_EQ(text(15200), "QBDa,DXF ,DWG ,");
  EXPECT_EQ(text(15203), "DWG ,DXF ,");
  EXPECT_EQ(text(209), "AI  ,BMP ,CGM ,DWG ,DXF ,EPSF,HPGL,IGES,JPEG,PICT,TEXT,TIFF,WMF ,");
}

// The open dialog's filter of a command shows every kind its type list
// offers, by the file's type and by its name's extension, and hides other
// files: the File menu's Open shows DWG and DXF files, which it opens.
TEST_F(DocumentKindsTest, TheOpenFilterShowsEveryKindTheCommandOffers) {
  for (const fw::CommandNumber command : {20, 726, 800, 15200, 15201, 776}) {
    SCOPED_TRACE(command);
    const OpenDialogParameters p = OpenDialogParametersFor(std::int16_t(command));
    ASSERT_NE(p.filter, nullptr);
    auto hidden = [&](const char* name, tb::OSType type) {
      tb::Str255 itemName(name);
      tb::CInfoPBRec item;
      item.ioNamePtr = &itemName;
      item.ioFlFndrInfo.fdType = type;
      return p.filter(&item, p.filterData);
    };
    for (const fw::OSType type : app_->OpenableFileTypes(command)) {
      std::string extension;
      ASSERT_TRUE(ExtensionForFileKind(type, &extension));
      const std::string name = "file" + (extension.front() == '.' ? "" : std::string(".")) + extension;
      EXPECT_FALSE(hidden("file", type)) << std::hex << type;
      EXPECT_FALSE(hidden(name.c_str(), 0)) << name;
    }
    EXPECT_TRUE(hidden("notes.txt", 0));
  }
}

// With two drawings open, what depends on "the" drawing follows the one in
// front, which need not be the one opened last (the first of the
// application's list): the kinds Import offers, the decimals of a new
// number field. Without a drawing in front the drawing opened last is taken.
TEST_F(DocumentKindsTest, WithTwoDrawingsOpenTheDrawingInFrontIsTheOneActedOn) {
  auto open = [&](std::int16_t mode, std::int16_t decimals) {
    auto* d = new TMainDocument();
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    d->displayState.documentMode = mode;
    d->layout->decimals = decimals;
    app_->AddDocument(d);
    return d;
  };
  TMainDocument* model = open(3, 2);  // a 3D display drawing
  TMainDocument* plan = open(1, 5);   // a drafting drawing, opened last
  const std::string threeD = "3DMF,DWG ,DXF ,TEXT,";
  const std::string twoD = "AI  ,BMP ,CGM ,DWG ,DXF ,EPSF,HPGL,IGES,JPEG,PICT,TEXT,TIFF,WMF ,";
  struct Case {
    const char* name;
    fw::TDocument* front;
    TMainDocument* expected;
    const std::string& importKinds;
    std::int16_t decimals;
  };
  const Case cases[] = {
      {"the drawing opened first in front", model, model, threeD, 2},
      {"the drawing opened last in front", plan, plan, twoD, 5},
      {"no drawing in front", nullptr, plan, twoD, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFrontDocument = c.front;
    EXPECT_EQ(FrontDrawingDocument(), c.expected);
    std::string kinds;
    for (fw::OSType t : app_->OpenableFileTypes(209)) {
      for (int i = 3; i >= 0; --i) kinds += char((t >> (8 * i)) & 0xFF);
      kinds += ',';
    }
    EXPECT_EQ(kinds, c.importKinds);
    EXPECT_EQ(NewRealFieldDecimals(), c.decimals);
  }
  gFrontDocument = nullptr;
}

TEST_F(DocumentKindsTest, DrawingHandedOverOpensInTheRunningProgram) {
  SaveDrawing(folder_ / "My Plan.OBX", 3);
  std::ofstream(folder_ / "notes.PTF") << "text";
  const std::string text =
      (folder_ / "notes.PTF").string() + "\n" + (folder_ / "My Plan.OBX").string();
  EXPECT_EQ(OpenHandedOverFiles(text, kHandOverOpenCode), tb::kNoErr);
  EXPECT_EQ(app_->QueuedCommandCount(), 1u);  // nothing for the text file
  app_->PerformQueuedCommands();
  TMainDocument* d = OnlyDocument();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetTitle(), "My Plan.OBX");
  EXPECT_EQ(d->Space(1)->list2D->ElementCount(), 3);
  EXPECT_FALSE(d->reading);
}

TEST_F(DocumentKindsTest, TemplateOpensAsAnUntitledCopy) {
  SaveDrawing(folder_ / "form.OBX", 2);
  fs::rename(folder_ / "form.OBX", folder_ / "form.OBT");
  fw::TDocument* opened = app_->OpenOld(20, folder_ / "form.OBT");
  auto* d = dynamic_cast<TMainDocument*>(opened);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->GetFile()->HasSpecification());
  EXPECT_EQ(d->Space(1)->list2D->ElementCount(), 2);
  EXPECT_NE(d->GetTitle(), "form.OBT");
}

// The save-as dialog of the conversion answers this path.
fs::path gConvertTo;
bool AnswerConversion(const SaveDialogParameters&, const std::vector<fw::OSType>&,
                      SaveDialogAnswer* answer) {
  answer->type = kDrawingFileType;
  answer->path = gConvertTo;
  return !gConvertTo.empty();
}

TEST_F(DocumentKindsTest, AnOlderDrawingIsConvertedAsItOpens) {
  SaveDrawing(folder_ / "plan.OBX", 4);
  // The older variant: its own tag, the length, and no directory offset
  // (what follows the universes is never read for it).
  std::ifstream in(folder_ / "plan.OBX", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<char> older(bytes.begin(), bytes.begin() + 8);
  older.insert(older.end(), bytes.begin() + 12, bytes.end());
  const char tag[] = {0x39, 0x2E, 0x34, 0x56};
  std::copy(tag, tag + 4, older.begin());
  const std::uint32_t length = std::uint32_t(older.size());
  std::memcpy(older.data() + 4, &length, 4);
  const fs::path path = folder_ / "old plan.OBX";
  std::ofstream(path, std::ios::binary).write(older.data(), std::streamsize(older.size()));
  gConvertTo = folder_ / "converted.OBX";
  const SaveDialogRunner previous = SetSaveDialogRunner(AnswerConversion);
  fw::TDocument* opened = app_->OpenOld(20, path);
  SetSaveDialogRunner(previous);
  auto* d = dynamic_cast<TMainDocument*>(opened);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->olderVariant, 0);
  EXPECT_EQ(d->GetFile()->GetPath(), gConvertTo);
  EXPECT_EQ(d->GetTitle(), "converted.OBX");
  EXPECT_EQ(d->Space(1)->list2D->ElementCount(), 4);
  std::ifstream converted(gConvertTo, std::ios::binary);
  char head[4] = {};
  converted.read(head, 4);
  EXPECT_EQ(std::string(head, 4), std::string("2.5W"));
  gConvertTo.clear();
}

// While it lives, this thread's file accesses are checked as those of an
// ordinary user (nobody), so that a file without read permission cannot be
// read even when the tests run as root.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() : uid_(setfsuid(65534)), gid_(setfsgid(65534)) {}
  ~AsOrdinaryUser() {
    setfsgid(gid_);
    setfsuid(uid_);
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  int uid_, gid_;
};

// Every alert about a file that cannot be opened names the file and says in
// words what went wrong; the code may follow in brackets.
TEST_F(DocumentKindsTest, FileAlertsNameTheFileAndSayWhatWentWrong) {
  SaveDrawing(folder_ / "plan.OBX", 3);
  const auto size = fs::file_size(folder_ / "plan.OBX");
  fs::copy_file(folder_ / "plan.OBX", folder_ / "cut.obx");
  fs::resize_file(folder_ / "cut.obx", size / 2);
  fs::create_directory(folder_ / "dir.obx");
  std::ofstream(folder_ / "notes.obx") << "not a drawing";
  std::ofstream(folder_ / "notes.txt") << "not a drawing";
  // A material library file cut short inside its version.
  std::ofstream(folder_ / "lib.obm") << "2.";
  // A name that is not a drawing's: the program reads the file to learn its
  // kind before it makes anything (the document's undo file lives in a
  // folder that only this user, here root, may write).
  fs::copy_file(folder_ / "plan.OBX", folder_ / "locked.dat");
  fs::permissions(folder_ / "locked.dat", fs::perms::none);
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);

  std::vector<std::string> alerts;
  const AlertPresenter previous = SetAlertPresenter([&](const AlertRequest& r) {
    alerts.push_back(r.message);
    return std::int16_t{1};
  });
  InstallAlerts();
  struct Case {
    const char* name;
    bool asOrdinaryUser;
    std::string says;  // the whole alert, or its start when `whole` is false
    bool whole = true;
  };
  const Case cases[] = {
      {"missing.obx", false, "\"missing.obx\" could not be found. (error -43)"},
      {"dir.obx", false, "\"dir.obx\" is a folder, not a file. (error -43)"},
      {"locked.dat", true, "You have no permission to read \"locked.dat\". (error -54)"},
      {"notes.obx", false, "\"notes.obx\" is not a drawing that this version can read."},
      {"notes.txt", false, "\"notes.txt\" is not an Orbidraft drawing. (error -1)"},
      {"cut.obx", false, "\"cut.obx\" is damaged and cannot be read; the damage is at ", false},
      // A material library file opens as a material, and says where it is cut.
      {"lib.obm", false, "\"lib.obm\" is damaged and cannot be read", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.clear();
    {
      std::unique_ptr<AsOrdinaryUser> user;
      if (c.asOrdinaryUser) {
        user = std::make_unique<AsOrdinaryUser>();
        // The file really cannot be read now.
        const int fd = ::open((folder_ / c.name).c_str(), O_RDONLY);
        if (fd >= 0) ::close(fd);
        ASSERT_LT(fd, 0);
      }
      fw::RunGuarded([&] { app_->OpenOld(20, folder_ / c.name); });
    }
    EXPECT_EQ(app_->GetDocumentList().GetSize(), 0);
    ASSERT_EQ(alerts.size(), 1u);
    if (c.whole) {
      EXPECT_EQ(alerts[0], c.says);
    } else {
      EXPECT_EQ(alerts[0].substr(0, c.says.size()), c.says) << alerts[0];
    }
  }
  fw::SetFailureReporter(nullptr);
  fw::SetValidationAlert(nullptr);
  SetAlertPresenter(previous);
}

TEST_F(DocumentKindsTest, NoNewDocumentBeforeTheStartUpWindows) {
  // A fresh application has not run its event loop yet.
  EXPECT_FALSE(app_->StartupWindowsBuilt());
  EXPECT_EQ(app_->OpenNew(41), nullptr);
  SaveDrawing(folder_ / "plan.OBX", 1);
  EXPECT_NE(app_->OpenOld(20, folder_ / "plan.OBX"), nullptr);
  EXPECT_TRUE(app_->StartupOpenRequested());
}

}  // namespace

namespace {

// The two text-format commands make the exchange document: an export with
// no file, an import on the chosen file; neither joins the document list.
TEST_F(DocumentKindsTest, TextCommandsMakeTheExchangeDocument) {
  fw::TDocument* exportDoc = app_->CreateDocumentForKind(kParamTextExportKind, nullptr);
  tb::ScopeExit freeExport([exportDoc] { exportDoc->Free(); });
  auto* exporter = dynamic_cast<TExportParamTextDoc*>(exportDoc);
  ASSERT_NE(exporter, nullptr);
  EXPECT_EQ(exporter->GetFileType(), tb::FourCC("TEXT"));
  EXPECT_FALSE(exporter->UnsavedChanges());

  auto* file = new fw::TFile();
  file->IFile(tb::FourCC("TEXT"), tb::FourCC("ttxt"), true, fw::ResourceForkUsage::kNotUsed, false);
  file->Specify(folder_ / "in.PTF");
  fw::TDocument* importDoc = app_->CreateDocumentForKind(kParamTextImportKind, file);
  tb::ScopeExit freeImport([importDoc] { importDoc->Free(); });
  auto* importer = dynamic_cast<TExportParamTextDoc*>(importDoc);
  ASSERT_NE(importer, nullptr);
  EXPECT_EQ(importer->GetFile(), file);
  EXPECT_EQ(app_->GetDocumentList().GetSize(), 0);
}

// The report kind makes the text export of a report on the file it is
// given (a new text file without one); it does not join the document list.
TEST_F(DocumentKindsTest, TheReportKindMakesTheReportsTextExport) {
  fw::TDocument* made = app_->CreateDocumentForKind(kTextReportKind, nullptr);
  tb::ScopeExit freeMade([made] { made->Free(); });
  auto* report = dynamic_cast<TExportTextReportDoc*>(made);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->GetFileType(), tb::FourCC("TEXT"));
  EXPECT_EQ(report->GetScrapType(), tb::FourCC("TEXT"));
  ASSERT_NE(report->GetFile(), nullptr);
  EXPECT_EQ(report->GetFile()->GetFileType(), tb::FourCC("TEXT"));
  EXPECT_EQ(report->WriteReportText(nullptr, false), 0);  // no grid yet

  auto* file = new fw::TFile();
  file->IFile(tb::FourCC("TEXT"), tb::FourCC("ttxt"), true, fw::ResourceForkUsage::kNotUsed, false);
  file->Specify(folder_ / "report.txt");
  fw::TDocument* onFile = app_->CreateDocumentForKind(kTextReportKind, file);
  tb::ScopeExit freeOnFile([onFile] { onFile->Free(); });
  ASSERT_NE(dynamic_cast<TExportTextReportDoc*>(onFile), nullptr);
  EXPECT_EQ(static_cast<TExportTextReportDoc*>(onFile)->GetFile(), file);
  EXPECT_EQ(app_->GetDocumentList().GetSize(), 0);
}

// Command 724 makes the classification document: a drawing document with
// none of its parts, which builds no window and leaves the first mode's
// tool palette current.
TEST_F(DocumentKindsTest, TheClassificationKindMakesADocumentWithoutPartsOrWindows) {
  fw::TDocument* made = app_->CreateDocumentForKind(724, nullptr);
  tb::ScopeExit freeMade([made] { made->Free(); });
  auto* classify = dynamic_cast<TForClassifyDocument*>(made);
  ASSERT_NE(classify, nullptr);
  EXPECT_EQ(classify->GetFileType(), kDrawingDataKind);
  EXPECT_EQ(classify->layout, nullptr);
  EXPECT_EQ(classify->toolHandler, nullptr);
  EXPECT_EQ(classify->currentSpace, nullptr);
  const std::int16_t savedPalette = CurrentPaletteModeGlobal();
  CurrentPaletteModeGlobal() = 0;
  classify->BuildWindows(false);
  EXPECT_EQ(classify->GetWindowCount(), 0);
  EXPECT_EQ(classify->view3D, nullptr);
  EXPECT_EQ(CurrentPaletteModeGlobal(), 1);
  CurrentPaletteModeGlobal() = savedPalette;
  EXPECT_EQ(app_->GetDocumentList().GetSize(), 0);
}

// The export and import the dispatch runs: until the text converter is
// linked both fail with failure 1; the export leaves no file and the
// drawing keeps its elements.
TEST_F(DocumentKindsTest, TextExchangeRunsThroughTheConverter) {
  // An empty drawing written as text and read back into it adds nothing.
  auto* d = new TMainDocument();
  tb::ScopeExit freeDrawing([d] { d->Free(); });
  d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  const fs::path out = folder_ / "out.PTF";
  ExportParamTextForDispatch(*d, out);
  ASSERT_TRUE(fs::exists(out));
  EXPECT_GT(fs::file_size(out), 0u);
  ImportParamTextForDispatch(*d, out);
  EXPECT_EQ(d->Space(1)->list2D->ElementCount(), 0);
}

}  // namespace
