// The services of the external-reference kind: building a reference over a
// member group, placing it at a factor, refreshing it from its source into
// its old placement, gathering an imported drawing into a reference, and
// the reference operations the element-edit commands call.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/layout.h"
#include "document/document_blocks.h"
#include "document/element_list.h"
#include "document/group_tool.h"
#include "document/layer_handler.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "document/symbol_library.h"
#include "document/xref_edits.h"
#include "platform/failures/failures.h"
#include "platform/files/file_spec.h"
#include "tools/xref_tools.h"

namespace {

// BuildXRefClipFrame looks its drawing tool up by this id. When the handler has no such tool, the
// reference is still built, but with an empty frame.
constexpr std::int16_t kRectangleCommand = 1860;

// The source record of a file: its folder, its name and its date.
NamedEntryRecord SourceRecordOf(const std::filesystem::path& file, std::uint32_t date) {
  // A folder that cannot be turned into a volume and folder id leaves those two fields at the
  // record's defaults, while the name and date are still filled in. Callers get no error from
  // here.
  NamedEntryRecord r;
  std::int16_t volume = 0;
  std::int32_t folder = 0;
  if (tb::PathToFolderId(file.parent_path(), &volume, &folder) == tb::kNoErr) {
    r.volume = volume;
    r.directory = std::uint32_t(folder);
  }
  const std::string name = file.filename().string();
  // The name is stored with its length in byte 0 and the characters after it, cut at 63. For
  // example "plan.dwg" gives the length 8 followed by eight characters, and a name of 70
  // characters keeps its first 63.
  const std::size_t n = std::min<std::size_t>(name.size(), 63);
  r.fileName[0] = std::uint8_t(n);
  std::memcpy(r.fileName + 1, name.data(), n);
  r.modificationDate = date;
  r.definition = 0;
  return r;
}

TMainDocument* DocumentOf(const TTool& tool) {
  return tool.toolHandler ? tool.toolHandler->document : nullptr;
}

// Applies the record to the element through its kind, the element selected
// for it and deselected after.
void TransformSelected(tb::Handle element, TransformRecord record) {
  // The handle is passed by value, so if ApplyTransform replaces it, the deselection below uses
  // the new one but the caller keeps its old copy.
  TTool* tool = ToolOfElement(element);
  if (!tool) return;
  tool->SetSelected(element, 1);
  tool->ApplyTransform(&element, record, nullptr, nullptr);
  tool->SetSelected(element, 0);
}

// The reference's placement axes: x = vertex 2 - vertex 0, y = vertex 1 -
// vertex 0 (first and second coordinates).
void Axes2D(const XRefElementRecord& r, double x[2], double y[2]) {
  x[0] = r.vertices[2].first - r.vertices[0].first;
  x[1] = r.vertices[2].second - r.vertices[0].second;
  y[0] = r.vertices[1].first - r.vertices[0].first;
  y[1] = r.vertices[1].second - r.vertices[0].second;
}

// 3D vertices follow the element header directly, 26 bytes apart: three doubles and a two byte
// flag. Vertex 2 therefore starts 52 bytes after the header. The pointer leads into the handle's
// own block, so do not hold it across a call that may resize or move that block.
Point3DRecord* Vertex3D(tb::Handle element, int i) {
  return reinterpret_cast<Point3DRecord*>(tb::Deref(element) + kElementRecordSize + 26 * i);
}

// Every member the visit reaches, the reference and its frame left out.
template <class Visit>
void ForEachMemberOf(tb::Handle member, Visit visit) {
  // The visitor travels through the untyped data pointer of the member callback and is a copy
  // living only for this call. Results get out through variables it captured by reference. A
  // member without a tool is simply not visited.
  TTool* tool = ToolOfElement(member);
  if (!tool) return;
  tool->ForEachMember(
      &member, [](tb::Handle* h, void* data) { (*static_cast<Visit*>(data))(*h); }, &visit);
}

}  // namespace

