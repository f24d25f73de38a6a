// The layers palette: a floating window (view 1008) that shows the layers of
// the front drawing's current element list (the 2D list in drafting, the
// shared 3D list otherwise) in the display order of the list's current
// configuration, one row per layer, over four side-by-side lists: the layer
// number, the current-layer mark, a grid of visible / locked / colour cells
// and the name. Row r always shows the layer LayerOrderAt(r).
//
// Every palette operation changes the element list at once (nothing is
// recorded for undo), redraws the touched area through an update area and
// marks the application's layer menus out of date (the document's refresh
// mark `layerMenu`). The application keeps one palette for the whole run
// (GetLayersPaletteWindow) and binds it to the front document
// (BindLayersPalette); without a document it shows no rows and every
// command does nothing.
//
// The modal dialogs the palette opens (layer options 1010, add layers 1009,
// layer password 1012, the configuration name) are in layer_options.cpp and
// document/layer_dialogs.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/grid.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"
#include "ui/dialogs/lists.h"
#include "ui/dialogs/my_dial_view.h"
#include "ui/look/windows.h"

class TMainDocument;
class TLayerG;
class TLayerHandler;
class T3DFloatLayerWindow;

inline constexpr std::int16_t kLayersPaletteViewId = 1008;
inline constexpr std::int16_t kLayerOptionsViewId = 1010;
// 'STR#' 131 items 8 and 9 open the question of moving and of copying the
// selection to a layer.
inline constexpr std::int16_t kMoveToLayerItem = 8;
inline constexpr std::int16_t kCopyToLayerItem = 9;
// Pictures of the palette's cells.
inline constexpr std::int16_t kPasswordLockPicture = 133;
inline constexpr std::int16_t kCurrentLayerPicture = 196;
inline constexpr std::int16_t kLayerMarkPicture = 197;

// The names of the layers, in the palette's row order.
class TLayerListView : public T3DTextListView {
  ORB_FW_DECLARE_CLASS(TLayerListView)
 public:
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  void PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) override;
  std::string ItemTextAt(std::int32_t item) const override;
  // The layer list draws no outline of its selection.
  void DrawSelectionOutline(bool) override {}
  void EraseSelectionOutline() override {}
  fw::TTracker* MakeSelectTracker(const tb::EventRecord& event) override;
  // repaint: erase the row and paint it again; else an exclusive-or line
  // along the row's bottom edge (drawn twice it disappears).
  virtual void DrawRowMark(std::int32_t row, bool repaint);

  T3DFloatLayerWindow* Palette() const;

  TMainDocument* document = nullptr;
  std::int16_t listKind = 0;  // the document's mode plus one; 2 is the 2D list
  TLayerG* list = nullptr;
  std::int16_t selectionLayer = -1;
  // The object ids of the document and the list: a drawing closed before
  // the application binds the palette again is seen as gone, never used.
  tb::ObjectId documentId = tb::kNoObject;
  tb::ObjectId listId = tb::kNoObject;

 private:
  std::uint32_t lastClickTime_ = 0;
  std::int32_t lastClickRow_ = 0;
};

// Three columns per layer: 1 visible, 2 locked, 3 colour.
class TLayerGridView : public fw::TGridView {
  ORB_FW_DECLARE_CLASS(TLayerGridView)
 public:
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  void PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) override;
  // The grid's cells are never highlighted.
  void HighlightCells(const std::set<fw::GridCell>&) override {}

  TMainDocument* document = nullptr;
  TLayerG* list = nullptr;
};

// One column: the mark of the current layer. A click selects the row; the
// palette's menu preparation makes its layer current.
class TLayerActiveListView : public TLayerGridView {
  ORB_FW_DECLARE_CLASS(TLayerActiveListView)
 public:
  bool DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) override;
  void PaintCell(const fw::GridCell& cell, const fw::VRect& rect, bool selected) override;
};

// The layer numbers.
class TLayerNumListView : public T3DTextListView {
  ORB_FW_DECLARE_CLASS(TLayerNumListView)
 public:
  std::string ItemTextAt(std::int32_t item) const override;
  void DrawSelectionOutline(bool) override {}
  void EraseSelectionOutline() override {}
  bool DoMouseCommand(const fw::VPoint&, const tb::EventRecord&) override { return true; }

  TLayerG* list = nullptr;
};

// A plain container that view templates may name.
class TLayerMDialogView : public fw::TView {
  ORB_FW_DECLARE_CLASS(TLayerMDialogView)
};

// Dragging a row of the layer list moves its layer in the current
// configuration's order, one swap per row crossed.
class TLayerRowSelectCommand : public fw::TRowSelectCommand {
  ORB_FW_DECLARE_CLASS(TLayerRowSelectCommand)
 public:
  fw::TTracker* TrackBegin(const fw::VPoint& anchor) override;
  fw::TTracker* TrackContinue(const fw::VPoint& anchor, const fw::VPoint& previous,
                              const fw::VPoint& next) override;
  void TrackEnd(const fw::VPoint& anchor, const fw::VPoint& previous,
                const fw::VPoint& next) override;
  // Moves the layer of the previous row step by step to `row`.
  virtual void MoveRow(std::int32_t row);

 private:
  TLayerListView* List() const;
  std::int32_t RowAt(const fw::VPoint& point) const;
  std::int32_t anchorRow_ = 0;
  std::int32_t previousRow_ = 0;
};

