/*
 * Evaluates, draws, measures, picks, trims and intersects quadratic B-splines stored as a run of
 * control points. The geometry rests on one decomposition: SplineSpanCount and SplineSpanAt turn
 * the control points into quadratic Bezier spans, which the evaluation samples and the hit test,
 * the intersections and the exploding take one by one. Measures and division points come from a
 * duplicate that ConvertToPolyline turns into a polyline for that element's own tool to handle.
 * Afterwards the handle holds a polyline, nothing, or the unchanged spline, so callers check it
 * before going on. The step setting in gPreferences controls how finely spans are sampled.
 */
#include "tools2d/spline_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "context/drawing_context.h"
#include "context/drawing_resources.h"
#include "core/byte_flips.h"
#include "core/layout.h"
#include "core/plane_geometry.h"
#include "core/preferences.h"
#include "document/element_edits.h"
#include "document/element_list.h"
#include "document/layer_handler.h"
#include "document/object_draw_colours.h"
#include "geometry/curve_intersections.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/ports.h"
#include "tools/snap_tool.h"
#include "tools2d/polyline_tools.h"

ORB_FW_DEFINE_CLASS(TQuadraticB_splines, TTool)

namespace {

constexpr std::int16_t kPolylineCommand = 1840;
// Above this count the conversion coarsens its steps and counts again; it is a target, not a
// limit.
constexpr std::int32_t kAimedPoints = 16000;
// The hard limit after coarsening: beyond it the conversion drops the element. It also keeps the
// vertex count within the 16-bit pointCount.
constexpr std::int32_t kMostPoints = 32000;
constexpr std::int32_t kMostCrossings = 128;
// The spline edit and the corner morph of the transform record.
constexpr std::int16_t kSplineEditCode = 34;
constexpr std::int16_t kCornerMorphCode = 14;

// The header's count is cut to the number of whole vertices the block really has room for, so a
// record claiming 10 points in a block that holds 6 is read as 6. A missing record gives 0, which
// callers treat as nothing to do.
std::int32_t HeldVertices(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return 0;
  const std::int32_t room = (tb::GetHandleSize(element) - kElementRecordSize) / kElementVertexSize;
  return std::clamp<std::int32_t>(e->pointCount, 0, std::max(room, 0));
}

// Points into the handle's own block, so it must be taken again after anything that may resize or
// move that block. The intersection methods copy the points into a vector instead.
const Point2DRecord* Controls(tb::Handle element) {
  return reinterpret_cast<const Point2DRecord*>(tb::Deref(element) + kElementRecordSize);
}

// Exact equality, without tolerance, decides whether a spline is closed; the third field plays no
// part.
bool SameXY(const Point2DRecord& a, const Point2DRecord& b) {
  return a.first == b.first && a.second == b.second;
}

void Mid(const Point2DRecord& a, const Point2DRecord& b, double out[2]) {
  out[0] = (a.first + b.first) / 2;
  out[1] = (a.second + b.second) / 2;
}

void XY(const Point2DRecord& p, double out[2]) {
  out[0] = p.first;
  out[1] = p.second;
}

// The tolerance of the conversion's thinning along one axis: nine decimal
// orders below the extent, 1e-9 for a flat one.
double ThinningTolerance(double extent) {
  // The negated test also catches a NaN extent, which compares false with everything.
  if (!(extent > 0) || !std::isfinite(extent)) return 1e-9;
  // An extent of 200 has log10 of about 2.3, rounded to 2, which gives a tolerance of 1e-7.
  return std::pow(10.0, std::round(std::log10(extent)) - 9);
}

// The count is the next free slot as well as the total; once it reaches the capacity, further
// results are dropped silently.
void Append(IntersectionResult* results, std::int16_t& count, std::int16_t capacity, double x,
            double y, double parameter) {
  if (count < capacity) results[count++] = {x, y, parameter};
}

// The roots t in (0, 1] of a t² + b t + c = 0; answers how many (0..2).
int RootsInUnit(double a, double b, double c, double roots[2]) {
  int found = 0;
  // Zero is left out and one is taken, so a crossing exactly on the joint of two spans is counted
  // by the span ending there and not again by the one starting there.
  auto take = [&](double t) {
    if (t > 0 && t <= 1) roots[found++] = t;
  };
  // Without a square term the equation is linear. With b also 0 the span is constant along this
  // axis, and it adds no crossing even when it lies on the line.
  if (a == 0) {
    if (b != 0) take(-c / b);
    return found;
  }
  const double d = b * b - 4 * a * c;
  if (d < 0) return 0;
  if (d == 0) {
    take(-b / (2 * a));
    return found;
  }
  const double r = std::sqrt(d);
  // A negative a makes the larger root come first; the order does not matter because PairHolds
  // sorts the values.
  take((-b - r) / (2 * a));
  take((-b + r) / (2 * a));
  return found;
}

// A list of at most 128 crossing values (further ones are ignored).
struct CrossingList {
  double values[kMostCrossings];
  int count = 0;
  void Add(double v) {
    if (count < kMostCrossings) values[count++] = v;
  }
  // Whether some pair (1st-2nd, 3rd-4th, ...) of the sorted values holds
  // the coordinate within the margin.
  bool PairHolds(double at, double margin) {
    // Along a line, crossings alternate between entering and leaving the shape, so the sorted
    // values pair up into inside stretches. Values 9, 2, 12, 5 become 2-5 and 9-12: with a margin
    // of 0.5, 5.3 is held and 7 is not. An unpaired last value is ignored.
    std::sort(values, values + count);
    for (int i = 0; i + 1 < count; i += 2) {
      if (values[i] - margin < at && at < values[i + 1] + margin) return true;
    }
    return false;
  }
};

// Sets the division count the reference-point walk reads to 0 for a scope.
class NoDivisionsScope {
 public:
  // The replacement is installed while the members are initialised, and the proc it displaced is
  // then put where NoDivisions can find it. Both sources of the division count, the layout proc
  // and toolOption34, are zeroed together and restored together.
  NoDivisionsScope()
      : savedProc_(SetLayOutPreferencesProc(&NoDivisions)),
        savedOption_(gPreferences.toolOption34) {
    Outer() = savedProc_;
    gPreferences.toolOption34 = 0;
  }
  ~NoDivisionsScope() {
    SetLayOutPreferencesProc(savedProc_);
    gPreferences.toolOption34 = savedOption_;
  }
  NoDivisionsScope(const NoDivisionsScope&) = delete;
  NoDivisionsScope& operator=(const NoDivisionsScope&) = delete;

