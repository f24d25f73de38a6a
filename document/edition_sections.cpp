#include "document/edition_sections.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "context/output_state.h"
#include "core/alerts.h"
#include "core/layout.h"
#include "core/real_rects.h"
#include "core/stream_stack.h"
#include "document/attribute_handover.h"
#include "document/edition_data.h"
#include "document/element_edits.h"
#include "document/element_kind.h"
#include "document/element_list.h"
#include "document/element_placement.h"
#include "document/element_record.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/undo_file.h"
#include "platform/failures/failures.h"
#include "platform/quickdraw/gworld.h"
#include "platform/quickdraw/picture_recording.h"
#include "platform/quickdraw/ports.h"
#include "platform/resources/resource_strings.h"

namespace {

template <class T>
T FieldAt(tb::Handle h, std::int32_t offset) {
  T v{};
  const auto bytes = tb::Bytes(h);
  if (bytes.size() >= std::size_t(offset) + sizeof v)
    std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

template <class T>
void SetFieldAt(tb::Handle h, std::int32_t offset, T v) {
  const auto bytes = tb::Bytes(h);
  if (bytes.size() >= std::size_t(offset) + sizeof v)
    std::memcpy(bytes.data() + offset, &v, sizeof v);
}

// The polyline kind and the parallel polyline kind.
constexpr std::int16_t kPolylineCommand = 1840;
constexpr std::int16_t kParallelPolylineCommand = 1841;

}  // namespace

// ---- Frame fields ----------------------------------------------------------------------------

std::int32_t FrameSectionId(tb::Handle frame) {
  return FieldAt<std::int32_t>(frame, kFrameSectionIdOffset);
}
void SetFrameSectionId(tb::Handle frame, std::int32_t id) {
  SetFieldAt(frame, kFrameSectionIdOffset, id);
}
tb::Handle FrameSectionRecord(tb::Handle frame) {
  return tb::Handle(FieldAt<std::uint32_t>(frame, kFrameSectionRecordOffset));
}
void SetFrameSectionRecord(tb::Handle frame, tb::Handle record) {
  SetFieldAt<std::uint32_t>(frame, kFrameSectionRecordOffset, record.id);
}
double FrameZoomMade(tb::Handle frame) { return FieldAt<double>(frame, kFrameZoomMadeOffset); }
double FrameZoomScaled(tb::Handle frame) { return FieldAt<double>(frame, kFrameZoomScaledOffset); }
void SetFrameZooms(tb::Handle frame, double made, double scaled) {
  SetFieldAt(frame, kFrameZoomMadeOffset, made);
  SetFieldAt(frame, kFrameZoomScaledOffset, scaled);
}
std::uint8_t* FrameLayerMask(tb::Handle frame) {
  const auto bytes = tb::Bytes(frame);
  if (bytes.size() < std::size_t(kFrameLayerMaskOffset + 256)) return nullptr;
  return bytes.data() + kFrameLayerMaskOffset;
}
tb::Handle FrameContent(tb::Handle frame) {
  return tb::Handle(FieldAt<std::uint32_t>(frame, kFrameContentOffset));
}
void SetFrameContent(tb::Handle frame, tb::Handle content) {
  SetFieldAt<std::uint32_t>(frame, kFrameContentOffset, content.id);
}

RealRect FrameRect(tb::Handle frame) {
  if (!IsFrameRecord(frame)) return {};
  const Point2DRecord a = *ElementVertex(frame, 1), b = *ElementVertex(frame, 2);
  return {std::min(a.first, b.first), std::min(a.second, b.second), std::max(a.first, b.first),
          std::max(a.second, b.second)};
}

bool IsFrameRecord(tb::Handle frame) {
  if (tb::GetHandleSize(frame) != kEditionFrameSize) return false;
  const ElementRecord* e = ElementHeader(frame);
  return e && (e->pointCount == 2 || e->pointCount == 3);
}

void MarkPublishedLayers(TLayerHandler& handler, tb::Handle frame) {
  std::uint8_t* mask = FrameLayerMask(frame);
  if (!mask) return;
  std::memset(mask, 0, 256);
  const TLayerG* list = handler.list2D;
  if (!list) return;
  if (list->showMode == 3) {
    const std::int16_t layer = list->CurrentLayer();
    if (layer >= 0 && layer <= 255) mask[layer] = 1;
    return;
  }
  const std::int32_t n = list->LayerOrderCount();
  for (std::int32_t p = 1; p <= n; ++p) {
    const std::int32_t layer = list->LayerOrderAt(static_cast<std::int16_t>(p));
    if (layer < 0 || layer > 255) continue;
    mask[layer] = list->LayerIsVisible(static_cast<std::int16_t>(layer)) ? 1 : 0;
  }
}

RealPair SectionOrigin(tb::Handle frame) {
  const RealRect r = FrameRect(frame);
  return {r.minFirst, r.minSecond};
}

// ---- Edition records -------------------------------------------------------------------------

tb::Handle NewEditionRecord(fw::SectionKind kind, std::int32_t identifier,
                            const std::string& path) {
  tb::OwnedHandle record(tb::NewHandleClear(kEditionRecordSize));
  if (!record.get()) tb::Failure(tb::kMemFullErr);
  tb::Handle alias = tb::NewHandle(static_cast<std::int32_t>(path.size()));
  if (!alias) tb::Failure(tb::kMemFullErr);
  if (!path.empty()) std::memcpy(tb::Bytes(alias).data(), path.data(), path.size());
  SetFieldAt<std::uint32_t>(record.get(), 0, static_cast<std::uint32_t>(kind));
  SetFieldAt<std::int32_t>(record.get(), 8, identifier);
  SetEditionRecordAlias(record.get(), alias);
  return record.release();
}

std::int32_t EditionRecordId(tb::Handle record) { return FieldAt<std::int32_t>(record, 8); }

fw::SectionKind EditionRecordKind(tb::Handle record) {
  return FieldAt<std::uint32_t>(record, 0) == 2 ? fw::SectionKind::kSubscriber
                                                : fw::SectionKind::kPublisher;
}

tb::Handle EditionRecordAlias(tb::Handle record) {
  return tb::Handle(FieldAt<std::uint32_t>(record, 16));
}

void SetEditionRecordAlias(tb::Handle record, tb::Handle alias) {
  SetFieldAt<std::uint32_t>(record, 16, alias.id);
}

void DisposeEditionRecord(tb::Handle record) {
  if (!record) return;
  if (tb::Handle alias = EditionRecordAlias(record)) tb::DisposeHandle(alias);
  tb::DisposeHandle(record);
}

DrawingSectionRecord* SectionRecordOf(fw::TSection* section) {
  return section ? static_cast<DrawingSectionRecord*>(section->record) : nullptr;
}

// ---- The designator --------------------------------------------------------------------------

void TVRELDesignator::Configure(TLayerHandler* s, tb::Handle f) {
  store = s;
  frame = f;
  value = 0;
  code = 0x3F3F3F3F;
}

void TVRELDesignator::CopyFrom(const fw::TSectionDesignator& other) {
  if (const auto* d = dynamic_cast<const TVRELDesignator*>(&other)) {
    store = d->store;
    frame = d->frame;
    code = d->code;
    value = d->value;
  }
}

void RegisterVRELDesignator() {
  fw::RegisterDesignatorCreator(TVRELDesignator::kClassName, [] {
    auto d = std::make_unique<TVRELDesignator>();
    d->Configure();
    return d;
  });
}

// ---- Section queries -------------------------------------------------------------------------

fw::TSection* FindSectionObject(TMainDocument& document, const DrawingSectionRecord* s) {
  if (!s) return nullptr;
  fw::TEditionSections::Iterator it;
  document.Sections().SectionIteratorInit(it);
  while (fw::TSection* section = document.Sections().SectionIteratorNext(it)) {
    if (!section->IsFlagged() && section->record == s) return section;
  }
  return nullptr;
}

bool IsSectionSelected(fw::TSection* section) {
  if (!section || section->IsFlagged()) return false;
  const DrawingSectionRecord* s = SectionRecordOf(section);
  if (!s || !s->element) return false;
  const ElementRecord* e = ElementHeader(s->element);
  return e && e->selected != 0;
}

fw::TSection* SelectedSection(TMainDocument& document) {
  fw::TSection* found = nullptr;
  fw::TEditionSections::Iterator it;
  document.Sections().SectionIteratorInit(it);
  while (fw::TSection* section = document.Sections().SectionIteratorNext(it)) {
    if (!IsSectionSelected(section)) continue;
    if (found) return nullptr;
    found = section;
  }
  return found;
}

void SetSectionDesignator(TMainDocument& document, tb::Handle element, TLayerHandler* handler) {
  auto d = std::make_unique<TVRELDesignator>();
  d->Configure(handler, element);
  document.SetDesignator(std::move(d));
}

void ClearSectionDesignator(TMainDocument& document) {
  SetSectionDesignator(document, tb::kNoHandle, nullptr);
}

// ---- Clipping --------------------------------------------------------------------------------

namespace {

struct Pt {
  double v, h;
};

// Sutherland-Hodgman against one edge: keep points with inside(p).
template <class Inside, class Cross>
std::vector<Pt> ClipEdge(const std::vector<Pt>& in, Inside inside, Cross cross) {
  std::vector<Pt> out;
  if (in.empty()) return out;
  Pt prev = in.back();
  bool prevIn = inside(prev);
  for (const Pt& p : in) {
    const bool pIn = inside(p);
    if (pIn != prevIn) out.push_back(cross(prev, p));
    if (pIn) out.push_back(p);
    prev = p;
    prevIn = pIn;
  }
  return out;
}

std::vector<Pt> ClipPolygon(std::vector<Pt> poly, const RealRect& r) {
  auto atV = [](double v) {
    return [v](const Pt& a, const Pt& b) {
      const double t = (v - a.v) / (b.v - a.v);
      return Pt{v, a.h + t * (b.h - a.h)};
    };
  };
  auto atH = [](double h) {
    return [h](const Pt& a, const Pt& b) {
      const double t = (h - a.h) / (b.h - a.h);
      return Pt{a.v + t * (b.v - a.v), h};
    };
  };
  poly = ClipEdge(
      poly, [&](const Pt& p) { return p.v >= r.minFirst; }, atV(r.minFirst));
  poly = ClipEdge(
      poly, [&](const Pt& p) { return p.v <= r.maxFirst; }, atV(r.maxFirst));
  poly = ClipEdge(
      poly, [&](const Pt& p) { return p.h >= r.minSecond; }, atH(r.minSecond));
  poly = ClipEdge(
      poly, [&](const Pt& p) { return p.h <= r.maxSecond; }, atH(r.maxSecond));
  return poly;
}

// Liang-Barsky: the part of the segment inside the rectangle.
bool ClipSegmentToRect(Pt& a, Pt& b, const RealRect& r) {
  double t0 = 0, t1 = 1;
  const double dv = b.v - a.v, dh = b.h - a.h;
  const double p[4] = {-dv, dv, -dh, dh};
  const double q[4] = {a.v - r.minFirst, r.maxFirst - a.v, a.h - r.minSecond, r.maxSecond - a.h};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      const double t = q[i] / p[i];
      if (p[i] < 0) {
        t0 = std::max(t0, t);
      } else {
        t1 = std::min(t1, t);
      }
    }
  }
  if (t0 > t1) return false;
  const Pt start{a.v + t0 * dv, a.h + t0 * dh}, end{a.v + t1 * dv, a.h + t1 * dh};
  a = start;
  b = end;
  return true;
}

