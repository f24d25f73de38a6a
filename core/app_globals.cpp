#include "core/app_globals.h"

std::int16_t gDefaultTextFont = 1;
OffscreenRecord gSharedOffscreen;
fw::TDocument* gFrontDocument = nullptr;
fw::TDocument* gScratchDocument = nullptr;
w32::HWND gClientWindow = nullptr;
void (*gToolStripsRefreshProc)() = nullptr;
