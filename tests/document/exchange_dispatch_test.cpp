// Save As, Save a Copy and Import by file kind: the format table, the routes
// to the registered writers and readers (or alert 167/8), the removal of a
// half-written file, the refusal of empty and unreadable imports, the option
// dialogs (shown as PNGs, written back on OK, untouched on Cancel) and the
// walk-through movie checked with ffprobe.
#include "document/exchange_dispatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "core/alerts.h"
#include "core/file_kinds.h"
#include "core/picture_helpers.h"
#include "document/file_handler.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/user_interaction.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/media/media_library.h"
#include "platform/menus/popup_menu_loader.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/window_manager.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/look_unit.h"

namespace {

namespace fs = std::filesystem;
using command_test::CommandTest;

// Packs four characters into a type code with the first in the highest byte, so "TEXT" gives
// 0x54455854. The string must have at least four characters, hence the trailing space in "DXF ".
// The casts to unsigned bytes keep a character above 127 from spreading its sign into the other
// bytes.
tb::OSType T(const char* s) {
  return static_cast<tb::OSType>(std::uint8_t(s[0])) << 24 |
         static_cast<tb::OSType>(std::uint8_t(s[1])) << 16 |
         static_cast<tb::OSType>(std::uint8_t(s[2])) << 8 |
         static_cast<tb::OSType>(std::uint8_t(s[3]));
}

// Expected messages are read from the same string lists as the program's alerts, so the tests
// compare against the resource and not a typed copy of its wording.
std::string DispatchStringItem(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

// What the tests' save dialog and open dialog answer.
SaveDialogAnswer gSaveAnswer;
// AnswerSave is a free function and can't reach the fixture, so its answer and the name it was
// offered go through globals.
std::string gSuggestedName;
// False stands for a cancelled save dialog. SetUp sets it back to true, so a test that cancels
// doesn't affect the next one.
bool gSaveConfirmed = true;

// Fills in the answer even when it reports a cancel, so the caller has to go by the returned
// value.
bool AnswerSave(const SaveDialogParameters& p, const std::vector<fw::OSType>&,
                SaveDialogAnswer* answer) {
  gSuggestedName = p.defaultName;
  *answer = gSaveAnswer;
  return gSaveConfirmed;
}

// Stands in for the user on the import side: an empty path means the file choice was cancelled,
// otherwise exactly one file is chosen. The other two questions are answered with cancel.
class ChooseOne : public fw::UserInteraction {
 public:
  fs::path file;
  fw::SaveChangesAnswer AskSaveChanges(fw::TDocument&, bool) override {
    return fw::SaveChangesAnswer::kCancel;
  }
  bool ChooseSaveFile(fw::TDocument&, fw::CommandNumber, const std::string&, fs::path*) override {
    return false;
  }
  bool ChooseFilesToOpen(fw::CommandNumber, std::vector<fs::path>* chosen) override {
    if (file.empty()) return false;
    chosen->push_back(file);
    return true;
  }
};

// TearDown unregisters the writers and readers of these routes. A route that a test registers must
// be listed here, or its callback would keep pointing at a fixture that no longer exists.
constexpr ExchangeRoute kAllRoutes[] = {ExchangeRoute::kText,
                                        ExchangeRoute::kPicture,
                                        ExchangeRoute::k3dmf,
                                        ExchangeRoute::kRasterEps,
                                        ExchangeRoute::kPictureAtResolution,
                                        ExchangeRoute::kDwgDxf,
                                        ExchangeRoute::kFilterEngine};

// Runs the document's commands against a headless screen with every question to the user
// intercepted: alerts are collected, the save and open choices come from preset answers, and modal
// dialogs go to answer_. Writers and readers are small callbacks that note which route and format
// index reached them.
class ExchangeDispatchTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The host goes in first, because the events and windows set up after it run on top of it.
    // Install hands back the general host type; the cast gives access to the headless one's Settle
    // and WritePng.
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    tb::ResetEvents();
    tb::InitWindows();
    ThreeDLookUnitInit();
    RegisterDialogControlCreators();
    // The scale pop-ups take their items from the program's menus.
    tb::InstallPopupMenuLoader();
    // Collects the text instead of showing the alert and answers 1, so a command never waits for a
    // click.
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return std::int16_t(1);
    });
    previousRunner_ = SetSaveDialogRunner(AnswerSave);
    previousInteraction_ = fw::SetUserInteraction(&chooser_);
    // Dialogs answer OK unless a test says otherwise.
    previousLoop_ = SetModalDialogLoop([this](fw::TWindow& w) -> fw::IDType {
      ++dialogs_;
      if (answer_) return answer_(w);
      return fw::kOkItem;
    });
    // The test's name is part of the folder's name, which keeps the files of different tests
    // apart. Anything left there by an earlier run is removed first, since several tests check
    // that a file does not exist.
    folder_ = fs::temp_directory_path() /
              ("orb-exchange-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    gSaveConfirmed = true;
  }
  void TearDown() override {
    for (ExchangeRoute r : kAllRoutes) {
      // Registering an empty function removes the callback. The ones installed by the tests
      // capture this fixture, so they must go before it does.
      RegisterExchangeWriter(r, {});
      RegisterExchangeReader(r, {});
    }
    SetWalkMovieSource(nullptr);
    SetModalDialogLoop(previousLoop_);
    fw::SetPopupMenuLoader(nullptr);
    // chooser_ is a member of the fixture, so the framework gets its previous interaction back
    // before the member is destroyed.
    fw::SetUserInteraction(previousInteraction_);
    SetSaveDialogRunner(previousRunner_);
    SetAlertPresenter(previousAlerts_);
    fw::ResetFocus();
    tb::ShutDownWindows();
    tb::ResetEvents();
    host::Uninstall();
    // Setting ORB_KEEP_EXCHANGE in the environment leaves the written files in place for a look
    // after the run.
    if (!std::getenv("ORB_KEEP_EXCHANGE")) fs::remove_all(folder_);
    CommandTest::TearDown();
  }

  // A writer that writes `bytes` to the chosen file and answers `result`.
  void RegisterWriter(ExchangeRoute route, std::string bytes = "written", std::int16_t result = 0) {
    // The bytes and the result are captured by value, because the callback runs long after
    // RegisterWriter has returned.
    RegisterExchangeWriter(route, [this, route, bytes, result](const ExchangeRequest& r) {
      written_.push_back({route, r.formatIndex});
      writtenPaths_.push_back(r.path);
      // With empty bytes the file isn't opened at all, which imitates a writer that fails before
      // touching it. The temporary stream closes at the end of the statement, so the contents are
      // on disk before the result is returned.
      if (!bytes.empty()) std::ofstream(r.path, std::ios::binary) << bytes;
      return result;
    });
  }
  // The reader notes the call and reports success without opening the file, so import tests can
  // use arbitrary bytes as contents.
  void RegisterReader(ExchangeRoute route) {
    RegisterExchangeReader(route, [this, route](const ExchangeRequest& r) {
      read_.push_back({route, r.formatIndex});
      return std::int16_t(0);
    });
  }
  // Sets what the save dialog will answer. The name is passed on as given; adding an extension is
  // left to the code under test.
  void ChooseForSave(tb::OSType type, const std::string& name) {
    gSaveAnswer.type = type;
    gSaveAnswer.path = folder_ / name;
  }
  fs::path MakeFile(const std::string& name, const std::string& bytes) {
    const fs::path p = folder_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  // Shows the dialog window on the screen and writes it as a PNG.
  void Picture(fw::TWindow& window, const std::string& png) {
    window.Open();
    // The callback takes one event per call and answers whether there was one. Update and activate
    // events are dispatched so that the window draws itself; other kinds are taken off the queue
    // and dropped.
    EXPECT_TRUE(host_->Settle(
        [] {
          tb::EventRecord ev;
          if (!tb::GetNextEvent(tb::everyEvent, &ev)) return false;
          if (ev.what == tb::updateEvt || ev.what == tb::activateEvt)
            fw::GetWindowEventRouter()->DispatchWindowEvent(ev);
          return true;
        },
        20000));
    tb::PresentScreen();
    host_->WritePng(std::string(ORB_BUILD_DIR) + "/" + png);
  }

  host::HeadlessHost* host_ = nullptr;
  AlertPresenter previousAlerts_;
  SaveDialogRunner previousRunner_ = nullptr;
  fw::UserInteraction* previousInteraction_ = nullptr;
  ModalDialogLoop previousLoop_;
  ChooseOne chooser_;
  // Empty means every dialog is answered with OK. A test sets it to cancel, or to work the
  // controls before returning the item that closes the dialog.
  std::function<fw::IDType(fw::TWindow&)> answer_;
  int dialogs_ = 0;
  std::vector<std::string> alerts_;
  // The route and the format index of each call, in order. Both are kept because several formats
  // share one route.
  std::vector<std::pair<ExchangeRoute, std::int16_t>> written_;
  std::vector<fs::path> writtenPaths_;
  std::vector<std::pair<ExchangeRoute, std::int16_t>> read_;
  fs::path folder_;
};

