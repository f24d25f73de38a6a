// The colours an element is drawn in: its own fill value, pen colour and fill
// colour, unless a display option of the drawing overrides them (locked
// layers in grey, the single-colour display, layer colours, colours by line
// weight). On screen a colour that would vanish against the background is
// replaced by one that shows; pictures, the clipboard and off-screen images
// get the plain colours.
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"
#include "platform/quickdraw/qd_types.h"

class TMainDocument;

// The document being drawn; the views set it while they draw. Without one
// the element kinds keep the colours they already use.
inline TMainDocument* gDocumentBeingDrawn = nullptr;
// The application's option that allows the single-colour display; a
// document's own single-colour option shows only while it is set.
inline bool gSingleColourDisplayEnabled = false;

// The colour of highlighted objects, also the colour of the reference mark
// of preview views. Set at start-up.
inline tb::RGBColor gHighlightedObjectColour{0xFFFF, 0x2000, 0x2000};

// The grey of elements on locked layers (and of read-only lists) while the
// document greys locked layers.
inline constexpr tb::RGBColor kLockedLayerGrey{0x8888, 0x8888, 0x8888};

// The document's display options the draw colours read. Grey locked layers
// and layer colours are stored with the drawing (the display-state block's
// grey flag and third flag); the single-colour option is its reserved byte.
bool DocumentGreysLockedLayers(const TMainDocument& document);
bool DocumentDrawsLayerColours(const TMainDocument& document);
bool DocumentShowsSingleColour(const TMainDocument& document);
void SetDocumentShowsSingleColour(TMainDocument& document, bool on);

// The fill value, pen colour and fill colour to draw `element` with (of the
// list gListBeingDrawn, in gDocumentBeingDrawn). Answers true when a display
// option replaced the element's colours or no document is being drawn (the
// outputs are then left as they were), false when the element's own colours
// are used. With `contrast`, and none of the three output states set, a pen
// colour equal to the background is replaced by one that shows, and so is
// the fill colour unless the fill value is 2 or the fill is the background.
bool GetObjectDrawColours(tb::Handle element, std::int16_t* fillValue, tb::RGBColor* penColour,
                          tb::RGBColor* fillColour, bool contrast);
