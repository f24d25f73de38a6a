// Dialog resources: an 'ALRT' or 'DLOG' template with its 'DITL' item list.
// Input: one byte choosing the template kind, a big-endian u16 length and
// the template's bytes, then the item list's bytes. What parses is run as
// the alert or dialog it describes, with Return and Escape pressed, then a
// click on a button the user can press: it must close (an item list without
// a button once kept an alert open for ever).
#include <cstdlib>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "platform/dialogs/alerts.h"
#include "platform/dialogs/dialog_resources.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/events.h"
#include "platform/failures/failures.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/keys.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "platform/windows/window_manager.h"

namespace {

using namespace tb;

host::HeadlessHost* gHost = nullptr;
int gIdles = 0;

orbfuzz::Bytes Input(std::uint8_t kind, const orbfuzz::Bytes& templ, const orbfuzz::Bytes& items) {
  orbfuzz::Bytes out{kind, static_cast<std::uint8_t>(templ.size() >> 8),
                     static_cast<std::uint8_t>(templ.size())};
  out.insert(out.end(), templ.begin(), templ.end());
  out.insert(out.end(), items.begin(), items.end());
  return out;
}

orbfuzz::Seeds MakeSeeds() {
  const std::string rdef = R"(
resource 'ALRT' 300 {
  rect 100 150 220 490
  i16 300
  u16 0x5555
}
resource 'DLOG' 300 {
  rect 60 60 200 400
  i16 1
  u8 1 0
  u8 0 0
  u32 0
  i16 300
  pstring "Scale"
  align 2
  u16 0x300A
}
resource 'DITL' 300 {
  i16 3
  u32 0
  rect 82 250 104 325
  u8 4
  pstring "OK"
  align 2
  u32 0
  rect 82 165 104 240
  u8 4
  pstring "Cancel"
  align 2
  u32 0
  rect 10 70 40 330
  u8 136
  pstring "The file ^1 cannot be found."
  align 2
  u32 0
  rect 45 70 61 200
  u8 16
  pstring "1:100"
  align 2
}
)";
  orbfuzz::Seeds seeds;
  const auto alerts = orbfuzz::CompiledPayloads(rdef, "ALRT");
  const auto dialogs = orbfuzz::CompiledPayloads(rdef, "DLOG");
  const auto items = orbfuzz::CompiledPayloads(rdef, "DITL");
  seeds.push_back(Input(0, alerts.at(0), items.at(0)));
  seeds.push_back(Input(1, dialogs.at(0), items.at(0)));
  // The program's own alerts and dialogs, each with the first item list.
  const auto programItems = orbfuzz::ProgramPayloads("DITL");
  for (const auto& a : orbfuzz::ProgramPayloads("ALRT"))
    for (const auto& i : programItems) seeds.push_back(Input(0, a, i));
  for (const auto& d : orbfuzz::ProgramPayloads("DLOG"))
    for (const auto& i : programItems) seeds.push_back(Input(1, d, i));
  return seeds;
}

DialogPtr gDialog = nullptr;

// Clicks the middle of the shown part of the first enabled button that
// shows inside the dialog's window.
void ClickAPressableButton() {
  if (!gDialog) return;
  const Rect window = GetPortBounds(GetWindowPort(gDialog));
  const Rect content = GetWindowContentRect(gDialog);
  for (std::int16_t n = 1; n <= CountDITL(gDialog); ++n) {
    std::int16_t type = 0;
    Handle h;
    Rect box;
    GetDialogItem(gDialog, n, &type, &h, &box);
    Rect shown;
    // Items from a resource are neither hidden nor dimmed but by their type.
    if (type != ctrlItem + btnCtrl || !SectRect(&box, &window, &shown)) continue;
    gHost->Click(content.left + (shown.left + shown.right) / 2,
                 content.top + (shown.top + shown.bottom) / 2);
    return;
  }
}

void HostSetup() {
  gHost = static_cast<host::HeadlessHost*>(
      &host::Install(std::make_unique<host::HeadlessHost>(640, 480)));
  ResetEvents();
  InitWindows();
  SetModalIdleHook([] {
    // When the keys leave it open, the user clicks a button they can press;
    // a modal loop that neither ends is a finding.
    if (++gIdles == 100) ClickAPressableButton();
    if (gIdles > 300) {
      std::fprintf(stderr, "the dialog did not close with Return, Escape or a click\n");
      std::abort();
    }
  });
}

// Runs the items as an alert (stages given) or a dialog; answers the item hit.
std::int16_t Run(std::vector<DialogItemTemplate> items, const Rect& bounds, bool alert,
                 std::uint16_t stages) {
  DialogPtr d =
      NewDialogFromItems(&bounds, "", false, dBoxProc, kInFront, false, 0, std::move(items));
  if (!d) return -1;
  if (alert) {
    const AlertStage stage = AlertFirstStage(stages);
    auto isButton = [d](std::int16_t n) {
      std::int16_t type = 0;
      GetDialogItem(d, n, &type, nullptr, nullptr);
      return n <= CountDITL(d) && (type & ~itemDisable) == ctrlItem + btnCtrl;
    };
    SetDialogDefaultItem(d, isButton(stage.defaultItem) ? stage.defaultItem : 0);
    SetDialogCancelItem(d, isButton(stage.cancelItem) ? stage.cancelItem : 0);
  }
  ShowWindow(d);
  SelectWindow(d);
  DrawDialog(d);
  gIdles = 0;
  gDialog = d;
  gHost->Key(host::kVK_Return);
  gHost->Key(host::kVK_Escape);
  std::int16_t hit = 0;
  ModalDialog(nullptr, &hit);
  gDialog = nullptr;
  DisposeDialog(d);
  FlushEvents(everyEvent, 0);
  return hit;
}

}  // namespace

ORB_FUZZ_SETUP("dialog_resources", HostSetup, MakeSeeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool alert = data[0] % 2 == 0;
  const std::size_t templSize = std::min<std::size_t>((data[1] << 8) | data[2], size - 3);
  std::span<const std::uint8_t> templ(data + 3, templSize);
  std::span<const std::uint8_t> items(data + 3 + templSize, size - 3 - templSize);
  try {
    Rect bounds;
    std::uint16_t stages = 0;
    if (alert) {
      const AlertTemplate t = ParseAlertTemplate(templ);
      bounds = t.bounds;
      stages = t.stages;
    } else {
      bounds = ParseDialogTemplate(templ).bounds;
    }
    auto list = ParseItemList(items);
    // Keep the window on the small screen; the bytes decide the rest.
    bounds =
        Rect{40, 40, static_cast<std::int16_t>(40 + std::clamp(bounds.bottom - bounds.top, 1, 400)),
             static_cast<std::int16_t>(40 + std::clamp(bounds.right - bounds.left, 1, 560))};
    Run(std::move(list), bounds, alert, stages);
  } catch (const FailureError&) {
    // Refused with its code.
  }
  return 0;
}