// ---- The format table ---------------------------------------------------------------------

TEST(ExchangeFormatTable, TypeAndModeGiveTheIndexAndItsRoutes) {
  using R = ExchangeRoute;
  struct Case {
    const char* type;
    bool mode1;
    std::int16_t index;
    R exportRoute;
    R importRoute;
  };
  // The mode changes the index for DXF alone among these rows: 3 in mode 1 and 15 otherwise.
  // Export and import routes are listed apart because they differ for many kinds; PNG, for one, is
  // written as a picture at a resolution but read by the filter engine.
  const Case cases[] = {
      {"QBDa", true, 1, R::kNativeDrawing, R::kNotImportable},
      {"TEXT", true, 2, R::kText, R::kText},
      {"DXF ", true, 3, R::kDwgDxf, R::kDwgDxf},
      {"DXF ", false, 15, R::kDwgDxf, R::kDwgDxf},
      {"PICT", false, 4, R::kPicture, R::kPicture},
      {"3DMF", false, 5, R::k3dmf, R::k3dmf},
      {"EPSF", true, 7, R::kRasterEps, R::kFilterEngine},
      {"GIF ", true, 8, R::kFilterEngine, R::kFilterEngine},
      {"JPEG", true, 11, R::kPictureAtResolution, R::kFilterEngine},
      {"PNG ", true, 12, R::kPictureAtResolution, R::kFilterEngine},
      {"TIFF", true, 13, R::kPictureAtResolution, R::kFilterEngine},
      {"DWG ", true, 14, R::kDwgDxf, R::kDwgDxf},
      {"BMP ", true, 17, R::kPictureAtResolution, R::kFilterEngine},
      {"8BPS", true, 27, R::kPictureAtResolution, R::kNotImportable},
      {"qtif", true, 28, R::kPictureAtResolution, R::kNotImportable},
      {"QBDt", true, 29, R::kNativeTemplate, R::kNotImportable},
      {"ABCD", true, -1, R::kNothing, R::kNotImportable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.mode1 ? " mode 1" : " mode 2"));
    // An unknown type gives -1, and that value goes on to both route functions, so they have to
    // accept it and answer that there is nothing to export or import.
    const std::int16_t index = ImportKindForType(T(c.type), c.mode1);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(ExportRouteFor(index), c.exportRoute);
    EXPECT_EQ(ImportRouteFor(index), c.importRoute);
  }
  // The unused indexes export nothing and import nothing.
  for (std::int16_t i = 20; i <= 26; ++i) {
    EXPECT_EQ(ExportRouteFor(i), R::kNothing);
    EXPECT_EQ(ImportRouteFor(i), R::kNotImportable);
  }
}

TEST(ExchangeFormatTable, DwgPopupItemsAndCodes) {
  // The codes of the four unit items. They have a gap, so item 4 stands for code 6, while the
  // version codes are simply the item plus 3, from 4 to 7.
  const std::int32_t versions[] = {1, 2, 3, 6};
  for (std::int16_t item = 1; item <= 4; ++item) {
    EXPECT_EQ(DwgUnitCodeForItem(item), versions[item - 1]);
    EXPECT_EQ(DwgUnitItemForCode(versions[item - 1]), item);
    EXPECT_EQ(DwgVersionCodeForItem(item), item + 3);
    EXPECT_EQ(DwgVersionItemForCode(static_cast<std::int16_t>(item + 3)), item);
  }
  // Codes no item stands for show item 1.
  EXPECT_EQ(DwgUnitItemForCode(4), 1);
  EXPECT_EQ(DwgVersionItemForCode(9), 1);
}

TEST(ExchangeFormatTable, MovieNames) {
  EXPECT_EQ(SuggestedMovieName("Plan.OBX", "Path"), "Plan_Path.mov");
  EXPECT_EQ(SuggestedMovieName("Plan", "Path"), "Plan_Path.mov");  // no extension: used whole
  // Only the last extension is dropped, so "Site.v2.OBX" keeps its "Site.v2".
  EXPECT_EQ(SuggestedMovieName("Site.v2.OBX", "Walk"), "Site.v2_Walk.mov");
  // Whatever extension was typed is replaced by .mov, and a name without one gets it.
  EXPECT_EQ(MovieFileName("/tmp/a/Tour.avi"), fs::path("/tmp/a/Tour.mov"));
  EXPECT_EQ(MovieFileName("/tmp/a/Tour"), fs::path("/tmp/a/Tour.mov"));
}

// ---- Export -------------------------------------------------------------------------------

