/*
 * Builds, measures, draws, picks, edits and exports single lines of text held in fixed-size
 * records. ComputeElementBounds is the centre: it turns the two points, the style, the characters
 * and the drawing scale into the box, origin, angle and world height. DrawElement and HitTest read
 * those stored results without measuring again, so code that changes one of the inputs has to run
 * it afterwards. BuildResult makes an empty record from two clicks and hands it to the view's
 * editor; OpenElementProperties takes a standing text to the same editor. While the editor holds a
 * record, its inEdit byte makes drawing, handles, hit tests and transforms pass it over.
 */
#include "tools2d/one_line_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/angle_helpers.h"
#include "core/layout.h"
#include "core/picture_helpers.h"
#include "core/preferences.h"
#include "core/stream_stack.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "document/pick_record.h"
#include "document/text_fields.h"
#include "document/undo_file.h"
#include "geometry/figure_orientation.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_strings.h"
#include "tools/tool_flags.h"
#include "tools2d/one_line_text_editor.h"
#include "tools2d/unit_helpers.h"

ORB_FW_DEFINE_CLASS(TOneLineTextTool, TNotExtudeTool)

namespace {

constexpr std::int16_t kElementLabels = 142;
constexpr std::int16_t kTextItem = 24;

// The guard to pass before TextRecord, which casts the handle's block unchecked. The size has to
// match exactly, so a null handle or a block of another length is turned away.
bool HasTextRecord(tb::Handle element) {
  return element && tb::GetHandleSize(element) == static_cast<std::int32_t>(sizeof(TextElement));
}

// World coordinates with x for `first` and y for `second`, so that the geometry below can be
// written as vector sums.
struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double Length(Vec a) { return std::hypot(a.x, a.y); }
// The vector with the same direction and the given (signed) length; a zero
// vector stays zero.
Vec ScaledTo(Vec a, double length) {
  const double l = Length(a);
  return l > 0 ? (length / l) * a : Vec{};
}
Vec Of(const Point2DRecord& p) { return {p.first, p.second}; }
// Writes the two coordinates only; the point's flag stays as it was.
void Put(Point2DRecord& p, Vec v) {
  p.first = v.x;
  p.second = v.y;
}

// The line's direction: from the start point to the direction point, or
// along +second when the two coincide.
Vec LineDirection(const TextElement& t) {
  const Vec u = Of(t.direction) - Of(t.start);
  return Length(u) > 0 ? u : Vec{0, 1};
}

// Sets the port's text settings for a scope and puts them back.
class PortTextScope {
 public:
  // Without a current port nothing is set, and the destructor then restores nothing. The settings
  // go back through the same calls that act on the current port, so the port must not be switched
  // while the scope lives.
  PortTextScope(std::int16_t font, tb::Style face, std::int16_t size) {
    tb::GrafPtr port = nullptr;
    tb::GetPort(&port);
    port_ = port;
    if (!port_) return;
    font_ = port_->txFont;
    face_ = port_->txFace;
    size_ = port_->txSize;
    tb::TextFont(font);
    tb::TextFace(face);
    tb::TextSize(size);
  }
  ~PortTextScope() {
    if (!port_) return;
    tb::TextFont(font_);
    tb::TextFace(face_);
    tb::TextSize(size_);
  }
  // A copy would put the settings back a second time.
  PortTextScope(const PortTextScope&) = delete;
  PortTextScope& operator=(const PortTextScope&) = delete;
  bool HasPort() const { return port_ != nullptr; }

 private:
  tb::GrafPtr port_ = nullptr;
  std::int16_t font_ = 0;
  tb::Style face_ = 0;
  std::int16_t size_ = 0;
};

// The one-line editor of the layout's drawing view, or null.
TUneLineTEView* EditorOf(TLayOut* layout) {
  // Each failed step, whether no layout, no view or no editor under that identifier, ends in null,
  // so callers need a single test.
  auto* view = layout ? dynamic_cast<fw::TView*>(layout->view) : nullptr;
  if (!view) return nullptr;
  return dynamic_cast<TUneLineTEView*>(view->FindSubviewById(fw::MakeID("ULET")));
}

}  // namespace

// Integer division after adding half a step rounds halves up: 1049 gives 1000, 1050 gives 1100,
// 104 gives 100 and 995 gives 1000.
std::int32_t RoundDisplaySize(std::int32_t size) {
  if (size >= 1000) return (size + 50) / 100 * 100;
  if (size >= 100) return (size + 5) / 10 * 10;
  return size;
}

