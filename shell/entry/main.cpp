// The program's entry point: the units above the shell join the start-up,
// then the command line goes to the Windows entry as one text
// (JoinCommandLine).
#include <iterator>
#include <string>
#include <vector>

#include "core/layout.h"
#include "dimensions/dimensions_unit.h"
#include "document/main_document.h"
#include "editing/editing_unit.h"
#include "exchange/dwg/dwg_import.h"
#include "exchange/exchange_text_document.h"
#include "exchange/filters/filter_dispatch.h"
#include "exchange/filters/filter_engine_runs.h"
#include "exchange/filters/filter_import_translator.h"
#include "exchange/pict_document.h"
#include "exchange/picture_export.h"
#include "exchange/threedmf/threedmf_document.h"
#include "model3d/model3d_unit.h"
#include "model3d/solid_booleans.h"
#include "platform/framework/application.h"
#include "platform/printing/pdf_page_sink.h"
#include "platform/printing/print_choices.h"
#include "render3d/export/picture_file_export.h"
#include "render3d/show3d.h"
#include "shell/application.h"
#include "shell/file_dialogs.h"
#include "shell/program_main.h"
#include "shell/shell_helpers.h"
#include "shell/single_instance.h"
#include "shell/startup_units.h"
#include "shell/window_utilities.h"
#include "tools/tools_unit.h"
#include "tools2d/polyline_unit.h"
#include "tools2d/tools2d_unit.h"
#include "ui/dialogs/dialog_unit.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/popup_controls.h"
#include "ui/look_unit.h"
#include "ui/menus/pallete.h"
#include "views/drawing_print_handler.h"
#include "views/view_3d.h"
#include "views/views_unit.h"
#include "views/windows/layers_palette.h"
#include "views/windows/properties_window.h"
#include "views/windows/report_window.h"
#include "views/windows/sweep_sections.h"
#include "views/windows/symbol_library_window.h"
#include "views/windows/xref_window.h"

namespace {

// The dialog controls' creators, the frame a dialog restores and the
// decimals new real fields take.
void DialogUnitInit() {
  RegisterDialogControlCreators();
  SetRestoreFrameProc(&RestoreFrameIfIconic);
  SetDefaultRealDecimalsProc(&NewRealFieldDecimals);
}

// The 3D view's output sizes are the ones read from the sizes menu.
bool StandardOutputSize(std::int32_t entry, std::int32_t& width, std::int32_t& height) {
  if (entry < 0 || entry >= kStandardOutputSizes) return false;
  width = gStandardOutputSizes[std::size_t(entry)].width;
  height = gStandardOutputSizes[std::size_t(entry)].height;
  return true;
}

// The solid booleans and the 3D view's output sizes join the program.
void ThreeDModellingUnitInit() {
  InstallSolidBooleans();
  SetStandardOutputSizeProc(StandardOutputSize);
}

// Printing: the page set-up and print dialogs are ours; a job goes to the
// CUPS printer chosen there, or into a PDF file that the program's save
// dialog chooses.
void InstallProgramPrinting() {
  SetPrintJobDialog([](fw::TStdPrintHandler& handler, PrintDialogInfo& info) {
    return prt::RunPrintDialogOnRecord(handler.GetPrintRecord(), info.minPage, info.maxPage);
  });
  prt::InstallPdfPrinting([](fw::TDocument&, const std::string& name, std::filesystem::path* path) {
    FileDialogReply reply;
    RunSaveFileDialog(tb::Str255("Print to PDF file:"), tb::Str255(name.substr(0, 255)), &reply, 0,
                      nullptr, nullptr, nullptr, 0, nullptr);
    if (!reply.chosen) return false;
    return tb::FSpGetFullPath(reply.spec, path) == tb::kNoErr;
  });
}

// Imports through the graphics filters; their options dialogs hide the
// floating windows while they run.
void GraphicsFilterUnitInit() {
  RegisterGraphicsFilterExchange();
  SetFilterModalBrackets(BeginModalSuppression, EndModalSuppression);
  SetFilterImportEndProc([] {
    if (gApplicationObject) gApplicationObject->UpdatePaletteItems(true);
  });
}

// Renderings are exported through the picture exporter, their save dialog
// hiding the floating windows while it runs.
void RenderExportUnitInit() {
  SetPictureFormatConverter(&ExportPictureAsFormat);
  SetExportModalSuppression({BeginModalSuppression, EndModalSuppression});
}

}  // namespace

int main(int argc, char** argv) {
  static const UnitInitialiser kUpperUnits[] = {ThreeDLookUnitInit,
                                                DialogUnitInit,
                                                RegisterPopupControlCreators,
                                                InitPaletteUnit,
                                                InitToolsUnit,
                                                InitTools2DUnit,
                                                InitEditingUnit,
                                                InitPolylineUnit,
                                                DimensionUnitInit,
                                                InitModel3DUnit,
                                                Show3DUnitInit,
                                                InitViewsUnit,
                                                ThreeDModellingUnitInit,
                                                InitThreeDMFUnit,
                                                InitDwgExchangeUnit,
                                                InitExchangeTextUnit,
                                                LayerDialogsUnitInit,
                                                SelectionWindowsUnitInit,
                                                PropertiesUnitInit,
                                                ReportUnitInit,
                                                GraphicsFilterUnitInit,
                                                SymbolLibraryWindowUnitInit,
                                                InitPictExchangeUnit,
                                                InitPictureExportUnit,
                                                InstallProgramPrinting,
                                                RenderExportUnitInit,
                                                XRefWindowsUnitInit};
  SetUpperUnitInitialisers(kUpperUnits, int(std::size(kUpperUnits)));
  const std::string line = JoinCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  return WinMain(line);
}
