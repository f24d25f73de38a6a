/*
 * Changes the scale of a drawing and runs the dialog that asks for it. DrawingScaleDialog fills
 * its controls from the layout, writes the answers back, and settles on one scale, typed or taken
 * from a list. That scale goes to ConfirmScaleChange, which asks the user when text would become
 * too small or too large, and then to ChangeDrawingScale. The latter stores the scale and passes
 * the ratio of old to new scale to the elements of every space. The layout is the shared state
 * throughout, so the ratio must be taken before the new scale is stored.
 */
#include "document/drawing_scale.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "context/attribute_entries.h"
#include "core/alerts.h"
#include "core/attribute_table.h"
#include "core/layout.h"
#include "core/picture_helpers.h"
#include "core/stream_stack.h"
#include "core/view_helpers.h"
#include "document/document_commands.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_tables.h"
#include "document/text_dialogs.h"
#include "document/undo_file.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_strings.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/my_dial_view.h"

namespace {

constexpr std::int16_t kScaleDialog = 2010;
constexpr std::int16_t kMessageList = 162;
constexpr std::int16_t kTextSizeMessage = 162;
constexpr std::int16_t kButtonList = 163;
constexpr std::int16_t kCancelButton = 4;
constexpr std::int16_t kContinueButton = 6;
constexpr std::int16_t kLineHeadsSlot = 3;
constexpr std::int16_t kArchitecturalMenu = 800;
constexpr std::int16_t kEngineeringMenu = 801;
constexpr std::int16_t kScaleTableSize = 30;

constexpr fw::IDType kMainView = fw::MakeID("VW01");
constexpr fw::IDType kScaleField = fw::MakeID("EsRe");
constexpr fw::IDType kPagesAcross = fw::MakeID("#PaH");
constexpr fw::IDType kPagesDown = fw::MakeID("#PaV");
constexpr fw::IDType kPageBreaks = fw::MakeID("PagB");
constexpr fw::IDType kScaleTexts = fw::MakeID("STCB");
constexpr fw::IDType kElementSwitch = fw::MakeID("RDCB");
constexpr fw::IDType kReduceOn = fw::MakeID("RECB");
constexpr fw::IDType kReducePercent = fw::MakeID("ReEn");
constexpr fw::IDType kScaleSource = fw::MakeID("RaCl");
constexpr fw::IDType kArchitecturalItem = fw::MakeID("Arch");
constexpr fw::IDType kEngineeringItem = fw::MakeID("Inge");
constexpr fw::IDType kArchitecturalChoice = fw::MakeID("RaC1");
constexpr fw::IDType kEngineeringChoice = fw::MakeID("RaC2");
// The radio index of the typed scale; indexes 1 and 2 are the architectural and the engineering
// list, and scaleKind holds the same numbers.
constexpr std::int16_t kTypedScale = 3;

// The factor of a 1-based item of the architectural (menu 800) or the
// engineering (menu 801) scale list; 0 when the item has none.
double ScaleListFactor(std::int16_t menu, std::int16_t item) {
  if (item < 1 || item > kScaleTableSize) return 0.0;
  return MenuItemNumber(menu, item);
}

// The item of a scale list that gives the drawing's scale: the one chosen
// last when it still does, else the first that does; 0 when none does.
std::int16_t ListItemOf(std::int16_t menu, std::int16_t chosen, double scale) {
  // The comparison is exact. If items 2 and 5 both give 48 and 5 was chosen last, 5 stays chosen
  // instead of jumping to 2.
  if (ScaleListFactor(menu, chosen) == scale) return chosen;
  for (std::int16_t item = 1; item <= kScaleTableSize; ++item)
    if (ScaleListFactor(menu, item) == scale) return item;
  return 0;
}

// A scale list shows its items' names without the numbers they carry
// ("1/4\" = 1'-0\" *48" shows as 1/4" = 1'-0").
void ShowScaleNames(fw::TView& view, fw::IDType id) {
  auto* list = dynamic_cast<fw::TPopup*>(view.FindSubviewById(id));
  if (!list) return;
  std::vector<std::string> names;
  for (std::int16_t i = 1; i <= list->CountItems(); ++i) {
    std::string name = list->GetItemText(i);
    // Without a '*', find gives npos and substr keeps the whole name.
    name = name.substr(0, name.find('*'));
    // Drops the blanks left before the '*'. For a name of blanks only, npos + 1 wraps to 0 and the
    // name becomes empty.
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  // The choice is read before the names are replaced and put back afterwards. Factors are looked
  // up by menu number and item, not from this control, so the shortened names don't affect them.
  const std::int16_t current = list->GetCurrentItem();
  list->SetItems(names);
  list->SetCurrentItem(current, false);
}

// The 2D symbol definitions.
std::vector<tb::Handle> SymbolDefinitions2D(const TMainDocument& document) {
  std::vector<tb::Handle> out;
  const std::uint32_t count = NamedEntryCount(document, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    const NamedEntryRecord r = NamedEntry(document, 2, i);
    if (r.definition) out.push_back(tb::Handle(r.definition));
  }
  return out;
}

// Widens the caller's range by one element's text sizes: 9 to 12 with an element of 10 to 24
// becomes 9 to 24. Elements without a tool or without text leave it as it was.
void WidenTextRange(tb::Handle element, std::int16_t& smallest, std::int16_t& largest) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  // Starts inverted, so that a tool that answers true but reports no size leaves l below s and is
  // skipped.
  std::int16_t s = 30000, l = -30000;
  if (!tool->IsTextBlock(element, &s, &l) || l < s) return;
  smallest = std::min(smallest, s);
  largest = std::max(largest, l);
}

// The user-defined line heads (after the built-in ones) have their length
// and width multiplied by the ratio.
void ScaleUserLineHeads(TMainDocument& document, double ratio) {
  auto* table = dynamic_cast<TAttributeTableAccess*>(document.attributeTables[kLineHeadsSlot]);
  if (!table) return;
  const std::int16_t count = table->CountEntries();
  // Entries count from 1. With 10 built-in heads and 12 entries, only 11 and 12 are scaled.
  for (std::int16_t n = std::int16_t(table->BuiltInEntryCount() + 1); n <= count; ++n) {
    LineHeadEntry head;
    table->GetEntry(n, &head);
    head.length = static_cast<float>(head.length * ratio);
    head.width = static_cast<float>(head.width * ratio);
    table->SetEntry(n, &head);
  }
}

// Asks every element of the list to adapt to the ratio; with `undo` each
// element is recorded just before it changes (one walk: the record is
// still in the cache when it is adapted), all of it as one edit.
void AdaptListElements(TLayerG& list, double ratio, bool scaleTexts, TUnDo* undo,
                       TLayerHandler* space) {
  if (undo && space) {
    undo->Begin(space);
    undo->BeginBatch(kStreamWrite);
  }
  // Ends the batch when the function is left, also by an exception, so that an opened batch can't
  // stay open. Without undo it holds null and does nothing.
  struct Closer {
    TUnDo* u;
    ~Closer() {
      if (u) u->EndBatch();
    }
  } closer{undo && space ? undo : nullptr};
  const std::int32_t count = list.ElementCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const tb::Handle h = list.ElementAt(i);
    if (!h) continue;
    if (closer.u) {
      // Element i has the one-based position i + 1; the cursor is set to it before the element is
      // recorded.
      list.forwardCursor = i + 1;
      closer.u->RecordElement(h, false);
    }
    if (TTool* tool = ToolOfElement(h)) tool->ComputeElementBoundsOf(h, ratio, scaleTexts);
  }
}

}  // namespace

