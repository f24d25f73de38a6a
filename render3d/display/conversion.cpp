/*
 * Builds groups of copied 2D segment elements from the 3D display's segment lists, and runs the
 * full conversion of the display seen from a standard view. ConvertShow3DToDrawing sets the
 * display's own results and camera aside, builds segments, runs the outline pass and hands the
 * lists to GroupSegmentLists, which splits them into nested groups when one group can't hold them.
 * The groups own copies, so the lists can be freed while a result lives on. The display is changed
 * in place during the conversion, so both the normal and the throwing path go through the same
 * restore step.
 */
#include "render3d/display/conversion.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/layout.h"
#include "core/memory_blocks.h"
#include "core/progress.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "render3d/display/face_outlines.h"
#include "render3d/display/hidden_lines.h"
#include "render3d/display_dialogs.h"
#include "render3d/show3d.h"

namespace {

constexpr std::int16_t kSectionFill = 15;

// The group's pointCount serves as its member count, and members are numbered from 1, so the
// raised count is also the new member's index. The group must have been made with room for it.
void AppendMember(tb::Handle group, tb::Handle member) {
  const std::int32_t n = ElementHeader(group)->pointCount + 1;
  ElementHeader(group)->pointCount = std::int16_t(n);
  SetGroupMember(group, n, member);
}

// Clears the caller's handle after freeing, so a cleanup path may pass a null or already disposed
// handle.
void DisposeElement(tb::Handle* e) {
  if (!e || !*e) return;
  if (TTool* tool = ToolOfElement(*e))
    tool->DisposeElement(e);
  else
    tb::DisposeHandle(*e);
  *e = tb::kNoHandle;
}

void Bounds(tb::Handle e) {
  if (TTool* tool = ToolOfElement(e)) tool->ComputeElementBounds(e);
}

// A copy of a segment element without the face depth record link.
tb::Handle CopyOf(tb::Handle source) {
  // A null source and an element without a tool both end in the same failure, since only a tool
  // can duplicate.
  TTool* tool = source ? ToolOfElement(source) : nullptr;
  if (!tool) tb::Failure(tb::kNilHandleErr);
  tb::Handle copy = source;
  tool->DuplicateElement(&copy);
  // A handle still equal to the source means no duplicate was made; going on would put the
  // display's own element into the group.
  if (!copy || copy == source) tb::Failure(tb::kMemFullErr);
  // The duplicate carries the source's record handle in these four bytes. Left there, disposing
  // both outlines would free one record twice.
  std::memset(tb::Deref(copy) + 82, 0, 4);
  return copy;
}

}  // namespace

tb::Handle NewGroupElement(std::int32_t members, TToolHandler& handler) {
  tb::Handle g = handler.NewGroupElement(members);
  // Room is reserved for all members, but the count starts at 0 because AppendMember numbers from
  // it.
  ElementHeader(g)->pointCount = 0;
  SetGroupType(g, kGroupOf2D);
  return g;
}

void ScaleSegmentToWorld(tb::Handle e, double scale, const double* offset, const TShow3D& d) {
  if (!e || !(scale != 0)) return;
  // Without a layout the first axis is flipped and the second kept. With scale 2 and offset (1,
  // 1), the point (10, 6) becomes (-5, 3) and then (-4, 4).
  const double sv = d.layOut ? d.layOut->firstAxisSign : -1;
  const double sh = d.layOut ? d.layOut->secondAxisSign : 1;
  const std::int32_t n = ElementHeader(e)->pointCount;
  // Vertices start at byte 110 and take 18 bytes each, so 4 points need 182 bytes. A shorter block
  // is left untouched.
  if (tb::GetHandleSize(e) < 110 + 18 * std::int64_t(n)) return;
  for (std::int32_t i = 1; i <= n; ++i) {
    Point2DRecord* p = ElementVertex(e, i);
    p->first = p->first / scale * sv;
    p->second = p->second / scale * sh;
    if (offset) p->first += offset[0], p->second += offset[1];
  }
  // The stored bounds still describe the old vertices until they are computed again.
  Bounds(e);
}

