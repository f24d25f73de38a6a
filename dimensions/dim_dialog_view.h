// The dimension settings dialog and its named styles.
//
// `TDimDialogView` is the content view 'VW01' of the dimension tools'
// options dialog. The tool fills and reads the individual controls; the
// view manages the styles behind the 'SetM' pop-up (menu 117): items 1 to 5
// are the built-in styles, 7 saves the current settings as a named style,
// 8 deletes named styles, 6 and 9 are separators, and items 10 onward list
// the edited style list (entry 1, the tool's current settings, only while
// it is the selection). The selection is the edited list's current style
// index: 1 to 5 a built-in style, 6 entry 1, 7 and above entry index - 5.
// As soon as the controls stop matching the selected style, the selection
// moves to the current-settings entry.
//
// The view edits a duplicate of the tool's list that the tool owns; it
// never releases it. Without an edited list it behaves as a plain dialog
// view.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dimensions/dimension_style.h"
#include "ui/dialogs/my_dial_view.h"

class TTool;
namespace fw {
class TWindow;
}

// Sent to the dialog view once its controls are filled.
inline constexpr fw::EventNumber kDimDialogFilledEvent = 777;
inline constexpr std::int16_t kDimStyleMenu = 117;
inline constexpr std::int16_t kFirstListedStyleItem = 10;
inline constexpr std::int32_t kMaxNamedDimensionStyles = 32;

// The text-style controls shared by the dimension dialogs: 'Size' (points
// on paper), 'Font' (by name, case ignored), 'Styl' (the face) and 'RaCu'
// (1 left, 2 centre, 3 right). A missing control is skipped; reading keeps
// the size for a size of 0 and the font for an unknown name.
void FillTextStyleControls(TMyDialView& dialog, float textSize, std::int16_t font,
                           std::uint8_t face, std::int16_t justification);
void ReadTextStyleControls(TMyDialView& dialog, float& textSize, std::int16_t& font,
                           std::uint8_t& face, std::int16_t& justification);

// The text-style controls together with the tolerance controls ('PoTo',
// 'NeTo', 'Tole'), read into a packed settings block (whose fields cannot be
// bound to references directly).
template <class Settings>
void ReadTextAndToleranceControls(TMyDialView& dialog, Settings& b) {
  b.plusTolerance = dialog.GetFormatRealById(fw::MakeID("PoTo"));
  b.minusTolerance = dialog.GetFormatRealById(fw::MakeID("NeTo"));
  b.tolerancesShown = dialog.GetCheckById(fw::MakeID("Tole")) ? 1 : 0;
  float size = b.textSize;
  std::int16_t font = b.textFont, justification = b.justification;
  std::uint8_t face = b.textFace;
  ReadTextStyleControls(dialog, size, font, face, justification);
  b.textSize = size;
  b.textFont = font;
  b.textFace = face;
  b.justification = justification;
}

class TDimDialogView : public TMyDialView {
  ORB_FW_DECLARE_CLASS(TDimDialogView)
 public:
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void PrepareMenus() override;
  // 'EdT2' becomes the field being edited when enabled, otherwise 'Pres'.
  virtual void FocusFirstField();

  void SelectStyle(std::int32_t index, bool force);
  void GetSelectedStyle(DimensionStyle& style) const;
  void FillFromStyle(const DimensionStyle& style);
  void ReadIntoStyle(DimensionStyle& style);
  void StoreCurrentSettings();
  // The current-settings entry takes what the controls show when that
  // differs from the selected style (after each edit, and at OK, where a
  // field still being typed in has sent no event yet).
  void FollowControls();
  void RebuildStyleMenu();
  void SaveStyleAs();
  void DeleteStyles();
  void ShowStyleMenu(bool flag);
  std::int32_t Selection() const { return editedList ? editedList->currentStyle : 0; }

  fw::TWindow* dialogWindow = nullptr;
  TTool* dimensionTool = nullptr;         // a TDimmTool or the angular tool
  TDimSettingList* editedList = nullptr;  // not owned
  std::uint8_t rebuildStyleMenu = 1;

 private:
  std::int16_t Command() const;
  // Writes the length fields shown in `from` again in `to`, so a change of
  // 'Unit' keeps the lengths and changes only how they read.
  void ReexpressLengths(std::int16_t from, std::int16_t to);
  std::int16_t shownUnit_ = -1;  // the unit the length fields are written in
};

// Whether `name` (cut to 31 characters) may name a saved style: a built-in
// name is refused (message 45); a name in the view's list is accepted only
// when the user confirms the replacement.
bool ValidateStyleName(std::string_view name, TDimDialogView& view);
// Whether `name` equals one of `names` as the style list compares names.
bool NameInList(std::string_view name, const std::vector<std::string>& names);