bool SamePt(const Pt& a, const Pt& b) { return a.v == b.v && a.h == b.h; }

}  // namespace

void ClipPolylineToRect(tb::Handle* element, const RealRect& rect) {
  if (!element || !*element) return;
  const ElementRecord* e = ElementHeader(*element);
  if (!e) return;
  const std::int32_t n = e->pointCount;
  const std::int32_t tableAt = kElementRecordSize + kElementVertexSize * n;
  if (n < 2 || tb::GetHandleSize(*element) < tableAt + 2) return;
  const std::int16_t m = FieldAt<std::int16_t>(*element, tableAt);
  if (m < 1 || tb::GetHandleSize(*element) < tableAt + 2 + 4 * m) return;
  std::vector<Pt> points;
  for (std::int32_t i = 1; i <= n; ++i) {
    const Point2DRecord* p = ElementVertex(*element, i);
    points.push_back({p->first, p->second});
  }
  std::vector<std::vector<Pt>> figures;
  for (std::int16_t k = 0; k < m; ++k) {
    const std::int16_t first = FieldAt<std::int16_t>(*element, tableAt + 2 + 4 * k);
    const std::int16_t last = FieldAt<std::int16_t>(*element, tableAt + 4 + 4 * k);
    if (first < 1 || last > n || last <= first) continue;
    std::vector<Pt> run(points.begin() + (first - 1), points.begin() + last);
    if (run.size() >= 3 && SamePt(run.front(), run.back())) {
      // A closed figure stays a closed polygon.
      run.pop_back();
      std::vector<Pt> clipped = ClipPolygon(run, rect);
      if (clipped.size() >= 2) {
        clipped.push_back(clipped.front());
        figures.push_back(std::move(clipped));
      }
      continue;
    }
    // An open figure: the runs of its segments that lie inside.
    std::vector<Pt> piece;
    for (std::size_t j = 0; j + 1 < run.size(); ++j) {
      Pt a = run[j], b = run[j + 1];
      if (!ClipSegmentToRect(a, b, rect)) {
        if (piece.size() >= 2) figures.push_back(piece);
        piece.clear();
        continue;
      }
      if (piece.empty() || !SamePt(piece.back(), a)) {
        if (piece.size() >= 2) figures.push_back(piece);
        piece.assign(1, a);
      }
      piece.push_back(b);
    }
    if (piece.size() >= 2) figures.push_back(piece);
  }
  TTool* tool = ToolOfElement(*element);
  if (figures.empty()) {
    if (tool) tool->DisposeElement(element);
    *element = tb::kNoHandle;
    return;
  }
  std::int32_t total = 0;
  for (const auto& f : figures) total += static_cast<std::int32_t>(f.size());
  const std::int32_t newTable = kElementRecordSize + kElementVertexSize * total;
  const std::int32_t size = newTable + 2 + 4 * static_cast<std::int32_t>(figures.size());
  tb::Handle h = *element;
  tb::SetHandleSize(h, size);
  tb::FailOSErr(tb::MemError());
  std::int32_t at = 1;
  std::vector<std::pair<std::int16_t, std::int16_t>> table;
  for (const auto& f : figures) {
    const std::int16_t first = static_cast<std::int16_t>(at);
    for (const Pt& p : f) {
      Point2DRecord* v = ElementVertex(h, at++);
      *v = Point2DRecord{p.v, p.h, 0};
    }
    table.emplace_back(first, static_cast<std::int16_t>(at - 1));
  }
  ElementHeader(h)->pointCount = static_cast<std::int16_t>(total);
  SetFieldAt<std::int16_t>(h, newTable, static_cast<std::int16_t>(figures.size()));
  for (std::size_t k = 0; k < table.size(); ++k) {
    SetFieldAt<std::int16_t>(h, newTable + 2 + 4 * std::int32_t(k), table[k].first);
    SetFieldAt<std::int16_t>(h, newTable + 4 + 4 * std::int32_t(k), table[k].second);
  }
  if (tool) tool->ComputeElementBounds(h);
}

