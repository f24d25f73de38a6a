/*
 * Implements the dimension that shows the angle between two directions as an arc with a text on
 * it. Clicks are gathered as two lines and an arc point, or as a vertex and two points, and
 * BuildResult turns either into one packed record of six points, the sixth being the text point.
 * ComputeElementBounds then derives the arc, the text, the tolerance points and the bounds, which
 * drawing, hit testing, conversion and text output read. The two steps share autoPlace:
 * BuildResult sets it, and the next bounds computation uses it to centre the text on the arc and
 * clears it.
 */
#include "dimensions/angular_dim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "context/drawing_context.h"
#include "core/angle_helpers.h"
#include "core/byte_flips.h"
#include "core/plane_geometry.h"
#include "core/reading_flags.h"
#include "dimensions/dim_dialog_view.h"
#include "dimensions/dim_record_fields.h"
#include "dimensions/dimension_pieces.h"
#include "dimensions/dimm_tool.h"
#include "document/element_edits.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "document/pick_record.h"
#include "document/stream_fields.h"
#include "document/text_fields.h"
#include "platform/failures/failures.h"
#include "platform/framework/view_server.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/byte_order.h"
#include "platform/text/mac_roman_case.h"
#include "tools/tool_flags.h"
#include "tools/tool_protocol.h"
#include "tools2d/one_line_text.h"

ORB_FW_DEFINE_CLASS(TAngDimTool, TPCArcTool)

using namespace dim_fields;

namespace {

constexpr short kAngularPanel = 1013;

constexpr double kRadians = std::numbers::pi / 180;
constexpr std::int16_t kSpaceNames = 160;
constexpr std::int16_t kCurrentSettingsName = 28;
constexpr std::int16_t kElementLabels = 142;
constexpr std::int16_t kDimensionTextLabel = 32;

// The arc's centre has no field of its own: it is read back from circleBox, which
// ComputeAngularArc lays out evenly around it.
RealPair BoxCentre(const DimRect& r) {
  return {(r.minFirst + r.maxFirst) / 2, (r.minSecond + r.maxSecond) / 2};
}

}  // namespace

// The exact size is what identifies the record. The casts and byte offsets used further down rely
// on this test having passed.
bool IsAngularRecord(tb::Handle element) {
  return ElementHeader(element) && tb::GetHandleSize(element) == kAngularDimSize;
}

void SwapAngDimToolSettings(AngDimToolSettings& b) {
  // The offsets follow the byte layout of the settings block, in groups of two, four and eight
  // bytes. Moving or resizing a field means changing these lists as well.
  auto* p = reinterpret_cast<std::uint8_t*>(&b);
  for (int offset : {0, 2, 4, 12, 14}) tb::SwapTwoBytesAt(p + offset);
  for (int offset : {6, 38, 34}) tb::ReverseFourBytesAt(p + offset);
  for (int offset : {18, 26}) tb::ReverseEightBytesAt(p + offset);
}

// The arc starts towards v1, ends towards v3 and has to contain the arc point. With directions 350
// and 20 and the arc point at 5, the later two become 380 and 365, so the arc runs from 350 to
// 380. With the arc point at 100 (raised to 460) the ends change places and the arc becomes 20 to
// 350, the other way round.
void ComputeAngularArc(AngularDimElement& e) {
  const RealPair v0 = Of(e.v[0]), v1 = Of(e.v[1]), v2 = Of(e.v[2]), v3 = Of(e.v[3]);
  const RealPair arcPoint = Of(e.v[4]);
  RealPair x;
  double t = 0;
  // Without a crossing the first point serves as the centre. For a record built from three points
  // that is the vertex itself, which also covers a straight angle, where both lines coincide.
  if (IntersectLines2D(v0, v1, v2, v3, x, t) == 0) x = v0;
  const double r = Norm(Sub(x, arcPoint));
  e.circleBox = {x.first - r, x.second - r, x.first + r, x.second + r};
  float a1 = static_cast<float>(SegmentAngle(x, v1));
  float a2 = static_cast<float>(SegmentAngle(x, v3));
  float aA = static_cast<float>(SegmentAngle(x, arcPoint));
  if (a2 < a1) a2 += 360;
  if (aA < a1) aA += 360;
  if (a2 < aA || aA < a1) {
    const float old = a1;
    a1 = a2;
    a2 = old + 360;
  }
  // Both angles drop together, so the sweep is kept. The start ends below 360 while the end may
  // stay above it, which HitTest has to allow for.
  while (a1 >= 360) {
    a1 -= 360;
    a2 -= 360;
  }
  e.startAngle = a1;
  e.endAngle = a2;
}

RealPair DefaultAngularTextPoint(const AngularDimElement& e, bool correction) {
  const RealPair c = BoxCentre(e.circleBox);
  const double r = Norm(Sub(Of(e.v[4]), c));
  // The middle of the arc, turned back by 90 degrees because the sine goes to the first coordinate
  // and the cosine to the second. An arc from 350 to 380 has its middle at 365, so sine and cosine
  // are taken of 275 degrees.
  const double m = (e.startAngle + 0.5 * (e.endAngle - e.startAngle) - 90) * kRadians;
  RealPair p{c.first + r * std::sin(m), c.second + r * std::cos(m)};
  // Half the text's size is taken off, which turns the centre of the text into its corner. It uses
  // textRect as last computed, so the bounds must have been computed before.
  if (correction) {
    p.first -= std::fabs(e.textRect.maxFirst - e.textRect.minFirst) / 2;
    p.second -= std::fabs(e.textRect.maxSecond - e.textRect.minSecond) / 2;
  }
  return p;
}

