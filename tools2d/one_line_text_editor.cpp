#include "tools2d/one_line_text_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "context/output_state.h"
#include "core/alerts.h"
#include "core/layout.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/text_style_palette.h"
#include "document/update_area.h"
#include "platform/failures/failures.h"
#include "platform/fonts/script_fonts.h"
#include "platform/framework/window.h"
#include "platform/host/keys.h"
#include "platform/quickdraw/ports.h"
#include "platform/text/script_text.h"
#include "platform/textedit/textedit.h"
#include "tools2d/one_line_text.h"
#include "tools2d/unit_helpers.h"

ORB_FW_DEFINE_CLASS(TUneLineTEView, TTEView)

namespace {

constexpr std::int16_t kTooSmallMessage = 160;
constexpr std::int16_t kTooLargeMessage = 161;
// Sizes on screen the editor can show.
constexpr double kSmallestShownSize = 6;
constexpr double kLargestShownSize = 500;

bool IsBlack(const tb::RGBColor& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }

// Makes `view` its window's target (or the chain's when it is in none).
void Target(fw::TView* view) {
  if (!view) return;
  if (fw::TWindow* window = view->GetWindow())
    window->SetTarget(view);
  else
    view->TakeTargetRole();
}

}  // namespace

TUneLineTEView::TUneLineTEView() {
  SetMaxLength(kOneLineTextMaxChars);
  // One line that grows with its text.
  SetWordWrap(false, false);
  SetSizeDeterminer(fw::SizeDeterminer::kSizeVariable, fw::SizeDeterminer::kSizeVariable);
}

void TUneLineTEView::DoPostCreate() {
  TTEView::DoPostCreate();
  SetWordWrap(false, false);
  SetSizeDeterminer(fw::SizeDeterminer::kSizeVariable, fw::SizeDeterminer::kSizeVariable);
}

double TUneLineTEView::ScaleRatio() const {
  const TLayOut* layout = tool_ ? tool_->layout : nullptr;
  const double r = layout ? layout->LayOutZoomFactor() : 1.0;
  return r > 0 && std::isfinite(r) ? r : 1.0;
}

void TUneLineTEView::GetTextString(tb::Str255& out) const {
  std::string text = GetText();
  if (text.size() > std::size_t(kOneLineTextMaxChars)) text.resize(kOneLineTextMaxChars);
  out = tb::Str255(text);
}

void TUneLineTEView::WriteBack() {
  if (placing_ || !element_ ||
      tb::GetHandleSize(element_) != static_cast<std::int32_t>(sizeof(TextElement)))
    return;
  const tb::TextStyle& style = GetTextStyle();
  const auto size =
      RoundDisplaySize(static_cast<std::int32_t>(std::lround(style.tsSize / ScaleRatio())));
  tb::Str255 text;
  GetTextString(text);
  TextElement& t = *TextRecord(element_);
  t.pointSize = static_cast<std::int16_t>(std::clamp<std::int32_t>(size, 1, 32767));
  t.face = style.tsFace;
  t.font = style.tsFont;
  t.header.penColour = style.tsColor;
  t.justification = GetJustification();
  std::memcpy(t.text, text.bytes, std::size_t(text.Length()) + 1);
}

// ---- Keys, menus, style ---------------------------------------------------------------------

void TUneLineTEView::RespondToKeyDown(const tb::EventRecord& event) {
  const auto ch = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  if (!(event.modifiers & tb::cmdKey)) {
    if (ch == host::kReturnChar) return;
    if (ch == host::kEnterChar) {
      EndEditing();
      return;
    }
  }
  TTEView::RespondToKeyDown(event);
}

void TUneLineTEView::PrepareMenus() {
  TTEView::PrepareMenus();
  // The text style palette shows the style at the selection start, in
  // points while an element is open.
  const tb::TextStyle style = GetStyleAt(GetSelStart());
  double size = style.tsSize;
  if (element_) size /= ScaleRatio();
  TextAttributesRecord shown;
  shown.size = static_cast<std::int16_t>(std::clamp<long>(std::lround(size), 1, 32767));
  shown.style = style.tsFace;
  shown.font = style.tsFont;
  shown.justification = GetJustification();
  shown.colour = style.tsColor;
  TrackMenuExtent(shown);
}

std::int16_t TUneLineTEView::ValidateBeforeLeaving() {
  DiscardLastCommand();
  return TTEView::ValidateBeforeLeaving();
}

void TUneLineTEView::RunMenuCommand(fw::CommandNumber command) {
  if (command == fw::cUndo && element_) EndEditing();
  TTEView::RunMenuCommand(command);
}

