#include "attributes/editors_unit.h"

#include "attributes/dash_editor.h"

void InitAttributeEditorsUnit() { InitDashEditorClasses(); }
