/*
 * Keeps device contexts and GDI objects in the Win32 manner and carries out their drawing on
 * QuickDraw ports. A drawing call takes its settings from the DC's DcState, turns logical points
 * into device points through LPtoDP, shifts them by the port's portRect and draws with that port
 * current. Objects count the DC slots that hold them, and DeleteObject relies on that count; the
 * Registry counts what callers still have to free and owns the metafile pictures. Recording needs
 * its order: CreateMetaFileA, window origin and extent, BeginMetaFileDrawing, the drawing, then
 * CloseMetaFile.
 */
#include "platform/win32/gdi.h"

#include <cstdlib>

#include "filters/filter_abi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/font_languages.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/font_substitution.h"
#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/region_shape.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/scan_convert.h"
#include "platform/quickdraw/text_drawing.h"
#include "platform/win32/system_info.h"
#include "platform/win32/win32_constants.h"
#include "platform/win32/windows_api.h"

namespace w32 {

enum class GdiKind { kFont, kBitmap, kBrush, kNullBrush };

// One struct serves all kinds: `font` matters for fonts, `world`, `width` and `height` for
// bitmaps, `brushBitmap` for pattern brushes.
struct GdiObject {
  GdiKind kind;
  LOGFONTA font{};
  tb::GWorldPtr world = nullptr;
  int width = 0, height = 0;
  // Borrowed, neither copied nor counted as a selection: the bitmap has to stay alive while the
  // brush is drawn with.
  HBITMAP brushBitmap = nullptr;
  bool stock = false;
  // How many DCs hold the object in their current state. Stock objects are not counted.
  int selections = 0;
};

namespace {

// The part of a DC that SaveDC copies. The selected bitmap and the port lie outside it, so
// RestoreDC leaves them as they are.
struct DcState {
  HGDIOBJ font = nullptr;
  HGDIOBJ brush = nullptr;
  COLORREF textColour = 0;
  int bkMode = OPAQUE;
  UINT textAlign = 0;
  int mapMode = MM_TEXT;
  int graphicsMode = GM_COMPATIBLE;
  POINT windowOrg{0, 0}, viewportOrg{0, 0};
  // Extents of 1 make the mapping a plain shift. They must not become 0, since ToDevice and
  // ToLogical divide by them.
  SIZE windowExt{1, 1}, viewportExt{1, 1};
};

struct Registry {
  std::map<tb::CGrafPort*, std::unique_ptr<DeviceContext>> portDCs;
  // Goes up for each DC or object the caller has to free; port DCs and stock objects are left out.
  int live = 0;
  // Memory metafiles by handle value (from 1; small values, never an
  // address), each with the picture it recorded.
  std::map<std::uint32_t, tb::PicHandle> metafiles;
  // Only counts up, so a deleted metafile's number is not given out again and 0 stays free to mean
  // none. DeleteMetaFile uses it to recognise numbers already handed out.
  std::uint32_t nextMetafile = 1;
};
Registry& R() {
  static Registry r;
  return r;
}

GdiObject* NullBrush() {
  static GdiObject brush{GdiKind::kNullBrush};
  brush.stock = true;
  return &brush;
}

// The font a DC starts with: no face of its own, the port's font draws.
GdiObject* SystemFont() {
  static GdiObject font{GdiKind::kFont};
  font.stock = true;
  return &font;
}

// Swaps a selected object; the one taken out is no longer in use there.
HGDIOBJ Swap(HGDIOBJ& slot, HGDIOBJ object, HGDIOBJ none) {
  // An empty slot reports the stock object, so the caller gets something it can select back later.
  HGDIOBJ previous = slot ? slot : none;
  // Counting down before counting up leaves the count unchanged when the same object is selected
  // again: 1, 0, 1.
  if (slot && !slot->stock) --slot->selections;
  slot = object;
  if (!object->stock) ++object->selections;
  return previous;
}

}  // namespace

struct DeviceContext {
  tb::CGrafPort* port = nullptr;
  // `owned` marks a DC the caller has to free. It stays false for port DCs, which ReleaseDC and
  // DeleteDC therefore turn away.
  bool memory = false, printer = false, owned = false, metafile = false;
  // A metafile DC: the world it records over, the picture being recorded
  // or recorded, and the target drawing returns to.
  tb::GWorldPtr recordWorld = nullptr;
  tb::PicHandle recording;
  bool recordingOpen = false;
  tb::CGrafPtr previousPort = nullptr;
  tb::GDHandle previousDevice = nullptr;
  HBITMAP bitmap = nullptr;
  tb::GWorldPtr blank = nullptr;  // a memory DC's 1 × 1 world
  int dpi = 96, pageWidth = 0, pageHeight = 0;
  DcState state;
  std::vector<DcState> saved;
};

HDC PortDC(tb::CGrafPort* port) {
  if (!port) return nullptr;
  // The lookup adds an empty slot for a new port, filled just below. The DC is held by pointer, so
  // its address stays the same when other ports are added.
  auto& slot = R().portDCs[port];
  if (!slot) {
    slot = std::make_unique<DeviceContext>();
    slot->port = port;
  }
  return slot.get();
}

HDC CurrentPortDC() { return PortDC(tb::GetQDPort()); }

HDC GetDC(HWND hwnd) {
  tb::WindowPtr w = hwnd ? ToolboxWindowOf(hwnd) : nullptr;
  // No handle, or a handle without a toolbox window, falls back on the screen port.
  tb::CGrafPort* port = w ? tb::GetWindowPort(w) : tb::GetScreenPort();
  auto* dc = new DeviceContext;
  dc->port = port;
  dc->owned = true;
  ++R().live;
  return dc;
}

int ReleaseDC(HWND, HDC dc) {
  // Memory and printer DCs have to go through DeleteDC, which also frees what they hold.
  if (!dc || !dc->owned || dc->memory || dc->printer) return 0;
  // The DC's selections end with it; otherwise DeleteObject would go on refusing these objects.
  for (HGDIOBJ o : {dc->state.font, dc->state.brush})
    if (o && !o->stock) --o->selections;
  --R().live;
  delete dc;
  return 1;
}

HDC CreateCompatibleDC(HDC) {
  tb::GWorldPtr world = nullptr;
  const tb::Rect r{0, 0, 1, 1};
  if (tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0) != 0 || !world) return nullptr;
  auto* dc = new DeviceContext;
  dc->memory = dc->owned = true;
  // Kept apart from `port`, because selecting a bitmap redirects `port` and DeleteDC still has to
  // dispose of this world.
  dc->blank = world;
  dc->port = world;
  ++R().live;
  return dc;
}

