// A layout's length text as a string: what TLayOut::FormatLength gives,
// for the read-outs that go on into strings.
#pragma once

#include <string>

class TLayOut;

std::string LayOutLengthText(const TLayOut& layout, double length);
