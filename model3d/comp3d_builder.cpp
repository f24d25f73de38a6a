#include "model3d/comp3d_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/memory_blocks.h"
#include "core/progress.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "platform/failures/failures.h"
#include "tools/tool3d.h"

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

// Mixes a 64-bit key so that its low bits serve as a table index.
std::uint64_t Mix(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xFF51AFD7ED558CCDull;
  k ^= k >> 33;
  k *= 0xC4CEB9FE1A85EC53ull;
  k ^= k >> 33;
  return k;
}

// The smallest power of two that holds n entries at most half full: short
// probe runs (a search for a new cell, the most common one, runs to the
// first empty slot), and a table small enough to stay in the cache for the
// largest builds.
std::size_t TableSize(std::int32_t n) {
  std::size_t size = 16;
  while (size < 2 * std::size_t(std::max(n, 1))) size *= 2;
  return size;
}

// A slot of the table below: part of the cell's hash only, so that cells
// that share it share a chain, which costs a few more tolerance tests and
// keeps the table small. A merge of fewer than 65,536 vertices takes slots
// of half the size: its table stays twice as long in each level of cache.
template <class Field>
struct CellSlotOf {
  Field tag = 0;
  Field head = 0;  // 0: an empty slot
};
using CellSlot = CellSlotOf<std::uint32_t>;
using SmallCellSlot = CellSlotOf<std::uint16_t>;
constexpr std::int32_t kSmallSlotVertices = 65535;

// The working arrays of a merge.
struct MergeBuffers {
  std::vector<CellSlot> slots;
  std::vector<SmallCellSlot> smallSlots;
  std::vector<CellSlot>& Slots(CellSlot*) { return slots; }
  std::vector<SmallCellSlot>& Slots(SmallCellSlot*) { return smallSlots; }
  std::vector<std::int32_t> next;
  std::vector<std::int32_t> rep;
  std::vector<std::int32_t> newNumber;
  std::vector<std::int32_t> kept;
  // After a merge: every vertex was finite and every one that joined
  // another stands at its very coordinates.
  bool onlyAtPoints = false;
  bool inUse = false;
};

// The working arrays of a split build: where each vertex (or point) came
// first in the current piece, the point each builder vertex stands at, and
// the piece being gathered. An entry of `seen` counts for a piece only
// above that piece's base, and the bases only grow, from build to build
// too (`seenBase` is where the next build starts): the array is never
// cleared.
struct SplitBuffers {
  std::vector<std::int64_t> seen;
  std::int64_t seenBase = 0;
  std::vector<std::int32_t> pointOf;
  std::vector<std::int32_t> source, entries, copyOf;
  std::vector<std::uint8_t> shared;
  std::vector<Comp3DFace> loops, gathered;
  bool inUse = false;
};

// One set of working arrays of a kind is kept for the thread and reused, so
// that a large build (a split one merges piece after piece) does not take
// fresh pages from the system each time; a user that starts while another
// one holds the set takes a set of its own.
template <class Buffers>
class BufferLease {
 public:
  BufferLease() : buffers_(Shared().inUse ? own_ : Shared()) { buffers_.inUse = true; }
  ~BufferLease() { buffers_.inUse = false; }
  BufferLease(const BufferLease&) = delete;
  BufferLease& operator=(const BufferLease&) = delete;
  Buffers& operator*() { return buffers_; }
  Buffers* operator->() { return &buffers_; }

 private:
  static Buffers& Shared() {
    static thread_local Buffers buffers;
    return buffers;
  }
  Buffers own_;  // constructed before buffers_ may name it
  Buffers& buffers_;
};

// The representatives of a merge by cell: an open-addressed table from a
// cell to the last representative added there, and a chain from each
// representative to the one added there before it. Cells that share a slot
// mix their chains, which only adds candidates to test.
template <class Slot>
class RepresentativeCells {
  // The tag: the hash's highest bits.
  static constexpr int kTagShift = 64 - 8 * int(sizeof(Slot::tag));
  using Field = decltype(Slot::tag);

 public:
  RepresentativeCells(std::int32_t vertices, std::vector<Slot>& slots,
                      std::vector<std::int32_t>& next)
      : slots_(slots), next_(next) {
    slots_.assign(TableSize(vertices), Slot{});
    // A representative's link is written when it is added, before any
    // search reads it: the array needs no clearing.
    next_.resize(std::size_t(vertices) + 1);
    mask_ = slots_.size() - 1;
  }

  static std::uint64_t Hash(std::int64_t x, std::int64_t y, std::int64_t z) {
    return Mix(std::uint64_t(x) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
               std::uint64_t(z));
  }
  // The slot of the cell of hash h: the one that holds the cell, or the
  // empty one where it would go. It stays so until something is added.
  std::size_t SlotOf(std::uint64_t h) const {
    const auto tag = static_cast<Field>(h >> kTagShift);
    std::size_t s = h & mask_;
    while (slots_[s].head != 0 && slots_[s].tag != tag) s = (s + 1) & mask_;
    return s;
  }
  // The last representative added to the cell of slot s (its chain runs to
  // earlier ones, in decreasing order), or 0.
  std::int32_t Head(std::size_t s) const { return std::int32_t(slots_[s].head); }
  std::int32_t Next(std::int32_t p) const { return next_[std::size_t(p)]; }
  // Asks for the home slot of hash h ahead of its search.
  void Prefetch(std::uint64_t h) const { __builtin_prefetch(&slots_[h & mask_], 1); }
  // Adds p to the cell of hash h, whose slot is s.
  void Add(std::size_t s, std::uint64_t h, std::int32_t p) {
    slots_[s].tag = static_cast<Field>(h >> kTagShift);
    next_[std::size_t(p)] = std::int32_t(slots_[s].head);
    slots_[s].head = static_cast<Field>(p);
  }