HDC CreatePrinterDC(int dpi, int widthPixels, int heightPixels) {
  if (dpi <= 0 || widthPixels <= 0 || heightPixels <= 0) return nullptr;
  // `port` stays null here, so TextOutA and BitBlt answer FALSE on such a DC; the coordinate
  // mapping and GetDeviceCaps work without one.
  auto* dc = new DeviceContext;
  dc->printer = dc->owned = true;
  dc->dpi = dpi;
  dc->pageWidth = widthPixels;
  dc->pageHeight = heightPixels;
  ++R().live;
  return dc;
}

BOOL DeleteDC(HDC dc) {
  if (!dc || !dc->owned) return FALSE;
  if (dc->bitmap) --dc->bitmap->selections;
  for (HGDIOBJ o : {dc->state.font, dc->state.brush})
    if (o && !o->stock) --o->selections;
  if (dc->blank) tb::DisposeGWorld(dc->blank);
  // Ending an open recording first brings the previous drawing target back before the DC goes. A
  // picture still held here belongs to no metafile, as CloseMetaFile takes it out beforehand, so
  // it is killed.
  if (dc->metafile) {
    EndMetaFileDrawing(dc);
    if (dc->recording) tb::KillPicture(dc->recording);
  }
  --R().live;
  delete dc;
  return TRUE;
}