 private:
  // Static storage, because NoDivisions is a static function with no object through which to reach
  // savedProc_.
  static LayOutPreferencesProc& Outer() {
    static LayOutPreferencesProc outer = nullptr;
    return outer;
  }
  static LayOutPreferences NoDivisions() {
    // Everything but the division count passes through from the displaced proc, or from default
    // values when there was none.
    LayOutPreferences p = Outer() ? Outer()() : LayOutPreferences{};
    p.divisionCount = 0;
    return p;
  }
  LayOutPreferencesProc savedProc_;
  std::int16_t savedOption_;
};

// Keeps the spline step setting for a scope.
class StepSettingScope {
 public:
  // Only remembers the value; the code inside the scope may change it freely, and the destructor
  // puts it back on every way out, an exception included.
  StepSettingScope() : saved_(gPreferences.curveSegments) {}
  ~StepSettingScope() { gPreferences.curveSegments = saved_; }
  StepSettingScope(const StepSettingScope&) = delete;
  StepSettingScope& operator=(const StepSettingScope&) = delete;

 private:
  std::int16_t saved_;
};

}  // namespace

// The setting counts the parameters on a span with both ends included, so 9 gives 8 steps of 1/8.
// Raising it to at least 2 keeps the result at 1 or more, which makes it fit to divide by.
double SplineStepsPerSpan() {
  return double(std::max<std::int16_t>(gPreferences.curveSegments, 2) - 1);
}

// More than three points are needed, so the smallest closed spline is P1 P2 P3 P1. Three points
// whose first and last coincide are laid out as an open spline, there and back.
bool SplineIsClosed(const Point2DRecord* points, std::int32_t n) {
  return n > 3 && SameXY(points[0], points[n - 1]);
}

// A closed spline has one span about each distinct control point, an open one a span about each
// inner point: five points give 4 or 3. Two points give 0, so callers treat the straight case
// separately.
std::int32_t SplineSpanCount(const Point2DRecord* points, std::int32_t n) {
  if (SplineIsClosed(points, n)) return n - 1;
  return n >= 3 ? n - 2 : 0;
}

// Spans join at the midpoints of the control polygon's legs, with the control point between them
// as the Bezier control. Neighbouring spans compute their shared joint from the same two points,
// so it is identical in both. The index runs from 0 to SplineSpanCount - 1 and is not checked.
SplineSpan SplineSpanAt(const Point2DRecord* P, std::int32_t n, std::int32_t index) {
  SplineSpan span{};
  if (SplineIsClosed(P, n)) {
    // Span c = index + 1 about Pc; P0 is P(n-1).
    const std::int32_t c = index + 1;
    // The last point repeats the first, so the one before P1 is P[n - 2]. With n = 5, index 0 runs
    // from the midpoint of P4 and P1 to that of P1 and P2.
    const Point2DRecord& before = c == 1 ? P[n - 2] : P[c - 2];
    Mid(before, P[c - 1], span.s);
    XY(P[c - 1], span.c);
    Mid(P[c - 1], P[c], span.e);
    return span;
  }
  // The one-based number of the control point the span bends about. The outer spans start and end
  // on the end points themselves rather than on midpoints; with n = 3 the single span does both
  // and is the whole curve.
  const std::int32_t c = index + 2;
  if (c == 2) {
    XY(P[0], span.s);
  } else {
    Mid(P[c - 2], P[c - 1], span.s);
  }
  XY(P[c - 1], span.c);
  if (c == n - 1) {
    XY(P[n - 1], span.e);
  } else {
    Mid(P[c - 1], P[c], span.e);
  }
  return span;
}

// The base class goes first, because the values set after it are meant to replace its defaults.
void TQuadraticB_splines::InitDefaults() {
  TTool::InitDefaults();
  capacity = 1024;
  minimumPoints = 2;
  completionCode = 3;
}