// The vertex is stored twice, as the start of both lines, so the record has the same form as one
// made from two picked lines. The arc passes through p1, while p2 gives a direction only.
void BuildAngleFromThreePoints(const RealPair& c, const RealPair& p1, const RealPair& p2,
                               double direction, Point2DRecord v[5]) {
  const double r = Norm(Sub(c, p1));
  double a1 = SegmentAngle(c, p1), a2 = SegmentAngle(c, p2);
  // The sign of direction decides which of the two arcs is meant. For directions 10 and 80 a
  // positive value raises the first to 370 and puts the arc point at 225, on the long way round.
  // Otherwise it lies at 45. ComputeAngularArc later picks its arc from this point.
  if (direction > 0 && a1 < a2) a1 += 360;
  if (direction <= 0 && a2 < a1) a2 += 360;
  const double m = (a1 + 0.5 * (a2 - a1) - 90) * kRadians;
  for (int k = 0; k < 5; ++k) v[k] = Point2DRecord{0, 0, 0};
  Put(v[0], c);
  Put(v[1], p1);
  Put(v[2], c);
  Put(v[3], p2);
  Put(v[4], {c.first + r * std::sin(m), c.second + r * std::cos(m)});
}

// ---- The tool and its settings ----------------------------------------------------------------

TAngDimTool::TAngDimTool() {
  std::memset(&settings, 0, sizeof settings);
  settings.startHead = 1;
  settings.endHead = 1;
  // The list has to exist before LoadCurrentStyle runs, which returns without doing anything when
  // there is none.
  CreateStyleList();
  LoadCurrentStyle();
}

TAngDimTool::~TAngDimTool() {
  if (styleList) styleList->Free();
  styleList = nullptr;
}

void TAngDimTool::CreateStyleList() {
  auto* list = new TDimSettingList();
  // Until it is disarmed, this frees the new list when a step below fails. The tool's old list is
  // released only after the new one is complete.
  tb::OnFailure release([list] { list->Free(); });
  list->Configure();
  DimensionStyle s;
  InitDimensionStyle(s);
  tb::Str255 name;
  tb::GetIndString(name, kSpaceNames, kCurrentSettingsName);
  SetStr31Field(s.name, name.View());
  list->Append(s);
  release.Disarm();
  list->currentStyle = 1;
  if (styleList) styleList->Free();
  styleList = list;
}

// Styles 1 to 5 come from the built-in list, and from 6 on the number counts into the tool's own
// list: 6 is its first entry, 7 its second. A number outside both lists leaves the settings as
// they are. Heads, prefix and suffix are not taken from the style.
void TAngDimTool::LoadCurrentStyle() {
  if (!styleList) return;
  const std::int32_t k = styleList->currentStyle;
  DimensionStyle s;
  if (k >= 1 && k < 6) {
    if (!BuiltInDimensionStyles || k > BuiltInDimensionStyles->GetSize()) return;
    BuiltInDimensionStyles->GetAt(k, s);
  } else if (k >= 6 && k - 5 <= styleList->GetSize()) {
    styleList->GetAt(k - 5, s);
  } else {
    return;
  }
  settings.textFont = s.textFont;
  settings.textSize = s.textSize;
  settings.textFace = s.textFace;
  settings.justification = s.justification;
  settings.decimalPlaces = s.decimalPlaces;
  settings.tolerancesShown = static_cast<std::uint8_t>(s.tolerancesShown & 0xFF);
  settings.plusTolerance = s.plusTolerance;
  settings.minusTolerance = s.minusTolerance;
  settings.dialogUnit = s.dialogUnit;
}

void TAngDimTool::WriteToolSettings(std::int16_t file) {
  WriteDimensionToolSettings(file, settingsSignature, elementCounter, &settings,
                             kAngDimToolSettingsSize, styleList);
}

void TAngDimTool::ReadToolSettings(std::int16_t file) {
  std::int32_t length = 0;
  ReadToolSettingsHeader(file, length);
  // Everything is read into copies first: a damaged list leaves the tool as
  // it was. A block of another layout is skipped whole.
  AngDimToolSettings block;
  if (!ReadDimensionSettingsBlock(file, length, &block, kAngDimToolSettingsSize, 22)) return;
  if (ForeignByteOrderFlag) SwapAngDimToolSettings(block);
  const std::optional<StoredDimensionStyles> stored = ReadStoredDimensionStyles(file, 22);
  settings = block;
  if (stored) MergeStoredDimensionStyles(*stored, styleList);
  // The current style is applied last, so the font, tolerance, precision and unit values just read
  // give way to those of that style when it can be found. The heads and affixes from the block
  // remain.
  LoadCurrentStyle();
}

void TAngDimTool::SetUpOptions(bool fromCommand) {
  if (!fromCommand) return;
  DimensionDialogParts parts;
  parts.tool = this;
  parts.styleList = &styleList;
  parts.createPanel = [this] { return CreateOptionsPanel(); };
  parts.fill = [this](TMyDialView& dialog) { FillSettingsDialog(dialog); };
  parts.read = [this](TMyDialView& dialog) { ReadSettingsDialog(dialog); };
  parts.switchPrecision = false;
  RunDimensionDialog(parts);
}

// The entry is a packed run of bytes: a 4-byte index, two reals at 4 and 12, and a length-prefixed
// text at 20. It is the counterpart of the line that WriteTextGeometry writes, so its index 1
// stands for the text point and other indexes are ignored.
void AngDimOffsetElement(TAngDimTool& tool, tb::Handle element, const std::uint8_t* entry) {
  if (!entry || !IsAngularRecord(element)) return;
  std::int32_t index = 0;
  double first = 0, second = 0;
  std::memcpy(&index, entry, 4);
  if (index != 1) return;
  std::memcpy(&first, entry + 4, 8);
  std::memcpy(&second, entry + 12, 8);
  const std::uint8_t* text = entry + 20;
  tool.SetDimensionText(
      element, tb::Str255(std::string_view(reinterpret_cast<const char*>(text + 1), text[0])));
  // The record is packed: the text point is changed through a copy.
  Point2DRecord t;
  std::memcpy(&t, &AngularRecord(element)->v[5], sizeof t);
  // The entry gives the shift of the second coordinate first: reals 3 and 5 add 3 to second and 5
  // to first.
  t.second += first;
  t.first += second;
  std::memcpy(&AngularRecord(element)->v[5], &t, sizeof t);
  tool.ComputeElementBounds(element);
}

