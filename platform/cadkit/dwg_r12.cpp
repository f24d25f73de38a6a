#include "platform/cadkit/dwg_r12.h"

#include <array>
#include <cmath>
#include <cstring>

#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/toolkit.h"

namespace cad {

namespace {

constexpr std::uint16_t kCrcSeed = 0xC0C1;
// The header: fixed fields, the drawing variables and, among them, the
// places of the ten tables; its CRC covers the bytes before it.
constexpr std::size_t kHeaderCrcAt = 0x6BD;
constexpr std::size_t kHeaderSize = 0x6C1;

using Sentinel = std::array<std::uint8_t, 16>;
// The sentinel before each section; the one after it is its complement.
constexpr Sentinel kEntitiesSentinel = {0xC4, 0x6E, 0x68, 0x54, 0xF8, 0x6E, 0x33, 0x30,
                                        0x63, 0x3E, 0xC1, 0x85, 0x2A, 0xDC, 0x94, 0x01};
constexpr Sentinel kBlockEntitiesSentinel = {0x72, 0x2B, 0x7D, 0xEC, 0x3E, 0x8C, 0x88, 0x6C,
                                             0x7A, 0x72, 0x0A, 0xFD, 0xC8, 0x6C, 0x84, 0x26};
constexpr Sentinel kExtraEntitiesSentinel = {0xD5, 0xF9, 0xD3, 0xBB, 0x0A, 0xA9, 0x69, 0xA6,
                                             0xCD, 0x1C, 0x87, 0xC7, 0xEE, 0x80, 0x4B, 0x17};

enum Table { kBlockT, kLayerT, kStyleT, kLtypeT, kViewT, kUcsT, kVportT, kAppidT, kDimT, kVxT };
struct TableSlot {
  std::size_t headerAt;  // where the header holds its size, count and place
  Sentinel sentinel;
};
constexpr TableSlot kTables[] = {
    {0x2C, {0xDB, 0xEF, 0xB3, 0xF0, 0xC7, 0x3E, 0x6D, 0xA6, 0xC9, 0xB6, 0x24, 0x5C, 0x4C, 0x6F, 0x32, 0xCB}},
    {0x36, {0x0E, 0xC4, 0x64, 0x6F, 0xBB, 0x1D, 0xD3, 0x8B, 0x00, 0x49, 0xC2, 0xEF, 0x18, 0xEA, 0x6F, 0xFB}},
    {0x40, {0xE2, 0x3E, 0xC1, 0x82, 0x43, 0x9F, 0x61, 0x77, 0x50, 0xAB, 0xC7, 0x66, 0x96, 0x00, 0x06, 0x18}},
    {0x4A, {0xAC, 0x90, 0x1A, 0xCA, 0x1C, 0xBD, 0x95, 0x15, 0x16, 0x16, 0x4C, 0x14, 0xCE, 0x18, 0x88, 0xAF}},
    {0x54, {0xC1, 0x3C, 0xAA, 0x56, 0x68, 0xF4, 0xB4, 0x1E, 0x4B, 0x74, 0xF4, 0x08, 0x42, 0x4D, 0xBF, 0xA5}},
    {0x3EF, {0x60, 0x4A, 0xFA, 0x3D, 0x84, 0x90, 0xCC, 0x5B, 0xEF, 0xE7, 0xD6, 0xA5, 0x7F, 0x1E, 0x61, 0xCD}},
    {0x500, {0xF6, 0xED, 0x44, 0x61, 0x2A, 0xDC, 0xE4, 0x7B, 0x4E, 0xB9, 0x2B, 0xBB, 0x66, 0x60, 0x63, 0x8D}},
    {0x512, {0xE1, 0x25, 0xC2, 0x50, 0x36, 0x68, 0x6C, 0x0C, 0x3B, 0xD3, 0x5D, 0x56, 0xC1, 0x79, 0x1C, 0x3A}},
    {0x522, {0xB4, 0x18, 0x3E, 0x42, 0xC9, 0x9F, 0xFF, 0xE5, 0xB6, 0xE2, 0xCB, 0xB3, 0x75, 0xC3, 0xC3, 0xB0}},
    {0x69F, {0xE0, 0xCA, 0x36, 0x7C, 0xCE, 0xE7, 0x58, 0x6F, 0x2B, 0x7D, 0x74, 0x55, 0x05, 0xF1, 0x44, 0x7F}},
};

// Drawing variables kept at fixed places of the header.
enum class VarKind { kPoint3, kPoint2, kReal, kInt };
struct VarSlot {
  const char* name;
  std::size_t at;
  VarKind kind;
};
constexpr VarSlot kVars[] = {
    {"$INSBASE", 0x5E, VarKind::kPoint3},  {"$EXTMIN", 0x78, VarKind::kPoint3},
    {"$EXTMAX", 0x90, VarKind::kPoint3},   {"$LIMMIN", 0xA8, VarKind::kPoint2},
    {"$LIMMAX", 0xB8, VarKind::kPoint2},   {"$LTSCALE", 0x132, VarKind::kReal},
    {"$TEXTSIZE", 0x13A, VarKind::kReal},  {"$TRACEWID", 0x142, VarKind::kReal},
    {"$LUNITS", 0x164, VarKind::kInt},     {"$LUPREC", 0x166, VarKind::kInt},
    {"$DIMSCALE", 0x1A3, VarKind::kReal},  {"$DIMASZ", 0x1AB, VarKind::kReal},
    {"$DIMEXO", 0x1B3, VarKind::kReal},    {"$DIMDLI", 0x1BB, VarKind::kReal},
    {"$DIMEXE", 0x1C3, VarKind::kReal},    {"$DIMTXT", 0x1DB, VarKind::kReal},
    {"$DIMCEN", 0x1E3, VarKind::kReal},    {"$DIMTSZ", 0x1EB, VarKind::kReal},
    {"$ELEVATION", 0x229, VarKind::kReal}, {"$THICKNESS", 0x231, VarKind::kReal},
    {"$ANGBASE", 0x353, VarKind::kReal},   {"$ANGDIR", 0x35B, VarKind::kInt},
    {"$PDMODE", 0x35D, VarKind::kInt},     {"$CHAMFERA", 0x3DD, VarKind::kReal},
    {"$CHAMFERB", 0x3E5, VarKind::kReal},  {"$MIRRTEXT", 0x3ED, VarKind::kInt},
};
constexpr std::size_t kCurrentLayerAt = 0x14A;

// Entity type codes of the file.
enum : std::uint8_t {
  kLine = 1, kPoint = 2, kCircle = 3, kText = 7, kArc = 8, kTrace = 9, kSolid = 11,
  kBlockBegin = 12, kBlockEnd = 13, kInsert = 14, kAttdef = 15, kAttrib = 16, kSeqend = 17,
  kPolyline = 19, kVertex = 20, kFace = 22, kDimension = 23,
};
// Entity flags: which common fields follow.
enum : std::uint8_t {
  kHasColour = 0x01, kHasLinetype = 0x02, kHasElevation = 0x04, kHasThickness = 0x08,
  kHasExtra = 0x40, kAttributesFollow = 0x80,
};
// The extra flags byte (after kHasExtra): extended data follows.
constexpr std::uint8_t kHasXData = 0x02;
// A VERTEX option: the vertex has no location (a polyface's face record).
constexpr unsigned kNoLocation = 0x4000;

constexpr std::size_t kNameSize = 32;

// --- writing ------------------------------------------------------------------

struct Bytes {
  std::string b;
  void U8(unsigned v) { b.push_back(static_cast<char>(v & 0xFF)); }
  void U16(unsigned v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void F8(double v) {
    char raw[8];
    std::memcpy(raw, &v, 8);
    b.append(raw, 8);
  }
  void P2(const Point3& p) {
    F8(p.x);
    F8(p.y);
  }
  void P3(const Point3& p) {
    P2(p);
    F8(p.z);
  }
  void Fixed(std::string_view s, std::size_t n) {
    s = s.substr(0, n - 1);
    b.append(s);
    b.append(n - s.size(), '\0');
  }
  void Str(std::string_view s) {
    s = s.substr(0, 0x7FFF);
    U16(static_cast<unsigned>(s.size()));
    b.append(s);
  }
  void Crc() { U16(DwgCrc16(b, kCrcSeed)); }
};

void Put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}
void PutF8(std::string& s, std::size_t at, double v) { std::memcpy(&s[at], &v, 8); }

bool DefaultExtrusion(const Point3& e) { return e.x == 0 && e.y == 0 && e.z == 1; }

template <typename T>
int IndexOf(const std::vector<T>& records, Handle h) {
  for (std::size_t i = 0; i < records.size(); ++i)
    if (records[i].handle == h) return static_cast<int>(i);
  return -1;
}

class R12Writer {
 public:
  R12Writer(const Drawing& d, std::vector<std::string>& kinds, std::size_t& count)
      : d_(d), kinds_(kinds), count_(count) {
    for (std::size_t i = 2; i < d.blocks.size(); ++i) blocks_.push_back(&d.blocks[i]);
  }

