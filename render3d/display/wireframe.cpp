#include "render3d/display/wireframe.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "context/output_state.h"
#include "core/offscreen.h"
#include "core/preferences.h"
#include "core/user_abort.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/object_draw_colours.h"
#include "geometry/outline_pass.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/picture_playback.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/text_drawing.h"
#include "render3d/display/camera_clip.h"
#include "render3d/renderer/shaded_render.h"
#include "render3d/show3d.h"

namespace {

// Keeps an element's block locked while its mesh is read.
class LockedElement {
 public:
  explicit LockedElement(tb::Handle h) : h_(h), state_(tb::HGetState(h)) { tb::HLock(h); }
  ~LockedElement() { tb::HSetState(h_, state_); }
  LockedElement(const LockedElement&) = delete;
  LockedElement& operator=(const LockedElement&) = delete;

 private:
  tb::Handle h_;
  std::int8_t state_;
};

void SetElementPen(tb::Handle element) {
  tb::RGBColor pen{0, 0, 0};
  if (const Mesh3DFields* f = MeshFieldsOf(element)) pen = f->penColour;
  std::int16_t fill = 0;
  tb::RGBColor fillColour{0xFFFF, 0xFFFF, 0xFFFF};
  GetObjectDrawColours(element, &fill, &pen, &fillColour, true);
  tb::RGBForeColor(&pen);
}

struct ScreenBox {
  double top = 1e300, left = 1e300, bottom = -1e300, right = -1e300;
  void Add(const ScreenVertex& v) {
    top = std::min(top, v.row);
    bottom = std::max(bottom, v.row);
    left = std::min(left, v.column);
    right = std::max(right, v.column);
  }
};

ClipRect ToClip(const tb::Rect& r) {
  return {double(r.top), double(r.left), double(r.bottom), double(r.right)};
}

bool BoxOutside(const ScreenBox& b, const ClipRect& w) {
  return w.top >= b.bottom || w.bottom <= b.top || w.left >= b.right || w.right <= b.left;
}

bool BoxInside(const ScreenBox& b, const ClipRect& w) {
  return b.bottom <= w.bottom && w.top <= b.top && b.right <= w.right && b.left >= w.left;
}

void ClipToWindow(std::vector<ScreenVertex>& loop, const ClipRect& w) {
  ScreenBox box;
  for (const ScreenVertex& v : loop) box.Add(v);
  if (!BoxInside(box, w)) ClipPolygonToRect(loop, w);
}

void Line(const ScreenVertex& a, const ScreenVertex& b) {
  tb::MoveTo(ScreenToPixel(a.column), ScreenToPixel(a.row));
  tb::LineTo(ScreenToPixel(b.column), ScreenToPixel(b.row));
}

void DrawCutList(std::vector<ScreenVertex>& list) {
  if (list.size() > 1) {
    SortPointsAlongLine(list);
    for (std::size_t k = 0; k + 1 < list.size(); k += 2) Line(list[k], list[k + 1]);
  }
  list.clear();
}

constexpr std::size_t kCutListPoints = 500;

RenderedPictureDrawer gPictureDrawer = nullptr;

void DrawKeptPicture(TShow3D& d, const tb::Rect& rect) {
  if (gPictureDrawer) return gPictureDrawer(d, rect);
  DrawRenderedPicture(d);
}

void DrawMember(tb::Handle* member, void* data) {
  if (!member || !*member) return;
  TTool* tool = ToolOfElement(*member);
  if (tool && tool->Is3D(*member)) DrawElementInDisplay(*static_cast<TShow3D*>(data), *member);
}

OffscreenRecord& WireframeOffscreen() {
  static OffscreenRecord record = [] {
    OffscreenRecord r;
    InitOffscreen(&r);
    return r;
  }();
  return record;
}

}  // namespace

std::int16_t DrawElementWireframe(tb::Handle element, const TShow3D& d, const tb::Rect& window,
                                  double nearDepth, double farDepth, std::uint8_t clipDepth,
                                  double lens, double scale) {
  MeshLists mesh;
  if (!element || !GetMeshLists(element, mesh) || mesh.vertexCount <= 0) return 0;
  LockedElement lock(element);
  DrawMeshWireframe(mesh, d, window, nearDepth, farDepth, clipDepth, lens, scale,
                    [element] { SetElementPen(element); });
  return 0;
}

