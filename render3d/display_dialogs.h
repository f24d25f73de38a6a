// The dialogs of the 3D display: the render options runner, the export of
// a rendered picture through a temporary picture file, the movie settings
// of walk-through movies, and the colour button.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/file_spec.h"
#include "platform/framework/control.h"
#include "platform/framework/event_handler.h"
#include "platform/framework/view_types.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

class TShow3D;
class TLayerG;
class TWalkThrough;
struct ExportRecord;

// What the render options dialog (view template 2969) offers its runner.
class TRenderOptionsDialog {
 public:
  virtual ~TRenderOptionsDialog() = default;
  // Gives the dialog the display and the panel to show; fills its items.
  virtual void SetRenderOptionsScene(TShow3D& display, std::int16_t panel) = 0;
  virtual void DimExportButton() = 0;
  // Runs the dialog modally; answers the item that dismissed it.
  virtual fw::IDType PoseModally() = 0;
  // Reads the items back into the dialog's copies.
  virtual void FillRenderOptions() = 0;
  // Stores the copies into the display; true when a stored value changed.
  virtual bool ApplyRenderOptions() = 0;
  virtual std::int16_t CurrentPanel() const = 0;
  // Closes and releases the dialog.
  virtual void Close() = 0;
};

// What builds the dialog of template 2969; the render options window
// installs itself (none before: no dialog can be shown). Answers the
// previous maker.
using RenderOptionsDialogMaker = TRenderOptionsDialog* (*)();
RenderOptionsDialogMaker SetRenderOptionsDialogMaker(RenderOptionsDialogMaker maker);

// What the export of a rendering reaches; the render options window
// installs postExportRender (the export-render command).
struct RenderExportServices {
  // The current document is there (the export needs one).
  bool (*hasCurrentDocument)() = nullptr;
  // Posts the command that renders the display shaded and exports it into
  // the display's pending export.
  void (*postExportRender)(TShow3D& display) = nullptr;
  // Asks the window of the display's view to redraw.
  void (*invalidateViewWindow)(TShow3D& display) = nullptr;
};
RenderExportServices& DisplayExportServices();

inline constexpr fw::IDType kExportItem = fw::MakeID("Expo");
// The panel of the render options dialog shown last (1 at start).
extern std::int16_t gRenderOptionsPanel;

// Runs the render options dialog on the display; false when cancelled.
bool RunRenderOptionsDialog(TShow3D& display);
// Exports the picture through a temporary picture file, into the record's
// target when one is given, else through the export save dialog; -128
// (cancelled) and the exporter's other results are passed on.
std::int16_t ExportRenderedPicture(tb::Handle picture, const ExportRecord* record = nullptr);
tb::FSSpec MakeFileSpec(std::int16_t volume, std::int32_t directory, const std::string& name);

// The walk-through tool's movie settings.
struct MovieSettings {
  std::int16_t compressor = 0;
  std::int32_t frameInterval = 0;  // 16.16 fixed
  std::int32_t firstFrame = 0;
  std::int32_t lastFrame = 0;
};

// The movie settings dialog's view template.
inline constexpr std::int16_t kMovieSettingsViewId = 2044;

// Runs the movie settings dialog (template 2044): the compressor 'StCl',
// the frame interval 'StIn' shown three times over, the frame size 'MvZH'
// and 'MvZV', the frame range 'rfro', 'from' and 'to  ', the path 'TeLi'.
// `frameSize` is the display's movie height and width; on OK they and the
// tool's settings take the dialog's values. Answers the chosen path
// element, or none.
tb::Handle RunMovieSettingsDialog(std::int16_t frameSize[2], TLayerG* elementList,
                                  MovieSettings& walkTool, const std::string& title);
// The same on the walk-through tool: the list offers the walk paths of the
// element list and the window shows the frames and seconds of the chosen
// one. On OK the tool takes the speed choice, the custom speed and the
// range; answers the chosen path, or none (cancelled or no path).
tb::Handle RunMovieSettingsDialog(std::int16_t frameSize[2], TLayerG* elementList,
                                  TWalkThrough& tool, const std::string& title);

// A push button holding a colour the user picks with the colour chooser.
class TColorButton : public fw::TButton {
  ORB_FW_DECLARE_CLASS(TColorButton)

 public:
  tb::RGBColor colour;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
};
