#include "platform/framework/screen_scale.h"

namespace fw {

namespace {
float gFrameworkScreenScale = 0.0f;
}

float GetScreenScale() { return gFrameworkScreenScale; }
void SetScreenScale(float scale) { gFrameworkScreenScale = scale; }

}  // namespace fw
