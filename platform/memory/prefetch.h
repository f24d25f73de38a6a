// Hints for walks over many blocks in an order the caches cannot guess (the
// elements an index answers for a part of the drawing): a walk asks for the
// blocks a few steps ahead, so that their master pointers and bytes are on
// their way while it works on the current one. Hints only: a null, dead or
// stale handle is ignored, and nothing is read that the walk would not.
#pragma once

#include "platform/memory/memory.h"

namespace tb {

// Starts loading the block's master pointer.
void PrefetchMasterPointer(Handle h);
// Starts loading the first `bytes` bytes of the block (its master pointer
// should already be on its way).
void PrefetchBlockBytes(Handle h, Size bytes);

}  // namespace tb
