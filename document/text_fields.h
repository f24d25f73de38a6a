// The three shared field writers of the drawing's text description, which
// the one-line text and the linear dimension kinds call for their style,
// text-place and length lines. Each writes one line at the nesting level of
// the tool's element store.
#pragma once

#include <cstdint>
#include <string>

class TTool;
class TMainDocument;

// The text style line: the dimension text style keyword for a linear
// dimension kind, else the text style keyword; then a, the size, c and d.
// The size of a linear dimension kind is converted from world units to
// points at unit zoom and rounded; any other size is truncated.
void FormatLengthField(std::int16_t file, TTool& tool, std::int16_t a, float size, std::int16_t c,
                       std::int16_t d);
// The dimension text place line: the number, then x and y with 3 decimals,
// or "0.000" twice when `present` is clear.
void WritePointField(std::int16_t file, TTool& tool, std::int16_t number, bool present,
                     const double& x, const double& y);
// The dimension lengths line: each value in the layout's small unit (mm
// with 1 decimal in a metric drawing, inches with 4 otherwise).
void WriteFiveValueField(std::int16_t file, TTool& tool, const double* const values[5]);

// Rounds a real to the nearest integer, halves away from zero, and clamps
// it to the 32-bit range (NaN gives 0).
std::int32_t RealToInteger(double value);

// While on, the element writers give the points of 2D elements mirrored
// from the drawing's orientation into the standard one (the text export's
// switch); answers the previous setting.
bool SetTextPointsInStandardOrientation(bool on);

// The name the text gives material n of the drawing (empty for none): the
// text export installs it while it writes, as the material tables live
// above the element kinds. Answers the procedure installed before.
using TextMaterialNameProc = std::string (*)(TMainDocument& document, std::int16_t n);
TextMaterialNameProc SetTextMaterialNameProc(TextMaterialNameProc proc);
// The name of material n of the tool's drawing; empty without a drawing or
// a procedure.
std::string TextMaterialName(const TTool& tool, std::int16_t n);
