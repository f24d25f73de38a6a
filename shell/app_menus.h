// The application's menu commands, the top bars and the hint bar, the bars
// dialog and the dynamic menus that follow the front document: layers and
// layer configurations (menus 43, 133, 134, 36), scales (40), windows (7)
// and the planes or axes (44 and the pop-up 110).
#pragma once

#include <cstdint>

#include "platform/framework/command.h"

class TMainDocument;

// The application's commands.
inline constexpr fw::CommandNumber kAboutCommand = 1;
inline constexpr fw::CommandNumber kToggleStripACommand = 640;
inline constexpr fw::CommandNumber kToggleStripCCommand = 641;
inline constexpr fw::CommandNumber kToggleHintBarCommand = 642;
inline constexpr fw::CommandNumber kTogglePalettesCommand = 643;
inline constexpr fw::CommandNumber kAttributeBrowserCommand = 644;
inline constexpr fw::CommandNumber kAlignWindowCommand = 670;
inline constexpr fw::CommandNumber kOpenDialogCommand = 726;
inline constexpr fw::CommandNumber kBarsDialogCommand = 1350;
inline constexpr fw::CommandNumber kSweepSectionsCommand = 2511;
inline constexpr fw::CommandNumber kPreferencesCommand = 3700;
inline constexpr fw::CommandNumber kToggleTooltipsCommand = 29999;
inline constexpr std::int16_t kBarsDialogView = 2988;

// The menus whose items follow the front document.
inline constexpr std::int16_t kWindowMenu = 7;
inline constexpr std::int16_t kConfigurationMenu = 36;
inline constexpr std::int16_t kScaleMenu = 40;
inline constexpr std::int16_t kLayerMenu = 43;
inline constexpr std::int16_t kPlaneMenu = 44;
inline constexpr std::int16_t kPlanePopupMenu = 110;
inline constexpr std::int16_t kCopyToLayerMenu = 133;
inline constexpr std::int16_t kMoveToLayerMenu = 134;

// The layout of the top bars as the bar commands last made it. The shown
// states live in the preferences record; the heights are taken from the
// start-up windows' views when they are laid out (0 until the windows are
// built, when the commands change only the record and the check marks).
struct StartupBarGeometry {
  std::int16_t controlBarTop = 0;
  std::int16_t controlBarHeight = 0;
  std::int16_t stripBHeight = 0;  // 'TB02'
  std::int16_t stripCHeight = 0;  // 'TB03'
  std::int16_t hintBarHeight = 0;
  bool topBarShown = false;
  bool topBarOpened = false;
  // What the last layout gave: the top-bar window's height and the places
  // of the two strips (-1: hidden).
  std::int16_t topBarHeight = 0;
  std::int16_t stripBTop = -1;
  std::int16_t stripCTop = -1;
  bool topBarsStale = true;
  std::int32_t layouts = 0;
  // How often the layer menus were rebuilt.
  std::int32_t floatingRefreshes = 0;
};
StartupBarGeometry& StartupBars();
void ResetStartupBars();

// Lays the top-bar window out when forced or marked stale.
void LayoutTopBars(bool force);
void MarkTopBarsStale();
// Lays out stale top bars, sets the MDI client's bottom margin, fits the
// drawing windows and, with automatic tiling, tiles the front document's.
void RefreshHintAndState();
void ToggleTopBarWindow();
void TogglePaletteA();
void ToggleStripC();
void ToggleHintBar();
// Menu 44 and the pop-up 110: the planes or axes of the front document's
// current space.
void RebuildPlaneMenus();
// The shown states of the bars (the preferences hold them).
bool StripAShown();
bool StripCShown();
bool HintBarShown();
bool PalettesVisible();
bool ShowTooltips();
// The front drawing document, or null.
TMainDocument* FrontDrawingDocument();

// The shell's part of the document's menu preparation: the preferences,
// the application's flags and its menu-bar lists. The application installs
// it while it lives.
class TVRelApp;
class MenuPreparationHooks;
#include <memory>
std::unique_ptr<MenuPreparationHooks> NewShellMenuHooks(TVRelApp& app);
