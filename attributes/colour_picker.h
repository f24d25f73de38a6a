// The colour picker control of the dialogs: TVRELColorPicker holds one
// colour (white when made) and shows it in its swatch view 'FBVW'; its menu
// control 'CMPC' pops up the tear-off menu TVRELColorPickerMenuCObj of 193
// cells, the 192 colours of palette 'pltt' 128 and, last, "Other…", which
// calls up the platform colour chooser. Dialogs set the colour with
// SetPickedColour and read it back with ColorPickerResult.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/quickdraw/qd_types.h"
#include "ui/feedback_views.h"
#include "ui/look/pictures.h"
#include "ui/menus/menu_object.h"

inline constexpr std::int16_t kColourPickerView = 2879;
inline constexpr std::int16_t kColourCellCount = 192;
inline constexpr std::int16_t kOtherColourCell = 193;
inline constexpr std::int16_t kOtherColourText = 11;  // of 'STR#' 160
inline constexpr std::int16_t kReliefMenuKind = 154;

class TVRELColorPicker : public TEmptyPicture {
  ORB_FW_DECLARE_CLASS(TVRELColorPicker)
 public:
  void DoPostCreate() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  tb::RGBColor colour{0xFFFF, 0xFFFF, 0xFFFF};
};

class TVRELColorPickerFBView : public TFeedBackView {
  ORB_FW_DECLARE_CLASS(TVRELColorPickerFBView)
 public:
  void Draw(const fw::VRect& area) override;
  // Times the swatch was drawn (the tests count the redraws).
  std::int32_t paintCount = 0;
};

class TVRELColorPickerMenuCObj : public TTearOffClusterObj {
  ORB_FW_DECLARE_CLASS(TVRELColorPickerMenuCObj)
 public:
  void LayoutCells() override;
  void DrawCell(std::int16_t index, const tb::Rect& rect, bool pressed, bool dimmed) override;

  std::uint8_t spare = 0;
  // The kind of the control that shows the menu (154 draws the swatches
  // in relief).
  std::int16_t controlKind = 0;
};

// When the colour differs from the picker's: stores it and, when asked and
// the picker has its swatch, redraws the swatch. An equal colour changes
// nothing.
void SetPickedColour(TVRELColorPicker* picker, const tb::RGBColor& colour, bool redraw);
tb::RGBColor ColorPickerResult(const TVRELColorPicker* picker);

// The platform colour chooser on the colour: true with the choice when the
// user confirms. The chooser of the platform (ChooseColorA) unless another
// is installed (the tests install one); null restores it.
using PickColourProc = std::function<bool(tb::RGBColor& colour)>;
void SetPickColourProc(PickColourProc proc);
bool RunColourChooser(tb::RGBColor& colour);

// Draws a swatch of the colour filling the rectangle; with `contrast` a
// colour equal to the drawing background is outlined in a contrasting one.
void FillColourSwatch(const tb::Rect& r, const tb::RGBColor& colour, bool contrast);

void InitColourPickerClasses();
