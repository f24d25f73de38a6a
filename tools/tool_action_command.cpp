#include "tools/tool_action_command.h"

#include "document/document_parts.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/update_area.h"

ORB_FW_DEFINE_CLASS(TToolActionCommand, TCommand)
ORB_FW_DEFINE_CLASS(TSelectionToolActionCommand, TToolActionCommand)

TToolActionCommand::~TToolActionCommand() {
  tb::DisposeHandle(points);
  points = tb::kNoHandle;
}

tb::Handle TToolActionCommand::BuildAndAdd() {
  TTool* tool = toolHandler ? toolHandler->ToolOfKind(kind) : nullptr;
  if (!tool || !layerHandler) return tb::kNoHandle;
  // The command's points are installed in the tool for the build and the
  // tool's own put back afterwards.
  const std::int16_t ownCount = tool->clickedCount;
  const tb::Handle ownPoints = tool->pointBuffer;
  tool->clickedCount = pointCount;
  tool->pointBuffer = points;
  tb::ScopeExit restore([&] {
    tool->clickedCount = ownCount;
    tool->pointBuffer = ownPoints;
  });
  return BuildElementWithTool(*layerHandler, *tool, pointCount, nullptr, true, true, true);
}

void TToolActionCommand::PerformAction() {
  if (!layerHandler) return;
  // The step is the elements appended to the two lists from here on: the
  // undo record notes their lengths.
  if (layerHandler->undo) layerHandler->undo->Begin(layerHandler);
  BuildAndAdd();
  const bool recorded = layerHandler->undo ? layerHandler->undo->hasRecords : true;
  SetCanUndo(CanUndo() && recorded);
}

void TToolActionCommand::RedoAction() {
  if (redoable) PerformAction();
}

void TToolActionCommand::UndoAction() {
  if (!layerHandler) return;
  layerHandler->Undo();
  if (!redoable) SetCanUndo(false);
}

void TSelectionToolActionCommand::PerformAction() {
  TTool* tool = toolHandler ? toolHandler->ToolOfKind(1) : nullptr;
  if (!tool) return;
  const std::int16_t ownCount = tool->clickedCount;
  const tb::Handle ownPoints = tool->pointBuffer;
  tool->clickedCount = pointCount;
  tool->pointBuffer = points;
  tb::ScopeExit restore([&] {
    tool->clickedCount = ownCount;
    tool->pointBuffer = ownPoints;
  });
  // Stand-in until the selection tool exists: its press point and select
  // mode are not handed over, and selecting builds nothing.
  tb::Handle none = tool->BuildResult();
  if (none) tool->DisposeElement(&none);
}
