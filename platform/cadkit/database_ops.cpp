// The database operations of the toolkit: table cursors, look-ups, record
// defaults, adds, block replacement and deletion, handles, layer states,
// entity lists, bulges, chunk lists and hexadecimal text.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cadkit/kit_state.h"

namespace cad {

namespace {

// Returns false so that a caller can set the error and leave in one statement.
bool Fail(std::int16_t error, std::string detail = {}) {
  DwgKitSetError(error, std::move(detail));
  return false;
}

// The end of the table returns false without setting an error. The size is read on each call, so a
// record appended during a walk is still reached.
template <class T>
bool Next(const std::vector<T>& v, std::size_t& cursor, T& out) {
  if (cursor >= v.size()) return false;
  out = v[cursor++];
  return true;
}

// Adds the record when its name is free: `taken(name)` answers whether a
// record of the table holds the name (ignoring case).
template <class T, class Taken>
bool AddNamedRecord(Drawing& d, std::vector<T>& table, const T& rec, const char* what,
                    Taken taken) {
  // The name is checked here because kit::AddRecordOfFreeName looks at the handle alone.
  if (rec.name.empty()) return Fail(kKitBadArgument, std::string(what) + " without a name");
  if (taken(rec.name)) return Fail(kKitDuplicateName, std::string(what) + " " + rec.name);
  return kit::AddRecordOfFreeName(d, table, rec);
}

template <class T>
bool AddRecord(Drawing& d, std::vector<T>& table, const T& rec, const char* what) {
  return AddNamedRecord(d, table, rec, what, [&table](std::string_view name) {
    for (const auto& r : table)
      if (SameName(r.name, name)) return true;
    return false;
  });
}

// Enters a block's BEGIN and END handles and its entities in the handle
// index (its record's own handle entered by the add).
void IndexBlockContents(Drawing& d, const BlockRecord& b) {
  // IndexReplaced with 0 enters a handle without raising the holder count, while IndexAdded raises
  // it by one. That matches HandleHolders, which counts a block as one plus its entities and
  // leaves BEGIN and END out.
  d.IndexReplaced(0, b.beginHandle);
  d.IndexReplaced(0, b.endHandle);
  for (const auto& e : b.entities) d.IndexAdded(e.header.handle);
}

// Hands out a copy, so changes the caller makes to `out` do not reach the drawing. On failure
// `out` is untouched.
template <class T>
bool FetchByHandle(T* found, T& out) {
  if (!found) return Fail(kKitNoSuchRecord);
  out = *found;
  return true;
}

}  // namespace

namespace kit {

// The caller vouches for the name. A handle of 0 is replaced by a fresh one; one reserved through
// DwgNextHandle is accepted once, as erasing it from `issued` uses up the reservation; another is
// refused when the drawing already holds it.
template <class T>
bool AddRecordOfFreeName(Drawing& d, std::vector<T>& table, const T& rec) {
  T copy = rec;
  if (copy.handle == 0)
    copy.handle = d.NewHandle();
  else if (!d.issued.erase(copy.handle) && d.HasHandle(copy.handle))
    return Fail(kKitBadArgument, "handle in use");
  d.NoteHandle(copy.handle);
  // Raises the holder count by one, which the push_back below must match; if the two part, the
  // next HasHandle builds the whole index again.
  d.IndexAdded(copy.handle);
  table.push_back(std::move(copy));
  return true;
}
// The template's body stands in this source file, so callers elsewhere link against these
// instantiations; a further record type needs its own line.
template bool AddRecordOfFreeName(Drawing&, std::vector<LineTypeRecord>&, const LineTypeRecord&);
template bool AddRecordOfFreeName(Drawing&, std::vector<LayerRecord>&, const LayerRecord&);
template bool AddRecordOfFreeName(Drawing&, std::vector<TextStyleRecord>&, const TextStyleRecord&);
template bool AddRecordOfFreeName(Drawing&, std::vector<DimStyleRecord>&, const DimStyleRecord&);
template bool AddRecordOfFreeName(Drawing&, std::vector<AppIdRecord>&, const AppIdRecord&);

}  // namespace kit

// --- cursors ------------------------------------------------------------------

bool DwgLinetypeRewind(Drawing& d) {
  d.lineTypeCursor = 0;
  return true;
}
bool DwgLinetypeNext(Drawing& d, LineTypeRecord& out) {
  return Next(d.lineTypes, d.lineTypeCursor, out);
}
bool DwgLayerRewind(Drawing& d) {
  d.layerCursor = 0;
  return true;
}
bool DwgLayerNext(Drawing& d, LayerRecord& out) { return Next(d.layers, d.layerCursor, out); }
bool DwgTextStyleRewind(Drawing& d) {
  d.textStyleCursor = 0;
  return true;
}
bool DwgTextStyleNext(Drawing& d, TextStyleRecord& out) {
  return Next(d.textStyles, d.textStyleCursor, out);
}
bool DwgDimStyleRewind(Drawing& d) {
  d.dimStyleCursor = 0;
  return true;
}
bool DwgDimStyleNext(Drawing& d, DimStyleRecord& out) {
  return Next(d.dimStyles, d.dimStyleCursor, out);
}
bool DwgAppIdRewind(Drawing& d) {
  d.appIdCursor = 0;
  return true;
}
bool DwgAppIdNext(Drawing& d, AppIdRecord& out) { return Next(d.appIds, d.appIdCursor, out); }
bool DwgBlockRewind(Drawing& d) {
  // The first two blocks are model and paper space, which the walk leaves out.
  d.blockCursor = 2;
  return true;
}
bool DwgBlockNext(Drawing& d, BlockRecord& out) {
  // Covers a walk begun without a rewind, whose cursor may still stand on one of the two spaces.
  if (d.blockCursor < 2) d.blockCursor = 2;
  return Next(d.blocks, d.blockCursor, out);
}
// Counts the whole list, model and paper space included, so it exceeds the number DwgBlockNext
// hands out.
std::int32_t DwgBlockCount(const Drawing& d) { return static_cast<std::int32_t>(d.blocks.size()); }

bool DwgTextStyleByHandle(Drawing& d, Handle h, TextStyleRecord& out) {
  return FetchByHandle(d.TextStyleByHandle(h), out);
}
bool DwgDimStyleByHandle(Drawing& d, Handle h, DimStyleRecord& out) {
  return FetchByHandle(d.DimStyleByHandle(h), out);
}
bool DwgBlockByHandle(Drawing& d, Handle h, BlockRecord& out) {
  return FetchByHandle(d.BlockByHandle(h), out);
}
bool DwgLayerByHandle(Drawing& d, Handle h, LayerRecord& out) {
  return FetchByHandle(d.LayerByHandle(h), out);
}
bool DwgLinetypeByHandle(Drawing& d, Handle h, LineTypeRecord& out) {
  return FetchByHandle(d.LineTypeByHandle(h), out);
}
bool DwgObjectByHandle(Drawing& d, Handle h, MLineStyleObject& out) {
  return FetchByHandle(d.MLineStyleByHandle(h), out);
}

// An unknown name gives 0 and sets no error, unlike the look-ups by handle above.
Handle DwgFindBlockByName(Drawing& d, std::string_view name) {
  BlockRecord* b = d.BlockByName(name);
  return b ? b->handle : 0;
}

// --- defaults -------------------------------------------------------------------

void DwgLinetypeDefaults(Drawing&, LineTypeRecord& rec) {
  rec = LineTypeRecord{};
  rec.alignment = 'A';
  rec.flags = 64;
}

void DwgLayerDefaults(Drawing& d, LayerRecord& rec) {
  rec = LayerRecord{};
  rec.colour = 7;
  // The first line type of the table, or 0 when the table is empty.
  rec.lineType = d.lineTypes.empty() ? 0 : d.lineTypes.front().handle;
}

void DwgTextStyleDefaults(Drawing&, TextStyleRecord& rec) {
  rec = TextStyleRecord{};
  rec.fontFile = kit::Get().defaultFontFile;
}

void DwgDimStyleDefaults(Drawing& d, DimStyleRecord& rec) {
  rec = DimStyleRecord{};
  rec.name = "STANDARD";
  rec.vars = kit::Get().dimDefaults;
  // The style's handle is stored as hexadecimal text, the form DimStyleRecord::GetHandle parses:
  // handle 31 becomes "1F". Without a STANDARD text style, group 340 stays as the kit's defaults
  // have it.
  if (TextStyleRecord* s = d.TextStyleByName("STANDARD")) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(s->handle));
    rec.Set(340, buf);
  }
}