tb::CGrafPort* PortOfDC(HDC dc) { return dc ? dc->port : nullptr; }

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!dc || !object) return nullptr;
  switch (object->kind) {
    case GdiKind::kFont:
      return Swap(dc->state.font, object, SystemFont());
    case GdiKind::kBrush:
    case GdiKind::kNullBrush:
      return Swap(dc->state.brush, object, NullBrush());
    case GdiKind::kBitmap: {
      // Only a memory DC may change its target; the port of a window or the screen must not be
      // replaced by a bitmap's world.
      if (!dc->memory) return nullptr;
      HBITMAP previous = dc->bitmap;
      if (previous) --previous->selections;
      dc->bitmap = object;
      ++object->selections;
      // From here on the DC draws straight into the bitmap's pixels.
      dc->port = object->world;
      // There is no stock bitmap to report, so the first selection answers the new object itself;
      // null would read as a failure.
      return previous ? previous : object;
    }
  }
  return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  // A selected bitmap's world is some DC's port, so freeing it now would leave that DC drawing
  // into disposed memory.
  if (!object || object->stock || object->selections > 0) return FALSE;
  if (object->world) tb::DisposeGWorld(object->world);
  --R().live;
  delete object;
  return TRUE;
}

HGDIOBJ GetStockObject(int index) {
  if (index == NULL_BRUSH) return NullBrush();
  if (index == SYSTEM_FONT) return SystemFont();
  return nullptr;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
  if (!object || !out) return 0;
  // A buffer smaller than the structure gets nothing and the answer is 0; there is no partial
  // copy.
  if (object->kind == GdiKind::kFont && size >= static_cast<int>(sizeof(LOGFONTA))) {
    std::memcpy(out, &object->font, sizeof(LOGFONTA));
    return sizeof(LOGFONTA);
  }
  if (object->kind == GdiKind::kBitmap && size >= static_cast<int>(sizeof(BITMAP))) {
    BITMAP b{};
    b.bmWidth = object->width;
    b.bmHeight = object->height;
    // Four bytes a pixel at 32 bits: a width of 10 gives 40. `bmBits` stays null, so pixels are
    // reached through PortOfBitmap instead.
    b.bmWidthBytes = object->width * 4;
    b.bmPlanes = 1;
    b.bmBitsPixel = 32;
    std::memcpy(out, &b, sizeof b);
    return sizeof(BITMAP);
  }
  return 0;
}

HGDIOBJ GetCurrentObjectFont(HDC dc) { return dc ? dc->state.font : nullptr; }

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  auto* f = new GdiObject{GdiKind::kFont};
  f->font = *font;
  // Ends a name that fills all 32 bytes, because the face is read as a C string later.
  f->font.lfFaceName[31] = '\0';
  ++R().live;
  return f;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // QuickDraw rectangles hold signed 16-bit coordinates; a larger size would wrap in the casts
  // below.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  tb::GWorldPtr world = nullptr;
  // The order is top, left, bottom, right, so height comes before width.
  const tb::Rect r{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
  if (tb::NewGWorld(&world, 32, &r, tb::kNoHandle, nullptr, 0) != 0 || !world) return nullptr;
  auto* b = new GdiObject{GdiKind::kBitmap};
  b->world = world;
  b->width = width;
  b->height = height;
  ++R().live;
  return b;
}

tb::CGrafPort* PortOfBitmap(HBITMAP bitmap) {
  return bitmap && bitmap->kind == GdiKind::kBitmap ? bitmap->world : nullptr;
}

HGDIBRUSH CreatePatternBrush(HBITMAP bitmap) {
  if (!bitmap || bitmap->kind != GdiKind::kBitmap) return nullptr;
  auto* b = new GdiObject{GdiKind::kBrush};
  b->brushBitmap = bitmap;
  ++R().live;
  return b;
}

