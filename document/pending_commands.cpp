// Placeholders for the document command groups that are still being
// written: each does nothing until its own source file replaces it.
#include "document/document_commands.h"
#include "document/main_document.h"

// -- dispatch --


// -- menus --
void TMainDocument::PrepareMenus() { TEditionDocument::PrepareMenus(); }
void UpdateDocumentBarControls(TMainDocument&) {}
void RebuildUniverseMenu(TMainDocument&) {}
void SetMenuCommandCheck(std::int16_t, bool) {}
