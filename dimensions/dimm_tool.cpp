/*
 * Measures and places dimension texts, and carries a dimension tool's settings between its block,
 * its style list, the drawing file and the options dialog. LayOutDimensionText builds the text,
 * measures it through the current port and derives anchor, tolerance points and box from one
 * direction and its normal. The dialog works on a copy of the style list, which replaces the
 * tool's list after OK. Loading a style overwrites part of the block, so reading from a file ends
 * with it. The element methods address text points by vertex index and recompute the bounds after
 * moving them.
 */
#include "dimensions/dimm_tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "context/drawing_context.h"
#include "core/angle_helpers.h"
#include "core/layout_support.h"
#include "core/number_text.h"
#include "core/reading_flags.h"
#include "core/real_rects.h"
#include "core/stream_stack.h"
#include "dimensions/dim_dialog_view.h"
#include "document/element_record.h"
#include "document/kind_defaults.h"
#include "document/layer_handler.h"
#include "document/stream_fields.h"
#include "document/text_dialogs.h"
#include "platform/failures/failures.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"
#include "tools/options_dialog.h"
#include "ui/dialogs/popup_controls.h"

ORB_FW_DEFINE_CLASS(TDimmTool, TNotExtudeTool)

namespace {

constexpr short kChainedPanel = 1015;
constexpr short kRadialPanel = 1014;
const fw::IDType kLinearSizeFields[4] = {fw::MakeID("EdT3"), fw::MakeID("EdT4"), fw::MakeID("EdT5"),
                                         fw::MakeID("EdT6")};

tb::Str255 Str31Text(const std::uint8_t field[32]) {
  return tb::Str255(std::string_view(reinterpret_cast<const char*>(field + 1),
                                     std::min<std::size_t>(field[0], 31)));
}

constexpr std::int16_t kElementLabels = 142;
constexpr std::int16_t kDimensionTextLabel = 32;
constexpr std::int16_t kSpaceNames = 160;
constexpr std::int16_t kCurrentSettingsName = 28;
// 4 bytes of index, two doubles and a 256-byte length-prefixed text: 4 + 16 + 256 = 276.
constexpr std::int32_t kPlacementEntrySize = 276;
// Texts are measured at this many points and scaled to the asked size.
constexpr double kMeasurePoints = 120.0;

RealPair Add(RealPair a, RealPair b) { return {a.first + b.first, a.second + b.second}; }
RealPair Sub(RealPair a, RealPair b) { return {a.first - b.first, a.second - b.second}; }
RealPair Mul(double k, RealPair a) { return {k * a.first, k * a.second}; }
double Dot(RealPair a, RealPair b) { return a.first * b.first + a.second * b.second; }
double Norm(RealPair a) { return std::hypot(a.first, a.second); }

// The view points into the field, so it must be used before the field changes or goes; a null
// field counts as empty text.
std::string_view FieldText(const std::uint8_t* field) {
  if (!field) return {};
  return {reinterpret_cast<const char*>(field + 1), std::min<std::size_t>(field[0], 31)};
}

// Sets the port's text settings for a scope and puts them back.
class PortTextScope {
 public:
  PortTextScope(std::int16_t font, std::uint8_t face, std::int16_t size) {
    tb::GetPort(&port_);
    if (!port_) return;
    font_ = port_->txFont;
    face_ = port_->txFace;
    size_ = port_->txSize;
    tb::TextFont(font);
    tb::TextFace(face);
    tb::TextSize(size);
  }
  ~PortTextScope() {
    // The setters act on the current port, so the port that was current at construction must still
    // be current here.
    if (!port_) return;
    tb::TextFont(font_);
    tb::TextFace(face_);
    tb::TextSize(size_);
  }
  PortTextScope(const PortTextScope&) = delete;
  PortTextScope& operator=(const PortTextScope&) = delete;
  bool HasPort() const { return port_ != nullptr; }

 private:
  tb::GrafPtr port_ = nullptr;
  std::int16_t font_ = 0;
  tb::Style face_ = 0;
  std::int16_t size_ = 0;
};

// Vertex k (0-based) of the stored list, when the record has it.
RealPair RawVertex(tb::Handle element, std::int32_t k) {
  const ElementRecord* e = ElementHeader(element);
  // An index outside the record reads as the origin; k is 0-based while ElementVertex counts from
  // 1.
  if (!e || k < 0 || k >= e->pointCount) return {};
  const Point2DRecord* v = ElementVertex(element, k + 1);
  return {v->first, v->second};
}
void PutRawVertex(tb::Handle element, std::int32_t k, RealPair p) {
  const ElementRecord* e = ElementHeader(element);
  if (!e || k < 0 || k >= e->pointCount) return;
  Point2DRecord* v = ElementVertex(element, k + 1);
  v->first = p.first;
  v->second = p.second;
}

}  // namespace