void DwgBlockHeaderDefaults(Drawing&, BlockRecord& rec) { rec = BlockRecord{}; }

// `header.type` is input and decides which body `data` receives; the other header fields are
// reset. A type without a branch of its own gets EmptyData.
void DwgEntityDefaults(Drawing& d, EntityHeader& header, EntityBody& data) {
  const std::int16_t type = header.type;
  header = EntityHeader{};
  header.type = type;
  if (LayerRecord* zero = d.LayerByName("0")) header.layer = zero->handle;
  // HATCH and LWPOLYLINE have type codes held by the drawing rather than constants, so those two
  // are recognised by name.
  const std::string name = d.EntityName(type);
  if (type == kEntLine || type == kEnt3dLine)
    data = LineData{};
  else if (type == kEntPoint)
    data = PointData{};
  else if (type == kEntCircle)
    data = CircleData{};
  else if (type == kEntArc)
    data = ArcData{};
  else if (type == kEntEllipse)
    data = EllipseData{};
  else if (type == kEntSpline)
    data = SplineData{};
  else if (type == kEntText || type == kEntAttdef || type == kEntAttrib) {
    TextData t;
    if (TextStyleRecord* s = d.TextStyleByName("STANDARD")) t.style = s->handle;
    data = t;
  } else if (type == kEntMText) {
    MTextData t;
    if (TextStyleRecord* s = d.TextStyleByName("STANDARD")) t.style = s->handle;
    data = t;
  } else if (type == kEntSolid || type == kEntTrace || type == kEnt3dFace)
    data = FaceData{};
  else if (type == kEntPolyline)
    data = PolylineData{};
  else if (type == kEntVertex)
    data = VertexData{};
  else if (name == "LWPOLYLINE")
    data = LwPolylineData{};
  else if (type == kEntLeader) {
    LeaderData l;
    if (DimStyleRecord* s = d.DimStyleByName("STANDARD")) l.dimStyle = s->handle;
    data = l;
  } else if (name == "HATCH")
    data = HatchData{};
  else if (type == kEntInsert)
    data = InsertData{};
  else if (type == kEntDimension) {
    DimensionData dim;
    if (DimStyleRecord* s = d.DimStyleByName("STANDARD")) dim.style = s->handle;
    data = dim;
  } else if (type == kEntMLine) {
    MLineData m;
    // The element count is taken from the style along with its handle so that the two agree;
    // without a STANDARD style both keep the MLineData defaults.
    if (MLineStyleObject* s = d.MLineStyleByName("STANDARD")) {
      m.style = s->handle;
      m.styleElements = static_cast<std::int16_t>(s->elements.size());
    }
    data = m;
  } else if (type == kEntBlock)
    data = BlockData{};
  else
    data = EmptyData{};
}

