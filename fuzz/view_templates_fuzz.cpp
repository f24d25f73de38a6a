// View templates ('View' resources): the views they describe built, shown
// and closed again.
#include <memory>

#include "fuzz/fuzz_support.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/framework/view.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/windows/window_manager.h"

namespace {

orbfuzz::Seeds MakeSeeds() {
  // A window holding a dialog view, which holds a number field and a button. The window's extent,
  // 40 to 160 by 40 to 300, is 120 by 260, the size of the dialog view. Of the two ids in the
  // dialog's fields, the button carries 'ok  ' and no view here has 'cncl'.
  const std::string rdef = R"(
resource 'View' 2000 {
  view "TWindow" {
    extent 40 40 160 300
    fields {
      i16 5
      u16 24
      pstring "Compiled"
    }
    view "TDialogView" {
      signature 'dlog'
      id 'VW01'
      extent 0 0 120 260
      fields {
        u32 'ok  ' 'cncl'
      }
      view "TNumberText" {
        signature 'nmbr'
        id 'numb'
        extent 10 10 34 80
        user 42
        fields {
          i16 0
          u8 0 0
          i16 5 -1
          pstring "7"
          i32 7 1 100
        }
      }
      view "TButton" {
        signature 'butn'
        id 'ok  '
        extent 80 170 104 250
        fields {
          i16 0
          u8 0 0 3
          pstring "OK"
        }
      }
    }
  }
}
)";
  orbfuzz::Seeds seeds = orbfuzz::CompiledPayloads(rdef, "View");
  for (auto& p : orbfuzz::ProgramPayloads("View")) seeds.push_back(std::move(p));
  return seeds;
}

void HostSetup() {
  // The host is installed first, so that the event and window setup after it runs with a host in
  // place.
  host::Install(std::make_unique<host::HeadlessHost>(640, 480));
  tb::ResetEvents();
  tb::InitWindows();
}

}  // namespace

ORB_FUZZ_SETUP("view_templates", HostSetup, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fw::TView* root = nullptr;
  try {
    root = fw::CreateViewsFromBytes({data, size}, nullptr);
  } catch (const tb::FailureError&) {
    // The throw leaves root null, so there is no view to release here.
    return 0;  // refused with its code
  }
  if (!root) return 0;
  // The input decides the class of the root. A window is opened, presented and ended with Close;
  // another view is never shown and goes through Free. Just one of the two runs for a root.
  if (auto* w = dynamic_cast<fw::TWindow*>(root)) {
    try {
      w->Open();
      tb::PresentScreen();
    } catch (const tb::FailureError&) {
      // refused with its code; the window is closed all the same
    }
    w->Close();
  } else {
    root->Free();
  }
  // A stop mask of 0 removes every queued event, so what this input left behind doesn't reach the
  // next one.
  tb::FlushEvents(tb::everyEvent, 0);
  return 0;
}
