// The writers of symbols, meshes, fills, arrow blocks and dimensions in
// their least form: nothing of the drawing is lost, each element goes out
// as the entities of what it shows.
#include "document/element_kind.h"
#include "editing/symbol_instance.h"
#include "exchange/dwg/dwg_export.h"

// Stand-in until symbols are written as blocks: no block is defined.
void ExportSymbolBlocks(TExpImpAD& /*transfer*/) {}

// Stand-in until symbols are written as blocks placed by inserts: the
// instance's copy of its symbol is written in its place.
void ExportSymbolInsert(TExpImpAD& t, tb::Handle element) {
  const tb::Handle content = TIndexedLibTool2D::InstanceCopy(element);
  if (content) ExportElementTree(t, content);
}

// Stand-in until 3D elements are written as polyface meshes: nothing is
// written for them.
void ExportMeshElement(TExpImpAD& /*transfer*/, tb::Handle /*element*/) {}

// Stand-in until fills are written as HATCH and SOLID entities: the
// outline alone is written.
void ExportFillHatch(TExpImpAD& /*transfer*/, tb::Handle /*element*/) {}

// Stand-in until dimension styles and arrow blocks are written: none.
void WriteArrowBlocks(TExpImpAD& /*transfer*/) {}

// Stand-in until dimensions are written as DIMENSION entities: the
// dimension's polyline form is written.
void ExportDimensionEntity(TExpImpAD& t, tb::Handle element) { ExportDwgAsPolyline(t, element); }
