// Stand-in until the styled-text scaling helpers land in core: the three
// helpers the text block and its floating editor call, with the rules of
// those helpers, in a namespace of their own so that the real ones can
// replace them without a clash.
#pragma once

#include <cstdint>

#include "platform/textedit/te_types.h"

namespace text_scaling_stand_in {

// The size rounded to a whole number after clamping: below 1.5 it becomes
// 2, above 3000 it becomes 3000.
std::int16_t ClampScaleFactor(double size);
// A width and a line height that every run of the record fits: the tallest
// line height of the runs' fonts and the widest 'M' × 1.5; for a long text
// the width is multiplied by the smallest j with (characters / j) × height
// at most 20000, and kept at most 30000. Both 0 without runs.
void MeasureStyledTextLines(tb::TEHandle record, std::int16_t& width, std::int16_t& height);
// Scales every style of the record by the factor (sizes through
// ClampScaleFactor, line heights at least 3, ascents at least 2) and lays
// the text out again; nothing for factor 1. With `rectangles` the record's
// rectangles are scaled too (within ±30000) and their right edges moved,
// in at most 100 steps, until the text has as many lines as before.
void ScaleShapeHandle(tb::TEHandle record, double factor, bool rectangles);

}  // namespace text_scaling_stand_in