tb::Handle GroupSectionOutlines(TShow3D& d, const double*) {
  // The marked outlines are collected first so that the group can be made with exactly the room it
  // needs. Null list entries are skipped.
  std::vector<tb::Handle> marked;
  for (std::int32_t i = 0; i < d.segmentListCount; ++i) {
    tb::Handle e = ElementHandleAt(d.segmentLists, i);
    if (e && ElementHeader(e)->closedSolid == kSectionOutlineMark) marked.push_back(e);
  }
  if (marked.empty() || !d.toolHandler) return tb::kNoHandle;
  tb::Handle g = NewGroupElement(std::int32_t(marked.size()), *d.toolHandler);
  try {
    for (tb::Handle e : marked) {
      tb::Handle copy = CopyOf(e);
      ElementHeader(copy)->fillPattern = kSectionFill;
      AppendMember(g, copy);
    }
  } catch (...) {
    DisposeElement(&g);
    throw;
  }
  Bounds(g);
  return g;
}

tb::Handle GroupSegmentLists(TShow3D& d, const double* offset, tb::Handle extra, double scale) {
  if (d.segmentListCount == 0 || !d.toolHandler) return tb::kNoHandle;
  const std::int32_t n = d.segmentListCount + (extra ? 1 : 0);
  // Rounds up: a count equal to the group limit gives one group, one more gives two. The early
  // return for an empty list keeps n at 1 or more, and also means that an extra element alone
  // yields nothing.
  const std::int32_t groups = (n - 1) / kMaxGroupMembers + 1;
  tb::Handle outer, inner;
  std::int32_t next = 0, done = 0;
  try {
    if (groups > 1) outer = NewGroupElement(groups, *d.toolHandler);
    for (std::int32_t k = 0; k < groups; ++k) {
      const std::int32_t m = std::min(kMaxGroupMembers, n - done);
      inner = NewGroupElement(m, *d.toolHandler);
      for (std::int32_t j = 0; j < m; ++j, ++done) {
        // The extra element takes the last place over all groups, so next never runs past the
        // segment lists.
        const bool last = extra && done == n - 1;
        tb::Handle copy = CopyOf(last ? extra : ElementHandleAt(d.segmentLists, next++));
        AppendMember(inner, copy);
        if (scale != 0.0) ScaleSegmentToWorld(copy, scale, offset, d);
      }
      // Must follow the loop, since the copies get their final coordinates there.
      Bounds(inner);
      if (outer) {
        AppendMember(outer, inner);
        // The outer group now owns the inner one; clearing the handle keeps the catch block from
        // disposing it twice.
        inner = tb::kNoHandle;
      }
    }
  } catch (...) {
    DisposeElement(&inner);
    DisposeElement(&outer);
    throw;
  }
  if (outer) {
    Bounds(outer);
    return outer;
  }
  // A single group is returned as it is, without an outer group around it.
  return inner;
}

