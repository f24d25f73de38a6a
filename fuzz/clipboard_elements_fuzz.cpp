// The clipboard's 'ObDr' block from outside: another running copy's (or any
// program's) application/x-orbidraft-obdr data. The three sizes are checked
// against the block before anything is read; a block that does not add up,
// a damaged element stream or a damaged tables block is refused whole.
#include <span>

#include "document/clipboard_document.h"
#include "document/edition_data.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "fuzz/drawing_support.h"
#include "platform/memory/memory.h"

namespace {

void SetUp() {
  orbfuzz::SetUpDrawingUnits();
  MakeClipboardDocument();
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  TToolHandler& tools = *gClipboardDocument->toolHandler;
  // A group, with and without the tables of a drawing that has user entries
  // in every table.
  orbfuzz::DocumentScope full;
  orbfuzz::BuildEveryPartDrawing(*full);
  for (bool withTables : {false, true}) {
    TMyClipBoardView view;
    view.content2D = orbfuzz::MakeElementOfKind(tools, *tools.ToolOfKind(0));
    if (withTables) view.attributeTables = WriteAttributeTablesToHandle(*full);
    tb::Handle block = view.WriteElementsBlock();
    const auto bytes = tb::Bytes(block);
    seeds.emplace_back(bytes.begin(), bytes.end());
    tb::DisposeHandle(block);
  }
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("clipboard_elements", SetUp, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMyClipBoardView view;
  if (view.ReadElementsBlock(std::span<const std::uint8_t>(data, size))) {
    for (tb::Handle h : {view.content2D, view.content3D})
      if (TTool* tool = h ? ToolOfElement(h) : nullptr) tool->ComputeElementBounds(h);
  }
  return 0;
}