TEST_F(ExchangeDispatchTest, SaveAsSendsEachKindToItsWriterOrRefusesIt) {
  struct Case {
    const char* type;
    std::int16_t mode;
    bool registered;
    ExchangeRoute route;
    std::int16_t index;
    int dialogs;  // option dialogs asked
  };
  // The last two rows have no writer registered. They expect no option dialog, although a
  // registered DXF asks for one: a kind that can't be written is refused before the user is asked
  // about its options.
  const Case cases[] = {
      {"TEXT", 1, true, ExchangeRoute::kText, 2, 1},
      {"DXF ", 1, true, ExchangeRoute::kDwgDxf, 3, 1},
      {"DXF ", 2, true, ExchangeRoute::kDwgDxf, 15, 1},
      {"DWG ", 1, true, ExchangeRoute::kDwgDxf, 14, 1},
      {"PICT", 1, true, ExchangeRoute::kPicture, 4, 1},
      {"PNG ", 1, true, ExchangeRoute::kPictureAtResolution, 12, 0},
      {"EPSF", 1, true, ExchangeRoute::kRasterEps, 7, 0},
      {"GIF ", 1, true, ExchangeRoute::kFilterEngine, 8, 0},
      {"DXF ", 1, false, ExchangeRoute::kDwgDxf, 3, 0},
      {"TIFF", 1, false, ExchangeRoute::kPictureAtResolution, 13, 0},
  };
  const std::string refusal = DispatchStringItem(kExchangeStringsId, kUnsupportedKindItem);
  ASSERT_FALSE(refusal.empty());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " mode " + std::to_string(c.mode) +
                 (c.registered ? " registered" : " not linked"));
    doc_->displayState.documentMode = c.mode;
    if (c.registered) RegisterWriter(c.route);
    const std::string name = "out" + std::to_string(++n);
    ChooseForSave(T(c.type), name);
    written_.clear();
    writtenPaths_.clear();
    alerts_.clear();
    dialogs_ = 0;
    // The command answers true in the refused cases too: it was handled, even though no file came
    // of it.
    EXPECT_TRUE(doc_->DoDocumentCommand(32));
    EXPECT_EQ(doc_->saveMode, 33);
    EXPECT_EQ(dialogs_, c.dialogs);
    if (c.registered) {
      ASSERT_EQ(written_.size(), 1u);
      EXPECT_EQ(written_[0].first, c.route);
      EXPECT_EQ(written_[0].second, c.index);
      // The chosen name gets its kind's extension.
      ASSERT_EQ(writtenPaths_.size(), 1u);
      EXPECT_EQ(writtenPaths_[0].parent_path(), folder_);
      // The name was chosen without an extension, so a matching stem together with the existing
      // file shows that the rest of the name was kept.
      EXPECT_EQ(writtenPaths_[0].stem(), name);
      EXPECT_TRUE(fs::exists(writtenPaths_[0]));
      EXPECT_TRUE(alerts_.empty());
    } else {
      EXPECT_TRUE(written_.empty());
      // Compares stems because a file left behind might carry an added extension. Names are
      // numbered per case, so files of earlier cases don't match.
      for (const auto& entry : fs::directory_iterator(folder_)) {
        EXPECT_NE(entry.path().stem(), name);
      }
      EXPECT_EQ(alerts_, std::vector<std::string>{refusal});
    }
    // The kind is remembered in the document's settings even when the save was refused.
    EXPECT_EQ(doc_->exchangeSettings.kind, c.index);
    // The DXF row without a writer comes after rows that registered one for the same route, so
    // each case removes its own.
    RegisterExchangeWriter(c.route, {});
  }
}

TEST_F(ExchangeDispatchTest, DrawingAndTemplateTypesGoToTheNativeSave) {
  struct Case {
    std::int16_t command;
    const char* type;
    const char* name;
    const char* written;
    bool renamed;  // the document takes the new file (a drawing's Save As)
  };
  // An extension typed by the user wins over the type shown in the list: "plan.obt" with the
  // drawing type is a template and "site.obx" with the template type is a drawing. Without one,
  // command 33 gives a template whatever the type, and command 32 follows the type.
  const Case cases[] = {
      {32, "QBDt", "base", "base.obt", false},
      {33, "QBDt", "standard", "standard.obt", false},
      // Save as Template left at the drawing kind still writes a template.
      {33, "QBDa", "other", "other.OBT", false},
      // A name typed with the template's extension is kept as typed, whichever
      // native kind the list shows.
      {33, "QBDa", "mytemplate.obt", "mytemplate.obt", false},
      {33, "QBDt", "shop.OBT", "shop.OBT", false},
      {32, "QBDa", "plan.obt", "plan.obt", false},
      // And a drawing's name typed while the list shows templates stays a
      // drawing's name, the document taking it.
      {32, "QBDt", "site.obx", "site.obx", true},
      {32, "QBDa", "copy", "copy.obx", true},
  };
  // Read once, before the loop. After a row with renamed set the title stays different from this
  // one, so the rows that expect no renaming have to come first.
  const std::string title = doc_->GetTitle();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + c.type);
    ChooseForSave(T(c.type), c.name);
    alerts_.clear();
    EXPECT_TRUE(doc_->DoDocumentCommand(c.command));
    EXPECT_TRUE(alerts_.empty());
    // Where file names are case-sensitive the expected names are too: "other" becomes "other.OBT"
    // but "base" becomes "base.obt".
    const fs::path path = folder_ / c.written;
    ASSERT_TRUE(fs::exists(path));
    EXPECT_GT(fs::file_size(path), 0u);
    EXPECT_EQ(doc_->GetTitle() != title, c.renamed) << doc_->GetTitle();
  }
  EXPECT_EQ(ExportRouteFor(doc_->exchangeSettings.kind), ExchangeRoute::kNativeDrawing);
}

TEST_F(ExchangeDispatchTest, OptionDialogCancelAndSaveDialogCancelWriteNothing) {
  RegisterWriter(ExchangeRoute::kText);
  ChooseForSave(T("TEXT"), "cancelled.ptf");
  // The save dialog is confirmed and only the options are cancelled, so the name is already known
  // when the command stops. It must still leave no file under that name.
  answer_ = [](fw::TWindow&) { return fw::kCancelItem; };
  EXPECT_TRUE(doc_->DoDocumentCommand(32));
  EXPECT_TRUE(written_.empty());
  EXPECT_FALSE(fs::exists(folder_ / "cancelled.ptf"));

  // Options go back to answering OK, so in the second half the save dialog's cancel is the sole
  // reason for writing nothing.
  answer_ = nullptr;
  gSaveConfirmed = false;
  EXPECT_TRUE(doc_->DoDocumentCommand(32));
  EXPECT_TRUE(written_.empty());
}