namespace {

// The parameters every span is evaluated at: 0, then the steps summed one by
// one while the sum stays at most 1. The sums are the same for every span,
// so they are taken once; a table that fills up is continued from its last
// sum, which gives the same values.
struct ParameterTable {
  static constexpr int kRoom = 256;
  double t[kRoom];
  int count = 0;
  // True when the sums passed 1 before the room ran out; otherwise the evaluation has to carry on
  // past the table.
  bool complete = false;
  explicit ParameterTable(double step) {
    double sum = 0;
    // The first sum is 0, so the table holds at least one entry and its last one can be read
    // without a test. Rounding may carry the final sum just past 1, leaving out the span's end;
    // the next span's start or the curve's closing point then supplies it.
    while (sum <= 1 && count < kRoom) {
      t[count++] = sum;
      sum += step;
    }
    complete = !(sum <= 1);
  }
};

// Emits the points of the curve (see SplineCurvePoints): each point that
// does not repeat the one before goes to the sink, called with its index,
// x and y. Answers the number of points; `lastPoint` holds the last one
// emitted before and after.
template <class Sink>
[[gnu::always_inline]] inline std::int32_t EvaluateCurve(const Point2DRecord* P, std::int32_t n,
                                                         double steps, double lastPoint[2],
                                                         Sink&& sink) {
  std::int32_t count = 0;
  double first[2] = {0, 0};
  // Kept in locals: the sink's stores must not make the compiler read them
  // back from memory for every point.
  double lastX = lastPoint[0], lastY = lastPoint[1];
  auto emit = [&](double x, double y) {
    // The count test lets the first point through even when it equals the point left over from an
    // earlier evaluation.
    if (count != 0 && x == lastX && y == lastY) return;
    sink(count, x, y);
    if (count == 0) {
      first[0] = x;
      first[1] = y;
    }
    ++count;
    lastX = x;
    lastY = y;
  };
  // Writes the locals back to the caller's lastPoint on each return path, the early ones included.
  // It is declared after the locals it refers to, so it is destroyed before them.
  struct Finish {
    double* point;
    double& x;
    double& y;
    ~Finish() {
      point[0] = x;
      point[1] = y;
    }
  } finish{lastPoint, lastX, lastY};
  if (n < 2) return 0;
  // Two points are a straight segment with no span to sample; if they coincide, only one point
  // comes out.
  if (n == 2) {
    emit(P[0].first, P[0].second);
    emit(P[1].first, P[1].second);
    return count;
  }
  const double step = 1.0 / steps;
  const ParameterTable table(step);
  const std::int32_t spans = SplineSpanCount(P, n);
  for (std::int32_t k = 0; k < spans; ++k) {
    const SplineSpan sp = SplineSpanAt(P, n, k);
    // All three points coincide, so one emit stands for the whole span.
    if (sp.s[0] == sp.c[0] && sp.s[1] == sp.c[1] && sp.c[0] == sp.e[0] && sp.c[1] == sp.e[1]) {
      emit(sp.c[0], sp.c[1]);
      continue;
    }
    // The Bezier form rewritten as s + t b + t² a, with b = 2(c - s) and a = s - 2c + e. With s =
    // 0, c = 10, e = 0 this gives b = 20 and a = -20, and t = 0.5 gives 10 - 5 = 5.
    const double bx = 2 * sp.c[0] - 2 * sp.s[0], by = 2 * sp.c[1] - 2 * sp.s[1];
    const double ax = sp.s[0] - 2 * sp.c[0] + sp.e[0], ay = sp.s[1] - 2 * sp.c[1] + sp.e[1];
    for (int i = 0; i < table.count; ++i) {
      const double t = table.t[i];
      emit(sp.s[0] + t * bx + t * t * ax, sp.s[1] + t * by + t * t * ay);
    }
    if (!table.complete) {
      for (double t = table.t[table.count - 1] + step; t <= 1; t += step)
        emit(sp.s[0] + t * bx + t * t * ax, sp.s[1] + t * by + t * t * ay);
    }
  }
  // The sampled parameters may stop short of 1, so the end is set explicitly. A closed curve
  // returns to the very first point emitted, making both ends equal to the bit; an open one ends
  // on its last control point.
  if (SplineIsClosed(P, n)) {
    emit(first[0], first[1]);
  } else {
    emit(P[n - 1].first, P[n - 1].second);
  }
  return count;
}

// At most how many points the curve gives at the steps per span, or -1
// when the parameters do not fit the table (the caller counts then).
std::int32_t SplinePointBound(tb::Handle element, double steps) {
  const std::int32_t n = HeldVertices(element);
  if (n < 2) return 0;
  if (n == 2) return 2;
  // The same guard as in SplineCurvePoints, so that the bound and the exact count speak of the
  // same steps.
  if (!(steps > 0)) steps = 1;
  const ParameterTable table(1.0 / steps);
  if (!table.complete) return -1;
  // Ten open control points at 8 steps have 8 spans of 9 parameters, so at most 8 * 9 + 1 = 73
  // points. The true count is lower wherever a span's end repeats as the next one's start.
  const std::int64_t bound = std::int64_t(SplineSpanCount(Controls(element), n)) * table.count + 1;
  return bound > kMostPoints * 2 ? -1 : std::int32_t(bound);
}

}  // namespace

// With store false the points are only counted and out may be null. To store them, out needs two
// doubles for each point, so callers count first with the same steps. Both ways leave the last
// point in lastEmitted.
std::int32_t TQuadraticB_splines::SplineCurvePoints(tb::Handle element, double steps, bool store,
                                                    double* out) {
  const std::int32_t n = HeldVertices(element);
  if (n < 2) return 0;
  if (!(steps > 0)) steps = 1;
  const Point2DRecord* P = Controls(element);
  if (store) {
    return EvaluateCurve(P, n, steps, lastEmitted, [out](std::int32_t i, double x, double y) {
      out[2 * i] = x;
      out[2 * i + 1] = y;
    });
  }
  return EvaluateCurve(P, n, steps, lastEmitted, [](std::int32_t, double, double) {});
}