void TUneLineTEView::RedrawText(std::int32_t, std::int32_t, std::int16_t mode,
                                const tb::TextStyle& style, bool redraw) {
  TTEView::RedrawText(0, GetTextLength(), mode, style, redraw);
  WriteBack();
}

void TUneLineTEView::Draw(const fw::VRect& area) {
  tb::RGBColor back;
  tb::GetBackColor(&back);
  if (whitened_) {
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBBackColor(&white);
  }
  TTEView::Draw(area);
  tb::RGBBackColor(&back);
}

// ---- Opening and closing --------------------------------------------------------------------

bool TUneLineTEView::PlaceOverElement(tb::Handle* element, const tb::Point* where) {
  if (!element || !*element ||
      tb::GetHandleSize(*element) != static_cast<std::int32_t>(sizeof(TextElement)))
    return false;
  element_ = *element;
  tool_ = dynamic_cast<TOneLineTextTool*>(ToolOfElement(*element));
  if (!tool_) {
    element_ = tb::kNoHandle;
    return false;
  }
  const double r = ScaleRatio();
  // Typing in a script other than Roman: the text opens in a font that has
  // the script's glyphs, which becomes the current text font too. A text
  // with characters starts from its own font and takes the new one only
  // when each of its characters has a code in the new font's script, in
  // which its bytes are then kept; otherwise it keeps its font.
  const bool hadText = TextRecord(*element)->text[0] > 0;
  const std::int16_t current =
      hadText || !tool_->toolHandler ? TextRecord(*element)->font : tool_->toolHandler->textFont;
  if (std::int16_t font = 0; FontForScript(current, &font)) {
    const TextElement& t = *TextRecord(*element);
    const std::string bytes(reinterpret_cast<const char*>(t.text + 1), t.text[0]);
    const int from = tb::TextScriptOf(tb::ScriptOfFont(t.font));
    const int to = tb::TextScriptOf(tb::ScriptOfFont(font));
    std::string kept = bytes;
    if (from != to) kept = tb::Utf8ToScript(tb::ScriptToUtf8(bytes, from), to);
    if (kept.size() <= 255 && tb::ScriptToUtf8(kept, to) == tb::ScriptToUtf8(bytes, from)) {
      TextRecord(*element)->font = font;
      if (kept != bytes) SetOneLineTextString(*tool_, *element, tb::Str255(kept));
      if (tool_->toolHandler) tool_->toolHandler->textFont = font;
    }
  }
  tool_->ComputeElementBounds(*element);

  // The sizes the editor would show: a new text is checked at the size the
  // text style palette's size control shows (the tool handler's current
  // size without a palette), a text with characters at its own size.
  const bool hasText = TextRecord(*element)->text[0] > 0;
  std::int16_t smallest = PaletteTextSize(
      tool_->toolHandler ? static_cast<std::int16_t>(std::trunc(tool_->toolHandler->textSize))
                         : TextRecord(*element)->pointSize);
  std::int16_t largest = smallest;
  if (hasText) {
    smallest = 30000;
    largest = -30000;
    tool_->IsTextBlock(*element, &smallest, &largest);
  }
  std::int16_t refusal = 0;
  if (r * smallest < kSmallestShownSize) {
    refusal = kTooSmallMessage;
  } else if (r * largest > kLargestShownSize) {
    refusal = kTooLargeMessage;
  }
  if (refusal != 0) {
    // The editor lets go of the element before the alert: while the alert
    // waits for its answer the drawing may end the edit, which must then
    // find nothing open.
    TOneLineTextTool* tool = tool_;
    element_ = tb::kNoHandle;
    tool_ = nullptr;
    AlertErrorFromList(refusal);
    // A new text is disposed; one that stands in the drawing (an import may
    // leave one without characters) belongs to the list and stays.
    TLayerG* list = tool->layerHandler ? tool->layerHandler->list2D : nullptr;
    std::int32_t index = -1;
    if (!hasText && !(list && list->ObjectListIndexOf(*element, &index)))
      tool->DisposeElement(element);
    return false;
  }

  // The editor shows the element's text in its style at its size on screen;
  // the element takes nothing back while the editor is being set up.
  const TextElement t = *TextRecord(*element);
  placing_ = true;
  tb::ScopeExit placed([this] { placing_ = false; });
  tb::TextStyle style;
  style.tsFont = t.font;
  style.tsFace = t.face;
  style.tsSize = static_cast<std::int16_t>(
      RoundDisplaySize(static_cast<std::int32_t>(std::lround(r * t.pointSize))));
  style.tsColor = t.header.penColour;
  SetJustification(t.justification, false);
  SetTextStyle(style, false);
  SetText(std::string(reinterpret_cast<const char*>(t.text + 1), t.text[0]), false);
  SetSelection(0, std::min<std::int32_t>(16000, GetTextLength()), false);

  // The frame: over the text box on screen, moved so that the click (or the
  // box's centre) keeps its place relative to the text.
  const TLayOut* layout = tool_->layout;
  auto toScreen = [layout](const Point2DRecord& p) {
    return layout ? layout->LayOutWorldToScreenPointF({p.first, p.second})
                  : RealPair{p.first, p.second};
  };
  double bounds[4];
  VertexListBounds(t.box, 4, bounds);
  const RealPair a = toScreen(Point2DRecord{bounds[0], bounds[1], 0});
  const RealPair b = toScreen(Point2DRecord{bounds[2], bounds[3], 0});
  const fw::VRect box{static_cast<fw::VCoordinate>(std::floor(std::min(a.first, b.first))),
                      static_cast<fw::VCoordinate>(std::floor(std::min(a.second, b.second))),
                      static_cast<fw::VCoordinate>(std::ceil(std::max(a.first, b.first))),
                      static_cast<fw::VCoordinate>(std::ceil(std::max(a.second, b.second)))};
  const double anchorV = where ? where->v : (box.top + box.bottom) / 2.0;
  const double anchorH = where ? where->h : (box.left + box.right) / 2.0;
  // The editor stands over the box first, so that it lays its text out
  // where it is seen (an idle editor has an empty frame).
  SetFrame(box, false);
  fw::VRect frame = box;
  if (hasText) frame = fw::VRect::FromPointSize(box.TopLeft(), TextExtent());
  double frameV = (frame.top + frame.bottom) / 2.0;
  double frameH = (frame.left + frame.right) / 2.0;
  if (where) {
    const RealPair c1 = toScreen(t.box[0]), c2 = toScreen(t.box[1]), c4 = toScreen(t.box[3]);
    auto fraction = [&](const RealPair& to) {
      const double dv = to.first - c1.first, dh = to.second - c1.second;
      const double l2 = dv * dv + dh * dh;
      return l2 > 0 ? ((where->v - c1.first) * dv + (where->h - c1.second) * dh) / l2 : 0.5;
    };
    frameH = frame.left + fraction(c2) * (frame.right - frame.left);
    frameV = frame.bottom - fraction(c4) * (frame.bottom - frame.top);
  }
  const fw::VPoint shift{static_cast<fw::VCoordinate>(std::lround(anchorV - frameV)) + 1,
                         static_cast<fw::VCoordinate>(std::lround(anchorH - frameH))};
  frame = frame.Offset(shift);

  SetFrame(frame, true);
  Show(true, true);
  ViewEnable(true, false);
  if (where) {
    const std::int32_t offset = OffsetAt(fw::VPoint{where->v, where->h} - frame.TopLeft());
    SetSelection(offset, offset, false);
  }
  return true;
}

