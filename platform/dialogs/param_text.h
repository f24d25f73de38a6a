// The alert parameters: the texts that replace "^0".."^3" in static texts of
// alerts and dialogs. Each marker is replaced once, at its first place; later
// places keep the marker. Every alert empties the parameters once it is shown,
// so that the next alert cannot show stale text.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/pstring.h"

namespace tb {

void ParamText(const Str255& p0, const Str255& p1, const Str255& p2, const Str255& p3);
// The parameter 0..3 now (empty for any other number).
std::string GetParamText(int index);
// Empties the four parameters.
void ClearParamText();

// The text with each non-empty parameter put in place of the first "^n";
// the result is cut to 255 characters.
std::string SubstituteParams(std::string_view text);

}  // namespace tb