std::string FormatToleranceValue(double value, std::int16_t precision) {
  tb::Str255 out;
  FormatRealTextTrim2(value, 1, precision, out);
  std::string s = out.Str();
  // Trailing zeros (and a bare separator) go, whatever the separator is.
  const std::size_t sep = s.find_first_not_of("-0123456789");
  // Text without a separator keeps its zeros: "100" stays, while "2.500" becomes "2.5" and "2.00"
  // loses its zeros and then the separator to give "2".
  if (sep != std::string::npos) {
    while (s.size() > sep + 1 && s.back() == '0') s.pop_back();
    if (s.size() == sep + 1) s.pop_back();
  }
  return s;
}

void DrawToleranceTexts(TVQuickDraw& qd, const RealPair& plusAt, const RealPair& minusAt,
                        float angle, double plus, double minus, std::int16_t precision) {
  const tb::Str255 plusText(" +" + FormatToleranceValue(plus, precision));
  const tb::Str255 minusText(" -" + FormatToleranceValue(minus, precision));
  qd.DrawRotatedText(plusAt.second, plusAt.first, angle, plusText.bytes, 1, 4, 1,
                     static_cast<std::int16_t>(plusText.Length()));
  qd.DrawRotatedText(minusAt.second, minusAt.first, angle, minusText.bytes, 1, 4, 1,
                     static_cast<std::int16_t>(minusText.Length()));
}

double MeasureDimensionText(const TLayOut* /*layout*/, const tb::Str255& text, double textSize,
                            std::int16_t font, std::uint8_t face, double* descent) {
  if (descent) *descent = 0;
  // The text is measured at 120 points and scaled to the world size: the
  // pixel width at the drawing scale and the world length of one pixel
  // there cancel, so the width is the world size times the width in
  // points over 120.
  PortTextScope scope(font, face, static_cast<std::int16_t>(kMeasurePoints));
  if (!scope.HasPort()) return 0;
  // With a width of 240 at 120 points and a text size of 0.005, the result is 0.01; a descent of
  // 24 becomes 0.001.
  const double pixels = tb::TextWidth(text.bytes, 1, static_cast<std::int16_t>(text.Length()));
  tb::FontInfo info;
  tb::GetFontInfo(&info);
  if (descent) *descent = textSize / kMeasurePoints * info.descent;
  return textSize / kMeasurePoints * pixels;
}

