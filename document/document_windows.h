// The drawing windows of a document: up to three, one for each document mode
// (1 drafting, 2 modelling seen in plan, 3 the 3D view). The document builds,
// toggles, raises, tiles and titles them here; what a window is made of
// (its views, panes and frame rules) belongs to the drawing views, which
// install their part at start-up through SetDrawingWindowHooks. Without
// hooks a document shows in one plain window titled with its name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/framework/event_handler.h"
#include "platform/framework/view_types.h"
#include "platform/quickdraw/qd_types.h"

namespace fw {
class TWindow;
class TView;
}  // namespace fw
class TMainDocument;
class TLayOutView;
class TToolHandler;

// The identifier of a drawing window's root view.
inline constexpr fw::IDType kDrawingWindowId = fw::MakeID("WoWd");
// The view template of a drawing window.
inline constexpr std::int16_t kDrawingWindowTemplate = 2000;
// The command of the selection tool, the tool a window change falls back to.
inline constexpr std::int16_t kSelectionToolCommand = 2000;
// The window menu numbers drawing windows from here, front to back.
inline constexpr std::int16_t kFirstWindowNumber = 30000;
// The toggle commands of the three windows (870 + mode - 1) and tiling.
inline constexpr std::int16_t kToggleWindowCommand = 870;
inline constexpr std::int16_t kTileWindowsCommand = 2100;

// What the drawing views do for the document's windows.
class DrawingWindowHooks {
 public:
  virtual ~DrawingWindowHooks() = default;

  // Makes the window of template 2000 for the document (the view server's
  // work); null when the template made no window.
  virtual fw::TWindow* CreateDrawingWindow(TMainDocument& document) = 0;
  // Sets the window's mode field and its kind number.
  virtual void SetWindowMode(fw::TWindow& window, std::int16_t mode) = 0;
  virtual std::int16_t WindowMode(const fw::TWindow& window) const = 0;
  // Binds the window's work view and 3D view to the document: the 3D view
  // becomes the document's, the work view finds its text editors ('ULET',
  // 'TFTV') and a space is typed into the one-line editor.
  virtual void PrepareViews(TMainDocument& document, fw::TWindow& window) = 0;
  // The tool framework's selection of a tool (reset: the tools' clicks are
  // reset first).
  virtual void SelectTool(TToolHandler& tools, std::int16_t command, bool reset) = 0;
  // The tool handler is reset to the selection tool and the window's views
  // keep the document's tool handler and 3D display.
  virtual void LinkViews(TMainDocument& document, fw::TWindow& window) = 0;
  // The work view applies its size rules and takes over as the layout's
  // current view.
  virtual void SettleWorkView(TMainDocument& document, fw::TWindow& window) = 0;
  // The view the window shows through the layout (its work view).
  virtual TLayOutView* WorkViewOf(fw::TWindow& window) = 0;
  // The current view's hand-over before another view takes its place.
  virtual void HandOverCurrentView(TLayOutView* view) = 0;
  // Shows the 3D pane (true) or the 2D pane.
  virtual void ShowPane(fw::TWindow& window, bool show3D) = 0;
  virtual void SetBackgroundColour(fw::TWindow& window, const tb::RGBColor& colour) = 0;
  // Whether the window shows its 3D pane, and the pane's redraw.
  virtual bool Shows3DPane(fw::TWindow& window) {
    (void)window;
    return false;
  }
  virtual void Redraw3DPane(fw::TWindow& window) { (void)window; }
  // The 3D pane's light-direction dialog and its render mode for the next
  // paint (1 wireframe, 2 hidden lines, 3 shaded).
  virtual void RunLightDirectionDialog(TMainDocument& document) { (void)document; }
  virtual void SetOutputRenderMode(TMainDocument& document, std::int16_t mode) {
    (void)document, (void)mode;
  }
  // The window's native window goes into the frame's MDI client.
  virtual void ReparentToMDIClient(fw::TWindow& window) = 0;
  // Gives the window a content frame of at least its minimum size.
  virtual void PlaceWindow(fw::TWindow& window, const fw::VRect& content) = 0;
  // The content area available to drawing windows (between the bars).
  virtual fw::VRect AvailableArea(fw::TWindow& window) = 0;
  // Restores a minimised window.
  virtual void RestoreWindow(fw::TWindow& window) = 0;
  // Whether the window stands maximised in the frame, and showing it so.
  virtual bool IsMaximised(fw::TWindow& window) {
    (void)window;
    return false;
  }
  virtual void Maximise(fw::TWindow& window) { (void)window; }
  // How many child windows the MDI client holds.
  virtual std::int32_t CountMDIChildren() = 0;
  // Whether the layout's current view sits in a shown window of the
  // document.
  virtual bool ViewIsShownIn(TMainDocument& document, TLayOutView* view) = 0;
  // The preferences: automatic tiling ('AuTW') and the first drawing-window
  // colour ('SBGC').
  virtual bool AutoTile() = 0;
  virtual tb::RGBColor DrawingWindowColour() = 0;
  // Clears the application's front document when it is this one.
  virtual void ForgetFrontDocument(TMainDocument& document) = 0;
};

// The frame's arrangements of every drawing window in its client (the
// Window menu's commands 29990 to 29993), which the shell installs. An
// arrangement left null does nothing.
struct FrameArrangeCalls {
  void (*tileVertically)() = nullptr;
  void (*tileHorizontally)() = nullptr;
  void (*cascade)() = nullptr;
  void (*arrangeIcons)() = nullptr;
};
void SetFrameArrangeCalls(const FrameArrangeCalls& calls);
const FrameArrangeCalls& GetFrameArrangeCalls();

// Installs the hooks (null: none); answers the previous ones.
DrawingWindowHooks* SetDrawingWindowHooks(DrawingWindowHooks* hooks);
DrawingWindowHooks* GetDrawingWindowHooks();

// The frame insets (top, left, bottom, right) that tiling uses until it has
// measured a drawing window. Zero until the drawing views fill them from the
// first drawing window they place in the frame.
std::array<std::int32_t, 4>& GlobalFrameInsets();

// The title of a drawing window: name "-" mode text, and for modes 1 and 2
// "-" and the layout's current space name.
std::string DocumentWindowTitle(const TMainDocument& document);
