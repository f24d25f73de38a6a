// The 3DMF import: every object of the file is read into one group (view
// hints left out), the group is walked in order and each supported geometry
// becomes one or more selected 3D mesh elements of the target document's
// current drawing space. The walk keeps a current matrix (a matrix
// transform replaces it, a reset transform makes it the identity) and a
// current colour (from an attribute set met in a group); neither is saved
// around groups, so what a group sets holds for everything after it.
//
// Coordinates: a file point (x, y, z), transformed by the current matrix,
// becomes the drawing point (−z, x, y). Colours are the only attributes
// taken over.
//
// Results and alerts ('STR#' 162): 0 and 15000 (Escape) show nothing; 100
// nothing usable (105); 101 not a 3DMF file (106); 102 references that
// make the model too large (108); -108 memory (103); any other, a damaged
// or cut file or one that cannot be read (107). Elements
// added before an error or a cancel stay; one Undo removes the import.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "exchange/threedmf/threedmf_file.h"
#include "exchange/threedmf/threedmf_shapes.h"
#include "platform/memory/memory.h"

class TMainDocument;

inline constexpr std::int16_t kThreeDMFNothingImported = 100;
inline constexpr std::int16_t kThreeDMFCancelled = 15000;
// The file's references name its objects so many times over that the
// model would pass the caps below.
inline constexpr std::int16_t kThreeDMFReferencesTooLarge = 102;
// The file's own objects, each counted once, pass the caps below.
inline constexpr std::int16_t kThreeDMFTooLarge = 103;

struct Import3DMFState {
  std::int16_t error = 0;
  std::int16_t colourFlag = 0;  // 3 while a current colour is set
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::int32_t elementCount = 0;
  TMainDocument* target = nullptr;
  float colour[3] = {0, 0, 0};
  const Q3FileObjects* file = nullptr;
  // The elements added, in order.
  std::vector<tb::Handle> added;
  // Geometries left out because one of their faces (with its holes) holds
  // more vertices than an element can: the user is told after the import.
  std::int32_t tooLargeFaces = 0;
};

// Whether a face of the shape, with its holes, needs kComp3DSplitLimit index
// entries or more: a split build keeps whole faces together, so such a face
// would make an element over the limit.
bool ThreeDMFShapeHasTooLargeFace(const Q3Shape& shape);

// The most one import makes: the walk's steps (each object of a group,
// once for every time a reference names the group), the geometries placed
// and their vertices. A file past any of them is refused whole before
// anything is made: with the references alert when its objects, each
// counted once, stay within them (the references multiply them past), else
// with the alert that names the caps.
inline constexpr std::int64_t kMax3DMFWalkSteps = 4000000;
inline constexpr std::int64_t kMax3DMFGeometries = 1000000;
inline constexpr std::int64_t kMax3DMFVertices = 8000000;
// The caps of one import (the tests size files against smaller ones).
struct ThreeDMFCaps {
  std::int64_t steps = kMax3DMFWalkSteps;
  std::int64_t geometries = kMax3DMFGeometries;
  std::int64_t vertices = kMax3DMFVertices;
};

// Imports the file into the document; shows the alert of the result and
// answers the result.
std::int32_t Import3DMFFile(TMainDocument& target, const std::filesystem::path& path,
                            const ThreeDMFCaps& caps = {});

void Init3DMFImportState(Import3DMFState& state, TMainDocument& target);
// 0 when walking the file's objects stays within the caps;
// kThreeDMFReferencesTooLarge when only the references take it past one;
// kThreeDMFTooLarge when the objects themselves do; kThreeDMFDamaged for
// groups nested past the walk's depth or naming themselves; -108 when the
// memory to size them is lacking.
std::int16_t Check3DMFWalkSize(const Q3FileObjects& file, const std::vector<const Q3Node*>& group,
                               const ThreeDMFCaps& caps = {});
// The file's objects other than view hints, in order (0 or the read error).
std::int16_t Read3DMFObjects(Import3DMFState& state, const std::filesystem::path& path,
                             Q3FileObjects& file, std::vector<const Q3Node*>& group);
void Walk3DMFGroup(Import3DMFState& state, const std::vector<const Q3Node*>& group,
                   std::int32_t depth);
void Apply3DMFMatrixTransform(Import3DMFState& state, const Q3Node& transform);
void Read3DMFAttributeColour(Import3DMFState& state, const Q3Node& set);
// Gives the element the colour of `set` (or, without a set, the current
// colour when one is set), entered into the document's colour table.
void Apply3DMFColour(Import3DMFState& state, const Q3Node* set, tb::Handle element);
// The alert of an import's result; the caps are those the alert of a file
// past them names.
void Report3DMFImportError(std::int32_t error, const ThreeDMFCaps& caps = {});

// The geometry readers: each turns its geometry into mesh elements.
void Import3DMFDisk(Import3DMFState& state, const Q3Node& geometry);
void Import3DMFBox(Import3DMFState& state, const Q3Node& geometry);
void Import3DMFTriangle(Import3DMFState& state, const Q3Node& geometry);
void Import3DMFTriGrid(Import3DMFState& state, const Q3Node& geometry);
void Import3DMFTriMesh(Import3DMFState& state, const Q3Node& geometry);
void Import3DMFPolyhedron(Import3DMFState& state, const Q3Node& geometry);
void Import3DMFPolygon(Import3DMFState& state, const Q3Node& geometry);
void Import3DMFGeneralPolygon(Import3DMFState& state, const Q3Node& geometry);
void Import3DMFMesh(Import3DMFState& state, const Q3Node& geometry);
