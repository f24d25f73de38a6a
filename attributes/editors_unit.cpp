/*
 * Start-up of the attribute editors: registers their view classes, then installs a menu command
 * that looks up the tables of the drawing it is given each time it runs.
 */
#include "attributes/editors_unit.h"

#include "attributes/class_manager.h"
#include "attributes/class_page.h"
#include "attributes/colour_picker.h"
#include "attributes/dash_editor.h"
#include "attributes/document_binding.h"
#include "attributes/feedback_controls.h"
#include "attributes/hatch_editor.h"
#include "attributes/pixpat_editor.h"
#include "document/element_classes_command.h"
#include "document/main_document.h"

void InitAttributeEditorsUnit() {
  InitDashEditorClasses();
  InitPixPatEditorClasses();
  InitHatchEditorClasses();
  InitFeedBackControlClasses();
  InitColourPickerClasses();
  InitClassManagerClasses();
  InitClassPageClasses();
  // "Element Classes..." runs the class manager on the drawing's table.
  SetElementClassesCommand([](TMainDocument& document) {
    // A document without tables answers null, and the command then does nothing.
    if (TAttributeTables* tables = DocumentAttributeTables(document))
      tables->ElementClasses().ManageElementClasses();
  });
}