// Fills d in place, in an order that matters: the text must exist before it is measured, the
// widths before the anchor can be justified, and the anchor before tolerance points and box are
// set from it. Text already in d is kept, and without automatic placement so is the anchor.
void LayOutDimensionText(TLayOut* layout, DimensionTextLayout& d) {
  // 1. Direction; two equal points are no line points.
  RealPair u{0, -1}, n{1, 0};
  // Equal points would make the norm 0 and leave nothing to divide by, so they keep the default
  // direction.
  const bool line = d.firstPoint && d.secondPoint && !(*d.firstPoint == *d.secondPoint);
  if (line) {
    const RealPair diff = Sub(*d.firstPoint, *d.secondPoint);
    // u runs from the second point to the first; n is u turned a quarter: u (1, 0) gives n (0, 1).
    u = Mul(1.0 / Norm(diff), diff);
    n = {-u.second, u.first};
  }
  // 2. Sign of the axes.
  const std::int16_t firstSign = layout ? layout->firstAxisSign : -1;
  const std::int16_t secondSign = layout ? layout->secondAxisSign : 1;
  // Axis signs that differ give 1, as the defaults -1 and 1 do; equal signs give -1 and turn
  // offsets along n to the other side.
  const double s = -(firstSign * secondSign);
  // 3. Text angle.
  const double a = RadiansToDegrees(VectorAngle(&u.second, &u.first));
  d.angle = static_cast<float>(secondSign == -1 ? a : 180 - a);
  // 4. Text.
  if (d.text.Empty()) {
    tb::Str255 value;
    if (layout) {
      const std::uint8_t savedSuffix = layout->dimensionSuffix;
      layout->dimensionSuffix = d.showUnitNames;
      // Lengths take the tool handler's dimension value factor.
      const double factor = layout->toolHandler ? layout->toolHandler->dimensionValueFactor : 1.0;
      // A unit system wins over an angle style; with neither, or without a layout, the text is
      // prefix and suffix alone. Angles are not scaled by the factor.
      if (d.unitSystem) {
        layout->FormatLengthWithUnitSystem(d.value * factor, value, *d.unitSystem, d.precision);
      } else if (d.angleStyle) {
        layout->FormatAngleWithStyle(d.value, value, *d.angleStyle, d.precision);
      }
      layout->dimensionSuffix = savedSuffix;
    }
    std::string joined(FieldText(d.prefix));
    joined += value.Str();
    joined += FieldText(d.suffix);
    // The cut takes from the end, so an overlong text loses its suffix first: 20 + 8 + 10
    // characters keep 3 of the suffix.
    if (joined.size() > 31) joined.resize(31);
    d.text.Assign(joined);
  }
  // 5. Width and descent.
  double descent = 0;
  const tb::Str255 text(d.text.View());
  const double w = MeasureDimensionText(layout, text, d.textSize, d.font, d.face, &descent);
  d.width = w;
  const RealPair v = Mul(s * descent, n);
  // 6. Tolerances, measured at half size.
  double tw = 0;
  if (d.tolerancesShown) {
    const tb::Str255 plus(" +" + FormatToleranceValue(d.plusTolerance, d.precision));
    const tb::Str255 minus(" -" + FormatToleranceValue(d.minusTolerance, d.precision));
    tw = std::max(MeasureDimensionText(layout, plus, d.textSize / 2, d.font, d.face, nullptr),
                  MeasureDimensionText(layout, minus, d.textSize / 2, d.font, d.face, nullptr));
  }
  d.toleranceWidth = tw;
  // 7. Automatic placement.
  if (d.automaticPlacement && d.firstPoint) {
    // The room left over, l - w - tw, is shared out along the line; subtracting a multiple of u
    // moves from the first point toward the second. With l 10, w 3 and tw 1, centred text starts 3
    // along, right-justified text 6, left-justified text 0.
    const double l = d.value;
    RealPair shift{0, 0};
    if (d.justification == 1) shift = Mul(0.5 * (l - w - tw), u);
    if (d.justification == -1) shift = Mul(l - w - tw, u);
    d.anchor = Add(Sub(*d.firstPoint, shift), Mul(s * d.textOffset, n));
  }
  // 8. Tolerance points.
  d.lowerTolerance = Sub(d.anchor, Mul(w, u));
  d.upperTolerance = Add(d.lowerTolerance, Mul(0.5 * d.textSize * s, n));
  // 9. Box.
  const RealPair b0 = Sub(d.anchor, Mul(0.5, v));
  const RealPair e = Mul(w + tw, u);
  // Half the descent is taken off at the bottom and added back to the height, so the top lies one
  // text size from the anchor: size 10 and descent 4 give a box from -2 to 10 along s * n.
  const RealPair h = Add(Mul(s * d.textSize, n), Mul(0.5, v));
  d.box[0] = b0;
  d.box[1] = Sub(b0, e);
  d.box[2] = Add(Sub(b0, e), h);
  d.box[3] = Add(b0, h);
}

// ---- The tool ----------------------------------------------------------------------------------

TDimmTool::TDimmTool() { std::memset(&settings, 0, sizeof settings); }

TDimmTool::~TDimmTool() {
  if (styleList) styleList->Free();
  styleList = nullptr;
}

// False leaves `out` untouched. Index 5 gives the fifth built-in style and 6 the first entry of
// the tool's own list; an index past the end of its list fails. A tool without a list has no
// index, so it gets no built-in style either.
bool TDimmTool::CurrentStyle(DimensionStyle& out) const {
  if (!styleList) return false;
  const std::int32_t k = styleList->currentStyle;
  if (k >= 1 && k < 6) {
    if (!BuiltInDimensionStyles || k > BuiltInDimensionStyles->GetSize()) return false;
    BuiltInDimensionStyles->GetAt(k, out);
    return true;
  }
  if (k >= 6 && k - 5 <= styleList->GetSize()) {
    styleList->GetAt(k - 5, out);
    return true;
  }
  return false;
}

