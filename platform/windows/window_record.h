// The window record and the constants of the window manager.
#pragma once

#include <cstdint>
#include <string>

#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/qd_types.h"

namespace tb {

using RgnHandle = Handle;

// FindWindow part codes.
enum : std::int16_t {
  inDesk = 0,
  inMenuBar = 1,
  inSysWindow = 2,
  inContent = 3,
  inDrag = 4,
  inGrow = 5,
  inGoAway = 6,
  inZoomIn = 7,
  inZoomOut = 8,
  inCollapseBox = 11,
};

// Window definition ids (procID of NewCWindow).
enum : std::int16_t {
  documentProc = 0,
  dBoxProc = 1,
  plainDBox = 2,
  altDBoxProc = 3,
  noGrowDocProc = 4,
  movableDBoxProc = 5,
  zoomDocProc = 8,
  zoomNoGrow = 12,
  rDocProc = 16,
  floatProc = 1985,  // floating palette with grow box
  floatGrowProc = 1987,
  floatZoomProc = 1989,
  floatZoomGrowProc = 1991,
  floatSideProc = 1993,  // caption at the side: drawn as a plain palette here
};

// windowKind values.
enum : std::int16_t {
  dialogKind = 2,
  userKind = 8,
  kFloatingKind = 128,  // a floating window with no program object behind it
};

// Layers, front to back: pop-ups over modal dialogs over floating palettes over
// document windows.
enum class WindowLayer : std::uint8_t { kDocument = 0, kFloating = 1, kModal = 2, kPopup = 3 };

// Edges of a window's structure a press can be on (also the Windows hit-test
// codes 10..17 less 9).
enum class WindowEdge : std::uint8_t {
  kNone = 0,
  kLeft = 1,
  kRight = 2,
  kTop = 3,
  kTopLeft = 4,
  kTopRight = 5,
  kBottom = 6,
  kBottomLeft = 7,
  kBottomRight = 8,
};

// The state kept for zooming: the user's size and the standard (zoomed) size,
// both content rects in global coordinates.
struct WStateData {
  Rect userState;
  Rect stdState;
};

struct WindowRecord {
  CGrafPort port;  // first: a window pointer is a port pointer too
  std::int16_t windowKind = userKind;
  bool visible = false;
  bool hilited = false;
  bool goAwayFlag = false;
  bool spareFlag = false;  // has a zoom (maximise) box
  RgnHandle strucRgn;      // global: frame and content
  RgnHandle contRgn;       // global: content
  RgnHandle updateRgn;     // global: what must be drawn again
  std::int16_t procID = documentProc;
  WStateData state;
  std::string title;  // Mac Roman
  std::int16_t titleWidth = 0;
  Handle controlList;
  WindowRecord* nextWindow = nullptr;
  Handle windowPic;
  std::int32_t refCon = 0;

  // Our window manager's own state.
  WindowLayer layer = WindowLayer::kDocument;
  bool hasGrow = true;
  bool hasMinimize = false;
  bool zoomed = false;  // maximised
  bool iconic = false;  // minimised
  bool ownsStorage = false;
  WindowRecord* owner = nullptr;  // owned pop-ups follow their owner
  Rect contentRect;               // global content rect
  Rect restoreRect;               // content rect before minimising
  // Tracking limits of the content size; 0 means "the desktop".
  std::int16_t minWidth = 64;
  std::int16_t minHeight = 32;
  std::int16_t maxWidth = 0;
  std::int16_t maxHeight = 0;
  std::uint32_t id = 0;          // the 32-bit id carried by events
  void* nativeWindow = nullptr;  // the Windows-call layer's window, when any
  bool updatePending = false;    // inside BeginUpdate
  RgnHandle savedVis;            // visRgn saved by BeginUpdate
  RgnHandle visStrucRgn;         // global: the part of the structure no window covers
};

using WindowPtr = WindowRecord*;
using WindowRef = WindowRecord*;
using CWindowPtr = WindowRecord*;
using WindowPeek = WindowRecord*;
using DialogPtr = WindowRecord*;

inline GrafPtr GetWindowPort(WindowPtr w) { return w ? &w->port : nullptr; }

}  // namespace tb
