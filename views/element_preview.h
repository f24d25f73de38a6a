// Preview views: small views that show one element (often a symbol's group)
// scaled and centred into their rectangle, drawn by the element's own kind.
// A subclass supplies the element (ElementToShow: a temporary copy that the
// drawing takes over and frees). The drawing lends the element a document's
// layout for its time: the zoom is chosen so that the element fills the
// smaller side of the rectangle less 10 pixels (kept within 1.0 and 5000.0),
// the layout's work view becomes the preview, the element is moved to the
// rectangle's centre, and group-like elements get their reference mark (a
// grey cross, a small square and a triangle at the right edge for its
// height). Every piece of borrowed state (zoom, work view, the drawing
// context's visible rectangle, the view transform) is put back on every
// path, a failure included, and the element is always freed.
#pragma once

#include <cstdint>

#include "core/layout.h"
#include "platform/memory/memory.h"
#include "views/active_view.h"

class TMainDocument;

inline constexpr double kPreviewMinimumZoom = 1.0;
inline constexpr double kPreviewMaximumZoom = 5000.0;
inline constexpr std::int16_t kPreviewMargin = 10;     // pixels less than the smaller side
inline constexpr std::int16_t kPreviewCullMargin = 8;  // pixels around the visible rectangle
inline constexpr std::int16_t kPreviewCrossReach = 200;

class TDrawElementInView : public TWorkingViewRoot, public TLayOutView {
  ORB_FW_DECLARE_CLASS(TDrawElementInView)
 public:
  TDrawElementInView() = default;
  TDrawElementInView(const TDrawElementInView& other)
      : TWorkingViewRoot(other), fromScratch(other.fromScratch) {}

  // True when the elements shown belong to the scratch document.
  bool fromScratch = false;

  // The element to draw (a copy the drawing frees) and its kind; none here.
  virtual tb::Handle ElementToShow(std::int16_t* kind);
  void Draw(const fw::VRect& area) override;
  void PaintContent(const fw::VRect& area);

  // ---- What the layout needs of its view ----------------------------------
  tb::Point ViewSize() const override;
  Coord3 ReferencePoint() const override { return referencePoint_; }
  void SetReferencePoint(const Coord3& point) override { referencePoint_ = point; }
  tb::Point PortOrigin() const override;
  bool HasSuperView() const override { return GetSuperView() != nullptr; }
  tb::Point SuperViewSize() const override;
  bool IsShownOnScreen() const override { return fw::TView::IsShownOnScreen(); }
  void ApplySizeRules() override {}
  tb::Point ScrollTranslation() const override { return {0, 0}; }
  tb::Rect ViewBoundsInWindow() const override;
  void FocusView() override;
  void RestoreFocus() override;
  bool HasScroller() const override { return false; }
  tb::Point ScrollerSize() const override { return ViewSize(); }
  void ResizeExtent(const tb::Rect&, tb::Point, tb::Point) override {}
  void SetVerticalScroll(std::int32_t, bool) override {}
  void SetHorizontalScroll(std::int32_t, bool) override {}
  void InvalidateVisible() override { ForceRedraw(); }

 private:
  Coord3 referencePoint_;
  fw::FocusSaver* savedFocus_ = nullptr;
};

// Draws the element (taking it over) into the view's target rectangle
// (view pixels), with the current document's layout or, with fromScratch,
// the scratch document's.
void DrawElementsInView(tb::Handle element, TDrawElementInView& view, const tb::Rect& target,
                        std::int16_t kind, bool fromScratch);

// The zoom that fits a width by height element (world units) into a
// square side of `side` pixels less the margin, from the zoom `zoom` at
// which `worldPerPixel` world units make one pixel; within the limits.
double PreviewZoom(double zoom, double worldPerPixel, std::int16_t side, double width,
                   double height);

// Registers the preview classes.
void InstallElementPreviews();

// The document whose layout previews use: the front drawing document.
TMainDocument* PreviewCurrentDocument();
