/*
 * Runs a modal options dialog with three interchangeable pages that edits a copy of the tool
 * handler's extrusion and revolve settings, plus the heights of the current space's two working
 * planes. Values travel from the document into the window's fields, from there into the controls
 * of the shown page, and back the same way. Only one page's controls exist at a time, so the
 * window's fields hold the values of the other two, and a page must be read before its views are
 * freed. The document is written only after OK and a passed validation, so a cancel leaves it as
 * it was.
 */
#include "document/extrude_options_window.h"

#include <string>

#include "core/limit_plane.h"
#include "document/element_kind.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/planes_axes_records.h"
#include "document/text_dialogs.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/my_dial_view.h"

ORB_FW_DEFINE_CLASS(TExtrudeOptionsWindow, T3DWindow)

namespace {

constexpr fw::IDType kMainView = fw::MakeID("VW01");
constexpr fw::IDType kRoot = fw::MakeID("root");
// The order fixes the page numbers: index i stands for page i + 1, and the first-field table
// follows the same order.
constexpr fw::IDType kPageButtons[3] = {fw::MakeID("Plan"), fw::MakeID("Spin"), fw::MakeID("Swee")};
constexpr fw::IDType kSide = fw::MakeID("Side"), kFront = fw::MakeID("Frnt"),
                     kBack = fw::MakeID("Back");
constexpr fw::IDType kFrontPlane = fw::MakeID("FrPl"), kBackPlane = fw::MakeID("BkPl");
constexpr fw::IDType kSteps = fw::MakeID("Stps"), kAngle = fw::MakeID("Angl"),
                     kAxial = fw::MakeID("DelZ"), kSpiral = fw::MakeID("Spir");
constexpr fw::IDType kScaleH = fw::MakeID("SclH"), kScaleV = fw::MakeID("SclV"),
                     kSectionMode = fw::MakeID("SeMo");
// The first field of each page, focused when the page is shown.
constexpr fw::IDType kFirstFields[3] = {kFrontPlane, kSteps, kScaleH};
// Indexes into the tool handler's flags and spin values.
constexpr int kSideSlot = 0, kFrontSlot = 1, kBackSlot = 2;
constexpr int kSpiralSlot = 0, kAxialSlot = 1, kAngleSlot = 2;

// Null when the window has no such view or it is of another class; callers test for that before
// touching controls.
TMyDialView* MainView(fw::TView& window) {
  return dynamic_cast<TMyDialView*>(window.FindSubviewById(kMainView));
}

// A field that is missing or of another class is passed over, so this can be called without
// checking what the template holds.
void SetReal(TMyDialView& view, fw::IDType id, double value) {
  if (auto* field = dynamic_cast<TFormatRealNumberText*>(view.FindSubviewById(id))) {
    field->SetFormat(1, 4);
    field->SetReal(value, false);
  }
}

bool HasField(TMyDialView& view, fw::IDType id) { return view.FindSubviewById(id) != nullptr; }

// The current space's working planes, when it has them.
TLayerHandler* PlanesSpace(TMainDocument* document) {
  // Both planes must exist; a space with only one is treated as having none, because callers
  // dereference the two together.
  TLayerHandler* space = document ? document->currentSpace : nullptr;
  return space && space->firstPlane && space->secondPlane ? space : nullptr;
}

}  // namespace

// Starts at 1 and lasts for the whole run. The reference lets the dialog store the page it closed
// on.
std::int16_t& ExtrudeOptionsPage() {
  static std::int16_t page = 1;
  return page;
}

namespace {
CheckBoxUpdatePoster gPostCheckBoxUpdate = nullptr;
CheckBoxUpdateDropper gDropCheckBoxUpdates = nullptr;
}  // namespace

// Either procedure may be null: without a poster a check box is set at once, and without a dropper
// the destructor drops nothing.
void SetCheckBoxUpdateProcs(CheckBoxUpdatePoster post, CheckBoxUpdateDropper drop) {
  gPostCheckBoxUpdate = post;
  gDropCheckBoxUpdates = drop;
}

