// The properties window (view 2033): a floating window with four tabs, each
// building one page from its own view (1001 coordinates, 1002 element class,
// 1003 appearance, 1024 parameters) into the container 'cont'. Every page
// picks one of the current document's selected elements from its pop-up
// 'SePU' and shows it; the coordinate and parameter pages write edits back
// into the element in place (no undo), the appearance page only shows.
//
// The drawing marks the window through the document's refresh mark
// (`MarkPropertiesDirty`); the application's menu preparation calls
// `RefreshPropertiesWindow(false)`, which reloads the shown page only when
// the mark is set.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "core/layout.h"
#include "platform/framework/control.h"
#include "platform/memory/memory.h"
#include "ui/dialogs/lists.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/dialogs/popup_controls.h"
#include "ui/feedback_views.h"
#include "ui/look/controls.h"
#include "ui/look/windows.h"

class TMainDocument;
class TTool;
class TLayerHandler;
class TElementClassView;

inline constexpr std::int16_t kPropertiesWindowViewId = 2033;
inline constexpr std::int16_t kCoordinatePageViewId = 1001;
inline constexpr std::int16_t kClassPageViewId = 1002;
inline constexpr std::int16_t kAppearancePageViewId = 1003;
inline constexpr std::int16_t kParameterPageViewId = 1024;
// The menu the selected-elements pop-up fills at run time.
inline constexpr std::int16_t kSelectedElementsMenuId = 232;
// The pop-up or list tells the page that the chosen element changed.
inline constexpr fw::EventNumber kSelectionChosenEvent = 77;
// Items beyond this many selected elements are counted but not listed.
inline constexpr std::int32_t kMaxListedElements = 256;

// The document of the most recently activated drawing window, or none.
TMainDocument* CurrentPropertiesDocument();

// ---- Enumerating the selection ------------------------------------------------------------

// Walks the visible selected elements of the current document's current list
// in drawing order, each alone (or, with includeMembers, the selected
// members of groups and copy sets) and counts them. Answers the element
// whose count equals `index` (none when not reached) with `top`, the list
// element through which it was reached; `index` returns the count reached.
// With a menu, its items are replaced by the names of the first 256 (" " for
// an empty name).
tb::Handle EnumerateSelectedElements(TLayerHandler* space, std::int32_t& index, tb::Handle* top,
                                     bool includeMembers, tb::MenuHandle menu);
// True when the element is a copy set of more than one copy.
bool IsMultiCopyElement(tb::Handle element);

// ---- The selection pop-up and lists -------------------------------------------------------

class TSelectedElmtsTESPopUp : public TESPopUpMDEFMCntrl {
  ORB_FW_DECLARE_CLASS(TSelectedElmtsTESPopUp)
 public:
  // Refills the menu with the selection (or " " without a document) and
  // makes item 1 current.
  void FillWithSelection(bool members);
  // The element of the current item and its top element; none for item 0.
  tb::Handle CurrentElement(tb::Handle* top) const;
  // After a choice the page of the window reloads.
  bool AcceptChoice(std::int32_t choice) override;

  bool includeMembers = false;
};

// The selected elements by name, one a row. A press on a chosen row drags
// (TDragCellCommand); a press on another row chooses it.
class TSelectedElmtsTLView : public T3DTextListView {
  ORB_FW_DECLARE_CLASS(TSelectedElmtsTLView)
 public:
  void DoPostCreate() override;
  std::string ItemTextAt(std::int32_t item) const override;
  void OnCellClicked(const fw::GridCell& cell, std::int16_t clicks) override;
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  fw::TTracker* MakeSelectTracker(const tb::EventRecord& event) override;

  bool includeMembers = false;

 private:
  fw::VPoint press_;
};

// Follows the mouse over a list without highlighting the rows it passes; a
// grey line three pixels high shows the row under the mouse, and the row
// where the mouse is released is clicked.
class TDragCellCommand : public fw::TCellSelectCommand {
  ORB_FW_DECLARE_CLASS(TDragCellCommand)
 public:
  fw::TTracker* TrackBegin(const fw::VPoint& anchor) override;
  fw::TTracker* TrackContinue(const fw::VPoint& anchor, const fw::VPoint& previous,
                              const fw::VPoint& next) override;
  void TrackEnd(const fw::VPoint& anchor, const fw::VPoint& previous,
                const fw::VPoint& next) override;
  void TrackFeedback(const fw::VPoint& anchor, const fw::VPoint& next, bool turnItOn) override;
  // The row the release clicked (0 before the release).
  fw::GridCell released;
};

// Row numbers (" 1", " 2", ...); no row can be chosen.
class TCountListView : public T3DTextListView {
  ORB_FW_DECLARE_CLASS(TCountListView)
 public:
  std::string ItemTextAt(std::int32_t item) const override;
  void ReplaceSelection(const std::set<fw::GridCell>& cells, bool redraw) override;
};

// ---- The pages ------------------------------------------------------------------------------

