// The three shared field writers of the drawing's text description, which
// the one-line text and the linear dimension kinds call for their style,
// text-place and length lines. Each writes one line at the nesting level of
// the tool's element store.
#pragma once

#include <cstdint>

class TTool;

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