  std::string Run() {
    std::string out(kHeaderSize, '\0');
    out.replace(0, 6, "AC1009");
    // The entity section.
    std::string ents;
    for (std::size_t i = 0; i < 2 && i < d_.blocks.size(); ++i)
      for (const cad::Entity& e : d_.blocks[i].entities) {
        if (i == 1) {
          LeftOut("paper space");
          continue;
        }
        PutEntity(e, ents, kHeaderSize + 16);
      }
    const std::size_t entStart = kHeaderSize + 16;
    Section(out, kEntitiesSentinel, ents);
    const std::size_t entEnd = entStart + ents.size();
    // The tables.
    std::array<std::pair<std::size_t, std::string>, 10> tables{};
    std::array<std::size_t, 10> counts{};
    for (const LayerRecord& l : d_.layers) {
      Bytes r;
      r.U8(l.flags & 7);
      r.Fixed(l.name, kNameSize);
      r.U16(0);
      r.U16(static_cast<std::uint16_t>(l.colour));
      r.U16(static_cast<std::uint16_t>(std::max(0, IndexOf(d_.lineTypes, l.lineType))));
      r.Crc();
      Record(tables, counts, kLayerT, r);
    }
    for (const TextStyleRecord& s : d_.textStyles) {
      Bytes r;
      r.U8(s.flags & 0x45);
      r.Fixed(s.name, kNameSize);
      r.F8(s.height);
      r.F8(s.widthFactor);
      r.F8(s.oblique);
      r.U8(s.generation & 6);
      r.F8(s.lastHeight);
      r.Fixed(s.fontFile, 64);
      r.Fixed(s.bigFontFile, 64);
      r.U16(0);
      r.Crc();
      Record(tables, counts, kStyleT, r);
    }
    for (const LineTypeRecord& t : d_.lineTypes) {
      Bytes r;
      r.U8(t.flags & 0x40);
      r.Fixed(t.name, kNameSize);
      r.U16(0);
      r.Fixed(t.description, 48);
      r.U8(static_cast<unsigned>(t.alignment));
      const std::size_t n = std::min<std::size_t>(t.dashes.size(), 12);
      r.U8(static_cast<unsigned>(n));
      r.F8(t.patternLength);
      for (std::size_t i = 0; i < 12; ++i) r.F8(i < n ? t.dashes[i] : 0.0);
      r.Crc();
      Record(tables, counts, kLtypeT, r);
    }
    for (const AppIdRecord& a : d_.appIds) {
      Bytes r;
      r.U8(a.flags & 0x40);
      r.Fixed(a.name, kNameSize);
      r.U16(0);
      r.Crc();
      Record(tables, counts, kAppidT, r);
    }
    // The block entity section, each block's place noted for its record.
    std::string blockEnts;
    std::vector<std::size_t> blockAt;
    for (const BlockRecord* b : blocks_) {
      blockAt.push_back(blockEnts.size());
      BlockData begin;
      begin.name = b->name;
      begin.base = b->base;
      begin.xrefPath = b->xrefPath;
      cad::Entity e;
      e.header.type = kEntBlock;
      e.header.layer = b->layer;
      e.data = begin;
      PutEntity(e, blockEnts, 0);
      for (const cad::Entity& x : b->entities) PutEntity(x, blockEnts, 0);
      e.header.type = kEntEndBlk;
      e.data = EmptyData{};
      PutEntity(e, blockEnts, 0);
    }
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      Bytes r;
      r.U8(blocks_[i]->flags & 0x47);
      r.Fixed(blocks_[i]->name, kNameSize);
      r.U16(0);
      // Its BLOCK's place in the block entity section, marked as the
      // header marks that section's size.
      r.U32(0x40000000u | static_cast<std::uint32_t>(blockAt[i]));
      r.U16(0);
      r.U8(0);
      r.U8(0);
      r.Crc();
      Record(tables, counts, kBlockT, r);
    }
    for (int t = 0; t < 10; ++t) {
      const std::size_t begin = out.size() + 16;
      Section(out, kTables[t].sentinel, tables[static_cast<std::size_t>(t)].second);
      Put16(out, kTables[t].headerAt, static_cast<unsigned>(tables[static_cast<std::size_t>(t)].first));
      Put16(out, kTables[t].headerAt + 2, static_cast<unsigned>(counts[static_cast<std::size_t>(t)]));
      Put32(out, kTables[t].headerAt + 6, static_cast<std::uint32_t>(begin));
    }
    const std::size_t blocksStart = out.size() + 16;
    Section(out, kBlockEntitiesSentinel, blockEnts);
    const std::size_t extraStart = out.size() + 16;
    Section(out, kExtraEntitiesSentinel, {});
    // The header's fixed fields and variables.
    out[12] = 3;
    Put16(out, 13, 3);    // entity sections
    Put16(out, 15, 11);   // table sections
    Put16(out, 17, 205);  // header variables
    Put32(out, 0x14, static_cast<std::uint32_t>(entStart));
    Put32(out, 0x18, static_cast<std::uint32_t>(entEnd));
    Put32(out, 0x1C, static_cast<std::uint32_t>(blocksStart));
    Put32(out, 0x20, 0x40000000u | static_cast<std::uint32_t>(blockEnts.size()));
    Put32(out, 0x24, static_cast<std::uint32_t>(extraStart));
    Put32(out, 0x28, 0x80000000u);
    for (const VarSlot& v : kVars) {
      if (!d_.header.Find(v.name)) continue;
      switch (v.kind) {
        case VarKind::kPoint3: {
          const Point3 p = d_.header.GetPoint(v.name);
          PutF8(out, v.at, p.x);
          PutF8(out, v.at + 8, p.y);
          PutF8(out, v.at + 16, p.z);
          break;
        }
        case VarKind::kPoint2: {
          const Point3 p = d_.header.GetPoint(v.name);
          PutF8(out, v.at, p.x);
          PutF8(out, v.at + 8, p.y);
          break;
        }
        case VarKind::kReal:
          PutF8(out, v.at, d_.header.GetReal(v.name));
          break;
        case VarKind::kInt:
          Put16(out, v.at, static_cast<std::uint16_t>(d_.header.GetInt(v.name)));
          break;
      }
    }
    const LayerRecord* current = const_cast<Drawing&>(d_).LayerByName(d_.header.GetString("$CLAYER", "0"));
    Put16(out, kCurrentLayerAt, current ? static_cast<unsigned>(IndexOf(d_.layers, current->handle)) : 0);
    Put16(out, kHeaderCrcAt, DwgCrc16(std::string_view(out).substr(0, kHeaderCrcAt), kCrcSeed));
    return out;
  }

