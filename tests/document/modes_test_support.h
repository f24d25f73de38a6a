// Set-up of the view-mode, universe, origin-memory and saved-view tests: a
// headless screen, drawing windows made by test window hooks (a plain window
// with a fixed 400 x 300 work view each), scripted alerts, text dialogs, list
// pickers and modal dialogs, and documents that record the commands they
// are asked to run.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/layout.h"
#include "core/view_transform.h"
#include "document/document_commands.h"
#include "document/document_windows.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/text_dialogs.h"
#include "document/universes.h"
#include "document_test_support.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/windows/window_manager.h"

namespace modes_test {

// A work view with no real window behind it. Its geometry is fixed, so zoom and scroll results can
// be worked out by hand, and the sizing, scrolling and focus calls do nothing. What a test can see
// change is the reference point, which reads back as last set, and the count of invalidations.
class TestView : public TLayOutView {
 public:
  int invalidated = 0;
  // Points are given vertical first: 300 high and 400 wide, the same extent as the frame that
  // OpenWindow gives its windows.
  tb::Point ViewSize() const override { return {300, 400}; }
  Coord3 ReferencePoint() const override { return reference_; }
  void SetReferencePoint(const Coord3& p) override { reference_ = p; }
  tb::Point PortOrigin() const override { return {0, 0}; }
  bool HasSuperView() const override { return false; }
  tb::Point SuperViewSize() const override { return {300, 400}; }
  bool IsShownOnScreen() const override { return true; }
  void ApplySizeRules() override {}
  tb::Point ScrollTranslation() const override { return {0, 0}; }
  tb::Rect ViewBoundsInWindow() const override { return {0, 0, 300, 400}; }
  void FocusView() override {}
  void RestoreFocus() override {}
  bool HasScroller() const override { return false; }
  tb::Point ScrollerSize() const override { return {0, 0}; }
  void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
  void SetVerticalScroll(std::int32_t, bool) override {}
  void SetHorizontalScroll(std::int32_t, bool) override {}
  void InvalidateVisible() override { ++invalidated; }

 private:
  Coord3 reference_{};
};

// The drawing views' part of the document's windows, as far as the mode
// switch and the zoom need it.
class FakeHooks : public DrawingWindowHooks {
 public:
  // One SelectTool call as it was received; no tool is actually switched, so tests check the
  // requests in order.
  struct Selection {
    std::int16_t command;
    bool reset;
  };
  // Keyed by window address and filled by OpenWindow as well as SetWindowMode.
  std::map<const fw::TWindow*, std::int16_t> modes;
  // Owns the work views. The layouts hold plain pointers to them, so an entry has to stay while a
  // document's layout may still use its view; the map lives in the fixture and outlasts TearDown.
  std::map<const fw::TWindow*, std::unique_ptr<TestView>> views;
  std::vector<Selection> selections;

