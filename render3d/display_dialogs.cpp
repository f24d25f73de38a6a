/*
 * Runs the modal dialogs of the 3D display and turns a finished rendering into a picture file. The
 * render options dialog and the services around it are installed from outside, through
 * SetRenderOptionsDialogMaker and DisplayExportServices, and an export from that dialog needs
 * both. Leaving it by its export item either writes the kept picture at once or notes a pending
 * export on the display and posts a render. The two movie settings runners share one helper, which
 * loads the window from a settings block and writes the block back only on OK.
 */
#include "render3d/display_dialogs.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "attributes/colour_picker.h"
#include "core/memory_blocks.h"
#include "core/progress.h"
#include "document/element_list.h"
#include "platform/failures/failures.h"
#include "platform/files/file_io.h"
#include "platform/files/file_ops.h"
#include "platform/files/special_folders.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view.h"
#include "platform/framework/window.h"
#include "platform/quickdraw/picture_files.h"
#include "platform/resources/resource_strings.h"
#include "render3d/export/picture_file_export.h"
#include "render3d/show3d.h"
#include "render3d/walk_chooser.h"
#include "tools/tool_kinds.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

// Shared by all runs of the dialog: it picks the opening panel and is written back even after a
// cancel.
std::int16_t gRenderOptionsPanel = 1;