// Without a current style the block stays as it is. Heads, prefix and suffix are no part of a
// style, so a load keeps them too.
void TDimmTool::LoadCurrentStyle() {
  DimensionStyle s;
  if (!CurrentStyle(s)) return;
  DimToolSettings& b = settings;
  b.textFont = s.textFont;
  b.textSize = s.textSize;
  b.textFace = s.textFace;
  b.justification = s.justification;
  b.sizes[0] = s.sizes[0];
  // For other commands the markers, the remaining sizes and the interval keep the block's values,
  // just as the dialog skips them.
  if (commandNumber == 1520 || commandNumber == 1521) {
    b.secondMarker = static_cast<std::uint8_t>(s.secondMarker & 0xFF);
    b.firstMarker = s.firstMarker;
    for (int i = 1; i < 5; ++i) b.sizes[i] = s.sizes[i];
    b.intervalDistance = s.intervalDistance;
  }
  b.decimalPlaces = s.decimalPlaces;
  b.fractionPrecision = s.fractionPrecision;
  b.tolerancesShown = static_cast<std::uint8_t>(s.tolerancesShown & 0xFF);
  b.plusTolerance = s.plusTolerance;
  b.minusTolerance = s.minusTolerance;
  b.dialogUnit = s.dialogUnit;
}

void TDimmTool::CreateStyleList() {
  auto* list = new TDimSettingList();
  try {
    list->Configure();
    DimensionStyle s;
    // This empties the name, so it has to come before the name is set.
    InitDimensionStyle(s);
    tb::Str255 name;
    tb::GetIndString(name, kSpaceNames, kCurrentSettingsName);
    SetStr31Field(s.name, name.View());
    list->Append(s);
  } catch (...) {
    list->Free();
    throw;
  }
  // Index 1 is the first built-in style; the entry just appended would be 6.
  list->currentStyle = 1;
  // The old list goes once its replacement is complete; a failure above frees the half-built list
  // and leaves the tool's list in place.
  if (styleList) styleList->Free();
  styleList = list;
}

void TDimmTool::WriteToolSettings(std::int16_t file) {
  WriteDimensionToolSettings(file, settingsSignature, elementCounter, &settings,
                             kDimToolSettingsSize, styleList);
}

void TDimmTool::ReadToolSettings(std::int16_t file) {
  std::int32_t length = 0;
  ReadToolSettingsHeader(file, length);
  // Everything is read into copies first: a damaged list leaves the tool as
  // it was. A block of another layout is skipped whole.
  DimToolSettings block;
  if (!ReadDimensionSettingsBlock(file, length, &block, kDimToolSettingsSize, kind)) return;
  if (ForeignByteOrderFlag) SwapDimToolSettings(block);
  const std::optional<StoredDimensionStyles> stored = ReadStoredDimensionStyles(file, kind);
  settings = block;
  if (stored) MergeStoredDimensionStyles(*stored, styleList);
  // The current style overrides the style fields just read, so block and list agree; heads, prefix
  // and suffix stay as the file had them. Without a list the whole block stands as read.
  LoadCurrentStyle();
}

void TDimmTool::SetUpOptions(bool fromCommand) {
  if (!fromCommand) return;
  RunDimensionDialog(*this);
}

fw::TView* TDimmTool::CreateOptionsPanel() {
  // The same pair of commands decides which fields are filled, read and loaded from a style, so
  // the tests must change together.
  const short panel =
      (commandNumber == 1520 || commandNumber == 1521) ? kChainedPanel : kRadialPanel;
  return fw::CreateViewsFromTemplate(panel, nullptr);
}

