// The dimension kind whose elements come later: the angular dimension (22). Each carries its place
// in the tool list, its command, capacity, minimum and completion code and its answers to the kind
// questions, and otherwise behaves as the base tool.
#pragma once

#include <cstdint>

#include "dimensions/arrow_text_tool.h"
#include "dimensions/leader_arrow.h"
#include "dimensions/radial_dim.h"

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
