// How the text block tool reaches the floating text editor of the drawing
// view ('TFTV'): opening an existing block (a double click, or the tool's
// first click on it) with its state recorded for undo, and opening a block
// the tool has just built.
#pragma once

#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

class TTextTool;

// Records the element for undo when it stands in the 2D list, opens it in
// the editor at the point (or without one), then tells the drawing window.
void OpenTextBlockEditor(TTextTool& tool, tb::Handle element, const tb::Point* viewPoint);
// Opens a new element in the editor; the editor may refuse it, and then
// disposes it (*element becomes none).
void BeginNewTextBlockEdit(TTextTool& tool, tb::Handle* element);
