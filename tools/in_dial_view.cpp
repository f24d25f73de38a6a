#include "tools/in_dial_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "core/angle_helpers.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "document/drawing_keys.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/control.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "ui/dialogs/dialog_unit.h"

ORB_FW_DEFINE_CLASS(TInDialView, TMyDialView)

namespace {

constexpr fw::IDType kFirstField = fw::MakeID("EdT1");
constexpr fw::IDType kSecondField = fw::MakeID("EdT2");
constexpr fw::IDType kFirstCaption = fw::MakeID("EsT1");
constexpr fw::IDType kSecondCaption = fw::MakeID("EsT2");
constexpr fw::IDType kReferenceCluster = fw::MakeID("AbRe");
constexpr fw::IDType kPolarBox = fw::MakeID("CaPo");
constexpr fw::IDType kAngleBox = fw::MakeID("AnRe");
constexpr fw::IDType kRelativeButton = fw::MakeID("Rela");
constexpr fw::IDType kEnterButton = fw::MakeID("Entr");
constexpr fw::IDType kOkButton = fw::MakeID("ok  ");
// The relative prefix: the delta sign of the one-byte character set.
constexpr char kDeltaSign = static_cast<char>(0xC6);
constexpr char kReturnChar = 13;
constexpr double kTwoPi = 6.283185307179586;

// The validation code of a number text: empty, no digit at all, or valid.
std::int16_t NumberTextCode(const std::string& text) {
  const bool blank =
      std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
  if (blank) return fw::kValueEmpty;
  const bool digit =
      std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  return digit ? fw::kValidValue : fw::kNotANumber;
}

TInDialView* gPanel = nullptr;
// The application's command that shows and hides the tool bar's strip of
// the monitor, which the panel shares.
constexpr fw::CommandNumber kShowMonitorStripCommand = 640;

}  // namespace

// ---- Following the front drawing ---------------------------------------------------------

void TInDialView::FollowToolHandler(TToolHandler* handler) {
  handlerId_ = handler ? handler->GetObjectId() : tb::kNoObject;
  Follow();
}

bool TInDialView::Follow() {
  toolHandler = fw::ResolveObjectId<TToolHandler>(handlerId_);
  if (!toolHandler) {
    handlerId_ = tb::kNoObject;
    layout = nullptr;
    tool = nullptr;
    return false;
  }
  layout = toolHandler->layout;
  tool = toolHandler->CurrentTool();
  return tool != nullptr && layout != nullptr;
}

bool TInDialView::HasBasePoint() const {
  if (!tool || !toolHandler || !tool->Points()) return false;
  const int k = toolHandler->provisionalPoint ? 0 : 1;
  return tool->clickedCount + k - 2 >= 0;
}

void TInDialView::UpdateRelativeDim() {
  // Relative entry needs a point to measure from.
  SetDimmedById(kRelativeButton, !HasBasePoint());
}

// ---- Measuring and showing ---------------------------------------------------------------

void TInDialView::MeasureSegment() {
  if (!Follow()) return;
  const ToolPoint* p = tool->Points();
  if (!p) return;
  UpdateRelativeDim();
  const int n = tool->clickedCount;
  const int k = toolHandler->provisionalPoint ? 0 : 1;
  const ToolPoint end = p[std::max(n + k - 1, 0)];
  point[0] = end.v;
  point[1] = end.h;
  const bool relative = referenceMode == kRelative && HasBasePoint();
  ToolPoint base;
  if (relative) {
    base = p[n + k - 2];
  } else {
    const RealPair origin = layout->LayOutOriginOnPlane();
    base = {origin.first, origin.second};
  }
  hComponent = end.h - base.h;
  vComponent = end.v - base.v;
  double reference = 0;
  if (relative && n + k - 2 > 0 && angleFromPrevious) {
    const ToolPoint& a = p[n + k - 2];
    const ToolPoint& b = p[n + k - 3];
    reference = AngleOfVector(b.h - a.h, b.v - a.v);
  }
  length = std::hypot(hComponent, vComponent);
  angle = AngleOfVector(hComponent, vComponent) - reference;
  if (angle < 0) angle += kTwoPi;
}

void TInDialView::SetCaptions() {
  if (form == kPolar) {
    SetTextById(kFirstCaption, tb::Str255("D:"));
    SetTextById(kSecondCaption, tb::Str255("Ang:"));
    return;
  }
  if (!layout) return;
  const bool relative = referenceMode == kRelative && HasBasePoint();
  const std::string prefix = relative ? std::string(1, kDeltaSign) : std::string();
  SetTextById(kFirstCaption, tb::Str255(prefix + layout->axisLabels[0].Str()));
  SetTextById(kSecondCaption, tb::Str255(prefix + layout->axisLabels[1].Str()));
}