// With a picked line the reference is the place that was clicked, not an end of the line, whose
// stored points may lie far from the click.
void TAngDimTool::GetReferencePoint(ToolPoint& out, std::int16_t which) const {
  if (capacity == 3) {
    TPCArcTool::GetReferencePoint(out, which);
  } else if (linePicked) {
    out = {lastPick[0], lastPick[1]};
  } else {
    TTool::GetReferencePoint(out, which);
  }
}

// Direction 1 fills the panel from the element and 2 reads it back. Any other value changes
// nothing.
void TAngDimTool::ExchangeParamView(std::int16_t direction, fw::TView* view, tb::Handle element) {
  auto* panel = dynamic_cast<TMyDialView*>(view);
  if (!panel || !IsAngularRecord(element)) return;
  // The head chooser shows the heads of the element's drawing.
  if (direction == 1 && toolHandler) BindHeadChoosers(*panel, toolHandler->document);
  // The record is packed: it is read and written through a copy.
  AngularDimElement e;
  std::memcpy(&e, tb::Deref(element), sizeof e);
  const fw::IDType head = fw::MakeID("DMC3");
  if (direction == 1) {
    panel->SetNumberById(fw::MakeID("Pres"), e.decimals);
    if (panel->FindSubviewById(head)) panel->SetControlValueById(head, e.header.pen.startHead);
    FillToleranceAndAffixControls(*panel, e);
    FillTextStyleControls(*panel, e.textSize, e.textFont, e.textFace, 0);
    return;
  }
  if (direction != 2) return;
  e.decimals = static_cast<std::uint8_t>(panel->GetNumberById(fw::MakeID("Pres")));
  if (panel->FindSubviewById(head)) {
    const auto chosen = static_cast<std::int16_t>(panel->GetControlValueById(head));
    // One chooser stands for both ends and shows the start head. Both are written only when the
    // choice differs from it, so an element with heads 1 and 2 keeps them when the user leaves the
    // chooser at 1.
    if (chosen != e.header.pen.startHead) e.header.pen.startHead = e.header.pen.endHead = chosen;
  }
  ReadToleranceAndAffixControls(*panel, e);
  float size = e.textSize;
  std::int16_t font = e.textFont, justification = 0;
  std::uint8_t face = e.textFace;
  ReadTextStyleControls(*panel, size, font, face, justification);  // justification dropped
  e.textSize = size;
  e.textFont = font;
  e.textFace = face;
  std::memcpy(tb::Deref(element), &e, sizeof e);
}

fw::TView* TAngDimTool::CreateOptionsPanel() {
  return fw::CreateViewsFromTemplate(kAngularPanel, nullptr);
}

void TAngDimTool::FillSettingsDialog(TMyDialView& dialog) {
  AngDimToolSettings& b = settings;
  dialog.SetFormatRealById(fw::MakeID("PoTo"), b.plusTolerance, tb::Str255(""), 3);
  dialog.SetFormatRealById(fw::MakeID("NeTo"), b.minusTolerance, tb::Str255(""), 3);
  dialog.SetCheckById(fw::MakeID("Tole"), b.tolerancesShown != 0);
  FillTextStyleControls(dialog, b.textSize, b.textFont, b.textFace, b.justification);
  if (dialog.FindSubviewById(fw::MakeID("DMC3")))
    dialog.SetControlValueById(fw::MakeID("DMC3"), b.startHead);
  dialog.SetFieldTextById(fw::MakeID("Pref"), Str31Text(b.prefix));
  dialog.SetFieldTextById(fw::MakeID("Sufi"), Str31Text(b.suffix));
  dialog.SetNumberById(fw::MakeID("Pres"), b.decimalPlaces);
  dialog.SetControlValueById(fw::MakeID("Unit"), b.dialogUnit);
  // Sent after the last control is filled, so whatever answers the event finds the values of this
  // tool in place.
  dialog.RespondToEvent(kDimDialogFilledEvent, &dialog, nullptr);
}

// Reads back what FillSettingsDialog showed. Unlike ExchangeParamView, it gives both ends the
// chosen head even when the choice was not changed.
void TAngDimTool::ReadSettingsDialog(TMyDialView& dialog) {
  AngDimToolSettings& b = settings;
  b.dialogUnit = dialog.GetControlValueById(fw::MakeID("Unit"));
  ReadTextAndToleranceControls(dialog, b);
  if (dialog.FindSubviewById(fw::MakeID("DMC3")))
    b.startHead = b.endHead =
        static_cast<std::int16_t>(dialog.GetControlValueById(fw::MakeID("DMC3")));
  b.decimalPlaces = static_cast<std::int16_t>(dialog.GetNumberById(fw::MakeID("Pres")));
  tb::Str255 text;
  dialog.GetFieldTextById(fw::MakeID("Pref"), text);
  SetStr31Field(b.prefix, text.View());
  dialog.GetFieldTextById(fw::MakeID("Sufi"), text);
  SetStr31Field(b.suffix, text.View());
}

void TAngDimTool::InitDefaults() {
  TPCArcTool::InitDefaults();
  // Two lines of two points each and the arc point make five. The minimum stays at three for the
  // sequence that starts with a vertex.
  capacity = 5;
  minimumPoints = 3;
  autoPlace = 0;
}

// A resumed tool keeps its capacity and pick flags, so a sequence begun before the interruption
// goes on in the same mode.
void TAngDimTool::ActivateTool(bool resume, std::int16_t command) {
  if (!resume) capacity = 5;
  TPCArcTool::ActivateTool(resume, command);
  if (!resume) linePicked = firstLinePicked = secondLinePicked = 0;
}

// Goes straight to TTool's handling and passes over that of TPCArcTool, in both click modes.
std::int16_t TAngDimTool::AddClickPoint(tb::Point& viewPoint) {
  return TTool::AddClickPoint(viewPoint);
}

