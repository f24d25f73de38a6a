// The selection window (view 1028): selects every element of the current
// drawing space that passes the criteria whose check boxes are on (layer,
// name, element kind, and under 'Prop' eight drawing attributes), adding to
// the selection or replacing it; 'Clon' takes the criteria from the last
// selected element. Each attribute criterion shows in a small feedback
// view 'FB01'..'FB08'. The criteria live in the window only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/framework/control.h"
#include "platform/memory/memory.h"
#include "platform/memory/object_registry.h"
#include "platform/quickdraw/qd_types.h"
#include "ui/feedback_views.h"
#include "ui/look/windows.h"
#include "ui/menus/menu_control.h"
#include "ui/menus/menu_object.h"

class TMainDocument;

inline constexpr std::int16_t kSelectionWindowViewId = 1028;

class TSelectionFloatWindow : public T3DFloatWindow {
  ORB_FW_DECLARE_CLASS(TSelectionFloatWindow)
 public:
  TSelectionFloatWindow() = default;
  TSelectionFloatWindow(const TSelectionFloatWindow&) = delete;
  ~TSelectionFloatWindow() override;
  void DoPostCreate() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void Activate(bool entering) override;
  void PrepareMenus() override;
  void Close() override;

  // Whether the element passes every criterion that is on.
  bool SelectionMatches(tb::Handle element) const;
  // The 'Sele' button: selects the matching elements (members of groups
  // one by one).
  void SelectMatching();
  void TakeCriteriaFrom(tb::Handle element);
  void SetControls(bool redrawFeedback);
  void UpdateSelectButton();
  void ReadNameField();
  void DimAllControls(bool dim);
  void FillLayerPopup(bool force);
  // The menu preparation's refresh.
  void Refresh();

  fw::TControl* layerBox = nullptr;
  std::int16_t layerChoice = -2;  // -2 any, -1 the current layer
  fw::TControl* nameBox = nullptr;
  std::string name;
  fw::TControl* kindBox = nullptr;
  std::int16_t elementKind = 4;
  fw::TControl* propBox = nullptr;
  fw::TControl* penBox = nullptr;
  tb::RGBColor penColour{0, 0, 0};
  fw::TControl* weightBox = nullptr;
  std::int16_t lineWeight = 1;
  fw::TControl* headBox = nullptr;
  std::int16_t lineHead = 1;
  fw::TControl* typeBox = nullptr;
  std::int16_t lineType = 1;
  fw::TControl* fillBox = nullptr;
  tb::RGBColor fillColour{0xFFFF, 0xFFFF, 0xFFFF};
  fw::TControl* patternBox = nullptr;
  std::int16_t pattern = 1;
  fw::TControl* hatchBox = nullptr;
  std::int16_t hatch = 256;
  fw::TControl* materialBox = nullptr;
  std::int16_t material = 2;

 private:
  // The object id of the drawing the controls were set up for (none
  // without one): a closed drawing's id names no later drawing.
  static tb::ObjectId IdOf(TMainDocument* document);
  tb::ObjectId setUpForId_ = tb::kNoObject;
  bool On(const fw::TControl* box) const { return box && box->GetValue() != 0; }
};

class TSelectFeedBackView : public TFeedBackView {
  ORB_FW_DECLARE_CLASS(TSelectFeedBackView)
 public:
  void Draw(const fw::VRect& area) override;
};

// A menu control over a tear-off attribute menu that only shows and reports
// its value.
class TSpelMenuControl : public TpelMenuControl {
  ORB_FW_DECLARE_CLASS(TSpelMenuControl)
 public:
  void DoPostCreate() override;
  // The picture of the menu's first item, framed, when it has one.
  void PaintContent(const tb::Rect& extent) override;
};

// The element kinds of the tool palettes, one cell per palette entry.
class TESToolsMC : public TMenuCObj {
  ORB_FW_DECLARE_CLASS(TESToolsMC)
 public:
  std::int16_t CellItem(std::int16_t index) const override;
  std::int32_t CommandForCell(std::int16_t) override { return 0; }
  std::int16_t CellCount() const override;
};

// The command of the palette entry `item`; a document outside drawing mode
// 1 reads item 25 as 24, and its library tool command 1900 becomes 1901.
std::int16_t ToolCommandForItem(std::int16_t item);

TSelectionFloatWindow* GetSelectionWindow();
// Document command 1450.
TSelectionFloatWindow* ShowSelectionWindow();
void RefreshSelectionWindow();
