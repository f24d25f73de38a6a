// The viewport table record and the LAYOUT object of DWG files of releases
// R13 to 2000, each described once as a walk over its fields that both the
// reader and the writer take, so that the two forms cannot drift apart.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cadkit/dwg_fields.h"

namespace cad {

// A VPORT record's fields after its name fields.
struct DwgVport {
  double height = 9, aspect = 1.5, center[2] = {6, 4.5}, target[3] = {0, 0, 0};
  double direction[3] = {0, 0, 1}, twist = 0, lens = 50, front = 0, back = 0;
  bool viewMode[4] = {false, false, false, false};
  std::uint8_t renderMode = 0;
  double lowerLeft[2] = {0, 0}, upperRight[2] = {1, 1};
  bool ucsFollow = false;
  std::int16_t circleZoom = 1000;
  bool fastZoom = true, ucsIcon[2] = {true, true}, gridOn = false;
  double gridSpacing[2] = {0.5, 0.5};
  bool snapOn = false, snapStyle = false;
  std::int16_t snapIsoPair = 0;
  double snapRotation = 0, snapBase[2] = {0, 0}, snapSpacing[2] = {0.5, 0.5};
  bool unknown = false, ucsPerViewport = true;
  double ucsOrigin[3] = {0, 0, 0}, ucsX[3] = {1, 0, 0}, ucsY[3] = {0, 1, 0}, ucsElevation = 0;
  std::int16_t ucsOrthoType = 0;
};

template <class IO>
void DwgVportFields(IO& io, DwgVport& v, bool r2000) {
  io.BD(v.height);
  io.BD(v.aspect);
  for (double& x : v.center) io.RD(x);
  for (double& x : v.target) io.BD(x);
  for (double& x : v.direction) io.BD(x);
  io.BD(v.twist);
  io.BD(v.lens);
  io.BD(v.front);
  io.BD(v.back);
  for (bool& b : v.viewMode) io.B(b);
  if (r2000) io.RC(v.renderMode);
  for (double& x : v.lowerLeft) io.RD(x);
  for (double& x : v.upperRight) io.RD(x);
  io.B(v.ucsFollow);
  io.BS(v.circleZoom);
  io.B(v.fastZoom);
  for (bool& b : v.ucsIcon) io.B(b);
  io.B(v.gridOn);
  for (double& x : v.gridSpacing) io.RD(x);
  io.B(v.snapOn);
  io.B(v.snapStyle);
  io.BS(v.snapIsoPair);
  io.BD(v.snapRotation);
  for (double& x : v.snapBase) io.RD(x);
  for (double& x : v.snapSpacing) io.RD(x);
  if (r2000) {
    io.B(v.unknown);
    io.B(v.ucsPerViewport);
    for (double& x : v.ucsOrigin) io.BD(x);
    for (double& x : v.ucsX) io.BD(x);
    for (double& x : v.ucsY) io.BD(x);
    io.BD(v.ucsElevation);
    io.BS(v.ucsOrthoType);
  }
}

// A LAYOUT object: its plot settings and its own fields.
struct DwgLayout {
  std::string pageSetup, printer;
  std::int16_t plotFlags = 688;
  double margins[4] = {0, 0, 0, 0};  // left, bottom, right, top
  double paperWidth = 0, paperHeight = 0;
  std::string paperSize;
  double plotOrigin[2] = {0, 0};
  std::int16_t paperUnits = 0, rotation = 0, plotType = 5;
  double windowMin[2] = {0, 0}, windowMax[2] = {0, 0};
  std::string plotView;
  double realWorldUnits = 1, drawingUnits = 1;
  std::string styleSheet;
  std::int16_t scaleType = 0;
  double scaleFactor = 1, imageOrigin[2] = {0, 0};
  std::string name;
  std::int16_t tabOrder = 0, flags = 0;
  double ucsOrigin[3] = {0, 0, 0}, limMin[2] = {0, 0}, limMax[2] = {12, 9};
  double insBase[3] = {0, 0, 0}, ucsX[3] = {1, 0, 0}, ucsY[3] = {0, 1, 0}, elevation = 0;
  std::int16_t orthoType = 0;
  double extMin[3] = {0, 0, 0}, extMax[3] = {0, 0, 0};
};

template <class IO>
void DwgLayoutFields(IO& io, DwgLayout& l) {
  io.TV(l.pageSetup);
  io.TV(l.printer);
  io.BS(l.plotFlags);
  for (double& x : l.margins) io.BD(x);
  io.BD(l.paperWidth);
  io.BD(l.paperHeight);
  io.TV(l.paperSize);
  for (double& x : l.plotOrigin) io.BD(x);
  io.BS(l.paperUnits);
  io.BS(l.rotation);
  io.BS(l.plotType);
  for (double& x : l.windowMin) io.BD(x);
  for (double& x : l.windowMax) io.BD(x);
  io.TV(l.plotView);
  io.BD(l.realWorldUnits);
  io.BD(l.drawingUnits);
  io.TV(l.styleSheet);
  io.BS(l.scaleType);
  io.BD(l.scaleFactor);
  for (double& x : l.imageOrigin) io.BD(x);
  io.TV(l.name);
  io.BS(l.tabOrder);
  io.BS(l.flags);
  for (double& x : l.ucsOrigin) io.BD(x);
  for (double& x : l.limMin) io.RD(x);
  for (double& x : l.limMax) io.RD(x);
  for (double& x : l.insBase) io.BD(x);
  for (double& x : l.ucsX) io.BD(x);
  for (double& x : l.ucsY) io.BD(x);
  io.BD(l.elevation);
  io.BS(l.orthoType);
  for (double& x : l.extMin) io.BD(x);
  for (double& x : l.extMax) io.BD(x);
}

}  // namespace cad