  // Makes no window: tests open theirs with OpenWindow, which also registers the mode and the view
  // here.
  fw::TWindow* CreateDrawingWindow(TMainDocument&) override { return nullptr; }
  void SetWindowMode(fw::TWindow& w, std::int16_t mode) override { modes[&w] = mode; }
  // A window that was never registered answers 0, which is distinct from the modes OpenWindow
  // takes, as those start at 1.
  std::int16_t WindowMode(const fw::TWindow& w) const override {
    auto it = modes.find(&w);
    return it == modes.end() ? 0 : it->second;
  }
  void PrepareViews(TMainDocument&, fw::TWindow&) override {}
  void SelectTool(TToolHandler&, std::int16_t command, bool reset) override {
    selections.push_back({command, reset});
  }
  void LinkViews(TMainDocument&, fw::TWindow&) override {}
  void SettleWorkView(TMainDocument&, fw::TWindow&) override {}
  // Null for a window without a registered view, so callers meet the case of a window that has no
  // work view.
  TLayOutView* WorkViewOf(fw::TWindow& w) override {
    auto it = views.find(&w);
    return it == views.end() ? nullptr : it->second.get();
  }
  void HandOverCurrentView(TLayOutView*) override {}
  void ShowPane(fw::TWindow&, bool) override {}
  void SetBackgroundColour(fw::TWindow&, const tb::RGBColor&) override {}
  void ReparentToMDIClient(fw::TWindow&) override {}
  // Records the requested frame and leaves the window where it is; repeated requests are all kept,
  // in order.
  void PlaceWindow(fw::TWindow& w, const fw::VRect& frame) override {
    placed.emplace_back(&w, frame);
  }
  std::vector<std::pair<const fw::TWindow*, fw::VRect>> placed;
  fw::VRect AvailableArea(fw::TWindow&) override { return {}; }
  void RestoreWindow(fw::TWindow&) override {}
  std::int32_t CountMDIChildren() override { return 0; }
  // Looks through the views of all registered windows and ignores the document, so with two
  // documents open a view of either one counts as shown.
  bool ViewIsShownIn(TMainDocument&, TLayOutView* view) override {
    for (auto& [w, v] : views)
      if (v.get() == view) return true;
    return false;
  }
  bool AutoTile() override { return false; }
  tb::RGBColor DrawingWindowColour() override { return {0xFFFF, 0xFFFF, 0xFFFF}; }
  void ForgetFrontDocument(TMainDocument&) override {}
};

// A drawing document that records the commands it is asked to run.
class RecordingDocument : public TMainDocument {
 public:
  std::vector<fw::CommandNumber> commands;
  // Does not call the base class, so a recorded command has no effect on the document.
  void RunMenuCommand(fw::CommandNumber command) override { commands.push_back(command); }
};

class ModesTest : public doc_test::DocumentTest {
 protected:
  // The host goes in before the window and menu managers start. Each presenter installed here
  // captures this fixture, so the previous ones are kept and put back in TearDown.
  void SetUp() override {
    DocumentTest::SetUp();
    host::Install(std::make_unique<host::HeadlessHost>(800, 600));
    tb::InitWindows();
    tb::InitMenus();
    tb::ClearCommandBindings();
    oldHooks_ = SetDrawingWindowHooks(&hooks_);
    oldAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts.push_back(r.message);
      // Alerts take the queued answers first in, first out, and get 1 once the queue is empty.
      // With answers {2, 3}, three alerts receive 2, 3 and 1.
      if (answers.empty()) return std::int16_t(1);
      const std::int16_t a = answers.front();
      answers.pop_front();
      return a;
    });
    oldText_ = SetTextDialogPresenter([this](const TextDialogRequest& r, std::string& text) {
      textTitles.push_back(r.title);
      // Copied before typeName runs, because typeName may overwrite the text; this keeps what the
      // dialog offered at first.
      proposed.push_back(text);
      if (!typeName) return false;  // cancelled
      return typeName(r, text);
    });
    oldPicker_ =
        SetListPickerPresenter([this](const std::string& title, std::vector<std::string>& names) {
          pickerTitles.push_back(title);
          if (!pick) return false;  // cancelled
          return pick(names);
        });
    oldPoser_ = SetDialogPoser([this](fw::TWindow& window) -> std::uint32_t {
      // Without a script a modal dialog ends at once as cancelled instead of waiting for input.
      if (!pose) return fw::kCancelItem;
      return pose(window);
    });
    // These modes, the zoom option and the view transform are global, so they are reset here and
    // again in TearDown to keep one test's state out of the next.
    CurrentDrawingModeGlobal() = 0;
    CurrentPaletteModeGlobal() = 0;
    SetZoomOptionGlobal(0);
    InstallViewTransform(ViewTransformRecord{});
  }
  // The base tear-down runs first, while the hooks, the window manager and the host are still
  // there for the closing windows. The host, installed first, is removed last.
  void TearDown() override {
    DocumentTest::TearDown();  // the documents close their windows
    SetDialogPoser(oldPoser_);
    SetListPickerPresenter(oldPicker_);
    SetTextDialogPresenter(oldText_);
    SetAlertPresenter(oldAlerts_);
    SetDrawingWindowHooks(oldHooks_);
    CurrentDrawingModeGlobal() = 0;
    CurrentPaletteModeGlobal() = 0;
    SetZoomOptionGlobal(0);
    InstallViewTransform(ViewTransformRecord{});
    tb::ClearCommandBindings();
    tb::ShutDownMenus();
    tb::ShutDownWindows();
    host::Uninstall();
  }

  RecordingDocument& NewRecordingDocument() {
    auto* d = new RecordingDocument();
    documents_.push_back(d);
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    return *d;
  }

  // A drawing window of the mode for the document, its current window; its
  // work view becomes the layout's view.
  fw::TWindow* OpenWindow(TMainDocument& d, std::int16_t mode) {
    auto* window = new fw::TWindow();
    // Top, left, bottom, right: 360 - 60 = 300 high and 440 - 40 = 400 wide, matching TestView.
    window->IWindow(tb::Rect{60, 40, 360, 440}, "drawing", tb::zoomDocProc, true);
    window->SetDocument(&d);
    window->SetIdentifier(kDrawingWindowId);
    d.drawingWindows[std::size_t(mode - 1)] = window;
    d.currentDrawingWindow = window;
    d.displayState.documentMode = mode;
    hooks_.modes[window] = mode;
    hooks_.views[window] = std::make_unique<TestView>();
    d.layout->view = hooks_.views[window].get();
    return window;
  }
  // Null for a window that OpenWindow did not make.
  TestView* ViewOf(fw::TWindow* window) { return hooks_.views[window].get(); }

  // Adds a line to the 2D list of the document's current space.
  static void AddLine(TMainDocument& d, double f = 0) {
    d.currentSpace->AddElement(doc_test::MakeLine(doc_test::Tool2D(d), f, 0, f + 1, 2), false,
                               false, false);
  }
  static std::int32_t CurrentLines(TMainDocument& d) {
    return d.currentSpace->list2D->ElementCount();
  }

  FakeHooks hooks_;
  std::vector<std::string> alerts;
  std::deque<std::int16_t> answers;
  std::vector<std::string> textTitles;
  std::vector<std::string> proposed;
  std::vector<std::string> pickerTitles;
  std::function<bool(const TextDialogRequest&, std::string&)> typeName;
  std::function<bool(std::vector<std::string>&)> pick;
  std::function<std::uint32_t(fw::TWindow&)> pose;

 private:
  DrawingWindowHooks* oldHooks_ = nullptr;
  AlertPresenter oldAlerts_;
  TextDialogPresenter oldText_;
  ListPickerPresenter oldPicker_;
  DialogPoser oldPoser_;
};

// Types `name` and confirms it, as long as the dialog's check accepts it.
inline std::function<bool(const TextDialogRequest&, std::string&)> Typing(std::string name) {
  return [name](const TextDialogRequest& r, std::string& text) {
    if (r.validate && !r.validate(name)) return false;  // the user gives up
    text = name;
    return true;
  };
}

// Removes the names from the picker's list and confirms.
inline std::function<bool(std::vector<std::string>&)> Removing(std::vector<std::string> gone) {
  return [gone](std::vector<std::string>& names) {
    for (const std::string& g : gone) std::erase(names, g);
    return true;
  };
}

}  // namespace modes_test
