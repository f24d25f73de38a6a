#include "dimensions/arrow_text_tool.h"

#include "dimensions/dim_dialog_view.h"
#include "dimensions/dimm_tool.h"
#include "document/text_dialogs.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"

#include <cmath>
#include <vector>

#include "core/layout.h"
#include "document/layer_handler.h"
#include "document/menu_enabling.h"
#include "platform/failures/failures.h"
#include "platform/fonts/font_numbers.h"
#include "tools2d/float_text_editor.h"

ORB_FW_DEFINE_CLASS(TArrow_and_TextTool, TTool)

namespace {

constexpr std::int16_t kPolylineCommand = 1840;
constexpr std::int16_t kTextBlockCommand = 1270;
constexpr short kArrowTextPanel = 1006;
constexpr double kMetresPerPoint = 0.0254 / 72;

}  // namespace

TArrow_and_TextTool::TArrow_and_TextTool() { font = tb::applFont; }

void TArrow_and_TextTool::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1024;
  minimumPoints = 2;
  completionCode = 3;
}

tb::Handle TArrow_and_TextTool::BuildResult() {
  const ToolPoint* p = Points();
  const std::int16_t n = clickedCount;
  if (!p || n <= 1 || !toolHandler || !layerHandler) return tb::kNoHandle;
  const double scale = layout ? layout->drawingScale : 1.0;
  const double d = p[n - 1].h > p[n - 2].h ? 1.0 : -1.0;
  std::vector<Point2DRecord> points;
  for (std::int16_t i = 0; i < n; ++i) points.push_back({p[i].v, p[i].h, 0});
  const Point2DRecord tail{p[n - 1].v, p[n - 1].h + d * tailLength * scale, 0};
  points.push_back(tail);

  TToolHandler& handler = *toolHandler;
  // The leader: an arrow at its first point only, whatever is current.
  if (TTool* polyline = handler.FindToolById(kPolylineCommand)) {
    const PenRecord pen = handler.currentPen;
    const std::int16_t headMode = handler.headMode;
    tb::ScopeExit restore([&] {
      handler.currentPen = pen;
      handler.headMode = headMode;
    });
    handler.currentPen.startHead = arrowHead;
    handler.currentPen.endHead = 0;
    handler.headMode = 1;
    // The store leaves the leader's direction as clicked, so the arrow
    // stays at the first point; it prepares polylines again afterwards.
    layerHandler->preparePolylines = false;
    tb::ScopeExit prepare([this] { layerHandler->preparePolylines = true; });
    BuildElementWithTool(*layerHandler, *polyline, std::int16_t(points.size()), points.data(), true,
                         false, true);
  }
  // The label at the tail's end, in the tool's text style.
  if (TTool* text = handler.FindToolById(kTextBlockCommand)) {
    const float size = handler.textSize;
    const std::int16_t textFont = handler.textFont;
    const std::uint8_t style = handler.textStyle;
    const std::int16_t just = handler.textJustification;
    tb::ScopeExit restore([&] {
      handler.textSize = size;
      handler.textFont = textFont;
      handler.textStyle = style;
      handler.textJustification = just;
    });
    handler.textSize = static_cast<float>(std::lround(textSize / kMetresPerPoint));
    handler.textFont = font;
    handler.textStyle = face;
    handler.textJustification = justification;
    Point2DRecord at[2] = {tail, tail};
    BuildElementWithTool(*layerHandler, *text, 2, at, true, false, true);
  }
  // Typing goes into the new label: the drawing view's editor (which the
  // text tool opened on it when built by hand) puts the finished label at
  // the tail's end, above a rising tail and below a falling one.
  if (TFloatTEView* editor = FindFloatingEditor(layout)) {
    const double anchor[2] = {tail.first, tail.second};
    SetTextFrameRect(*editor, anchor, static_cast<std::int16_t>(d));
    GetMenuPreparationHooks().EnableTextEditFields(true);
  }
  return tb::kNoHandle;
}

fw::TView* TArrow_and_TextTool::CreateOptionsPanel() {
  return fw::CreateViewsFromTemplate(kArrowTextPanel, nullptr);
}

void TArrow_and_TextTool::SetUpOptions(bool fromCommand) {
  if (!fromCommand) return;
  fw::DialogScope scope{MakeDimensionDialogWindow(), fw::GetCurrentTarget()};
  auto* view = dynamic_cast<TMyDialView*>(scope.window->FindSubviewById(fw::MakeID("VW01")));
  fw::TView* placeholder = scope.window->FindSubviewById(fw::MakeID("util"));
  fw::TView* panel = CreateOptionsPanel();
  if (!view || !placeholder || !panel) {
    if (panel) panel->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "dialog " + std::to_string(kDimensionDialogView));
  }
  FitDimensionPanel(*scope.window, *view, *placeholder, *panel, this);
  const fw::IDType tail = fw::MakeID("EdT1"), head = fw::MakeID("DMC1");
  view->SetRealById(tail, tailLength, layout);
  if (view->FindSubviewById(head)) view->SetControlValueById(head, arrowHead);
  view->FocusFieldById(tail);
  FillTextStyleControls(*view, textSize, font, face, justification);
  if (PoseDocumentDialog(*scope.window) != fw::kOkItem) return;
  tailLength = view->GetRealById(tail);
  if (view->FindSubviewById(head))
    arrowHead = static_cast<std::int16_t>(view->GetControlValueById(head));
  ReadTextStyleControls(*view, textSize, font, face, justification);
}
