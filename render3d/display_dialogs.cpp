#include "render3d/display_dialogs.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/memory_blocks.h"
#include "core/progress.h"
#include "document/element_list.h"
#include "platform/failures/failures.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/special_folders.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view.h"
#include "platform/resources/resource_strings.h"
#include "render3d/show3d.h"

std::int16_t gRenderOptionsPanel = 1;

namespace {

RenderOptionsDialogMaker gDialogMaker = nullptr;
MovieSettingsRunner gMovieRunner = nullptr;
ColourPicker gColourPicker = nullptr;

constexpr std::int16_t kUserCancelled = -128;
constexpr std::int32_t kPlaceholderPictureSize = 12800;
constexpr std::int16_t kMessagesList = 162;
constexpr std::int16_t kExportingPictureMessage = 145;

// Closes the dialog on every way out.
struct DialogCloser {
  TRenderOptionsDialog* dialog;
  ~DialogCloser() {
    if (dialog) dialog->Close();
  }
};

}  // namespace

RenderOptionsDialogMaker SetRenderOptionsDialogMaker(RenderOptionsDialogMaker maker) {
  RenderOptionsDialogMaker previous = gDialogMaker;
  gDialogMaker = maker;
  return previous;
}

RenderExportServices& DisplayExportServices() {
  static RenderExportServices services;
  return services;
}

bool RunRenderOptionsDialog(TShow3D& d) {
  const bool viewShown = d.view && d.view->IsShownOnScreen();
  if (viewShown) {
    const fw::VRect bounds = d.view->GetExtent();
    const auto h = static_cast<std::int16_t>(bounds.bottom - bounds.top);
    const auto w = static_cast<std::int16_t>(bounds.right - bounds.left);
    d.windowRect = {static_cast<std::int16_t>(-h / 2), static_cast<std::int16_t>(-w / 2),
                    static_cast<std::int16_t>(h / 2), static_cast<std::int16_t>(w / 2)};
  }
  if (!gDialogMaker) return false;
  TRenderOptionsDialog* dialog = gDialogMaker();
  if (!dialog) return false;
  bool changed = false, redraw = false, lightsOutdated = false;
  fw::IDType dismisser = 0;
  {
    DialogCloser closer{dialog};
    dialog->SetRenderOptionsScene(d, gRenderOptionsPanel);
    if (!viewShown) dialog->DimExportButton();
    dismisser = dialog->PoseModally();
    if (dismisser != fw::MakeID("cncl")) {
      dialog->FillRenderOptions();
      const tb::RGBColor background = d.backgroundColour;
      const double lens = d.lens;
      const std::int32_t budget = d.lightRasterBudget;
      const std::uint8_t natural = d.naturalLight, artificial = d.artificialLights;
      changed = dialog->ApplyRenderOptions();
      redraw = !(d.backgroundColour == background) || d.lens != lens;
      lightsOutdated = d.lightRasterBudget != budget || d.naturalLight != natural ||
                       d.artificialLights != artificial;
    }
    gRenderOptionsPanel = dialog->CurrentPanel();
  }
  if (redraw) RefreshDisplayWindows();
  if (lightsOutdated) ReleaseLightRecords(d);
  const RenderExportServices& services = DisplayExportServices();
  if (dismisser == kExportItem && services.hasCurrentDocument && services.hasCurrentDocument()) {
    if (d.renderedPicture && !changed) {
      const std::int16_t result = ExportRenderedPicture(d.renderedPicture);
      if (result != 0 && result != kUserCancelled) tb::Failure(result);
    } else {
      tb::OwnedHandle placeholder(AllocBlock(kPlaceholderPictureSize));
      if (services.chooseExportTarget && services.chooseExportTarget(placeholder.get()) &&
          services.postExportRender) {
        services.postExportRender(d);
      }
    }
  }
  if (dismisser == fw::kOkItem && services.invalidateViewWindow) services.invalidateViewWindow(d);
  return dismisser != fw::MakeID("cncl");
}

tb::FSSpec MakeFileSpec(std::int16_t volume, std::int32_t directory, const std::string& name) {
  tb::FSSpec spec{};
  (void)tb::FSMakeFSSpec(volume, directory, name, &spec);
  return spec;
}

std::int16_t ExportRenderedPicture(tb::Handle picture) {
  const RenderExportServices& services = DisplayExportServices();
  // Picture export through the platform's image exporters is always
  // there on this system (no version check is needed).
  ProgressEnd(true);
  tb::Str255 message;
  tb::GetIndString(message, kMessagesList, kExportingPictureMessage);
  StatusShowMessage(message);
  // A temporary picture file with a unique name, created exclusively.
  tb::FSSpec spec{};
  std::int16_t err = tb::NewUniqueTempFile("VRELTempPE", &spec);
  if (err != 0) return err;
  std::int16_t ref = 0;
  err = tb::FSpOpenDF(spec, tb::fsWrPerm, &ref);
  if (err == 0) {
    std::vector<std::uint8_t> zeros(512, 0);
    std::int32_t n = 512;
    err = tb::FSWrite(ref, &n, zeros.data());
    if (err == 0) {
      n = tb::GetHandleSize(picture);
      err = tb::FSWrite(ref, &n, tb::Deref(picture));
    }
    const std::int16_t closeErr = tb::FSClose(ref);
    if (err == 0) err = closeErr;
  }
  if (err == 0) {
    err = services.exportPictureFileByDialog ? services.exportPictureFileByDialog(spec)
                                             : kUserCancelled;
  }
  (void)tb::FSpDelete(spec);
  return err;
}

MovieSettingsRunner SetMovieSettingsRunner(MovieSettingsRunner runner) {
  MovieSettingsRunner previous = gMovieRunner;
  gMovieRunner = runner;
  return previous;
}

tb::Handle RunMovieSettingsDialog(std::int16_t frameSize[2], TLayerG* elementList,
                                  MovieSettings& walkTool, const std::string& title) {
  if (!gMovieRunner) return tb::kNoHandle;
  MovieSettingsValues values;
  values.compressor = walkTool.compressor;
  values.intervalShown = std::round(walkTool.frameInterval / 65536.0 * 3.0 * 100.0) / 100.0;
  values.width = frameSize[1];
  values.height = frameSize[0];
  values.rangeOn = walkTool.firstFrame != 0 || walkTool.lastFrame != 0;
  values.from = walkTool.firstFrame;
  values.to = walkTool.lastFrame;
  if (gMovieRunner(title, elementList, values) != fw::kOkItem) return tb::kNoHandle;
  walkTool.compressor = values.compressor;
  walkTool.frameInterval =
      static_cast<std::int32_t>(std::lround(values.intervalShown / 3.0 * 65536.0));
  frameSize[1] = values.width;
  frameSize[0] = values.height;
  walkTool.firstFrame = values.rangeOn ? values.from : 0;
  walkTool.lastFrame = values.rangeOn ? values.to : 0;
  return values.chosenPath;
}

ORB_FW_DEFINE_CLASS(TColorButton, TButton)

ColourPicker SetColourPicker(ColourPicker picker) {
  ColourPicker previous = gColourPicker;
  gColourPicker = picker;
  return previous;
}

void TColorButton::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                  const tb::EventRecord* event) {
  fw::TButton::RespondToEvent(eventNumber, source, event);
  if (eventNumber != fw::mButtonHit || !gColourPicker) return;
  tb::RGBColor picked = colour;
  if (gColourPicker(picked)) colour = picked;
}
