// Rectangle and point arithmetic.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

void SetRect(Rect* r, std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
void OffsetRect(Rect* r, std::int16_t dh, std::int16_t dv);
// Moves each side in by dh / dv (out for negative values); a rect that
// becomes empty is set to (0,0,0,0).
void InsetRect(Rect* r, std::int16_t dh, std::int16_t dv);
// The intersection; answers false and sets (0,0,0,0) when it is empty.
bool SectRect(const Rect* a, const Rect* b, Rect* dst);
// The smallest rect holding both (empty rects count as well, as the toolbox did).
void UnionRect(const Rect* a, const Rect* b, Rect* dst);
// True when the point lies in the rect (right and bottom edges outside).
bool PtInRect(Point pt, const Rect* r);
// True when bottom <= top or right <= left.
bool EmptyRect(const Rect* r);
bool EqualRect(const Rect* a, const Rect* b);
// The smallest rect with the two points as corners.
void Pt2Rect(Point a, Point b, Rect* dst);
// The angle, in whole degrees clockwise from 12 o'clock (0..359), of the line
// from the centre of r to pt, with the rect's proportions mapped to a square.
void PtToAngle(const Rect* r, Point pt, std::int16_t* angle);
// Maps pt / r from the src rect's frame into dst's.
void MapPt(Point* pt, const Rect* src, const Rect* dst);
void MapRect(Rect* r, const Rect* src, const Rect* dst);
void AddPt(Point src, Point* dst);
void SubPt(Point src, Point* dst);
void SetPt(Point* pt, std::int16_t h, std::int16_t v);
bool EqualPt(Point a, Point b);
Point MakePoint(std::int16_t h, std::int16_t v);
Rect MakeRect(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);

// Fixed-point helpers.
Fixed FixRatio(std::int16_t numer, std::int16_t denom);
Fixed FixMul(Fixed a, Fixed b);
std::int16_t FixRound(Fixed f);
inline constexpr Fixed Long2Fix(std::int32_t x) { return static_cast<Fixed>(x * 65536); }
inline constexpr std::int16_t Fix2Long(Fixed f) { return static_cast<std::int16_t>(f >> 16); }

}  // namespace tb
