#include "views/tool_bar_strips.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "attributes/feedback_controls.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/limit_plane.h"
#include "core/preferences.h"
#include "core/view_helpers.h"
#include "document/document_commands.h"
#include "document/document_parts.h"
#include "document/drawing_keys.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/events/events.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/application.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "render3d/show3d.h"
#include "tools/tool_protocol.h"
#include "ui/dialogs/popup_controls.h"
#include "ui/look_colors.h"
#include "ui/menus/pallete.h"
#include "views/browser_window.h"
#include "views/tool_palettes.h"

ORB_FW_DEFINE_CLASS(TMonitorView, TView)
ORB_FW_DEFINE_CLASS(TModeBarView, TView)
ORB_FW_DEFINE_CLASS(TMenuExtentView, TControl)
ORB_FW_DEFINE_CLASS(TMonitorEditText, T3DEditText)

namespace {

TMainDocument* CurrentDrawing() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

// Sets a view's dimmed state; answers whether it changed.
bool Dim(fw::TView* view, bool dimmed) {
  if (!view || view->IsDimmed() == dimmed) return false;
  view->DimState(dimmed, false);
  return true;
}

bool SetOn(fw::TControl* control, bool on) {
  if (!control || (control->GetValue() != 0) == on) return false;
  // The offscreen pass leaves out the native controls: they redraw here.
  control->SetValue(on ? 1 : 0, !CanDrawOffscreen(control));
  return true;
}

bool Enable(fw::TView* view, bool enabled) {
  if (!view || view->IsViewEnabled() == enabled) return false;
  view->ViewEnable(enabled, false);
  return true;
}

void SetText(fw::TView* view, const std::string& text) {
  if (auto* t = dynamic_cast<fw::TStaticText*>(view)) {
    if (t->GetText() != text) t->SetText(text, true);
  } else if (auto* e = dynamic_cast<fw::TEditText*>(view)) {
    if (e->GetText() != text) e->SetText(text, true);
  }
}

// The text commands the attribute bar's text controls run: a size (the
// value is the size pop-up's), the first style (plain; the style pop-up's
// item n runs 369 + n) and left, centre and right justification.
constexpr std::int16_t kTextSizeCommand = 400;
constexpr std::int16_t kFirstJustificationCommand = 380;
constexpr std::int16_t kJustifications[3] = {0, 1, -1};

// The name of a style as the style pop-up lists it: plain, or one face;
// empty for a combination of faces.
std::string StyleName(std::uint8_t face) {
  static constexpr const char* kFaces[7] = {"Bold",   "Italic",    "Underline", "Outline",
                                            "Shadow", "Condensed", "Extended"};
  if (face == 0) return "Plain";
  for (int bit = 0; bit < 7; ++bit)
    if (face == (1u << bit)) return kFaces[bit];
  return {};
}

// The caption of read-out `index` (0 first, 1 second, 2 third) as the
// layout names it for its space and coordinate mode, without the colon the
// numeric entry panel shows after it.
std::string AxisCaption(const TLayOut* layout, int index) {
  static constexpr const char* kPlain[3] = {"X", "Y", "Z"};
  std::string caption = layout ? std::string(layout->axisLabels[index].View()) : std::string();
  if (!caption.empty() && caption.back() == ':') caption.pop_back();
  return caption.empty() ? kPlain[index] : caption;
}

}  // namespace

bool& ApplicationStartedFlag() {
  static bool started = false;
  return started;
}

// ---- Offscreen drawing -----------------------------------------------------------------

bool CanDrawOffscreen(const fw::TView* view) {
  if (!view) return false;
  static const std::uint32_t kNative[] = {fw::MakeID("butn"), fw::MakeID("chkb"),
                                          fw::MakeID("popp"), fw::MakeID("radb"),
                                          fw::MakeID("edit"), fw::MakeID("sbar")};
  for (std::uint32_t s : kNative)
    if (view->GetSignature() == s) return false;
  return true;
}

void DrawViewTreeOffscreen(fw::TView* view) {
  if (!view || !view->IsShown() || !CanDrawOffscreen(view)) return;
  view->DrawNow();
}

void RedrawNativeControls(fw::TView* view) {
  if (!view || !view->IsShown()) return;
  if (!CanDrawOffscreen(view)) {
    view->ForceRedraw();
    return;
  }
  for (fw::TView* sub : view->GetSubViews()) RedrawNativeControls(sub);
}

