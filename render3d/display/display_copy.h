// The clipboard contents of the 3D display: every edge in wireframe, the
// visible segments in hidden-line mode, a picture element in shaded mode,
// always as the program's own element scrap.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"

class TShow3D;

inline constexpr std::uint32_t kElementScrapType = 0x4F624472;  // 'ObDr'
// A picture above this many bytes (or a third of the free memory) is
// offered for export instead of being copied.
inline constexpr std::int64_t kLargestCopiedPicture = 15000000;

// The contents by render mode; none when there is nothing (or on a
// failure: -108 shows message 103).
tb::Handle CopyShow3DContents(TShow3D& display, std::uint32_t& scrapType);
// Every edge of the visible 3D elements in world units, grouped; none when
// segment lists are already there or nothing was built.
tb::Handle BuildWireframeCopy(TShow3D& display);
// A picture element of the kept rendered picture with its camera.
tb::Handle MakeRenderedPictureElement(TShow3D& display);
