// Drawing the element lists of a space into a screen rectangle.
#include "document/layer_handler.h"

// Stand-in until the space's list drawing exists: nothing is drawn.
void TLayerHandler::DrawElementList(const tb::Rect& /*screenRect*/) {}