tb::Handle ConvertShow3DToDrawing(TShow3D& d, std::int16_t view, const double eye[3],
                                  const ClipRect& rect) {
  if (gAskRenderOptions && !RunRenderOptionsDialog(d)) return tb::kNoHandle;
  // Read after the dialog, so restoring brings back the values as the dialog left them.
  const tb::Rect savedRect = d.windowRect;
  const double azimuth = d.viewAzimuth, elevation = d.viewElevation;
  const std::uint8_t perspective = d.perspective;
  const double savedEye[3] = {d.eyePoint[0], d.eyePoint[1], d.eyePoint[2]};
  const double nearDepth = d.nearDepth, farDepth = d.farDepth;
  const std::int32_t projectionKind = d.projectionKind;
  const std::uint8_t clipDepth = d.clipDepth;
  // The display's own results (its hidden-line segments, its shaded
  // picture) are put aside while the conversion builds its segments, which
  // lie on the space's plane in world units, and come back afterwards: the
  // 3D view keeps showing and copying what its camera sees.
  const tb::Handle keptLists = std::exchange(d.segmentLists, tb::kNoHandle);
  const std::int32_t keptCount = std::exchange(d.segmentListCount, 0);
  const bool keptIncomplete = std::exchange(d.segmentListsIncomplete, false);
  const tb::Handle keptPicture = std::exchange(d.renderedPicture, tb::kNoHandle);
  const std::int32_t keptMode = d.renderMode;
  auto restore = [&] {
    // The conversion's own segments and picture must be freed before the kept handles overwrite
    // the fields, or they would be lost.
    d.FreeSegmentLists();
    d.renderedPicture = FreeBlock(d.renderedPicture);
    d.segmentLists = keptLists;
    d.segmentListCount = keptCount;
    d.segmentListsIncomplete = keptIncomplete;
    d.renderedPicture = keptPicture;
    d.renderMode = keptMode;
    d.windowRect = savedRect;
    d.perspective = perspective;
    std::copy(savedEye, savedEye + 3, d.eyePoint);
    d.nearDepth = nearDepth;
    d.farDepth = farDepth;
    d.projectionKind = projectionKind;
    d.clipDepth = clipDepth;
    SetViewPoint(d, azimuth, elevation);
    // Assigned again after SetViewPoint, so the fields hold exactly the saved doubles whatever
    // that call stores.
    d.viewAzimuth = azimuth;
    d.viewElevation = elevation;
    UpdateShow3DInverseScale(d);
  };
  tb::Handle result;
  try {
    const double s = StandardViewSign(view);
    const TLayerHandler* store =
        d.toolHandler && d.toolHandler->document ? d.toolHandler->document->currentSpace : nullptr;
    // Without a current space both bounds are 0.001 and depth clipping is turned off below.
    const double a = store ? store->viewBlock.depthBounds[0] : 0.001;
    const double b = store ? store->viewBlock.depthBounds[1] : 0.001;
    // These views swap the bounds. With bounds 10 and 50 and a sign of -1, near becomes -50 and
    // far -10, so near stays below far.
    if (view == 2 || view == 3 || view == 5) {
      d.farDepth = s * a;
      d.nearDepth = s * b;
    } else {
      d.nearDepth = s * a;
      d.farDepth = s * b;
    }
    d.clipDepth = store ? store->viewBlock.depthLimitOn : 0;
    d.projectionKind = d.clipDepth ? 2 : 0;
    d.perspective = 0;
    UpdateShow3DInverseScale(d);
    float az = 0, el = 0;
    StandardViewAngles(view, az, el);
    SetViewPoint(d, az, el);
    std::copy(eye, eye + 3, d.eyePoint);
    BuildSegmentLists(d, kHiddenLinesProgress, rect, 2, false);
    if (d.segmentLists) {
      // The outlines are copied before the outline pass works on the lists.
      tb::Handle outlines = GroupSectionOutlines(d, nullptr);
      const OutlineRun run = RunOutlinePass(d, rect);
      ProgressEnd(false);
      if (run.code != 0 || run.cancelled) {
        // An incomplete picture is never converted (the pass has shown its
        // alert).
        DisposeElement(&outlines);
      } else {
        try {
          const double origin[2] = {0, 0};
          // Scale 0 skips the world conversion, as these segments already are in world units; the
          // origin is then not read.
          result = GroupSegmentLists(d, origin, outlines, 0.0);
        } catch (...) {
          DisposeElement(&outlines);
          throw;
        }
        // GroupSegmentLists put a copy of the outlines into the result, so this group is still
        // owned here and is freed on each outcome.
        DisposeElement(&outlines);
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  // The result holds only copies, so freeing the conversion's segment lists here doesn't touch it.
  restore();
  return result;
}
