// The tool handler's side of the tool framework: choosing tools, routing
// the drawing view's clicks and moves to the current tool, returning to the
// right tool after one finished, and the current attributes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/app_globals.h"
#include "core/layout.h"
#include "core/number_text.h"
#include "core/preferences.h"
#include "document/element_edits.h"
#include "document/extrude_options_window.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/tool_option_dialogs.h"
#include "platform/failures/failures.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/window.h"
#include "tools/in_dial_view.h"
#include "tools/tool_flags.h"
#include "tools/tool_protocol.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/menus/pallete.h"

namespace {

bool RepeatToolPreference() { return gPreferences.returnToTool != 0; }

// Whether the selection tool has an operation of its own in progress. Each
// of its gestures ends at the release, which posts the gesture's command,
// so none is ever left open when the handler returns from it.
bool SelectionOperationInProgress(const TTool&) { return false; }

}  // namespace

// ---- Choosing tools ------------------------------------------------------------------

namespace {

void SwitchTo(TToolHandler& h, std::int16_t newKind, std::int16_t command) {
  if (h.suspended > 0 && h.suspended != newKind) {
    if (TTool* s = h.ToolOfKind(h.suspended)) s->Deactivate(true);
    h.suspended = 0;
  }
  if (TTool* c = h.CurrentTool()) {
    c->RedrawFeedback();
    c->Deactivate(true);
  }
  const bool resume = h.suspended == newKind && newKind > 0;
  if (resume) h.suspended = 0;
  h.current = newKind;
  if (TTool* t = h.CurrentTool()) t->ActivateTool(resume, command);
}

void SuspendAndSwitch(TToolHandler& h, std::int16_t newKind, std::int16_t command) {
  if (h.suspended > 0) {
    if (TTool* s = h.ToolOfKind(h.suspended)) s->Deactivate(true);
    h.suspended = 0;
  }
  TTool* c = h.CurrentTool();
  if (newKind == 1 || !c || !(c->completionCode == 3 || c->suspendable)) {
    SwitchTo(h, newKind, command);
    return;
  }
  // The current tool keeps its clicked points and rubber band.
  h.suspended = h.current;
  h.current = newKind;
  if (TTool* t = h.CurrentTool()) t->ActivateTool(false, command);
}

}  // namespace

bool TToolHandler::SelectToolById(std::int16_t command, std::int16_t mode) {
  if (layerHandler) layerHandler->lastPicked = tb::kNoHandle;
  std::int16_t found = 0;
  for (std::int16_t k = 1; k < toolCount; ++k) {
    if (tools[k] && tools[k]->HandlesCommand(command)) found = k;
  }
  const bool result = found > 0;
  if (result && found != current) {
    if (numericEntryOpen) CancelTool(true);
    if (tools[found]->completionCode == 6) {
      SuspendAndSwitch(*this, found, command);
    } else {
      SwitchTo(*this, found, command);
    }
  } else if (result) {
    // Chosen again while current: its band is on the screen, and
    // activating draws the band of the kept points anew, so it is taken
    // away first.
    tools[found]->RedrawFeedback();
    tools[found]->ActivateTool(false, command);
  }
  if (mode != 2) {
    TTool* c = CurrentTool();
    if (c && c->completionCode == 3 && result) {
      returnTo = current;
    } else if (!result || !c || c->completionCode != 6) {
      returnTo = 1;
    }
  }
  return result;
}

void TToolHandler::ResetTools(std::int16_t command) {
  if (TTool* c = CurrentTool()) c->ResetClicks();
  if (TTool* s = PreviousTool()) s->ResetClicks();
  if (command != 0) SelectToolById(command, 1);
}

bool TToolHandler::SetUpToolForCommand(std::int16_t command) {
  const std::uint32_t dialogs = ModalDialogCount();
  // Commands 1553 to 1555 open the 3D construction options on the
  // extrusion, spin and sweep page.
  if (document) {
    if (command >= 1553 && command <= 1555) {
      RunExtrudeOptionsDialog(*document, std::int16_t(command - 1552));
    } else if (command == 1172) {
      RunParallelLineOptionsDialog(*document);
    } else if (command == 1171) {
      RunFilletRadiusDialog(*document);
    }
  }
  if (command == 1554) command = 720;
  if (TTool* t = FindToolById(command)) t->SetUpOptions(true);
  return ModalDialogCount() != dialogs;
}

