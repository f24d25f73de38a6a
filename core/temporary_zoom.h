// A zoom set for a while, as for a sample drawn at the drawing scale: the
// view's zoom comes back at the end, and so does the zoom before it, which
// the centre tool goes back to. A zoom set and put back in between leaves
// no trace in that history.
#pragma once

#include "core/layout.h"

class TemporaryZoom {
 public:
  TemporaryZoom(TLayOut* layout, double scale) : layout_(layout) {
    if (!layout_) return;
    previous_ = layout_->previousViewScale;
    saved_ = layout_->LayOutSetZoomScale(scale, false);
  }
  ~TemporaryZoom() { Restore(); }
  TemporaryZoom(const TemporaryZoom&) = delete;
  TemporaryZoom& operator=(const TemporaryZoom&) = delete;

  // Puts the zoom and the zoom before it back now; the end of the scope
  // then does nothing.
  void Restore() {
    if (!layout_) return;
    layout_->LayOutSetZoomScale(saved_, false);
    layout_->previousViewScale = previous_;
    layout_ = nullptr;
  }

 private:
  TLayOut* layout_;
  double saved_ = 0;
  double previous_ = 0;
};
