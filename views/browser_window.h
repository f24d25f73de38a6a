// The tool bar window and the attribute browser.
//
// TToolBarWindow floats beside the drawing windows and carries the
// coordinate monitor, the mode bar, the attribute bar and picture menu
// controls (TAttributesMenuControl) whose choices are view commands; it
// hands the keyboard back to the drawing unless the numeric entry is open.
//
// TBrowsertWindow holds one TBrowserView ('BrVi') that shows one attribute
// table of the current drawing as a grid of cells: page 1 pen colours,
// 2 line weights, 3 line heads, 4 line types, 5 fill colours, 6 fill
// patterns, 7 hatches, 8 materials. A click on a cell makes its entry the
// current attribute (and applies it to the selection); the strip's pop-up
// adds, edits and selects by entries, the trash button deletes one, and the
// tabs switch pages. The grid is rebuilt only when the page or the shown
// drawing changes; the shown drawing is told apart by its serial, never by
// its address (a new drawing may reuse a freed one's address).
#pragma once

#include <cstdint>

#include "platform/framework/command.h"
#include "platform/framework/control.h"
#include "platform/framework/view.h"
#include "ui/look/windows.h"
#include "ui/menus/menu_control.h"
#include "views/palette_item.h"

class TMenuCObj;
class TAttributesHandler;
class TMainDocument;

inline constexpr std::int16_t kBrowserWindowTemplate = 2995;
inline constexpr std::int16_t kToolBarWindowTemplate = 2857;

// The grid template ('NMtd') of browser page 1 to 8; 0 otherwise.
std::int16_t BrowserPageTemplate(std::int32_t page);
// Whether the page shows for the current drawing (false without one).
bool IsBrowserPageActive(std::int32_t page);
// Edits entry n of the table when it is a user entry, then redraws the
// drawing's windows at the same zoom.
void EditIfUserEntry(TAttributesHandler* table, std::int16_t n);
// Keeps exactly one grey frame adorner ('GFAd') on the control when on;
// none when off.
void MarkControlFrame(fw::TControl* control, bool on);

// A palette item while it is open: the application refreshes it when the
// menus are prepared, and updates and redraws it when the drawing marks
// the palettes or the colours change.
class TBrowserView : public fw::TView, public PaletteItem {
  ORB_FW_DECLARE_CLASS(TBrowserView)
 public:
  TBrowserView() = default;
  TBrowserView(const TBrowserView& other) : fw::TView(other), PaletteItem() {}
  ~TBrowserView() override;

  void RefreshPaletteItem() override { Refresh(); }
  // Everything the page shows is taken anew.
  void UpdatePaletteItem(std::int16_t what) override;
  void RedrawPaletteItem() override { ForceRedraw(); }

  void DoPostCreate() override;  // FinishTemplateSetup: looks the subviews up
  void Draw(const fw::VRect& area) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void RunMenuCommand(fw::CommandNumber command) override;

  virtual void OnOpened();
  virtual void PaintContent();
  virtual void OnMouseDownInside(const fw::VPoint& where, std::int16_t clickCount);
  // The release of a press: the cell under the point becomes the current
  // attribute.
  virtual void FollowMouse(std::int16_t phase, const fw::VPoint& current);
  virtual void SetPage(std::int32_t page);
  virtual void Refresh();
  virtual bool RebuildCells(bool force);
  virtual void PostRefresh();
  // The view's extent with the grid's height: what the scroller scrolls.
  fw::VRect ContentExtent() const;
  // Sizes the view to its content and gives the scroller its limits.
  void ApplySizeRules();

  std::int32_t Page() const { return GetUserValue(); }
  TMenuCObj* Grid() const { return menu_; }
  TAttributesHandler* Table() const { return table_; }
  std::int32_t BuiltPage() const { return builtPage_; }
  // The entry the strip acts on: the last cell marked as current, else the
  // grid's current cell.
  std::int16_t CurrentEntry() const;
  // Counts the grids built (tests).
  std::int32_t gridBuilds = 0;

  fw::TControl* tabs[4] = {};
  fw::TView* weightColumn = nullptr;
  fw::TControl* offsetButtons[3] = {};
  fw::TView* headsColumn = nullptr;
  fw::TControl* placementButtons[3] = {};
  fw::TView* materialColumn = nullptr;
  fw::TControl* mappingPopup = nullptr;
  fw::TControl* directionBox = nullptr;
  fw::TView* scroller = nullptr;
  fw::TView* gridFrame = nullptr;
  fw::TView* spacer = nullptr;
  std::uint64_t shownSerial = 0;  // the serial of the drawing shown, 0 none