void DrawThroughOffscreen(fw::TView* view) {
  if (!view || !ApplicationStartedFlag()) return;
  fw::TWindow* window = view->GetWindow();
  if (!window || !view->IsShownOnScreen()) return;
  const fw::VRect frame = view->LocalToWindow(view->GetExtent());
  tb::Rect r{static_cast<std::int16_t>(frame.top), static_cast<std::int16_t>(frame.left),
             static_cast<std::int16_t>(frame.bottom), static_cast<std::int16_t>(frame.right)};
  fw::FocusSaver saver;
  if (!view->Focus()) return;
  // The face colour first, then the tree; the native controls redraw
  // themselves afterwards.
  const tb::Rect local{0, 0, static_cast<std::int16_t>(r.bottom - r.top),
                       static_cast<std::int16_t>(r.right - r.left)};
  tb::RGBBackColor(&gFaceColour);
  tb::EraseRect(&local);
  tb::BackColor(tb::whiteColor);
  DrawViewTreeOffscreen(view);
  RedrawNativeControls(view);
}

namespace {

// What the entry measures from: in relative entry the tool's last clicked
// point, with the point before it for an angle measured from the previous
// segment; in absolute entry the layout's own reference.
struct EntryFrame {
  bool relative = false;
  RealPair reference;
  bool hasPrevious = false;
  RealPair previous;
  const RealPair* Reference() const { return relative ? &reference : nullptr; }
  const RealPair* Previous() const { return hasPrevious ? &previous : nullptr; }
};

// The tool's reference points as a relative frame.
EntryFrame ReferenceFrameOf(const TTool& tool) {
  EntryFrame frame;
  frame.relative = true;
  ToolPoint p;
  tool.GetReferencePoint(p, 0);
  frame.reference = {p.v, p.h};
  if (tool.clickedCount > 1) {
    tool.GetReferencePoint(p, 1);
    frame.previous = {p.v, p.h};
    frame.hasPrevious = true;
  }
  return frame;
}

EntryFrame EntryFrameOf(TToolHandler& handler) {
  const TTool* tool = handler.CurrentTool();
  if (!NumericEntryValues().relative || !tool) return EntryFrame{};
  return ReferenceFrameOf(*tool);
}

// The application's command that shows and hides the strip of the monitor.
constexpr fw::CommandNumber kShowMonitorStripCommand = 640;

TMonitorEditText* EntryField(TMonitorView& monitor, const char (&id)[5]) {
  return dynamic_cast<TMonitorEditText*>(monitor.FindSubviewById(fw::MakeID(id)));
}

// The field takes the typing, its text selected so that what is typed
// replaces it (the field edits in a text view of its own, which takes the
// keys).
void FocusEntryField(TMonitorEditText& field) {
  field.SelectAll();
  fw::TApplication* app = fw::GetApplication();
  if (!app) return;
  fw::TWindow* window = field.GetWindow();
  fw::TView* editor = window ? window->GetTargetView() : nullptr;
  app->SetTarget(editor ? static_cast<fw::TEventHandler*>(editor) : &field);
}

}  // namespace

// ---- TMonitorView ----------------------------------------------------------------------

TMonitorView::~TMonitorView() {
  if (CurrentMonitorView() == this) CurrentMonitorView() = nullptr;
}

void TMonitorView::LookUpSubviews() {
  const char* names[5] = {"Con1", "Con2", "Con3", "Con4", "Con5"};
  for (int i = 0; i < 5; ++i) {
    const char* n = names[i];
    labels[i] = FindSubviewById(fw::MakeID({n[0], n[1], n[2], n[3], 0}));
  }
  values[0] = FindSubviewById(fw::MakeID("Var1"));
  values[1] = FindSubviewById(fw::MakeID("Var2"));
  values[2] = FindSubviewById(fw::MakeID("Var3"));
  values[3] = FindSubviewById(fw::MakeID("Var4"));
  lowerHeight = FindSubviewById(fw::MakeID("V5_1"));
  upperHeight = FindSubviewById(fw::MakeID("V5_2"));
  // The numeric entry pane shows only while a tool's entry is open.
  if (fw::TView* pane = FindSubviewById(fw::MakeID("VW04")); pane && !NumericEntryValues().shown)
    pane->Show(false, false);
}

void TMonitorView::DoPostCreate() {
  fw::TView::DoPostCreate();
  LookUpSubviews();
  CurrentMonitorView() = this;
}

void TMonitorView::RespondToKeyDown(const tb::EventRecord& event) {
  // Tab goes from one entry field to the other while the entry is open,
  // and goes no further.
  if ((event.message & tb::charCodeMask) == 9) {
    TMonitorEditText* first = EntryField(*this, "EdT1");
    TMonitorEditText* second = EntryField(*this, "EdT2");
    if (first && second && first->AttachedTool()) {
      fw::TView* target = dynamic_cast<fw::TView*>(fw::GetApplication()->GetTarget());
      bool inFirst = false;
      for (fw::TView* v = target; v && !inFirst; v = v->GetSuperView()) inFirst = v == first;
      if (auto* floating = dynamic_cast<fw::TDialogTEView*>(target))
        inFirst = inFirst || floating->GetOwner() == first;
      FocusEntryField(inFirst ? *second : *first);
      return;
    }
  }
  fw::TView::RespondToKeyDown(event);
  TMainDocument* d = CurrentDrawing();
  if (!d) return;
  switch (event.message & tb::charCodeMask) {
    case 3:
      RunDocumentCommand(*d, 980);
      break;
    case 13:
      RunDocumentCommand(*d, 751);
      PassKeyToDocument(*d, event);
      break;
    case 27:
      RunDocumentCommand(*d, 750);
      break;
    default:
      break;
  }
}

