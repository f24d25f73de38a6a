/*
 * Turns an export or import command into a call on a registered writer or reader. The chosen
 * file's type becomes a format index, the index picks a route from a fixed table, and the route
 * picks both the option dialog to show and the registered procedure to run. The dialogs store
 * their answers in the document's exchange settings, which travel to the procedure inside an
 * ExchangeRequest, so a dialog has to finish before its reader or writer starts. Procedures have
 * to be registered before a command needs them; otherwise the kind is refused with an alert. The
 * walk-through movie export takes a separate path, pulling frames one by one from an installable
 * source.
 */
#include "document/exchange_dispatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>
#include <utility>

#include "core/alerts.h"
#include "core/file_kinds.h"
#include "core/layout.h"
#include "core/picture_helpers.h"
#include "core/user_abort.h"
#include "document/document_commands.h"
#include "document/document_windows.h"
#include "document/drawing_scale.h"
#include "document/file_handler.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/files/file_types.h"
#include "platform/framework/application.h"
#include "platform/framework/control_popup.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/user_interaction.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_strings.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/my_dial_view.h"

namespace {

namespace fs = std::filesystem;

// These ids find controls inside the dialog templates, and several dialogs share them: the Flip
// item, for instance, serves text export, text import and DWG export. Changing one here means
// changing every template that carries it.
constexpr fw::IDType kViewId = fw::MakeID("VW01");
constexpr fw::IDType kFlipItem = fw::MakeID("Flip");
constexpr fw::IDType kIndexItem = fw::MakeID("Inde");
constexpr fw::IDType kAbsoluteItem = fw::MakeID("AbRe");
constexpr fw::IDType kCoordinatesItem = fw::MakeID("Coor");
constexpr fw::IDType kLibrariesItem = fw::MakeID("Libs");
constexpr fw::IDType kPlatformItem = fw::MakeID("Plat");
constexpr fw::IDType kLayersItem = fw::MakeID("Laye");
constexpr fw::IDType kResolutionItem = fw::MakeID("Edpi");
constexpr fw::IDType kUnitItem = fw::MakeID("PopU");
constexpr fw::IDType kVersionItem = fw::MakeID("PopV");
constexpr fw::IDType kBlackItem = fw::MakeID("Blac");
constexpr fw::IDType kSourceCluster = fw::MakeID("RaCl");
constexpr fw::IDType kArchitecturalItem = fw::MakeID("Arch");
constexpr fw::IDType kEngineeringItem = fw::MakeID("Inge");
constexpr fw::IDType kTypedScaleItem = fw::MakeID("EsRe");
constexpr fw::IDType kMessageItem = fw::MakeID("Mesg");

constexpr std::int16_t kWalkStringsId = 320;
constexpr std::int16_t kWalkTitleItem = 4;
// Lower limit for a typed scale. It replaces zero and negative entries, so the factor handed on is
// always positive.
constexpr double kSmallestScale = 1e-7;

// ---- The format table ---------------------------------------------------------------------

struct FormatRoutes {
  // Export and import are routed separately because the two directions can differ: entry 7 writes
  // through kRasterEps but reads through kFilterEngine.
  ExchangeRoute exportRoute;
  ExchangeRoute importRoute;
};

// Indexes 1 to 29.
constexpr std::array<FormatRoutes, 29> kFormatRoutes = {{
    {ExchangeRoute::kNativeDrawing, ExchangeRoute::kNotImportable},        // 1 'QBDa'
    {ExchangeRoute::kText, ExchangeRoute::kText},                          // 2 'TEXT'
    {ExchangeRoute::kDwgDxf, ExchangeRoute::kDwgDxf},                      // 3 'DXF ' mode 1
    {ExchangeRoute::kPicture, ExchangeRoute::kPicture},                    // 4 'PICT'
    {ExchangeRoute::k3dmf, ExchangeRoute::k3dmf},                          // 5 '3DMF'
    {ExchangeRoute::kFilterEngine, ExchangeRoute::kFilterEngine},          // 6 'CGM '
    {ExchangeRoute::kRasterEps, ExchangeRoute::kFilterEngine},             // 7 'EPSF'
    {ExchangeRoute::kFilterEngine, ExchangeRoute::kFilterEngine},          // 8 'GIF '
    {ExchangeRoute::kFilterEngine, ExchangeRoute::kFilterEngine},          // 9 'HPGL'
    {ExchangeRoute::kFilterEngine, ExchangeRoute::kFilterEngine},          // 10 'IGES'
    {ExchangeRoute::kPictureAtResolution, ExchangeRoute::kFilterEngine},   // 11 'JPEG'
    {ExchangeRoute::kPictureAtResolution, ExchangeRoute::kFilterEngine},   // 12 'PNG '
    {ExchangeRoute::kPictureAtResolution, ExchangeRoute::kFilterEngine},   // 13 'TIFF'
    {ExchangeRoute::kDwgDxf, ExchangeRoute::kDwgDxf},                      // 14 'DWG '
    {ExchangeRoute::kDwgDxf, ExchangeRoute::kDwgDxf},                      // 15 'DXF '
    {ExchangeRoute::kFilterEngine, ExchangeRoute::kFilterEngine},          // 16 'AI  '
    {ExchangeRoute::kPictureAtResolution, ExchangeRoute::kFilterEngine},   // 17 'BMP '
    {ExchangeRoute::kFilterEngine, ExchangeRoute::kFilterEngine},          // 18 'WMF '
    {ExchangeRoute::kFilterEngine, ExchangeRoute::kFilterEngine},          // 19 'DWF '
    {ExchangeRoute::kNothing, ExchangeRoute::kNotImportable},              // 20
    {ExchangeRoute::kNothing, ExchangeRoute::kNotImportable},              // 21
    {ExchangeRoute::kNothing, ExchangeRoute::kNotImportable},              // 22
    {ExchangeRoute::kNothing, ExchangeRoute::kNotImportable},              // 23
    {ExchangeRoute::kNothing, ExchangeRoute::kNotImportable},              // 24
    {ExchangeRoute::kNothing, ExchangeRoute::kNotImportable},              // 25
    {ExchangeRoute::kNothing, ExchangeRoute::kNotImportable},              // 26
    {ExchangeRoute::kPictureAtResolution, ExchangeRoute::kNotImportable},  // 27 '8BPS'
    {ExchangeRoute::kPictureAtResolution, ExchangeRoute::kNotImportable},  // 28 'qtif'
    {ExchangeRoute::kNativeTemplate, ExchangeRoute::kNotImportable},       // 29 'QBDt'
}};

// Sizes the procedure tables by the last route, so kFilterEngine has to stay the highest
// enumerator. A route added after it would index past the end of both tables.
constexpr std::size_t kRouteCount = static_cast<std::size_t>(ExchangeRoute::kFilterEngine) + 1;
// The table lives inside a function so that it is built on first use. A unit that registers its
// writer during static initialization therefore finds it ready, whatever the initialization order
// of the files.
std::array<ExchangeProc, kRouteCount>& Writers() {
  static std::array<ExchangeProc, kRouteCount> writers;
  return writers;
}
std::array<ExchangeProc, kRouteCount>& Readers() {
  static std::array<ExchangeProc, kRouteCount> readers;
  return readers;
}

double NoScaleListFactor(bool, std::int16_t) { return 1.0; }
// Never null, because SetScaleListFactor puts the default back when it is given null. The dialogs
// can call it without a check.
ScaleListFactor gScaleListFactor = NoScaleListFactor;

void AlertFromList(std::int16_t listId, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, listId, item);
  AlertOk(text);
}