class TPropertiesFloatView : public TMyDialView {
  ORB_FW_DECLARE_CLASS(TPropertiesFloatView)
 public:
  ~TPropertiesFloatView() override;
  // Chooses the element to show (from the pop-up, refilled when asked;
  // with `clear` the coordinate page lets go of its element) and shows it.
  virtual void LoadSelection(bool refill, bool clear);
  virtual void ShowValues() {}
  virtual void ApplyEdits() {}
  // Replaces the pop-up's current item text when it differs from the name.
  virtual void RenameInPopup(const tb::Str255& name);
  virtual void PageHook1() {}
  virtual void PageHook2() {}
  // Shows the element's bounds as the space's rectangle feedback (none
  // clears it).
  virtual void ShowElementFeedback(tb::Handle element);

  void RespondToKeyDown(const tb::EventRecord& event) override;
  // Closing a page applies its pending edits.
  void Close() override;

  tb::Handle element{};
  tb::Handle top{};
  TTool* kind = nullptr;

 protected:
  // The element and its top element of the pop-up's current item, after
  // refilling it when asked.
  tb::Handle ElementFromPopup(tb::Handle* topOut, bool refill, bool members);
  // Replaces the 'Util' view's parameter view by the kind's.
  void ExchangeParameterView(TTool* newKind);
  RealRect shownRect_{};
  bool rectShown_ = false;
};

// The coordinate page (tab 1).
class TElementXYZView : public TPropertiesFloatView {
  ORB_FW_DECLARE_CLASS(TElementXYZView)
 public:
  ~TElementXYZView() override;
  void LoadSelection(bool refill, bool clear) override;
  void ShowValues() override;
  void ApplyEdits() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  virtual void UpdateControls();
  virtual std::int16_t DisplayToElementIndex(std::int16_t n) const;

  std::int16_t pointNumber = 1;
  bool inverted = false;
  bool showPoint = false;
  bool changed = false;
  std::int32_t pointCount = 0;
  std::int16_t* referenceMode = nullptr;
  std::int32_t* displayMode = nullptr;

 private:
  TLayOut::ReadoutSettings Readout() const;
  // The top element leaves the page: rebuilt when changed, else its edit
  // state ends; its area is redrawn.
  void LeaveTop(tb::Handle oldTop);
  std::int16_t ReferenceModeNow() const { return referenceMode ? *referenceMode : 2; }
  std::int32_t DisplayModeNow() const { return displayMode ? *displayMode : 0; }
  std::int16_t DimensionTextIndex() const;
};

class TElementParamView : public TPropertiesFloatView {
  ORB_FW_DECLARE_CLASS(TElementParamView)
 public:
  void LoadSelection(bool refill, bool clear) override;
  void ShowValues() override;
  void ApplyEdits() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
};

class TDrawPropertiesView : public TFeedBackView {
  ORB_FW_DECLARE_CLASS(TDrawPropertiesView)
 public:
  void SetElement(tb::Handle e) { element = e; }
  void Draw(const fw::VRect& area) override;
  tb::Handle element{};
};

class TElementPropertiesView : public TPropertiesFloatView {
  ORB_FW_DECLARE_CLASS(TElementPropertiesView)
 public:
  void DoPostCreate() override;
  void LoadSelection(bool refill, bool clear) override;
  void ShowValues() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  std::array<TDrawPropertiesView*, 5> swatches{};  // PeCo FiCo PaVi HaVi MaVi
};

// The element-class page (tab 2): the class page of the attributes shown for
// the pop-up's element.
class TClassPropertiesView : public TPropertiesFloatView {
  ORB_FW_DECLARE_CLASS(TClassPropertiesView)
 public:
  void LoadSelection(bool refill, bool clear) override;
  void ApplyEdits() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  TElementClassView* ClassPage() const;
};

// ---- The window -----------------------------------------------------------------------------

class TPropertiesFloatWindow : public T3DFloatWindow {
  ORB_FW_DECLARE_CLASS(TPropertiesFloatWindow)
 public:
  TPropertiesFloatWindow();
  TPropertiesFloatWindow(const TPropertiesFloatWindow&) = delete;
  ~TPropertiesFloatWindow() override;
  void DoPostCreate() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void PrepareMenus() override;
  void Close() override;
  // Builds the page of tab k (1..4) into the container.
  void ShowTab(std::int16_t k);

  std::array<fw::TControl*, 4> tabs{};
  fw::TView* container = nullptr;
  TPropertiesFloatView* page = nullptr;
  bool expanded = false;
  std::int16_t currentTab = 0;
  std::int16_t referenceMode = 2;
  std::int32_t displayMode = 0;
};

TPropertiesFloatWindow* GetPropertiesWindow();
// Commands 3180 and 3181: brings the window to the front or makes it.
TPropertiesFloatWindow* ShowPropertiesWindow();
void MarkPropertiesDirty();
// Reloads the shown page when marked or when clearing.
void RefreshPropertiesWindow(bool clear);
// An element was edited in the drawing: the coordinate page, when shown
// with an element, sets its changed flag, so that the top element's
// dependent copies are rebuilt when the page lets go of it.
void NoteCoordinatePageChanged();
// The default of the coordinate page's show-point box.
bool& ShowPointDefault();
// Registers the classes of the window and lets the document show it.
void PropertiesUnitInit();
