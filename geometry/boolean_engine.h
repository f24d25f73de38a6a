// The polygon boolean engine: union, difference (the first shape minus all
// others), intersection and outer pieces of closed multi-figure shapes. Every
// edge of every shape is cut where it enters and leaves the other shapes, the
// pieces that belong to the result are gathered as loose segments, and the
// closed regions are traced from them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/boolean_state.h"
#include "geometry/polygon_shape.h"

using ShapeList = std::vector<std::optional<PolygonShape>>;

// Combines the first `count` entries of the list. Each is cleaned and
// oriented in place and moved down over the ones that disappeared. Answers 1
// when a result exists (then the first entry); 0 otherwise. With
// consumeInputs the inputs are disposed of on success; after a failure
// (BooleanResultCode() non-zero) they stay.
std::int16_t BooleanOf2DElements(ShapeList& list, std::int32_t count, std::int16_t operation,
                                 bool consumeInputs, bool openChainsAllowed);
// Two shapes, kept as they are (apart from their cleaning); disjoint bounds
// are answered without cutting.
std::optional<PolygonShape> BooleanOfTwo(std::optional<PolygonShape>& a,
                                         std::optional<PolygonShape>& b, std::int16_t operation,
                                         bool openChainsAllowed);
// Cuts every edge of shape k (from 1) against the other shapes of the list
// and appends the kept pieces to the open result.
void MergeShapeEdges(ShapeList& list, std::int32_t k, const PolygonShape& shape,
                     std::int16_t operation);
// Replaces shapes 2..n by their union; answers the result code.
std::int16_t UniteSubtrahends(ShapeList& list, std::int32_t& shapeCount, bool consumeInputs);
