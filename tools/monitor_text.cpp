/*
 * Posts a menu command when a monitor text is clicked and refreshes a monitor field whenever the
 * text is drawn. Both take their number from monitorCommand, which ReadFields loads from the
 * template. The posted command runs later, against the document that was in front at the click.
 */
#include "tools/monitor_text.h"

#include "core/app_globals.h"
#include "core/layout.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "platform/framework/application.h"
#include "platform/framework/document.h"
#include "platform/framework/template_reader.h"
#include "ui/look/adorners.h"

ORB_FW_DEFINE_CLASS(TMonitorStaticTextCommand, TCommand)
ORB_FW_DEFINE_CLASS(TMonitorStaticText, T3DStaticText)

void TMonitorStaticTextCommand::PerformAction() {
  if (fw::TCommandHandler* context = GetContext(); context && GetCommandNumber() != 0)
    context->RunMenuCommand(GetCommandNumber());
}

bool TMonitorStaticText::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  T3DStaticText::DoMouseCommand(where, event);
  auto* command = new TMonitorStaticTextCommand();
  fw::TApplication* application = fw::GetApplication();
  // The command object already exists here, so the exit that posts nothing has to free it.
  if (!gFrontDocument || monitorCommand == 0 || !application) {
    command->Free();
    return true;
  }
  command->Configure(static_cast<fw::CommandNumber>(monitorCommand), gFrontDocument, false, false,
                     nullptr);
  application->PostCommand(command);
  return true;
}

void TMonitorStaticText::Draw(const fw::VRect& area) {
  T3DStaticText::Draw(area);
  auto* document = dynamic_cast<TMainDocument*>(gFrontDocument);
  if (!document || InAlternativeState() || !document->toolHandler) return;
  TToolHandler& tools = *document->toolHandler;
  ToolPoint point;
  if (tools.layout) {
    const RealPair world = tools.layout->LayOutScreenToWorldPoint(tools.lastMousePoint);
    point = {world.first, world.second};
  }
  // Command 25199, for instance, refreshes field 2.
  tools.UpdateCoordinateMonitor(
      static_cast<std::int16_t>(monitorCommand - kMonitorFieldCommandBase), point);
}

void TMonitorStaticText::DimState(bool state, bool redraw) {
  if (state == IsDimmed()) return;
  // The inherited change is made without drawing, so that the grey background is in place before
  // the one redraw below.
  T3DStaticText::DimState(state, false);
  if (!state || !redraw) return;
  auto* background = new TGrayBackgroundAdorner();
  background->SetUpAdorner(true);
  AttachLookAdorner(this, background, kLookBackgroundPriority);
  ForceRedraw();
  // The background is needed only during the forced redraw; the empty loop then removes behaviours
  // with its identifier until none is left.
  while (RemoveBehaviorWithIdentifier(kGrayBackgroundId)) {
  }
}

void TMonitorStaticText::ReadFields(fw::TemplateReader& reader) {
  T3DStaticText::ReadFields(reader);
  monitorCommand = reader.I32();
}
