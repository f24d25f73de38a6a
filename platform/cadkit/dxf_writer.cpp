// The DXF writer: a cad::Drawing to ASCII DXF of AC1009, AC1012, AC1014 or
// AC1015, or binary DXF, through one group writer. Reals are written with the
// decimals asked for (six by default), angles in degrees. Kinds a version lacks are written in the
// version's own form where one exists (LWPOLYLINE as POLYLINE before AC1014)
// and left out otherwise (HATCH before AC1014; MTEXT, ELLIPSE, SPLINE,
// LEADER, MLINE and kept kinds in AC1009).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/cadkit/dwg_r12.h"
#include "platform/cadkit/dwg_writer.h"
#include "platform/cadkit/kit_state.h"

namespace cad {

namespace {

constexpr double kRadToDeg = 180.0 / M_PI;

class Out {
 public:
  Out(std::string& buf, bool binary, bool shortCodes, int decimals)
      : buf_(buf), binary_(binary), shortCodes_(shortCodes), decimals_(decimals) {
    if (binary_) buf_.append("AutoCAD Binary DXF\r\n\x1a\0", 22);
  }

  void Code(int code) {
    if (binary_) {
      if (shortCodes_) {
        if (code < 255) {
          buf_ += static_cast<char>(code);
          return;
        }
        buf_ += static_cast<char>(255);
      }
      const auto c = static_cast<std::int16_t>(code);
      buf_.append(reinterpret_cast<const char*>(&c), 2);
      return;
    }
    char tmp[8];
    auto [p, ec] = std::to_chars(tmp, tmp + sizeof tmp, code);
    const std::size_t len = static_cast<std::size_t>(p - tmp);
    if (len < 3) buf_.append(3 - len, ' ');
    buf_.append(tmp, len);
    buf_ += '\n';
  }
  void Str(int code, std::string_view v) {
    Code(code);
    if (binary_) {
      buf_.append(v.data(), v.size());
      buf_ += '\0';
    } else {
      // A line break inside a value would split the pair.
      for (char c : v) buf_ += (c == '\n' || c == '\r') ? ' ' : c;
      buf_ += '\n';
    }
  }
  // A real with the decimals asked for, or (`full`) with as many digits as
  // it takes to read back the same double.
  void Real(int code, double v, bool full = false) {
    Code(code);
    if (binary_) {
      buf_.append(reinterpret_cast<const char*>(&v), 8);
      return;
    }
    if (!std::isfinite(v)) v = 0;
    char tmp[64];
    auto [p, ec] =
        full ? std::to_chars(tmp, tmp + sizeof tmp, v)
             : std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, decimals_);
    if (ec != std::errc()) {
      p = tmp + std::snprintf(tmp, sizeof tmp, "%.6e", v);
    }
    buf_.append(tmp, static_cast<std::size_t>(p - tmp));
    buf_ += '\n';
  }
  void Int(int code, std::int64_t v) {
    Code(code);
    if (binary_) {
      switch (KindOfGroup(code)) {
        case GroupKind::kInt32: {
          const auto x = static_cast<std::int32_t>(v);
          buf_.append(reinterpret_cast<const char*>(&x), 4);
          return;
        }
        case GroupKind::kInt64:
          buf_.append(reinterpret_cast<const char*>(&v), 8);
          return;
        case GroupKind::kBool:
          buf_ += static_cast<char>(v != 0);
          return;
        default: {
          const auto x = static_cast<std::int16_t>(v);
          buf_.append(reinterpret_cast<const char*>(&x), 2);
          return;
        }
      }
    }
    char tmp[24];
    auto [p, ec] = std::to_chars(tmp, tmp + sizeof tmp, v);
    buf_.append(tmp, static_cast<std::size_t>(p - tmp));
    buf_ += '\n';
  }
  void Hex(int code, Handle h) {
    char tmp[20];
    auto [p, ec] = std::to_chars(tmp, tmp + sizeof tmp, h, 16);
    for (char* c = tmp; c < p; ++c)
      if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 32);
    Str(code, std::string_view(tmp, static_cast<std::size_t>(p - tmp)));
  }
  void P2(int code, double x, double y) {
    Real(code, x);
    Real(code + 10, y);
  }
  void P3(int code, const Point3& p) {
    Real(code, p.x);
    Real(code + 10, p.y);
    Real(code + 20, p.z);
  }
  // A group kept as text: written by the kind of its code (reals at full
  // precision when `full`).
  void Raw(const RawGroup& g, bool full = false) {
    switch (KindOfGroup(g.code)) {
      case GroupKind::kReal: {
        double v = 0;
        std::from_chars(g.value.data(), g.value.data() + g.value.size(), v);
        Real(g.code, v, full);
        return;
      }
      case GroupKind::kInt16:
      case GroupKind::kInt32:
      case GroupKind::kInt64:
      case GroupKind::kBool: {
        std::int64_t v = 0;
        std::from_chars(g.value.data(), g.value.data() + g.value.size(), v);
        Int(g.code, v);
        return;
      }
      case GroupKind::kBinary:
        if (binary_) {
          Code(g.code);
          std::uint8_t bytes[127];
          std::size_t n = 0;
          DwgHexToBytes(std::string_view(g.value).substr(0, 254), bytes, sizeof bytes, n);
          buf_ += static_cast<char>(n);
          buf_.append(reinterpret_cast<const char*>(bytes), n);
          return;
        }
        Str(g.code, g.value);
        return;
      default:
        Str(g.code, g.value);
        return;
    }
  }

 private:
  std::string& buf_;
  bool binary_;
  bool shortCodes_;
  int decimals_;
};

class Writer {
 public:
  Writer(Drawing& d, std::int16_t version, Out& out)
      : d_(d), v_(version), o_(out), next_(d.nextHandle) {}
  void Run();

