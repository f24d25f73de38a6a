/*
 * Keeps a table of replaceable procedures, held as file-local globals, through which callers reach
 * window services without naming the code that carries them out. A setter swaps one entry and
 * hands back the old one, and a getter hands out the current entry for the caller to invoke. The
 * selection-window query is the exception: it is invoked here and only its answer is returned.
 */
#include "document/floating_windows.h"

#include <utility>

namespace {

// Null means that nothing is installed, which is the state of these entries until a setter runs.
ShowLayersPaletteProc gShowLayersPalette = nullptr;
ShowSweepSectionsProc gShowSweepSections = nullptr;
ShowPropertiesProc gShowProperties = nullptr;
RefreshPropertiesProc gRefreshProperties = nullptr;
CoordinatesEditedProc gCoordinatesEdited = nullptr;
ShowReportProc gShowReport = nullptr;
ReportClassesChangedProc gReportClassesChanged = nullptr;
ShowSelectionProc gShowSelection = nullptr;
SelectionWindowExistsProc gSelectionWindowExists = nullptr;

}  // namespace

// The previous procedure is returned so that a temporary replacement can be undone by passing it
// back; the first call returns null, and passing null uninstalls.
ShowLayersPaletteProc SetShowLayersPaletteProc(ShowLayersPaletteProc proc) {
  return std::exchange(gShowLayersPalette, proc);
}

// May return null, so test the result before calling through it.
ShowLayersPaletteProc GetShowLayersPaletteProc() { return gShowLayersPalette; }

ShowSweepSectionsProc SetShowSweepSectionsProc(ShowSweepSectionsProc proc) {
  return std::exchange(gShowSweepSections, proc);
}

ShowSweepSectionsProc GetShowSweepSectionsProc() { return gShowSweepSections; }

ShowPropertiesProc SetShowPropertiesProc(ShowPropertiesProc proc) {
  return std::exchange(gShowProperties, proc);
}

ShowPropertiesProc GetShowPropertiesProc() { return gShowProperties; }

RefreshPropertiesProc SetRefreshPropertiesProc(RefreshPropertiesProc proc) {
  return std::exchange(gRefreshProperties, proc);
}

RefreshPropertiesProc GetRefreshPropertiesProc() { return gRefreshProperties; }

CoordinatesEditedProc SetCoordinatesEditedProc(CoordinatesEditedProc proc) {
  return std::exchange(gCoordinatesEdited, proc);
}

CoordinatesEditedProc GetCoordinatesEditedProc() { return gCoordinatesEdited; }

ShowReportProc SetShowReportProc(ShowReportProc proc) { return std::exchange(gShowReport, proc); }

ShowReportProc GetShowReportProc() { return gShowReport; }

ReportClassesChangedProc SetReportClassesChangedProc(ReportClassesChangedProc proc) {
  return std::exchange(gReportClassesChanged, proc);
}

ReportClassesChangedProc GetReportClassesChangedProc() { return gReportClassesChanged; }

ShowSelectionProc SetShowSelectionProc(ShowSelectionProc proc) {
  return std::exchange(gShowSelection, proc);
}

ShowSelectionProc GetShowSelectionProc() { return gShowSelection; }

SelectionWindowExistsProc SetSelectionWindowExistsProc(SelectionWindowExistsProc proc) {
  return std::exchange(gSelectionWindowExists, proc);
}

// The null test comes first and short-circuits the call, so with no procedure installed the answer
// is simply false.
bool SelectionWindowExists() { return gSelectionWindowExists && gSelectionWindowExists(); }