// ---- Gathering a published section ----------------------------------------------------------

namespace {

struct CollectPass {
  RealRect rect;
  std::int32_t count = 0;
  std::vector<tb::Handle>* out = nullptr;
};

void VisitMember(tb::Handle* member, void* data) {
  auto& pass = *static_cast<CollectPass*>(data);
  TTool* tool = ToolOfElement(*member);
  const ElementRecord* e = ElementHeader(*member);
  if (!tool || !e) return;
  // Frames (of either kind), containers and library instances never go into
  // a section: their members are visited on their own.
  if (tool->IsContainer(*member) || tool->IsEdition() || tool->IsLibraryInstance()) return;
  if (!RealRectsOverlap(ElementBounds(*e), pass.rect)) return;
  ++pass.count;
  if (pass.out) pass.out->push_back(*member);
}

void WalkSection(TLayerHandler& handler, tb::Handle frame, CollectPass& pass) {
  TLayerG* list = handler.list2D;
  const std::uint8_t* mask = FrameLayerMask(frame);
  if (!list || !mask) return;
  for (std::int32_t slot = 0; slot < list->ElementCount(); ++slot) {
    tb::Handle h = list->ElementAt(slot);
    TTool* tool = h ? ToolOfElement(h) : nullptr;
    const ElementRecord* e = ElementHeader(h);
    if (!tool || !e) continue;
    // A publisher frame is a link to an edition, never part of one.
    if (tool->IsPublishingEdition()) continue;
    if (e->layer < 0 || e->layer > 255 || !mask[e->layer]) continue;
    tool->ForEachMember(&h, VisitMember, &pass);
  }
}

}  // namespace