 private:
  static void Section(std::string& out, const Sentinel& s, std::string_view body) {
    for (std::uint8_t c : s) out.push_back(static_cast<char>(c));
    out.append(body);
    for (std::uint8_t c : s) out.push_back(static_cast<char>(~c & 0xFF));
  }
  static void Record(std::array<std::pair<std::size_t, std::string>, 10>& tables,
                     std::array<std::size_t, 10>& counts, Table t, const Bytes& r) {
    tables[t].first = r.b.size();
    tables[t].second += r.b;
    ++counts[t];
  }
  void LeftOut(const std::string& kind) {
    ++count_;
    for (const auto& k : kinds_)
      if (k == kind) return;
    kinds_.push_back(kind);
  }

  // Appends one entity: type, flags, size, layer, options, the common
  // fields its flags name, its own fields and the CRC. `base` is the
  // section's place in the file (for a SEQEND's pointer to its owner).
  void PutEntity(const cad::Entity& e, std::string& section, std::size_t base) {
    const EntityHeader& h = e.header;
    std::uint8_t type = 0;
    Bytes body;
    unsigned opts = 0;
    double elevation = 0;
    bool useElevation = true;
    auto Opt = [&](bool present, unsigned bit) {
      if (present) opts |= bit;
      return present;
    };
    switch (h.type) {
      case kEntLine: {
        const auto& v = std::get<LineData>(e.data);
        type = kLine;
        useElevation = false;
        body.P3(v.start);
        body.P3(v.end);
        if (Opt(!DefaultExtrusion(h.extrusion), 1)) body.P3(h.extrusion);
        break;
      }
      case kEntPoint:
        type = kPoint;
        useElevation = false;
        body.P3(std::get<PointData>(e.data).location);
        break;
      case kEntCircle: {
        const auto& v = std::get<CircleData>(e.data);
        type = kCircle;
        elevation = v.centre.z;
        body.P2(v.centre);
        body.F8(v.radius);
        if (Opt(!DefaultExtrusion(h.extrusion), 1)) body.P3(h.extrusion);
        break;
      }
      case kEntArc: {
        const auto& v = std::get<ArcData>(e.data);
        type = kArc;
        elevation = v.centre.z;
        body.P2(v.centre);
        body.F8(v.radius);
        body.F8(v.startAngle);
        body.F8(v.endAngle);
        if (Opt(!DefaultExtrusion(h.extrusion), 1)) body.P3(h.extrusion);
        break;
      }
      case kEntText: {
        const auto& v = std::get<TextData>(e.data);
        type = kText;
        elevation = v.insertion.z;
        body.P2(v.insertion);
        body.F8(v.height);
        body.Str(v.text);
        if (Opt(v.rotation != 0, 1)) body.F8(v.rotation);
        if (Opt(v.widthFactor != 1, 2)) body.F8(v.widthFactor);
        if (Opt(v.oblique != 0, 4)) body.F8(v.oblique);
        const int style = IndexOf(d_.textStyles, v.style);
        if (Opt(style > 0, 8)) body.U8(static_cast<unsigned>(style));
        if (Opt(v.generation != 0, 16)) body.U8(static_cast<unsigned>(v.generation));
        if (Opt(v.hAlign != 0, 32)) body.U8(static_cast<unsigned>(v.hAlign));
        if (Opt(v.hAlign != 0 || v.vAlign != 0, 64)) body.P2(v.alignment);
        if (Opt(v.vAlign != 0, 256)) body.U8(static_cast<unsigned>(v.vAlign));
        break;
      }
      case kEntAttdef:
      case kEntAttrib: {
        const auto& v = std::get<TextData>(e.data);
        type = h.type == kEntAttdef ? kAttdef : kAttrib;
        elevation = v.insertion.z;
        body.P2(v.insertion);
        body.F8(v.height);
        body.Str(v.text);
        if (type == kAttdef) body.Str(v.prompt);
        body.Str(v.tag);
        body.U8(static_cast<unsigned>(v.attributeFlags));
        if (Opt(v.rotation != 0, 2)) body.F8(v.rotation);
        if (Opt(v.widthFactor != 1, 4)) body.F8(v.widthFactor);
        if (Opt(v.oblique != 0, 8)) body.F8(v.oblique);
        const int style = IndexOf(d_.textStyles, v.style);
        if (Opt(style > 0, 16)) body.U8(static_cast<unsigned>(style));
        if (Opt(v.generation != 0, 32)) body.U8(static_cast<unsigned>(v.generation));
        if (Opt(v.hAlign != 0, 64)) body.U8(static_cast<unsigned>(v.hAlign));
        if (Opt(v.hAlign != 0 || v.vAlign != 0, 128)) body.P2(v.alignment);
        if (Opt(!DefaultExtrusion(h.extrusion), 256)) body.P3(h.extrusion);
        if (Opt(v.vAlign != 0, 512)) body.U8(static_cast<unsigned>(v.vAlign));
        break;
      }
      case kEntSolid:
      case kEntTrace: {
        const auto& v = std::get<FaceData>(e.data);
        type = h.type == kEntSolid ? kSolid : kTrace;
        elevation = v.corners[0].z;
        for (const Point3& c : v.corners) body.P2(c);
        if (type == kSolid && Opt(!DefaultExtrusion(h.extrusion), 1)) body.P3(h.extrusion);
        break;
      }
      case kEnt3dFace: {
        const auto& v = std::get<FaceData>(e.data);
        type = kFace;
        useElevation = false;
        for (const Point3& c : v.corners) body.P3(c);
        if (Opt(v.invisibleEdges != 0, 1)) body.U16(static_cast<unsigned>(v.invisibleEdges));
        break;
      }
      case kEntPolyline: {
        const auto& v = std::get<PolylineData>(e.data);
        type = kPolyline;
        polylineAt_ = base + section.size();
        elevation = v.elevation.z;
        if (Opt(v.flags != 0, 1)) body.U8(static_cast<unsigned>(v.flags));
        if (Opt(v.startWidth != 0, 2)) body.F8(v.startWidth);
        if (Opt(v.endWidth != 0, 4)) body.F8(v.endWidth);
        if (Opt(!DefaultExtrusion(h.extrusion), 8)) body.P3(h.extrusion);
        if (Opt(v.meshM != 0, 16)) body.U16(static_cast<std::uint16_t>(v.meshM));
        if (Opt(v.meshN != 0, 32)) body.U16(static_cast<std::uint16_t>(v.meshN));
        if (Opt(v.smoothM != 0, 64)) body.U16(static_cast<std::uint16_t>(v.smoothM));
        if (Opt(v.smoothN != 0, 128)) body.U16(static_cast<std::uint16_t>(v.smoothN));
        if (Opt(v.curveType != 0, 256)) body.U16(static_cast<std::uint16_t>(v.curveType));
        break;
      }
      case kEntVertex: {
        const auto& v = std::get<VertexData>(e.data);
        type = kVertex;
        elevation = v.location.z;
        // A polyface's face record (flag 128 without 64) has no location.
        if (!Opt((v.flags & 192) == 128 && v.location == Point3{}, kNoLocation)) body.P2(v.location);
        if (Opt(v.startWidth != 0, 1)) body.F8(v.startWidth);
        if (Opt(v.endWidth != 0, 2)) body.F8(v.endWidth);
        if (Opt(v.bulge != 0, 4)) body.F8(v.bulge);
        if (Opt(v.flags != 0, 8)) body.U8(static_cast<unsigned>(v.flags));
        if (Opt(v.tangent != 0, 16)) body.F8(v.tangent);
        for (unsigned i = 0; i < 4; ++i)
          if (Opt(v.indices[i] != 0, i < 3 ? 32u << i : 256u))
            body.U16(static_cast<std::uint16_t>(v.indices[i]));
        break;
      }
      case kEntSeqend:
        type = kSeqend;
        body.U32(static_cast<std::uint32_t>(polylineAt_));
        break;
      case kEntInsert: {
        const auto& v = std::get<InsertData>(e.data);
        type = kInsert;
        elevation = v.insertion.z;
        int block = -1;
        for (std::size_t i = 0; i < blocks_.size(); ++i)
          if (blocks_[i]->handle == v.block) block = static_cast<int>(i);
        if (block < 0) {
          LeftOut("INSERT");
          return;
        }
        polylineAt_ = base + section.size();
        body.U16(static_cast<unsigned>(block));
        body.P2(v.insertion);
        if (Opt(v.scale.x != 1, 1)) body.F8(v.scale.x);
        if (Opt(v.scale.y != 1, 2)) body.F8(v.scale.y);
        if (Opt(v.rotation != 0, 4)) body.F8(v.rotation);
        if (Opt(v.scale.z != 1, 8)) body.F8(v.scale.z);
        if (Opt(v.columns != 1, 16)) body.U16(static_cast<std::uint16_t>(v.columns));
        if (Opt(v.rows != 1, 32)) body.U16(static_cast<std::uint16_t>(v.rows));
        if (Opt(v.columnSpacing != 0, 64)) body.F8(v.columnSpacing);
        if (Opt(v.rowSpacing != 0, 128)) body.F8(v.rowSpacing);
        if (Opt(!DefaultExtrusion(h.extrusion), 256)) body.P3(h.extrusion);
        break;
      }
      case kEntBlock: {
        const auto& v = std::get<BlockData>(e.data);
        type = kBlockBegin;
        elevation = v.base.z;
        body.P2(v.base);
        if (Opt(!v.xrefPath.empty(), 2)) body.Str(v.xrefPath);
        if (Opt(true, 4)) body.Str(v.name);
        break;
      }
      case kEntEndBlk:
        type = kBlockEnd;
        break;
      case kEntDimension: {
        const auto& v = std::get<DimensionData>(e.data);
        type = kDimension;
        elevation = v.textMid.z;
        int block = -1;
        for (std::size_t i = 0; i < blocks_.size(); ++i)
          if (blocks_[i]->handle == v.block) block = static_cast<int>(i);
        body.U16(block < 0 ? 0xFFFFu : static_cast<unsigned>(block));
        body.P3(v.definition);
        body.P2(v.textMid);
        if (Opt(v.hasInsertion, 1)) body.P2(v.insertion);
        if (Opt(true, 2)) body.U8(static_cast<unsigned>(v.dimType));
        if (Opt(!v.text.empty(), 4)) body.Str(v.text);
        if (Opt(v.p13 != Point3{}, 8)) body.P3(v.p13);
        if (Opt(v.p14 != Point3{}, 16)) body.P3(v.p14);
        if (Opt(v.p15 != Point3{}, 32)) body.P3(v.p15);
        if (Opt(v.p16 != Point3{}, 64)) body.P2(v.p16);
        if (Opt(v.leaderLength != 0, 128)) body.F8(v.leaderLength);
        if (Opt(v.rotation != 0, 256)) body.F8(v.rotation);
        if (Opt(v.textRotation != 0, 1024)) body.F8(v.textRotation);
        // No dimension style is named: the file's DIMSTYLE table is left
        // empty, the dimension's own settings travel in its extended data.
        break;
      }
      default:
        LeftOut(std::holds_alternative<OtherData>(e.data)
                    ? std::get<OtherData>(e.data).dxfName
                    : const_cast<Drawing&>(d_).EntityName(h.type));
        return;
    }
    std::uint8_t flags = 0;
    Bytes head;
    if (h.colour != 256) flags |= kHasColour;
    const int lineType = h.lineType ? IndexOf(d_.lineTypes, h.lineType) : -1;
    if (lineType >= 0) flags |= kHasLinetype;
    if (h.thickness != 0) flags |= kHasThickness;
    if (useElevation && elevation != 0) flags |= kHasElevation;
    if (type == kInsert && std::get<InsertData>(e.data).attributesFollow) flags |= kAttributesFollow;
    const std::string xdata = XData(h.xdata);
    if (!xdata.empty()) flags |= kHasExtra;
    head.U8(type);
    head.U8(flags);
    head.U16(0);  // the size, set below
    head.U16(static_cast<unsigned>(std::max(0, IndexOf(d_.layers, h.layer))));
    head.U16(opts);
    if (flags & kHasExtra) head.U8(kHasXData);
    head.b += xdata;
    if (flags & kHasColour) head.U8(static_cast<unsigned>(h.colour));
    if (flags & kHasLinetype) head.U16(static_cast<unsigned>(lineType));
    if (type == kInsert) {
      if (flags & kHasElevation) head.F8(elevation);
      if (flags & kHasThickness) head.F8(h.thickness);
    } else {
      if (flags & kHasThickness) head.F8(h.thickness);
      if (flags & kHasElevation) head.F8(elevation);
    }
    head.b += body.b;
    Put16(head.b, 2, static_cast<unsigned>(head.b.size() + 2));
    head.Crc();
    section += head.b;
  }