TXRefSubscriTool* XRefToolOf(TMainDocument& document) {
  if (!document.toolHandler) return nullptr;
  // The cast gives null when the tool registered for this kind is of another class, so callers
  // have one null test for both cases.
  return dynamic_cast<TXRefSubscriTool*>(document.toolHandler->ToolOfKind(59));
}

tb::Handle BuildXRefClipFrame(TXRefSubscriTool& tool, const RealRect& extent) {
  TToolHandler* handler = tool.toolHandler;
  TTool* rectangle = handler ? handler->FindToolById(kRectangleCommand) : nullptr;
  if (!rectangle || !tool.layerHandler) return tb::kNoHandle;
  // Two opposite corners are enough for the rectangle tool. The result is turned into a polyline
  // below, and its bounds are worked out only after that.
  Point2DRecord corners[2] = {{extent.minFirst, extent.minSecond, 0},
                              {extent.maxFirst, extent.maxSecond, 0}};
  tb::Handle frame =
      BuildElementWithTool(*tool.layerHandler, *rectangle, 2, corners, false, false, false);
  if (!frame) return tb::kNoHandle;
  tb::OnFailure dropFrame([&] { ToolOfElement(frame)->DisposeElement(&frame); });
  // The conversion takes the address of the handle and may change it, which is why the handle is
  // tested again before the bounds are computed. The failure guard captured the variable by
  // reference, so it frees whichever handle is current.
  ToolOfElement(frame)->ConvertToPolyline(&frame);
  if (frame) ToolOfElement(frame)->ComputeElementBounds(frame);
  return frame;
}

tb::Handle BuildXRefElement(TXRefSubscriTool& tool, tb::Handle member, const RealRect& extent,
                            const double origin[3], double sourceScale,
                            const NamedEntryRecord& source, std::uint32_t kind,
                            std::int16_t sourceIndex, std::int16_t listKind) {
  TMainDocument* d = DocumentOf(tool);
  const double scale = d && d->layout ? d->layout->drawingScale : 1.0;
  // The layout's drawing scale is put back on each way out, including a failure, whatever the
  // calls in between have set it to.
  tb::ScopeExit restoreScale([&] {
    if (d && d->layout) d->layout->drawingScale = scale;
  });
  // The owned handle frees the new record if a later step throws; release() at the end passes it
  // to the caller. The member group is not covered by this, so until this function returns the
  // caller must be ready to dispose of it.
  tb::OwnedHandle element(tb::NewHandleClear(kXRefRecordSize));
  if (!element.get()) tb::Failure(tb::kMemFullErr);
  tool.InitElementStyle(element.get());
  tb::Handle frame;
  // Only a 2D publication gets a clip frame. It is built before the record pointer is taken, so no
  // pointer into the element is held while other elements are being created.
  if (listKind == 1 && kind == kXRefPublicationKind) frame = BuildXRefClipFrame(tool, extent);
  XRefElementRecord* r = XRefRecord(element.get());
  if (listKind == 1) {
    r->scaleWithSource = 1;
    // The point count tells the two forms apart for the rest of the code: 3 is the 2D form, 4 the
    // 3D form. The vertices are the origin, one unit along the second coordinate and one along the
    // first. An origin of (10, 20) gives (10, 20), (10, 21) and (11, 20), which Axes2D reads back
    // as x = (1, 0) and y = (0, 1).
    r->header.pointCount = 3;
    r->vertices[0] = Point2DRecord{origin[0], origin[1], 0};
    r->vertices[1] = Point2DRecord{origin[0], origin[1] + 1.0, 0};
    r->vertices[2] = Point2DRecord{origin[0] + 1.0, origin[1], 0};
    r->displayScale = sourceScale;
  } else {
    r->header.pointCount = 4;
    // Same order as the 2D form, origin, y, x, with z added as the fourth point. ReframeXRef3D
    // depends on this order when it reads y from vertex 1 and x from vertex 2.
    const double offsets[4][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
      Point3DRecord* v = Vertex3D(element.get(), i);
      v->first = origin[0] + offsets[i][0];
      v->second = origin[1] + offsets[i][1];
      v->third = origin[2] + offsets[i][2];
      v->flag = 0;
    }
  }
  r->sourceScale = sourceScale;
  // A new reference starts at factor 1, so the first PlaceXRefInstance call scales by exactly the
  // factor it is given.
  r->factor = 1.0;
  r->frame = frame.id;
  r->source = source;
  r->member = member.id;
  r->kind = kind;
  r->sourceIndex = sourceIndex;
  tool.StoreLayerMask(element.get());
  tool.ComputeElementBounds(element.get());
  return element.release();
}

