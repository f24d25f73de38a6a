// Placeholders for the document command groups that are still being
// written: each does nothing until its own source file replaces it.
#include "document/document_commands.h"
#include "document/main_document.h"

// -- dispatch --
bool TMainDocument::DoDocumentCommand(std::int16_t) { return false; }
void FinishDocumentCommand(TMainDocument&, std::int16_t&, bool&) {}
void PrepareCommandTarget(TMainDocument&, std::int16_t) {}
void AttributeMenuCommand(std::int16_t) {}
void PostAuxiliarCommand(TMainDocument&, std::int16_t) {}
void PostVrelCommandTo(TVrelCommand*, TMainDocument&, std::int16_t) {}

// -- handlers --
void ApplyListRolesForMode(TMainDocument&) {}
void ResetExportSettings(TMainDocument&) {}

// -- view modes --
void SwitchDrawingMode(TMainDocument&, std::int16_t, bool, bool) {}
void ZoomCommand(TMainDocument&, std::int16_t) {}
void SwitchLayerUniverse(TMainDocument&, std::int16_t, bool, bool) {}
void RedrawDrawingWindows(TMainDocument&) {}

// -- universes --
void RunUniverseAnglesDialog(TMainDocument&) {}
void ReplaceWorkingUniverse(TMainDocument&, double, double) {}
bool ConfirmDiscardWorkingUniverse(TMainDocument&) { return true; }
void RunSaveUniverseDialog(TMainDocument&) {}
bool ValidateUniverseName(std::string_view, TMainDocument&) { return false; }
void RunDeleteUniversesDialog(TMainDocument&) {}
double FitZoomForRect(TMainDocument&, const RealRect&, bool, std::int32_t) { return 1.0; }
std::int32_t FitZoomForCurrentSpace(TMainDocument&) { return 1; }

// -- saved views --
void NewOriginMemory(TMainDocument&) {}
void RemoveOriginMemories(TMainDocument&) {}
void RunOriginDialog(TMainDocument&) {}
void NewSavedView(TMainDocument&) {}
void RemoveSavedViews(TMainDocument&) {}
void RestoreSavedView(TMainDocument&, std::int16_t) {}
bool CheckSavedViewName(std::string_view, TLayOut&) { return false; }
void RebuildOriginMemoryMenu(TMainDocument&) {}
void RebuildSavedViewMenu(TMainDocument&) {}

// -- keys --
void TMainDocument::RespondToKeyDown(const tb::EventRecord& event) {
  TEditionDocument::RespondToKeyDown(event);
}
bool HandleDrawingKey(TMainDocument&, std::int16_t) { return false; }
