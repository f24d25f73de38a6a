// The drawing bottlenecks. Every shape, line, bit copy, text run and comment
// goes through one of these procedures. A port's grafProcs points at a
// QDProcs record; a null record or a null entry means the standard procedure.
// A program replaces entries to capture or alter drawing, and calls the
// standard procedure from its own to draw through.
//
// While a picture is open on a port (port.picSave is set), the standard
// procedures hand every primitive to that PictureRecorder before drawing; the
// recorder reads the pen, patterns, colours and text state from the port.
// While a region is open (OpenRgn) lines and frames add to its outline; while a
// polygon is open (OpenPoly) lines add its points, and those lines are not
// recorded into an open picture. Nothing is drawn while the pen is hidden
// (pnVis < 0), but recording still happens.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

namespace tb {

struct CGrafPort;
struct FontInfo;  // the text module's record

// The drawing verbs of the shape procedures.
enum GrafVerb : std::int16_t { kFrame = 0, kPaint = 1, kErase = 2, kInvert = 3, kFill = 4 };
// Toolbox names of the verbs.
inline constexpr GrafVerb frame = kFrame;
inline constexpr GrafVerb paint = kPaint;
inline constexpr GrafVerb erase = kErase;
inline constexpr GrafVerb invert = kInvert;
inline constexpr GrafVerb fill = kFill;

using QDTextProcPtr = void (*)(std::int16_t byteCount, const void* textBuf, Point numer,
                               Point denom);
using QDLineProcPtr = void (*)(Point newPt);
using QDRectProcPtr = void (*)(GrafVerb verb, const Rect* r);
using QDRRectProcPtr = void (*)(GrafVerb verb, const Rect* r, std::int16_t ovalWidth,
                                std::int16_t ovalHeight);
using QDOvalProcPtr = void (*)(GrafVerb verb, const Rect* r);
using QDArcProcPtr = void (*)(GrafVerb verb, const Rect* r, std::int16_t startAngle,
                              std::int16_t arcAngle);
using QDPolyProcPtr = void (*)(GrafVerb verb, PolyHandle poly);
using QDRgnProcPtr = void (*)(GrafVerb verb, RgnHandle rgn);
using QDBitsProcPtr = void (*)(BitsRef srcBits, const Rect* srcRect, const Rect* dstRect,
                               std::int16_t mode, RgnHandle maskRgn);
using QDCommentProcPtr = void (*)(std::int16_t kind, std::int16_t dataSize, Handle dataHandle);
using QDTxMeasProcPtr = std::int16_t (*)(std::int16_t byteCount, const void* textAddr, Point* numer,
                                         Point* denom, FontInfo* info);
using QDGetPicProcPtr = void (*)(void* dataPtr, std::int16_t byteCount);
using QDPutPicProcPtr = void (*)(const void* dataPtr, std::int16_t byteCount);

struct QDProcs {
  QDTextProcPtr textProc = nullptr;
  QDLineProcPtr lineProc = nullptr;
  QDRectProcPtr rectProc = nullptr;
  QDRRectProcPtr rRectProc = nullptr;
  QDOvalProcPtr ovalProc = nullptr;
  QDArcProcPtr arcProc = nullptr;
  QDPolyProcPtr polyProc = nullptr;
  QDRgnProcPtr rgnProc = nullptr;
  QDBitsProcPtr bitsProc = nullptr;
  QDCommentProcPtr commentProc = nullptr;
  QDTxMeasProcPtr txMeasProc = nullptr;
  QDGetPicProcPtr getPicProc = nullptr;
  QDPutPicProcPtr putPicProc = nullptr;
};

// Fills a QDProcs record with the standard procedures.
void SetStdCProcs(QDProcs* procs);
inline void SetStdProcs(QDProcs* procs) { SetStdCProcs(procs); }

// The standard procedures. They draw into the current port.
void StdText(std::int16_t byteCount, const void* textBuf, Point numer, Point denom);
void StdLine(Point newPt);
// StdLine to each of the points in turn, the pen moving on to each: a thin
// pen painting directly sets its painting up once for all of them.
void StdLines(const Point* points, std::int32_t count);
void StdRect(GrafVerb verb, const Rect* r);
void StdRRect(GrafVerb verb, const Rect* r, std::int16_t ovalWidth, std::int16_t ovalHeight);
void StdOval(GrafVerb verb, const Rect* r);
void StdArc(GrafVerb verb, const Rect* r, std::int16_t startAngle, std::int16_t arcAngle);
void StdPoly(GrafVerb verb, PolyHandle poly);
void StdRgn(GrafVerb verb, RgnHandle rgn);
void StdBits(BitsRef srcBits, const Rect* srcRect, const Rect* dstRect, std::int16_t mode,
             RgnHandle maskRgn);
void StdComment(std::int16_t kind, std::int16_t dataSize, Handle dataHandle);
std::int16_t StdTxMeas(std::int16_t byteCount, const void* textAddr, Point* numer, Point* denom,
                       FontInfo* info);
// Picture bytes: StdPutPic appends to the picture being recorded on the
// current port, StdGetPic reads from the picture being played. Both belong to
// the picture module.
void StdGetPic(void* dataPtr, std::int16_t byteCount);
void StdPutPic(const void* dataPtr, std::int16_t byteCount);

// The picture recorder's side of the bottlenecks. The picture module installs
// one in port.picSave while a picture is open; the standard procedures call it
// with each primitive (in the port's local coordinates) before drawing it. A
// fill verb uses the port's fill pattern (fillPat / fillPixPat), set by the
// Fill calls just before.
class PictureRecorder {
 public:
  virtual ~PictureRecorder() = default;
  virtual void RecordLine(CGrafPort& port, Point from, Point to) = 0;
  virtual void RecordRect(CGrafPort& port, GrafVerb verb, const Rect& r) = 0;
  virtual void RecordRRect(CGrafPort& port, GrafVerb verb, const Rect& r, std::int16_t ovalWidth,
                           std::int16_t ovalHeight) = 0;
  virtual void RecordOval(CGrafPort& port, GrafVerb verb, const Rect& r) = 0;
  virtual void RecordArc(CGrafPort& port, GrafVerb verb, const Rect& r, std::int16_t startAngle,
                         std::int16_t arcAngle) = 0;
  virtual void RecordPoly(CGrafPort& port, GrafVerb verb, PolyHandle poly) = 0;
  virtual void RecordRgn(CGrafPort& port, GrafVerb verb, RgnHandle rgn) = 0;
  virtual void RecordBits(CGrafPort& port, BitsRef srcBits, const Rect& srcRect,
                          const Rect& dstRect, std::int16_t mode, RgnHandle maskRgn) = 0;
  // Text at the pen location; the pen's advance is done by the text module.
  virtual void RecordText(CGrafPort& port, std::int16_t byteCount, const void* textBuf, Point numer,
                          Point denom) = 0;
  virtual void RecordComment(CGrafPort& port, std::int16_t kind, std::int16_t dataSize,
                             Handle dataHandle) = 0;
  // The port's origin moved by dh, dv (SetOrigin).
  virtual void RecordOrigin(CGrafPort& /*port*/, std::int16_t /*dh*/, std::int16_t /*dv*/) {}
};

}  // namespace tb
