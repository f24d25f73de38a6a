// The program's entry point. For now it brings the platform layer up and
// leaves again; the start-up sequence grows here.
#include <cstdio>
#include <exception>

#include "platform/platform.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  try {
    tb::InitializePlatform();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Orbidraft: %s\n", e.what());
    return 1;
  }
  return 0;
}
