#include "model3d/comp3d_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/memory_blocks.h"
#include "core/progress.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "platform/failures/failures.h"

namespace {

constexpr std::int32_t kVertexBytes = 3 * sizeof(double);
// The merge progress text: item 1 of the modelling run messages.
constexpr std::int16_t kMergeProgressMessage = 1;

// Grows the block to hold `count` records, by at least half its size, so
// that appending one record at a time stays linear.
void Reserve(tb::Handle h, std::int32_t count, std::int32_t size, std::int32_t* growths = nullptr) {
  const tb::Size have = tb::GetHandleSize(h);
  const tb::Size need = tb::Size(count) * size;
  if (need <= have) return;
  SetBlockSizeChecked(h, std::max(need, have + have / 2));
  if (growths) ++*growths;
}

double AxisTolerance(double lo, double hi) {
  const double extent = std::fabs(hi - lo);
  if (!(extent > 0) || !std::isfinite(extent)) return 0.0;
  return std::pow(10.0, std::round(std::log10(extent)) - 9.0);
}

}  // namespace

ORB_FW_DEFINE_CLASS(TCreateComp3DElement, TObject)

TCreateComp3DElement::~TCreateComp3DElement() {
  FreeBlock(vertices_);
  FreeBlock(indices_);
  FreeBlock(faces_);
}

void TCreateComp3DElement::Comp3DBegin(TToolHandler* owner, std::int32_t expectedVertices,
                                       std::int32_t expectedFaces) {
  owner_ = owner;
  expectedVertices = std::max<std::int32_t>(expectedVertices, 0);
  expectedFaces = std::max<std::int32_t>(expectedFaces, 0);
  auto prepare = [](tb::Handle& h, std::int32_t count, std::int32_t size) {
    if (!h)
      h = AllocBlock(tb::Size(count) * size);
    else
      EnsureBlockSize(h, count, size);
  };
  prepare(vertices_, expectedVertices, kVertexBytes);
  prepare(indices_, expectedVertices, sizeof(std::int32_t));
  prepare(faces_, expectedFaces, sizeof(Comp3DFace));
  vertexCount_ = indexCount_ = faceCount_ = 0;
  growths_ = 0;
}

void TCreateComp3DElement::Comp3DReserveIndices(std::int32_t entries) {
  if (!indices_) indices_ = AllocBlock(0);
  EnsureBlockSize(indices_, std::max<std::int32_t>(entries, 0), sizeof(std::int32_t));
}

const double* TCreateComp3DElement::Vertex(std::int32_t k) const {
  return reinterpret_cast<const double*>(tb::Deref(vertices_)) + 3 * (k - 1);
}
std::int32_t* TCreateComp3DElement::Indices() const {
  return reinterpret_cast<std::int32_t*>(tb::Deref(indices_));
}
Comp3DFace* TCreateComp3DElement::Faces() const {
  return reinterpret_cast<Comp3DFace*>(tb::Deref(faces_));
}

void TCreateComp3DElement::AppendVertex(double x, double y, double z) {
  if (!vertices_) vertices_ = AllocBlock(0);
  Reserve(vertices_, vertexCount_ + 1, kVertexBytes, &growths_);
  double* p = reinterpret_cast<double*>(tb::Deref(vertices_)) + 3 * vertexCount_;
  p[0] = x;
  p[1] = y;
  p[2] = z;
  ++vertexCount_;
}

void TCreateComp3DElement::AppendFaceRecord(std::int32_t n, std::uint8_t hole) {
  if (!faces_) faces_ = AllocBlock(0);
  if (!indices_) indices_ = AllocBlock(0);
  Reserve(faces_, faceCount_ + 1, sizeof(Comp3DFace), &growths_);
  Reserve(indices_, indexCount_ + n, sizeof(std::int32_t), &growths_);
  Comp3DFace& f = Faces()[faceCount_];
  f.first = indexCount_ + 1;
  f.last = indexCount_ + n;
  f.mark = -1;
  f.hole = hole;
  ++faceCount_;
}

void TCreateComp3DElement::Comp3DAddVertices(const MeshVertex* vertices, std::int32_t n,
                                             bool reverse) {
  for (std::int32_t i = 0; i < n; ++i) {
    const MeshVertex& v = vertices[reverse ? n - 1 - i : i];
    AppendVertex(v.x, v.y, v.z);
  }
}

