// Edits shared by every element kind: the transform record's helpers, the
// attribute copy and the overlap test.
#pragma once

#include "document/element_kind.h"

// ---- Edits shared by every kind -----------------------------------------------

// Clears a transform record: code 0, no displacement, the identity map.
void TransformRecordInit(TransformRecord& record);
// True for the codes that change attributes and no geometry.
bool IsAttributeOperation(const TransformRecord& record);
// Copies the common attributes of one element to another; the destination
// gets its own copy of the source's extra data.
void CopyElementAttributes(tb::Handle source, tb::Handle destination);
// True when the centre of a's bounds lies inside b, b taken as filled.
bool ElementsOverlap(tb::Handle a, tb::Handle b);

// Keeps the other line head when a head command sets one end only.
inline bool gKeepOtherLineHead = false;
