// The text writers: a one-line text becomes a TEXT entity, a text block an
// MTEXT entity (AC1012 and later), each referring to the "OBDR_" text style
// made for its font.
#include <cmath>
#include <numbers>
#include <string>

#include "document/element_kind.h"
#include "document/element_record.h"
#include "exchange/dwg/dwg_export.h"
#include "exchange/dwg/dwg_import.h"
#include "platform/textedit/textedit.h"
#include "tools2d/one_line_text.h"
#include "tools2d/text_block_tool.h"

namespace {

// Face bits of the program's text styles.
constexpr std::uint8_t kItalicFace = 2;
constexpr std::uint8_t kCondensedFace = 32;
constexpr std::uint8_t kExtendedFace = 64;

// The handle of the text style of the font, made on first use; 0 when none
// can be made (the toolkit's default style then stays).
cad::Handle StyleOfFont(TExpImpAD& t, std::int16_t font) {
  // A list position counts from 1, so 0 or less means that no entry could be found or made. The
  // handle goes back as a number because callers test it for 0 before they replace the entity's
  // style.
  const fw::ArrayIndex at = t.shapeFileList->FindOrAddShapeFile(font, true, t);
  if (at <= 0) return 0;
  TADShapeFileEntry entry;
  t.shapeFileList->GetShapeFileEntry(at, entry);
  return cad::BytesToHandle(entry.handle);
}

cad::Point3 ToDwg(const TExpImpAD& t, const Point2DRecord& p) {
  const double d[2] = {p.first, p.second};
  cad::Point3 out;
  DrawingPoint2DToDwg(t, d, out);
  return out;
}

void ExportOneLineText(TExpImpAD& t, tb::Handle element) {
  // An element too short to hold the fixed fields is skipped before any of them is read, and no
  // entity is begun for it.
  if (tb::GetHandleSize(element) < static_cast<std::int32_t>(sizeof(TextElement))) return;
  const TextElement& r = *TextRecord(element);
  // The text is a length byte followed by its characters, so the string is built from that length
  // and does not depend on a closing zero.
  const std::size_t length = r.text[0];
  const tb::Str255 value(std::string(reinterpret_cast<const char*>(r.text + 1), length));
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, element, cad::kEntText, h, body);
  auto& text = std::get<cad::TextData>(body);
  text.height = DrawingTextHeightToDwg(t, r.worldHeight);
  text.insertion = ToDwg(t, r.start);
  // The direction is a second point on the baseline, not a vector. Both points are converted first
  // and the angle is taken between them in file coordinates; a difference of (0, -5) gives -pi/2,
  // which the next step turns into 3 pi/2. Coinciding points give 0.
  const cad::Point3 towards = ToDwg(t, r.direction);
  const double dx = towards.x - text.insertion.x, dy = towards.y - text.insertion.y;
  text.rotation = dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);
  if (text.rotation < 0) text.rotation += 2 * std::numbers::pi;
  // With both face bits set the two effects cancel, and the width factor keeps its default.
  const bool extended = (r.face & kExtendedFace) != 0, condensed = (r.face & kCondensedFace) != 0;
  if (extended && !condensed) text.widthFactor = 1.05;
  if (condensed && !extended) text.widthFactor = 0.95;
  if (r.face & kItalicFace) text.oblique = 15 * std::numbers::pi / 180;
  // From the plain style: only the special characters are rewritten.
  text.text = EncodeDwgTextString(t, value, TADTextStyle{0, 0, 0, 0, {0, 0, 0}});
  if (const cad::Handle style = StyleOfFont(t, r.font)) text.style = style;
  AppendDwgEntity(t, h, body);
}