// Tries to take the click as the pick of a line. False means the click was used up here and two
// points were entered; true lets it be added as an ordinary point.
bool TAngDimTool::CanStart(tb::Point viewPoint) {
  if (!layerHandler || !layout) return true;
  if (clickedCount == 0) {
    // Each click sequence starts again from two picked lines (five points)
    // until its first click misses every line: the last sequence, built by
    // now, may have taken three points in a buffer too short for five.
    capacity = 5;
    linePicked = firstLinePicked = secondLinePicked = 0;
    // One slot more than the maximum, because the moving point is kept just behind the counted
    // ones, as the pick below does with p[clickedCount].
    const tb::Size needed = tb::Size(MaxPoints() + 1) * tb::Size(sizeof(ToolPoint));
    if (pointBuffer && tb::GetHandleSize(pointBuffer) < needed) {
      tb::SetHandleSize(pointBuffer, needed);
      if (tb::GetHandleSize(pointBuffer) < needed) tb::Failure(tb::kMemFullErr);
    }
  }
  // A line can be picked where one would begin: at the first click, and again once two points are
  // there. A miss at the second place leaves the capacity at five, so the second line is then
  // given by two ordinary clicks.
  if (clickedCount == 0 || (clickedCount == 2 && capacity == 5)) {
    PickRecord record;
    ClearPickRecord(record);
    if (layerHandler->HitTest(viewPoint, record, true, false, false) && record.hitFlag == 1 &&
        Points()) {
      const RealPair click = layout->LayOutScreenToWorldPoint(viewPoint);
      lastPick[0] = click.first;
      lastPick[1] = click.second;
      // The feedback of the points so far goes before the count changes:
      // the band of the new count starts at this click, with nothing of it
      // on the screen yet.
      RedrawFeedback();
      ToolPoint* p = Points();
      p[clickedCount] = {record.geometry[0], record.geometry[1]};
      p[clickedCount + 1] = {record.geometry[2], record.geometry[3]};
      clickedCount = static_cast<std::int16_t>(clickedCount + 2);
      p[clickedCount] = {click.first, click.second};
      anchorPoint = currentPoint = viewPoint;
      segmentDrawn = 0;
      feedbackShown = 0;
      linePicked = 1;
      if (clickedCount == 2) {
        firstLinePicked = 1;
        firstPick[0] = click.first;
        firstPick[1] = click.second;
      } else {
        secondLinePicked = 1;
        secondPick[0] = click.first;
        secondPick[1] = click.second;
        // Both lines point from their crossing towards the clicked sides.
        RealPair x;
        double t = 0;
        // The angle is measured from the crossing towards the second point of each line, so that
        // point has to lie on the clicked side. If the ends lie at -3 and 5 along the line and the
        // click is on the side of -3, the direction is reversed, the positions become 3 and -5,
        // and the end at 3 is stored second.
        if (IntersectLines2D({p[0].v, p[0].h}, {p[1].v, p[1].h}, {p[2].v, p[2].h}, {p[3].v, p[3].h},
                             x, t) != 0) {
          const double* picks[2] = {firstPick, secondPick};
          for (int line = 0; line < 2; ++line) {
            ToolPoint& e0 = p[2 * line];
            ToolPoint& e1 = p[2 * line + 1];
            RealPair foot;
            ProjectPointOntoLine2D({e0.v, e0.h}, {e1.v, e1.h}, {picks[line][0], picks[line][1]},
                                   foot, nullptr);
            RealPair d = Sub(foot, x);
            const double len = Norm(d);
            // A click whose foot falls on the crossing itself names no side. The line keeps its
            // order, and a division by zero is avoided.
            if (!(len > 0)) continue;
            d = {d.first / len, d.second / len};
            const double t0 = (e0.v - x.first) * d.first + (e0.h - x.second) * d.second;
            const double t1 = (e1.v - x.first) * d.first + (e1.h - x.second) * d.second;
            const double lo = std::min(t0, t1), hi = std::max(t0, t1);
            e0 = {x.first + lo * d.first, x.second + lo * d.second};
            e1 = {x.first + hi * d.first, x.second + hi * d.second};
          }
        }
      }
      return false;
    }
    // A first click that hits no line switches the whole sequence to three points: vertex, first
    // side, second side.
    if (clickedCount == 0) capacity = 3;
  }
  return true;
}