void TUneLineTEView::BeginEditing(tb::Handle* element, const tb::Point* where) {
  if (element_) EndEditing();
  if (!PlaceOverElement(element, where)) return;
  whitened_ = IsBlack(DrawingBackgroundColour());
  TextElement& t = *TextRecord(element_);
  t.inEdit = 1;
  // The drawing under the element is drawn again at once, now without it.
  if (TLayerHandler* store = tool_->layerHandler) store->DrawWorldRectNow(ElementBounds(t.header));
  ForceRedraw();
  Target(this);
  if (tool_->toolHandler) tool_->toolHandler->textEditBusy = 1;
}

void TUneLineTEView::EndEditing() {
  if (!element_) return;
  whitened_ = false;
  SetSelection(0, 0, false);
  if (HasTE() && PrepareTE()) tb::TEDeactivate(GetHTE());
  WriteBack();
  TOneLineTextTool* tool = tool_;
  tb::Handle element = element_;
  TextRecord(element)->inEdit = 0;
  ViewEnable(false, false);
  Show(false, true);

  TLayerHandler* store = tool->layerHandler;
  UpdateArea area;
  UpdateAreaInitForView(area, store ? store->ViewIndex() : 1);
  UpdateAreaAddElement(area, element);
  tool->ComputeElementBounds(element);
  // Forgotten before the element may go, so that nothing here names it.
  element_ = tb::kNoHandle;
  tool_ = nullptr;
  if (TextRecord(element)->text[0] > 0) {
    UpdateAreaAddElement(area, element);
  } else if (store && store->list2D) {
    // An empty text does not survive editing; the list frees it.
    store->list2D->ObjectListRemove(&element);
  }
  if (store) store->InvalidateArea(area);

  SetFrame(fw::VRect{}, false);
  if (tool->toolHandler) tool->toolHandler->textEditBusy = 0;
  Target(GetSuperView());
}