void AlertUnsupportedKind() { AlertFromList(kExchangeStringsId, kUnsupportedKindItem); }

// The drawing's own kind ('DXF ' counts as the native DXF in mode 1).
std::int16_t FormatIndexOf(fw::OSType type, const TMainDocument& document) {
  return ImportKindForType(type, document.IsDrafting2D());
}

// Runs a writer on the chosen file. When it fails, what it wrote goes: a
// file that was not there before, or one it began to rewrite, is deleted;
// then its error is raised about that file.
void RunWriter(ExchangeRoute route, TMainDocument& document, const fs::path& path,
               std::int16_t formatIndex) {
  // The error_code overloads keep file system trouble from throwing here, so the writer's own
  // result is what gets reported.
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  // Time and size are noted before the writer runs, since afterwards nothing else could tell an
  // untouched file from a half rewritten one.
  const fs::file_time_type before = existed ? fs::last_write_time(path, ec) : fs::file_time_type{};
  const std::uintmax_t sizeBefore = existed ? fs::file_size(path, ec) : 0;
  ExchangeRequest request{&document, path, formatIndex, &document.exchangeSettings};
  // Callers check HasExchangeWriter first; this call relies on the table entry being filled.
  const std::int16_t result = Writers()[static_cast<std::size_t>(route)](request);
  if (result == 0) return;
  if (fs::exists(path, ec)) {
    // A file that did not exist before is deleted without further comparison. An existing one goes
    // only if its time or size changed: a 4096-byte file that still has 4096 bytes and the same
    // time was not begun, so the user's old copy stays.
    const bool touched = !existed || fs::last_write_time(path, ec) != before ||
                         fs::file_size(path, ec) != sizeBefore;
    if (touched) fs::remove(path, ec);
  }
  // Cancelling comes after the clean-up, so a cancelled export leaves no partial file either. It
  // is raised as a cancellation rather than as a file error.
  if (result == tb::kUserCanceledErr) fw::FailCancelled();
  tb::FileFailure(result, path.string(), tb::FileAction::kSave);
}