void ExportTextBlock(TExpImpAD& t, tb::Handle element) {
  const TextBlockElement* r = TextBlockRecord(element);
  const tb::TEHandle record = TextBlockTextRecord(element);
  if (!r || !record) return;
  TADTextStyle style{0, 0, 0, 0, {0, 0, 0}};
  std::string contents;
  // Encoding comes before the entity is begun, so a block without text leaves nothing half made.
  if (!EncodeDwgFormattedText(t, record, {}, style, contents) || contents.empty()) return;
  const ElementRecord& e = r->header;
  const double boxHeight = e.maxV - e.minV, boxWidth = e.maxH - e.minH;
  const cad::Point3 first = ToDwg(t, r->firstPoint), second = ToDwg(t, r->widthPoint);
  const double d[2] = {second.x - first.x, second.y - first.y};
  cad::EntityHeader h;
  cad::EntityBody body;
  BeginDwgEntity(t, element, cad::kEntMText, h, body);
  auto& m = std::get<cad::MTextData>(body);
  // The attachment names the corner or middle of the top edge that the insertion point marks: 3
  // right, 1 left, 2 centre. With the first point at (0, 0) and the width point at (40, 0),
  // centred text is inserted at (20, 0). Other values keep the default attachment.
  switch (r->justification) {
    case -1:
      m.insertion = second;
      m.attachment = 3;
      break;
    case 0:
      m.insertion = first;
      m.attachment = 1;
      break;
    case 1:
      m.insertion = cad::Point3{first.x + d[0] / 2, first.y + d[1] / 2, 0};
      m.attachment = 2;
      break;
    default:
      m.insertion = first;
      break;
  }
  // The width is in file units already.
  const double top[2] = {r->widthPoint.first - r->firstPoint.first,
                         r->widthPoint.second - r->firstPoint.second};
  UnitDirectionToDwg(t, top, m.direction);
  // The wrapping width is the distance between the two points, so it holds for a turned block too,
  // whereas the extents come from the element's bounding box.
  m.referenceWidth = std::hypot(d[0], d[1]);
  m.extentsHeight = DrawingLengthToDwg(t, boxHeight);
  m.extentsWidth = DrawingLengthToDwg(t, boxWidth);
  m.text = contents;
  // The nominal height and the style are the first character's.
  tb::TextStyle first_style;
  std::int16_t lineHeight = 0, ascent = 0;
  // Offset 0 asks for the first character's style; the line height and ascent are needed by the
  // call but not used afterwards.
  tb::TEGetStyle(0, &first_style, &lineHeight, &ascent, record);
  auto* oneLine = dynamic_cast<TOneLineTextTool*>(
      ToolOfElement(element)->toolHandler ? ToolOfElement(element)->toolHandler->ToolOfKind(35)
                                          : nullptr);
  // Font sizes are in points and need a world length. A size of 12 at 0.5 per point gives 6 before
  // conversion; without the one-line tool, or with a scale not above 0, the factor is 1.
  const double perPoint = oneLine && oneLine->WorldPerPoint() > 0 ? oneLine->WorldPerPoint() : 1.0;
  m.height = DrawingTextHeightToDwg(t, first_style.tsSize * perPoint);
  if (const cad::Handle s = StyleOfFont(t, first_style.tsFont)) m.style = s;
  AppendDwgEntity(t, h, body);
}

}  // namespace

void UnitDirectionToDwg(const TExpImpAD& t, const double vector[2], cad::Point3& out) {
  cad::Point3 v;
  DrawingPoint2DToDwg(t, vector, v);
  // Dividing by the length removes the drawing scale: a converted (3, 4) becomes (0.6, 0.8). A
  // zero vector has no direction and falls back to the x axis.
  const double l = std::hypot(v.x, v.y);
  out = l > 0 ? cad::Point3{v.x / l, v.y / l, 0} : cad::Point3{1, 0, 0};
}

void ExportTextElement(TExpImpAD& t, tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool || !tool->IsText()) return;
  if (dynamic_cast<TTextTool*>(tool)) {
    // For an older file version a text block is left out; it is not broken up into TEXT entities.
    if (DwgExportVersion(t) >= cad::kVersionAC1012) ExportTextBlock(t, element);
  } else if (dynamic_cast<TOneLineTextTool*>(tool)) {
    ExportOneLineText(t, element);
  }
}
