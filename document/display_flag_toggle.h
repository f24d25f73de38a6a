// The toggle of a document's one-byte display flags (the third display
// flag of command 15664) belongs to the application above the document,
// which clears the display options that exclude it before turning it on and
// redraws the drawing windows. The application installs it at start-up;
// without one, the document flips the byte alone.
#pragma once

#include <cstdint>

using DocumentFlagToggleProc = void (*)(std::uint8_t* flag);
// Installs the toggle (null: none); answers the previous one.
DocumentFlagToggleProc SetDocumentFlagToggleProc(DocumentFlagToggleProc proc);
// Toggles the flag through the installed procedure, or flips it.
void ToggleDisplayFlag(std::uint8_t* flag);
