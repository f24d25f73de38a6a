#include "ui/look_unit.h"

#include "platform/framework/screen_scale.h"
#include "ui/look_colors.h"

void ThreeDLookUnitInit() {
  // The creators of the adorners, check boxes, buttons, windows, fields,
  // pop-ups, pictures, lines and the drawing-window scroll bar are
  // registered here, in that order, as those classes join the program.
  gScreenScale = 0.0f;
  fw::SetScreenScale(0.0f);
  Init3DLookColors();
}