void PlaceXRefInstance(TXRefSubscriTool& tool, tb::Handle reference, double factor) {
  XRefElementRecord* r = XRefRecord(reference);
  // A factor of zero is refused because it would collapse the members onto one point, and no later
  // ratio could bring them back.
  if (!r || factor == 0) return;
  tool.SetSelected(reference, 1);
  r = XRefRecord(reference);
  // The stored factor is absolute, while the geometry needs the change since the last placement.
  // Going from factor 2 to factor 6 scales by 3, and placing again at 6 scales by 1, so repeated
  // calls do not add up. If the stored factor is zero, the new one is used as it is.
  const double ratio = r->factor != 0 ? factor / r->factor : factor;
  r->factor = factor;
  const tb::Handle member(r->member);
  if (tool.ElementSpace(reference) == 2) {
    const Point3DRecord* c = Vertex3D(reference, 0);
    // The centre is copied out of the record so that the visits below work with plain numbers and
    // not with a pointer into the reference's block.
    const double centre[3] = {c->first, c->second, c->third};
    ForEachMemberOf(member, [&](tb::Handle m) {
      TTool* t = ToolOfElement(m);
      if (!t) return;
      if (t->IsLibraryInstance()) {
        std::memset(tb::Deref(m) + 214, 0, 4);
        return;
      }
      if (!t->Is3D(m) || t->IsGroup()) return;
      // Every 3D vertex of a point record of the 3D form moves about the
      // centre; the kinds rebuild the rest from their vertices.
      const ElementRecord* e = ElementHeader(m);
      // The count in the header is limited to what the block can hold, so the loop stays inside
      // the handle. A header claiming 10 points with 130 bytes behind it yields 130 / 26 = 5
      // vertices.
      const std::int32_t n =
          std::min<std::int32_t>(e->pointCount, (tb::GetHandleSize(m) - kElementRecordSize) / 26);
      for (std::int32_t i = 0; i < n; ++i) {
        Point3DRecord* v = Vertex3D(m, i);
        // Scaling about the centre leaves the centre itself in place. With centre 10 and ratio 3,
        // a coordinate of 14 becomes 10 + 3 * 4 = 22.
        v->first = centre[0] + ratio * (v->first - centre[0]);
        v->second = centre[1] + ratio * (v->second - centre[1]);
        v->third = centre[2] + ratio * (v->third - centre[2]);
      }
      t->ComputeElementBounds(m);
    });
    tool.ComputeElementBounds(reference);
    return;
  }
  TransformRecord record;
  // In the 2D form the whole reference goes through one transform about vertex 0, with the ratio
  // on both diagonal terms and no turning. Vertex 0 is the fixed point, so the reference keeps its
  // position while its size changes.
  record.code = 3;
  record.v = r->vertices[0].first;
  record.h = r->vertices[0].second;
  record.m3 = ratio;
  record.m4 = 0;
  record.m1 = 0;
  record.m2 = ratio;
  TMainDocument* d = DocumentOf(tool);
  // ApplyXRefScale switches the layout to the reference's scale and hands back the one it
  // replaced. The guard right below restores that value once the members have been treated, even
  // if the transform fails.
  const double previous = d ? ApplyXRefScale(*d, reference) : 0;
  tb::ScopeExit restoreScale([&] {
    if (d && d->layout) d->layout->drawingScale = previous;
  });
  ForEachMemberOf(member, [&](tb::Handle m) {
    TTool* t = ToolOfElement(m);
    if (!t) return;
    if (t->IsLibraryInstance()) {
      std::memset(tb::Deref(m) + 214, 0, 4);
    } else if (t->IsMemoryGroup()) {
      return;
    } else if (t->IsParallelLine() || t->IsPolyMorph()) {
      // Element widths are scaled here, member by member, by the same ratio as the geometry. The
      // bounds are then recomputed so that they fit the new width.
      t->ScaleElementWidths(m, ratio);
      t->ComputeElementBounds(m);
    }
  });
  // The pending factor is set only for the length of the ApplyTransform call and goes back to zero
  // on each way out, so a later transform of another reference does not meet a leftover value.
  tool.pendingFactor = factor;
  tb::ScopeExit clearPending([&] { tool.pendingFactor = 0; });
  tb::Handle h = reference;
  tool.ApplyTransform(&h, record, nullptr, nullptr);
}