TExtrudeOptionsWindow::~TExtrudeOptionsWindow() {
  // A posted update names a control of this window, so pending ones have to go before the controls
  // do.
  if (gDropCheckBoxUpdates) gDropCheckBoxUpdates(this);
}

void TExtrudeOptionsWindow::DoPostCreate() {
  T3DWindow::DoPostCreate();
  root = FindSubviewById(kRoot);
  for (int i = 0; i < 3; ++i) pageButtons[i] = FindSubviewById(kPageButtons[i]);
}

void TExtrudeOptionsWindow::ChangeActivation(bool entering) {
  T3DWindow::ChangeActivation(entering);
  // The page shows when the window first comes up; coming back to the
  // front (after an alert) keeps the page that shows, with its fields and
  // their texts, which the dialog may give the keys to again.
  if (entering && !pageView) SetPage(page);
}

void TExtrudeOptionsWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                           const tb::EventRecord* event) {
  T3DWindow::RespondToEvent(eventNumber, source, event);
  // The base class has already handled the event by now; a skipped one just changes neither a flag
  // nor the page.
  if (IsSkippedDialogEvent(eventNumber)) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  TMyDialView* main = MainView(*this);
  if (!view || !main) return;
  const fw::IDType id = view->GetIdentifier();
  // The flag held in the window decides, not the state of the box. The box must still end up
  // agreeing with it, since ReadPage later takes the flags from the boxes.
  std::uint8_t* flag = id == kSide    ? &sideFlag
                       : id == kFront ? &frontFlag
                       : id == kBack  ? &backFlag
                                      : nullptr;
  if (flag) {
    *flag = *flag ? 0 : 1;
    // The check box shows the flag after its event, whatever it did with
    // its own state while the event was handled.
    auto* box = dynamic_cast<fw::TControl*>(view);
    if (gPostCheckBoxUpdate && box)
      gPostCheckBoxUpdate(box, *flag != 0);
    else
      main->SetCheckById(id, *flag != 0);
    return;
  }
  for (std::int16_t i = 0; i < 3; ++i) {
    if (id == kPageButtons[i]) {
      SetPage(std::int16_t(i + 1));
      return;
    }
  }
}

// Without a document or tool handler the fields keep the values they had.
void TExtrudeOptionsWindow::LoadSettings(TMainDocument* document) {
  TToolHandler* tools = document ? document->toolHandler : nullptr;
  if (!tools) return;
  sideFlag = tools->sideFlags[kSideSlot];
  frontFlag = tools->sideFlags[kFrontSlot];
  backFlag = tools->sideFlags[kBackSlot];
  steps = tools->revolveSegments;
  stepAngle = tools->revolveValues[kAngleSlot];
  axialStep = tools->revolveValues[kAxialSlot];
  spiralStep = tools->revolveValues[kSpiralSlot];
  endScaleH = tools->extrudeValues[0];
  endScaleV = tools->extrudeValues[1];
  sectionMode = tools->extrudeFlag;
  if (TLayerHandler* space = PlanesSpace(document)) {
    hasPlanes = true;
    // A plane is reduced to one number here, its height at x = 0, y = 0.
    frontPlaneHeight = PlaneHeightAt(0, 0, space->firstPlane->Record());
    backPlaneHeight = PlaneHeightAt(0, 0, space->secondPlane->Record());
  }
}