void DrawMeshWireframe(const MeshLists& mesh, const TShow3D& d, const tb::Rect& window,
                       double nearDepth, double farDepth, std::uint8_t clipDepth, double lens,
                       double scale, const std::function<void()>& setPen) {
  if (!clipDepth) nearDepth = farDepth = 0.001;
  if (mesh.vertexCount <= 0) return;
  VertexTablesUse tables;
  std::vector<ScreenVertex>& t1 = tables.Table(1);
  std::vector<ScreenVertex>& t2 = tables.Table(2);
  std::vector<ScreenVertex>& t3 = tables.Table(3);
  double zmin = 0, zmax = 0;
  TransformToCamera(mesh.vertices, mesh.vertexCount, t1, zmin, zmax, d);
  const bool perspective = d.perspective != 0;
  if ((zmax <= nearDepth || (farDepth != nearDepth && farDepth <= zmin)) &&
      (perspective || clipDepth))
    return;
  if (setPen) setPen();
  const ClipRect w = ToClip(window);
  // The entries of a loop, or none when its range lies outside the lists.
  auto gather = [&](std::int32_t face, const std::vector<ScreenVertex>& from,
                    std::vector<ScreenVertex>& out) {
    out.clear();
    const MeshLoopRecord& f = mesh.faces[face];
    for (std::int32_t i = f.first; i <= f.last; ++i) {
      if (i < 1 || i > mesh.indexCount) continue;
      const std::int32_t v = mesh.indices[i - 1];
      if (v >= 1 && v <= std::int32_t(from.size())) out.push_back(from[v - 1]);
    }
  };
  const bool plain = (nearDepth <= zmin && zmax <= farDepth) || (!perspective && !clipDepth);
  if (plain) {
    t2.clear();
    ScreenBox box;
    for (const ScreenVertex& c : t1) {
      t2.push_back(ProjectToScreen(c, perspective, lens, scale));
      box.Add(t2.back());
    }
    if (BoxOutside(box, w)) return;
    for (std::int32_t face = 0; face < mesh.faceCount; ++face) {
      gather(face, t2, t1);
      ClipToWindow(t1, w);
      if (t1.size() <= 2) continue;
      for (std::size_t k = 0; k + 1 < t1.size(); ++k) Line(t1[k], t1[k + 1]);
    }
    return;
  }
  // Clipping path: the camera-space table is kept aside, the loops pass
  // through tables 2 and 3.
  const std::vector<ScreenVertex> camera = t1;
  const double nearScreen = PlaneScreenDepth(nearDepth, d, lens, scale);
  const double farScreen = PlaneScreenDepth(farDepth, d, lens, scale);
  std::vector<ScreenVertex> nearList, farList;
  for (std::int32_t face = 0; face < mesh.faceCount; ++face) {
    gather(face, camera, t2);
    ClipPolygonToDepth(t2, t3, nearDepth, true);
    if (nearDepth == farDepth) {
      t2 = t3;
    } else {
      ClipPolygonToDepth(t3, t2, farDepth, false);
    }
    if (t2.size() > 1) {
      t3.clear();
      for (ScreenVertex c : t2) {
        // Points on a cut plane take that plane's screen depth exactly.
        ScreenVertex s = ProjectToScreen(c, perspective, lens, scale);
        if (c.depth == nearDepth)
          s.depth = nearScreen;
        else if (c.depth == farDepth)
          s.depth = farScreen;
        t3.push_back(s);
      }
      ClipToWindow(t3, w);
      if (t3.size() > 2) {
        for (std::size_t k = 0; k + 1 < t3.size(); ++k) {
          const ScreenVertex& a = t3[k];
          const ScreenVertex& b = t3[k + 1];
          if (a.depth == nearScreen && b.depth == nearScreen) {
            if (nearList.size() < kCutListPoints) nearList.push_back(a), nearList.push_back(b);
          } else if (nearDepth != farDepth && a.depth == farScreen && b.depth == farScreen) {
            if (farList.size() < kCutListPoints) farList.push_back(a), farList.push_back(b);
          } else {
            Line(a, b);
          }
        }
      }
    }
    const bool faceEnds = face + 1 >= mesh.faceCount || mesh.faces[face + 1].hole == 0;
    if (faceEnds) {
      DrawCutList(nearList);
      DrawCutList(farList);
    }
  }
}

