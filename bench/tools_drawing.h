// A drawing for the benchmarks that build elements with the program's
// tools: the tools, 2D tools, editing and polyline units started, then a new
// empty drawing (left for the process's end to free).
#pragma once

#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace bench {

inline TMainDocument* NewToolsDrawing() {
  InitToolsUnit();
  InitTools2DUnit();
  InitEditingUnit();
  InitPolylineUnit();
  auto* document = new TMainDocument();
  document->InitMainDocument(kDrawingDataKind, kDrawingCreator);
  return document;
}

}  // namespace bench