// ---- Settings and measures -----------------------------------------------------------------

void TOneLineTextTool::InitDefaults() {
  TNotExtudeTool::InitDefaults();
  // Both limits agree with the pointCount of 2 that BuildResult stores and IsValidElement demands.
  capacity = 2;
  minimumPoints = 2;
  handleStyle = 3;
  clickedCount = 0;
  // Building the element again would open the editor on an empty text: the
  // typed characters are not in the clicked points. So Undo of a new text
  // takes it away and offers no Redo.
  redoable = 0;
}

// With 0.5 units per pixel and a drawing scale of 100 inside the zoom limits, one point is 50
// world units. Without a layout, points and world units are the same.
double TOneLineTextTool::WorldPerPoint() const {
  if (!layout) return 1.0;
  // What the layout's conversion gives with its view scale set to the
  // drawing scale, without disturbing the view scale and what follows it.
  const double scale =
      std::clamp(layout->drawingScale, layout->LayOutMinimumZoom(), layout->LayOutMaximumZoom());
  return layout->unitsPerPixelSecond * scale;
}

// The string starts at byte 1 and its length is byte 0. Because of the added 1, an empty text
// still has width 1, which gives ComputeElementBounds a baseline vector with a direction. Without
// a port all measures stay 0 and the box shrinks to a point.
TOneLineTextTool::TextMeasure TOneLineTextTool::MeasureText(const TextElement& t) {
  TextMeasure m;
  PortTextScope scope(t.font, t.face, t.pointSize);
  if (!scope.HasPort()) return m;
  m.width = tb::TextWidth(t.text, 1, t.text[0]) + 1;
  tb::FontInfo info;
  tb::GetFontInfo(&info);
  m.ascent = info.ascent + 1;
  m.descent = info.descent + 1;
  return m;
}

// ---- Derived geometry ----------------------------------------------------------------------

void TOneLineTextTool::ComputeElementBounds(tb::Handle element) {
  if (!HasTextRecord(element)) return;
  // This has to come first: the loop at the end only widens the bounds in the header and never
  // starts them afresh.
  TTool::ComputeElementBounds(element);
  TextElement& t = *TextRecord(element);
  const double unit = WorldPerPoint();
  const TextMeasure m = MeasureText(t);
  const double height = t.pointSize * unit;
  const double w = m.width * unit, a = m.ascent * unit, dsc = m.descent * unit;
  t.worldHeight = static_cast<float>(height);

  const Vec u = LineDirection(t);
  // Taken from the points themselves, not from u, which falls back to a unit vector when they
  // coincide. The length is then 0, so a text justified -1 ends at the start point and one
  // justified 1 is centred on it.
  const double lengthU = Length(Of(t.direction) - Of(t.start));
  const Vec d = ScaledTo(u, w);
  // The baseline vector turned by a quarter. Its length does not matter, since ScaledTo sets the
  // length wherever it is used; the sign s below picks the side on which the ascent lies.
  const Vec n{d.y, -d.x};
  const std::int16_t firstSign = layout ? layout->firstAxisSign : -1;
  const std::int16_t secondSign = layout ? layout->secondAxisSign : 1;
  const double s = -(firstSign * secondSign);

  Vec j;
  // The shift along the line. With the points 100 apart and a text 30 wide, -1 shifts by 70 and
  // the text covers 70 to 100, while 1 shifts by 35 and it covers 35 to 65. A text wider than the
  // line gives a negative shift and begins before the start point.
  if (t.justification == -1) j = ScaledTo(u, lengthU - w);
  if (t.justification == 1) j = ScaledTo(u, (lengthU - w) / 2);

  const Vec sn = s * n;
  Vec o;
  // The shift across the line from the start point to the baseline, positive towards the ascent.
  // Case 2 puts the box's descent edge on the start point and case -1 its ascent edge. Case 0
  // centres on the point size, not on the box: a descent of 3 and a height of 12 give -3, so the
  // descent edge lies 6 below the start point. Alignment 1 needs no shift.
  switch (t.verticalAlignment) {
    case 2:
      o = ScaledTo(sn, dsc);
      break;
    case 0:
      o = ScaledTo(sn, dsc - height / 2);
      break;
    case -1:
      o = ScaledTo(sn, -a);
      break;
    default:
      break;
  }
  const Vec origin = Of(t.start) + o + j;
  t.originX = origin.x;
  t.originY = origin.y;

  // From here the box is built off the baseline origin. Its height is ascent plus descent, which
  // need not equal worldHeight.
  const Vec c1 = origin - ScaledTo(sn, dsc);
  const Vec c2 = c1 + d;
  const Vec h = ScaledTo(sn, a + dsc);
  Put(t.box[0], c1);
  Put(t.box[1], c2);
  Put(t.box[2], c2 + h);
  Put(t.box[3], c1 + h);

  // The angle of corner 1 - corner 2 with its components exchanged, in
  // (0, 360], turned by the axis orientation.
  const double ex = -d.y, ey = -d.x;
  const double phi = VectorAngle(&ex, &ey) * 180.0 / std::numbers::pi;
  // A worked case: a line along +second with axis signs -1 and 1 has phi 180, so angle becomes 90
  // and the stored angle 0. The sign pair 1 and -1 has no branch and keeps phi as it is.
  double angle = phi;
  if (firstSign == -1 && secondSign == 1) {
    angle = 270 - phi;
  } else if (firstSign == 1 && secondSign == 1) {
    angle = phi - 90;
  } else if (firstSign == -1 && secondSign == -1) {
    angle = 90 + phi;
  }
  t.angle = static_cast<float>(angle - 90);

  ElementRecord& e = t.header;
  // The base bounds are widened to take in the box, since the text can reach beyond its two
  // points.
  for (const Point2DRecord& c : t.box) {
    if (c.first < e.minV) e.minV = c.first;
    if (c.first > e.maxV) e.maxV = c.first;
    if (c.second < e.minH) e.minH = c.second;
    if (c.second > e.maxH) e.maxH = c.second;
  }
}