// --- adds, replacement, deletion ------------------------------------------------

bool DwgAddLinetype(Drawing& d, const LineTypeRecord& rec) {
  return AddRecord(d, d.lineTypes, rec, "line type");
}
bool DwgAddLayer(Drawing& d, const LayerRecord& rec) {
  return AddRecord(d, d.layers, rec, "layer");
}
bool DwgAddTextStyle(Drawing& d, const TextStyleRecord& rec) {
  return AddRecord(d, d.textStyles, rec, "text style");
}
bool DwgAddDimStyle(Drawing& d, const DimStyleRecord& rec) {
  return AddRecord(d, d.dimStyles, rec, "dimension style");
}
bool DwgAddAppId(Drawing& d, const AppIdRecord& rec) {
  return AddRecord(d, d.appIds, rec, "application");
}

namespace {

// The add of a block, `taken(name)` answering whether a block holds the
// name (ignoring case).
template <class Taken>
bool AddBlock(Drawing& d, const BlockRecord& rec, Taken taken) {
  // An empty name skips the numbering and is refused by AddNamedRecord below. An anonymous name
  // that is still free is kept as it is.
  if ((rec.flags & 1) && !rec.name.empty() && taken(rec.name)) {
    // Anonymous blocks may share a name ("*OBDR" for every dimension
    // picture); the drawing numbers them, keeping the anonymous flag.
    BlockRecord numbered = rec;
    // With "*OBDR" and "*OBDR1" taken, n = 1 is passed over and n = 2 gives "*OBDR2".
    for (std::uint32_t n = 1;; ++n) {
      numbered.name = rec.name + std::to_string(n);
      if (!taken(numbered.name)) break;
    }
    // The numbered name is free, so this second call passes the branch by and goes on to the add.
    return AddBlock(d, numbered, taken);
  }
  if (!AddNamedRecord(d, d.blocks, rec, "block", taken)) return false;
  // The record was just pushed to the end. The reference holds as long as nothing else is added to
  // `blocks` in this function.
  BlockRecord& b = d.blocks.back();
  // Handles the record brings are passed before fresh ones are given, so
  // that END does not take the handle BEGIN was given.
  d.NoteHandle(b.beginHandle);
  d.NoteHandle(b.endHandle);
  for (const auto& e : b.entities) d.NoteHandle(e.header.handle);
  if (b.beginHandle == 0) b.beginHandle = d.NewHandle();
  if (b.endHandle == 0) b.endHandle = d.NewHandle();
  if (b.layer == 0)
    if (LayerRecord* zero = d.LayerByName("0")) b.layer = zero->handle;
  // The owner is set to the new block whatever the record brought, since the block's handle may
  // have been given only now.
  for (auto& e : b.entities) {
    if (e.header.handle == 0) e.header.handle = d.NewHandle();
    e.header.owner = b.handle;
  }
  // Comes last, when no handle is 0 any more. Until it runs, the holder count lacks the entities
  // that were pushed with the record.
  IndexBlockContents(d, b);
  return true;
}

}  // namespace

