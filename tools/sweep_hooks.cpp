/*
 * Holds one function pointer for each half of a sweep, null until set; a setter swaps in the new
 * pointer and returns the old one.
 */
#include "tools/sweep_hooks.h"

#include <utility>

namespace {
SweptMeshBuilder gSweptMeshBuilder = nullptr;
SweepMemoryMaker gSweepMemoryMaker = nullptr;
}  // namespace

SweptMeshBuilder SetSweptMeshBuilder(SweptMeshBuilder builder) {
  return std::exchange(gSweptMeshBuilder, builder);
}
SweptMeshBuilder GetSweptMeshBuilder() { return gSweptMeshBuilder; }

SweepMemoryMaker SetSweepMemoryMaker(SweepMemoryMaker maker) {
  return std::exchange(gSweepMemoryMaker, maker);
}
SweepMemoryMaker GetSweepMemoryMaker() { return gSweepMemoryMaker; }
