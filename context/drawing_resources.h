// The drawing resources shared by every drawing context: the sine and cosine
// tables at whole degrees, the stack of scratch point lists, the two polygon
// buffers and the state of the rotated text-block hook. Everything is made
// once by InitDrawingTables at start-up; drawing never allocates per
// primitive.
#pragma once

#include <cstdint>

#include "platform/quickdraw/qd_types.h"
#include "platform/textedit/te_types.h"

class TVQuickDraw;

// A point of the drawing context: view pixels, v growing downwards.
struct PointVH {
  double v = 0;
  double h = 0;
};
static_assert(sizeof(PointVH) == 16);

// A point list: a scratch list, a polygon record and the clip polygon share
// this layout. The points follow the 40-byte header.
struct ScratchPointList {
  std::int32_t count = 0;
  std::int32_t capacity = 0;  // points the record has room for
  double bounds[4] = {};      // min v, min h, max v, max h (after PointListBounds)
  PointVH* Points() { return reinterpret_cast<PointVH*>(this + 1); }
  const PointVH* Points() const { return reinterpret_cast<const PointVH*>(this + 1); }
  // Closed: more than one point and the last equals the first.
  bool Closed() const;
};
static_assert(sizeof(ScratchPointList) == 40);

inline constexpr std::int32_t kPointListBytes = 512000;
inline constexpr std::int32_t kPointListCapacity = 31984;
inline constexpr std::int32_t kMaxOpenPointLists = 4;
inline constexpr std::int32_t kPolygonBufferBytes = 781250;
static_assert(sizeof(ScratchPointList) + kPointListCapacity * sizeof(PointVH) <= kPointListBytes);

// Sine and cosine of 0, 1, ... 360 degrees.
extern double SinTable[361];
extern double CosTable[361];

// What the text-block hook needs while a block is drawn rotated.
struct RotatedTextStateRecord {
  TVQuickDraw* context = nullptr;
  double ho = 0, vo = 0;
  double angle = 0;
  tb::TEHandle record;
  tb::Rect clip{};
  std::int32_t numerator = 0, denominator = 0;
  const tb::RGBColor* colourSource = nullptr;
  tb::RGBColor textColour{};
  std::int32_t runCount = 0;
};
extern RotatedTextStateRecord RotatedTextState;

// Clears the text state, fills the tables and makes the polygon buffers
// (once: calling it again keeps the buffers). Raises -108 when a buffer
// cannot be had.
void InitDrawingTables();

// Point lists come from the program's scratch stack, at most four open at a
// time, strictly nested. BeginPointList raises -108 when the stack has no
// room or four lists are open (nothing is taken then).
ScratchPointList* BeginPointList();
// Appends (v, h) to the innermost list: not when it repeats the last point
// of a list of two or more points, not when the list is full.
void AddPointToList(double h, double v);
// The bounds of the innermost list.
void PointListBounds();
// Gives the innermost list back; any other list is refused.
void EndPointList(ScratchPointList* list);
std::int32_t OpenPointListCount();
// Computes the bounds of any list.
void ComputeBounds(ScratchPointList* list);

// A point list for a scope: ended also when the drawing fails.
class PointListScope {
 public:
  PointListScope() : list_(BeginPointList()) {}
  ~PointListScope() { EndPointList(list_); }
  PointListScope(const PointListScope&) = delete;
  PointListScope& operator=(const PointListScope&) = delete;
  ScratchPointList* get() const { return list_; }
  ScratchPointList* operator->() const { return list_; }

 private:
  ScratchPointList* list_;
};

// A fixed polygon record with room for n points (count 0); raises -108.
// Its own inline namespace keeps it apart from the layout's polygon record
// of the same name, which answers a handle.
inline namespace drawing_context {
ScratchPointList* NewPolyRecord(std::int32_t n);
}
void DisposePolyRecord(ScratchPointList* record);

// A free polygon buffer (it becomes busy), or null when both are taken.
std::uint8_t* AcquirePolygonBuffer();
// 781250 for either polygon buffer, 0 for any other block.
std::int32_t PolygonBufferSize(const void* block);
void ReleasePolygonBuffer(const void* block);

// A polygon buffer for a scope. The required form raises -108 when both are
// taken; the optional form leaves get() null.
class PolygonBufferScope {
 public:
  enum Need { kOptional, kRequired };
  explicit PolygonBufferScope(Need need = kRequired);
  ~PolygonBufferScope() {
    if (block_) ReleasePolygonBuffer(block_);
  }
  PolygonBufferScope(const PolygonBufferScope&) = delete;
  PolygonBufferScope& operator=(const PolygonBufferScope&) = delete;
  std::uint8_t* get() const { return block_; }

 private:
  std::uint8_t* block_;
};
