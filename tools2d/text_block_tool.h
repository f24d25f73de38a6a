// Text blocks (kind 27, TTextTool): a paragraph of styled text (runs of
// fonts, sizes, faces and colours) laid out in a frame. The first point is
// the frame's first corner at the start of the first line; the distance to
// the width point is the frame width and its direction the direction of the
// lines; the height follows the text. The text lives in a styled text-edit
// record that the element owns through the word at offset 256; its sizes are
// points, one screen unit each at the drawing's own scale, so that the block
// keeps its world size at any zoom.
//
// The record is 264 bytes whatever its point count. In the element stream it
// is followed by its extra data: the text record's view rectangle, the text,
// the style record (20-byte head, 4-byte run entries, the last one marking
// the end of the text) and the style table (18-byte entries), then the
// header's own extra-data block. Every stored length is checked against the
// bytes left before anything is made from it, and damaged runs or styles are
// refused with the reader's failure.
//
// ComputeElementBounds lays the text out at the frame width (clamped between
// the widest character and 20000 screen units) and derives the four frame
// corners and the height; DrawElement draws the record turned to the
// frame's direction and scaled by the ratio of the drawing scale to the
// view scale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/element_record.h"
#include "platform/textedit/te_types.h"
#include "tools/tool_kinds.h"
#include "tools2d/unit_helpers.h"

class TLayOut;

#pragma pack(push, 2)

struct TextBlockElement {
  ElementRecord header;        // point count 2
  Point2DRecord firstPoint;    // first corner of the frame
  Point2DRecord widthPoint;    // its distance from the first point: the width
  Point2DRecord thirdPoint;    // moved with the width point by the rescale only
  Point2DRecord frame[4];      // derived corners; only x and y are written
  float angle;                 // derived when drawn (degrees)
  double frameHeight;          // derived (world units)
  double frameWidth;           // derived (world units)
  std::uint32_t textRecord;    // in memory: the text record's handle id
  std::int16_t justification;  // 0 left, 1 centred, -1 right
  std::uint8_t inEdit;         // 1 while the floating editor has it open
  std::uint8_t padding263;     // never set; kept as found
};

#pragma pack(pop)

static_assert(sizeof(TextBlockElement) == kTextBlockRecordSize);
static_assert(offsetof(TextBlockElement, firstPoint) == 110);
static_assert(offsetof(TextBlockElement, widthPoint) == 128);
static_assert(offsetof(TextBlockElement, thirdPoint) == 146);
static_assert(offsetof(TextBlockElement, frame) == 164);
static_assert(offsetof(TextBlockElement, angle) == 236);
static_assert(offsetof(TextBlockElement, frameHeight) == 240);
static_assert(offsetof(TextBlockElement, frameWidth) == 248);
static_assert(offsetof(TextBlockElement, textRecord) == 256);
static_assert(offsetof(TextBlockElement, justification) == 260);
static_assert(offsetof(TextBlockElement, inEdit) == 262);
static_assert(offsetof(TextBlockElement, padding263) == 263);

// The record of a text block handle, or null when the block is not 264 bytes.
TextBlockElement* TextBlockRecord(tb::Handle element);
// The element's text record, or none.
tb::TEHandle TextBlockTextRecord(tb::Handle element);

// The most screen units a text block's frame is wide, at the drawing scale.
inline constexpr double kTextBlockMaxWidth = 20000.0;

class TTextTool : public TNotExtudeTool {
  ORB_FW_DECLARE_CLASS(TTextTool)

 public:
  using TTool::HitTest;

  void InitDefaults() override;
  void WriteExtraHandle(tb::Handle element, std::int16_t file) override;
  void ReadExtraHandle(tb::Handle element, std::int16_t file) override;
  std::int16_t AddClickPoint(tb::Point& viewPoint) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  void OpenElementProperties(tb::Handle element, tb::Point viewPoint) override;
  void DuplicateElement(tb::Handle* element) override;
  void DrawElement(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  void DrawHandles(tb::Handle element) override;
  void DisposeElement(tb::Handle* element) override;
  std::int32_t ElementHandleSize(std::int32_t points, std::int32_t second = 0,
                                 std::int32_t third = 0) const override;
  void ExportElementText(std::int16_t stream, tb::Handle element, bool header) override;
  using TTool::GetTextStyle;
  // Justification from the record; size, face and font of the style at the
  // text's selection start; the colour is left as it was.
  void GetTextStyle(tb::Handle element, ::TextStyleRecord& out) const override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool IsValidElement(tb::Handle element) const override;
  bool IsText() const override { return true; }
  std::string TextCharacters(tb::Handle element) const override;
  bool AcceptsRepeatedPoint(std::int16_t) const override { return true; }
  tb::Handle UpgradeElement(tb::Handle element) override { return element; }
  bool NearestVertex(tb::Handle, const double[2], double*, double[2]) const override {
    return false;
  }
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  tb::Handle BuildResult() override;
  void SwapElementByteOrder(tb::Handle element) override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  void ClearStoredHandles(tb::Handle element) override;

  bool IsTextBlock(tb::Handle element, std::int16_t* smallest,
                   std::int16_t* largest) const override;
  void ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) override {
    RescaleElement(element, factor, rescale);
  }

  // The drawing-scale change: with `rescale` every style of the text is
  // scaled by the factor; without, the width point and the third point move
  // to first point + (point - first point) / factor. Then the bounds.
  void RescaleElement(tb::Handle element, double factor, bool rescale);
  // The smallest and largest size of the text's runs (each output narrowed
  // from what it holds); false when the element has no style data.
  bool TextSizeRange(tb::Handle element, std::int16_t& smallest, std::int16_t& largest) const;
};

// ---- Helpers other subsystems and the editors use --------------------------------

// A new empty styled text record whose rectangles are the screen rectangle
// (at the current view scale) of the bounding box of the element's frame
// corners, attached to the drawing view's port and laid out; the element
// takes it and its bounds are recomputed. Null when none can be made.
tb::TEHandle AttachNewTextRecord(TTool& tool, tb::Handle element);
// Sets the frame width: with width 0 from the text (its widest line + 1
// screen unit at the drawing scale). The width point moves along its line
// from the first point; then the bounds.
void SetTextBlockWidth(TTool& tool, tb::Handle element, double width);
// Gives the record the style record and style table (both then belong to
// the record): the record's present null-style and line-height tables move
// to the new style record, its present style table is freed.
void InstallTextStyle(tb::TEHandle record, tb::TEStyleHandle styleRecord, tb::Handle styleTable);
// Makes the port the text records of elements measure in the record's port.
void AttachTextRecordToView(TTool& tool, tb::TEHandle record);
// A new styled record with the rectangles, text, style record and style
// table of the source (the source is not changed).
tb::TEHandle CopyTextRecord(tb::TEHandle source);
// The ratio a text block's sizes are drawn at: the reference scale times
// the drawing scale over the view scale, to three significant digits;
// false when a scale is 0.
bool TextBlockScaleRatio(const TLayOut& layout, std::int32_t& numerator, std::int32_t& denominator);
// The face bit of a style code 1..7 (1 bold, 2 italic, 4 underline ...); 0
// for any other code.
std::uint8_t StyleBitForCode(std::int32_t code);
