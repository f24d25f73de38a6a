/*
 * Gives the four memory tools one shared set of defaults, written after the inherited group
 * defaults so that these three values win.
 */
#include "editing/memory_kinds.h"

ORB_FW_DEFINE_CLASS(TMemTool, TGroupTool)
ORB_FW_DEFINE_CLASS(TParallMemTool, TMemTool)
ORB_FW_DEFINE_CLASS(TSweepMemTool, TMemTool)
ORB_FW_DEFINE_CLASS(TLinkMemTool, TMemTool)

namespace {

void MemoryKindDefaults(TTool& tool) {
  tool.capacity = 1024;
  tool.minimumPoints = 2;
  tool.completionCode = 3;
}

}  // namespace

void TMemTool::InitDefaults() {
  TGroupTool::InitDefaults();
  MemoryKindDefaults(*this);
}
// Both calls write the same three fields, so a value particular to this kind must be set after
// them.
void TParallMemTool::InitDefaults() {
  TMemTool::InitDefaults();
  MemoryKindDefaults(*this);
}
void TSweepMemTool::InitDefaults() {
  TMemTool::InitDefaults();
  MemoryKindDefaults(*this);
}
void TLinkMemTool::InitDefaults() {
  TMemTool::InitDefaults();
  MemoryKindDefaults(*this);
}