  // Extended data: its size, then each item as its code less 1000 and its
  // value (applications and layers by their table index). Empty when none.
  std::string XData(const std::vector<XDataItem>& items) {
    if (items.empty()) return {};
    Bytes x;
    for (const XDataItem& i : items) {
      const int code = i.code;
      if (code < 1000 || code > 1071) continue;
      if (code == 1001 && IndexOf(d_.appIds, const_cast<Drawing&>(d_).AppIdByName(i.text)
                                                 ? const_cast<Drawing&>(d_).AppIdByName(i.text)->handle
                                                 : 0) < 0)
        continue;
      x.U8(static_cast<unsigned>(code - 1000));
      if (code == 1001) {
        x.U16(static_cast<unsigned>(
            IndexOf(d_.appIds, const_cast<Drawing&>(d_).AppIdByName(i.text)->handle)));
      } else if (code == 1002) {
        x.U8(i.text == "}" ? 1 : 0);
      } else if (code == 1003) {
        const LayerRecord* l = const_cast<Drawing&>(d_).LayerByName(i.text);
        x.U16(static_cast<unsigned>(l ? IndexOf(d_.layers, l->handle) : 0));
      } else if (code >= 1010 && code <= 1013) {
        x.P3(i.point);
      } else if (code >= 1040 && code <= 1042) {
        x.F8(i.real);
      } else if (code == 1070) {
        x.U16(static_cast<std::uint16_t>(i.integer));
      } else if (code == 1071) {
        x.U32(static_cast<std::uint32_t>(i.integer));
      } else {
        const std::string_view t = std::string_view(i.text).substr(0, 255);
        x.U8(static_cast<unsigned>(t.size()));
        x.b.append(t);
      }
    }
    if (x.b.empty()) return {};
    Bytes sized;
    sized.U16(static_cast<unsigned>(x.b.size()));
    return sized.b + x.b;
  }