  // What a refresh depends on; a refresh that finds it unchanged does
  // nothing.
  struct RefreshKey {
    std::uint64_t serial = 0;
    std::int32_t page = 0;
    std::int16_t mode = 0;
    std::int16_t entries = 0;
    std::uint32_t selected = 0;
    std::uint8_t attributes[96] = {};
    bool operator==(const RefreshKey&) const = default;
  };
  std::int32_t refreshes = 0;  // refreshes that did their work (tests)

 private:
  void LookUpSubviews();
  std::int16_t EntryOfCell(std::int16_t cell) const;
  RefreshKey CurrentKey() const;
  RefreshKey lastKey_{};
  bool keyValid_ = false;
  TMenuCObj* menu_ = nullptr;
  TAttributesHandler* table_ = nullptr;
  std::int32_t builtPage_ = 0;
  // The grid frame has given its top band to a page's column.
  bool gridFrameShrunk_ = false;
  std::uint32_t lastPressTime_ = 0;
  tb::Point lastPressWhere_{-32000, -32000};
  std::int16_t clickCount_ = 0;
};

// What a control of the browser strip does (the window and the view both
// pass their control events here; each is handled once).
void HandleBrowserControlEvent(TBrowserView* view, fw::EventNumber eventNumber,
                               fw::TEventHandler* source);

// Refreshes a browser view after the current event.
class TUpdateBrowserViewComm : public fw::TCommand {
  ORB_FW_DECLARE_CLASS(TUpdateBrowserViewComm)
 public:
  TBrowserView* view = nullptr;
  void PerformAction() override;
};

class TBrowsertWindow : public T3DFloatWindow {
  ORB_FW_DECLARE_CLASS(TBrowsertWindow)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void PrepareMenus() override;
  // Opens the window and builds the grid of its 'BrVi' view's page.
  void Open() override;
  void Close() override;
};

// The one attribute browser window of the run: brought to the front when
// it is open, otherwise made from its template and opened on its first
// page. A page of 1 to 8 is shown instead of the current one (the fill
// swatch of the tool bar opens the fill pattern page). Null when the
// template cannot be built.
TBrowsertWindow* ShowAttributeBrowser(std::int32_t page = 0);
// The open attribute browser window, or null.
TBrowsertWindow* GetAttributeBrowser();

class TToolBarWindow : public T3DFloatWindow {
  ORB_FW_DECLARE_CLASS(TToolBarWindow)
 public:
  void PrepareMenus() override;
  void RespondToKeyDown(const tb::EventRecord& event) override;
  // While one of the bar's edit fields has the keys, a command key other
  // than Select All's (which selects the field's text) gives the keys back
  // to the front drawing, whose command it then chooses.
  void RespondToCommandKey(const tb::EventRecord& event) override;
  // The View menu's command of the numeric entry panel also reaches the bar
  // while one of its fields has the keys; any other command that reaches it
  // then is the front drawing's, which takes the keys back and runs it.
  void RunMenuCommand(fw::CommandNumber command) override;

 private:
  // One of the bar's edit fields has the keys.
  bool FieldHasKeys() const;
};

// A picture pop-up of the tool bar whose choices are view commands.
class TAttributesMenuControl : public TpelMenuControl {
  ORB_FW_DECLARE_CLASS(TAttributesMenuControl)
 public:
  void DoPostCreate() override;
  bool DoSetCursor(const fw::VPoint& where) override;
  void OnMouseDownInside(const fw::VPoint& where, const tb::EventRecord& event,
                         std::int16_t clickCount) override;
  void RunCommand(std::int32_t command) override;
  // The shown cell follows the cell of the current value (the last cell
  // its grid marks); answers whether it changed, redrawing when asked.
  bool ShowMarkedCell(bool redraw);
  bool inToolBar = false;
};

class T3DFloatLibWindow : public T3DFloatWindow {
  ORB_FW_DECLARE_CLASS(T3DFloatLibWindow)
 public:
  void Close() override;
};

// A placeholder control ('Dumo').
class TdummyControl : public fw::TControl {
  ORB_FW_DECLARE_CLASS(TdummyControl)
};

// The application's reference to the floating symbol-library window, which
// that window clears when it closes.
fw::TWindow*& LibraryWindowReference();