// The point size is scaled before the bounds are computed, as every measure follows from it.
// Without `rescale` the size in points stays and only the derived fields are renewed.
void TOneLineTextTool::ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) {
  if (!HasTextRecord(element)) return;
  if (rescale) {
    TextElement& t = *TextRecord(element);
    t.pointSize = static_cast<std::int16_t>(ClampScaleFactor(factor * t.pointSize));
  }
  ComputeElementBounds(element);
}

// The two sizes are running extremes, so the caller has to seed them, as the editor does with
// 30000 and -30000; a 12-point text then makes both 12. Either pointer may be null. The answer is
// true even for a handle without a text record, which leaves the sizes untouched.
bool TOneLineTextTool::IsTextBlock(tb::Handle element, std::int16_t* smallest,
                                   std::int16_t* largest) const {
  if (!HasTextRecord(element)) return true;
  const std::int16_t size = TextRecord(element)->pointSize;
  if (smallest && size < *smallest) *smallest = size;
  if (largest && size > *largest) *largest = size;
  return true;
}

// The bytes come out as stored, in the script of the element's font, and are not converted to
// UTF-8.
std::string TOneLineTextTool::TextCharacters(tb::Handle element) const {
  if (!HasTextRecord(element)) return {};
  const TextElement& t = *TextRecord(element);
  return std::string(reinterpret_cast<const char*>(t.text + 1), t.text[0]);
}

// ---- Validity, files ----------------------------------------------------------------------

bool TOneLineTextTool::IsValidElement(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  return e && HasTextRecord(element) && e->pointCount == 2;
}

bool TOneLineTextTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e || !HasTextRecord(element)) return false;
  // The count goes through StoredPointCount with the foreign flag instead of being compared
  // directly as in IsValidElement.
  const std::int16_t count = StoredPointCount(e->pointCount, foreign);
  return count == 2;
}

void TOneLineTextTool::SwapElementByteOrder(tb::Handle element) {
  if (HasTextRecord(element)) SwapOneLineTextElement(tb::Deref(element));
}

void TOneLineTextTool::AfterReadElement(tb::Handle element, std::int16_t file) {
  TNotExtudeTool::AfterReadElement(element, file);
  // No editor has the element open in this run.
  if (HasTextRecord(element)) TextRecord(element)->inEdit = 0;
}

bool TOneLineTextTool::RemapAttributeIndex(tb::Handle element, std::int16_t table,
                                           std::int16_t oldIndex, std::int16_t newIndex,
                                           const tb::RGBColor* colour) {
  // A text draws with no line weight, line type or heads.
  if (table == 3 || table == 4 || table == 5) return false;
  return TNotExtudeTool::RemapAttributeIndex(element, table, oldIndex, newIndex, colour);
}

// ---- Drawing and picking -------------------------------------------------------------------

void TOneLineTextTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  if (!HasTextRecord(element) || !drawingContext || !layout) return;
  const TextElement& t = *TextRecord(element);
  // An open text is shown by the editor, so drawing it here would show it twice. An empty text
  // gets no fill either.
  if (t.inEdit || t.text[0] == 0) return;
  // Local copies, because GetObjectDrawColours receives their addresses and the record must keep
  // its own colours.
  std::int16_t fill = t.header.fillPattern;
  tb::RGBColor penColour = t.header.penColour, fillColour = t.header.fillColour;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  TVQuickDraw& qd = *drawingContext;
  if (fill > 0 && qd.fillsEnabled) {
    // The box as a closed path: index 4 wraps to corner 0, which makes five points. It is filled
    // before the characters are drawn, so they end up on top.
    PointListScope box;
    PointVH* p = box->Points();
    for (int i = 0; i < 5; ++i) {
      const Point2DRecord& c = t.box[i % 4];
      const RealPair s = layout->LayOutWorldToScreenPointF({c.first, c.second});
      p[i] = PointVH{s.first, s.second};
    }
    box->count = 5;
    ComputeBounds(box.get());
    tb::RGBForeColor(&fillColour);
    qd.FillPath(box.get(), nullptr, fill);
  }
  const double size = layout->LayOutWorldToScreenLengthF(t.worldHeight);
  // Text of half a screen unit or less is skipped; written this way, the test also stops a size
  // that is not a number.
  if (!(size > 0.5)) return;
  const RealPair origin = layout->LayOutWorldToScreenPointF({t.originX, t.originY});
  tb::TextFont(t.font);
  tb::TextFace(t.face);
  // The font is requested at twice the screen size and cut to a whole number: 12.4 gives 24.8 and
  // so 24. The cap keeps a strongly magnified text within int16.
  tb::TextSize(static_cast<std::int16_t>(std::min(2 * size, 32767.0)));
  tb::RGBForeColor(&penColour);
  qd.ApplyPenRecord(t.header.pen);
  qd.DrawRotatedText(origin.second, origin.first, t.angle, t.text, 1, 2, 1, t.text[0]);
}

void TOneLineTextTool::DrawHandles(tb::Handle element) {
  if (HasTextRecord(element) && TextRecord(element)->inEdit) return;
  TNotExtudeTool::DrawHandles(element);
}

bool TOneLineTextTool::HitTest(tb::Handle element, PickRecord& record) {
  if (!HasTextRecord(element) || TextRecord(element)->inEdit) return false;
  // The base test has the first say. After it, a point inside the text box also counts, so a click
  // between the characters finds the text; this relies on the box being up to date.
  if (TNotExtudeTool::HitTest(element, record)) return true;
  const TextElement& t = *TextRecord(element);
  Point2DRecord ring[5];
  for (int i = 0; i < 5; ++i) ring[i] = t.box[i % 4];
  return ClassifyPointAgainstOutline(record.pickPoint[0], record.pickPoint[1], ring, 5) == 1;
}

// ---- Edits ----------------------------------------------------------------------------------

bool TOneLineTextTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                      BeforeChangeProc before, void* userData) {
  if (!element || !HasTextRecord(*element) || TextRecord(*element)->inEdit) return false;
  // The sign of the code is ignored for the choices made here, while the base receives the record
  // unchanged.
  const int code = std::abs(record.code);
  // Refused before `before` is called, so the caller is never told of a change that does not
  // happen.
  if ((code >= 10 && code <= 14) || code == 18 || code == 34) return false;
  if (code < 27 || code > 30)
    return TNotExtudeTool::ApplyTransform(element, record, before, userData);
  // Called while the record still holds its old values; the fields are written only afterwards.
  if (before) before(*element, userData);
  TextElement& t = *TextRecord(*element);
  // Truncated toward zero, within what the int16 fields hold.
  const auto value =
      static_cast<std::int32_t>(std::clamp(std::trunc(record.parameter), -32768.0, 32767.0));
  switch (code) {
    case 27:
      t.pointSize = static_cast<std::int16_t>(value);
      break;
    case 28:
      t.font = static_cast<std::int16_t>(value);
      break;
    case 29:
      // Zero clears every style bit. Values 1 to 7 flip one bit each: 3 flips the bit worth 4, and
      // sending 3 again restores it. Other values leave the face alone.
      if (value == 0) {
        t.face = 0;
      } else if (value >= 1 && value <= 7) {
        t.face = static_cast<std::uint8_t>(t.face ^ (1u << (value - 1)));
      }
      break;
    default:
      t.justification = static_cast<std::int16_t>(value);
      break;
  }
  // Size, font, face and justification all feed the box and the origin.
  ComputeElementBounds(*element);
  return true;
}