void TMonitorView::RunDocumentCommand(TMainDocument& d, std::int16_t command) {
  d.RunMenuCommand(command);
}

void TMonitorView::PassKeyToDocument(TMainDocument& d, const tb::EventRecord& event) {
  d.RespondToKeyDown(event);
}

TToolHandler* TMonitorView::ShownToolHandler() const {
  return fw::ResolveObjectId<TToolHandler>(toolHandlerId_);
}

void TMonitorView::SetShownToolHandler(TToolHandler* handler) {
  toolHandlerId_ = handler ? handler->GetObjectId() : tb::kNoObject;
}

void TMonitorView::Draw(const fw::VRect&) {
  if (TToolHandler* handler = ShownToolHandler(); handler && !disabled)
    ShowPoint(*handler, 1, 0, 0);
}

bool TMonitorView::SetMonitorDisabled(bool d) {
  if ((disabled != 0) == d) return false;
  disabled = d ? 1 : 0;
  for (fw::TView* v : values) Dim(v, d);
  SetControlTreeDimmed(this, d, false);
  Dim(lowerHeight, d);
  Dim(upperHeight, d);
  ForceRedraw();
  return true;
}

void TMonitorView::UpdateMonitorEnable() {
  TMainDocument* d = CurrentDrawing();
  SetMonitorDisabled(!d || d->displayState.documentMode == 3);
}

void TMonitorView::UpdateMonitorValues() {
  if (TToolHandler* handler = ShownToolHandler()) {
    ShowPoint(*handler, 1, 0, 0);
    if (auto* modes = dynamic_cast<fw::TPopup*>(FindSubviewById(fw::MakeID("VW06")))) {
      const std::int32_t item = handler->layout ? handler->layout->coordinateMode + 1 : 1;
      if (modes->GetValue() != item) modes->SetValue(item, true);
    }
  }
  ForceRedraw();
}

void TMonitorView::ShowPoint(TToolHandler& handler, std::int16_t what, double v, double h) {
  SetShownToolHandler(&handler);
  TLayOut* layout = handler.layout;
  if (what == 1) {
    SetText(labels[0], AxisCaption(layout, 0));
    SetText(labels[1], AxisCaption(layout, 1));
    SetText(labels[2], "\xC6" + AxisCaption(layout, 0));
    SetText(labels[3], "\xC6" + AxisCaption(layout, 1));
    SetText(labels[4], AxisCaption(layout, 2));
    return;
  }
  if (!layout) return;
  const RealPair point{v, h};
  tb::Str255 first, second;
  layout->FormatCoordinateTexts2D(nullptr, nullptr, point, first, second);
  SetText(values[0], std::string(first.View()));
  SetText(values[1], std::string(second.View()));
  TTool* tool = handler.CurrentTool();
  if (tool && tool->HasClickedPoints()) {
    // Measured as the numeric entry measures the same point: from the last
    // clicked point, and from the segment before it in the modes that
    // take the previous segment's direction.
    const EntryFrame frame = ReferenceFrameOf(*tool);
    layout->FormatCoordinateTexts2D(frame.Previous(), frame.Reference(), point, first, second);
    SetText(values[2], std::string(first.View()));
    SetText(values[3], std::string(second.View()));
  } else {
    SetText(values[2], "");
    SetText(values[3], "");
  }
  // The heights of the space's two limit planes above the point, the lower
  // one first, as lengths in the drawing's units.
  TLayerHandler* space = handler.layerHandler;
  if (space && space->firstPlane && space->secondPlane) {
    double lower = PlaneHeightAt(h, v, space->firstPlane->Record());
    double upper = PlaneHeightAt(h, v, space->secondPlane->Record());
    if (lower > upper) std::swap(lower, upper);
    layout->FormatLength(lower, first);
    layout->FormatLength(upper, second);
    SetText(lowerHeight, std::string(first.View()));
    SetText(upperHeight, std::string(second.View()));
  } else {
    SetText(lowerHeight, "");
    SetText(upperHeight, "");
  }
}

// ---- The monitor's numeric entry --------------------------------------------------------

TMonitorView*& CurrentMonitorView() {
  static TMonitorView* view = nullptr;
  return view;
}

