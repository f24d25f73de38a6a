/*
 * Grows one polyline at a time out of loose runs of vertices. Begin starts an empty chain;
 * AddPiece has FindJoin pick the chain end and the direction, then appends or prepends the piece
 * without the shared vertex. Finish hands the chain over and keeps none, so AddPiece refuses
 * everything until the next Begin. LinkPiecesIntoPolylines drives this cycle over a list of
 * pieces.
 */
#include "geometry/polyline_chainer.h"

#include <cmath>

#include "geometry/engine_tolerance.h"
#include "geometry/figure_orientation.h"

namespace {

// Each axis is compared on its own: at tolerance 1e-6, a point 0.8e-6 off in both x and y still
// coincides.
bool Coincide(const Point2DRecord& a, const Point2DRecord& b) {
  const double tol = EngineTolerance();
  return std::fabs(X(a) - X(b)) <= tol && std::fabs(Y(a) - Y(b)) <= tol;
}

}  // namespace

void TLinkGIPtsArr::SetDocument(ToolHandlerRef toolHandler) {
  toolHandler_ = toolHandler;
  ::SetTolerance(kDefaultEngineTolerance);
}

double TLinkGIPtsArr::SetTolerance(double value) { return ::SetTolerance(value); }

void TLinkGIPtsArr::Begin() {
  closed_ = false;
  // The chain starts with no points; the caller makes the element of it
  // with its own kind, which styles the header.
  chain_.emplace();
  chain_->vertices.reserve(size_t(capacity_));
}

// An empty chain takes any piece as it stands. Otherwise the chain's start is tried before its
// end, and the first match decides. A two-vertex piece that would only retrace the chain's edge at
// that end is refused.
TLinkGIPtsArr::Join TLinkGIPtsArr::FindJoin(const Point2DRecord* p, std::int32_t n) const {
  const std::vector<Point2DRecord>& c = chain_->vertices;
  const std::int32_t N = std::int32_t(c.size());
  if (N < 2) return {true, true, false};
  const Point2DRecord &p1 = p[0], &pn = p[n - 1];
  const Point2DRecord &c1 = c[0], &c2 = c[1], &cN = c[size_t(N - 1)], &cN1 = c[size_t(N - 2)];
  const bool two = n == 2;
  if (Coincide(c1, p1)) {
    if (two && Coincide(p[1], c2)) return {};
    return {true, false, true};
  }
  if (Coincide(c1, pn)) {
    if (two && Coincide(p1, c2)) return {};
    return {true, false, false};
  }
  if (Coincide(cN, p1)) {
    if (two && Coincide(pn, cN1)) return {};
    return {true, true, false};
  }
  if (Coincide(cN, pn)) {
    if (two && Coincide(p1, cN1)) return {};
    return {true, true, true};
  }
  return {};
}

void TLinkGIPtsArr::EnsureRoom(std::int32_t n) {
  const std::int32_t N = chain_->VertexCount();
  // Keeps 30 vertices to spare: at capacity 32000, a chain of 31000 and a piece of 980 need 32010,
  // so the capacity grows by 1010 to 33010.
  if (n + N + 30 > capacity_) {
    capacity_ += n + 30;
    chain_->vertices.reserve(size_t(capacity_));  // raises std::bad_alloc as -108 would
  }
}

void TLinkGIPtsArr::ShiftPoints(std::int32_t k) {
  chain_->vertices.insert(chain_->vertices.begin(), size_t(k), Point2DRecord{});
}

void TLinkGIPtsArr::PrependPiece(const Point2DRecord* p, std::int32_t n, bool reversed) {
  const std::int32_t k = n - 1;
  ShiftPoints(k);
  // Leaves out the vertex that meets the chain's start: the piece's last, or its first when
  // reversed.
  for (std::int32_t i = 0; i < k; ++i) chain_->vertices[size_t(i)] = reversed ? p[n - 1 - i] : p[i];
}

void TLinkGIPtsArr::AppendPiece(const Point2DRecord* p, std::int32_t n, bool reversed) {
  std::vector<Point2DRecord>& c = chain_->vertices;
  if (c.empty()) {
    c.insert(c.end(), p, p + n);
    return;
  }
  for (std::int32_t i = 1; i < n; ++i) c.push_back(reversed ? p[n - 1 - i] : p[i]);
}

bool TLinkGIPtsArr::AddPiece(const Point2DRecord* vertices, std::int32_t count) {
  if (!chain_ || closed_ || count < 1) return false;
  const Join join = FindJoin(vertices, count);
  if (!join.joins) return false;
  const std::int32_t N = chain_->VertexCount();
  // The chain is one element: its 16-bit point count bounds it.
  if ((N == 0 ? count : N + count - 1) > kMaxElementVertices) return false;
  EnsureRoom(count);
  if (join.append)
    AppendPiece(vertices, count, join.reversed);
  else
    PrependPiece(vertices, count, join.reversed);
  std::vector<Point2DRecord>& c = chain_->vertices;
  closed_ = c.size() > 1 && Coincide(c.front(), c.back());
  // The ends may still differ by up to the tolerance; copying one makes the closure exact.
  if (closed_) c.front() = c.back();
  return true;
}

std::optional<PolygonShape> TLinkGIPtsArr::Finish() {
  std::optional<PolygonShape> out;
  if (!chain_) return out;
  if (chain_->VertexCount() <= 1) {
    chain_.reset();
    return out;
  }
  chain_->vertices.shrink_to_fit();
  SetSingleFigure(*chain_);
  out = std::move(chain_);
  // A moved-from optional still counts as holding a value, so it is emptied here.
  chain_.reset();
  return out;
}

void TLinkGIPtsArr::FinishPiece(std::optional<PolygonShape>& chain) {
  if (!chain) return;
  if (chain->VertexCount() < 2 || !ConvertToClosedPolygon(*chain)) {
    chain.reset();
    return;
  }
  PreparePolylineElement(*chain, true);
}

std::vector<PolygonShape> LinkPiecesIntoPolylines(std::vector<std::vector<Point2DRecord>> pieces,
                                                  ToolHandlerRef toolHandler, double tolerance,
                                                  std::vector<std::size_t>* firstPieces) {
  std::vector<PolygonShape> out;
  TLinkGIPtsArr chainer;
  chainer.SetDocument(toolHandler);
  const double kept = chainer.SetTolerance(tolerance);
  std::vector<bool> used(pieces.size(), false);
  size_t left = pieces.size();
  while (left > 0) {
    chainer.Begin();
    bool took = true;
    size_t takenByChain = 0;
    size_t first = 0;
    // A piece refused early may fit once the chain has grown: of (0,0)-(1,0), (2,0)-(3,0) and
    // (1,0)-(2,0), the first pass takes the first and third, the second pass the middle one.
    while (took) {
      took = false;
      for (size_t i = 0; i < pieces.size(); ++i) {
        if (used[i]) continue;
        if (chainer.AddPiece(pieces[i].data(), std::int32_t(pieces[i].size()))) {
          if (takenByChain == 0) first = i;
          used[i] = true;
          --left;
          ++takenByChain;
          took = true;
        }
      }
    }
    std::optional<PolygonShape> chain = chainer.Finish();
    if (chain) {
      TLinkGIPtsArr::FinishPiece(chain);
      if (chain) {
        out.push_back(std::move(*chain));
        if (firstPieces) firstPieces->push_back(first);
      }
    }
    // Even an empty chain refuses a piece that is empty or over the vertex limit; without this
    // exit the loop would never end.
    if (takenByChain == 0) break;  // pieces no chain can hold
  }
  chainer.SetTolerance(kept);
  return out;
}
