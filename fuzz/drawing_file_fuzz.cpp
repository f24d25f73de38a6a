// The native drawing file opened from its bytes: the header and block
// directory, the layout ('LV01'), the symbol tables, the six spaces with
// their layers ('LG02'), configurations and element lists, the universes
// with their origins and saved views, the tool settings, the 3D settings,
// the display state and the tagged blocks ('HASN' attribute tables, zoom
// memories, print settings). A drawing that opens is counted for a save, as
// the next save would.
#include <filesystem>

#include "document/file_handler.h"
#include "document/main_document.h"
#include "fuzz/drawing_support.h"
#include "platform/failures/failures.h"
#include "platform/framework/file.h"

namespace {

orbfuzz::Bytes Saved(TMainDocument& d, const char* name) {
  const auto path = orbfuzz::Scratch() / name;
  d.GetFile()->Specify(path);
  d.SaveDrawingFile(kSaveCommand);
  return orbfuzz::ReadFile(path);
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  {
    orbfuzz::DocumentScope fresh;
    seeds.push_back(Saved(*fresh, "new.obd"));
  }
  {
    orbfuzz::DocumentScope full;
    orbfuzz::BuildEveryPartDrawing(*full);
    seeds.push_back(Saved(*full, "every_part.obd"));
    full->displayState.documentMode = 3;
    seeds.push_back(Saved(*full, "every_part_3d.obd"));
  }
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("drawing_file", orbfuzz::SetUpDrawingUnits, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = orbfuzz::Scratch() / "input.obd";
  orbfuzz::WriteFile(path, {data, size});
  orbfuzz::DocumentScope d;
  d->GetFile()->Specify(path);
  try {
    d->ReadFromFile(false);
    // The writer's counting form: every section the read took is measured.
    d->WriteToFile(nullptr);
  } catch (const tb::FailureError&) {
    // refused with its code
  }
  return 0;
}