  const Drawing& d_;
  std::vector<std::string>& kinds_;
  std::size_t& count_;
  std::vector<const BlockRecord*> blocks_;
  std::size_t polylineAt_ = 0;
};

// --- reading ------------------------------------------------------------------

class R12Reader {
 public:
  explicit R12Reader(std::string_view f) : f_(f) {}

  std::unique_ptr<Drawing> Run() {
    if (f_.size() < kHeaderSize) throw DwgDamaged{f_.size(), "file cut short in its header"};
    NoteCrc(kHeaderCrcAt, DwgCrc16(f_.substr(0, kHeaderCrcAt), kCrcSeed) == U16(kHeaderCrcAt));
    d_ = DwgNewDrawing(kVersionAC1009);
    if (!d_) throw DwgDamaged{0, "no drawing could be made"};
    Tables();
    for (const VarSlot& v : kVars) {
      switch (v.kind) {
        case VarKind::kPoint3:
          d_->header.SetPoint(v.name, {F8(v.at), F8(v.at + 8), F8(v.at + 16)});
          break;
        case VarKind::kPoint2:
          d_->header.SetPoint(v.name, {F8(v.at), F8(v.at + 8), 0}, false);
          break;
        case VarKind::kReal:
          d_->header.SetReal(v.name, F8(v.at));
          break;
        case VarKind::kInt:
          d_->header.SetInt(v.name, static_cast<std::int16_t>(U16(v.at)));
          break;
      }
    }
    const std::size_t current = U16(kCurrentLayerAt);
    if (current < layers_.size())
      d_->header.SetString("$CLAYER", d_->LayerByHandle(layers_[current])->name, 8);
    // The entity section, into model space.
    const std::size_t entStart = U32(0x14), entEnd = U32(0x18);
    if (entEnd < entStart) throw DwgDamaged{0x18, "entity section ends before it starts"};
    Framed(entStart, entEnd - entStart, kEntitiesSentinel, "entity section");
    Entities(entStart, entEnd, DwgSpaceBlockHandle(*d_, 1), false);
    // The block entity section: each block's BLOCK, entities and ENDBLK.
    const std::size_t blocksStart = U32(0x1C), blocksSize = U32(0x20) & 0xFFFFFF;
    Framed(blocksStart, blocksSize, kBlockEntitiesSentinel, "block entity section");
    Entities(blocksStart, blocksStart + blocksSize, 0, true);
    Framed(U32(0x24), U32(0x28) & 0xFFFFFF, kExtraEntitiesSentinel, "extra entity section");
    // Other programs may seed or cover their CRCs otherwise than this
    // writer does: a file whose every CRC differs from ours, and whose
    // structure read soundly, is kept. A file where some CRCs match and
    // others do not was written with ours and damaged since.
    if (crcsMatched_ > 0 && crcsFailed_ > 0)
      throw DwgDamaged{firstFailedCrc_, firstFailedCrc_ == kHeaderCrcAt ? "header CRC does not match"
                                                                        : "record CRC does not match"};
    return std::move(d_);
  }

