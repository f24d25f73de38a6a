// The floating windows that follow the front drawing: the symbol-library
// window's list and the layer window's four lists; the palette items.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/app_globals.h"
#include "core/preferences.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/framework/grid.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/host.h"
#include "platform/menus/menu_bar.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "shell/app_menus.h"
#include "shell/application.h"
#include "shell/startup_windows.h"
#include "tools/tools_unit.h"
#include "views/palette_item.h"
#include "views/windows/layers_palette.h"

namespace {

// Each hook appends one line to a log that the items share, so a test can compare the order of
// calls across items as well as within one. The log is borrowed and has to outlive the items.
class RecordingItem : public PaletteItem {
 public:
  explicit RecordingItem(std::vector<std::string>* log, std::string name)
      : log_(log), name_(std::move(name)) {}
  void RefreshPaletteItem() override { log_->push_back(name_ + " refresh"); }
  void UpdatePaletteItem(std::int16_t what) override {
    log_->push_back(name_ + " update " + std::to_string(what));
  }
  void RedrawPaletteItem() override { log_->push_back(name_ + " redraw"); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

class FloatingWindowsTest : public testing::Test {
 protected:
  // The resource file is opened first and the host is installed before the window manager starts.
  // The global preferences are copied so that a test may change them freely, and the startup bars
  // are reset so that no test inherits them.
  void SetUp() override {
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    host::Install(std::make_unique<host::HeadlessHost>(800, 600));
    tb::InitWindows();
    saved_ = gPreferences;
    ResetStartupBars();
  }
  // Takes things down roughly in the reverse of their setup: window, application, remaining
  // drawings, then the window manager before the host. Documents are released through Free, and
  // the front pointer is cleared afterwards because it may still name one of them.
  void TearDown() override {
    // The palette goes before the application it hands events on to.
    if (T3DFloatLayerWindow* w = GetLayersPaletteWindow()) w->Close();
    app_.reset();
    for (TMainDocument* d : documents_) d->Free();
    documents_.clear();
    gFrontDocument = nullptr;
    gPreferences = saved_;
    ResetStartupBars();
    tb::ShutDownWindows();
    host::Uninstall();
    tb::CloseResFile(ref_);
  }
  // The new drawing becomes the front one, and documents_ keeps it for TearDown unless
  // CloseDrawing takes it out earlier.
  TMainDocument& NewDrawing() {
    auto* d = new TMainDocument();
    documents_.push_back(d);
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    gFrontDocument = d;
    return *d;
  }
  // The drawing leaves documents_ first so that TearDown can't free it a second time, and the
  // front pointer is cleared before the object goes.
  void CloseDrawing(TMainDocument& d) {
    std::erase(documents_, &d);
    if (gFrontDocument == &d) gFrontDocument = nullptr;
    d.Free();
  }

  // Built on first use and then kept, so repeated calls in one test reach the same application.
  TVRelApp& App() {
    if (!app_) app_ = std::make_unique<TVRelApp>();
    return *app_;
  }

  std::unique_ptr<TVRelApp> app_;
  tb::ResFileRef ref_ = tb::kNoResFile;
  PreferencesRecord saved_{};
  std::vector<TMainDocument*> documents_;
};

TEST_F(FloatingWindowsTest, AfterTheLastDrawingClosesTheLayerWindowsListsAreEmpty) {
  TVRelApp& app = App();
  app.UpdateLayerFloatWindow(true);  // no window: nothing
  TMainDocument& d = NewDrawing();
  app.ShowLayerFloatWindow();
  T3DFloatLayerWindow* w = GetLayersPaletteWindow();
  ASSERT_NE(w, nullptr);
  // The expected row count comes from the drawing itself, and it must be above zero or the later
  // check for empty lists would prove nothing.
  const std::int32_t layers = d.currentSpace->list2D->LayerOrderCount();
  ASSERT_GT(layers, 0);
  // These pointers are used again after the drawing closes, so the update has to empty the
  // existing lists in place.
  std::vector<fw::TGridView*> lists = {w->layerList, w->activeColumn, w->numberColumn,
                                       w->attributeGrid};
  for (fw::TGridView* list : lists) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetNumberOfRows(), layers);
  }
  EXPECT_EQ(w->layerList->listKind, 2);
  // A cell is selected so that the later count of zero shows the selection was dropped along with
  // the rows.
  w->layerList->SelectCell(fw::GridCell{1, 1}, false, false);
  ASSERT_EQ(w->layerList->CountSelected(), 1);

  // Only the drawing closes here; the window stays open and must let go of the document on the
  // next update.
  CloseDrawing(d);
  app.UpdateLayerFloatWindow(false);
  for (fw::TGridView* list : lists) EXPECT_EQ(list->GetNumberOfRows(), 0);
  EXPECT_EQ(w->layerList->CountSelected(), 0);
  EXPECT_EQ(w->layerList->listKind, 0);
  EXPECT_EQ(w->Document(), nullptr);
  // Again without a drawing: still empty.
  app.UpdateLayerFloatWindow(false);
  for (fw::TGridView* list : lists) EXPECT_EQ(list->GetNumberOfRows(), 0);
}

TEST_F(FloatingWindowsTest, PaletteItemsAreRefreshedInOrderAndUpdatedOnRequest) {
  TVRelApp& app = App();
  std::vector<std::string> log;
  RecordingItem a(&log, "a"), b(&log, "b");
  app.ForwardToPaletteA(&a);
  app.ForwardToPaletteA(&b);
  app.ForwardToPaletteA(&a);  // once only
  // A null item adds nothing: the log below holds just one entry each for a and b.
  app.ForwardToPaletteA(nullptr);
  app.UpdatePaletteItems(false);
  EXPECT_EQ(log, (std::vector<std::string>{"a refresh", "b refresh"}));
  log.clear();
  // With true, one item goes through refresh, update 0 and redraw before the next item's turn;
  // with false there is only the refresh.
  app.UpdatePaletteItems(true);
  EXPECT_EQ(log, (std::vector<std::string>{"a refresh", "a update 0", "a redraw", "b refresh",
                                           "b update 0", "b redraw"}));
  log.clear();
  // ForwardToPaletteB takes an item out of the list that ForwardToPaletteA fills, which leaves b
  // alone.
  app.ForwardToPaletteB(&a);
  app.ForwardToPaletteB(&a);  // not in the list: nothing
  app.UpdatePaletteItems(false);
  EXPECT_EQ(log, (std::vector<std::string>{"b refresh"}));
}

// Before the bars exist the palettes command keeps only the choice.
TEST_F(FloatingWindowsTest, ThePalettesFlagIsKeptBeforeTheBarsExist) {
  TVRelApp& app = App();
  // Starts at 1 so that the 0 expected below can only come from the call.
  gPreferences.palettesVisible = 1;
  app.SetPalettesVisible(false);
  EXPECT_EQ(gPreferences.palettesVisible, 0);
  EXPECT_TRUE(app.PopupWindows().empty());
}

}  // namespace
