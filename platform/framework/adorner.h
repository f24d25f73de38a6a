// TAdorner: extra drawing attached to views, ordered by priority: adorners
// below kDrawViewPriority draw before the view, the others after it (a higher
// priority draws over a lower one). Each carries an identifier by which a view
// removes it ('eras', 'fram', 'whba' …). One adorner may serve many views (the
// shared dimming adorner).
#pragma once

#include "platform/framework/view.h"

namespace fw {

// The framework's adorner identifiers and usual priorities.
inline constexpr IDType kEraseAdornerId = MakeID("eras");
inline constexpr IDType kFrameAdornerId = MakeID("fram");
inline constexpr IDType kWhiteBackgroundAdornerId = MakeID("whba");
inline constexpr IDType kDimAdornerId = MakeID("dimm");
inline constexpr std::int16_t kEraseAdornerPriority = 0;
inline constexpr std::int16_t kBackgroundAdornerPriority = 95;
inline constexpr std::int16_t kFrameAdornerPriority = 117;
inline constexpr std::int16_t kDimAdornerPriority = 127;

class TAdorner : public TObject {
  ORB_FW_DECLARE_CLASS(TAdorner)
 public:
  TAdorner() = default;
  explicit TAdorner(IDType identifier) : identifier_(identifier) {}
  IDType GetIdentifier() const { return identifier_; }
  void SetIdentifier(IDType identifier) { identifier_ = identifier; }
  // Whether the view the adorner is attached to frees it with itself (the
  // `owned` argument the program's adorners pass to AddAdorner).
  bool GetFreeWithView() const { return freeWithView_; }
  void SetFreeWithView(bool freeIt) { freeWithView_ = freeIt; }
  // Draws for `view` (focused) over `area` in the view's coordinates.
  virtual void Draw(TView* view, const VRect& area);

 private:
  IDType identifier_ = kNoIdentifier;
  bool freeWithView_ = true;
};

// Erases the view's extent in the back colour ('eras').
class TEraseAdorner : public TAdorner {
  ORB_FW_DECLARE_CLASS(TEraseAdorner)
 public:
  TEraseAdorner() : TAdorner(kEraseAdornerId) {}
  void Draw(TView* view, const VRect& area) override;
};

// Paints the view's extent white ('whba').
class TWhiteBackgroundAdorner : public TAdorner {
  ORB_FW_DECLARE_CLASS(TWhiteBackgroundAdorner)
 public:
  TWhiteBackgroundAdorner() : TAdorner(kWhiteBackgroundAdornerId) {}
  void Draw(TView* view, const VRect& area) override;
};

// Frames the view's extent in the fore colour ('fram').
class TFrameAdorner : public TAdorner {
  ORB_FW_DECLARE_CLASS(TFrameAdorner)
 public:
  TFrameAdorner() : TAdorner(kFrameAdornerId) {}
  void Draw(TView* view, const VRect& area) override;
};

// A frame with rounded corners.
class TRRectAdorner : public TAdorner {
  ORB_FW_DECLARE_CLASS(TRRectAdorner)
 public:
  TRRectAdorner() : TAdorner(kFrameAdornerId) {}
  void Draw(TView* view, const VRect& area) override;
};

// Greys a dimmed view over its drawing: every other pixel in the back colour.
class TDimAdorner : public TAdorner {
  ORB_FW_DECLARE_CLASS(TDimAdorner)
 public:
  TDimAdorner() : TAdorner(kDimAdornerId) {}
  void Draw(TView* view, const VRect& area) override;
};

// The one dimming adorner that all views share (attach it with owned = false).
TDimAdorner* GetSharedDimAdorner();

// A two-pixel frame in the Windows system colours (points horizontal,
// vertical): raised shows highlight top-left and shadow bottom-right, sunken
// the reverse; the inner ring is the dark shadow and the face.
void Draw3DFrameSystemColours(const tb::Rect& rect, bool raised);

}  // namespace fw
