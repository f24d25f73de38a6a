#include "document/for_classify_document.h"

#include "document/document_commands.h"

ORB_FW_DEFINE_CLASS(TForClassifyDocument, TMainDocument)

void TForClassifyDocument::IForClassifyDocument() { IDocument(kDrawingDataKind, kDrawingCreator); }

void TForClassifyDocument::BuildWindows(bool) {
  attributeTables[1] = nullptr;  // the colours table
  view3D = nullptr;
  CurrentPaletteModeGlobal() = 1;
}
