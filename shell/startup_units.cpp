#include "shell/startup_units.h"

#include "shell/clipboard_services.h"

#include "shell/shell_helpers.h"

#include <string>
#include <vector>

#include "attributes/document_binding.h"
#include "attributes/editors_unit.h"
#include "attributes/material_library_dialogs.h"
#include "attributes/materials_folder.h"
#include "context/drawing_resources.h"
#include "context/output_state.h"
#include "geometry/boolean_state.h"
#include "core/layout.h"
#include "core/number_text.h"
#include "core/picture_helpers.h"
#include "core/preferences.h"
#include "core/progress.h"
#include "core/scratch_buffer.h"
#include "core/text_helpers.h"
#include "document/display_flag_toggle.h"
#include "document/element_kind.h"
#include "document/floating_windows.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "platform/fonts/font_numbers.h"
#include "platform/menus/menu_commands.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/text/pstring.h"
#include "platform/win32/platform_layer.h"
#include "shell/app_menus.h"
#include "shell/application.h"
#include "shell/look_services.h"
#include "shell/shortcuts.h"
#include "shell/window_utilities.h"
#include "shell/windows_drawing.h"
#include "ui/menus/menu_object.h"
#include "views/work_view.h"
#include "views/windows/layers_palette.h"

void ToolboxStartupSetup() {
  // No double-byte script system here, so the font stays 1; the number is
  // normalised by going through its name, as other units look fonts up.
  gDefaultTextFont = 1;
  tb::Str255 name;
  tb::GetFontName(gDefaultTextFont, name);
  if (!name.Empty()) tb::GetFNum(name, &gDefaultTextFont);
}

namespace {

// Text fitting measures with the fonts, in the current port's text style.
std::int32_t MeasureInCurrentPort(const tb::Str255& text) { return tb::StringWidth(text); }

}  // namespace

namespace {

std::vector<UnitInitialiser>& UpperUnits() {
  static std::vector<UnitInitialiser> units;
  return units;
}

}  // namespace

void SetUpperUnitInitialisers(const UnitInitialiser* units, int count) {
  UpperUnits().assign(units, units + (count > 0 ? count : 0));
}

namespace {

// What the layouts read of the preferences: units, precision, suffixes and
// the drawing colours with their contrast switch.
LayOutPreferences LayOutPreferencesFromFile() {
  LayOutPreferences p;
  p.unitSuffixes = gPreferences.unitSuffixes != 0;
  p.scaleDisplayMode = static_cast<std::int32_t>(gPreferences.scaleDisplayMode);
  p.unitSystem = gPreferences.unitSystem;
  p.angleStyle = gPreferences.angleStyle;
  p.preferenceReal = gPreferences.layoutReal;
  p.coordinateMode = gPreferences.coordinateMode;
  p.precision = gPreferences.precision;
  p.fixedPrecision = gPreferences.fixedPrecision;
  p.floatingStyle = gPreferences.floatingStyle;
  p.dimensionSuffix = gPreferences.dimensionSuffix;
  p.divisionCount = gPreferences.toolOption34;
  p.useWindowColours = gPreferences.useWindowColors != 0;
  p.backgroundColour = gPreferences.backgroundColor;
  p.gridColour = gPreferences.gridColor;
  return p;
}

}  // namespace

