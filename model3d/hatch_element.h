// Hatch elements (kind 28, command 1160): a set of separate straight
// segments in the plane. Hatch lines are made of them, and so is every
// result of the polygon boolean and contour engine, which allocates its
// result element through the hatch tool (the unit installs the engine's
// result maker, InstallHatchResultKind).
//
// The record is a plain point record: the common 110-byte header, then n
// vertices of 18 bytes (x, y, a flag byte, a spare byte), n the header's
// point count; its size, validity and byte-order swap are those of every
// point record. Vertices 2k-1 and 2k form segment k; a last odd vertex
// belongs to no segment, so it is never drawn, hit or exploded. The flag
// byte marks a vertex for the vertex-delete edit (code 5), which removes a
// segment only when both of its vertices are marked.
#pragma once

#include <cstdint>

#include "document/element_kind.h"

// The hatch kind's element number and command.
inline constexpr std::int16_t kHatchKind = 28;
inline constexpr std::int16_t kHatchCommand = 1160;

class THashTool : public TTool {
  ORB_FW_DECLARE_CLASS(THashTool)

 public:
  void InitDefaults() override;
  bool IsHatch() const override { return true; }

  // One two-vertex polyline per segment, with the hatch's attributes, added
  // to the store selected; then the hatch is freed and *element is none.
  void ExplodeToLines(tb::Handle* element) override;
  // Every complete segment with the element's pen and colours, no heads.
  void DrawElement(tb::Handle element) override;
  // Code 5 deletes the segments whose two vertices are flagged (the whole
  // element when fewer than the minimum points are left); codes 8 to 14,
  // 18, 19 and 31 to 34 do not apply to hatches; the others are the base's.
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  using TTool::HitTest;
  // The segment under the pick point (its box meets the pick rectangle and
  // the foot lies on it within the pick distance); the last such segment in
  // element order wins.
  bool HitTest(tb::Handle element, PickRecord& record) override;
  // The midpoint of the segment under the screen point.
  bool GetCentre(tb::Handle element, tb::Point screen, double centre[2]) const override;
  // Hatches draw without line heads: table 5 is none of theirs.
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  // The crossings of every segment with the given segment (parameter along
  // it), arc (angle on it) or quadratic span (its parameter), up to the
  // capacity held in count on entry.
  void IntersectWithSegment(tb::Handle element, const ToolPoint& a, const ToolPoint& b,
                            IntersectionResult* results, std::int16_t& count) override;
  void IntersectWithArc(tb::Handle element, const PickRecord& geometry, IntersectionResult* results,
                        std::int16_t& count) override;
  void IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                              IntersectionResult* results, std::int16_t& count) override;
  // The closed regions the segments bound, as a polyline with the hatch's
  // attributes; none when they bound no region. The hatch is freed.
  void ConvertToPolyline(tb::Handle* element) override;
  // The number of segments.
  std::int16_t LastPointIndex(tb::Handle element) const override;
  void SwapElementByteOrder(tb::Handle element) override;
};

// The number of complete segments the record holds (0 for a damaged one).
std::int32_t HatchSegmentCount(tb::Handle element);

// Installs the boolean engine's result maker: results are hatch elements
// styled by the tool handler's hatch tool, with their bounds computed by it.
void InstallHatchResultKind();
