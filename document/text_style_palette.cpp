#include "document/text_style_palette.h"

#include "platform/fonts/script_fonts.h"

namespace {
TextStylePalette* gPalette = nullptr;
TextScriptCalls gScriptCalls;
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

void InstallTextScriptCalls(const TextScriptCalls& calls) { gScriptCalls = calls; }

bool FontForScript(std::int16_t current, std::int16_t* font) {
  if (!font || !gScriptCalls.queryScript) return false;
  if (!gScriptCalls.queryScript()) {
    // In the Roman script a font of another script goes back to its
    // family's Roman number.
    if (tb::ScriptOfFont(current) == 0 || !gScriptCalls.fontInScript) return false;
    const std::int16_t roman = gScriptCalls.fontInScript(current);
    if (roman == 0 || roman == current) return false;
    *font = roman;
    return true;
  }
  std::int16_t shown = current;
  if (gPalette) gPalette->ShownTextFont(shown);
  auto inScript = [](std::int16_t f) {
    const std::int16_t n = gScriptCalls.fontInScript ? gScriptCalls.fontInScript(f) : 0;
    return n != 0 ? n : f;
  };
  if (gScriptCalls.setFontAndCheck && gScriptCalls.setFontAndCheck(shown) != 0) {
    *font = inScript(shown);
    return true;
  }
  const std::int16_t scriptFont = gScriptCalls.scriptFont ? gScriptCalls.scriptFont() : 0;
  if (scriptFont == 0) {
    *font = inScript(shown);
    return true;
  }
  *font = scriptFont;
  if (gPalette) gPalette->ShowTextFont(scriptFont);
  return true;
}

std::int16_t FontForTyping(std::int16_t chosen) {
  if (!gScriptCalls.queryScript || !gScriptCalls.queryScript() || !gScriptCalls.fontInScript)
    return chosen;
  if (gScriptCalls.setFontAndCheck && gScriptCalls.setFontAndCheck(chosen) == 0) return chosen;
  const std::int16_t inScript = gScriptCalls.fontInScript(chosen);
  return inScript != 0 ? inScript : chosen;
}