tb::Handle CollectSectionElements(TMainDocument& document, tb::Handle frame, TLayerHandler& handler,
                                  const RealPair& origin) {
  if (!IsFrameRecord(frame)) return tb::kNoHandle;
  CollectPass count{FrameRect(frame)};
  WalkSection(handler, frame, count);
  if (count.count <= 0) return tb::kNoHandle;
  std::vector<tb::Handle> elements;
  elements.reserve(static_cast<std::size_t>(count.count));
  CollectPass take{count.rect, 0, &elements};
  WalkSection(handler, frame, take);
  tb::Handle group = BuildSectionGroup(document, static_cast<std::int32_t>(elements.size()),
                                       count.rect, elements.data());
  if (group) {
    const double by[3] = {-origin.first, -origin.second, 0};
    MoveElements(group, by);
    // The group's bounds are the section's rectangle, moved with it.
    ElementRecord* g = ElementHeader(group);
    g->minV = count.rect.minFirst - origin.first;
    g->minH = count.rect.minSecond - origin.second;
    g->maxV = count.rect.maxFirst - origin.first;
    g->maxH = count.rect.maxSecond - origin.second;
  }
  return group;
}

tb::Handle BuildSectionGroup(TMainDocument& document, std::int32_t count, const RealRect& rect,
                             tb::Handle* elements) {
  if (count <= 0 || !elements || !document.toolHandler) return tb::kNoHandle;
  std::int32_t kept = 0;
  // The copies made so far are freed when a later step fails.
  tb::OnFailure freeCopies([&] {
    for (std::int32_t i = 0; i < kept; ++i)
      if (TTool* t = ToolOfElement(elements[i])) t->DisposeElement(&elements[i]);
  });
  for (std::int32_t i = 0; i < count; ++i) {
    const tb::Handle original = elements[i];
    TTool* tool = ToolOfElement(original);
    if (!tool) continue;
    tb::Handle copy = original;
    tool->DuplicateElement(&copy);
    if (!copy) continue;
    const ElementRecord* e = ElementHeader(copy);
    TTool* own = ToolOfElement(copy);
    if (e && own && !RealRectInside(ElementBounds(*e), rect)) {
      own->ConvertToPolyline(&copy);
      own = copy ? ToolOfElement(copy) : nullptr;
      if (own && own->commandNumber == kPolylineCommand) ClipPolylineToRect(&copy, rect);
    } else if (own && own->commandNumber == kParallelPolylineCommand) {
      own->ConvertToPolyline(&copy);
    }
    if (!copy) continue;
    CopyElementAttributes(original, copy);
    elements[kept++] = copy;
  }
  if (kept == 0) {
    freeCopies.Disarm();
    return tb::kNoHandle;
  }
  tb::Handle group = document.toolHandler->NewGroupOfElements(
      std::span<const tb::Handle>(elements, std::size_t(kept)), kGroupOf2D);
  freeCopies.Disarm();
  ElementRecord* g = ElementHeader(group);
  g->minV = rect.minFirst;
  g->minH = rect.minSecond;
  g->maxV = rect.maxFirst;
  g->maxH = rect.maxSecond;
  return group;
}

