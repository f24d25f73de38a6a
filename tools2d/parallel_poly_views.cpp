// The parallel polyline's dialogs, floating window and text export.
#include <cmath>
#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/stream_stack.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/vrel_command.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/view.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "platform/resources/resource_strings.h"
#include "tools/options_dialog.h"
#include "tools2d/parallel_poly.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/my_dial_view.h"

// Moves a band's width and sideways shift between the tool's settings, the element records, the
// options dialog and a single floating window, and writes bands as text. Values typed in the
// window reach the settings through ReadSettings and come back through ShowSettings, both of which
// do nothing while no tool is linked. Applying them to the selection goes through an undoable
// command when the drawing has a document, and straight to the layer handler otherwise. The window
// and its tool point at each other, so opening, switching, closing and destroying must keep both
// pointers and the global one in step.
ORB_FW_DEFINE_CLASS(TParallelPolyWindow, T3DFloatWindow)

namespace {

constexpr std::int16_t kParamView = 1017;
constexpr fw::IDType kWidthField = fw::MakeID("Anch");
constexpr fw::IDType kShiftField = fw::MakeID("Exen");
constexpr fw::IDType kApplyButton = fw::MakeID("Modi");
constexpr std::int16_t kMessages = 162;
constexpr std::int16_t kApplyQuestion = 20;
constexpr std::int16_t kButtons = 163;
constexpr std::int16_t kWidthLabel = 14;
constexpr std::int16_t kCapsLabel = 15;
constexpr std::int16_t kJustificationsLabel = 16;
constexpr std::int16_t kCapModes = 144;
// Both routes of ApplySettingsToSelection, with and without a document, send this same transform
// code.
constexpr std::int16_t kOpSetParallelSettings = 25;
constexpr int kValuesPerLine = 9;

// Set when a window is opened and cleared by Close or the destructor, in both cases after checking
// that it still points at that window.
TParallelPolyWindow* gParallelWindow = nullptr;

// Gives null for a null view, a missing field or a view of another class, so callers test a single
// result.
TUUEditText* LengthField(fw::TView* view, fw::IDType id) {
  return dynamic_cast<TUUEditText*>(view ? view->FindSubviewById(id) : nullptr);
}

// Without a layout there are no units to format with, so the plain decimal number is written
// instead.
std::string Formatted(const TLayOut* layout, double length) {
  tb::Str255 text;
  if (layout) {
    layout->FormatLength(length, text);
    return text.Str();
  }
  return std::to_string(length);
}

}  // namespace

// ---- Options ---------------------------------------------------------------------------

fw::TView* TParallelPolyTool::CreateParamView() {
  return fw::CreateViewsFromTemplate(kParamView, nullptr);
}

// Direction 1 copies the record into the fields and 2 copies the fields into the record; other
// values change nothing. Both fields must exist, so a record is not left half updated.
void TParallelPolyTool::ExchangeParamView(std::int16_t direction, fw::TView* view,
                                          tb::Handle element) {
  if (!view || !IsValidElement(element)) return;
  TUUEditText* width = LengthField(view, kWidthField);
  TUUEditText* shift = LengthField(view, kShiftField);
  if (!width || !shift) return;
  ParallelTail& tail = *ParallelTailOf(element);
  if (direction == 1) {
    width->SetLength(2.0 * tail.halfWidth, layout);
    shift->SetLength(tail.baseShift, layout);
  } else if (direction == 2) {
    // The record holds half the width while the field shows all of it: 0.1 typed is stored as
    // 0.05, and direction 1 doubles it again.
    tail.halfWidth = static_cast<float>(width->GetLength() * 0.5);
    tail.baseShift = static_cast<float>(shift->GetLength());
    const std::int32_t k = tail.sideCount;
    ParallelSideRecord* sides = ParallelSideRecords(element);
    // Segments that were moved sideways on their own lose that move: all shifts return to the new
    // base.
    for (std::int32_t i = 0; i < k; ++i) sides[i].shift = tail.baseShift;
    // The handles go back to their segments' midpoints.
    for (std::int32_t j = 1; j < k; ++j) {
      // Vertices count from 1: the k centre points come first, then the k - 1 handles. With k = 3,
      // handle 4 lies between points 1 and 2 and handle 5 between points 2 and 3.
      const Point2DRecord a = *ElementVertex(element, j), b = *ElementVertex(element, j + 1);
      Point2DRecord& handle = *ElementVertex(element, k + j);
      handle.first = (a.first + b.first) / 2;
      handle.second = (a.second + b.second) / 2;
      handle.flag = 0;
    }
    ComputeElementBounds(element);
  }
}

