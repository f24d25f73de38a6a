// A headless screen with the program's resources, the palette and pop-up
// units set up, a floating window whose content view records the events
// its controls send, and a document that records the commands it runs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/framework/command.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_manager.h"
#include "ui/dialogs/popup_controls.h"
#include "ui/menus/menu_control.h"
#include "ui/menus/pallete.h"
#include "ui_fixture.h"

namespace ui_test {

class RecordingView : public fw::TView {
 public:
  std::vector<fw::EventNumber> events;
  void RespondToEvent(fw::EventNumber number, fw::TEventHandler*, const tb::EventRecord*) override {
    events.push_back(number);
  }
};

class RecordingDocument : public fw::TCommandHandler {
 public:
  std::vector<fw::CommandNumber> commands;
  void RunMenuCommand(fw::CommandNumber command) override { commands.push_back(command); }
};

class MenuTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ref_ = tb::OpenResFile(std::string(ORB_BUILD_DIR "/resources/") + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    InitPaletteUnit();
    RegisterPopupControlCreators();
    MenuObjectServices services;
    services.currentDrawingDocument = [this]() -> fw::TCommandHandler* { return &document_; };
    SetMenuObjectServices(services);
    window_ = new fw::TWindow();
    window_->IWindow(tb::Rect{60, 60, 360, 460}, "", tb::plainDBox, false);
    window_->SetFloating(true);
    window_->Open();
    content_ = new RecordingView();
    content_->IView(window_, fw::VPoint{0, 0}, fw::VPoint{300, 400});
  }
  void TearDown() override {
    window_->Close();
    SetMenuObjectServices({});
    ResetPaletteUnit();
    tb::CloseResFile(ref_);
    gScreenScale = 1.0f;
    UiTest::TearDown();
  }

  // A menu control of 'NMtd' `templateId` at (v, h) of the content view.
  template <class T = TpelMenuControl>
  T* AddControl(std::int32_t userValue, fw::VPoint at, fw::VPoint size = {24, 24}) {
    auto* control = new T();
    control->IView(content_, at, size);
    control->SetUserValue(userValue);
    control->DoPostCreate();
    return control;
  }

  // The global position of a point of the content view.
  tb::Point Global(fw::VPoint p) {
    content_->Focus();
    tb::Point q = content_->ViewToQDPt(p);
    tb::LocalToGlobal(&q);
    return q;
  }

  std::int16_t ref_ = -1;
  fw::TWindow* window_ = nullptr;
  RecordingView* content_ = nullptr;
  RecordingDocument document_;
};

}  // namespace ui_test