// Runs a reader on the chosen file and raises its failure as an open error about that file. Unlike
// RunWriter it deletes nothing, because the file is the user's source. The caller has already made
// sure that a reader is registered.
void RunReader(ExchangeRoute route, TMainDocument& document, const fs::path& path,
               std::int16_t formatIndex) {
  ExchangeRequest request{&document, path, formatIndex, &document.exchangeSettings};
  const std::int16_t result = Readers()[static_cast<std::size_t>(route)](request);
  if (result == 0) return;
  if (result == tb::kUserCanceledErr) fw::FailCancelled();
  tb::FileFailure(result, path.string(), tb::FileAction::kOpen);
}

// A dialog window of the kit with its content view.
struct OptionDialog {
  // Has to be declared before view: members are initialized in declaration order, and view is
  // looked up in scope.window.
  fw::DialogScope scope;
  TMyDialView* view;
  explicit OptionDialog(std::int16_t id)
      : scope{fw::MakeDialogWindow(id), fw::GetCurrentTarget()},
        view(dynamic_cast<TMyDialView*>(scope.window->FindSubviewById(kViewId))) {
    // Raised when the template has no TMyDialView under the view id, so the dialog functions can
    // use view without a null check. The scope is already built by then and is still destroyed
    // when the constructor throws.
    if (!view) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog " + std::to_string(id));
  }
  // Only the OK item counts as confirmation; any other way out returns false, and the callers then
  // leave their settings as they were.
  bool Run() { return RunModalDialogView(scope.window) == fw::kOkItem; }
  fw::TPopup* Popup(fw::IDType id) {
    // Gives null when the item is absent or is not a pop-up, so callers have to test the result.
    return dynamic_cast<fw::TPopup*>(scope.window->FindSubviewById(id));
  }
  void ShowMessage(std::int16_t message) {
    tb::Str255 text;
    // Message 0 means no message: the string list is not consulted, and the item is set from a
    // default-constructed string.
    if (message != 0) tb::GetIndString(text, kDwgDialogMessagesId, message);
    view->SetTextById(kMessageItem, text);
  }
};

// ---- The walk-through movie ---------------------------------------------------------------

// The walk-through tool's unit installs the source that films its path.
// Without it (the 3D display not linked in) the export runs through every
// step with one frame of the display's default movie size, and no frame
// comes, so the movie ends with alert 162/130.
CompressionDialogRunner gCompressionDialog = nullptr;

class UnfilmedWalkSource : public WalkMovieSource {
 public:
  bool ChoosePath(TMainDocument&, const std::string&, WalkMoviePlan* plan) override {
    // Supplies the name part of the suggested movie file. The rest of the plan keeps its defaults,
    // from which ExportWalkMovie works out range, rate and frame size.
    plan->pathName = "Path";
    return true;
  }
  bool PreparePath(TMainDocument&) override { return true; }
  tb::PicHandle FramePicture(std::int32_t) override { return tb::PicHandle{}; }
  void EndPreview(TMainDocument&) override {}
  // The compression settings dialog on the movie's compression settings.
  void RunCompressionSettings(TMainDocument&) override {
    // Without an installed runner the command does nothing. With one, it is handed the shared
    // settings that ExportWalkMovie later copies.
    if (gCompressionDialog) (void)gCompressionDialog(WalkMovieCompression());
  }
};

UnfilmedWalkSource gUnfilmedWalkSource;
// Never null: SetWalkMovieSource falls back to the unfilmed source, so the export and the settings
// command use it unchecked.
WalkMovieSource* gWalkSource = &gUnfilmedWalkSource;
std::int32_t gFrameCounter = 0;

}  // namespace

// ---- Routes and registry ------------------------------------------------------------------

ExchangeRoute ExportRouteFor(std::int16_t formatIndex) {
  // Format indexes count from 1 and the array from 0, so index 11 reads slot 10. Index 0, negative
  // values and anything above 29 yield kNothing, which makes ExportDocumentAs return without an
  // alert.
  if (formatIndex < 1 || formatIndex > static_cast<std::int16_t>(kFormatRoutes.size())) {
    return ExchangeRoute::kNothing;
  }
  return kFormatRoutes[static_cast<std::size_t>(formatIndex - 1)].exportRoute;
}

ExchangeRoute ImportRouteFor(std::int16_t formatIndex) {
  // An index outside 1 to 29 counts as not importable, which ImportFileInto answers with the
  // unsupported kind alert.
  if (formatIndex < 1 || formatIndex > static_cast<std::int16_t>(kFormatRoutes.size())) {
    return ExchangeRoute::kNotImportable;
  }
  return kFormatRoutes[static_cast<std::size_t>(formatIndex - 1)].importRoute;
}