bool DwgAddBlock(Drawing& d, const BlockRecord& rec) {
  return AddBlock(d, rec, [&d](std::string_view name) { return d.BlockByName(name) != nullptr; });
}

// Asks `names` instead of the drawing, so `names` must describe the drawing as it stands now.
bool DwgAddBlock(Drawing& d, const BlockRecord& rec, BlockNames& names) {
  if (!AddBlock(d, rec, [&names](std::string_view name) { return names.Find(name) != 0; }))
    return false;
  // Read back from the list because the handle may be fresh and an anonymous name may have been
  // numbered, so `rec` can differ from what was added.
  names.Added(d.blocks.back().handle, d.blocks.back().name);
  return true;
}

namespace {

// Writes `rec` over the block record `b` (same handle): the entities stay
// when `rec` brings none, and so do the BLOCK and END handles it leaves 0.
void ReplaceBlockRecord(Drawing& d, BlockRecord& b, const BlockRecord& rec) {
  std::vector<Entity> keep;
  // Moved out before the assignment below would destroy them. An empty entity list thus means
  // "keep", and a block cannot be emptied this way.
  if (rec.entities.empty()) keep = std::move(b.entities);
  // Copied before `b` is overwritten, to fill in what `rec` leaves 0.
  const Handle begin = b.beginHandle, end = b.endHandle;
  d.IndexRemoved(b);
  b = rec;
  if (!keep.empty()) b.entities = std::move(keep);
  if (b.beginHandle == 0) b.beginHandle = begin;
  if (b.endHandle == 0) b.endHandle = end;
  d.IndexAdded(b.handle);
  IndexBlockContents(d, b);
}

}  // namespace

bool DwgReplaceBlock(Drawing& d, const BlockRecord& rec) {
  // Takes in the name of every block for one replacement; a caller with many to make should build
  // one BlockNames and use the other overload.
  BlockNames names(d);
  return DwgReplaceBlock(d, rec, names);
}

