// The start-up registration of the dialog controls.
#pragma once

#include "platform/framework/event_handler.h"

// Installs the creators of the classes that view templates create by name
// (the number and text fields, the lists, the size arrow, the clusters and
// the dialog views).
void RegisterDialogControlCreators();

// Framework notifications 24 to 27, which a dialog's own handling passes over.
bool IsSkippedDialogEvent(fw::EventNumber eventNumber);
