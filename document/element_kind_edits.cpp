// The base element edits of every kind: the transform record's codes on a
// point element, the attribute copy and the overlap test, and the base
// handle drawing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/alerts.h"
#include "core/layout.h"
#include "document/element_edits.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/drawing.h"

namespace {

// Trusts neither the stored count nor the handle size alone: the count is clamped to the whole
// vertices that fit behind the record, so a count of 10 in a block with room for 6 gives 6. A
// negative count, or an element without a header, gives 0. The vertex loops below rely on this to
// stay inside the block.
std::int32_t StoredVertexCount(tb::Handle element) {
  const ElementRecord* e = ElementHeader(element);
  if (!e) return 0;
  return std::clamp<std::int32_t>(
      e->pointCount, 0, (tb::GetHandleSize(element) - kElementRecordSize) / kElementVertexSize);
}

bool SameColour(const tb::RGBColor& a, const tb::RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The callback is optional; the nested call on an unplaced copy in ApplyTransform passes none.
void Before(BeforeChangeProc before, tb::Handle element, void* userData) {
  if (before) before(element, userData);
}

}  // namespace

// Values 0 to 2, 36 to 255 and negative ones are not patterns; 3, 35 and 256 are.
bool IsPatternFill(std::int16_t fillValue) {
  return (fillValue >= 3 && fillValue <= 35) || fillValue >= 256;
}

void TransformRecordInit(TransformRecord& record) { record = TransformRecord{}; }

// The sign of the code is ignored, so -7 counts like 7.
bool IsAttributeOperation(const TransformRecord& record) {
  switch (std::abs(record.code)) {
    case 7:
    case 8:
    case 19:
    case 22:
    case 23:
    case 24:
    case 31:
    case 32:
    case 33:
      return true;
    default:
      return false;
  }
}

// ---- Base transforms -----------------------------------------------------------

bool TTool::ApplyTransform(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                           void* userData) {
  // The result tells whether the edit took effect. The handle behind the pointer may be replaced
  // by another element or emptied on the way, so callers must read it again afterwards.
  if (!element || !*element) return false;
  ElementRecord* e = ElementHeader(*element);
  if (!e) return false;
  const TToolHandler* h = toolHandler;
  switch (std::abs(record.code)) {
    case 1:
    case 3:
      return TransformVertices(element, record, before, userData);
    case 2:
    case 4:
    case 9:
      // From here on the pointer holds the copy, so the vertex edit leaves the source element
      // where it was.
      DuplicateElement(element);
      return TransformVertices(element, record, before, userData);
    case 5: {
      // Other kinds cannot lose single vertices, so the whole element goes.
      if (!IsPolylineFamily() && !IsSpline()) {
        Before(before, *element, userData);
        DisposeElement(element);
        return true;
      }
      Before(before, *element, userData);
      const std::int32_t n = StoredVertexCount(*element);
      std::int32_t kept = 0;
      for (std::int32_t i = 1; i <= n; ++i) {
        // Unflagged vertices are packed towards the front. Flags 0, 1, 0, 0 keep vertices 1, 3 and
        // 4 in slots 1 to 3. The write slot never passes the read slot, so no unread vertex is
        // overwritten.
        const Point2DRecord v = *ElementVertex(*element, i);
        if (v.flag == 0) *ElementVertex(*element, ++kept) = v;
      }
      // Too few points left to form this kind: the element is removed, which counts as a change.
      if (kept < minimumPoints) {
        DisposeElement(element);
        return true;
      }
      // The lower count is stored before the block shrinks, so the header never claims vertices
      // beyond its end.
      ElementHeader(*element)->pointCount = static_cast<std::int16_t>(kept);
      tb::SetHandleSize(*element, ElementHandleSize(kept));
      ComputeElementBounds(*element);
      SetSelected(*element, 1);
      return kept != n;
    }
    case 7:
      // An equal colour returns before the callback, so nothing is recorded for an edit that
      // changes nothing.
      if (!h || SameColour(e->penColour, h->penColour)) return false;
      Before(before, *element, userData);
      // The header is fetched again instead of using e, because the callback may have moved the
      // handle's block.
      ElementHeader(*element)->penColour = h->penColour;
      return true;
    case 8:
    case 32: {
      if (!h) return false;
      std::int16_t value = h->currentFill;
      // Only code 32 turns a current fill of 255 into 0; code 8 stores 255 as it is.
      if (std::abs(record.code) == 32 && value == 255) value = 0;
      const bool differs = e->fillPattern != value;
      if (differs) {
        Before(before, *element, userData);
        ElementHeader(*element)->fillPattern = value;
      }
      ComputeElementBounds(*element);
      return differs;
    }
    case 10:
      Before(before, *element, userData);
      ConvertToPolyline(element);
      if (*element) {
        // The conversion may change the element's kind, so the tool is looked up anew and the
        // bounds and selection go through it. Success means that the result really is a polyline.
        if (TTool* t = ToolOfElement(*element)) {
          t->ComputeElementBounds(*element);
          t->SetSelected(*element, 1);
          return t->IsPolyline();
        }
      }
      return false;
    case 11: {
      TTool* poly = h ? h->ToolOfKind(2) : nullptr;
      // The edit is handed to the tool of kind 2. The test against this keeps that tool from
      // handing the edit to itself without end.
      return poly && poly != this ? poly->ApplyTransform(element, record, before, userData) : false;
    }
    case 12:
    case 13:
    case 14:
    case 18:
    case 34: {
      if (std::abs(record.code) == 34 && !IsSpline()) return false;
      tb::Handle copy = *element;
      // The edit is tried on a polyline copy, and the original is only replaced once it has
      // succeeded. On failure the copy is disposed of and the original stays untouched.
      DuplicateElement(&copy);
      ConvertToPolyline(&copy);
      TTool* t = ToolOfElement(copy);
      bool changed = false;
      // The copy is not in the drawing: what undo must bring back is the
      // element itself, recorded before it is replaced.
      if (copy && t) {
        t->SetSelected(copy, 1);
        if (t->IsPolyline() && t != this)
          changed = t->ApplyTransform(&copy, record, nullptr, nullptr);
      }
      if (changed && copy) {
        Before(before, *element, userData);
        DisposeElement(element);
        *element = copy;
        return true;
      }
      if (copy) {
        if (TTool* owner = ToolOfElement(copy)) owner->DisposeElement(&copy);
      }
      return false;
    }
    case 16:
      Before(before, *element, userData);
      ExplodeToLines(element);
      // Success is read from the handle: the edit counts only when exploding has used up the
      // element and left it empty.
      return !*element;
    case 22:
    case 23:
    case 24: {
      if (!h) return false;
      const int code = std::abs(record.code);
      std::int16_t& field = code == 22   ? e->pen.lineWeight
                            : code == 23 ? e->pen.lineType
                                         : e->pen.lineAlignment;
      const std::int16_t value = code == 22   ? h->currentPen.lineWeight
                                 : code == 23 ? h->currentPen.lineType
                                              : h->currentPen.lineAlignment;
      // The reference is used only up to this comparison; the write below goes through a header
      // fetched after the callback.
      if (field == value) return false;
      Before(before, *element, userData);
      ElementRecord* r = ElementHeader(*element);
      (code == 22   ? r->pen.lineWeight
       : code == 23 ? r->pen.lineType
                    : r->pen.lineAlignment) = value;
      return true;
    }
    case 31: {
      if (!h) return false;
      const std::int16_t start = h->currentPen.startHead;
      const std::int16_t end = h->currentPen.endHead;
      const bool keep = gKeepOtherLineHead;
      bool changed = false;
      // Both heads come in by value, so they are read from the old header before the callback can
      // move the block.
      auto apply = [&](std::int16_t s, std::int16_t en) {
        Before(before, *element, userData);
        ElementRecord* r = ElementHeader(*element);
        r->pen.startHead = s;
        r->pen.endHead = en;
        changed = true;
      };
      // Modes 1 and 2 set one head, and the keep switch decides whether the other survives. With a
      // start head of 2 and an element holding 0 and 5, mode 1 gives 2 and 5 when keeping,
      // otherwise 2 and 0. Mode 0 clears both, mode 3 sets both.
      switch (h->headMode) {
        case 0:
          if (e->pen.startHead != 0 || e->pen.endHead != 0) apply(0, 0);
          break;
        case 1:
          if (e->pen.startHead != start || (!keep && e->pen.endHead != 0))
            apply(start, keep ? e->pen.endHead : 0);
          break;
        case 2:
          if (e->pen.endHead != end || (!keep && e->pen.startHead != 0))
            apply(keep ? e->pen.startHead : 0, end);
          break;
        case 3:
          if (e->pen.startHead != start || e->pen.endHead != end) apply(start, end);
          break;
        default:
          break;
      }
      ComputeElementBounds(*element);
      return changed;
    }
    case 33: {
      if (!h) return false;
      const bool pattern = IsPatternFill(e->fillPattern);
      bool changed = false;
      if (!SameColour(e->fillColour, h->fillColour) || !pattern) {
        Before(before, *element, userData);
        ElementRecord* r = ElementHeader(*element);
        r->fillColour = h->fillColour;
        // A pattern fill such as 5 keeps its pattern and only takes the colour; a value such as 0
        // becomes 1.
        if (!pattern) r->fillPattern = 1;
        changed = true;
      }
      ComputeElementBounds(*element);
      return changed;
    }
    default:
      return false;
  }
}

// Calls the callback once for all vertex edits, which is why the helpers below leave their own
// callback parameter unused. Coming from ApplyTransform with code 2, 4 or 9, the element is
// already the copy.
bool TTool::TransformVertices(tb::Handle* element, TransformRecord& record, BeforeChangeProc before,
                              void* userData) {
  if (!element || !*element) return false;
  Before(before, *element, userData);
  switch (record.code) {
    case 1:
    case 2:
      return MoveSelectedVertices(*element, record, before, userData);
    case 3:
    case 4:
      return MapSelectedVertices(element, record, before, userData);
    case 9:
      return ConvertCopyTo3D(element, record, before, userData);
    default:
      return false;
  }
}

// Shifts the flagged vertices only. The first coordinate is vertical and the second horizontal.
// The result is true even when no vertex was flagged.
bool TTool::MoveSelectedVertices(tb::Handle element, TransformRecord& record, BeforeChangeProc,
                                 void*) {
  const std::int32_t n = StoredVertexCount(element);
  for (std::int32_t i = 1; i <= n; ++i) {
    Point2DRecord* v = ElementVertex(element, i);
    if (!v->flag) continue;
    v->first += record.v;
    v->second += record.h;
  }
  ComputeElementBounds(element);
  return true;
}

bool TTool::MapSelectedVertices(tb::Handle* element, TransformRecord& r, BeforeChangeProc, void*) {
  const std::int32_t n = StoredVertexCount(*element);
  for (std::int32_t i = 1; i <= n; ++i) {
    Point2DRecord* v = ElementVertex(*element, i);
    if (!v->flag) continue;
    // Both offsets from the fixed point are taken before either coordinate is stored, since each
    // result mixes the two. With m2 = -1, m3 = 1, the others 0 and r.h = 10, a vertex at
    // horizontal 14 has offset 4 and lands at 6, its vertical unchanged.
    const double dv = v->first - r.v;
    const double dh = v->second - r.h;
    const double h2 = r.m1 * dv + r.m2 * dh + r.h;
    const double v2 = r.m3 * dv + r.m4 * dh + r.v;
    v->first = v2;
    v->second = h2;
  }
  // A negative determinant means the map flips orientation; the example above gives 1 * -1 - 0 =
  // -1. The hook runs after the vertices have moved but before the bounds are recomputed.
  if (r.m3 * r.m2 - r.m4 * r.m1 < 0) OnMirrored(*element);
  ComputeElementBounds(*element);
  return true;
}

bool TTool::ConvertCopyTo3D(tb::Handle* element, TransformRecord&, BeforeChangeProc, void*) {
  ConvertElementTo3D(element);
  // A copy that stayed 2D is no solid: it goes, and its source stays as it
  // is in the drawing. The conversion hands back an element of another kind
  // (a mesh, a sweep element), so that kind answers whether it is 3D.
  TTool* converted = *element ? ToolOfElement(*element) : nullptr;
  if (*element && !(converted && converted->Is3D(*element))) {
    (converted ? converted : this)->DisposeElement(element);
    converted = nullptr;
  }
  if (converted) converted->ComputeElementBounds(*element);
  // True even when the copy was dropped, so callers must look at the handle to learn whether a
  // solid came out.
  return true;
}

// Returned by reference, so the caller can set the flag as well as read it.
bool& ConversionTo3DNoticeGiven() {
  static bool given = false;
  return given;
}

namespace {
ConvertTo3DProc gConvertTo3D = nullptr;
}  // namespace

// Hands back the previous procedure so that a caller can restore it later; null uninstalls the
// conversion.
ConvertTo3DProc SetConvertTo3DProc(ConvertTo3DProc proc) {
  ConvertTo3DProc previous = gConvertTo3D;
  gConvertTo3D = proc;
  return previous;
}

// Without an installed conversion a 2D element stays as it was drawn, and
// the user is told once per run that it was not converted.
void TTool::ConvertElementTo3D(tb::Handle* element) {
  if (!element || !*element) return;
  if (Is3D(*element)) return;
  if (gConvertTo3D) {
    // An installed conversion takes over entirely: no notice follows, even if it leaves the
    // element 2D.
    gConvertTo3D(*this, element);
    return;
  }
  if (!ConversionTo3DNoticeGiven()) {
    ConversionTo3DNoticeGiven() = true;
    AlertErrorFromList(kNoConversionTo3DMessage);
  }
}

// The base kind has nothing to adjust after a mirroring; MapSelectedVertices calls this for kinds
// that do.
void TTool::OnMirrored(tb::Handle) {}

// ---- Attribute copy and overlap --------------------------------------------------

void CopyElementAttributes(tb::Handle source, tb::Handle destination) {
  TTool* s = ToolOfElement(source);
  TTool* d = ToolOfElement(destination);
  if (!s || !d) return;
  const bool sGroup = s->IsPlainGroup();
  const bool dGroup = d->IsPlainGroup();
  // A group and a single element share nothing here, so the destination is left wholly unchanged.
  if (sGroup != dGroup) return;
  if (sGroup && dGroup) {
    // Member by member first (the group kind lists its members).
    std::vector<tb::Handle> from, to;
    auto collect = [](tb::Handle* m, void* data) {
      static_cast<std::vector<tb::Handle>*>(data)->push_back(*m);
    };
    tb::Handle a = source, b = destination;
    s->ForEachMember(&a, collect, &from);
    d->ForEachMember(&b, collect, &to);
    // Members are paired by their order in the lists. With 5 in the source and 3 in the
    // destination, three pairs are copied and the rest is ignored.
    const std::size_t n = std::min(from.size(), to.size());
    for (std::size_t i = 0; i < n; ++i) {
      // A group that turns up in its own list is skipped, otherwise the recursion would never end.
      if (from[i] != source && to[i] != destination) CopyElementAttributes(from[i], to[i]);
    }
  }
  ElementRecord* src = ElementHeader(source);
  ElementRecord* dst = ElementHeader(destination);
  dst->attributeFlag = src->attributeFlag;
  dst->closedSolid = src->closedSolid;
  std::memcpy(dst->name, src->name, sizeof dst->name);
  dst->scratch = src->scratch;
  dst->penColour = src->penColour;
  dst->hidden = src->hidden;
  dst->layer = src->layer;
  // The destination gets its own copy of the extra data, never the same block.
  tb::Handle extra(src->extraData);
  tb::Handle copy;
  if (extra) {
    copy = extra;
    // HandToHand swaps the handle for a new duplicate. A failure leaves through FailOSErr before
    // the destination's old block is disposed of.
    tb::FailOSErr(tb::HandToHand(&copy));
  }
  // The allocation above can move blocks, so the header is fetched again before it is written.
  dst = ElementHeader(destination);
  tb::DisposeHandle(tb::Handle(dst->extraData));
  // When the source has no extra data, the copy was never filled, and the destination ends up
  // without any too.
  dst->extraData = copy.id;
  src = ElementHeader(source);
  const bool s3D = s->Is3D(source);
  const bool d3D = d->Is3D(destination);
  // Pen and fill are copied only between two 2D or two 3D elements; a mixed pair gets just the
  // common fields above.
  if (s3D && d3D) {
    dst->pen = src->pen;
    dst->fillPattern = src->fillPattern;
    // The three 26-byte blocks of the 3D header start where a 2D element
    // keeps its fill colour.
    const std::int32_t need = 104 + 3 * 26;
    // Both blocks must hold at least 104 + 78 = 182 bytes, or the raw copy would run past an end.
    if (tb::GetHandleSize(source) >= need && tb::GetHandleSize(destination) >= need) {
      std::memcpy(tb::Deref(destination) + 104, tb::Deref(source) + 104, 3 * 26);
    }
  } else if (!s3D && !d3D) {
    dst->pen = src->pen;
    dst->fillPattern = src->fillPattern;
    dst->fillColour = src->fillColour;
  }
}

// Not symmetric: it asks whether the centre of a's bounds hits b. With vertical ranges 0 to 10 for
// a and 4 to 20 for b, a's centre 5 lies within b, but b's centre 12 lies outside a, so swapping
// the arguments can change the answer.
bool ElementsOverlap(tb::Handle a, tb::Handle b) {
  const ElementRecord* ea = ElementHeader(a);
  const ElementRecord* eb = ElementHeader(b);
  TTool* tb_ = ToolOfElement(b);
  if (!ea || !eb || !tb_) return false;
  // Strict comparisons, so bounds that merely touch are not rejected.
  if (ea->maxV < eb->minV || ea->minV > eb->maxV || ea->maxH < eb->minH || ea->minH > eb->maxH)
    return false;
  const ToolPoint centre{(ea->minV + ea->maxV) * 0.5, (ea->minH + ea->maxH) * 0.5};
  if (centre.v < eb->minV || centre.v > eb->maxV || centre.h < eb->minH || centre.h > eb->maxH)
    return false;
  // b answers its own pick at the centre, with no aperture, tested as an
  // area: its fill pattern is solid for the pick.
  PickRecord pick;
  ClearPickRecord(pick);
  pick.mode = kPickPoint;
  pick.pass = kElementPass;
  pick.pickPoint[0] = centre.v;
  pick.pickPoint[1] = centre.h;
  pick.pickRect = {centre.v, centre.h, centre.v, centre.h};
  // The pattern is changed in the element itself just for the pick, and put back through a freshly
  // fetched header.
  const std::int16_t pattern = eb->fillPattern;
  ElementHeader(b)->fillPattern = 1;
  const bool hit = tb_->HitTest(b, pick);
  ElementHeader(b)->fillPattern = pattern;
  return hit;
}
