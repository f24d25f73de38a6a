// The program-wide constants the tool units share: the product and version
// labels, the one-character line-break and tab texts of the text export, the
// increment sign, the apostrophe and the greys. One copy for all units,
// filled by the first unit's start-up (filling again changes nothing).
#pragma once

#include <cstdint>

struct DrawingToolsConstants {
  double log10Of2 = 0;
  std::uint8_t productLabel[32] = {};  // length byte and text
  std::uint8_t versionLabel[32] = {};  // at most 31 characters
  std::uint8_t carriageReturn[2] = {};
  std::uint8_t tab[2] = {};
  std::uint8_t incrementSign[2] = {};
  std::uint8_t apostrophe[2] = {};
  std::uint16_t greys[7] = {};  // each grey's three components are equal
};
const DrawingToolsConstants& DrawingToolsUnitConstants();
void FillDrawingToolsConstants();