TTool* TToolHandler::FindSweepTool() const {
  for (std::int16_t k = 0; k < toolCount; ++k) {
    if (tools[k] && tools[k]->IsSweepGroup()) return tools[k];
  }
  return nullptr;
}

// ---- Events --------------------------------------------------------------------------

void TToolHandler::TrackPoint(tb::Point viewPoint) {
  TTool* t = CurrentTool();
  if (!t) return;
  if (!t->finishing && !t->CanStart(viewPoint)) return;
  // The selection tool ignores the command key: it never opens the entry.
  if (gCommandKeyFlag && t->kind != 1) {
    t->ToggleNumericEntry(true, false);
    return;
  }
  const std::int16_t code = t->AddClickPoint(viewPoint);
  DispatchClickResult(code);
}

namespace {
CoordinateMonitorWriter gMonitorWriter = nullptr;
}  // namespace

void TToolHandler::MouseMoved(tb::Point& viewPoint) {
  lastMousePoint = viewPoint;
  if (numericEntryOpen || textEditBusy) return;
  TTool* t = CurrentTool();
  if (!t) return;
  ToolPoint world = ToolWorldPoint(*t, viewPoint);
  t->ConstrainPoint(world, static_cast<std::int16_t>(-(t->clickedCount + 1)));
  viewPoint = ToolViewPoint(*t, world);
  if (t->Points() && t->clickedCount < t->MaxPoints()) {
    ToolPoint* p = t->Points();
    p[t->clickedCount + 1] = p[t->clickedCount];
    p[t->clickedCount] = world;
  }
  if (t->TrackFeedback(viewPoint)) {
    // The numeric entry panel, when it shows this drawing, follows the
    // mouse, and so does the coordinate monitor beside it: a monitor left
    // at an old position would show coordinates that are no longer true.
    // The panel measures from the last clicked point itself: the monitor's
    // measurement arrow is not drawn then.
    TInDialView* panel = ShownInDialView();
    if (panel && panel->toolHandler == this) {
      panel->Refresh();
      if (gMonitorWriter) gMonitorWriter(*this, 2, world);
    } else {
      UpdateCoordinateMonitor(2, world);
    }
  }
}

void TToolHandler::DoubleClick(tb::Point viewPoint) {
  TTool* t = CurrentTool();
  if (!t) return;
  if (t->completionCode != 4) {
    if (t->clickedCount >= t->minimumPoints) {
      t->finishing = 1;
      TrackPoint(viewPoint);
    }
    return;
  }
  if (layerHandler && layerHandler->lastPicked) {
    if (document) document->Changed(fw::kChangeDocument, this);
    const tb::Handle element = layerHandler->lastPicked;
    if (TTool* owner = ToolOfElement(element)) {
      if (gOptionKeyFlag) {
        owner->OpenElementPropertiesAlt(element);
      } else {
        owner->OpenElementProperties(element, viewPoint);
      }
    }
  }
}

void TToolHandler::DispatchClickResult(std::int16_t code) {
  TTool* t = CurrentTool();
  if (!t) return;
  switch (code) {
    case 3:
      t->RedrawFeedback();
      t->Finish();
      ReturnToTool();
      break;
    case 4:
    case 5:
    case 6:
      t->Finish();
      ReturnToTool();
      break;
    case -1:
      ReturnToTool();
      break;
    default:
      break;
  }
  if (TTool* c = CurrentTool()) {
    if (c->clickedCount == 1 && layout) layout->firstPointSet = 1;
    c->finishing = 0;
  }
}

void TToolHandler::ReturnToTool() {
  if (suspended > 0 && suspended == current) suspended = 0;
  const bool repeat = RepeatToolPreference();
  if (!repeat) returnTo = 1;
  std::int16_t next;
  bool resume = false;
  TTool* c = CurrentTool();
  if (current == 1) {
    next = (c && !SelectionOperationInProgress(*c) && repeat) ? returnTo : 1;
  } else if (suspended == 0) {
    next = repeat ? returnTo : 1;
  } else {
    next = suspended;
    resume = true;
    suspended = 0;
  }
  if (next != current) {
    if (c) c->Deactivate(true);
    current = next;
    if (TTool* n = CurrentTool()) {
      n->ActivateTool(resume, n->commandNumber);
      // The palette shows the new tool in its group, pressed.
      if (gCurrentPallete) gCurrentPallete->SelectCommand(n->commandNumber, true);
    }
  } else if (c) {
    c->ResetClicks();
  }
  if (layout) layout->firstPointSet = 0;
}