 private:
  bool R12() const { return v_ == kVersionAC1009; }
  // Block `i` is the empty paper space of a further layout ("*Paper_Space0"
  // and on): the layout objects that would own it are not written, so a
  // reader would find it an orphan; with nothing in it, it is left out.
  bool EmptyExtraLayout(std::size_t i) const {
    if (i < 2 || i >= d_.blocks.size()) return false;
    const BlockRecord& b = d_.blocks[i];
    constexpr std::string_view kPrefix = "*paper_space";
    if (!b.entities.empty() || b.name.size() <= kPrefix.size()) return false;
    if (!SameName(std::string_view(b.name).substr(0, kPrefix.size()), kPrefix)) return false;
    return std::all_of(b.name.begin() + kPrefix.size(), b.name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  }
  bool R2000() const { return v_ >= kVersionAC1015; }
  Handle Fresh() { return next_++; }
  void Header();
  void Tables();
  void TableHead(const char* name, Handle h, std::size_t count);
  void RawRecord(const RawTableRecord& r, std::string_view unnamed);
  void RecordHead(const char* kind, Handle h, Handle table, const char* subclass,
                  bool dimstyle = false);
  void Blocks();
  void Entities();
  void Objects();
  void Entity(const cad::Entity& e, Handle owner);
  // A block's entities: VERTEX and SEQEND belong to their POLYLINE, ATTRIB
  // and SEQEND to their INSERT, everything else to the block.
  void List(const std::vector<cad::Entity>& entities, Handle block);
  void Common(const char* name, const EntityHeader& h, Handle owner);
  void Sub(const char* subclass) {
    if (!R12()) o_.Str(100, subclass);
  }
  void XData(const EntityHeader& h);
  void Hatch(const HatchData& d);
  std::string LayerName(Handle h);
  std::string LineTypeName(Handle h);
  std::string StyleName(Handle h);
  std::string DimStyleName(Handle h);
  std::string BlockName(Handle h);

  // Counts an entity left out of the file, naming its kind once.
  void LeftOut(const std::string& kind) {
    ++losses_.count;
    if (std::find(losses_.kinds.begin(), losses_.kinds.end(), kind) == losses_.kinds.end())
      losses_.kinds.push_back(kind);
  }

 public:
  const SaveLosses& Losses() const { return losses_; }

 private:
  SaveLosses losses_;
  Drawing& d_;
  std::int16_t v_;
  Out& o_;
  Handle next_;
  Handle blockRecordTable_ = 0;
  std::vector<std::string> missingApps_;
  // The drawing's code page has two-byte characters.
  bool twoBytePage_ = false;
  // Whether a record or entity of the drawing has the handle; the set is
  // made on first use, so that a file's references cost one pass in all.
  bool Exists(Handle h) {
    if (!handlesMade_) {
      handlesMade_ = true;
      auto add = [&](const auto& v) {
        for (const auto& r : v) handles_.insert(r.handle);
      };
      add(d_.lineTypes);
      add(d_.layers);
      add(d_.textStyles);
      add(d_.dimStyles);
      add(d_.appIds);
      add(d_.blocks);
      add(d_.viewports);
      add(d_.views);
      add(d_.ucss);
      add(d_.dictionaries);
      add(d_.mlineStyles);
      add(d_.otherObjects);
      for (const auto& b : d_.blocks) {
        handles_.insert(b.beginHandle);
        handles_.insert(b.endHandle);
        for (const auto& e : b.entities) handles_.insert(e.header.handle);
      }
    }
    return h != 0 && handles_.count(h) != 0;
  }
  bool handlesMade_ = false;
  std::unordered_set<Handle> handles_;
  enum class RecordKind { kLayer, kLineType, kTextStyle, kDimStyle, kBlock };
  const std::string* NameOf(Handle h, RecordKind kind);
  std::unordered_map<Handle, std::pair<RecordKind, const std::string*>> names_;
};

// Names of the records entities refer to, by handle, from one map made on
// first use; a handle of a record of another table gives no name.
const std::string* Writer::NameOf(Handle h, RecordKind kind) {
  if (names_.empty()) {
    auto add = [&](const auto& v, RecordKind k) {
      for (const auto& r : v) names_.emplace(r.handle, std::pair{k, &r.name});
    };
    add(d_.layers, RecordKind::kLayer);
    add(d_.lineTypes, RecordKind::kLineType);
    add(d_.textStyles, RecordKind::kTextStyle);
    add(d_.dimStyles, RecordKind::kDimStyle);
    add(d_.blocks, RecordKind::kBlock);
  }
  auto it = names_.find(h);
  return it == names_.end() || it->second.first != kind ? nullptr : it->second.second;
}
std::string Writer::LayerName(Handle h) {
  const std::string* n = NameOf(h, RecordKind::kLayer);
  return n ? *n : "0";
}
std::string Writer::LineTypeName(Handle h) {
  const std::string* n = NameOf(h, RecordKind::kLineType);
  return n ? *n : "BYLAYER";
}
std::string Writer::StyleName(Handle h) {
  const std::string* n = NameOf(h, RecordKind::kTextStyle);
  return n ? *n : "STANDARD";
}
std::string Writer::DimStyleName(Handle h) {
  const std::string* n = NameOf(h, RecordKind::kDimStyle);
  return n ? *n : "STANDARD";
}
std::string Writer::BlockName(Handle h) {
  const std::string* n = NameOf(h, RecordKind::kBlock);
  return n ? *n : std::string();
}

void Writer::Run() {
  const std::int16_t page = DwgCodePageIndex(d_.header.GetString("$DWGCODEPAGE", "ANSI_1252"));
  twoBytePage_ = page >= 0 && kit::Get().codePages[static_cast<std::size_t>(page)].multiByte;
  // Applications that extended data names and the APPID table lacks are
  // registered in the file, as readers require.
  for (const auto& b : d_.blocks)
    for (const auto& e : b.entities)
      for (const auto& x : e.header.xdata)
        if (x.code == 1001 && !x.text.empty() && !d_.AppIdByName(x.text)) {
          bool known = false;
          for (const auto& m : missingApps_) known = known || SameName(m, x.text);
          if (!known) missingApps_.push_back(x.text);
        }
  Header();
  if (!R12()) {
    o_.Str(0, "SECTION");
    o_.Str(2, "CLASSES");
    o_.Str(0, "ENDSEC");
  }
  Tables();
  Blocks();
  Entities();
  if (!R12()) Objects();
  o_.Str(0, "EOF");
}

void Writer::Header() {
  o_.Str(0, "SECTION");
  o_.Str(2, "HEADER");
  o_.Str(9, "$ACADVER");
  o_.Str(1, VersionName(v_));
  o_.Str(9, "$DWGCODEPAGE");
  o_.Str(3, d_.header.GetString("$DWGCODEPAGE", "ANSI_1252"));
  if (R12()) {
    o_.Str(9, "$HANDLING");
    o_.Int(70, 1);
  }
  o_.Str(9, "$HANDSEED");
  // The writer's own handles (table heads, the objects of a drawing that has
  // none, the vertices of polylines written in the heavy form) follow the
  // drawing's; the seed passes all of them.
  Handle extra = 32 + missingApps_.size();
  if (v_ < kVersionAC1014)
    for (const auto& b : d_.blocks)
      for (const auto& e : b.entities)
        if (const auto* lw = std::get_if<LwPolylineData>(&e.data)) extra += lw->vertices.size() + 2;
  o_.Hex(5, next_ + extra);
  for (const auto& v : d_.header.vars) {
    if (SameName(v.name, "$ACADVER") || SameName(v.name, "$DWGCODEPAGE") ||
        SameName(v.name, "$HANDSEED") || SameName(v.name, "$HANDLING"))
      continue;
    o_.Str(9, v.name);
    for (const auto& g : v.groups) o_.Raw(g);
  }
  o_.Str(0, "ENDSEC");
}

// The groups of a VPORT, VIEW or UCS record. A record read from a DWG file
// keeps its name apart from its groups: the name is written first.
void Writer::RawRecord(const RawTableRecord& r, std::string_view unnamed) {
  const bool named =
      std::any_of(r.groups.begin(), r.groups.end(), [](const RawGroup& g) { return g.code == 2; });
  if (!named) o_.Str(2, r.name.empty() ? unnamed : r.name);
  for (const auto& g : r.groups) o_.Raw(g);
}

void Writer::TableHead(const char* name, Handle h, std::size_t count) {
  o_.Str(0, "TABLE");
  o_.Str(2, name);
  o_.Hex(5, h);
  if (!R12()) {
    o_.Hex(330, 0);
    o_.Str(100, "AcDbSymbolTable");
  }
  o_.Int(70, static_cast<std::int64_t>(count));
  if (!R12() && std::strcmp(name, "DIMSTYLE") == 0) o_.Str(100, "AcDbDimStyleTable");
}

void Writer::RecordHead(const char* kind, Handle h, Handle table, const char* subclass,
                        bool dimstyle) {
  o_.Str(0, kind);
  o_.Hex(dimstyle && !R12() ? 105 : 5, h);
  if (!R12()) {
    o_.Hex(330, table);
    o_.Str(100, "AcDbSymbolTableRecord");
    o_.Str(100, subclass);
  }
}

bool DimVarInVersion(int code, std::int16_t v) {
  const bool r12 = (code >= 3 && code <= 7) || (code >= 40 && code <= 48) ||
                   (code >= 140 && code <= 147) || (code >= 71 && code <= 78) ||
                   (code >= 170 && code <= 178);
  if (v == kVersionAC1009) return r12;
  if (v < kVersionAC1015) return r12 || (code >= 270 && code <= 289) || code == 340;
  if (code >= 5 && code <= 7) return false;  // arrow blocks go by handle (342 to 344)
  return r12 || (code >= 270 && code <= 289 && code != 270) || (code >= 340 && code <= 344) ||
         (code >= 371 && code <= 372) || (code >= 176 && code <= 179);
}

void Writer::Tables() {
  o_.Str(0, "SECTION");
  o_.Str(2, "TABLES");
  // Viewports.
  {
    const Handle t = Fresh();
    const std::size_t n = d_.viewports.empty() ? 1 : d_.viewports.size();
    TableHead("VPORT", t, n);
    if (d_.viewports.empty()) {
      RecordHead("VPORT", Fresh(), t, "AcDbViewportTableRecord");
      o_.Str(2, "*ACTIVE");
      o_.Int(70, 0);
      o_.P2(10, 0, 0);
      o_.P2(11, 1, 1);
      o_.P2(12, 0, 0);
      o_.Real(40, 10);
      o_.Real(41, 1);
    }
    for (const auto& r : d_.viewports) {
      RecordHead("VPORT", r.handle, t, "AcDbViewportTableRecord");
      RawRecord(r, "*ACTIVE");
    }
    o_.Str(0, "ENDTAB");
  }
  {
    const Handle t = Fresh();
    TableHead("LTYPE", t, d_.lineTypes.size());
    for (const auto& r : d_.lineTypes) {
      RecordHead("LTYPE", r.handle, t, "AcDbLinetypeTableRecord");
      o_.Str(2, r.name);
      o_.Int(70, r.flags & ~64);
      o_.Str(3, r.description);
      o_.Int(72, r.alignment);
      o_.Int(73, static_cast<std::int64_t>(r.dashes.size()));
      double len = r.patternLength;
      if (len == 0)
        for (double x : r.dashes) len += std::fabs(x);
      o_.Real(40, len);
      for (double x : r.dashes) {
        o_.Real(49, x);
        if (!R12()) o_.Int(74, 0);
      }
    }
    o_.Str(0, "ENDTAB");
  }
  {
    const Handle t = Fresh();
    TableHead("LAYER", t, d_.layers.size());
    for (const auto& r : d_.layers) {
      RecordHead("LAYER", r.handle, t, "AcDbLayerTableRecord");
      o_.Str(2, r.name);
      o_.Int(70, r.flags & 7);
      o_.Int(62, r.colour == 0 ? 7 : r.colour);
      LineTypeRecord* lt = d_.LineTypeByHandle(r.lineType);
      o_.Str(6, lt && !SameName(lt->name, "BYLAYER") && !SameName(lt->name, "BYBLOCK")
                    ? lt->name
                    : "CONTINUOUS");
      if (R2000()) {
        if (!r.plot) o_.Int(290, 0);
        o_.Int(370, r.lineWeight);
      }
    }
    o_.Str(0, "ENDTAB");
  }
  {
    const Handle t = Fresh();
    TableHead("STYLE", t, d_.textStyles.size());
    for (const auto& r : d_.textStyles) {
      RecordHead("STYLE", r.handle, t, "AcDbTextStyleTableRecord");
      o_.Str(2, r.name);
      o_.Int(70, r.flags);
      o_.Real(40, r.height);
      o_.Real(41, r.widthFactor);
      o_.Real(50, r.oblique * kRadToDeg);
      o_.Int(71, r.generation);
      o_.Real(42, r.lastHeight);
      o_.Str(3, r.fontFile);
      o_.Str(4, r.bigFontFile);
    }
    o_.Str(0, "ENDTAB");
  }
  {
    const Handle t = Fresh();
    TableHead("VIEW", t, d_.views.size());
    for (const auto& r : d_.views) {
      RecordHead("VIEW", r.handle, t, "AcDbViewTableRecord");
      RawRecord(r, "");
    }
    o_.Str(0, "ENDTAB");
  }
  {
    const Handle t = Fresh();
    TableHead("UCS", t, d_.ucss.size());
    for (const auto& r : d_.ucss) {
      RecordHead("UCS", r.handle, t, "AcDbUCSTableRecord");
      RawRecord(r, "");
    }
    o_.Str(0, "ENDTAB");
  }
  {
    const Handle t = Fresh();
    TableHead("APPID", t, d_.appIds.size() + missingApps_.size());
    for (const auto& r : d_.appIds) {
      RecordHead("APPID", r.handle, t, "AcDbRegAppTableRecord");
      o_.Str(2, r.name);
      o_.Int(70, r.flags);
    }
    for (const auto& name : missingApps_) {
      RecordHead("APPID", Fresh(), t, "AcDbRegAppTableRecord");
      o_.Str(2, name);
      o_.Int(70, 0);
    }
    o_.Str(0, "ENDTAB");
  }
  {
    const Handle t = Fresh();
    TableHead("DIMSTYLE", t, d_.dimStyles.size());
    for (const auto& r : d_.dimStyles) {
      RecordHead("DIMSTYLE", r.handle, t, "AcDbDimStyleTableRecord", true);
      o_.Str(2, r.name);
      o_.Int(70, r.flags);
      for (const auto& g : r.vars) {
        if (!DimVarInVersion(g.code, v_)) continue;
        if (KindOfGroup(g.code) == GroupKind::kHandle) {
          // A handle to nothing is left out rather than written dangling.
          const Handle h = r.GetHandle(g.code);
          if (!d_.TextStyleByHandle(h) && !d_.BlockByHandle(h)) continue;
        }
        o_.Raw(g);
      }
    }
    o_.Str(0, "ENDTAB");
  }
  if (!R12()) {
    blockRecordTable_ = Fresh();
    std::size_t records = 0;
    for (std::size_t i = 0; i < d_.blocks.size(); ++i) records += !EmptyExtraLayout(i);
    TableHead("BLOCK_RECORD", blockRecordTable_, records);
    for (std::size_t i = 0; i < d_.blocks.size(); ++i) {
      if (EmptyExtraLayout(i)) continue;
      const BlockRecord& b = d_.blocks[i];
      RecordHead("BLOCK_RECORD", b.handle, blockRecordTable_, "AcDbBlockTableRecord");
      o_.Str(2, b.name);
      if (R2000() && b.layout != 0 && Exists(b.layout)) o_.Hex(340, b.layout);
    }
    o_.Str(0, "ENDTAB");
  }
  o_.Str(0, "ENDSEC");
}

void Writer::Blocks() {
  o_.Str(0, "SECTION");
  o_.Str(2, "BLOCKS");
  for (std::size_t i = 0; i < d_.blocks.size(); ++i) {
    if (EmptyExtraLayout(i)) continue;
    const BlockRecord& b = d_.blocks[i];
    std::string name = b.name;
    if (R12() && i == 0) name = "$MODEL_SPACE";
    if (R12() && i == 1) name = "$PAPER_SPACE";
    o_.Str(0, "BLOCK");
    o_.Hex(5, b.beginHandle);
    if (!R12()) {
      o_.Hex(330, b.handle);
      o_.Str(100, "AcDbEntity");
      if (i == 1) o_.Int(67, 1);
    }
    o_.Str(8, LayerName(b.layer));
    Sub("AcDbBlockBegin");
    o_.Str(2, name);
    o_.Int(70, b.flags);
    o_.P3(10, b.base);
    o_.Str(3, name);
    o_.Str(1, b.xrefPath);
    if (R2000() && !b.description.empty()) o_.Str(4, b.description);
    if (i >= 2) List(b.entities, b.handle);
    o_.Str(0, "ENDBLK");
    o_.Hex(5, b.endHandle);
    if (!R12()) {
      o_.Hex(330, b.handle);
      o_.Str(100, "AcDbEntity");
      if (i == 1) o_.Int(67, 1);
    }
    o_.Str(8, LayerName(b.layer));
    Sub("AcDbBlockEnd");
  }
  o_.Str(0, "ENDSEC");
}

void Writer::Entities() {
  o_.Str(0, "SECTION");
  o_.Str(2, "ENTITIES");
  for (std::size_t i = 0; i < 2 && i < d_.blocks.size(); ++i)
    List(d_.blocks[i].entities, d_.blocks[i].handle);
  o_.Str(0, "ENDSEC");
}

// Groups as a DXF file gives them, subclass markers included (what the DXF
// reader keeps of the kinds it does not decode).
bool HasSubclassData(const std::vector<RawGroup>& groups) {
  return std::any_of(groups.begin(), groups.end(), [](const RawGroup& g) { return g.code == 100; });
}

void Writer::Objects() {
  o_.Str(0, "SECTION");
  o_.Str(2, "OBJECTS");
  auto dictionary = [&](Handle h, Handle owner,
                        const std::vector<std::pair<std::string, Handle>>& entries) {
    o_.Str(0, "DICTIONARY");
    o_.Hex(5, h);
    o_.Hex(330, owner);
    o_.Str(100, "AcDbDictionary");
    for (const auto& [key, value] : entries) {
      o_.Str(3, key);
      o_.Hex(350, value);
    }
  };
  auto mlineStyle = [&](const MLineStyleObject& m, Handle owner) {
    o_.Str(0, "MLINESTYLE");
    o_.Hex(5, m.handle);
    o_.Hex(330, owner);
    o_.Str(100, "AcDbMlineStyle");
    o_.Str(2, m.name);
    o_.Int(70, m.flags);
    o_.Str(3, m.description);
    o_.Int(62, m.fillColour);
    o_.Real(51, m.startAngle * kRadToDeg);
    o_.Real(52, m.endAngle * kRadToDeg);
    o_.Int(71, static_cast<std::int64_t>(m.elements.size()));
    for (const auto& el : m.elements) {
      o_.Real(49, el.offset);
      o_.Int(62, el.colour);
      o_.Str(6, el.lineType);
    }
  };
  if (d_.rootDictionary == 0 || !d_.DictionaryByHandle(d_.rootDictionary)) {
    // A drawing without objects (read from R12) gets the dictionaries the
    // newer versions require.
    const Handle root = Fresh(), groups = Fresh(), styles = Fresh();
    std::vector<std::pair<std::string, Handle>> styleEntries;
    for (const auto& m : d_.mlineStyles) styleEntries.emplace_back(m.name, m.handle);
    dictionary(root, 0, {{"ACAD_GROUP", groups}, {"ACAD_MLINESTYLE", styles}});
    dictionary(groups, root, {});
    dictionary(styles, root, styleEntries);
    for (const auto& m : d_.mlineStyles) mlineStyle(m, styles);
  } else {
    // An object kept only by its name and handle (as the DWG reader keeps
    // the kinds it does not decode) lacks the data a DXF reader needs: it
    // is left out, with the dictionary entries that name it.
    // A placeholder has no data of its own: it is written whatever read it,
    // under its owner.
    auto placeholder = [](const OtherObject& o) { return SameName(o.dxfName, "ACDBPLACEHOLDER"); };
    std::unordered_set<Handle> leftOut;
    for (const auto& o : d_.otherObjects)
      if (!HasSubclassData(o.groups) && !placeholder(o)) leftOut.insert(o.handle);
    // A dictionary or object whose owner is not in the file (an object left
    // out, or one the drawing never held) would be an orphan a reader has
    // to repair: it is left out too, and so is what it owns.
    auto orphan = [&](Handle h, Handle owner) {
      return !leftOut.count(h) && owner != 0 && (leftOut.count(owner) || !d_.HasHandle(owner));
    };
    bool more = true;
    while (more) {
      more = false;
      for (const auto& dict : d_.dictionaries) {
        if (orphan(dict.handle, dict.owner)) more = leftOut.insert(dict.handle).second || more;
      }
      for (const auto& o : d_.otherObjects) {
        if (orphan(o.handle, o.owner)) more = leftOut.insert(o.handle).second || more;
      }
    }
    for (const auto& dict : d_.dictionaries) {
      if (leftOut.count(dict.handle)) continue;
      std::vector<std::pair<std::string, Handle>> entries;
      for (const auto& entry : dict.entries)
        if (!leftOut.count(entry.second)) entries.push_back(entry);
      dictionary(dict.handle, dict.owner, entries);
    }
    for (const auto& m : d_.mlineStyles) mlineStyle(m, m.owner);
    for (const auto& o : d_.otherObjects) {
      if (leftOut.count(o.handle)) continue;
      o_.Str(0, o.dxfName);
      o_.Hex(5, o.handle);
      const bool ownerGiven = std::any_of(o.groups.begin(), o.groups.end(),
                                          [](const RawGroup& g) { return g.code == 330; });
      if (placeholder(o) && !ownerGiven) o_.Hex(330, o.owner);
      for (const auto& g : o.groups) o_.Raw(g);
    }
  }
  o_.Str(0, "ENDSEC");
}

void Writer::List(const std::vector<cad::Entity>& entities, Handle block) {
  Handle parent = 0;
  // The attributes and end of an insert that is left out are left out too.
  bool dropping = false;
  for (const auto& e : entities) {
    const std::int16_t t = e.header.type;
    const bool sub = t == kEntVertex || t == kEntAttrib || t == kEntSeqend;
    if (!sub) dropping = false;
    if (!dropping) Entity(e, sub && parent ? parent : block);
    if (t == kEntPolyline) {
      parent = e.header.handle;
    } else if (const auto* in = std::get_if<InsertData>(&e.data)) {
      parent = in->attributesFollow ? e.header.handle : 0;
      dropping = in->attributesFollow && BlockName(in->block).empty();
    } else if (t == kEntSeqend || !sub) {
      parent = 0;
      dropping = false;
    }
  }
}

void Writer::Common(const char* name, const EntityHeader& h, Handle owner) {
  o_.Str(0, name);
  o_.Hex(5, h.handle);
  if (!R12()) {
    o_.Hex(330, owner);
    o_.Str(100, "AcDbEntity");
  }
  if (h.paperSpace) o_.Int(67, 1);
  o_.Str(8, LayerName(h.layer));
  if (h.lineType != 0) o_.Str(6, LineTypeName(h.lineType));
  if (h.colour != 256) o_.Int(62, h.colour);
  if (h.lineTypeScale != 1) o_.Real(48, h.lineTypeScale);
  if (h.invisible) o_.Int(60, 1);
  if (R2000() && h.lineWeight != -1) o_.Int(370, h.lineWeight);
}

void Writer::XData(const EntityHeader& h) {
  for (const auto& x : h.xdata) {
    if (x.code >= 1010 && x.code <= 1013) {
      o_.P3(x.code, x.point);
    } else if (x.code >= 1040 && x.code <= 1042) {
      o_.Real(x.code, x.real);
    } else if (x.code == 1070 || x.code == 1071) {
      o_.Int(x.code, x.integer);
    } else if (x.code == 1004) {
      o_.Raw({x.code, x.text});
    } else {
      o_.Str(x.code, x.text);
    }
  }
}

void Writer::Entity(const cad::Entity& e, Handle owner) {
  const EntityHeader& h = e.header;
  const std::string dxfName = d_.EntityName(h.type);
  auto thickness = [&] {
    if (h.thickness != 0) o_.Real(39, h.thickness);
  };
  auto extrusion = [&] {
    if (h.extrusion != Point3{0, 0, 1}) o_.P3(210, h.extrusion);
  };
  if (const auto* d = std::get_if<LineData>(&e.data)) {
    Common("LINE", h, owner);
    Sub("AcDbLine");
    thickness();
    o_.P3(10, d->start);
    o_.P3(11, d->end);
    extrusion();
  } else if (const auto* d = std::get_if<PointData>(&e.data)) {
    Common("POINT", h, owner);
    Sub("AcDbPoint");
    o_.P3(10, d->location);
    thickness();
    extrusion();
    if (d->xAxisAngle != 0) o_.Real(50, d->xAxisAngle * kRadToDeg);
  } else if (const auto* d = std::get_if<CircleData>(&e.data)) {
    Common("CIRCLE", h, owner);
    Sub("AcDbCircle");
    thickness();
    o_.P3(10, d->centre);
    o_.Real(40, d->radius);
    extrusion();
  } else if (const auto* d = std::get_if<ArcData>(&e.data)) {
    Common("ARC", h, owner);
    Sub("AcDbCircle");
    thickness();
    o_.P3(10, d->centre);
    o_.Real(40, d->radius);
    extrusion();
    Sub("AcDbArc");
    o_.Real(50, d->startAngle * kRadToDeg);
    o_.Real(51, d->endAngle * kRadToDeg);
  } else if (const auto* d = std::get_if<EllipseData>(&e.data)) {
    if (R12()) return LeftOut("ELLIPSE");
    Common("ELLIPSE", h, owner);
    Sub("AcDbEllipse");
    o_.P3(10, d->centre);
    o_.P3(11, d->majorAxis);
    extrusion();
    o_.Real(40, d->ratio);
    o_.Real(41, d->startParam);
    o_.Real(42, d->endParam);
  } else if (const auto* d = std::get_if<SplineData>(&e.data)) {
    if (R12()) return LeftOut("SPLINE");
    Common("SPLINE", h, owner);
    Sub("AcDbSpline");
    if (h.extrusion != Point3{0, 0, 1}) o_.P3(210, h.extrusion);
    o_.Int(70, d->flags);
    o_.Int(71, d->degree);
    o_.Int(72, static_cast<std::int64_t>(d->knots.size()));
    o_.Int(73, static_cast<std::int64_t>(d->controls.size()));
    o_.Int(74, static_cast<std::int64_t>(d->fits.size()));
    if (d->startTangent != Point3{}) o_.P3(12, d->startTangent);
    if (d->endTangent != Point3{}) o_.P3(13, d->endTangent);
    for (double k : d->knots) o_.Real(40, k);
    for (double w : d->weights) o_.Real(41, w);
    for (const auto& p : d->controls) o_.P3(10, p);
    for (const auto& p : d->fits) o_.P3(11, p);
  } else if (const auto* d = std::get_if<TextData>(&e.data)) {
    const bool attdef = h.type == kEntAttdef, attrib = h.type == kEntAttrib;
    Common(attdef ? "ATTDEF" : attrib ? "ATTRIB" : "TEXT", h, owner);
    Sub("AcDbText");
    thickness();
    o_.P3(10, d->insertion);
    o_.Real(40, d->height);
    o_.Str(1, d->text);
    if (d->rotation != 0) o_.Real(50, d->rotation * kRadToDeg);
    if (d->widthFactor != 1) o_.Real(41, d->widthFactor);
    if (d->oblique != 0) o_.Real(51, d->oblique * kRadToDeg);
    o_.Str(7, StyleName(d->style));
    if (d->generation) o_.Int(71, d->generation);
    if (d->hAlign) o_.Int(72, d->hAlign);
    if (d->hAlign || d->vAlign) o_.P3(11, d->alignment);
    extrusion();
    if (attdef) {
      Sub("AcDbAttributeDefinition");
      o_.Str(3, d->prompt);
      o_.Str(2, d->tag);
      o_.Int(70, d->attributeFlags);
      if (d->vAlign) o_.Int(74, d->vAlign);
    } else if (attrib) {
      Sub("AcDbAttribute");
      o_.Str(2, d->tag);
      o_.Int(70, d->attributeFlags);
      if (d->vAlign) o_.Int(74, d->vAlign);
    } else {
      Sub("AcDbText");
      if (d->vAlign) o_.Int(73, d->vAlign);
    }
  } else if (const auto* d = std::get_if<MTextData>(&e.data)) {
    if (R12()) return LeftOut("MTEXT");
    Common("MTEXT", h, owner);
    Sub("AcDbMText");
    o_.P3(10, d->insertion);
    o_.Real(40, d->height);
    o_.Real(41, d->referenceWidth);
    o_.Int(71, d->attachment);
    o_.Int(72, d->drawingDirection);
    // The text in chunks of 250 bytes, the last one under code 1; a chunk
    // never ends inside a character of a two-byte code page.
    std::string_view rest = d->text;
    while (rest.size() > 250) {
      std::size_t cut = 250;
      if (twoBytePage_) {
        // Lead bytes (0x81 and up) take the next byte with them.
        std::size_t i = 0;
        while (i < 250) {
          const std::size_t step = static_cast<unsigned char>(rest[i]) >= 0x81 ? 2 : 1;
          if (i + step > 250) break;
          i += step;
        }
        cut = i;
      }
      o_.Str(3, rest.substr(0, cut));
      rest.remove_prefix(cut);
    }
    o_.Str(1, rest);
    o_.Str(7, StyleName(d->style));
    extrusion();
    o_.P3(11, d->direction);
    o_.Int(73, d->lineSpacingStyle);
    o_.Real(44, d->lineSpacing);
  } else if (const auto* d = std::get_if<FaceData>(&e.data)) {
    const bool face = h.type == kEnt3dFace;
    Common(face ? "3DFACE" : h.type == kEntTrace ? "TRACE" : "SOLID", h, owner);
    Sub(face ? "AcDbFace" : "AcDbTrace");
    for (int k = 0; k < 4; ++k) o_.P3(10 + k, d->corners[static_cast<std::size_t>(k)]);
    if (face) {
      if (d->invisibleEdges) o_.Int(70, d->invisibleEdges);
    } else {
      thickness();
      extrusion();
    }
  } else if (const auto* d = std::get_if<PolylineData>(&e.data)) {
    Common("POLYLINE", h, owner);
    Sub(d->flags & 64   ? "AcDbPolyFaceMesh"
        : d->flags & 16 ? "AcDbPolygonMesh"
        : d->flags & 8  ? "AcDb3dPolyline"
                        : "AcDb2dPolyline");
    o_.Int(66, 1);
    o_.P3(10, d->elevation);
    thickness();
    o_.Int(70, d->flags);
    if (d->startWidth) o_.Real(40, d->startWidth);
    if (d->endWidth) o_.Real(41, d->endWidth);
    if (d->meshM || d->flags & (16 | 64)) o_.Int(71, d->meshM);
    if (d->meshN || d->flags & (16 | 64)) o_.Int(72, d->meshN);
    if (d->smoothM) o_.Int(73, d->smoothM);
    if (d->smoothN) o_.Int(74, d->smoothN);
    if (d->curveType) o_.Int(75, d->curveType);
    extrusion();
  } else if (const auto* d = std::get_if<VertexData>(&e.data)) {
    Common("VERTEX", h, owner);
    const bool faceRecord = (d->flags & 128) && !(d->flags & 64);
    if (faceRecord) {
      Sub("AcDbFaceRecord");
    } else {
      Sub("AcDbVertex");
      Sub(d->flags & 128  ? "AcDbPolyFaceMeshVertex"
          : d->flags & 64 ? "AcDbPolygonMeshVertex"
          : d->flags & 32 ? "AcDb3dPolylineVertex"
                          : "AcDb2dVertex");
    }
    o_.P3(10, d->location);
    if (d->startWidth) o_.Real(40, d->startWidth);
    if (d->endWidth) o_.Real(41, d->endWidth);
    if (d->bulge) o_.Real(42, d->bulge);
    o_.Int(70, d->flags);
    if (d->tangent) o_.Real(50, d->tangent * kRadToDeg);
    if (d->flags & 128)
      for (int k = 0; k < 4; ++k)
        if (d->indices[static_cast<std::size_t>(k)])
          o_.Int(71 + k, d->indices[static_cast<std::size_t>(k)]);
  } else if (const auto* d = std::get_if<LwPolylineData>(&e.data)) {
    if (v_ < kVersionAC1014) {
      // Older versions have only the heavy polyline.
      EntityHeader ph = h;
      ph.type = kEntPolyline;
      PolylineData pd;
      pd.flags = static_cast<std::int16_t>(d->flags & 1);
      pd.elevation = {0, 0, d->elevation};
      pd.startWidth = pd.endWidth = d->constantWidth;
      Entity(cad::Entity{ph, pd}, owner);
      Handle vh = Fresh();
      for (const auto& v : d->vertices) {
        EntityHeader xh = h;
        xh.type = kEntVertex;
        xh.handle = vh;
        xh.xdata.clear();
        VertexData vd;
        vd.location = {v.x, v.y, d->elevation};
        vd.startWidth = v.startWidth;
        vd.endWidth = v.endWidth;
        vd.bulge = v.bulge;
        Entity(cad::Entity{xh, vd}, h.handle);
        vh = Fresh();
      }
      EntityHeader sh = h;
      sh.type = kEntSeqend;
      sh.handle = vh;
      sh.xdata.clear();
      Common("SEQEND", sh, h.handle);
      return;
    }
    Common("LWPOLYLINE", h, owner);
    Sub("AcDbPolyline");
    o_.Int(90, static_cast<std::int64_t>(d->vertices.size()));
    o_.Int(70, d->flags);
    if (d->constantWidth) o_.Real(43, d->constantWidth);
    if (d->elevation) o_.Real(38, d->elevation);
    thickness();
    for (const auto& v : d->vertices) {
      o_.P2(10, v.x, v.y);
      if (v.startWidth || v.endWidth) {
        o_.Real(40, v.startWidth);
        o_.Real(41, v.endWidth);
      }
      if (v.bulge || d->bulges) o_.Real(42, v.bulge);
    }
    extrusion();
  } else if (const auto* d = std::get_if<LeaderData>(&e.data)) {
    if (R12()) return LeftOut("LEADER");
    Common("LEADER", h, owner);
    Sub("AcDbLeader");
    o_.Str(3, DimStyleName(d->dimStyle));
    o_.Int(71, d->arrowHead);
    o_.Int(72, d->pathType);
    o_.Int(73, d->creation);
    o_.Int(74, 0);
    o_.Int(75, d->hookline);
    o_.Real(40, d->textHeight);
    o_.Real(41, d->textWidth);
    o_.Int(76, static_cast<std::int64_t>(d->vertices.size()));
    if (d->colour != 256) o_.Int(77, d->colour);
    for (const auto& p : d->vertices) o_.P3(10, p);
    if (d->annotation && Exists(d->annotation)) o_.Hex(340, d->annotation);
    extrusion();
  } else if (const auto* d = std::get_if<HatchData>(&e.data)) {
    if (v_ < kVersionAC1014) return LeftOut("HATCH");
    Common("HATCH", h, owner);
    Sub("AcDbHatch");
    o_.P3(10, d->elevation);
    o_.P3(210, h.extrusion);
    Hatch(*d);
  } else if (const auto* d = std::get_if<InsertData>(&e.data)) {
    const std::string block = BlockName(d->block);
    if (block.empty()) return LeftOut("INSERT");  // a block that is gone leaves no insert
    Common("INSERT", h, owner);
    Sub("AcDbBlockReference");
    if (d->attributesFollow) o_.Int(66, 1);
    o_.Str(2, block);
    o_.P3(10, d->insertion);
    if (d->scale.x != 1) o_.Real(41, d->scale.x);
    if (d->scale.y != 1) o_.Real(42, d->scale.y);
    if (d->scale.z != 1) o_.Real(43, d->scale.z);
    if (d->rotation) o_.Real(50, d->rotation * kRadToDeg);
    if (d->columns != 1) o_.Int(70, d->columns);
    if (d->rows != 1) o_.Int(71, d->rows);
    if (d->columnSpacing) o_.Real(44, d->columnSpacing);
    if (d->rowSpacing) o_.Real(45, d->rowSpacing);
    extrusion();
  } else if (const auto* d = std::get_if<DimensionData>(&e.data)) {
    Common("DIMENSION", h, owner);
    Sub("AcDbDimension");
    const std::string block = BlockName(d->block);
    if (!block.empty()) o_.Str(2, block);
    o_.P3(10, d->definition);
    o_.P3(11, d->textMid);
    if (d->hasInsertion) o_.P3(12, d->insertion);
    o_.Int(70, d->dimType);
    if (!R12()) o_.Int(71, d->attachment);
    if (!d->text.empty()) o_.Str(1, d->text);
    if (d->textRotation) o_.Real(53, d->textRotation * kRadToDeg);
    o_.Str(3, DimStyleName(d->style));
    extrusion();
    switch (d->dimType & 7) {
      case 0:
      case 1:
        Sub("AcDbAlignedDimension");
        o_.P3(13, d->p13);
        o_.P3(14, d->p14);
        if (d->rotation) o_.Real(50, d->rotation * kRadToDeg);
        if (d->oblique) o_.Real(52, d->oblique * kRadToDeg);
        if ((d->dimType & 7) == 0) Sub("AcDbRotatedDimension");
        break;
      case 2:
        Sub("AcDb2LineAngularDimension");
        o_.P3(13, d->p13);
        o_.P3(14, d->p14);
        o_.P3(15, d->p15);
        o_.P3(16, d->p16);
        break;
      case 3:
      case 4:
        Sub((d->dimType & 7) == 3 ? "AcDbDiametricDimension" : "AcDbRadialDimension");
        o_.P3(15, d->p15);
        o_.Real(40, d->leaderLength);
        break;
      case 5:
        Sub("AcDb3PointAngularDimension");
        o_.P3(13, d->p13);
        o_.P3(14, d->p14);
        o_.P3(15, d->p15);
        break;
      default:
        Sub("AcDbOrdinateDimension");
        o_.P3(13, d->p13);
        o_.P3(14, d->p14);
        break;
    }
  } else if (const auto* d = std::get_if<MLineData>(&e.data)) {
    if (R12()) return LeftOut("MLINE");
    Common("MLINE", h, owner);
    Sub("AcDbMline");
    MLineStyleObject* style = d_.MLineStyleByHandle(d->style);
    o_.Str(2, style ? style->name : d->styleName);
    if (style) o_.Hex(340, style->handle);
    o_.Real(40, d->scale);
    o_.Int(70, d->justification);
    o_.Int(71, d->flags);
    o_.Int(72, static_cast<std::int64_t>(d->vertices.size()));
    o_.Int(73, d->styleElements);
    o_.P3(10, d->start);
    o_.P3(210, h.extrusion);
    for (const auto& v : d->vertices) {
      o_.P3(11, v.location);
      o_.P3(12, v.direction);
      o_.P3(13, v.miter);
      for (std::int16_t k = 0; k < d->styleElements; ++k) {
        const auto ks = static_cast<std::size_t>(k);
        const std::vector<double> none;
        const auto& params = ks < v.elementParams.size() ? v.elementParams[ks] : none;
        const auto& fills = ks < v.fillParams.size() ? v.fillParams[ks] : none;
        o_.Int(74, static_cast<std::int64_t>(params.size()));
        for (double p : params) o_.Real(41, p);
        o_.Int(75, static_cast<std::int64_t>(fills.size()));
        for (double p : fills) o_.Real(42, p);
      }
    }
  } else if (const auto* d = std::get_if<OtherData>(&e.data)) {
    if (R12()) return LeftOut(d->dxfName);
    const bool asRead = std::any_of(d->groups.begin(), d->groups.end(),
                                    [](const RawGroup& g) { return g.code == 8 || g.code == 100; });
    if (asRead) {
      // Read from a DXF file: its groups as they were (the common ones
      // among them), reals with every digit they had.
      o_.Str(0, d->dxfName);
      o_.Hex(5, h.handle);
      for (const auto& g : d->groups) o_.Raw(g, true);
    } else if (h.type == kEntRay || h.type == kEntXline) {
      // Read from a DWG file: the common data, then the point and direction.
      Common(h.type == kEntRay ? "RAY" : "XLINE", h, owner);
      Sub(h.type == kEntRay ? "AcDbRay" : "AcDbXline");
      // The direction is a unit vector: rounded to the file's decimals it
      // would be one no longer.
      for (const auto& g : d->groups) o_.Raw(g, true);
    } else {
      return LeftOut(d->dxfName);  // nothing a reader could use
    }
  } else if (h.type == kEntSeqend) {
    Common("SEQEND", h, owner);
  } else {
    return;
  }
  if (!R12() || !h.xdata.empty()) XData(h);
}

void Writer::Hatch(const HatchData& d) {
  o_.Str(2, d.patternName);
  o_.Int(70, d.solidFill);
  o_.Int(71, d.associative);
  // The chunks were checked when they were made; a reader that runs dry
  // stops the boundary where it is and the counts written are what was read.
  ChunkReader r(d.boundary);
  o_.Int(91, d.pathCount);
  for (std::int32_t p = 0; p < d.pathCount; ++p) {
    std::int32_t flags = 0;
    if (!r.Read4(flags)) flags = kHatchPathPolyline;
    o_.Int(92, flags);
    if (flags & kHatchPathPolyline) {
      std::int16_t bulges = 0, closed = 0;
      std::int32_t n = 0;
      r.Read2(bulges);
      r.Read2(closed);
      r.Read4(n);
      if (n < 0 || static_cast<std::size_t>(n) * 16 > r.Remaining()) n = 0;
      o_.Int(72, bulges);
      o_.Int(73, closed);
      o_.Int(93, n);
      for (std::int32_t k = 0; k < n; ++k) {
        Point2 pt;
        r.Read16(pt);
        o_.P2(10, pt.x, pt.y);
        if (bulges) {
          double b = 0;
          r.Read8(b);
          o_.Real(42, b);
        }
      }
    } else {
      std::int32_t n = 0;
      r.Read4(n);
      if (n < 0 || static_cast<std::size_t>(n) * 2 > r.Remaining()) n = 0;
      o_.Int(93, n);
      for (std::int32_t k = 0; k < n; ++k) {
        std::int16_t type = 1;
        r.Read2(type);
        o_.Int(72, type);
        Point2 a, b;
        double x = 0, s = 0, t = 0;
        std::int16_t ccw = 1;
        switch (type) {
          case 2:
            r.Read16(a);
            r.Read8(x);
            r.Read8(s);
            r.Read8(t);
            r.Read2(ccw);
            o_.P2(10, a.x, a.y);
            o_.Real(40, x);
            o_.Real(50, s * kRadToDeg);
            o_.Real(51, t * kRadToDeg);
            o_.Int(73, ccw);
            break;
          case 3:
            r.Read16(a);
            r.Read16(b);
            r.Read8(x);
            r.Read8(s);
            r.Read8(t);
            r.Read2(ccw);
            o_.P2(10, a.x, a.y);
            o_.P2(11, b.x, b.y);
            o_.Real(40, x);
            o_.Real(50, s * kRadToDeg);
            o_.Real(51, t * kRadToDeg);
            o_.Int(73, ccw);
            break;
          case 4: {
            std::int32_t degree = 3, nk = 0, nc = 0;
            std::int16_t rational = 0, periodic = 0;
            r.Read4(degree);
            r.Read2(rational);
            r.Read2(periodic);
            r.Read4(nk);
            if (nk < 0 || static_cast<std::size_t>(nk) * 8 > r.Remaining()) nk = 0;
            std::vector<double> knots(static_cast<std::size_t>(nk));
            for (auto& kv : knots) r.Read8(kv);
            r.Read4(nc);
            if (nc < 0 || static_cast<std::size_t>(nc) * 16 > r.Remaining()) nc = 0;
            std::vector<Point2> controls(static_cast<std::size_t>(nc));
            for (auto& c : controls) r.Read16(c);
            std::vector<double> weights;
            if (rational)
              for (std::int32_t i = 0; i < nc; ++i) {
                double w = 1;
                r.Read8(w);
                weights.push_back(w);
              }
            o_.Int(94, degree);
            o_.Int(73, rational);
            o_.Int(74, periodic);
            o_.Int(95, nk);
            o_.Int(96, nc);
            for (double kv : knots) o_.Real(40, kv);
            for (std::size_t i = 0; i < controls.size(); ++i) {
              o_.P2(10, controls[i].x, controls[i].y);
              if (rational) o_.Real(42, weights[i]);
            }
            break;
          }
          default:
            r.Read16(a);
            r.Read16(b);
            o_.P2(10, a.x, a.y);
            o_.P2(11, b.x, b.y);
            break;
        }
      }
    }
    std::int32_t sources = 0;
    r.Read4(sources);
    if (sources < 0 || static_cast<std::size_t>(sources) * 8 > r.Remaining()) sources = 0;
    std::vector<Handle> handles;
    for (std::int32_t k = 0; k < sources; ++k) {
      Handle sh = 0;
      r.ReadHandle(sh);
      if (Exists(sh)) handles.push_back(sh);
    }
    o_.Int(97, static_cast<std::int64_t>(handles.size()));
    for (Handle sh : handles) o_.Hex(330, sh);
  }
  o_.Int(75, d.style);
  o_.Int(76, d.patternType);
  if (!d.solidFill) {
    o_.Real(52, d.patternAngle * kRadToDeg);
    o_.Real(41, d.patternScale);
    o_.Int(77, d.doubleHatch);
    ChunkReader pr(d.pattern);
    o_.Int(78, d.patternLineCount);
    for (std::int32_t k = 0; k < d.patternLineCount; ++k) {
      double angle = 0;
      Point2 base, offset;
      std::int16_t nd = 0;
      pr.Read8(angle);
      pr.Read16(base);
      pr.Read16(offset);
      pr.Read2(nd);
      if (nd < 0 || static_cast<std::size_t>(nd) * 8 > pr.Remaining()) nd = 0;
      o_.Real(53, angle * kRadToDeg);
      // The base point's x and y are 43 and 44.
      o_.Real(43, base.x);
      o_.Real(44, base.y);
      o_.Real(45, offset.x);
      o_.Real(46, offset.y);
      o_.Int(79, nd);
      for (std::int16_t j = 0; j < nd; ++j) {
        double dash = 0;
        pr.Read8(dash);
        o_.Real(49, dash);
      }
    }
  }
  o_.Int(98, static_cast<std::int64_t>(d.seeds.size()));
  for (const auto& s : d.seeds) o_.P2(10, s.x, s.y);
}

// Release 12 DWG holds what the R12 DXF writer keeps. The drawing is
// written as binary R12 DXF (reals exact) and read back, and that drawing is
// written as DWG: both forms of R12 hold the same, and what R12 has no form
// for is named to the user the same way.
bool SaveR12Dwg(Drawing& drawing, std::string& out) {
  try {
    std::string dxf;
    Out o(dxf, true, true, 16);
    Writer w(drawing, kVersionAC1009, o);
    w.Run();
    SaveLosses losses = w.Losses();
    // Read back with its entities whatever the load flag says, the flag
    // left as it was.
    const bool loadEntities = kit::Get().loadEntities;
    kit::Get().loadEntities = true;
    auto r12 = DwgLoadMemory(dxf);
    kit::Get().loadEntities = loadEntities;
    if (!r12) return false;
    out = DwgWriteR12(*r12, losses.kinds, losses.count);
    kit::Get().lastSaveLosses = losses;
  } catch (const std::bad_alloc&) {
    out.clear();
    DwgKitSetError(kKitNoMemory);
    return false;
  }
  return true;
}

}  // namespace

