// The start-up of the drawing views: registers the view, scroller, adorner
// and tracker classes with the framework and installs the drawing windows
// into the document. The program calls it once before the first document.
#pragma once

void InitViewsUnit();
// Takes the drawing windows back out of the document.
void ReleaseViewsUnit();
