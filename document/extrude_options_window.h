// The 3D construction options window (view 1031, TExtrudeOptionsWindow):
// how finished 2D elements become 3D. One page per construction mode is
// shown in the window's 'root' view (1032 extrusion: the working planes'
// heights; 1033 spin: steps, step angle, axial and spiral step; 1034 sweep:
// the end scales in per cent and the section mode); the side, front and
// back check boxes belong to every page. The window keeps the values of
// every page: a page is read back before another replaces it, and 'ok  '
// stores them all into the tool handler and the current space's working
// planes. Cancel changes nothing; the page shown last is remembered for
// the next opening either way.
#pragma once

#include <cstdint>

#include "platform/framework/control.h"
#include "ui/look/windows.h"

class TMainDocument;
class TToolHandler;
class TLayerHandler;

inline constexpr std::int16_t kExtrudeOptionsView = 1031;
// The document command that opens the window on the page shown last.
inline constexpr std::int16_t kExtrudeOptionsCommand = 2209;

// The page the window showed last (1 extrude, 2 spin, 3 sweep); 1 at start.
std::int16_t& ExtrudeOptionsPage();

// How a check box of the window comes to show the window's flag once the
// event that toggled it has been handled: the drawing views install a
// command posted for the check box, and a dropper that forgets the posted
// commands of a window that closes. Without them the check box is set at
// once.
using CheckBoxUpdatePoster = void (*)(fw::TControl* checkBox, bool state);
using CheckBoxUpdateDropper = void (*)(fw::TWindow* window);
void SetCheckBoxUpdateProcs(CheckBoxUpdatePoster post, CheckBoxUpdateDropper drop);

class TExtrudeOptionsWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(TExtrudeOptionsWindow)
 public:
  TExtrudeOptionsWindow() = default;
  TExtrudeOptionsWindow(const TExtrudeOptionsWindow&) = delete;
  ~TExtrudeOptionsWindow() override;

  // After the base set-up: finds 'root' and the three page buttons.
  void DoPostCreate() override;
  // When activated with no page shown, the current page is shown.
  void ChangeActivation(bool entering) override;
  // The check boxes toggle their flags; the page buttons switch pages.
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  // The tool handler's settings and the space's plane heights into the
  // window's fields (without a document nothing changes).
  void LoadSettings(TMainDocument* document);
  // Shows page 1..3 (another page does nothing): the shown page is read
  // back first, the new one made from view 1031 + page and filled.
  void SetPage(std::int16_t newPage);
  void FillPage();
  void ReadPage();

  std::int16_t page = 0;
  fw::TView* root = nullptr;
  fw::TView* pageView = nullptr;
  fw::TView* pageButtons[3] = {};
  std::uint8_t frontFlag = 0, backFlag = 0, sideFlag = 0;
  double frontPlaneHeight = 0, backPlaneHeight = 0;
  bool hasPlanes = false;
  std::int32_t steps = 0;
  double stepAngle = 0, axialStep = 0, spiralStep = 0;
  std::uint8_t sectionMode = 0;
  double endScaleH = 1, endScaleV = 1;
};

// Loads the window's settings and sets its page.
void SetExtrudeKind(TExtrudeOptionsWindow& window, TMainDocument* document, std::int16_t page);
// The window's values into the tool handler and, with a planes list, the
// back and then the front working plane made horizontal at their heights.
void ApplyExtrudeOptions(TExtrudeOptionsWindow& window, TMainDocument* document);
// Runs the window modally on the page (1..3); true when confirmed.
bool RunExtrudeOptionsDialog(TMainDocument& document, std::int16_t page);