int SaveDC(HDC dc) {
  if (!dc) return 0;
  // Selection counts do not change here: they follow the current state alone, and RestoreDC
  // adjusts them when it swaps states.
  dc->saved.push_back(dc->state);
  // The answer is the new depth, which RestoreDC accepts as a positive number: the first save
  // gives 1.
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  if (!dc || dc->saved.empty()) return FALSE;
  const int n = static_cast<int>(dc->saved.size());
  // A negative number counts back from the newest save, a positive one is SaveDC's answer. With
  // three saves, -1 gives index 2 and 1 gives index 0; 0 gives -1 and is refused.
  const int index = saved < 0 ? n + saved : saved - 1;
  if (index < 0 || index >= n) return FALSE;
  // The objects of the restored state are the ones selected now.
  for (HGDIOBJ o : {dc->state.font, dc->state.brush})
    if (o && !o->stock) --o->selections;
  dc->state = dc->saved[static_cast<std::size_t>(index)];
  for (HGDIOBJ o : {dc->state.font, dc->state.brush})
    if (o && !o->stock) ++o->selections;
  // Drops the restored state together with those saved after it: restoring index 0 of three leaves
  // the stack empty.
  dc->saved.resize(static_cast<std::size_t>(index));
  return TRUE;
}

int SetGraphicsMode(HDC dc, int mode) {
  // Valid modes are nonzero, so the answer 0 can only mean that the call was refused.
  if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  return std::exchange(dc->state.graphicsMode, mode);
}

BOOL ModifyWorldTransform(HDC dc, const void*, DWORD mode) {
  // Only the identity is kept: no world transform turns the drawing.
  return dc && dc->state.graphicsMode == GM_ADVANCED && mode == MWT_IDENTITY ? TRUE : FALSE;
}

int SetMapMode(HDC dc, int mode) {
  if (!dc || (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC)) return 0;
  return std::exchange(dc->state.mapMode, mode);
}

int GetMapMode(HDC dc) { return dc ? dc->state.mapMode : 0; }

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
  if (!dc) return FALSE;
  if (previous) *previous = dc->state.windowOrg;
  dc->state.windowOrg = {x, y};
  return TRUE;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  if (!dc) return FALSE;
  if (previous) *previous = dc->state.viewportOrg;
  dc->state.viewportOrg = {x, y};
  return TRUE;
}

BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous) {
  // Zero is refused because ToDevice divides by the window extent.
  if (!dc || x == 0 || y == 0) return FALSE;
  if (previous) *previous = dc->state.windowExt;
  // In MM_TEXT the call succeeds and still reports the old extent, but stores nothing.
  if (dc->state.mapMode != MM_TEXT) dc->state.windowExt = {x, y};
  return TRUE;
}

BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous) {
  // ToLogical divides by the viewport extent, so zero is refused here too.
  if (!dc || x == 0 || y == 0) return FALSE;
  if (previous) *previous = dc->state.viewportExt;
  if (dc->state.mapMode != MM_TEXT) dc->state.viewportExt = {x, y};
  return TRUE;
}

BOOL GetWindowExtEx(HDC dc, SIZE* out) {
  if (!dc || !out) return FALSE;
  *out = dc->state.windowExt;
  return TRUE;
}

namespace {

// Device = (logical - window origin) × viewport extent / window extent +
// viewport origin; MM_TEXT keeps the extents at 1.
LONG ToDevice(LONG v, LONG wOrg, LONG wExt, LONG vOrg, LONG vExt) {
  // The product is taken in 64 bits, as two 32-bit values can overflow a LONG, and before the
  // division, to keep precision. With origin 50, window extent 1000, viewport extent 500 and
  // viewport origin 10, v = 150 gives 100 × 500 / 1000 + 10 = 60.
  return static_cast<LONG>((static_cast<long long>(v - wOrg) * vExt) / wExt + vOrg);
}
LONG ToLogical(LONG v, LONG wOrg, LONG wExt, LONG vOrg, LONG vExt) {
  // The inverse: 60 gives 50 × 1000 / 500 + 50 = 150. Both divisions drop the remainder, so a
  // round trip may not come back exactly: with extents 3 and 1 and no origins, 4 goes to 1 and
  // returns as 3.
  return static_cast<LONG>((static_cast<long long>(v - vOrg) * wExt) / vExt + wOrg);
}

POINT DevicePoint(HDC dc, int x, int y) {
  POINT p{x, y};
  LPtoDP(dc, &p, 1);
  return p;
}

}  // namespace

