// Joining pieces (runs of vertices from lines, arcs turned into polylines and
// polylines) end to end into polylines.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/polygon_shape.h"

// The document's tool handler, kept opaque: the geometry kernel sits below
// the tool framework, and the chainer only keeps it for the tools that style
// and finish its chains.
struct ToolHandlerRef {
  const void* handler = nullptr;
};

class TLinkGIPtsArr {
 public:
  TLinkGIPtsArr() = default;

  // Keeps the tool handler and resets the engine tolerance to 1e-9.
  void SetDocument(ToolHandlerRef toolHandler);
  // Installs a new engine-wide tolerance; answers the previous one.
  double SetTolerance(double value);

  // Starts a new, empty chain (forgetting any chain not handed over).
  void Begin();
  // Joins a piece when one of its ends meets an end of the chain; true when
  // it was taken (the caller then disposes of it). A join that would pass the
  // element's vertex limit is refused.
  bool AddPiece(const Point2DRecord* vertices, std::int32_t count);
  // Hands the chain over with one figure over all its vertices, or none when
  // it has fewer than two vertices.
  std::optional<PolygonShape> Finish();
  // Cleans a finished chain for use as a drawing element and orients its
  // figures; may leave none.
  static void FinishPiece(std::optional<PolygonShape>& chain);

  std::int32_t Capacity() const { return capacity_; }
  bool Closed() const { return closed_; }
  const PolygonShape* Chain() const { return chain_ ? &*chain_ : nullptr; }

 private:
  struct Join {
    bool joins = false;
    bool append = false;
    bool reversed = false;
  };
  Join FindJoin(const Point2DRecord* p, std::int32_t n) const;
  void EnsureRoom(std::int32_t n);
  void ShiftPoints(std::int32_t k);
  void PrependPiece(const Point2DRecord* p, std::int32_t n, bool reversed);
  void AppendPiece(const Point2DRecord* p, std::int32_t n, bool reversed);

  std::optional<PolygonShape> chain_;
  // The room of the chain block, in vertices; it only grows and the grown
  // value is kept for the next chains.
  std::int32_t capacity_ = 32000;
  ToolHandlerRef toolHandler_;
  bool closed_ = false;
};

// The joining command's use of the chainer: chains are started until every
// piece is used, each growing by passes over the pieces left until a pass
// takes none; each finished chain is cleaned and oriented (FinishPiece).
// Joins at the given tolerance and restores the engine tolerance afterwards.
// With firstPieces, the index of the piece each returned chain began with
// (its kind builds the element) is added for each chain returned.
std::vector<PolygonShape> LinkPiecesIntoPolylines(std::vector<std::vector<Point2DRecord>> pieces,
                                                  ToolHandlerRef toolHandler,
                                                  double tolerance = 1e-6,
                                                  std::vector<std::size_t>* firstPieces = nullptr);
