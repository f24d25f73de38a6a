#include "model3d/sweep.h"

// Stand-in until the sweep builder lands: the drawn element stays 2D.
void SweepDrawnElement(TTool&, tb::Handle*) {}