BOOL DPtoLP(HDC dc, POINT* points, int count) {
  if (!dc || !points) return FALSE;
  const DcState& s = dc->state;
  for (int i = 0; i < count; ++i) {
    points[i].x =
        ToLogical(points[i].x, s.windowOrg.x, s.windowExt.cx, s.viewportOrg.x, s.viewportExt.cx);
    points[i].y =
        ToLogical(points[i].y, s.windowOrg.y, s.windowExt.cy, s.viewportOrg.y, s.viewportExt.cy);
  }
  return TRUE;
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
  if (!dc || !points) return FALSE;
  const DcState& s = dc->state;
  for (int i = 0; i < count; ++i) {
    points[i].x =
        ToDevice(points[i].x, s.windowOrg.x, s.windowExt.cx, s.viewportOrg.x, s.viewportExt.cx);
    points[i].y =
        ToDevice(points[i].y, s.windowOrg.y, s.windowExt.cy, s.viewportOrg.y, s.viewportExt.cy);
  }
  return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!dc) return 0;
  if (dc->printer) {
    // The page has no margins: the printable size and the physical size are the same numbers.
    switch (index) {
      case LOGPIXELSX:
      case LOGPIXELSY:
        return dc->dpi;
      case PHYSICALWIDTH:
      case HORZRES:
        return dc->pageWidth;
      case PHYSICALHEIGHT:
      case VERTRES:
        return dc->pageHeight;
      default:
        return 0;
    }
  }
  if (index == LOGPIXELSX || index == LOGPIXELSY) return GetScreenDeviceCaps(index);
  // A metafile DC has no port while it is not recording; the empty rectangle then gives sizes of
  // 0.
  const tb::Rect r = dc->port ? dc->port->portRect : tb::Rect{};
  if (index == HORZRES) return r.right - r.left;
  if (index == VERTRES) return r.bottom - r.top;
  return 0;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  return dc ? std::exchange(dc->state.textColour, colour) : 0;
}
COLORREF GetTextColor(HDC dc) { return dc ? dc->state.textColour : 0; }
int SetBkMode(HDC dc, int mode) { return dc ? std::exchange(dc->state.bkMode, mode) : 0; }
UINT SetTextAlign(HDC dc, UINT align) { return dc ? std::exchange(dc->state.textAlign, align) : 0; }

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  if (!dc || !dc->port || !text || count < 0) return FALSE;
  if (count == 0) return TRUE;
  // Null for a stock font or none, in which case the port's own font, size and style draw the
  // text.
  const LOGFONTA* f = dc->state.font && !dc->state.font->stock ? &dc->state.font->font : nullptr;
  tb::ScopedPort scoped(dc->port);
  tb::GrafPtr port = dc->port;
  // The port is shared with other toolbox drawing, so its font, size, style, colour and pen are
  // kept here and put back after the text.
  const std::int16_t oldFont = port->txFont, oldSize = port->txSize;
  const tb::Style oldFace = port->txFace;
  const tb::RGBColor oldColour = port->rgbFgColor;
  const tb::Point oldPen = port->pnLoc;
  double angle = 0;
  if (f) {
    // A port already set to the face keeps its own number: the number of a
    // family in a script system tells in which character set the bytes are.
    if (!tb::SameFamilyName(tb::FontNameOf(oldFont), f->lfFaceName))
      tb::TextFont(tb::FontNumberOf(f->lfFaceName));
    // The sign of the height is ignored: -24 and 24 both give size 24, and 0 falls back on 12.
    const LONG h = f->lfHeight < 0 ? -f->lfHeight : f->lfHeight;
    tb::TextSize(static_cast<std::int16_t>(h ? h : 12));
    tb::Style face = tb::normal;
    // QuickDraw has one bold style, so weights from 700 up turn it on and 600 still draws plain.
    if (f->lfWeight >= FW_BOLD) face |= tb::bold;
    if (f->lfItalic) face |= tb::italic;
    if (f->lfUnderline) face |= tb::underline;
    tb::TextFace(face);
    angle = f->lfEscapement / 10.0;
  }
  const COLORREF c = dc->state.textColour;
  // Multiplying by 0x101 repeats the byte and so covers the full 16-bit range: 0x80 becomes 0x8080
  // and 0xFF becomes 0xFFFF.
  const tb::RGBColor rgb{static_cast<std::uint16_t>(GetRValue(c) * 0x101),
                         static_cast<std::uint16_t>(GetGValue(c) * 0x101),
                         static_cast<std::uint16_t>(GetBValue(c) * 0x101)};
  tb::RGBForeColor(&rgb);
  const POINT p = DevicePoint(dc, x, y);
  // Device points count from the port's top left corner, while QuickDraw uses the port's own
  // coordinates. With portRect.left at -100, device x 20 lies at -80.
  tb::MoveTo(static_cast<std::int16_t>(p.x + port->portRect.left),
             static_cast<std::int16_t>(p.y + port->portRect.top));
  // The length is a 16-bit value here, so longer text is cut at 32767 bytes instead of wrapping to
  // a negative count.
  tb::DrawTextTurned(text, static_cast<std::int16_t>(std::min(count, 32767)), angle);
  tb::TextFont(oldFont);
  tb::TextSize(oldSize);
  tb::TextFace(oldFace);
  tb::RGBForeColor(&oldColour);
  tb::MoveTo(oldPen.h, oldPen.v);
  return TRUE;
}