// Each route holds one writer, so a second registration replaces the first. Formats that share a
// route share the writer too, which can tell them apart by the format index in the request.
void RegisterExchangeWriter(ExchangeRoute route, ExchangeProc writer) {
  Writers()[static_cast<std::size_t>(route)] = std::move(writer);
}

// The reader table is separate from the writer table, so a unit may support one direction only.
void RegisterExchangeReader(ExchangeRoute route, ExchangeProc reader) {
  Readers()[static_cast<std::size_t>(route)] = std::move(reader);
}

bool HasExchangeWriter(ExchangeRoute route) {
  // An entry never registered, or registered empty, tests false.
  return static_cast<bool>(Writers()[static_cast<std::size_t>(route)]);
}

bool HasExchangeReader(ExchangeRoute route) {
  return static_cast<bool>(Readers()[static_cast<std::size_t>(route)]);
}

// Returns the previous function so that a caller can restore it later. Null brings back the
// default factor of 1.0.
ScaleListFactor SetScaleListFactor(ScaleListFactor factor) {
  return std::exchange(gScaleListFactor, factor ? factor : NoScaleListFactor);
}

// ---- Export -------------------------------------------------------------------------------

void ExportDocumentAs(TMainDocument& document, std::int16_t command) {
  document.CommitLastCommand();
  // A document without a file gets a file object first, because the type and creator for the
  // chosen file are copied from it.
  if (!document.GetFile()) document.SetFile(document.CreateFileObject());
  fw::TFile* own = document.GetFile();
  if (!own) tb::Failure(-108);
  auto* chosen = new fw::TFile();
  bool chosenOwned = true;
  // Frees the chosen file on every early return and on a raised failure, until chosenOwned is
  // cleared.
  tb::ScopeExit release([&] {
    if (chosenOwned) chosen->Free();
  });
  chosen->IFile(own->GetFileType(), own->GetCreator(), true, fw::ResourceForkUsage::kNotUsed,
                false);
  if (own->HasSpecification()) chosen->Specify(own->GetPath());
  // The dialog writes the user's choice into chosen, leaving the document's own file object alone.
  // The type read back from chosen decides the format.
  document.GetFileHandler()->RunSaveAsDialog(kSaveAsTemplateCommand, *chosen);
  if (!chosen->HasSpecification() || chosen->GetFileType() == 0x20202020) return;

  ExchangeSettings& settings = document.exchangeSettings;
  const std::int16_t index = FormatIndexOf(chosen->GetFileType(), document);
  // The index is stored before the route is checked, so it stays in the settings even if the
  // export is then refused or cancelled.
  settings.kind = index;
  const ExchangeRoute route = ExportRouteFor(index);
  const fs::path path = chosen->GetPath();
  switch (route) {
    case ExchangeRoute::kNothing:
    case ExchangeRoute::kNotImportable:
      return;
    case ExchangeRoute::kNativeDrawing:
    case ExchangeRoute::kNativeTemplate: {
      // Save as Template keeps its meaning when the dialog is left at the
      // drawing kind: the copy is written as a template, and the document
      // stays with its own file.
      const bool asTemplate =
          route == ExchangeRoute::kNativeTemplate || command == kSaveAsTemplateCommand;
      // The save command owns the chosen file from here on.
      chosenOwned = false;
      RunSaveCommand(document, asTemplate ? kSaveAsTemplateCommand : kSaveAsCommand, chosen);
      if (!asTemplate) {
        if (fw::TApplication* app = fw::GetApplication()) app->InvalidateMenus();
      }
      return;
    }
    case ExchangeRoute::k3dmf:
      // This route is settled inside the switch because it needs the 3D library as well as a
      // writer, and has its own message when either is missing. It has no option dialog.
      if (!QuickDraw3DAvailable() || !HasExchangeWriter(route)) {
        AlertFromList(kMessageListId, kNo3DExchangeMessage);
        return;
      }
      RunWriter(route, document, path, index);
      return;
    default:
      break;
  }
  // The exchange units register their writers at start-up; a kind whose
  // unit is not linked in has none and is refused.
  if (!HasExchangeWriter(route)) {
    AlertUnsupportedKind();
    return;
  }
  // Only three routes ask for options; the others go straight to the writer. A cancelled dialog
  // returns before RunWriter, so the target file is not touched. The writer finds the confirmed
  // values in the same settings object through its request.
  bool confirmed = true;
  if (route == ExchangeRoute::kText) confirmed = RunTextExportDialog(settings);
  if (route == ExchangeRoute::kPicture) confirmed = RunPictureResolutionDialog(settings);
  if (route == ExchangeRoute::kDwgDxf) confirmed = RunDwgExportDialog(settings);
  if (!confirmed) return;
  RunWriter(route, document, path, index);
}

// ---- Import -------------------------------------------------------------------------------

