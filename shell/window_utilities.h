// Functions between the Windows layer and the framework's windows and views:
// the window procedures hand over native windows and these find the program
// window behind one and act on it. Also the clipboard's picture rendering,
// helpers many dialogs share, and the start-up registration of view classes
// and of the number tables that menus carry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry_records.h"
#include "core/view_helpers.h"  // the view-tree helpers the dialogs share
#include "platform/framework/event_handler.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/win32/win32_types.h"
#include "platform/windows/window_record.h"
#include "ui/dialogs/dialog_unit.h"  // IsSkippedDialogEvent

// ---- Native-window hooks (nothing happens without a program window) -------

// The program window of a toolbox window or of a native window, or null.
fw::TWindow* ProgramWindowOf(tb::WindowPtr w);
fw::TWindow* ProgramWindowOfNative(w32::HWND hwnd);

// A left click that activated the window: when the current target lies in
// the window and lets go without error, the view under the mouse that wants
// to be the target becomes it.
void ActivateWindowOfHandle(tb::WindowPtr w);
void RaiseWindowOfHandle(tb::WindowPtr w);
// The window moved or changed size on the screen: its content frame follows
// the native outer rectangle (top, left, bottom, right), less the frame.
void ResizeWindowOfHandle(tb::WindowPtr w, const tb::Rect& nativeRect);
bool IsDocumentWindow(w32::HWND hwnd);
// The maximise-size query: a drawing window narrows the rectangle to lie
// between the tool and hint bars; false for other windows.
bool WindowKeepsClearOfBars(w32::HWND hwnd, tb::Rect* rect);
// True when the application exists and its front window is modal.
bool ModalWindowInFront();
bool IsModalWindowFrontmost();
// The application handles pending update and activate events (at most
// 500) without waiting.
void ProcessPendingUpdateEvents();
// A visible floating window: a program window with the floating flag, or a
// toolbox window without one whose window kind is 128.
bool IsFloatingWindowVisible(w32::HWND hwnd);
// The size limits of a floating window (minimum width, minimum height,
// maximum width, maximum height in left, top, right, bottom); false when
// the window has none.
bool FloatingWindowSizeLimits(w32::HWND hwnd, tb::Rect* limits);
// Draws the window's pending update at once (while the event loop cannot).
void DrawPendingUpdateNow(tb::WindowPtr w);

// ---- Clipboard rendering --------------------------------------------------

// What the clipboard's drawing offers for its picture; the clipboard
// services install the current clipboard view's (InstallClipboard).
class ClipboardDrawingSource {
 public:
  virtual ~ClipboardDrawingSource() = default;
  // The rectangle of the stored clipboard picture.
  virtual tb::Rect StoredPictureRect() const = 0;
  // Whether the clipboard document holds element lists, and adds the bounds
  // of its 2D and 3D lists to the running bounds.
  virtual bool HoldsElementLists() const = 0;
  virtual void AddListBoundsToRunningBounds() = 0;
  // A world length of the given number of pixels at its layout's scale.
  virtual double PixelsToWorld(double pixels) const = 0;
  // The world clip of its current element store.
  virtual void SetWorldClip(const RealRect& clip) = 0;
  virtual tb::Rect WorldToScreenRect(const RealRect& rect) const = 0;
  // Whether the clipboard view exists; drawing each list (when present).
  virtual bool ViewExists() const = 0;
  virtual void Draw2DList() = 0;
  virtual void Draw3DList() = 0;
};
void SetClipboardDrawingSource(ClipboardDrawingSource* source);

tb::Rect ClipboardViewRect();
// Draws into the current port.
void RenderClipboardPicture();

// ---- View helpers ---------------------------------------------------------

// The first view under the point (in `view`'s coordinates) that takes the
// target role, searching inner views first; null when none did.
fw::TView* TakeTargetAtPoint(fw::TView* view, const fw::VPoint& point,
                             fw::TEventHandler* currentTarget);
void ReconstrainDrawingWindows();
// The decimals a new real field starts with (0: none set, the field takes
// its own): the front drawing's; without a drawing, the default precision
// the units dialog stored, unless the default unit system shows fractions.
std::int16_t NewRealFieldDecimals();

// ---- Start-up registration ------------------------------------------------

// The output size of the 3D display for standard kind n is entry n - 3.
struct OutputSize {
  std::int16_t width = 320;
  std::int16_t height = 200;
};
inline constexpr int kStandardOutputSizes = 10;
extern std::array<OutputSize, kStandardOutputSizes> gStandardOutputSizes;
// The scale tables of menus 800 and 801 (30 entries each) and the numbers of
// menu 114 (10) for the render and extrude option dialogs.
extern std::array<double, 30> gUnitFactorTable;
extern std::array<double, 30> gUnitFactorAltTable;
extern std::array<double, 10> gRenderOptionNumbers;

// Splits an output size text at its first "x"; false without one.
bool ParseOutputSize(const std::string& text, OutputSize* size);
// Registers the view classes' creators and reads the menu tables.
void RegisterViewCallbacks();
