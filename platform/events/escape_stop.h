// The Escape key as the request to stop a long operation.
#pragma once

namespace tb {

// True when the program's frame has the focus and Escape is down by a press
// that no key event has handed to the program yet (one made during the
// operation). The press that closed a dialog or a menu, while it is still
// held, asks nothing of the redraw that follows.
bool EscapeStopRequested();

}  // namespace tb
