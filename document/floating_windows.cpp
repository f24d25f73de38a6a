#include "document/floating_windows.h"

namespace {

ShowLayersPaletteProc gShowLayersPalette = nullptr;
ShowSweepSectionsProc gShowSweepSections = nullptr;
ShowPropertiesProc gShowProperties = nullptr;
ShowReportProc gShowReport = nullptr;
ReportClassesChangedProc gReportClassesChanged = nullptr;
ShowSelectionProc gShowSelection = nullptr;

}  // namespace

ShowLayersPaletteProc SetShowLayersPaletteProc(ShowLayersPaletteProc proc) {
  ShowLayersPaletteProc previous = gShowLayersPalette;
  gShowLayersPalette = proc;
  return previous;
}

ShowLayersPaletteProc GetShowLayersPaletteProc() { return gShowLayersPalette; }

ShowSweepSectionsProc SetShowSweepSectionsProc(ShowSweepSectionsProc proc) {
  ShowSweepSectionsProc previous = gShowSweepSections;
  gShowSweepSections = proc;
  return previous;
}

ShowSweepSectionsProc GetShowSweepSectionsProc() { return gShowSweepSections; }

ShowPropertiesProc SetShowPropertiesProc(ShowPropertiesProc proc) {
  ShowPropertiesProc previous = gShowProperties;
  gShowProperties = proc;
  return previous;
}

ShowPropertiesProc GetShowPropertiesProc() { return gShowProperties; }

ShowReportProc SetShowReportProc(ShowReportProc proc) {
  ShowReportProc previous = gShowReport;
  gShowReport = proc;
  return previous;
}

ShowReportProc GetShowReportProc() { return gShowReport; }

ReportClassesChangedProc SetReportClassesChangedProc(ReportClassesChangedProc proc) {
  ReportClassesChangedProc previous = gReportClassesChanged;
  gReportClassesChanged = proc;
  return previous;
}

ReportClassesChangedProc GetReportClassesChangedProc() { return gReportClassesChanged; }

ShowSelectionProc SetShowSelectionProc(ShowSelectionProc proc) {
  ShowSelectionProc previous = gShowSelection;
  gShowSelection = proc;
  return previous;
}

ShowSelectionProc GetShowSelectionProc() { return gShowSelection; }