void InitializeAllUnits() {
  gFrontDocument = nullptr;
  SetTextWidthProc(MeasureInCurrentPort);
  // The user's decimal and thousands separators (the 3D-look unit syncs
  // them again whenever it rereads the system colours).
  SyncDecimalSeparatorsWithLocale();
  // The units of the other subsystems (drawing tables, renderer tables,
  // dialog controls, palettes, dimension styles, the system palette, the
  // floating windows, the tools, the locations, the behaviours and the
  // appearance classes) join this list, in their fixed order, as they are
  // built; these are the ones that exist.
  ToolboxStartupSetup();
  InitPictureHelpersUnit();
  // The drawing tables and polygon buffers exist before any document.
  InitDrawingTables();
  // The boolean kernel's crossings fit the polygon buffers just made.
  SetScratchPointCapacity(kPolygonBufferBytes);
  InstallShellDrawingCalls();
  InstallShellHelpers();
  // The document's display-flag commands toggle through the application.
  SetDocumentFlagToggleProc(&ToggleDocumentFlag);
  // A tool added to a drawing's tool list learns whether the menus hold its
  // command.
  ToolCommandQueries toolQueries;
  toolQueries.menusHoldCommand = [](std::int16_t command) {
    std::int16_t menu = 0, item = 0;
    return tb::CommandToMenuItem(command, &menu, &item);
  };
  SetToolCommandQueries(toolQueries);
  // The attribute menus act on the front drawing; torn off, they open its
  // tear-off attribute windows.
  MenuObjectServices menuServices;
  menuServices.currentDrawingDocument = []() -> fw::TCommandHandler* {
    return FrontDrawingDocument();
  };
  menuServices.openTearOffPalette = [](std::int16_t palette, tb::Point topLeft) {
    if (TMainDocument* drawing = FrontDrawingDocument())
      PlaceTearOffWindow(*drawing, palette, topLeft);
  };
  // The cell under the pointer (in a palette, a menu control or a popped-up
  // grid) names its command in the hint bar with the command's short hint,
  // and the palettes show the same text as the cell's tooltip.
  menuServices.hintText = [](std::int32_t command, std::string& text) {
    tb::Str255 hint;
    FindHintText(static_cast<std::int16_t>(command), hint, 1);
    text = hint.Str();
    return !text.empty();
  };
  menuServices.showStatus = [](const std::string& text) { StatusShowMessage(tb::Str255(text)); };
  // A double click on a tool cell of a menu control offers the cell's command
  // to the front drawing's tool handler, which opens that tool's options when
  // it has any; only when no tool takes it does the menu pop up.
  menuServices.openToolOptions = [](std::int32_t command) {
    TMainDocument* drawing = FrontDrawingDocument();
    if (!drawing || !drawing->toolHandler || command == 0) return false;
    return drawing->toolHandler->SetUpToolForCommand(static_cast<std::int16_t>(command));
  };
  SetMenuObjectServices(menuServices);
  SetDrawingBackgroundColour(gPreferences.backgroundColor);
  SetLayOutPreferencesProc(&LayOutPreferencesFromFile);
  ProgressInit();
  // The material classes and the program's materials folder.
  InitMaterialsUnit();
  // Every drawing made from now on gets its attribute tables.
  InstallDocumentAttributeTables();
  // The attribute editors' classes, which their templates make by name.
  InitAttributeEditorsUnit();
  // The tools show their state hints in the status bar.
  SetToolStateHintProc(ShowToolStateHint);
  ReleaseSharedOffscreen();
  const tb::Rect bounds{0, 0, 260, 260};
  NewOffscreen(&gSharedOffscreen, 32, bounds);
  // The platform layer's option words and option 44, as the program hands
  // them over.
  w32::SetPlatformOptionWord(0, (w32::GetPlatformOptionWord(0) | 0x800) & ~0x20u);
  w32::SetPlatformOptionWord(1, w32::GetPlatformOptionWord(1) | 0x10);
  w32::SetPlatformOption(44, 0);
  // The view classes templates name, and the number tables menus carry.
  RegisterViewCallbacks();
  InstallLookServices();
  for (UnitInitialiser unit : UpperUnits()) unit();
  // The drawing's Mode Palette and Layer Palette commands show the layers
  // palette through the application, which binds it to the front drawing
  // and lets it take part in the menus at once.
  SetShowLayersPaletteProc([](TMainDocument& document) {
    if (gApplicationObject && FrontDrawingDocument() == &document)
      gApplicationObject->ShowLayerFloatWindow();
    else
      ShowLayersPalette(&document);
  });
}

// The clipboard document (a drawing document made once and kept for the
// whole run) is the scratch document clipped elements and their attribute
// tables live in.
void CreateScratchDocument() { InstallClipboard(); }

void ReleaseSharedOffscreen() {
  DisposeOffscreen(&gSharedOffscreen);
  InitOffscreen(&gSharedOffscreen);
}