void DrawElementInDisplay(TShow3D& d, tb::Handle element) {
  gListBeingDrawn = d.objectList;
  DrawElementWireframe(element, d, d.windowRect, d.nearDepth, d.farDepth, d.clipDepth, d.lens,
                       gShow3DInverseScale);
}

void DrawElementMembersInDisplay(TShow3D& d, tb::Handle element) {
  if (TTool* tool = element ? ToolOfElement(element) : nullptr)
    tool->ForEachMemberEx(&element, DrawMember, &d);
}

tb::RGBColor Show3DBackground() {
  if (OutputModeFlag) return {0xFFFF, 0xFFFF, 0xFFFF};
  return gPreferences.backgroundColor;
}

void DrawShow3DWireframe(TShow3D& d) {
  tb::Rect r = d.windowRect;
  r.top -= 2, r.left -= 2, r.bottom += 2, r.right += 2;
  OffscreenRecord& off = WireframeOffscreen();
  bool offscreen = false;
  try {
    if (!d.drawingOffWindow && !OutputModeFlag)
      offscreen = BeginOffscreenUpdateOfView(&off, r) == 0;
    const tb::RGBColor background = Show3DBackground();
    tb::RGBForeColor(&background);
    tb::PaintRect(&r);
    tb::ForeColor(tb::blackColor);
    if (d.objectList) {
      TVisiLayerG visible(d.objectList);
      TLayerG::IterationState saved = d.objectList->SaveIteration();
      d.objectList->ObjectListBeginIteration();
      tb::Handle element;
      while (!UserAbortRequested() && d.objectList->ObjectListNextVisible(&element)) {
        if (TTool* tool = ToolOfElement(element)) tool->ForEachMemberEx(&element, DrawMember, &d);
        if (offscreen) BlitOffscreenUpdateThrottled(&off);
      }
      d.objectList->RestoreIteration(saved);
    }
    if (offscreen) EndOffscreenUpdateOfView(&off);
  } catch (...) {
    if (offscreen) EndOffscreenUpdateOfView(&off);
    d.renderMode = 1;
    InvalidateRendering(d);
    throw;
  }
}

void RenderShow3D(TShow3D& d, const tb::Rect& rect) {
  UpdateShow3DInverseScale(d);
  d.windowRect = rect;
  tb::PenNormal();
  tb::TextMode(1);
  tb::ForeColor(tb::blackColor);
  if (UserAbortRequested()) return;
  switch (d.renderMode) {
    case 1:
      DrawShow3DWireframe(d);
      break;
    case 2: {
      const tb::RGBColor background = Show3DBackground();
      tb::RGBForeColor(&background);
      tb::PaintRect(&rect);
      tb::ForeColor(tb::blackColor);
      if (d.segmentLists) {
        const auto* list = reinterpret_cast<const tb::Handle*>(tb::Deref(d.segmentLists));
        const std::int32_t capacity =
            std::int32_t(tb::GetHandleSize(d.segmentLists) / std::int32_t(sizeof(tb::Handle)));
        for (std::int32_t i = 0; i < std::min(d.segmentListCount, capacity); ++i)
          if (tb::Handle segment = list[i]) DrawSegments(segment);
      }
      break;
    }
    case 3:
      tb::ForeColor(tb::whiteColor);
      tb::PaintRect(&rect);
      tb::ForeColor(tb::blackColor);
      // Without a kept picture the display is rendered shaded first.
      if (!d.renderedPicture && !gPictureDrawer && d.objectList) RenderShow3DShadedPicture(d, rect);
      if (d.renderMode == 3) DrawKeptPicture(d, rect);
      break;
    default:
      break;
  }
  tb::ForeColor(tb::blackColor);
}

RenderedPictureDrawer SetRenderedPictureDrawer(RenderedPictureDrawer drawer) {
  return std::exchange(gPictureDrawer, drawer);
}
