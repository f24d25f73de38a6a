#include "tools/tools_unit.h"

#include "attributes/document_binding.h"
#include "core/preferences.h"
#include "document/element_kind.h"
#include "document/native_file.h"
#include "document/vrel_command.h"
#include "tools/snap_tool.h"
#include "tools/tool_action_command.h"
#include "tools/tool_kinds.h"
#include "tools/tool_list.h"
#include "tools/tool_protocol.h"

namespace {

// A new handler's settings from the preferences, then its tool list.
void SetUpToolHandler(TToolHandler& handler) {
  handler.ResetTextStyle();
  const double radius = gPreferences.roundingRadius > 0 ? gPreferences.roundingRadius : 0.3048006;
  for (double& d : handler.chamferDistances) d = radius;
  BuildToolList(handler);
}

// The apply-attributes command chooses a tool through this.
void SelectDocumentTool(TToolHandler& handler, std::int16_t command) {
  handler.SelectToolById(command, 1);
}

}  // namespace

void InitToolsUnit() {
  InstallToolProtocol();
  SetToolListBuilder(SetUpToolHandler);
  SetDocumentToolSelector(SelectDocumentTool);
  SetSnapPointsBuilder(CreateSnapPointsElement);
  // The drawing file's tool section goes through the handler from now on.
  SetToolSectionProcs([](TToolHandler& h, std::int16_t file) { h.Write(file); },
                      [](TToolHandler& h, std::int16_t file) { h.Read(file); });
  // The classes of the tool list and its commands are created by name.
  (void)TGroupTool::ClassRecord();
  (void)TToolActionCommand::ClassRecord();
  (void)TSelectionToolActionCommand::ClassRecord();
  (void)TProcesTool::ClassRecord();
  (void)TProcesCopyNWidow::ClassRecord();
}

void ReleaseToolsUnit() {
  SetToolProtocol(nullptr);
  SetToolListBuilder(nullptr);
  SetDocumentToolSelector(nullptr);
  SetSnapPointsBuilder(nullptr);
  SetToolSectionProcs(nullptr, nullptr);
}