void TAngDimTool::DrawFeedbackSegment(tb::Point from, tb::Point to, std::int16_t count,
                                      std::uint8_t& shown, std::uint8_t& drawn, std::int16_t mode) {
  if (capacity == 3) {
    TPCArcTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  if (count == 0 || !layout || !Points()) {
    TTool::DrawFeedbackSegment(from, to, count, shown, drawn, mode);
    return;
  }
  drawn = 1;
  shown = 0;
  if (count == 1 || count == 3) {
    // A picked line is already complete, so no band is drawn for it.
    if (linePicked && (count == 1 ? firstLinePicked : secondLinePicked)) return;
    tb::MoveTo(from.h, from.v);
    tb::LineTo(to.h, to.v);
    return;
  }
  // With two points the first line is finished and the second not yet begun, so there is nothing
  // to show. With four, the pointer acts as the arc point and the arc follows it.
  if (count != 4) return;
  AngularDimElement e{};
  const ToolPoint* p = Points();
  for (int k = 0; k < 4; ++k) Put(e.v[k], {p[k].v, p[k].h});
  Put(e.v[4], layout->LayOutScreenToWorldPoint(to));
  ComputeAngularArc(e);
  double s = e.startAngle, en = e.endAngle;
  // An axis that runs the other way on the screen mirrors the angles. An arc from 350 to 380
  // becomes -170 to -200 under the first rule, so the sweep s - en changes from -30 to 30.
  if (layout->firstAxisSign != 1) {
    s = 180 - s;
    en = 180 - en;
  }
  if (layout->secondAxisSign != 1) {
    s = 360 - s;
    en = 360 - en;
  }
  const tb::Rect r = layout->LayOutWorldToScreenRect(RealRect{
      e.circleBox.minFirst, e.circleBox.minSecond, e.circleBox.maxFirst, e.circleBox.maxSecond});
  tb::FrameArc(&r, static_cast<std::int16_t>(std::trunc(en)),
               static_cast<std::int16_t>(std::trunc(s - en)));
}

void TAngDimTool::InitElementStyle(tb::Handle element) {
  TTool::InitElementStyle(element);
  if (!IsAngularRecord(element)) return;
  AngularDimElement& e = *AngularRecord(element);
  const AngDimToolSettings& s = settings;
  e.textSize = s.textSize;
  // The text size times the drawing scale: 12 at a scale of 50 gives 600. Without a layout the
  // scale counts as 1.
  e.scaledTextSize = static_cast<float>(s.textSize * (layout ? layout->drawingScale : 1.0));
  e.decimals = static_cast<std::uint8_t>(s.decimalPlaces & 0xFF);
  e.header.pen.startHead = s.startHead;
  e.header.pen.endHead = s.endHead;
  e.angleStyle = layout ? layout->angleStyle : 0;
  TakeTextAndToleranceSettings(s, e);
  e.showUnitNames = layout ? layout->dimensionSuffix : 0;
  // Zero means that the text is worked out from the angle at each bounds computation, and 1 that
  // the stored text is kept.
  e.customText = 0;
  e.header.fillPattern = 2;
}

// Returns no handle when there are too few points. The new record belongs to the local holder
// until release, so the early return below frees it.
tb::Handle TAngDimTool::BuildResult() {
  const ToolPoint* p = Points();
  const std::int16_t n = clickedCount;
  if (!p || n < 3) return tb::kNoHandle;
  tb::OwnedHandle made(tb::NewHandleClear(kAngularDimSize));
  if (!made.get()) tb::Failure(tb::kMemFullErr);
  InitElementStyle(made.get());
  AngularDimElement& e = *AngularRecord(made.get());
  e.header.pointCount = 6;
  bool sixth = false;
  if (capacity == 3 && !gNonInteractiveBuild) {
    // Mirroring one axis reverses the sense of rotation, and mirroring both restores it, hence the
    // product of the two signs.
    const double sign = layout ? -(layout->firstAxisSign * layout->secondAxisSign) : 1;
    Point2DRecord v[5];
    BuildAngleFromThreePoints({p[0].v, p[0].h}, {p[1].v, p[1].h}, {p[2].v, p[2].h},
                              sign * directionSetting, v);
    for (int k = 0; k < 5; ++k) e.v[k] = v[k];
    // The vertex is just a starting value here, since autoPlace makes ComputeElementBounds move
    // the text point to the middle of the arc.
    e.v[5] = Point2DRecord{p[0].v, p[0].h, 0};
  } else {
    if (n < 5) return tb::kNoHandle;
    for (int k = 0; k < 5; ++k) e.v[k] = Point2DRecord{p[k].v, p[k].h, 0};
    // Only a non-interactive build can bring its own text point as a sixth point. Automatic
    // placement is then switched off, or that point would be overwritten.
    sixth = gNonInteractiveBuild && n >= 6;
    e.v[5] = sixth ? Point2DRecord{p[5].v, p[5].h, 0} : Point2DRecord{p[0].v, p[0].h, 0};
  }
  e.v[5].flag = 0;
  autoPlace = sixth ? 0 : 1;
  return made.release();
}

// ---- The element
// -------------------------------------------------------------------------------------

bool TAngDimTool::IsValidElement(tb::Handle element) const {
  return IsAngularRecord(element) && ElementHeader(element)->pointCount == 6;
}

bool TAngDimTool::StoredSizeFits(tb::Handle element, bool foreign) const {
  if (!IsAngularRecord(element)) return false;
  // The count is interpreted in the byte order of its source, so a foreign record can be tested
  // before it is swapped.
  const std::int16_t count = StoredPointCount(ElementHeader(element)->pointCount, foreign);
  return count == 6;
}

// Order matters here: the arc gives the value and the default text point, the text layout needs
// both, and the bounds need the finished text rectangle. Run it after a change to the points, text
// or style, because the other methods read the stored results.
void TAngDimTool::ComputeElementBounds(tb::Handle element) {
  if (!IsAngularRecord(element)) return;
  AngularDimElement& e = *AngularRecord(element);
  ComputeAngularArc(e);
  e.scaledTextSize = static_cast<float>(e.textSize * (layout ? layout->drawingScale : 1.0));
  // The text is placed when the caller asked for it and the text point's flag is 0. Otherwise the
  // stored point is used as it is.
  const bool place = autoPlace && e.v[5].flag == 0;
  if (place) Put(e.v[5], DefaultAngularTextPoint(e, false));
  DimensionTextLayout d;
  // The layout gets the angle in radians: 350 to 380 gives 30 degrees, about 0.5236.
  d.value = std::fabs(double(e.endAngle) - double(e.startAngle)) * kRadians;
  d.angleStyle = std::int32_t{e.angleStyle};
  d.textOffset = 0;
  d.textSize = e.scaledTextSize;
  d.font = e.textFont;
  d.face = e.textFace;
  d.justification = e.justification;
  d.tolerancesShown = e.tolerancesShown;
  d.showUnitNames = e.showUnitNames;
  d.precision = e.decimals;
  d.plusTolerance = e.plusTolerance;
  d.minusTolerance = e.minusTolerance;
  d.anchor = Of(e.v[5]);
  d.prefix = e.prefix;
  d.suffix = e.suffix;
  if (e.customText == 1) d.text.Assign(Str(e.text));
  LayOutDimensionText(layout, d);
  AngularDimElement& out = *AngularRecord(element);
  // The generated text is stored in the record, so drawing and output need not format the value
  // again. A custom text is left alone.
  if (out.customText != 1) std::memcpy(out.text, d.text.bytes, 32);
  RealPair upper = d.upperTolerance, lower = d.lowerTolerance;
  RealPair anchor = Of(out.v[5]);
  DimRect r{std::min(d.box[0].first, d.box[2].first), std::min(d.box[0].second, d.box[2].second),
            std::max(d.box[0].first, d.box[2].first), std::max(d.box[0].second, d.box[2].second)};
  // With the second axis reversed, the rectangle is mirrored about the anchor in the first
  // coordinate and folded over its lower edge in the second. With the anchor's first at 10, a
  // range of 8 to 14 becomes 6 to 12, and a second range of 5 to 9 becomes 1 to 5. The tolerance
  // points are reflected through the anchor.
  if (layout && layout->secondAxisSign < 0) {
    const double a = r.minFirst, b = r.maxFirst, c = r.minSecond, dd = r.maxSecond;
    r.minFirst = 2 * anchor.first - b;
    r.maxFirst = 2 * anchor.first - a;
    r.minSecond = 2 * c - dd;
    r.maxSecond = c;
    upper = Sub(Add(anchor, anchor), upper);
    lower = Sub(Add(anchor, anchor), lower);
  }
  // The anchor was set on the arc's middle, so the rectangle is moved until its centre lies there,
  // and the anchor and tolerance points move along. An anchor at 10 with a text from 10 to 16
  // shifts by -3, giving 7 and 7 to 13.
  if (place) {
    const RealPair shift = Sub(anchor, BoxCentre(r));
    r = {r.minFirst + shift.first, r.minSecond + shift.second, r.maxFirst + shift.first,
         r.maxSecond + shift.second};
    anchor = Add(anchor, shift);
    upper = Add(upper, shift);
    lower = Add(lower, shift);
  }
  Put(out.v[5], anchor);
  Put(out.upperTolerance, upper);
  Put(out.lowerTolerance, lower);
  out.textRect = r;
  const RealPair c = BoxCentre(out.circleBox);
  const double radius = (out.circleBox.maxSecond - out.circleBox.minSecond) / 2;
  const double centre[2] = {c.first, c.second};
  double box[4];
  ArcBoundingBox(false, centre, radius, out.startAngle, out.endAngle, box);
  ElementRecord& h = out.header;
  h.minV = std::min(box[0], r.minFirst);
  h.minH = std::min(box[1], r.minSecond);
  h.maxV = std::max(box[2], r.maxFirst);
  h.maxH = std::max(box[3], r.maxSecond);
  // The ends of the measured lines and the arc point count too, although DrawElement draws no
  // lines to them.
  for (const Point2DRecord& v : out.v) {
    if (v.first < h.minV) h.minV = v.first;
    if (v.first > h.maxV) h.maxV = v.first;
    if (v.second < h.minH) h.minH = v.second;
    if (v.second > h.maxH) h.maxH = v.second;
  }
  // Comes after the bounds are set, because it works on the header values just written.
  AddHeadMarginToBounds(element);
  // The request holds for one computation, so a later one keeps a text point that the user has
  // moved.
  autoPlace = 0;
}

void TAngDimTool::ComputeElementBoundsOf(tb::Handle element, double factor, bool rescale) {
  if (rescale && IsAngularRecord(element)) {
    AngularDimElement& e = *AngularRecord(element);
    // Only the basic size is scaled here. ComputeElementBounds derives scaledTextSize from it.
    e.textSize = static_cast<float>(e.textSize * factor);
  }
  ComputeElementBounds(element);
}

void TAngDimTool::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  if (!IsValidElement(element) || !drawingContext || !layout) return;
  const AngularDimElement e = *AngularRecord(element);
  const RealRect box = layout->LayOutWorldRectToScreenF(RealRect{
      e.circleBox.minFirst, e.circleBox.minSecond, e.circleBox.maxFirst, e.circleBox.maxSecond});
  // A reversed axis can swap the edges on the screen, so they are put in order again.
  const PixelRect screen{
      std::min(box.minFirst, box.maxFirst), std::min(box.minSecond, box.maxSecond),
      std::max(box.minFirst, box.maxFirst), std::max(box.minSecond, box.maxSecond)};
  double s = e.startAngle, en = e.endAngle;
  if (layout->firstAxisSign != 1) {
    s = 180 - s;
    en = 180 - en;
  }
  if (layout->secondAxisSign != 1) {
    s = 360 - s;
    en = 360 - en;
  }
  std::int16_t fill = e.header.fillPattern;
  tb::RGBColor penColour = e.header.penColour, fillColour = e.header.fillColour;
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  TVQuickDraw& qd = *drawingContext;
  tb::RGBForeColor(&penColour);
  qd.ApplyPenRecord(e.header.pen);
  qd.DrawArc(screen, en, s - en, 0);
  // The heads belong to the arc alone and are cleared before the text's rectangle is drawn.
  qd.SetLineHeads(0, 0);
  // Filled after the arc and before the text, so the rectangle covers the piece of arc that would
  // run through the letters.
  if (fill > 0 && qd.fillsEnabled) {
    const RealRect t = layout->LayOutWorldRectToScreenF(RealRect{
        e.textRect.minFirst, e.textRect.minSecond, e.textRect.maxFirst, e.textRect.maxSecond});
    const PixelRect text{std::min(t.minFirst, t.maxFirst), std::min(t.minSecond, t.maxSecond),
                         std::max(t.minFirst, t.maxFirst), std::max(t.minSecond, t.maxSecond)};
    tb::RGBForeColor(&fillColour);
    qd.DrawRectPath(text, fill);
    tb::RGBForeColor(&penColour);
  }
  const double k = layout->LayOutWorldToScreenLengthF(e.scaledTextSize);
  // Text whose scaled size is half a pixel or less is skipped, and the tolerances with it. The
  // font size is twice this length, capped at what a 16-bit number holds.
  if (!(k > 0.5)) return;
  tb::TextFont(e.textFont);
  tb::TextFace(e.textFace);
  tb::TextSize(static_cast<std::int16_t>(std::min(2 * k, 32767.0)));
  const RealPair at = layout->LayOutWorldToScreenPointF(Of(e.v[5]));
  qd.DrawRotatedText(at.second, at.first, 0, e.text, 1, 2, 1, e.text[0]);
  if (e.tolerancesShown)
    DrawToleranceTexts(qd, layout->LayOutWorldToScreenPointF(Of(e.upperTolerance)),
                       layout->LayOutWorldToScreenPointF(Of(e.lowerTolerance)), 0, e.plusTolerance,
                       e.minusTolerance, e.decimals);
}

