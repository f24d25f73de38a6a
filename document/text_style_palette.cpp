#include "document/text_style_palette.h"

namespace {
TextStylePalette* gPalette = nullptr;
}  // namespace

TextStylePalette* SetTextStylePalette(TextStylePalette* palette) {
  TextStylePalette* previous = gPalette;
  gPalette = palette;
  return previous;
}

TextStylePalette* GetTextStylePalette() { return gPalette; }

void TrackMenuExtent(const TextAttributesRecord& record) {
  if (gPalette) gPalette->ShowTextAttributes(record);
}

std::int16_t PaletteTextSize(std::int16_t fallback) {
  std::int16_t size = fallback;
  if (gPalette && gPalette->ShownTextSize(size)) return size;
  return fallback;
}
