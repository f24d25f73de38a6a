// Render mode 2: every face of every visible 3D element projected into a
// face outline (the segment lists of the display), then reduced by the
// hidden-line outline pass to the visible segments, which it draws as it
// finds them.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"
#include "render3d/display/camera_clip.h"

class TShow3D;

// Progress messages of the display's builds ('STR#' 230).
inline constexpr std::int16_t kWireframeCopyProgress = 1;
inline constexpr std::int16_t kHiddenLinesProgress = 3;
// Messages of 'STR#' 162.
inline constexpr std::int16_t kNotEnoughMemoryMessage = 103;
inline constexpr std::int16_t kBuildFailedMessage = 119;
inline constexpr std::int16_t kPictureTooLargeMessage = 151;

// Frees the old results and the kept picture, counts the faces of the
// visible 3D elements and makes room for them. Answers the face count.
std::int32_t PrepareSegmentLists(TShow3D& display);
// Fills the segment lists from every visible 3D element (view mode 1: the
// camera, 2: the plane of the current space). A failure frees what was
// built, shows message 119, returns the display to wireframe and asks the
// view to redraw; it is not passed on.
void BuildSegmentLists(TShow3D& display, std::int16_t progressItem, const ClipRect& rect,
                       std::int16_t viewMode, bool keepAllFaces);
// The outline pass over the display's segment lists: 0 or an error code.
// Set when the pass stopped at the user's request.
struct OutlineRun {
  std::int16_t code = 0;
  bool cancelled = false;
};
OutlineRun RunOutlinePass(TShow3D& display, const ClipRect& rect);
// Render mode 2. With segment lists already there, only asks the view to
// redraw. An outline-pass error returns the display to wireframe; a user
// cancel keeps what was drawn but marks the lists incomplete, so that a
// conversion or a copy builds them again.
void ComputeHiddenLines(TShow3D& display);

// Replaces the outline pass (tests inject failures); none restores it.
using OutlinePassProc = std::int16_t (*)(tb::Handle faces, std::int32_t& count);
OutlinePassProc SetOutlinePassProc(OutlinePassProc proc);
