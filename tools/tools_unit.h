// The start-up of the tool framework: installs the interactive protocol and
// the tool list into the document's tool handlers. The program calls it
// once before the first document is made.
#pragma once

void InitToolsUnit();
// Takes both back out (the document then uses its own base tools).
void ReleaseToolsUnit();
