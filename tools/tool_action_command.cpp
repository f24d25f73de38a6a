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
  // Stand-in until the undo file exists: the step is the elements appended
  // to the two lists from here on.
  if (layerHandler->undo) {
    layerHandler->undo->Begin();
    layerHandler->undo->hasRecords = false;
  }
  mark2D_ = layerHandler->list2D ? layerHandler->list2D->elementCount : -1;
  mark3D_ = layerHandler->list3D ? layerHandler->list3D->elementCount : -1;
  BuildAndAdd();
  const bool recorded = layerHandler->undo ? layerHandler->undo->hasRecords : true;
  SetCanUndo(CanUndo() && recorded);
}

void TToolActionCommand::RedoAction() {
  if (redoable) PerformAction();
}

void TToolActionCommand::UndoAction() {
  if (!layerHandler) return;
  // Stand-in until the undo file exists: the lists' undo relink discards
  // what the step appended and redraws its area.
  UpdateArea area;
  if (layerHandler->list2D && mark2D_ >= 0) {
    layerHandler->list2D->mark = mark2D_;
    layerHandler->list2D->ObjectListDiscardFromMark(&area);
    layerHandler->list2D->ObjectListCompact();
  }
  if (layerHandler->list3D && mark3D_ >= 0) {
    layerHandler->list3D->mark = mark3D_;
    layerHandler->list3D->ObjectListDiscardFromMark(&area);
    layerHandler->list3D->ObjectListCompact();
  }
  layerHandler->InvalidateArea(area);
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