// Replaces the shown page in a fixed order: end the editing, store the old page's entries, free
// its views, build the new ones, fill them, then focus. A number outside 1 to 3 changes nothing.
void TExtrudeOptionsWindow::SetPage(std::int16_t newPage) {
  if (newPage < 1 || newPage > 3) return;
  TMyDialView* main = MainView(*this);
  if (!main) return;
  if (pageView) {
    // The field being edited belongs to the page that goes: the editing
    // ends first (a field that refuses its entry keeps the page shown).
    for (fw::TView* v = GetTargetView(); v; v = v->GetSuperView()) {
      // Climbs from the focused view through its parents; only a focus inside the outgoing page
      // needs to be moved.
      if (v != pageView) continue;
      if (!SetTarget(main)) return;
      break;
    }
  }
  for (int i = 0; i < 3; ++i)
    if (pageButtons[i]) main->SetControlValueById(kPageButtons[i], i + 1 == newPage ? 1 : 0);
  // Has to run while `page` still names the old page and its controls still exist, as ReadPage
  // picks the controls to read by that number.
  if (pageView) ReadPage();
  page = newPage;
  if (pageView) {
    fw::TView* old = pageView;
    // Cleared before the old view is unlinked and freed, so the field never points at a dead view.
    pageView = nullptr;
    old->Unlink();
    old->Free();
  }
  if (root) {
    // `page` is already the new number, so the pages' templates sit at the three ids right after
    // the dialog's own.
    pageView = fw::CreateViewsFromTemplate(tb::ResID(kExtrudeOptionsView + page), root);
    root->ForceRedraw();
  }
  FillPage();
  if (HasField(*main, kFirstFields[page - 1])) main->FocusFieldById(kFirstFields[page - 1]);
}

void TExtrudeOptionsWindow::FillPage() {
  TMyDialView* main = MainView(*this);
  if (!main) return;
  main->SetCheckById(kSide, sideFlag != 0);
  main->SetCheckById(kFront, frontFlag != 0);
  main->SetCheckById(kBack, backFlag != 0);
  switch (page) {
    case 1:
      SetReal(*main, kFrontPlane, frontPlaneHeight);
      SetReal(*main, kBackPlane, backPlaneHeight);
      // Without planes the heights were never loaded, so the fields are dimmed; ReadPage and the
      // validation pass over them too.
      main->SetDimmedById(kFrontPlane, !hasPlanes);
      main->SetDimmedById(kBackPlane, !hasPlanes);
      break;
    case 2:
      main->SetNumberById(kSteps, steps);
      SetReal(*main, kAngle, stepAngle);
      SetReal(*main, kAxial, axialStep);
      SetReal(*main, kSpiral, spiralStep);
      break;
    case 3:
      // The scales are stored as factors and shown as percentages: 0.5 appears as 50, and ReadPage
      // turns 50 back into 0.5.
      SetReal(*main, kScaleH, endScaleH * 100.0);
      SetReal(*main, kScaleV, endScaleV * 100.0);
      // The control counts from 1: a nonzero mode shows item 1 and zero shows item 2.
      main->SetControlValueById(kSectionMode, sectionMode ? 1 : 2);
      break;
    default:
      break;
  }
}

// Takes in the three flags and the values of the current page only; the fields of the other pages
// keep what was loaded or last read.
void TExtrudeOptionsWindow::ReadPage() {
  TMyDialView* main = MainView(*this);
  if (!main) return;
  sideFlag = main->GetCheckById(kSide) ? 1 : 0;
  frontFlag = main->GetCheckById(kFront) ? 1 : 0;
  backFlag = main->GetCheckById(kBack) ? 1 : 0;
  switch (page) {
    case 1:
      if (hasPlanes) {
        frontPlaneHeight = main->GetFormatRealById(kFrontPlane);
        backPlaneHeight = main->GetFormatRealById(kBackPlane);
      }
      break;
    case 2:
      steps = main->GetNumberById(kSteps);
      stepAngle = main->GetFormatRealById(kAngle);
      axialStep = main->GetFormatRealById(kAxial);
      spiralStep = main->GetFormatRealById(kSpiral);
      break;
    case 3:
      endScaleH = main->GetFormatRealById(kScaleH) * 0.01;
      endScaleV = main->GetFormatRealById(kScaleV) * 0.01;
      sectionMode = main->GetControlValueById(kSectionMode) == 1 ? 1 : 0;
      break;
    default:
      break;
  }
}