void ReframeXRef2D(TXRefSubscriTool& tool, tb::Handle fresh, tb::Handle reference) {
  const XRefElementRecord* r = XRefRecord(reference);
  XRefElementRecord* n = XRefRecord(fresh);
  // Only a 2D reference with its three points can be matched here. Otherwise the fresh copy is
  // left as it was read.
  if (!r || !n || r->header.pointCount != 3) return;
  // The switch is copied before placing, so the placement below already works with the old
  // reference's setting.
  n->scaleWithSource = r->scaleWithSource;
  // The order is size, then position, then direction. The copy first gets the old factor, then its
  // vertex 0 is moved onto the reference's, and the last transform can then turn about that shared
  // point without shifting it.
  PlaceXRefInstance(tool, fresh, r->factor);
  n = XRefRecord(fresh);
  r = XRefRecord(reference);
  TransformRecord move;
  move.code = 1;
  move.v = r->vertices[0].first - n->vertices[0].first;
  move.h = r->vertices[0].second - n->vertices[0].second;
  TransformSelected(fresh, move);
  // The linear part that takes the fresh copy's axes onto the reference's.
  n = XRefRecord(fresh);
  double nx[2], ny[2], rx[2], ry[2];
  Axes2D(*n, nx, ny);
  Axes2D(*r, rx, ry);
  const double det = nx[0] * ny[1] - ny[0] * nx[1];
  // A zero determinant means that the copy's axes are parallel or have no length, so they cannot
  // be inverted. The copy then stays scaled and moved but is not turned.
  if (det == 0) return;
  // L = A_R * inverse(A_N), columns x and y in (first, second).
  const double inv[2][2] = {{ny[1] / det, -ny[0] / det}, {-nx[1] / det, nx[0] / det}};
  // Example: copy axes x = (2, 0), y = (0, 2) and reference axes x = (0, 2), y = (-2, 0). The
  // determinant is 4 and the inverse has 0.5 on its diagonal, so L is (0, -1) over (1, 0), a pure
  // quarter turn. Equal axes on both sides give the identity.
  const double l00 = rx[0] * inv[0][0] + ry[0] * inv[1][0];
  const double l01 = rx[0] * inv[0][1] + ry[0] * inv[1][1];
  const double l10 = rx[1] * inv[0][0] + ry[1] * inv[1][0];
  const double l11 = rx[1] * inv[0][1] + ry[1] * inv[1][1];
  TransformRecord turn;
  turn.code = 3;
  turn.v = r->vertices[0].first;
  turn.h = r->vertices[0].second;
  // The first row of L goes into m3 and m4, the second into m1 and m2. This matches
  // PlaceXRefInstance, where m3 and m2 are the diagonal.
  turn.m3 = l00;
  turn.m4 = l01;
  turn.m1 = l10;
  turn.m2 = l11;
  // The pending factor keeps the copy's placement factor through the turn;
  // the reference's own frame is never a mirror of it.
  tool.pendingFactor = XRefRecord(fresh)->factor;
  tb::ScopeExit clearPending([&] { tool.pendingFactor = 0; });
  TransformSelected(fresh, turn);
}

