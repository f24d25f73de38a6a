// Leader arrows (kind 5): one straight segment between two clicked points,
// drawn with the element's pen and the heads of its pen record. The record
// (146 bytes, a file format) is the common header and the two vertices.
// The tool carries the settings block of every dimension tool but no style
// list: its stored settings have the list flag 0, and a list found in a
// drawing is read and dropped. A fresh tool starts from the imperial
// built-in style with an arrow head at the first point only.
#pragma once

#include <cstdint>

#include "dimensions/dimm_tool.h"

inline constexpr std::int32_t kLeaderArrowSize = 146;

class TArrowTool : public TDimmTool {
  ORB_FW_DECLARE_CLASS(TArrowTool)

 public:
  TArrowTool();
  void InitDefaults() override;
  void DrawElement(tb::Handle element) override;
  void InitElementStyle(tb::Handle element) override;
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0, std::int32_t = 0) const override {
    return kLeaderArrowSize;
  }
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool IsValidElement(tb::Handle element) const override;
  // The reader refuses what the store would refuse: another size or count.
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  bool IsDimension() const override { return false; }
  tb::Handle BuildResult() override;
  // Codes 17 (the tool's settings) and 35 (the drawing's units).
  virtual bool ApplySettingsEdit(tb::Handle* element, TransformRecord& record,
                                 BeforeChangeProc before, void* userData);
};
