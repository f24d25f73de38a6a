// The floating windows' tests: a headless screen, the program's resources
// and dialog classes, alerts recorded instead of shown, modal dialogs
// answered by scripts (one per dialog template), and a drawing of six
// layers (0 current; 2 locked with the password "pw"; 4 empty; 5 white),
// two configurations and twenty lines, four of them selected.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "platform/events/events.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view.h"
#include "platform/host/headless/headless_host.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/sound.h"
#include "platform/resources/resource_strings.h"
#include "platform/windows/window_manager.h"
#include "tests/document/document_test_support.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/look_colors.h"
#include "ui/look_unit.h"
#include "views/windows/layers_palette.h"

namespace palette_test {

inline fw::IDType IdOf(const std::string& code) {
  fw::IDType id = 0;
  for (char c : code) id = (id << 8) | static_cast<std::uint8_t>(c);
  return id;
}

inline std::string StringItem(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

// Presses an item of a running dialog; answers whether that ended it.
inline bool Press(fw::TWindow& window, fw::IDType item) {
  fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
  if (!behavior) return true;
  behavior->PressItem(item);
  return behavior->IsDismissed();
}

inline fw::IDType Dismisser(fw::TWindow& window) {
  fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&window);
  return behavior && behavior->IsDismissed() ? behavior->GetDismisser() : fw::kCancelItem;
}

class PaletteTest : public doc_test::DocumentTest {
 protected:
  static constexpr std::int16_t kLocked = 2;
  static constexpr std::int16_t kEmpty = 4;
  static constexpr std::int16_t kWhite = 5;