// Replaces the record behind the handle. An unsuitable element or a missing polyline tool leaves
// the spline as it was, too many points leave no handle, and success leaves a new polyline in its
// place. Callers tell these apart by testing the handle and then the element's tool.
void TQuadraticB_splines::ConvertToPolyline(tb::Handle* element) {
  if (!element || !IsValidElement(*element) || !toolHandler) return;
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->FindToolById(kPolylineCommand));
  if (!polyline) return;
  double steps = SplineStepsPerSpan();
  // Every span gives at most one point per parameter, and the curve one
  // more at its end: when that bound stays within the points aimed at, it
  // decides nothing that the exact count would decide otherwise, and the
  // counting pass is spared (the record is cut to the points kept anyway).
  std::int32_t count = SplinePointBound(*element, steps);
  if (count < 0 || count > kAimedPoints) count = SplineCurvePoints(*element, steps, false, nullptr);
  if (count > kAimedPoints) {
    // Scales the steps by the overshoot, possibly to a fraction. About 40000 points at 8 steps
    // give 3.2 steps, a stride of 0.3125 and four parameters a span, so roughly 20000 points: the
    // result can stay above the target, hence the separate limit below.
    steps = kAimedPoints * steps / count;
    count = SplineCurvePoints(*element, steps, false, nullptr);
  }
  if (count > kMostPoints) {
    DisposeElement(element);
    *element = tb::kNoHandle;
    return;
  }
  // The bounds depend on the control points only, so the thinning
  // tolerances are known before any point is made. The polyline's record is
  // taken once, with room for every point counted, filled in one pass that
  // evaluates, thins and copies, and cut to the points kept.
  ComputeElementBounds(*element);
  const ElementRecord& e = *ElementHeader(*element);
  // The first coordinate belongs to the V axis and the second to H, so each tolerance comes from
  // the extent of its own axis.
  const double tx = ThinningTolerance(e.maxV - e.minV);
  const double ty = ThinningTolerance(e.maxH - e.minH);
  // The block is cleared because the thinning writes only the two coordinates of each vertex; the
  // rest of the vertex must be zero already. The owner frees the block if a failure unwinds before
  // the release.
  tb::OwnedHandle made(tb::NewHandleClear(kElementRecordSize + kElementVertexSize * count));
  if (!made.get()) tb::Failure(tb::kMemFullErr, 0, "no memory for the spline's polyline");
  toolHandler->InitElementStyleByKind(made.get(), kPolylineCommand);
  // The spline's attributes go in after the defaults of the polyline kind; the other way round the
  // defaults would overwrite them.
  CopyElementAttributes(*element, made.get());
  std::uint8_t* const out = tb::Deref(made.get()) + kElementRecordSize;
  // Each point is compared with the one before it in the evaluated run,
  // kept or not. Every point is written at the cursor, which moves on only
  // for a point kept; the cursor never passes the points evaluated, which
  // the record has room for.
  struct Thinning {
    std::uint8_t* cursor;
    double beforeX, beforeY, tx, ty;
    void operator()(std::int32_t i, double x, double y) {
      // A move beyond the tolerance on either axis keeps the point, and the first point is kept
      // regardless. The bitwise ors evaluate every test without branching.
      const bool keep = (i == 0) | (std::fabs(y - beforeY) > ty) | (std::fabs(x - beforeX) > tx);
      // Copied as bytes, so the cursor need not be aligned for a double.
      std::memcpy(cursor, &x, 8);
      std::memcpy(cursor + 8, &y, 8);
      cursor += keep ? kElementVertexSize : 0;
      beforeX = x;
      beforeY = y;
    }
  } thin{out, 0, 0, tx, ty};
  // The control pointer is taken after the new record has been allocated, and the evaluation that
  // uses it allocates nothing.
  const std::int32_t n = HeldVertices(*element);
  const Point2DRecord* P = Controls(*element);
  // The functor is passed as an lvalue, so the sink is a reference to it and its cursor and last
  // point can be read back afterwards.
  const std::int32_t evaluated = EvaluateCurve(P, n, steps, lastEmitted, thin);
  const double previous[2] = {thin.beforeX, thin.beforeY};
  // The last write may have gone one vertex past the points kept; it is
  // cleared.
  const std::int32_t keptCount =
      static_cast<std::int32_t>((thin.cursor - out) / kElementVertexSize);
  // When every point was kept, the cursor stands at the end of the block and there is nothing
  // behind it to clear.
  if (keptCount < count) std::memset(thin.cursor, 0, 16);
  auto* kept = reinterpret_cast<Point2DRecord*>(out);
  if (keptCount > 0) {
    // The polyline ends where the curve does: a last point dropped as too
    // close to the one before it takes that one's place.
    const Point2DRecord end = kept[keptCount - 1];
    if (evaluated > 1 && (end.first != previous[0] || end.second != previous[1])) {
      kept[keptCount - 1] = Point2DRecord{previous[0], previous[1], 0};
    }
    // A closed spline closes exactly.
    if (n > 1 && SameXY(P[0], P[n - 1])) kept[0] = kept[keptCount - 1];
  }
  ElementHeader(made.get())->pointCount = static_cast<std::int16_t>(keptCount);
  tb::SetHandleSize(made.get(), kElementRecordSize + kElementVertexSize * keptCount);
  // The spline goes only now, since its control points and attributes were read up to here.
  DisposeElement(element);
  *element = made.release();
  polyline->MakeSingleFigure(element);
  polyline->ComputeElementBounds(*element);
}

// Length and area are those of the polyline made at the current step setting, so they approximate
// the curve and change with that setting. Only a duplicate is converted. Whenever no polyline
// results, all three values stay 0.
void TQuadraticB_splines::MeasureElement(tb::Handle element, bool wantLength, double& length,
                                         bool wantArea, double& area, double& third) const {
  length = area = third = 0;
  if (!IsValidElement(element)) return;
  // The conversion changes no state of the tool but the last emitted point.
  auto* self = const_cast<TQuadraticB_splines*>(this);
  tb::Handle copy = element;
  self->DuplicateElement(&copy);
  if (!copy) return;
  self->ConvertToPolyline(&copy);
  if (!copy) return;  // dropped: more points than a polyline takes
  TTool* converted = ToolOfElement(copy);
  // An element still owned by this tool was not converted; measuring it would call this method
  // again without end.
  if (!converted || converted == this) {
    self->DisposeElement(&copy);
    return;
  }
  converted->MeasureElement(copy, wantLength, length, wantArea, area, third);
  converted->DisposeElement(&copy);
}

// Divisions are made by sampling the duplicate more finely and letting the polyline's tool add its
// points, rather than by dividing the curve itself.
void TQuadraticB_splines::AddDivisionPoints(tb::Handle element, TTool& tool) {
  if (!IsValidElement(element)) return;
  tb::Handle copy = element;
  DuplicateElement(&copy);
  if (!copy) return;
  TTool* converted = nullptr;
  {
    // The scope closes right after the conversion, so the raised setting is no longer in force
    // when the polyline's tool runs.
    StepSettingScope keepSteps;
    const std::int16_t divisions = CurrentLayOutPreferences().divisionCount;
    if (divisions > 0) {
      // A setting of 9 with 4 divisions becomes 36, or 35 steps a span. The product is formed in
      // 32 bits and clamped before it goes back into the 16-bit setting.
      const std::int32_t wanted = std::int32_t(gPreferences.curveSegments) * divisions;
      gPreferences.curveSegments = static_cast<std::int16_t>(std::clamp(wanted, 0, 32767));
    }
    ConvertToPolyline(&copy);
  }
  if (!copy) return;
  converted = ToolOfElement(copy);
  if (converted && converted != this) {
    // The divisions are already present as extra vertices, so the polyline's tool is given a count
    // of 0 and does not divide a second time.
    NoDivisionsScope noDivisions;
    converted->AddDivisionPoints(copy, tool);
  }
  if (converted) {
    converted->DisposeElement(&copy);
  } else {
    // No tool claims the record, so the bare handle is released.
    tb::DisposeHandle(copy);
  }
}

