// TWindow: the root view of a window, over one of the window manager's
// windows. Its view coordinates are the window's content coordinates; its
// location is the content's top-left corner on the screen. It opens, closes,
// moves, grows and zooms its window, draws its views on update events, routes
// presses to them and keys to its target view, and belongs to a document
// (its next handler) or to the application. TFloatWindow is a floating palette.
#pragma once

#include <string>

#include "platform/framework/application.h"
#include "platform/framework/view.h"
#include "platform/windows/window_record.h"

namespace fw {

class TDocument;

class TWindow : public TView {
  ORB_FW_DECLARE_CLASS(TWindow)
 public:
  TWindow() = default;
  TWindow(const TWindow&) = delete;
  ~TWindow() override;

  // A window with its content at `contentBounds` (global coordinates).
  void IWindow(const tb::Rect& contentBounds, const std::string& title, std::int16_t procID,
               bool closeBox);

  TWindow* GetWindow() const override { return const_cast<TWindow*>(this); }
  // The window manager's window (made on first need), or null.
  tb::WindowPtr GetWMgrWindow() const { return wmWindow_; }
  tb::WindowPtr GetNativeWindow() { return EnsureWMgrWindow(); }
  // The TWindow of a window manager's window, or null.
  static TWindow* FromWMgrWindow(tb::WindowPtr w);

  // ---- Attributes -------------------------------------------------------------------
  const std::string& GetTitle() const { return title_; }
  void SetTitle(const std::string& title);
  std::int16_t GetProcID() const { return procID_; }
  // Before the window manager's window exists.
  void SetProcID(std::int16_t procID) { procID_ = procID; }
  bool IsFloating() const { return floating_; }
  void SetFloating(bool floating) { floating_ = floating; }
  bool GetHideOnSuspend() const { return hideOnSuspend_; }
  void SetHideOnSuspend(bool hide) { hideOnSuspend_ = hide; }
  bool IsImmediateRedraw() const { return immediateRedraw_; }
  void SetImmediateRedraw(bool on) { immediateRedraw_ = on; }
  // Centring when opened: horizontally, vertically (dialogs sit a third down).
  void SetCentering(bool horizontally, bool vertically, bool forDialog);
  void SetResizeLimits(const VPoint& minSize, const VPoint& maxSize);
  VPoint GetMinSize() const { return minSize_; }
  VPoint GetMaxSize() const { return maxSize_; }

  TDocument* GetDocument() const { return document_; }
  // Joins a document's windows (null: the application's own window).
  void SetDocument(TDocument* document);

  // ---- Opening, closing, order ---------------------------------------------------------
  // Makes the window visible in front (centred when asked) and selects it.
  virtual void Open();
  bool IsWindowShown() const;
  void Show(bool state, bool redraw) override;
  void Select();
  void RaiseToFront() { Select(); }
  bool IsActiveWindow() const;
  // Asks to close: the base closes (ValidateBeforeLeaving of the target first).
  // Answers false when the close was refused.
  virtual bool RequestClose();
  // Closes the window: takes it out of its document, hides and frees it.
  // A window posed modally is only hidden and marked closed: the modal
  // loop still runs on it, and whoever posed it frees it afterwards.
  void Close() override;
  void CloseAndRelease() { Close(); }
  // Set by the modal loop while it runs on the window; a close meanwhile
  // shows in ClosedWhilePosed.
  void SetPosedModally(bool posed);
  bool ClosedWhilePosed() const;
  // The application went to the background (hide) or came back (show).
  void SuspendResume(bool resume);

  // ---- Geometry ----------------------------------------------------------------------
  // Moves the content's top-left corner to `globalPt` (also called after
  // the user dragged the window, with where it went).
  virtual void MoveToPoint(const VPoint& globalPt);
  void ResizeTo(const VPoint& size);
  // Moves and sizes the content to `globalFrame`, within the resize limits.
  virtual void ApplyFrameRect(const VRect& globalFrame);
  // Places the window where it opens; the base keeps it where it is.
  virtual void PlaceForScreen() {}
  // With `recompute`: measures the frame insets from the window manager's
  // structure and content regions and answers false. Otherwise answers
  // whether the window is not shown.
  virtual bool IsOnScreen(bool recompute);
  // The structure rectangle of a content rectangle; the base answers it
  // unchanged.
  virtual VRect ConstrainFrameToScreen(const VRect& content) const { return content; }
  // The frame insets: structure minus content (top, left, total vertical,
  // total horizontal), as last measured by IsOnScreen(true).
  std::int16_t topInset = 0;
  std::int16_t leftInset = 0;
  std::int16_t verticalFrame = 0;
  std::int16_t horizontalFrame = 0;
  // The limits used while growing (top, left: minimum height and width;
  // bottom, right: maximum, 0 for the screen's) and zooming. All zero:
  // the resize limits hold.
  VRect growLimits;
  VRect zoomLimits;
  // Redraws everything of the window on the next update.
  virtual void InvalidateWindow() { ForceRedraw(); }
  // Paints the grow box; the base paints nothing (the window manager's
  // frame shows it).
  virtual void PaintGrowBox() {}
  // The window was shown again after the application came back.
  virtual void ReshowAfterSuspend() {}
  void Resize(const VPoint& size, bool invalidate) override;
  // The content rect the window zooms to: the desktop client area, within
  // the resize limits.
  virtual VRect ComputeStandardFrame() const;
  // Centres on the desktop client area.
  void Center(bool horizontally, bool vertically, bool forDialog);
  // Tracks a press in the grow box / zoom box and resizes accordingly.
  virtual void GrowWithMouse(tb::Point globalStart);
  virtual void ZoomWithMouse(tb::Point globalStart, std::int16_t part);

