// Union, difference (the first solid minus the others) and intersection of
// closed 3D mesh elements, face by face: each face's plane is projected to
// the coordinate plane nearest it, the part of the face that belongs to the
// result is found there by the 2D booleans against the cross-sections of
// the solids by that plane, and the surviving regions are lifted back into
// the plane as faces of one new mesh. Coplanar faces that face the same way
// are merged once; faces of a subtracted solid are turned round.
//
// The solids are worked on as copies (SolidMesh): their vertices are snapped
// to their face planes and their faces marked there, so the caller's
// elements keep their bytes. With consumeInputs they are disposed of only
// when the operation succeeds; after a failure (BooleanResultCode() 123) the
// list is as it was. Explode3DElementFaces splits a mesh into one element per
// face.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/polygon_shape.h"
#include "model3d/solid_sections.h"
#include "platform/memory/memory.h"

class TCreateComp3DElement;
class TToolHandler;

// Combines the first `count` mesh elements of the list with operation 1, 2
// or 3 (other codes make no faces). Answers 1 with the new closed solid in
// the first entry, else 0. The engine's tool handler (BooleanResetAll)
// owns the result.
std::int16_t BooleanOf3DElements(std::vector<tb::Handle>& list, std::int32_t count,
                                 std::int16_t operation, bool consumeInputs);

// The steps, on working copies. Solid k is list[k − 1].
void MergeSolidFaces(std::vector<SolidMesh>& list, std::int32_t k, std::int16_t operation);
// Replaces solids 2..n by their union; the count becomes 2 (0 after a
// failure). Answers the result code.
std::int16_t UniteSubtrahends3D(std::vector<SolidMesh>& list, std::int32_t& solidCount,
                                bool consumeInputs);
// Sets the current face's plane, box, projection kind and facing sign.
void SetUpFacePlane(const SolidMesh& solid, std::int32_t loop);
// The active faces of the solid lying in the current plane and facing its
// way, as one cleaned and oriented polyline; they are marked inactive.
std::optional<PolygonShape> CoplanarFacesInPlane(SolidMesh& solid);
// Lifts every figure of the polyline onto the current face plane and adds
// it to the result builder.
void EmitFacesInPlane(PolygonShape& polyline);
// The loops of the face starting at entry f projected by the plane kind, as
// figures of a new polyline or of `extend` (then moved into the answer).
// *loopsUsed counts them.
std::optional<PolygonShape> FaceToPolyline(const SolidMesh& solid, std::int32_t f,
                                           std::optional<PolygonShape>* extend,
                                           std::int32_t* loopsUsed, std::int16_t planeKind);
void MarkFaces(SolidMesh& solid, std::int16_t value);
void BeginCompositeResult();
tb::Handle FinishCompositeResult();
std::int32_t TotalFaceCount(const std::vector<SolidMesh>& list, std::int32_t count);

// Adds one new mesh element per face (its outer loop and its holes) to the
// element's store; the element itself is left as it is.
void Explode3DElementFaces(tb::Handle element);
void AddFaceLoopsToBuilder(tb::Handle element, std::int32_t loop, TCreateComp3DElement& builder);

// Hands the solid booleans and the face explosion to the layers below
// (the document's boolean commands, the mesh kind). Called at start-up.
void InstallSolidBooleans();