// Tests the distance from the circle first, then whether the direction of the pick lies within the
// arc. The text is not tested.
bool TAngDimTool::HitTest(tb::Handle element, PickRecord& record) {
  if (!IsValidElement(element)) return false;
  const AngularDimElement& e = *AngularRecord(element);
  const RealPair c = BoxCentre(e.circleBox);
  const double r = (e.circleBox.maxSecond - e.circleBox.minSecond) / 2;
  const RealPair pick{record.pickPoint[0], record.pickPoint[1]};
  const double d = Norm(Sub(pick, c));
  if (!(std::fabs(r - d) <= 2 * record.pickDistance)) return false;
  double a = e.startAngle, b = e.endAngle;
  if (a > b) std::swap(a, b);
  if (a < 0 || b < 0) {
    a += 360;
    b += 360;
  }
  // One degree of slack at both ends.
  a -= 1;
  b += 1;
  const double t = SegmentAngle(c, pick);
  // The end may lie above 360, so the pick is also tried one turn further. For an arc from 350 to
  // 380 a pick at 10 fails as 10 but lies inside 349 to 381 as 370.
  if (!((a <= t && t <= b) || (a <= t + 360 && t + 360 <= b))) return false;
  record.hitFlag = 2;
  record.hitGeometry = 13;
  record.geometry[0] = c.first;
  record.geometry[1] = c.second;
  record.geometry[2] = r;
  // Tells which end of the first line is nearer to the pick: 1 for v0, 2 for v1.
  record.hitIndex = Norm(Sub(pick, Of(e.v[0]))) <= Norm(Sub(pick, Of(e.v[1]))) ? 1 : 2;
  return true;
}

