#include "attributes/editors_unit.h"

#include "attributes/colour_picker.h"
#include "attributes/dash_editor.h"
#include "attributes/feedback_controls.h"
#include "attributes/hatch_editor.h"
#include "attributes/pixpat_editor.h"

void InitAttributeEditorsUnit() {
  InitDashEditorClasses();
  InitPixPatEditorClasses();
  InitHatchEditorClasses();
  InitFeedBackControlClasses();
  InitColourPickerClasses();
}