void ImportFileInto(TMainDocument& document, std::int16_t command) {
  fw::TApplication* app = fw::GetApplication();
  std::vector<fs::path> files;
  // Without an application object, or when choosing is cancelled, the import ends before any
  // setting changes and before the redraw is armed.
  if (!app || !app->ChooseDocuments(command, &files)) return;
  if (files.empty()) tb::Failure(-108);
  // One import reads one file; further files in the selection are ignored.
  const fs::path path = files.front();
  ExchangeSettings& settings = document.exchangeSettings;
  // The kind is taken from the file name, not from the contents.
  const std::int16_t index = FormatIndexOf(tb::FileTypeForName(path.filename().string()), document);
  settings.importFormat = index;
  const ExchangeRoute route = ImportRouteFor(index);
  // From here on every exit redraws the drawing windows, including refusals, a cancelled dialog
  // and a failure raised by the reader, which may already have added objects.
  tb::ScopeExit redraw([&] { RedrawDrawingWindows(document); });
  if (route == ExchangeRoute::kNotImportable || route == ExchangeRoute::kNothing) {
    AlertUnsupportedKind();
    return;
  }
  // Tested before the general reader check so that a missing 3D library or reader gives the 3D
  // message rather than the unsupported kind alert.
  if (route == ExchangeRoute::k3dmf && (!QuickDraw3DAvailable() || !HasExchangeReader(route))) {
    AlertFromList(kMessageListId, kNo3DExchangeMessage);
    return;
  }
  // The exchange units register their readers at start-up; a kind whose
  // unit is not linked in has none and is refused.
  if (!HasExchangeReader(route)) {
    AlertUnsupportedKind();
    return;
  }
  // An empty file holds no drawing in any format: it is refused before a
  // reader (or its option dialog) sees it.
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  // The error is tested along with the size because file_size returns the largest possible value
  // on failure, not zero. A file whose size cannot be read thus gets the same alert as an empty
  // one.
  if (ec || size == 0) {
    tb::Str255 name(path.filename().string());
    // The file name is set before the alert is shown, as the alert's first parameter.
    SetAlertParams(name, tb::Str255(), tb::Str255());
    AlertFromList(kMessageListId, kEmptyImportFileMessage);
    return;
  }
  bool confirmed = true;
  if (route == ExchangeRoute::kText) confirmed = RunTextImportDialog(settings);
  // Confirming this dialog already changes the drawing's scale, so the reader starts on the
  // rescaled document. Message 0 shows no extra text.
  if (route == ExchangeRoute::kDwgDxf) confirmed = RunImportScaleDialog(settings, 0, document);
  if (!confirmed) return;
  RunReader(route, document, path, index);
}

// ---- The option dialogs -------------------------------------------------------------------

bool RunTextExportDialog(ExchangeSettings& s) {
  OptionDialog dialog(kTextExportViewId);
  TMyDialView& v = *dialog.view;
  v.SetCheckById(kFlipItem, s.textFlip != 0);
  v.SetCheckById(kIndexItem, s.textIndex != 0);
  v.SetCheckById(kAbsoluteItem, s.textAbsolute != 0);
  // The setting counts from 0 and the pop-up from 1, so a stored 1 selects item 2. The value is
  // shifted back by one when it is read after OK.
  v.SetControlValueById(kCoordinatesItem, s.textCoordinates + 1);
  v.SetControlValueById(kLibrariesItem, s.textLibraries);
  v.SetControlValueById(kPlatformItem, s.textPlatform);
  // Only the first two coordinate choices are offered here.
  fw::TPopup* coordinates = dialog.Popup(kCoordinatesItem);
  if (coordinates) {
    for (std::int16_t item = 3; item <= 6; ++item) coordinates->EnableItem(item, false);
  }
  // Declared after the dialog, so it runs first on the way out, while the pop-up still exists. It
  // covers OK, cancel and a raised failure.
  tb::ScopeExit enableAgain([&] {
    if (coordinates) {
      for (std::int16_t item = 3; item <= 6; ++item) coordinates->EnableItem(item, true);
    }
  });
  // Nothing has been written to the settings up to here, so cancelling keeps the earlier options.
  if (!dialog.Run()) return false;
  s.textFlip = v.GetCheckById(kFlipItem) ? 1 : 0;
  s.textIndex = v.GetCheckById(kIndexItem) ? 1 : 0;
  s.textAbsolute = v.GetCheckById(kAbsoluteItem) ? 1 : 0;
  s.textCoordinates = v.GetControlValueById(kCoordinatesItem) - 1;
  s.textLibraries = static_cast<std::int16_t>(v.GetControlValueById(kLibrariesItem));
  s.textPlatform = static_cast<std::int16_t>(v.GetControlValueById(kPlatformItem));
  return true;
}

