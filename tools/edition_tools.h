// The edition frames: the publisher tool (kind 46, command 550), whose
// frames mark a rectangle of the drawing published as an edition, and the
// subscriber kind (47, command -551), whose frames hold what an edition
// brought as their content. The record is document/edition_sections.h's.
#pragma once

#include <cstdint>

#include "document/element_kind.h"
#include "tools/tool_kinds.h"

class TMainDocument;

class TPublisherTool : public TNotExtudeTool {
  ORB_FW_DECLARE_CLASS(TPublisherTool)
 public:
  void InitDefaults() override;
  bool IsEdition() const override { return true; }
  bool IsPublishingEdition() const override { return true; }

  // ---- Storage ----
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0, std::int32_t = 0) const override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  bool IsValidElement(tb::Handle element) const override;
  void ForEachMember(tb::Handle* element, ElementProc proc, void* userData) override;
  void WriteExtraHandle(tb::Handle element, std::int16_t file) override;
  void ReadExtraHandle(tb::Handle element, std::int16_t file) override;
  void SkipStoredExtraData(std::int16_t file) override;
  void ClearStoredHandles(tb::Handle element) override;
  void AfterReadElement(tb::Handle element, std::int16_t file) override;
  void SwapElementByteOrder(tb::Handle element) override;
  tb::Handle UpgradeElement(tb::Handle element) override { return element; }
  void DuplicateElement(tb::Handle* element) override;
  void DisposeElement(tb::Handle* element) override;
  void CreateWhenEnabled(tb::Handle /*element*/) override {}
  std::int32_t GetPublisherValue(tb::Handle element) const override;

  // ---- Building, drawing, picking ----
  tb::Handle BuildResult() override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void DrawElement(tb::Handle element) override;
  void DrawHandles(tb::Handle element) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                             double best[2]) const override;
  // The snap points: the bounds' corners and centre, the mark point and
  // the content's points.
  void AddDivisionPoints(tb::Handle element, TTool& tool) override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  void ComputeElementBounds(tb::Handle element) override;

  // Draws the frame: a 3-pixel grey border 3 pixels outside its bounds and
  // a black disc on its mark point (vertex 3 of a publisher frame, vertex 1
  // of a subscriber frame). Nothing while drawing goes to any output other
  // than the screen.
  virtual void DrawEditionFrame(tb::Handle element);

 protected:
  TMainDocument* Document() const;
  // What the last stored record just read said of its words 168 and 444.
  bool storedHadRecord_ = false;
  bool storedHadContent_ = false;
};

class TSubcriberTool : public TPublisherTool {
  ORB_FW_DECLARE_CLASS(TSubcriberTool)
 public:
  void InitDefaults() override;
  bool IsPublishingEdition() const override { return false; }
  bool IsSubscriber() const override { return true; }

  void DrawElement(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  // The origin is the frame's first vertex: where the published section's
  // corner, the origin of the edition's content, lies in the drawing.
  void GetFrameVectors(tb::Handle element, RealPair& origin, RealPair& firstAxis,
                       RealPair& secondAxis) const override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool PickElement(tb::Handle* element, PickRecord& record) override;
  std::uint8_t SetSelected(tb::Handle element, std::uint8_t value) override;
  // The content brought by the edition answers and is renumbered.
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  void ShiftAttributeIndexes(tb::Handle element, std::int16_t table, std::int16_t removedIndex,
                             std::int16_t count, std::int16_t upTo) override;
  bool ProjectPointOnElement(tb::Handle element, const double point[2], double* tolerance,
                             double best[2]) const override;
  // The frame itself is hit on its border, as a publisher frame.
  using TPublisherTool::HitTest;
};

// Fills the frame's layer mask from the store of the tool (see the
// document's MarkPublishedLayers).
void MarkPublishedLayers(TTool& frameTool, tb::Handle frame);

// Registers the designator of the frames with the framework (start-up).
void RegisterEditionDesignators();
