// The start-up of the editing unit: registers its classes with the
// framework, so that the tool list (and the document's own tool set) make
// the group and memory kinds by name. The program calls it once at start,
// after the drawing tools' unit; calling it again changes nothing.
#pragma once

void InitEditingUnit();