// ---- Writing ---------------------------------------------------------------------------------

namespace {

void DisposeElementHandle(tb::Handle& h) {
  if (!h) return;
  if (TTool* t = ToolOfElement(h)) {
    t->DisposeElement(&h);
  } else {
    tb::DisposeHandle(h);
  }
  h = tb::kNoHandle;
}

// Editions hold elements in the standard orientation: the elements of a
// space whose axes run otherwise are mirrored between the two (the mirror is
// its own inverse, so publishing and subscribing use the same step). Every
// drawing keeps its world in metres, so the size stays.
void ScaleElementsToUnits(tb::Handle element, const TLayOut* layout) {
  if (element && layout) ReorientElementToLayout(element, *layout);
}

}  // namespace

tb::PicHandle SectionPicture(TMainDocument& document, tb::Handle group, const RealRect& rect) {
  TTool* tool = ToolOfElement(group);
  if (!tool || !document.layout) return tb::kNoHandle;
  tb::Rect frame = document.layout->LayOutWorldToScreenRect(rect);
  frame.top = static_cast<std::int16_t>(frame.top - 1);
  frame.left = static_cast<std::int16_t>(frame.left - 1);
  frame.bottom = static_cast<std::int16_t>(frame.bottom + 1);
  frame.right = static_cast<std::int16_t>(frame.right + 1);
  if (frame.bottom <= frame.top || frame.right <= frame.left) return tb::kNoHandle;
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &frame, tb::kNoHandle, nullptr, 0) != 0 || !world)
    tb::Failure(tb::kMemFullErr);
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::ClipRect(&frame);
  OutputStateScope output(OutputModeFlag, true);
  OutputStateScope recording(PictureRecordingFlag, true);
  TLayerHandler* space = document.currentSpace;
  RealRect previousClip{};
  RealRect world2 = rect;
  GrowRealRect(world2, 1, 1);
  if (space) space->SetWorldClip(previousClip, world2, 0);
  tb::PicHandle picture = tb::OpenPicture(&frame);
  try {
    tool->DrawElement(group);
  } catch (...) {
    tb::ClosePicture();
    if (picture) tb::KillPicture(picture);
    if (space) space->SetWorldClip(world2, previousClip, 0);
    tb::SetGWorld(savedPort, savedDevice);
    tb::DisposeGWorld(world);
    throw;
  }
  tb::ClosePicture();
  if (space) space->SetWorldClip(world2, previousClip, 0);
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  return picture;
}

void WriteSectionData(TMainDocument& document, fw::OSType format, fw::TSection& section,
                      fw::TEditionWriter& w) {
  DrawingSectionRecord* s = SectionRecordOf(&section);
  if (s && s->element && s->handler && (format == kPictureFormat || format == kNativeFormat)) {
    const RealPair origin = SectionOrigin(s->element);
    tb::Handle group = CollectSectionElements(document, s->element, *s->handler, origin);
    if (group) {
      tb::ScopeExit freeGroup([&] { DisposeElementHandle(group); });
      if (format == kPictureFormat) {
        const ElementRecord* g = ElementHeader(group);
        tb::PicHandle picture = SectionPicture(document, group, ElementBounds(*g));
        if (picture) {
          const auto bytes = tb::Bytes(picture);
          w.Write(bytes.data(), bytes.size());
          tb::KillPicture(picture);
        }
      } else {
        ScaleElementsToUnits(group, document.layout);
        tb::Handle block = WriteSectionNativeData(document, group);
        const auto bytes = tb::Bytes(block);
        w.Write(bytes.data(), bytes.size());
        tb::DisposeHandle(block);
      }
    }
  }
}

