/*
 * Collects the extent of an edit in a caller-owned UpdateArea, copying the first rectangle or box
 * into its part and uniting later ones with it. Elements reach those two parts through their
 * header and tool, and a merge feeds a second area's set parts through the same two routines. The
 * running bounds work the same way but live in two variables shared by the whole process, so a new
 * measurement has to start with ResetRunningBounds.
 */
#include "document/update_area.h"

#include "core/real_rects.h"
#include "document/element_kind.h"
#include "document/element_record.h"

namespace {

RealRect gRunningBounds;
// Emptiness needs its own flag, since a zeroed rectangle is also a real extent at the origin.
bool gRunningBoundsEmpty = true;

}  // namespace

void UpdateAreaInit(UpdateArea& area) { UpdateAreaInitForView(area, 1); }

void UpdateAreaInitForView(UpdateArea& area, std::int16_t viewIndex) {
  area = UpdateArea{};
  area.viewIndex = viewIndex;
}

void UpdateAreaReset(UpdateArea& area, std::int16_t viewIndex) {
  UpdateAreaInitForView(area, viewIndex);
}

bool UpdateAreaIsEmpty(const UpdateArea& area) { return !area.has2D && !area.has3D; }

void UpdateAreaAddRect(UpdateArea& area, const RealRect& rect) {
  // The first rectangle replaces the zeroed one: an extent of 10 to 20 united with zeros would
  // grow to 0 to 20.
  if (area.has2D) {
    UnionRealRects(area.rect2D, rect, area.rect2D);
  } else {
    area.rect2D = rect;
    area.has2D = true;
  }
}

void UpdateAreaAddBox(UpdateArea& area, const RealBox3D& box) {
  if (area.has3D) {
    UnionBoxes3D(area.box3D, box, area.box3D);
  } else {
    area.box3D = box;
    area.has3D = true;
  }
}

void UpdateAreaAddElement(UpdateArea& area, tb::Handle element) {
  const ElementRecord* header = ElementHeader(element);
  if (!header) return;
  UpdateAreaAddElement(area, element, *header, ToolOfRecord(*header));
}

void UpdateAreaAddElement(UpdateArea& area, tb::Handle element, const ElementRecord& header,
                          TTool* tool) {
  RealBox3D box;
  // The box counts only when GetBounds3D returns true; a null tool falls through to the 2D bounds.
  if (tool && tool->GetBounds3D(element, box)) {
    UpdateAreaAddBox(area, box);
    return;
  }
  UpdateAreaAddRect(area, ElementBounds(header));
}

void UpdateAreaMerge(UpdateArea& destination, const UpdateArea& source) {
  if (source.has2D) UpdateAreaAddRect(destination, source.rect2D);
  if (source.has3D) UpdateAreaAddBox(destination, source.box3D);
}

void OffsetRunningBounds(double dv, double dh) {
  if (gRunningBoundsEmpty) return;
  gRunningBounds.minFirst += dv;
  gRunningBounds.maxFirst += dv;
  gRunningBounds.minSecond += dh;
  gRunningBounds.maxSecond += dh;
}

void ResetRunningBounds() {
  gRunningBounds = RealRect{};
  gRunningBoundsEmpty = true;
}

void AddToRunningBounds(const RealRect& rect) {
  if (gRunningBoundsEmpty) {
    gRunningBounds = rect;
    gRunningBoundsEmpty = false;
  } else {
    UnionRealRects(gRunningBounds, rect, gRunningBounds);
  }
}

bool RunningBoundsEmpty() { return gRunningBoundsEmpty; }

const RealRect& RunningBounds() { return gRunningBounds; }