void TDimmTool::FillSettingsDialog(TMyDialView& dialog) {
  DimToolSettings& b = settings;
  const auto unit = static_cast<std::int16_t>(b.dialogUnit);
  dialog.SetFormatRealById(fw::MakeID("PoTo"), b.plusTolerance, tb::Str255(""), 3);
  dialog.SetFormatRealById(fw::MakeID("NeTo"), b.minusTolerance, tb::Str255(""), 3);
  dialog.SetCheckById(fw::MakeID("Tole"), b.tolerancesShown != 0);
  FillTextStyleControls(dialog, b.textSize, b.textFont, b.textFace, b.justification);
  // The end head is shown because command 1522 keeps its start head at 0. The chooser is looked up
  // first, as a panel may lack it.
  if (dialog.FindSubviewById(fw::MakeID("DMC3")))
    dialog.SetControlValueById(fw::MakeID("DMC3"), b.endHead);
  dialog.SetSmallLengthTextById(fw::MakeID("EdT2"), b.sizes[0], nullptr, unit);
  if (commandNumber == 1520 || commandNumber == 1521) {
    for (int i = 0; i < 4; ++i)
      dialog.SetSmallLengthTextById(kLinearSizeFields[i], b.sizes[i + 1], nullptr, unit);
    dialog.SetSmallLengthTextById(fw::MakeID("IntD"), b.intervalDistance, nullptr, unit);
    dialog.SetControlValueById(fw::MakeID("DMC1"), b.firstMarker);
    // The control counts from 1 and the block from 0: marker 0 shows item 1, and reading takes the
    // 1 off again.
    dialog.SetControlValueById(fw::MakeID("DMC2"), b.secondMarker + 1);
  }
  dialog.SetFieldTextById(fw::MakeID("Pref"), Str31Text(b.prefix));
  dialog.SetFieldTextById(fw::MakeID("Sufi"), Str31Text(b.suffix));
  dialog.SetNumberById(fw::MakeID("Pres"), b.decimalPlaces);
  if (dialog.FindSubviewById(fw::MakeID("PrFr")))
    dialog.SetNumberById(fw::MakeID("PrFr"), b.fractionPrecision);
  dialog.SetControlValueById(fw::MakeID("Unit"), b.dialogUnit);
  dialog.RespondToEvent(kDimDialogFilledEvent, &dialog, nullptr);
}

void TDimmTool::ReadSettingsDialog(TMyDialView& dialog) {
  DimToolSettings& b = settings;
  // The unit is read first because the length fields below are parsed in it; with the old unit a
  // typed length would change its size.
  b.dialogUnit = dialog.GetControlValueById(fw::MakeID("Unit"));
  const auto unit = static_cast<std::int16_t>(b.dialogUnit);
  ReadTextAndToleranceControls(dialog, b);
  if (dialog.FindSubviewById(fw::MakeID("DMC3"))) {
    const auto head = static_cast<std::int16_t>(dialog.GetControlValueById(fw::MakeID("DMC3")));
    b.startHead = b.endHead = head;
    // The radius dimension has no head at its centre.
    if (commandNumber == 1522) b.startHead = 0;
  }
  b.sizes[0] = static_cast<float>(dialog.GetSmallLengthTextById(fw::MakeID("EdT2"), nullptr, unit));
  if (commandNumber == 1520 || commandNumber == 1521) {
    for (int i = 0; i < 4; ++i)
      b.sizes[i + 1] =
          static_cast<float>(dialog.GetSmallLengthTextById(kLinearSizeFields[i], nullptr, unit));
    b.intervalDistance =
        static_cast<float>(dialog.GetSmallLengthTextById(fw::MakeID("IntD"), nullptr, unit));
    b.firstMarker = static_cast<std::int16_t>(dialog.GetControlValueById(fw::MakeID("DMC1")));
    b.secondMarker = static_cast<std::uint8_t>(dialog.GetControlValueById(fw::MakeID("DMC2")) - 1);
  }
  tb::Str255 text;
  dialog.GetFieldTextById(fw::MakeID("Pref"), text);
  SetStr31Field(b.prefix, text.View());
  dialog.GetFieldTextById(fw::MakeID("Sufi"), text);
  SetStr31Field(b.suffix, text.View());
  if (dialog.FindSubviewById(fw::MakeID("PrFr")))
    b.fractionPrecision = static_cast<std::int16_t>(dialog.GetNumberById(fw::MakeID("PrFr")));
  b.decimalPlaces = static_cast<std::int16_t>(dialog.GetNumberById(fw::MakeID("Pres")));
}