void ReframeXRef3D(TXRefSubscriTool& tool, tb::Handle fresh, tb::Handle reference) {
  const XRefElementRecord* r = XRefRecord(reference);
  if (!r || !XRefRecord(fresh) || r->header.pointCount != 4) return;
  PlaceXRefInstance(tool, fresh, r->factor);
  Point3DRecord rv[4];
  // The reference's four vertices are copied before anything is changed. They serve as the target
  // frame for the members and are written into the fresh copy at the end.
  for (int i = 0; i < 4; ++i) rv[i] = *Vertex3D(reference, i);
  const Point3DRecord n0 = *Vertex3D(fresh, 0);
  const double o[3] = {rv[0].first, rv[0].second, rv[0].third};
  const double shift[3] = {o[0] - n0.first, o[1] - n0.second, o[2] - n0.third};
  // The frame matrix: columns x, y, z of the reference's axes; the copy's
  // own axes are the unit axes scaled by its factor, so M maps them on.
  auto axis = [&](int i) {
    return std::array<double, 3>{rv[i].first - o[0], rv[i].second - o[1], rv[i].third - o[2]};
  };
  const auto y = axis(1), x = axis(2), z = axis(3);
  const double f = XRefRecord(fresh)->factor != 0 ? XRefRecord(fresh)->factor : 1.0;
  const double m[3][3] = {{x[0] / f, y[0] / f, z[0] / f},
                          {x[1] / f, y[1] / f, z[1] / f},
                          {x[2] / f, y[2] / f, z[2] / f}};
  const tb::Handle member(XRefRecord(fresh)->member);
  ForEachMemberOf(member, [&](tb::Handle e) {
    TTool* t = ToolOfElement(e);
    if (!t || !t->Is3D(e) || t->IsGroup()) return;
    const ElementRecord* h = ElementHeader(e);
    const std::int32_t n =
        std::min<std::int32_t>(h->pointCount, (tb::GetHandleSize(e) - kElementRecordSize) / 26);
    for (std::int32_t i = 0; i < n; ++i) {
      Point3DRecord* v = Vertex3D(e, i);
      // Adding the shift and taking off o leaves the vertex's offset from the copy's own origin.
      // With the copy's origin at 0, the reference's at 5 and a vertex at 3, the shift is 5 and d
      // is 3 + 5 - 5 = 3. The matrix then acts on d and o is added back.
      const double d[3] = {v->first + shift[0] - o[0], v->second + shift[1] - o[1],
                           v->third + shift[2] - o[2]};
      v->first = o[0] + m[0][0] * d[0] + m[0][1] * d[1] + m[0][2] * d[2];
      v->second = o[1] + m[1][0] * d[0] + m[1][1] * d[1] + m[1][2] * d[2];
      v->third = o[2] + m[2][0] * d[0] + m[2][1] * d[1] + m[2][2] * d[2];
    }
    t->ComputeElementBounds(e);
  });
  // The copy takes over the reference's vertices only after the members have been moved, so the
  // record RefreshXRef copies back carries the old placement.
  for (int i = 0; i < 4; ++i) *Vertex3D(fresh, i) = rv[i];
  tool.ComputeElementBounds(fresh);
}

