// Chained and baseline dimensions (kinds 20 and 54).
//
// A chained dimension measures a row of m points along one dimension line;
// between neighbouring points it shows one dimension (a piece of line with
// heads between two extension lines, and a text). A baseline dimension has
// the same record with mode 2: every dimension runs from the first point,
// stacked one step further from the base line each.
//
// The record `ChainDimElement` (a file format) is the 110-byte header, n
// vertices (n = 2m + 1: the measured points, the m - 1 text points, then L0
// and L1, the ends of the segment that defines the dimension line), the
// 192-byte `ChainDimData` and m 130-byte `ChainDimSegment` records (the last
// is carried but unused). Sizes are stored in paper metres with a world copy
// (paper x drawing scale) that every bounds computation refreshes; the
// bounds computation also sorts the measured points along L0 -> L1 (stable,
// in place), rebuilds A and B (the dimension line's ends beyond L1 and L0)
// and lays the texts out. Drawing and hit testing read the stored results
// and change nothing.
//
// Degenerate records that no tool makes (L0 = L1, A = B, a zero-length
// baseline piece) are kept as stored and draw only their texts; no NaN is
// written into them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dimensions/dimm_tool.h"
#include "document/element_record.h"

#pragma pack(push, 2)
// A point (x, y) inside the record; the records sit at any even address.
struct DimPoint {
  double x;
  double y;
};

struct ChainDimData {
  float textAngle;    // degrees, written by the text layout
  std::int16_t mode;  // 1 chained, 2 baseline
  std::uint8_t arrowsOutside;
  std::uint8_t padding7;
  // Paper metres and their world copies: interval distance, text height,
  // sizes 1 to 5.
  float intervalPaper, intervalWorld;
  float textHeightPaper, textHeightWorld;
  float sizePaper1, sizeWorld1;
  float sizePaper2, sizeWorld2;
  float sizePaper3, sizeWorld3;
  float sizePaper4, sizeWorld4;
  float sizePaper5, sizeWorld5;
  DimPoint a;                   // beyond L1 on the dimension line
  DimPoint b;                   // beyond L0
  std::int16_t extensionStyle;  // 2 fixed length, 1 towards the line, else along N
  std::uint8_t showUnitNames;
  std::uint8_t precision;
  std::int32_t unitSystem;
  std::int16_t textFont;
  std::uint8_t textFace;
  std::uint8_t padding107;
  std::int16_t justification;
  double plusTolerance;
  double minusTolerance;
  std::uint8_t tolerancesShown;
  std::uint8_t padding127;
  std::uint8_t prefix[32];
  std::uint8_t suffix[32];
};

struct ChainDimSegment {
  std::uint8_t text[32];
  DimPoint box[4];
  std::uint8_t textFixed;
  std::uint8_t spare;
  DimPoint plusPosition;
  DimPoint minusPosition;
};
#pragma pack(pop)

static_assert(sizeof(ChainDimData) == 192);
static_assert(offsetof(ChainDimData, mode) == 4 && offsetof(ChainDimData, arrowsOutside) == 6);
static_assert(offsetof(ChainDimData, intervalPaper) == 8);
static_assert(offsetof(ChainDimData, textHeightPaper) == 16);
static_assert(offsetof(ChainDimData, sizePaper1) == 24 && offsetof(ChainDimData, sizeWorld5) == 60);
static_assert(offsetof(ChainDimData, a) == 64 && offsetof(ChainDimData, b) == 80);
static_assert(offsetof(ChainDimData, extensionStyle) == 96);
static_assert(offsetof(ChainDimData, showUnitNames) == 98);
static_assert(offsetof(ChainDimData, precision) == 99);
static_assert(offsetof(ChainDimData, unitSystem) == 100);
static_assert(offsetof(ChainDimData, textFont) == 104 && offsetof(ChainDimData, textFace) == 106);
static_assert(offsetof(ChainDimData, justification) == 108);
static_assert(offsetof(ChainDimData, plusTolerance) == 110);
static_assert(offsetof(ChainDimData, minusTolerance) == 118);
static_assert(offsetof(ChainDimData, tolerancesShown) == 126);
static_assert(offsetof(ChainDimData, prefix) == 128 && offsetof(ChainDimData, suffix) == 160);
static_assert(sizeof(ChainDimSegment) == 130);
static_assert(offsetof(ChainDimSegment, box) == 32 && offsetof(ChainDimSegment, textFixed) == 96);
static_assert(offsetof(ChainDimSegment, plusPosition) == 98);
static_assert(offsetof(ChainDimSegment, minusPosition) == 114);

// 302 + 18n + 130((n - 1) / 2).
constexpr std::int32_t ChainDimElementSize(std::int32_t n) {
  return 302 + 18 * n + 130 * ((n - 1) / 2);
}

// The parts of a record whose size matches its vertex count (the caller
// checked it with ChainDimRecordFits).
bool ChainDimRecordFits(tb::Handle element);
ChainDimData* GetDimensionElementData(tb::Handle element);
ChainDimSegment* GetDimensionSegment(tb::Handle element, std::int32_t i);  // 1 .. m
std::int16_t MeasuredPointCount(tb::Handle element);
// Vertex k (0-based) as a point.
RealPair ChainVertex(tb::Handle element, std::int32_t k);
void SetChainVertex(tb::Handle element, std::int32_t k, const RealPair& p);
RealPair GetSegmentTextPoint(tb::Handle element, std::int32_t i);

