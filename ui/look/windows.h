// The 3D-look windows: T3DWindow, the base of the program's dialog windows,
// and T3DFloatWindow, the base of every floating palette.
//
// Both paint the face colour behind their views through a gray background
// adorner, give every static text of the window a copy of it, and tab
// between entry fields. A modal T3DWindow keeps the floating palettes
// switched off while it is the active window. A floating window with a
// palette number (its user value) from 1 to 15 remembers where it was moved,
// in the run's table and in the preferences record that keeps it for the
// next run, and opens there again; it keeps its zoomed frame
// between the tool bar and the status bar, ignores the close menu command,
// and hands the keyboard target back to the drawing document when a click
// did not land in a text field.
//
// The layers above install FloatWindowServices: the drawing document, its
// bars and the start-up state are theirs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/dialogs/modal_suppression.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/qd_types.h"

class T3DFloatWindow;

namespace fw {
class TAdorner;
class TEditText;
}  // namespace fw
class TGrayBackgroundAdorner;

// A stored window position: vertical first.
struct FloatWindowPosition {
  std::int32_t v = 0;
  std::int32_t h = 0;
  bool operator==(const FloatWindowPosition&) const = default;
};

// The positions of the floating windows with palette numbers 1 to 15, by
// number minus 1, for the run. An entry of (0, 0) or the marker (-2, -2)
// means "never moved": the window opens where its template puts it.
inline constexpr int kFloatWindowPositionCount = 15;
extern std::array<FloatWindowPosition, kFloatWindowPositionCount> gFloatWindowPositions;
inline constexpr std::int32_t kNoStoredPosition = -2;
// Whether a table entry holds a position.
bool IsStoredFloatWindowPosition(const FloatWindowPosition& at);
// The run's table takes the positions that the preferences record kept from
// the last run (pairs with a half of -2 stand for none and are left out).
void TakeFloatWindowPositionsFromPreferences();

// While one lives, the floating windows are moved by the program itself (a
// default place, a frame fitted between the bars): their moves keep no
// position. Scopes nest.
class ProgramPlacementScope {
 public:
  ProgramPlacementScope();
  ~ProgramPlacementScope();
  ProgramPlacementScope(const ProgramPlacementScope&) = delete;
  ProgramPlacementScope& operator=(const ProgramPlacementScope&) = delete;

 private:
  bool was_;
};

// What the floating windows need from the drawing application.
struct FloatWindowServices {
  // The current drawing document's active drawing view refreshes its tool
  // and mode bars (nothing when there is none).
  std::function<void()> refreshDrawingBars;
  // Makes the current drawing document the target and brings the menus up
  // to date; nothing when there is no drawing document.
  std::function<void()> returnTargetToDocument;
  // Whether the start-up windows are open.
  std::function<bool()> startupFinished;
  // The windows of the tool bar and of the status bar, or null.
  std::function<fw::TWindow*()> toolBarWindow;
  std::function<fw::TWindow*()> statusBarWindow;
};
void SetFloatWindowServices(FloatWindowServices services);
const FloatWindowServices& GetFloatWindowServices();

// Gives every view of the tree whose template signature is 'stat' a copy of
// the adorner, drawn first.
void AddBackgroundToStaticTexts(fw::TView* view, fw::TAdorner* adorner);

// Limits a floating window's zoomed frame (global) between the tool bar and
// the status bar, once the start-up windows are open.
void ConstrainFrameBetweenBars(fw::TWindow* window, fw::VRect& frame);

// The floating window one of whose text fields has the keys now, or null.
T3DFloatWindow* FloatWindowWithTypingField();

// Moves a frame (global) so that as much of it as fits lies on the desktop.
fw::VRect MoveFrameOntoScreen(const fw::VRect& frame);

class T3DWindow : public fw::TWindow {
  ORB_FW_DECLARE_CLASS(T3DWindow)
 public:
  T3DWindow() = default;
  T3DWindow(const T3DWindow&) = delete;
  ~T3DWindow() override;

  TGrayBackgroundAdorner* GetBackgroundAdorner() const { return background_; }

  void DoPostCreate() override;
  void Activate(bool entering) override;
  void Open() override;
  void Close() override;
  fw::VRect ComputeStandardFrame() const override;
  // The background adorner paints the window: nothing of its own.
  void Draw(const fw::VRect& area) override;

 private:
  TGrayBackgroundAdorner* background_ = nullptr;
  std::unique_ptr<tb::ModalSuppressionScope> floatingOff_;
};

class T3DFloatWindow : public fw::TFloatWindow {
  ORB_FW_DECLARE_CLASS(T3DFloatWindow)
 public:
  T3DFloatWindow() = default;
  T3DFloatWindow(const T3DFloatWindow&) = delete;

  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  void RunMenuCommand(fw::CommandNumber command) override;
  void DoPostCreate() override;
  void Open() override;
  void Close() override;
  void MoveToPoint(const fw::VPoint& globalPt) override;
  void GrowWithMouse(tb::Point globalStart) override;
  bool RequestClose() override;
  fw::VRect ComputeStandardFrame() const override;
  void Draw(const fw::VRect& area) override;
  // A click in an edit field gives the window the keyboard: see the
  // definition.
  bool HandleMouseDown(const fw::VPoint& where, const tb::EventRecord& event) override;

  // Whether the window draws through its offscreen copy.
  virtual bool UsesOffscreen() const { return offscreen_ && offscreenBitmap_ != nullptr; }
  // A native message for the window; the base handles none.
  virtual bool HandleNativeMessage(const void* nativeEvent);
  // Disables every view of the tree but the edit fields.
  virtual void DisableNonEditSubviews(fw::TView* view);
  // Gives the keyboard back to the drawing document unless the target is a
  // text field.
  virtual void ReturnTargetToDocument();
  // A click in the drawing takes the keys from a text field of the window:
  // the field's edit ends (it keeps what was typed) and the drawing has the
  // keys. Windows that read their fields' values at that moment add it.
  virtual void FieldLeftForDrawing();

  // The palette number: 1 to 15 keep a position.
  std::int32_t PaletteNumber() const { return GetUserValue(); }
  TGrayBackgroundAdorner* GetBackgroundAdorner() const { return background_; }
  // Marks the window as closing its document (its close box then goes
  // through the framework).
  void SetClosesDocument(bool on) { closesDocument_ = on; }

 protected:
  // The shown, enabled edit field under the point (window coordinates), or
  // null.
  fw::TEditText* EditFieldAt(const fw::VPoint& where);
  // Makes the handler the application's current target (the keys go to it).
  static void TakeKeyboard(fw::TEventHandler* handler);

  bool offscreen_ = false;
  TGrayBackgroundAdorner* background_ = nullptr;
  // The offscreen bitmap of the subclasses that draw through one.
  tb::GrafPtr offscreenBitmap_ = nullptr;

 private:
  bool closesDocument_ = false;
};