TEST_F(ExchangeDispatchTest, AFailingWriterLeavesNoPartialFileAndReportsItsError) {
  // The writer created the file, wrote part of it and failed.
  RegisterWriter(ExchangeRoute::kFilterEngine, "half", -34);
  ChooseForSave(T("CGM "), "plan.cgm");
  try {
    doc_->DoDocumentCommand(32);
    // Reached only if the command returned normally. It records a failure without throwing, so the
    // handler below doesn't swallow it.
    ADD_FAILURE() << "the writer's error was not reported";
  } catch (const tb::FailureError& e) {
    // The writer's own code must come through unchanged, together with the chosen file and the
    // fact that it was being saved.
    EXPECT_EQ(e.code(), -34);
    EXPECT_EQ(fs::path(e.file()), folder_ / "plan.cgm");
    EXPECT_EQ(e.fileAction(), tb::FileAction::kSave);
  }
  EXPECT_FALSE(fs::exists(folder_ / "plan.cgm"));

  // A writer that fails before touching a file the user chose to replace
  // leaves that file as it was.
  const fs::path kept = MakeFile("kept.cgm", "the old picture");
  // Replaces the writer registered above. Its empty bytes leave the file alone, so clean-up must
  // tell a half-written file from an older one that the failed export never touched.
  RegisterWriter(ExchangeRoute::kFilterEngine, "", -43);
  ChooseForSave(T("CGM "), "kept.cgm");
  EXPECT_THROW(doc_->DoDocumentCommand(32), tb::FailureError);
  ASSERT_TRUE(fs::exists(kept));
  // "the old picture" is 15 bytes long; a file that had been opened for writing would have been
  // cut to nothing.
  EXPECT_EQ(fs::file_size(kept), std::string("the old picture").size());
}

TEST_F(ExchangeDispatchTest, AnExportCancelledWithEscapeDeletesItsFileSilently) {
  // The raster EPS export stopped by the user after it began writing.
  RegisterWriter(ExchangeRoute::kRasterEps, "%!PS partial", tb::kUserCanceledErr);
  ChooseForSave(T("EPSF"), "plan.eps");
  try {
    doc_->DoDocumentCommand(32);
    ADD_FAILURE() << "the cancel did not reach the framework";
  } catch (const tb::FailureError& e) {
    // A cancel travels the same way as an error, as an exception, and is told apart by this query.
    // The file is removed as for an error, but no alert appears.
    EXPECT_TRUE(e.IsCancel());  // the framework shows nothing for it
  }
  EXPECT_FALSE(fs::exists(folder_ / "plan.eps"));
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ExchangeDispatchTest, ThreeDExportWithoutTheExchangeShowsItsAlert) {
  SetQuickDraw3DExchangeRegistered(false);
  // A writer is registered on purpose: the refusal must then come from the absent 3D exchange and
  // not from a route without a writer.
  RegisterWriter(ExchangeRoute::k3dmf);
  ChooseForSave(T("3DMF"), "model.3dmf");
  doc_->displayState.documentMode = 2;
  EXPECT_TRUE(doc_->DoDocumentCommand(32));
  EXPECT_TRUE(written_.empty());
  EXPECT_EQ(alerts_, std::vector<std::string>{DispatchStringItem(kMessageListId, kNo3DExchangeMessage)});
}

// ---- Import -------------------------------------------------------------------------------

TEST_F(ExchangeDispatchTest, ImportSendsEachKindToItsReaderOrRefusesIt) {
  // Every route has a reader, so the refusal of the last row can only come from the kind itself.
  for (ExchangeRoute r : kAllRoutes) RegisterReader(r);
  const std::string refusal = DispatchStringItem(kExchangeStringsId, kUnsupportedKindItem);
  struct Case {
    const char* name;
    std::int16_t mode;
    bool read;
    ExchangeRoute route;
    std::int16_t index;
  };
  const Case cases[] = {
      {"notes.ptf", 1, true, ExchangeRoute::kText, 2},
      {"plan.dxf", 1, true, ExchangeRoute::kDwgDxf, 3},
      {"plan.dxf", 2, true, ExchangeRoute::kDwgDxf, 15},
      {"photo.gif", 1, true, ExchangeRoute::kFilterEngine, 8},
      {"photo.jpg", 1, true, ExchangeRoute::kFilterEngine, 11},
      {"photo.png", 1, true, ExchangeRoute::kFilterEngine, 12},
      {"other.obx", 1, false, ExchangeRoute::kNothing, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    doc_->displayState.documentMode = c.mode;
    // The contents are the same bytes in each case, so the format can only be recognised from the
    // file's name.
    chooser_.file = MakeFile(c.name, "some bytes");
    read_.clear();
    alerts_.clear();
    EXPECT_TRUE(doc_->DoDocumentCommand(209));
    // The recognised format is stored even when the import is refused, as index 1 for the .obx
    // file shows.
    EXPECT_EQ(doc_->exchangeSettings.importFormat, c.index);
    if (c.read) {
      ASSERT_EQ(read_.size(), 1u);
      EXPECT_EQ(read_[0].first, c.route);
      EXPECT_EQ(read_[0].second, c.index);
      EXPECT_TRUE(alerts_.empty());
    } else {
      EXPECT_TRUE(read_.empty());
      EXPECT_EQ(alerts_, std::vector<std::string>{refusal});
    }
  }
}

TEST_F(ExchangeDispatchTest, ImportRefusesAnEmptyFileAndAnUnlinkedReader) {
  // Only the text reader is registered. The empty text file is thus refused for being empty, and
  // the DWG file further down for having no reader.
  RegisterReader(ExchangeRoute::kText);
  chooser_.file = MakeFile("empty.ptf", "");
  EXPECT_TRUE(doc_->DoDocumentCommand(209));
  EXPECT_TRUE(read_.empty());
  EXPECT_EQ(dialogs_, 0);  // refused before the options are asked
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("empty.ptf"), std::string::npos);
  EXPECT_NE(alerts_[0].find("is empty"), std::string::npos) << alerts_[0];

  alerts_.clear();
  // This file has contents, so it passes the check for emptiness and gets as far as the search for
  // a reader.
  chooser_.file = MakeFile("plan.dwg", "bytes");
  EXPECT_TRUE(doc_->DoDocumentCommand(209));
  EXPECT_EQ(alerts_,
            std::vector<std::string>{DispatchStringItem(kExchangeStringsId, kUnsupportedKindItem)});

  // Cancelling the file choice does nothing at all.
  alerts_.clear();
  chooser_.file.clear();
  EXPECT_TRUE(doc_->DoDocumentCommand(209));
  EXPECT_TRUE(alerts_.empty());
  EXPECT_TRUE(read_.empty());
}

// ---- The option dialogs -------------------------------------------------------------------