void ShowNumericEntryPane(TToolHandler& handler, bool open) {
  TMonitorView* monitor = CurrentMonitorView();
  if (!monitor) return;
  fw::TView* pane = monitor->FindSubviewById(fw::MakeID("VW04"));
  TMonitorEditText* first = EntryField(*monitor, "EdT1");
  TMonitorEditText* second = EntryField(*monitor, "EdT2");
  // The entry is typed where it can be seen: the strip of the monitor
  // ('TB02') is shown first when it is hidden (the application's Show
  // Strip A).
  fw::TApplication* app = fw::GetApplication();
  if (open && app && !gPreferences.showStripB) app->HandleMenuCommand(kShowMonitorStripCommand);
  if (pane && pane->IsShown() != open) pane->Show(open, true);
  for (TMonitorEditText* field : {first, second}) {
    if (!field) continue;
    field->AttachTool(open ? &handler : nullptr);
  }
  if (open && handler.layout) {
    // The fields read as the monitor does: X then Y (or distance then
    // angle in the polar modes), each under its caption, with the delta
    // sign when they are measured from the last clicked point.
    TLayOut& layout = *handler.layout;
    const EntryFrame frame = EntryFrameOf(handler);
    const NumericEntryFields& f = NumericEntryValues();
    RealPair point{f.first, f.second};
    if (frame.relative)
      point = {frame.reference.first + f.first, frame.reference.second + f.second};
    tb::Str255 text1, text2;
    layout.FormatCoordinateTexts2D(frame.Previous(), frame.Reference(), point, text1, text2);
    if (first) first->SetText(std::string(text1.View()), true);
    if (second) second->SetText(std::string(text2.View()), true);
    const std::string delta = frame.relative ? "\xC6" : "";
    SetText(monitor->FindSubviewById(fw::MakeID("EsT1")), delta + AxisCaption(&layout, 0));
    SetText(monitor->FindSubviewById(fw::MakeID("EsT2")), delta + AxisCaption(&layout, 1));
  }
  // The typing goes into the first field; when the entry closes the drawing
  // takes the keys again.
  if (!app) return;
  if (open && first) {
    FocusEntryField(*first);
  } else if (!open) {
    bool inMonitor = false;
    for (auto* v = dynamic_cast<fw::TView*>(app->GetTarget()); v && !inMonitor;
         v = v->GetSuperView())
      inMonitor = v == monitor;
    if (TMainDocument* d = CurrentDrawing(); d && inMonitor) GiveKeysToDrawing(*d);
  }
}

void TMonitorEditText::TextChangedByKey(const tb::EventRecord& event) {
  T3DEditText::TextChangedByKey(event);
  OnTextEdited();
}

TToolHandler* TMonitorEditText::AttachedTool() const {
  return fw::ResolveObjectId<TToolHandler>(attachedToolId_);
}

void TMonitorEditText::AttachTool(TToolHandler* handler) {
  attachedToolId_ = handler ? handler->GetObjectId() : tb::kNoObject;
}

void TMonitorEditText::OnTextEdited() {
  TMonitorView* monitor = CurrentMonitorView();
  TToolHandler* attachedTool = AttachedTool();
  if (attachedTool && attachedTool->layout && monitor) {
    // Both fields are read again as the point they show together.
    TMonitorEditText* first = EntryField(*monitor, "EdT1");
    TMonitorEditText* second = EntryField(*monitor, "EdT2");
    const tb::Str255 text1(first ? first->GetText() : std::string());
    const tb::Str255 text2(second ? second->GetText() : std::string());
    const EntryFrame frame = EntryFrameOf(*attachedTool);
    RealPair point;
    attachedTool->layout->ParseCoordinateTexts2D(text1, text2, frame.Previous(), frame.Reference(),
                                                 point);
    NumericEntryFields& f = NumericEntryValues();
    f.first = frame.relative ? point.first - frame.reference.first : point.first;
    f.second = frame.relative ? point.second - frame.reference.second : point.second;
  }
  // Typing in the field is never undone on its own: the field's command
  // contexts (the field and its window) commit their pending commands.
  CommitLastCommand();
  if (fw::TWindow* w = GetWindow()) w->CommitLastCommand();
}

namespace {

void WriteMonitor(TToolHandler& handler, std::int16_t what, const ToolPoint& point) {
  TMonitorView* monitor = CurrentMonitorView();
  if (!monitor || monitor->disabled) return;
  monitor->ShowPoint(handler, what == 1 ? std::int16_t{1} : std::int16_t{2}, point.v, point.h);
}

}  // namespace

