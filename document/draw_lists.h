// Drawing the element lists of a space: the process-wide world clip
// rectangle, the offscreen buffer of the redraws, the Escape poll of long
// redraws, and the marks drawn over the elements.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/geometry_records.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

class TLayerG;
class TLayerHandler;
class TLayOutView;
class TMainDocument;

// The world rectangle every element drawing uses to skip what lies outside
// (world units). TLayerHandler::SetWorldClip replaces it.
const RealRect& WorldClipRect();
// The list being drawn by DrawElementList, or null between redraws.
TLayerG* CurrentDrawingList();

// The redraw's stop poll: true when the redraw must stop (Escape was seen
// since the last event fetch). Reads the keyboard at most every 60 ticks.
bool IntervalElapsed();

// A small cross with a ring at the screen point (not in picture output):
// 1 x 1 pen, the highlight colour, source exclusive-or when asked.
void DrawPickCross(TLayerHandler* store, tb::Point point, bool exclusiveOr);

// The offscreen buffer of the redraws: copied to the screen at most every
// 30 ticks while a list draws.
inline constexpr std::uint32_t kOffscreenCopyInterval = 30;
// How many times the buffer reached the screen (the throttled copies and
// the final one); tests read it.
std::int32_t OffscreenCopyCount();

// Frees the buffer (it is made again at the next redraw).
void ReleaseRedrawBuffer();

// What the element stores need of the drawing views while they draw; the
// views install theirs at start-up. Without them (a document run on its own, as in tools
// that only read and write drawings) the visible area of a view is the
// current port's rectangle, and a view lies in the active window when it is
// the layout's view.
struct DrawingViewQueries {
  // The view's visible area in its own (focused) coordinates.
  tb::Rect (*visibleArea)(TLayOutView* view);
  bool (*inActiveWindow)(TLayOutView* view, TLayerHandler& store);
};
// Installs the queries (null: the built-in answers above); answers the
// previous ones.
const DrawingViewQueries* SetDrawingViewQueries(const DrawingViewQueries* queries);
