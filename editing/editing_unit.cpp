#include "editing/editing_unit.h"

#include "editing/break_tool.h"
#include "editing/construction_tools.h"
#include "editing/free_rect_tool.h"
#include "editing/group_tool.h"
#include "editing/memory_kinds.h"
#include "editing/symbol_instance.h"
#include "editing/trim_tools.h"
#include "tools/sweep_hooks.h"
#include "tools2d/polyline_tools.h"

void InitEditingUnit() {
  // Parents first.
  (void)TGroupTool::ClassRecord();
  (void)TMemTool::ClassRecord();
  (void)TParallMemTool::ClassRecord();
  (void)TSweepMemTool::ClassRecord();
  (void)TLinkMemTool::ClassRecord();
  RegisterTrimTools();
  RegisterConstructionTools();
  RegisterBreakTool();
  RegisterFreeRectTool();
  (void)TIndexedLibTool2D::ClassRecord();
  (void)TIndexedLibTool3D::ClassRecord();
  InstallWrapInParallelMemory([](TToolHandler& handler, tb::Handle* element) {
    if (auto* parallel = dynamic_cast<TParallMemTool*>(handler.FindToolById(-561)))
      WrapInParallelMemoryGroup(*parallel, element);
  });
  SetSweepMemoryMaker(SweepMemBuildElement);
}