void TCreateComp3DElement::Comp3DAddPoints(tb::Handle points, std::int32_t n, bool reverse) {
  if (n <= 0) return;
  if (tb::GetHandleSize(points) < tb::Size(n) * kVertexBytes) tb::Failure(-50);
  // Copied first: appending may move blocks.
  std::vector<double> copy(std::size_t(n) * 3);
  std::memcpy(copy.data(), tb::Deref(points), copy.size() * sizeof(double));
  for (std::int32_t i = 0; i < n; ++i) {
    const double* p = copy.data() + 3 * (reverse ? n - 1 - i : i);
    AppendVertex(p[0], p[1], p[2]);
  }
}

void TCreateComp3DElement::Comp3DAddFace(const std::int32_t* vertexNumbers, std::int32_t n,
                                         std::uint8_t hole, bool reverse) {
  if (n < 0) return;
  AppendFaceRecord(n, hole);
  std::int32_t* out = Indices() + indexCount_;
  for (std::int32_t i = 0; i < n; ++i) out[i] = vertexNumbers[reverse ? n - 1 - i : i];
  indexCount_ += n;
}

void TCreateComp3DElement::Comp3DAddFaceRange(std::int32_t firstVertex, std::int32_t lastVertex,
                                              bool reverse, std::uint8_t hole) {
  const std::int32_t n = lastVertex - firstVertex + 1;
  if (n < 0) return;
  AppendFaceRecord(n, hole);
  std::int32_t* out = Indices() + indexCount_;
  for (std::int32_t i = 0; i < n; ++i) out[i] = reverse ? lastVertex - i : firstVertex + i;
  indexCount_ += n;
}

void TCreateComp3DElement::Comp3DAddPolygon(const MeshVertex* vertices, std::int32_t n,
                                            std::uint8_t hole) {
  if (n < 0) return;
  const std::int32_t firstNew = vertexCount_ + 1;
  Comp3DAddVertices(vertices, n, false);
  Comp3DAddFaceRange(firstNew, firstNew + n - 1, false, hole);
}

bool TCreateComp3DElement::Comp3DIsFull() const {
  return faceCount_ >= kComp3DSplitLimit || vertexCount_ >= kComp3DSplitLimit ||
         indexCount_ >= kComp3DSplitLimit;
}