// Reads the source again into a separate fresh reference, fits that to the old placement, and only
// then swaps its contents into the existing record. If the reading gives nothing, the old members
// and frame stay as they are. The result is true only when the swap took place.
bool RefreshXRef(TXRefSubscriTool& tool, tb::Handle reference, TMainDocument& receiving) {
  XRefElementRecord* r = XRefRecord(reference);
  if (!r) return false;
  bool reloaded = false;
  const std::unique_ptr<fw::TFile> file = MakeXRefSourceFile(reference, &receiving);
  // A source that cannot be found reloads nothing.
  if (file && XRefSourceDate(*file) != 0) {
    // The values needed for reading and for the later restore are copied out first, because the
    // read creates new elements and the record pointer should not be relied on across it.
    const std::uint32_t kind = r->kind;
    const std::int16_t index = r->sourceIndex;
    const double sourceScale = r->sourceScale;
    const double displayScale = r->displayScale;
    const std::int16_t space = tool.ElementSpace(reference);
    const std::string name(reinterpret_cast<const char*>(r->header.name + 1),
                           std::min<std::size_t>(r->header.name[0], 31));
    tb::Handle fresh;
    if (kind == kXRefDwgKind || kind == kXRefDxfKind) {
      // For DWG and DXF the source index holds the unit code chosen at import, so it is passed on
      // as the unit and not as a list number.
      fresh = ReloadDwgReference(tool, file->GetPath(), kind, space, index, sourceScale);
    } else if (kind == kXRefViewKind) {
      fresh = ReadDocumentAsSource(receiving, file->GetPath(), kBlockVIEL, index, "");
    } else if (kind == kXRefPublicationKind) {
      // A publication is looked up with the element's own name as well as its index, while a view
      // is asked for by index alone with an empty name.
      fresh = ReadDocumentAsSource(receiving, file->GetPath(), kBlockXR2D, index, name);
    }
    if (fresh && XRefRecord(fresh)) {
      tb::OnFailure dropFresh([&] { tool.DisposeElement(&fresh); });
      if (tool.ElementSpace(fresh) != 2 && XRefRecord(fresh)->header.pointCount == 3) {
        ReframeXRef2D(tool, fresh, reference);
        // The fresh record has a display scale of its own from the reading, so the user's value is
        // written back. The 3D branch has none to restore.
        XRefRecord(fresh)->displayScale = displayScale;
      } else {
        ReframeXRef3D(tool, fresh, reference);
      }
      dropFresh.Disarm();
      // The reference keeps its handle and its place in the list: its parts
      // go, the fresh record takes their place, the fresh handle goes.
      r = XRefRecord(reference);
      // The layer belongs to the reference in the receiving drawing and not to its source, so it
      // is saved here and put into the fresh record before the copy.
      const std::int16_t layer = r->header.layer;
      for (std::uint32_t id : {std::uint32_t(r->frame), std::uint32_t(r->member)}) {
        tb::Handle h(id);
        if (TTool* t = ToolOfElement(h)) t->DisposeElement(&h);
      }
      r = XRefRecord(reference);
      // Both ids are cleared once their elements are disposed of, so the record never names a
      // freed element while the remaining steps run.
      r->frame = 0;
      r->member = 0;
      r = XRefRecord(reference);
      // The old extra data must be freed before the copy below overwrites its id, or nothing would
      // refer to it any more.
      tb::DisposeHandle(tb::Handle(r->header.extraData));
      r->header.extraData = 0;
      XRefElementRecord* n = XRefRecord(fresh);
      n->header.layer = layer;
      n->header.tool = r->header.tool;
      std::memcpy(r, n, kXRefRecordSize);
      // After the copy both records name the same frame, members and extra data. Clearing them in
      // the fresh one leaves the reference as their single owner, so disposing of the fresh handle
      // frees just its own block.
      n->frame = 0;
      n->member = 0;
      n->header.extraData = 0;
      tb::DisposeHandle(fresh);
      reloaded = true;
    } else if (fresh) {
      // Not a reference record (no builder installed): nothing to put in.
      if (TTool* t = ToolOfElement(fresh)) t->DisposeElement(&fresh);
    }
  }
  tool.ComputeElementBounds(reference);
  tool.ReleaseElementData(reference);
  // The bounds and cached data are renewed whether or not anything was reloaded, and the reference
  // ends up selected even if it was not before.
  tool.SetSelected(reference, 0);
  tool.SetSelected(reference, 1);
  return reloaded;
}