// Edits the resolution kept in the settings. ExportDocumentAs shows it for the kPicture route;
// kPictureAtResolution goes to its writer without asking.
bool RunPictureResolutionDialog(ExchangeSettings& s) {
  OptionDialog dialog(kPictureResolutionViewId);
  dialog.view->SetNumberById(kResolutionItem, s.resolution);
  if (!dialog.Run()) return false;
  s.resolution = static_cast<std::int16_t>(dialog.view->GetNumberById(kResolutionItem));
  return true;
}

// Flip and layers for import have their own fields, so changing them here leaves the export's
// textFlip alone.
bool RunTextImportDialog(ExchangeSettings& s) {
  OptionDialog dialog(kTextImportViewId);
  dialog.view->SetCheckById(kFlipItem, s.importFlip != 0);
  dialog.view->SetCheckById(kLayersItem, s.importLayers != 0);
  if (!dialog.Run()) return false;
  s.importFlip = dialog.view->GetCheckById(kFlipItem) ? 1 : 0;
  s.importLayers = dialog.view->GetCheckById(kLayersItem) ? 1 : 0;
  return true;
}

std::int32_t DwgUnitCodeForItem(std::int16_t item) {
  // The codes are not consecutive, hence the table: item 4 stands for code 6. An item outside 1 to
  // 4, such as 0, gives code 1.
  constexpr std::int32_t kCodes[] = {1, 2, 3, 6};
  return item >= 1 && item <= 4 ? kCodes[item - 1] : 1;
}

std::int16_t DwgUnitItemForCode(std::int32_t code) {
  // Searches through DwgUnitCodeForItem, so both directions share one table. Code 6 gives item 4;
  // code 5 matches nothing and falls back to item 1.
  for (std::int16_t item = 1; item <= 4; ++item) {
    if (DwgUnitCodeForItem(item) == code) return item;
  }
  return 1;
}

std::int16_t DwgVersionCodeForItem(std::int16_t item) {
  // Items 1 to 4 stand for the consecutive codes 4 to 7, so item 2 gives 5. Any other item gives
  // 4.
  return item >= 1 && item <= 4 ? static_cast<std::int16_t>(item + 3) : 4;
}

std::int16_t DwgVersionItemForCode(std::int16_t code) {
  // The inverse of DwgVersionCodeForItem: code 7 gives item 4. A code outside 4 to 7 shows as item
  // 1.
  return code >= 4 && code <= 7 ? static_cast<std::int16_t>(code - 3) : 1;
}

bool RunDwgExportDialog(ExchangeSettings& s) {
  OptionDialog dialog(kDwgExportViewId);
  TMyDialView& v = *dialog.view;
  // The item first shown is kept for comparison after OK. A stored unit code of 5 shows as item 1;
  // if the user leaves it there the code stays 5, whereas converting item 1 back would turn it
  // into 1.
  const std::int16_t unitItem = DwgUnitItemForCode(s.dwgUnit);
  const std::int16_t versionItem = DwgVersionItemForCode(s.dwgVersionCode);
  v.SetControlValueById(kUnitItem, unitItem);
  v.SetControlValueById(kVersionItem, versionItem);
  v.SetCheckById(kFlipItem, s.dwgFlip != 0);
  if (!dialog.Run()) return false;
  // A pop-up left as it was keeps its code, even one no item stands for.
  const auto newUnit = static_cast<std::int16_t>(v.GetControlValueById(kUnitItem));
  const auto newVersion = static_cast<std::int16_t>(v.GetControlValueById(kVersionItem));
  if (newUnit != unitItem) s.dwgUnit = DwgUnitCodeForItem(newUnit);
  if (newVersion != versionItem) s.dwgVersionCode = DwgVersionCodeForItem(newVersion);
  s.dwgFlip = v.GetCheckById(kFlipItem) ? 1 : 0;
  return true;
}