struct DialogCase {
  const char* png;
  // Shows one dialog on the given settings and answers whether it was confirmed.
  std::function<bool(ExchangeSettings&)> run;
  // Sets the controls to values other than the settings'.
  std::function<void(TMyDialView&)> change;
  // Checks the settings after OK.
  std::function<void(const ExchangeSettings&)> check;
};

TEST_F(ExchangeDispatchTest, EachOptionDialogWritesBackOnOkAndKeepsAllOnCancel) {
  const fw::IDType flip = fw::MakeID("Flip");
  const DialogCase cases[] = {
      {"exchange_text_export_1041.png", RunTextExportDialog,
       [&](TMyDialView& v) {
         // Only the first two coordinate choices are offered.
         auto* coordinates = dynamic_cast<fw::TPopup*>(v.FindSubviewById(fw::MakeID("Coor")));
         // ASSERT macros return from the function they stand in, so they work here because this
         // callback returns nothing. The dialog answers, which must return an item, use EXPECT
         // with an explicit return instead.
         ASSERT_NE(coordinates, nullptr);
         for (std::int16_t item = 1; item <= 6; ++item) {
           EXPECT_EQ(coordinates->IsItemEnabled(item), item <= 2) << item;
         }
         // The check box says what it does: members of groups and symbols
         // are written one tab further in.
         auto* indent = dynamic_cast<fw::TCheckBox*>(v.FindSubviewById(fw::MakeID("Inde")));
         ASSERT_NE(indent, nullptr);
         EXPECT_EQ(indent->GetTitle(), "Indent nested elements");
         v.SetCheckById(flip, false);
         v.SetCheckById(fw::MakeID("AbRe"), false);
         // This choice is stored counting from 0, so item 2 becomes 1 in the settings, while the
         // platform pop-up set next stores its item number 3 as it is.
         v.SetControlValueById(fw::MakeID("Coor"), 2);
         v.SetControlValueById(fw::MakeID("Plat"), 3);
       },
       [](const ExchangeSettings& s) {
         EXPECT_EQ(s.textFlip, 0);
         EXPECT_EQ(s.textIndex, 1);
         EXPECT_EQ(s.textAbsolute, 0);
         EXPECT_EQ(s.textCoordinates, 1);
         EXPECT_EQ(s.textPlatform, 3);
       }},
      {"exchange_picture_resolution_1029.png", RunPictureResolutionDialog,
       [](TMyDialView& v) { v.SetNumberById(fw::MakeID("Edpi"), 300); },
       [](const ExchangeSettings& s) { EXPECT_EQ(s.resolution, 300); }},
      {"exchange_text_import_1007.png", RunTextImportDialog,
       [&](TMyDialView& v) {
         v.SetCheckById(flip, true);
         v.SetCheckById(fw::MakeID("Laye"), false);
       },
       [](const ExchangeSettings& s) {
         EXPECT_EQ(s.importFlip, 1);
         EXPECT_EQ(s.importLayers, 0);
       }},
      {"exchange_dwg_export_1043.png", RunDwgExportDialog,
       [&](TMyDialView& v) {
         v.SetControlValueById(fw::MakeID("PopU"), 2);
         // Version item 4 is stored as its code, 4 + 3 = 7, so the pop-up's item number and the
         // settings' value differ.
         v.SetControlValueById(fw::MakeID("PopV"), 4);
         v.SetCheckById(flip, false);
       },
       [](const ExchangeSettings& s) {
         EXPECT_EQ(s.dwgUnit, 2);
         EXPECT_EQ(s.dwgVersionCode, 7);
         EXPECT_EQ(s.dwgFlip, 0);
       }},
      {"exchange_subscribe_1047.png",
       [](ExchangeSettings& s) { return RunSubscribeOptionsDialog(s, 2); },
       [](TMyDialView& v) {
         v.SetControlValueById(fw::MakeID("PopU"), 3);
         v.SetCheckById(fw::MakeID("Blac"), true);
       },
       [](const ExchangeSettings& s) {
         EXPECT_EQ(s.dwgUnit, 3);
         EXPECT_EQ(s.dwgBlack, 1);
       }},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.png);
    ExchangeSettings s;
    s.dwgVersionCode = 6;  // item 3, changed to item 4 (code 7) above
    const ExchangeSettings before = s;
    // Cancel runs first, on settings that are then compared as a whole, so a dialog that wrote a
    // field while opening would be caught as well.
    answer_ = [](fw::TWindow&) { return fw::kCancelItem; };
    EXPECT_FALSE(c.run(s));
    EXPECT_TRUE(s == before);

    answer_ = [&](fw::TWindow& w) {
      // The picture is taken before the controls are changed, so the PNG shows the dialog as it
      // comes up.
      Picture(w, c.png);
      auto* view = dynamic_cast<TMyDialView*>(w.FindSubviewById(fw::MakeID("VW01")));
      EXPECT_NE(view, nullptr);
      if (view) c.change(*view);
      return fw::kOkItem;
    };
    EXPECT_TRUE(c.run(s));
    c.check(s);
  }
}

TEST_F(ExchangeDispatchTest, AnUnchangedDwgPopupKeepsACodeNoItemStandsFor) {
  ExchangeSettings s;
  // Neither 4 nor 9 is the code of an item, so both pop-ups fall back to item 1. Writing that back
  // on OK would turn the unit 4 into 1; the codes must survive because the user didn't touch the
  // pop-ups.
  s.dwgUnit = 4;  // shown as item 1
  s.dwgVersionCode = 9;
  std::int32_t shown = 0;
  answer_ = [&](fw::TWindow& w) {
    auto* view = dynamic_cast<TMyDialView*>(w.FindSubviewById(fw::MakeID("VW01")));
    // -1 marks a view that wasn't found, which the check for item 1 after the dialog then reports.
    shown = view ? view->GetControlValueById(fw::MakeID("PopU")) : -1;
    return fw::kOkItem;
  };
  EXPECT_TRUE(RunDwgExportDialog(s));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(s.dwgUnit, 4);
  EXPECT_EQ(s.dwgVersionCode, 9);
  // The same answer function is still in place, so the subscribe dialog is confirmed untouched too
  // and must keep the unit as well.
  EXPECT_TRUE(RunSubscribeOptionsDialog(s, 0));
  EXPECT_EQ(s.dwgUnit, 4);
}

