// The one road by which the program runs its modal dialogs.
//
// RunModalDialogView counts the dialog (ModalDialogCount lets a caller see
// whether an operation showed one), gives the dialog's buttons, check boxes
// and radio buttons their '&' mnemonics (Alt with the letter presses the
// control), restores the frame window when it is minimised, runs the
// framework's modal loop and drops one pending mouse event so that the
// dismissing click never reaches the window underneath. The caller keeps the
// window and closes it afterwards.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/framework/event_handler.h"
#include "platform/resources/res_types.h"

namespace fw {
class TWindow;
}

// Runs the built dialog window modally; answers the identifier of the item
// that dismissed it, or four blanks when the loop ended without one.
// Failures of the loop (a window without a dialog behaviour: -20008) pass
// through unchanged.
fw::IDType RunModalDialogView(fw::TWindow* window);
// The number of dialogs run so far; it wraps to 0 after 2^31 - 1.
std::uint32_t ModalDialogCount();
// Builds the view template, runs it, closes it and answers the item code;
// four blanks when the template gives no window.
fw::IDType RunDialogByResourceId(tb::ResID viewId);

// The modal loop the runner calls (the framework's by default). Tests
// install one that fills the fields and answers; null restores the
// framework's. Answers the previous loop.
using ModalDialogLoop = std::function<fw::IDType(fw::TWindow& window)>;
ModalDialogLoop SetModalDialogLoop(ModalDialogLoop loop);
// Sets the counter (tests of its wrap-around).
void SetModalDialogCount(std::uint32_t count);

// Restores the frame window when it is minimised: the shell installs it.
using RestoreFrameProc = void (*)();
void SetRestoreFrameProc(RestoreFrameProc proc);

// Gives the controls of the view tree their mnemonics: '&' marks already in
// a title stay taken; then the default item, the cancel item and the other
// controls in view order each get the first free letter or digit of their
// title.
void AssignDialogMnemonics(fw::TWindow& window);
