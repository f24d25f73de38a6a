// The clipboard's links to the layers above the document, installed at
// start-up: the picture element of the picture tool for pictures from other
// programs, the re-recording of such a picture, the 3D display's content,
// and the framework's clipboard hooks (the view made from the desk scrap,
// export when the program is left or quits, import when it is activated).
#pragma once

// Makes the clipboard document, installs the services and the framework's
// view creator. Safe to call again (a new run in tests).
void InstallClipboard();
// Lets the clipboard views go and frees the clipboard document (the end of
// the run).
void ReleaseClipboard();
// Exports the clipboard to the system clipboard (leaving the program,
// quitting); a failure is reported, never passed on.
void ExportClipboardNow();
// Takes in what another program put on the system clipboard.
void ImportClipboardNow();