void FitDimensionPanel(fw::TWindow& window, fw::TView& view, fw::TView& placeholder,
                       fw::TView& panel, const TTool* tool) {
  AssembleOptionsDialog(&window, &placeholder, &panel, tool);
  // The panels are wider than the shared dialog: it widens to hold them,
  // its buttons staying at its right edge; the dialog view fills the window.
  const fw::VCoordinate dw = panel.GetSize().h - placeholder.GetSize().h;
  // A panel of 500 in a placeholder of 440 gives 60: window and placeholder grow by 60 and both
  // buttons move right by 60. A narrower panel changes no widths.
  if (dw > 0) {
    for (fw::TView* v : {static_cast<fw::TView*>(&window), &placeholder}) {
      const fw::VPoint size = v->GetSize();
      v->Resize({size.v, size.h + dw}, false);
    }
    for (const fw::IDType id : {fw::MakeID("CA__"), fw::MakeID("ok  ")}) {
      if (fw::TView* button = window.FindSubviewById(id)) {
        const fw::VPoint at = button->GetLocation();
        button->SetLocation({at.v, at.h + dw}, false);
      }
    }
  }
  view.Resize(window.GetSize(), false);
  if (tool && tool->toolHandler) BindHeadChoosers(window, tool->toolHandler->document);
}

// Walks the view and its subviews depth first. The document is set before LayoutCells, so the
// cells are laid out with it in place.
void BindHeadChoosers(fw::TView& view, TMainDocument* document) {
  if (auto* chooser = dynamic_cast<TDimmHeadsMenuControl*>(&view)) {
    if (auto* heads = dynamic_cast<TDimmHeadsClusterObj*>(chooser->MenuObject())) {
      heads->document = document;
      heads->LayoutCells();
    }
  }
  for (fw::TView* sub : view.GetSubViews())
    if (sub) BindHeadChoosers(*sub, document);
}

fw::TWindow* MakeDimensionDialogWindow() {
  // The shared options dialog names a plain dialog view as its 'VW01'; the
  // dimension dialog is the same template with the dimension dialog view in
  // its place (the class name is the only difference).
  tb::Handle resource = tb::GetResource(fw::kViewResType, kDimensionDialogView);
  if (!resource) tb::Failure(-192, 0, "dialog " + std::to_string(kDimensionDialogView));
  const auto* bytes = static_cast<const std::uint8_t*>(tb::Deref(resource));
  // The change is made in a copy, so the loaded resource still serves the shared dialog with the
  // plain view.
  std::vector<std::uint8_t> copy(bytes, bytes + tb::GetHandleSize(resource));
  static constexpr char kPlain[] = "\x0bTMyDialView";
  static constexpr char kDimension[] = "\x0eTDimDialogView";  // plus one byte of alignment
  const auto at = std::search(copy.begin(), copy.end(), kPlain, kPlain + 12);
  if (at != copy.end()) {
    const auto offset = at - copy.begin();
    copy.erase(at, at + 12);
    // 12 bytes (length 11 and the name) give way to 16 (length 14, the name and one zero), so the
    // bytes after them move by 4 and keep their alignment.
    std::vector<std::uint8_t> name(kDimension, kDimension + 15);
    name.push_back(0);
    copy.insert(copy.begin() + offset, name.begin(), name.end());
  }
  auto* window = dynamic_cast<fw::TWindow*>(fw::CreateViewsFromBytes(copy, nullptr));
  if (!window)
    tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog " + std::to_string(kDimensionDialogView));
  return window;
}

bool RunDimensionDialog(TDimmTool& tool) {
  DimensionDialogParts parts;
  parts.tool = &tool;
  // The address of the pointer is passed, since an accepted dialog replaces the list itself. The
  // lambdas hold a reference to the tool, which has to outlive the dialog.
  parts.styleList = &tool.styleList;
  parts.createPanel = [&tool] { return tool.CreateOptionsPanel(); };
  parts.fill = [&tool](TMyDialView& dialog) { tool.FillSettingsDialog(dialog); };
  parts.read = [&tool](TMyDialView& dialog) { tool.ReadSettingsDialog(dialog); };
  return RunDimensionDialog(parts);
}

