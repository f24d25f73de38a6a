#include "exchange/text_edition.h"

#include <vector>

#include "document/edition_data.h"
#include "document/edition_sections.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "exchange/ptf_reader.h"
#include "platform/failures/failures.h"

tb::Handle TextEditionAsNativeData(std::string_view text) {
  auto* drawing = new TMainDocument();
  tb::ScopeExit freeDrawing([drawing] { drawing->Free(); });
  drawing->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  const std::int16_t err = ReadPtfFromText(*drawing, text);
  if (err != tb::kNoErr) tb::Failure(err);
  TLayerG* list = drawing->currentSpace ? drawing->currentSpace->list2D : nullptr;
  if (!list || !drawing->toolHandler) return tb::kNoHandle;
  // Copies: the list keeps its own elements, freed with the drawing.
  std::vector<tb::Handle> copies;
  tb::OnFailure freeCopies([&] {
    for (tb::Handle& h : copies)
      if (TTool* t = ToolOfElement(h)) t->DisposeElement(&h);
  });
  for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
    tb::Handle h = list->ElementAt(i);
    TTool* tool = h ? ToolOfElement(h) : nullptr;
    if (!tool) continue;
    tool->DuplicateElement(&h);
    if (h) copies.push_back(h);
  }
  if (copies.empty()) return tb::kNoHandle;
  tb::Handle group = drawing->toolHandler->NewGroupOfElements(copies, kGroupOf2D);
  freeCopies.Disarm();
  if (!group) return tb::kNoHandle;
  tb::ScopeExit freeGroup([&] {
    if (TTool* t = ToolOfElement(group)) t->DisposeElement(&group);
  });
  ToolOfElement(group)->ComputeElementBounds(group);
  return WriteSectionNativeData(*drawing, group);
}

void InstallTextEditionReader() { TextEditionReaderHook() = &TextEditionAsNativeData; }