void TextSizeRange(TMainDocument& document, std::int16_t& smallest, std::int16_t& largest) {
  // An inverted start: if no text is found, largest stays below smallest, which ConfirmScaleChange
  // reads as nothing to check.
  smallest = 30000;
  largest = 0;
  for (tb::Handle definition : SymbolDefinitions2D(document))
    WidenTextRange(definition, smallest, largest);
  TLayerHandler* space = document.currentSpace;
  if (!space || !space->list2D) return;
  const std::int32_t count = space->list2D->ElementCount();
  for (std::int32_t i = 0; i < count; ++i)
    if (const tb::Handle h = space->list2D->ElementAt(i)) WidenTextRange(h, smallest, largest);
}

// Items outside 1 to 30 give 0, so a caller must test the factor before using it as a scale.
double UnitFactor(std::int16_t item) { return ScaleListFactor(kArchitecturalMenu, item); }
double UnitFactorAlt(std::int16_t item) { return ScaleListFactor(kEngineeringMenu, item); }

// True means the change may go ahead, either because no question was needed or because the user
// agreed. The scale must not be zero, since it is divided by here; the dialog raises it to the
// minimum first.
bool ConfirmScaleChange(TMainDocument& document, double scale) {
  std::int16_t smallest = 0, largest = 0;
  TextSizeRange(document, smallest, largest);
  if (largest < smallest || !document.layout) return true;
  const double ratio = document.layout->drawingScale / scale;
  // Going from 48 to 480 gives a ratio of 0.1: a smallest size of 12 would become 1.2, so the user
  // is asked. Both limits are exclusive, so exactly 2 also asks.
  if (ratio * smallest > 2.0 && ratio * largest < 25000.0) return true;
  tb::Str255 message, cancel, proceed;
  tb::GetIndString(message, kMessageList, kTextSizeMessage);
  tb::GetIndString(cancel, kButtonList, kCancelButton);
  tb::GetIndString(proceed, kButtonList, kContinueButton);
  // Only answer 2 goes ahead; any other keeps the scale.
  return ShowMessageAlert(cancel, proceed, tb::Str255(), message, 2, 1) == 2;
}

