/*
 * Holds the shared constants in one static record, which stays zero until
 * FillDrawingToolsConstants has written its texts and greys.
 */
#include "tools/unit_constants.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

DrawingToolsConstants gConstants;

void SetLabel(std::uint8_t (&field)[32], std::string_view text) {
  // Byte 0 holds the length, leaving room for 31 bytes of text: "2.0.2" is stored as 5 and its
  // five characters. Clearing first leaves zeros behind it.
  std::memset(field, 0, sizeof field);
  field[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

void SetChar(std::uint8_t (&field)[2], std::uint8_t c) {
  field[0] = 1;
  field[1] = c;
}

}  // namespace

const DrawingToolsConstants& DrawingToolsUnitConstants() { return gConstants; }

void FillDrawingToolsConstants() {
  gConstants.log10Of2 = std::log10(2.0);
  SetLabel(gConstants.productLabel, "Orbidraft");
  SetLabel(gConstants.versionLabel, "2.0.2");
  SetChar(gConstants.carriageReturn, '\r');
  SetChar(gConstants.tab, '\t');
  SetChar(gConstants.incrementSign, 0xC6);
  SetChar(gConstants.apostrophe, '\'');
  const std::uint16_t greys[7] = {0xEEEE, 0xDDDD, 0xCCCC, 0xBBBB, 0xAAAA, 0x8888, 0x5555};
  std::memcpy(gConstants.greys, greys, sizeof greys);
}
