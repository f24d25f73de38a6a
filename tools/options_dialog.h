// The shared options dialog of the drawing tools ('View' 1021): a dialog
// view 'VW01' with a placeholder 'util' above the buttons 'CA__' and 'ok  '.
// A tool's parameter view (TTool::CreateParamView) is fitted into the
// placeholder: the dialog shrinks or grows by the difference of their
// heights, so that it holds the parameter view exactly.
#pragma once

#include <functional>

namespace fw {
class TView;
class TWindow;
}  // namespace fw
class TMyDialView;
class TTool;

inline constexpr short kToolOptionsView = 1021;

// Titles the window after the tool's command hint (when a tool is given),
// makes the parameter view a subview of the placeholder and, when their
// heights differ by d, makes the window and the placeholder d pixels
// shorter and moves 'CA__' and 'ok  ' d pixels up.
void AssembleOptionsDialog(fw::TWindow* window, fw::TView* placeholder, fw::TView* parameterView,
                           const TTool* tool);

// Builds dialog 1021 around the tool's parameter view, lets `show` fill the
// fields, runs it modally and, when it ends with 'ok  ', lets `accept` read
// them. The window is closed in any case. Answers whether it was accepted.
bool RunToolOptionsDialog(TTool& tool, const std::function<void(TMyDialView&)>& show,
                          const std::function<void(TMyDialView&)>& accept);
