#include "document/element_name_command.h"

#include <algorithm>
#include <string>

#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/floating_windows.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/text_dialogs.h"

bool NameSelectedElement(TMainDocument& document) {
  TLayerHandler* space = document.currentSpace;
  if (!space) return false;
  const tb::Handle element = space->LastSelectedElement(true);
  TTool* kind = element ? ToolOfElement(element) : nullptr;
  const ElementRecord* header = element ? ElementHeader(element) : nullptr;
  if (!kind || !header) return false;
  const std::string before(reinterpret_cast<const char*>(header->name + 1),
                           std::min<std::size_t>(header->name[0], 31));
  std::string name = before;
  if (!AskTextDialog(kNameElementTitle, kNameElementPrompt, name, nullptr)) return false;
  if (name == before) return false;
  if (!kind->SetElementName(element, tb::Str255(name))) return false;
  document.SetChangeCount(document.GetChangeCount() + 1);
  if (RefreshPropertiesProc refresh = GetRefreshPropertiesProc()) refresh(false);
  return true;
}
