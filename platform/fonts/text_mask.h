// A run of text rendered to one coverage mask: the characters laid out on the
// baseline with the face's effects (underline, outline, shadow, widths), then
// turned by an angle around the pen. Text drawing composites the mask into a
// port with its transfer mode and colour.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/fonts/font_manager.h"

namespace tb {

struct TextMask {
  // The mask's top-left pixel relative to the pen (h to the right, v down).
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> alpha;  // width × height, 0-255
  // How far the pen moves (pixels; v grows downward).
  double advanceH = 0;
  double advanceV = 0;

  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint8_t At(std::int32_t x, std::int32_t y) const {
    return alpha[static_cast<std::size_t>(y) * width + x];
  }
};

struct TextLayout {
  // Counter-clockwise degrees around the pen.
  double angle = 0;
  // Fixed-point (16.16) pixels added to each space and to every character.
  std::int32_t spaceExtra = 0;
  std::int32_t charExtra = 0;
  // When set, only the part of the text inside this box (relative to the
  // pen, after turning) is rendered: what lies outside a port's clip is never
  // drawn, and huge zoomed text stays cheap.
  bool hasLimit = false;
  std::int32_t limitLeft = 0, limitTop = 0, limitRight = 0, limitBottom = 0;
  // False: the glyphs as a 1-bit device shows them (coverage 0 or 255).
  bool smoothed = true;
};

// Renders the bytes (Mac Roman). Control codes draw nothing and take no
// room. Sizes and extras are scaled by the font request's numerator / denominator.
TextMask RenderTextMask(const FontSpec& spec, std::span<const std::uint8_t> text,
                        const TextLayout& layout = {});

// The pen movement of a run under the layout before turning, in 16.16 pixels
// (widths, extras and scale included).
std::int64_t TextRunAdvance(const FontSpec& spec, std::span<const std::uint8_t> text,
                            const TextLayout& layout = {});

// The pen offset, in whole pixels, of each character boundary of the run in
// the order the bytes are stored: entry k is where byte k starts, entry n the
// run's end. A right-to-left or joined run gives each character the room of
// the glyphs it turned into (each letter of a ligature its part of it), so
// the entries end at the drawn width; a byte inside a character (or a mark
// that takes no room) repeats the entry before.
std::vector<std::int32_t> TextByteLocations(const FontSpec& spec,
                                            std::span<const std::uint8_t> text,
                                            const TextLayout& layout = {});

// Where each character of the run is drawn, for the caret and the
// selection: entry k is byte k's character, in whole pixels from the pen.
// A character that draws no glyph of its own (a byte inside a character, a
// mark drawn on the letter before, a letter of an Indic conjunct or a Thai
// cluster after its first) has `drawn` false. Each letter of an Arabic,
// Hebrew or Latin ligature has its own part of the ligature's glyph.
// Characters not shaped read left to right.
struct TextCharBox {
  std::int32_t left = 0, right = 0;
  bool rtl = false;
  bool drawn = false;
};
std::vector<TextCharBox> TextCharBoxes(const FontSpec& spec, std::span<const std::uint8_t> text,
                                       const TextLayout& layout = {});

}  // namespace tb