namespace {

// The width and shift of the selected double lines set to the tool's, as
// an edit of its own: Undo names it as Modify > Offset does, takes it back
// alone, and Redo sets the same width and shift again.
class TParallelSettingsCommand : public TVrelCommand {
 public:
  TParallelPolyTool* tool = nullptr;
  // Copies taken when the command is made, so a later change of the tool's settings does not alter
  // what Redo applies.
  float leftOffset = 0, rightOffset = 0;

 protected:
  void Dispatch() override {
    if (!tool) return;
    // The command's offsets stand in the tool's settings just while the selection is transformed;
    // afterwards the user's current ones return. Leaving out the restore would let Undo or Redo
    // change the width of the next band drawn.
    const ParallelPolySettings current = tool->settings;
    tool->settings.leftOffset = leftOffset;
    tool->settings.rightOffset = rightOffset;
    TransformSelection(kOpSetParallelSettings);
    tool->settings.leftOffset = current.leftOffset;
    tool->settings.rightOffset = current.rightOffset;
  }
};

}  // namespace

void TParallelPolyTool::ApplySettingsToSelection() {
  if (!layerHandler) return;
  TMainDocument* document = toolHandler ? toolHandler->document : nullptr;
  // With no document there is no command to perform, so the layer handler walks the selection with
  // its own undo.
  if (!document) {
    TransformRecord record;
    record.code = kOpSetParallelSettings;
    layerHandler->ForEachSelectedWithUndo(record, true);
    return;
  }
  auto* command = new TParallelSettingsCommand();
  command->InitForDocument(kPolylineTransformCommand, *document);
  command->tool = this;
  command->leftOffset = settings.leftOffset;
  command->rightOffset = settings.rightOffset;
  document->PerformCommand(command);
}

void TParallelPolyTool::SetUpOptions(bool fromCommand) {
  TTool::SetUpOptions(fromCommand);
  if (!fromCommand) return;
  const bool accepted = RunToolOptionsDialog(
      *this,
      [this](TMyDialView& dialog) {
        dialog.SetRealById(kWidthField, ParallelPolyWidthSum(), layout);
        dialog.SetRealById(kShiftField, ParallelPolyHalfDifference(), layout);
        dialog.FocusFieldById(kWidthField);
      },
      [this](TMyDialView& dialog) {
        ParallelPolySetWidthAndShift(static_cast<float>(dialog.GetRealById(kWidthField)),
                                     static_cast<float>(dialog.GetRealById(kShiftField)));
      });
  if (accepted) {
    // An open window must show the accepted values, or its old text would overwrite them at the
    // next ReadSettings.
    if (auto* open = dynamic_cast<TParallelPolyWindow*>(window)) open->ShowSettings();
  }
  if (!accepted || !layerHandler) return;
  TLayerG* list = layerHandler->CurrentList();
  // Without a selected object there is nothing to apply to, so the question is not asked.
  if (!list || !list->FindLastSelectedObject(false)) return;
  tb::Str255 message, yes, no;
  tb::GetIndString(message, kMessages, kApplyQuestion);
  tb::GetIndString(no, kButtons, 3);
  tb::GetIndString(yes, kButtons, 2);
  if (ShowMessageAlert(no, yes, tb::Str255(""), message, 1, 1) == 2) ApplySettingsToSelection();
}

// ---- Text export -----------------------------------------------------------------------

std::int16_t TParallelPolyTool::CapMode(tb::Handle element) {
  // The result also serves as the index into the cap mode strings. Closure is tested before the
  // caps, so a closed band gives 1 whatever its cap flags say; a missing tail or header gives 2,
  // no caps.
  const ParallelTail* tail = ParallelTailOf(element);
  const ElementRecord* e = ElementHeader(element);
  if (!tail || !e) return 2;
  // The point count includes the handles: 5 points give k = 3, so vertex 3 is the last centre
  // point.
  const std::int32_t k = (e->pointCount + 1) / 2;
  const Point2DRecord* first = ElementVertex(element, 1);
  const Point2DRecord* last = ElementVertex(element, k);
  if (std::fabs(first->first - last->first) <= 1e-7 &&
      std::fabs(first->second - last->second) <= 1e-7)
    return 1;
  if (tail->startCap && tail->endCap) return 5;
  if (tail->startCap) return 3;
  if (tail->endCap) return 4;
  return 2;
}