// Applies the scale without asking, so a caller that wants the text size question runs
// ConfirmScaleChange first. False means that nothing was changed.
bool ChangeDrawingScale(TMainDocument& document, double scale, bool scaleTexts,
                        bool elementSwitch) {
  TLayOut* layout = document.layout;
  // Must come before the clamp: std::max would let both NaN and positive infinity through.
  if (!layout || !std::isfinite(scale)) return false;
  scale = std::max(scale, kMinimumDrawingScale);
  // Compared after the clamp, so a request below the minimum is no change when the drawing is
  // already at the minimum.
  if (scale == layout->drawingScale) return false;
  // From 48 to 96 the ratio is 0.5. It needs the old scale, which the next line overwrites.
  const double ratio = layout->drawingScale / scale;
  layout->drawingScale = scale;
  document.SetChangeCount(document.GetChangeCount() + 1);

  // Symbol definitions and line heads belong to the document, not to a space, so they are adapted
  // once, outside the loop over the spaces.
  if (scaleTexts) {
    for (tb::Handle definition : SymbolDefinitions2D(document))
      if (TTool* tool = ToolOfElement(definition))
        tool->ComputeElementBoundsOf(definition, ratio, true);
    ScaleUserLineHeads(document, ratio);
  }

  TToolHandler* tools = document.toolHandler;
  // Holds the dialog's element switch in the tool handler for the length of the walk only; it is
  // cleared right after the loop.
  if (tools) tools->rescaleSwitch = elementSwitch ? 1 : 0;
  // The current space's elements are recorded for undo as they adapt.
  ResetFontCounters();
  for (std::int16_t n = 1; n <= kSpaceCount; ++n) {
    TLayerHandler* space = document.Space(n);
    if (!space || !space->list2D) continue;
    const bool current = space == document.currentSpace;
    AdaptListElements(*space->list2D, ratio, scaleTexts, current ? document.undo : nullptr,
                      current ? space : nullptr);
  }
  if (tools) tools->rescaleSwitch = 0;

  layout->LayOutBuildZoomSteps();
  document.RefreshToolPaletteView();
  // Dividing by the ratio offsets the new scale: from 48 to 96 a view scale of 1 becomes 2.
  layout->LayOutSetZoomScale(layout->viewScale / ratio, true);
  if (layout->view) layout->view->InvalidateVisible();
  RedrawDrawingWindows(document);
  return true;
}