std::int16_t TToolHandler::RemoveLastPoint() {
  TTool* t = CurrentTool();
  if (!t) return 0;
  if (t->HasClickedPoints()) t->RemoveLastPoint();
  return t->clickedCount;
}

void TToolHandler::StartNumericEntry() {
  TTool* t = CurrentTool();
  if (!t) return;
  if (t->kind == 1 && !t->HasClickedPoints()) return;
  gCommandKeyFlag = 1;
  TrackPoint(t->currentPoint);
}

void TToolHandler::CancelTool(bool cancel) {
  if (TTool* t = CurrentTool()) t->ToggleNumericEntry(false, cancel);
  absoluteEntry = 0;
  firstField = 1;
}

void TToolHandler::RedrawCurrentFeedback() {
  if (TTool* t = CurrentTool()) t->RedrawFeedback();
}

CoordinateMonitorWriter SetCoordinateMonitorWriter(CoordinateMonitorWriter writer) {
  CoordinateMonitorWriter previous = gMonitorWriter;
  gMonitorWriter = writer;
  return previous;
}

void TToolHandler::UpdateCoordinateMonitor(std::int16_t what, const ToolPoint& point) {
  // The monitor of the tool bar shows the labels (1) and the positions;
  // what 2 also moves the measurement feedback of the space.
  if (gMonitorWriter) gMonitorWriter(*this, what, point);
  if (what < 2 || what > 6) return;
  TTool* t = CurrentTool();
  if (what == 2 && gPreferences.showVertices && t && t->HasClickedPoints() && t->showMeasurement &&
      layerHandler) {
    // The arrow from the reference point to the mouse moves on the screen
    // now: the old one is drawn away and the new one drawn.
    ToolPoint from;
    NearestPointOfCurrentTool(from, 0);
    layerHandler->SetFeedbackRect2D({from.v, from.h}, {point.v, point.h});
  }
}

void TToolHandler::GetCurrentCursor(tb::Cursor& out) {
  if (TTool* t = CurrentTool()) {
    t->GetCursor(out);
  } else {
    out = tb::Cursor{};
  }
}

void TToolHandler::NearestPointOfCurrentTool(ToolPoint& out, std::int16_t which) const {
  if (const TTool* t = CurrentTool()) {
    t->GetReferencePoint(out, which);
  } else if (layout) {
    const RealPair origin = layout->LayOutOriginOnPlane();
    out = {origin.first, origin.second};
  } else {
    out = {};
  }
}

// ---- Elements ------------------------------------------------------------------------

void TToolHandler::InitElementStyleByKind(tb::Handle element, std::int16_t command) const {
  if (TTool* t = FindToolById(command)) t->InitElementStyle(element);
}

bool TToolHandler::IsClosedPolyline(tb::Handle element) const {
  const ElementRecord* e = ElementHeader(element);
  if (!e || ToolOfElement(element) != ToolOfKind(2)) return false;
  // The figure table follows the vertices: int16 count, then int16 vertex
  // counts per figure.
  const std::int32_t base = kElementRecordSize + kElementVertexSize * e->pointCount;
  const std::int32_t size = tb::GetHandleSize(element);
  if (size < base + 2) return false;
  std::int16_t figures = 0;
  std::memcpy(&figures, tb::Deref(element) + base, 2);
  if (figures <= 0 || size < base + 2 + 2 * figures) return false;
  std::int32_t first = 1;
  for (std::int16_t f = 0; f < figures; ++f) {
    std::int16_t n = 0;
    std::memcpy(&n, tb::Deref(element) + base + 2 + 2 * f, 2);
    const std::int32_t last = first + n - 1;
    if (n < 1 || last > e->pointCount) return false;
    const Point2DRecord* a = ElementVertex(element, first);
    const Point2DRecord* b = ElementVertex(element, last);
    if (std::abs(b->first - a->first) >= 1e-7 || std::abs(b->second - a->second) >= 1e-7)
      return false;
    first = last + 1;
  }
  return true;
}

