// Graphics ports: the drawing state over a pixel map. Every drawing call goes
// to the current port. Ports are C++ records that the program (the window
// manager, offscreen worlds) owns; the layer never frees a port it did not
// make.
//
// Coordinates: a port's local coordinates have portRect.topLeft at the
// port's origin; the pixel map's bounds give where local coordinates meet its
// pixels (bounds.topLeft is the local point of the first pixel). SetOrigin
// moves portRect, bounds and the visible region together, so that the same
// pixels get new local coordinates; the clip region keeps its local
// coordinates, as the toolbox did.
#pragma once

#include <cstdint>

#include "platform/quickdraw/grafprocs.h"
#include "platform/quickdraw/qd_types.h"

namespace tb {

class PictureRecorder;
struct GDevice;

struct CGrafPort {
  std::int16_t device = 0;
  PixMapHandle portPixMap;  // the pixel map this port draws into
  std::int16_t portVersion = static_cast<std::int16_t>(0xC000);  // colour port
  Rect portRect;
  RgnHandle visRgn;
  RgnHandle clipRgn;
  Pattern bkPat;
  PixPatHandle bkPixPat;                        // null: bkPat in the back colour
  RGBColor rgbOpColor{0x9088, 0x9088, 0x9088};  // blend weight and pin limits
  RGBColor rgbHiliteColor{0xFFFF, 0xAAAA, 0xAAAA};
  Point pnLoc;
  Point pnSize{1, 1};
  std::int16_t pnMode = patCopy;
  Pattern pnPat;
  PixPatHandle pnPixPat;  // null: pnPat in the fore and back colours
  Pattern fillPat;
  PixPatHandle fillPixPat;
  std::int16_t pnVis = 0;  // drawing happens when >= 0
  std::int16_t txFont = 0;
  Style txFace = normal;
  std::int16_t txMode = srcOr;
  std::int16_t txSize = 0;
  Fixed spExtra = 0;
  Fixed chExtra = 0;
  std::int32_t fgColor = blackColor;
  std::int32_t bkColor = whiteColor;
  RGBColor rgbFgColor{0, 0, 0};
  RGBColor rgbBkColor{0xFFFF, 0xFFFF, 0xFFFF};
  std::int16_t colrBit = 0;
  std::int16_t patStretch = 0;
  PictureRecorder* picSave = nullptr;  // set while a picture is being recorded
  Handle rgnSave;                      // set while a region is being recorded
  Handle polySave;                     // set while a polygon is being recorded
  QDProcs* grafProcs = nullptr;        // null: the standard procedures
  GDevice* gdevice = nullptr;          // the device of an offscreen world
  void* refCon = nullptr;              // the owner's use (window records)
};

using CGrafPtr = CGrafPort*;
using GrafPtr = CGrafPort*;
using GrafPort = CGrafPort;
using GWorldPtr = CGrafPort*;

// The pen state saved and restored by Get/SetPenState.
struct PenState {
  Point pnLoc;
  Point pnSize;
  std::int16_t pnMode;
  Pattern pnPat;
};

// Opens a port over an existing pixel map (its handle is not taken over):
// portRect = the pixel map's bounds, visRgn and clipRgn = the port rect (clip
// very wide), pen normal, black on white, origin 0,0. The port owns its regions
// afterwards; ClosePort frees them.
void OpenCPort(CGrafPort* port, PixMapHandle pixMap);
void InitCPort(CGrafPort* port);  // resets the state of an open port
void CloseCPort(CGrafPort* port);
inline void OpenPort(CGrafPort* port, PixMapHandle pixMap) { OpenCPort(port, pixMap); }
inline void ClosePort(CGrafPort* port) { CloseCPort(port); }

// The current port (never null after InitGraf: the screen port by default).
void GetPort(GrafPtr* port);
GrafPtr GetQDPort();
void SetPort(GrafPtr port);
// Sets the current port for a scope and puts the old one back.
class ScopedPort {
 public:
  explicit ScopedPort(GrafPtr port);
  ~ScopedPort();
  ScopedPort(const ScopedPort&) = delete;
  ScopedPort& operator=(const ScopedPort&) = delete;

 private:
  GrafPtr old_;
};

// Sets up the layer with a screen of the given size (32-bit pixels): the
// main device, the whole-screen port (GetWMgrPort / the start-up port), the
// cursors. Calling it again replaces the screen.
void InitGraf(std::int16_t screenWidth = 1024, std::int16_t screenHeight = 768);
bool IsGrafInitialized();
// The port over the whole screen, for drawing over the desktop.
GrafPtr GetScreenPort();
void GetWMgrPort(GrafPtr* port);
void GetCWMgrPort(CGrafPtr* port);

// Origin and coordinates (current port).
void SetOrigin(std::int16_t h, std::int16_t v);
void LocalToGlobal(Point* pt);
void GlobalToLocal(Point* pt);
Rect GetPortBounds(CGrafPtr port);  // the port rect
// Places the current port's rect at global (h, v) of its pixel map, and sizes
// it (the window manager uses these).
void MovePortTo(std::int16_t leftGlobal, std::int16_t topGlobal);
void PortSize(std::int16_t width, std::int16_t height);
// The pixel map of a port (never null for an open port).
PixMapHandle GetPortPixMap(CGrafPtr port);

// Clipping (current port). The clip is kept as a copy.
void ClipRect(const Rect* r);
void SetClip(RgnHandle rgn);
void GetClip(RgnHandle rgn);
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle into);
void SetPortVisibleRegion(CGrafPtr port, RgnHandle rgn);

// Pen (current port).
void PenNormal();
void PenSize(std::int16_t width, std::int16_t height);
void PenMode(std::int16_t mode);
void PenPat(const Pattern* pat);
void PenPixPat(PixPatHandle pp);
void GetPenState(PenState* state);
void SetPenState(const PenState* state);
void GetPen(Point* pt);
void HidePen();
void ShowPen();
void BackPat(const Pattern* pat);
void BackPixPat(PixPatHandle pp);

// Colours (current port).
void RGBForeColor(const RGBColor* c);
void RGBBackColor(const RGBColor* c);
void GetForeColor(RGBColor* c);
void GetBackColor(RGBColor* c);
void ForeColor(std::int32_t color);  // whiteColor, blackColor, redColor ...
void BackColor(std::int32_t color);
void OpColor(const RGBColor* c);
void HiliteColor(const RGBColor* c);
void GetHiliteColor(RGBColor* c);
// The RGB colour of a classic colour constant (unknown: black).
RGBColor ClassicColor(std::int32_t color);

}  // namespace tb
