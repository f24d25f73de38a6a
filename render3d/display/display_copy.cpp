#include "render3d/display/display_copy.h"

#include <algorithm>
#include <cstring>

#include "core/alerts.h"
#include "core/layout.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "platform/failures/failures.h"
#include "platform/framework/view.h"
#include "platform/resources/resource_strings.h"
#include "render3d/display/conversion.h"
#include "render3d/display/face_outlines.h"
#include "render3d/display/hidden_lines.h"
#include "render3d/display_dialogs.h"
#include "render3d/renderer/rendered_pictures.h"
#include "render3d/show3d.h"

namespace {

// While it lives, the drawing is at its base zoom, the drawing scale: the
// copied picture element takes its size in the drawing from the rendering's
// pixels at that zoom, whatever zoom the drawing is shown at. The zoom shown
// comes back after.
class AtBaseZoom {
 public:
  explicit AtBaseZoom(TShow3D& d) : d_(d), layout_(d.layOut) {
    if (!layout_) return;
    previousScale_ = layout_->previousViewScale;
    zoom_ = layout_->LayOutSetZoomScale(layout_->drawingScale, false);
    UpdateShow3DInverseScale(d_);
  }
  ~AtBaseZoom() {
    if (!layout_) return;
    layout_->LayOutSetZoomScale(zoom_, false);
    layout_->previousViewScale = previousScale_;
    UpdateShow3DInverseScale(d_);
  }
  AtBaseZoom(const AtBaseZoom&) = delete;
  AtBaseZoom& operator=(const AtBaseZoom&) = delete;

 private:
  TShow3D& d_;
  TLayOut* layout_;
  double zoom_ = 1.0;
  double previousScale_ = 1.0;
};

void DisposeElement(tb::Handle* e) {
  if (!e || !*e) return;
  if (TTool* tool = ToolOfElement(*e))
    tool->DisposeElement(e);
  else
    tb::DisposeHandle(*e);
  *e = tb::kNoHandle;
}

void AppendMember(tb::Handle group, tb::Handle member) {
  const std::int32_t n = ElementHeader(group)->pointCount + 1;
  ElementHeader(group)->pointCount = std::int16_t(n);
  SetGroupMember(group, n, member);
}

void Bounds(tb::Handle e) {
  if (TTool* tool = ToolOfElement(e)) tool->ComputeElementBounds(e);
}

}  // namespace

tb::Handle BuildWireframeCopy(TShow3D& d) {
  if (d.segmentLists || !d.toolHandler) return tb::kNoHandle;
  if (d.view) {
    const fw::VRect r = d.view->GetExtent();
    const std::int16_t h = std::int16_t(r.bottom - r.top), w = std::int16_t(r.right - r.left);
    d.windowRect = tb::Rect{std::int16_t(-h / 2), std::int16_t(-w / 2), std::int16_t(h / 2),
                            std::int16_t(w / 2)};
  }
  const ClipRect rect{double(d.windowRect.top), double(d.windowRect.left),
                      double(d.windowRect.bottom), double(d.windowRect.right)};
  const std::int32_t savedKind = d.projectionKind;
  d.projectionKind = d.clipDepth ? 2 : d.perspective ? 1 : 0;
  UpdateShow3DInverseScale(d);
  BuildSegmentLists(d, kWireframeCopyProgress, rect, 1, true);
  d.projectionKind = savedKind;
  if (!d.segmentLists) return tb::kNoHandle;
  // The segment elements themselves go into the groups.
  const std::int32_t n = d.segmentListCount;
  tb::Handle outer, inner;
  std::int32_t next = 0;
  try {
    const std::int32_t groups = n == 0 ? 0 : (n - 1) / kMaxGroupMembers + 1;
    if (groups > 1) outer = NewGroupElement(groups, *d.toolHandler);
    for (std::int32_t k = 0; k < groups; ++k) {
      const std::int32_t m = std::min(kMaxGroupMembers, n - next);
      inner = NewGroupElement(m, *d.toolHandler);
      for (std::int32_t j = 0; j < m; ++j) {
        tb::Handle e = ElementHandleAt(d.segmentLists, next);
        // The depth record belongs to the display's build, not the copy.
        if (tb::Handle record = FaceDepthRecordOf(e)) tb::DisposeHandle(record);
        std::memset(tb::Deref(e) + 82, 0, 4);
        ScaleSegmentToWorld(e, gShow3DInverseScale, nullptr, d);
        AppendMember(inner, e);
        ++next;
      }
      Bounds(inner);
      if (outer) {
        AppendMember(outer, inner);
        inner = tb::kNoHandle;
      }
    }
  } catch (const tb::FailureError&) {
    // The elements not yet in a group are freed here, those in a group
    // with it.
    for (std::int32_t i = next; i < n; ++i) {
      tb::Handle e = ElementHandleAt(d.segmentLists, i);
      DisposeFaceOutline(&e);
    }
    DisposeElement(&inner);
    DisposeElement(&outer);
    AlertErrorFromList(kBuildFailedMessage);
  }
  // The elements now belong to the groups: only the array is freed.
  tb::DisposeHandle(d.segmentLists);
  d.segmentLists = tb::kNoHandle;
  d.segmentListCount = 0;
  return outer ? outer : inner;
}

// The picture element keeps its own copy of the rendered picture, framed
// by it at the origin, and the camera it was rendered with.
tb::Handle MakeRenderedPictureElement(TShow3D& d) {
  if (!d.renderedPicture || !d.toolHandler) return tb::kNoHandle;
  tb::Handle element = MakePictureElement(*d.toolHandler, d.renderedPicture, true);
  StoreRenderedCamera(element, d);
  return element;
}

tb::Handle CopyShow3DContents(TShow3D& d, std::uint32_t& scrapType) {
  scrapType = kElementScrapType;
  try {
    switch (d.renderMode) {
      case 1:
        return BuildWireframeCopy(d);
      case 2:
        if (d.segmentListCount > 0 && !d.segmentListsIncomplete)
          return GroupSegmentLists(d, nullptr, tb::kNoHandle, gShow3DInverseScale);
        return tb::kNoHandle;
      case 3: {
        if (!d.renderedPicture) return tb::kNoHandle;
        const std::int64_t size = tb::GetHandleSize(d.renderedPicture);
        if (size > std::int64_t(tb::FreeMem()) / 3 || size > kLargestCopiedPicture) {
          tb::Str255 message;
          tb::GetIndString(message, kMessageListId, kPictureTooLargeMessage);
          // The first button sends the picture to a file instead of the
          // clipboard; the second copies it all the same.
          if (AlertTwoButtons(message) == 1) {
            ExportRenderedPicture(d.renderedPicture);
            return tb::kNoHandle;
          }
        }
        AtBaseZoom zoom(d);
        return MakeRenderedPictureElement(d);
      }
      default:
        return tb::kNoHandle;
    }
  } catch (const tb::FailureError& f) {
    if (f.code() == tb::kMemFullErr) AlertErrorFromList(kNotEnoughMemoryMessage);
    return tb::kNoHandle;
  }
}