// The spline edit turns the element in place into a polyline through its control points, unlike
// ConvertToPolyline, which follows the curve. The corner morph is refused, and any other code goes
// to the base class.
bool TQuadraticB_splines::ApplyTransform(tb::Handle* element, TransformRecord& record,
                                         BeforeChangeProc before, void* userData) {
  if (!element || !*element) return false;
  // The sign is dropped for choosing the case only; the base class receives the record with its
  // code unchanged.
  const std::int16_t code = static_cast<std::int16_t>(std::abs(record.code));
  if (code == kCornerMorphCode) return false;
  if (code != kSplineEditCode) return TTool::ApplyTransform(element, record, before, userData);
  if (!IsValidElement(*element) || !toolHandler) return false;
  auto* polyline = dynamic_cast<TMyPolyLine*>(toolHandler->ToolOfKind(2));
  if (!polyline) return false;
  // The edit is recorded like every other, so that undo brings the spline
  // back.
  if (before) before(*element, userData);
  const std::int32_t n = HeldVertices(*element);
  tb::SetHandleSize(*element, polyline->ElementHandleSize(n));
  // The resize is verified before the tool id changes, so a failed one does not leave a
  // spline-sized record marked as a polyline.
  if (tb::GetHandleSize(*element) != polyline->ElementHandleSize(n)) tb::Failure(tb::kMemFullErr);
  // From here on the record belongs to the polyline tool, which is why the calls that follow go to
  // it and not to this class.
  ElementHeader(*element)->tool = polyline->GetObjectId();
  polyline->MakeSingleFigure(element);
  polyline->ComputeElementBounds(*element);
  return true;
}

void TQuadraticB_splines::ComputeElementBounds(tb::Handle element) {
  TTool::ComputeElementBounds(element);
  AddHeadMarginToBounds(element);
}

// Compares the ends whatever the number of points, so three points with equal ends count as closed
// here although SplineIsClosed lays them out as open.
bool TQuadraticB_splines::IsOpenPath(tb::Handle element) const {
  const std::int32_t n = HeldVertices(element);
  if (n < 1) return false;
  const Point2DRecord* P = Controls(element);
  return !SameXY(P[0], P[n - 1]);
}

bool TQuadraticB_splines::GetOpenEnds(tb::Handle element, ToolPoint& end1, ToolPoint& direction1,
                                      ToolPoint& end2, ToolPoint& direction2) const {
  const std::int32_t n = HeldVertices(element);
  if (n < 2) return false;
  const Point2DRecord* P = Controls(element);
  if (SameXY(P[0], P[n - 1])) return false;
  // Gives the direction out of the curve at an end, where the tangent follows the outermost
  // control leg. With P1 at (0, 0) and P2 at (3, 4) the first direction is (-0.6, -0.8).
  // Coincident points give (0, 0) instead of a division by zero.
  auto unit = [](const Point2DRecord& from, const Point2DRecord& to) {
    const double dx = to.first - from.first, dy = to.second - from.second;
    const double l = std::hypot(dx, dy);
    return l > 0 ? ToolPoint{dx / l, dy / l} : ToolPoint{0, 0};
  };
  end1 = {P[0].first, P[0].second};
  direction1 = unit(P[1], P[0]);
  end2 = {P[n - 1].first, P[n - 1].second};
  direction2 = unit(P[n - 2], P[n - 1]);
  return true;
}

// Only the two ends are candidates, since the curve passes through them and in general not through
// the inner control points. The distance goes in as the limit and comes out as the new best; an
// end must be strictly nearer to replace it, and otherwise out is untouched.
bool TQuadraticB_splines::NearestVertex(tb::Handle element, const double point[2], double* distance,
                                        double out[2]) const {
  const std::int32_t n = HeldVertices(element);
  if (n < 1 || !distance) return false;
  const Point2DRecord* P = Controls(element);
  if (SameXY(P[0], P[n - 1])) return false;
  bool taken = false;
  for (const Point2DRecord* v : {&P[0], &P[n - 1]}) {
    const double d = std::hypot(v->first - point[0], v->second - point[1]);
    if (d < *distance) {
      *distance = d;
      out[0] = v->first;
      out[1] = v->second;
      taken = true;
    }
  }
  return taken;
}

// Three control points are exactly one quadratic span; any other count is classed with the
// straight-edged elements.
std::int16_t TQuadraticB_splines::IntersectionClass(tb::Handle element) const {
  return HeldVertices(element) == 3 ? kIntersectQuadratic : kIntersectStraightEdged;
}

void TQuadraticB_splines::DrawElement(tb::Handle element) {
  TTool::DrawElement(element);  // the drawn-elements log
  const ElementRecord* e = ElementHeader(element);
  if (!e || !drawingContext || !layout || !IsValidElement(element)) return;
  const std::int32_t n = HeldVertices(element);
  // A spline with more points than the list can hold is not drawn at all, rather than cut short.
  if (n > kPointListCapacity) return;
  std::int16_t fill = e->fillPattern;
  tb::RGBColor penColour = e->penColour, fillColour = e->fillColour;
  // Works on copies, so colours changed for display never reach the element.
  GetObjectDrawColours(element, &fill, &penColour, &fillColour, true);
  const PenRecord pen = e->pen;
  TVQuickDraw& qd = *drawingContext;
  PointListScope list;
  PointVH* screen = list->Points();
  for (std::int32_t i = 1; i <= n; ++i) {
    const Point2DRecord* v = ElementVertex(element, i);
    const RealPair s = layout->LayOutWorldToScreenPointF({v->first, v->second});
    screen[i - 1] = PointVH{s.first, s.second};
  }
  list->count = n;
  ComputeBounds(list.get());
  // The curve is drawn in steps of two pixels along its control polygon.
  constexpr std::int16_t kScreenStep = 2;
  // The fill comes first, so that the outline lies on top of it.
  if (fill > 0) {
    tb::RGBForeColor(&fillColour);
    qd.DrawSpline(list.get(), kScreenStep, fill);
  }
  tb::RGBForeColor(&penColour);
  qd.ApplyPenRecord(pen);
  qd.DrawSpline(list.get(), kScreenStep, 0);
}

