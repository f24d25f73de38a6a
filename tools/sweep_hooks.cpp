#include "tools/sweep_hooks.h"

namespace {
SweptMeshBuilder gSweptMeshBuilder = nullptr;
SweepMemoryMaker gSweepMemoryMaker = nullptr;
}  // namespace

SweptMeshBuilder SetSweptMeshBuilder(SweptMeshBuilder builder) {
  SweptMeshBuilder previous = gSweptMeshBuilder;
  gSweptMeshBuilder = builder;
  return previous;
}
SweptMeshBuilder GetSweptMeshBuilder() { return gSweptMeshBuilder; }

SweepMemoryMaker SetSweepMemoryMaker(SweepMemoryMaker maker) {
  SweepMemoryMaker previous = gSweepMemoryMaker;
  gSweepMemoryMaker = maker;
  return previous;
}
SweepMemoryMaker GetSweepMemoryMaker() { return gSweepMemoryMaker; }