// Several blocks may share a name, so each upper-cased name maps to a list of handles, in the
// order of the block list.
BlockNames::BlockNames(const Drawing& d) {
  holders_.reserve(d.blocks.size());
  for (const BlockRecord& b : d.blocks) holders_[UpperName(b.name)].push_back(b.handle);
}

// `except` lets a block being replaced keep its own name: the name is free when that block is its
// sole holder.
bool BlockNames::TakenByOther(std::string_view name, Handle except) const {
  const auto it = holders_.find(UpperName(name));
  if (it == holders_.end()) return false;
  for (const Handle h : it->second)
    if (h != except) return true;
  return false;
}

// front() has something to read because Removed drops a name together with its last holder. With
// several holders the earliest entered is returned.
Handle BlockNames::Find(std::string_view name) const {
  const auto it = holders_.find(UpperName(name));
  return it == holders_.end() ? 0 : it->second.front();
}

void BlockNames::Added(Handle h, std::string_view name) { holders_[UpperName(name)].push_back(h); }

// A name or handle that is not held changes nothing. Erasing the emptied list keeps the rule Find
// relies on.
void BlockNames::Removed(Handle h, std::string_view name) {
  if (const auto it = holders_.find(UpperName(name)); it != holders_.end()) {
    std::vector<Handle>& held = it->second;
    if (const auto at = std::find(held.begin(), held.end(), h); at != held.end()) held.erase(at);
    if (held.empty()) holders_.erase(it);
  }
}

// A change of case alone ends under the same key, with the handle moved behind any other holders
// of that name.
void BlockNames::Renamed(Handle h, std::string_view was, std::string_view now) {
  Removed(h, was);
  Added(h, now);
}

// The checks come before the first change, so a refused replacement leaves both the drawing and
// `names` as they were.
bool DwgReplaceBlock(Drawing& d, const BlockRecord& rec, BlockNames& names) {
  BlockRecord* b = d.BlockByHandle(rec.handle);
  if (!b) return Fail(kKitNoSuchRecord);
  if (rec.name.empty()) return Fail(kKitBadArgument, "block without a name");
  if (names.TakenByOther(rec.name, rec.handle)) return Fail(kKitDuplicateName, rec.name);
  // A copy, since ReplaceBlockRecord overwrites the record and Renamed still needs the old name.
  const std::string was = b->name;
  ReplaceBlockRecord(d, *b, rec);
  names.Renamed(rec.handle, was, rec.name);
  return true;
}

bool DwgDeleteBlock(Drawing& d, Handle h, BlockNames& names) {
  const BlockRecord* b = h ? d.BlockByHandle(h) : nullptr;
  // Copied while the record still exists; `names` is changed only after the deletion has
  // succeeded.
  const std::string name = b ? b->name : std::string();
  if (!DwgDeleteBlock(d, h)) return false;
  names.Removed(h, name);
  return true;
}

bool DwgDeleteBlock(Drawing& d, Handle h) {
  // Starts behind model and paper space, so asking to delete either of them ends in
  // kKitNoSuchRecord.
  for (std::size_t i = 2; i < d.blocks.size(); ++i)
    if (d.blocks[i].handle == h) {
      // Must come before the erase, as it reads the record's handles and entities.
      d.IndexRemoved(d.blocks[i]);
      d.blocks.erase(d.blocks.begin() + static_cast<std::ptrdiff_t>(i));
      // Blocks behind the gap move down one place. With the cursor at 5 and block 3 deleted, the
      // next block now stands at 4; without this step the walk would skip it. A cursor equal to i
      // already points at the follower.
      if (d.blockCursor > i) --d.blockCursor;
      return true;
    }
  return Fail(kKitNoSuchRecord);
}

Handle DwgNextHandle(Drawing& d) {
  const Handle h = d.NewHandle();
  // Reserves the handle, so that a later add or DwgEntityListAppend bringing it is accepted.
  d.issued.insert(h);
  return h;
}

// Index 0 is paper space and 1 is model space; 0 is returned as the handle on failure.
Handle DwgSpaceBlockHandle(Drawing& d, std::int16_t index) {
  if (d.blocks.size() < 2 || index < 0 || index > 1) {
    Fail(kKitNoSuchRecord, "no model or paper space");
    return 0;
  }
  return index == 0 ? d.PaperSpace().handle : d.ModelSpace().handle;
}

