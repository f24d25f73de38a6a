// The unit of the attribute editors: registers the classes that view
// templates make by name (the dash, fill-pattern and hatch editors, the
// colour picker, the class manager and the class page).
#pragma once

void InitAttributeEditorsUnit();
