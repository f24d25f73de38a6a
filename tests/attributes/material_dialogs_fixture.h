// A headless screen with the program's resources, a private data folder
// (the program's materials folder lives below it), recorded alerts and a
// scripted modal loop: each dialog that runs takes the next steps of the
// script until one of them dismisses it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "attributes/materials_folder.h"
#include "core/alerts.h"
#include "core/layout.h"
#include "platform/dialogs/dialogs.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_manager.h"
#include "tests/platform/framework_views/views_fixture.h"
#include "ui/dialogs/modal_runner.h"

namespace attrtest {

namespace fs = std::filesystem;

inline fw::IDType Id(const char* code) {
  char c[5] = {};
  std::memcpy(c, code, 4);
  return fw::MakeID(c);
}

// The unit system the layout's preferences give new drawings.
inline std::int32_t& TestUnitSystem() {
  static std::int32_t system = 4;
  return system;
}

class MaterialDialogsTest : public fw::testing::ViewsTest {
 protected:
  using Step = std::function<void(fw::TWindow& window)>;

  void SetUp() override {
    ViewsTest::SetUp();
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    char pattern[] = "/tmp/orb-materials-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    TestUnitSystem() = 4;
    oldPrefs_ = SetLayOutPreferencesProc([] {
      LayOutPreferences p;
      p.unitSystem = TestUnitSystem();
      return p;
    });
    oldPresenter_ = SetAlertPresenter([this](const AlertRequest& r) {
      alerts_.push_back(r.message);
      return alertAnswers_.empty() ? std::int16_t{1} : Pop(alertAnswers_);
    });
    oldLoop_ = SetModalDialogLoop([this](fw::TWindow& w) -> fw::IDType {
      fw::TDialogBehavior* behavior = fw::FindDialogBehavior(&w);
      if (!behavior) return fw::kNoIdentifier;
      behavior->ResetDismissal();
      w.Open();
      while (!steps_.empty()) {
        Step step = steps_.front();
        steps_.pop_front();
        step(w);
        if (behavior->IsDismissed()) return behavior->GetDismisser();
      }
      return fw::kNoIdentifier;
    });
  }
  void TearDown() override {
    SetModalDialogLoop(oldLoop_);
    SetAlertPresenter(oldPresenter_);
    SetLayOutPreferencesProc(oldPrefs_);
    tb::ShutDownDialogs();
    if (ref_ != tb::kNoResFile) tb::CloseResFile(ref_);
    unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    fs::permissions(MaterialsDir(), fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps of the script were not used";
    ViewsTest::TearDown();
  }

  static std::int16_t Pop(std::deque<std::int16_t>& q) {
    const std::int16_t v = q.front();
    q.pop_front();
    return v;
  }

  fs::path MaterialsDir() const { return dir_ / "data" / "orbidraft" / "Materials"; }

  void Then(Step step) { steps_.push_back(std::move(step)); }
  // Presses an item of the window as a click would.
  static void Press(fw::TWindow& w, const char* id) {
    fw::FindDialogBehavior(&w)->PressItem(Id(id));
  }
  static std::string Text(fw::TWindow& w, const char* id) {
    fw::TView* v = w.FindSubviewById(Id(id));
    if (auto* e = dynamic_cast<fw::TEditText*>(v)) return e->GetText();
    if (auto* s = dynamic_cast<fw::TStaticText*>(v)) return s->GetText();
    return "?";
  }
  static void Type(fw::TWindow& w, const char* id, const std::string& text) {
    auto* e = dynamic_cast<fw::TEditText*>(w.FindSubviewById(Id(id)));
    ASSERT_NE(e, nullptr) << id;
    e->SetText(text, false);
  }
  void Shoot(const std::string& name) {
    Settle();
    Snapshot(std::string(ORB_BUILD_DIR) + "/" + name);
  }

  tb::ResFileRef ref_ = tb::kNoResFile;
  fs::path dir_;
  std::deque<Step> steps_;
  std::deque<std::int16_t> alertAnswers_;
  std::vector<std::string> alerts_;
  LayOutPreferencesProc oldPrefs_ = nullptr;
  AlertPresenter oldPresenter_;
  ModalDialogLoop oldLoop_;
};

}  // namespace attrtest
