// The section plane of a drawing: the near cut of its 3D display while the
// display's section is on (the section line tool sets it). The plane lies
// at the near distance along the viewing direction from the eye; what lies
// beyond it is the kept side, the part the sectioned display shows.
#pragma once

#include "platform/memory/memory.h"

class TMainDocument;

// The plane as normal · p = offset, in the coordinates of mesh records, the
// kept side where normal · p >= offset. False when the drawing has no 3D
// display or its section is off.
bool DrawingSectionPlane(const TMainDocument& document, double normal[3], double& offset);
// The part of a 3D mesh element on the kept side of the section plane, as
// a new element; none without a section plane, for other elements, and
// when nothing of the element lies on the kept side.
tb::Handle CutElementBySectionPlane(const TMainDocument& document, tb::Handle element);
