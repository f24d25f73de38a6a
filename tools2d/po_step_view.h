// TPoStepView: the side-count view of the palettes. It shows the regular
// polygon tools' shared side count in its number field 'NumT' and takes the
// count typed there when it is deactivated (any number: elements keep at
// least three sides). Activating it chooses the first regular polygon tool
// (command 1890) without its options dialog and shows that tool in the
// current tool palette.
//
// The view comes from a 'View' template ('View' 1079 holds it in a floating
// window, opened when the drafter chooses a regular polygon tool); the
// opener gives the view the address of the field where it keeps the view,
// which the view clears when it closes.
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
  // Between a click into the view and the taking of its count.
  bool inUse = false;

  ~TPoStepView() override;

  void DoPostCreate() override;
  void ChangeActivation(bool entering) override;
  void Close() override;
  // A click into the view puts it in use (as its activation does) first.
  bool HandleMouseDown(const fw::VPoint& where, const tb::EventRecord& event) override;
  // Return or Enter take the typed count and give the keys back to the
  // drawing.
  void RespondToKeyDown(const tb::EventRecord& event) override;

  // Takes the count typed into the view while it is in use (as its
  // deactivation does, storing the count); the drawing gets the keys.
  void TakeCount();
};

// The view of the open side-count window, or null.
TPoStepView* SideCountView();
// Opens the floating side-count window ('View' 1079) beside the drawing, or
// shows the count in the one already open; null when it cannot be built.
TPoStepView* OpenSideCountWindow();