// ---- Reading ---------------------------------------------------------------------------------

namespace {

std::int16_t SpaceNumberOf(TMainDocument& document, TLayerHandler* handler) {
  for (std::int16_t i = 1; i <= kSpaceCount; ++i)
    if (document.Space(i) == handler) return i;
  return 0;
}

}  // namespace

namespace {

// Reads a native edition block (which it frees: the caller's reference
// becomes none) and hands the publisher's attribute entries that its
// elements use over to the document's. False when the block is refused.
bool TakeNativeContent(TMainDocument& document, tb::Handle* h, NativeEditionContent& content) {
  const bool ok = ReadSectionNativeBlock(document, *h, content);
  tb::DisposeHandle(*h);
  *h = tb::kNoHandle;
  if (!ok) return false;
  if (content.tables) {
    std::vector<tb::Handle> members;
    if (TTool* tool = ToolOfElement(content.element)) {
      tool->ForEachMember(
          &content.element,
          [](tb::Handle* m, void* data) {
            static_cast<std::vector<tb::Handle>*>(data)->push_back(*m);
          },
          &members);
    }
    HandOverAttributeTables(document, content.tables, members);
    tb::DisposeHandle(content.tables);
    content.tables = tb::kNoHandle;
  }
  return true;
}

TextEditionReader gTextEditionReader = nullptr;

}  // namespace

TextEditionReader& TextEditionReaderHook() { return gTextEditionReader; }

tb::Handle NewSubscriberElement(TMainDocument& document, tb::Handle content, double scale,
                                fw::TSection& section) {
  TTool* tool =
      document.toolHandler ? document.toolHandler->FindToolById(kSubscriberCommand) : nullptr;
  if (!tool) {
    DisposeElementHandle(content);
    return tb::kNoHandle;
  }
  tb::Handle frame = tb::NewHandleClear(kEditionFrameSize);
  if (!frame) {
    DisposeElementHandle(content);
    tb::Failure(tb::kMemFullErr);
  }
  tool->InitElementStyle(frame);
  ElementRecord* e = ElementHeader(frame);
  e->pointCount = 3;
  *ElementVertex(frame, 1) = Point2DRecord{0, 0, 0};
  *ElementVertex(frame, 2) = Point2DRecord{1.0, 1.0, 0};
  *ElementVertex(frame, 3) = Point2DRecord{0, 0, 0};
  SetFrameZooms(frame, scale, scale);
  SetFrameContent(frame, content);
  SetFrameSectionId(frame, section.identifier);
  if (DrawingSectionRecord* s = SectionRecordOf(&section)) {
    SetFrameSectionRecord(frame, s->editionRecord);
  }
  tool->ComputeElementBounds(frame);
  return frame;
}

tb::Handle SubscriberFromText(TMainDocument& document, std::int32_t n, tb::Handle text,
                              fw::TSection& section) {
  const TextEditionReader reader = TextEditionReaderHook();
  if (!reader || !text || n <= 0) return tb::kNoHandle;
  const auto bytes = tb::Bytes(text);
  // A copy: the handle may move while the reader allocates.
  const std::string copy(bytes.begin(),
                         bytes.begin() + std::min<std::size_t>(bytes.size(), std::size_t(n)));
  tb::Handle block = reader(copy);
  if (!block) return tb::kNoHandle;
  NativeEditionContent content;
  if (!TakeNativeContent(document, &block, content)) return tb::kNoHandle;
  // The content starts at the origin, as a published section's does.
  TTool* tool = ToolOfElement(content.element);
  tool->ComputeElementBounds(content.element);
  const ElementRecord* e = ElementHeader(content.element);
  const double by[3] = {-e->minV, -e->minH, 0};
  MoveElements(content.element, by);
  tool->ComputeElementBounds(content.element);
  const double scale = document.layout ? document.layout->drawingScale : 1.0;
  return NewSubscriberElement(document, content.element, scale, section);
}

tb::Handle SubscriberFromPicture(TMainDocument& document, tb::PicHandle picture,
                                 fw::TSection& section) {
  if (!document.toolHandler || !picture) return tb::kNoHandle;
  tb::Handle element = MakePictureElement(*document.toolHandler, picture, false);
  if (!element) return tb::kNoHandle;
  const double scale = document.layout ? document.layout->viewScale : 1.0;
  return NewSubscriberElement(document, element, scale, section);
}

