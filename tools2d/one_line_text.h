// One-line texts (kind 35): a single line of up to 255 characters in one
// font, size, face and colour, laid along the direction of two clicked
// points. The size is kept in points: one point is one screen unit at the
// drawing's own scale, so the world height follows the drawing scale and
// never the zoom. The record (510 bytes, stored byte for byte) keeps the two
// points, the style and the text, and the fields derived from them (world
// height, baseline origin, the four-corner text box, the drawing angle),
// which ComputeElementBounds rewrites whenever it runs.
//
// Points are (x, y) = (first, second) world coordinates. A text whose two
// points coincide (an import) runs along +second; nothing divides by the
// zero length. While the one-line editor has the element open (in edit 1)
// it is not drawn, not hit and shows no handles; a record read with that
// byte set has it cleared, so a file cannot leave a text invisible for good.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/element_record.h"
#include "platform/text/pstring.h"
#include "tools/tool_kinds.h"

#pragma pack(push, 2)
struct TextElement {
  ElementRecord header;
  Point2DRecord start;      // first click: where the line begins
  Point2DRecord direction;  // second click: the line's direction (and end)
  std::int16_t pointSize;
  std::int16_t font;
  std::uint8_t face;
  std::uint8_t padding151;         // never set; kept as found
  std::int16_t justification;      // 0 start, 1 centred, -1 ends at the direction point
  std::int16_t verticalAlignment;  // 2 descent, 1 baseline, 0 middle, -1 ascent
  float worldHeight;
  double originX;
  double originY;
  Point2DRecord box[4];  // descent start, descent end, ascent end, ascent start
  float angle;           // degrees handed to the drawing context
  std::uint8_t text[256];
  std::uint8_t inEdit;
  std::uint8_t padding509;  // never set; kept as found
};
#pragma pack(pop)
static_assert(sizeof(TextElement) == 510);
static_assert(offsetof(TextElement, start) == 110 && offsetof(TextElement, direction) == 128);
static_assert(offsetof(TextElement, pointSize) == 146 && offsetof(TextElement, font) == 148);
static_assert(offsetof(TextElement, face) == 150 && offsetof(TextElement, justification) == 152);
static_assert(offsetof(TextElement, verticalAlignment) == 154);
static_assert(offsetof(TextElement, worldHeight) == 156 && offsetof(TextElement, originX) == 160);
static_assert(offsetof(TextElement, originY) == 168 && offsetof(TextElement, box) == 176);
static_assert(offsetof(TextElement, angle) == 248 && offsetof(TextElement, text) == 252);
static_assert(offsetof(TextElement, inEdit) == 508);

// The record of an element handle of this kind (the caller checked the size).
inline TextElement* TextRecord(tb::Handle element) {
  return reinterpret_cast<TextElement*>(tb::Deref(element));
}

// The most characters a one-line text holds.
inline constexpr std::int32_t kOneLineTextMaxChars = 255;

class TOneLineTextTool : public TNotExtudeTool {
  ORB_FW_DECLARE_CLASS(TOneLineTextTool)

 public:
  using TTool::GetTextStyle;
  using TTool::HitTest;

  void InitDefaults() override;
  // A first click on an existing one-line text opens it for editing and
  // takes no point (answers 0); otherwise the base takes the point.
  std::int16_t AddClickPoint(tb::Point& viewPoint) override;
  void DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count, std::uint8_t& shown,
                           std::uint8_t& drawn, std::int16_t mode) override;
  // The double click: records the element for undo and opens the editor on
  // it at the click.
  void OpenElementProperties(tb::Handle element, tb::Point viewPoint) override;
  void DrawElement(tb::Handle element) override;
  void DrawHandles(tb::Handle element) override;
  void ComputeElementBounds(tb::Handle element) override;
  std::int32_t ElementHandleSize(std::int32_t, std::int32_t = 0, std::int32_t = 0) const override {
    return static_cast<std::int32_t>(sizeof(TextElement));
  }
  void WriteTextAttributes(std::int16_t stream, tb::Handle element) override;
  void GetTextStyle(tb::Handle element, TextStyleRecord& out) const override;
  bool ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                      void* userData) override;
  bool HitTest(tb::Handle element, PickRecord& record) override;
  bool IsValidElement(tb::Handle element) const override;
  bool StoredSizeFits(tb::Handle element, bool foreign) const override;
  bool IsText() const override { return true; }
  std::string TextCharacters(tb::Handle element) const override;
  bool AcceptsRepeatedPoint(std::int16_t) const override { return true; }
  bool RemapAttributeIndex(tb::Handle element, std::int16_t table, std::int16_t oldIndex,
                           std::int16_t newIndex, const tb::RGBColor* colour) override;
  tb::Handle BuildResult() override;
  void ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) override;
  void SwapElementByteOrder(tb::Handle element) override;
  // Clears the in-edit byte of a record just read.
  void AfterReadElement(tb::Handle element, std::int16_t file) override;
  bool IsTextBlock(tb::Handle element, std::int16_t* smallest,
                   std::int16_t* largest) const override;

  // The text's width (string width + 1), ascent + 1 and descent + 1 in
  // screen units at the element's font, size and face, measured in the
  // current port (whose text settings are put back).
  struct TextMeasure {
    std::int32_t width = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
  };
  static TextMeasure MeasureText(const TextElement& t);
  // World units per point: one screen unit at the drawing scale (the view
  // scale the layout would take for it, within its zoom limits).
  double WorldPerPoint() const;
};

// Copies the text (length byte and characters) into the element and
// recomputes its bounds.
void SetOneLineTextString(TOneLineTextTool& tool, tb::Handle element, const tb::Str255& text);
// Sets the point size from a height in world units: the height in screen
// units at the drawing scale (rounded), through ClampScaleFactor.
void SetTextElementScaledSize(TOneLineTextTool& tool, tb::Handle element, double height);
// Moves the direction point onto the line from the start point through it,
// at the text's width from the start point, so that the points span the
// text exactly.
void FitOneLineTextToWidth(TOneLineTextTool& tool, tb::Handle element);

// The display rule of sizes shown in the editor: from 1000 up to the nearest
// hundred, from 100 to 999 to the nearest ten, smaller ones kept.
std::int32_t RoundDisplaySize(std::int32_t size);