 private:
  std::vector<Slot>& slots_;
  std::vector<std::int32_t>& next_;
  std::size_t mask_ = 0;
};

// The box a merge measures its tolerances on: its lowest corner and the
// tolerance of each axis. x and y start at the first vertex, z at 0, so that
// the z range always holds 0. `at(i)` is the x, y, z of vertex i of 1..v.
// A box widened point by point. Its bounds are single fields, which stay
// in registers through a loop; widening an array in place would wait on its
// own stores at every point.
struct PointBox {
  double lo0, lo1, lo2, hi0, hi1, hi2;
  void Widen(const double* p) {
    lo0 = std::min(lo0, p[0]);
    lo1 = std::min(lo1, p[1]);
    lo2 = std::min(lo2, p[2]);
    hi0 = std::max(hi0, p[0]);
    hi1 = std::max(hi1, p[1]);
    hi2 = std::max(hi2, p[2]);
  }
};

struct MergeBox {
  double lo[3];
  double t[3];
  // Every axis has a tolerance to search with.
  bool Searchable() const { return t[0] > 0 && t[1] > 0 && t[2] > 0; }
};

// The box a merge starts from: x and y at the first vertex, z at 0.
PointBox MergeStart(const double* first) {
  return {first[0], first[1], 0.0, first[0], first[1], 0.0};
}

MergeBox MergeTolerances(const PointBox& b) {
  return {{b.lo0, b.lo1, b.lo2},
          {AxisTolerance(b.lo0, b.hi0), AxisTolerance(b.lo1, b.hi1), AxisTolerance(b.lo2, b.hi2)}};
}

template <class At>
MergeBox MeasureMerge(At at, std::int32_t v) {
  PointBox b = MergeStart(at(1));
  for (std::int32_t k = 1; k <= v; ++k) b.Widen(at(k));
  return MergeTolerances(b);
}

// MeasureMerge(at, v).Searchable() for vertices within a box whose every
// extent is finite, looking at only as many vertices as it needs: a
// coordinate this far from the first vertex's x or y, or from 0 in z, gives
// its axis an extent whose tolerance is well above 0.
template <class At>
bool MergeSearchable(At at, std::int32_t v) {
  constexpr double kClear = 1e-200;
  const double x = at(1)[0], y = at(1)[1];
  bool far0 = false, far1 = false, far2 = false;
  for (std::int32_t k = 1; k <= v; ++k) {
    const double* p = at(k);
    far0 = far0 || std::fabs(p[0] - x) >= kClear;
    far1 = far1 || std::fabs(p[1] - y) >= kClear;
    far2 = far2 || std::fabs(p[2]) >= kClear;
    if (far0 && far1 && far2) return true;
  }
  return MeasureMerge(at, v).Searchable();
}

