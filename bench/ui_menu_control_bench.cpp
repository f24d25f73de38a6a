// The face of a picture-cell menu control: drawn in full (the picture
// through the picture player, the bevel and the marks) and redrawn for a
// hover change from the cached normal and dimmed images.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/events/events.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/host/headless/headless_host.h"
#include "platform/resources/resource_manager.h"
#include "platform/windows/window_manager.h"
#include "ui/look_unit.h"
#include "ui/menus/menu_control.h"
#include "ui/menus/pallete.h"

namespace {

// A window holding one 32 by 32 menu control on a headless 640 by 480 screen. The host is
// installed before anything else starts, and the destructor takes the parts down in reverse order:
// window, palette unit, resource file, window manager, host.
struct MenuScene {
  MenuScene() {
    host::Install(std::make_unique<host::HeadlessHost>(640, 480));
    tb::ResetEvents();
    tb::InitWindows();
    ThreeDLookUnitInit();
    ref = tb::OpenResFile(std::string(ORB_BUILD_DIR "/resources/") + tb::kApplicationResFileName);
    InitPaletteUnit();
    window = new fw::TWindow();
    window->IWindow(tb::Rect{60, 60, 360, 460}, "", tb::plainDBox, false);
    window->Open();
    control = new TpelMenuControl();
    control->IView(window, fw::VPoint{40, 40}, fw::VPoint{32, 32});
    control->SetUserValue(300);
    control->DoPostCreate();
    control->Focus();
  }
  ~MenuScene() {
    window->Close();
    ResetPaletteUnit();
    tb::CloseResFile(ref);
    tb::ShutDownWindows();
    host::Uninstall();
  }
  std::int16_t ref = -1;
  fw::TWindow* window = nullptr;
  TpelMenuControl* control = nullptr;
};

// PaintContent gets a 16-bit rectangle while the control reports its extent in the framework's own
// type, so each edge is narrowed; at 32 by 32 nothing is cut off.
tb::Rect Extent(const TpelMenuControl& c) {
  const fw::VRect e = c.GetExtent();
  return {static_cast<std::int16_t>(e.top), static_cast<std::int16_t>(e.left),
          static_cast<std::int16_t>(e.bottom), static_cast<std::int16_t>(e.right)};
}

void BM_MenuControlFullDraw(benchmark::State& state) {
  MenuScene scene;
  // Set to 0 ahead of the loop, so that the timed passes draw the whole face.
  scene.control->useImages = 0;
  const tb::Rect extent = Extent(*scene.control);
  for (auto _ : state) scene.control->PaintContent(extent);
}
BENCHMARK(BM_MenuControlFullDraw);

void BM_MenuControlHoverDraw(benchmark::State& state) {
  MenuScene scene;
  scene.control->useImages = 1;
  const tb::Rect extent = Extent(*scene.control);
  scene.control->PaintContent(extent);  // builds the images once
  // The paint before the loop has already paid for building the images, so only redraws are timed
  // here.
  for (auto _ : state) scene.control->PaintContent(extent);
}
BENCHMARK(BM_MenuControlHoverDraw);

}  // namespace
