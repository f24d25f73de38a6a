// One drawing made through the toolkit with an entity of every kind the
// exchange reads or writes, and a text form of entities for comparisons
// (reals to five decimals, so that files' six decimals compare equal).
#pragma once

#include <string>

#include "platform/cadkit/toolkit.h"

std::unique_ptr<cad::Drawing> MakeEveryEntityDrawing();
std::string DescribeEntity(const cad::Drawing& d, const cad::Entity& e);