tb::Handle GatherSpaceIntoGroup(TMainDocument& scratch, std::int16_t listKind) {
  TLayerHandler* space = scratch.currentSpace;
  TLayerG* list = space ? (listKind == 1 ? space->list2D : space->list3D) : nullptr;
  if (!list || !scratch.toolHandler) return tb::kNoHandle;
  // The elements are selected and their slots remembered together, skipping hidden elements and
  // those on layers that are not visible. A negative layer number is looked up as layer 0.
  list->active = 1;
  std::vector<std::int32_t> slots;
  std::vector<tb::Handle> members;
  for (std::int32_t i = 0; i < list->ElementCount(); ++i) {
    const tb::Handle h = list->ElementAt(i);
    const ElementRecord* e = ElementHeader(h);
    if (!e || e->hidden || !list->LayerIsVisible(e->layer < 0 ? 0 : e->layer)) continue;
    if (TTool* t = ToolOfElement(h)) t->SetSelected(h, 1);
    slots.push_back(i);
    members.push_back(h);
  }
  if (slots.empty()) return tb::kNoHandle;
  // Any number of elements: above a group's member count they go into
  // groups of groups. The list lets them go once the group holds them.
  tb::Handle group = scratch.toolHandler->NewGroupOfElements(
      members, listKind == 1 ? kGroupOf2D : kGroupOf3D);
  for (std::int32_t slot : slots) {
    // The slots are emptied and not removed, so the indexes collected above stay right throughout
    // the loop. It also lets the scratch document be freed later without taking the grouped
    // elements with it.
    tb::Handle none;
    list->ObjectListSetAt(slot, &none);
  }
  TTool* groupTool = ToolOfElement(group);
  groupTool->ComputeElementBounds(group);
  groupTool->ReleaseElementData(group);
  return group;
}

tb::Handle CreateXRefFromDocument(TXRefSubscriTool& tool, const std::filesystem::path& file,
                                  TMainDocument& scratch, std::int16_t listKind, std::uint32_t kind,
                                  std::int16_t sourceIndex, double sourceScale) {
  tb::Handle group = GatherSpaceIntoGroup(scratch, listKind);
  if (!group) return tb::kNoHandle;
  tb::OnFailure dropGroup([&] { ToolOfElement(group)->DisposeElement(&group); });
  // The members move to the receiving document's tools of the same kinds.
  if (TToolHandler* receiving = tool.toolHandler) {
    ForEachMemberOf(group, [&](tb::Handle m) {
      TTool* own = ToolOfElement(m);
      TTool* target = own ? receiving->ToolOfKind(own->kind) : nullptr;
      if (!target) return;
      // Each member names its tool by object id, and the ids of the scratch document mean nothing
      // once it is freed. A member whose kind has no tool in the receiving document is left
      // unchanged.
      ElementHeader(m)->tool = target->GetObjectId();
      if (target->IsLibraryInstance()) std::memset(tb::Deref(m) + 214, 0, 4);
    });
  }
  const RealRect extent = ElementBounds(*ElementHeader(group));
  const double origin[3] = {0, 0, 0};
  const NamedEntryRecord source = SourceRecordOf(file, LibraryModificationDate(file));
  tb::Handle reference = BuildXRefElement(tool, group, extent, origin, sourceScale, source, kind,
                                          sourceIndex, listKind);
  // From here the reference holds the group through its member field. Keeping the guard armed
  // would free the group under a live reference if naming it failed.
  dropGroup.Disarm();
  tool.TTool::SetElementName(reference, tb::Str255(file.filename().string().substr(0, 31)));
  return reference;
}

// ---- The reference operations of the element-edit commands ---------------------------

std::int16_t TXRefSubscriTool::FindXRefSource(tb::Handle element) {
  TMainDocument* d = DocumentOf(*this);
  return std::int16_t(CheckXRefSource(element, nullptr, d));
}

bool TXRefSubscriTool::RefreshXRef(tb::Handle element) {
  TMainDocument* d = DocumentOf(*this);
  return d && ::RefreshXRef(*this, element, *d);
}

void TXRefSubscriTool::StoreXRefLinks(const std::vector<tb::Handle>& elements) {
  TMainDocument* d = DocumentOf(*this);
  if (d) HandOverXRefAttributes(*d, elements, nullptr);
}

std::int16_t TXRefSubscriTool::XRefSourceKind(tb::Handle element) const {
  const XRefElementRecord* r = XRefRecord(element);
  if (!r) return 0;
  if (r->kind == kXRefDwgKind || r->kind == kXRefDxfKind) return 1;
  if (r->kind == kXRefViewKind) return 2;
  if (r->kind == kXRefPublicationKind) return 3;
  return 0;
}

