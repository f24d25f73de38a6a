// The visible faces of a 3D element as 2D polyline elements that carry
// their screen depth, for the hidden-line display and the conversion of the
// display into a drawing. The elements are made by the document's polyline
// tool; each holds in its link word (offset 82) a face depth record in the
// layout of the hidden-line outline pass.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/memory.h"
#include "render3d/display/camera_clip.h"

class TShow3D;
class TTool;

// The mark byte (offset 45) of a section outline: the cut of the model at
// the near distance.
inline constexpr std::uint8_t kSectionOutlineMark = 22;

// Appends the outline of every visible face of the element to `list`
// (`count` valid handles; the list grows as needed). Clip mode 0: no depth
// clipping, 1: near only, 2: near and far; with `clipDepth` set the mode
// follows from near = far. View mode 1 projects through the camera, 2 onto
// the plane of the layout's current space. Without `keepAllFaces` back
// faces of closed solids are left out and the cut at the near distance is
// added as a section outline. Does nothing without a list. Memory failures
// are raised after the element is unlocked.
std::int16_t BuildFaceOutlines(tb::Handle element, const TShow3D& display, const ClipRect& clip,
                               double lens, double scale, std::int32_t& count, tb::Handle list,
                               TTool& polylineTool, double nearDepth, double farDepth,
                               std::uint8_t clipDepth, std::int32_t clipMode, std::int16_t viewMode,
                               bool keepAllFaces);

// Adds a loop to the face's outline: the first loop makes the outline (with
// its depth record), later loops (holes) become further figures of it.
// Without `keepAllFaces` a face of a closed solid seen edge-on is left out.
void AddFaceLoopToOutline(tb::Handle source, tb::Handle& outline,
                          const std::vector<ScreenVertex>& loop, TTool& polylineTool,
                          bool keepAllFaces = false);
void AttachPlanarDepthRecord(tb::Handle outline, const double plane[3], tb::Handle source,
                             double largest, double smallest, std::uint8_t marker);
void AttachVertexDepthRecord(tb::Handle outline, tb::Handle source, double largest, double smallest,
                             const std::vector<ScreenVertex>& loop);
// The depth record an outline element holds, or none.
tb::Handle FaceDepthRecordOf(tb::Handle outline);
// Frees the outline's depth record, then the element through its tool.
void DisposeFaceOutline(tb::Handle* outline);

// Appends the handle (none appends nothing) to the list block, which grows
// by 100 handles whenever it is full. Raises -108 when it cannot grow; the
// list is then as it was. Answers the handle.
tb::Handle AppendElementHandle(std::int32_t& count, tb::Handle list, tb::Handle element);

// Handle i of a list of element handles.
tb::Handle ElementHandleAt(tb::Handle list, std::int32_t i);
