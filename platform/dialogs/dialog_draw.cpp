/*
 * Paints a dialog and its items in the theme's colours. DrawDialog erases the window, draws the
 * alert icon if one is set and hands the items in list order to DrawItem, which picks a painter by
 * the item's kind. The painters work in the current port with its current font and background, so
 * DrawItem sets those up first. They change the port's foreground colour as they go, so a painter
 * sets the colour it needs before it draws instead of relying on what the last one left.
 */
#include <algorithm>

#include "platform/dialogs/dialog_internal.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/textedit/textedit.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"

namespace tb::dlg {
namespace {

void Fore(std::uint32_t c) {
  RGBColor rgb = theme::ToRGB(c);
  RGBForeColor(&rgb);
}
void Back(std::uint32_t c) {
  RGBColor rgb = theme::ToRGB(c);
  RGBBackColor(&rgb);
}
void Fill(const Rect& r, std::uint32_t c) {
  Fore(c);
  PaintRect(&r);
}
// Both ends are drawn: with a one-pixel pen LineTo also covers the pixel at its end point. Callers
// pass the last pixel, not the edge beyond it.
void HLine(int h0, int h1, int v) {
  MoveTo(static_cast<std::int16_t>(h0), static_cast<std::int16_t>(v));
  LineTo(static_cast<std::int16_t>(h1), static_cast<std::int16_t>(v));
}
void VLine(int h, int v0, int v1) {
  MoveTo(static_cast<std::int16_t>(h), static_cast<std::int16_t>(v0));
  LineTo(static_cast<std::int16_t>(h), static_cast<std::int16_t>(v1));
}

// The width of a text in the current font.
int Width(std::string_view s) {
  // The count parameter is 16 bits wide; without the clamp a longer text would turn into a wrong
  // or negative count.
  return TextWidth(s.data(), 0, static_cast<std::int16_t>(std::min<std::size_t>(s.size(), 32767)));
}

// Centres the text by its measured width and the font's height, with v as the baseline. In a box
// 20 high from 0, with ascent 9 and descent 3, v is (20 + 9 - 3) / 2 = 13, so the glyphs span 4 to
// 16.
void DrawCentred(const Rect& r, std::string_view text) {
  FontInfo fi;
  GetFontInfo(&fi);
  const int w = Width(text);
  const int h = (r.left + r.right - w) / 2;
  const int v = (r.top + r.bottom + fi.ascent - fi.descent) / 2;
  MoveTo(static_cast<std::int16_t>(h), static_cast<std::int16_t>(v));
  DrawText(text.data(), 0, static_cast<std::int16_t>(text.size()));
}

void DrawCheckBox(const Item& item, std::string_view title, bool enabled) {
  const int size = 13;
  // Centres the square in the item's height: for a box from 10 to 30, (40 - 13) / 2 gives 13, and
  // the square ends at 26.
  const int top = (item.box.top + item.box.bottom - size) / 2;
  Rect box{static_cast<std::int16_t>(top), item.box.left, static_cast<std::int16_t>(top + size),
           static_cast<std::int16_t>(item.box.left + size)};
  Fill(box, enabled ? theme::kWindow : theme::kFace);
  DrawBevel(box, true);
  Fore(enabled ? theme::kWindowText : theme::kGrayText);
  if (item.value) {
    // A check mark of three short strokes.
    for (int d = 0; d < 3; ++d) {
      MoveTo(static_cast<std::int16_t>(box.left + 3), static_cast<std::int16_t>(box.top + 5 + d));
      LineTo(static_cast<std::int16_t>(box.left + 5), static_cast<std::int16_t>(box.top + 7 + d));
      LineTo(static_cast<std::int16_t>(box.left + 9), static_cast<std::int16_t>(box.top + 3 + d));
    }
  }
  Rect text = item.box;
  // The title starts 18 pixels into the item, after the 13-pixel square and a gap of 5;
  // DrawTextLine shortens it to the room that is left.
  text.left = static_cast<std::int16_t>(box.right + 5);
  DrawTextLine(text, title, enabled);
}

void DrawRadio(const Item& item, std::string_view title, bool enabled) {
  const int size = 12;
  const int top = (item.box.top + item.box.bottom - size) / 2;
  Rect box{static_cast<std::int16_t>(top), item.box.left, static_cast<std::int16_t>(top + size),
           static_cast<std::int16_t>(item.box.left + size)};
  Fore(enabled ? theme::kWindow : theme::kFace);
  PaintOval(&box);
  Fore(theme::kShadow);
  FrameOval(&box);
  if (item.value) {
    Rect dot = box;
    // Takes 4 pixels off each side of the 12-pixel circle, leaving a dot of 4 by 4 in its middle.
    InsetRect(&dot, 4, 4);
    Fore(enabled ? theme::kWindowText : theme::kGrayText);
    PaintOval(&dot);
  }
  Rect text = item.box;
  text.left = static_cast<std::int16_t>(box.right + 5);
  DrawTextLine(text, title, enabled);
}

// The frame lies 3 pixels outside the item's box, so code that erases or invalidates an edit item
// must reach beyond the box. Without an edit record just the empty frame is drawn.
void DrawEditField(DialogState& s, Item& item, std::int16_t n) {
  Rect frame = item.box;
  InsetRect(&frame, -3, -3);
  Fill(frame, theme::kWindow);
  DrawBevel(frame, true);
  if (!item.te) return;
  // TextEdit draws on the port's background colour, so it must match the white of the field here
  // and go back to the dialog's face for the items that follow.
  Back(theme::kWindow);
  Fore(theme::kWindowText);
  Rect r = item.box;
  TEUpdate(&r, item.te);
  (void)s;
  (void)n;
  Back(theme::kFace);
}

}  // namespace

// srcOr adds only the glyphs' own pixels and leaves the background alone, so whoever draws text
// has to clear the old text first.
void UseDialogFont() {
  TextFont(kDialogFont);
  TextSize(kDialogFontSize);
  TextFace(normal);
  TextMode(srcOr);
}

std::string ShownTitle(std::string_view title) {
  std::string out;
  for (std::size_t i = 0; i < title.size(); ++i) {
    // Drops the mark and keeps the character after it, whatever that is: "&Save" gives "Save" and
    // "A&&B" gives "A&B". A lone '&' at the end has nothing to mark and is kept.
    if (title[i] == '&' && i + 1 < title.size()) ++i;
    out.push_back(title[i]);
  }
  return out;
}

void DrawBevel(const Rect& r, bool sunken) {
  // A Rect's right and bottom lie just past its last pixels, hence the - 1: a box from 0 to 20 has
  // its right edge line at 19. The top and left lines stop one pixel short, so the two corners
  // they share with the bottom and right lines take the second colour.
  const int l = r.left, t = r.top, rt = r.right - 1, b = r.bottom - 1;
  Fore(sunken ? theme::kShadow : theme::kHighlight);
  HLine(l, rt - 1, t);
  VLine(l, t, b - 1);
  Fore(sunken ? theme::kHighlight : theme::kDarkShadow);
  HLine(l, rt, b);
  VLine(rt, t, b);
  // The second, inner line gives the edge its depth: a raised box gets it at the bottom and right,
  // a sunken one at the top and left.
  if (!sunken) {
    Fore(theme::kShadow);
    HLine(l + 1, rt - 1, b - 1);
    VLine(rt - 1, t + 1, b - 1);
  } else {
    Fore(theme::kDarkShadow);
    HLine(l + 1, rt - 2, t + 1);
    VLine(l + 1, t + 1, b - 2);
  }
}

void DrawButtonFace(const Rect& r, std::string_view title, bool pressed, bool isDefault,
                    bool enabled) {
  Rect face = r;
  // The default button's extra frame is taken out of the rectangle, not added around it, so the
  // button covers the same area with or without it.
  if (isDefault) {
    Fore(theme::kDarkShadow);
    FrameRect(&face);
    InsetRect(&face, 1, 1);
  }
  Fill(face, theme::kFace);
  if (pressed) {
    Fore(theme::kShadow);
    FrameRect(&face);
  } else {
    DrawBevel(face, false);
  }
  Rect text = face;
  // The title moves down and right by one pixel with the press, while the frame stays where it is.
  if (pressed) OffsetRect(&text, 1, 1);
  const std::string shown = ShownTitle(title);
  // An inactive title is drawn twice, first light and one pixel off, then grey on top, which makes
  // it look engraved. The order matters, as the grey must cover the light copy.
  if (!enabled) {
    Fore(theme::kHighlight);
    Rect shadow = text;
    OffsetRect(&shadow, 1, 1);
    DrawCentred(shadow, shown);
  }
  Fore(enabled ? theme::kWindowText : theme::kGrayText);
  DrawCentred(text, shown);
}

void DrawTextLine(const Rect& box, std::string_view text, bool enabled) {
  std::string shown = ShownTitle(text);
  const int room = box.right - box.left;
  // Measures the title without its marks, then drops characters from the end until the rest fits
  // together with the dots. The loop also stops at an empty text, so it ends even where the dots
  // alone are too wide.
  if (Width(shown) > room) {
    while (!shown.empty() && Width(shown + "...") > room) shown.pop_back();
    shown += "...";
  }
  FontInfo fi;
  GetFontInfo(&fi);
  const int v = (box.top + box.bottom + fi.ascent - fi.descent) / 2;
  Fore(enabled ? theme::kWindowText : theme::kGrayText);
  MoveTo(box.left, static_cast<std::int16_t>(v));
  DrawText(shown.data(), 0, static_cast<std::int16_t>(shown.size()));
}

void DrawAlertIcon(std::int16_t icon, const Rect& r) {
  std::uint32_t colour = icon == kStopIcon ? 0xC00000 : icon == kNoteIcon ? 0x0000C0 : 0xE0C000;
  Fore(colour);
  if (icon == kCautionIcon) {
    // A triangle, row by row.
    const int height = r.bottom - r.top;
    const int mid = (r.left + r.right) / 2;
    for (int y = 0; y < height; ++y) {
      // The half width grows evenly from 0 at the top row: in a 32 by 32 box, row 16 gives 16 * 32
      // / 64 = 8 and row 31 gives 15. With no height the loop does not run, so nothing is divided
      // by zero.
      const int half = y * (r.right - r.left) / (2 * height);
      HLine(mid - half, mid + half, r.top + y);
    }
  } else {
    PaintOval(&r);
  }
  Fore(icon == kCautionIcon ? theme::kDarkShadow : theme::kHighlight);
  const int mid = (r.left + r.right) / 2;
  const int h = r.bottom - r.top;
  if (icon == kStopIcon) {
    Rect bar{static_cast<std::int16_t>(r.top + h / 2 - 3), static_cast<std::int16_t>(r.left + 6),
             static_cast<std::int16_t>(r.top + h / 2 + 3), static_cast<std::int16_t>(r.right - 6)};
    PaintRect(&bar);
  } else {
    // The same stem and dot make both marks: a note has the dot above the stem, like an "i",
    // otherwise the dot is below, like an exclamation mark. With a height of 32 the note's dot
    // starts at 6 and its stem at 12; the other stem starts at 10 and its dot at 24.
    const bool note = icon == kNoteIcon;
    Rect stem{static_cast<std::int16_t>(r.top + (note ? h * 2 / 5 : h / 3)),
              static_cast<std::int16_t>(mid - 2),
              static_cast<std::int16_t>(r.top + (note ? h * 4 / 5 : h * 2 / 3)),
              static_cast<std::int16_t>(mid + 2)};
    PaintRect(&stem);
    const int dotTop = note ? r.top + h / 5 : r.top + h * 3 / 4;
    Rect dot{static_cast<std::int16_t>(dotTop), static_cast<std::int16_t>(mid - 2),
             static_cast<std::int16_t>(dotTop + 4), static_cast<std::int16_t>(mid + 2)};
    PaintRect(&dot);
  }
}

// Item numbers count from 1, and n must be in range: it is not checked here, but in DrawDialogItem
// for outside callers.
void DrawItem(DialogState& s, std::int16_t n) {
  Item& item = s.items[static_cast<std::size_t>(n - 1)];
  if (item.hidden) return;
  ScopedPort sp(GetWindowPort(s.window));
  UseDialogFont();
  Back(theme::kFace);
  const bool enabled = item.hilite != 255;
  const std::string text = ItemText(item);
  switch (Kind(item)) {
    case ctrlItem + btnCtrl:
      DrawButtonFace(item.box, text, false, n == s.defaultItem, enabled);
      break;
    case ctrlItem + chkCtrl:
      // The title is drawn without its background, so the box is erased first; otherwise an old
      // title or state would show through.
      EraseRect(&item.box);
      DrawCheckBox(item, text, enabled);
      break;
    case ctrlItem + radCtrl:
      EraseRect(&item.box);
      DrawRadio(item, text, enabled);
      break;
    case statText: {
      Fore(theme::kWindowText);
      TETextBox(text.data(), static_cast<std::int32_t>(text.size()), &item.box, teJustLeft);
      break;
    }
    case editText:
      DrawEditField(s, item, n);
      break;
    case iconItem:
      DrawAlertIcon(item.resourceID, item.box);
      break;
    case picItem:
      if (PicHandle pic = GetPicture(item.resourceID)) DrawPicture(pic, &item.box);
      break;
    case userItem:
      if (item.proc) {
        item.proc(s.window, n);
        ScopedPort again(GetWindowPort(s.window));
      }
      break;
    default:
      break;
  }
  // Leaves the port with the normal text colour instead of the last one a painter used.
  Fore(theme::kWindowText);
}

void FlashButton(DialogState& s, std::int16_t n) {
  Item& item = s.items[static_cast<std::size_t>(n - 1)];
  if (Kind(item) != ctrlItem + btnCtrl || item.hidden) return;
  ScopedPort sp(GetWindowPort(s.window));
  UseDialogFont();
  DrawButtonFace(item.box, ItemText(item), true, n == s.defaultItem, true);
  // Puts the pressed face on the screen before DrawItem paints the normal one over it; otherwise
  // the flash would not be seen.
  PresentScreen();
  DrawItem(s, n);
}

}  // namespace tb::dlg

namespace tb {

void DrawDialog(DialogPtr dialog) {
  dlg::DialogState* s = dlg::StateOf(dialog);
  if (!s) return;
  ScopedPort sp(GetWindowPort(dialog));
  RGBColor face = theme::ToRGB(theme::kFace);
  RGBBackColor(&face);
  Rect all = dialog->port.portRect;
  EraseRect(&all);
  // A negative icon means none. The icon has a fixed place, 32 by 32 pixels at the top left, and
  // is not an item, so it has no number and takes no clicks.
  if (s->icon >= 0) {
    Rect r{10, 20, 42, 52};
    dlg::DrawAlertIcon(s->icon, r);
  }
  for (std::size_t i = 0; i < s->items.size(); ++i)
    dlg::DrawItem(*s, static_cast<std::int16_t>(i + 1));
}

void DrawDialogItem(DialogPtr dialog, std::int16_t n) {
  dlg::DialogState* s = dlg::StateOf(dialog);
  if (!s || n < 1 || n > static_cast<std::int16_t>(s->items.size())) return;
  dlg::DrawItem(*s, n);
}

}  // namespace tb
