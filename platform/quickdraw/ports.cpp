/*
 * Holds the current port and the calls that read or change its drawing state. Nearly all of them
 * reach the port through Cur, which sets up the screen on first use, so a program that wants
 * another screen size must call InitGraf before them. Each port owns its two regions and its copy
 * of the pixel map record, while the pixels are shared. Global coordinates count from the first
 * pixel of that map, and the map's bounds link them to local ones.
 */
#include "platform/quickdraw/ports.h"

#include "platform/quickdraw/devices_internal.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/patterns.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/regions.h"

namespace tb {
namespace {

CGrafPort* gCurrent = nullptr;
CGrafPort gScreenPort;
bool gInitialized = false;

CGrafPort& Cur() {
  if (!gCurrent) InitGraf();
  return *gCurrent;
}

PixMap* PortMap(CGrafPort& p) { return DerefAs<PixMap>(p.portPixMap); }

}  // namespace

void OpenCPort(CGrafPort* port, PixMapHandle pixMap) {
  *port = CGrafPort{};
  // The port keeps its own copy of the pixel map record (sharing the pixels
  // and the colour table), so that each port can place the pixels where it
  // wants them.
  Handle copy = pixMap;
  // HandToHand replaces the handle in copy with that of a duplicate block, so moving this port's
  // bounds leaves the caller's record alone.
  if (HandToHand(&copy) != kNoErr) Failure(kMemFullErr);
  port->portPixMap = copy;
  port->visRgn = NewRgn();
  port->clipRgn = NewRgn();
  if (!port->visRgn || !port->clipRgn) {
    // Gives back whatever was allocated before the failure is reported.
    CloseCPort(port);
    Failure(kMemFullErr);
  }
  InitCPort(port);
}

void InitCPort(CGrafPort* port) {
  PixMap* pm = PortMap(*port);
  if (pm) port->portRect = pm->bounds;
  // portRect must be set by now, because the visible region is built from it.
  RectRgn(port->visRgn, &port->portRect);
  SetRectRgn(port->clipRgn, -32767, -32767, 32767, 32767);
  port->bkPat = kWhitePat;
  port->pnPat = kBlackPat;
  port->fillPat = kBlackPat;
  port->pnLoc = Point{};
  port->pnSize = Point{1, 1};
  port->pnMode = patCopy;
  port->pnVis = 0;
  port->txFont = 0;
  port->txFace = normal;
  port->txMode = srcOr;
  port->txSize = 0;
  port->spExtra = 0;
  port->rgbFgColor = RGBColor{0, 0, 0};
  port->rgbBkColor = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  port->fgColor = blackColor;
  port->bkColor = whiteColor;
}

void CloseCPort(CGrafPort* port) {
  if (!port) return;
  DisposeRgn(port->visRgn);
  DisposeRgn(port->clipRgn);
  DisposeHandle(port->portPixMap);
  port->visRgn = port->clipRgn = port->portPixMap = kNoHandle;
  // The current port must not point at a closed one. Without a screen it becomes null, and the
  // next Cur call runs InitGraf.
  if (gCurrent == port) gCurrent = gInitialized ? &gScreenPort : nullptr;
}

void GetPort(GrafPtr* port) { *port = &Cur(); }
GrafPtr GetQDPort() { return &Cur(); }
void SetPort(GrafPtr port) {
  if (port) gCurrent = port;
}

// old_ is filled before SetPort runs. A null port leaves the current one in place, since SetPort
// ignores null.
ScopedPort::ScopedPort(GrafPtr port) : old_(GetQDPort()) { SetPort(port); }
ScopedPort::~ScopedPort() { SetPort(old_); }

void InitGraf(std::int16_t w, std::int16_t h) {
  if (gInitialized) {
    CloseCPort(&gScreenPort);
    ShutDownScreenDevice();
  }
  // Set before the device is made, so that GetScreenPort does not start InitGraf again from here
  // on.
  gInitialized = true;
  PixMapHandle screen = InitScreenDevice(w, h);
  OpenCPort(&gScreenPort, screen);
  gCurrent = &gScreenPort;
  // The screen starts white.
  EraseScreen();
}

bool IsGrafInitialized() { return gInitialized; }

GrafPtr GetScreenPort() {
  if (!gInitialized) InitGraf();
  return &gScreenPort;
}
void GetWMgrPort(GrafPtr* port) { *port = GetScreenPort(); }
void GetCWMgrPort(CGrafPtr* port) { *port = GetScreenPort(); }

void SetOrigin(std::int16_t h, std::int16_t v) {
  CGrafPort& p = Cur();
  auto dh = static_cast<std::int16_t>(h - p.portRect.left);
  auto dv = static_cast<std::int16_t>(v - p.portRect.top);
  if (dh == 0 && dv == 0) return;
  // Recorded first, while the port still has its old coordinates.
  if (p.picSave) p.picSave->RecordOrigin(p, dh, dv);
  OffsetRect(&p.portRect, dh, dv);
  // Moving portRect and bounds by the same amount keeps the port on the same pixels: with left
  // edges 0 and -50 the port starts at global 50, and after a shift of 10 they are 10 and -40,
  // still 50.
  if (PixMap* pm = PortMap(p)) OffsetRect(&pm->bounds, dh, dv);
  OffsetRgn(p.visRgn, dh, dv);
}

void LocalToGlobal(Point* pt) {
  PixMap* pm = PortMap(Cur());
  if (!pm) return;
  // With bounds.left at -50, local 10 becomes global 60; GlobalToLocal adds the same offset back.
  pt->h = static_cast<std::int16_t>(pt->h - pm->bounds.left);
  pt->v = static_cast<std::int16_t>(pt->v - pm->bounds.top);
}

void GlobalToLocal(Point* pt) {
  PixMap* pm = PortMap(Cur());
  if (!pm) return;
  pt->h = static_cast<std::int16_t>(pt->h + pm->bounds.left);
  pt->v = static_cast<std::int16_t>(pt->v + pm->bounds.top);
}

Rect GetPortBounds(CGrafPtr port) { return port ? port->portRect : Rect{}; }

void MovePortTo(std::int16_t leftGlobal, std::int16_t topGlobal) {
  CGrafPort& p = Cur();
  PixMap* pm = PortMap(p);
  if (!pm) return;
  std::int16_t w = pm->bounds.right - pm->bounds.left;
  std::int16_t hgt = pm->bounds.bottom - pm->bounds.top;
  // Solves LocalToGlobal for the bounds: portRect.left 0 placed at global 50 needs bounds.left
  // -50. Local coordinates, portRect and the visible region stay as they were, and the map keeps
  // its size.
  pm->bounds.left = static_cast<std::int16_t>(p.portRect.left - leftGlobal);
  pm->bounds.top = static_cast<std::int16_t>(p.portRect.top - topGlobal);
  pm->bounds.right = static_cast<std::int16_t>(pm->bounds.left + w);
  pm->bounds.bottom = static_cast<std::int16_t>(pm->bounds.top + hgt);
}

void PortSize(std::int16_t width, std::int16_t height) {
  CGrafPort& p = Cur();
  // The top left corner stays fixed. The visible region is not resized here; SetPortVisibleRegion
  // replaces it.
  p.portRect.right = static_cast<std::int16_t>(p.portRect.left + width);
  p.portRect.bottom = static_cast<std::int16_t>(p.portRect.top + height);
}

PixMapHandle GetPortPixMap(CGrafPtr port) { return port ? port->portPixMap : kNoHandle; }

void ClipRect(const Rect* r) { RectRgn(Cur().clipRgn, r); }
void SetClip(RgnHandle rgn) { CopyRgn(rgn, Cur().clipRgn); }
void GetClip(RgnHandle rgn) { CopyRgn(Cur().clipRgn, rgn); }

RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle into) {
  // The caller gets a copy in its own region, which is left untouched when port is null.
  if (port) CopyRgn(port->visRgn, into);
  return into;
}

