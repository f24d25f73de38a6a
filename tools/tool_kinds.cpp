/*
 * Sets the click limits and completion codes of several tools, which TToolHandler reads to decide
 * when a double click may finish a tool and which tool follows. Each InitDefaults runs its
 * parent's first, so its own values win. Two classes also act: one turns a click into a paste
 * command, the other disposes of elements under transform code 9.
 */
#include "tools/tool_kinds.h"

#include <cstring>
#include <string>

#include "document/main_document.h"
#include "document/paste_command.h"
#include "document/stream_fields.h"
#include "platform/framework/application.h"
#include "platform/framework/clipboard_manager.h"

ORB_FW_DEFINE_CLASS(TNotExtudeTool, TTool)

ORB_FW_DEFINE_CLASS(TSpinCenterTool, TTool)
void TSpinCenterTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1;
  minimumPoints = 1;
  completionCode = 3;
}

ORB_FW_DEFINE_CLASS(TClippingPlanesTool, TTool)
void TClippingPlanesTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 2;
  minimumPoints = 2;
  // With code 6, SelectToolById can suspend the current tool with its clicked points instead of
  // deactivating it, and leaves returnTo unchanged.
  completionCode = 6;
  extraCount = 1;
}

ORB_FW_DEFINE_CLASS(TDummyTool, TTool)
void TDummyTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1;
  minimumPoints = 3;
  completionCode = 6;
}

ORB_FW_DEFINE_CLASS(THLimitPlaneTool, TTool)
void THLimitPlaneTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 4;
  minimumPoints = 4;
  completionCode = 6;
  extraCount = 1;
}

ORB_FW_DEFINE_CLASS(TVLimitPlaneTool, THLimitPlaneTool)
void TVLimitPlaneTool::InitDefaults() { THLimitPlaneTool::InitDefaults(); }

ORB_FW_DEFINE_CLASS(TPasteSpecialTool, TTool)
void TPasteSpecialTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1;
  minimumPoints = 1;
  completionCode = 4;
}

tb::Handle TPasteSpecialTool::BuildResult() {
  TMainDocument* document = toolHandler ? toolHandler->document : nullptr;
  if (!document || clickedCount < 1 || !fw::ClipboardManager().GetClipView()) return tb::kNoHandle;
  auto* command = new TPasteCommand();
  command->IPasteCommand(commandNumber, *document);
  const ToolPoint& clicked = Points()[0];
  // The coordinates are copied into the command because the tool's clicks may be cleared before a
  // posted command runs.
  command->targetPoint[0] = clicked.v;
  command->targetPoint[1] = clicked.h;
  if (fw::TApplication* app = fw::GetApplication()) {
    app->PostCommand(command);
  } else {
    document->PerformCommand(command);
  }
  return tb::kNoHandle;
}

bool TNotExtudeTool::TransformVertices(tb::Handle* element, TransformRecord& record,
                                       BeforeChangeProc before, void* userData) {
  if (record.code != 9) return TTool::TransformVertices(element, record, before, userData);
  if (!element || !*element) return false;
  // The callback needs the element intact, so it must run before the disposal.
  if (before) before(*element, userData);
  DisposeElement(element);
  return true;
}