void TInDialView::ShowValues() {
  SelectRadioIndexById(kReferenceCluster, referenceMode);
  SetCheckById(kPolarBox, form == kPolar);
  if (!layout) return;
  tb::Str255 first, second;
  if (form == kPolar) {
    layout->FormatLength(length, first);
    layout->FormatAngleByStyle(angle, second, layout->decimals);
  } else {
    layout->FormatLength(hComponent, first);
    layout->FormatLength(vComponent, second);
  }
  SetTextById(kFirstField, first);
  SetTextById(kSecondField, second);
}

void TInDialView::Refresh() {
  MeasureSegment();
  ShowValues();
}

// ---- Entering a point --------------------------------------------------------------------

bool TInDialView::EnterPoint() {
  if (!Follow()) return false;
  // Both fields must hold numbers; otherwise the field says so and the
  // tool's points stay as they were.
  for (fw::IDType id : {kFirstField, kSecondField}) {
    tb::Str255 text;
    GetTextById(id, text);
    const std::int16_t code = NumberTextCode(text.Str());
    if (code != fw::kValidValue) {
      if (auto* field = dynamic_cast<fw::TEditText*>(FindSubviewById(id)))
        fw::ShowValidationAlert(*field, code);
      return false;
    }
  }
  tb::Str255 firstText, secondText;
  GetTextById(kFirstField, firstText);
  GetTextById(kSecondField, secondText);
  if (!tool->pointBuffer) tool->ResetClicks();
  ToolPoint* p = tool->Points();
  if (!p) return false;
  const int n = tool->clickedCount;
  const bool provisional = toolHandler->provisionalPoint != 0;
  const int k = provisional ? 0 : 1;
  // A tool that has all its points takes no more.
  if (!provisional && n >= tool->MaxPoints()) return false;
  const bool relative = referenceMode == kRelative && HasBasePoint();

  double h = 0, v = 0;
  if (form == kPolar) {
    double reference = 0;
    if (relative && n + k - 2 > 0 && angleFromPrevious) {
      const ToolPoint& a = p[n + k - 2];
      const ToolPoint& b = p[n + k - 3];
      reference = AngleOfVector(b.h - a.h, b.v - a.v);
    }
    const double distance = layout->ParseLength(firstText);
    const double a = layout->ParseAngleByStyle(secondText) + reference;
    h = std::cos(a) * distance;
    v = std::sin(a) * distance;
  } else {
    h = layout->ParseLength(firstText);
    v = layout->ParseLength(secondText);
  }
  ToolPoint base;
  if (relative) {
    base = p[n + k - 2];
  } else {
    const RealPair origin = layout->LayOutOriginOnPlane();
    base = {origin.first, origin.second};
  }
  const ToolPoint entered{base.v + v, base.h + h};
  // A new point is taken as a click there: the tool may start or refuse as
  // it does for the mouse (the transform tools note the selection at their
  // first point).
  if (!provisional && !tool->finishing &&
      !tool->CanStart(layout->LayOutWorldToScreenPoint({entered.v, entered.h})))
    return false;

  tool->RedrawFeedback();
  if (!provisional) ++tool->clickedCount;
  p[tool->clickedCount - 1] = entered;
  p[tool->clickedCount] = entered;
  tool->currentPoint = layout->LayOutWorldToScreenPoint({entered.v, entered.h});
  tool->anchorPoint = tool->currentPoint;
  point[0] = entered.v;
  point[1] = entered.h;
  // A point that finishes a tool brings back no band: only a drawing tool's
  // is taken away by the handler, the others leave it on the screen.
  const bool finishes = tool->clickedCount >= tool->MaxPoints();
  if (!finishes || tool->completionCode == 3) tool->RedrawFeedback();
  toolHandler->provisionalPoint = 0;
  if (finishes) toolHandler->DispatchClickResult(tool->completionCode);
  Follow();
  UpdateRelativeDim();
  return true;
}

// ---- Events ------------------------------------------------------------------------------