namespace {

// The attribute bar of the tool bar answers the text commands and is the
// text style palette of the editors.
class BarQueries : public AttributeBarQueries, public TextStylePalette {
 public:
  void ShowTextAttributes(const TextAttributesRecord& record) override {
    TMenuExtentView* bar = CurrentAttributeBar();
    if (bar && bar->IsShownOnScreen()) bar->ShowTextAttributes(record);
  }
  bool ShownTextSize(std::int16_t& shown) override {
    TMenuExtentView* bar = CurrentAttributeBar();
    auto* sizes = bar ? dynamic_cast<TFontSizeMDEFMCntrl*>(bar->size) : nullptr;
    if (!sizes) return false;
    shown = sizes->size;
    return true;
  }
  bool ChosenFont(std::int16_t& font) override {
    TMenuExtentView* bar = CurrentAttributeBar();
    auto* popup = bar ? dynamic_cast<fw::TPopup*>(bar->font) : nullptr;
    if (!popup) return false;
    const tb::Str255 name(popup->GetCurrentItemText());
    std::int16_t number = 0;
    tb::GetFNum(name, &number);
    if (number == 0) return false;
    font = number;
    return true;
  }
  void RedrawStyle() override {
    TMenuExtentView* bar = CurrentAttributeBar();
    if (bar && bar->style) bar->style->ForceRedraw();
  }
  bool ShownTextFont(std::int16_t& font) override { return ChosenFont(font); }
  void ShowTextFont(std::int16_t font) override {
    TMenuExtentView* bar = CurrentAttributeBar();
    auto* popup = bar ? dynamic_cast<fw::TPopup*>(bar->font) : nullptr;
    tb::Str255 name;
    tb::GetFontName(font, name);
    if (!popup || name.Length() == 0) return;
    // The font menu offers the script's font from then on.
    const std::string text(name.View());
    if (!popup->SetCurrentItemByText(text, true)) {
      popup->AppendItem(text);
      popup->SetCurrentItemByText(text, true);
    }
  }
};
BarQueries gBarQueries;

}  // namespace

TMenuExtentView*& CurrentAttributeBar() {
  static TMenuExtentView* bar = nullptr;
  return bar;
}

TModeBarView*& CurrentModeBar() {
  static TModeBarView* bar = nullptr;
  return bar;
}

void RefreshToolStrips() {
  if (TMenuExtentView* bar = CurrentAttributeBar(); bar && bar->IsShown())
    bar->UpdateAttributeBar();
  if (TModeBarView* mode = CurrentModeBar(); mode && mode->IsShown()) mode->UpdateModeBar();
  if (TMonitorView* monitor = CurrentMonitorView(); monitor && monitor->IsShown()) {
    monitor->UpdateMonitorEnable();
    // A coordinate mode, space or front drawing that changed shows in the
    // labels and the mode pop-up; a hidden monitor takes it when shown.
    if (TakeRefreshMark(&RefreshMarks::monitor)) {
      if (TMainDocument* d = CurrentDrawing(); d && d->toolHandler)
        monitor->SetShownToolHandler(d->toolHandler);
      monitor->UpdateMonitorValues();
    }
  }
  if (gCurrentPallete && gCurrentPallete->paletteView) {
    if (auto* view = dynamic_cast<TPalleteView*>(gCurrentPallete->paletteView))
      view->SetDisabled(gFrontDocument == nullptr);
  }
}

void InstallMonitorWriter() {
  gToolStripsRefreshProc = &RefreshToolStrips;
  SetAttributeBarQueries(&gBarQueries);
  SetTextStylePalette(&gBarQueries);
  SetCoordinateMonitorWriter(&WriteMonitor);
  SetNumericEntryPaneHook(&ShowNumericEntryPane);
}
void ReleaseMonitorWriter() {
  if (gToolStripsRefreshProc == &RefreshToolStrips) gToolStripsRefreshProc = nullptr;
  if (GetAttributeBarQueries() == &gBarQueries) SetAttributeBarQueries(nullptr);
  if (GetTextStylePalette() == &gBarQueries) SetTextStylePalette(nullptr);
  SetCoordinateMonitorWriter(nullptr);
  SetNumericEntryPaneHook(nullptr);
}

// ---- TModeBarView ----------------------------------------------------------------------

TModeBarView::~TModeBarView() {
  if (CurrentModeBar() == this) CurrentModeBar() = nullptr;
}

void TModeBarView::DoPostCreate() {
  fw::TView::DoPostCreate();
  CurrentModeBar() = this;
  topCap = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("HiCo")));
  walls = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("Extr")));
  bottomCap = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("LoCo")));
  planes = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("VW07")));
}

