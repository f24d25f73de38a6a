// The program's floating windows over the drawing (the layers palette,
// the sweep sections, properties, report and selection windows) sit above
// the document: the command switch reaches them through the
// procedure their unit installs at start-up. Without one, the commands
// that show them do nothing.
#pragma once

#include <cstdint>

class TMainDocument;

// Shows the layers palette bound to the document.
using ShowLayersPaletteProc = void (*)(TMainDocument& document);
// Installs the procedure (null: none); answers the previous one.
ShowLayersPaletteProc SetShowLayersPaletteProc(ShowLayersPaletteProc proc);
ShowLayersPaletteProc GetShowLayersPaletteProc();

// Shows the sweep sections window (choosing the sweep's section).
using ShowSweepSectionsProc = void (*)(TMainDocument& document);
ShowSweepSectionsProc SetShowSweepSectionsProc(ShowSweepSectionsProc proc);
ShowSweepSectionsProc GetShowSweepSectionsProc();

// Shows the properties window (commands 3180 and 3181).
using ShowPropertiesProc = void (*)(TMainDocument& document);
ShowPropertiesProc SetShowPropertiesProc(ShowPropertiesProc proc);
ShowPropertiesProc GetShowPropertiesProc();

// Reloads the properties window at once; with `clear` its page lets go of
// the element it holds (the elements of a space were recomputed, and their
// handles may have changed).
using RefreshPropertiesProc = void (*)(bool clear);
RefreshPropertiesProc SetRefreshPropertiesProc(RefreshPropertiesProc proc);
RefreshPropertiesProc GetRefreshPropertiesProc();

// The selection tool changed an element in the drawing (a vertex moved, a
// corner scaled): the properties window's coordinate page, when it is
// shown, notes that its top element changed, so that the element's
// dependent copies are rebuilt when the page lets go of it.
using CoordinatesEditedProc = void (*)();
CoordinatesEditedProc SetCoordinatesEditedProc(CoordinatesEditedProc proc);
CoordinatesEditedProc GetCoordinatesEditedProc();

// Shows the element report window (command 2076).
using ShowReportProc = void (*)(TMainDocument& document);
ShowReportProc SetShowReportProc(ShowReportProc proc);
ShowReportProc GetShowReportProc();

// The element classes changed: the report window rebuilds its column menus
// and clears its table.
using ReportClassesChangedProc = void (*)();
ReportClassesChangedProc SetReportClassesChangedProc(ReportClassesChangedProc proc);
ReportClassesChangedProc GetReportClassesChangedProc();

// Shows the selection window (command 1450).
using ShowSelectionProc = void (*)(TMainDocument& document);
ShowSelectionProc SetShowSelectionProc(ShowSelectionProc proc);
ShowSelectionProc GetShowSelectionProc();

// Whether the selection window exists (open, shown or not).
using SelectionWindowExistsProc = bool (*)();
SelectionWindowExistsProc SetSelectionWindowExistsProc(SelectionWindowExistsProc proc);
bool SelectionWindowExists();