void TParallelPolyTool::WriteTextAttributes(std::int16_t stream, tb::Handle element) {
  TTool::WriteTextAttributes(stream, element);
  if (!IsValidElement(element)) return;
  tb::Str255 mode;
  tb::GetIndString(mode, kCapModes, CapMode(element));
  WriteElementTextLine(stream, kCapsLabel, {mode.Str()});
  const ParallelTail& tail = *ParallelTailOf(element);
  WriteElementTextLine(
      stream, kWidthLabel,
      {Formatted(layout, 2.0 * tail.halfWidth), Formatted(layout, tail.baseShift)});
}

void TParallelPolyTool::WriteTextPart(std::int16_t stream, tb::Handle element, std::int32_t) {
  // The caller's count is replaced by the centre point count, which keeps the handles out of the
  // export.
  TTool::WriteTextPart(stream, element, VertexCount(element));
}

void TParallelPolyTool::WriteTextGeometry(std::int16_t stream, tb::Handle element, std::int16_t,
                                          std::int16_t, std::int16_t flags) {
  const std::int16_t k = VertexCount(element);
  // The requested range is ignored: the centre points 1 to k are written, then the justification
  // of the segments between them.
  TTool::WriteTextGeometry(stream, element, 1, k, flags);
  if (!IsValidElement(element)) return;
  const ParallelTail& tail = *ParallelTailOf(element);
  const ParallelSideRecord* sides = ParallelSideRecords(element);
  // The first line starts with the number of segments, ahead of its values.
  std::vector<std::string> values{std::to_string(k - 1)};
  const std::int16_t indent = layerHandler ? layerHandler->textIndent : 0;
  bool firstLine = true;
  int onLine = 0;
  auto flush = [&] {
    if (firstLine) {
      WriteElementTextLine(stream, kJustificationsLabel, values);
    } else {
      std::string line;
      for (const std::string& v : values) line += '\t' + v;
      StreamWriteTextLine(stream, indent, tb::Str255(line + '\r'));
    }
    firstLine = false;
    values.clear();
    onLine = 0;
  };
  for (std::int32_t i = 1; i < k; ++i) {
    // A segment moved right (shift above the base) is written -1.
    const double d = double(sides[i].shift) - double(tail.baseShift);
    values.push_back(d > 0.0001 ? "-1" : d < -0.0001 ? "+1" : "0");
    // The last value is left to the final flush, which avoids an empty line at the end. Nine
    // segments fit on the labelled line; ten put nine there and one on a tabbed line.
    if (++onLine == kValuesPerLine && i + 1 < k) flush();
  }
  flush();
}

// ---- The floating window ---------------------------------------------------------------

TParallelPolyWindow::~TParallelPolyWindow() {
  if (gParallelWindow == this) gParallelWindow = nullptr;
  // After Close the tool link is already null, so this matters for a window destroyed without
  // closing.
  if (tool && tool->window == this) tool->window = nullptr;
}

// Replaces whatever is typed in the fields, so text worth keeping must go through ReadSettings
// first.
void TParallelPolyWindow::ShowSettings() {
  if (!tool) return;
  if (TUUEditText* w = LengthField(this, kWidthField))
    w->SetLength(tool->ParallelPolyWidthSum(), tool->layout);
  if (TUUEditText* s = LengthField(this, kShiftField))
    s->SetLength(tool->ParallelPolyHalfDifference(), tool->layout);
}

void TParallelPolyWindow::ReadSettings() {
  if (!tool) return;
  TUUEditText* w = LengthField(this, kWidthField);
  TUUEditText* s = LengthField(this, kShiftField);
  if (!w || !s) return;
  // Width 0.1 and shift 0.01 become offsets of 0.06 and 0.04: their sum is the width and half
  // their difference the shift.
  tool->ParallelPolySetWidthAndShift(static_cast<float>(w->GetLength()),
                                     static_cast<float>(s->GetLength()));
}

