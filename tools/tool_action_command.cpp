#include "tools/tool_action_command.h"

#include "document/document_parts.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/undo_file.h"
#include "document/update_area.h"
#include "tools/select_tool.h"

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
  ToolPointsLoan loan(*tool, pointCount, points);
  const tb::Handle made =
      BuildElementWithTool(*layerHandler, *tool, pointCount, nullptr, true, true, true);
  // A drawn element becomes the selection on its own: what was selected
  // before is deselected (and redrawn without its handles). Tools that edit
  // the selection build nothing here and leave it as their edit made it.
  const ElementRecord* e = ElementHeader(made);
  if (e && e->selected) {
    layerHandler->DeselectAll(false);
    if (TTool* owner = ToolOfElement(made)) owner->SetSelected(made, 1);
    // Its handles show again with the next redraw of its area.
    UpdateArea area;
    UpdateAreaInitForView(area, layerHandler->ViewIndex());
    UpdateAreaAddElement(area, made);
    layerHandler->InvalidateArea(area);
  }
  return made;
}

TToolActionCommand::TToolActionCommand() {
  // A tool may end by changing nothing (a cancelled dialog, a zoom, marked
  // vertices): the last edit then stays undoable.
  SetKeepsLastUnlessUndoable(true);
}

void TToolActionCommand::PerformAction() {
  if (!layerHandler) return;
  // The step is the elements appended to the two lists from here on: the
  // undo record notes their lengths. A step that records nothing gives the
  // earlier one back.
  TUnDo* undo = layerHandler->undo;
  if (undo) undo->BeginTentative(layerHandler);
  tb::ScopeExit end([undo] {
    if (undo) undo->EndTentative();
  });
  BuildAndAdd();
  const bool recorded = undo ? undo->hasRecords : true;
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
  auto* tool = toolHandler ? dynamic_cast<TSelectTool*>(toolHandler->ToolOfKind(1)) : nullptr;
  if (!tool || !layerHandler) return;
  // The step is whatever the selection edits record: a pure change of the
  // selection records nothing and cannot be undone. A command made for a
  // selection change alone leaves the undo record of the last edit as it is.
  TUnDo* undo = CanUndo() ? layerHandler->undo : nullptr;
  if (undo) undo->BeginTentative(layerHandler);
  tb::ScopeExit end([undo] {
    if (undo) undo->EndTentative();
  });
  const double ownPress[2] = {tool->pressPoint[0], tool->pressPoint[1]};
  const std::int16_t ownMode = tool->selectMode;
  ToolPointsLoan loan(*tool, pointCount, points);
  tool->pressPoint[0] = pressPoint[0];
  tool->pressPoint[1] = pressPoint[1];
  tool->selectMode = selectMode;
  tb::ScopeExit restore([&] {
    tool->pressPoint[0] = ownPress[0];
    tool->pressPoint[1] = ownPress[1];
    tool->selectMode = ownMode;
  });
  tb::Handle none = tool->BuildResult();
  if (none) tool->DisposeElement(&none);
  const bool recorded = layerHandler->undo ? layerHandler->undo->hasRecords : false;
  SetCanUndo(CanUndo() && recorded);
}