  // ---- Events ------------------------------------------------------------------------
  // A window manager event for this window (mouse-down, update, activate).
  virtual bool HandleWindowEvent(const tb::EventRecord& event);
  // Draws what the update region asks for.
  void Update();
  void Activate(bool entering) override;
  // The view that takes keys in this window (the window itself when none).
  TEventHandler* GetTarget() const;
  // Makes `view` the window's target; when the window is active it also
  // becomes the current target. False when the old target refused to leave.
  bool SetTarget(TView* view);
  TView* GetTargetView() const { return target_; }
  // A key for this window: to the target's chain.
  void HandleKeyEvent(const tb::EventRecord& event);

  // The window manager's fields: i16 procID, u16 flags (1 close box,
  // 2 floating, 4 hide on suspend, 8 centre horizontally, 16 centre
  // vertically), pstring title.
  void ReadFields(TemplateReader& reader) override;

  // The native style of the window (chosen by ReadFields from the frame
  // and the floating flag, and set just before the window manager's
  // window is made): modal, tool bar, floating palette, or none.
  enum class NativeStyle { kNone, kModal, kToolBar, kFloating };
  NativeStyle GetNativeStyle() const { return nativeStyle_; }
  // The resize limits (minimum height, minimum width, maximum height,
  // maximum width): stored limits of 0 come from the desktop's client area
  // (the height less 8; a minimum of 64, or the current size when smaller,
  // which then becomes the stored minimum).
  tb::Rect ResizeLimits();
  // Takes location and size from the window manager's window.
  void SyncPlacementFromWMgr() { SyncFromWMgr(); }

  // The colour the window's Draw fills its background with.
  void SetBackground(const tb::RGBColor& colour) { background_ = colour; }
  tb::RGBColor GetBackground() const { return background_; }
  void Draw(const VRect& area) override;

 protected:
  tb::WindowPtr EnsureWMgrWindow();

 private:
  void ForgetTarget(TView* view);
  // Takes location and size from the window manager's window after it moved it.
  void SyncFromWMgr();
  friend class TView;

  NativeStyle ChooseNativeStyle() const;
  void ApplyNativeStyle() const;

  NativeStyle nativeStyle_ = NativeStyle::kNone;
  tb::RGBColor background_{0xFFFF, 0xFFFF, 0xFFFF};
  tb::WindowPtr wmWindow_ = nullptr;
  std::string title_;
  std::int16_t procID_ = tb::zoomDocProc;
  bool closeBox_ = true;
  bool floating_ = false;
  bool hideOnSuspend_ = false;
  bool immediateRedraw_ = false;
  bool centerH_ = false;
  bool centerV_ = false;
  bool centerForDialog_ = false;
  bool hiddenBySuspend_ = false;
  VPoint minSize_{32, 64};
  VPoint maxSize_{0, 0};  // 0: as large as the desktop
  TDocument* document_ = nullptr;
  TView* target_ = nullptr;
};

// A floating palette window.
class TFloatWindow : public TWindow {
  ORB_FW_DECLARE_CLASS(TFloatWindow)
 public:
  TFloatWindow();
};

// Routes the window manager's events to the TWindows (install it into the
// application with SetWindowEventDispatcher).
class TWindowEventRouter : public WindowEventDispatcher {
 public:
  bool DispatchWindowEvent(const tb::EventRecord& event) override;
};
WindowEventDispatcher* GetWindowEventRouter();

// The application went to the background (false) or came back (true): the
// application's windows and palettes that hide on suspend follow.
void SuspendResumeWindows(bool resume);

// The window that an event concerns (update and activate: its message; mouse
// events: the window under the mouse), or null.
TWindow* WindowOfEvent(const tb::EventRecord& event);
// The handler that takes the target when the one that had it is gone: the
// target of the front document window (other than `except`), as its
// activation would make it; null (the application) without one.
TEventHandler* FrontWindowTarget(const TWindow* except = nullptr);

// Centres the window's native window on the screen or the frame (the
// shell installs how); nothing for a window without a window manager's
// window or while nothing is installed.
using NativeCenteringProc = void (*)(tb::WindowPtr w, bool horizontally, bool vertically,
                                     bool relativeToFrame);
void SetNativeCenteringProc(NativeCenteringProc proc);
void CenterWindow(TWindow* window, bool horizontally, bool vertically, bool relativeToFrame);

}  // namespace fw
