// The memory element kinds (48 boolean, 49 parallel, 52 sweep, 53 link):
// groups that keep their operands and results. The tool list makes them by
// name.
//
// Stand-in until the memory element kinds exist: each is a group kind with
// its command, capacity and kind answers; records, recomputation and the
// open and closed states come with them.
#pragma once

#include "editing/group_tool.h"

class TMemTool : public TGroupTool {
  ORB_FW_DECLARE_CLASS(TMemTool)
 public:
  void InitDefaults() override;
  bool IsPlainGroup() const override { return false; }
  bool IsMemoryGroup() const override { return true; }
  bool IsPlainMemoryGroup() const override { return true; }
  bool IsGroupSubtype1(tb::Handle) const override { return false; }
  bool IsGroupSubtype2(tb::Handle) const override { return false; }
};

class TParallMemTool : public TMemTool {
  ORB_FW_DECLARE_CLASS(TParallMemTool)
 public:
  void InitDefaults() override;
  bool IsPlainMemoryGroup() const override { return false; }
  bool IsParallelLine() const override { return true; }
};

class TSweepMemTool : public TMemTool {
  ORB_FW_DECLARE_CLASS(TSweepMemTool)
 public:
  void InitDefaults() override;
  bool IsPlainMemoryGroup() const override { return false; }
  bool IsSweepGroup() const override { return true; }
  bool IsSolid3D() const override { return true; }
};

class TLinkMemTool : public TMemTool {
  ORB_FW_DECLARE_CLASS(TLinkMemTool)
 public:
  void InitDefaults() override;
  bool IsPlainMemoryGroup() const override { return false; }
  bool IsLinkGroup() const override { return true; }
};