// Asks for unit, scale source and the black option, then rescales the drawing itself. Only the
// unit and black answers go into the exchange settings; the source and list choices go to the
// layout when there is one. Cancelling changes none of them.
bool RunImportScaleDialog(ExchangeSettings& s, std::int16_t message, TMainDocument& document) {
  OptionDialog dialog(kImportScaleViewId);
  TMyDialView& v = *dialog.view;
  TLayOut* layout = document.layout;
  const std::int16_t unitItem = DwgUnitItemForCode(s.dwgUnit);
  v.SetControlValueById(kUnitItem, unitItem);
  dialog.ShowMessage(message);
  // The dialog opens on the typed scale with 1.0, whatever source the layout recorded last. Index
  // 1 is the architectural list and 2 the engineering list.
  v.SelectRadioIndexById(kSourceCluster, 3);
  // Without a layout the two lists keep the template's values, and the typed scale is shown with 2
  // decimals.
  if (layout) {
    v.SetControlValueById(kArchitecturalItem, layout->architecturalScale);
    v.SetControlValueById(kEngineeringItem, layout->engineeringScale);
  }
  v.SetFormatRealById(kTypedScaleItem, 1.0, tb::Str255(), layout ? layout->decimals : 2);
  v.SetCheckById(kBlackItem, s.dwgBlack != 0);
  // The number field refuses a text that is no finite number ("abc",
  // or "1e999", which overflows) with its alert and keeps the dialog open.
  if (!dialog.Run()) return false;
  const auto newUnit = static_cast<std::int16_t>(v.GetControlValueById(kUnitItem));
  if (newUnit != unitItem) s.dwgUnit = DwgUnitCodeForItem(newUnit);
  const std::int16_t source = v.GetRadioIndexById(kSourceCluster);
  const auto architectural = static_cast<std::int16_t>(v.GetControlValueById(kArchitecturalItem));
  const auto engineering = static_cast<std::int16_t>(v.GetControlValueById(kEngineeringItem));
  s.dwgBlack = v.GetCheckById(kBlackItem) ? 1 : 0;
  double scale = 1.0;
  if (source == 1) {
    // Only the chosen source decides the scale, although both list positions are read and
    // remembered.
    scale = gScaleListFactor(false, architectural);
  } else if (source == 2) {
    scale = gScaleListFactor(true, engineering);
  } else {
    scale = v.GetFormatRealById(kTypedScaleItem);
    // A typed 0 or -2 becomes 1e-7, so the scale passed on is never zero or negative.
    if (scale < kSmallestScale) scale = kSmallestScale;
  }
  // Both list positions are stored, even the one not used, so the next dialog shows them again.
  // The typed number is not stored here.
  if (layout) {
    layout->scaleKind = source;
    layout->architecturalScale = architectural;
    layout->engineeringScale = engineering;
  }
  // The drawing takes the scale the file is read at, its texts and symbols
  // following.
  ChangeDrawingScale(document, scale, true, true);
  return true;
}

// Offers the unit and black options of the import dialog without its scale part, so confirming it
// leaves the drawing's scale alone. Both dialogs edit the same two settings, and a choice made in
// one appears in the other.
bool RunSubscribeOptionsDialog(ExchangeSettings& s, std::int16_t message) {
  OptionDialog dialog(kSubscribeOptionsViewId);
  TMyDialView& v = *dialog.view;
  const std::int16_t unitItem = DwgUnitItemForCode(s.dwgUnit);
  v.SetControlValueById(kUnitItem, unitItem);
  v.SetCheckById(kBlackItem, s.dwgBlack != 0);
  dialog.ShowMessage(message);
  if (!dialog.Run()) return false;
  const auto newUnit = static_cast<std::int16_t>(v.GetControlValueById(kUnitItem));
  // As in the other DWG dialogs, the code is rewritten only when the pop-up moved, which preserves
  // a code outside the four offered.
  if (newUnit != unitItem) s.dwgUnit = DwgUnitCodeForItem(newUnit);
  s.dwgBlack = v.GetCheckById(kBlackItem) ? 1 : 0;
  return true;
}

// Asks for a scale factor and hands it back through the pointer, touching neither settings nor
// drawing. The target is written only on OK, so a caller has to rely on the return value before
// using it.
bool RunDwgUnitsDialog(double* factor) {
  OptionDialog dialog(kDwgUnitsViewId);
  TMyDialView& v = *dialog.view;
  // With no layout passed in, the lists start at these fixed items instead of remembered
  // positions.
  constexpr std::int16_t kFirstArchitectural = 3, kFirstEngineering = 8;
  v.SelectRadioIndexById(kSourceCluster, 3);
  v.SetControlValueById(kArchitecturalItem, kFirstArchitectural);
  v.SetControlValueById(kEngineeringItem, kFirstEngineering);
  v.SetFormatRealById(kTypedScaleItem, 1.0, tb::Str255(), 2);
  if (!dialog.Run()) return false;
  const std::int16_t source = v.GetRadioIndexById(kSourceCluster);
  // The same three sources and the same lower limit as in the import dialog: a typed 0 gives 1e-7.
  // While no scale lists are installed, both list choices give 1.0.
  if (source == 1) {
    *factor = gScaleListFactor(
        false, static_cast<std::int16_t>(v.GetControlValueById(kArchitecturalItem)));
  } else if (source == 2) {
    *factor =
        gScaleListFactor(true, static_cast<std::int16_t>(v.GetControlValueById(kEngineeringItem)));
  } else {
    *factor = std::max(v.GetFormatRealById(kTypedScaleItem), kSmallestScale);
  }
  return true;
}

// ---- The walk-through movie ---------------------------------------------------------------

WalkMovieSource* SetWalkMovieSource(WalkMovieSource* source) {
  // Returns the previous source so it can be put back. The pointer is only borrowed, so the source
  // has to outlive its installation.
  return std::exchange(gWalkSource, source ? source : &gUnfilmedWalkSource);
}