std::filesystem::path TXRefSubscriTool::XRefSource(tb::Handle element) const {
  const std::unique_ptr<fw::TFile> file = MakeXRefSourceFile(element, DocumentOf(*this));
  return file && file->HasSpecification() ? file->GetPath() : std::filesystem::path();
}

void TXRefSubscriTool::SetXRefSource(tb::Handle element, const std::filesystem::path& source) {
  XRefElementRecord* r = XRefRecord(element);
  if (!r) return;
  // Only the location and name are replaced. The stored date is carried over, and nothing is read
  // from the new file until a refresh.
  const std::uint32_t date = r->source.modificationDate;
  r->source = SourceRecordOf(source, date);
}

TTool::XRefScale TXRefSubscriTool::GetXRefScale(tb::Handle element) const {
  XRefScale s;
  const XRefElementRecord* r = XRefRecord(element);
  if (!r) return s;
  s.sourceScale = r->sourceScale;
  s.factor = r->factor;
  if (r->header.pointCount == 3) {
    // A display scale of zero counts as not set, and the source scale stands in for it. With
    // source scale 50 and display scale 0 the reported scale is 50.
    s.scale = r->displayScale != 0 ? r->displayScale : r->sourceScale;
    s.textSwitch = r->scaleWithSource != 0;
  } else {
    s.scale = r->sourceScale;
  }
  return s;
}

void TXRefSubscriTool::SetXRefScale(tb::Handle element, const XRefScale& scale) {
  XRefElementRecord* r = XRefRecord(element);
  // The 3D form keeps no display scale: its vertices lie there.
  if (!r || r->header.pointCount != 3) return;
  r->displayScale = scale.scale;
  r->scaleWithSource = scale.textSwitch ? 1 : 0;
}

void TXRefSubscriTool::RescaleXRef(tb::Handle element, double factor) {
  // Zero and negative factors are ignored here, so a command cannot mirror a reference through
  // this call.
  if (factor > 0) PlaceXRefInstance(*this, element, factor);
}

bool TXRefSubscriTool::RefersToFile(tb::Handle element, const std::filesystem::path& file) const {
  const XRefElementRecord* r = XRefRecord(element);
  if (!r) return false;
  const std::filesystem::path own = XRefSource(element);
  auto lower = [](std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // The paths are compared as text without regard to case. A reference whose source cannot be
  // resolved has an empty path and never matches by itself, but its members are still searched.
  if (!own.empty() && lower(own.string()) == lower(file.string())) return true;
  bool nested = false;
  ForEachMemberOf(tb::Handle(r->member), [&](tb::Handle m) {
    // The visit cannot be stopped early, so once a match is found the remaining members return at
    // once. The tests against the element and its member group keep the search from entering
    // itself again.
    if (nested || m == element) return;
    const auto* t = dynamic_cast<const TXRefSubscriTool*>(ToolOfElement(m));
    if (t && m.id != r->member) nested = t->RefersToFile(m, file);
  });
  return nested;
}

// ---- Installing -------------------------------------------------------------------

namespace {

tb::Handle BuildFromSourceBlock(TMainDocument& d, const XRefBuildRequest& request) {
  TXRefSubscriTool* tool = XRefToolOf(d);
  // Without a reference tool the plain group is returned. RefreshXRef recognises such a result by
  // its missing reference record and disposes of it.
  if (!tool) return request.group;
  const NamedEntryRecord source = SourceRecordOf(request.source, request.modificationDate);
  return BuildXRefElement(*tool, request.group, request.bounds2D, request.referencePoint,
                          request.scale, source, request.blockType, request.listNumber,
                          std::int16_t(request.listKind));
}

}  // namespace

// Call this before any drawing is read as a source. The block reader reaches this code only
// through the two hooks set here, one building the reference and one binding it to its members.
void InstallXRefServices() {
  SetXRefElementBuilder(BuildFromSourceBlock);
  SetXRefBinder([](tb::Handle* element) {
    TTool* kind = element && *element ? ToolOfElement(*element) : nullptr;
    if (auto* tool = dynamic_cast<TXRefSubscriTool*>(kind)) tool->BindToMembers(element);
  });
}