  void SetUp() override {
    DocumentTest::SetUp();
    host_ = static_cast<host::HeadlessHost*>(
        &host::Install(std::make_unique<host::HeadlessHost>(800, 600)));
    tb::ResetEvents();
    tb::InitWindows();
    ThreeDLookUnitInit();
    RegisterDialogControlCreators();
    LayerDialogsUnitInit();
    tb::ResetBeepCount();
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts.push_back(r.message);
      return answer;
    });
    SetModalDialogLoop([this](fw::TWindow& window) -> fw::IDType {
      for (auto& [id, script] : scripts)
        if (window.FindSubviewById(IdOf(id))) {
          ++opened[id];
          return script(window);
        }
      ADD_FAILURE() << "no script for the dialog " << window.GetTitle();
      return fw::kCancelItem;
    });
    BuildDrawing();
  }
  void TearDown() override {
    if (T3DFloatLayerWindow* palette = GetLayersPaletteWindow()) palette->Close();
    SetModalDialogLoop(nullptr);
    SetAlertPresenter(previousAlerts_);
    fw::ResetFocus();
    tb::ShutDownWindows();
    tb::ResetEvents();
    Reset3DLookColors();
    host::Uninstall();
    DocumentTest::TearDown();
  }

  void BuildDrawing() {
    doc_ = &NewDocument();
    space_ = doc_->currentSpace;
    list_ = space_->list2D;
    for (int i = 1; i <= 5; ++i) {
      std::int16_t layer = -1;
      ASSERT_TRUE(list_->CreateLayer(&layer, false));
    }
    list_->LayerSetColour(kWhite, tb::RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    TTool& tool = doc_test::Tool2D(*doc_);
    // Twenty lines over layers 0, 1, 2, 3 and 5; the last four selected.
    const std::int16_t layers[] = {0, 1, 2, 3, 5};
    for (int i = 0; i < 20; ++i) {
      if (list_->CurrentLayer() != layers[i % 5]) {
        ASSERT_TRUE(space_->SetCurrentLayer(layers[i % 5]));
      }
      space_->AddElement(doc_test::MakeLine(tool, i, 0, i, 5), i >= 16, false, false);
    }
    if (list_->CurrentLayer() != 0) {
      ASSERT_TRUE(space_->SetCurrentLayer(0));
    }
    list_->LayerSetPassword(kLocked, tb::Str255("pw"));
    list_->LayerSetLocked(kLocked, true);
    list_->FirstLayerConfig()->UpdateLayerState(kLocked, 1, 1);
    // A second configuration of layers 0, 1 and 3.
    auto* plan = new TLayerConfig(tb::Str255("Plan"), list_);
    for (std::int16_t l : {0, 1, 3}) plan->SetLayerState(l, 1, 0, l == 0);
    plan->RebuildOrder();
    list_->Configs()->InsertLast(plan);
  }

  T3DFloatLayerWindow& Palette() {
    T3DFloatLayerWindow* palette = ShowLayersPalette(doc_);
    EXPECT_NE(palette, nullptr);
    return *palette;
  }
  // The centre of a cell of one of the palette's lists, in its coordinates.
  static fw::VPoint CellCentre(fw::TGridView& grid, std::int32_t row, std::int32_t col = 1) {
    const fw::VRect r = grid.GetCellRect(fw::GridCell{row, col});
    return fw::VPoint{(r.top + r.bottom) / 2, (r.left + r.right) / 2};
  }
  // The same in screen coordinates.
  static tb::Point ScreenPoint(fw::TGridView& grid, std::int32_t row, std::int32_t col = 1) {
    grid.Focus();
    const fw::VPoint c = CellCentre(grid, row, col);
    const tb::Rect r = grid.ViewToQDRect(fw::VRect{c.v, c.h, c.v + 1, c.h + 1});
    tb::Point p{r.top, r.left};
    tb::LocalToGlobal(&p);
    return p;
  }
  // A click on the middle of a view, through the screen.
  void ClickMiddleOf(fw::TView& view) {
    view.Focus();  // for the conversion to screen coordinates
    const tb::Rect r = view.ViewToQDRect(view.GetExtent());
    tb::Point at{static_cast<std::int16_t>((r.top + r.bottom) / 2),
                 static_cast<std::int16_t>((r.left + r.right) / 2)};
    tb::LocalToGlobal(&at);
    host_->Click(at.h, at.v);
    Settle();
  }
  static tb::EventRecord MouseEvent(std::uint16_t modifiers, std::uint32_t when = 100) {
    tb::EventRecord e;
    e.what = tb::mouseDown;
    e.modifiers = modifiers;
    e.when = when;
    return e;
  }
  // The row of a layer in the palette.
  std::int32_t RowOf(std::int16_t layer) const { return list_->LayerOrderPositionOf(layer); }
  // How many recorded alerts are message n of 'STR#' 162.
  int AlertCount(std::int16_t n) const {
    const std::string text = StringItem(kMessageListId, n);
    int count = 0;
    for (const std::string& a : alerts) count += a == text ? 1 : 0;
    return count;
  }
  std::vector<std::int16_t> Order() const {
    std::vector<std::int16_t> out;
    for (std::int32_t p = 1; p <= list_->LayerOrderCount(); ++p)
      out.push_back(static_cast<std::int16_t>(list_->LayerOrderAt(static_cast<std::int16_t>(p))));
    return out;
  }
  // One turn of a minimal loop: keys to the front window (or, with
  // keysToTarget, to the current target, as the application routes them),
  // the rest to the windows. False when there was no event.
  bool Step() {
    tb::EventRecord ev;
    if (!tb::GetNextEvent(tb::everyEvent, &ev)) return false;
    if (ev.what == tb::keyDown || ev.what == tb::autoKey) {
      if (fw::TEventHandler* target = fw::GetCurrentTarget(); keysToTarget && target) {
        if (ev.modifiers & tb::cmdKey)
          target->HandleCommandKey(ev);
        else
          target->HandleKeyDown(ev);
      } else if (fw::TWindow* w = fw::TWindow::FromWMgrWindow(tb::FrontWindow())) {
        w->HandleKeyEvent(ev);
      }
      return true;
    }
    fw::GetWindowEventRouter()->DispatchWindowEvent(ev);
    return true;
  }
  void Settle() {
    ASSERT_TRUE(host_->Settle([this] { return Step(); }, 20000));
  }
  // A running dialog is shown first (the scripted loop does not show it).
  std::string SnapshotDialog(fw::TWindow& window, const std::string& name) {
    if (!window.IsShownOnScreen()) window.Open();
    window.Select();
    return Snapshot(name);
  }
  std::string Snapshot(const std::string& name) {
    Settle();
    tb::PresentScreen();
    const std::string path = std::string(ORB_BUILD_DIR) + "/tests/views/windows/" + name;
    host_->WritePng(path);
    return path;
  }

  host::HeadlessHost* host_ = nullptr;
  // Keys go where the running program sends them: to the current target,
  // which a floating window's click does not take by itself.
  bool keysToTarget = false;
  TMainDocument* doc_ = nullptr;
  TLayerHandler* space_ = nullptr;
  TLayerG* list_ = nullptr;
  std::vector<std::string> alerts;
  std::int16_t answer = 1;
  // Scripts of the modal dialogs, by an item identifier only that dialog
  // has ("LNum" add layers, "TEdi" password, "Visi" options, "EdTe" text
  // entry); they answer the dismissing item.
  std::map<std::string, std::function<fw::IDType(fw::TWindow&)>> scripts;
  std::map<std::string, int> opened;
  AlertPresenter previousAlerts_;
};

}  // namespace palette_test