// A button that shows a colour swatch and opens the colour picker.
class TColorButton2 : public fw::TButton {
  ORB_FW_DECLARE_CLASS(TColorButton2)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void Draw(const fw::VRect& area) override;
  tb::RGBColor colour{0, 0, 0};
};

// A check box with a third, mixed state (value 2, drawn as a dash) that
// only the program sets; a click turns mixed and off on, and on off.
class TTriStateBox : public fw::TCheckBox {
  ORB_FW_DECLARE_CLASS(TTriStateBox)
 public:
  std::int32_t GetValue() const override { return mixed_ ? 2 : IsOn() ? 1 : 0; }
  void SetValue(std::int32_t value, bool redraw) override;
  void MouseReleased(const fw::VPoint& where, const tb::EventRecord& event) override;
  void Draw(const fw::VRect& area) override;

 private:
  bool mixed_ = false;
};

// The palette's command button: a pop-up of commands that always shows
// its title, never a chosen item.
class TLayerCommandsPopup : public fw::TPopup {
  ORB_FW_DECLARE_CLASS(TLayerCommandsPopup)
 public:
  void Draw(const fw::VRect& area) override;
};

// The summary of the selected layers that the options dialog starts from:
// states are 0 none, 1 all, 2 some of the selected layers.
struct SelectedLayersState {
  tb::Str255 name;
  std::int16_t visible = 0;
  std::int16_t locked = 0;
  tb::RGBColor colour{0, 0, 0};
};

class T3DFloatLayerWindow : public T3DFloatWindow {
  ORB_FW_DECLARE_CLASS(T3DFloatLayerWindow)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void RespondToKeyDown(const tb::EventRecord& event) override;
  // A click that starts the name edit gives the field the keyboard.
  bool HandleMouseDown(const fw::VPoint& where, const tb::EventRecord& event) override;
  // Enter, Return or Tab while the name field is edited ends the edit (the
  // rename) and gives the layer list the target; true when the key was
  // taken so.
  bool EndNameEditByKey(const tb::EventRecord& event);
  // Whether the name field is being edited (it or its text view is the
  // target).
  bool EditingName() const;
  void PrepareMenus() override;
  void DoPostCreate() override;
  void ChangeActivation(bool entering) override;
  void Close() override;

  virtual void UpdateControls();
  virtual void SyncSelectionLayer();
  virtual void EditLayerOptions();
  virtual void RenameLayer(std::int16_t layer);
  virtual void GatherSelectedState(SelectedLayersState& out);
  virtual void DeleteSelectedLayers();
  virtual void AddLayers();
  virtual void SaveConfiguration();
  virtual bool IsCurrentLayerSelected();
  virtual void DeleteConfiguration();
  virtual bool CheckSelectedPasswords(tb::Str255& password, bool verify);
  virtual void SelectObjectsOfLayers();
  virtual void SyncConfigurationPopup();

  // A row chosen in the current-layer column: its layer becomes current
  // (asking a locked layer's password) and the column's choice is cleared.
  void ApplyCurrentLayerChoice();
  // Binds the four lists to the document (null: none) and rebuilds the
  // rows; see BindLayersPalette.
  void Bind(TMainDocument* document, bool force);

  // The layer of a row (-1 outside the rows or without a list).
  std::int16_t LayerOfRow(std::int32_t row) const;
  // The selected rows of the layer list, top first.
  std::set<std::int32_t> SelectedRows() const;
  // The bound element list and document, none when they are gone.
  TLayerG* List() const;
  TMainDocument* Document() const;
  TLayerHandler* Store() const;
  // Starts an update area for the document's current view.
  void BeginArea(struct UpdateArea& area) const;
  void InvalidateEverywhere(const struct UpdateArea& area) const;
  // Row counts of the four lists follow the element list's order.
  void SetRowCount(std::int32_t rows);
  void RedrawLists();
  void MarkLayersChanged();

  // A name edit begun by a click in the field and ended otherwise than by
  // its keys (a click elsewhere takes the keyboard): its text is the new
  // name of the layer it began on, when the palette still shows that list.
  void FinishNameEditEndedElsewhere();

  bool changed = false;
  TLayerListView* layerList = nullptr;
  TLayerGridView* attributeGrid = nullptr;
  TLayerActiveListView* activeColumn = nullptr;
  TLayerNumListView* numberColumn = nullptr;
  std::int16_t rowHeight = 12;

 private:
  // The layer and list of the name edit in progress (-1: none).
  std::int16_t nameEditLayer_ = -1;
  TLayerG* nameEditList_ = nullptr;
};

// The options dialog of the selected layers (view 1010).
class TLayerOptionView : public TMyDialView {
  ORB_FW_DECLARE_CLASS(TLayerOptionView)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  TLayerG* list = nullptr;
  fw::TWindow* dialog = nullptr;
};

// ---- The application's one palette ----------------------------------------------------
// The open palette, or null.
T3DFloatLayerWindow* GetLayersPaletteWindow();
// Shows the palette (made from view 1008 the first time) bound to the
// document; answers it.
T3DFloatLayerWindow* ShowLayersPalette(TMainDocument* document);
// Binds the open palette to the document (null: none). Unless forced, an
// unchanged binding only brings the configuration pop-up up to date.
void BindLayersPalette(TMainDocument* document, bool force);
// The palette's registration with the framework (creators of its classes).
void LayerDialogsUnitInit();
