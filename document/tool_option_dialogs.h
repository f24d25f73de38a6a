// The option dialogs of the fillet, chamfer and parallel-line edits, and the
// two edits that fillet or chamfer the selection of the current space as one
// undoable transform.
//
// The rounding radius lives in the preferences record (one value for every
// drawing); the chamfer settings in the tool handler, edited through the
// chamfer options window (view 2830, TChamferWindow); the parallel-line
// settings are the two side offsets of the parallel polyline tool (command
// 1841), shown as a total width and a centre shift.
//
// A negative (or non-numeric) radius or chamfer distance confirmed in a dialog
// is refused with message 162/190: the stored values stay, and the dialog
// answers as cancelled, so that no edit follows.
#pragma once

#include <cstdint>

#include "ui/look/windows.h"

class TMainDocument;
class TToolHandler;
class TLayOut;
class TTool;
class TMyDialView;
namespace fw {
class TEditText;
}

inline constexpr std::int16_t kFilletRadiusView = 2034;
inline constexpr std::int16_t kParallelLineView = 2035;
inline constexpr std::int16_t kChamferOptionsView = 2830;
inline constexpr std::int16_t kParallelPolyCommand = 1841;
// 'STR#' 162: a radius or chamfer distance below zero.
inline constexpr std::int16_t kNegativeLengthMessage = 190;
// 'STR#' 162: the menu's fillet asked of straight lines only.
inline constexpr std::int16_t kFilletNeedsCornersMessage = 191;
// The transform kinds of the two edits.
inline constexpr std::int16_t kChamferTransform = 13;
inline constexpr std::int16_t kFilletTransform = 14;

// Answers true when confirmed with 'ok  ' (the radius then stored).
bool RunFilletRadiusDialog(TMainDocument& document);
// The menu's fillet rounds the corners of each selected element. With
// only straight lines selected, which have none, says so (and how two
// lines are joined) and answers false; else true.
bool SelectionHasCornersToRound(TMainDocument& document);
// Fillets the selected elements of the current space with the rounding
// radius, with undo.
void ApplyFilletToSelection(TMainDocument& document);
// 0 cancelled (or refused), 1 confirmed with 'ok  ', 2 with 'draw'; for 1
// and 2 the window's values are stored into the tool handler.
std::int16_t RunChamferOptionsDialog(TMainDocument& document);
// Chamfers the selected elements of the current space with the stored
// chamfer settings, with undo (the menu command asks for them first).
void ApplyChamferToSelection(TMainDocument& document);
// Answers true when confirmed with 'ok  ' (width and shift then stored).
bool RunParallelLineOptionsDialog(TMainDocument& document);

// ---- The chamfer options window ---------------------------------------------------------

// The chamfer settings in the tool handler's order: mode 1 = first distance
// and angle, 2 = two distances, 3 = third distance and angle (0 none).
struct ChamferSettings {
  std::int32_t mode = 1;
  double distance[3] = {0.0, 0.0, 0.0};
  double angle = 45.0;  // degrees
};

class TChamferWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(TChamferWindow)
 public:
  TChamferWindow() = default;
  TChamferWindow(const TChamferWindow&) = delete;
  ~TChamferWindow() override;

  // After the base set-up: the current document's layout and the four fields.
  void DoPostCreate() override;
  // A click on 'D1An', 'D1D2' or 'D3An' reads the fields, switches the mode,
  // focuses the mode's first field and shows the settings.
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;
  // On activation the field is focused and the settings shown.
  void ChangeActivation(bool entering) override;

  // Whether all four edit fields were found.
  bool HasAllFields() const {
    return distanceFields[0] && distanceFields[1] && distanceFields[2] && angleField;
  }

  const TLayOut* layout = nullptr;
  fw::TEditText* distanceFields[3] = {nullptr, nullptr, nullptr};  // 'EtD1' 'EtD2' 'EtD3'
  fw::TEditText* angleField = nullptr;                             // 'EtAn'
  ChamferSettings settings;
};

// Copies the tool handler's settings into the window (nothing without one).
void LoadChamferSettings(TChamferWindow& window, const TToolHandler* tools);
// Reads the fields, then copies the window's settings into the tool handler
// (nothing without one).
void StoreChamferSettings(TChamferWindow& window, TToolHandler* tools);
// Shows the settings in the fields and enables them by mode.
void ShowChamferSettings(TChamferWindow& window);
// Reads the four fields and the mode chosen in 'RaCu' into the window's copy.
void ReadChamferFields(TChamferWindow& window);
// Makes the mode's first field the target with its whole text selected.
void FocusChamferField(TChamferWindow& window);

// ---- The parallel polyline tool's band settings ------------------------------------------

// How the dialog reaches the parallel polyline tool's offsets. The tool's
// unit installs its own accessors; null members restore the defaults.
struct ParallelPolyAccess {
  double (*widthSum)(TTool& tool) = nullptr;
  float (*halfDifference)(TTool& tool) = nullptr;
  void (*setWidthAndShift)(TTool& tool, float width, float shift) = nullptr;
};
// Installs the accessors; answers the previous ones.
ParallelPolyAccess SetParallelPolyAccess(ParallelPolyAccess access);
// The accessors in force (the installed ones, else the defaults).
ParallelPolyAccess CurrentParallelPolyAccess();
