// The text style palette as the document and the text editors see it: the
// font, size, style and justification controls and the text colour swatch
// of the tool bar's attribute bar. The views install the bar at start-up;
// without it nothing shows a style and every caller keeps its own size.
//
// The in-place text editors show the style at their selection start in it
// while they prepare their menus, and check the size its size control shows
// against the smallest and largest size they can show before a new text
// opens. What the user chooses in the controls runs the document's text
// commands, which take the size from the size control and hand the choice
// to an open editor or to the selection.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

// A text style as the palette shows it.
struct TextAttributesRecord {
  std::int16_t size = 12;          // points
  std::int16_t style = 0;          // face bits
  std::int16_t font = 0;           // font number
  std::int16_t justification = 0;  // 0 left, 1 centre, -1 right
  tb::RGBColor colour{};
};

class TextStylePalette {
 public:
  virtual ~TextStylePalette() = default;
  // Shows the style in the controls; nothing while they are not shown.
  virtual void ShowTextAttributes(const TextAttributesRecord& record) = 0;
  // The size the size control shows, in points; false without one.
  virtual bool ShownTextSize(std::int16_t& size) = 0;
  // The font the font menu shows; false without one.
  virtual bool ShownTextFont(std::int16_t& font) {
    (void)font;
    return false;
  }
  // Chooses the font in the font menu.
  virtual void ShowTextFont(std::int16_t font) { (void)font; }
};

// Installs the palette (none: removes it); answers the previous one.
TextStylePalette* SetTextStylePalette(TextStylePalette* palette);
TextStylePalette* GetTextStylePalette();

// Shows a text style in the installed palette.
void TrackMenuExtent(const TextAttributesRecord& record);
// The size the installed palette's size control shows, else `fallback`.
std::int16_t PaletteTextSize(std::int16_t fallback);

// The platform's answers about the writing system the user types in, which
// the text editors ask before a text opens for editing. The shell installs
// them; without them no script other than Roman is known.
struct TextScriptCalls {
  // True when the user types in a script other than Roman.
  bool (*queryScript)() = nullptr;
  // Makes the font the current port's font; 0 when it lacks the glyphs of
  // that script.
  int (*setFontAndCheck)(std::int16_t font) = nullptr;
  // The font the platform names for that script (0: none).
  std::int16_t (*scriptFont)() = nullptr;
  // The number of the font's family in that script, whose texts are in the
  // script's character set (the font itself without it).
  std::int16_t (*fontInScript)(std::int16_t font) = nullptr;
};
// Replaces the installed calls (a default table removes them).
void InstallTextScriptCalls(const TextScriptCalls& calls);

// The font a text opening for editing takes while the user types in a
// script other than Roman: the font the palette shows (`current` without a
// palette) when it has the script's glyphs, otherwise the script's own font,
// which the palette's font menu then shows too; either in the script's own
// number, so that what is typed is kept in the script's character set.
// In the Roman script a font of another script gives its family's Roman
// number; otherwise false there: the text keeps its font.
bool FontForScript(std::int16_t current, std::int16_t* font);

// The font a choice in the font menu gives what is typed next: while the
// user types in a script other than Roman and the chosen family has the
// script's glyphs, its number in the script; otherwise the font itself.
std::int16_t FontForTyping(std::int16_t chosen);