namespace {

// Set while a subscriber update command reads its edition again (redo): the
// frame is replaced within that command.
bool gSubscriberUpdateInProgress = false;

std::int32_t SlotOf(TLayerG* list, tb::Handle element) {
  std::int32_t index = -1;
  if (!list || !element || !list->ObjectListIndexOf(element, &index)) return -1;
  return index;
}

}  // namespace

void ReplaceSubscriberFrame(TMainDocument& document, fw::TSection& section, tb::Handle made,
                            tb::Handle old, TLayerHandler* target, fw::OSType format) {
  DrawingSectionRecord* s = SectionRecordOf(&section);
  if (!s) return;
  const std::int16_t space = SpaceNumberOf(document, target);
  // The section lets go of the old frame while it is replaced, so that the
  // frame's disposal does not close the section.
  s->element = tb::kNoHandle;
  PlaceSubscribedElement(document, section.identifier, made, old, space > 0 ? space : 1);
  s->element = made;
  s->handler = target;
  s->scrapType = format;
  s->problemTold = false;
}

ORB_FW_DEFINE_CLASS(TSubscriberUpdateCommand, TCommand)

void TSubscriberUpdateCommand::ISubscriberUpdateCommand(TMainDocument& d, std::int32_t section) {
  Configure(fw::cSubscribeTo, &d, true, true, &d);
  document = &d;
  sectionId = section;
}

TSubscriberUpdateCommand::~TSubscriberUpdateCommand() {
  // A command freed before it ran still holds the frame it would have placed.
  if (made) DisposeElementHandle(made);
}

fw::TSection* TSubscriberUpdateCommand::Section() const {
  return document ? document->Sections().FindSection(fw::SectionKind::kSubscriber, sectionId)
                  : nullptr;
}

void TSubscriberUpdateCommand::PerformAction() {
  fw::TSection* section = Section();
  if (!document || !section || !made) {
    if (made) DisposeElementHandle(made);
    made = tb::kNoHandle;
    SetCanUndo(false);
    return;
  }
  TLayerHandler* store = target ? target : document->currentSpace;
  TUnDo* undo = store ? store->undo : nullptr;
  TLayerG* list = store ? store->list2D : nullptr;
  const std::int32_t slot = SlotOf(list, old);
  if (undo && undo->enabled && undo->IsOpen() && list && slot >= 0) {
    // The old frame, with its section and content, is recorded at its place
    // before the new one takes it.
    undo->Begin(store);
    undo->BeginBatch(kStreamWrite);
    tb::ScopeExit endBatch([undo] { undo->EndBatch(); });
    list->forwardCursor = slot + 1;
    undo->RecordElement(old, false);
    undo->hasRecords = true;
  } else {
    // Nothing to take back to: the update stands.
    SetCanUndo(false);
  }
  const tb::Handle placed = made;
  made = tb::kNoHandle;
  ReplaceSubscriberFrame(*document, *section, placed, old, store, format);
  old = tb::kNoHandle;
}

void TSubscriberUpdateCommand::UndoAction() {
  TLayerHandler* store = target ? target : (document ? document->currentSpace : nullptr);
  if (store) store->Undo();
  // The frame read back from the undo record takes its section again.
}

void TSubscriberUpdateCommand::RedoAction() {
  fw::TSection* section = Section();
  if (!document || !section) return;
  DrawingSectionRecord* s = SectionRecordOf(section);
  if (!s || !s->element) return;
  // The edition is read again into the frame the undo restored.
  const bool was = gSubscriberUpdateInProgress;
  gSubscriberUpdateInProgress = true;
  tb::ScopeExit restore([was] { gSubscriberUpdateInProgress = was; });
  TLayerHandler* store = s->handler ? s->handler : document->currentSpace;
  TUnDo* undo = store ? store->undo : nullptr;
  TLayerG* list = store ? store->list2D : nullptr;
  const std::int32_t slot = SlotOf(list, s->element);
  if (undo && undo->enabled && undo->IsOpen() && list && slot >= 0) {
    undo->Begin(store);
    undo->BeginBatch(kStreamWrite);
    tb::ScopeExit endBatch([undo] { undo->EndBatch(); });
    list->forwardCursor = slot + 1;
    undo->RecordElement(s->element, false);
    undo->hasRecords = true;
  }
  document->ReadEditionSection(*section);
}

tb::Handle ReadSectionNativeData(TMainDocument& document, tb::Handle* h, fw::TSection& section) {
  if (!h || !*h) return tb::kNoHandle;
  NativeEditionContent content;
  if (!TakeNativeContent(document, h, content)) return tb::kNoHandle;
  ScaleElementsToUnits(content.element, document.layout);
  return NewSubscriberElement(document, content.element, content.scale, section);
}

