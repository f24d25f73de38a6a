/*
 * Reads the unit system and family from the front document's layout at set-up, then takes both
 * from the pop-ups as they change. Events pass through the base window first, and the item rules
 * run on the values just read. The layout is handed on only for storing defaults.
 */
#include "views/units_window.h"

#include "core/app_globals.h"
#include "core/layout.h"
#include "document/main_document.h"
#include "platform/framework/dialog.h"
#include "ui/dialogs/my_dial_view.h"

ORB_FW_DEFINE_CLASS(TUnitsWindow, T3DWindow)

namespace {

constexpr fw::IDType kMainView = fw::MakeID("VW01");
constexpr fw::IDType kFamily = fw::MakeID("UnSy");
constexpr fw::IDType kImperialUnits = fw::MakeID("InGP");
constexpr fw::IDType kDefaults = fw::MakeID("Defa");
constexpr std::int16_t kImperialFamily = 1;
constexpr std::int16_t kMetricFamily = 2;

}  // namespace

void TUnitsWindow::DoPostCreate() {
  T3DWindow::DoPostCreate();
  items = dynamic_cast<TMyDialView*>(FindSubviewById(kMainView));
  auto* document = dynamic_cast<TMainDocument*>(gFrontDocument);
  BindUnitsLayout(document ? document->layout : nullptr);
  if (fw::TDialogBehavior* behavior = fw::FindDialogBehavior(this))
    behavior->SetDefaultItem(fw::kOkItem);
}

void TUnitsWindow::BindUnitsLayout(TLayOut* l) {
  layout = l;
  // A null layout leaves unitSystem and family as they were, and 'Defa' then does nothing.
  if (!layout) return;
  unitSystem = layout->unitSystem;
  // System 3 gives family 2, system 4 gives family 1.
  family = unitSystem > 3 ? kImperialFamily : kMetricFamily;
}

void TUnitsWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                  const tb::EventRecord* event) {
  T3DWindow::RespondToEvent(eventNumber, source, event);
  if (eventNumber >= 24 && eventNumber <= 27) return;
  if (!items) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  // A source that is not a view gets four blanks, which match none of the identifiers below.
  const fw::IDType id = view ? view->GetIdentifier() : fw::MakeID("    ");
  if (id == kImperialUnits || id == kFamily) {
    if (id == kFamily) {
      const auto chosen = static_cast<std::int16_t>(items->GetControlValueById(kFamily));
      // Choosing the current family again skips the swap but still reaches the recompute below.
      if ((chosen == kImperialFamily || chosen == kMetricFamily) && chosen != family) {
        family = chosen;
        // The pop-up coming in shows the item it kept.
        unitSystem = UnitsSystemFromPopups(*items, family);
        PlaceUnitsPopups(*items, family, unitSystem);
      }
    }
    unitSystem = UnitsSystemFromPopups(*items, family);
    ApplyUnitRules(*items, family, unitSystem);
  } else if (id == kDefaults && layout) {
    StoreUnitsDefaults(*items, *layout);
  }
}