// Save As DXF or DWG: each pop-up of the export dialog, chosen by the text
// the user reads, sets what its label names: "Units:" the unit code,
// "Version:" the version code.
TEST_F(ExchangeDispatchTest, TheDwgExportPopupsSetWhatTheirLabelsName) {
  struct Case {
    const char* type;
    const char* unit;     // an item of the pop-up labelled "Units:"
    const char* version;  // an item of the pop-up labelled "Version:"
    std::int32_t unitCode;
    std::int16_t versionCode;
  };
  // Items are picked by their text, so a menu in the wrong order, or two pop-ups swapped, gives a
  // wrong code. "Centimetres" with "2000 (AC1015)" should end as unit 2 and version 7.
  const Case cases[] = {
      {"DXF ", "Metres", "R12 (AC1009)", 1, 4},
      {"DXF ", "Centimetres", "2000 (AC1015)", 2, 7},
      {"DXF ", "Millimetres", "R13 (AC1012)", 3, 5},
      {"DWG ", "Inches", "R14 (AC1014)", 6, 6},
  };
  RegisterWriter(ExchangeRoute::kDwgDxf);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + c.unit + " " + c.version);
    // Each OK writes back to the document, so both codes are set again for every case. That way
    // the dialog always opens on "Inches" and "2000 (AC1015)", which is checked before anything is
    // chosen.
    doc_->exchangeSettings.dwgUnit = 6;
    doc_->exchangeSettings.dwgVersionCode = 7;
    std::map<std::string, std::string> labels;  // pop-up id -> the label left of it
    answer_ = [&](fw::TWindow& w) {
      auto* view = dynamic_cast<TMyDialView*>(w.FindSubviewById(fw::MakeID("VW01")));
      EXPECT_NE(view, nullptr);
      if (!view) return fw::kCancelItem;
      const std::pair<fw::IDType, const char*> ids[] = {{fw::MakeID("LUni"), "LUni"},
                                                        {fw::MakeID("LVer"), "LVer"}};
      for (const auto& [id, name] : ids) {
        auto* label = dynamic_cast<fw::TStaticText*>(w.FindSubviewById(id));
        EXPECT_NE(label, nullptr) << name;
        // Copied out because the labels are compared after the command has finished, when the
        // dialog is over.
        if (label) labels[name] = label->GetText();
      }
      auto* units = dynamic_cast<fw::TPopup*>(w.FindSubviewById(fw::MakeID("PopU")));
      auto* version = dynamic_cast<fw::TPopup*>(w.FindSubviewById(fw::MakeID("PopV")));
      EXPECT_TRUE(units && version);
      if (!units || !version) return fw::kCancelItem;
      EXPECT_EQ(units->GetCurrentItemText(), "Inches");
      EXPECT_EQ(version->GetCurrentItemText(), "2000 (AC1015)");
      EXPECT_TRUE(units->SetCurrentItemByText(c.unit, false));
      EXPECT_TRUE(version->SetCurrentItemByText(c.version, false));
      return fw::kOkItem;
    };
    ChooseForSave(T(c.type), "exported" + std::to_string(++n));
    written_.clear();
    EXPECT_TRUE(doc_->DoDocumentCommand(32));
    ASSERT_EQ(written_.size(), 1u);
    EXPECT_EQ(labels["LUni"], "Units:");
    EXPECT_EQ(labels["LVer"], "Version:");
    EXPECT_EQ(doc_->exchangeSettings.dwgUnit, c.unitCode);
    EXPECT_EQ(doc_->exchangeSettings.dwgVersionCode, c.versionCode);
  }
}

// Gives the two scale lists clearly different factors: architectural item 4 is 10 * 4 = 40,
// engineering item 2 is 100 * 2 = 200. The result alone then tells which list was used.
double TestScaleFactor(bool engineering, std::int16_t item) {
  return (engineering ? 100 : 10) * item;
}

