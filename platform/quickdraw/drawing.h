// Lines and shapes on the current port. Every call goes through the port's
// bottleneck procedures (grafprocs.h).
//
// Pen geometry: the pen is a pnSize.h x pnSize.v rectangle hanging below and to
// the right of the point it stands on. A line paints every position of the
// pen from one end to the other; a frame paints the pen inside the shape's
// rect. Rect right and bottom edges are outside the shape.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

void MoveTo(std::int16_t h, std::int16_t v);
void Move(std::int16_t dh, std::int16_t dv);
void LineTo(std::int16_t h, std::int16_t v);
// LineTo each of the points in turn: the same pixels, pictures and pen
// location, with the painting set up once for the whole run.
void LinesTo(const Point* points, std::int32_t count);
void Line(std::int16_t dh, std::int16_t dv);

void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const Pattern* pat);
void FillCRect(const Rect* r, PixPatHandle pp);

void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);
void InvertOval(const Rect* r);
void FillOval(const Rect* r, const Pattern* pat);
void FillCOval(const Rect* r, PixPatHandle pp);

void FrameRoundRect(const Rect* r, std::int16_t ovalWidth, std::int16_t ovalHeight);
void PaintRoundRect(const Rect* r, std::int16_t ovalWidth, std::int16_t ovalHeight);
void EraseRoundRect(const Rect* r, std::int16_t ovalWidth, std::int16_t ovalHeight);
void InvertRoundRect(const Rect* r, std::int16_t ovalWidth, std::int16_t ovalHeight);
void FillRoundRect(const Rect* r, std::int16_t ovalWidth, std::int16_t ovalHeight,
                   const Pattern* pat);
void FillCRoundRect(const Rect* r, std::int16_t ovalWidth, std::int16_t ovalHeight,
                    PixPatHandle pp);

// Arcs and wedges: angles in whole degrees, 0 at 12 o'clock, clockwise
// positive; the wedge of the oval in r from startAngle over arcAngle.
void FrameArc(const Rect* r, std::int16_t startAngle, std::int16_t arcAngle);
void PaintArc(const Rect* r, std::int16_t startAngle, std::int16_t arcAngle);
void EraseArc(const Rect* r, std::int16_t startAngle, std::int16_t arcAngle);
void InvertArc(const Rect* r, std::int16_t startAngle, std::int16_t arcAngle);
void FillArc(const Rect* r, std::int16_t startAngle, std::int16_t arcAngle, const Pattern* pat);
void FillCArc(const Rect* r, std::int16_t startAngle, std::int16_t arcAngle, PixPatHandle pp);

// Polygons (even-odd). A polygon that is not well formed draws nothing.
void FramePoly(PolyHandle poly);
void PaintPoly(PolyHandle poly);
void ErasePoly(PolyHandle poly);
void InvertPoly(PolyHandle poly);
void FillPoly(PolyHandle poly, const Pattern* pat);
void FillCPoly(PolyHandle poly, PixPatHandle pp);

void FrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void InvertRgn(RgnHandle rgn);
void FillRgn(RgnHandle rgn, const Pattern* pat);
void FillCRgn(RgnHandle rgn, PixPatHandle pp);

// Moves the pixels of r by (dh, dv) inside r; what is uncovered is erased
// and added to updateRgn (which may be null).
void ScrollRect(const Rect* r, std::int16_t dh, std::int16_t dv, RgnHandle updateRgn);

// The colour of one pixel of the current port (local coordinates).
void GetCPixel(std::int16_t h, std::int16_t v, RGBColor* c);
void SetCPixel(std::int16_t h, std::int16_t v, const RGBColor* c);

}  // namespace tb
