// The "Element Classes..." command (2077) of the drawing document: the
// class manager lives with the attribute tables, above the document, so
// the attribute editors install it at start-up; without it the command
// does nothing.
#pragma once

class TMainDocument;

using ElementClassesCommand = void (*)(TMainDocument& document);
// Installs the command (null: none); answers the previous one.
ElementClassesCommand SetElementClassesCommand(ElementClassesCommand command);
void RunElementClassesCommand(TMainDocument& document);