namespace {

// While this is null, RunRenderOptionsDialog answers false, just as for a cancel.
RenderOptionsDialogMaker gDialogMaker = nullptr;

constexpr std::int16_t kUserCancelled = -128;
constexpr std::int32_t kPlaceholderPictureSize = 12800;
constexpr std::int16_t kMessagesList = 162;
constexpr std::int16_t kExportingPictureMessage = 145;

// Closes the dialog on every way out.
struct DialogCloser {
  // Close also releases the dialog, so the pointer is dead once the closer's block ends; what
  // later steps need is copied into locals before that.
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

// The one instance is built on the first call, so a window can install its hooks at any time. A
// hook left null is skipped by the runner.
RenderExportServices& DisplayExportServices() {
  static RenderExportServices services;
  return services;
}

// True means only that the dialog was not cancelled, not that a setting changed. The display's
// rectangle is brought up to date first, even when no dialog can be built.
bool RunRenderOptionsDialog(TShow3D& d) {
  const bool viewShown = d.view && d.view->IsShownOnScreen();
  if (viewShown) {
    const fw::VRect bounds = d.view->GetExtent();
    const auto h = static_cast<std::int16_t>(bounds.bottom - bounds.top);
    const auto w = static_cast<std::int16_t>(bounds.right - bounds.left);
    // The view's size, centred on zero. The halves truncate towards zero: a view 301 high and 400
    // wide gives -150, -200, 150, 200.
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
    // Every ending but cancel stores the settings, the export item included.
    if (dismisser != fw::MakeID("cncl")) {
      dialog->FillRenderOptions();
      // FillRenderOptions fills only the dialog's own copies, so the display still holds the old
      // values here. They are kept to tell, after ApplyRenderOptions, what must be redone: a new
      // lens or background asks for a redraw, a new raster budget or light setting for the release
      // of the light records.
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
    // The kept picture matches the settings only if applying them changed nothing; otherwise a new
    // rendering has to be made for the export.
    if (d.renderedPicture && !changed) {
      const std::int16_t result = ExportRenderedPicture(d.renderedPicture);
      // A cancel in the save dialog is an ordinary end; other nonzero results are raised as
      // failures.
      if (result != 0 && result != kUserCancelled) tb::Failure(result);
    } else {
      // The dialog shows a blank placeholder of the picture to come.
      const std::vector<std::uint8_t> placeholder(kPlaceholderPictureSize, 0);
      ExportRecord* record = ChooseExportTarget(placeholder);
      if (record && services.postExportRender) {
        // Set before the post, because the command receives only the display and finds its target
        // there.
        d.pendingExport = record;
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

// Answers 0 or the first error met. Once the temporary file exists, a failing step does not return
// but runs on to the deletion at the end, so err is tested before each further step.
std::int16_t ExportRenderedPicture(tb::Handle picture, const ExportRecord* record) {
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
    // A picture file starts with a 512-byte header ahead of the picture data; zeros serve for it.
    std::vector<std::uint8_t> zeros(512, 0);
    std::int32_t n = 512;
    err = tb::FSWrite(ref, &n, zeros.data());
    if (err == 0) {
      // The picture in memory keeps its size word and frame in the
      // machine's order; a picture file holds them big-endian, as the
      // exporter reads them.
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(tb::Deref(picture));
      // The header is flipped in a copy, so the picture in memory keeps the machine's order and
      // can still be drawn.
      std::vector<std::uint8_t> data(bytes, bytes + tb::GetHandleSize(picture));
      tb::FlipPictureHeader(data);
      n = std::int32_t(data.size());
      err = tb::FSWrite(ref, &n, data.data());
    }
    // The file is closed even after a failed write, and before the exporter opens it by path. A
    // close error counts only when nothing failed earlier, so the first cause is the one reported.
    const std::int16_t closeErr = tb::FSClose(ref);
    if (err == 0) err = closeErr;
  }
  if (err == 0) {
    std::filesystem::path path;
    err = tb::FSpGetFullPath(spec, &path);
    if (err == 0) err = ExportPictureFile(record, path);
  }
  (void)tb::FSpDelete(spec);
  return err;
}

namespace {

constexpr fw::IDType kSettingsView = fw::MakeID("VW01");
constexpr fw::IDType kCompressorCluster = fw::MakeID("StCl");
constexpr fw::IDType kIntervalField = fw::MakeID("StIn");
constexpr fw::IDType kWidthField = fw::MakeID("MvZH");
constexpr fw::IDType kHeightField = fw::MakeID("MvZV");
constexpr fw::IDType kRangeCheck = fw::MakeID("rfro");
constexpr fw::IDType kFromField = fw::MakeID("from");
constexpr fw::IDType kToField = fw::MakeID("to  ");
constexpr fw::IDType kPathList = fw::MakeID("TeLi");

}  // namespace

namespace {

// Answers none when the window or its settings view is missing, on any ending but OK, and when no
// path is selected. The chooser and the list are optional; without the list an OK still stores the
// settings but answers none.
tb::Handle RunMovieSettings(std::int16_t frameSize[2], TLayerG* elementList,
                            MovieSettings& walkTool, const std::string& title, TWalkThrough* tool) {
  fw::DialogScope scope{fw::NewWindowFromTemplate(kMovieSettingsViewId), fw::GetCurrentTarget()};
  if (!scope.window) return tb::kNoHandle;
  scope.window->SetTitle(title);
  auto* view = dynamic_cast<TMyDialView*>(scope.window->FindSubviewById(kSettingsView));
  if (!view) return tb::kNoHandle;
  auto* chooser = dynamic_cast<TChoosePathWindow*>(scope.window);
  if (chooser) chooser->tool = tool;
  auto* list = dynamic_cast<TWayTextListView*>(scope.window->FindSubviewById(kPathList));
  if (list) list->FillFromList(elementList);
  view->SelectRadioIndexById(kCompressorCluster, walkTool.compressor);
  view->SetFormatRealById(kIntervalField, walkTool.frameInterval / 65536.0 * 3.0, tb::Str255(), 2);
  view->SetNumberById(kWidthField, frameSize[1]);
  view->SetNumberById(kHeightField, frameSize[0]);
  // A range of 0 to 0 stands for no range, so the box is ticked when either end is set.
  view->SetCheckById(kRangeCheck, walkTool.firstFrame != 0 || walkTool.lastFrame != 0);
  view->SetNumberById(kFromField, walkTool.firstFrame);
  view->SetNumberById(kToField, walkTool.lastFrame);
  if (chooser) {
    chooser->UpdateInfo();
    // The custom speed, the dialog's first field, is dimmed unless the
    // custom speed is chosen: the keys go to the picture width then.
    if (fw::TView* interval = view->FindSubviewById(kIntervalField); interval && interval->IsDimmed())
      view->FocusFieldById(kWidthField);
  }
  if (RunModalDialogView(scope.window) != fw::kOkItem) return tb::kNoHandle;
  walkTool.compressor = view->GetRadioIndexById(kCompressorCluster);
  // Undoes the threefold display: 2.00 gives 43690.67, rounded to 43691, which shows as 2.00
  // again. Truncating would store 43690.
  walkTool.frameInterval = static_cast<std::int32_t>(
      std::lround(view->GetFormatRealById(kIntervalField) / 3.0 * 65536.0));
  frameSize[1] = static_cast<std::int16_t>(view->GetNumberById(kWidthField));
  frameSize[0] = static_cast<std::int16_t>(view->GetNumberById(kHeightField));
  const bool range = view->GetCheckById(kRangeCheck);
  // A cleared box stores 0 and 0 whatever the fields hold, so it comes up cleared next time.
  walkTool.firstFrame = range ? view->GetNumberById(kFromField) : 0;
  walkTool.lastFrame = range ? view->GetNumberById(kToField) : 0;
  return list ? list->SelectedPath() : tb::kNoHandle;
}

}  // namespace

tb::Handle RunMovieSettingsDialog(std::int16_t frameSize[2], TLayerG* elementList,
                                  MovieSettings& walkTool, const std::string& title) {
  return RunMovieSettings(frameSize, elementList, walkTool, title, nullptr);
}

tb::Handle RunMovieSettingsDialog(std::int16_t frameSize[2], TLayerG* elementList,
                                  TWalkThrough& tool, const std::string& title) {
  // The speed choice and the custom speed take the dialog's 'StCl' and
  // 'StIn'; the range its check box and fields.
  MovieSettings settings;
  settings.compressor = tool.movie.speedChoice;
  settings.frameInterval = tool.movie.customSpeed;
  settings.firstFrame = tool.firstFrame;
  settings.lastFrame = tool.lastFrame;
  const tb::Handle path = RunMovieSettings(frameSize, elementList, settings, title, &tool);
  // The dialog worked on a local block, so an OK without a chosen path drops these four settings
  // just as a cancel does.
  if (!path) return tb::kNoHandle;
  tool.movie.speedChoice = settings.compressor;
  tool.movie.customSpeed = settings.frameInterval;
  tool.firstFrame = settings.firstFrame;
  tool.lastFrame = settings.lastFrame;
  return path;
}

ORB_FW_DEFINE_CLASS(TColorButton, TButton)

void TColorButton::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                  const tb::EventRecord* event) {
  fw::TButton::RespondToEvent(eventNumber, source, event);
  if (eventNumber != fw::mButtonHit) return;
  // The chooser works on a copy; unless it answers true, the button keeps its colour.
  tb::RGBColor picked = colour;
  if (RunColourChooser(picked)) colour = picked;
}
