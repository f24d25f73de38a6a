// Brings the platform layer up for the program.
#pragma once

namespace tb {

// Checks the host and prepares the platform's process-wide services. Raises a
// failure when something the program cannot run without is missing.
void InitializePlatform();

}  // namespace tb