class TMultiDimTool;
void RescaleDimensionSizes(const TDimmTool& tool, tb::Handle element);
// Unit vectors along B - A and its normal; false (zero vectors) when A = B.
bool DimensionLineDirection(const ChainDimData& data, RealPair& d);
bool DimensionLineNormal(const ChainDimData& data, RealPair& n);
void ProjectOntoDimensionLine(const ChainDimData& data, std::int32_t level, RealPair& p,
                              RealPair& q);
void ExtensionLineEnds(const ChainDimData& data, std::int32_t level, RealPair& start,
                       RealPair& end);
// Piece i of the dimension line (0 and m are the overshoots of mode 1).
void GetSegmentDimensionLine(tb::Handle element, std::int32_t i, RealPair& p, RealPair& q);
// Extension line i (1 .. m), that of measured point i - 1.
void GetExtensionLine(tb::Handle element, std::int32_t i, RealPair& start, RealPair& end);
// Sorts the measured points along L0 -> L1 (stable), in place.
void SortMeasuredPoints(tb::Handle element);
bool ApplySettingsToDimension(TMultiDimTool& tool, tb::Handle* element, TransformRecord& record,
                              BeforeChangeProc before, void* userData);
bool RemoveMarkedPoints(TMultiDimTool& tool, tb::Handle* element, TransformRecord& record,
                        BeforeChangeProc before, void* userData);
// Lays out every segment's text; answers the text boxes' bounds grown into
// `bounds`.
void LayOutSegmentTexts(TMultiDimTool& tool, tb::Handle element, RealRect& bounds);

class TMultiDimTool : public TDimmTool {
  ORB_FW_DECLARE_CLASS(TMultiDimTool)

 public:
  using TTool::HitTest;
  TMultiDimTool();

  // The element's panel (view 1015) in the properties window: direction 1
  // shows the element's settings, 2 stores the panel's values in it.
  fw::TView* CreateParamView() override;
  void ExchangeParamView(std::int16_t direction, fw::TView* view, tb::Handle element) override;

  // Interaction and building.
  void InitDefaults() override;
  std::int16_t AddClickPoint(tb::Point& viewPoint) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void ConstrainPoint(ToolPoint& point, std::int16_t index) override;
  tb::Handle BuildResult() override;

  // The element kind.
  void DrawElement(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  void GetExtentPoints(tb::Handle element, double& a, double& b, double& c) const override;
  void InitElementStyle(tb::Handle element) override;
  std::int32_t ElementHandleSize(std::int32_t n, std::int32_t = 0,
                                 std::int32_t = 0) const override {
    return ChainDimElementSize(n);
  }
  std::int16_t VertexCount(tb::Handle element) const override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool IsValidElement(tb::Handle element) const override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  bool IsMultiDimension() const override { return true; }
  bool IsMeasuringDimension() const override { return true; }
  bool IsChainedDimension() const override { return true; }
  bool IsLinearDimension() const override { return true; }
  bool IsArrowOrMultiDimension() const override { return true; }
  void SwapElementByteOrder(tb::Handle element) override;
  bool GetDimensionPoints(std::int16_t i, tb::Handle element, RealPair& first,
                          RealPair& second) const override;
  void GetTextReferencePoints(tb::Handle element, std::int16_t i, RealPair out[4]) const override;
  std::int16_t DimensionCount(tb::Handle element) const override;
  void GetDimensionText(tb::Handle element, std::int16_t i, tb::Str255& out) const override;
  void SetDimensionText(tb::Handle element, std::int16_t i, const tb::Str255& text) override;
  using TDimmTool::GetDimensionText;
  using TDimmTool::SetDimensionText;

  // Edits: 17 and 35 apply the tool's settings or the drawing's units, 5
  // removes the marked points, 16 splits into single dimensions, 10 and 36
  // convert into a group of lines and texts.
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  // Adds single dimensions of the segments to the store, frees the element
  // and clears the handle; one segment is added itself. When memory runs
  // out nothing is added and the element stays.
  void BreakIntoParts(tb::Handle* element);
  // Replaces the handle by a group of lines and one-line texts; the
  // element itself stays with the caller.
  void ConvertToPolyline(tb::Handle* element) override;
  // Vertex i (1 .. m): where extension line i meets the line through L1 and
  // L0. Setting it moves measured point i - 1 along that line only.
  void GetVertex(tb::Handle element, std::int16_t index, double point[2]) const override;
  void SetVertex(tb::Handle element, std::int16_t index, const double point[2]) override;
  // Measured point i - 1 as stored.
  void ForwardGetVertex2(tb::Handle element, std::int16_t index, double point[2]) const override;
  void ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) override;
  // Fixes every text at its present wording.
  void ApplyToDimensionParts(tb::Handle element) override;
  void WriteTextAttributes(std::int16_t stream, tb::Handle element) override;
  void WriteTextPart(std::int16_t stream, tb::Handle element, std::int32_t count) override;
  void WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                         std::int16_t last, std::int16_t flags) override;

  // Whether p0, p1, p2 lie on one line (the cross product of the unit
  // vectors p0 -> p1 and p1 -> p2 below 0.0001).
  static bool ArePointsCollinear(const RealPair& p0, const RealPair& p1, const RealPair& p2);
};

class TBaseLineDimTool : public TMultiDimTool {
  ORB_FW_DECLARE_CLASS(TBaseLineDimTool)

 public:
  TBaseLineDimTool();
  // Every index answers vertex 1, the foot of the origin's extension line.
  void ForwardGetVertex(tb::Handle element, std::int16_t index, double point[2]) const override;
};
