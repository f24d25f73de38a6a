// The geometries the 3DMF import takes (box, disk, triangle, trigrid,
// trimesh, polyhedron, polygon, general polygon, mesh) read from their
// objects into points and closed face loops, with the attribute set that
// gives their colour, and the two other objects the import's walk reads:
// attribute sets (their colour) and matrix transforms.
//
// Every count and index is checked against the object and the data left
// before anything is allocated or indexed: a count that cannot fit, or an
// index past its list, makes the object damaged. A geometry below its
// minimum (a trimesh of two points) is skipped, not damaged.
#pragma once

#include <cstdint>
#include <vector>

#include "exchange/threedmf/threedmf_fields.h"
#include "exchange/threedmf/threedmf_file.h"

struct Q3Shape {
  struct Loop {
    std::int32_t start = 0;   // first place in `indices`
    std::int32_t length = 0;  // places, the closing repeat included
    bool hole = false;        // a hole of the last loop before it that is not one
  };
  std::vector<Q3Point> points;
  std::vector<std::int32_t> indices;  // 1-based vertex numbers, each loop closed
  std::vector<Loop> loops;
  // The set the colour comes from: the geometry's own attribute set (for a
  // mesh without one, its first face's); null when it has none.
  const Q3Node* attributes = nullptr;

  void AddLoop(std::initializer_list<std::int32_t> numbers, bool hole = false);
};

enum class Q3ShapeResult { kMade, kSkipped, kDamaged };

// Reads the geometry `node` (one of the nine types) into `shape`.
Q3ShapeResult ReadThreeDMFShape(const Q3FileObjects& file, const Q3Node& node, Q3Shape& shape);
bool IsThreeDMFShapeType(std::uint32_t type);

// The colour of an attribute set: its diffuse, else specular, else
// transparency colour. False when it holds none of them.
bool ThreeDMFSetColour(const Q3FileObjects& file, const Q3Node& set, float rgb[3]);

// The 4 × 4 matrix of a matrix transform (row by row, translation in the
// last row). False when the object is cut.
bool ReadThreeDMFMatrix(const Q3FileObjects& file, const Q3Node& node, float m[16]);

// p × m with the homogeneous divide.
Q3Point TransformThreeDMFPoint(const Q3Point& p, const float m[16]);