bool RunDimensionDialog(const DimensionDialogParts& parts) {
  TTool& tool = *parts.tool;
  TDimSettingList*& styleList = *parts.styleList;
  fw::DialogScope scope{MakeDimensionDialogWindow(), fw::GetCurrentTarget()};
  auto* view = dynamic_cast<TDimDialogView*>(scope.window->FindSubviewById(fw::MakeID("VW01")));
  fw::TView* placeholder = scope.window->FindSubviewById(fw::MakeID("util"));
  fw::TView* panel = parts.createPanel();
  if (!view || !placeholder || !panel) {
    // The panel has not been put into the window yet, so it is freed by hand before the failure.
    if (panel) panel->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog " + std::to_string(kDimensionDialogView));
  }
  FitDimensionPanel(*scope.window, *view, *placeholder, *panel, &tool);
  TDimSettingList* edited = styleList ? new TDimSettingList(*styleList) : nullptr;
  // Captured by reference: setting `edited` to null after it is freed or handed over keeps this
  // from freeing it again.
  tb::OnFailure release([&edited] {
    if (edited) edited->Free();
  });
  view->dialogWindow = scope.window;
  view->dimensionTool = &tool;
  view->editedList = edited;
  const std::int32_t system = tool.layout ? tool.layout->unitSystem : 1;
  if (parts.switchPrecision) SetPreviewViewsState(view, IsImperialUnitSystem(system));
  view->FocusFirstField();
  view->ShowStyleMenu(true);
  if (!edited) {
    // A tool without styles shows its current settings only.
    if (auto* popup = dynamic_cast<fw::TPopup*>(view->FindSubviewById(fw::MakeID("SetM")))) {
      tb::Str255 name;
      tb::GetIndString(name, kSpaceNames, kCurrentSettingsName);
      popup->SetItems({std::string(name.Str())});
      popup->SetCurrentItem(1, false);
    }
    view->SetDimmedById(fw::MakeID("SetM"), true);
  }
  parts.fill(*view);
  const bool accepted = PoseDocumentDialog(*scope.window) == fw::kOkItem;
  // Runs while the view still has the edited list; the next line takes it away before the list is
  // freed or passed to the tool, so the view keeps no stale pointer.
  if (accepted) view->FollowControls();
  view->editedList = nullptr;
  if (!accepted) {
    if (edited) edited->Free();
    edited = nullptr;
    return false;
  }
  parts.read(*view);
  if (edited) {
    if (styleList) styleList->Free();
    styleList = edited;
    edited = nullptr;
  }
  if (tool.layerHandler) tool.layerHandler->EditSelectedOfKind(&tool, 17);
  return true;
}

bool TDimmTool::ApplyTransform(tb::Handle* element, TransformRecord& record,
                               BeforeChangeProc before, void* userData) {
  // The absolute value makes a code and its negative count alike. A refused code returns before
  // the callback is called, with the element untouched.
  switch (std::abs(record.code)) {
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 18:
    case 34:
    case 36:
      return false;
    default:
      return TNotExtudeTool::ApplyTransform(element, record, before, userData);
  }
}

void TDimmTool::GetExtentPoints(tb::Handle element, double& a, double& b, double& c) const {
  a = b = c = 0;
  const ElementRecord* e = ElementHeader(element);
  // Fewer than two points leave all three at 0; otherwise a is the distance between the first two,
  // and b and c stay 0: (0, 0) and (3, 4) give 5.
  if (!e || e->pointCount < 2) return;
  const Point2DRecord* p = ElementVertex(element, 1);
  const Point2DRecord* q = ElementVertex(element, 2);
  a = std::hypot(q->first - p->first, q->second - p->second);
}

double TDimmTool::MeasureText(const tb::Str255& text, double size, std::int16_t font,
                              std::uint8_t face, double* descent) const {
  return MeasureDimensionText(layout, text, size, font, face, descent);
}

bool TDimmTool::GetDimensionPoints(std::int16_t, tb::Handle, RealPair&, RealPair&) const {
  return false;
}

void TDimmTool::GetTextReferencePoints(tb::Handle, std::int16_t, RealPair out[4]) const {
  for (int k = 0; k < 4; ++k) out[k] = {};
}

// With a count of 0 the loops over dimensions below make no pass; a tool with dimensions has to
// answer this together with GetDimensionPoints and the text methods.
std::int16_t TDimmTool::DimensionCount(tb::Handle) const { return 0; }
void TDimmTool::GetDimensionText(tb::Handle, std::int16_t, tb::Str255& out) const {
  out = tb::Str255();
}
void TDimmTool::SetDimensionText(tb::Handle, std::int16_t, const tb::Str255&) {}

// Text points are stored after the VertexCount vertices, one for each dimension. The result is
// 0-based for RawVertex: with 4 vertices, dimension 1 gives 4 and dimension 2 gives 5.
std::int32_t TDimmTool::TextPointVertex(tb::Handle element, std::int16_t i) const {
  return VertexCount(element) + i - 1;
}

