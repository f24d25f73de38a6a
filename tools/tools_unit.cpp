#include "tools/tools_unit.h"
#include "tools/edition_tools.h"

#include "document/symbol_library.h"
#include "document/xref_edits.h"
#include "tools/xref_tools.h"

#include "attributes/document_binding.h"
#include "core/preferences.h"
#include "document/element_kind.h"
#include "document/native_file.h"
#include "document/vrel_command.h"
#include "platform/framework/object.h"
#include "tools/data_control.h"
#include "tools/in_dial_view.h"
#include "tools/monitor_text.h"
#include "tools/select_tool.h"
#include "tools/snap_tool.h"
#include "tools/tool_action_command.h"
#include "tools/tool_kinds.h"
#include "tools/tool_list.h"
#include "tools/tool_protocol.h"
#include "tools/transform_tools.h"
#include "tools/unit_constants.h"

namespace {

// A new handler's settings from the preferences, then its tool list.
void SetUpToolHandler(TToolHandler& handler) {
  handler.ResetTextStyle();
  const double radius = gPreferences.roundingRadius > 0 ? gPreferences.roundingRadius : 0.3048006;
  for (double& d : handler.chamferDistances) d = radius;
  BuildToolList(handler);
}

// A class record of a higher unit's class, by name and parent only: the
// unit that defines the class keeps its own record when it made it first.
void RegisterNameOnly(const char* name, const char* parent) {
  if (!fw::FindClassDesc(name)) fw::RegisterClass(fw::ClassDesc{name, 0, parent, nullptr});
}

// The apply-attributes command chooses a tool through this.
void SelectDocumentTool(TToolHandler& handler, std::int16_t command) {
  handler.SelectToolById(command, 1);
}

// The apply-attributes command gives the selection a material through this.
void AssignDocumentMaterial(TToolHandler& handler, bool ask) {
  handler.ApplyTextureToSelection(ask);
}

}  // namespace

void InitToolsUnit() {
  InstallToolProtocol();
  SetToolListBuilder(SetUpToolHandler);
  SetDocumentToolSelector(SelectDocumentTool);
  SetDocumentMaterialAssigner(AssignDocumentMaterial);
  SetSnapPointsBuilder(CreateSnapPointsElement);
  // Drawings read as sources build external-reference elements.
  InstallXRefServices();
  // The drawing file's tool section goes through the handler from now on.
  SetToolSectionProcs([](TToolHandler& h, std::int16_t file) { h.Write(file); },
                      [](TToolHandler& h, std::int16_t file) { h.Read(file); });
  // The unit's texts: the version label, the line break and the tab of the
  // text export and the other shared strings.
  FillDrawingToolsConstants();
  // Sections read back with a drawing get their frames' designators.
  RegisterEditionDesignators();
  // The classes of the unit, parents first, so that views, commands and
  // tools can be created by class name.
  (void)TToolActionCommand::ClassRecord();
  (void)TSelectionToolActionCommand::ClassRecord();
  (void)TNotExtudeTool::ClassRecord();
  (void)TDataControl::ClassRecord();
  (void)TMonitorStaticTextCommand::ClassRecord();
  (void)TMonitorStaticText::ClassRecord();
  (void)TToolHandler::ClassRecord();
  (void)TSnapTool::ClassRecord();
  (void)TScrCenterTool::ClassRecord();
  (void)TNewRectZoom::ClassRecord();
  (void)TSelectTool::ClassRecord();
  (void)TProcesTool::ClassRecord();
  (void)TProcesMove::ClassRecord();
  (void)TProcesCopy::ClassRecord();
  (void)TProcesCopyN::ClassRecord();
  (void)TReplicate::ClassRecord();
  (void)TProcesCopyNWidow::ClassRecord();
  (void)TProcesFlip::ClassRecord();
  (void)TProcesCopyFlip::ClassRecord();
  // The 3D builders live in the modelling unit above this one.
  RegisterNameOnly("TCreateComp3DElement", "TObject");
  (void)TProcesRotate::ClassRecord();
  (void)TProportionTool::ClassRecord();
  (void)TProcesCopyTransf::ClassRecord();
  (void)TProcesCopyTransfN::ClassRecord();
  (void)TInDialView::ClassRecord();
  (void)THandPan::ClassRecord();
  // The spin builder lives in the modelling unit above this one too.
  RegisterNameOnly("TCreateSpinElement", "TObject");
}

void ReleaseToolsUnit() {
  ReleaseInDialView();
  SetToolProtocol(nullptr);
  SetToolListBuilder(nullptr);
  SetDocumentToolSelector(nullptr);
  SetDocumentMaterialAssigner(nullptr);
  SetSnapPointsBuilder(nullptr);
  SetXRefElementBuilder(nullptr);
  SetXRefBinder(nullptr);
  SetToolSectionProcs(nullptr, nullptr);
}
