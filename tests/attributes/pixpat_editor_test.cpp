// The fill-pattern editor: patterns made from the clipboard's picture and
// from an imported image, and the dialog's answer to the table.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "attributes/attribute_tables.h"
#include "attributes/pixpat_editor.h"
#include "editors_fixture.h"
#include "platform/framework/application.h"
#include "platform/framework/command.h"
#include "platform/framework/control.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/menu_command_state.h"
#include "platform/host/keys.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/scrap/scrap.h"

namespace attrtest {
namespace {

// Runs every test with an empty clipboard and without an import answer left over from another
// test. The helpers record a picture, put it on the clipboard, and read back what the view offers
// and shows.
class PixPatEditor : public EditorsTest {
 protected:
  // The paste test first expects Paste to be disabled, which holds only if the scrap is emptied
  // before it starts.
  void SetUp() override {
    EditorsTest::SetUp();
    tb::ZeroScrap();
  }
  // The import answer is set through a free function and would outlive the test. Passing nullptr
  // removes it, and the test of the program's own picture import relies on that.
  void TearDown() override {
    SetImportImageAsPicture(nullptr);
    tb::ZeroScrap();
    EditorsTest::TearDown();
  }
  // A picture of the size: a red square on blue.
  static tb::PicHandle Picture(std::int16_t height, std::int16_t width) {
    // A picture records what is drawn in the current port, so the port has to be set before
    // OpenPicture.
    tb::GrafPtr port = tb::GetScreenPort();
    tb::SetPort(port);
    const tb::Rect frame{0, 0, height, width};
    tb::PicHandle pic = tb::OpenPicture(&frame);
    tb::RGBColor blue{0, 0, 0xFFFF}, red{0xFFFF, 0, 0};
    tb::RGBForeColor(&blue);
    tb::PaintRect(&frame);
    // The red square covers the top left quarter: 50 by 50 for a 100 by 100 picture, 20 high and
    // 10 wide for 40 by 20.
    const tb::Rect inner{0, 0, static_cast<std::int16_t>(height / 2),
                         static_cast<std::int16_t>(width / 2)};
    tb::RGBForeColor(&red);
    tb::PaintRect(&inner);
    tb::ClosePicture();
    // The port keeps its foreground colour after the picture is closed, so black is put back for
    // whatever draws next.
    tb::ForeColor(tb::blackColor);
    return pic;
  }
  // Puts the handle's bytes on the scrap as a picture. The handle stays with the caller, who still
  // has to kill it.
  static void PutPicture(tb::PicHandle pic) {
    tb::PutScrap(tb::GetHandleSize(pic), tb::kScrapPicture, tb::Deref(pic));
  }
  // Swaps in a private command table, lets the view prepare its menus into it and reads the Paste
  // state from there. The former table must go back before returning, because the private one is a
  // local variable.
  static bool PasteEnabled(fw::TEventHandler* view) {
    fw::CommandStateTable state;
    fw::MenuCommandState* previous = fw::SetMenuCommandState(&state);
    view->PrepareMenus();
    const bool on = state.IsCommandEnabled(fw::cPaste);
    fw::SetMenuCommandState(previous);
    return on;
  }
  // Gives height first, then width, from the bounds of the pattern's pixel map. The handle must
  // not be null, so callers that may have no pattern test for that first.
  static std::pair<int, int> SizeOf(tb::PixPatHandle p) {
    const auto* rec = reinterpret_cast<const tb::PixPat*>(tb::Deref(p));
    const auto* pm = reinterpret_cast<const tb::PixMap*>(tb::Deref(tb::Handle(rec->patMap)));
    return {pm->bounds.bottom - pm->bounds.top, pm->bounds.right - pm->bounds.left};
  }
};

TEST_F(PixPatEditor, PasteMakesASixtyFourPixelPatternFromAHundredPixelPictureAndOkAddsIt) {
  TAttributeTables t(nullptr);
  const std::int16_t before = t.FillPatterns().CountEntries();
  tb::PicHandle pic = Picture(100, 100);
  std::pair<int, int> shown{};
  // The script is registered before NewEntry, which brings up the dialog it acts on. What it
  // learns goes into locals and is checked once NewEntry has returned.
  OnDialog([&](fw::TWindow* w) {
    auto* view = Find<TPixPatView>(w, "PatV");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(PasteEnabled(view));  // nothing on the clipboard yet
    PutPicture(pic);
    EXPECT_TRUE(PasteEnabled(view));
    view->RunMenuCommand(fw::cPaste);
    // A side of 100 becomes 64, the largest power of two not above it.
    shown = SizeOf(view->Pattern());
    w->Open();
    Settle();
    Png("attributes_fill_pattern_editor.png");
    // Return confirms the dialog, so NewEntry adds the pattern and returns its index, one past the
    // former count.
    host_->Key(host::kVK_Return);
  });
  const std::int16_t n = t.FillPatterns().NewEntry();
  EXPECT_EQ(shown, std::make_pair(64, 64));
  ASSERT_EQ(n, before + 1);
  std::int16_t height = 0, width = 0, depth = 0;
  t.FillPatterns().PixPatSize(n, &height, &width, &depth);
  EXPECT_EQ(height, 64);
  EXPECT_EQ(width, 64);
  tb::KillPicture(pic);
}

TEST_F(PixPatEditor, ImportMakesAPatternAndCancelLeavesTheTableAsItWas) {
  TAttributeTables t(nullptr);
  const std::int16_t before = t.FillPatterns().CountEntries();
  int imports = 0;
  // Stands in for choosing and reading a file. The counter shows that one click asks for exactly
  // one picture.
  SetImportImageAsPicture([&] {
    ++imports;
    return Picture(40, 20);
  });
  std::pair<int, int> shown{};
  OnDialog([&](fw::TWindow* w) {
    auto* view = Find<TPixPatView>(w, "PatV");
    w->Open();
    Settle();
    fw::TView* import = w->FindSubviewById(Id4("Impo"));
    const tb::Rect r = GlobalExtent(import);
    // A real click at the centre of the button, which needs the window opened and settled first.
    host_->Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Settle();
    shown = view->Pattern() ? SizeOf(view->Pattern()) : std::make_pair(0, 0);
    host_->Key(host::kVK_Escape);
  });
  t.FillPatterns().NewEntry();
  EXPECT_EQ(imports, 1);
  EXPECT_EQ(shown, std::make_pair(32, 16));  // powers of two not above 40 by 20
  EXPECT_EQ(t.FillPatterns().CountEntries(), before);
  // An import that is cancelled keeps the pattern shown.
  SetImportImageAsPicture([] { return tb::PicHandle(); });
  OnDialog([&](fw::TWindow* w) {
    auto* view = Find<TPixPatView>(w, "PatV");
    const tb::PixPatHandle start = view->Pattern();
    // The window is not opened here, so the button's event is sent to it directly instead of
    // through a click.
    w->RespondToEvent(fw::mButtonHit, w->FindSubviewById(Id4("Impo")), nullptr);
    // Comparing handles and not sizes shows that the very same pattern stayed in place.
    EXPECT_EQ(view->Pattern(), start);
    host_->Key(host::kVK_Escape);
  });
  t.FillPatterns().NewEntry();
  EXPECT_EQ(t.FillPatterns().CountEntries(), before);
}

// An application whose choose-document dialog answers a fixed file, or
// nothing for a cancel.
class PatternChoosingApplication : public fw::TApplication {
 public:
  // Logs the command before looking at the answer, so a cancelled request is counted as well.
  bool ChooseDocuments(fw::CommandNumber command,
                       std::vector<std::filesystem::path>* files) override {
    commands.push_back(command);
    if (chosen.empty()) return false;
    files->assign(1, chosen);
    return true;
  }
  // An empty path means that the user cancels.
  std::filesystem::path chosen;
  std::vector<fw::CommandNumber> commands;
};

// Without an answer of its own the editor imports through the program's
// picture import: its open dialog for importing a picture, a picture file
// read as it is. A cut-short picture file is reported and changes nothing.
TEST_F(PixPatEditor, TheProgramsPictureImportGivesThePattern) {
  PatternChoosingApplication app;
  // Constructing the application must have made it the current one, otherwise its ChooseDocuments
  // would not be the one asked.
  ASSERT_EQ(fw::GetApplication(), &app);
  fw::RecordingFailureReporter reporter;
  // Failures go to the recording reporter for the length of this test, so they can be counted.
  fw::ScopedFailureReporter scope(&reporter);
  const std::filesystem::path file = std::string(ORB_BUILD_DIR) + "/attributes_pattern.PICT";
  const std::filesystem::path damaged =
      std::string(ORB_BUILD_DIR) + "/attributes_damaged_pattern.PICT";
  tb::PicHandle picture = Picture(40, 20);
  ASSERT_EQ(tb::WritePictureFile(file.string(), picture), 0);
  ASSERT_EQ(tb::WritePictureFile(damaged.string(), picture), 0);
  tb::KillPicture(picture);
  // The 512-byte file header and part of the picture's size word.
  std::filesystem::resize_file(damaged, 513);
  struct Case {
    std::filesystem::path chosen;
    bool made;
    std::size_t reports;
  };
  // The whole file gives a pattern and no report, the cut one gives a report and no pattern, and
  // the cancel gives neither.
  for (const Case& c : {Case{file, true, 0}, Case{damaged, false, 1}, Case{{}, false, 0}}) {
    SCOPED_TRACE(c.chosen.string());
    reporter.reports.clear();
    app.chosen = c.chosen;
    app.commands.clear();
    std::pair<int, int> shown{};
    bool changed = false;
    OnDialog([&](fw::TWindow* w) {
      auto* view = Find<TPixPatView>(w, "PatV");
      const tb::PixPatHandle start = view->Pattern();
      w->RespondToEvent(fw::mButtonHit, w->FindSubviewById(Id4("Impo")), nullptr);
      // A missing pattern does not count as changed; there must be one, and it must differ from
      // the one shown at the start.
      changed = view->Pattern() && !(view->Pattern() == start);
      shown = view->Pattern() ? SizeOf(view->Pattern()) : std::make_pair(0, 0);
      host_->Key(host::kVK_Escape);
    });
    TAttributeTables t(nullptr);
    t.FillPatterns().NewEntry();
    // One press makes one request, in the cancelled case too.
    EXPECT_EQ(app.commands, std::vector<fw::CommandNumber>{779});
    EXPECT_EQ(changed, c.made);
    EXPECT_EQ(reporter.reports.size(), c.reports);
    if (c.made) {
      EXPECT_EQ(shown, std::make_pair(32, 16));
    }
  }
  std::filesystem::remove(file);
  std::filesystem::remove(damaged);
}

}  // namespace
}  // namespace attrtest
