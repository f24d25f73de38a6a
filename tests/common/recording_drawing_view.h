// A drawing view for tests that run a document without windows: it answers
// the panes it is told to show and keeps, in order, the world rectangles and
// 3D boxes the element stores ask it to bring up to date. With `drawsAtOnce`
// it also draws each rectangle in the layout's view, as a window does whose
// work view is the layout's current view.
#pragma once

#include <vector>

#include "core/geometry_records.h"
#include "document/document_parts.h"
#include "document/layer_handler.h"

struct RecordingDrawingView : DocumentDrawingView {
  bool active = true;
  bool shows2D = true;
  bool shows3D = false;
  bool has3DView = true;  // a window may have no 3D pane
  bool drawsAtOnce = false;
  std::vector<RealRect> redrawn2D;
  std::vector<RealBox3D> redrawn3D;
  std::vector<tb::Handle> drawn3D;

  bool IsActive() const override { return active; }
  bool Shows2D() const override { return shows2D; }
  bool Shows3D() const override { return shows3D && has3DView; }
  void Redraw2D(TLayerHandler& store, const RealRect& world) override {
    redrawn2D.push_back(world);
    if (drawsAtOnce) store.DrawWorldRectNow(world);
  }
  void Redraw3D(const RealBox3D& box) override { redrawn3D.push_back(box); }
  bool Draw3DElement(TLayerHandler&, tb::Handle element) override {
    if (!Shows3D()) return false;
    drawn3D.push_back(element);
    return true;
  }
};