// An unfilled spline is hit when the pick is near enough to a span. A filled one is hit when the
// pick lies between paired crossings on the horizontal or the vertical line through it, so its
// inside counts too.
bool TQuadraticB_splines::HitTest(tb::Handle element, PickRecord& record) {
  const std::int32_t n = HeldVertices(element);
  if (n < 2) return false;
  // During the span loop pickDistance serves as the best distance so far; it is put back at the
  // end, so the caller sees its own tolerance again.
  const double savedDistance = record.pickDistance;
  const double* pick = record.pickPoint;
  const Point2DRecord* P = Controls(element);
  bool hit = false;
  if (n == 2) {
    const double a[2] = {P[0].first, P[0].second}, b[2] = {P[1].first, P[1].second};
    const double d = DistanceToSegment(a, b, pick);
    return d >= 0 && d <= record.pickDistance;
  }
  const bool filled = ElementHeader(element)->fillPattern != 0;
  // The spans as the evaluation takes them, closed when first = last here
  // whatever the count.
  const bool loop = SameXY(P[0], P[n - 1]);
  std::int32_t spans = 0;
  std::vector<SplineSpan> closedSpans;
  if (loop && n <= 3) {
    // Too few points for the closed layout: one span about each point,
    // through the edges' midpoints.
    for (std::int32_t c = 1; c <= n - 1; ++c) {
      SplineSpan sp{};
      Mid(c == 1 ? P[n - 2] : P[c - 2], P[c - 1], sp.s);
      XY(P[c - 1], sp.c);
      Mid(P[c - 1], P[c], sp.e);
      closedSpans.push_back(sp);
    }
    spans = static_cast<std::int32_t>(closedSpans.size());
  } else {
    spans = SplineSpanCount(P, n);
  }
  auto spanAt = [&](std::int32_t k) {
    // The list is filled only in the short closed case, so an empty one means the normal layout.
    return closedSpans.empty() ? SplineSpanAt(P, n, k) : closedSpans[std::size_t(k)];
  };
  auto setGeometry = [&](const SplineSpan& sp) {
    record.hitFlag = 3;
    record.hitGeometry = 5;
    // Start, control and end of the span, as coordinate pairs: the layout IntersectWithQuadratic
    // reads from a record.
    record.geometry[0] = sp.s[0];
    record.geometry[1] = sp.s[1];
    record.geometry[2] = sp.c[0];
    record.geometry[3] = sp.c[1];
    record.geometry[4] = sp.e[0];
    record.geometry[5] = sp.e[1];
  };
  CrossingList alongX;  // x values where the curve crosses the line y = pick y
  CrossingList alongY;  // y values where it crosses the line x = pick x
  for (std::int32_t k = 0; k < spans; ++k) {
    const SplineSpan sp = spanAt(k);
    if (!filled) {
      // Goes in as the pick and comes back as the nearest point on the curve. The returned
      // parameter can lie outside 0..1, so it is tested below with a small slack.
      RealPair q{pick[0], pick[1]};
      const double t = NearestPointOnQuadraticBezier({sp.s[0], sp.s[1]}, {sp.c[0], sp.c[1]},
                                                     {sp.e[0], sp.e[1]}, q);
      const double s =
          std::max(PrecisionScaleOfSegment(sp.s, sp.c), PrecisionScaleOfSegment(sp.c, sp.e));
      const double d = std::hypot(pick[0] - q.first, pick[1] - q.second);
      if (d < record.pickDistance && t >= -s && t <= 1 + s) {
        hit = true;
        // Shrinking the limit makes a later span win only when it is nearer, so the geometry left
        // behind is that of the nearest span.
        record.pickDistance = d;
        setGeometry(sp);
      }
      continue;
    }
    const double ax = sp.s[0] - 2 * sp.c[0] + sp.e[0], bx = 2 * sp.c[0] - 2 * sp.s[0];
    const double ay = sp.s[1] - 2 * sp.c[1] + sp.e[1], by = 2 * sp.c[1] - 2 * sp.s[1];
    double roots[2];
    // Solves y(t) = pick y and keeps the x values found there; the second call below swaps the
    // axes.
    const int onY = RootsInUnit(ay, by, sp.s[1] - pick[1], roots);
    for (int i = 0; i < onY; ++i) alongX.Add(sp.s[0] + roots[i] * bx + roots[i] * roots[i] * ax);
    const int before = alongY.count;
    const int onX = RootsInUnit(ax, bx, sp.s[0] - pick[0], roots);
    for (int i = 0; i < onX; ++i) alongY.Add(sp.s[1] + roots[i] * by + roots[i] * roots[i] * ay);
    if (alongY.count > before) setGeometry(sp);
  }
  if (filled) {
    // The straight closing line from P1 to Pn.
    const double a[2] = {P[0].first, P[0].second};
    const double b[2] = {P[n - 1].first, P[n - 1].second};
    const double minX = std::min(a[0], b[0]), maxX = std::max(a[0], b[0]);
    const double minY = std::min(a[1], b[1]), maxY = std::max(a[1], b[1]);
    // Half open like the spans' roots, so a shared end is not counted twice. A line with no extent
    // along this axis cannot pass the test, which also rules out dividing by zero; a closed spline
    // therefore adds nothing here.
    if (minX < pick[0] && pick[0] <= maxX) {
      const double f = (pick[0] - a[0]) / (b[0] - a[0]);
      alongY.Add(a[1] + f * (b[1] - a[1]));
    }
    if (minY < pick[1] && pick[1] <= maxY) {
      const double f = (pick[1] - a[1]) / (b[1] - a[1]);
      alongX.Add(a[0] + f * (b[0] - a[0]));
    }
    // One direction is enough, and the caller's tolerance widens each pair so that picks just
    // outside the edge still hit.
    hit = alongY.PairHolds(pick[1], savedDistance) || alongX.PairHolds(pick[0], savedDistance);
  }
  record.pickDistance = savedDistance;
  return hit;
}

