// The interactive protocol of the tools: activation, clicks, rubber-band
// feedback, the numeric entry and finishing into an action command.
#pragma once

#include "document/element_kind.h"

// The point of the numeric entry in world coordinates, in the layout's
// order (first the vertical v, second the horizontal h); relative entry
// holds the offsets from the tool's reference point. The monitor's fields
// 'EdT1' and 'EdT2' of its pane 'VW04' show it as the monitor reads a point
// (X then Y, or distance then angle) and write it back as they are edited.
struct NumericEntryFields {
  bool shown = false;
  bool relative = false;
  double first = 0;
  double second = 0;
};
NumericEntryFields& NumericEntryValues();

// The view pixel of a world point, and the world point of a view pixel
// (snapped unless the tool's no-snapping flag is set).
tb::Point ToolViewPoint(const TTool& tool, const ToolPoint& world);
ToolPoint ToolWorldPoint(TTool& tool, tb::Point view);

// Builds an element with the tool from the given points without
// interaction (the tool's own points are put back afterwards) and computes
// its bounds. The element is the caller's; none when the tool builds none.
tb::Handle PerformToolWithPoints(TTool& tool, std::int16_t count, const ToolPoint* points);

// Writes the coordinate monitor for the handler (what 1 the labels, 2 the
// mouse position); the views install it. Answers the previous writer.
using CoordinateMonitorWriter = void (*)(TToolHandler& handler, std::int16_t what,
                                         const ToolPoint& point);
CoordinateMonitorWriter SetCoordinateMonitorWriter(CoordinateMonitorWriter writer);

// Shows or hides the monitor's numeric entry pane for the handler when a
// tool's entry opens or closes; the views install it.
using NumericEntryPaneHook = void (*)(TToolHandler& handler, bool open);
NumericEntryPaneHook SetNumericEntryPaneHook(NumericEntryPaneHook hook);

// Installs the protocol into the tools.
void InstallToolProtocol();