 private:
  void Need(std::size_t at, std::size_t n) const {
    if (at > f_.size() || f_.size() - at < n) throw DwgDamaged{at, "file cut short"};
  }
  unsigned U8(std::size_t at) const {
    Need(at, 1);
    return static_cast<unsigned char>(f_[at]);
  }
  unsigned U16(std::size_t at) const { return U8(at) | (U8(at + 1) << 8); }
  std::uint32_t U32(std::size_t at) const { return U16(at) | (static_cast<std::uint32_t>(U16(at + 2)) << 16); }
  double F8(std::size_t at) const {
    Need(at, 8);
    double v;
    std::memcpy(&v, f_.data() + at, 8);
    if (!std::isfinite(v)) throw DwgDamaged{at, "a real that is not a number"};
    return v;
  }
  std::string Fixed(std::size_t at, std::size_t n) const {
    Need(at, n);
    const std::string_view s = f_.substr(at, n);
    return std::string(s.substr(0, s.find('\0')));
  }
  // Checks the sentinels around `size` bytes at `start`.
  void Framed(std::size_t start, std::size_t size, const Sentinel& s, const char* what) const {
    if (start < 16 || start > f_.size() || f_.size() - start < size + 16)
      throw DwgDamaged{start, std::string(what) + " lies outside the file"};
    for (std::size_t i = 0; i < 16; ++i)
      if (U8(start - 16 + i) != s[i] || U8(start + size + i) != (~s[i] & 0xFFu))
        throw DwgDamaged{start, std::string(what) + " sentinel does not match"};
  }
  void CheckCrc(std::size_t at, std::size_t size) {
    Need(at, size);
    if (size < 2) throw DwgDamaged{at, "record too small for its CRC"};
    NoteCrc(at, DwgCrc16(f_.substr(at, size - 2), kCrcSeed) == U16(at + size - 2));
  }
  void NoteCrc(std::size_t at, bool matched) {
    if (matched) {
      ++crcsMatched_;
    } else if (crcsFailed_++ == 0) {
      firstFailedCrc_ = at;
    }
  }
  std::size_t crcsMatched_ = 0, crcsFailed_ = 0, firstFailedCrc_ = 0;

  // Calls `read` with the place of each record of table `t`, its CRC checked.
  template <typename F>
  void EachRecord(Table t, std::size_t minSize, F read) {
    const std::size_t at = kTables[t].headerAt;
    const std::size_t size = U16(at), count = U16(at + 2), begin = U32(at + 6);
    if (count == 0) return;
    if (size < minSize) throw DwgDamaged{at, "table record size too small"};
    Framed(begin, size * count, kTables[t].sentinel, "table");
    for (std::size_t i = 0; i < count; ++i) {
      CheckCrc(begin + i * size, size);
      read(begin + i * size);
    }
  }

  void Tables() {
    EachRecord(kLtypeT, 189, [&](std::size_t at) {
      LineTypeRecord r;
      DwgLinetypeDefaults(*d_, r);
      r.name = Fixed(at + 1, kNameSize);
      r.flags = static_cast<std::int16_t>(U8(at));
      r.description = Fixed(at + 35, 48);
      r.alignment = static_cast<std::int16_t>(U8(at + 83));
      const std::size_t n = std::min<std::size_t>(U8(at + 84), 12);
      r.patternLength = F8(at + 85);
      for (std::size_t i = 0; i < n; ++i) r.dashes.push_back(F8(at + 93 + 8 * i));
      lineTypes_.push_back(Keep(d_->lineTypes, r, [&](auto& x) { return DwgAddLinetype(*d_, x); }));
    });
    EachRecord(kLayerT, 41, [&](std::size_t at) {
      LayerRecord r;
      DwgLayerDefaults(*d_, r);
      r.flags = static_cast<std::int16_t>(U8(at));
      r.name = Fixed(at + 1, kNameSize);
      r.colour = static_cast<std::int16_t>(U16(at + 35));
      const std::size_t lt = U16(at + 37);
      r.lineType = lt < lineTypes_.size() ? lineTypes_[lt] : r.lineType;
      layers_.push_back(Keep(d_->layers, r, [&](auto& x) { return DwgAddLayer(*d_, x); }));
    });
    EachRecord(kStyleT, 198, [&](std::size_t at) {
      TextStyleRecord r;
      DwgTextStyleDefaults(*d_, r);
      r.flags = static_cast<std::int16_t>(U8(at));
      r.name = Fixed(at + 1, kNameSize);
      r.height = F8(at + 33);
      r.widthFactor = F8(at + 41);
      r.oblique = F8(at + 49);
      r.generation = static_cast<std::int16_t>(U8(at + 57));
      r.lastHeight = F8(at + 58);
      r.fontFile = Fixed(at + 66, 64);
      r.bigFontFile = Fixed(at + 130, 64);
      styles_.push_back(Keep(d_->textStyles, r, [&](auto& x) { return DwgAddTextStyle(*d_, x); }));
    });
    EachRecord(kAppidT, 37, [&](std::size_t at) {
      AppIdRecord r;
      r.flags = static_cast<std::int16_t>(U8(at));
      r.name = Fixed(at + 1, kNameSize);
      Keep(d_->appIds, r, [&](auto& x) { return DwgAddAppId(*d_, x); });
      appNames_.push_back(r.name);
    });
    EachRecord(kBlockT, 45, [&](std::size_t at) {
      BlockRecord r;
      r.flags = static_cast<std::int16_t>(U8(at));
      r.name = Fixed(at + 1, kNameSize);
      r.handle = DwgNextHandle(*d_);
      if (r.name.empty() || !DwgAddBlock(*d_, r)) throw DwgDamaged{at, "block record cannot be kept"};
      blocks_.push_back(r.handle);
    });
  }
  // Adds the record, or, where the new drawing holds one of that name, takes
  // its place keeping the handle. Gives the record's handle.
  template <typename R, typename Add>
  Handle Keep(std::vector<R>& records, R r, Add add) {
    for (R& x : records)
      if (SameName(x.name, r.name)) {
        r.handle = x.handle;
        x = r;
        return x.handle;
      }
    if (r.name.empty()) throw DwgDamaged{0, "table record without a name"};
    r.handle = DwgNextHandle(*d_);
    if (!add(r)) throw DwgDamaged{0, "table record cannot be kept"};
    return r.handle;
  }

