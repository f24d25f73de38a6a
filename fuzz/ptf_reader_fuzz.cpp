// Parametric text files (PTF) read into a drawing: the tokenizer, the
// structure and attribute keywords, the containers nested in each other and
// symbol definitions. A file is taken or refused with its line named, and a
// refused file leaves nothing of itself in the drawing. Seeds: the
// program's own text of a drawing with an element of every kind, and small
// texts of nested containers.
#include <memory>
#include <string>

#include "core/alerts.h"
#include "document/element_kind.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "exchange/ptf_reader.h"
#include "exchange/ptf_writer.h"
#include "fuzz/drawing_support.h"
#include "platform/dialogs/dialogs.h"
#include "platform/failures/failures.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/windows/window_manager.h"

namespace {

void SetUp() {
  orbfuzz::SetUpDrawingUnits();
  SetAlertPresenter([](const AlertRequest&) { return std::int16_t(1); });
  // The refusal's alert is a modal dialog: Return answers it.
  tb::SetModalIdleHook([] {
    tb::WindowPtr front = tb::FrontWindow();
    auto* host = host::HasCurrent() ? dynamic_cast<host::HeadlessHost*>(&host::Current()) : nullptr;
    if (front && tb::IsDialog(front) && host) host->Key(host::kVK_Return);
  });
}

orbfuzz::Seeds MakeSeeds() {
  orbfuzz::Seeds seeds;
  const auto path = orbfuzz::Scratch() / "seed.txt";
  {
    orbfuzz::DocumentScope d;
    orbfuzz::BuildEveryPartDrawing(*d);
    if (WritePtfFile(*d, path) == 0) seeds.push_back(orbfuzz::ReadFile(path));
  }
  {
    // A drawing of groups nested three deep, written by the program.
    orbfuzz::DocumentScope d;
    TToolHandler& tools = *d->toolHandler;
    if (TTool* line = tools.ToolOfKind(4)) {
      tb::Handle inner = orbfuzz::MakeElementOfKind(tools, *line);
      for (int level = 0; level < 3 && inner; ++level) {
        const tb::Handle members[1] = {inner};
        inner = tools.NewGroupOfElements(members, kGroupOf2D);
      }
      if (inner) d->currentSpace->AddElement(inner, false, false, false);
    }
    if (WritePtfFile(*d, path) == 0) seeds.push_back(orbfuzz::ReadFile(path));
  }
  return seeds;
}

}  // namespace

ORB_FUZZ_SETUP("ptf_reader", SetUp, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = orbfuzz::Scratch() / "input.txt";
  orbfuzz::WriteFile(path, {data, size});
  orbfuzz::DocumentScope d;
  try {
    ReadPtfFile(*d, path);
  } catch (const tb::FailureError&) {
    // refused with its code
  }
  return 0;
}
