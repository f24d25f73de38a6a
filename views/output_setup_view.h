// The dialog view of the scale set-up (view 1044, the scale of the external
// references): its entry is valid when the scale it chooses may be applied
// to the document.
#pragma once

#include "ui/dialogs/my_dial_view.h"

class TMainDocument;
struct XRefScaleChoice;

class TOutPutSetupView : public TMyDialView {
  ORB_FW_DECLARE_CLASS(TOutPutSetupView)
 public:
  // The entry fields' own validation; with a document, the answer of
  // ApplyScaleFromDialog instead.
  bool ValidateEntry();

  TMainDocument* document = nullptr;  // borrowed, set by the opener
};

// Whether the scale the view chooses may go ahead: with 'STCB' off, yes and
// nothing changes; otherwise the scale of the source chosen by 'RaCl' (1 the
// 'Arch' list item, 2 the 'Inge' list item, 3 the typed 'EsRe' raised to at
// least 1e-7) is put to the document's confirmed scale change, whose answer
// is the answer. Another source, a missing item or no document: yes.
bool ApplyScaleFromDialog(TOutPutSetupView& view);

// Runs view 1044 over the choice for the front document; true when
// confirmed with a valid entry (the dialog stays open otherwise).
bool RunXRefScaleDialogView(XRefScaleChoice& choice);
