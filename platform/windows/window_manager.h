// The window manager: every window of the program is drawn by us inside the
// host's frame buffer. The screen's top strip is the frame's menu bar; below
// it, between the tool-bar and hint-bar margins, lies the desktop client area
// (the MDI client) where document windows, floating palettes, modal dialogs and
// pop-ups live, in that order from back to front.
//
// Coordinates are global screen pixels. A window's port draws into the screen
// with local coordinates that start at the content's top-left corner, clipped
// to the part of the content no other window covers. What a change uncovers
// is added to the windows' update regions and reported as update events, back
// to front; activation changes are reported as activate events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/events/events.h"
#include "platform/windows/window_record.h"

namespace tb {

// Sets the window manager up over the host's screen (InitGraf at the host's
// size) and installs it as the event layer's window-event source.
void InitWindows();
bool IsWindowManagerReady();
// Disposes every window and removes the window manager (for a new test).
void ShutDownWindows();

// Creation. With wStorage null the window manager owns the record. behind:
// null = behind all, (WindowPtr)-1 = in front of all (of its layer).
inline WindowPtr const kInFront = reinterpret_cast<WindowPtr>(-1);
WindowPtr NewCWindow(void* wStorage, const Rect* bounds, const std::string& title, bool visible,
                     std::int16_t procID, WindowPtr behind, bool goAwayFlag, std::int32_t refCon);
inline WindowPtr NewWindow(void* wStorage, const Rect* bounds, const std::string& title,
                           bool visible, std::int16_t procID, WindowPtr behind, bool goAwayFlag,
                           std::int32_t refCon) {
  return NewCWindow(wStorage, bounds, title, visible, procID, behind, goAwayFlag, refCon);
}
void DisposeWindow(WindowPtr w);
inline void CloseWindow(WindowPtr w) { DisposeWindow(w); }

// The layer follows from procID; this moves a window to another one.
void SetWindowLayer(WindowPtr w, WindowLayer layer);
void SetWindowOwner(WindowPtr w, WindowPtr owner);

// The window list.
WindowPtr FrontWindow();             // front-most visible window (pop-ups not counted)
WindowPtr FrontNonFloatingWindow();  // front-most visible document or modal window
WindowPtr GetWindowList();           // front-most window, visible or not
WindowPtr GetNextWindow(WindowPtr w);
std::vector<WindowPtr> WindowsFrontToBack();
bool IsOurWindow(const void* w);
// The window of an event's message (0 or an unknown id: null).
WindowPtr WindowFromId(std::uint32_t id);

// Order, visibility and activation.
void SelectWindow(WindowPtr w);
void BringToFront(WindowPtr w);
void SendBehind(WindowPtr w, WindowPtr behind);
void ShowWindow(WindowPtr w);
void HideWindow(WindowPtr w);
void ShowHide(WindowPtr w, bool show);
void HiliteWindow(WindowPtr w, bool on);
bool IsWindowVisible(WindowPtr w);
bool IsWindowHilited(WindowPtr w);
// The floating-window switch: while 0 (a modal dialog is up) floating palettes
// draw inactive and take no clicks. Answers the previous value.
bool SetFloatingLayerEnabled(bool on);
// Hides the program's windows while another application is in front and
// shows them again on resume (only those it hid).
void SuspendResumeFloaters(bool resume);

// Geometry.
void MoveWindow(WindowPtr w, std::int16_t h, std::int16_t v, bool front);
void SizeWindow(WindowPtr w, std::int16_t width, std::int16_t height, bool update);
// The content rect in global coordinates.
Rect GetWindowContentRect(WindowPtr w);
Rect GetWindowStructureRect(WindowPtr w);
// How far the frame reaches out of the content on each side.
void GetWindowFrameInsets(WindowPtr w, Rect* insets);
// Content size limits; 0 means as large as the desktop. Sizes are clamped to
// them by SizeWindow, GrowWindow and ZoomWindow.
void SetWindowSizeLimits(WindowPtr w, std::int16_t minWidth, std::int16_t minHeight,
                         std::int16_t maxWidth, std::int16_t maxHeight);

// Titles and the program's value.
void SetWTitle(WindowPtr w, const std::string& title);
void GetWTitle(WindowPtr w, std::string* title);
std::int32_t GetWRefCon(WindowPtr w);
void SetWRefCon(WindowPtr w, std::int32_t refCon);
std::int16_t GetWindowKind(WindowPtr w);
void SetWindowKind(WindowPtr w, std::int16_t kind);

// Hit testing and mouse tracking.
std::int16_t FindWindow(Point global, WindowPtr* w);
WindowEdge FindWindowEdge(WindowPtr w, Point global);
// Moves the window's outline with the mouse while the button is down and
// then the window; boundsRect limits where the pointer may take it (null:
// the desktop client area).
void DragWindow(WindowPtr w, Point start, const Rect* boundsRect);
// Tracks resizing from the press and answers the new content size as
// (height << 16) | width, or 0 when it did not change. sizeRect gives
// min width/height (left/top) and max (right/bottom). A press on the left or
// top edge moves that edge: the window is moved along.
std::int32_t GrowWindow(WindowPtr w, Point start, const Rect* sizeRect);
// Tracks a press in the close or zoom box: true when released inside it.
bool TrackGoAway(WindowPtr w, Point start);
bool TrackBox(WindowPtr w, Point start, std::int16_t part);
// inZoomOut maximises to the desktop client area, inZoomIn restores.
void ZoomWindow(WindowPtr w, std::int16_t part, bool front);
bool IsWindowZoomed(WindowPtr w);
// Minimises (an icon strip at the bottom of the client area) or restores.
void CollapseWindow(WindowPtr w, bool collapse);
bool IsWindowCollapsed(WindowPtr w);

// Updates.
void InvalRect(const Rect* r);  // local to the current port (a window's)
void InvalRgn(RgnHandle rgn);
void ValidRect(const Rect* r);
void ValidRgn(RgnHandle rgn);
void InvalWindowRect(WindowPtr w, const Rect* r);
void InvalWindowRgn(WindowPtr w, RgnHandle rgn);
void ValidWindowRect(WindowPtr w, const Rect* r);
// Between these, the port draws only in the update region, which is emptied.
void BeginUpdate(WindowPtr w);
void EndUpdate(WindowPtr w);
// The window's update region in global coordinates (a copy into `into`).
void GetWindowUpdateRgn(WindowPtr w, RgnHandle into);
// Handles pending update and activate events at once through `handler`, at
// most `limit` of them.
int DrawPendingUpdateNow(const std::function<void(const EventRecord&)>& handler, int limit = 500);
// Draws the grow box in the content's bottom-right corner.
void DrawGrowIcon(WindowPtr w);

// Frame layout.
Rect GetMBarRect();
std::int16_t GetMBarHeight();
// Space kept free at the top (tool bar) and bottom (hint bar) of the client.
void SetFrameMargins(std::int16_t top, std::int16_t bottom);
// The desktop client area (global), where document windows live.
Rect GetDesktopClientRect();
// The strip in the bottom margin (empty without one), drawn by its painter
// wherever no window lies over it: after the window manager's own drawing
// there, and at once by RedrawHintBar.
Rect GetHintBarRect();
void SetHintBarPainter(std::function<void(const Rect&)> painter);
void RedrawHintBar();
// Draws the menu bar strip; the menus draw their titles through this.
void SetMenuBarPainter(std::function<void(const Rect&)> painter);
void RedrawMenuBar();
// Tile and cascade the visible document windows; ArrangeIcons lines up the
// minimised ones.
void TileWindows(bool vertical);
void CascadeWindows();
void ArrangeIcons();

// Copies the screen to the host and shows it.
void PresentScreen();
// The same, asking the host to show it only when a pixel changed since it
// was last shown: for work that draws outside the event loop and shows its
// results as they come.
void PresentScreenChanges();
// Gives the screen a new size (the host window was resized): the windows keep
// their places and everything is drawn again. Happens on the host's resize.
void ResizeScreen(int width, int height);
// A host event the toolbox has no event for (dropped files, close of the
// frame) goes to this filter first; it answers true when it took it.
void SetHostEventFilter(std::function<bool(const host::InputEvent&)> filter);

}  // namespace tb
