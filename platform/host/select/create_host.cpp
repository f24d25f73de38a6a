/*
 * Picks the host by name, from the argument or else the environment, and builds it.
 */
#include "platform/host/select/create_host.h"

#include <cstdlib>
#include <string>

#include "platform/failures/failures.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/sdl/sdl_host.h"

namespace host {

std::unique_ptr<Host> CreateHost(std::string_view choice, int width, int height) {
  std::string name(choice);
  if (name.empty()) {
    const char* env = std::getenv("ORB_HOST");
    // A variable that is set but empty counts as unset.
    name = env && *env ? env : "sdl";
  }
  if (name == "headless") {
    auto h = std::make_unique<HeadlessHost>(width, height);
    h->UseRealTime();
    return h;
  }
  if (name == "sdl") return std::make_unique<SdlHost>(width, height);
  // No return follows, so the function relies on Failure not coming back.
  tb::Failure(tb::kParamErr, 0,
              "Unknown host \"" + name + "\": ORB_HOST must be \"sdl\" or \"headless\".");
}

}  // namespace host