void TModeBarView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                  const tb::EventRecord* event) {
  if (eventNumber >= 24 && eventNumber <= 27) return;
  auto* popup = dynamic_cast<fw::TControl*>(source);
  TMainDocument* d = CurrentDrawing();
  if (eventNumber == fw::mPopupHit && popup && d) {
    const std::int32_t v = popup->GetValue();
    const fw::IDType id = popup->GetIdentifier();
    std::int32_t command = 0;
    if (id == fw::MakeID("VW02")) {
      // The other list: hidden, shown, shown read-only.
      if (v >= 1 && v <= 3) command = 319 + v;
    } else if (id == fw::MakeID("VW05")) {
      // The layer display modes in the pop-up's order: all layers, the
      // current layer only, the selection only.
      constexpr std::int16_t kDisplayCommands[] = {15687, 15689, 15688};
      if (v >= 1 && v <= 3) command = kDisplayCommands[v - 1];
    } else if (id == fw::MakeID("VW06")) {
      command = 226 + v;
    } else if (id == fw::MakeID("VW07")) {
      const bool revolve = d->toolHandler && d->toolHandler->mode3D == 2;
      const std::int16_t current = d->currentSpace ? (revolve ? d->currentSpace->currentAxis
                                                              : d->currentSpace->currentPlanes)
                                                   : 0;
      command = 11009 + v + (v > 1 && current != 2 ? 1 : 0);
    } else if (id == fw::MakeID("VW08")) {
      command = 1409 + v + (v > 1 && d->currentUniverse != 2 ? 1 : 0);
    }
    if (command) {
      RunDocumentCommand(*d, static_cast<std::int16_t>(command));
      return;
    }
  }
  // The extrusion check boxes switch the document's flags they show (walls,
  // top cap, bottom cap); the next refresh shows the flag again.
  if (eventNumber == fw::mCheckBoxHit && d && source) {
    const std::int16_t command = source == walls       ? 1550
                                 : source == topCap    ? 1551
                                 : source == bottomCap ? 1552
                                                       : 0;
    if (command) {
      RunDocumentCommand(*d, command);
      return;
    }
  }
  fw::TView::RespondToEvent(eventNumber, source, event);
}

void TModeBarView::RunDocumentCommand(TMainDocument& d, std::int16_t command) {
  d.RunMenuCommand(command);
}

void TModeBarView::RenderArea(const fw::VRect& area) {
  if (area.IsEmpty()) DrawThroughOffscreen(this);
  fw::TView::RenderArea(area);
}

bool TModeBarView::SetModeBarState(bool d, bool redraw) {
  if ((disabled != 0) == d) return false;
  disabled = d ? 1 : 0;
  SetControlTreeDimmed(this, d, false);
  for (fw::TControl* box : {topCap, walls, bottomCap}) {
    if (!box) continue;
    if (d) SetOn(box, false);
    box->DimState(d, false);
    box->ViewEnable(!d, false);
  }
  if (redraw) {
    ++offscreenDraws;
    DrawThroughOffscreen(this);
  }
  return true;
}

void TModeBarView::UpdateModeBar() {
  TMainDocument* d = CurrentDrawing();
  if (!d) {
    if (SetModeBarState(true, false)) {
      ++offscreenDraws;
      DrawThroughOffscreen(this);
    }
    return;
  }
  const bool drafting = d->displayState.documentMode == 1;
  const bool display = d->displayState.documentMode == 3;
  TToolHandler* h = d->toolHandler;
  const bool locked = display || (h && h->mode3D == 2);
  bool changed = SetModeBarState(false, false);
  changed |= Dim(FindSubviewById(fw::MakeID("VW02")), display);
  changed |= Dim(FindSubviewById(fw::MakeID("VW05")), false);
  // The layer display pop-up shows the current list's mode (1, 3, 2 as
  // items 1, 2, 3).
  if (auto* shown = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("VW05")))) {
    const TLayerG* list = d->currentSpace ? d->currentSpace->CurrentList() : nullptr;
    const std::int32_t mode = list ? list->showMode : 1;
    const std::int32_t item = mode == 3 ? 2 : mode == 2 ? 3 : 1;
    if (shown->GetValue() != item) {
      shown->SetValue(item, false);
      changed = true;
    }
  }
  // The view switch pop-up shows the depth limit that 227 and 228 switch:
  // the 3D display's in the 3D view, the space's otherwise.
  if (auto* view = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("VW06")))) {
    const bool limited = display ? d->show3D && d->show3D->clipDepth != 0
                                 : d->currentSpace && d->currentSpace->viewBlock.depthLimitOn != 0;
    const std::int32_t item = limited ? 2 : 1;
    if (view->GetValue() != item) {
      view->SetValue(item, false);
      changed = true;
    }
  }
  changed |= Dim(FindSubviewById(fw::MakeID("VW06")), drafting);
  changed |= Dim(FindSubviewById(fw::MakeID("VW07")), display);
  changed |= Dim(FindSubviewById(fw::MakeID("VW08")), drafting || display);
  if (locked) {
    for (fw::TControl* box : {topCap, walls, bottomCap}) changed |= SetOn(box, false);
  } else if (h) {
    changed |= SetOn(topCap, h->sideFlags[1] != 0);
    changed |= SetOn(walls, h->sideFlags[0] != 0);
    changed |= SetOn(bottomCap, h->sideFlags[2] != 0);
  }
  for (fw::TControl* box : {topCap, walls, bottomCap}) {
    changed |= Enable(box, !locked);
    changed |= Dim(box, locked);
  }
  if (changed) {
    ++offscreenDraws;
    DrawThroughOffscreen(this);
  }
}

