// Plain functions that the program's windows, dialogs and controls share:
// building a view hierarchy from a template, focus and clip holders, the
// point separators around fixed-format text, placing windows and rectangles
// on the screen, keyboard mnemonics ('&' letters) for menus and dialogs,
// menu item texts without their markers, function-key codes, pop-up menus,
// and a few drawing primitives of the 3D look.
//
// Holders are locals of their callers: every save is paired with its
// restore in the same function. What lies above this folder (the frame's
// content rectangle, the docked palettes, the colour dialog, the 3D-look
// colours) is reached through ViewHelperCalls, which the user interface and
// the shell install at start; until then the desktop stands for the frame,
// no palette is shown, no colour is picked and the look's default greys
// draw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/framework/view.h"
#include "platform/menus/menu_types.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/resources/res_types.h"
#include "platform/text/number_separators.h"
#include "platform/windows/window_record.h"

namespace fw {
class TDocument;
class TObject;
class TWindow;
}  // namespace fw

// ---- What the layers above supply --------------------------------------

struct LookBevelColours {
  tb::RGBColor light{0xFFFF, 0xFFFF, 0xFFFF};
  tb::RGBColor dark{0x8080, 0x8080, 0x8080};
  tb::RGBColor light2{0xDFDF, 0xDFDF, 0xDFDF};
  tb::RGBColor dark2{0, 0, 0};
};

struct ViewHelperCalls {
  // The colour dialog; true when the user confirms.
  bool (*runColourDialog)(tb::RGBColor* colour) = nullptr;
  // The 3D-look colours.
  LookBevelColours (*bevelColours)() = nullptr;
};
void SetViewHelperCalls(const ViewHelperCalls& calls);
const ViewHelperCalls& GetViewHelperCalls();

// ---- Views, focus, clip and separators ----------------------------------

fw::TView* CreateViewsFromTemplate(tb::ResID id, fw::TDocument* owner);

struct SeparatorHolder {
  tb::NumberSeparators saved;
};
void SetPointDecimalSeparators(SeparatorHolder* holder);
void RestoreDecimalSeparators(SeparatorHolder* holder);

// ---- Placing windows and rectangles -------------------------------------

struct LongRect {
  std::int32_t top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const LongRect&) const = default;
};
void MoveRectInside(LongRect* rect, const LongRect& bounds);
void ViewBoundsInWindow(tb::Rect* out, const fw::TView* view);
bool PointsDiffer(const fw::VPoint& a, const fw::VPoint& b);

// ---- Menus and keys -----------------------------------------------------

// A pop-up menu at a point is the menus layer's tb::PopUpMenuSelect: the
// menu id in the high half of its answer, the item in the low half.
void StripMenuMetaChars(std::string& text);
void IndexedStringStripped(std::int16_t listId, std::int16_t index, std::string& out);
void ItemTextStripped(tb::MenuHandle menu, std::int16_t item, std::string& out);
void RemoveMnemonicAmpersands(std::string& text, bool pad);
void ParseMenuItemNumbers(std::int16_t menuId, std::int16_t maximum, double* out);
// The number after "*" of item `item` (from 1) of a menu of at most 30
// numbered items (the scale lists 800 and 801); 0 when it has none. The
// numbers are read once and kept, because reading them strips them from
// the loaded menu's item texts.
double MenuItemNumber(std::int16_t menuId, std::int16_t item);
// Forgets the numbers read so far: the next call reads the menus again
// (after the program's resource file was opened anew).
void ForgetMenuItemNumbers();
// Gives the menu's first 50 items their '&' letters; false for no menu.
bool AssignMenuLetters(tb::MenuHandle menu);
// Gives the item bound to the command a new text (its metacharacters
// removed, the current shortcut text after a tab kept) and the menu its
// letters again; false, with nothing changed, when no item carries the
// command.
bool SetMenuCommandText(std::int16_t command, std::string_view text);
// Gives the dialog's titled controls (buttons, check boxes, radio buttons)
// their '&' letters: the default item first, then the cancel item, then the
// rest in view order.
void CollectUsedMnemonics(fw::TView* dialog);
// A view whose template signature is 'butn', 'chkb' or 'radb'.
bool IsTitledControl(const fw::TView* view);

// ---- View trees -----------------------------------------------------------

// Whether the object is the tool bar window (by its class name).
bool IsToolBarWindow(const fw::TObject* object);
// Erases the view's visible area at once (in the window's background).
void EraseViewNow(fw::TView* view);
// Invalidates what shows of the view's extent; a window that redraws at
// once draws it now.
void InvalidateViewNow(fw::TView* view);
// Dims or undims every control of the tree (template signature 'cntl'),
// the view itself included.
void SetControlTreeDimmed(fw::TView* view, bool dimmed, bool redraw);
// Sets the enabled flag of the view and of all its subviews.
void SetViewTreeEnabled(fw::TView* view, bool enabled);

// ---- Colour and drawing -------------------------------------------------

bool PickColour(tb::RGBColor* colour);
void DrawBevelFrame(const tb::Rect& rect, bool pressed, bool draw);