void TToolHandler::GetTextStyleOf(tb::Handle element, TextStyleRecord& out) const {
  if (TTool* t = element ? ToolOfElement(element) : nullptr) {
    t->GetTextStyle(element, out);
    return;
  }
  out.size = static_cast<std::int16_t>(textSize);
  out.style = textStyle;
  out.font = textFont;
  out.justification = textJustification;
  out.colour = textColour;
}

tb::Handle PerformToolWithPoints(TTool& tool, std::int16_t count, const ToolPoint* points) {
  tb::OwnedHandle given(tb::NewHandleClear(std::int32_t(std::max<std::int16_t>(count, 0) + 1) *
                                           std::int32_t(sizeof(ToolPoint))));
  if (!given.get()) tb::Failure(tb::kMemFullErr);
  if (count > 0 && points)
    std::memcpy(tb::Deref(given.get()), points, std::size_t(count) * sizeof(ToolPoint));
  gNonInteractiveBuild = 1;
  tb::ScopeExit restore([] { gNonInteractiveBuild = 0; });
  ToolPointsLoan loan(tool, count, given.get());
  tb::Handle element = tool.BuildResult();
  if (element) tool.ComputeElementBounds(element);
  return element;
}

// ---- Attributes ----------------------------------------------------------------------

static_assert(offsetof(ToolSettingsBlock, mode3D) + 2 - 4 == 90);

void TToolHandler::SaveAttributes() {
  std::memcpy(savedAttributes, reinterpret_cast<const std::uint8_t*>(&SettingsBlockOf(*this)) + 4,
              sizeof savedAttributes);
}

void TToolHandler::RestoreAttributes() {
  std::memcpy(reinterpret_cast<std::uint8_t*>(&SettingsBlockOf(*this)) + 4, savedAttributes,
              sizeof savedAttributes);
}

void TToolHandler::ResetTextStyle() {
  textSize = 12.0f;
  textFont = gDefaultTextFont > 0 ? gDefaultTextFont : 1;
  textStyle = 0;
  textJustification = 0;
  textColour = {};
}

void TToolHandler::SetTextStyle(const TextStyleRecord& style) {
  textSize = static_cast<float>(style.size);
  textStyle = style.style;
  textFont = style.font;
  textJustification = style.justification;
  textColour = style.colour;
}

namespace {

constexpr tb::ResID kTextureRadiusView = 2014;
constexpr fw::IDType kTextureRadiusField = fw::MakeID("Radi");
constexpr std::int32_t kCylindricalMapping = 4;
constexpr std::int16_t kOpSetMaterial = 19;

// The radius dialog of a cylindrical mapping: the field shows the handler's
// radius, selected for typing; OK stores the number typed (a text that is
// no number leaves the radius as it was). False when the user cancels.
bool AskTextureRadius(TToolHandler& h) {
  fw::DialogScope scope{fw::MakeDialogWindow(kTextureRadiusView), fw::GetCurrentTarget()};
  if (!scope.window) return false;
  auto* field = dynamic_cast<fw::TEditText*>(scope.window->FindSubviewById(kTextureRadiusField));
  if (!field) tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog 2014");
  tb::Str255 text;
  FormatRealTextFixed(h.textureRadius, text, true);
  field->SetText(text.Str(), false);
  if (field->StartEditing() && field->GetFloatingTextView())
    field->GetFloatingTextView()->SelectRange(0, 32767);
  if (RunModalDialogView(scope.window) != fw::kOkItem) return false;
  tb::Str255 typed(field->GetText());
  if (ValidateNumberText(typed, true, true) == 0 && !typed.Empty()) {
    std::int16_t error = 0;
    const double radius = NumberTextToReal(typed, error);
    if (error == 0) h.textureRadius = radius;
  }
  return true;
}

}  // namespace

void TToolHandler::ApplyTextureToSelection(bool ask) {
  // A cylindrical mapping placed without its own frame takes its radius
  // from the user first.
  if (ask && !texturePlacing && mappingKind == kCylindricalMapping && !AskTextureRadius(*this))
    return;
  if (!layerHandler) return;
  TransformRecord record;
  TransformRecordInit(record);
  record.code = kOpSetMaterial;
  layerHandler->ForEachSelectedWithUndo(record, true);
}