DWORD GetFontLanguageInfo(HDC dc) {
  if (!dc) return GCP_ERROR;
  std::string face;
  if (dc->state.font && !dc->state.font->stock)
    face = dc->state.font->font.lfFaceName;
  else if (dc->port)
    face = tb::FontNameOf(dc->port->txFont);
  // Without a face to judge, as for a DC with neither a font of its own nor a port, no language
  // flag is given.
  if (face.empty()) return 0;
  return tb::FamilyCoversDoubleByte(face) ? GCP_DBCS : 0;
}

int EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA proc, LPARAM data) {
  if (!dc || !family || !proc) return 0;
  int answer = 1;
  for (int weight : tb::FamilyWeights(family)) {
    LOGFONTA f{};
    f.lfWeight = weight;
    f.lfCharSet = DEFAULT_CHARSET;
    // Copies one byte less than the field holds; the zeroed structure supplies the ending null,
    // even for a long name.
    std::strncpy(f.lfFaceName, family, sizeof f.lfFaceName - 1);
    // The metrics argument is null, so `proc` must not read through it.
    answer = proc(&f, nullptr, 4 /* TRUETYPE_FONTTYPE */, data);
    if (answer == 0) break;
  }
  return answer;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  if (!dst || !src || !dst->port || !src->port || rop != SRCCOPY) return FALSE;
  if (width <= 0 || height <= 0) return TRUE;
  const POINT d = DevicePoint(dst, x, y), s = DevicePoint(src, sx, sy);
  const tb::Rect& dp = dst->port->portRect;
  const tb::Rect& sp = src->port->portRect;
  // Both rectangles get the same width and height, so CopyBits copies pixel for pixel without
  // scaling.
  const tb::Rect sr{static_cast<std::int16_t>(sp.top + s.y),
                    static_cast<std::int16_t>(sp.left + s.x),
                    static_cast<std::int16_t>(sp.top + s.y + height),
                    static_cast<std::int16_t>(sp.left + s.x + width)};
  const tb::Rect dr{static_cast<std::int16_t>(dp.top + d.y),
                    static_cast<std::int16_t>(dp.left + d.x),
                    static_cast<std::int16_t>(dp.top + d.y + height),
                    static_cast<std::int16_t>(dp.left + d.x + width)};
  tb::ScopedPort scoped(dst->port);
  tb::CopyBits(tb::GetPortBitMapForCopyBits(src->port), tb::GetPortBitMapForCopyBits(dst->port),
               &sr, &dr, tb::srcCopy, tb::kNoHandle);
  return TRUE;
}

BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons) {
  if (!dc || !points || !counts || polygons <= 0) return FALSE;
  GdiObject* brush = dc->state.brush;
  // With no pattern brush there is nothing to fill, which counts as success, as does a DC without
  // a port.
  if (!brush || brush->kind != GdiKind::kBrush || !dc->port) return TRUE;
  const tb::Rect& pr = dc->port->portRect;
  std::vector<tb::Edge> edges;
  // Where the current polygon starts in the shared point array: counts of 3 and 4 give starts 0
  // and 3.
  int at = 0;
  for (int k = 0; k < polygons; ++k) {
    const int n = counts[k];
    for (int i = 0; i < n; ++i) {
      const POINT a = DevicePoint(dc, points[at + i].x, points[at + i].y);
      // The remainder closes the polygon: with three points, the edge from point 2 ends at point
      // 0.
      const POINT b = DevicePoint(dc, points[at + (i + 1) % n].x, points[at + (i + 1) % n].y);
      edges.push_back({a.x + pr.left, a.y + pr.top, b.x + pr.left, b.y + pr.top});
    }
    at += n;
  }
  // The edges of all polygons form one shape, so a polygon inside another cuts a hole instead of
  // being filled twice.
  const tb::RegionShape shape = tb::EdgesShape(edges);
  tb::RgnHandle rgn = tb::NewRgn();
  if (!rgn) return FALSE;
  HBITMAP tile = brush->brushBitmap;
  if (shape.ToHandle(rgn) == 0 && tile && tile->world) {
    // The bitmap tiles from the device origin over the region's box.
    const tb::Rect box = tb::GetRegionBounds(rgn);
    const int tw = tile->width, th = tile->height;
    tb::ScopedPort scoped(dc->port);
    const tb::Rect src{0, 0, static_cast<std::int16_t>(th), static_cast<std::int16_t>(tw)};
    // Rounds down to a tile boundary, also left of the origin. For an offset of -5 and a tile
    // width of 8, -5 / 8 is 0 and the negative remainder takes off 1, giving -8; plain division
    // would start at 0 and leave the strip from -5 uncovered. An offset of 13 gives 8.
    const int x0 = pr.left + ((box.left - pr.left) / tw - ((box.left - pr.left) % tw < 0)) * tw;
    const int y0 = pr.top + ((box.top - pr.top) / th - ((box.top - pr.top) % th < 0)) * th;
    for (int y = y0; y < box.bottom; y += th) {
      for (int x = x0; x < box.right; x += tw) {
        const tb::Rect dst{static_cast<std::int16_t>(y), static_cast<std::int16_t>(x),
                           static_cast<std::int16_t>(y + th), static_cast<std::int16_t>(x + tw)};
        // Whole tiles are copied, even past the box; the region passed as the mask trims them to
        // the polygon.
        tb::CopyBits(tb::GetPortBitMapForCopyBits(tile->world),
                     tb::GetPortBitMapForCopyBits(dc->port), &src, &dst, tb::srcCopy, rgn);
      }
    }
  }
  tb::DisposeRgn(rgn);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) { return PolyPolygon(dc, points, &count, 1); }

int LiveGdiObjectCount() { return R().live; }

HDC CreateMetaFileA(LPCSTR file) {
  // The DC made below has no port until BeginMetaFileDrawing gives it a world, so text and copies
  // fail before that.
  if (file) return nullptr;
  auto* dc = new DeviceContext;
  dc->metafile = dc->owned = true;
  ++R().live;
  return dc;
}

