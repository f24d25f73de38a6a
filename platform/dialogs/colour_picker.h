// The colour picker: a dialog with a hue/saturation field (hue across,
// saturation up), a value slider, the new and the original colour, red,
// green and blue fields (0..255) and, for the Windows chooser, 16 custom
// colour wells. Runs inside a ModalSuppressionScope.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/quickdraw/qd_types.h"
#include "platform/text/pstring.h"

namespace tb {

using CustomColours = std::array<RGBColor, 16>;

// Shows the picker starting at *colour; true with the choice in *colour on
// OK. With `custom`, the wells show and keep those colours (changed ones are
// written back whether or not OK is pressed, as the Windows chooser does).
bool RunColourPicker(const std::string& macRomanPrompt, RGBColor* colour, CustomColours* custom);

// The toolbox call: `where` is accepted, the dialog is centred.
bool GetColor(Point where, const Str255& prompt, const RGBColor* inColor, RGBColor* outColor);

// Item numbers of the picker.
enum : std::int16_t {
  kColourOk = 1,
  kColourCancel = 2,
  kColourField = 3,
  kColourSlider = 4,
  kColourSample = 5,
  kColourRed = 6,
  kColourGreen = 7,
  kColourBlue = 8,
  kColourWells = 12,
  kColourAddCustom = 13,
};

}  // namespace tb