  // Reads the entities of [at, end). Into `block` where not `blocks`; else
  // each BLOCK opens the next block of the table and its ENDBLK closes it.
  void Entities(std::size_t at, std::size_t end, Handle block, bool blocks) {
    EntityList list;
    if (!blocks) DwgBlockEntityList(*d_, block, list);
    std::size_t nextBlock = 0;
    bool open = !blocks;
    while (at < end) {
      const std::size_t size = U16(at + 2);
      if (size < 10 || size > end - at) throw DwgDamaged{at, "entity size overruns its section"};
      CheckCrc(at, size);
      const std::size_t stop = at + size - 2;
      p_ = at;
      const unsigned type = Take8(stop);
      const unsigned flags = Take8(stop);
      Take16(stop);
      EntityHeader h;
      const std::size_t layer = Take16(stop);
      if (layer >= layers_.size()) throw DwgDamaged{at, "entity layer index out of range"};
      h.layer = layers_[layer];
      const unsigned opts = Take16(stop);
      const unsigned extra = (flags & kHasExtra) ? Take8(stop) : 0;
      if (extra & kHasXData) h.xdata = TakeXData(stop);
      if (flags & kHasColour) h.colour = static_cast<std::int16_t>(Take8(stop));
      if (flags & kHasLinetype) {
        const std::size_t lt = Take16(stop);
        if (lt >= lineTypes_.size()) throw DwgDamaged{at, "entity linetype index out of range"};
        h.lineType = lineTypes_[lt];
      }
      double elevation = 0;
      if (type == kInsert) {
        if (flags & kHasElevation) elevation = TakeF8(stop);
        if (flags & kHasThickness) h.thickness = TakeF8(stop);
      } else {
        if (flags & kHasThickness) h.thickness = TakeF8(stop);
        if (flags & kHasElevation) elevation = TakeF8(stop);
      }
      const bool keep = Body(type, flags, opts, elevation, stop, h);
      if (p_ != stop) throw DwgDamaged{at, "entity fields do not fill its size"};
      if (type == kBlockBegin) {
        if (open || nextBlock >= blocks_.size()) throw DwgDamaged{at, "BLOCK out of place"};
        BlockRecord* b = d_->BlockByHandle(blocks_[nextBlock++]);
        const auto& data = std::get<BlockData>(body_);
        b->base = data.base;
        b->xrefPath = data.xrefPath;
        b->layer = h.layer;
        DwgBlockEntityList(*d_, b->handle, list);
        open = true;
      } else if (type == kBlockEnd) {
        if (!open || !blocks) throw DwgDamaged{at, "ENDBLK out of place"};
        open = false;
      } else if (keep) {
        if (!open) throw DwgDamaged{at, "entity outside a block"};
        if (!DwgEntityListAppend(*d_, list, h, body_)) throw DwgDamaged{at, "entity cannot be kept"};
      }
      at += size;
    }
    if (blocks && open) throw DwgDamaged{end, "block without its ENDBLK"};
  }

  unsigned Take8(std::size_t stop) {
    if (p_ + 1 > stop) throw DwgDamaged{p_, "entity fields overrun its size"};
    return U8(p_++);
  }
  unsigned Take16(std::size_t stop) {
    const unsigned lo = Take8(stop);
    return lo | (Take8(stop) << 8);
  }
  double TakeF8(std::size_t stop) {
    if (p_ + 8 > stop) throw DwgDamaged{p_, "entity fields overrun its size"};
    const double v = F8(p_);
    p_ += 8;
    return v;
  }
  Point3 Take2(std::size_t stop, double z) {
    const double x = TakeF8(stop);
    return {x, TakeF8(stop), z};
  }
  Point3 Take3(std::size_t stop) {
    const double x = TakeF8(stop), y = TakeF8(stop);
    return {x, y, TakeF8(stop)};
  }
  std::string TakeStr(std::size_t stop) {
    const std::size_t n = Take16(stop);
    if (n > stop - p_) throw DwgDamaged{p_, "entity text overruns its size"};
    std::string s(f_.substr(p_, n));
    p_ += n;
    return s.substr(0, s.find('\0'));
  }

  std::vector<XDataItem> TakeXData(std::size_t stop) {
    const std::size_t size = Take16(stop);
    if (size > stop - p_) throw DwgDamaged{p_, "extended data overruns its entity"};
    const std::size_t end = p_ + size;
    std::vector<XDataItem> items;
    while (p_ < end) {
      XDataItem i;
      i.code = static_cast<std::int16_t>(1000 + Take8(end));
      const int code = i.code;
      if (code == 1001) {
        const std::size_t a = Take16(end);
        if (a >= appNames_.size()) throw DwgDamaged{p_, "extended data names no application"};
        i.text = appNames_[a];
      } else if (code == 1002) {
        i.text = Take8(end) ? "}" : "{";
      } else if (code == 1003) {
        const std::size_t l = Take16(end);
        if (l >= layers_.size()) throw DwgDamaged{p_, "extended data names no layer"};
        i.text = d_->LayerByHandle(layers_[l])->name;
      } else if (code >= 1010 && code <= 1013) {
        i.point = Take3(end);
      } else if (code >= 1040 && code <= 1042) {
        i.real = TakeF8(end);
      } else if (code == 1070) {
        i.integer = static_cast<std::int16_t>(Take16(end));
      } else if (code == 1071) {
        const unsigned lo = Take16(end);
        i.integer = static_cast<std::int32_t>(lo | (Take16(end) << 16));
      } else if (code == 1000 || code == 1004 || code == 1005) {
        const std::size_t n = Take8(end);
        if (n > end - p_) throw DwgDamaged{p_, "extended data text overruns its size"};
        i.text = std::string(f_.substr(p_, n));
        p_ += n;
      } else {
        throw DwgDamaged{p_, "extended data of unknown code " + std::to_string(code)};
      }
      items.push_back(std::move(i));
    }
    return items;
  }

