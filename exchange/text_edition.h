// Text editions: an edition published as text holds the parametric text
// format. Subscribing to one reads the text into a drawing of its own (the
// text's drawing, which lives for one read) through the PTF reader; the
// elements that land in that drawing's 2D list are copied into one group
// and handed on as the drawing's native edition data, so that the
// subscribing drawing reads them, with their attribute entries, as it
// reads an edition published by a drawing. A text the reader refuses is
// reported by the reader's own alert and gives nothing.
#pragma once

#include <string_view>

#include "platform/memory/memory.h"

// The native edition data of the elements the text makes; none when it
// makes none. A system failure of the reading is passed on.
tb::Handle TextEditionAsNativeData(std::string_view text);
// Makes it the drawing documents' reader of text editions.
void InstallTextEditionReader();
