/*
 * Turns menu texts with '&' markers into what is shown, and measures and draws them in the current
 * port. Measuring and drawing both go through ShownText, so widths match the drawn text. The font
 * is not set by these calls: UseMenuFont has to run first on the port.
 */
#include "platform/menus/menu_look.h"

#include "platform/menus/menu_types.h"

#include <algorithm>

#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/windows/theme.h"

namespace tb::menus {

void UseMenuFont() {
  TextFont(kMenuFont);
  TextSize(kMenuFontSize);
  TextFace(normal);
  TextMode(srcOr);
}

std::string ShownText(std::string_view text, int* mnemonic) {
  std::string out;
  int mark = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "Save && E&xit" becomes "Save & Exit" with mark 8. Only the first marked letter counts, and
    // an '&' at the very end is shown as it is.
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && mark < 0) mark = static_cast<int>(out.size());
    }
    out.push_back(text[i]);
  }
  if (mnemonic) *mnemonic = mark;
  return out;
}

std::uint8_t MnemonicOf(std::string_view text) {
  int mark = -1;
  std::string shown = ShownText(text, &mark);
  if (mark < 0) return 0;
  auto c = static_cast<std::uint8_t>(shown[static_cast<std::size_t>(mark)]);
  // Only a to z are raised; other characters are returned unchanged.
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}

std::int16_t MenuTextWidth(std::string_view text) {
  std::string shown = ShownText(text);
  if (shown.empty()) return 0;
  return TextWidth(shown.data(), 0,
                   static_cast<std::int16_t>(std::min<std::size_t>(shown.size(), 255)));
}

// Puts the port's foreground colour back afterwards, so callers need not save it.
void FillColor(const Rect& r, std::uint32_t color) {
  RGBColor saved;
  GetForeColor(&saved);
  RGBColor c = theme::ToRGB(color);
  RGBForeColor(&c);
  PaintRect(&r);
  RGBForeColor(&saved);
}

void DrawMenuText(std::string_view text, std::int16_t h, std::int16_t v, std::uint32_t color) {
  int mark = -1;
  std::string shown = ShownText(text, &mark);
  if (shown.empty()) return;
  const auto n = static_cast<std::int16_t>(std::min<std::size_t>(shown.size(), 255));
  RGBColor saved;
  GetForeColor(&saved);
  RGBColor c = theme::ToRGB(color);
  RGBForeColor(&c);
  MoveTo(h, v);
  DrawText(shown.data(), 0, n);
  // A mnemonic beyond the 255 drawn characters gets no underline.
  if (mark >= 0 && mark < n) {
    const std::int16_t left =
        static_cast<std::int16_t>(h + TextWidth(shown.data(), 0, static_cast<std::int16_t>(mark)));
    const std::int16_t width = TextWidth(shown.data(), static_cast<std::int16_t>(mark), 1);
    // One pixel high, just below the baseline, and as wide as the marked letter.
    Rect line{static_cast<std::int16_t>(v + 1), left, static_cast<std::int16_t>(v + 2),
              static_cast<std::int16_t>(left + width)};
    PaintRect(&line);
  }
  RGBForeColor(&saved);
}

std::int16_t MenuFontAscent() {
  FontInfo info{};
  GetFontInfo(&info);
  return info.ascent;
}

std::string ShortcutText(std::uint8_t key) {
  // hMenuCmd marks a sub-menu rather than a shortcut, and control codes have nothing to show.
  if (key == 0 || key == hMenuCmd || key < 0x20) return {};
  char c = static_cast<char>(key);
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return std::string("Ctrl+") + c;
}

}  // namespace tb::menus
