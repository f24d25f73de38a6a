// The geometry the solid booleans stand on: the plane of a face (its
// centroid and unit normal, from the loop's signed area in each coordinate
// plane), the snapping of the vertices where three faces meet onto the
// meeting point of their planes, and the cross-section of a solid by the
// plane of the face being processed (Boolean3D()), as a traced 2D polyline
// in that plane's projection.
//
// A solid is read into a SolidMesh, a working copy of its mesh lists, so
// that snapping and marking never touch the caller's element. Its loops are
// indexed once by a box tree; a section visits only the loops whose box the
// plane meets, in loop order, and so gives what a walk over every loop gives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/polygon_shape.h"
#include "platform/memory/memory.h"
#include "tools/mesh_element.h"

class LoopBoxTree;

struct SolidMesh {
  SolidMesh();
  ~SolidMesh();
  SolidMesh(SolidMesh&&) noexcept;
  SolidMesh& operator=(SolidMesh&&) noexcept;

  std::vector<MeshVertex> vertices;   // [0] is vertex 1
  std::vector<MeshLoopRecord> loops;  // [0] is loop entry 1
  std::vector<std::int16_t> indices;  // [0] is index entry 1
  tb::Handle source;                  // the element it was read from

  // Views of the vectors in the form GetMeshLists gives.
  MeshLists Lists();
  // The loop entries (from 0, ascending) whose box reaches into the band of
  // half-width q round the plane n · (p − c) = 0: a tree over the loops'
  // boxes, built on first use, finds them. Vertices must not move after
  // that (snapping comes first).
  void LoopsNearPlane(const double normal[3], const double centroid[3], double q,
                      std::vector<std::int32_t>& out) const;

 private:
  mutable std::unique_ptr<LoopBoxTree> tree_;
};

// Copies the mesh lists of a mesh element; false for a damaged record.
bool ReadSolidMesh(tb::Handle element, SolidMesh& out);

// The vertex at index position i (from 1) of the lists, or null when the
// position or the vertex number it holds is out of range.
const MeshVertex* VertexAtIndex(const MeshLists& lists, std::int32_t i);

// The plane of the face whose first loop is entry f (from 1) and whose hole
// loops follow it: centroid (mean of the loops' vertices, closing
// repetitions left out) and unit normal (zero for a face without area); the
// face's 3D box (min x, y, z, max x, y, z) when asked. The normal points to
// the side from which the loop is seen clockwise: a loop counter-clockwise
// seen from above gives (0, 0, −1).
void FacePlane(const MeshLists& lists, std::int32_t f, double centroid[3], double normal[3],
               double* box);

// The point where the three planes n_i · p = n_i · c_i meet, written into
// `vertex` (a coordinate without a sound divisor keeps its value). False,
// changing nothing, when two normals are exactly equal or the planes meet in
// no single point.
bool IntersectThreePlanes(const double c1[3], const double n1[3], const double c2[3],
                          const double n2[3], const double c3[3], const double n3[3],
                          double vertex[3]);

// Moves every vertex used by exactly three loops, one of which has more than
// five index positions, onto the meeting point of their faces' planes.
void SnapVerticesToFacePlanes(MeshLists& lists);

// The cross-section of the solid by the current face plane (Boolean3D())
// with the tie flags sectionLeft and sectionRight: stretches where the
// solid's boundary lies in the plane count when the solid lies on the side
// the normal points to (left) or the other (right) and that flag is set.
// None when the plane misses the solid or the trace leaves no region; an
// event list or segment list that overflows, or a trace that fails, sets the
// engine's result code (123) and gives none.
std::optional<PolygonShape> SectionOfSolid(const SolidMesh& solid, bool sectionLeft,
                                           bool sectionRight);

// The 2D point (u, v) of a 3D point in the projection of a plane kind.
void ProjectToPlaneKind(const double p[3], std::int16_t planeKind, double uv[2]);