bool TParallelPolyWindow::HandleMouseDown(const fw::VPoint& where, const tb::EventRecord& event) {
  // A click in a field gives it the keys (the floating window's step); a
  // click anywhere else in the window gives them back to the drawing.
  const bool intoField = EditFieldAt(where) != nullptr;
  const bool handled = T3DFloatWindow::HandleMouseDown(where, event);
  // The target is checked after the inherited handling, since a click in a field may still not
  // have started text editing there.
  if (!intoField || !dynamic_cast<fw::TDialogTEView*>(GetTargetView())) GiveKeyboardToDrawing();
  return handled;
}

void TParallelPolyWindow::GiveKeyboardToDrawing() {
  auto* editing = dynamic_cast<fw::TView*>(fw::GetCurrentTarget());
  // The keyboard is left alone when its target lies outside this window, so another view's editing
  // is not interrupted.
  if (!editing || editing->GetWindow() != this) return;
  if (GetFloatWindowServices().returnTargetToDocument)
    GetFloatWindowServices().returnTargetToDocument();
}

void TParallelPolyWindow::FieldLeftForDrawing() {
  T3DFloatWindow::FieldLeftForDrawing();
  ReadSettings();
}

void TParallelPolyWindow::RespondToKeyDown(const tb::EventRecord& event) {
  const auto key = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  if (key == 3 || key == 13) {
    ReadSettings();
    GiveKeyboardToDrawing();
    // Both keys stop here and do not reach the inherited handling.
    return;
  }
  T3DFloatWindow::RespondToKeyDown(event);
}

void TParallelPolyWindow::Activate(bool entering) {
  T3DFloatWindow::Activate(entering);
  if (entering) {
    ShowSettings();
  } else {
    ReadSettings();
  }
}

void TParallelPolyWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                         const tb::EventRecord* event) {
  auto* view = dynamic_cast<fw::TView*>(source);
  if (tool && view && view->GetIdentifier() == kApplyButton && !IsSkippedDialogEvent(eventNumber)) {
    // The fields are read first; otherwise the selection would get the settings from before the
    // typing.
    ReadSettings();
    tool->ApplySettingsToSelection();
  }
  T3DFloatWindow::RespondToEvent(eventNumber, source, event);
}

void TParallelPolyWindow::Close() {
  // Reading needs the tool link, so it comes before the links are cut. The inherited Close runs
  // last, and no member is touched after it.
  ReadSettings();
  GiveKeyboardToDrawing();
  if (tool && tool->window == this) tool->window = nullptr;
  tool = nullptr;
  if (gParallelWindow == this) gParallelWindow = nullptr;
  T3DFloatWindow::Close();
}

TParallelPolyWindow* GetParallelPolyWindow() { return gParallelWindow; }

TParallelPolyWindow* OpenParallelPolyWindow(TParallelPolyTool& tool) {
  if (TParallelPolyWindow* open = gParallelWindow) {
    if (open->tool != &tool) {
      // What was typed for the other drawing's tool is its own.
      open->ReadSettings();
      // The previous tool lets go of the window, so its options dialog no longer refreshes a
      // window that shows another tool's values.
      if (open->tool && open->tool->window == open) open->tool->window = nullptr;
      open->tool = &tool;
      tool.window = open;
    }
    open->ShowSettings();
    return open;
  }
  fw::TWindow* made = fw::NewWindowFromTemplate(kParallelPolyWindowView);
  auto* window = dynamic_cast<TParallelPolyWindow*>(made);
  if (!window) {
    // A window of another class is freed here; when nothing was made there is nothing to free.
    if (made) made->Free();
    return nullptr;
  }
  // At the top right of a wide screen; on a narrower one as much of it as
  // fits.
  const fw::VRect frame =
      MoveFrameOntoScreen(fw::VRect::FromPointSize(window->GetLocation(), window->GetSize()));
  // The qualified name calls TWindow's own move and bypasses any override in the floating window
  // classes.
  window->fw::TWindow::MoveToPoint(frame.TopLeft());
  gParallelWindow = window;
  // The link must be in place before ShowSettings, which returns at once without a tool.
  window->tool = &tool;
  tool.window = window;
  window->ShowSettings();
  window->Open();
  // Opening put the first field into editing; the window is never the
  // active one, so that field would show no text: the fields show their
  // values until the user clicks into one.
  window->SetTarget(nullptr);
  return window;
}
