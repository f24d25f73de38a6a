// TPoStepView: the side-count view of the palettes. It shows the regular
// polygon tools' shared side count in its number field 'NumT' and takes the
// count typed there when it is deactivated (any number: elements keep at
// least three sides). Activating it chooses the first regular polygon tool
// (command 1890) without its options dialog and shows that tool in the
// current tool palette.
//
// The view comes from a 'View' template ('View' 1079 holds it in a floating
// window); the object that opened it may give the view the address of the
// field where it keeps the view, which the view clears when it closes.
#pragma once

#include "ui/dialogs/my_dial_view.h"

namespace fw {
class TNumberText;
}

inline constexpr short kSideCountViewTemplate = 1079;
inline constexpr short kFirstRegularPolygonCommand = 1890;

class TPoStepView : public TMyDialView {
  ORB_FW_DECLARE_CLASS(TPoStepView)

 public:
  // The owner's field that refers to this view (may be null).
  TPoStepView** owner = nullptr;
  // The number field 'NumT', found when the template is built.
  fw::TNumberText* numberField = nullptr;

  void DoPostCreate() override;
  void ChangeActivation(bool entering) override;
  void Close() override;
};
