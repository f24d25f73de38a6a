// The writers of arrow blocks and dimensions in their least form: a
// dimension goes out as the entities of what it shows.
#include "document/element_kind.h"
#include "exchange/dwg/dwg_export.h"

// Stand-in until dimension styles and arrow blocks are written: none.
void WriteArrowBlocks(TExpImpAD& /*transfer*/) {}

// Stand-in until dimensions are written as DIMENSION entities: the
// dimension's polyline form is written.
void ExportDimensionEntity(TExpImpAD& t, tb::Handle element) { ExportDwgAsPolyline(t, element); }
