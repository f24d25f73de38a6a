// The GDI calls the shell's drawing helpers make, over our QuickDraw layer.
//
// A device context draws into a toolbox port: the current port's
// (PortDC), a window's (GetDC) or an offscreen bitmap's (a memory DC from
// CreateCompatibleDC with a bitmap selected). It keeps its selected font,
// brush and bitmap, text colour, background mode, text alignment, mapping
// mode with window and viewport origins and extents, graphics mode, and a
// stack of saved states (SaveDC, RestoreDC). A font is a LOGFONTA: its face
// name resolves through the font substitution table, its height in pixels,
// its escapement in tenths of a degree. A bitmap is a 32-bit offscreen
// graphics world. A printer DC (tests, printing) is a page of the given
// resolution and physical size with no pixels of its own.
//
// Limits: only MM_TEXT, MM_ISOTROPIC and MM_ANISOTROPIC mapping; text is
// drawn transparent whatever the background mode; BitBlt knows SRCCOPY.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"
#include "platform/win32/win32_types.h"

namespace tb {
struct CGrafPort;
}

namespace w32 {

struct DeviceContext;
using HDC = DeviceContext*;
struct GdiObject;
using HGDIOBJ = GdiObject*;
using HFONT = GdiObject*;
using HBITMAP = GdiObject*;
using HGDIBRUSH = GdiObject*;

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};
static_assert(sizeof(LOGFONTA) == 60);

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_TT_PRECIS = 4;
inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;

inline constexpr int GM_COMPATIBLE = 1;
inline constexpr int GM_ADVANCED = 2;
inline constexpr DWORD MWT_IDENTITY = 1;
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr DWORD GCP_DBCS = 0x0001;
inline constexpr DWORD GCP_ERROR = 0x8000;

inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;

// The DC of a port (one per port, kept while the port lives; never deleted
// by the caller), and of the current port.
HDC PortDC(tb::CGrafPort* port);
HDC CurrentPortDC();
// The DC of a window's port (the frame: the screen); give it back with
// ReleaseDC.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// A memory DC (1 × 1 until a bitmap is selected) and a printer page of the
// resolution and size in device pixels.
HDC CreateCompatibleDC(HDC dc);
HDC CreatePrinterDC(int dpi, int widthPixels, int heightPixels);
BOOL DeleteDC(HDC dc);
// The port a DC draws into (null for a printer DC).
tb::CGrafPort* PortOfDC(HDC dc);

// Answers the object taken out (a DC starts with the stock system font,
// which draws in its port's font, and the null brush).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// False for a stock object and for one still selected into a DC.
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
int GetObjectA(HGDIOBJ object, int size, void* out);
HGDIOBJ GetCurrentObjectFont(HDC dc);

HFONT CreateFontIndirectA(const LOGFONTA* font);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// The offscreen world behind a bitmap (to draw into it or read it).
tb::CGrafPort* PortOfBitmap(HBITMAP bitmap);
HGDIBRUSH CreatePatternBrush(HBITMAP bitmap);

int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
int SetGraphicsMode(HDC dc, int mode);
BOOL ModifyWorldTransform(HDC dc, const void* xform, DWORD mode);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL GetWindowExtEx(HDC dc, SIZE* out);
BOOL DPtoLP(HDC dc, POINT* points, int count);
BOOL LPtoDP(HDC dc, POINT* points, int count);
int GetDeviceCaps(HDC dc, int index);

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
int SetBkMode(HDC dc, int mode);
UINT SetTextAlign(HDC dc, UINT align);
// Draws the text (Mac Roman bytes) in the selected font at the logical point
// on its baseline, turned by the font's escapement.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
// GCP_DBCS when the selected font covers a double-byte language; 0 otherwise.
DWORD GetFontLanguageInfo(HDC dc);

using FONTENUMPROCA = int (*)(const LOGFONTA* font, const void* metrics, DWORD type, LPARAM data);
// Calls `proc` for each face (weight) of the family; answers the last
// answer of `proc` (enumeration stops at 0), or 1 when the family has none.
int EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA proc, LPARAM data);

// Copies pixels between the two DCs' ports (logical coordinates).
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop);
// Fills with the selected brush (a pattern brush tiles its bitmap from the
// device origin; the null brush fills nothing), even-odd.
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons);

// Live GDI objects and memory DCs (tests of clean-up).
int LiveGdiObjectCount();

// A metafile made by a filter module (a FilterMetafileHead block of
// filters/filter_abi.h): DeleteMetaFile frees it. False for none or for a
// block that is not such a metafile.
using HMETAFILE = void*;
BOOL DeleteMetaFile(HMETAFILE metafile);

// Memory metafiles. CreateMetaFileA(null) makes a DC that records, as a
// picture, what is drawn while it is the drawing target: between
// BeginMetaFileDrawing, which makes it current with the rectangle of its
// window origin and extent as the picture's frame, and EndMetaFileDrawing,
// which returns drawing to the previous target. CloseMetaFile frees the DC
// and answers the metafile, a handle that fits 32 bits (as a METAFILEPICT
// holds it); DeleteMetaFile frees it. A file name is not taken (null
// answer): metafiles never go to disk here.
HDC CreateMetaFileA(LPCSTR file);
BOOL BeginMetaFileDrawing(HDC dc);
void EndMetaFileDrawing(HDC dc);
HMETAFILE CloseMetaFile(HDC dc);
// The picture a memory metafile recorded (kept by the metafile); none for
// any other handle or a metafile that recorded nothing.
tb::PicHandle MetaFilePicture(HMETAFILE metafile);
// The metafile of a 32-bit handle value, and the value of a metafile.
HMETAFILE MetaFileOfValue(std::uint32_t value);
std::uint32_t MetaFileValue(HMETAFILE metafile);
// Memory metafiles not yet deleted (tests of clean-up).
int LiveMetaFileCount();

}  // namespace w32
