#include "shell/look_services.h"

#include "core/app_globals.h"
#include "core/preferences.h"
#include "platform/framework/application.h"
#include "platform/framework/document.h"
#include "platform/text/pstring.h"
#include "shell/application.h"
#include "shell/shortcuts.h"
#include "ui/look/look_routines.h"
#include "ui/look/windows.h"

namespace {

// The kind of hint text that tooltips and the status line show.
constexpr std::int16_t kShortHintKind = 1;

}  // namespace

void InstallLookServices() {
  SetToolTipsOn(gPreferences.showTooltips != 0);
  SetHintTextProc([](std::int16_t hint, tb::Str255& text) {
    FindHintText(hint, text, kShortHintKind);
    return !text.Empty();
  });
  FloatWindowServices services;
  services.startupFinished = [] {
    auto* app = dynamic_cast<TVRelApp*>(fw::GetApplication());
    return app && app->StartupWindowsBuilt();
  };
  services.returnTargetToDocument = [] {
    fw::TApplication* app = fw::GetApplication();
    if (!app || !gFrontDocument) return;
    app->SetTarget(gFrontDocument);
    app->SetupTheMenus();
  };
  // Stand-in until the drawing views refresh their tool and mode bars and
  // the tool bar and status bar windows exist: floating windows find no
  // bars to refresh or to keep their zoomed frame between.
  services.refreshDrawingBars = nullptr;
  services.toolBarWindow = nullptr;
  services.statusBarWindow = nullptr;
  SetFloatWindowServices(std::move(services));
}