std::int16_t DwgHatchTypeCode(const Drawing& d) { return d.hatchType; }
std::int16_t DwgLwPolylineTypeCode(const Drawing& d) { return d.lwPolylineType; }

bool DwgLayerState(Drawing& d, Handle layer, bool& on, bool& frozen, bool& frozenNew,
                   bool& locked) {
  LayerRecord* l = d.LayerByHandle(layer);
  if (!l) return Fail(kKitNoSuchRecord);
  // The sign of the colour holds the on/off state and its magnitude the colour itself.
  on = l->colour >= 0;
  frozen = (l->flags & 1) != 0;
  frozenNew = (l->flags & 2) != 0;
  locked = (l->flags & 4) != 0;
  return true;
}

bool DwgSetLayerState(Drawing& d, Handle layer, bool on, bool frozen, bool frozenNew, bool locked) {
  LayerRecord* l = d.LayerByHandle(layer);
  if (!l) return Fail(kKitNoSuchRecord);
  std::int16_t colour = static_cast<std::int16_t>(std::abs(l->colour));
  // Zero has no sign to carry the off state, so it becomes 7, and -7 when the layer is off.
  if (colour == 0) colour = 7;
  l->colour = on ? colour : static_cast<std::int16_t>(-colour);
  // Replaces the three state bits and keeps the others: flags 68 with just `frozen` asked for
  // become 64 | 1 = 65.
  l->flags = static_cast<std::int16_t>((l->flags & ~7) | (frozen ? 1 : 0) | (frozenNew ? 2 : 0) |
                                       (locked ? 4 : 0));
  return true;
}

// --- entity lists -----------------------------------------------------------------

bool DwgBlockEntityList(Drawing& d, Handle block, EntityList& out) {
  const BlockRecord* b = d.BlockByHandle(block);
  if (!b) return Fail(kKitNoSuchRecord);
  // Position 0 stands before the BLOCK entity. The last member is the block's place in the list, a
  // hint BlockOfList checks before use.
  out = EntityList{block, 0, static_cast<std::size_t>(b - d.blocks.data())};
  return true;
}

namespace {

// The block a list walks: where it stood last time when it still stands
// there, else found by its handle (and its place noted).
BlockRecord* BlockOfList(Drawing& d, EntityList& list) {
  // The handle is compared because a deletion may have put another block in this place.
  if (list.where < d.blocks.size() && list.block != 0 && d.blocks[list.where].handle == list.block)
    return &d.blocks[list.where];
  BlockRecord* b = d.BlockByHandle(list.block);
  if (b) list.where = static_cast<std::size_t>(b - d.blocks.data());
  return b;
}

}  // namespace

// The walk hands out the BLOCK entity first, then the entities, then ENDBLK.
bool DwgEntityListNext(Drawing& d, EntityList& list, EntityHeader& header, EntityBody& data) {
  BlockRecord* b = BlockOfList(d, list);
  if (!b) return Fail(kKitNoSuchRecord);
  // With three entities, position 0 is BLOCK, 1 to 3 are entities[0] to [2], 4 is ENDBLK, and 5
  // ends the walk without setting an error. The size is read anew on each call, so entities
  // appended before ENDBLK is handed out are still visited.
  const std::size_t n = b->entities.size();
  if (list.position > n + 1) return false;
  const std::size_t at = list.position++;
  if (at == 0 || at == n + 1) {
    // BLOCK and ENDBLK are not stored as entities, so their headers are put together from the
    // block's own fields.
    header = EntityHeader{};
    header.type = at == 0 ? kEntBlock : kEntEndBlk;
    header.handle = at == 0 ? b->beginHandle : b->endHandle;
    header.owner = b->handle;
    header.layer = b->layer;
    if (at == 0)
      data = BlockData{b->name, b->flags, b->base, b->xrefPath, b->description};
    else
      data = EmptyData{};
    return true;
  }
  header = b->entities[at - 1].header;
  data = b->entities[at - 1].data;
  return true;
}

