// The drawing document's menu preparation: every document command's item is
// enabled, checked and retitled from the document's state before a menu is
// pulled down or a key equivalent is matched; the universe menu is rebuilt
// when it is stale, and the controls of the drawing windows and the bars
// are brought into line with the same state. Nothing here changes the
// drawing.
#include "document/menu_enabling.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "context/drawing_context.h"
#include "core/layout.h"
#include "core/layout_records.h"
#include "core/preferences.h"
#include "document/document_commands.h"
#include "document/document_parts.h"
#include "document/document_windows.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/planes_axes_records.h"
#include "document/text_style_palette.h"
#include "document/universes.h"
#include "platform/fonts/font_numbers.h"
#include "platform/framework/clipboard_manager.h"
#include "platform/framework/failure_handling.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/window.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/menus/menu_resources.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"
#include "platform/scrap/scrap.h"

namespace {

constexpr std::int16_t kOtherListDrafting = 147;
constexpr std::int16_t kOtherListModelling = 148;
constexpr std::int16_t kWindowItemList = 152;
constexpr std::int16_t kGridItemList = 321;
constexpr std::int16_t kUniverseMenu = 109;

// ---- Menu state through the framework ------------------------------------------

void Enable(std::int32_t command, bool on) {
  fw::GetMenuCommandState().EnableCommand(static_cast<fw::CommandNumber>(command), on);
}

void EnableCheck(std::int32_t command, bool on, bool check) {
  fw::EnableCheck(static_cast<fw::CommandNumber>(command), on, check);
}

bool IsEnabled(std::int32_t command) {
  return fw::GetMenuCommandState().IsCommandEnabled(static_cast<fw::CommandNumber>(command));
}

void SetText(std::int32_t command, const std::string& text) {
  fw::GetMenuCommandState().SetCommandText(static_cast<fw::CommandNumber>(command), text);
}

std::string Text(std::int32_t command) {
  return fw::GetMenuCommandState().GetCommandText(static_cast<fw::CommandNumber>(command));
}

// A run of items goes on while the command is bound to an item.
bool Exists(std::int32_t command) { return tb::MenusHoldCommand(command); }

std::string ListText(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

std::int16_t ReadI16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] << 8 | p[1]); }

// ---- The default hooks ---------------------------------------------------------------

MenuPreparationHooks& DefaultHooks() {
  static MenuPreparationHooks hooks;
  return hooks;
}

MenuPreparationHooks* gHooks = nullptr;

// The tool of an element, or none.
TTool* ToolOf(tb::Handle element) { return element ? ToolOfElement(element) : nullptr; }

// v of the rules: the 3D view, or a viewpoint tool in use.
bool ViewSettingState(const TMainDocument& d) {
  if (d.displayState.documentMode == 3) return true;
  TTool* tool = d.toolHandler ? d.toolHandler->CurrentTool() : nullptr;
  return tool && tool->IsViewpointTool();
}

