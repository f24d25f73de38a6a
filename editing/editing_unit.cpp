#include "editing/editing_unit.h"

#include "editing/group_tool.h"
#include "editing/memory_kinds.h"
#include "tools/sweep_hooks.h"
#include "tools2d/polyline_tools.h"

void InitEditingUnit() {
  // Parents first.
  (void)TGroupTool::ClassRecord();
  (void)TMemTool::ClassRecord();
  (void)TParallMemTool::ClassRecord();
  (void)TSweepMemTool::ClassRecord();
  (void)TLinkMemTool::ClassRecord();
  InstallWrapInParallelMemory([](TToolHandler& handler, tb::Handle* element) {
    if (auto* parallel = dynamic_cast<TParallMemTool*>(handler.FindToolById(-561)))
      WrapInParallelMemoryGroup(*parallel, element);
  });
  SetSweepMemoryMaker(SweepMemBuildElement);
}
