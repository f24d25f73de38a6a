// A layout's length text as a string: what TLayOut::FormatLength gives,
// for the read-outs that go on into strings.
#pragma once

#include <string>

class TLayOut;

std::string LayOutLengthText(const TLayOut& layout, double length);
// LayOutLengthText appended to `out`, with the unit suffix when `suffix`
// is set (LayOutLengthText takes the preference). The decimal systems in
// fixed notation write their number in place, with no text of its own.
void AppendLayOutLengthText(const TLayOut& layout, double length, bool suffix, std::string& out);
