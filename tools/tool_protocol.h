// The interactive protocol of the tools: activation, clicks, rubber-band
// feedback, the numeric entry and finishing into an action command.
#pragma once

#include "document/element_kind.h"

// The two coordinates of the numeric entry, as the monitor's fields 'EdT1'
// and 'EdT2' of its pane 'VW04' hold them, parsed into world values in the
// drawing's units (relative ones are offsets from the reference point).
struct NumericEntryFields {
  bool shown = false;
  bool relative = false;
  double first = 0;
  double second = 0;
};
NumericEntryFields& NumericEntryStandIn();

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