  // Reads the fields of one entity into body_; false for kinds not kept.
  bool Body(unsigned type, unsigned flags, unsigned opts, double z, std::size_t stop,
            EntityHeader& h) {
    auto Defaults = [&](std::int16_t t) {
      EntityHeader fresh;
      fresh.type = t;
      DwgEntityDefaults(*d_, fresh, body_);
      h.type = t;
    };
    switch (type) {
      case kLine: {
        Defaults(kEntLine);
        auto& v = std::get<LineData>(body_);
        v.start = Take3(stop);
        v.end = Take3(stop);
        if (opts & 1) h.extrusion = Take3(stop);
        return true;
      }
      case kPoint:
        Defaults(kEntPoint);
        std::get<PointData>(body_).location = Take3(stop);
        return true;
      case kCircle: {
        Defaults(kEntCircle);
        auto& v = std::get<CircleData>(body_);
        v.centre = Take2(stop, z);
        v.radius = TakeF8(stop);
        if (opts & 1) h.extrusion = Take3(stop);
        return true;
      }
      case kArc: {
        Defaults(kEntArc);
        auto& v = std::get<ArcData>(body_);
        v.centre = Take2(stop, z);
        v.radius = TakeF8(stop);
        v.startAngle = TakeF8(stop);
        v.endAngle = TakeF8(stop);
        if (opts & 1) h.extrusion = Take3(stop);
        return true;
      }
      case kText: {
        Defaults(kEntText);
        auto& v = std::get<TextData>(body_);
        v.insertion = Take2(stop, z);
        v.height = TakeF8(stop);
        v.text = TakeStr(stop);
        if (opts & 1) v.rotation = TakeF8(stop);
        if (opts & 2) v.widthFactor = TakeF8(stop);
        if (opts & 4) v.oblique = TakeF8(stop);
        if (opts & 8) v.style = Style(Take8(stop));
        if (opts & 16) v.generation = static_cast<std::int16_t>(Take8(stop));
        if (opts & 32) v.hAlign = static_cast<std::int16_t>(Take8(stop));
        if (opts & 64) v.alignment = Take2(stop, z);
        if (opts & 256) v.vAlign = static_cast<std::int16_t>(Take8(stop));
        return true;
      }
      case kAttdef:
      case kAttrib: {
        Defaults(type == kAttdef ? kEntAttdef : kEntAttrib);
        auto& v = std::get<TextData>(body_);
        v.insertion = Take2(stop, z);
        v.height = TakeF8(stop);
        v.text = TakeStr(stop);
        if (type == kAttdef) v.prompt = TakeStr(stop);
        v.tag = TakeStr(stop);
        v.attributeFlags = static_cast<std::int16_t>(Take8(stop));
        if (opts & 2) v.rotation = TakeF8(stop);
        if (opts & 4) v.widthFactor = TakeF8(stop);
        if (opts & 8) v.oblique = TakeF8(stop);
        if (opts & 16) v.style = Style(Take8(stop));
        if (opts & 32) v.generation = static_cast<std::int16_t>(Take8(stop));
        if (opts & 64) v.hAlign = static_cast<std::int16_t>(Take8(stop));
        if (opts & 128) v.alignment = Take2(stop, z);
        if (opts & 256) h.extrusion = Take3(stop);
        if (opts & 512) v.vAlign = static_cast<std::int16_t>(Take8(stop));
        return true;
      }
      case kSolid:
      case kTrace: {
        Defaults(type == kSolid ? kEntSolid : kEntTrace);
        auto& v = std::get<FaceData>(body_);
        for (Point3& c : v.corners) c = Take2(stop, z);
        if (type == kSolid && (opts & 1)) h.extrusion = Take3(stop);
        return true;
      }
      case kFace: {
        Defaults(kEnt3dFace);
        auto& v = std::get<FaceData>(body_);
        for (Point3& c : v.corners) c = Take3(stop);
        if (opts & 1) v.invisibleEdges = static_cast<std::int16_t>(Take16(stop));
        return true;
      }
      case kPolyline: {
        Defaults(kEntPolyline);
        auto& v = std::get<PolylineData>(body_);
        v.elevation = {0, 0, z};
        if (opts & 1) v.flags = static_cast<std::int16_t>(Take8(stop));
        if (opts & 2) v.startWidth = TakeF8(stop);
        if (opts & 4) v.endWidth = TakeF8(stop);
        if (opts & 8) h.extrusion = Take3(stop);
        if (opts & 16) v.meshM = static_cast<std::int16_t>(Take16(stop));
        if (opts & 32) v.meshN = static_cast<std::int16_t>(Take16(stop));
        if (opts & 64) v.smoothM = static_cast<std::int16_t>(Take16(stop));
        if (opts & 128) v.smoothN = static_cast<std::int16_t>(Take16(stop));
        if (opts & 256) v.curveType = static_cast<std::int16_t>(Take16(stop));
        return true;
      }
      case kVertex: {
        Defaults(kEntVertex);
        auto& v = std::get<VertexData>(body_);
        if (!(opts & kNoLocation)) v.location = Take2(stop, z);
        if (opts & 1) v.startWidth = TakeF8(stop);
        if (opts & 2) v.endWidth = TakeF8(stop);
        if (opts & 4) v.bulge = TakeF8(stop);
        if (opts & 8) v.flags = static_cast<std::int16_t>(Take8(stop));
        if (opts & 16) v.tangent = TakeF8(stop);
        for (unsigned i = 0; i < 4; ++i)
          if (opts & (i < 3 ? 32u << i : 256u)) v.indices[i] = static_cast<std::int16_t>(Take16(stop));
        return true;
      }
      case kSeqend:
        Defaults(kEntSeqend);
        Take16(stop);
        Take16(stop);
        return true;
      case kInsert: {
        Defaults(kEntInsert);
        auto& v = std::get<InsertData>(body_);
        const std::size_t block = Take16(stop);
        if (block >= blocks_.size()) throw DwgDamaged{p_, "INSERT names no block"};
        v.block = blocks_[block];
        v.insertion = Take2(stop, z);
        if (opts & 1) v.scale.x = TakeF8(stop);
        if (opts & 2) v.scale.y = TakeF8(stop);
        if (opts & 4) v.rotation = TakeF8(stop);
        if (opts & 8) v.scale.z = TakeF8(stop);
        if (opts & 16) v.columns = static_cast<std::int16_t>(Take16(stop));
        if (opts & 32) v.rows = static_cast<std::int16_t>(Take16(stop));
        if (opts & 64) v.columnSpacing = TakeF8(stop);
        if (opts & 128) v.rowSpacing = TakeF8(stop);
        if (opts & 256) h.extrusion = Take3(stop);
        v.attributesFollow = (flags & kAttributesFollow) != 0;
        return true;
      }
      case kBlockBegin: {
        BlockData v;
        v.base = Take2(stop, z);
        if (opts & 2) v.xrefPath = TakeStr(stop);
        if (opts & 4) v.name = TakeStr(stop);
        body_ = v;
        return false;
      }
      case kBlockEnd:
        return false;
      case kDimension: {
        Defaults(kEntDimension);
        auto& v = std::get<DimensionData>(body_);
        const std::size_t block = Take16(stop);
        if (block != 0xFFFF) {
          if (block >= blocks_.size()) throw DwgDamaged{p_, "DIMENSION names no block"};
          v.block = blocks_[block];
        }
        v.definition = Take3(stop);
        v.textMid = Take2(stop, z);
        if (opts & 1) {
          v.hasInsertion = true;
          v.insertion = Take2(stop, z);
        }
        if (opts & 2) v.dimType = static_cast<std::int16_t>(Take8(stop));
        if (opts & 4) v.text = TakeStr(stop);
        if (opts & 8) v.p13 = Take3(stop);
        if (opts & 16) v.p14 = Take3(stop);
        if (opts & 32) v.p15 = Take3(stop);
        if (opts & 64) v.p16 = Take2(stop, 0);
        if (opts & 128) v.leaderLength = TakeF8(stop);
        if (opts & 256) v.rotation = TakeF8(stop);
        if (opts & 1024) v.textRotation = TakeF8(stop);
        if (opts & 0x8000) {
          const std::size_t st = Take16(stop);
          if (st >= d_->dimStyles.size()) throw DwgDamaged{p_, "DIMENSION names no style"};
          v.style = d_->dimStyles[st].handle;
        }
        return true;
      }
      default:
        throw DwgDamaged{p_, "entity of unknown type " + std::to_string(type)};
    }
  }
  Handle Style(std::size_t i) const {
    if (i >= styles_.size()) throw DwgDamaged{p_, "text style index out of range"};
    return styles_[i];
  }

  std::string_view f_;
  std::unique_ptr<Drawing> d_;
  std::vector<Handle> lineTypes_, layers_, styles_, blocks_;
  std::vector<std::string> appNames_;
  std::size_t p_ = 0;
  EntityBody body_;
};

}  // namespace

std::string DwgWriteR12(const Drawing& d, std::vector<std::string>& leftOutKinds,
                        std::size_t& leftOut) {
  return R12Writer(d, leftOutKinds, leftOut).Run();
}

std::unique_ptr<Drawing> DwgReadR12(std::string_view bytes) { return R12Reader(bytes).Run(); }

}  // namespace cad
