#include "shell/look_services.h"

#include "core/app_globals.h"
#include "core/preferences.h"
#include "platform/framework/application.h"
#include "platform/framework/document.h"
#include "platform/text/pstring.h"
#include "shell/application.h"
#include "shell/shortcuts.h"
#include "shell/startup_windows.h"
#include "ui/look/look_routines.h"
#include "ui/look/windows.h"
#include "views/active_view.h"
#include "views/tool_bar_strips.h"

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
  // Before a floating window takes an event, the front drawing's active
  // view brings the tool bar's strips up to date.
  services.refreshDrawingBars = [] {
    if (gFrontDocument && CurrentActiveView()) RefreshToolStrips();
  };
  // A floating window's zoomed frame stays between the top-bar window and
  // the hint bar.
  services.toolBarWindow = [] { return StartupWindows().topBar; };
  services.statusBarWindow = [] { return StartupWindows().hintBar; };
  SetFloatWindowServices(std::move(services));
}