// Writes the text point in the dimension's own frame: along the line from p to q, and across it,
// with w being u turned clockwise. For p (0, 0), q (10, 0) and a text point (4, 3), along is 4 and
// across -3.
void TDimmTool::WriteDimensionTextLines(std::int16_t stream, tb::Handle element) {
  tb::Str255 label;
  tb::GetIndString(label, kElementLabels, kDimensionTextLabel);
  const std::int16_t count = DimensionCount(element);
  for (std::int16_t i = 1; i <= count; ++i) {
    RealPair p, q;
    GetDimensionPoints(i, element, p, q);
    const RealPair diff = Sub(q, p);
    const double len = Norm(diff);
    // Points that coincide have no direction; the zero vector avoids a division by 0 and makes
    // both distances 0.
    const RealPair u = len > 0 ? Mul(1.0 / len, diff) : RealPair{0, 0};
    const RealPair w{u.second, -u.first};
    const RealPair tp = Sub(RawVertex(element, TextPointVertex(element, i)), p);
    tb::Str255 along, across, text;
    if (layout) {
      layout->FormatLength(Dot(tp, u), along);
      layout->FormatLength(Dot(tp, w), across);
    }
    GetDimensionText(element, i, text);
    std::string line = label.Str() + '\t' + std::to_string(i) + '\t' + along.Str() + '\t' +
                       across.Str() + '\t' + text.Str() + '\r';
    StreamWriteTextLine(stream, layerHandler ? layerHandler->textIndent : 0, tb::Str255(line));
  }
}

// The reverse of WriteDimensionTextLines: one slot for each dimension, in order. Along 4 and
// across -3 on the line (0, 0) to (10, 0) put the text point back at (4, 3).
void TDimmTool::PlaceDimensionTexts(tb::Handle element, const std::uint8_t* entries) {
  if (!entries) return;
  const std::int16_t count = DimensionCount(element);
  for (std::int16_t i = 1; i <= count; ++i) {
    const std::uint8_t* entry = entries + std::size_t(i - 1) * kPlacementEntrySize;
    std::int32_t index = 0;
    double along = 0, across = 0;
    std::memcpy(&index, entry, 4);
    // A slot without its own number is taken as not given, and that dimension keeps its text and
    // place.
    if (index != i) continue;
    std::memcpy(&along, entry + 4, 8);
    std::memcpy(&across, entry + 12, 8);
    const std::uint8_t* text = entry + 20;
    SetDimensionText(
        element, i, tb::Str255(std::string_view(reinterpret_cast<const char*>(text + 1), text[0])));
    RealPair p, q;
    GetDimensionPoints(i, element, p, q);
    const RealPair diff = Sub(q, p);
    const double len = Norm(diff);
    const RealPair u = len > 0 ? Mul(1.0 / len, diff) : RealPair{0, 0};
    const RealPair w{u.second, -u.first};
    const RealPair t = Add(Add(p, Mul(along, u)), Mul(across, w));
    PutRawVertex(element, TextPointVertex(element, i), t);
  }
  ComputeElementBounds(element);
}

void TDimmTool::MoveDimensionTextToMiddle(tb::Handle element, std::int16_t segment,
                                          const Point2DRecord& point) {
  RealPair r[4];
  GetTextReferencePoints(element, segment, r);
  // The text point need not be the middle, so it is shifted by the distance from the middle of the
  // four reference points to the target: centre (5, 2) and target (8, 2) move it by (3, 0).
  const RealPair centre = Mul(0.25, Add(Add(r[0], r[1]), Add(r[2], r[3])));
  const std::int32_t k = TextPointVertex(element, segment);
  PutRawVertex(element, k,
               Add(RawVertex(element, k), Sub(RealPair{point.first, point.second}, centre)));
  ComputeElementBounds(element);
}

void TDimmTool::MoveTextPoint(tb::Handle element, std::int16_t i, const RealPair& point,
                              bool follow) {
  RealPair p = point;
  if (follow) {
    RealPair r[4];
    GetTextReferencePoints(element, i, r);
    // From the middle of the box to r[0] is half of r[0] - r[1] plus half of r[0] - r[3], so this
    // is where r[0] lies when the box is centred on the point. With r[0] (0, 0), r[1] (4, 0) and
    // r[3] (0, 2), the point (10, 10) gives (8, 9).
    p = Add(p, Add(Mul(0.5, Sub(r[0], r[1])), Mul(0.5, Sub(r[0], r[3]))));
  }
  PutRawVertex(element, TextPointVertex(element, i), p);
  ComputeElementBounds(element);
}