// Looks at the entity the next DwgEntityListNext will hand out, without moving on; null when that
// is BLOCK or ENDBLK. The pointer goes stale once the block's entity vector grows.
const Entity* DwgEntityListPeek(Drawing& d, EntityList& list) {
  const BlockRecord* b = BlockOfList(d, list);
  if (!b || list.position == 0 || list.position > b->entities.size()) return nullptr;
  return &b->entities[list.position - 1];
}

bool DwgEntityListAppend(Drawing& d, EntityList& list, const EntityHeader& header,
                         const EntityBody& data) {
  BlockRecord* b = BlockOfList(d, list);
  if (!b) return Fail(kKitNoSuchRecord);
  // The rule of AddRecordOfFreeName: a reserved handle is used up, another must not be in use yet.
  if (header.handle != 0 && !d.issued.erase(header.handle) && d.HasHandle(header.handle))
    return Fail(kKitBadArgument, "handle in use");
  // A BLOCK entity is not stored but updates the block: base point from the body, handle and layer
  // from the header when they are not 0. The name in the body is not applied.
  if (header.type == kEntBlock) {
    if (const auto* bd = std::get_if<BlockData>(&data)) b->base = bd->base;
    if (header.handle) {
      // The holder count stays as it is, since BEGIN and END handles are not part of it.
      d.IndexReplaced(b->beginHandle, header.handle);
      b->beginHandle = header.handle;
    }
    if (header.layer) b->layer = header.layer;
    d.NoteHandle(header.handle);
    return true;
  }
  if (header.type == kEntEndBlk) {
    if (header.handle) {
      d.IndexReplaced(b->endHandle, header.handle);
      b->endHandle = header.handle;
    }
    d.NoteHandle(header.handle);
    return true;
  }
  Entity e{header, data};
  if (e.header.handle == 0) e.header.handle = d.NewHandle();
  d.NoteHandle(e.header.handle);
  // Owner and paper-space flag follow from the block appended to, whatever the caller's header
  // says.
  e.header.owner = b->handle;
  e.header.paperSpace = b == &d.PaperSpace();
  d.IndexAdded(e.header.handle);
  b->entities.push_back(std::move(e));
  return true;
}

// --- geometry, chunks, hexadecimal ------------------------------------------------

void DwgArcBulge(Point2 start, Point2 end, Point2 centre, double& bulge) {
  const double a0 = std::atan2(start.y - centre.y, start.x - centre.x);
  const double a1 = std::atan2(end.y - centre.y, end.x - centre.x);
  // The sweep is wrapped into (-pi, pi], so the shorter way round is taken. From 170 to -170
  // degrees the difference is -340, which wraps to +20.
  double sweep = a1 - a0;
  const double twoPi = 2 * M_PI;
  while (sweep <= -M_PI) sweep += twoPi;
  while (sweep > M_PI) sweep -= twoPi;
  // A quarter turn counter-clockwise gives tan(pi/8), about 0.414; a half turn gives 1; equal
  // points give 0.
  bulge = std::tan(sweep / 4);
}

ChunkList DwgChunkListNew() { return ChunkList{}; }
ChunkWriter DwgChunkWriterOpen(ChunkList& list) { return ChunkWriter(list); }
void DwgChunkWrite2(ChunkWriter& w, std::int16_t v) { w.Write2(v); }
void DwgChunkWrite4(ChunkWriter& w, std::int32_t v) { w.Write4(v); }
void DwgChunkWrite8(ChunkWriter& w, double v) { w.Write8(v); }
void DwgChunkWrite16(ChunkWriter& w, Point2 p) { w.Write16(p); }
// Has no work of its own, so leaving it out changes nothing.
void DwgChunkWriterClose(ChunkWriter&) {}

// An odd length or too little room is refused before a byte is written; a bad digit stops midway,
// with `count` telling how many bytes were stored. Empty text succeeds with count 0. "1F" gives 1
// << 4 | 15 = 31.
bool DwgHexToBytes(std::string_view hex, std::uint8_t* out, std::size_t capacity,
                   std::size_t& count) {
  count = 0;
  if (hex.size() % 2 != 0 || hex.size() / 2 > capacity) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[count++] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return true;
}

}  // namespace cad