void TAngDimTool::GetDimensionText(tb::Handle element, tb::Str255& out) const {
  out = tb::Str255();
  if (IsAngularRecord(element)) out.Assign(Str(AngularRecord(element)->text));
}

void TAngDimTool::SetDimensionText(tb::Handle element, const tb::Str255& text) {
  if (!IsAngularRecord(element)) return;
  AngularDimElement& e = *AngularRecord(element);
  const std::string_view wanted = text.View().substr(0, 31);
  // A text that matches the stored one changes nothing, so confirming a generated text does not
  // turn it into a custom one.
  if (tb::EqualString(Str(e.text), wanted, false, true)) return;
  // A single "#" returns to the generated text. The sign itself stays in the record until the next
  // bounds computation replaces it.
  e.customText = wanted == "#" ? 0 : 1;
  SetStr31Field(e.text, wanted);
}

void TAngDimTool::MoveTextPoint(tb::Handle element, const RealPair& point, bool centre) {
  if (!IsAngularRecord(element)) return;
  AngularDimElement& e = *AngularRecord(element);
  RealPair p = point;
  // The given point is then meant as the text's centre: for a rectangle of 6 by 20, 3 and 10 are
  // taken off to reach the corner.
  if (centre) {
    p.first -= std::fabs(e.textRect.maxFirst - e.textRect.minFirst) / 2;
    p.second -= std::fabs(e.textRect.maxSecond - e.textRect.minSecond) / 2;
  }
  Put(e.v[5], p);
  ComputeElementBounds(element);
}

void TAngDimTool::ApplyToDimensionParts(tb::Handle element) {
  // Freezes the present text, so later bounds computations lay it out again instead of formatting
  // the angle.
  if (IsAngularRecord(element)) AngularRecord(element)->customText = 1;
}

void TAngDimTool::SwapElementByteOrder(tb::Handle element) {
  if (!IsAngularRecord(element)) return;
  FlipSpaceHeader(tb::Deref(element));
  std::uint8_t* b = tb::Deref(element);
  // The points start at byte 110 and are 18 bytes apart, so the sixth has its reals at 200 and 208
  // and the next field begins at 218. These offsets must follow the record's layout.
  for (int k = 0; k < 6; ++k) {
    tb::ReverseEightBytesAt(b + 110 + 18 * k);
    tb::ReverseEightBytesAt(b + 118 + 18 * k);
  }
  for (int offset : {218, 222, 258, 262, 332}) tb::ReverseFourBytesAt(b + offset);
  for (int k = 0; k < 4; ++k) {
    tb::ReverseEightBytesAt(b + 226 + 8 * k);
    tb::ReverseEightBytesAt(b + 266 + 8 * k);
  }
  for (int offset : {336, 340}) tb::SwapTwoBytesAt(b + offset);
  for (int offset : {342, 350, 360, 368, 376, 384}) tb::ReverseEightBytesAt(b + offset);
}

// Codes 10 and 36 replace the element by its pieces, 17 and 35 take over settings, and a further
// group is refused with nothing changed. The rest goes to TTool. Where the callback is given, it
// runs before the element is altered here.
bool TAngDimTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                 BeforeChangeProc before, void* userData) {
  if (!element || !IsAngularRecord(*element)) return false;
  // The text is placed anew only when the record names this very element, and not when the element
  // is changed along with others.
  autoPlace = record.element == element->id ? 1 : 0;
  const int code = std::abs(record.code);
  if (code == 10 || code == 36) {
    if (before) before(*element, userData);
    ConvertToPolyline(element);
    return true;
  }
  if ((code >= 11 && code <= 14) || code == 16 || code == 18 || code == 34) return false;
  bool changed;
  if (record.code == 17 || record.code == 35) {
    if (before) before(*element, userData);
    AngularDimElement& e = *AngularRecord(*element);
    if (record.code == 17) {
      const AngDimToolSettings& s = settings;
      e.decimals = static_cast<std::uint8_t>(s.decimalPlaces & 0xFF);
      e.textSize = s.textSize;
      e.header.pen.startHead = s.startHead;
      e.header.pen.endHead = s.endHead;
      TakeTextAndToleranceSettings(s, e);
      if (layout) e.showUnitNames = layout->dimensionSuffix;
      e.customText = 0;
    } else if (layout) {
      e.angleStyle = layout->angleStyle;
    }
    // New settings change the look of the text but leave its point where it is.
    autoPlace = 0;
    changed = true;
  } else {
    changed = TTool::ApplyTransform(element, record, before, userData);
  }
  // The base call receives the caller's handle by address, so the element is tested again before
  // its bounds are computed.
  if (*element && IsAngularRecord(*element)) ComputeElementBounds(*element);
  return changed;
}