BOOL BeginMetaFileDrawing(HDC dc) {
  // One DC records one picture: a second start is refused while recording and also after it has
  // ended.
  if (!dc || !dc->metafile || dc->recordingOpen || dc->recording) return FALSE;
  const POINT o = dc->state.windowOrg;
  const SIZE e = dc->state.windowExt;
  auto c = [](long v) { return static_cast<std::int16_t>(std::clamp<long>(v, -32767, 32767)); };
  // The extents' signs are dropped, as a frame needs its top above its bottom: origin (-50, 0)
  // with extent (200, -100) gives left -50, top 0, right 150, bottom 100.
  const tb::Rect frame{c(o.y), c(o.x), c(o.y + std::abs(e.cy)), c(o.x + std::abs(e.cx))};
  // Clamping can empty a frame: an origin of 40000 puts both edges at 32767.
  if (frame.bottom <= frame.top || frame.right <= frame.left) return FALSE;
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &frame, tb::kNoHandle, nullptr, 0) != 0 || !world) return FALSE;
  // The previous target has to be read before the switch, and the new world has to be current
  // before OpenPicture, which records the current port's drawing.
  tb::GetGWorld(&dc->previousPort, &dc->previousDevice);
  tb::SetGWorld(world, nullptr);
  dc->recordWorld = world;
  dc->port = world;
  dc->recording = tb::OpenPicture(&frame);
  // Undoes the steps so far, leaving the DC as it was, so that the caller can try again.
  if (!dc->recording) {
    tb::SetGWorld(dc->previousPort, dc->previousDevice);
    tb::DisposeGWorld(world);
    dc->recordWorld = nullptr;
    dc->port = nullptr;
    return FALSE;
  }
  tb::ClipRect(&frame);
  dc->recordingOpen = true;
  return TRUE;
}

void EndMetaFileDrawing(HDC dc) {
  // A second call returns here, so CloseMetaFile and DeleteDC can both end the recording without
  // checking first.
  if (!dc || !dc->recordingOpen) return;
  tb::ClosePicture();
  dc->recordingOpen = false;
  // The picture is closed while its world is still current, and the old target returns before that
  // world is disposed of; otherwise the current port would be one that no longer exists.
  tb::SetGWorld(dc->previousPort, dc->previousDevice);
  tb::DisposeGWorld(dc->recordWorld);
  dc->recordWorld = nullptr;
  dc->port = nullptr;
}

HMETAFILE CloseMetaFile(HDC dc) {
  if (!dc || !dc->metafile) return nullptr;
  EndMetaFileDrawing(dc);
  Registry& r = R();
  const std::uint32_t value = r.nextMetafile++;
  // The metafile takes over the picture. A DC that never recorded still gets a handle, with no
  // picture behind it.
  r.metafiles[value] = dc->recording;
  // Cleared before DeleteDC, which would otherwise kill the picture the metafile now owns.
  dc->recording = tb::kNoHandle;
  DeleteDC(dc);
  return MetaFileOfValue(value);
}

tb::PicHandle MetaFilePicture(HMETAFILE metafile) {
  const auto it = R().metafiles.find(MetaFileValue(metafile));
  return it == R().metafiles.end() ? tb::kNoHandle : it->second;
}

HMETAFILE MetaFileOfValue(std::uint32_t value) {
  // The number itself is carried in the pointer; such a handle must never be dereferenced.
  return reinterpret_cast<HMETAFILE>(static_cast<std::uintptr_t>(value));
}

std::uint32_t MetaFileValue(HMETAFILE metafile) {
  const auto v = reinterpret_cast<std::uintptr_t>(metafile);
  // A value beyond 32 bits cannot be a memory metafile, so it becomes 0, which is never a key in
  // the map.
  return v <= UINT32_MAX ? static_cast<std::uint32_t>(v) : 0;
}

int LiveMetaFileCount() { return static_cast<int>(R().metafiles.size()); }

BOOL DeleteMetaFile(HMETAFILE metafile) {
  if (!metafile) return FALSE;
  // Numbered metafiles are looked up first, because their handles cannot be read as memory.
  if (const auto it = R().metafiles.find(MetaFileValue(metafile)); it != R().metafiles.end()) {
    if (it->second) tb::KillPicture(it->second);
    R().metafiles.erase(it);
    return TRUE;
  }
  // A small value that names no memory metafile is no address either.
  if (MetaFileValue(metafile) != 0 && MetaFileValue(metafile) < R().nextMetafile) return FALSE;
  std::uint32_t magic = 0;
  // What remains is taken as a pointer to a filter module's block, so at least four bytes must be
  // readable there. Copying them out puts no demand on the block's alignment.
  std::memcpy(&magic, metafile, sizeof magic);
  if (magic != kFilterMetafileMagic) return FALSE;
  // The block is released with `free`, so it has to come from the matching C allocator.
  std::free(metafile);
  return TRUE;
}

}  // namespace w32
