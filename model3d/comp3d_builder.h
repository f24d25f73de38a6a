// TCreateComp3DElement: collects vertices, vertex-number lists and loops and
// turns them into one 3D mesh element, or several when the collection is too
// large for one.
//
// Order of calls: Comp3DBegin; any add operations; Comp3DFinish or
// Comp3DFinishSplit. A finish empties the counts and keeps the blocks, so
// the builder may be filled and finished again.
#pragma once

#include <cstdint>

#include "platform/framework/object.h"
#include "platform/memory/memory.h"
#include "tools/mesh_element.h"

class TTool;
class TToolHandler;

#pragma pack(push, 2)
// A loop in the builder: first and last position in the index list (1-based,
// inclusive), mark (-1) and hole flag.
struct Comp3DFace {
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t mark = -1;
  std::uint8_t hole = 0;
};
#pragma pack(pop)

// The largest counts one finish writes into an element; a build beyond
// them finishes to none (Comp3DFinishSplit divides it instead).
inline constexpr std::int32_t kComp3DMaxVertices = 32000;
inline constexpr std::int32_t kComp3DMaxLoopsOrIndices = 32767;
// A split build holds each of its counts below this.
inline constexpr std::int32_t kComp3DSplitLimit = 16000;

class TCreateComp3DElement : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TCreateComp3DElement)

 public:
  TCreateComp3DElement() = default;
  TCreateComp3DElement(const TCreateComp3DElement&) = delete;
  ~TCreateComp3DElement() override;

  void Comp3DBegin(TToolHandler* owner, std::int32_t expectedVertices, std::int32_t expectedFaces);
  void Comp3DAddVertices(const MeshVertex* vertices, std::int32_t n, bool reverse);
  // `points` holds n 24-byte x, y, z points.
  void Comp3DAddPoints(tb::Handle points, std::int32_t n, bool reverse);
  void Comp3DAddFace(const std::int32_t* vertexNumbers, std::int32_t n, std::uint8_t hole,
                     bool reverse);
  void Comp3DAddFaceRange(std::int32_t firstVertex, std::int32_t lastVertex, bool reverse,
                          std::uint8_t hole);
  bool Comp3DIsFull() const;
  // Makes room for this many index entries beyond what Comp3DBegin set
  // aside (the index block is sized by the expected vertices), for builds
  // whose faces hold more entries than the mesh has vertices.
  void Comp3DReserveIndices(std::int32_t entries);
  // How often an add operation had to grow a block since Comp3DBegin.
  std::int32_t GrowthCount() const { return growths_; }

  // The new mesh element, or none: for an empty build, when every face names
  // a vertex outside 1..vertex count, or when the counts exceed the limits
  // above (the builder is then left as it was). Faces naming a vertex outside
  // 1..vertex count are dropped; their number goes to *droppedFaces.
  tb::Handle Comp3DFinish(bool merge, bool progress, std::int32_t* droppedFaces = nullptr);
  // A block of `count` element handles (4 bytes each).
  tb::Handle Comp3DFinishSplit(std::int32_t& count, bool merge, bool progress,
                               std::int32_t* droppedFaces = nullptr);

  std::int32_t VertexCount() const { return vertexCount_; }
  std::int32_t IndexCount() const { return indexCount_; }
  std::int32_t FaceCount() const { return faceCount_; }
  // The x, y, z of vertex k (1-based, within the vertex count).
  const double* VertexAt(std::int32_t k) const { return Vertex(k); }
  // The tool that gives the finished elements their style and bounds; none
  // without an owner (the elements then have no bounds yet).
  TTool* BoundsTool() const;

 private:
  void AppendVertex(double x, double y, double z);
  // Appends the n points that point(i) gives (x, y, z each), widening the
  // build's box.
  template <class PointAt>
  void AppendPoints(std::int32_t n, PointAt point);
  void AppendFaceRecord(std::int32_t n, std::uint8_t hole);
  const double* Vertex(std::int32_t k) const;  // 1-based
  std::int32_t* Indices() const;
  Comp3DFace* Faces() const;
  // Where each builder vertex came first in the current piece of a split
  // build: at[k] - base when at[k] > base.
  struct RepeatMemo {
    std::int64_t* at;
    std::int64_t base;
  };
  // The element of v vertices, element vertex i at builder vertex
  // source[i - 1] (a builder vertex may stand for several), and of the
  // loops, whose first..last name positions in `entries`, which hold
  // element vertex numbers. None when the counts exceed the limits.
  //
  // With `copied` (merging only), copied[i - 1] != 0 marks an element vertex
  // whose entries stand for several copies of one builder vertex, each of
  // which a merge of the copies would have joined on its own. When one of
  // them could have been joined otherwise (a vertex that is not finite, or
  // one that joined a vertex other than at its very coordinates), nothing
  // is made and *inexact is set.
  tb::Handle FinishElement(const std::int32_t* source, std::int32_t v, const Comp3DFace* loops,
                           std::int32_t loopCount, const std::int32_t* entries, bool merge,
                           bool progress, RepeatMemo* repeats = nullptr,
                           const std::uint8_t* copied = nullptr, bool* inexact = nullptr);
  // The element of nv vertices, element vertex k at builder vertex
  // vertices[k - 1], and of the loops, whose first..last name positions in
  // `entries`, which hold element vertex numbers (renumber[entry] when
  // `renumber` is given). None when the counts exceed the limits.
  tb::Handle WriteElement(const std::int32_t* vertices, std::int32_t nv, const Comp3DFace* loops,
                          std::int32_t nl, const std::int32_t* entries,
                          const std::int32_t* renumber) const;

  tb::Handle vertices_;
  tb::Handle indices_;
  tb::Handle faces_;
  TToolHandler* owner_ = nullptr;
  std::int32_t vertexCount_ = 0;
  // The box of vertices 1..boxed_ as a merge measures it (lowest x, y, z,
  // then highest; x and y start at vertex 1, z at 0), widened as they are
  // added. It serves the merge of the whole build while boxed_ is the
  // vertex count.
  double box_[6] = {};
  std::int32_t boxed_ = -1;
  std::int32_t indexCount_ = 0;
  std::int32_t faceCount_ = 0;
  std::int32_t holeFaces_ = 0;  // the faces with the hole flag
  std::int32_t growths_ = 0;
};
