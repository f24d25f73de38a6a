#include "document/object_draw_colours.h"

#include "core/picture_helpers.h"

#include "context/background_contrast.h"
#include "context/drawing_context.h"
#include "context/output_state.h"
#include "context/paper_background.h"
#include "document/element_list.h"
#include "document/element_record.h"
#include "document/main_document.h"

bool DocumentGreysLockedLayers(const TMainDocument& document) {
  return document.displayState.greyLockedLayers != 0;
}

bool DocumentDrawsLayerColours(const TMainDocument& document) {
  return document.displayState.thirdDisplayFlag != 0;
}

bool DocumentShowsSingleColour(const TMainDocument& document) {
  return document.displayState.reserved != 0;
}

void SetDocumentShowsSingleColour(TMainDocument& document, bool on) {
  document.displayState.reserved = on ? 1 : 0;
}

namespace {

bool AnyOutputState() {
  return PictureExportRecordedFlag || RenderedOffscreenFlag || RenderedForClipboardFlag;
}

// The fill value drawn under a display option that replaces the colours:
// a hatch is line work and stays, drawn in the replaced colour; other fills
// give way to the outline, so that a fill in one colour hides nothing.
std::int16_t FillUnderColourOption(std::int16_t own) { return own >= 255 && own <= 512 ? own : 0; }

}  // namespace

bool GetObjectDrawColours(tb::Handle element, std::int16_t* fillValue, tb::RGBColor* penColour,
                          tb::RGBColor* fillColour, bool contrast) {
  TMainDocument* document = gDocumentBeingDrawn;
  const ElementRecord* e = ElementHeader(element);
  if (!document || !e) return true;
  const TLayerG* list = gListBeingDrawn;
  const bool validLayer = e->layer >= 0 && e->layer < kLayerCount;
  const bool is3DList = list && list->kind == 2;

  bool replaced = true;
  bool fillIsBackground = false;
  tb::RGBColor pen;
  tb::RGBColor fill;
  std::int16_t value = 0;
  if (DocumentGreysLockedLayers(*document) && list &&
      (list->readOnly || (validLayer && list->LayerIsLocked(e->layer)))) {
    pen = fill = kLockedLayerGrey;
    value = FillUnderColourOption(e->fillPattern);
  } else if (DocumentShowsSingleColour(*document) && gSingleColourDisplayEnabled) {
    pen = fill = is3DList ? SingleColour3D : SingleColour2D;
    value = FillUnderColourOption(e->fillPattern);
  } else if (DocumentDrawsLayerColours(*document) && list && validLayer) {
    pen = fill = list->LayerGetColour(e->layer);
    value = FillUnderColourOption(e->fillPattern);
  } else if (list && list->kind == 1 && document->drawingContext &&
             document->drawingContext->colourByWeight) {
    pen = *penColour;  // a weight of no preset keeps the colour passed in
    PresetColourByIndex(e->pen.lineWeight, pen);
    fill = pen;
  } else {
    replaced = false;
    value = e->fillPattern;
    pen = e->penColour;
    fill = e->fillColour;
    // A fill of the background: nothing in a picture export, the background
    // colour on screen, left for the off-screen renderer to draw.
    if (value == 2) {
      if (PictureExportRecordedFlag) {
        value = 0;
      } else if (!RenderedOffscreenFlag) {
        value = 1;
        fill = DrawingBackgroundColour();
        fillIsBackground = true;
      }
    }
  }
  if (contrast && PaperBackgroundScope::Open()) {
    // On paper a pen of the paper's white would not show: it is drawn
    // black, whatever the screen's background and colour settings. A white
    // fill stays white, as the paper is.
    constexpr tb::RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
    if (pen == kWhite) pen = tb::RGBColor{0, 0, 0};
  } else if (contrast && !AnyOutputState()) {
    // Only a colour equal to the background changes: the comparison is made
    // here, once per colour of every element a redraw colours.
    const tb::RGBColor background = DrawingBackgroundColour();
    if (pen == background) ContrastAgainstBackground(&pen);
    if (value != 2 && !fillIsBackground && fill == background) ContrastAgainstBackground(&fill);
  }
  *fillValue = value;
  *penColour = pen;
  *fillColour = fill;
  return replaced;
}
