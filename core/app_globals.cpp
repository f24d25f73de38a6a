/*
 * Gives the program-wide globals their values before start-up; FrontDocument prefers the stored
 * pointer, then asks the application, and answers null without one.
 */
#include "core/app_globals.h"

#include "platform/framework/application.h"

std::int16_t gDefaultTextFont = 1;
OffscreenRecord gSharedOffscreen;
fw::TDocument* gFrontDocument = nullptr;
fw::TDocument* gScratchDocument = nullptr;
w32::HWND gClientWindow = nullptr;
void (*gToolStripsRefreshProc)() = nullptr;

fw::TDocument* FrontDocument() {
  if (gFrontDocument) return gFrontDocument;
  fw::TApplication* app = fw::GetApplication();
  return app ? app->GetFrontDocument() : nullptr;
}
