// The dimension kinds whose elements come later: the leader arrow (kind 5),
// the radius and diameter dimensions (21, 23), the angular dimension (22)
// and the arrow with text (55). Each carries its place in the tool list,
// its command, capacity, minimum and completion code and its answers to the
// kind questions, and otherwise behaves as the base tool.
#pragma once

#include <cstdint>

#include "dimensions/dimm_tool.h"

// Stand-in until the leader arrow's element exists: its own settings are
// written with length 0 and skipped on reading.
class TArrowTool : public TDimmTool {
  ORB_FW_DECLARE_CLASS(TArrowTool)

 public:
  void InitDefaults() override;
  bool IsDimension() const override { return false; }
  void WriteToolSettings(std::int16_t file) override { TTool::WriteToolSettings(file); }
  void ReadToolSettings(std::int16_t file) override;
};

// The radius dimension tool; stand-in until its element exists: it keeps
// the settings block and style list of every dimension tool and builds a
// point element.
class TArrowDimTool : public TDimmTool {
  ORB_FW_DECLARE_CLASS(TArrowDimTool)

 public:
  void InitDefaults() override;
  bool IsMeasuringDimension() const override { return true; }
  bool IsLinearDimension() const override { return true; }
};

// The diameter dimension tool; stand-in until its element exists, as the
// radius tool.
class T2ArrowsDimTool : public TDimmTool {
  ORB_FW_DECLARE_CLASS(T2ArrowsDimTool)

 public:
  void InitDefaults() override;
  bool IsMeasuringDimension() const override { return true; }
  bool IsLinearDimension() const override { return true; }
};

// Stand-in until the angular dimension exists: its class record names the
// arc by centre as parent; in code it derives from TTool and answers the
// arc's kind questions; its own settings are skipped.
class TAngDimTool : public TTool {
  ORB_FW_DECLARE_CLASS(TAngDimTool)

 public:
  void InitDefaults() override;
  bool IsCircularArc() const override { return true; }
  bool IsCircleOrArc() const override { return true; }
  bool IsDimension() const override { return true; }
  bool IsMeasuringDimension() const override { return true; }
  void WriteToolSettings(std::int16_t file) override { TTool::WriteToolSettings(file); }
  void ReadToolSettings(std::int16_t file) override;
};

// Stand-in until the arrow with text exists: it writes and reads the base
// tool's settings record.
class TArrow_and_TextTool : public TDimmTool {
  ORB_FW_DECLARE_CLASS(TArrow_and_TextTool)

 public:
  void InitDefaults() override;
  void WriteToolSettings(std::int16_t file) override { TTool::WriteToolSettings(file); }
  void ReadToolSettings(std::int16_t file) override { TTool::ReadToolSettings(file); }
};