tb::Handle TCreateComp3DElement::Comp3DFinish(bool merge, bool progress,
                                              std::int32_t* droppedFaces) {
  if (droppedFaces) *droppedFaces = 0;
  if (vertexCount_ == 0 || indexCount_ == 0 || faceCount_ == 0) return tb::kNoHandle;
  if (NonInteractiveFlag) progress = false;
  const std::int32_t v = vertexCount_;

  // Faces that name a vertex outside 1..v are left out.
  std::vector<std::int32_t> keptFaces;
  keptFaces.reserve(std::size_t(faceCount_));
  std::int32_t dropped = 0;
  for (std::int32_t j = 0; j < faceCount_; ++j) {
    const Comp3DFace f = Faces()[j];
    bool inRange = f.first >= 1 && f.last <= indexCount_;
    for (std::int32_t e = f.first; inRange && e <= f.last; ++e) {
      const std::int32_t k = Indices()[e - 1];
      inRange = k >= 1 && k <= v;
    }
    if (inRange)
      keptFaces.push_back(j);
    else
      ++dropped;
  }
  if (droppedFaces) *droppedFaces = dropped;
  if (keptFaces.empty()) return tb::kNoHandle;

  // Merging of coincident vertices into the new numbering.
  std::vector<std::int32_t> newNumber(std::size_t(v) + 1);
  std::vector<std::int32_t> keptVertices;  // old numbers, in new order
  keptVertices.reserve(std::size_t(v));
  if (merge) {
    double lo[3] = {Vertex(1)[0], Vertex(1)[1], 0.0};
    double hi[3] = {Vertex(1)[0], Vertex(1)[1], 0.0};
    for (std::int32_t k = 1; k <= v; ++k) {
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], Vertex(k)[a]);
        hi[a] = std::max(hi[a], Vertex(k)[a]);
      }
    }
    const double t[3] = {AxisTolerance(lo[0], hi[0]), AxisTolerance(lo[1], hi[1]),
                         AxisTolerance(lo[2], hi[2])};
    // Each vertex joins the last earlier vertex within the tolerances that
    // joined none itself. The representatives so far sit in a hash of
    // cells one tolerance wide on each axis, so that only the 27 cells round
    // a vertex are searched.
    std::vector<std::int32_t> rep(std::size_t(v) + 1, 0);
    // A run of its own, not a step of an outer one: the strip opens only
    // when the merge outlasts the quiet time, so that a quick merge shows
    // nothing (and needs no strip).
    if (progress) ProgressBegin(v - 1, kMergeProgressMessage, 0);
    if (t[0] > 0 && t[1] > 0 && t[2] > 0) {
      // Cells a little wider than the tolerances: two vertices within them
      // lie in neighbouring cells whatever the rounding of the division.
      auto cell = [&](const double* p, int a) {
        return std::int64_t(std::floor((p[a] - lo[a]) / (t[a] * (1 + 1e-7))));
      };
      auto key = [](std::int64_t x, std::int64_t y, std::int64_t z) {
        return std::uint64_t(x) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
               std::uint64_t(z);
      };
      std::unordered_map<std::uint64_t, std::vector<std::int32_t>> cells;
      cells.reserve(std::size_t(v));
      for (std::int32_t i = 1; i <= v; ++i) {
        const double* vi = Vertex(i);
        const std::int64_t cx = cell(vi, 0), cy = cell(vi, 1), cz = cell(vi, 2);
        std::int32_t best = 0;
        for (std::int64_t x = cx - 1; x <= cx + 1; ++x)
          for (std::int64_t y = cy - 1; y <= cy + 1; ++y)
            for (std::int64_t z = cz - 1; z <= cz + 1; ++z) {
              auto it = cells.find(key(x, y, z));
              if (it == cells.end()) continue;
              for (std::int32_t p : it->second) {
                if (p <= best) continue;
                const double* vp = Vertex(p);
                if (std::fabs(vi[1] - vp[1]) < t[1] && std::fabs(vi[0] - vp[0]) < t[0] &&
                    std::fabs(vi[2] - vp[2]) < t[2])
                  best = p;
              }
            }
        rep[i] = best;
        if (best == 0) cells[key(cx, cy, cz)].push_back(i);
        if (progress && i > 1) ProgressAdvance(1);
      }
    } else if (progress) {
      ProgressAdvance(v - 1);
    }
    if (progress) ProgressEnd(false);
    std::int32_t removed = 0;
    for (std::int32_t k = 1; k <= v; ++k) {
      newNumber[k] = k - removed;
      if (rep[k] != 0) {
        newNumber[k] = newNumber[rep[k]];
        ++removed;
      } else {
        keptVertices.push_back(k);
      }
    }
  } else {
    for (std::int32_t k = 1; k <= v; ++k) {
      newNumber[k] = k;
      keptVertices.push_back(k);
    }
  }

  // The element's counts, refused rather than cut to 16 bits.
  const std::int32_t nv = static_cast<std::int32_t>(keptVertices.size());
  const std::int32_t nl = static_cast<std::int32_t>(keptFaces.size());
  std::int64_t ni = 0;
  for (std::int32_t j : keptFaces) ni += Faces()[j].last - Faces()[j].first + 1;
  if (nv > kComp3DMaxVertices || nl > kComp3DMaxLoopsOrIndices || ni > kComp3DMaxLoopsOrIndices)
    return tb::kNoHandle;

  // A zero-filled block, so that reserved bytes are 0.
  const tb::Size size = tb::Size(MeshElementSize(nv, nl, ni));
  tb::Handle element = tb::NewHandleClear(size);
  tb::FailNIL(element);
  tb::OwnedHandle guard(element);
  TTool* tool =
      owner_ ? (owner_->meshTool ? owner_->meshTool : owner_->ToolOfKind(TToolHandler::kMeshKind))
             : nullptr;
  if (tool) tool->InitElementStyle(element);

  std::uint8_t* bytes = tb::Deref(element);
  ElementHeader(element)->pointCount = static_cast<std::int16_t>(nv);
  auto* vertexOut = reinterpret_cast<MeshVertex*>(bytes + kMeshVertexOffset);
  for (std::int32_t k = 0; k < nv; ++k) {
    const double* p = Vertex(keptVertices[k]);
    vertexOut[k].x = p[0];
    vertexOut[k].y = p[1];
    vertexOut[k].z = p[2];
    vertexOut[k].selected = 0;
    vertexOut[k].reserved = 0;
  }
  std::uint8_t* at = bytes + kMeshVertexOffset + 26 * std::size_t(nv);
  const std::int16_t loopCount = static_cast<std::int16_t>(nl);
  std::memcpy(at, &loopCount, 2);
  auto* loops = reinterpret_cast<MeshLoopRecord*>(at + 2);
  auto* indexOut = reinterpret_cast<std::int16_t*>(at + 2 + 8 * std::size_t(nl));
  std::int32_t written = 0;
  for (std::int32_t n = 0; n < nl; ++n) {
    const Comp3DFace f = Faces()[keptFaces[n]];
    loops[n].first = static_cast<std::int16_t>(written + 1);
    for (std::int32_t e = f.first; e <= f.last; ++e)
      indexOut[written++] = static_cast<std::int16_t>(newNumber[Indices()[e - 1]]);
    loops[n].last = static_cast<std::int16_t>(written);
    loops[n].mark = static_cast<std::int16_t>(f.mark);
    loops[n].hole = f.hole;
  }
  if (tool) tool->ComputeElementBounds(element);
  vertexCount_ = indexCount_ = faceCount_ = 0;
  return guard.release();
}