// The count comes in as the room in results and goes out as the number stored; the other two
// intersection methods work the same way. The stored parameter is the position along a to b, not
// along the spline.
void TQuadraticB_splines::IntersectWithSegment(tb::Handle element, const ToolPoint& a,
                                               const ToolPoint& b, IntersectionResult* results,
                                               std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const std::int32_t n = HeldVertices(element);
  std::vector<Point2DRecord> P(Controls(element), Controls(element) + n);
  const std::int32_t spans = SplineSpanCount(P.data(), n);
  for (std::int32_t k = 0; k < spans && count < capacity; ++k) {
    const SplineSpan sp = SplineSpanAt(P.data(), n, k);
    // Made anew for each span, because the call takes it as a modifiable reference.
    RealPoint reference{a.v, a.h};
    IntersectLineWithQuadratic({a.v, a.h}, {b.v, b.h}, {sp.s[0], sp.s[1]}, {sp.c[0], sp.c[1]},
                               {sp.e[0], sp.e[1]}, reference);
    std::int16_t found = 0;
    const IntersectionEntry* entries = GetIntersectionResults(found);
    for (std::int16_t i = 0; i < found && i < kIntersectionRoom; ++i) {
      const IntersectionEntry x = entries[i];
      if (x.parameter < -1e-9 || x.parameter > 1 + 1e-9) continue;
      RealPair foot{};
      double along = 0;
      // The solver treats a and b as an endless line, so the crossing is projected back and
      // dropped unless it falls between them. From (0, 0) to (10, 0), a crossing at x = 12 gives
      // 1.2 and is skipped.
      ProjectPointOntoLine2D({a.v, a.h}, {b.v, b.h}, {x.x, x.y}, foot, &along);
      if (along < -1e-9 || along > 1 + 1e-9) continue;
      Append(results, count, capacity, x.x, x.y, along);
    }
  }
}

void TQuadraticB_splines::IntersectWithArc(tb::Handle element, const PickRecord& geometry,
                                           IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const ElementRecord& e = *ElementHeader(element);
  const double box[4] = {e.minV, e.minH, e.maxV, e.maxH};
  // The slack on the span parameter follows from the element's bounding box, where the segment
  // case uses a fixed 1e-9.
  const double s = PrecisionScaleOfBox(box);
  const std::int32_t n = HeldVertices(element);
  std::vector<Point2DRecord> P(Controls(element), Controls(element) + n);
  const double* g = geometry.geometry;
  const std::int32_t spans = SplineSpanCount(P.data(), n);
  for (std::int32_t k = 0; k < spans && count < capacity; ++k) {
    const SplineSpan sp = SplineSpanAt(P.data(), n, k);
    RealPoint q0{sp.s[0], sp.s[1]}, q1{sp.c[0], sp.c[1]}, q2{sp.e[0], sp.e[1]};
    RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
    IntersectEllipseWithQuadratic({g[0], g[1]}, {g[2], g[3]}, {g[4], g[5]}, q0, q1, q2, reference);
    std::int16_t found = 0;
    const IntersectionEntry* entries = GetIntersectionResults(found);
    IntersectionEntry copy[kIntersectionRoom];
    const std::int16_t held = std::min<std::int16_t>(found, kIntersectionRoom);
    // Copied out of the intersection code's buffer before other geometry routines are called, and
    // limited to the room of the local array.
    std::copy(entries, entries + held, copy);
    for (std::int16_t i = 0; i < held; ++i) {
      if (copy[i].parameter < -s || copy[i].parameter > 1 + s) continue;
      const double p[2] = {copy[i].x, copy[i].y};
      double angle = 0;
      // Drops crossings with the full ellipse that are not on the arc; for the others the angle
      // becomes the stored parameter.
      if (!ArcAngleOfPoint(p, g, &angle)) continue;
      Append(results, count, capacity, p[0], p[1], angle);
    }
  }
}

void TQuadraticB_splines::IntersectWithQuadratic(tb::Handle element, const PickRecord& geometry,
                                                 IntersectionResult* results, std::int16_t& count) {
  const std::int16_t capacity = count;
  count = 0;
  if (!IsValidElement(element)) return;
  const ElementRecord& e = *ElementHeader(element);
  const double box[4] = {e.minV, e.minH, e.maxV, e.maxH};
  const double s = PrecisionScaleOfBox(box);
  const std::int32_t n = HeldVertices(element);
  std::vector<Point2DRecord> P(Controls(element), Controls(element) + n);
  const double* g = geometry.geometry;
  const std::int32_t spans = SplineSpanCount(P.data(), n);
  for (std::int32_t k = 0; k < spans && count < capacity; ++k) {
    const SplineSpan sp = SplineSpanAt(P.data(), n, k);
    const RealPoint q0{sp.s[0], sp.s[1]}, q1{sp.c[0], sp.c[1]}, q2{sp.e[0], sp.e[1]};
    const RealPoint r0{g[0], g[1]}, r1{g[2], g[3]}, r2{g[4], g[5]};
    RealPoint reference{geometry.pickPoint[0], geometry.pickPoint[1]};
    // The entries normally carry parameters on the span. If this order finds nothing and reports
    // false, the curves are swapped, and the entries then carry parameters on the record's curve.
    bool spanParameters = IntersectQuadratics(q0, q1, q2, r0, r1, r2, reference);
    std::int16_t found = 0;
    GetIntersectionResults(found);
    if (!spanParameters && found == 0) {
      // A straight record curve: the kernel wants it first.
      reference = {geometry.pickPoint[0], geometry.pickPoint[1]};
      IntersectQuadratics(r0, r1, r2, q0, q1, q2, reference);
      spanParameters = false;
    } else {
      spanParameters = true;
    }
    const IntersectionEntry* entries = GetIntersectionResults(found);
    IntersectionEntry copy[kIntersectionRoom];
    const std::int16_t held = std::min<std::int16_t>(found, kIntersectionRoom);
    std::copy(entries, entries + held, copy);
    for (std::int16_t i = 0; i < held; ++i) {
      IntersectionEntry x = copy[i];
      if (!spanParameters) {
        RealPair q{x.x, x.y};
        // After a swap the span's own parameter has to be recovered from the crossing point.
        x.parameter = NearestPointOnQuadraticBezier({sp.s[0], sp.s[1]}, {sp.c[0], sp.c[1]},
                                                    {sp.e[0], sp.e[1]}, q);
      }
      if (x.parameter < -s || x.parameter > 1 + s) continue;
      const double p[2] = {x.x, x.y};
      double t = 0;
      // Used only to test that the point lies on the record's curve; the parameter stored is the
      // one on the span.
      if (!QuadraticParameterOfPoint(p, g, &t)) continue;
      Append(results, count, capacity, x.x, x.y, x.parameter);
    }
  }
}

