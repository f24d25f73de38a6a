// The drawing scale: its dialog, the change of scale with the check of the
// text sizes, and the adaptation of the elements, symbol definitions and
// user line heads to a new scale.
#pragma once

#include <cstdint>

class TLayerG;
class TMainDocument;

// The smallest drawing scale; a smaller entry becomes this.
inline constexpr double kMinimumDrawingScale = 1e-7;

// Runs dialog 2010 on the document's layout; true when confirmed. A typed
// scale that is not a finite number is refused with the field's alert and
// the dialog stays open.
bool DrawingScaleDialog(TMainDocument& document);

// Sets the layout's scale to `scale` (raised to the minimum); with
// `scaleTexts` the texts, the 2D symbol definitions and the user line heads
// follow the ratio of the old and the new scale. `elementSwitch` is handed to
// the element kinds while they adapt. The current space's elements are
// recorded for undo first. False when the scale stays the same.
bool ChangeDrawingScale(TMainDocument& document, double scale, bool scaleTexts, bool elementSwitch);

// The scale of a pop-up item of the architectural (menu 800) and the
// engineering (menu 801) scale lists, read from the number after "*" in the
// item's text; 0 for an item without one.
double UnitFactor(std::int16_t item);
double UnitFactorAlt(std::int16_t item);

// Whether the change to `scale` may go ahead: the texts must stay between 2
// and 25000 points; otherwise alert 162/162 asks, and only "Continue" goes on.
bool ConfirmScaleChange(TMainDocument& document, double scale);

// The smallest and largest text size of the 2D symbol definitions and the
// current space's 2D list (30000 and 0 when there are no texts).
void TextSizeRange(TMainDocument& document, std::int16_t& smallest, std::int16_t& largest);