tb::Handle TCreateComp3DElement::Comp3DFinishSplit(std::int32_t& count, bool merge, bool progress,
                                                   std::int32_t* droppedFaces) {
  count = 0;
  if (droppedFaces) *droppedFaces = 0;
  tb::Handle result = AllocBlock(0);
  tb::OwnedHandle resultGuard(result);
  auto append = [&](tb::Handle element) {
    if (!element) return;
    Reserve(result, count + 1, 4);
    const std::uint32_t id = element.id;
    std::memcpy(tb::Deref(result) + 4 * count, &id, 4);
    ++count;
  };
  if (!Comp3DIsFull()) {
    append(Comp3DFinish(merge, progress, droppedFaces));
    return resultGuard.release();
  }
  TCreateComp3DElement piece;
  piece.Comp3DBegin(owner_, 100, 100);
  std::vector<MeshVertex> scratch;
  std::int32_t droppedTotal = 0;
  auto finishPiece = [&]() {
    std::int32_t d = 0;
    append(piece.Comp3DFinish(merge, progress, &d));
    droppedTotal += d;
  };
  for (std::int32_t j = 0; j < faceCount_; ++j) {
    const Comp3DFace f = Faces()[j];
    scratch.clear();
    bool inRange = f.first >= 1 && f.last <= indexCount_;
    for (std::int32_t e = f.first; inRange && e <= f.last; ++e) {
      const std::int32_t k = Indices()[e - 1];
      inRange = k >= 1 && k <= vertexCount_;
      if (inRange) {
        const double* p = Vertex(k);
        scratch.push_back(MeshVertex{p[0], p[1], p[2], 0, 0});
      }
    }
    if (!inRange) {
      ++droppedTotal;
      continue;
    }
    if (piece.Comp3DIsFull()) finishPiece();
    piece.Comp3DAddPolygon(scratch.data(), static_cast<std::int32_t>(scratch.size()), 0);
  }
  if (piece.FaceCount() > 0) finishPiece();
  if (droppedFaces) *droppedFaces = droppedTotal;
  vertexCount_ = indexCount_ = faceCount_ = 0;
  return resultGuard.release();
}

std::int32_t TCreateComp3DElement::Comp3DSplitVertexArrays(tb::Ptr& xy, tb::Ptr& z) const {
  xy = AllocFixedBlock(tb::Size(vertexCount_ + 1) * 16);
  z = AllocFixedBlock(tb::Size(vertexCount_ + 1) * 8);
  auto* xyOut = reinterpret_cast<double*>(xy);
  auto* zOut = reinterpret_cast<double*>(z);
  for (std::int32_t k = 1; k <= vertexCount_; ++k) {
    xyOut[2 * (k - 1)] = Vertex(k)[0];
    xyOut[2 * (k - 1) + 1] = Vertex(k)[1];
    zOut[k - 1] = Vertex(k)[2];
  }
  return vertexCount_;
}
