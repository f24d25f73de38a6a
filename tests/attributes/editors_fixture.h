// The attribute editors on a headless screen: the program's resources, the
// editors' classes, a helper that builds a dialog from its template and one
// that answers the next entry dialog.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "attributes/editors_unit.h"
#include "attributes/entry_dialogs.h"
#include "platform/dialogs/dialogs.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_manager.h"
#include "tests/platform/framework_views/views_fixture.h"

namespace attrtest {

inline fw::IDType Id4(const char* code) {
  char c[5] = {};
  std::memcpy(c, code, 4);
  return fw::MakeID(c);
}

class EditorsTest : public fw::testing::ViewsTest {
 protected:
  void SetUp() override {
    ViewsTest::SetUp();
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    ref_ = tb::OpenResFile(folder + "/" + tb::kApplicationResFileName);
    ASSERT_NE(ref_, tb::kNoResFile);
    InitAttributeEditorsUnit();
  }
  void TearDown() override {
    SetEntryDialogHook(nullptr);
    tb::SetModalIdleHook(nullptr);
    tb::ShutDownDialogs();
    if (ref_ != tb::kNoResFile) tb::CloseResFile(ref_);
    ViewsTest::TearDown();
  }

  // The window of a template, opened and drawn; closed by the test.
  fw::TWindow* OpenTemplate(std::int16_t id) {
    fw::TWindow* w = fw::MakeDialogWindow(id);
    w->Open();
    Settle();
    return w;
  }
  template <class T>
  static T* Find(fw::TView* root, const char* id) {
    return dynamic_cast<T*>(root->FindSubviewById(Id4(id)));
  }
  // A view's extent on the screen.
  static tb::Rect GlobalExtent(fw::TView* view) {
    fw::FocusSaver saver;
    view->Focus();
    const tb::Rect local = view->ViewToQDRect(view->GetExtent());
    tb::Point tl{local.top, local.left}, br{local.bottom, local.right};
    tb::LocalToGlobal(&tl);
    tb::LocalToGlobal(&br);
    return {tl.v, tl.h, br.v, br.h};
  }
  // The next entry dialog gets `act` with its window before it runs.
  void OnDialog(std::function<void(fw::TWindow*)> act) { SetEntryDialogHook(std::move(act)); }
  void Png(const std::string& name) { Snapshot(std::string(ORB_BUILD_DIR) + "/" + name); }

  tb::ResFileRef ref_ = tb::kNoResFile;
};

}  // namespace attrtest
