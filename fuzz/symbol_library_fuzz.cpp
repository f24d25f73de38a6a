// Symbol library files as the library command reads them: the drawing
// file's header and block directory, the library lists of 2D and 3D symbols,
// the library's attribute tables and each symbol's elements read at its file
// position into the document's tables. A file is taken, or refused with its
// message, and the tables keep only whole entries. Seeds: libraries the
// program saves, of 2D and 3D library parts.
#include <filesystem>

#include "core/alerts.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_library.h"
#include "fuzz/drawing_support.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"

namespace {

namespace fs = std::filesystem;

fs::path gLibrary;

bool ChooseInput(TMainDocument&, fs::path* path) {
  *path = gLibrary;
  return true;
}

// The user takes every new symbol and confirms.
bool TakeEverything(LibraryDialogState& state) {
  for (std::size_t i = 0; i < state.entries.size(); ++i)
    AddLibraryEntryToTable(state, std::int32_t(i));
  return true;
}

void SetUp() {
  orbfuzz::SetUpDrawingUnits();
  SetAlertPresenter([](const AlertRequest&) { return std::int16_t(1); });
  SetLibraryFileChooser(ChooseInput);
  SetLibraryDialogRunner(TakeEverything);
}

// A library part of one element of the kind, named.
tb::Handle Part(TMainDocument& d, TTool& kind, const char* name, std::int16_t type) {
  TToolHandler& tools = *d.toolHandler;
  const tb::Handle member = orbfuzz::MakeElementOfKind(tools, kind);
  if (!member) return tb::kNoHandle;
  const tb::Handle members[1] = {member};
  const tb::Handle g = tools.NewGroupOfElements(members, type);
  ToolOfElement(g)->SetElementName(g, tb::Str255(name));
  SetGroupRole(g, kLibraryPart);
  return g;
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  orbfuzz::DocumentScope lib;
  TToolHandler& tools = *lib->toolHandler;
  TLayerHandler& space = *lib->Space(1);
  TTool* line = tools.ToolOfKind(4);
  TTool* mesh = tools.ToolOfKind(TToolHandler::kMeshKind);
  if (line) {
    for (const char* name : {"Window", "Door"})
      if (tb::Handle g = Part(*lib, *line, name, kGroupOf2D))
        space.AddElement(g, false, false, false);
  }
  if (mesh) {
    for (const char* name : {"Door", "Stair"})
      if (tb::Handle g = Part(*lib, *mesh, name, kGroupOf3D))
        space.AddElement(g, false, true, false);
  }
  const fs::path path = orbfuzz::Scratch() / "seed.OBX";
  lib->GetFile()->Specify(path);
  lib->SaveDrawingFile(kSaveCommand);
  seeds.push_back(orbfuzz::ReadFile(path));
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("symbol_library", SetUp, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gLibrary = orbfuzz::Scratch() / "input.OBX";
  orbfuzz::WriteFile(gLibrary, {data, size});
  // Into a drawing shown in 2D and into one in 3D: each mode reads its list.
  for (const std::int16_t mode : {std::int16_t(1), std::int16_t(3)}) {
    orbfuzz::DocumentScope d;
    d->displayState.documentMode = mode;
    try {
      OpenSymbolLibrary(*d);
    } catch (const tb::FailureError&) {
      // refused with its code
    }
  }
  return 0;
}