void SetPortVisibleRegion(CGrafPtr port, RgnHandle rgn) {
  if (port) CopyRgn(rgn, port->visRgn);
}

// Leaves the pen's location and its hide count alone.
void PenNormal() {
  CGrafPort& p = Cur();
  p.pnSize = Point{1, 1};
  p.pnMode = patCopy;
  p.pnPat = kBlackPat;
  p.pnPixPat = kNoHandle;
}

// Point stores v first, so height comes before width.
void PenSize(std::int16_t width, std::int16_t height) { Cur().pnSize = Point{height, width}; }
void PenMode(std::int16_t mode) { Cur().pnMode = mode; }
void PenPat(const Pattern* pat) {
  Cur().pnPat = *pat;
  // A pixel pattern would take precedence over pnPat, so it is cleared.
  Cur().pnPixPat = kNoHandle;
}
// Only the handle is stored, so the pattern must outlive its use by the port.
void PenPixPat(PixPatHandle pp) { Cur().pnPixPat = pp; }

void GetPenState(PenState* s) {
  CGrafPort& p = Cur();
  *s = PenState{p.pnLoc, p.pnSize, p.pnMode, p.pnPat};
}

// pnVis is not part of the state, so restoring it does not undo a HidePen.
void SetPenState(const PenState* s) {
  CGrafPort& p = Cur();
  p.pnLoc = s->pnLoc;
  p.pnSize = s->pnSize;
  p.pnMode = s->pnMode;
  p.pnPat = s->pnPat;
}

