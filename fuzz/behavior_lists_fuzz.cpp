// Behaviour lists ('BHVR' resources): the behaviours they describe made,
// attached to a view, given a few events and freed again.
#include <functional>

#include "fuzz/fuzz_support.h"
#include "platform/failures/failures.h"
#include "platform/framework/behavior.h"
#include "platform/framework/view.h"
#include "platform/framework/view_server.h"

namespace {

orbfuzz::Seeds MakeSeeds() {
  // A key equivalent, a broadcaster, and handler tables of versions 2 and 1
  // (names of odd and even length), plus a version that is skipped.
  const std::string rdef = R"(
resource 'BHVR' 2000 {
  u16 1
  i16 3
  u8 0 0
  u32 'ckey' 'ck01'
  u16 2
  u8 111 1
  pstring "TBroadcastCmdKey"
  u8 0
  u32 0 'bcst'
  u16 0
  u8 0 0
  u32 'hdlr' 'hd01'
  u16 55
  u32 49
  u16 2
  u16 2
  u8 8 3 3 1
  u32 0 900 '    ' '    '
  u8 2 97 98
  u8 6 4 5 0
  u32 107 0 '    ' '    '
  u8 3 97 98 99
  u8 0
}
resource 'BHVR' 2001 {
  u16 1
  i16 1
  u8 0 0
  u32 'hdlr' 'hd02'
  u16 30
  u32 24
  u16 1
  u8 3 8 4 0
  u32 5 6 'chld' '    '
  u8 2 120 121 0
}
resource 'BHVR' 2002 {
  u16 1
  i16 1
  u8 0 0
  u32 'hdlr' 'hd03'
  u16 10
  u32 4
  u16 3
  u8 1 2 3 4
}
)";
  orbfuzz::Seeds seeds = orbfuzz::CompiledPayloads(rdef, "BHVR");
  for (auto& p : orbfuzz::ProgramPayloads("BHVR")) seeds.push_back(std::move(p));
  return seeds;
}

void NoSetup() {}

}  // namespace

ORB_FUZZ_SETUP("behavior_lists", NoSetup, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<fw::TBehavior*> made;
  try {
    made = fw::CreateBehaviorsFromBytes({data, size});
  } catch (const tb::FailureError&) {
    return 0;  // refused with its code
  }
  auto* owner = new fw::TView();
  owner->IView(nullptr, {0, 0}, {10, 10});
  for (fw::TBehavior* b : made) owner->AddBehavior(b);
  // A "close" action frees the owner with its behaviours while an event is
  // handled: each step looks the owner up again by its id and ends once it
  // is gone.
  const tb::ObjectId ownerId = owner->GetObjectId();
  auto live = [ownerId] { return fw::ResolveObjectId<fw::TView>(ownerId); };
  tb::EventRecord key;
  key.what = tb::keyDown;
  key.message = 'o';
  const std::function<void(fw::TView&)> steps[] = {
      [&](fw::TView& v) { v.HandleKeyDown(key); },
      [&](fw::TView& v) { v.HandleCommandKey(key); },
      [](fw::TView& v) { v.HandleMenuCommand(900); },
      [](fw::TView& v) { v.HandleEvent(5, nullptr, nullptr); },
  };
  try {
    for (const auto& step : steps) {
      fw::TView* view = live();
      if (!view) break;
      step(*view);
    }
  } catch (const tb::FailureError&) {
    // an action refused with its code
  }
  if (fw::TView* view = live()) view->Free();
  return 0;
}
