// The 3D display's side of the walk-through tool and the view-setting
// tools: the camera the view tools read and set, the wireframe preview of
// a walk, the shaded render run that renders one frame at a time for the
// movie, and the walk-through tool as the movie export's frame source.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"

class TShow3D;
class TWalkThrough;

// Installs the view tools' camera, the walk-through display services and
// the movie frame source.
void InstallWalkDisplayServices();

// The oversampling a run renders with at 72 dpi: at least 2 above 72 and
// up to 144 dpi, at least 4 above 144.
std::int16_t RunOversampling(std::int16_t resolution, std::int16_t oversampling);

// The reduced rectangle of the light pre-pass: the picture scaled by
// v = sqrt(14400 / (width x height)), about 14400 pixels.
tb::Rect LightPrePassRect(const tb::Rect& picture);