void ReadSectionData(TMainDocument& document, fw::OSType format, fw::TSection& section,
                     fw::TEditionReader& r, std::int32_t n) {
  DrawingSectionRecord* s = SectionRecordOf(&section);
  if (!s || FindSectionObject(document, s) != &section) tb::Failure(tb::kParamErr);
  const tb::Handle old = s->element;
  const bool fresh = !old;
  const bool take = (fresh && (document.readingScrapType == kNativeFormat ||
                               document.readingScrapType == format)) ||
                    format == s->scrapType;
  tb::Handle made;
  if (take && n > 0) {
    tb::Handle bytes = tb::NewHandle(n);
    if (!bytes) tb::Failure(tb::kMemFullErr);
    if (!r.Read(tb::Bytes(bytes).data(), static_cast<std::size_t>(n))) {
      tb::DisposeHandle(bytes);
      bytes = tb::kNoHandle;
    }
    if (bytes && format == kTextFormat) {
      made = SubscriberFromText(document, n, bytes, section);
      tb::DisposeHandle(bytes);
    } else if (bytes && format == kPictureFormat) {
      made = SubscriberFromPicture(document, tb::PicHandle(bytes), section);
      tb::DisposeHandle(bytes);
    } else if (bytes && format == kNativeFormat) {
      made = ReadSectionNativeData(document, &bytes, section);
    } else if (bytes) {
      tb::DisposeHandle(bytes);
    }
  }
  if (made) {
    section.state = 1;
    TLayerHandler* target = fresh || !s->handler ? document.currentSpace : s->handler;
    if (fresh || gSubscriberUpdateInProgress) {
      ReplaceSubscriberFrame(document, section, made, old, target, format);
    } else {
      // An update of a frame the drawing shows is one edit: Edit > Undo
      // takes all of it back.
      auto* command = new TSubscriberUpdateCommand;
      command->ISubscriberUpdateCommand(document, section.identifier);
      command->made = made;
      command->old = old;
      command->target = target;
      command->format = format;
      document.PerformCommand(command);
    }
    return;
  }
  if (format == kNativeFormat &&
      ((fresh && document.readingScrapType != kNativeFormat) || format != s->scrapType)) {
    if (fresh) s->scrapType = document.readingScrapType;
    section.state = -1;
  }
}

// ---- Names and problems ----------------------------------------------------------------------

std::string DefaultEditionNameOf(TMainDocument& document) {
  const std::int16_t n = document.editionCounter;
  document.editionCounter = static_cast<std::int16_t>(document.editionCounter + 1);
  tb::Str255 item;
  tb::GetIndString(item, kEditionNamesList, 1);
  std::string name = document.GetTitle() + item.Str() + std::to_string(n);
  if (name.size() > 63) name.resize(63);
  return name;
}

void ReportDrawingSectionProblem(TMainDocument& document, fw::TSection& section) {
  DrawingSectionRecord* s = SectionRecordOf(&section);
  if (section.state == -1) {
    // Read again with the format the section was waiting for.
    section.state = 0;
    document.readingScrapType = s ? s->scrapType : kNativeFormat;
    section.state = 2;
    std::vector<fw::EditionFormatData> formats;
    if (fw::ReadEditionFile(section.editionPath, formats) == 0) {
      for (const fw::EditionFormatData& f : formats) {
        fw::TEditionReader r(f.bytes);
        const fw::OSType type = (fw::OSType(std::uint8_t(f.type[0])) << 24) |
                                (fw::OSType(std::uint8_t(f.type[1])) << 16) |
                                (fw::OSType(std::uint8_t(f.type[2])) << 8) |
                                fw::OSType(std::uint8_t(f.type[3]));
        if (type != document.readingScrapType) continue;
        ReadSectionData(document, type, section, r, static_cast<std::int32_t>(f.bytes.size()));
      }
    }
    document.readingScrapType = kNativeFormat;
    // What was refused is not read again and again: it waits for the file
    // to change.
    if (section.state != 1) {
      section.state = 2;
    } else {
      section.state = 0;
      return;
    }
  }
  const bool noElement = !s || !s->element;
  if (section.state == 2 || (section.state >= 0 && noElement)) {
    // One alert for a section per read of it.
    if (!s || !s->problemTold) {
      if (s) s->problemTold = true;
      tb::Str255 text;
      tb::GetIndString(text, fw::kEditionAlertList, fw::kSectionProblemItem);
      AlertOk(text);
    }
    if (noElement) document.ForwardToSectionList(section);
  }
  section.state = 0;
}
