// A closed box mesh in front of a document's 3D display, for tests that look
// at what the display shows or copies: `side` pixels wide at the display's
// scale, added to the first space, the display looking at it from azimuth
// -60 and elevation 25 in a parallel projection.
#pragma once

#include <cstdint>
#include <vector>

#include "document/element_record.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "model3d/comp3d_builder.h"
#include "render3d/show3d.h"

namespace test_support {

// The box (marked a closed solid when asked), or none when it could not
// be built.
inline tb::Handle AddBoxInFrontOfDisplay(TMainDocument& d, double side, bool closedSolid = false) {
  TShow3D& display = *d.show3D;
  UpdateShow3DInverseScale(display);
  const double u = side / gShow3DInverseScale;
  TCreateComp3DElement b;
  b.Comp3DBegin(d.toolHandler, 8, 6);
  std::vector<MeshVertex> v;
  for (int k = 0; k < 8; ++k)
    v.push_back({u * (k & 1), u * ((k >> 1) & 1), u * ((k >> 2) & 1), 0, 0});
  b.Comp3DAddVertices(v.data(), 8, false);
  const std::int32_t faces[6][5] = {{1, 3, 4, 2, 1}, {5, 6, 8, 7, 5}, {1, 2, 6, 5, 1},
                                    {3, 7, 8, 4, 3}, {1, 5, 7, 3, 1}, {2, 4, 8, 6, 2}};
  for (const auto& f : faces) b.Comp3DAddFace(f, 5, 0, false);
  tb::Handle box = b.Comp3DFinish(false, false);
  if (!box) return box;
  if (closedSolid) ElementHeader(box)->closedSolid = 1;
  d.Space(1)->AddElement(box, false, true, false);
  SetViewPoint(display, -60, 25);
  display.perspective = 0;
  for (int k = 0; k < 3; ++k) display.eyePoint[k] = 0.5 * u - 10 * u * display.viewDirection[k];
  return box;
}

}  // namespace test_support