bool DwgSaveMemory(Drawing& drawing, std::int16_t fileType, std::int16_t versionCode,
                   std::string& out, std::int16_t decimals) {
  out.clear();
  if (!kit::Get().started) {
    DwgKitSetError(kKitNotStarted);
    return false;
  }
  if (VersionName(versionCode).empty()) {
    DwgKitSetError(kKitVersionNotSupported, "version code " + std::to_string(versionCode));
    return false;
  }
  if (drawing.blocks.size() < 2) {
    DwgKitSetError(kKitBadArgument, "no model or paper space");
    return false;
  }
  kit::Get().lastSaveLosses = {};
  if (fileType == kSaveDwg) {
    // DWG files are written in the release asked for: 2000, R14, R13 or
    // R12. A drawing holding kinds the DWG writer of 2000, R14 and R13 does
    // not encode (those kept only as read) is refused, naming them, rather
    // than written without them.
    if (versionCode == kVersionAC1009) return SaveR12Dwg(drawing, out);
    DwgRelease release = DwgRelease::k2000;
    if (versionCode == kVersionAC1012) {
      release = DwgRelease::kR13;
    } else if (versionCode == kVersionAC1014) {
      release = DwgRelease::kR14;
    } else if (versionCode != kVersionAC1015) {
      DwgKitSetError(kKitVersionNotSupported, "version code " + std::to_string(versionCode));
      return false;
    }
    try {
      DwgWriteReport report;
      if (release == DwgRelease::kR13) {
        // What release 13 cannot hold is made into what it can, on a copy.
        Drawing copy = drawing;
        const SaveLosses losses = DowngradeForR13(copy);
        out = DwgWriteDrawing(copy, &report, release);
        kit::Get().lastSaveLosses = losses;
      } else {
        out = DwgWriteDrawing(drawing, &report, release);
      }
      if (report.skipped != 0) {
        out.clear();
        kit::Get().lastSaveLosses = {};
        std::string kinds;
        for (const auto& k : report.skippedKinds) kinds += (kinds.empty() ? "" : ", ") + k;
        DwgKitSetError(kKitVersionNotSupported, "DWG files with " + kinds + " entities");
        return false;
      }
    } catch (const std::bad_alloc&) {
      out.clear();
      DwgKitSetError(kKitNoMemory);
      return false;
    }
    return true;
  }
  try {
    out.reserve(1 << 16);
    Out o(out, fileType == kSaveBinaryDxf, versionCode == kVersionAC1009,
          std::clamp<int>(decimals, 0, 16));
    Writer w(drawing, versionCode, o);
    w.Run();
    kit::Get().lastSaveLosses = w.Losses();
  } catch (const std::bad_alloc&) {
    out.clear();
    DwgKitSetError(kKitNoMemory);
    return false;
  }
  return true;
}

SaveLosses DwgLastSaveLosses() { return kit::Get().lastSaveLosses; }

bool DwgSaveFile(Drawing& drawing, const std::string& path, std::int16_t fileType,
                 std::int16_t versionCode, std::int16_t, std::int16_t decimals, std::int16_t,
                 std::int16_t) {
  std::string bytes;
  if (!DwgSaveMemory(drawing, fileType, versionCode, bytes, decimals)) return false;
  // Written beside the target and renamed over it, so a failed write leaves
  // an existing file as it was.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      DwgKitSetError(kKitCannotWrite, path);
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      DwgKitSetError(kKitCannotWrite, path);
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    DwgKitSetError(kKitCannotWrite, path);
    return false;
  }
  return true;
}

}  // namespace cad
