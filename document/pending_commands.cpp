// Placeholders for the document command groups that are still being
// written: each does nothing until its own source file replaces it.
#include "document/document_commands.h"
#include "document/main_document.h"

// -- dispatch --
bool TMainDocument::DoDocumentCommand(std::int16_t) { return false; }
void FinishDocumentCommand(TMainDocument&, std::int16_t&, bool&) {}
void PrepareCommandTarget(TMainDocument&, std::int16_t) {}
void AttributeMenuCommand(std::int16_t) {}
void PostVrelCommandTo(TVrelCommand*, TMainDocument&, std::int16_t) {}

// -- handlers --
void ApplyListRolesForMode(TMainDocument&) {}
void ResetExportSettings(TMainDocument&) {}

// -- menus --
void TMainDocument::PrepareMenus() { TEditionDocument::PrepareMenus(); }
void UpdateDocumentBarControls(TMainDocument&) {}
void RebuildUniverseMenu(TMainDocument&) {}
void SetMenuCommandCheck(std::int16_t, bool) {}
