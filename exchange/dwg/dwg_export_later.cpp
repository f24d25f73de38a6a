// The writers of arrow blocks and dimensions in their least form: a
// dimension goes out as the entities of what it shows.
#include "document/element_kind.h"
#include "exchange/dwg/dwg_export.h"

// Stand-in until dimension styles and arrow blocks are written: none.
void WriteArrowBlocks(TExpImpAD& /*transfer*/) {}

// Stand-in until dimensions are written as DIMENSION entities: the lines,
// heads and texts the dimension shows are written.
void ExportDimensionEntity(TExpImpAD& t, tb::Handle element) {
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  tb::Handle copy = element;
  tool->DuplicateElement(&copy);
  if (!copy) return;
  // The dimension kinds make a group of plain elements and leave the
  // element they were given with the caller.
  tb::Handle plain = copy;
  const tb::OSErr err = tb::CatchFailure([&] { tool->ConvertToPolyline(&plain); });
  if (plain && plain != copy) {
    if (TTool* kind = ToolOfElement(copy)) kind->DisposeElement(&copy);
    if (err == 0) ExportElementTree(t, plain);
    if (TTool* kind = ToolOfElement(plain)) kind->DisposeElement(&plain);
  } else if (copy) {
    if (TTool* kind = ToolOfElement(copy)) kind->DisposeElement(&copy);
  }
  if (err < 0) tb::Failure(err);
}
