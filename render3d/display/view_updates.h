// What part of a 3D view a changed 3D box covers, so that the element
// store's update of the 3D views redraws only that rectangle.
#pragma once

#include "core/geometry_records.h"
#include "platform/quickdraw/qd_types.h"

class TShow3D;

// The rectangle (in the coordinates of a view of extent `viewExtent`) that
// the box's edges cover when drawn through the display's camera, grown by 2
// pixels and cut to the view. The box's corners follow the current layer
// transform; the display's windowRect becomes the view's extent centred on
// the projection centre. The lines are recorded as a region of the current
// port, never drawn. True with the rectangle when the region is neither
// empty nor a single rectangle (a box seen entirely outside the view,
// behind the eye or collapsed to one row or column of pixels gives false
// and (0, 0, 0, 0)).
bool ProjectBoxToViewRect(TShow3D& display, const tb::Rect& viewExtent, const RealBox3D& box,
                          tb::Rect& out);
