// One drawing made through the toolkit with an entity of every kind the
// exchange reads or writes, and a text form of entities for comparisons
// (reals to five decimals, so that files' six decimals compare equal).
#pragma once

#include <string>

#include "platform/cadkit/toolkit.h"

std::unique_ptr<cad::Drawing> MakeEveryEntityDrawing();
std::string DescribeEntity(const cad::Drawing& d, const cad::Entity& e);

// The DXF forms the toolkit writes: versions and the binary file type. The
// name serves as a trace and as a file name.
struct DxfForm {
  const char* name;
  std::int16_t version;
  std::int16_t fileType;
};
inline constexpr DxfForm kDxfForms[] = {
    {"AC1009", cad::kVersionAC1009, cad::kSaveDxf},
    {"AC1012", cad::kVersionAC1012, cad::kSaveDxf},
    {"AC1014", cad::kVersionAC1014, cad::kSaveDxf},
    {"AC1015", cad::kVersionAC1015, cad::kSaveDxf},
    {"AC1015-binary", cad::kVersionAC1015, cad::kSaveBinaryDxf}};