// Sets the page number without building any views; SetPage does that later and fills them from the
// values loaded here.
void SetExtrudeKind(TExtrudeOptionsWindow& window, TMainDocument* document, std::int16_t page) {
  window.LoadSettings(document);
  window.page = page;
}

void ApplyExtrudeOptions(TExtrudeOptionsWindow& window, TMainDocument* document) {
  TToolHandler* tools = document ? document->toolHandler : nullptr;
  if (!tools) return;
  tools->sideFlags[kSideSlot] = window.sideFlag;
  tools->sideFlags[kFrontSlot] = window.frontFlag;
  tools->sideFlags[kBackSlot] = window.backFlag;
  tools->revolveSegments = std::int16_t(window.steps);
  tools->revolveValues[kAngleSlot] = window.stepAngle;
  tools->revolveValues[kAxialSlot] = window.axialStep;
  tools->revolveValues[kSpiralSlot] = window.spiralStep;
  tools->extrudeValues[0] = window.endScaleH;
  tools->extrudeValues[1] = window.endScaleV;
  tools->extrudeFlag = window.sectionMode;
  // The planes are looked up again, and heights are written only when both are there.
  if (TLayerHandler* space = PlanesSpace(document)) {
    space->SetPlaneHeight(1, window.backPlaneHeight);
    space->SetPlaneHeight(0, window.frontPlaneHeight);
  }
}

bool RunExtrudeOptionsDialog(TMainDocument& document, std::int16_t page) {
  if (!document.toolHandler) return false;
  // An unusable page number falls back to the first page, since SetPage would refuse it and show
  // nothing.
  if (page < 1 || page > 3) page = 1;
  fw::DialogScope scope{fw::MakeDialogWindow(kExtrudeOptionsView), fw::GetCurrentTarget()};
  auto* window = dynamic_cast<TExtrudeOptionsWindow*>(scope.window);
  if (!window) {
    if (!scope.window) return false;
    // A window of another class means the template does not fit this code, which is raised as a
    // failure, unlike a window that could not be made.
    tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog " + std::to_string(kExtrudeOptionsView));
  }
  // Must come before the first SetPage, which fills the controls from the loaded fields.
  SetExtrudeKind(*window, &document, page);
  // The page shows before the window runs; activation shows it again.
  if (!window->pageView) window->SetPage(window->page);
  // A field of the shown page that holds no valid number shows its alert
  // and the window stays open.
  bool confirmed = false;
  for (;;) {
    // Any answer but OK leaves the loop with `confirmed` still false.
    if (PoseDocumentDialog(*window) != fw::kOkItem) break;
    bool valid = true;
    if (TMyDialView* main = MainView(*window)) {
      for (fw::IDType id :
           {kFrontPlane, kBackPlane, kSteps, kAngle, kAxial, kSpiral, kScaleH, kScaleV}) {
        auto* field = dynamic_cast<TFormatNumberText*>(main->FindSubviewById(id));
        // Fields of pages not shown are not found and so are skipped; their entries were read when
        // their page was left.
        if (!field || ((id == kFrontPlane || id == kBackPlane) && !window->hasPlanes)) continue;
        const std::int16_t code = field->Validate();
        if (code != fw::kValidValue) {
          fw::ShowValidationAlert(*field, code);
          valid = false;
          break;
        }
      }
    }
    if (valid) {
      confirmed = true;
      break;
    }
  }
  if (confirmed) {
    // The page on show has not been read yet, because SetPage reads only the one it replaces.
    window->ReadPage();
    ApplyExtrudeOptions(*window, &document);
  }
  // Remembered after a cancel as well.
  ExtrudeOptionsPage() = window->page;
  return confirmed;
}