// True means that the dialog was confirmed, even if the scale stayed the same; false that it was
// cancelled or there is no layout.
bool DrawingScaleDialog(TMainDocument& document) {
  TLayOut* layout = document.layout;
  if (!layout) return false;
  fw::DialogScope scope{fw::MakeDialogWindow(kScaleDialog), fw::GetCurrentTarget()};
  fw::TWindow* window = scope.window;
  auto* view = window ? dynamic_cast<TMyDialView*>(window->FindSubviewById(kMainView)) : nullptr;
  auto* scaleField =
      view ? dynamic_cast<TFormatRealNumberText*>(view->FindSubviewById(kScaleField)) : nullptr;
  auto* percentField =
      view ? dynamic_cast<TFormatRealNumberText*>(view->FindSubviewById(kReducePercent)) : nullptr;
  // Both fields are used unchecked from here on. They are looked up through the view, so this test
  // covers a missing view too.
  if (!scaleField || !percentField) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 2010");

  TLayerHandler* space = document.currentSpace;
  scaleField->SetFormat(1, layout->decimals);
  scaleField->SetReal(layout->drawingScale, false);
  view->SetNumberById(kPagesAcross, layout->pagesAcross);
  view->SetNumberById(kPagesDown, layout->pagesDown);
  view->SetCheckById(kPageBreaks, space && space->pageBreaksShown);
  view->SetCheckById(kScaleTexts, false);
  view->SetCheckById(kElementSwitch, false);
  view->SetCheckById(kReduceOn, layout->reduceOn != 0);
  percentField->SetFormat(1, 2);
  percentField->SetReal(layout->reducePercentage, false);
  for (fw::IDType id : {kArchitecturalItem, kEngineeringItem}) ShowScaleNames(*view, id);
  // The two scale lists are the architectural and engineering scales of
  // feet and inches: a metric drawing is offered the typed scale only. A
  // list none of whose items gives the drawing's scale is not offered as
  // its source, and a list shows the item that gives it: OK alone keeps
  // the scale.
  const bool metric = layout->LayOutIsMetricUnits();
  const std::int16_t items[2] = {
      ListItemOf(kArchitecturalMenu, layout->architecturalScale, layout->drawingScale),
      ListItemOf(kEngineeringMenu, layout->engineeringScale, layout->drawingScale)};
  const std::int16_t kind = layout->scaleKind;
  // The test of kind comes first, as it keeps the index kind - 1 at 0 or 1.
  const bool listWithoutItem = (kind == 1 || kind == 2) && items[kind - 1] == 0;
  view->SelectRadioIndexById(kScaleSource, metric || listWithoutItem ? kTypedScale : kind);
  // Picks the item a list shows: the one that gives the scale, else the last chosen if it has a
  // factor, else the first. With no match and nothing chosen, 0 and 0 show item 1.
  const auto shown = [](std::int16_t menu, std::int16_t item, std::int16_t chosen) {
    return item > 0 ? item : ScaleListFactor(menu, chosen) > 0 ? chosen : std::int16_t{1};
  };
  view->SetControlValueById(kArchitecturalItem,
                            shown(kArchitecturalMenu, items[0], layout->architecturalScale));
  view->SetControlValueById(kEngineeringItem,
                            shown(kEngineeringMenu, items[1], layout->engineeringScale));
  for (fw::IDType id :
       {kArchitecturalChoice, kEngineeringChoice, kArchitecturalItem, kEngineeringItem})
    view->SetDimmedById(id, metric);

  // A field that does not hold a valid number shows its alert and the
  // dialog stays open; only a confirmed dialog with valid fields goes on.
  for (;;) {
    // Leaving here on cancel is harmless to the layout, as nothing has been written to it yet.
    if (PoseDocumentDialog(*window) != fw::kOkItem) return false;
    TFormatRealNumberText* bad = nullptr;
    std::int16_t code = fw::kValidValue;
    // Stops at the first invalid field, so each round shows one alert at most.
    for (TFormatRealNumberText* field : {scaleField, percentField}) {
      code = field->Validate();
      if (code != fw::kValidValue) {
        bad = field;
        break;
      }
    }
    if (!bad) break;
    fw::ShowValidationAlert(*bad, code);
  }

  double scale = std::max(scaleField->GetReal(), kMinimumDrawingScale);
  // The old page settings are kept for the comparison at the end, because the next lines overwrite
  // them.
  const std::int16_t oldAcross = layout->pagesAcross, oldDown = layout->pagesDown;
  const std::uint8_t oldReduce = layout->reduceOn;
  const double oldPercent = layout->reducePercentage;
  layout->pagesAcross = static_cast<std::int16_t>(view->GetNumberById(kPagesAcross));
  layout->pagesDown = static_cast<std::int16_t>(view->GetNumberById(kPagesDown));
  if (space) space->pageBreaksShown = view->GetCheckById(kPageBreaks);
  layout->reduceOn = view->GetCheckById(kReduceOn) ? 1 : 0;
  layout->reducePercentage = percentField->GetReal();
  const std::int16_t source = metric ? kTypedScale : view->GetRadioIndexById(kScaleSource);
  // An index outside 1 to 3 keeps the previous kind.
  if (source >= 1 && source <= 3) layout->scaleKind = source;
  layout->architecturalScale =
      static_cast<std::int16_t>(view->GetControlValueById(kArchitecturalItem));
  layout->engineeringScale = static_cast<std::int16_t>(view->GetControlValueById(kEngineeringItem));
  // A chosen list overrides the typed number: an item of 48 wins over a typed 100. An item without
  // a factor leaves the typed scale in force.
  if (layout->scaleKind == 1) {
    const double f = ScaleListFactor(kArchitecturalMenu, layout->architecturalScale);
    if (f > 0) scale = std::max(f, kMinimumDrawingScale);
  } else if (layout->scaleKind == 2) {
    const double f = ScaleListFactor(kEngineeringMenu, layout->engineeringScale);
    if (f > 0) scale = std::max(f, kMinimumDrawingScale);
  }
  const bool scaleTexts = view->GetCheckById(kScaleTexts);
  const bool elementSwitch = view->GetCheckById(kElementSwitch);

  bool changed = false;
  // The question must come before the change, since it works out its ratio from the old scale. If
  // the user declines, the page settings written above still stand.
  if (scale != layout->drawingScale && ConfirmScaleChange(document, scale))
    changed = ChangeDrawingScale(document, scale, scaleTexts, elementSwitch);
  // The percentage counts only while reduction is on: going from 80 to 70 with it off needs no
  // redraw.
  const bool pagesChanged = layout->pagesAcross != oldAcross || layout->pagesDown != oldDown ||
                            layout->reduceOn != oldReduce ||
                            (layout->reduceOn && layout->reducePercentage != oldPercent);
  // ChangeDrawingScale has already redrawn the windows, so this is only for page changes without a
  // new scale.
  if (!changed && pagesChanged) {
    if (layout->view) layout->view->InvalidateVisible();
    RedrawDrawingWindows(document);
  }
  return true;
}
