// TView: one rectangle of a window's view tree. A view has a location in its
// superview's coordinates and a size, both 32-bit; its own coordinates start
// at (0, 0) at its top-left corner. Focusing a view points the drawing layer
// at its window's port with the origin and clip set so that drawing in the
// view's coordinates lands in the right pixels and nowhere outside what the
// view shows. Views draw their contents, route mouse presses down the tree to
// the front-most subview under the mouse, carry a four-character identifier
// (found depth first), the template's signature, a 32-bit user value and a
// command number, and keep adorners that draw before or after them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/framework/command.h"
#include "platform/framework/view_types.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/qd_types.h"

namespace fw {

class TAdorner;
class TWindow;
class TemplateReader;

class TView : public TCommandHandler {
  ORB_FW_DECLARE_CLASS(TView)
 public:
  TView() = default;
  // A copy is attached to nothing and has no subviews or adorners.
  TView(const TView& other);
  ~TView() override;

  // Places the view in `superView` (may be null) at `location` with `size`.
  void IView(TView* superView, const VPoint& location, const VPoint& size,
             SizeDeterminer hDeterminer = SizeDeterminer::kSizeFixed,
             SizeDeterminer vDeterminer = SizeDeterminer::kSizeFixed);

  // Frees the subviews, the adorners, then the view (unlinked first).
  void Free() override;

  // ---- The tree ---------------------------------------------------------------
  TView* GetSuperView() const { return superView_; }
  // The window the view is in (itself for a window), or null.
  virtual TWindow* GetWindow() const;
  const std::vector<TView*>& GetSubViews() const { return subViews_; }
  std::int32_t CountSubViews() const { return static_cast<std::int32_t>(subViews_.size()); }
  // Appends a subview in front of the others; its next handler becomes this view.
  void AddSubView(TView* subView);
  // Takes a subview out of the tree without freeing it.
  void RemoveSubView(TView* subView);
  // Takes this view out of its superview (nothing when it has none).
  void Unlink();
  // Moves the view into another superview, keeping its location.
  void AttachTo(TView* newSuperView);
  // Depth first, this view included; null when none has the identifier.
  TView* FindSubviewById(IDType identifier);
  // True when `view` is this view or lies inside it.
  bool IsAncestorOf(const TView* view) const;

  // ---- Identity -------------------------------------------------------------------
  IDType GetIdentifier() const { return identifier_; }
  void SetIdentifier(IDType identifier) { identifier_ = identifier; }
  std::uint32_t GetSignature() const { return signature_; }
  void SetSignature(std::uint32_t signature) { signature_ = signature; }
  std::int32_t GetUserValue() const { return userValue_; }
  void SetUserValue(std::int32_t value) { userValue_ = value; }
  CommandNumber GetCommandNumber() const { return commandNumber_; }
  void SetCommandNumber(CommandNumber number) { commandNumber_ = number; }

  // ---- Location and size ------------------------------------------------------------
  VPoint GetLocation() const { return location_; }
  VPoint GetSize() const { return size_; }
  // The view's rectangle in its own coordinates: (0, 0, height, width).
  VRect GetExtent() const { return {0, 0, size_.v, size_.h}; }
  // The view's rectangle in its superview's coordinates.
  VRect GetFrame() const { return VRect::FromPointSize(location_, size_); }
  virtual void SetLocation(const VPoint& location, bool invalidate);
  // A new size; subviews follow by their size determiners.
  virtual void Resize(const VPoint& size, bool invalidate);
  void SetFrame(const VRect& frame, bool invalidate);
  SizeDeterminer GetSizeDeterminer(int dir) const { return determiner_[dir]; }
  void SetSizeDeterminer(SizeDeterminer h, SizeDeterminer v);
  // The superview changed its size from `oldSize`: follow by the determiners.
  virtual void SuperViewChangedSize(const VPoint& oldSize, bool invalidate);
  // The minimum frame of a kSizeVariable view; the base keeps the frame.
  virtual VRect CalcMinFrame() const { return GetFrame(); }
  // What this view's subviews are shifted by (a scroller's translation).
  virtual VPoint GetTranslation() const { return {}; }

  // ---- Coordinates -----------------------------------------------------------------------
  // The view's top-left corner in its window's content coordinates.
  VPoint GetOffsetInWindow() const;
  VPoint LocalToWindow(const VPoint& p) const { return p + GetOffsetInWindow(); }
  VPoint WindowToLocal(const VPoint& p) const { return p - GetOffsetInWindow(); }
  VRect LocalToWindow(const VRect& r) const { return r.Offset(GetOffsetInWindow()); }
  // The part of the extent that the superviews leave visible (view coordinates).
  VRect GetVisibleRect() const;
  // True when the view and all its superviews are shown, in a shown window.
  bool IsShownOnScreen() const;

  // ---- Focus ---------------------------------------------------------------------------
  // Points drawing at the window's port, with the origin at the view's
  // (0, 0) (shifted by the drawing offset for far coordinates) and the clip
  // on the visible rect. False when the view cannot draw (no window, hidden).
  virtual bool Focus();
  // Focuses to draw into the view; views that track the current drawing
  // view override it. The base is Focus.
  virtual bool FocusForDrawing() { return Focus(); }
  bool IsFocused() const;
  // The offset between view and drawing-layer coordinates of the last focus:
  // drawing coordinate = view coordinate - GetQDOrigin().
  VPoint GetQDOrigin() const { return qdOrigin_; }
  tb::Point ViewToQDPt(const VPoint& p) const { return ToPoint(p - qdOrigin_); }
  tb::Rect ViewToQDRect(const VRect& r) const;
  VPoint QDToViewPt(const tb::Point& p) const { return ToVPoint(p) + qdOrigin_; }