// One set of compression settings shared by all documents for the run of the program. It is
// returned by reference, so changes made through it reach the next export.
WalkCompression& WalkMovieCompression() {
  static WalkCompression settings;
  return settings;
}

CompressionDialogRunner SetCompressionDialogRunner(CompressionDialogRunner runner) {
  // Null is accepted and means no dialog; the unfilmed source tests for it before calling.
  return std::exchange(gCompressionDialog, runner);
}

// Joins title and path name: a title that is "House" after stripping, with the path "Path", gives
// "House_Path.mov".
std::string SuggestedMovieName(const std::string& title, const std::string& pathName) {
  std::string name = title;
  StripExtension(&name);
  return name + "_" + pathName + ".mov";
}

fs::path MovieFileName(const fs::path& chosen) {
  fs::path path = chosen;
  // Replaces the last extension or adds one if there is none: "walk.avi" and "walk" both become
  // "walk.mov".
  path.replace_extension(".mov");
  return path;
}

// Frames requested by the current or latest export. The count is kept after the movie ends and
// restarts at 0 with the next one.
std::int32_t MovieFrameCounter() { return gFrameCounter; }

void ExportWalkMovie(TMainDocument& document) {
  // The QuickTime check comes first, so the user is not led through the dialogs for a movie that
  // cannot be written.
  if (RequireQuickTime3() != 0) {
    AlertFromList(kMessageListId, kNoMovieExportMessage);
    return;
  }
  WalkMovieSource& source = *gWalkSource;
  tb::Str255 title;
  tb::GetIndString(title, kWalkStringsId, kWalkTitleItem);
  WalkMoviePlan plan;
  // The plan filled in here supplies the default name, frame range, rate and size used below.
  // False ends the export quietly.
  if (!source.ChoosePath(document, title.Str(), &plan)) return;

  SaveDialogRunner runner = CurrentSaveDialogRunner();
  if (!runner) return;
  SaveDialogParameters parameters;
  parameters.prompt = "Save movie file as:";
  parameters.defaultName = SuggestedMovieName(document.GetTitle(), plan.pathName);
  SaveDialogAnswer answer;
  if (!runner(parameters, {tb::FourCC("MooV")}, &answer) || answer.path.empty()) return;
  const fs::path path = MovieFileName(answer.path);

  // Armed before PreparePath, so EndPreview runs even when preparing fails or writing raises a
  // failure. The returns above it do not call EndPreview.
  tb::ScopeExit endPreview([&] { source.EndPreview(document); });
  if (!source.PreparePath(document)) return;
  // The stored range; 0 to 0 films the whole path.
  std::int32_t first = plan.firstFrame;
  std::int32_t last = plan.lastFrame;
  // Only the pair 0 and 0 means the whole path: with 240 frames it becomes 1 to 240. A plan
  // without a frame count still asks for frame 1, so the range is never empty.
  if (first == 0 && last == 0) {
    first = 1;
    last = plan.frameCount > 0 ? plan.frameCount : 1;
  }
  // A copy, so the rate filled in below serves this movie only and is not kept in the shared
  // settings.
  WalkCompression compression = WalkMovieCompression();
  // The rate is held with whole frames in the upper 16 bits. With no rate in the settings or the
  // plan, 15 frames per second become 15 shifted left by 16, that is 983040.
  if (compression.frameRate <= 0)
    compression.frameRate = (plan.framesPerSecond > 0 ? plan.framesPerSecond : 15) << 16;
  // The rectangle's order is top, left, bottom, right, which is why height comes before width.
  const tb::Rect frame{0, 0, plan.height, plan.width};

  gFrameCounter = 0;
  const std::int16_t result = WriteWalkMovie(
      [&](std::int32_t n) {
        // Counts each request before the source answers, so a frame for which no picture comes is
        // counted too.
        ++gFrameCounter;
        return source.FramePicture(n);
      },
      first, last, frame, compression, path, nullptr, nullptr);
  // A cancelled movie ends without an alert. Any other nonzero result is added to the message as a
  // number, for example " Err:-1".
  if (result != 0 && result != kWalkCancelled) {
    tb::Str255 text;
    tb::GetIndString(text, kMessageListId, kMovieFailedMessage);
    std::string words = text.Str() + " Err:" + std::to_string(result);
    tb::Str255 message(words);
    AlertOk(message);
  }
}

void RunMovieCompressionSettings(TMainDocument& document) {
  // Goes through the installed source, which may present the settings in its own way.
  gWalkSource->RunCompressionSettings(document);
}

// Runs a reader for a caller that has its own request. It shows no dialog or alert and raises
// nothing itself: the reader's result is returned as it is, and -1 stands for a route without a
// reader.
std::int16_t ReadThroughExchange(ExchangeRoute route, const ExchangeRequest& request) {
  const ExchangeProc& reader = Readers()[static_cast<std::size_t>(route)];
  return reader ? reader(request) : std::int16_t(-1);
}