TEST_F(ExchangeDispatchTest, TheImportScaleDialogSetsTheScaleAndTheLayoutChoices) {
  const ScaleListFactor previous = SetScaleListFactor(TestScaleFactor);
  // Puts the previous factor function back however the test ends, since it is shared beyond this
  // document.
  tb::ScopeExit restore([previous] { SetScaleListFactor(previous); });
  struct Case {
    const char* label;
    std::int16_t source;  // the 'RaCl' choice
    std::int16_t architectural;
    std::int16_t engineering;
    double typed;  // into 'EsRe'
    double scale;
  };
  // All three sources are filled in every case, and only the chosen one may count. In the third
  // row the engineering item 8 would give 800 and the typed value 1, but the answer must be 40. A
  // typed 0 becomes 1e-7, so the scale is never zero.
  const Case cases[] = {
      {"typed 50", 3, 3, 8, 50.0, 50.0},
      {"typed 0", 3, 3, 8, 0.0, 1e-7},
      {"architectural item 4", 1, 4, 8, 1.0, 40.0},
      {"engineering item 2", 2, 3, 2, 1.0, 200.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExchangeSettings s;
    // Starts set, so that clearing the check box in the dialog shows up in the settings.
    s.dwgBlack = 1;
    answer_ = [&](fw::TWindow& w) {
      if (c.source == 3 && c.typed > 0) Picture(w, "exchange_import_scale_1036.png");
      auto* view = dynamic_cast<TMyDialView*>(w.FindSubviewById(fw::MakeID("VW01")));
      EXPECT_NE(view, nullptr);
      if (!view) return fw::kCancelItem;
      // The typed choice is selected on opening even after a row that left another source in the
      // layout, so the dialog doesn't take this choice over from the layout.
      EXPECT_EQ(view->GetRadioIndexById(fw::MakeID("RaCl")), 3);
      view->SelectRadioIndexById(fw::MakeID("RaCl"), c.source);
      view->SetControlValueById(fw::MakeID("Arch"), c.architectural);
      view->SetControlValueById(fw::MakeID("Inge"), c.engineering);
      view->SetFormatRealById(fw::MakeID("EsRe"), c.typed, tb::Str255(), 2);
      view->SetCheckById(fw::MakeID("Blac"), false);
      return fw::kOkItem;
    };
    EXPECT_TRUE(RunImportScaleDialog(s, 1, *doc_));
    EXPECT_DOUBLE_EQ(doc_->layout->drawingScale, c.scale);
    EXPECT_EQ(doc_->layout->scaleKind, c.source);
    EXPECT_EQ(doc_->layout->architecturalScale, c.architectural);
    EXPECT_EQ(doc_->layout->engineeringScale, c.engineering);
    EXPECT_EQ(s.dwgBlack, 0);
  }
  // Cancel: the drawing keeps its scale.
  doc_->layout->drawingScale = 20.0;
  ExchangeSettings s;
  answer_ = [](fw::TWindow&) { return fw::kCancelItem; };
  EXPECT_FALSE(RunImportScaleDialog(s, 0, *doc_));
  EXPECT_DOUBLE_EQ(doc_->layout->drawingScale, 20.0);
}

// The units of a subscribed DWG or DXF drawing: the dialog comes up with
// the typed factor 1 chosen and the pop-ups at their first items, and
// answers the factor of the chosen source; a typed 0 gives 1e-7.
TEST_F(ExchangeDispatchTest, TheDwgUnitsDialogGivesTheFactorOfTheChosenSource) {
  const ScaleListFactor previous = SetScaleListFactor(TestScaleFactor);
  tb::ScopeExit restore([previous] { SetScaleListFactor(previous); });
  struct Case {
    const char* label;
    std::int16_t source;  // the 'RaCl' choice
    std::int16_t architectural;
    std::int16_t engineering;
    double typed;  // into 'EsRe'
    double factor;
  };
  const Case cases[] = {
      {"as it comes up", 0, 0, 0, 0, 1.0},
      {"typed 2.5", 3, 3, 8, 2.5, 2.5},
      {"typed 0", 3, 3, 8, 0.0, 1e-7},
      {"architectural item 4", 1, 4, 8, 1.0, 40.0},
      {"engineering item 2", 2, 3, 2, 1.0, 200.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    answer_ = [&](fw::TWindow& w) {
      auto* view = dynamic_cast<TMyDialView*>(w.FindSubviewById(fw::MakeID("VW01")));
      EXPECT_NE(view, nullptr);
      if (!view) return fw::kCancelItem;
      // Source 0 means the dialog is confirmed as it came up. Its starting state, typed choice 3
      // with items 3 and 8, is checked here, and the expected factor is the typed default of 1.
      if (c.source == 0) {
        Picture(w, "exchange_dwg_units_1048.png");
        EXPECT_EQ(view->GetRadioIndexById(fw::MakeID("RaCl")), 3);
        EXPECT_EQ(view->GetControlValueById(fw::MakeID("Arch")), 3);
        EXPECT_EQ(view->GetControlValueById(fw::MakeID("Inge")), 8);
        return fw::kOkItem;
      }
      view->SelectRadioIndexById(fw::MakeID("RaCl"), c.source);
      view->SetControlValueById(fw::MakeID("Arch"), c.architectural);
      view->SetControlValueById(fw::MakeID("Inge"), c.engineering);
      view->SetFormatRealById(fw::MakeID("EsRe"), c.typed, tb::Str255(), 2);
      return fw::kOkItem;
    };
    double factor = 0;
    EXPECT_TRUE(RunDwgUnitsDialog(&factor));
    EXPECT_DOUBLE_EQ(factor, c.factor);
  }
  answer_ = [](fw::TWindow&) { return fw::kCancelItem; };
  // A value the dialog wouldn't give by itself: after Cancel the caller's variable must be
  // untouched.
  double factor = 7;
  EXPECT_FALSE(RunDwgUnitsDialog(&factor));
  EXPECT_EQ(factor, 7);
}

TEST_F(ExchangeDispatchTest, AnUnreadableTypedScaleKeepsTheImportScaleDialogOpen) {
  doc_->layout->drawingScale = 20.0;
  std::vector<bool> stillOpen;
  std::vector<std::int16_t> refusals;  // the field's alerts, by validation code
  // Collects the validation codes in place of the field's alert, so that each refusal can be
  // matched with the text that caused it.
  fw::SetValidationAlert([&](fw::TEditText&, std::int16_t code) { refusals.push_back(code); });
  tb::ScopeExit restore([] { fw::SetValidationAlert(nullptr); });
  answer_ = [&](fw::TWindow& w) -> fw::IDType {
    auto* field = dynamic_cast<fw::TEditText*>(w.FindSubviewById(fw::MakeID("EsRe")));
    fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&w);
    EXPECT_NE(field, nullptr);
    EXPECT_NE(behavior, nullptr);
    if (!field || !behavior) return fw::kCancelItem;
    // This answer presses the buttons itself instead of returning an item at once, so it opens the
    // window first.
    w.Open();
    // The texts as typed: the edit text's own text, not a value.
    for (const char* typed : {"1e999", "abc", "", "250"}) {
      // The qualified call goes to the plain edit text's version even if the field's class
      // overrides it, so the characters arrive unformatted, just as a user would type them.
      field->fw::TEditText::SetText(typed, false);
      // Pressing OK validates the field. A refused text leaves the dialog undismissed and the loop
      // tries the next one; an accepted text ends it, and the dismissing item is returned as the
      // dialog's answer.
      behavior->PressItem(fw::kOkItem);
      stillOpen.push_back(!behavior->IsDismissed());
      if (behavior->IsDismissed()) return behavior->GetDismisser();
    }
    return fw::kCancelItem;
  };
  ExchangeSettings s;
  EXPECT_TRUE(RunImportScaleDialog(s, 0, *doc_));
  // Each refused text showed the field's alert and left the dialog open.
  EXPECT_EQ(stillOpen, (std::vector<bool>{true, true, true, false}));
  // "abc" holds no digits at all: the field asks for a number.
  EXPECT_EQ(refusals,
            (std::vector<std::int16_t>{fw::kNotANumber, fw::kValueEmpty, fw::kValueEmpty}));
  EXPECT_DOUBLE_EQ(doc_->layout->drawingScale, 250.0);
}

// ---- The walk-through movie ---------------------------------------------------------------

// Ten frames of a colour sweep over a 160 × 120 movie.
class TestWalk : public WalkMovieSource {
 public:
  // Confirms at once with a plan of ten frames, and keeps the title it was given so the test can
  // compare it.
  bool ChoosePath(TMainDocument&, const std::string& title, WalkMoviePlan* plan) override {
    shownTitle = title;
    plan->pathName = "Path";
    plan->frameCount = 10;
    plan->width = 160;
    plan->height = 120;
    return true;
  }
  bool PreparePath(TMainDocument&) override { return true; }
  // A picture of the movie's frame painted in a colour of its own.
  tb::PicHandle FramePicture(std::int32_t n) override {
    // Noted before anything can fail, so the list shows which frames were asked for, in order,
    // even if no picture came of it.
    frames.push_back(n);
    // The rectangle is top, left, bottom, right, so 120 high by 160 wide, matching the plan.
    const tb::Rect frame{0, 0, 120, 160};
    tb::GWorldPtr scratch = nullptr;
    if (tb::NewGWorld(&scratch, 32, &frame, tb::kNoHandle, nullptr, 0) != 0) return {};
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    // The current port is saved here and set again before the scratch world is disposed, so the
    // caller's drawing isn't left pointing at a disposed one.
    tb::GetGWorld(&port, &device);
    tb::SetGWorld(scratch, nullptr);
    // Drawing between opening and closing the picture is recorded into it, so the scratch world
    // has to be current by now.
    tb::PicHandle picture = tb::OpenPicture(&frame);
    // Red grows with the frame number, from 6000 to 60000 for the ten frames. Eleven would give
    // 66000, past the 16-bit limit of 65535, and wrap round.
    const tb::RGBColor colour{std::uint16_t(n * 6000), 0x8000, 0x4000};
    tb::RGBForeColor(&colour);
    tb::PaintRect(&frame);
    tb::ClosePicture();
    tb::SetGWorld(port, device);
    tb::DisposeGWorld(scratch);
    return picture;
  }
  void EndPreview(TMainDocument&) override { ++ended; }
  void RunCompressionSettings(TMainDocument&) override { ++settings; }
  std::string shownTitle;
  std::vector<std::int32_t> frames;
  int ended = 0;
  int settings = 0;
};

// Returns what the command printed, or an empty string if it couldn't be started. Longer lines
// arrive in pieces of up to 255 characters and are joined again. Error output is included only
// where the command redirects it.
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  return out;
}

