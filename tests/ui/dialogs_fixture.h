// Dialog views built in code for the dialog kit's tests: a window whose
// content is a TMyDialView, items added by identifier, and the program's
// resources opened for the templates of the kit's own dialogs.
#pragma once

#include <cstdlib>
#include <string>

#include "core/alerts.h"
#include "platform/framework/dialog.h"
#include "platform/resources/resource_manager.h"
#include "platform/text/number_separators.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui_fixture.h"

namespace ui_test {

class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    resources_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(resources_, tb::kNoResFile);
    RegisterDialogControlCreators();
    separators_ = tb::GetNumberSeparators();
    previousAlerts_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts.push_back(r.message);
      return std::int16_t(1);
    });
  }
  void TearDown() override {
    SetModalDialogLoop(nullptr);
    SetAlertPresenter(previousAlerts_);
    tb::SetNumberSeparators(separators_);
    if (window_) window_->Close();
    window_ = nullptr;
    tb::CloseResFile(resources_);
    UiTest::TearDown();
  }

  // A window of 300 by 400 whose content is a TMyDialView (or `View`).
  template <class View = TMyDialView>
  View* MakeDialog() {
    window_ = new fw::TWindow();
    window_->IWindow(tb::Rect{40, 40, 340, 440}, "Dialog", 1, false);
    auto* view = new View();
    view->IView(window_, fw::VPoint{0, 0}, fw::VPoint{300, 400});
    view->SetIdentifier(fw::MakeID("VW01"));
    return view;
  }

  // An item of the given class placed in `parent`.
  template <class T>
  static T* Add(fw::TView* parent, const char (&id)[5], fw::VCoordinate top, fw::VCoordinate left,
                fw::VCoordinate height = 22, fw::VCoordinate width = 120,
                std::uint32_t signature = 0) {
    auto* item = new T();
    item->IView(parent, fw::VPoint{top, left}, fw::VPoint{height, width});
    item->SetIdentifier(fw::MakeID(id));
    if (signature) item->SetSignature(signature);
    return item;
  }

  fw::TWindow* window_ = nullptr;
  tb::ResFileRef resources_ = tb::kNoResFile;
  tb::NumberSeparators separators_;
  AlertPresenter previousAlerts_;
  std::vector<std::string> alerts;
};

}  // namespace ui_test
