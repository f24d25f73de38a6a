// The framework's copy of the user interface's screen scale, which its text
// and grid views size themselves by. The program refreshes it.
#pragma once

namespace fw {

float GetScreenScale();
void SetScreenScale(float scale);

}  // namespace fw