// ---- TMenuExtentView -------------------------------------------------------------------

void TMenuExtentView::DoPostCreate() {
  fw::TControl::DoPostCreate();
  // The Windows font pop-up takes the place of 'Font' when the bar has one.
  font = FindSubviewById(fw::MakeID("FonW"));
  if (!font) font = FindSubviewById(fw::MakeID("Font"));
  size = FindSubviewById(fw::MakeID("Size"));
  style = FindSubviewById(fw::MakeID("Styl"));
  justification[0] = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("LeJu")));
  justification[1] = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("CeJu")));
  justification[2] = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("RiJu")));
  penFeedback = dynamic_cast<TPenFeedBackControl*>(FindSubviewById(fw::MakeID("PeFB")));
  fillFeedback = dynamic_cast<TFillFeedBackControl*>(FindSubviewById(fw::MakeID("FiFB")));
  textFeedback = dynamic_cast<TTextFeedBackControl*>(FindSubviewById(fw::MakeID("TeFB")));
  grid = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("Grid")));
  snap = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("Snap")));
  CurrentAttributeBar() = this;
}

TMenuExtentView::~TMenuExtentView() {
  if (CurrentAttributeBar() == this) CurrentAttributeBar() = nullptr;
}

void TMenuExtentView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                     const tb::EventRecord* event) {
  if (eventNumber >= 24 && eventNumber <= 27) return;
  TMainDocument* d = CurrentDrawing();
  auto* control = dynamic_cast<fw::TControl*>(source);
  if (d && control) {
    // The Grid box and View > Show Grid are one setting: the box shows or
    // hides the grid as it shows.
    if (control == grid) {
      const bool on = control->GetValue() != 0;
      if (d->layout && on != (d->layout->gridShown != 0)) d->RunMenuCommand(310);
      return;
    }
    // The Snap box and View > Snap to Grid are one setting: the box sets
    // the layout's snap-to-grid flag to what it shows.
    if (control == snap) {
      const bool on = control->GetValue() != 0;
      if (d->layout && on != (d->layout->snapToGrid != 0)) d->RunMenuCommand(5390);
      return;
    }
    // The fill swatch opens the attribute browser on its fill pattern
    // page, whose tabs lead to the fill colours and the hatches.
    if (control == fillFeedback) {
      ShowAttributeBrowser(6);
      return;
    }
    if (control == font) {
      if (fw::TWindow* w = GetWindow()) {
        w->SetTarget(control);
        w->PrepareMenus();
      }
      d->RunMenuCommand(850);
      return;
    }
    // The size, style and justification controls run the document's text
    // commands, which apply the choice to an open text editor or to the
    // selection and make it the style of new text. A size command takes
    // the size the pop-up shows; its number says only that one was chosen.
    if (eventNumber == fw::mPopupHit && size && control == size) {
      // A press that chose nothing (the menu dismissed, an Other… dialog
      // cancelled) changes nothing.
      auto* sizes = dynamic_cast<TFontSizeMDEFMCntrl*>(size);
      if (sizes && sizes->choices != sizeChoices_) {
        sizeChoices_ = sizes->choices;
        d->RunMenuCommand(kTextSizeCommand);
      }
      return;
    }
    if (eventNumber == fw::mPopupHit && style && control == style) {
      const std::int32_t item = control->GetValue();
      if (item >= 1 && item <= 8) d->RunMenuCommand(static_cast<std::int16_t>(369 + item));
      return;
    }
    for (int i = 0; i < 3; ++i) {
      if (control == justification[i] && eventNumber != fw::mPopupHit) {
        if (control->GetValue() == 0) return;
        // The three buttons act as one choice.
        for (int j = 0; j < 3; ++j)
          if (j != i && justification[j]) justification[j]->SetValue(0, true);
        d->RunMenuCommand(static_cast<std::int16_t>(kFirstJustificationCommand + i));
        return;
      }
    }
  }
  fw::TControl::RespondToEvent(eventNumber, source, event);
}

void TMenuExtentView::RenderArea(const fw::VRect& area) {
  if (area.IsEmpty()) DrawThroughOffscreen(this);
  fw::TControl::RenderArea(area);
}

void TMenuExtentView::EnableTextFields(bool enabled) {
  // The font pop-up looks as off as it is.
  const bool enabledChanged = Enable(font, enabled);
  const bool dimmedChanged = Dim(font, !enabled);
  if (enabledChanged || dimmedChanged) font->ForceRedraw();
  Enable(FindSubviewById(fw::MakeID("TeEd")), enabled);
  Enable(FindSubviewById(fw::MakeID("ObEd")), !enabled);
  textFieldsEnabled = enabled ? 1 : 0;
}

