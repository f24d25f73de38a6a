// The native edition block from outside: an edition file's 'ObDr' data or
// the clipboard of another running copy. Its lengths are checked before
// anything is read; what is read whole is an element the caller owns.
#include <cstring>

#include "document/edition_data.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "fuzz/drawing_support.h"
#include "platform/memory/memory.h"

namespace {

TMainDocument* gDocument = nullptr;

void SetUp() {
  orbfuzz::SetUpDrawingUnits();
  static orbfuzz::DocumentScope document;
  gDocument = &*document;
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  TToolHandler& tools = *gDocument->toolHandler;
  // A group of two lines, with the tables of a drawing that has user
  // entries in every table.
  orbfuzz::DocumentScope full;
  orbfuzz::BuildEveryPartDrawing(*full);
  TTool* groupTool = tools.ToolOfKind(0);
  tb::Handle group = orbfuzz::MakeElementOfKind(tools, *groupTool);
  for (TMainDocument* d : {gDocument, &*full}) {
    tb::Handle block = WriteSectionNativeData(*d, group);
    const auto bytes = tb::Bytes(block);
    seeds.emplace_back(bytes.begin(), bytes.end());
    tb::DisposeHandle(block);
  }
  groupTool->DisposeElement(&group);
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("native_edition", SetUp, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tb::Handle block = tb::NewHandle(static_cast<tb::Size>(size));
  if (!block) return 0;
  if (size) std::memcpy(tb::Bytes(block).data(), data, size);
  NativeEditionContent content;
  if (ReadSectionNativeBlock(*gDocument, block, content)) {
    if (TTool* tool = ToolOfElement(content.element)) {
      tool->ComputeElementBounds(content.element);
      tool->DisposeElement(&content.element);
    }
    if (content.tables) tb::DisposeHandle(content.tables);
  }
  tb::DisposeHandle(block);
  return 0;
}