void TInDialView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                 const tb::EventRecord* event) {
  TMyDialView::RespondToEvent(eventNumber, source, event);
  if (IsSkippedDialogEvent(eventNumber)) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  const fw::IDType id = view ? view->GetIdentifier() : fw::kNoIdentifier;
  auto* button = dynamic_cast<fw::TControl*>(source);
  if (eventNumber == fw::mButtonHit && id == kEnterButton && button) {
    button->SetHilite(true, true);
    EnterPoint();
    button->SetHilite(false, true);
  } else if (eventNumber == fw::mButtonHit && id == kOkButton && button) {
    button->SetHilite(true, true);
    if (Follow() && toolHandler->provisionalPoint) EnterPoint();
    button->SetHilite(false, true);
    if (Follow()) tool->ToggleNumericEntry(false, false);
  } else if (eventNumber == fw::mClusterHit || eventNumber == fw::mCheckBoxHit) {
    form = GetCheckById(kPolarBox) ? kPolar : kCartesian;
    referenceMode = GetRadioIndexById(kReferenceCluster) == 2 ? kRelative : kAbsolute;
    angleFromPrevious = GetCheckById(kAngleBox) ? 1 : 0;
    SetDimmedById(kAngleBox, form != kPolar);
    MeasureSegment();
    SetCaptions();
    ShowValues();
  }
}

void TInDialView::RespondToKeyDown(const tb::EventRecord& event) {
  const auto ch = static_cast<char>(event.message & tb::charCodeMask);
  if (ch != kReturnChar) {
    TMyDialView::RespondToKeyDown(event);
    return;
  }
  if (!EnterPoint()) return;
  // Return also finishes a tool that has enough points; a tool other than a
  // drawing tool has its band taken away here, as a finishing click does.
  if (Follow() && tool->clickedCount > 0 && tool->clickedCount >= tool->minimumPoints) {
    if (tool->completionCode != 3) tool->RedrawFeedback();
    toolHandler->DispatchClickResult(tool->completionCode);
  }
}

void TInDialView::Show(bool state, bool redraw) {
  if (state) {
    relativeControl = FindSubviewById(kRelativeButton);
    angleControl = FindSubviewById(kAngleBox);
    Follow();
    UpdateRelativeDim();
    SetCaptions();
    SetDimmedById(kAngleBox, form != kPolar);
    Refresh();
  }
  TMyDialView::Show(state, redraw);
}

// ---- The program's panel -----------------------------------------------------------------

TInDialView::~TInDialView() {
  if (gPanel == this) gPanel = nullptr;
}

TInDialView* TheInDialView() { return gPanel; }

TInDialView* MakeInDialView(fw::TView* strip) {
  if (gPanel) return gPanel;
  if (!strip) tb::Failure(fw::kTemplateBadFieldErr, 0, "the strip of view 2993");
  fw::TView* made = fw::CreateViewsFromTemplate(kInDialViewTemplate, strip);
  auto* panel = dynamic_cast<TInDialView*>(made);
  if (!panel) {
    if (made) {
      strip->RemoveSubView(made);
      made->Free();
    }
    tb::Failure(fw::kTemplateBadFieldErr, 0, "view 2993");
  }
  // Hidden until the user shows it.
  panel->TMyDialView::Show(false, false);
  gPanel = panel;
  return panel;
}

bool ToggleInDialView(TToolHandler* front) {
  TInDialView* panel = gPanel;
  if (!panel) return false;
  fw::TApplication* app = fw::GetApplication();
  if (panel->IsShown()) {
    // The keys go back to the front drawing when one of the panel's fields
    // had them.
    bool typingHere = false;
    for (auto* v = app ? dynamic_cast<fw::TView*>(app->GetTarget()) : nullptr; v && !typingHere;
         v = v->GetSuperView())
      typingHere = v == panel;
    if (auto* floating = app ? dynamic_cast<fw::TDialogTEView*>(app->GetTarget()) : nullptr)
      for (fw::TView* v = floating->GetOwner(); v && !typingHere; v = v->GetSuperView())
        typingHere = v == panel;
    panel->Show(false, true);
    if (auto* front = dynamic_cast<TMainDocument*>(gFrontDocument); typingHere && front)
      GiveKeysToDrawing(*front);
    return false;
  }
  // The panel is seen where it sits: its strip of the tool bar shows first
  // when it is hidden.
  fw::TView* strip = panel->GetSuperView();
  if (app && strip && !strip->IsShown()) app->HandleMenuCommand(kShowMonitorStripCommand);
  panel->FollowToolHandler(front);
  panel->Show(true, true);
  return true;
}

TInDialView* ShownInDialView() { return gPanel && gPanel->IsShownOnScreen() ? gPanel : nullptr; }

void ReleaseInDialView() { gPanel = nullptr; }