void TMenuExtentView::ShowTextAttributes(const TextAttributesRecord& record) {
  // A font number without a name selects nothing.
  tb::Str255 name;
  tb::GetFontName(record.font, name);
  if (auto* popup = dynamic_cast<fw::TPopup*>(font); popup && name.Length() > 0) {
    const std::string text(name.View());
    if (popup->GetCurrentItemText() != text) popup->SetCurrentItemByText(text, true);
  }
  // The size pop-up rounds sizes above 99 to two significant digits.
  if (auto* sizes = dynamic_cast<TFontSizeMDEFMCntrl*>(size))
    SetFontSizePopupValue(*sizes, record.size);
  // The style pop-up names one face: an item is chosen only when its text
  // is the name of the whole style.
  if (auto* styles = dynamic_cast<fw::TPopup*>(style)) {
    const std::string text = StyleName(static_cast<std::uint8_t>(record.style));
    if (!text.empty() && styles->GetCurrentItemText() != text)
      styles->SetCurrentItemByText(text, true);
  }
  for (int i = 0; i < 3; ++i) {
    if (justification[i])
      justification[i]->SetValue(record.justification == kJustifications[i] ? 1 : 0, true);
  }
  if (textFeedback) FeedbackControlSetColour(textFeedback, record.colour, true);
}

bool TMenuExtentView::SetAttributeBarDisabled(bool d, bool throughOffscreen) {
  if ((disabled != 0) == d) return false;
  disabled = d ? 1 : 0;
  Dim(penFeedback, d);
  Dim(fillFeedback, d);
  auto id = [](const char* s) { return fw::MakeID({s[0], s[1], s[2], s[3], 0}); };
  const char* vw[] = {"VW11", "VW12", "VW13", "VW14", "VW15", "VW16", "VW17", "VW18"};
  if (d) {
    for (const char* n : vw) Dim(FindSubviewById(id(n)), true);
  } else {
    Dim(FindSubviewById(id("VW11")), false);
  }
  const char* ab[] = {"AB01", "AB02", "AB03", "AB04", "AB05",
                      "AB11", "AB12", "AB13", "AB14", "AB15"};
  for (const char* n : ab) {
    const std::string s(n);
    if (!d && s == "AB03") continue;
    Dim(FindSubviewById(id(n)), d);
  }
  if (d) {
    SetOn(grid, false);
    SetOn(snap, false);
  }
  for (fw::TControl* c : {grid, snap}) {
    Dim(c, d);
    Enable(c, !d);
  }
  if (throughOffscreen) {
    ++offscreenDraws;
    DrawThroughOffscreen(this);
  } else {
    ++normalRedraws;
    ForceRedraw();
  }
  return true;
}

void TMenuExtentView::UpdateAttributeBar() {
  TMainDocument* d = CurrentDrawing();
  if (!d) EnableTextFields(false);
  bool changed = SetAttributeBarDisabled(!d || d->displayState.documentMode == 3, false);
  if (!disabled && d) {
    const bool building = d->displayState.documentMode == 2;
    changed |= Dim(FindSubviewById(fw::MakeID("AB03")), building);
    if (building) {
      if (auto* c = dynamic_cast<fw::TControl*>(FindSubviewById(fw::MakeID("AB04")));
          c && c->GetValue() != 1) {
        c->SetValue(1, false);
        changed = true;
      }
    }
    const char* vw[] = {"VW12", "VW13", "VW14", "VW15", "VW16", "VW17"};
    for (const char* n : vw)
      changed |= Dim(FindSubviewById(fw::MakeID({n[0], n[1], n[2], n[3], 0})), building);
    changed |= Dim(FindSubviewById(fw::MakeID("VW18")), !building);
    // The attribute menus show the cells of the current values.
    for (const char* n : {"VW11", "VW12", "VW13", "VW14", "VW15", "VW16", "VW17", "VW18"})
      if (auto* menu = dynamic_cast<TAttributesMenuControl*>(
              FindSubviewById(fw::MakeID({n[0], n[1], n[2], n[3], 0}))))
        changed |= menu->ShowMarkedCell(false);
    if (penFeedback) penFeedback->UpdateFromDocument();
    if (fillFeedback) fillFeedback->UpdateFromDocument();
    if (textFeedback) textFeedback->UpdateFromDocument();
    if (d->layout) {
      changed |= SetOn(grid, d->layout->gridShown != 0);
      changed |= SetOn(snap, d->layout->snapToGrid != 0);
    }
  }
  if (!changed) {
    const fw::VRect region = GetVisibleRect();
    changed = region != shownRegion_;
  }
  shownRegion_ = GetVisibleRect();
  if (changed) {
    ++offscreenDraws;
    DrawThroughOffscreen(this);
  }
}
