#include "platform/cadkit/dwg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "platform/cadkit/dwg_annotations.h"
#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_entity_fields.h"
#include "platform/cadkit/dwg_file_header.h"
#include "platform/cadkit/dwg_header_vars.h"
#include "platform/cadkit/dwg_layouts.h"
#include "platform/cadkit/dwg_object_frame.h"
#include "platform/cadkit/dwg_objects.h"
#include "platform/cadkit/dwg_sections.h"
#include "platform/cadkit/dwg_tables.h"
#include "platform/cadkit/toolkit.h"

namespace cad {

namespace {

constexpr std::int16_t kVportControl = 64, kVport = 65, kViewControl = 60, kUcsControl = 62;
constexpr std::int16_t kVpEntHdrControl = 70;
constexpr std::int16_t kClassLwPolyline = 500, kClassHatch = 501, kClassLayout = 502;
constexpr std::int16_t kLwPolylineFixed = 77, kHatchFixed = 78;

// One object: its type, handle and fields, then its handle references; the
// size of the fields before the references is set when they start.
class Obj {
 public:
  Obj(std::int16_t type, Handle h, bool r2000) {
    // Most objects take less: one allocation instead of a growth by
    // doubling from a byte.
    w.Reserve(128);
    w.BS(type);
    if (r2000) MarkSize();
    w.H({0, h});
  }
  // Where the size of the fields goes: after the type in 2000 files, in the
  // common fields in R13/R14 ones.
  void MarkSize() {
    sizeAt_ = w.BitPos();
    w.RL(0);
  }
  void StartHandles() { w.SetRL(sizeAt_, static_cast<std::uint32_t>(w.BitPos())); }
  // Appends the object as the file holds it: MS size, the data and its
  // CRC.
  void AppendTo(std::string& out) const {
    const std::vector<std::uint8_t>& data = w.Data();
    DwgBitWriter size;
    size.MS(static_cast<std::uint32_t>(data.size()));
    const std::size_t at = out.size();
    out.append(size.Data().begin(), size.Data().end());
    out.append(data.begin(), data.end());
    const std::uint16_t crc = DwgCrc16(std::string_view(out).substr(at), 0xC0C1);
    out.push_back(static_cast<char>(crc & 0xFF));
    out.push_back(static_cast<char>(crc >> 8));
  }
  DwgBitWriter w;

 private:
  std::size_t sizeAt_ = 0;
};

void P3(DwgBitWriter& w, const Point3& p) {
  w.BD(p.x);
  w.BD(p.y);
  w.BD(p.z);
}

void Extrusion(DwgBitWriter& w, const Point3& e, bool r2000) {
  const double v[3] = {e.x, e.y, e.z};
  w.BE(v, r2000);
}

constexpr std::int16_t kLineWeights[] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                         53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
std::uint32_t LineWeightIndex(std::int32_t weight) {
  if (weight == -1) return 29;
  if (weight == -2) return 30;
  for (std::uint32_t i = 0; i < std::size(kLineWeights); ++i)
    if (kLineWeights[i] == weight) return i;
  return 31;
}

// Sorts `v` by merging the rising runs it comes in: the objects are written
// a few long runs at a time in handle order (the tables, the objects, each
// block's entities), so this takes time in proportion to their number times
// the logarithm of the runs, not of the objects.
template <typename T>
void SortInRuns(std::vector<T>& v) {
  std::vector<std::size_t> bounds = {0};
  for (std::size_t i = 1; i < v.size(); ++i)
    if (v[i] < v[i - 1]) bounds.push_back(i);
  bounds.push_back(v.size());
  while (bounds.size() > 2) {
    std::vector<std::size_t> merged = {0};
    for (std::size_t j = 0; j + 1 < bounds.size(); j += 2) {
      if (j + 2 < bounds.size()) {
        std::inplace_merge(v.begin() + static_cast<std::ptrdiff_t>(bounds[j]),
                           v.begin() + static_cast<std::ptrdiff_t>(bounds[j + 1]),
                           v.begin() + static_cast<std::ptrdiff_t>(bounds[j + 2]));
        merged.push_back(bounds[j + 2]);
      } else {
        merged.push_back(bounds[j + 1]);
      }
    }
    bounds = std::move(merged);
  }
}

class Writer {
 public:
  Writer(const Drawing& d, DwgRelease release)
      : d_(d), release_(release), r2k_(release == DwgRelease::k2000) {}
  std::string Run(DwgWriteReport* report);

 private:
  Handle New() { return next_++; }
  void Add(Handle h, const Obj& o) {
    const std::size_t at = objectBytes_.size();
    o.AppendTo(objectBytes_);
    objects_.push_back({h, at, objectBytes_.size() - at});
  }
  // The fields objects open with (no extended data, no reactors) and the
  // references they close with.
  void ObjectStart(Obj& o) const {
    o.w.BS(0);
    if (!r2k_) o.MarkSize();
    o.w.BL(0);
  }
  // The fields every entity opens with, and the references it closes with
  // (before its own): line-type flags 0 by layer, 1 by block, 2
  // continuous, 3 by handle.
  void EntityStart(Obj& o, const std::vector<XDataItem>& xdata, std::uint8_t mode,
                   std::int16_t colour, double lineTypeScale, std::uint8_t ltFlags, bool invisible,
                   std::int32_t lineWeight = -1);
  void EntityRefs(Obj& o, std::uint8_t mode, Handle owner, Handle prev, Handle next, Handle layer,
                  std::uint8_t ltFlags, Handle lineType) const;
  static void ObjectRefs(Obj& o, Handle owner) {
    o.w.H({4, owner});
    o.w.H({3, 0});
  }
  static void RecordName(Obj& o, std::string name, std::int16_t flags) {
    DwgFieldWriter io(o.w);
    DwgRecordNameFields(io, name, flags);
  }
  void Control(std::int16_t type, Handle h, const std::vector<Handle>& entries,
               const std::vector<Handle>& after, const std::vector<Handle>& hard = {});
  void Tables();
  void Objects();
  void Blocks();
  // Writes an entity; `children` are a POLYLINE's vertices or an INSERT's
  // attributes, `seqend` their sequence end; `vertexType` the type of a
  // vertex (given by its polyline).
  void Entity(const Entity& e, std::uint8_t mode, Handle owner, Handle prev, Handle next,
              const std::vector<const cad::Entity*>& children, Handle seqend,
              std::int16_t vertexType = 0);
  void XData(DwgBitWriter& w, const std::vector<XDataItem>& items);
  std::string HeaderSection();