// Whether a sub-menu has an item to choose: an enabled item that is no
// separator, or an item opening a sub-menu that has one. A sub-menu not
// installed counts as offering its items.
bool SubMenuOffersChoice(std::int16_t id, int depth) {
  tb::MenuHandle menu = tb::GetMenuHandle(id);
  if (!menu || depth > 4) return true;
  const std::int16_t count = tb::CountMenuItems(menu);
  for (std::int16_t i = 1; i <= count; ++i) {
    tb::Str255 text;
    tb::GetMenuItemText(menu, i, &text);
    if (text.View() == "-") continue;
    const std::int16_t sub = tb::GetItemSubMenuID(menu, i);
    if (sub != 0 && tb::LookupMenuItemCommand(id, i) < 0) {
      if (SubMenuOffersChoice(sub, depth + 1)) return true;
    } else if (tb::IsMenuItemEnabled(menu, i)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- Default hook bodies: keep the values, answer "absent" -------------------------------

void MenuPreparationHooks::SetLayerPopup(fw::TWindow*, std::int32_t value) {
  controls_.layerPopup = value;
}
void MenuPreparationHooks::SetWindowMode(fw::TWindow*, std::int32_t mode) {
  controls_.windowMode = mode;
}
void MenuPreparationHooks::SetScaleText(fw::TWindow*, const std::string& text) {
  if (controls_.scaleText == text) return;
  controls_.scaleText = text;
  ++controls_.scaleTextSets;
}
void MenuPreparationHooks::DimLayerStepButtons(fw::TWindow*, bool nextDimmed, bool previousDimmed) {
  controls_.nextLayerDimmed = nextDimmed;
  controls_.previousLayerDimmed = previousDimmed;
}
void MenuPreparationHooks::DimZoomButtons(fw::TWindow*, bool outDimmed, bool inDimmed,
                                          bool thirdDimmed) {
  controls_.zoomOutDimmed = outDimmed;
  controls_.zoomInDimmed = inDimmed;
  controls_.thirdZoomDimmed = thirdDimmed;
}
bool MenuPreparationHooks::TextBarExists() { return controls_.textBar; }
bool MenuPreparationHooks::TextBarShown() { return controls_.textBar && controls_.textBarShown; }
void MenuPreparationHooks::ShowTextStyle(const std::string& fontName, std::int32_t size) {
  controls_.fontName = fontName;
  controls_.fontSize = size;
}
void MenuPreparationHooks::EnableTextEditFields(bool on) { controls_.textEditFields = on; }
std::int32_t MenuPreparationHooks::ConstructionPopupValue() { return controls_.constructionPopup; }
void MenuPreparationHooks::SetConstructionPopup(std::int32_t value) {
  controls_.constructionPopup = value;
}
void MenuPreparationHooks::SetMenuExtentItem(std::int32_t a, std::int32_t b) {
  controls_.menuExtentItem[0] = a;
  controls_.menuExtentItem[1] = b;
}
bool MenuPreparationHooks::MonitorBarShown() {
  return controls_.monitorBar && controls_.monitorBarShown;
}
void MenuPreparationHooks::UpdateMonitorEnable() { ++controls_.monitorEnableUpdates; }
bool MenuPreparationHooks::ModeBarExists() { return controls_.modeBar; }
bool MenuPreparationHooks::ModeBarShown() { return controls_.modeBar && controls_.modeBarShown; }
bool MenuPreparationHooks::TakeModePaletteRedrawRequest() {
  const bool request = controls_.modePaletteRedrawRequest;
  controls_.modePaletteRedrawRequest = false;
  return request;
}
void MenuPreparationHooks::RedrawLayerPopup(fw::TWindow*) { ++controls_.modePaletteRedraws; }
std::string MenuPreparationHooks::OtherListFirstText() { return controls_.otherListFirstText; }
void MenuPreparationHooks::SetOtherListTexts(const std::string texts[3]) {
  controls_.otherListFirstText = texts[0];
  ++controls_.otherListPopupRedraws;
}
std::int32_t MenuPreparationHooks::OtherListPopupValue() { return controls_.otherListPopup; }
void MenuPreparationHooks::SetOtherListPopup(std::int32_t value) {
  controls_.otherListPopup = value;
}
void MenuPreparationHooks::SetLayerDisplayPopup(std::int32_t value) {
  controls_.layerDisplayPopup = value;
}
void MenuPreparationHooks::SetViewSwitchPopup(std::int32_t value) {
  controls_.viewSwitchPopup = value;
}
void MenuPreparationHooks::SetPlanePopup(std::int32_t value) { controls_.planePopup = value; }
void MenuPreparationHooks::SetUniversePopup(std::int32_t value) {
  controls_.universePopup = value;
  if (value == 0) ++controls_.universePopupResets;
}
void MenuPreparationHooks::SetModeBarState(std::int32_t a, std::int32_t b) {
  controls_.modeBarState[0] = a;
  controls_.modeBarState[1] = b;
}
// The display's flags.
bool MenuPreparationHooks::Stereo(TMainDocument& document) {
  const Show3DBinding* b = GetShow3DBinding();
  return document.show3D && b && b->stereo && b->stereo(*document.show3D);
}
bool MenuPreparationHooks::Projection(TMainDocument& document) {
  const Show3DBinding* b = GetShow3DBinding();
  return document.show3D && b && b->perspective && b->perspective(*document.show3D);
}
bool MenuPreparationHooks::DisplaySwitch3D(TMainDocument& document) {
  const Show3DBinding* b = GetShow3DBinding();
  return document.show3D && b && b->depthLimit && b->depthLimit(*document.show3D);
}
// The current 3D view is the 3D pane of the current drawing window.
bool MenuPreparationHooks::View3DShown(TMainDocument& document) {
  DrawingWindowHooks* windows = GetDrawingWindowHooks();
  fw::TWindow* window = document.currentDrawingWindow;
  return windows && window && document.view3D && windows->Shows3DPane(*window);
}
bool MenuPreparationHooks::View3DHasDisplay(TMainDocument& document) {
  return document.show3D && View3DShown(document);
}
bool MenuPreparationHooks::Show3DPaletteExists() { return controls_.show3DPalette; }
std::int32_t MenuPreparationHooks::Show3DPaletteChoice() { return controls_.show3DPaletteChoice; }
void MenuPreparationHooks::ChooseShow3DPaletteItem(std::int32_t item, bool on) {
  ++controls_.show3DPaletteChooseCalls;
  if (on) controls_.show3DPaletteChoice = item;
}
// The current tool's own answer.
bool MenuPreparationHooks::CurrentToolIsText(TMainDocument& document) {
  return document.toolHandler && document.toolHandler->CurrentToolIsText();
}
// The element's kind gives its style (the tool handler's current one for
// kinds without text); without an element, the tool handler's current one.
void MenuPreparationHooks::TextStyleOf(TMainDocument& document, tb::Handle element,
                                       std::int16_t& font, std::int16_t& size) {
  if (!document.toolHandler) return;
  if (TTool* tool = element ? ToolOfElement(element) : nullptr) {
    TextStyleRecord style;
    tool->GetTextStyle(element, style);
    font = style.font;
    size = style.size;
    return;
  }
  font = document.toolHandler->textFont;
  size = static_cast<std::int16_t>(document.toolHandler->textSize);
}
bool MenuPreparationHooks::DrawingContextFlag(TMainDocument& document) {
  return document.drawingContext && document.drawingContext->colourByWeight;
}
bool MenuPreparationHooks::OtherListUniformColour() { return false; }
std::int32_t MenuPreparationHooks::ScaleDisplayPreference() { return 0; }
std::int32_t MenuPreparationHooks::ZoomOptionPreference() { return 0; }
bool MenuPreparationHooks::DocumentFlag() { return false; }
tb::Handle MenuPreparationHooks::MenuBarList(std::int16_t id) {
  return tb::GetResource(tb::kMenuBarResType, id);
}

MenuPreparationHooks& GetMenuPreparationHooks() { return gHooks ? *gHooks : DefaultHooks(); }

MenuPreparationHooks* SetMenuPreparationHooks(MenuPreparationHooks* hooks) {
  MenuPreparationHooks* old = gHooks;
  gHooks = hooks;
  return old;
}

DocumentBarControls& DefaultBarControls() { return DefaultHooks().Controls(); }
void ResetDefaultBarControls() { DefaultHooks().Controls() = DocumentBarControls(); }

// ---- Menu-bar lists --------------------------------------------------------------------

namespace {

// A count that passes the list's length, or a negative one: the list is
// damaged and is not read at all, rather than read past its end.
bool ListReadable(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return false;
  const std::int16_t count = ReadI16(bytes.data());
  return count >= 0 && 2 + 2 * static_cast<std::size_t>(count) <= bytes.size();
}

}  // namespace

std::vector<std::int16_t> ListedCommands(std::span<const std::uint8_t> bytes) {
  std::vector<std::int16_t> out;
  if (!ListReadable(bytes)) return out;
  const std::int16_t count = ReadI16(bytes.data());
  out.reserve(static_cast<std::size_t>(count));
  for (std::int16_t i = 0; i < count; ++i) {
    const std::int16_t entry = ReadI16(&bytes[2 + 2 * static_cast<std::size_t>(i)]);
    out.push_back(entry < 0 ? static_cast<std::int16_t>(-entry) : entry);
  }
  return out;
}

bool EnableListedCommands(std::span<const std::uint8_t> bytes) {
  if (!ListReadable(bytes)) return false;
  for (std::int16_t command : ListedCommands(bytes)) Enable(command, true);
  return true;
}

bool EnableListedCommands(tb::Handle list) {
  if (!list) return false;
  return EnableListedCommands(std::span<const std::uint8_t>(tb::Bytes(list)));
}

// ---- Single operations -------------------------------------------------------------------

void SetMenuCommandCheck(std::int16_t command, bool flag) {
  // Only the mark: an item's enabled state is left as the rules set it.
  if (!Exists(command)) return;
  fw::GetMenuCommandState().CheckCommand(command, flag);
}

void RebuildUniverseMenu(TMainDocument& d) {
  if (!d.universeMenuStale) return;
  tb::MenuHandle menu = tb::GetMenuHandle(kUniverseMenu);
  // Unbind 1411, then 1412 and on while bound (at most 1444).
  tb::UnbindCommand(1411);
  std::int16_t last = 1411;
  while (last < 1444 && tb::CommandToMenuItem(last + 1, nullptr, nullptr)) ++last;
  for (std::int16_t c = last; c >= 1412; --c) tb::UnbindCommand(c);
  if (menu) {
    for (std::int16_t i = tb::CountMenuItems(menu); i > 1; --i) tb::DeleteMenuItem(menu, i);
    // The first item (1410) names the main universe as the drawing keeps
    // it, which is the name a saved universe must not take.
    if (d.universes && UniverseCount(*d.universes, false) >= 1 && tb::CountMenuItems(menu) >= 1) {
      LayerUniverseRecord main;
      GetLayerUniverse(*d.universes, 1, main);
      const std::string_view name = UniverseName(main);
      if (!name.empty()) tb::SetMenuItemText(menu, 1, std::string(name));
    }
    if (d.universes) {
      const std::int32_t n = UniverseCount(*d.universes, true);
      const bool fromSecond = d.currentUniverse == 2;
      std::int32_t first = fromSecond ? 2 : 3;
      std::int16_t command = fromSecond ? 1411 : 1412;
      const std::int32_t items = fromSecond ? n + 1 : n;
      for (std::int32_t k = 0; k < items && command <= 1444; ++k, ++command) {
        LayerUniverseRecord record;
        GetLayerUniverse(*d.universes, first + k, record);
        const std::uint8_t length = std::min<std::uint8_t>(record.view.name[0], 31);
        const std::string name(reinterpret_cast<const char*>(record.view.name + 1), length);
        // The item is appended with a placeholder text and then renamed, so
        // that no character of the name is read as a menu metacharacter.
        tb::AppendMenuItemText(menu, "temp");
        const std::int16_t item = tb::CountMenuItems(menu);
        tb::BindCommandToItem(command, kUniverseMenu, item);
        tb::SetMenuItemText(menu, item, name);
      }
    }
  }
  MenuPreparationHooks& hooks = GetMenuPreparationHooks();
  if (hooks.ModeBarExists()) hooks.SetUniversePopup(0);
  d.universeMenuStale = false;
}

void UpdateDocumentBarControls(TMainDocument& d) {
  MenuPreparationHooks& hooks = GetMenuPreparationHooks();
  TLayerHandler* space = d.currentSpace;
  TLayerG* list = space ? space->CurrentList() : nullptr;
  const std::int16_t mode = d.displayState.documentMode;
  if (d.HasActiveDrawingView()) {
    fw::TWindow* window = d.currentDrawingWindow;
    const std::int16_t position =
        space && list ? space->OrderPositionOfLayer(list->CurrentLayer()) : 0;
    hooks.SetLayerPopup(window, position + 2);
    if (hooks.ModeBarExists() && hooks.TakeModePaletteRedrawRequest())
      hooks.RedrawLayerPopup(window);
    hooks.SetWindowMode(window, mode);
    if (d.layout) {
      tb::Str255 text;
      d.layout->FormatScaleText(d.layout->FromDisplayUnits(d.layout->viewScale), text);
      hooks.SetScaleText(window, text.Str());
    }
  }
  if (!hooks.ModeBarExists() || !hooks.ModeBarShown()) return;
  const bool v = ViewSettingState(d);
  // The other list's pop-up: its texts follow the mode.
  const std::string first = hooks.OtherListFirstText();
  const std::int16_t textList = mode == 2 ? kOtherListModelling : kOtherListDrafting;
  if (!first.empty() && !v && first != ListText(textList, 1)) {
    const std::string texts[3] = {ListText(textList, 1), ListText(textList, 2),
                                  ListText(textList, 3)};
    // The pop-up's items and the commands they run carry the same texts.
    for (std::int16_t k = 0; k < 3; ++k) SetText(320 + k, texts[k]);
    hooks.SetOtherListTexts(texts);
  }
  const DisplayStateBlock& s = d.displayState;
  const std::int32_t value = v ? 1 : s.otherListReadOnly ? 3 : s.otherListShown ? 2 : 1;
  if (hooks.OtherListPopupValue() != value) hooks.SetOtherListPopup(value);
  EnableCheck(320, !v, !s.otherListShown && !s.otherListReadOnly);
  EnableCheck(321, !v, s.otherListShown && !s.otherListReadOnly);
  EnableCheck(322, !v, s.otherListReadOnly != 0);
  // The layer display in the order 1, 3, 2.
  const std::int32_t display = list ? list->showMode : 1;
  hooks.SetLayerDisplayPopup(display == 1 ? 1 : display == 3 ? 2 : 3);
  EnableCheck(15687, true, display == 1);
  EnableCheck(15688, true, display == 2);
  EnableCheck(15689, true, display == 3);
  // The depth limit that 227 and 228 switch: the 3D display's in the 3D
  // view, the space's otherwise.
  const bool switched =
      mode == 3 ? hooks.DisplaySwitch3D(d) : (space && space->viewBlock.depthLimitOn != 0);
  hooks.SetViewSwitchPopup(switched ? 2 : 1);
  if (space) {
    const bool axes = d.toolHandler && d.toolHandler->mode3D == 2;
    const std::int16_t current = axes ? space->currentAxis : space->currentPlanes;
    hooks.SetPlanePopup(current > 2 ? current - 1 : current);
  }
  hooks.SetUniversePopup(d.currentUniverse > 2 ? d.currentUniverse - 1 : d.currentUniverse);
}

namespace {

// The style the attribute bar shows for a selected text element, else the
// style the tool handler gives new text.
TextAttributesRecord ShownTextAttributes(const TToolHandler& tools, tb::Handle element) {
  TextAttributesRecord shown;
  TTool* tool = element ? ToolOfElement(element) : nullptr;
  if (tool && tool->IsText()) {
    TextStyleRecord style;
    tool->GetTextStyle(element, style);
    shown.size = style.size;
    shown.style = style.style;
    shown.font = style.font;
    shown.justification = style.justification;
    shown.colour = style.colour;
    return shown;
  }
  shown.size = static_cast<std::int16_t>(std::clamp(std::lround(tools.textSize), 1L, 32767L));
  shown.style = tools.textStyle;
  shown.font = tools.textFont;
  shown.justification = tools.textJustification;
  shown.colour = tools.textColour;
  return shown;
}

}  // namespace

void TMainDocument::PrepareMenus() {
  MenuPreparationHooks& hooks = GetMenuPreparationHooks();
  // 1. The active drawing window gives the current views.
  DrawingWindowHooks* windows = GetDrawingWindowHooks();
  for (std::size_t k = 0; k < documentViews.size(); ++k) {
    if (!documentViews[k] || !documentViews[k]->IsActive()) continue;
    if (fw::TWindow* window = drawingWindows[k]) {
      currentDrawingWindow = window;
      if (windows && layout) {
        if (TLayOutView* view = windows->WorkViewOf(*window)) layout->view = view;
      }
    }
    break;
  }
  TLayerHandler* space = currentSpace;
  TLayerG* list = space ? space->CurrentList() : nullptr;
  const std::int16_t mode = displayState.documentMode;
  // 2. The per-layer element indexes.
  if (space) {
    if (space->list2D) space->list2D->RebuildLayerLists();
    if (space->list3D) space->list3D->RebuildLayerLists();
  }
  // 3. The selected element.
  selectedElement = space ? space->LastSelectedElement(false) : tb::kNoHandle;
  const bool selected = static_cast<bool>(selectedElement);
  TTool* selectedTool = ToolOf(selectedElement);
  // 4. External references.
  SetMenuCommandCheck(18702, xrefDisplay != 0);
  // The references window lists the drawing's references, none included.
  Enable(18703, true);
  Enable(18704, selectedTool && selectedTool->IsXRef());
  const bool subscriber = selectedTool && selectedTool->IsXRefSubscriber(selectedElement);
  for (std::int32_t c = 18705; c <= 18709; ++c) Enable(c, subscriber);
  // 5. The grid presets' texts and marks.
  const std::int16_t preset = layout ? layout->gridPreset : 1;
  if (layout) layout->LayOutUpdateUnitMenuTexts(false);
  for (std::int16_t c = 5400; c <= 5404; ++c) SetMenuCommandCheck(c, 5399 + preset == c);
  // 6. The window items.
  for (std::int16_t k = 0; k < 3; ++k) {
    const fw::TWindow* window = drawingWindows[std::size_t(k)];
    SetText(870 + k, window ? ListText(kWindowItemList, 4) + " " + window->GetTitle()
                            : ListText(kWindowItemList, k + 1));
  }
  // 7. The text bar follows text editing.
  bool textEditing = false;
  if (mode == 1 && toolHandler) {
    textEditing = hooks.CurrentToolIsText(*this) || toolHandler->textEditBusy != 0 ||
                  (selectedTool && selectedTool->IsText());
  }
  if (textEditing && toolHandler) {
    std::int16_t font = 1, size = 12;
    hooks.TextStyleOf(*this, selectedElement, font, size);
    tb::Str255 fontName;
    tb::GetFontName(font, fontName);
    hooks.ShowTextStyle(fontName.Str(), size);
    // With no editor open, the attribute bar shows the selected text's
    // whole style, or the style new text gets; an open editor shows the
    // style at its own selection.
    if (toolHandler->textEditBusy == 0)
      TrackMenuExtent(ShownTextAttributes(*toolHandler, selectedElement));
  }
  hooks.EnableTextEditFields(textEditing);
  if (hooks.TextBarExists() && toolHandler &&
      hooks.ConstructionPopupValue() != toolHandler->mode3D) {
    hooks.SetConstructionPopup(toolHandler->mode3D);
    // Menu 110 lists planes or axes by that mode.
    DocumentRefreshMarks().planesMenu = true;
  }
  // 8. The framework's document items (and, through the chain, the
  // application's).
  TEditionDocument::PrepareMenus();
  // 9. The clipboard: the pastes when the current clipboard view holds
  // what a drawing takes; in the 3D view copying takes the display.
  bool pasteable = false;
  if (mode == 3) {
    Enable(104, true);
  } else {
    // Another program may have put something on the clipboard meanwhile.
    fw::RunGuarded([] { fw::ClipboardManager().ImportClipboard(); });
    const fw::ClipViewRef& clip = fw::ClipboardManager().GetClipView();
    pasteable = clip && (clip->CanAcceptScrapType(tb::kScrapPicture) ||
                         clip->CanAcceptScrapType(kDrawingDataKind));
  }
  Enable(105, pasteable);
  Enable(205, pasteable);
  // 10. The menu-bar lists.
  const bool active = HasActiveDrawingView();
  const std::int16_t spaceNumber = layout ? layout->currentSpace : 1;
  const struct {
    std::int16_t id;
    bool applies;
  } lists[] = {
      {140, selected && mode != 3},
      {135, mode == 1},
      {141, mode == 2},
      {131, mode == 3},
      {129, true},
      {132, active && (spaceNumber == 1 || spaceNumber == 2)},
      {133, active && (spaceNumber == 3 || spaceNumber == 4)},
      {134, active && (spaceNumber == 5 || spaceNumber == 6)},
  };
  for (const auto& l : lists)
    if (l.applies) EnableListedCommands(hooks.MenuBarList(l.id));
  // Aligning lines up two elements at least.
  if (selected && mode != 3 && !(space && space->HasSelectionToAlign()))
    for (std::int32_t c = 671; c <= 684; ++c) Enable(c, false);
  // The pastes follow the clipboard whatever the lists enabled.
  for (std::int32_t c : {105, 205, 206}) Enable(c, pasteable);
  // 11. The grid item's text.
  SetText(310, ListText(kGridItemList, layout && layout->gridShown ? 2 : 1));
  // 12. Check marks.
  SetMenuCommandCheck(5391, layout && layout->snapToElementLists);
  SetMenuCommandCheck(5390, layout && layout->snapToGrid);
  SetMenuCommandCheck(777, space && space->pageBreaksShown);
  SetMenuCommandCheck(static_cast<std::int16_t>(95 + preset), true);
  SetMenuCommandCheck(8300, show3D && hooks.Stereo(*this));
  // 13. Element edits that do not apply to a selection in the model.
  if (selected && mode == 2) {
    for (std::int32_t c : {1171, 1172, 1173, 1174, 1175, 1176, 553, 2130, 2131, 2132, 761, 95})
      Enable(c, false);
  }
  // 14-15. Universes.
  RebuildUniverseMenu(*this);
  const std::int32_t userUniverses = universes ? UniverseCount(*universes, true) : 0;
  for (std::int32_t c = 1412; c <= 1412 + userUniverses && c <= 1444; ++c) Enable(c, true);
  if (currentUniverse > 0)
    SetMenuCommandCheck(static_cast<std::int16_t>(1409 + currentUniverse), true);
  Enable(823, mode == 2 && userUniverses > 0);
  Enable(822, mode == 2 && currentUniverse == 2);
  // 16. Planes or axes.
  if (space) {
    const bool axes = toolHandler && toolHandler->mode3D == 2;
    const std::int32_t n = axes ? (space->axes ? space->axes->CountUser(true) : 0)
                                : (space->planes ? space->planes->CountUser(true) : 0);
    const std::int16_t current = axes ? space->currentAxis : space->currentPlanes;
    for (std::int32_t c = 11012; c <= 11012 + n && c <= 11162; ++c) Enable(c, true);
    if (current > 0) SetMenuCommandCheck(static_cast<std::int16_t>(11009 + current), true);
    Enable(1650, n > 0);
    Enable(1620, current == 2);
    // The Planes item opens the sub-menu of the entries above.
    Enable(7044, true);
  }
  // 17. Layers, configurations and the display flags, with a work view.
  const bool v = ViewSettingState(*this);
  if (layout && layout->view) {
    fw::TWindow* workWindow = currentDrawingWindow;
    const std::int16_t p = space && list ? space->OrderPositionOfLayer(list->CurrentLayer()) : 0;
    std::int16_t m = 0;
    const bool copyMove = selected && mode != 3;
    for (std::int16_t c = 15701; c <= 15956 && Exists(c); ++c) {
      ++m;
      const bool current = m == p;
      EnableCheck(c, true, current);
      SetMenuCommandCheck(static_cast<std::int16_t>(c + 300), current);
      SetMenuCommandCheck(static_cast<std::int16_t>(c + 560), current);
      // The copy and move items apply to a selection outside the 3D view.
      Enable(c + 300, copyMove);
      Enable(c + 560, copyMove);
    }
    Enable(15657, p < m);
    Enable(15658, p > 1);
    Enable(7135, selected && !v);
    Enable(670, selected && !v);
    if (!v) {
      const std::int16_t textList = mode == 1 ? kOtherListDrafting : kOtherListModelling;
      const std::string first = ListText(textList, 1);
      if (Text(1320) != first) {
        for (std::int16_t k = 0; k < 3; ++k) SetText(1320 + k, ListText(textList, k + 1));
      }
    }
    const DisplayStateBlock& s = displayState;
    EnableCheck(1320, !v, !s.otherListShown && !s.otherListReadOnly);
    EnableCheck(1321, !v, s.otherListShown && !s.otherListReadOnly);
    EnableCheck(1322, !v, s.otherListReadOnly != 0);
    hooks.DimLayerStepButtons(workWindow, !IsEnabled(15657), !IsEnabled(15658));
    if (space && list) {
      tb::Str31 name;
      const std::int16_t position = space->CurrentConfigurationName(name);
      std::int16_t k = 0;
      for (std::int16_t c = 18000; c <= 18256 && Exists(c); ++c) {
        ++k;
        EnableCheck(c, true, k == position);
      }
    }
    EnableCheck(15660, true, s.layerOrder != 0);
    EnableCheck(15663, true, s.greyLockedLayers != 0);
    EnableCheck(15664, true, s.thirdDisplayFlag != 0);
    const std::int32_t display = list ? list->showMode : 1;
    EnableCheck(15697, true, display == 1);
    EnableCheck(15698, true, display == 2);
    EnableCheck(15699, true, display == 3);
    SetMenuCommandCheck(2260, hooks.DrawingContextFlag(*this));
    EnableCheck(2261, s.otherListShown != 0, hooks.OtherListUniformColour());
  }
  // 18. The document modes.
  for (std::int16_t k = 1; k <= 3; ++k) EnableCheck(1499 + k, true, mode == k);
  // 19. Zoom.
  if (layout && layout->view) {
    fw::TWindow* workWindow = currentDrawingWindow;
    const double zoom = layout->viewScale;
    const fw::ArrayIndex step = layout->zoomSteps ? layout->zoomSteps->IndexOfZoom(zoom) : 0;
    std::int32_t k = 0;
    for (std::int16_t c = 15400; c <= 15499 && Exists(c); ++c) EnableCheck(c, true, ++k == step);
    const fw::ArrayIndex memory =
        layout->zoomMemories ? layout->zoomMemories->IndexOfZoom(zoom) : 0;
    k = 0;
    for (std::int16_t c = 15500; c <= 15599 && Exists(c); ++c) EnableCheck(c, true, ++k == memory);
    const bool view3D = hooks.View3DShown(*this);
    const bool flag3D = view3D && hooks.Projection(*this);
    // The zoom is the world extent of a pixel: Zoom In (15602) halves it
    // and shows the drawing larger, so it stops at the least zoom; Zoom Out
    // (15601) doubles it and stops at the greatest.
    const bool zoomInBlocked = zoom <= layout->LayOutMinimumZoom() || flag3D;
    const bool zoomOutBlocked = zoom >= layout->LayOutMaximumZoom() || flag3D;
    Enable(15600, true);
    Enable(15601, !zoomOutBlocked);
    Enable(15602, !zoomInBlocked);
    Enable(15603, true);
    Enable(15604, true);
    Enable(15605, true);
    if (mode == 3 && hooks.Show3DPaletteExists() && hooks.View3DHasDisplay(*this)) {
      const std::int32_t item = 145 - (hooks.Projection(*this) ? 1 : 0);
      if (hooks.Show3DPaletteChoice() != item) {
        hooks.ChooseShow3DPaletteItem(item, true);
        hooks.ChooseShow3DPaletteItem(item, false);
      }
    }
    hooks.DimZoomButtons(workWindow, zoomOutBlocked, zoomInBlocked, flag3D);
    if (!flag3D && view3D) {
      Enable(15603, false);
      Enable(15605, false);
    }
    Enable(15624, true);
    Enable(15625, memory != 0);
    const std::int32_t a = hooks.ScaleDisplayPreference();
    const std::int32_t b = hooks.ZoomOptionPreference();
    EnableCheck(15620, true, a == 0);
    EnableCheck(15621, true, a == 1);
    EnableCheck(15622, true, b == 0);
    EnableCheck(15623, true, b == 1);
  }
  // 20. The window items of the drawing windows.
  for (std::int32_t c = 30000; c <= 32000 && Exists(c); ++c) EnableCheck(c, true, c == 30000);
  // 21. The bars.
  UpdateDocumentBarControls(*this);
  // 22. Origin memories.
  RebuildOriginMemoryMenu(*this);
  if (layout && layout->originMemories) {
    const std::int32_t n = layout->originMemories->CountWithoutFixed(true);
    const std::int32_t c = layout->originMemories->currentIndex;
    for (std::int32_t cmd = 3505; cmd <= 3506 + n && cmd <= 3538; ++cmd) Enable(cmd, true);
    if (c > 0) SetMenuCommandCheck(static_cast<std::int16_t>(3503 + c), true);
    Enable(3501, c > 2);
    Enable(3502, c == 2);
    Enable(3503, n > 0);
  }
  // 23. Saved views.
  RebuildSavedViewMenu(*this);
  if (layout && layout->savedViews) {
    const std::int32_t n = layout->savedViews->Count();
    for (std::int32_t cmd = 3402; cmd <= 3401 + n && cmd <= 3434; ++cmd) Enable(cmd, true);
    Enable(3401, n > 0);
  }
  // 24. The report window.
  Enable(2076, !v);
  // 25. The material mapping.
  const std::int32_t mapping = toolHandler ? toolHandler->mappingKind : 0;
  EnableCheck(27996, true, mapping == 3);
  EnableCheck(27997, true, mapping == 2);
  EnableCheck(27998, true, mapping == 4);
  EnableCheck(27999, true, mapping == 1);
  // 25b. The 3D construction, in the drafting and modelling modes where
  // its items are enabled: the walls, top-cap and bottom-cap switches show
  // their state, and the current construction mode (extrude, revolve or
  // sweep) is checked. In the 3D view the items carry no mark.
  for (std::int16_t k = 0; k < 3; ++k) {
    const bool modelling = mode != 3 && toolHandler;
    SetMenuCommandCheck(static_cast<std::int16_t>(1550 + k),
                        modelling && toolHandler->sideFlags[k] != 0);
    SetMenuCommandCheck(static_cast<std::int16_t>(1553 + k),
                        modelling && toolHandler->mode3D == k + 1);
  }
  // 25c. The projection of the 3D view: Perspective or Parallel is checked.
  SetMenuCommandCheck(144, mode == 3 && show3D && hooks.Projection(*this));
  SetMenuCommandCheck(145, mode == 3 && show3D && !hooks.Projection(*this));
  // 25d. With the preference that sends shaded renderings to the 3D display
  // window, Shaded is offered from the drafting and modelling windows too:
  // it opens or brings forward that window and renders there.
  if (gPreferences.viewPreferences.open3DWindow != 0 && show3D) Enable(153, true);
  // 26. Revert.
  const fw::TFile* file = GetFile();
  Enable(34, file && file->HasSpecification() && (UnsavedChanges() || hooks.DocumentFlag()));
  // 27. A viewpoint, plane or spin-centre tool in use: no mode change and
  // no menu command until it is done. This comes last and wins.
  TTool* tool = toolHandler ? toolHandler->CurrentTool() : nullptr;
  const bool toolBlocksMenus = tool && (tool->IsViewpointTool() || tool->IsPlaneOrCentreTool());
  // The block below disables the items that open sub-menus (View > Zoom
  // and the like) too. No command enables those again, so they come back
  // here while no such tool is in use, each one when its sub-menu has an
  // item to choose (Edit > Align waits for two selected elements).
  for (std::int16_t id = 2; id <= 8 && !toolBlocksMenus; ++id) {
    tb::MenuHandle menu = tb::GetMenuHandle(id);
    if (!menu) continue;
    const std::int16_t count = tb::CountMenuItems(menu);
    for (std::int16_t i = 1; i <= count; ++i) {
      const std::int16_t sub = tb::GetItemSubMenuID(menu, i);
      if (sub == 0 || tb::LookupMenuItemCommand(id, i) >= 0) continue;
      if (SubMenuOffersChoice(sub, 0))
        tb::EnableItem(menu, i);
      else
        tb::DisableItem(menu, i);
    }
  }
  if (toolBlocksMenus) {
    for (std::int32_t c = 1500; c <= 1502; ++c) Enable(c, false);
    if (hooks.TextBarShown()) hooks.SetMenuExtentItem(1, 1);
    if (hooks.MonitorBarShown()) hooks.UpdateMonitorEnable();
    if (hooks.ModeBarShown()) hooks.SetModeBarState(1, 1);
    for (std::int16_t id = 2; id <= 8; ++id) {
      tb::MenuHandle menu = tb::GetMenuHandle(id);
      if (!menu) continue;
      const std::int16_t count = tb::CountMenuItems(menu);
      for (std::int16_t i = 1; i <= count; ++i) tb::DisableItem(menu, i);
    }
  }
}
