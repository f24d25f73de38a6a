/*
 * Finds and edits the records of a drawing in memory. Header variables and dimension-style values
 * are kept as text groups, parsed when read and formatted when set. Tables are searched by handle
 * or by name, ignoring ASCII case, while blocks go through per-thread position maps that check a
 * hit against the list and fall back to a plain search. The set of handles in use is built by the
 * first HasHandle and kept up by IndexAdded, IndexRemoved and IndexReplaced; its holder count has
 * to follow HandleHolders, or the next HasHandle builds it afresh.
 */
#include "platform/cadkit/drawing.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <unordered_map>
#include "platform/cadkit/handle_slots.h"

namespace cad {

namespace {

// Spaces are skipped by hand because std::from_chars does not accept them. Text after the number
// is ignored, so "2.5 mm" gives 2.5; text without a number, or out of range, gives the fallback.
double ParseReal(const std::string& s, double fallback) {
  double v = fallback;
  const char* b = s.data();
  while (b < s.data() + s.size() && *b == ' ') ++b;
  auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
  return ec == std::errc() ? v : fallback;
}

// Stops at the first character that is not a digit: "12.7" gives 12.
std::int64_t ParseInt(const std::string& s, std::int64_t fallback) {
  std::int64_t v = fallback;
  const char* b = s.data();
  while (b < s.data() + s.size() && *b == ' ') ++b;
  auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
  return ec == std::errc() ? v : fallback;
}

// Hexadecimal without a prefix: "1F" gives 31. Unreadable text gives 0, which stands for no
// handle.
Handle ParseHandle(const std::string& s) {
  Handle v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  return ec == std::errc() ? v : 0;
}

std::string HandleText(Handle h) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(h));
  return buf;
}

template <class T>
T* ByHandle(std::vector<T>& v, Handle h) {
  // Without this test, 0 would match a record that has not been given a handle yet.
  if (h == 0) return nullptr;
  for (auto& r : v)
    if (r.handle == h) return &r;
  return nullptr;
}

// The first match wins where names repeat. The pointer leads into the vector and goes stale when
// the table grows.
template <class T>
T* ByName(std::vector<T>& v, std::string_view name) {
  for (auto& r : v)
    if (SameName(r.name, name)) return &r;
  return nullptr;
}

}  // namespace

