// The drawing classification document (command 724): a drawing document
// set up only as a plain framework document. None of a drawing's parts
// (layout, spaces, tools, drawing context, attribute tables, 3D display)
// are made, and it builds no window; building its windows leaves the
// drawing state of the application as no drawing is shown: no colours
// table, no 3D view, and the first mode's tool palette current. It holds no
// content of its own and no command of the program shows it.
#pragma once

#include "document/main_document.h"

class TForClassifyDocument : public TMainDocument {
  ORB_FW_DECLARE_CLASS(TForClassifyDocument)
 public:
  TForClassifyDocument() = default;
  // The framework document's set-up with the drawing's file type and
  // creator; no parts are made.
  void IForClassifyDocument();
  void BuildWindows(bool forPrinting) override;
};
