#include "shell/startup_units.h"

#include "attributes/document_binding.h"
#include "attributes/materials_folder.h"
#include "core/progress.h"
#include "core/scratch_buffer.h"
#include "platform/fonts/font_numbers.h"
#include "platform/text/pstring.h"
#include "shell/preferences.h"
#include "shell/windows_drawing.h"
#include "views/context/drawing_resources.h"
#include "views/context/output_state.h"

std::int16_t gDefaultTextFont = 1;
tb::GWorldPtr gSharedOffscreen = nullptr;
fw::TDocument* gFrontDocument = nullptr;
fw::TDocument* gScratchDocument = nullptr;

void ToolboxStartupSetup() {
  // No double-byte script system here, so the font stays 1; the number is
  // normalised by going through its name, as other units look fonts up.
  gDefaultTextFont = 1;
  tb::Str255 name;
  tb::GetFontName(gDefaultTextFont, name);
  if (!name.Empty()) tb::GetFNum(name, &gDefaultTextFont);
}

void InitializeAllUnits() {
  gFrontDocument = nullptr;
  // The units of the other subsystems (drawing tables, renderer tables,
  // dialog controls, palettes, dimension styles, the system palette, the
  // floating windows, the tools, the locations, the behaviours and the
  // appearance classes) join this list, in their fixed order, as they are
  // built; these are the ones that exist.
  ToolboxStartupSetup();
  InitScratchBuffer(&GlobalScratchBuffer());
  // The drawing tables and polygon buffers exist before any document.
  InitDrawingTables();
  InstallShellDrawingCalls();
  SetDrawingBackgroundColour(gPreferences.backgroundColor);
  ProgressInit();
  MaterialsInitFolder();
  // Every drawing made from now on gets its attribute tables.
  InstallDocumentAttributeTables();
  ReleaseSharedOffscreen();
  const tb::Rect bounds{0, 0, 260, 260};
  tb::NewGWorld(&gSharedOffscreen, 32, &bounds, tb::kNoHandle, nullptr, 0);
}

// The scratch document is a drawing document of the clipboard unit; until
// drawings exist there is none, and the clipboard code finds it null.
void CreateScratchDocument() { gScratchDocument = nullptr; }

void ReleaseSharedOffscreen() {
  if (gSharedOffscreen) tb::DisposeGWorld(gSharedOffscreen);
  gSharedOffscreen = nullptr;
}
