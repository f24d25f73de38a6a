// The interactive protocol of the tools: activation, clicks, rubber-band
// feedback, the numeric entry and finishing into an action command.
#pragma once

#include "document/element_kind.h"

// Stand-in until the coordinate monitor window exists: the two coordinate
// fields of its numeric entry ('VW04' with 'EdT1' and 'EdT2'), already
// parsed into world values (relative ones are offsets from the reference
// point).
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

// Installs the protocol into the tools.
void InstallToolProtocol();
