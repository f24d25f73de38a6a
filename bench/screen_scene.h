// A drawing for the drawing benchmarks: a new document whose first space
// draws into a full-HD offscreen world through a ScreenView, the world being
// the current port while the scene lives, and an escape key that is never
// pressed. A benchmark's scene derives from it and fills the space.
#pragma once

#include "bench/screen_view.h"
#include "context/drawing_resources.h"
#include "context/windows_drawing_calls.h"
#include "core/layout.h"
#include "core/scratch_buffer.h"
#include "core/ticks.h"
#include "core/user_abort.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/ports.h"
#include "shell/windows_drawing.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"

namespace bench {

struct ScreenSceneOptions {
  bool toolUnits = true;           // the tools, 2D tools and editing units
  bool polylineUnit = false;       // and the polyline unit
  bool shellDrawingCalls = false;  // text through the shell's drawing calls
};

class ScreenScene {
 public:
  static constexpr tb::Rect kWhole{0, 0, kScreenHeight, kScreenWidth};

  explicit ScreenScene(ScreenSceneOptions options = {}) : options_(options) {
    if (options_.toolUnits) {
      InitToolsUnit();
      InitTools2DUnit();
      InitEditingUnit();
    }
    if (options_.polylineUnit) InitPolylineUnit();
    InitScratchBuffer(&GlobalScratchBuffer());
    InitDrawingTables();
    if (options_.shellDrawingCalls) InstallShellDrawingCalls();
    SetEscapeKeySource(NoEscape);
    tb::NewGWorld(&world_, 32, &kWhole, tb::kNoHandle, nullptr, 0);
    tb::GetGWorld(&savedPort_, &savedDevice_);
    tb::SetGWorld(world_, nullptr);
    document_ = new TMainDocument();
    document_->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    store_ = document_->Space(1);
    layout_ = document_->layout;
    layout_->view = &view_;
    layout_->gridShown = 0;
  }
  virtual ~ScreenScene() {
    layout_->view = nullptr;
    document_->Free();
    if (options_.toolUnits) ReleaseToolsUnit();
    tb::SetGWorld(savedPort_, savedDevice_);
    tb::DisposeGWorld(world_);
    if (options_.shellDrawingCalls) InstallWindowsDrawingCalls(WindowsDrawingCalls{});
    SetEscapeKeySource(nullptr);
  }
  ScreenScene(const ScreenScene&) = delete;
  ScreenScene& operator=(const ScreenScene&) = delete;

  // Draws the space's elements inside `area` of the world, as an update does.
  void Draw(const tb::Rect& area = kWhole) {
    NoteEventFetched();
    tb::ClipRect(&area);
    store_->DrawElementList(area);
  }

 protected:
  TMainDocument* document_ = nullptr;
  TLayerHandler* store_ = nullptr;
  TLayOut* layout_ = nullptr;

 private:
  ScreenSceneOptions options_;
  tb::GWorldPtr world_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
  ScreenView view_;
};

}  // namespace bench
