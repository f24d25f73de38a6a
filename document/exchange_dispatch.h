// Import and export of a drawing by file kind, and the walk-through movie.
//
// Save As (32), Save a Copy (33) and Import (209) choose a file first; its
// four-character type gives a format index (ImportKindIndex: 'DXF ' is 3 in
// document mode 1 and 15 otherwise) and the index gives the route of the
// export or import table below. The native drawing and template go back to
// the document's own save command. Every other route reaches its writer or
// reader through one exchange registry that the exchange units fill at
// start-up (RegisterExchangeWriter / RegisterExchangeReader). A route with
// nothing registered shows 'STR#' 167 item 8 and changes nothing; the option
// dialog of a route runs only when a writer or reader is there to use it.
//
// A writer that fails after it created (or began to rewrite) the chosen
// file leaves nothing half-written: the file is deleted and the writer's
// error is raised as a failure about that file. An import of an empty
// (0-byte) file is refused with an alert before any reader runs.
//
// The walk-through movie (159) is a MOV file written by the media layer from
// the frames of a WalkMovieSource, which the walk-through tool installs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/walk_movie.h"
#include "platform/framework/command.h"

class TMainDocument;
struct ExchangeSettings;

// What a format index leads to, for export and for import.
enum class ExchangeRoute : std::int16_t {
  kNothing,              // no format: nothing happens
  kNotImportable,        // import only: alert 167/8
  kNativeDrawing,        // the document's save as (32)
  kNativeTemplate,       // the document's save as template (33)
  kText,                 // text export / import (option dialogs 1041 / 1007)
  kPicture,              // the picture exchange document (dialog 1029 on export)
  k3dmf,                 // the 3DMF exchange (alert 162/163 when not linked)
  kRasterEps,            // the raster EPS export
  kPictureAtResolution,  // picture export asking its resolution
  kDwgDxf,               // DWG and DXF (dialog 1043 on export, 1036 on import)
  kFilterEngine,         // the graphics-filter engine
};

ExchangeRoute ExportRouteFor(std::int16_t formatIndex);
ExchangeRoute ImportRouteFor(std::int16_t formatIndex);

// One export or import as the registry's units receive it.
struct ExchangeRequest {
  TMainDocument* document = nullptr;
  std::filesystem::path path;
  std::int16_t formatIndex = 0;
  ExchangeSettings* settings = nullptr;
};
// Answers 0, or the error that made the write or read fail (the dispatch
// reports it and removes a partly written file). -128 is a user cancel.
using ExchangeProc = std::function<std::int16_t(const ExchangeRequest& request)>;

// Installs the writer / reader of a route (an empty proc removes it).
void RegisterExchangeWriter(ExchangeRoute route, ExchangeProc writer);
void RegisterExchangeReader(ExchangeRoute route, ExchangeProc reader);
bool HasExchangeWriter(ExchangeRoute route);
bool HasExchangeReader(ExchangeRoute route);
// Runs the route's reader over the request and answers its result; the
// caller reports failures. Without a reader: -1 (nothing read).
std::int16_t ReadThroughExchange(ExchangeRoute route, const ExchangeRequest& request);

// 'STR#' 167 item 8: this kind cannot be read or written here.
inline constexpr std::int16_t kExchangeStringsId = 167;
inline constexpr std::int16_t kUnsupportedKindItem = 8;
// 'STR#' 162 items.
inline constexpr std::int16_t kNoMovieExportMessage = 112;
inline constexpr std::int16_t kMovieFailedMessage = 130;
inline constexpr std::int16_t kNo3DExchangeMessage = 163;
inline constexpr std::int16_t kEmptyImportFileMessage = 195;
// 'STR#' 190: the messages of the DWG/DXF import and subscribe dialogs.
inline constexpr std::int16_t kDwgDialogMessagesId = 190;

// The dialogs' view templates.
inline constexpr std::int16_t kTextImportViewId = 1007;
inline constexpr std::int16_t kPictureResolutionViewId = 1029;
inline constexpr std::int16_t kImportScaleViewId = 1036;
inline constexpr std::int16_t kTextExportViewId = 1041;
inline constexpr std::int16_t kDwgExportViewId = 1043;
inline constexpr std::int16_t kSubscribeOptionsViewId = 1047;
// The units of a subscribed DWG or DXF drawing.
inline constexpr std::int16_t kDwgUnitsViewId = 1048;

