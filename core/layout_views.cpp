// Saved views: capturing the view of the document into a record and
// bringing it back.
#include <cstring>

#include "core/layout.h"
#include "core/layout_links.h"

namespace {

constexpr std::int32_t kFirstViewModeCommand = 1499;  // + view kind: 1500..1502

}  // namespace

void TLayOut::SnapshotCaptureView(SnapshotRecord& record) {
  // The document number doubles as the mark of a usable record. Without links it is 0, the
  // remaining fields stay as the caller passed them, and SnapshotApply turns the record away.
  record.document = links ? links->DocumentId() : 0;
  if (!links) return;
  record.viewScale = viewScale;
  record.space = currentSpace;
  std::memcpy(record.viewCentre, viewCentre, sizeof record.viewCentre);
  const LayOutDisplayState handler = links->SpaceHandlerState();
  record.handlerSwitch = handler.on;
  record.handlerReal1 = handler.real1;
  record.handlerReal2 = handler.real2;
  links->OtherListSwitches(record.otherListShown, record.otherListReadOnly);
}

void TLayOut::SnapshotCaptureViewKind(SnapshotRecord& record) {
  SnapshotCaptureView(record);
  if (links) record.viewKind = links->ViewKind();
}

void TLayOut::SnapshotCaptureNamed(SnapshotRecord& record, std::string_view name) {
  SnapshotCaptureViewKind(record);
  // Clears the number that SnapshotCaptureView stored, so SnapshotApply ignores a named record.
  // SnapshotRestore does not test the number and is the way back for it.
  record.document = 0;
  record.name.Assign(name);  // cut to 31 characters
  if (!links) return;
  record.display3DSwitch = links->Display3DSwitch();
  // The record is packed: its reals are filled through aligned copies.
  double a = 0, b = 0, viewRecord[3];
  links->Display3DViewPoint(a, b);
  links->Display3DViewRecord(viewRecord);
  record.viewPoint1 = a;
  record.viewPoint2 = b;
  std::memcpy(record.viewRecord, viewRecord, sizeof viewRecord);
  // For kind 3 the 3D settings replace the space handler's state in the same three fields, so
  // viewKind must be known before they are read.
  if (record.viewKind == 3) {
    const LayOutDisplayState settings = links->Display3DSettings();
    record.handlerSwitch = settings.on;
    record.handlerReal1 = settings.real1;
    record.handlerReal2 = settings.real2;
  }
}

// Puts back the plain view without a view mode command or a fit. It reads neither viewKind nor the
// 3D fields, so a record from SnapshotCaptureView is enough.
void TLayOut::SnapshotApply(const SnapshotRecord& record) {
  if (!links || record.document == 0) return;
  LayOutSetSpace(record.space);
  LayOutSetZoomScale(record.viewScale, false);
  links->SetCurrentSpaceHandler(record.space);
  std::memcpy(viewCentre, record.viewCentre, sizeof viewCentre);
  links->SetSpaceHandlerState({record.handlerSwitch, record.handlerReal1, record.handlerReal2});
  links->SetOtherListSwitches(record.otherListShown, record.otherListReadOnly);
}

void TLayOut::SnapshotRestore(const SnapshotRecord& record) {
  if (!links) return;
  links->ResetDrawingMode();
  // Kind 1 gives command 1500 and kind 3 gives 1502.
  links->RunDocumentCommand(kFirstViewModeCommand + record.viewKind);
  links->SetOtherListSwitches(record.otherListShown, record.otherListReadOnly);
  std::memcpy(viewCentre, record.viewCentre, sizeof viewCentre);
  // The fit comes before the recorded scale is set below; in the other order it would work against
  // that scale.
  if (links->ActivateSpace(record.space)) {
    if (view) LayOutZoomToFit(view, true, true, true);
    links->ClearPendingFit();
  }
  const LayOutDisplayState state{record.handlerSwitch, record.handlerReal1, record.handlerReal2};
  links->SetSpaceHandlerState(state);
  if (record.viewKind == 3) {
    links->Tell3DViewMode(1);
    links->SetDisplay3DSwitch(record.display3DSwitch);
    // With the 3D switch on, the recorded scale is left unused.
    if (!record.display3DSwitch) LayOutSetZoomScale(record.viewScale, true);
    double viewRecord[3];
    // The record is packed, so its reals go through an aligned local array before a pointer to
    // them is passed on.
    std::memcpy(viewRecord, record.viewRecord, sizeof viewRecord);
    links->SetDisplay3DViewRecord(viewRecord);
    links->SetViewPoint(record.viewPoint1, record.viewPoint2);
    links->SetDisplay3DSettings(state);
    links->Redraw3DView();
    return;
  }
  LayOutSetZoomScale(record.viewScale, true);
  if (view) view->InvalidateVisible();
}