  const Drawing& d_;
  DwgRelease release_;
  bool r2k_;
  Handle next_ = 1;
  // The objects as they were made, one after another in `objectBytes_`.
  struct Made {
    Handle handle;
    std::size_t at, size;
  };
  std::vector<Made> objects_;
  std::string objectBytes_;
  DwgHeaderHandles roles_;
  Handle blockControl_ = 0, layerControl_ = 0, styleControl_ = 0, ltypeControl_ = 0;
  Handle viewControl_ = 0, ucsControl_ = 0, vportControl_ = 0, appidControl_ = 0;
  Handle dimstyleControl_ = 0, vpEntControl_ = 0;
  Handle byLayer_ = 0, byBlock_ = 0, continuous_ = 0;
  Handle layoutDict_ = 0, modelLayout_ = 0, paperLayout_ = 0;
  DwgWriteReport report_;
};

void Writer::Control(std::int16_t type, Handle h, const std::vector<Handle>& entries,
                     const std::vector<Handle>& after, const std::vector<Handle>& hard) {
  Obj o(type, h, r2k_);
  ObjectStart(o);
  o.w.BS(static_cast<std::int16_t>(entries.size()));
  if (type == kDwgDimstyleControl && r2k_) o.w.RC(static_cast<std::uint8_t>(hard.size()));
  o.StartHandles();
  o.w.H({4, 0});
  o.w.H({3, 0});
  for (Handle e : entries) o.w.H({2, e});
  for (Handle e : after) o.w.H({3, e});
  for (Handle e : hard) o.w.H({5, e});
  Add(h, o);
}

void Writer::Tables() {
  // Line types: BYLAYER and BYBLOCK stand apart from the table's entries.
  std::vector<Handle> lts;
  for (const auto& lt : d_.lineTypes) {
    Obj o(kDwgLtype, lt.handle, r2k_);
    ObjectStart(o);
    DwgFieldWriter io(o.w);
    DwgLineTypeFields(io, const_cast<LineTypeRecord&>(lt));  // only read
    const std::size_t dashes = std::min<std::size_t>(lt.dashes.size(), 255);
    o.StartHandles();
    ObjectRefs(o, ltypeControl_);
    o.w.H({5, 0});
    for (std::size_t i = 0; i < dashes; ++i) o.w.H({5, 0});
    Add(lt.handle, o);
    if (lt.handle != byLayer_ && lt.handle != byBlock_) lts.push_back(lt.handle);
  }
  Control(kDwgLtypeControl, ltypeControl_, lts, {byLayer_, byBlock_});

  std::vector<Handle> layers;
  for (const auto& l : d_.layers) {
    Obj o(kDwgLayer, l.handle, r2k_);
    ObjectStart(o);
    RecordName(o, l.name, l.flags);
    const bool off = l.colour < 0;
    std::int16_t flags =
        static_cast<std::int16_t>((l.flags & 1 ? 1 : 0) | (off ? 2 : 0) | (l.flags & 2 ? 4 : 0) |
                                  (l.flags & 4 ? 8 : 0) | (l.plot ? 16 : 0));
    flags = static_cast<std::int16_t>(flags | (LineWeightIndex(l.lineWeight) << 5));
    if (r2k_) {
      o.w.BS(flags);
    } else {
      o.w.B((l.flags & 1) != 0);
      o.w.B(!off);
      o.w.B((l.flags & 2) != 0);
      o.w.B((l.flags & 4) != 0);
    }
    o.w.BS(static_cast<std::int16_t>(off ? -l.colour : l.colour));
    o.StartHandles();
    ObjectRefs(o, layerControl_);
    o.w.H({5, 0});            // external drawing's block
    if (r2k_) o.w.H({5, 0});  // plot style
    o.w.H({5, l.lineType ? l.lineType : continuous_});
    Add(l.handle, o);
    layers.push_back(l.handle);
  }
  Control(kDwgLayerControl, layerControl_, layers, {});

  std::vector<Handle> styles;
  for (const auto& s : d_.textStyles) {
    Obj o(kDwgStyle, s.handle, r2k_);
    ObjectStart(o);
    DwgFieldWriter io(o.w);
    DwgTextStyleFields(io, const_cast<TextStyleRecord&>(s));  // only read
    o.StartHandles();
    ObjectRefs(o, styleControl_);
    o.w.H({5, 0});
    Add(s.handle, o);
    styles.push_back(s.handle);
  }
  Control(kDwgStyleControl, styleControl_, styles, {});

  std::vector<Handle> apps;
  for (const auto& a : d_.appIds) {
    Obj o(kDwgAppid, a.handle, r2k_);
    ObjectStart(o);
    DwgFieldWriter io(o.w);
    DwgAppIdFields(io, const_cast<AppIdRecord&>(a));  // only read
    o.StartHandles();
    ObjectRefs(o, appidControl_);
    o.w.H({5, 0});
    Add(a.handle, o);
    apps.push_back(a.handle);
  }
  Control(kDwgAppidControl, appidControl_, apps, {});

  std::vector<Handle> dims;
  for (const auto& s : d_.dimStyles) {
    Obj o(kDwgDimstyle, s.handle, r2k_);
    ObjectStart(o);
    RecordName(o, s.name, s.flags);
    DwgWriteDimStyleVars(o.w, s, r2k_);
    o.StartHandles();
    ObjectRefs(o, dimstyleControl_);
    o.w.H({5, 0});
    Handle textStyle = s.GetHandle(340);
    if (!const_cast<Drawing&>(d_).TextStyleByHandle(textStyle)) textStyle = 0;
    o.w.H({5, textStyle});
    for (int code : {341, 342, 343, 344}) {
      if (!r2k_) break;  // arrow blocks are 2000's
      Handle b = s.GetHandle(code);
      if (!const_cast<Drawing&>(d_).BlockByHandle(b)) b = 0;
      o.w.H({5, b});
    }
    Add(s.handle, o);
    dims.push_back(s.handle);
  }
  Control(kDwgDimstyleControl, dimstyleControl_, dims, {});

  // The active viewport, from the drawing's limits.
  const Handle vport = New();
  {
    Obj o(kVport, vport, r2k_);
    ObjectStart(o);
    RecordName(o, "*ACTIVE", 0);
    DwgVport v;
    const Point3 lo = d_.header.GetPoint("$LIMMIN"), hi = d_.header.GetPoint("$LIMMAX");
    if (hi.x > lo.x && hi.y > lo.y) {
      v.height = hi.y - lo.y;
      v.aspect = (hi.x - lo.x) / v.height;
      v.center[0] = (lo.x + hi.x) / 2;
      v.center[1] = (lo.y + hi.y) / 2;
    }
    DwgFieldWriter io(o.w);
    DwgVportFields(io, v, r2k_);
    o.StartHandles();
    ObjectRefs(o, vportControl_);
    o.w.H({5, 0});
    o.w.H({5, 0});
    o.w.H({5, 0});
    Add(vport, o);
  }
  Control(kVportControl, vportControl_, {vport}, {});
  Control(kViewControl, viewControl_, {}, {});
  Control(kUcsControl, ucsControl_, {}, {});
  Control(kVpEntHdrControl, vpEntControl_, {}, {});
}

void Writer::Objects() {
  // The dictionaries the drawing holds, the layouts' dictionary added to the
  // named object dictionary.
  const Handle plotSettings = New(), plotStyles = New();
  std::vector<DictionaryObject> dicts = d_.dictionaries;
  Handle root = d_.rootDictionary;
  if (!const_cast<Drawing&>(d_).DictionaryByHandle(root)) {
    root = New();
    dicts.push_back({root, 0, {}});
  }
  auto entry = [&](DictionaryObject& dict, const std::string& name) -> Handle* {
    for (auto& [n, h] : dict.entries)
      if (n == name) return &h;
    return nullptr;
  };
  DictionaryObject* rootDict = nullptr;
  for (auto& dict : dicts)
    if (dict.handle == root) rootDict = &dict;
  for (const char* name : {"ACAD_GROUP", "ACAD_MLINESTYLE"})
    if (!entry(*rootDict, name)) {
      const Handle h = New();
      rootDict->entries.emplace_back(name, h);
      dicts.push_back({h, root, {}});
      for (auto& dict : dicts)
        if (dict.handle == root) rootDict = &dict;
    }
  // Layouts always come from the writer: those read are kept as read.
  for (auto it = rootDict->entries.begin(); it != rootDict->entries.end();)
    it = it->first == "ACAD_LAYOUT" || it->first == "ACAD_PLOTSETTINGS" ||
                 it->first == "ACAD_PLOTSTYLENAME"
             ? rootDict->entries.erase(it)
             : it + 1;
  // Layouts and plot settings are 2000's.
  if (r2k_) {
    rootDict->entries.emplace_back("ACAD_LAYOUT", layoutDict_);
    rootDict->entries.emplace_back("ACAD_PLOTSETTINGS", plotSettings);
    rootDict->entries.emplace_back("ACAD_PLOTSTYLENAME", plotStyles);
  }
  const std::vector<std::pair<std::string, Handle>> rootEntries = rootDict->entries;
  if (r2k_) {
    dicts.push_back({layoutDict_, root, {{"Model", modelLayout_}, {"Layout1", paperLayout_}}});
    dicts.push_back({plotSettings, root, {}});
    dicts.push_back({plotStyles, root, {}});
  }
  // Only entries that name an object the file holds.
  std::unordered_map<Handle, bool> held;
  for (const auto& dict : dicts) held[dict.handle] = true;
  for (const auto& m : d_.mlineStyles) held[m.handle] = true;
  held[modelLayout_] = held[paperLayout_] = true;
  for (const auto& dict : dicts) {
    Obj o(kDwgDictionary, dict.handle, r2k_);
    ObjectStart(o);
    std::vector<const std::pair<std::string, Handle>*> kept;
    for (const auto& e : dict.entries)
      if (held.count(e.second)) kept.push_back(&e);
    o.w.BL(static_cast<std::int32_t>(kept.size()));
    if (release_ == DwgRelease::kR14) o.w.RC(1);
    if (r2k_) {
      o.w.BS(1);
      o.w.RC(0);
    }
    for (const auto* e : kept) o.w.TV(e->first);
    o.StartHandles();
    ObjectRefs(o, dict.owner);
    for (const auto* e : kept) o.w.H({2, e->second});
    Add(dict.handle, o);
    if (dict.handle == root) roles_.byRole.emplace_back("NAMED_OBJECTS", root);
  }
  for (const auto& dict : dicts) {
    if (dict.owner != root) continue;
    for (const auto& [n, h] : rootEntries)
      if (h == dict.handle) roles_.byRole.emplace_back(n, h);
  }

  for (const auto& m : d_.mlineStyles) {
    Obj o(kDwgMlinestyle, m.handle, r2k_);
    ObjectStart(o);
    DwgFieldWriter io(o.w);
    DwgMLineStyleFields(io, const_cast<MLineStyleObject&>(m));  // only read
    o.StartHandles();
    ObjectRefs(o, m.owner);
    Add(m.handle, o);
  }

  // The two layouts: model space and the first paper space.
  for (const bool model : {true, false}) {
    if (!r2k_) break;
    const Handle h = model ? modelLayout_ : paperLayout_;
    Obj o(kClassLayout, h, r2k_);
    ObjectStart(o);
    DwgLayout l;
    l.name = model ? "Model" : "Layout1";
    l.tabOrder = model ? 0 : 1;
    l.flags = model ? 1 : 0;
    const Point3 lo = d_.header.GetPoint("$LIMMIN"), hi = d_.header.GetPoint("$LIMMAX");
    l.limMin[0] = lo.x;
    l.limMin[1] = lo.y;
    l.limMax[0] = hi.x;
    l.limMax[1] = hi.y;
    DwgFieldWriter io(o.w);
    DwgLayoutFields(io, l);
    o.StartHandles();
    ObjectRefs(o, layoutDict_);
    o.w.H({4, model ? d_.blocks[0].handle : d_.blocks[1].handle});
    o.w.H({4, 0});
    o.w.H({5, 0});
    o.w.H({5, 0});
    Add(h, o);
  }
}

void Writer::XData(DwgBitWriter& w, const std::vector<XDataItem>& items) {
  // Blocks of one application each: its 1001 item opens it.
  std::size_t i = 0;
  while (i < items.size()) {
    if (items[i].code != 1001) {
      ++i;
      continue;
    }
    const AppIdRecord* app = const_cast<Drawing&>(d_).AppIdByName(items[i].text);
    std::size_t k = i + 1;
    DwgBitWriter b;
    for (; k < items.size() && items[k].code != 1001; ++k) {
      const XDataItem& x = items[k];
      const int code = x.code - 1000;
      if (code == 0) {
        const std::string t = x.text.substr(0, 255);
        b.RC(0);
        b.RC(static_cast<std::uint8_t>(t.size()));
        b.RS(30);
        b.RawBytes(t);
      } else if (code == 2) {
        b.RC(2);
        b.RC(x.text == "}" ? 1 : 0);
      } else if (code == 3 || code == 5) {
        std::uint64_t h = 0;
        if (code == 3) {
          const LayerRecord* l = const_cast<Drawing&>(d_).LayerByName(x.text);
          h = l ? l->handle : 0;
        } else {
          h = std::strtoull(x.text.c_str(), nullptr, 16);
        }
        b.RC(static_cast<std::uint8_t>(code));
        for (int s = 56; s >= 0; s -= 8) b.RC(static_cast<std::uint8_t>(h >> s));
      } else if (code == 4) {
        std::string raw;
        for (std::size_t p = 0; p + 1 < x.text.size() && raw.size() < 255; p += 2)
          raw.push_back(static_cast<char>(std::strtol(x.text.substr(p, 2).c_str(), nullptr, 16)));
        b.RC(4);
        b.RC(static_cast<std::uint8_t>(raw.size()));
        b.RawBytes(raw);
      } else if (code >= 10 && code <= 13) {
        b.RC(static_cast<std::uint8_t>(code));
        b.RD(x.point.x);
        b.RD(x.point.y);
        b.RD(x.point.z);
      } else if (code >= 40 && code <= 42) {
        b.RC(static_cast<std::uint8_t>(code));
        b.RD(x.real);
      } else if (code == 70) {
        b.RC(70);
        b.RS(static_cast<std::uint16_t>(x.integer));
      } else if (code == 71) {
        b.RC(71);
        b.RL(static_cast<std::uint32_t>(x.integer));
      }
    }
    const std::string bytes = b.Bytes();
    if (app && !bytes.empty() && bytes.size() < 0x7FFF) {
      w.BS(static_cast<std::int16_t>(bytes.size()));
      w.H({5, app->handle});
      w.RawBytes(bytes);
    }
    i = k;
  }
  w.BS(0);
}

void Writer::EntityStart(Obj& o, const std::vector<XDataItem>& xdata, std::uint8_t mode,
                         std::int16_t colour, double lineTypeScale, std::uint8_t ltFlags,
                         bool invisible, std::int32_t lineWeight) {
  XData(o.w, xdata);
  o.w.B(false);  // no preview
  if (!r2k_) o.MarkSize();
  o.w.BB(mode);
  o.w.BL(0);
  // R13/R14 files know only "by layer" or a line type's handle.
  if (!r2k_) o.w.B(ltFlags == 0);
  o.w.B(false);  // links follow
  o.w.BS(colour);
  o.w.BD(lineTypeScale);
  if (r2k_) {
    o.w.BB(ltFlags);
    o.w.BB(0);
  }
  o.w.BS(invisible ? 1 : 0);
  if (r2k_) o.w.RC(static_cast<std::uint8_t>(LineWeightIndex(lineWeight)));
}

void Writer::EntityRefs(Obj& o, std::uint8_t mode, Handle owner, Handle prev, Handle next,
                        Handle layer, std::uint8_t ltFlags, Handle lineType) const {
  if (mode == 0) o.w.H({4, owner});
  o.w.H({3, 0});
  if (!r2k_) {
    o.w.H({5, layer});
    if (ltFlags != 0) o.w.H({5, lineType});
  }
  o.w.H({4, prev});
  o.w.H({4, next});
  if (r2k_) {
    o.w.H({5, layer});
    if (ltFlags == 3) o.w.H({5, lineType});
  }
}

// The point and direction of a RAY or XLINE, kept as its groups 10 to 31;
// false for any other entity or one whose groups lack them.
bool RayOf(const cad::Entity& e, Point3& at, Point3& direction) {
  const auto* o = std::get_if<OtherData>(&e.data);
  if (!o || (e.header.type != kEntRay && e.header.type != kEntXline)) return false;
  int seen = 0;
  for (const RawGroup& g : o->groups) {
    double* field = g.code == 10   ? &at.x
                    : g.code == 20 ? &at.y
                    : g.code == 30 ? &at.z
                    : g.code == 11 ? &direction.x
                    : g.code == 21 ? &direction.y
                    : g.code == 31 ? &direction.z
                                   : nullptr;
    if (!field) continue;
    const char* first = g.value.data();
    if (std::from_chars(first, first + g.value.size(), *field).ec != std::errc()) return false;
    ++seen;
  }
  return seen == 6;
}

void Writer::Entity(const cad::Entity& e, std::uint8_t mode, Handle owner, Handle prev, Handle next,
                    const std::vector<const cad::Entity*>& children, Handle seqend,
                    std::int16_t vertexType) {
  const EntityHeader& h = e.header;
  const std::string kind = d_.EntityName(h.type);
  std::int16_t type = 0;
  const auto* pl = std::get_if<PolylineData>(&e.data);
  if (h.type == kEntLine) type = kDwgLine;
  if (h.type == kEntCircle) type = kDwgCircle;
  if (h.type == kEntArc) type = kDwgArc;
  if (h.type == kEntPoint) type = kDwgPoint;
  if (h.type == kEntSolid) type = kDwgSolid;
  if (h.type == kEntTrace) type = kDwgTrace;
  if (h.type == kEnt3dFace) type = kDwg3dFace;
  if (h.type == kEntEllipse) type = kDwgEllipse;
  Point3 rayAt, rayDirection;
  if (RayOf(e, rayAt, rayDirection)) type = h.type == kEntRay ? kDwgRay : kDwgXline;
  if (h.type == kEntText) type = kDwgText;
  if (h.type == kEntAttrib) type = kDwgAttrib;
  if (h.type == kEntAttdef) type = kDwgAttdef;
  if (h.type == kEntMText) type = kDwgMtext;
  if (h.type == kEntSpline) type = kDwgSpline;
  if (h.type == kEntSeqend) type = kDwgSeqend;
  if (h.type == kEntInsert) {
    const auto& in = std::get<InsertData>(e.data);
    type = in.columns > 1 || in.rows > 1 ? kDwgMinsert : kDwgInsert;
  }
  if (pl)
    type = pl->flags & 64   ? kDwgPolylinePface
           : pl->flags & 16 ? kDwgPolylineMesh
           : pl->flags & 8  ? kDwgPolyline3d
                            : kDwgPolyline2d;
  // LWPOLYLINE takes its fixed type, as 2000 files give it (readers of
  // other programs know it only by that).
  if (kind == "LWPOLYLINE") type = kLwPolylineFixed;
  if (h.type == kEntVertex) type = vertexType;
  if (h.type == kEntDimension) type = DwgDimensionTypeOf(std::get<DimensionData>(e.data).dimType);
  if (h.type == kEntLeader) type = kDwgLeader;
  if (h.type == kEntMLine) type = kDwgMline;
  DwgHatch hatch;
  if (kind == "HATCH") {
    // A hatch whose chunk lists do not hold what they claim is left out
    // (the blocks' walk has already counted it).
    if (!DwgHatchOut(std::get<HatchData>(e.data), h.extrusion, hatch)) return;
    // The fixed type, as LWPOLYLINE's, for the readers that know no other.
    type = kHatchFixed;
  }
  if (type == 0) {
    ++report_.skipped;
    return;
  }
  ++report_.entities;
  Obj o(type, h.handle, r2k_);
  std::uint8_t ltFlags = 3;
  if (h.lineType == 0 || h.lineType == byLayer_)
    ltFlags = 0;
  else if (h.lineType == byBlock_)
    ltFlags = 1;
  else if (h.lineType == continuous_)
    ltFlags = 2;
  EntityStart(o, h.xdata, mode, h.colour, h.lineTypeScale, ltFlags, h.invisible, h.lineWeight);
  auto& w = o.w;
  // The walks only read what a writer hands them (see dwg_entity_fields.h).
  auto& data = const_cast<EntityBody&>(e.data);
  auto& head = const_cast<EntityHeader&>(h);
  Handle more[4] = {0, 0, 0, 0};
  int moreCount = 0;
  std::uint8_t moreCodes[4] = {5, 4, 4, 3};
  std::vector<DwgHandleRef> tail;  // references after those
  DwgFieldWriter io(w);
  switch (type) {
    case kDwgDimensionOrdinate:
    case kDwgDimLinear:
    case kDwgDimAligned:
    case kDwgDimAngular3:
    case kDwgDimAngular2:
    case kDwgDimRadius:
    case kDwgDimDiameter: {
      const auto& dim = std::get<DimensionData>(e.data);
      DwgDimension m = DwgDimensionOut(dim, h.extrusion);
      DwgDimensionFields(io, type, m, release_);
      tail = {{5, dim.style}, {5, dim.block}};
      break;
    }
    case kDwgLeader: {
      const auto& ld = std::get<LeaderData>(e.data);
      DwgLeader m = DwgLeaderOut(ld, h.extrusion);
      DwgLeaderFields(io, m, release_);
      tail = {{2, ld.annotation}, {5, ld.dimStyle}};
      break;
    }
    case kDwgMline: {
      const auto& ml = std::get<MLineData>(e.data);
      DwgMLine m = DwgMLineOut(ml, h.extrusion);
      DwgMLineFields(io, m);
      tail = {{5, ml.style}};
      break;
    }
    case kHatchFixed:
      DwgHatchFields(io, hatch);
      for (const DwgHatchPath& path : hatch.paths)
        for (Handle source : path.sources) tail.push_back({4, source});
      break;
    case kDwgRay:
    case kDwgXline:
      P3(w, rayAt);
      P3(w, rayDirection);
      break;
    case kDwgLine: {
      const auto& l = std::get<LineData>(e.data);
      if (!r2k_) {
        P3(w, l.start);
        P3(w, l.end);
        w.BT(h.thickness, r2k_);
        Extrusion(w, h.extrusion, r2k_);
        break;
      }
      const bool flat = l.start.z == 0 && l.end.z == 0;
      w.B(flat);
      w.RD(l.start.x);
      w.DD(l.end.x, l.start.x);
      w.RD(l.start.y);
      w.DD(l.end.y, l.start.y);
      if (!flat) {
        w.RD(l.start.z);
        w.DD(l.end.z, l.start.z);
      }
      w.BT(h.thickness, r2k_);
      Extrusion(w, h.extrusion, r2k_);
      break;
    }
    case kDwgCircle:
    case kDwgArc: {
      const Point3 c = type == kDwgCircle ? std::get<CircleData>(e.data).centre
                                          : std::get<ArcData>(e.data).centre;
      P3(w, c);
      w.BD(type == kDwgCircle ? std::get<CircleData>(e.data).radius
                              : std::get<ArcData>(e.data).radius);
      w.BT(h.thickness, r2k_);
      Extrusion(w, h.extrusion, r2k_);
      if (type == kDwgArc) {
        w.BD(std::get<ArcData>(e.data).startAngle);
        w.BD(std::get<ArcData>(e.data).endAngle);
      }
      break;
    }
    case kDwgPoint:
      DwgPointFields(io, std::get<PointData>(data), head, r2k_);
      break;
    case kDwgSolid:
    case kDwgTrace:
      DwgSolidFields(io, std::get<FaceData>(data), head, r2k_);
      break;
    case kDwg3dFace:
      Dwg3dFaceFields(io, std::get<FaceData>(data), r2k_);
      break;
    case kDwgEllipse:
      DwgEllipseFields(io, std::get<EllipseData>(data), head);
      break;
    case kDwgText:
    case kDwgAttrib:
    case kDwgAttdef: {
      auto& t = std::get<TextData>(data);
      DwgTextFields(io, t, head, r2k_);
      if (type != kDwgText) DwgAttributeFields(io, t, type == kDwgAttdef);
      more[moreCount++] = t.style;
      break;
    }
    case kDwgMtext: {
      auto& m = std::get<MTextData>(data);
      DwgMTextFields(io, m, head, r2k_);
      more[moreCount++] = m.style;
      break;
    }
    case kDwgInsert:
    case kDwgMinsert: {
      auto& in = std::get<InsertData>(data);
      bool attribs = !children.empty();
      DwgInsertFields(io, in, head, attribs, type == kDwgMinsert, r2k_);
      more[moreCount++] = in.block;
      if (attribs) {
        more[moreCount++] = children.front()->header.handle;
        more[moreCount++] = children.back()->header.handle;
        more[moreCount++] = seqend;
      }
      break;
    }
    case kDwgPolyline2d:
      DwgPolyline2dFields(io, *const_cast<PolylineData*>(pl), head, r2k_);
      break;
    case kDwgPolyline3d: {
      const std::uint8_t spline =
          (pl->flags & 4) ? static_cast<std::uint8_t>(pl->curveType == 5 ? 5 : 6) : 0;
      w.RC(spline);
      w.RC(pl->flags & 1 ? 1 : 0);
      break;
    }
    case kDwgPolylinePface:
      w.BS(pl->meshM);
      w.BS(pl->meshN);
      break;
    case kDwgPolylineMesh:
      w.BS(static_cast<std::int16_t>(pl->flags & ~16));
      w.BS(pl->curveType);
      w.BS(pl->meshM);
      w.BS(pl->meshN);
      w.BS(pl->smoothM);
      w.BS(pl->smoothN);
      break;
    case kDwgVertex2d:
      DwgVertex2dFields(io, std::get<VertexData>(data));
      break;
    case kDwgVertex3d:
    case kDwgVertexMesh:
    case kDwgVertexPface: {
      const auto& v = std::get<VertexData>(e.data);
      w.RC(static_cast<std::uint8_t>(v.flags));
      P3(w, v.location);
      break;
    }
    case kDwgVertexPfaceFace:
      for (std::int16_t i : std::get<VertexData>(e.data).indices) w.BS(i);
      break;
    case kDwgSeqend:
      break;
    case kLwPolylineFixed: {
      const auto& lw = std::get<LwPolylineData>(e.data);
      bool bulges = lw.bulges, widths = false;
      for (const auto& v : lw.vertices) {
        bulges = bulges || v.bulge != 0;
        widths = widths || v.startWidth != 0 || v.endWidth != 0;
      }
      const bool up = h.extrusion == Point3{0, 0, 1};
      std::int16_t flags = 0;
      if (lw.constantWidth != 0) flags |= 4;
      if (lw.elevation != 0) flags |= 8;
      if (h.thickness != 0) flags |= 2;
      if (!up) flags |= 1;
      if (bulges) flags |= 16;
      if (widths) flags |= 32;
      if (lw.flags & 1) flags |= 512;
      if (lw.flags & 128) flags |= 256;
      w.BS(flags);
      if (flags & 4) w.BD(lw.constantWidth);
      if (flags & 8) w.BD(lw.elevation);
      if (flags & 2) w.BD(h.thickness);
      if (flags & 1) P3(w, h.extrusion);
      w.BL(static_cast<std::int32_t>(lw.vertices.size()));
      if (bulges) w.BL(static_cast<std::int32_t>(lw.vertices.size()));
      if (widths) w.BL(static_cast<std::int32_t>(lw.vertices.size()));
      for (std::size_t i = 0; i < lw.vertices.size(); ++i) {
        if (i == 0 || !r2k_) {
          w.RD(lw.vertices[i].x);
          w.RD(lw.vertices[i].y);
        } else {
          w.DD(lw.vertices[i].x, lw.vertices[i - 1].x);
          w.DD(lw.vertices[i].y, lw.vertices[i - 1].y);
        }
      }
      if (bulges)
        for (const auto& v : lw.vertices) w.BD(v.bulge);
      if (widths)
        for (const auto& v : lw.vertices) {
          w.BD(v.startWidth);
          w.BD(v.endWidth);
        }
      break;
    }
    case kDwgSpline: {
      const auto& s = std::get<SplineData>(e.data);
      const bool fit = s.controls.empty();
      w.BS(fit ? 2 : 1);
      w.BS(s.degree);
      if (fit) {
        w.BD(0);
        P3(w, s.startTangent);
        P3(w, s.endTangent);
        w.BL(static_cast<std::int32_t>(s.fits.size()));
        for (const auto& p : s.fits) P3(w, p);
      } else {
        const bool weighted = s.weights.size() == s.controls.size() && !s.weights.empty();
        w.B((s.flags & 4) != 0);
        w.B((s.flags & 1) != 0);
        w.B((s.flags & 2) != 0);
        w.BD(1e-10);
        w.BD(1e-10);
        w.BL(static_cast<std::int32_t>(s.knots.size()));
        w.BL(static_cast<std::int32_t>(s.controls.size()));
        w.B(weighted);
        for (double k : s.knots) w.BD(k);
        for (std::size_t i = 0; i < s.controls.size(); ++i) {
          P3(w, s.controls[i]);
          if (weighted) w.BD(s.weights[i]);
        }
      }
      break;
    }
    default:
      break;
  }
  o.StartHandles();
  EntityRefs(o, mode, owner, prev, next, h.layer, ltFlags, h.lineType);
  if (pl) {
    more[0] = children.empty() ? 0 : children.front()->header.handle;
    more[1] = children.empty() ? 0 : children.back()->header.handle;
    more[2] = seqend;
    moreCount = 3;
    moreCodes[0] = 4;
    moreCodes[1] = 4;
    moreCodes[2] = 3;
  }
  for (int i = 0; i < moreCount; ++i) w.H({moreCodes[i], more[i]});
  for (const DwgHandleRef& ref : tail) w.H(ref);
  Add(h.handle, o);
}

void Writer::Blocks() {
  std::vector<Handle> named;
  for (std::size_t b = 0; b < d_.blocks.size(); ++b) {
    const BlockRecord& rec = d_.blocks[b];
    const std::uint8_t mode = b == 0 ? 2 : b == 1 ? 1 : 0;
    // Top-level entities and, for each POLYLINE or INSERT, those that
    // follow it up to its SEQEND.
    struct Top {
      const cad::Entity* e;
      std::vector<const cad::Entity*> children;
      const cad::Entity* seqend = nullptr;
    };
    std::vector<Top> tops;
    for (const auto& e : rec.entities) {
      const std::int16_t t = e.header.type;
      const bool follows = t == kEntVertex || t == kEntAttrib || t == kEntSeqend;
      if (follows && !tops.empty() && !tops.back().seqend &&
          (tops.back().e->header.type == kEntPolyline ||
           tops.back().e->header.type == kEntInsert)) {
        if (t == kEntSeqend)
          tops.back().seqend = &e;
        else
          tops.back().children.push_back(&e);
        continue;
      }
      if (follows) continue;  // a vertex with no polyline before it
      tops.push_back({&e, {}, nullptr});
    }
    std::vector<const Top*> written;
    for (const auto& t : tops) {
      const std::string kind = d_.EntityName(t.e->header.type);
      Point3 at, direction;
      bool known =
          (t.e->header.type != kEntOther && !std::holds_alternative<OtherData>(t.e->data) &&
           t.e->header.type != kEntShape) ||
          RayOf(*t.e, at, direction);
      if (known && kind == "HATCH") {
        DwgHatch check;
        known = DwgHatchOut(std::get<HatchData>(t.e->data), t.e->header.extrusion, check);
      }
      // An insert of a block that is gone is left out with its attributes:
      // it places nothing.
      if (const auto* in = std::get_if<InsertData>(&t.e->data);
          in && !const_cast<Drawing&>(d_).BlockByHandle(in->block))
        continue;
      if (known) {
        written.push_back(&t);
        continue;
      }
      ++report_.skipped;
      std::string name = kind;
      if (const auto* o = std::get_if<OtherData>(&t.e->data)) name = o->dxfName;
      if (std::find(report_.skippedKinds.begin(), report_.skippedKinds.end(), name) ==
          report_.skippedKinds.end())
        report_.skippedKinds.push_back(name);
    }
    if (b == 0) {
      // GDAL's CAD driver walks model space along the next-entity links and
      // stops at the first entity of a kind it does not read (dimensions,
      // leaders, polygon and polyface meshes), so that a drawing whose
      // first entity is a dimension showed it nothing at all. Those kinds
      // are linked last, in their own order.
      auto stopsWalk = [](const Top* t) {
        const std::int16_t type = t->e->header.type;
        const auto* pl = std::get_if<PolylineData>(&t->e->data);
        return type == kEntDimension || type == kEntLeader || (pl && (pl->flags & (16 | 64)));
      };
      std::stable_partition(written.begin(), written.end(),
                            [&](const Top* t) { return !stopsWalk(t); });
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
      const Top& t = *written[i];
      const Handle prev = i ? written[i - 1]->e->header.handle : 0;
      const Handle next = i + 1 < written.size() ? written[i + 1]->e->header.handle : 0;
      // A POLYLINE or INSERT without its SEQEND gets one.
      Handle seq = t.seqend ? t.seqend->header.handle : 0;
      const bool parent = std::holds_alternative<PolylineData>(t.e->data) ||
                          (t.e->header.type == kEntInsert && !t.children.empty());
      if (parent && !seq) seq = New();
      Entity(*t.e, mode, rec.handle, prev, next, t.children, seq);
      if (!parent) continue;
      const auto* pl = std::get_if<PolylineData>(&t.e->data);
      for (std::size_t k = 0; k < t.children.size(); ++k) {
        const cad::Entity& v = *t.children[k];
        std::int16_t vt = 0;
        if (pl) {
          const auto* vd = std::get_if<VertexData>(&v.data);
          if (!vd) continue;
          vt = pl->flags & 64   ? ((vd->flags & 64) ? kDwgVertexPface : kDwgVertexPfaceFace)
               : pl->flags & 16 ? kDwgVertexMesh
               : pl->flags & 8  ? kDwgVertex3d
                                : kDwgVertex2d;
        }
        const Handle vp = k ? t.children[k - 1]->header.handle : 0;
        const Handle vn = k + 1 < t.children.size() ? t.children[k + 1]->header.handle : 0;
        Entity(v, 0, t.e->header.handle, vp, vn, {}, 0, vt);
      }
      cad::Entity end;
      end.header = t.seqend ? t.seqend->header : t.e->header;
      end.header.type = kEntSeqend;
      end.header.handle = seq;
      end.header.xdata.clear();
      end.data = EmptyData{};
      Entity(end, 0, t.e->header.handle, 0, 0, {}, 0);
    }
    // BLOCK and ENDBLK.
    for (const bool begin : {true, false}) {
      Obj o(begin ? kDwgBlock : kDwgEndblk, begin ? rec.beginHandle : rec.endHandle, r2k_);
      EntityStart(o, {}, 0, 256, 1, 0, false);
      if (begin) o.w.TV(rec.name);
      o.StartHandles();
      EntityRefs(o, 0, rec.handle, 0, 0, rec.layer, 0, 0);
      Add(begin ? rec.beginHandle : rec.endHandle, o);
    }
    Obj o(kDwgBlockHeader, rec.handle, r2k_);
    ObjectStart(o);
    DwgFieldWriter io(o.w);
    DwgBlockRecordFields(io, const_cast<BlockRecord&>(rec), r2k_);  // only read
    o.StartHandles();
    ObjectRefs(o, blockControl_);
    o.w.H({5, 0});
    o.w.H({3, rec.beginHandle});
    o.w.H({4, written.empty() ? 0 : written.front()->e->header.handle});
    o.w.H({4, written.empty() ? 0 : written.back()->e->header.handle});
    o.w.H({3, rec.endHandle});
    if (r2k_) o.w.H({5, b == 0 ? modelLayout_ : b == 1 ? paperLayout_ : 0});
    Add(rec.handle, o);
    if (b >= 2) named.push_back(rec.handle);
  }
  Control(kDwgBlockControl, blockControl_, named, {d_.blocks[0].handle, d_.blocks[1].handle});
}

std::string Writer::Run(DwgWriteReport* report) {
  next_ = std::max<Handle>(d_.nextHandle, 1);
  for (Handle* h : {&blockControl_, &layerControl_, &styleControl_, &ltypeControl_, &viewControl_,
                    &ucsControl_, &vportControl_, &appidControl_, &dimstyleControl_, &vpEntControl_,
                    &layoutDict_, &modelLayout_, &paperLayout_})
    *h = New();
  Drawing& d = const_cast<Drawing&>(d_);
  byLayer_ = d.LineTypeByName("BYLAYER")->handle;
  byBlock_ = d.LineTypeByName("BYBLOCK")->handle;
  continuous_ = d.LineTypeByName("CONTINUOUS")->handle;
  Tables();
  Objects();
  Blocks();

  auto& roles = roles_.byRole;
  roles.emplace_back("BLOCK_CONTROL", blockControl_);
  roles.emplace_back("LAYER_CONTROL", layerControl_);
  roles.emplace_back("STYLE_CONTROL", styleControl_);
  roles.emplace_back("LTYPE_CONTROL", ltypeControl_);
  roles.emplace_back("VIEW_CONTROL", viewControl_);
  roles.emplace_back("UCS_CONTROL", ucsControl_);
  roles.emplace_back("VPORT_CONTROL", vportControl_);
  roles.emplace_back("APPID_CONTROL", appidControl_);
  roles.emplace_back("DIMSTYLE_CONTROL", dimstyleControl_);
  roles.emplace_back("VP_ENT_HDR_CONTROL", vpEntControl_);
  roles.emplace_back("MODEL_SPACE", d_.blocks[0].handle);
  roles.emplace_back("PAPER_SPACE", d_.blocks[1].handle);
  roles.emplace_back("BYLAYER", byLayer_);
  roles.emplace_back("BYBLOCK", byBlock_);
  roles.emplace_back("CONTINUOUS", continuous_);
  const LayerRecord* clayer = d.LayerByName(d_.header.GetString("$CLAYER", "0"));
  roles.emplace_back("CLAYER", clayer ? clayer->handle : d.LayerByName("0")->handle);
  const TextStyleRecord* style = d.TextStyleByName(d_.header.GetString("$TEXTSTYLE", "STANDARD"));
  if (!style) style = &d_.textStyles.front();
  roles.emplace_back("TEXTSTYLE", style->handle);
  const TextStyleRecord* dimText = d.TextStyleByName(d_.header.GetString("$DIMTXSTY", "STANDARD"));
  roles.emplace_back("DIMTXSTY", dimText ? dimText->handle : style->handle);
  const LineTypeRecord* celtype = d.LineTypeByName(d_.header.GetString("$CELTYPE", "BYLAYER"));
  roles.emplace_back("CELTYPE", celtype ? celtype->handle : byLayer_);
  const DimStyleRecord* dim = d.DimStyleByName(d_.header.GetString("$DIMSTYLE", "STANDARD"));
  roles.emplace_back("DIMSTYLE", dim ? dim->handle : d_.dimStyles.front().handle);
  const MLineStyleObject* ml = d.MLineStyleByName(d_.header.GetString("$CMLSTYLE", "STANDARD"));
  roles.emplace_back("CMLSTYLE", ml ? ml->handle : 0);
  roles.emplace_back("HANDSEED", next_);

  DwgBitWriter vars;
  DwgWriteHeaderVars(d_, roles_, vars, r2k_);
  const std::string header =
      DwgWriteFramedSection(vars.Bytes(), kDwgHeaderSentinelStart, kDwgHeaderSentinelEnd);
  std::vector<DwgClass> classes = {
      {kClassLwPolyline, 0, "ObjectDBX Classes", "AcDbPolyline", "LWPOLYLINE", false, 0x1F2},
      {kClassHatch, 0, "ObjectDBX Classes", "AcDbHatch", "HATCH", false, 0x1F2},
      {kClassLayout, 0, "ObjectDBX Classes", "AcDbLayout", "LAYOUT", false, 0x1F3},
      {503, 0, "ObjectDBX Classes", "AcDbDictionaryVar", "DICTIONARYVAR", false, 0x1F3},
      {504, 0, "ObjectDBX Classes", "AcDbDictionaryWithDefault", "ACDBDICTIONARYWDFLT", false,
       0x1F3},
      {505, 0, "ObjectDBX Classes", "AcDbPlaceHolder", "ACDBPLACEHOLDER", false, 0x1F3},
  };
  const std::string classBytes = DwgWriteClasses(classes);

  constexpr std::size_t kLocators = 5;
  const std::size_t headerAt = DwgFileHeaderSize(kLocators);
  const std::size_t classesAt = headerAt + header.size();
  std::size_t at = classesAt + classBytes.size();
  // In handle order (the handles and places sorted, not the bytes).
  std::vector<std::pair<Handle, std::uint32_t>> byHandle(objects_.size());
  for (std::uint32_t i = 0; i < byHandle.size(); ++i) byHandle[i] = {objects_[i].handle, i};
  SortInRuns(byHandle);
  // Their places follow from their sizes: the objects are copied once, into
  // the file, when it is put together.
  std::size_t bodySize = 0;
  std::vector<DwgMapEntry> map;
  map.reserve(objects_.size());
  for (const auto& [handle, i] : byHandle) {
    map.push_back({objects_[i].handle, static_cast<std::uint32_t>(at + bodySize)});
    bodySize += objects_[i].size;
  }
  const std::size_t mapAt = at + bodySize;
  const std::string mapBytes = DwgWriteObjectMap(map);
  // The free-space record: objects and their offset, and the fixed values
  // of its table.
  DwgBitWriter freeSpace;
  freeSpace.RL(0);
  freeSpace.RL(static_cast<std::uint32_t>(objects_.size()));
  const double now = d_.header.GetReal("$TDUPDATE", 2451544.5);
  freeSpace.RL(static_cast<std::uint32_t>(std::floor(now)));
  freeSpace.RL(static_cast<std::uint32_t>((now - std::floor(now)) * 86400000.0));
  freeSpace.RL(static_cast<std::uint32_t>(at));
  freeSpace.RC(4);
  for (std::uint32_t v : {0x32u, 0u, 0x64u, 0u, 0x200u, 0u, 0xFFFFFFFFu, 0u}) freeSpace.RL(v);
  const std::string freeBytes = freeSpace.Bytes();
  const std::size_t freeAt = mapAt + mapBytes.size();
  DwgBitWriter measurement;
  measurement.RL(d_.header.GetInt("$MEASUREMENT", 1) == 0 ? 0 : 1);
  const std::size_t measureAt = freeAt + freeBytes.size();

  DwgFileHeader fh;
  fh.version = r2k_ ? "AC1015" : release_ == DwgRelease::kR14 ? "AC1014" : "AC1012";
  fh.codePage = DwgCodePageNumber(d_.header.GetString("$DWGCODEPAGE", "ANSI_1252"));
  fh.sections = {
      {kDwgSectionHeader, static_cast<std::uint32_t>(headerAt),
       static_cast<std::uint32_t>(header.size())},
      {kDwgSectionClasses, static_cast<std::uint32_t>(classesAt),
       static_cast<std::uint32_t>(classBytes.size())},
      {kDwgSectionObjectMap, static_cast<std::uint32_t>(mapAt),
       static_cast<std::uint32_t>(mapBytes.size())},
      {kDwgSectionUnknown, static_cast<std::uint32_t>(freeAt),
       static_cast<std::uint32_t>(freeBytes.size())},
      {kDwgSectionMeasurement, static_cast<std::uint32_t>(measureAt), 4},
  };
  std::string file = DwgWriteFileHeader(fh);
  file.reserve(measureAt + measurement.Data().size());
  file += header;
  file += classBytes;
  for (const auto& [handle, i] : byHandle)
    file.append(objectBytes_, objects_[i].at, objects_[i].size);
  file += mapBytes;
  file += freeBytes;
  file += measurement.Bytes();
  if (report) *report = report_;
  return file;
}

// True when `d` holds every record a DWG file needs (so no copy is made).
bool IsComplete(const Drawing& d) {
  Drawing& m = const_cast<Drawing&>(d);
  for (const char* name : {"BYBLOCK", "BYLAYER", "CONTINUOUS"})
    if (!m.LineTypeByName(name)) return false;
  if (!m.LayerByName("0") || !m.TextStyleByName("STANDARD") || !m.DimStyleByName("STANDARD") ||
      !m.AppIdByName("ACAD") || !m.MLineStyleByName("STANDARD") || d.blocks.size() < 2)
    return false;
  std::unordered_map<Handle, bool> layers;
  for (const auto& l : d.layers) layers[l.handle] = true;
  Handle styles = 0;
  if (const DictionaryObject* root = m.DictionaryByHandle(d.rootDictionary))
    for (const auto& [n, h] : root->entries)
      if (n == "ACAD_MLINESTYLE") styles = h;
  const DictionaryObject* dict = m.DictionaryByHandle(styles);
  if (!dict) return false;
  for (const auto& ml : d.mlineStyles) {
    bool listed = false;
    for (const auto& [n, h] : dict->entries) listed = listed || h == ml.handle;
    if (!listed || ml.owner != styles) return false;
  }
  for (const auto& b : d.blocks) {
    if (!b.beginHandle || !b.endHandle || !layers.count(b.layer)) return false;
    for (const auto& e : b.entities)
      if (!layers.count(e.header.layer)) return false;
  }
  return true;
}

// A copy of `d` with the records every DWG file needs.
Drawing Completed(const Drawing& d) {
  Drawing c = d;
  auto fresh = [&] { return c.NewHandle(); };
  for (const char* name : {"BYBLOCK", "BYLAYER", "CONTINUOUS"})
    if (!c.LineTypeByName(name)) {
      LineTypeRecord lt;
      lt.handle = fresh();
      lt.name = name;
      c.lineTypes.push_back(lt);
    }
  if (!c.LayerByName("0")) {
    LayerRecord l;
    l.handle = fresh();
    l.name = "0";
    l.lineType = c.LineTypeByName("CONTINUOUS")->handle;
    c.layers.push_back(l);
  }
  if (!c.TextStyleByName("STANDARD")) {
    TextStyleRecord s;
    s.handle = fresh();
    s.name = "STANDARD";
    s.fontFile = "txt";
    c.textStyles.push_back(s);
  }
  if (!c.DimStyleByName("STANDARD")) {
    DimStyleRecord s;
    s.handle = fresh();
    s.name = "STANDARD";
    c.dimStyles.push_back(s);
  }
  if (!c.AppIdByName("ACAD")) c.appIds.push_back({fresh(), "ACAD", 0});
  if (!c.MLineStyleByName("STANDARD")) {
    MLineStyleObject m;
    m.handle = fresh();
    m.name = "STANDARD";
    m.elements = {{0.5, 256, "BYLAYER"}, {-0.5, 256, "BYLAYER"}};
    c.mlineStyles.push_back(m);
  }
  while (c.blocks.size() < 2) {
    BlockRecord b;
    b.handle = fresh();
    b.name = c.blocks.empty() ? "*Model_Space" : "*Paper_Space";
    c.blocks.push_back(b);
  }
  const Handle layer0 = c.LayerByName("0")->handle;
  for (auto& b : c.blocks) {
    if (!b.beginHandle) b.beginHandle = fresh();
    if (!b.endHandle) b.endHandle = fresh();
    if (!c.LayerByHandle(b.layer)) b.layer = layer0;
    for (auto& e : b.entities)
      if (!c.LayerByHandle(e.header.layer)) e.header.layer = layer0;
  }
  // Multiline styles belong to their dictionary.
  Handle styles = 0;
  if (const DictionaryObject* root = c.DictionaryByHandle(c.rootDictionary))
    for (const auto& [n, h] : root->entries)
      if (n == "ACAD_MLINESTYLE") styles = h;
  if (!c.DictionaryByHandle(styles)) {
    if (!c.DictionaryByHandle(c.rootDictionary)) {
      c.rootDictionary = fresh();
      c.dictionaries.push_back({c.rootDictionary, 0, {}});
    }
    styles = fresh();
    c.DictionaryByHandle(c.rootDictionary)->entries.emplace_back("ACAD_MLINESTYLE", styles);
    c.dictionaries.push_back({styles, c.rootDictionary, {}});
  }
  DictionaryObject* dict = c.DictionaryByHandle(styles);
  for (auto& m : c.mlineStyles) {
    bool listed = false;
    for (const auto& [n, h] : dict->entries) listed = listed || h == m.handle;
    if (!listed) dict->entries.emplace_back(m.name, m.handle);
    m.owner = styles;
  }
  return c;
}

}  // namespace

std::string DwgWriteDrawing(const Drawing& d, DwgWriteReport* report, DwgRelease release) {
  if (IsComplete(d)) {
    Writer w(d, release);
    return w.Run(report);
  }
  const Drawing c = Completed(d);
  Writer w(c, release);
  return w.Run(report);
}

}  // namespace cad
