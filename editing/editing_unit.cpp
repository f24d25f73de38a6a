#include "editing/editing_unit.h"

#include "editing/group_tool.h"
#include "editing/memory_kinds.h"

void InitEditingUnit() {
  // Parents first.
  (void)TGroupTool::ClassRecord();
  (void)TMemTool::ClassRecord();
  (void)TParallMemTool::ClassRecord();
  (void)TSweepMemTool::ClassRecord();
  (void)TLinkMemTool::ClassRecord();
}