void GetPen(Point* pt) { *pt = Cur().pnLoc; }
// A count, not a flag: two HidePen calls need two ShowPen calls before drawing resumes, which lets
// OpenPoly hide the pen inside a caller's own pair.
void HidePen() { --Cur().pnVis; }
void ShowPen() { ++Cur().pnVis; }
void BackPat(const Pattern* pat) {
  Cur().bkPat = *pat;
  Cur().bkPixPat = kNoHandle;
}
void BackPixPat(PixPatHandle pp) { Cur().bkPixPat = pp; }

// Changes only the RGB value; fgColor keeps the last classic constant, whereas ForeColor sets
// both.
void RGBForeColor(const RGBColor* c) { Cur().rgbFgColor = *c; }
void RGBBackColor(const RGBColor* c) { Cur().rgbBkColor = *c; }
void GetForeColor(RGBColor* c) { *c = Cur().rgbFgColor; }
void GetBackColor(RGBColor* c) { *c = Cur().rgbBkColor; }

RGBColor ClassicColor(std::int32_t color) {
  switch (color) {
    case whiteColor:
      return {0xFFFF, 0xFFFF, 0xFFFF};
    case redColor:
      return {0xFFFF, 0, 0};
    case greenColor:
      return {0, 0xFFFF, 0};
    case blueColor:
      return {0, 0, 0xFFFF};
    case cyanColor:
      return {0, 0xFFFF, 0xFFFF};
    case magentaColor:
      return {0xFFFF, 0, 0xFFFF};
    case yellowColor:
      return {0xFFFF, 0xFFFF, 0};
    // blackColor also lands here.
    default:
      return {0, 0, 0};
  }
}

void ForeColor(std::int32_t color) {
  Cur().fgColor = color;
  Cur().rgbFgColor = ClassicColor(color);
}

void BackColor(std::int32_t color) {
  Cur().bkColor = color;
  Cur().rgbBkColor = ClassicColor(color);
}

void OpColor(const RGBColor* c) { Cur().rgbOpColor = *c; }
void HiliteColor(const RGBColor* c) { Cur().rgbHiliteColor = *c; }
void GetHiliteColor(RGBColor* c) { *c = Cur().rgbHiliteColor; }

}  // namespace tb