// Trims the span of the first three control points at newPoint; the picked side is the one that
// goes. False means either that nothing was changed or that the remainder collapsed and the
// element is gone, so callers must look at the handle.
bool TQuadraticB_splines::MoveEndToPoint(tb::Handle* element, std::int16_t, const double pick[2],
                                         const double newPoint[2], bool) {
  if (!element || !IsValidElement(*element) || HeldVertices(*element) < 3) return false;
  const ElementRecord& header = *ElementHeader(*element);
  const double box[4] = {header.minV, header.minH, header.maxV, header.maxH};
  const double tol = PrecisionScaleOfBox(box);
  Point2DRecord* P = reinterpret_cast<Point2DRecord*>(tb::Deref(*element) + kElementRecordSize);
  const RealPair S{P[0].first, P[0].second}, C{P[1].first, P[1].second}, E{P[2].first, P[2].second};
  // Both are modifiable arguments of the projection, so the new end is kept separately in X.
  RealPair onP{pick[0], pick[1]}, onX{newPoint[0], newPoint[1]};
  const double tP = NearestPointOnQuadraticBezier(S, C, E, onP);
  const double tX = NearestPointOnQuadraticBezier(S, C, E, onX);
  const RealPair X{newPoint[0], newPoint[1]};
  // The tangent at X.
  const double dx = 2 * tX * (S.first - 2 * C.first + E.first) + 2 * (C.first - S.first);
  const double dy = 2 * tX * (S.second - 2 * C.second + E.second) + 2 * (C.second - S.second);
  const RealPair tangentEnd{X.first + dx, X.second + dy};
  // The new end lies beyond the pick along the curve, so the part from the start up to X is
  // removed; otherwise the part after X is.
  const bool startGoes = tX > tP;
  const RealPair& kept = startGoes ? E : S;
  RealPair control{};
  double t = 0;
  // The new control point is where the tangent at X meets the control leg of the kept end. For
  // (0,0), (10,20), (20,0) cut at (10,10) the tangent is horizontal and meets the second leg at
  // (15,10), which is that leg's midpoint, as halving the curve requires.
  const std::int16_t crossing = startGoes ? IntersectLines2D(X, tangentEnd, C, E, control, t)
                                          : IntersectLines2D(X, tangentEnd, S, C, control, t);
  if (crossing == 0 || !std::isfinite(control.first) || !std::isfinite(control.second)) {
    // A straight span: the tangent is the control line itself. The midpoint
    // of the kept end and X keeps the remaining span straight.
    control = {(kept.first + X.first) / 2, (kept.second + X.second) / 2};
  }
  Point2DRecord& moved = startGoes ? P[0] : P[2];
  // The old position is saved before it is overwritten below.
  gLastMovedEnd[0] = moved.first;
  gLastMovedEnd[1] = moved.second;
  moved.first = X.first;
  moved.second = X.second;
  P[1].first = control.first;
  P[1].second = control.second;
  ComputeElementBounds(*element);
  // Taken again, because the pointer from before the bounds were computed may no longer be valid.
  P = reinterpret_cast<Point2DRecord*>(tb::Deref(*element) + kElementRecordSize);
  if (std::hypot(P[0].first - P[2].first, P[0].second - P[2].second) < tol) {
    TLayerG* list = layerHandler ? layerHandler->CurrentList() : nullptr;
    // An element the current list does not give up is disposed here.
    if (!list || !list->ObjectListRemove(element)) DisposeElement(element);
    *element = tb::kNoHandle;
    return false;
  }
  return true;
}

// Each span becomes a three-point spline of this same tool. The source is disposed at the end in
// every case, even when no piece could be built.
void TQuadraticB_splines::ExplodeToLines(tb::Handle* element) {
  if (!element || !*element) return;
  const std::int32_t n = HeldVertices(*element);
  if (n >= 2 && layerHandler) {
    // The control points are copied, as elements are built and added to the list while the loop
    // still needs them.
    std::vector<Point2DRecord> P(Controls(*element), Controls(*element) + n);
    if (n >= 3) {
      const std::int32_t spans = SplineSpanCount(P.data(), n);
      for (std::int32_t k = 0; k < spans; ++k) {
        const SplineSpan sp = SplineSpanAt(P.data(), n, k);
        // Three points are always laid out as one open span from the first to the last, so each
        // piece reproduces its part of the curve exactly.
        Point2DRecord points[3] = {
            {sp.s[0], sp.s[1], 0}, {sp.c[0], sp.c[1], 0}, {sp.e[0], sp.e[1], 0}};
        tb::Handle piece =
            BuildElementWithTool(*layerHandler, *this, 3, points, false, false, false);
        if (!piece) continue;
        CopyElementAttributes(*element, piece);
        layerHandler->AddElement(piece, true, false, true);
      }
    } else if (toolHandler) {
      // Two points have no span, so the spline becomes a single straight polyline.
      if (TTool* polyline = toolHandler->FindToolById(kPolylineCommand)) {
        Point2DRecord points[2] = {{P[0].first, P[0].second, 0}, {P[1].first, P[1].second, 0}};
        tb::Handle line =
            BuildElementWithTool(*layerHandler, *polyline, 2, points, false, false, false);
        if (line) {
          CopyElementAttributes(*element, line);
          layerHandler->AddElement(line, true, false, true);
        }
      }
    }
  }
  DisposeElement(element);
}
