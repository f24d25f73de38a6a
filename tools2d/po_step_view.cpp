#include "tools2d/po_step_view.h"

#include <algorithm>
#include <cstdint>

#include "core/app_globals.h"
#include "platform/framework/control_text.h"
#include "platform/framework/document.h"
#include "platform/events/events.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"
#include "tools/tool_flags.h"
#include "tools2d/regular_polygon.h"
#include "ui/look/windows.h"
#include "ui/menus/pallete.h"

ORB_FW_DEFINE_CLASS(TPoStepView, TMyDialView)

namespace {

constexpr fw::IDType kSideField = fw::MakeID("NumT");
constexpr fw::IDType kDialogView = fw::MakeID("VW01");

// The opener's field: the view of the open side-count window.
TPoStepView* gSideCountView = nullptr;

void GiveKeyboardToDrawing() {
  if (GetFloatWindowServices().returnTargetToDocument)
    GetFloatWindowServices().returnTargetToDocument();
}

// The document the view works for: its window's, else the front drawing.
fw::TDocument* DocumentOf(const fw::TView& view) {
  if (fw::TWindow* window = view.GetWindow()) {
    if (fw::TDocument* document = window->GetDocument()) return document;
  }
  return gFrontDocument;
}

}  // namespace

TPoStepView::~TPoStepView() {
  // A window closed by its close box frees its views without closing them.
  if (owner && *owner == this) *owner = nullptr;
}

void TPoStepView::DoPostCreate() {
  TMyDialView::DoPostCreate();
  numberField = dynamic_cast<fw::TNumberText*>(FindSubviewById(kSideField));
}

void TPoStepView::ChangeActivation(bool entering) {
  TMyDialView::ChangeActivation(entering);
  if (!numberField) numberField = dynamic_cast<fw::TNumberText*>(FindSubviewById(kSideField));
  if (!entering) {
    if (numberField) {
      RegularPolygonSideCount() = static_cast<std::int16_t>(
          std::clamp<std::int32_t>(numberField->GetValue(), INT16_MIN, INT16_MAX));
    }
    return;
  }
  if (numberField) numberField->SetValue(RegularPolygonSideCount(), true);
  FocusFieldById(kSideField);
  if (fw::TDocument* document = DocumentOf(*this)) {
    // The count comes from this view: the tool is chosen without its
    // options dialog.
    const std::uint8_t quiet = gNonInteractiveBuild;
    gNonInteractiveBuild = 1;
    try {
      document->RunMenuCommand(kFirstRegularPolygonCommand);
    } catch (...) {
      gNonInteractiveBuild = quiet;
      throw;
    }
    gNonInteractiveBuild = quiet;
  }
  if (gCurrentPallete) gCurrentPallete->SelectCommand(kFirstRegularPolygonCommand, true);
}

void TPoStepView::Close() {
  if (owner && *owner == this) *owner = nullptr;
  owner = nullptr;
  TMyDialView::Close();
}

bool TPoStepView::HandleMouseDown(const fw::VPoint& where, const tb::EventRecord& event) {
  // The window floats and is never activated as the front window: the
  // first click into it puts the view in use.
  if (!inUse) {
    inUse = true;
    ChangeActivation(true);
  }
  return TMyDialView::HandleMouseDown(where, event);
}

void TPoStepView::RespondToKeyDown(const tb::EventRecord& event) {
  const auto key = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  if (key == 3 || key == 13) {
    TakeCount();
    return;
  }
  TMyDialView::RespondToKeyDown(event);
}

void TPoStepView::TakeCount() {
  if (!inUse) return;
  inUse = false;
  ChangeActivation(false);
  GiveKeyboardToDrawing();
}

TPoStepView* SideCountView() { return gSideCountView; }

TPoStepView* OpenSideCountWindow() {
  // Only once the program's start-up windows stand: the window floats
  // among them.
  const FloatWindowServices& services = GetFloatWindowServices();
  if (!services.startupFinished || !services.startupFinished()) return nullptr;
  if (TPoStepView* open = gSideCountView) {
    if (!open->inUse && open->numberField)
      open->numberField->SetValue(RegularPolygonSideCount(), true);
    return open;
  }
  fw::TWindow* window = fw::NewWindowFromTemplate(kSideCountViewTemplate);
  if (!window) return nullptr;
  auto* view = dynamic_cast<TPoStepView*>(window->FindSubviewById(kDialogView));
  if (!view || !view->numberField) {
    window->Free();
    return nullptr;
  }
  // Where the template puts it, above the drawing's middle where the
  // polygons are drawn; on a small screen as much of it as fits.
  const fw::VRect frame =
      MoveFrameOntoScreen(fw::VRect::FromPointSize(window->GetLocation(), window->GetSize()));
  window->fw::TWindow::MoveToPoint(frame.TopLeft());
  view->owner = &gSideCountView;
  gSideCountView = view;
  view->numberField->SetValue(RegularPolygonSideCount(), false);
  window->Open();
  // The window floats beside the drawing, which keeps the keys until the
  // drafter clicks into the field.
  window->SetTarget(nullptr);
  GiveKeyboardToDrawing();
  return view;
}