bool TAngDimTool::TransformVertices(tb::Handle* element, TransformRecord& record,
                                    BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  if (record.code == 9) {
    if (before) before(*element, userData);
    // The points depend on one another, so this code removes the whole dimension instead of one
    // point. The callback still receives the intact element.
    DisposeElement(element);
    return true;
  }
  return TTool::TransformVertices(element, record, before, userData);
}

// Builds a separate arc and texts and hands the caller the group made of them in place of the
// dimension. If either of the two tools is not available, the element stays as it is.
void TAngDimTool::ConvertToPolyline(tb::Handle* element) {
  if (!element || !IsAngularRecord(*element) || !toolHandler) return;
  auto* arcTool = dynamic_cast<TPCArcTool*>(toolHandler->ToolOfKind(19));
  auto* textTool = dynamic_cast<TOneLineTextTool*>(toolHandler->ToolOfKind(35));
  if (!arcTool || !textTool) return;
  const tb::Handle source = *element;
  const AngularDimElement e = *AngularRecord(source);
  DimensionPieces pieces(source, *toolHandler);
  const RealPair c = BoxCentre(e.circleBox);
  const double r = (e.circleBox.maxSecond - e.circleBox.minSecond) / 2;
  // The same turn by 90 degrees as in DefaultAngularTextPoint: 350 and 380 become 260 and 290. An
  // arc from 20 to 60 gives -70 and -30, which are raised to 290 and 330.
  double b1 = e.startAngle - 90.0, b2 = e.endAngle - 90.0;
  if (b1 > b2) std::swap(b1, b2);
  if (b1 < 0 || b2 < 0) {
    b1 += 360;
    b2 += 360;
  }
  b1 *= kRadians;
  b2 *= kRadians;
  // The arc is made with direction setting 0, whatever the user set.
  const std::int16_t direction = arcTool->directionSetting;
  arcTool->directionSetting = 0;
  tb::Handle arc;
  {
    // Puts the user's direction back even when making the arc fails.
    tb::ScopeExit restore([&] { arcTool->directionSetting = direction; });
    arc = pieces.Add(*arcTool, {c,
                                {c.first + r * std::sin(b1), c.second + r * std::cos(b1)},
                                {c.first + r * std::sin(b2), c.second + r * std::cos(b2)}});
  }
  ElementHeader(arc)->fillPattern = 0;
  ElementHeader(arc)->pen.startHead = 0;
  ElementHeader(arc)->pen.endHead = 0;
  // The bounds are computed again because the heads have just been removed.
  arcTool->ComputeElementBounds(arc);
  // The text runs along the second coordinate, with the width of the present text rectangle as its
  // length.
  const RealPair along = {0, std::fabs(e.textRect.maxSecond - e.textRect.minSecond)};
  const DimensionTextLook look{e.textFont, e.textFace, e.scaledTextSize};
  pieces.AddText(*textTool, Of(e.v[5]), along, look, Str(e.text));
  // Each tolerance text runs from its point along the text's direction.
  if (e.tolerancesShown)
    pieces.AddTolerances(*textTool, Of(e.upperTolerance), Of(e.lowerTolerance), along, look,
                         e.plusTolerance, e.minusTolerance, e.decimals);
  tb::Handle group = pieces.Finish();
  *element = group;
}

void TAngDimTool::WriteTextAttributes(std::int16_t stream, tb::Handle element) {
  TTool::WriteTextAttributes(stream, element);
  if (!IsAngularRecord(element)) return;
  const AngularDimElement e = *AngularRecord(element);
  FormatLengthField(stream, *this, e.textFont, e.textSize, e.textFace, e.justification);
  const double plus = e.plusTolerance, minus = e.minusTolerance;
  WritePointField(stream, *this, e.decimals, e.tolerancesShown != 0, plus, minus);
}

void TAngDimTool::WriteTextPart(std::int16_t stream, tb::Handle element, std::int32_t) {
  // The requested part is ignored and 5 is passed on, matching the five points that
  // WriteTextGeometry gives to the base class.
  TTool::WriteTextPart(stream, element, 5);
}

void TAngDimTool::WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t first,
                                    std::int16_t, std::int16_t flags) {
  TTool::WriteTextGeometry(stream, element, first, 5, flags);
  if (!IsAngularRecord(element) || !layout) return;
  const AngularDimElement& e = *AngularRecord(element);
  // The text point is written on a line of its own, as the distance from its default place, so a
  // reader can work it out again from the arc. The default is taken with the correction because
  // the stored point is a corner of the text.
  const RealPair d = Sub(Of(e.v[5]), DefaultAngularTextPoint(e, true));
  tb::Str255 label, a, b;
  tb::GetIndString(label, kElementLabels, kDimensionTextLabel);
  // The second coordinate's shift goes first, in the order that AngDimOffsetElement expects.
  layout->FormatLength(d.second, a);
  layout->FormatLength(d.first, b);
  const std::string line =
      label.Str() + "\t1\t" + a.Str() + '\t' + b.Str() + '\t' + Str(e.text) + '\r';
  StreamWriteTextLine(stream, layerHandler ? layerHandler->textIndent : 0, tb::Str255(line));
}