// The document's Save As (32) and Save as Template (33). The drawing kind
// chosen under 33 is saved as a template, as the command says.
void ExportDocumentAs(TMainDocument& document, std::int16_t command);
// The document's import command.
void ImportFileInto(TMainDocument& document, std::int16_t command);

// The option dialogs: true on 'ok  ', which writes the controls back into
// the settings; Cancel changes nothing.
bool RunTextExportDialog(ExchangeSettings& settings);
bool RunPictureResolutionDialog(ExchangeSettings& settings);
bool RunTextImportDialog(ExchangeSettings& settings);
bool RunDwgExportDialog(ExchangeSettings& settings);
// `message` 0 shows no message, else item `message` of 'STR#' 190.
bool RunImportScaleDialog(ExchangeSettings& settings, std::int16_t message,
                          TMainDocument& document);
bool RunSubscribeOptionsDialog(ExchangeSettings& settings, std::int16_t message);
// The scale a subscribed DWG or DXF drawing is read at: an architectural or
// engineering scale of the pop-ups, or a typed factor (at least 1e-7).
// False when cancelled.
bool RunDwgUnitsDialog(double* factor);

// The DWG/DXF unit code of the units pop-up's items 1..4 (metres,
// centimetres, millimetres, inches: 1, 2, 3, 6) and back, and the version
// code of the version pop-up's items 1..4 (AC1009, AC1012, AC1014, AC1015:
// 4 to 7) and back; other codes show item 1.
std::int32_t DwgUnitCodeForItem(std::int16_t item);
std::int16_t DwgUnitItemForCode(std::int32_t code);
std::int16_t DwgVersionCodeForItem(std::int16_t item);
std::int16_t DwgVersionItemForCode(std::int16_t code);

// The factor of scale-list item `item`: the architectural list, or the
// engineering list when `engineering`. The shell installs the reader of its
// scale menus; without one every factor is 1.
using ScaleListFactor = double (*)(bool engineering, std::int16_t item);
ScaleListFactor SetScaleListFactor(ScaleListFactor factor);

// ---- The walk-through movie ------------------------------------------------

// What the walk-through tool's movie settings give the export.
struct WalkMoviePlan {
  std::string pathName;         // the path element's name
  std::int32_t firstFrame = 0;  // the stored range; 0 to 0 is the whole path
  std::int32_t lastFrame = 0;
  std::int32_t frameCount = 0;  // the tool's frame count
  std::int16_t width = 320;     // the 3D display's movie size
  std::int16_t height = 240;
  std::int32_t framesPerSecond = 15;
};

// The walk-through tool as the movie export sees it.
class WalkMovieSource {
 public:
  virtual ~WalkMovieSource() = default;
  // Runs the movie settings dialog with `title`; false stops the export.
  virtual bool ChoosePath(TMainDocument& document, const std::string& title,
                          WalkMoviePlan* plan) = 0;
  // Prepares the chosen path with the 3D window focused; false ends.
  virtual bool PreparePath(TMainDocument& document) = 0;
  // A picture of frame n that the caller disposes, or none.
  virtual tb::PicHandle FramePicture(std::int32_t n) = 0;
  // Ends the preview; the 3D window is redrawn and the focus restored.
  virtual void EndPreview(TMainDocument& document) = 0;
  // The compression settings dialog on the tool's settings.
  virtual void RunCompressionSettings(TMainDocument& document) = 0;
};
// Installs the source; null restores the built-in one. Answers the previous.
WalkMovieSource* SetWalkMovieSource(WalkMovieSource* source);

WalkCompression& WalkMovieCompression();
// The compression settings dialog; the 3D display installs it. True when
// the user confirmed (the settings then hold the choices).
using CompressionDialogRunner = bool (*)(WalkCompression& settings);
CompressionDialogRunner SetCompressionDialogRunner(CompressionDialogRunner runner);

// The suggested movie name: the title up to its last extension, "_", the
// path's name and ".mov".
std::string SuggestedMovieName(const std::string& title, const std::string& pathName);
// The chosen name with its extension replaced by ".mov".
std::filesystem::path MovieFileName(const std::filesystem::path& chosen);

void ExportWalkMovie(TMainDocument& document);
void RunMovieCompressionSettings(TMainDocument& document);
// The frames asked for since the last export began.
std::int32_t MovieFrameCounter();
