// A drawing for the benchmarks that build elements with the program's
// tools: the tools, 2D tools, editing and polyline units started, then a new
// empty drawing (left for the process's end to free).
#pragma once

#include <malloc.h>

#include <string>

#include "bench/screen_view.h"
#include "core/ticks.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "platform/resources/resource_manager.h"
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

// Once per process: the program's resources (exchange code names its
// support folder through the program's strings), the tool units, no Escape,
// and a heap that keeps what it got (so runs measure the work, not the
// system's page handling).
inline void StartExchangeUnits() {
  static bool started = false;
  if (started) return;
  started = true;
  tb::OpenResFile(std::string(ORB_BUILD_DIR) + "/resources/" + tb::kApplicationResFileName);
  InitToolsUnit();
  InitTools2DUnit();
  InitEditingUnit();
  InitPolylineUnit();
  SetEscapeKeySource(NoEscape);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

}  // namespace bench