// Merges vertices 1..v, vertex i at builder vertex source[i - 1] of the
// block `vertices` (x, y, z each): buffers.rep[i] is the earlier vertex that
// vertex i joins, 0 when it joins none. With `seenAt` (a split build's
// pieces), seenAt[k] > seenBase tells where builder vertex k came first in
// this merge: a later copy of it joins that one (or its representative)
// without a search, and a copy that stands for itself records itself there.
// When an axis leaves no tolerance to search with, only such copies join.
// buffers.onlyAtPoints tells whether the merge joined only vertices at one
// point (false without a search).
//
// The merge of a whole build (kWhole) takes vertex i at builder vertex i,
// without `source` or `seenAt`, and after a search buffers.rep[i] is the
// vertex that vertex i stands at: the one it joins, or itself. `measured`,
// when given, is the box of its vertices, which it then need not measure.
template <bool kWhole, class Slot>
void MergeByCellsOf(tb::Handle vertices, const std::int32_t* source, std::int32_t v, bool progress,
                    std::int64_t* seenAt, std::int64_t seenBase, MergeBuffers& buffers,
                    const PointBox* measured = nullptr) {
  if (NonInteractiveFlag) progress = false;
  // The builder vertex of vertex i, and its position; `base` is refreshed
  // whenever something may have moved the vertex block.
  auto sourceOf = [source](std::int32_t i) { return kWhole ? i : source[i - 1]; };
  const double* base = reinterpret_cast<const double*>(tb::Deref(vertices));
  auto at = [&](std::int32_t i) { return base + 3 * (sourceOf(i) - 1); };
  const MergeBox box = measured ? MergeTolerances(*measured) : MeasureMerge(at, v);
  const double* lo = box.lo;
  const double* t = box.t;
  // Each vertex joins the last earlier vertex within the tolerances that
  // joined none itself. The representatives so far sit in a table of cells
  // 64 tolerances wide on each axis, so that a search looks at a neighbour
  // cell only on the axes where the vertex lies near the edge of its own. A
  // copy of a builder vertex that a representative stands at (the many
  // copies of one corner that a split build holds, found through `seenAt`)
  // joins it without a search: no later representative lies within the
  // tolerances of an earlier one.
  // A search writes every vertex's entry in turn (and reads only earlier
  // ones): the array is cleared only where no search runs.
  std::vector<std::int32_t>& rep = buffers.rep;
  rep.resize(std::size_t(v) + 1);
  rep[0] = 0;
  // A run of its own, not a step of an outer one: the strip opens only when
  // the merge outlasts the quiet time, so that a quick merge shows nothing
  // (and needs no strip).
  if (progress) ProgressBegin(v - 1, kMergeProgressMessage, 0);
  // The strip advances by steps of this many vertices (and the vertex block
  // is looked up again after each, as drawing may move it).
  constexpr std::int32_t kProgressStep = 64;
  std::int32_t pending = 0;
  const bool searchable = box.Searchable();
  bool onlyAtPoints = true;
  if (searchable) {
    // Fine cells a little wider than the tolerances: two vertices within
    // them lie in neighbouring fine cells whatever the rounding of the
    // division. A cell of the table joins 64 fine cells on each axis; a
    // vertex in the first or last of them needs the neighbour on that side
    // (so that most searches look at one cell). The lowest coordinates,
    // common in a build, fall in a middle one.
    const double width[3] = {t[0] * (1 + 1e-7), t[1] * (1 + 1e-7), t[2] * (1 + 1e-7)};
    auto cell = [&](const double* p, int a) {
      // The quotient is finite and not negative (every coordinate lies at or
      // above the lowest one): its truncation is its floor.
      return static_cast<std::int64_t>((p[a] - lo[a]) / width[a]) + 2;
    };
    using Cells = RepresentativeCells<Slot>;
    Cells cells(v, buffers.Slots(static_cast<Slot*>(nullptr)), buffers.next);
    // The last representative of a cell's chain (from its slot s) within the
    // tolerances of vi and after `best` (the chain runs in decreasing order).
    auto search = [&](std::size_t s, const double* vi, std::int32_t best) {
      for (std::int32_t p = cells.Head(s); p > best; p = cells.Next(p)) {
        const double* vp = at(p);
        if (std::fabs(vi[1] - vp[1]) < t[1] && std::fabs(vi[0] - vp[0]) < t[0] &&
            std::fabs(vi[2] - vp[2]) < t[2])
          return p;
      }
      return best;
    };
    // Each vertex's cell is found this many vertices ahead of its search,
    // and its home slot asked for then, so that the search of a large build
    // does not wait for the table at every vertex.
    constexpr std::int32_t kAhead = 16;
    struct Located {
      std::int64_t c[3];
      std::uint64_t h;
      bool finite;
    };
    Located ahead[kAhead];
    auto locate = [&](std::int32_t j) {
      Located& l = ahead[j & (kAhead - 1)];
      const double* p = at(j);
      l.finite = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
      if (!l.finite) return;
      for (int a = 0; a < 3; ++a) l.c[a] = cell(p, a);
      l.h = Cells::Hash(l.c[0] >> 6, l.c[1] >> 6, l.c[2] >> 6);
      cells.Prefetch(l.h);
    };
    for (std::int32_t j = 1; j <= std::min(v, kAhead); ++j) locate(j);
    for (std::int32_t i = 1; i <= v; ++i) {
      const Located here = ahead[i & (kAhead - 1)];
      if (i + kAhead <= v) locate(i + kAhead);
      const double* vi = at(i);
      std::int32_t best = 0;
      std::int64_t* seen = !kWhole && seenAt ? &seenAt[std::size_t(sourceOf(i))] : nullptr;
      if (seen && *seen > seenBase) {
        // Another copy of the same builder vertex came before (so its
        // coordinates are finite): its representative, when it was one
        // itself, is this vertex's too.
        const auto q = static_cast<std::int32_t>(*seen - seenBase);
        if (rep[std::size_t(q)] == 0) best = q;
      }
      // A coordinate that is not finite is within no tolerance of any
      // vertex: such a vertex neither joins nor is joined.
      if (best == 0 && here.finite) {
        if (seen && *seen <= seenBase) *seen = seenBase + i;
        std::int64_t from[3], to[3];
        bool edge = false;
        for (int a = 0; a < 3; ++a) {
          const std::int64_t c = here.c[a];
          const std::int64_t own = c >> 6;
          from[a] = own - ((c & 63) == 0 ? 1 : 0);
          to[a] = own + ((c & 63) == 63 ? 1 : 0);
          edge |= ((c + 1) & 63) < 2;
        }
        const std::uint64_t h = here.h;
        const std::size_t home = cells.SlotOf(h);
        if (!edge) {
          best = search(home, vi, 0);
        } else {
          for (std::int64_t x = from[0]; x <= to[0]; ++x)
            for (std::int64_t y = from[1]; y <= to[1]; ++y)
              for (std::int64_t z = from[2]; z <= to[2]; ++z)
                best = search(cells.SlotOf(Cells::Hash(x, y, z)), vi, best);
        }
        if (best == 0) {
          cells.Add(home, h, i);
        } else {
          const double* vb = at(best);
          onlyAtPoints = onlyAtPoints && vi[0] == vb[0] && vi[1] == vb[1] && vi[2] == vb[2];
        }
      } else if (best == 0) {
        onlyAtPoints = false;  // not finite
      }
      // A whole build's merge names each vertex's point: a representative's
      // is the vertex itself.
      rep[i] = kWhole && best == 0 ? i : best;
      if (progress && i > 1 && ++pending == kProgressStep) {
        ProgressAdvance(pending);
        pending = 0;
        base = reinterpret_cast<const double*>(tb::Deref(vertices));  // drawing may move blocks
      }
    }
    if (progress && pending > 0) ProgressAdvance(pending);
  } else {
    // An axis without extent leaves no tolerance to search with; the copies
    // of one builder vertex that a split build holds still join.
    std::fill(rep.begin(), rep.end(), 0);
    for (std::int32_t i = 1; !kWhole && seenAt && i <= v; ++i) {
      std::int64_t& seen = seenAt[std::size_t(sourceOf(i))];
      if (seen > seenBase) {
        const auto q = static_cast<std::int32_t>(seen - seenBase);
        rep[std::size_t(i)] = rep[std::size_t(q)] != 0 ? rep[std::size_t(q)] : q;
      } else {
        seen = seenBase + i;
      }
    }
    if (progress) ProgressAdvance(v - 1);
  }
  if (progress) ProgressEnd(false);
  buffers.onlyAtPoints = searchable && onlyAtPoints;
}