// Seventeen significant digits are enough to bring any double back unchanged; 0.1 is written as
// 0.10000000000000001.
std::string RealText(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string_view VersionName(std::int16_t code) {
  switch (code) {
    case kVersionAC1009:
      return "AC1009";
    case kVersionAC1012:
      return "AC1012";
    case kVersionAC1014:
      return "AC1014";
    case kVersionAC1015:
      return "AC1015";
    default:
      return "";
  }
}

// Must fold exactly the letters SameName folds: the name maps use this as their key, and a match
// is then confirmed with SameName. Bytes outside a to z are left alone.
std::string UpperName(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return key;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// --- header variables ---------------------------------------------------------

const HeaderVar* HeaderVars::Find(std::string_view name) const {
  for (const auto& v : vars)
    if (SameName(v.name, name)) return &v;
  return nullptr;
}

// Reads the first group of the variable; a missing variable, one without groups and unreadable
// text all give the fallback.
double HeaderVars::GetReal(std::string_view name, double fallback) const {
  const HeaderVar* v = Find(name);
  return v && !v->groups.empty() ? ParseReal(v->groups[0].value, fallback) : fallback;
}

std::int32_t HeaderVars::GetInt(std::string_view name, std::int32_t fallback) const {
  const HeaderVar* v = Find(name);
  return v && !v->groups.empty() ? static_cast<std::int32_t>(ParseInt(v->groups[0].value, fallback))
                                 : fallback;
}

std::string HeaderVars::GetString(std::string_view name, std::string_view fallback) const {
  const HeaderVar* v = Find(name);
  return v && !v->groups.empty() ? v->groups[0].value : std::string(fallback);
}

// The tens of the group code choose the coordinate: 10 to 19 is x, 20 to 29 is y, 30 to 39 is z. A
// coordinate without a group keeps the value Point3 starts with.
Point3 HeaderVars::GetPoint(std::string_view name) const {
  Point3 p;
  const HeaderVar* v = Find(name);
  if (!v) return p;
  for (const auto& g : v->groups) {
    if (g.code >= 10 && g.code < 20)
      p.x = ParseReal(g.value, 0);
    else if (g.code >= 20 && g.code < 30)
      p.y = ParseReal(g.value, 0);
    else if (g.code >= 30 && g.code < 40)
      p.z = ParseReal(g.value, 0);
  }
  return p;
}

Handle HeaderVars::GetHandle(std::string_view name) const {
  const HeaderVar* v = Find(name);
  return v && !v->groups.empty() ? ParseHandle(v->groups[0].value) : 0;
}

namespace {
// Clears the old groups, so a setter replaces the value rather than adding to it, while the
// variable keeps its place and spelling. The reference is good until another variable is added.
HeaderVar& Slot(HeaderVars& h, std::string_view name) {
  for (auto& v : h.vars)
    if (SameName(v.name, name)) {
      v.groups.clear();
      return v;
    }
  h.vars.push_back({std::string(name), {}});
  return h.vars.back();
}
}  // namespace

void HeaderVars::SetReal(std::string_view name, double v, int code) {
  Slot(*this, name).groups.push_back({static_cast<std::int16_t>(code), RealText(v)});
}
void HeaderVars::SetInt(std::string_view name, std::int32_t v, int code) {
  Slot(*this, name).groups.push_back({static_cast<std::int16_t>(code), std::to_string(v)});
}
void HeaderVars::SetString(std::string_view name, std::string_view v, int code) {
  Slot(*this, name).groups.push_back({static_cast<std::int16_t>(code), std::string(v)});
}
// Without `with_z` no group 30 is written, and a z from an earlier value is gone too, as Slot has
// cleared it.
void HeaderVars::SetPoint(std::string_view name, Point3 p, bool with_z) {
  HeaderVar& v = Slot(*this, name);
  v.groups.push_back({10, RealText(p.x)});
  v.groups.push_back({20, RealText(p.y)});
  if (with_z) v.groups.push_back({30, RealText(p.z)});
}
// Written as hexadecimal text, which GetHandle parses back.
void HeaderVars::SetHandle(std::string_view name, Handle h, int code) {
  Slot(*this, name).groups.push_back({static_cast<std::int16_t>(code), HandleText(h)});
}

// --- dimension styles ---------------------------------------------------------

const RawGroup* DimStyleRecord::Find(int code) const {
  for (const auto& g : vars)
    if (g.code == code) return &g;
  return nullptr;
}
double DimStyleRecord::GetReal(int code, double fallback) const {
  const RawGroup* g = Find(code);
  return g ? ParseReal(g->value, fallback) : fallback;
}
std::int32_t DimStyleRecord::GetInt(int code, std::int32_t fallback) const {
  const RawGroup* g = Find(code);
  return g ? static_cast<std::int32_t>(ParseInt(g->value, fallback)) : fallback;
}
std::string DimStyleRecord::GetString(int code) const {
  const RawGroup* g = Find(code);
  return g ? g->value : std::string();
}
Handle DimStyleRecord::GetHandle(int code) const {
  const RawGroup* g = Find(code);
  return g ? ParseHandle(g->value) : 0;
}
// Overwrites the first group with this code, the one Find returns, and keeps its place; a new code
// goes to the end.
void DimStyleRecord::Set(int code, std::string value) {
  for (auto& g : vars)
    if (g.code == code) {
      g.value = std::move(value);
      return;
    }
  vars.push_back({static_cast<std::int16_t>(code), std::move(value)});
}

// --- the drawing ----------------------------------------------------------------

Drawing::Drawing() = default;

LineTypeRecord* Drawing::LineTypeByHandle(Handle h) { return ByHandle(lineTypes, h); }
LayerRecord* Drawing::LayerByHandle(Handle h) { return ByHandle(layers, h); }
TextStyleRecord* Drawing::TextStyleByHandle(Handle h) { return ByHandle(textStyles, h); }
DimStyleRecord* Drawing::DimStyleByHandle(Handle h) { return ByHandle(dimStyles, h); }
namespace {

// Where the blocks of the drawing last looked up stand, by handle and by
// name (ASCII letters upper-cased), so that a drawing of thousands of
// blocks is not searched from its start for each one. The list only grows
// at its end while a file is read; any other change shows when an entry
// no longer names what it indexes, and the index is made afresh. A name or
// handle the index does not hold is searched in the list itself. The two
// maps are made each on its first look-up: a drawing whose blocks are only
// looked up by handle (as an import does) never hashes their names.
// Block positions by name, in a map.
class NameSlots {
 public:
  void clear() { at_.clear(); }
  void reserve(std::size_t n) { at_.reserve(n); }
  // Keeps the position entered first, so a repeated name leads to the earliest block, as a search
  // from the start would.
  void try_emplace(std::string key, std::size_t at) { at_.try_emplace(std::move(key), at); }
  const std::size_t* find(const std::string& key) const {
    const auto it = at_.find(key);
    return it == at_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<std::string, std::size_t> at_;
};

template <class Key>
struct BlockMap {
  // Tells by its address which list was indexed; it is compared but not read through.
  const std::vector<BlockRecord>* blocks = nullptr;
  // How many blocks from the start of the list have been taken in so far.
  std::size_t indexed = 0;
  std::conditional_t<std::is_same_v<Key, Handle>, HandleSlots<std::size_t>, NameSlots> at;
};
// One per thread, so look-ups need no lock on the maps. Each holds a single drawing's blocks:
// going back and forth between two drawings builds it anew at every change.
thread_local BlockMap<Handle> tBlocksByHandle;
thread_local BlockMap<std::string> tBlocksByName;

// The second parameter is there to choose the overload by the map's key type; its value is not
// used.
Handle KeyOf(const BlockRecord& b, const BlockMap<Handle>&) { return b.handle; }
std::string KeyOf(const BlockRecord& b, const BlockMap<std::string>&) { return UpperName(b.name); }

template <class Key>
BlockMap<Key>& IndexOf(BlockMap<Key>& index, const std::vector<BlockRecord>& blocks, bool afresh) {
  // Starts over for another list, or when the list has become shorter than the part already
  // indexed.
  if (afresh || index.blocks != &blocks || index.indexed > blocks.size()) {
    index.blocks = &blocks;
    index.indexed = 0;
    index.at.clear();
    // Made from the whole list at once: room for every block up front.
    index.at.reserve(blocks.size());
  }
  // Takes in just the blocks appended since the last call, so reading a file does not index the
  // list again at each look-up.
  for (; index.indexed < blocks.size(); ++index.indexed) {
    const BlockRecord& b = blocks[index.indexed];
    // A handle of 0 or an empty name is not a key, so such blocks are passed over.
    if (Key key = KeyOf(b, index); key != Key{})
      index.at.try_emplace(std::move(key), index.indexed);
  }
  return index;
}

template <class Key, class Matches>
BlockRecord* IndexedBlock(BlockMap<Key>& index, std::vector<BlockRecord>& blocks, const Key& key,
                          Matches matches) {
  // The first round uses the index as it stands. If its entry no longer fits the block found
  // there, the second round builds the index afresh and tries once more.
  for (const bool afresh : {false, true}) {
    const std::size_t* at = IndexOf(index, blocks, afresh).at.find(key);
    // A miss does not cause a rebuild; the callers then search the list themselves.
    if (!at) return nullptr;
    if (*at < blocks.size() && matches(blocks[*at])) return &blocks[*at];
  }
  return nullptr;
}

}  // namespace

BlockRecord* Drawing::BlockByHandle(Handle h) {
  if (h == 0) return nullptr;
  if (BlockRecord* b = IndexedBlock(tBlocksByHandle, blocks, h,
                                    [h](const BlockRecord& r) { return r.handle == h; }))
    return b;
  // Finds a block whose handle was set after the index had passed it.
  return ByHandle(blocks, h);
}
MLineStyleObject* Drawing::MLineStyleByHandle(Handle h) { return ByHandle(mlineStyles, h); }
DictionaryObject* Drawing::DictionaryByHandle(Handle h) { return ByHandle(dictionaries, h); }
BlockRecord* Drawing::BlockByName(std::string_view name) {
  // Model and paper space lead the list: asked for by name, they are the
  // first match without the index.
  for (std::size_t i = 0; i < 2 && i < blocks.size(); ++i)
    if (SameName(blocks[i].name, name)) return &blocks[i];
  if (BlockRecord* b =
          IndexedBlock(tBlocksByName, blocks, UpperName(name),
                       [name](const BlockRecord& r) { return SameName(r.name, name); }))
    return b;
  // Finds a block that was renamed after it was indexed.
  return ByName(blocks, name);
}
LayerRecord* Drawing::LayerByName(std::string_view name) { return ByName(layers, name); }
LineTypeRecord* Drawing::LineTypeByName(std::string_view name) { return ByName(lineTypes, name); }
TextStyleRecord* Drawing::TextStyleByName(std::string_view name) {
  return ByName(textStyles, name);
}
DimStyleRecord* Drawing::DimStyleByName(std::string_view name) { return ByName(dimStyles, name); }
AppIdRecord* Drawing::AppIdByName(std::string_view name) { return ByName(appIds, name); }
MLineStyleObject* Drawing::MLineStyleByName(std::string_view name) {
  return ByName(mlineStyles, name);
}

// Counts records and entities, not handles: a block with three entities counts four, and its BEGIN
// and END handles are left out. The Index methods have to keep to the same sum.
std::size_t Drawing::HandleHolders() const {
  std::size_t n = lineTypes.size() + layers.size() + textStyles.size() + dimStyles.size() +
                  appIds.size() + viewports.size() + views.size() + ucss.size() +
                  dictionaries.size() + mlineStyles.size() + otherObjects.size();
  for (const auto& b : blocks) n += 1 + b.entities.size();
  return n;
}

bool Drawing::HasHandle(Handle h) const {
  if (h == 0) return false;
  const std::size_t holders = HandleHolders();
  // A differing count shows that records came or went without the Index methods being told. A
  // handle changed in place leaves the count alone and does not show here.
  if (indexedHolders_ != holders) {
    handleIndex_.clear();
    // Two more per block make room for the BEGIN and END handles, which the holder count leaves
    // out.
    handleIndex_.reserve(holders + 2 * blocks.size());
    auto add = [this](const auto& v) {
      for (const auto& r : v) handleIndex_.insert(r.handle);
    };
    add(lineTypes), add(layers), add(textStyles), add(dimStyles), add(appIds), add(blocks);
    add(viewports), add(views), add(ucss), add(dictionaries), add(mlineStyles);
    add(otherObjects);
    for (const auto& b : blocks) {
      handleIndex_.insert(b.beginHandle);
      handleIndex_.insert(b.endHandle);
      for (const auto& e : b.entities) handleIndex_.insert(e.header.handle);
    }
    // Records without a handle have entered 0, which is not a handle in use.
    handleIndex_.erase(0);
    indexedHolders_ = holders;
  }
  return handleIndex_.count(h) != 0;
}

void Drawing::IndexAdded(Handle h) {
  if (indexedHolders_ == kNoIndex) return;  // built when first needed
  // Counted even when the handle is 0, because HandleHolders counts the record whatever its
  // handle.
  ++indexedHolders_;
  if (h) handleIndex_.insert(h);
}

void Drawing::IndexRemoved(const BlockRecord& b) {
  if (indexedHolders_ == kNoIndex) return;
  // Takes off what HandleHolders counts for this block, so the entities have to be still in the
  // record.
  indexedHolders_ -= 1 + b.entities.size();
  handleIndex_.erase(b.handle);
  handleIndex_.erase(b.beginHandle);
  handleIndex_.erase(b.endHandle);
  for (const auto& e : b.entities) handleIndex_.erase(e.header.handle);
}

// The count stays, as no record comes or goes. With `was` 0 the new handle is just added; with
// `now` 0 the old one is just dropped.
void Drawing::IndexReplaced(Handle was, Handle now) {
  if (indexedHolders_ == kNoIndex || was == now) return;
  if (was) handleIndex_.erase(was);
  if (now) handleIndex_.insert(now);
}

namespace {
struct NamedType {
  std::int16_t type;
  const char* name;
};
// HATCH and LWPOLYLINE are missing here because their codes are fields of the drawing; EntityName
// and EntityTypeOf deal with them before they search this table.
constexpr NamedType kEntityNames[] = {
    {kEntLine, "LINE"},
    {kEntPoint, "POINT"},
    {kEntCircle, "CIRCLE"},
    {kEntShape, "SHAPE"},
    {kEntEllipse, "ELLIPSE"},
    {kEntSpline, "SPLINE"},
    {kEntText, "TEXT"},
    {kEntArc, "ARC"},
    {kEntTrace, "TRACE"},
    {kEntRegion, "REGION"},
    {kEntSolid, "SOLID"},
    {kEntBlock, "BLOCK"},
    {kEntEndBlk, "ENDBLK"},
    {kEntInsert, "INSERT"},
    {kEntAttdef, "ATTDEF"},
    {kEntAttrib, "ATTRIB"},
    {kEntSeqend, "SEQEND"},
    {kEntPolyline, "POLYLINE"},
    {kEntVertex, "VERTEX"},
    {kEnt3dLine, "3DLINE"},
    {kEnt3dFace, "3DFACE"},
    {kEntDimension, "DIMENSION"},
    {kEntViewport, "VIEWPORT"},
    {kEnt3dSolid, "3DSOLID"},
    {kEntRay, "RAY"},
    {kEntXline, "XLINE"},
    {kEntMText, "MTEXT"},
    {kEntLeader, "LEADER"},
    {kEntTolerance, "TOLERANCE"},
    {kEntMLine, "MLINE"},
    {kEntBody, "BODY"},
};
}  // namespace

// An unknown type gives an empty string rather than null, so EntityName can build a std::string
// from the result.
const char* EntityDxfName(std::int16_t type) {
  for (const auto& n : kEntityNames)
    if (n.type == type) return n.name;
  return "";
}

std::string Drawing::EntityName(std::int16_t type) const {
  if (type == hatchType) return "HATCH";
  if (type == lwPolylineType) return "LWPOLYLINE";
  return EntityDxfName(type);
}

// Compares exactly, unlike the record look-ups: "line" in lower case gives kEntOther, as does a
// name not in the table.
std::int16_t Drawing::EntityTypeOf(std::string_view dxfName) const {
  if (dxfName == "HATCH") return hatchType;
  if (dxfName == "LWPOLYLINE") return lwPolylineType;
  for (const auto& n : kEntityNames)
    if (dxfName == n.name) return n.type;
  return kEntOther;
}

}  // namespace cad
