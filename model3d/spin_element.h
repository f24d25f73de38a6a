// TCreateSpinElement: revolves a finished 2D profile about the spin axis of
// its drawing space into a mesh, a full or partial turn in a number of steps
// of the step angle, optionally climbing along the axis (axial step) and
// moving away from or towards it (spiral step) at every step.
//
// The profile is placed flat in the view plane through the axis; each step
// is a copy of it turned about the axis (ring i, p vertices each). Side
// faces join consecutive rings; profile edges square to the axis sweep flat
// discs or annuli instead; a partial turn gets end caps on the first and
// last ring. A full turn (steps × angle = 360°, no axial or spiral step)
// joins the last ring to ring 0 instead of adding it.
#pragma once

#include <cstdint>

#include "platform/framework/object.h"
#include "platform/memory/memory.h"

class TCreateComp3DElement;
class TLayerHandler;
class TLayOut;
class TTool;
class TToolHandler;

// The spin axis as the current view sees it: centre[0] the depth of the
// axis, centre[1] its coordinate c in the view (the axis is the line
// first = c when axisFlag is 1, second = c when it is 0); axisFlag also
// says that the radial coordinate is the view's first.
void SpinAxisInView(const TLayerHandler& store, double centre[2], bool& axisFlag);

class TCreateSpinElement : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TCreateSpinElement)

 public:
  TCreateSpinElement() = default;
  TCreateSpinElement(const TCreateSpinElement&) = delete;
  ~TCreateSpinElement() override;

  void SetUp(TLayerHandler* store, TToolHandler* tools, TLayOut* layOut);
  // On return *element holds the revolved mesh, a 3D group of mesh pieces,
  // or none; a profile that cannot be revolved (no polyline form, or one
  // crossing the axis) stays as it was drawn.
  void Build(tb::Handle* element);

  TCreateComp3DElement* builder = nullptr;
  TLayerHandler* layerHandler = nullptr;
  TToolHandler* toolHandler = nullptr;
  TLayOut* layout = nullptr;
  double centre[2] = {0, 0};
  bool axisFlag = false;
  bool fullTurn = false;
  std::int16_t steps = 0;
  double spiralStep = 0;
  double axialStep = 0;
  double stepAngle = 0;  // radians
  std::int16_t planeKind = 1;

 private:
  void LoadSettings();
};

// The spin conversion of a finished element (3D construction mode 2).
void SpinElement(TTool& tool, tb::Handle* element);