  // ---- Drawing ----------------------------------------------------------------------------
  // The view's own drawing of `area` (view coordinates); the port is focused.
  virtual void Draw(const VRect& area);
  // The adorners, the view, then the subviews that meet `area`.
  virtual void DrawContents(const VRect& area);
  // Focuses and draws `area` and everything in it now, when shown.
  void DrawAll(const VRect& area);
  // What an update of `area` draws; the base is DrawAll.
  virtual void RenderArea(const VRect& area) { DrawAll(area); }
  // Draws the whole view now (outside an update).
  void DrawNow() { DrawAll(GetExtent()); }
  void RedrawNow() { DrawNow(); }
  // Marks an area (view coordinates) of the window to be drawn on the next update.
  void InvalidateVRect(const VRect& area);
  // A region in the drawing-layer coordinates of the view's focus.
  void InvalidateRegion(tb::RgnHandle rgn);
  void ForceRedraw() { InvalidateVRect(GetExtent()); }
  // The window's next update draws `area` without waiting: update now.
  void UpdateNow();

  // ---- State ----------------------------------------------------------------------------
  bool IsShown() const { return shown_; }
  virtual void Show(bool state, bool redraw);
  bool IsViewEnabled() const { return enabled_; }
  virtual void ViewEnable(bool state, bool redraw);
  bool IsDimmed() const { return dimmed_; }
  virtual void DimState(bool state, bool redraw);
  bool IsActive() const { return active_; }
  // The window became active or inactive; passed to every subview.
  virtual void Activate(bool entering);
  // The state change of Activate for this view only (redraw what depends on it).
  virtual void ChangeActivation(bool entering) { (void)entering; }

  // ---- Mouse, cursor, keys --------------------------------------------------------------
  // `where` in this view's coordinates. Offers the press to the front-most
  // shown subview under it, then, when none took it and the view is enabled,
  // to DoMouseCommand. True when some view took it.
  virtual bool HandleMouseDown(const VPoint& where, const tb::EventRecord& event);
  // The view's own response to a press (the base does nothing and answers false).
  virtual bool DoMouseCommand(const VPoint& where, const tb::EventRecord& event);
  bool OnMouseDownInside(const VPoint& where, const tb::EventRecord& event) {
    return DoMouseCommand(where, event);
  }
  virtual bool ContainsMouse(const VPoint& where) const { return GetExtent().Contains(where); }
  // The deepest shown view under `where` (this view's coordinates), or null.
  TView* FindViewAt(const VPoint& where);
  // Sets the cursor for the mouse at `where`; the deepest view decides.
  bool HandleCursor(const VPoint& where);
  // The view's cursor; the base sets the arrow and answers true.
  virtual bool DoSetCursor(const VPoint& where);
  // Whether the view takes the keyboard target role (an edit field).
  virtual bool WantsToBeTarget() const { return false; }

  // ---- Templates --------------------------------------------------------------------------
  // Reads the class's own fields of a 'View' template; the base has none.
  virtual void ReadFields(TemplateReader& reader);
  // After the whole tree is built: each view's last setup step.
  virtual void DoPostCreate() {}
  // DoPostCreate for this view and every view inside it, subviews first.
  void FinishTemplateSetup();

  // ---- Adorners --------------------------------------------------------------------------
  // Attaches an adorner (shared adorners are kept by reference; the view
  // frees the ones it owns when it dies).
  void AddAdorner(TAdorner* adorner, std::int16_t priority, bool owned = true);
  // Removes (and frees when owned) the adorner with the identifier; false when none.
  bool RemoveAdorner(IDType identifier);
  TAdorner* FindAdorner(IDType identifier) const;
  std::int32_t CountAdorners() const { return static_cast<std::int32_t>(adorners_.size()); }

  // ---- Close ---------------------------------------------------------------------------
  // Takes the view out of the tree and frees it.
  virtual void Close();

 protected:
  // Called after the location or size changed (the base does nothing).
  virtual void FrameChanged() {}

 private:
  struct AttachedAdorner {
    TAdorner* adorner;
    std::int16_t priority;
    bool owned;
  };
  void DrawAdorners(const VRect& area, bool beforeView);

  TView* superView_ = nullptr;
  std::vector<TView*> subViews_;
  std::vector<AttachedAdorner> adorners_;
  VPoint location_;
  VPoint size_;
  SizeDeterminer determiner_[2] = {SizeDeterminer::kSizeFixed, SizeDeterminer::kSizeFixed};
  IDType identifier_ = kNoIdentifier;
  std::uint32_t signature_ = 0;
  std::int32_t userValue_ = 0;
  CommandNumber commandNumber_ = cNoCommand;
  VPoint qdOrigin_;
  bool shown_ = true;
  bool enabled_ = true;
  bool dimmed_ = false;
  bool active_ = true;
};

// The view that was focused last (null after a reset).
TView* GetFocusedView();
// Forgets the focus (the port's origin may be changed by someone else).
void ResetFocus();

// Saves the current port, its origin and clip, and the focused view; puts
// them back when it ends.
class FocusSaver {
 public:
  FocusSaver();
  ~FocusSaver();
  FocusSaver(const FocusSaver&) = delete;
  FocusSaver& operator=(const FocusSaver&) = delete;

 private:
  tb::CGrafPort* port_ = nullptr;
  tb::Point origin_;
  tb::RgnHandle clip_;
  TView* focused_ = nullptr;
};

// The priority at which a view draws itself among its adorners: those with a
// lower priority draw before it, the others after it.
inline constexpr std::int16_t kDrawViewPriority = 100;

}  // namespace fw
