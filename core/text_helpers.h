// Small text utilities: appending numbers, short C-string copies, names that
// differ on every call, length-prefixed copies, inch fractions, and cutting a
// text to a width with an ellipsis.
#pragma once

#include <cstdint>

#include "platform/text/pstring.h"

// Appends the decimal text of the number (the whole cut to 255 characters).
void AppendIntegerText(std::int32_t n, tb::Str255& text);
// The first 15 characters at most of the C string (null gives an empty text).
void CStringToStr15(tb::Str15& out, const char* cString);
// Appends the C string, the whole cut to 15 characters.
void AppendCStringToStr15(tb::Str15& text, const char* cString);
// The decimal text of (ticks since start + a counter that grows by one on
// every call): a name that differs on every call.
void MakeTickNumberName(tb::Str255& out);
// Halves both while both are even (a zero denominator is left alone).
void ReduceFractionByTwos(std::int32_t& numerator, std::int32_t& denominator);

// The width in pixels of a text in the current font; the program binds it to
// its drawing layer.
using TextWidthProc = std::int32_t (*)(const tb::Str255& text);
TextWidthProc SetTextWidthProc(TextWidthProc proc);
std::int32_t CurrentTextWidth(const tb::Str255& text);

// When the text is wider than `width`, removes its last character until the
// text with "..." appended fits (or the text is empty) and appends "...",
// answering 0; answers the text's width when nothing had to be cut.
std::int32_t TruncateTextWithEllipsis(tb::Str255& text, std::int32_t width);
