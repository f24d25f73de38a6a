/*
 * Checks the origin name typed in a dialog and shows the layout's current point in its coordinate
 * fields. IOrigCoordView supplies the layout and the storer; events then reach RespondToEvent,
 * which picks AcceptName or ShowCurrentPoint by the identifier of the view they come from. The
 * name shown at opening is kept so that an unchanged name skips the checks.
 */
#include "document/origin_view.h"

#include "core/alerts.h"
#include "core/layout.h"
#include "core/view_transform.h"
#include "document/document_commands.h"
#include "platform/framework/dialog.h"
#include "platform/framework/window.h"

ORB_FW_DEFINE_CLASS(TOrigCoordView, TMyDialView)

namespace {

constexpr std::int16_t kEmptyNameMessage = 12;
constexpr fw::IDType kOk = fw::MakeID("ok  ");
constexpr fw::IDType kShowCurrent = fw::MakeID("SRCo");
constexpr fw::IDType kNameField = fw::MakeID("OrNa");
constexpr fw::IDType kXField = fw::MakeID("OrCX");
constexpr fw::IDType kYField = fw::MakeID("OrCY");
constexpr fw::IDType kZField = fw::MakeID("OrCZ");

}  // namespace

void TOrigCoordView::IOrigCoordView(const std::string& shownName, TLayOut* layout,
                                    OriginStorer storer) {
  shownName_.Assign(shownName);
  layout_ = layout;
  storer_ = std::move(storer);
}

void TOrigCoordView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                    const tb::EventRecord* event) {
  TMyDialView::RespondToEvent(eventNumber, source, event);
  if (eventNumber >= 24 && eventNumber <= 27) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  const fw::IDType id = view ? view->GetIdentifier() : fw::kNoIdentifier;
  if (id == kOk) {
    if (!AcceptName()) {
      if (fw::TDialogBehavior* behavior = fw::FindDialogBehavior(GetWindow()))
        behavior->ResetDismissal();
    }
  } else if (id == kShowCurrent) {
    ShowCurrentPoint();
  }
}

bool TOrigCoordView::AcceptName() {
  tb::Str255 typed;
  GetTextById(kNameField, typed);
  // The cut comes before the comparison: a longer text whose first 31 bytes equal the shown name
  // counts as unchanged.
  const std::string name = typed.Str().substr(0, 31);
  // An unchanged name passes even when it is empty or there is no layout; a changed one needs
  // both.
  if (name != shownName_.Str()) {
    if (name.empty()) {
      AlertErrorFromList(kEmptyNameMessage);
      return false;
    }
    if (!layout_ || !ConfirmOriginName(name, *layout_)) return false;
  }
  if (storer_) storer_(name);
  return true;
}

void TOrigCoordView::ShowCurrentPoint() {
  if (!layout_) return;
  Coord3 point;
  for (int i = 0; i < 3; ++i) point.c[i] = layout_->originPoint[i];
  ViewTransformRecord transform;
  FetchViewTransform(transform);
  // Only the local copy is transformed, so the layout's own point keeps its value.
  if (transform.nonIdentity) TransformPointByView(transform, point);
  const fw::IDType fields[3] = {kXField, kYField, kZField};
  // A point (3, 7, 2) fills the three fields with 7, 3 and 2.
  const int components[3] = {1, 0, 2};  // x, y, z of a (y, x, z) point
  for (int i = 0; i < 3; ++i) {
    tb::Str255 text;
    layout_->FormatLength(point.c[components[i]], text);
    SetTextById(fields[i], text);
  }
}
