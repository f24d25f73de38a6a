// The start-up of the drawing-tools unit: fills the unit's constants and
// registers its classes with the framework, so that the tool list makes the
// drawing tools by name. The program calls it once at start, after the tool
// framework's unit.
#pragma once

void InitTools2DUnit();
