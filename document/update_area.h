// Update areas: the places an edit touched, collected as one 2D rectangle
// (changed 2D elements) and one 3D box (changed 3D elements), so that the
// drawing windows redraw exactly that afterwards. The running bounds are a
// second, simpler accumulator of element rectangles for bounds queries.
#pragma once

#include <cstdint>

#include "core/geometry_records.h"
#include "platform/memory/memory.h"

struct ElementRecord;
class TTool;

struct UpdateArea {
  // The plane kind (1..6) of the layout the 2D part was collected for; the
  // 2D part is redrawn only while the layout still shows that plane kind.
  std::int16_t viewIndex = 1;
  bool has2D = false;
  RealRect rect2D;
  bool has3D = false;
  RealBox3D box3D;
  // The 3D box is also redrawn in the 3D views.
  bool redraw3DViews = true;
};

// View index 1, both parts empty and zeroed, 3D views redrawn.
void UpdateAreaInit(UpdateArea& area);
// The same for the given view index (the plane kind of the store's layout).
void UpdateAreaInitForView(UpdateArea& area, std::int16_t viewIndex);
void UpdateAreaReset(UpdateArea& area, std::int16_t viewIndex);
bool UpdateAreaIsEmpty(const UpdateArea& area);
// Adds the element's extent: its 3D box when its kind gives one, else its
// 2D bounds. An element never adds to both parts. None adds nothing.
void UpdateAreaAddElement(UpdateArea& area, tb::Handle element);
// The same for an element whose header and tool (null: none) are at hand.
void UpdateAreaAddElement(UpdateArea& area, tb::Handle element, const ElementRecord& header,
                          TTool* tool);
// Adds the source's set parts to the destination; its view index stays.
void UpdateAreaMerge(UpdateArea& destination, const UpdateArea& source);
// Adds a rectangle to the 2D part, or a box to the 3D part.
void UpdateAreaAddRect(UpdateArea& area, const RealRect& rect);
void UpdateAreaAddBox(UpdateArea& area, const RealBox3D& box);

// The process-wide running bounds.
void ResetRunningBounds();
// The first rectangle after a reset is copied; later ones are united with it.
void AddToRunningBounds(const RealRect& rect);
bool RunningBoundsEmpty();
// Moves the running bounds by (dv, dh); empty bounds stay empty.
void OffsetRunningBounds(double dv, double dh);
const RealRect& RunningBounds();
