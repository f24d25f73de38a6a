// Choosing the host at start-up.
#pragma once

#include <memory>
#include <string_view>

#include "platform/host/host.h"

namespace host {

// Makes the host named by `choice` ("sdl" or "headless"); an empty choice takes
// the environment variable ORB_HOST, and "sdl" when that is unset too. Raises a
// failure with a message that says what to do when the choice is unknown or
// no display is available for "sdl".
std::unique_ptr<Host> CreateHost(std::string_view choice, int width = 1024, int height = 768);

}  // namespace host