void MergeByCells(tb::Handle vertices, const std::int32_t* source, std::int32_t v, bool progress,
                  std::int64_t* seenAt, std::int64_t seenBase, MergeBuffers& buffers) {
  if (v <= kSmallSlotVertices)
    MergeByCellsOf<false, SmallCellSlot>(vertices, source, v, progress, seenAt, seenBase, buffers);
  else
    MergeByCellsOf<false, CellSlot>(vertices, source, v, progress, seenAt, seenBase, buffers);
}

// Merges the v vertices of a whole build (the block `vertices`, whose box
// `measured` may give) to find the point each stands at: pointOf[k] is the
// first vertex at the point of vertex k. False when the merge could join
// vertices that do not stand at one point: a vertex that is not finite, an
// axis without a tolerance, or a vertex that joined another at other
// coordinates.
bool MergeToPoints(tb::Handle vertices, std::int32_t v, bool progress,
                   std::vector<std::int32_t>& pointOf, const PointBox* measured) {
  if (v <= 0) return false;
  BufferLease<MergeBuffers> lease;
  MergeBuffers& buffers = *lease;
  if (v <= kSmallSlotVertices)
    MergeByCellsOf<true, SmallCellSlot>(vertices, nullptr, v, progress, nullptr, 0, buffers,
                                        measured);
  else
    MergeByCellsOf<true, CellSlot>(vertices, nullptr, v, progress, nullptr, 0, buffers, measured);
  if (!buffers.onlyAtPoints) return false;
  // The merge named the points; the array changes hands.
  pointOf.swap(buffers.rep);
  return true;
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
  vertexCount_ = indexCount_ = faceCount_ = holeFaces_ = 0;
  growths_ = 0;
}

void TCreateComp3DElement::Comp3DReserveIndices(std::int32_t entries) {
  if (!indices_) indices_ = AllocBlock(0);
  EnsureBlockSize(indices_, std::max<std::int32_t>(entries, 0), sizeof(std::int32_t));
}

TTool* TCreateComp3DElement::BoundsTool() const {
  return owner_
             ? (owner_->meshTool ? owner_->meshTool : owner_->ToolOfKind(TToolHandler::kMeshKind))
             : nullptr;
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
  if (hole != 0) ++holeFaces_;
}

template <class PointAt>
void TCreateComp3DElement::AppendPoints(std::int32_t n, PointAt point) {
  if (n <= 0) return;
  // The box is widened in locals and kept only when it covers every vertex
  // so far: until then no count is marked as covered, so that an append
  // that fails part way leaves it unused.
  const bool fresh = vertexCount_ == 0;
  const bool kept = fresh || boxed_ == vertexCount_;
  boxed_ = -1;
  double first[3];
  point(0, first);
  PointBox b =
      fresh ? MergeStart(first) : PointBox{box_[0], box_[1], box_[2], box_[3], box_[4], box_[5]};
  for (std::int32_t i = 0; i < n; ++i) {
    double p[3];
    point(i, p);
    AppendVertex(p[0], p[1], p[2]);
    b.Widen(p);
  }
  if (!kept) return;
  const double box[6] = {b.lo0, b.lo1, b.lo2, b.hi0, b.hi1, b.hi2};
  std::memcpy(box_, box, sizeof box_);
  boxed_ = vertexCount_;
}

void TCreateComp3DElement::Comp3DAddVertices(const MeshVertex* vertices, std::int32_t n,
                                             bool reverse) {
  AppendPoints(n, [&](std::int32_t i, double* p) {
    const MeshVertex& v = vertices[reverse ? n - 1 - i : i];
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
  });
}

