#include "ui/dialogs/dialog_unit.h"

#include "core/alerts.h"
#include "platform/framework/object.h"
#include "ui/dialogs/clusters.h"
#include "ui/dialogs/entry_fields.h"
#include "ui/dialogs/lists.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/name_dialogs.h"
#include "ui/look/controls.h"

namespace {

template <class T>
fw::TObject* Create() {
  return new T;
}

}  // namespace

void RegisterDialogControlCreators() {
  fw::SetClassCreator("TUpView", &Create<TUpView>);
  fw::SetClassCreator("T3DPopup", &Create<T3DPopup>);
  fw::SetClassCreator("TSBNumberTextDialogTEView", &Create<TSBNumberTextDialogTEView>);
  fw::SetClassCreator("TSBNumberText", &Create<TSBNumberText>);
  fw::SetClassCreator("TIdleEditText", &Create<TIdleEditText>);
  fw::SetClassCreator("TDeleteTextListView", &Create<TDeleteTextListView>);
  fw::SetClassCreator("TDeleteListDView", &Create<TDeleteListDView>);
  fw::SetClassCreator("TSizeArrowControl", &Create<TSizeArrowControl>);
  fw::SetClassCreator("TEventNumberText", &Create<TEventNumberText>);
  fw::SetClassCreator("TEventDialogTEView", &Create<TEventDialogTEView>);
  fw::SetClassCreator("TScrollBarNT", &Create<TScrollBarNT>);
  fw::SetClassCreator("TFormatNumberText", &Create<TFormatNumberText>);
  fw::SetClassCreator("TFormatRealNumberText", &Create<TFormatRealNumberText>);
  // The application object's share, and the lists': the dialog views,
  // the clusters, the length field and the 3D-look list.
  fw::SetClassCreator("TMyDialView", &Create<TMyDialView>);
  fw::SetClassCreator("TSaveNameView", &Create<TSaveNameView>);
  fw::SetClassCreator("TRadioCluster", &Create<TRadioCluster>);
  fw::SetClassCreator("TPictureCluster", &Create<TPictureCluster>);
  fw::SetClassCreator("TUUEditText", &Create<TUUEditText>);
  fw::SetClassCreator("T3DTextListView", &Create<T3DTextListView>);
  fw::SetClassCreator("T3DTextGridView", &Create<T3DTextGridView>);
  fw::SetClassCreator("TInputGridView", &Create<TInputGridView>);
}

bool IsSkippedDialogEvent(fw::EventNumber eventNumber) {
  return eventNumber >= 24 && eventNumber <= 27;
}