void TOneLineTextTool::GetTextStyle(tb::Handle element, TextStyleRecord& out) const {
  if (!HasTextRecord(element)) {
    // The one-argument form inherited from TTool answers when the handle is not a text record.
    GetTextStyle(out);
    return;
  }
  const TextElement& t = *TextRecord(element);
  out.size = t.pointSize;
  out.style = t.face;
  out.font = t.font;
  out.justification = t.justification;
  out.colour = t.header.penColour;
}

// ---- Text export ----------------------------------------------------------------------------

void TOneLineTextTool::WriteTextAttributes(std::int16_t stream, tb::Handle element) {
  TNotExtudeTool::WriteTextAttributes(stream, element);
  if (!HasTextRecord(element)) return;
  const TextElement& t = *TextRecord(element);
  FormatLengthField(stream, *this, t.font, static_cast<float>(t.pointSize), t.face,
                    t.justification);
  tb::Str255 label;
  tb::GetIndString(label, kElementLabels, kTextItem);
  // The indentation, the label and the characters as stored (up to 255, so
  // the line is written without the 255-character cut of the other lines),
  // then the line end the other lines take.
  std::string body(
      std::size_t(std::max<std::int16_t>(layerHandler ? layerHandler->textIndent : 0, 0)), '\t');
  // The tab count before this is held at 0 or more, since a negative indent converted to size_t
  // would ask for an enormous string.
  body += label.Str() + '\t';
  body.append(reinterpret_cast<const char*>(t.text + 1), t.text[0]);
  body += '\r';
  if (StreamLinesEndWithLineFeed()) body += '\n';
  std::int32_t count = static_cast<std::int32_t>(body.size());
  StreamWriteBytes(stream, count, body.data());
}

// ---- Placing a text ---------------------------------------------------------------------------

std::int16_t TOneLineTextTool::AddClickPoint(tb::Point& viewPoint) {
  // Only the first click looks for a standing text. A second click that lands on one must still
  // give the direction point.
  if (clickedCount == 0 && layout && layerHandler && layerHandler->list2D) {
    // HitTest reads the stored boxes, so they are renewed before the search.
    layerHandler->RecomputeAllBounds(true, false, toolHandler ? toolHandler->boundsMode : 0);
    const RealPair world = layout->LayOutScreenToWorldPoint(viewPoint);
    PickRecord record;
    record.pickPoint[0] = world.first;
    record.pickPoint[1] = world.second;
    // The pick distance is 3 screen units turned into world units, so it stays the same on screen
    // at any zoom.
    record.pickDistance = layout->LayOutScreenToWorldLength(3.0);
    TLayerG& list = *layerHandler->list2D;
    tb::Handle found;
    list.ObjectListBeginIteration();
    tb::Handle h;
    // There is no early exit, so of several texts under the click the last one visited is opened.
    // Each test gets its own copy of the record, so nothing one test writes reaches the next.
    while (list.ObjectListNextVisible(&h)) {
      if (ToolOfElement(h) != this) continue;
      PickRecord probe = record;
      if (HitTest(h, probe)) found = h;
    }
    // Opened only after the loop has ended: OpenElementProperties moves the list's cursor, and
    // closing a text already in the editor can remove it from the list.
    if (found) {
      OpenElementProperties(found, viewPoint);
      return 0;
    }
  }
  return TNotExtudeTool::AddClickPoint(viewPoint);
}

void TOneLineTextTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                           std::uint8_t& shown, std::uint8_t& drawn,
                                           std::int16_t mode) {
  // With no point placed the base draws its own feedback; with one, a line runs from it to the
  // pointer to show the direction. Both flags are set even when the preference leaves the line
  // out.
  if (count == 0) {
    TNotExtudeTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  if (count != 1) return;
  shown = 1;
  drawn = 1;
  if (gPreferences.showVertices) return;  // the coordinate monitor measures instead
  tb::MoveTo(from.h, from.v);
  tb::LineTo(to.h, to.v);
}

void TOneLineTextTool::OpenElementProperties(tb::Handle element, tb::Point viewPoint) {
  TUneLineTEView* editor = EditorOf(layout);
  TLayerG* list = layerHandler ? layerHandler->list2D : nullptr;
  std::int32_t index = -1;
  // Only an element found in the list is recorded and opened. The window is told of a change in
  // either case.
  if (editor && list && HasTextRecord(element) && list->ObjectListIndexOf(element, &index)) {
    if (TUnDo* undo = layerHandler->undo) {
      undo->Begin(layerHandler);
      // The undo record has to be written before the editor opens, because the editor writes typed
      // text and style straight into the element. The scope exit closes the batch on every way out
      // of the block.
      undo->BeginBatch(kStreamWrite);
      tb::ScopeExit end([undo] { undo->EndBatch(); });
      list->forwardCursor = index + 1;
      undo->RecordElement(element, false);
    }
    tb::Handle open = element;
    editor->BeginEditing(&open, &viewPoint);
  }
  if (auto* view = layout ? dynamic_cast<fw::TView*>(layout->view) : nullptr) {
    if (fw::TWindow* window = view->GetWindow()) window->Changed(0, this);
  }
}

tb::Handle TOneLineTextTool::BuildResult() {
  // The block starts zeroed, so fields not set below, such as the face and justification without a
  // tool handler, are 0. The owner frees the block if a later step fails before release.
  tb::OwnedHandle made(tb::NewHandleClear(static_cast<std::int32_t>(sizeof(TextElement))));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(made.get());
  TextElement& t = *TextRecord(made.get());
  t.header.pointCount = 2;
  const ToolPoint* p = Points();
  // Without points both ends stay at zero, which LineDirection treats as a line along +second.
  if (p) {
    t.start.first = p[0].v;
    t.start.second = p[0].h;
    t.direction.first = p[1].v;
    t.direction.second = p[1].h;
  }
  t.start.flag = 0;
  t.direction.flag = 0;
  if (toolHandler) {
    // Fractions are dropped, so a text size of 12.7 becomes 12.
    t.pointSize = static_cast<std::int16_t>(std::trunc(toolHandler->textSize));
    t.font = toolHandler->textFont;
    t.face = toolHandler->textStyle;
    t.justification = toolHandler->textJustification;
  } else {
    t.pointSize = 12;
    t.font = 1;
  }
  t.verticalAlignment = 1;
  t.text[0] = 0;
  t.inEdit = 0;
  // Released before the editor sees it, because a new text the editor refuses is disposed through
  // the address passed on; a live owner would free it again.
  tb::Handle element = made.release();
  // Opening the editor is also what computes the bounds of a new text. A non-interactive build
  // returns an empty text whose derived fields are still unset; SetOneLineTextString supplies the
  // characters and the bounds together.
  if (!gNonInteractiveBuild && !NonInteractiveFlag) {
    if (TUneLineTEView* editor = EditorOf(layout)) editor->BeginEditing(&element, nullptr);
  }
  return element;
}

// ---- Operations for other subsystems --------------------------------------------------------

void SetOneLineTextString(TOneLineTextTool& tool, tb::Handle element, const tb::Str255& text) {
  if (!HasTextRecord(element)) return;
  // The length byte goes along with the characters, so at most 256 bytes are copied, exactly the
  // size of the field. Bytes after a shorter text keep their old content.
  std::memcpy(TextRecord(element)->text, text.bytes, std::size_t(text.Length()) + 1);
  tool.ComputeElementBounds(element);
}

void SetTextElementScaledSize(TOneLineTextTool& tool, tb::Handle element, double height) {
  if (!HasTextRecord(element)) return;
  // The inverse of the height computed in ComputeElementBounds: at 50 world units per point, a
  // height of 620 gives 12.4 and rounds to 12 before the clamp.
  const double screen = std::round(height / tool.WorldPerPoint());
  TextRecord(element)->pointSize = static_cast<std::int16_t>(ClampScaleFactor(screen));
  tool.ComputeElementBounds(element);
}

void FitOneLineTextToWidth(TOneLineTextTool& tool, tb::Handle element) {
  if (!HasTextRecord(element)) return;
  TextElement& t = *TextRecord(element);
  // The same width ComputeElementBounds uses, so afterwards the line is as long as the text and
  // every justification gives practically no shift.
  const double width = TOneLineTextTool::MeasureText(t).width * tool.WorldPerPoint();
  const Vec end = Of(t.start) + ScaledTo(LineDirection(t), width);
  Put(t.direction, end);
  tool.ComputeElementBounds(element);
}
