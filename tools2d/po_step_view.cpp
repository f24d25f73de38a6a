#include "tools2d/po_step_view.h"

#include <algorithm>
#include <cstdint>

#include "core/app_globals.h"
#include "platform/framework/control_text.h"
#include "platform/framework/document.h"
#include "platform/framework/window.h"
#include "tools/tool_flags.h"
#include "tools2d/regular_polygon.h"
#include "ui/menus/pallete.h"

ORB_FW_DEFINE_CLASS(TPoStepView, TMyDialView)

namespace {

constexpr fw::IDType kSideField = fw::MakeID("NumT");

// The document the view works for: its window's, else the front drawing.
fw::TDocument* DocumentOf(const fw::TView& view) {
  if (fw::TWindow* window = view.GetWindow()) {
    if (fw::TDocument* document = window->GetDocument()) return document;
  }
  return gFrontDocument;
}

}  // namespace

void TPoStepView::DoPostCreate() {
  TMyDialView::DoPostCreate();
  numberField = dynamic_cast<fw::TNumberText*>(FindSubviewById(kSideField));
}

void TPoStepView::ChangeActivation(bool entering) {
  TMyDialView::ChangeActivation(entering);
  if (!numberField) numberField = dynamic_cast<fw::TNumberText*>(FindSubviewById(kSideField));
  if (!entering) {
    if (numberField) {
      RegularPolygonSideCount() = static_cast<std::int16_t>(
          std::clamp<std::int32_t>(numberField->GetValue(), INT16_MIN, INT16_MAX));
    }
    return;
  }
  if (numberField) numberField->SetValue(RegularPolygonSideCount(), true);
  FocusFieldById(kSideField);
  if (fw::TDocument* document = DocumentOf(*this)) {
    // The count comes from this view: the tool is chosen without its
    // options dialog.
    const std::uint8_t quiet = gNonInteractiveBuild;
    gNonInteractiveBuild = 1;
    try {
      document->RunMenuCommand(kFirstRegularPolygonCommand);
    } catch (...) {
      gNonInteractiveBuild = quiet;
      throw;
    }
    gNonInteractiveBuild = quiet;
  }
  if (gCurrentPallete) gCurrentPallete->SelectCommand(kFirstRegularPolygonCommand, true);
}

void TPoStepView::Close() {
  if (owner && *owner == this) *owner = nullptr;
  owner = nullptr;
  TMyDialView::Close();
}
