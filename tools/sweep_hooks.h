// The two halves of a sweep meet here: the 3D modelling unit builds the
// swept mesh, the editing unit keeps rail, section and result in a sweep
// memory element and asks for the mesh again when the rail changes. Each
// unit installs its half at start-up; without it the other half does
// without (no memory element is made, or nothing is rebuilt).
#pragma once

#include <cstdint>

#include "platform/memory/memory.h"

class TTool;

// The swept mesh of the section group along every loop of the rail mesh
// (see model3d/sweep.h): one mesh, a 3D group of meshes, or none.
// `references` in: the rail already carries the section-orientation
// vertices; out: it does.
using SweptMeshBuilder = tb::Handle (*)(tb::Handle rail, tb::Handle section, bool invert,
                                        bool& references, TTool& tool, double endScaleH,
                                        double endScaleV, std::uint8_t sectionMode);
SweptMeshBuilder SetSweptMeshBuilder(SweptMeshBuilder builder);
SweptMeshBuilder GetSweptMeshBuilder();

// A new sweep memory element of the handler's sweep kind owning the
// section, the rail and the result.
using SweepMemoryMaker = tb::Handle (*)(TTool& sweepTool, tb::Handle section, tb::Handle rail,
                                        tb::Handle result);
SweepMemoryMaker SetSweepMemoryMaker(SweepMemoryMaker maker);
SweepMemoryMaker GetSweepMemoryMaker();