TEST_F(ExchangeDispatchTest, TheWalkMovieIsATenFrameMovOfTheSettingsSize) {
  TestWalk walk;
  SetWalkMovieSource(&walk);
  doc_->SetTitle("Plan");
  gSaveAnswer.type = T("MooV");
  // This runner joins the suggested name to the folder in gSaveAnswer.path, so the file carries
  // the name the program proposed. TearDown puts back the runner that was there before the
  // fixture's own.
  SetSaveDialogRunner(
      [](const SaveDialogParameters& p, const std::vector<fw::OSType>&, SaveDialogAnswer* answer) {
        gSuggestedName = p.defaultName;
        answer->path = gSaveAnswer.path / p.defaultName;
        return true;
      });
  gSaveAnswer.path = folder_;
  EXPECT_TRUE(doc_->DoDocumentCommand(159));
  EXPECT_EQ(gSuggestedName, "Plan_Path.mov");
  EXPECT_EQ(walk.shownTitle, DispatchStringItem(320, 4));
  // Frames are numbered from 1, and each is asked for exactly once, in order.
  EXPECT_EQ(walk.frames, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The preview ends once for the whole movie, not once per frame.
  EXPECT_EQ(walk.ended, 1);
  EXPECT_EQ(MovieFrameCounter(), 10);
  EXPECT_TRUE(alerts_.empty());
  const fs::path movie = folder_ / "Plan_Path.mov";
  ASSERT_TRUE(fs::exists(movie));

  // With -count_frames the tool decodes the stream and reports how many frames it really read, so
  // the count doesn't rest on the file's header.
  const std::string probe = CommandOutput(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "format=format_name:stream=width,height,nb_read_frames -of default=noprint_wrappers=1 '" +
      movie.string() + "' 2>&1");
  ASSERT_FALSE(probe.empty()) << "ffprobe (package ffmpeg) is needed";
  // The tool lists several names for this container family, starting with mov, so the text is
  // searched for and not compared whole.
  EXPECT_NE(probe.find("format_name=mov"), std::string::npos) << probe;
  EXPECT_NE(probe.find("width=160"), std::string::npos) << probe;
  EXPECT_NE(probe.find("height=120"), std::string::npos) << probe;
  EXPECT_NE(probe.find("nb_read_frames=10"), std::string::npos) << probe;

  EXPECT_TRUE(doc_->DoDocumentCommand(160));
  EXPECT_EQ(walk.settings, 1);
}

// The movie takes the compression settings: its codec, time scale 600 with
// frames of trunc(600 / rate), and grey frames for the grey depths.
TEST_F(ExchangeDispatchTest, TheWalkMovieUsesTheCompressionSettings) {
  TestWalk walk;
  SetWalkMovieSource(&walk);
  doc_->SetTitle("Plan");
  SetSaveDialogRunner(
      [](const SaveDialogParameters& p, const std::vector<fw::OSType>&, SaveDialogAnswer* answer) {
        answer->path = gSaveAnswer.path / p.defaultName;
        return true;
      });
  gSaveAnswer.path = folder_;
  // A reference to the settings the movie export uses, so a change takes effect on the next
  // command. The copy below is put back at the end, because the settings outlive this test.
  WalkCompression& settings = WalkMovieCompression();
  const WalkCompression saved = settings;
  // The rate is a 16.16 fixed-point number: 15 << 16 is 15 frames a second, giving 600 / 15 = 40
  // units a frame, and 7 << 16 | 0x8000 is 7.5, giving 80. Depth 40 is the grey case.
  const struct {
    const char* codec;
    const char* name;
    std::int16_t depth;
    std::int32_t rate;
    const char* duration;
  } cases[] = {
      {"jpeg", "mjpeg", 32, 15 << 16, "40"},
      {"rle ", "qtrle", 32, 15 << 16, "40"},
      {"cvid", "cinepak", 40, 7 << 16 | 0x8000, "80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.codecType = T(c.codec);
    settings.depth = c.depth;
    settings.frameRate = c.rate;
    EXPECT_TRUE(doc_->DoDocumentCommand(159));
    const fs::path movie = folder_ / "Plan_Path.mov";
    ASSERT_TRUE(fs::exists(movie));
    const std::string probe = CommandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,time_base "
        "-of default=noprint_wrappers=1 '" +
        movie.string() + "' 2>&1");
    EXPECT_NE(probe.find(std::string("codec_name=") + c.name), std::string::npos) << probe;
    EXPECT_NE(probe.find("time_base=1/600"), std::string::npos) << probe;
    // Sorting with -u folds equal durations into one line, so a single expected line means that
    // all frames last equally long.
    const std::string durations = CommandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries packet=duration -of csv=p=0 '" +
        movie.string() + "' | sort -u");
    EXPECT_EQ(durations, std::string(c.duration) + "\n");
    // Each case writes the same name, so the movie is removed; otherwise the next case's check
    // that the file exists could pass on the old one.
    fs::remove(movie);
  }
  EXPECT_TRUE(alerts_.empty());
  settings = saved;
}

TEST_F(ExchangeDispatchTest, WithoutFramesTheMovieEndsWithItsAlertAndNoFile) {
  // The built-in source gives no frame.
  gSaveAnswer.path = folder_ / "Tour.avi";
  EXPECT_TRUE(doc_->DoDocumentCommand(159));
  ASSERT_EQ(alerts_.size(), 1u);
  // Finding the text at position 0 is a test for how the alert begins; the error number after
  // "Err:" is left open.
  EXPECT_EQ(alerts_[0].rfind(DispatchStringItem(kMessageListId, kMovieFailedMessage) + " Err:", 0), 0u)
      << alerts_[0];
  EXPECT_FALSE(fs::exists(folder_ / "Tour.mov"));
  EXPECT_FALSE(fs::exists(folder_ / "Tour.avi"));

  // Without the media library: alert 162/112 before anything is asked.
  alerts_.clear();
  media::HideMediaLibrary(true);
  // Hiding the library affects more than this document, so it is undone however the test ends.
  tb::ScopeExit show([] { media::HideMediaLibrary(false); });
  EXPECT_TRUE(doc_->DoDocumentCommand(159));
  EXPECT_EQ(alerts_, std::vector<std::string>{DispatchStringItem(kMessageListId, kNoMovieExportMessage)});
}

}  // namespace