void TCreateComp3DElement::Comp3DAddPoints(tb::Handle points, std::int32_t n, bool reverse) {
  if (n <= 0) return;
  if (tb::GetHandleSize(points) < tb::Size(n) * kVertexBytes) tb::Failure(-50);
  // Copied first: appending may move blocks.
  std::vector<double> copy(std::size_t(n) * 3);
  std::memcpy(copy.data(), tb::Deref(points), copy.size() * sizeof(double));
  AppendPoints(n, [&](std::int32_t i, double* p) {
    std::memcpy(p, copy.data() + 3 * (reverse ? n - 1 - i : i), 3 * sizeof(double));
  });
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

bool TCreateComp3DElement::Comp3DIsFull() const {
  return faceCount_ >= kComp3DSplitLimit || vertexCount_ >= kComp3DSplitLimit ||
         indexCount_ >= kComp3DSplitLimit;
}

tb::Handle TCreateComp3DElement::Comp3DFinish(bool merge, bool progress,
                                              std::int32_t* droppedFaces) {
  if (droppedFaces) *droppedFaces = 0;
  if (vertexCount_ == 0 || indexCount_ == 0 || faceCount_ == 0) return tb::kNoHandle;
  const std::int32_t v = vertexCount_;

  // Faces that name a vertex outside 1..v are left out.
  std::vector<Comp3DFace> loops;
  loops.reserve(std::size_t(faceCount_));
  std::int32_t dropped = 0;
  {
    const Comp3DFace* faces = Faces();
    const std::int32_t* indices = Indices();
    for (std::int32_t j = 0; j < faceCount_; ++j) {
      const Comp3DFace f = faces[j];
      bool inRange = f.first >= 1 && f.last <= indexCount_;
      for (std::int32_t e = f.first; inRange && e <= f.last; ++e) {
        const std::int32_t k = indices[e - 1];
        inRange = k >= 1 && k <= v;
      }
      if (inRange)
        loops.push_back(f);
      else
        ++dropped;
    }
  }
  if (droppedFaces) *droppedFaces = dropped;
  if (loops.empty()) return tb::kNoHandle;

  // Each vertex once, in its order; the faces name them as they stand.
  std::vector<std::int32_t> source(static_cast<std::size_t>(v));
  for (std::int32_t k = 1; k <= v; ++k) source[std::size_t(k - 1)] = k;
  std::vector<std::int32_t> entries(Indices(), Indices() + indexCount_);
  tb::Handle element =
      FinishElement(source.data(), v, loops.data(), static_cast<std::int32_t>(loops.size()),
                    entries.data(), merge, progress);
  if (element) vertexCount_ = indexCount_ = faceCount_ = holeFaces_ = 0;
  return element;
}

tb::Handle TCreateComp3DElement::FinishElement(const std::int32_t* source, std::int32_t v,
                                               const Comp3DFace* loopsIn, std::int32_t loopCount,
                                               const std::int32_t* entries, bool merge,
                                               bool progress, RepeatMemo* repeats,
                                               const std::uint8_t* copied, bool* inexact) {
  if (v <= 0 || loopCount <= 0) return tb::kNoHandle;
  // Merging of coincident vertices into the new numbering.
  BufferLease<MergeBuffers> lease;
  MergeBuffers& buffers = *lease;
  std::vector<std::int32_t>& newNumber = buffers.newNumber;
  newNumber.assign(std::size_t(v) + 1, 0);
  std::vector<std::int32_t>& keptVertices = buffers.kept;  // element vertices, in new order
  keptVertices.clear();
  keptVertices.reserve(std::size_t(v));
  if (merge) {
    MergeByCells(vertices_, source, v, progress, repeats ? repeats->at : nullptr,
                 repeats ? repeats->base : 0, buffers);
    const std::vector<std::int32_t>& rep = buffers.rep;
    const double* base = Vertex(1);
    auto at = [&](std::int32_t i) { return base + 3 * (source[i - 1] - 1); };
    if (copied && inexact) {
      // A copy that a representative stands at exactly joins it: no other
      // representative lies within the tolerances of that one's coordinates.
      for (std::int32_t q = 1; q <= v; ++q) {
        if (!copied[q - 1]) continue;
        const double* vq = at(q);
        bool same = std::isfinite(vq[0]) && std::isfinite(vq[1]) && std::isfinite(vq[2]);
        if (same && rep[std::size_t(q)] != 0) {
          const double* vr = at(rep[std::size_t(q)]);
          same = vq[0] == vr[0] && vq[1] == vr[1] && vq[2] == vr[2];
        }
        if (!same) {
          *inexact = true;
          return tb::kNoHandle;
        }
      }
    }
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
  for (std::int32_t& k : keptVertices) k = source[k - 1];
  return WriteElement(keptVertices.data(), static_cast<std::int32_t>(keptVertices.size()), loopsIn,
                      loopCount, entries, newNumber.data());
}

tb::Handle TCreateComp3DElement::WriteElement(const std::int32_t* vertices, std::int32_t nv,
                                              const Comp3DFace* loopsIn, std::int32_t nl,
                                              const std::int32_t* entries,
                                              const std::int32_t* renumber) const {
  // The element's counts, refused rather than cut to 16 bits.
  std::int64_t ni = 0;
  for (std::int32_t n = 0; n < nl; ++n) ni += loopsIn[n].last - loopsIn[n].first + 1;
  if (nv > kComp3DMaxVertices || nl > kComp3DMaxLoopsOrIndices || ni > kComp3DMaxLoopsOrIndices)
    return tb::kNoHandle;

  // Reserved bytes are 0: the header is cleared here, and the lists after it
  // are written whole below (vertex, loop and index records, each with its
  // reserved bytes), so that the block is written once rather than cleared
  // first.
  const tb::Size size = tb::Size(MeshElementSize(nv, nl, ni));
  tb::Handle element = tb::NewHandle(size);
  tb::FailNIL(element);
  std::memset(tb::Deref(element), 0, kMeshVertexOffset);
  tb::OwnedHandle guard(element);
  TTool* tool = BoundsTool();
  if (tool) tool->InitElementStyle(element);

  std::uint8_t* bytes = tb::Deref(element);
  ElementHeader(element)->pointCount = static_cast<std::int16_t>(nv);
  auto* vertexOut = reinterpret_cast<MeshVertex*>(bytes + kMeshVertexOffset);
  const double* base = Vertex(1);
  // The vertices' box, as the mesh tool takes it: the first vertex widened
  // by the others.
  PointBox b{};
  if (nv > 0) {
    const double* first = base + 3 * (vertices[0] - 1);
    b = {first[0], first[1], first[2], first[0], first[1], first[2]};
  }
  // The coordinates are read once, before the record's stores, which the
  // compiler could otherwise take to change them (or the vertex number).
  for (std::int32_t k = 0; k < nv; ++k) {
    const double* p = base + 3 * (vertices[k] - 1);
    const double c[3] = {p[0], p[1], p[2]};
    b.Widen(c);
    vertexOut[k].x = c[0];
    vertexOut[k].y = c[1];
    vertexOut[k].z = c[2];
    vertexOut[k].selected = 0;
    vertexOut[k].reserved = 0;
  }
  double box[6] = {b.lo0, b.lo1, b.lo2, b.hi0, b.hi1, b.hi2};
  std::uint8_t* loopArea = bytes + kMeshVertexOffset + 26 * std::size_t(nv);
  const std::int16_t loopCount16 = static_cast<std::int16_t>(nl);
  std::memcpy(loopArea, &loopCount16, 2);
  auto* loops = reinterpret_cast<MeshLoopRecord*>(loopArea + 2);
  auto* indexOut = reinterpret_cast<std::int16_t*>(loopArea + 2 + 8 * std::size_t(nl));
  std::int32_t written = 0;
  for (std::int32_t n = 0; n < nl; ++n) {
    const Comp3DFace f = loopsIn[n];
    loops[n].first = static_cast<std::int16_t>(written + 1);
    if (renumber) {
      for (std::int32_t e = f.first; e <= f.last; ++e)
        indexOut[written++] = static_cast<std::int16_t>(renumber[std::size_t(entries[e - 1])]);
    } else {
      for (std::int32_t e = f.first; e <= f.last; ++e)
        indexOut[written++] = static_cast<std::int16_t>(entries[e - 1]);
    }
    loops[n].last = static_cast<std::int16_t>(written);
    loops[n].mark = static_cast<std::int16_t>(f.mark);
    loops[n].hole = f.hole;
    loops[n].reserved = 0;
  }
  if (auto* mesh = dynamic_cast<TTool3D*>(tool))
    mesh->ComputeElementBoundsFromVertexBox(element, box);
  else if (tool)
    tool->ComputeElementBounds(element);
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
  // Each piece takes whole faces until one of its counts reaches the split
  // limit. Every face brings vertices of its own (a vertex shared by faces
  // comes once for each), named by the builder's numbers rather than copied:
  // the merge then joins the copies back together piece by piece. The faces
  // are placed first (`loops`, naming positions in the builder's index
  // list) and the piece's vertices gathered when it is finished.
  //
  // With merging, the build is first merged as a whole. When that joins
  // only vertices at one point (every vertex finite, each joined one at its
  // representative's very coordinates), no two vertices lie within the
  // whole build's tolerances without standing at one point. A piece spans
  // no more than the whole build, so its tolerances are no larger: when none
  // of them is 0 its merge joins exactly the vertices at one point, the
  // first of them in the piece standing for all. The piece is then gathered
  // with each point once and needs no merge of its own. A piece flat along
  // an axis has no tolerance there and joins only the copies of one builder
  // vertex.
  //
  // Otherwise the piece is gathered with each builder vertex once (`source`,
  // the entries naming positions in it) and merged so when that gives what
  // merging every copy gives; otherwise it is merged copy by copy.
  // The arrays keep their size; the piece uses their first sourceCount and
  // pieceEntries entries.
  BufferLease<SplitBuffers> lease;
  std::vector<std::int32_t>& source = lease->source;    // builder vertex numbers, each once
  std::vector<std::int32_t>& entries = lease->entries;  // positions in `source`
  std::vector<std::int32_t>& copyOf = lease->copyOf;    // per entry: the builder vertex it copies
  std::vector<std::uint8_t>& shared = lease->shared;    // per position: named by several entries
  std::vector<Comp3DFace>& loops = lease->loops;        // the piece's faces, as placed
  std::vector<Comp3DFace>& gathered = lease->gathered;  // the same, naming positions in `entries`
  loops.clear();
  std::int32_t sourceCount = 0;
  std::int32_t pieceEntries = 0;  // the piece's copies: its vertex count
  std::size_t unitFirst = 0;      // the loop where the piece's last face and its holes begin
  std::int32_t droppedTotal = 0;
  std::vector<std::int64_t>& seen = lease->seen;
  if (seen.size() < std::size_t(vertexCount_) + 1) seen.resize(std::size_t(vertexCount_) + 1);
  const PointBox measured{box_[0], box_[1], box_[2], box_[3], box_[4], box_[5]};
  const bool byPoint = merge && MergeToPoints(vertices_, vertexCount_, progress, lease->pointOf,
                                              boxed_ == vertexCount_ ? &measured : nullptr);
  // seen[k] > repeats.base: the key k is at position seen[k] - base of the
  // piece's source (of the copy by copy merge, its first copy).
  RepeatMemo repeats{seen.data(), lease->seenBase};
  // No piece writes a position beyond its entries, which are at most the
  // build's: the next build starts above whatever this one wrote, however
  // it ends.
  struct NextBase {
    std::int64_t& next;
    const RepeatMemo& repeats;
    std::int64_t margin;
    ~NextBase() { next = repeats.base + margin; }
  } nextBase{lease->seenBase, repeats, std::int64_t(indexCount_) + vertexCount_ + 1};
  // Gathers the piece's vertices: each by its point (or, without
  // `pointOf`, each builder vertex) once, in the order they first come.
  auto gather = [&](const std::int32_t* pointOf) {
    if (entries.size() < std::size_t(pieceEntries)) {
      entries.resize(std::size_t(pieceEntries));
      source.resize(entries.size());
      copyOf.resize(entries.size());
      shared.resize(entries.size());
    }
    // Plain pointers and counts: the stores below could otherwise be taken
    // to change the arrays' own fields.
    const std::int32_t* const indices = Indices();
    std::int32_t* const out = entries.data();
    std::int32_t* const copies = copyOf.data();
    std::int32_t* const firsts = source.data();
    std::uint8_t* const several = shared.data();
    std::int64_t* const seenAt = repeats.at;
    const std::int64_t base = repeats.base;
    std::int32_t count = 0;
    std::int32_t e = 0;
    // Takes positions from..to (1-based, inclusive) of the builder's index
    // list as the next entries, each vertex found by its key. Gathered by
    // point, the piece needs neither its copies nor which vertices they
    // share.
    auto take = [&](std::int32_t from, std::int32_t to, auto keyOf, auto byVertex) {
      // Copies of the pointers, which the loop keeps in registers rather
      // than reading them again through the references after each store.
      const std::int32_t* const in = indices;
      std::int32_t* const entryOut = out;
      std::int32_t* const firstOut = firsts;
      std::int32_t* const copyOut = copies;
      std::uint8_t* const severalOut = several;
      std::int64_t* const marks = seenAt;
      const std::int64_t b = base;
      std::int32_t n = e, c = count;
      for (std::int32_t i = from - 1; i < to; ++i, ++n) {
        const std::int32_t k = in[i];
        if constexpr (byVertex) copyOut[n] = k;
        std::int64_t& at = marks[std::size_t(keyOf(k))];
        if (at <= b) {
          firstOut[c] = k;
          if constexpr (byVertex) severalOut[c] = 0;
          at = b + ++c;
        } else if constexpr (byVertex) {
          severalOut[at - b - 1] = 1;
        }
        entryOut[n] = static_cast<std::int32_t>(at - b);
      }
      e = n;
      count = c;
    };
    auto run = [&](std::int32_t from, std::int32_t to) {
      if (pointOf) {
        take(
            from, to, [pointOf](std::int32_t k) { return pointOf[k]; }, std::false_type{});
      } else {
        take(
            from, to, [](std::int32_t k) { return k; }, std::true_type{});
      }
    };
    // Faces that follow each other in the builder's list (as they mostly
    // do) are taken in one run.
    gathered.resize(loops.size());
    const std::int32_t shift = loops.front().first - 1;
    bool together = true;
    // Field by field: copying the packed record whole and then changing its
    // positions reads back a store the processor cannot hand on, a stall at
    // every face.
    std::int32_t previousLast = loops.front().first - 1;
    for (std::size_t j = 0; j < loops.size(); ++j) {
      const Comp3DFace& f = loops[j];
      Comp3DFace& g = gathered[j];
      together = together && f.first == previousLast + 1;
      previousLast = f.last;
      g.first = f.first - shift;
      g.last = f.last - shift;
      g.mark = f.mark;
      g.hole = f.hole;
    }
    if (together) {
      run(loops.front().first, loops.back().last);
    } else {
      for (std::size_t j = 0; j < loops.size(); ++j) {
        gathered[j].first = e + 1;
        run(loops[j].first, loops[j].last);
        gathered[j].last = e;
      }
    }
    sourceCount = count;
  };
  auto clearPiece = [&]() {
    repeats.base += sourceCount;
    sourceCount = 0;
    loops.clear();
    pieceEntries = 0;
    unitFirst = 0;
  };
  // The merge copy by copy: every entry its own element vertex.
  std::vector<std::int32_t> copyEntries;
  auto finishCopies = [&](std::int32_t n, std::int32_t nl) {
    tb::Handle element = FinishElement(copyOf.data(), n, gathered.data(), nl, copyEntries.data(),
                                       merge, progress, &repeats);
    repeats.base += n;
    return element;
  };
  auto finishPiece = [&]() {
    const auto nl = static_cast<std::int32_t>(loops.size());
    if (byPoint) {
      gather(lease->pointOf.data());
      const double* base = Vertex(1);
      const std::int32_t* firsts = source.data();
      auto at = [&](std::int32_t i) { return base + 3 * (firsts[i - 1] - 1); };
      // (Within the whole build's box, which has a tolerance on every axis.)
      if (!MergeSearchable(at, sourceCount)) {
        // Flat along an axis: only the copies of one builder vertex join.
        repeats.base += sourceCount;
        gather(nullptr);
      }
      // The piece fits one element (its arrays below the split limit, or
      // one face with its holes within what one element holds); otherwise
      // it is a face with its holes too large for any element, left out.
      if (sourceCount > 0)
        append(
            WriteElement(source.data(), sourceCount, gathered.data(), nl, entries.data(), nullptr));
      clearPiece();
      return;
    }
    gather(nullptr);
    const std::int32_t n = sourceCount;
    if (merge) {
      bool inexact = false;
      tb::Handle element = FinishElement(source.data(), n, gathered.data(), nl, entries.data(),
                                         true, progress, nullptr, shared.data(), &inexact);
      if (!inexact && (element || nl <= 1)) {
        // A face too large for any element on its own is left out.
        append(element);
        clearPiece();
        return;
      }
    }
    copyEntries.resize(std::size_t(pieceEntries));
    for (std::int32_t e = 0; e < pieceEntries; ++e) copyEntries[std::size_t(e)] = e + 1;
    repeats.base += n;
    tb::Handle element = finishCopies(pieceEntries, nl);
    if (element || unitFirst == 0) {
      append(element);
      clearPiece();
      return;
    }
    // The last face (with its holes) took the piece beyond what one element
    // holds: the faces before it become the piece, and it starts the next
    // one.
    append(finishCopies(gathered[unitFirst].first - 1, std::int32_t(unitFirst)));
    const std::vector<Comp3DFace> unit(loops.begin() + std::ptrdiff_t(unitFirst), loops.end());
    clearPiece();
    loops = unit;
    for (const Comp3DFace& f : unit) pieceEntries += f.last - f.first + 1;
  };
  // Every array of a piece stays below the limit: a face that would take
  // its loops, vertices or entries to the limit starts the next piece.
  auto wouldReachLimit = [&](std::int32_t entriesOfUnit, std::int32_t loopsOfUnit) {
    return !loops.empty() && (std::int32_t(loops.size()) + loopsOfUnit >= kComp3DSplitLimit ||
                              pieceEntries + entriesOfUnit >= kComp3DSplitLimit);
  };
  const Comp3DFace* faces = Faces();
  const std::int32_t* indices = Indices();
  // Faces that name a vertex outside the build are left out. Vertex k lies
  // in 1..v when k - 1, taken unsigned, lies below v; when every entry of
  // the build does, no face needs looking at.
  const auto v = static_cast<std::uint32_t>(vertexCount_);
  auto outside = [v](const std::int32_t* from, const std::int32_t* to) {
    std::uint32_t any = 0;
    for (const std::int32_t* e = from; e < to; ++e)
      any |= static_cast<std::uint32_t>(static_cast<std::uint32_t>(*e) - 1u >= v);
    return any != 0;
  };
  const bool allInRange = !outside(indices, indices + indexCount_);
  auto inRange = [&](const Comp3DFace& f) {
    if (f.first < 1 || f.last > indexCount_) return false;
    return allInRange || !outside(indices + f.first - 1, indices + f.last);
  };
  // Places the faces `unit` names as one: they start the next piece
  // together when they would take this one to the limit.
  auto place = [&](const std::int32_t* unit, std::int32_t loopsOfUnit, std::int32_t entriesOfUnit,
                   bool holes) {
    if (wouldReachLimit(entriesOfUnit, loopsOfUnit)) {
      while (wouldReachLimit(entriesOfUnit, loopsOfUnit)) finishPiece();
      // Finishing a piece may move the blocks.
      faces = Faces();
      indices = Indices();
    }
    unitFirst = loops.size();
    for (std::int32_t k = 0; k < loopsOfUnit; ++k) {
      Comp3DFace f = faces[unit[k]];
      if (!holes) f.hole = 0;
      loops.push_back(f);
    }
    pieceEntries += entriesOfUnit;
  };
  // A face and the holes that follow it (the loops with the hole flag) go
  // to one piece, so that each hole keeps its flag and its face. Together
  // too large for any element, they go loop by loop, as faces of their own.
  const bool anyHole = holeFaces_ > 0;
  std::vector<std::int32_t> unit;
  // Without holes each face is a unit of its own, and a piece gathered by
  // point is always finished whole: the pieces are runs of faces, each as
  // long as the limits allow.
  for (std::int32_t j = 0; byPoint && allInRange && !anyHole && j < faceCount_;) {
    std::int32_t end = j, entriesOfRun = 0;
    for (; end < faceCount_; ++end) {
      const std::int32_t n = faces[end].last - faces[end].first + 1;
      if (end > j && (end - j + 1 >= kComp3DSplitLimit || entriesOfRun + n >= kComp3DSplitLimit))
        break;
      entriesOfRun += n;
    }
    loops.assign(faces + j, faces + end);
    pieceEntries = entriesOfRun;
    finishPiece();
    faces = Faces();  // finishing may move the blocks
    j = end;
  }
  for (std::int32_t j = 0; !(byPoint && allInRange && !anyHole) && j < faceCount_;) {
    if (!inRange(faces[j])) {
      ++droppedTotal;
      ++j;
      continue;
    }
    std::int32_t entriesOfUnit = faces[j].last - faces[j].first + 1;
    if (j + 1 == faceCount_ || faces[j + 1].hole == 0) {
      place(&j, 1, entriesOfUnit, true);
      ++j;
      continue;
    }
    unit.assign(1, j);
    for (++j; j < faceCount_ && faces[j].hole != 0; ++j) {
      if (inRange(faces[j])) {
        unit.push_back(j);
        entriesOfUnit += faces[j].last - faces[j].first + 1;
      } else {
        ++droppedTotal;
      }
    }
    const auto loopsOfUnit = static_cast<std::int32_t>(unit.size());
    if (entriesOfUnit <= kComp3DMaxVertices) {
      place(unit.data(), loopsOfUnit, entriesOfUnit, true);
    } else {
      for (std::int32_t k = 0; k < loopsOfUnit; ++k) {
        const Comp3DFace f = faces[unit[std::size_t(k)]];
        place(&unit[std::size_t(k)], 1, f.last - f.first + 1, false);
      }
    }
  }
  // A carried face may itself fill a piece; finishing again ends it.
  while (!loops.empty()) finishPiece();
  if (droppedFaces) *droppedFaces = droppedTotal;
  vertexCount_ = indexCount_ = faceCount_ = holeFaces_ = 0;
  return resultGuard.release();
}

