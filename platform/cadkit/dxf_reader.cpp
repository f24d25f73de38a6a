// The DXF reader: tokens to a cad::Drawing. Records (a 0 group and the
// groups up to the next 0) are gathered and parsed by their name. Every
// count of the file is checked against the groups that follow it, and values
// are only ever stored for groups that are there: a damaged file fails with
// the damaged-file error naming its line or byte offset and leaves no
// drawing.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cadkit/dwg_reader.h"
#include "platform/cadkit/dxf_tokenizer.h"
#include "platform/cadkit/handle_slots.h"
#include "platform/cadkit/kit_state.h"

namespace cad {

namespace {

constexpr double kDegToRad = M_PI / 180.0;

struct Damaged {
  std::string message;
};

void SetX(Point3& p, int code, int base, double v) {
  if (code == base)
    p.x = v;
  else if (code == base + 10)
    p.y = v;
  else if (code == base + 20)
    p.z = v;
}

// Where a group goes in a record's data, by its code: a real (an angle the
// file gives in degrees is kept in radians), a short, a flag, a text, or a
// point whose x, y and z are the code and the codes 10 and 20 above it.
// Records read most of their groups through a table of these.
template <class D>
struct Field {
  int code;
  double D::*real = nullptr;
  bool degrees = false;
  std::int16_t D::*shortInt = nullptr;
  bool D::*flag = nullptr;
  std::string D::*text = nullptr;
  Point3 D::*point = nullptr;
};
template <class D>
constexpr Field<D> RealAt(int code, double D::*m) {
  return {.code = code, .real = m};
}
template <class D>
constexpr Field<D> AngleAt(int code, double D::*m) {
  return {.code = code, .real = m, .degrees = true};
}
template <class D>
constexpr Field<D> ShortAt(int code, std::int16_t D::*m) {
  return {.code = code, .shortInt = m};
}
template <class D>
constexpr Field<D> FlagAt(int code, bool D::*m) {
  return {.code = code, .flag = m};
}
template <class D>
constexpr Field<D> TextAt(int code, std::string D::*m) {
  return {.code = code, .text = m};
}
template <class D>
constexpr Field<D> PointAt(int code, Point3 D::*m) {
  return {.code = code, .point = m};
}

// The handles a read has met. Files give handles mostly from 1 upwards, so
// those below a bound live in a bitmap; the few others in a hash set.
class HandleSet {
 public:
  // True when the handle was not in the set.
  bool Insert(Handle h) {
    if (h < kDenseLimit) {
      const std::size_t word = static_cast<std::size_t>(h >> 6);
      if (word >= bits_.size()) bits_.resize(std::max(word + 1, bits_.size() * 2), 0);
      const std::uint64_t bit = std::uint64_t{1} << (h & 63);
      if (bits_[word] & bit) return false;
      bits_[word] |= bit;
      return true;
    }
    return sparse_.insert(h).second;
  }
  bool Contains(Handle h) const {
    if (h < kDenseLimit) {
      const std::size_t word = static_cast<std::size_t>(h >> 6);
      return word < bits_.size() && (bits_[word] >> (h & 63) & 1) != 0;
    }
    return sparse_.count(h) != 0;
  }

 private:
  static constexpr Handle kDenseLimit = Handle{1} << 26;
  std::vector<std::uint64_t> bits_;
  std::unordered_set<Handle> sparse_;
};

// Block handles by their names upper-cased, in one flat table (open
// addressing, linear probing) of each name's hash, its place among the
// names kept one after the other, and the handle: a drawing of thousands of
// blocks makes no node per name, and lets the table go as two blocks of
// memory, not a node at a time. A name noted with two handles answers 0.
class BlockNameTable {
 public:
  void Reserve(std::size_t n) {
    if (2 * n > slots_.size()) Rehash(2 * n);
    names_.reserve(n * 12);
  }
  // Notes wait in a group of a few: each name's slot is asked into the
  // cache as the name comes and the group is entered together, so that on
  // a table too large for the cache the misses overlap instead of each
  // waiting for the one before.
  void Note(const std::string& upperName, Handle h) {
    if (2 * (used_ + waiting_.size() + 1) > slots_.size()) {
      Enter();
      Rehash(2 * (used_ + 1));
    }
    const std::size_t hash = std::hash<std::string_view>()(upperName);
    __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    waiting_.push_back(Slot{hash, names_.size(), upperName.size(), h, true});
    names_ += upperName;
    if (waiting_.size() == kGroup) Enter();
  }
  // Enters the notes that wait; a look-up enters them first.
  void Enter() {
    for (const Slot& w : waiting_) {
      Slot& s = slots_[IndexOf(std::string_view(names_).substr(w.at, w.size), w.hash)];
      if (s.used) {
        if (s.handle != w.handle) s.handle = 0;
        continue;
      }
      s = w;
      ++used_;
    }
    waiting_.clear();
  }
  // The handle noted under the name; 0 when none, or two.
  Handle Find(const std::string& upperName) {
    Enter();
    if (slots_.empty()) return 0;
    const Slot& s = slots_[IndexOf(upperName, std::hash<std::string_view>()(upperName))];
    return s.used ? s.handle : 0;
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    std::size_t at = 0, size = 0;
    Handle handle = 0;
    bool used = false;
  };
  // Where the name stands, or the free slot where it would go.
  std::size_t IndexOf(std::string_view name, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].used && (slots_[i].hash != hash || std::string_view(names_).substr(
                                                            slots_[i].at, slots_[i].size) != name))
      i = (i + 1) & mask;
    return i;
  }
  void Rehash(std::size_t atLeast) {
    std::size_t size = 16;
    while (size < atLeast) size *= 2;
    std::vector<Slot> old(size);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (!s.used) continue;
      std::size_t i = s.hash & mask;
      while (slots_[i].used) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }
  static constexpr std::size_t kGroup = 16;
  std::string names_;
  std::vector<Slot> slots_;
  std::vector<Slot> waiting_;
  std::size_t used_ = 0;
};

struct PendingRef {
  Handle handle;
  std::uint32_t where;
  const char* what;
};

class Reader {
 public:
  Reader(std::string_view bytes, Drawing& d) : tk_(bytes), d_(d) {}

  void Run();
  std::string WhereText(std::uint32_t w) const { return tk_.Where(w); }

 private:
  // Records.
  bool ReadRecord();
  [[noreturn]] void Fail(std::uint32_t where, const std::string& what) {
    throw Damaged{tk_.Where(where) + ": " + what};
  }
  void ReadHeader();
  void ReadTables();
  void ReadTableEntry(std::string_view table);
  void ReadBlocks();
  void ReadEntities();
  void ReadObjects();
  void SkipSection();
  void Finish();

  void ParseEntity(Entity& e);
  void ParseTyped(Entity& e);
  void ParseHatch(Entity& e);
  void ParseMLine(Entity& e);
  Handle TakeHandle(Handle h);
  std::string Str(const DxfToken& t) const;
  // Stores the group in the field of the table its code names; false when
  // no field takes it.
  template <class D, std::size_t N>
  bool Store(D& d, const DxfToken& g, const Field<D> (&fields)[N]) const {
    for (const Field<D>& f : fields) {
      if (f.point) {
        const int above = g.code - f.code;
        if (above != 0 && above != 10 && above != 20) continue;
        SetX(d.*f.point, g.code, f.code, g.real);
        return true;
      }
      if (g.code != f.code) continue;
      if (f.real)
        d.*f.real = f.degrees ? g.real * kDegToRad : g.real;
      else if (f.shortInt)
        d.*f.shortInt = static_cast<std::int16_t>(g.integer);
      else if (f.flag)
        d.*f.flag = g.integer != 0;
      else if (f.text)
        d.*f.text = Str(g);
      return true;
    }
    return false;
  }
  // The data of a record whose groups all go through the table.
  template <class D, std::size_t N>
  D Fill(const Field<D> (&fields)[N]) const {
    D d;
    for (const auto& g : rec_) {
      if (g.code >= 1000) break;
      Store(d, g, fields);
    }
    return d;
  }
  std::string ValueText(const DxfToken& t) const;
  Handle LayerHandle(std::string_view name);
  Handle LineTypeHandle(std::string_view name);
  Handle TextStyleHandle(std::string_view name);
  Handle DimStyleHandle(std::string_view name);
  void Progress();

  DxfTokenizer tk_;
  Drawing& d_;
  std::vector<DxfToken> rec_;
  std::string recName_;
  std::uint32_t recWhere_ = 0;
  DxfToken next_;
  bool haveNext_ = false;
  bool atEof_ = false;
  bool utf8_ = false;
  std::int16_t page_ = -1;
  std::int32_t lastProgress_ = -1;
  std::uint32_t records_ = 0;
  // Without the load flag only the header, tables and objects are read.
  bool loadEntities_ = kit::Get().loadEntities;
  std::vector<PendingRef> refs_;
  HandleSet handles_;
  // Entities whose references are resolved at the end (INSERT and
  // DIMENSION blocks by name, MLINE styles by name): the block record that
  // holds the entity, its index there, its line and the name.
  struct EntityRef {
    Handle block;
    std::size_t index;
    std::uint32_t where;
    std::string name;
  };
  std::vector<EntityRef> insertRefs_, dimBlocks_, mlineRefs_;
  // The block being read in the BLOCKS section, SIZE_MAX outside one.
  std::size_t currentBlock_ = SIZE_MAX;
  // The block the entity being parsed goes to.
  std::size_t target_ = 0;
  Handle lastOwner_ = 0;
  std::size_t lastOwnerIndex_ = 0;
  void EnsureSpaces();
  std::size_t SpaceFor(const EntityHeader& h);
  EntityRef RefHere(std::uint32_t where, std::string name) const {
    return {d_.blocks[target_].handle, d_.blocks[target_].entities.size(), where, std::move(name)};
  }
  // Layer handles by the names as entities spell them.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, Handle, NameHash, std::equal_to<>> layerCache_;
  // Block records by their names upper-cased, noted as the BLOCK of each is
  // read (while the record is in the cache); 0 for a name two records
  // share. Once every record is noted, an insert finds its block here as
  // it is read, and is not visited again when the file ends.
  BlockNameTable blockNamed_;
  std::size_t blocksNamed_ = 0;
  // The records whose BLOCK and ENDBLK handles and layer are all set.
  std::size_t blocksComplete_ = 0;
  Handle BlockNamedNow(std::string_view name);
};

Handle Reader::BlockNamedNow(std::string_view name) {
  // A record not yet noted could hold the name. Model and paper space may
  // still be moved to the front of the records, or made, so their names
  // wait for the end.
  if (blocksNamed_ == 0 || blocksNamed_ != d_.blocks.size()) return 0;
  for (std::string_view space : {"*Model_Space", "$MODEL_SPACE", "*Paper_Space", "$PAPER_SPACE"})
    if (SameName(name, space)) return 0;
  return blockNamed_.Find(UpperName(std::string(name)));
}

void Reader::Progress() {
  if (tk_.Size() == 0) return;
  const auto pos = static_cast<std::int32_t>(tk_.Position() * 100 / tk_.Size());
  if (pos != lastProgress_) {
    lastProgress_ = pos;
    kit::ReportDxfProgress(pos);
  }
}

// Reads the next record: its 0 group gives the name; the groups up to the
// next 0 group are its groups. False at the end of the data.
bool Reader::ReadRecord() {
  rec_.clear();
  DxfToken t;
  if (haveNext_) {
    t = next_;
    haveNext_ = false;
  } else if (!tk_.Next(t)) {
    if (tk_.Failed()) throw Damaged{tk_.Error()};
    return false;
  }
  if (t.code != 0) Fail(t.where, "a record does not start with group code 0");
  recName_ = std::string(t.text);
  recWhere_ = t.where;
  while (tk_.Next(t)) {
    if (t.code == 999) continue;  // a comment
    if (t.code == 0) {
      next_ = t;
      haveNext_ = true;
      break;
    }
    rec_.push_back(t);
  }
  if (tk_.Failed()) throw Damaged{tk_.Error()};
  if ((++records_ & 255) == 0) Progress();
  return true;
}

std::string Reader::Str(const DxfToken& t) const {
  if (!utf8_) return std::string(t.text);
  for (char c : t.text)
    if (static_cast<unsigned char>(c) >= 0x80) return DwgUtf8ToCodePage(page_, t.text);
  return std::string(t.text);
}

std::string Reader::ValueText(const DxfToken& t) const {
  char buf[40];
  switch (t.kind) {
    case GroupKind::kReal: {
      auto [p, ec] = std::to_chars(buf, buf + sizeof buf, t.real);
      return std::string(buf, p);
    }
    case GroupKind::kInt16:
    case GroupKind::kInt32:
    case GroupKind::kInt64:
    case GroupKind::kBool:
      return std::to_string(t.integer);
    case GroupKind::kHandle:
      std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(t.integer));
      return buf;
    default:
      return Str(t);
  }
}

void Reader::Run() {
  Progress();
  bool sawSection = false;
  while (ReadRecord()) {
    if (recName_ == "EOF") {
      atEof_ = true;
      break;
    }
    if (recName_ != "SECTION") Fail(recWhere_, "\"" + recName_ + "\" outside a section");
    sawSection = true;
    // The section's name is its first group; the header's variables follow
    // it in the same record and may hold code 2 themselves ($DIMSTYLE).
    std::string name;
    if (!rec_.empty() && rec_[0].code == 2) name = std::string(rec_[0].text);
    const std::uint32_t sectionWhere = recWhere_;
    if (name == "HEADER") {
      ReadHeader();
      // The header's groups were the SECTION record's; its ENDSEC follows.
      if (!ReadRecord() || recName_ != "ENDSEC")
        Fail(sectionWhere, "the section HEADER has no ENDSEC");
    } else if (name == "TABLES") {
      ReadTables();
    } else if (name == "BLOCKS") {
      ReadBlocks();
    } else if (name == "ENTITIES") {
      ReadEntities();
    } else if (name == "OBJECTS") {
      ReadObjects();
    } else {
      SkipSection();
    }
    if (recName_ != "ENDSEC") Fail(sectionWhere, "the section " + name + " has no ENDSEC");
  }
  if (!sawSection) throw Damaged{"no sections"};
  Finish();
  kit::ReportDxfProgress(100);
}

void Reader::SkipSection() {
  while (ReadRecord())
    if (recName_ == "ENDSEC") return;
  recName_.clear();
}

void Reader::ReadHeader() {
  bool inVar = false;
  for (std::size_t i = 1; i < rec_.size(); ++i) {
    const DxfToken& g = rec_[i];
    if (g.code == 9) {
      d_.header.vars.push_back({std::string(g.text), {}});
      inVar = true;
      continue;
    }
    if (inVar) d_.header.vars.back().groups.push_back({g.code, ValueText(g)});
  }
  const std::string ver = d_.header.GetString("$ACADVER");
  if (!ver.empty()) {
    if (ver.size() != 6 || ver.compare(0, 4, "AC10") != 0) throw Damaged{"unknown version " + ver};
    int n = 0;
    std::from_chars(ver.data() + 2, ver.data() + 6, n);
    if (n < 1006 || n > 1032) {
      DwgKitSetError(kKitVersionNotSupported, ver);
      throw Damaged{""};
    }
    d_.versionRead = static_cast<std::int16_t>(n);
    utf8_ = n >= 1021;
  }
  page_ = DwgCodePageIndex(d_.header.GetString("$DWGCODEPAGE", "ANSI_1252"));
  if (page_ < 0) page_ = DwgCodePageIndex("ANSI_1252");
  if (utf8_) {
    // Strings are held in the drawing's code page; a header read before the
    // version was known is converted now.
    for (auto& v : d_.header.vars)
      for (auto& g : v.groups)
        if (KindOfGroup(g.code) == GroupKind::kString) g.value = DwgUtf8ToCodePage(page_, g.value);
  }
}

// --- tables -------------------------------------------------------------------

void Reader::ReadTables() {
  while (ReadRecord()) {
    if (recName_ == "ENDSEC") return;
    if (recName_ != "TABLE") Fail(recWhere_, "\"" + recName_ + "\" where a table belongs");
    std::string table;
    std::int64_t declared = 0;
    for (const auto& g : rec_) {
      if (g.code == 2) table = std::string(g.text);
      if (g.code == 70) declared = g.integer;
    }
    if (table == "BLOCK_RECORD" && declared > 0) {
      // Room for the records the table declares, as many as the rest of
      // the file can hold (a record takes some 60 bytes), so that a table
      // of thousands of blocks is not moved while it grows.
      const std::size_t rest = tk_.Size() - tk_.Position();
      d_.blocks.reserve(d_.blocks.size() + std::min<std::size_t>(std::size_t(declared), rest / 60));
    }
    const std::uint32_t tableWhere = recWhere_;
    bool ended = false;
    while (ReadRecord()) {
      if (recName_ == "ENDTAB") {
        ended = true;
        break;
      }
      if (recName_ == "ENDSEC") Fail(tableWhere, "the table " + table + " has no ENDTAB");
      ReadTableEntry(table);
    }
    if (!ended) Fail(tableWhere, "the table " + table + " has no ENDTAB");
  }
  recName_.clear();
}

void Reader::ReadTableEntry(std::string_view) {
  Handle handle = 0;
  std::string name;
  std::int16_t flags = 0;
  for (const auto& g : rec_) {
    if ((g.code == 5 || g.code == 105) && handle == 0)
      handle = static_cast<Handle>(g.integer);
    else if (g.code == 2 && name.empty())
      name = Str(g);
    else if (g.code == 70)
      flags = static_cast<std::int16_t>(g.integer);
  }
  handle = TakeHandle(handle);
  if (recName_ == "LTYPE") {
    LineTypeRecord r;
    r.handle = handle;
    r.name = name;
    r.flags = flags;
    std::int64_t count = -1;
    static constexpr Field<LineTypeRecord> kFields[] = {TextAt(3, &LineTypeRecord::description),
                                                        ShortAt(72, &LineTypeRecord::alignment),
                                                        RealAt(40, &LineTypeRecord::patternLength)};
    for (const auto& g : rec_) {
      if (g.code == 73)
        count = g.integer;
      else if (g.code == 49)
        r.dashes.push_back(g.real);
      else
        Store(r, g, kFields);
    }
    if (count >= 0 && count != static_cast<std::int64_t>(r.dashes.size()))
      Fail(recWhere_, "the line type " + name + " claims " + std::to_string(count) +
                          " dashes and holds " + std::to_string(r.dashes.size()));
    d_.lineTypes.push_back(std::move(r));
  } else if (recName_ == "LAYER") {
    LayerRecord r;
    r.handle = handle;
    r.name = name;
    r.flags = flags;
    static constexpr Field<LayerRecord> kFields[] = {ShortAt(62, &LayerRecord::colour),
                                                     FlagAt(290, &LayerRecord::plot),
                                                     ShortAt(370, &LayerRecord::lineWeight)};
    for (const auto& g : rec_) {
      if (g.code == 6)
        r.lineType = LineTypeHandle(Str(g));
      else
        Store(r, g, kFields);
    }
    d_.layers.push_back(std::move(r));
  } else if (recName_ == "STYLE") {
    TextStyleRecord r;
    r.handle = handle;
    r.name = name;
    r.flags = flags;
    static constexpr Field<TextStyleRecord> kFields[] = {
        RealAt(40, &TextStyleRecord::height),     RealAt(41, &TextStyleRecord::widthFactor),
        AngleAt(50, &TextStyleRecord::oblique),   ShortAt(71, &TextStyleRecord::generation),
        RealAt(42, &TextStyleRecord::lastHeight), TextAt(3, &TextStyleRecord::fontFile),
        TextAt(4, &TextStyleRecord::bigFontFile)};
    for (const auto& g : rec_) Store(r, g, kFields);
    d_.textStyles.push_back(std::move(r));
  } else if (recName_ == "DIMSTYLE") {
    DimStyleRecord r;
    r.handle = handle;
    r.name = name;
    r.flags = flags;
    int depth = 0;
    bool sawName = false;
    for (const auto& g : rec_) {
      if (g.code == 102) {
        depth += !g.text.empty() && g.text[0] == '{' ? 1 : -1;
        continue;
      }
      if (depth > 0 || g.code == 5 || g.code == 105 || g.code == 100 || g.code == 70 ||
          g.code == 330)
        continue;
      if (g.code == 2 && !sawName) {
        sawName = true;
        continue;
      }
      r.vars.push_back({g.code, ValueText(g)});
    }
    d_.dimStyles.push_back(std::move(r));
  } else if (recName_ == "APPID") {
    d_.appIds.push_back({handle, name, flags});
  } else if (recName_ == "BLOCK_RECORD") {
    BlockRecord r;
    r.handle = handle;
    r.name = name;
    for (const auto& g : rec_)
      if (g.code == 340) r.layout = static_cast<Handle>(g.integer);
    d_.blocks.push_back(std::move(r));
  } else {
    RawTableRecord r;
    r.handle = handle;
    r.name = name;
    for (const auto& g : rec_)
      if (g.code != 5 && g.code != 105 && g.code != 330 && g.code != 100)
        r.groups.push_back({g.code, ValueText(g)});
    if (recName_ == "VPORT")
      d_.viewports.push_back(std::move(r));
    else if (recName_ == "VIEW")
      d_.views.push_back(std::move(r));
    else if (recName_ == "UCS")
      d_.ucss.push_back(std::move(r));
  }
}

// A handle of the file, or a fresh one for a record without one or with a
// handle an earlier record has.
Handle Reader::TakeHandle(Handle h) {
  if (h == 0 || !handles_.Insert(h)) {
    h = d_.NewHandle();
    handles_.Insert(h);
  }
  d_.NoteHandle(h);
  return h;
}

Handle Reader::LayerHandle(std::string_view name) {
  if (auto it = layerCache_.find(name); it != layerCache_.end()) return it->second;
  const std::string spelled(name);
  if (name.empty()) name = "0";
  LayerRecord* l = d_.LayerByName(name);
  if (!l) {
    // Entities may name layers the table lacks; such a layer is made, and
    // marked as not the file's own (layer 0 always belongs to a drawing).
    LayerRecord r;
    r.name = std::string(name);
    r.undeclared = !SameName(name, "0");
    r.handle = TakeHandle(0);
    d_.layers.push_back(std::move(r));
    l = &d_.layers.back();
  }
  layerCache_.emplace(spelled, l->handle);
  return l->handle;
}

Handle Reader::LineTypeHandle(std::string_view name) {
  if (name.empty() || SameName(name, "BYLAYER")) return 0;
  LineTypeRecord* l = d_.LineTypeByName(name);
  return l ? l->handle : 0;  // an unknown pattern is drawn by layer
}

Handle Reader::TextStyleHandle(std::string_view name) {
  TextStyleRecord* s = d_.TextStyleByName(name.empty() ? std::string_view("STANDARD") : name);
  return s ? s->handle : 0;
}

Handle Reader::DimStyleHandle(std::string_view name) {
  DimStyleRecord* s = d_.DimStyleByName(name.empty() ? std::string_view("STANDARD") : name);
  return s ? s->handle : 0;
}

// --- blocks and entities --------------------------------------------------------

void Reader::ReadBlocks() {
  std::uint32_t blockWhere = 0;
  currentBlock_ = SIZE_MAX;
  // The block records of the table by handle and by name (case-blind), so
  // that each BLOCK finds its record at once. The names are indexed on the
  // first BLOCK that its owner does not place (files of R12 have no owners):
  // in other files no name is hashed, nor a node made and freed per block.
  // Writers put the BLOCK of each record in the order of the table, so the
  // record after the last one found is tried first; the index by handle is
  // made on the first BLOCK that is not its owner's next.
  std::optional<HandleSlots<std::size_t>> recordAt;
  auto recordOf = [&](Handle owner) -> const std::size_t* {
    if (!recordAt) {
      recordAt.emplace();
      recordAt->reserve(d_.blocks.size());
      for (std::size_t i = 0; i < d_.blocks.size(); ++i)
        recordAt->try_emplace(d_.blocks[i].handle, i);
    }
    return recordAt->find(owner);
  };
  std::size_t nextRecord = 0;
  blockNamed_.Reserve(d_.blocks.size());
  std::optional<std::unordered_map<std::string, std::size_t>> recordNamed;
  auto named = [&]() -> std::unordered_map<std::string, std::size_t>& {
    if (!recordNamed) {
      recordNamed.emplace();
      recordNamed->reserve(d_.blocks.size());
      for (std::size_t i = 0; i < d_.blocks.size(); ++i)
        recordNamed->emplace(UpperName(d_.blocks[i].name), i);
    }
    return *recordNamed;
  };
  while (ReadRecord()) {
    if (recName_ == "ENDSEC") {
      if (currentBlock_ != SIZE_MAX) Fail(blockWhere, "a block has no ENDBLK");
      return;
    }
    if (recName_ == "BLOCK") {
      if (currentBlock_ != SIZE_MAX) Fail(blockWhere, "a block has no ENDBLK");
      blockWhere = recWhere_;
      BlockData bd;
      Handle h = 0, owner = 0;
      std::string layer;
      static constexpr Field<BlockData> kFields[] = {
          TextAt(2, &BlockData::name), ShortAt(70, &BlockData::flags),
          PointAt(10, &BlockData::base), TextAt(1, &BlockData::xrefPath),
          TextAt(4, &BlockData::description)};
      for (const auto& g : rec_) {
        if (g.code == 5)
          h = static_cast<Handle>(g.integer);
        else if (g.code == 330)
          owner = static_cast<Handle>(g.integer);
        else if (g.code == 8)
          layer = Str(g);
        else
          Store(bd, g, kFields);
      }
      std::size_t index = SIZE_MAX;
      if (owner != 0 && nextRecord < d_.blocks.size() && d_.blocks[nextRecord].handle == owner)
        index = nextRecord;
      else if (const std::size_t* at = owner != 0 ? recordOf(owner) : nullptr)
        index = *at;
      else if (auto nt = named().find(UpperName(bd.name)); nt != named().end())
        index = nt->second;
      if (index == SIZE_MAX) {
        // Files of R12 have no block records: the block makes its own.
        BlockRecord r;
        r.name = bd.name;
        r.handle = TakeHandle(0);
        index = d_.blocks.size();
        if (recordAt) recordAt->try_emplace(r.handle, index);
        if (recordNamed) recordNamed->emplace(UpperName(r.name), index);
        d_.blocks.push_back(std::move(r));
      }
      nextRecord = index + 1;
      const Handle layerHandle = LayerHandle(layer);
      BlockRecord* b = &d_.blocks[index];
      if (b->beginHandle == 0) {
        // The record's first BLOCK: its name is noted.
        blockNamed_.Note(UpperName(b->name), b->handle);
        ++blocksNamed_;
      }
      b->beginHandle = TakeHandle(h);
      b->flags = bd.flags;
      b->base = bd.base;
      b->xrefPath = bd.xrefPath;
      b->description = bd.description;
      b->layer = layerHandle;
      currentBlock_ = index;
      continue;
    }
    if (recName_ == "ENDBLK") {
      if (currentBlock_ == SIZE_MAX) Fail(recWhere_, "ENDBLK without its BLOCK");
      Handle h = 0;
      for (const auto& g : rec_)
        if (g.code == 5) h = static_cast<Handle>(g.integer);
      BlockRecord& b = d_.blocks[currentBlock_];
      if (b.endHandle == 0 && b.beginHandle != 0 && b.layer != 0) ++blocksComplete_;
      b.endHandle = TakeHandle(h);
      currentBlock_ = SIZE_MAX;
      continue;
    }
    if (currentBlock_ == SIZE_MAX) Fail(recWhere_, "an entity outside a block");
    if (!loadEntities_) continue;
    Entity e;
    target_ = currentBlock_;
    ParseEntity(e);
    BlockRecord& b = d_.blocks[currentBlock_];
    e.header.owner = b.handle;
    b.entities.push_back(std::move(e));
  }
  if (currentBlock_ != SIZE_MAX) Fail(blockWhere, "a block has no ENDBLK");
  recName_.clear();
}

void Reader::ReadEntities() {
  currentBlock_ = SIZE_MAX;
  EnsureSpaces();
  target_ = 0;
  const std::size_t rest = tk_.Size() - tk_.Position();
  // Model space gets room for about as many entities as the rest of the
  // file holds (the shortest, such as an insert or a line, take 100 to 130
  // bytes), so that it seldom moves while it grows: a move copies every
  // entity read so far, and on a large drawing none of them is in the
  // cache any more. Room far beyond what was used is given back at the end.
  if (loadEntities_) d_.blocks[0].entities.reserve(d_.blocks[0].entities.size() + rest / 100);
  while (ReadRecord()) {
    if (recName_ == "ENDSEC") return;
    if (!loadEntities_) continue;
    Entity e;
    ParseEntity(e);
    BlockRecord& b = d_.blocks[target_];
    e.header.owner = b.handle;
    b.entities.push_back(std::move(e));
  }
  recName_.clear();
}

// The space of an entity of the ENTITIES section: the block record its owner
// names, else paper or model space by its paper-space flag.
std::size_t Reader::SpaceFor(const EntityHeader& h) {
  // Vertices, attributes and sequence ends go where their POLYLINE or INSERT
  // went, whatever their own flags say.
  if (h.type == kEntVertex || h.type == kEntAttrib || h.type == kEntSeqend) return target_;
  if (h.owner != 0) {
    if (h.owner == lastOwner_) return lastOwnerIndex_;
    for (std::size_t i = 0; i < d_.blocks.size(); ++i)
      if (d_.blocks[i].handle == h.owner) {
        lastOwner_ = h.owner;
        lastOwnerIndex_ = i;
        return i;
      }
  }
  return h.paperSpace ? 1 : 0;
}

// Model space first, paper space second; made when the file has none.
void Reader::EnsureSpaces() {
  auto bring = [&](std::size_t to, std::string_view a, std::string_view b) {
    std::size_t at = SIZE_MAX;
    for (std::size_t i = to; i < d_.blocks.size(); ++i)
      if (SameName(d_.blocks[i].name, a) || SameName(d_.blocks[i].name, b)) {
        at = i;
        break;
      }
    if (at == SIZE_MAX) {
      BlockRecord r;
      r.name = std::string(a);
      r.handle = TakeHandle(0);
      d_.blocks.insert(d_.blocks.begin() + static_cast<std::ptrdiff_t>(to), std::move(r));
    } else if (SameName(d_.blocks[at].name, b)) {
      // An R12 file names them $MODEL_SPACE and $PAPER_SPACE; the drawing
      // knows them by their later names, which callers look them up by.
      d_.blocks[at].name = std::string(a);
    }
    if (at != SIZE_MAX && at != to) {
      BlockRecord r = std::move(d_.blocks[at]);
      d_.blocks.erase(d_.blocks.begin() + static_cast<std::ptrdiff_t>(at));
      d_.blocks.insert(d_.blocks.begin() + static_cast<std::ptrdiff_t>(to), std::move(r));
    }
  };
  bring(0, "*Model_Space", "$MODEL_SPACE");
  bring(1, "*Paper_Space", "$PAPER_SPACE");
  lastOwner_ = 0;
}

void Reader::ParseEntity(Entity& e) {
  static constexpr Field<EntityHeader> kHeaderFields[] = {
      ShortAt(62, &EntityHeader::colour),       RealAt(39, &EntityHeader::thickness),
      RealAt(48, &EntityHeader::lineTypeScale), FlagAt(60, &EntityHeader::invisible),
      FlagAt(67, &EntityHeader::paperSpace),    PointAt(210, &EntityHeader::extrusion),
      ShortAt(370, &EntityHeader::lineWeight)};
  EntityHeader& h = e.header;
  h.type = d_.EntityTypeOf(recName_);
  int depth = 0;
  bool sawSubclass = false;
  Handle handle = 0;
  std::size_t xdataFrom = rec_.size();
  for (std::size_t i = 0; i < rec_.size(); ++i) {
    const DxfToken& g = rec_[i];
    if (g.code >= 1000) {
      xdataFrom = i;
      break;
    }
    switch (g.code) {
      case 102:
        depth += !g.text.empty() && g.text[0] == '{' ? 1 : -1;
        break;
      case 100:
        sawSubclass = true;
        break;
      case 5:
        handle = static_cast<Handle>(g.integer);
        break;
      case 330:
        if (depth == 0 && !sawSubclass && h.owner == 0) {
          h.owner = static_cast<Handle>(g.integer);
          if (h.owner) refs_.push_back({h.owner, g.where, "owner"});
        }
        break;
      case 8:
        h.layer = utf8_ ? LayerHandle(Str(g)) : LayerHandle(g.text);
        break;
      case 6:
        h.lineType = LineTypeHandle(Str(g));
        break;
      default:
        Store(h, g, kHeaderFields);
        break;
    }
  }
  if (h.layer == 0) h.layer = LayerHandle("0");
  h.handle = TakeHandle(handle);
  if (currentBlock_ == SIZE_MAX) target_ = SpaceFor(h);
  for (std::size_t i = xdataFrom; i < rec_.size(); ++i) {
    const DxfToken& g = rec_[i];
    if (g.code < 1000) continue;
    XDataItem x;
    x.code = g.code;
    if (g.code >= 1010 && g.code <= 1013) {
      x.point.x = g.real;
      // The y and z of a point follow as their own groups.
      if (i + 1 < rec_.size() && rec_[i + 1].code == g.code + 10) x.point.y = rec_[++i].real;
      if (i + 1 < rec_.size() && rec_[i + 1].code == g.code + 20) x.point.z = rec_[++i].real;
    } else if (g.code >= 1040 && g.code <= 1042) {
      x.real = g.real;
    } else if (g.code == 1070 || g.code == 1071) {
      x.integer = static_cast<std::int32_t>(g.integer);
    } else if (g.code >= 1020) {
      continue;  // a y or z without its x
    } else {
      x.text = Str(g);
    }
    h.xdata.push_back(std::move(x));
  }
  ParseTyped(e);
}

// The groups of the typed part of a record, read in order: what the file
// must hold is asked for by code, and a missing group fails the read.
class Groups {
 public:
  Groups(const std::vector<DxfToken>& g, std::size_t from, std::uint32_t recordWhere,
         const DxfTokenizer& tk)
      : g_(g), i_(from), recordWhere_(recordWhere), tk_(tk) {}
  bool AtEnd() const { return i_ >= g_.size() || g_[i_].code >= 1000; }
  int PeekCode() const { return AtEnd() ? -1 : g_[i_].code; }
  const DxfToken& Take(int code, const char* what) {
    if (AtEnd() || g_[i_].code != code) {
      const std::uint32_t w = AtEnd() ? recordWhere_ : g_[i_].where;
      throw Damaged{tk_.Where(w) + ": " + what + " lacks group " + std::to_string(code)};
    }
    return g_[i_++];
  }
  double Real(int code, const char* what) { return Take(code, what).real; }
  std::int64_t Int(int code, const char* what) { return Take(code, what).integer; }
  Point2 P2(int code, const char* what) {
    Point2 p;
    p.x = Real(code, what);
    p.y = Real(code + 10, what);
    return p;
  }
  Point3 P3(int code, const char* what) {
    Point3 p;
    p.x = Real(code, what);
    p.y = Real(code + 10, what);
    if (PeekCode() == code + 20) p.z = Real(code + 20, what);
    return p;
  }
  // A count of items that each take at least `groupsEach` groups: it must be
  // in range and not above what the record still holds.
  std::int32_t Count(int code, const char* what, std::size_t groupsEach) {
    const DxfToken& t = Take(code, what);
    const std::size_t left = g_.size() - i_;
    if (t.integer < 0 || static_cast<std::uint64_t>(t.integer) * groupsEach > left)
      throw Damaged{tk_.Where(t.where) + ": " + what + " claims " + std::to_string(t.integer) +
                    " items and holds fewer"};
    return static_cast<std::int32_t>(t.integer);
  }
  void Skip() { ++i_; }
  std::size_t Index() const { return i_; }
  const DxfToken& Current() const { return g_[i_]; }

 private:
  const std::vector<DxfToken>& g_;
  std::size_t i_;
  std::uint32_t recordWhere_;
  const DxfTokenizer& tk_;
};

void Reader::ParseTyped(Entity& e) {
  const std::int16_t type = e.header.type;
  const std::string& name = recName_;
  auto countMismatch = [&](const char* what, std::int64_t claimed, std::size_t held) {
    Fail(recWhere_, std::string(what) + " claims " + std::to_string(claimed) + " and holds " +
                        std::to_string(held));
  };
  // Groups that every kind reads by code alone.
  auto each = [&](auto&& fn) {
    for (const auto& g : rec_) {
      if (g.code >= 1000) break;
      fn(g);
    }
  };
  if (type == kEntLine || type == kEnt3dLine) {
    static constexpr Field<LineData> kFields[] = {PointAt(10, &LineData::start),
                                                  PointAt(11, &LineData::end)};
    e.data = Fill<LineData>(kFields);
  } else if (type == kEntPoint) {
    static constexpr Field<PointData> kFields[] = {PointAt(10, &PointData::location),
                                                   AngleAt(50, &PointData::xAxisAngle)};
    e.data = Fill<PointData>(kFields);
  } else if (type == kEntCircle || type == kEntArc) {
    static constexpr Field<ArcData> kFields[] = {
        PointAt(10, &ArcData::centre), RealAt(40, &ArcData::radius),
        AngleAt(50, &ArcData::startAngle), AngleAt(51, &ArcData::endAngle)};
    const ArcData d = Fill<ArcData>(kFields);
    if (type == kEntCircle)
      e.data = CircleData{d.centre, d.radius};
    else
      e.data = d;
  } else if (type == kEntEllipse) {
    static constexpr Field<EllipseData> kFields[] = {
        PointAt(10, &EllipseData::centre), PointAt(11, &EllipseData::majorAxis),
        RealAt(40, &EllipseData::ratio), RealAt(41, &EllipseData::startParam),
        RealAt(42, &EllipseData::endParam)};
    e.data = Fill<EllipseData>(kFields);
  } else if (type == kEntSpline) {
    static constexpr Field<SplineData> kFields[] = {
        ShortAt(70, &SplineData::flags), ShortAt(71, &SplineData::degree),
        PointAt(12, &SplineData::startTangent), PointAt(13, &SplineData::endTangent)};
    SplineData d;
    std::int64_t nk = -1, nc = -1, nf = -1;
    each([&](const DxfToken& g) {
      switch (g.code) {
        case 72:
          nk = g.integer;
          break;
        case 73:
          nc = g.integer;
          break;
        case 74:
          nf = g.integer;
          break;
        case 40:
          d.knots.push_back(g.real);
          break;
        case 41:
          d.weights.push_back(g.real);
          break;
        case 10:
          d.controls.push_back({g.real, 0, 0});
          break;
        case 20:
        case 30:
          if (d.controls.empty()) Fail(g.where, "a control point coordinate without its x");
          (g.code == 20 ? d.controls.back().y : d.controls.back().z) = g.real;
          break;
        case 11:
          d.fits.push_back({g.real, 0, 0});
          break;
        case 21:
        case 31:
          if (d.fits.empty()) Fail(g.where, "a fit point coordinate without its x");
          (g.code == 21 ? d.fits.back().y : d.fits.back().z) = g.real;
          break;
        default:
          Store(d, g, kFields);
          break;
      }
    });
    if (nk >= 0 && nk != static_cast<std::int64_t>(d.knots.size()))
      countMismatch("the spline's knot count", nk, d.knots.size());
    if (nc >= 0 && nc != static_cast<std::int64_t>(d.controls.size()))
      countMismatch("the spline's control-point count", nc, d.controls.size());
    if (nf >= 0 && nf != static_cast<std::int64_t>(d.fits.size()))
      countMismatch("the spline's fit-point count", nf, d.fits.size());
    if (!d.weights.empty() && d.weights.size() != d.controls.size())
      countMismatch("the spline's weights", static_cast<std::int64_t>(d.weights.size()),
                    d.controls.size());
    e.data = std::move(d);
  } else if (type == kEntText || type == kEntAttdef || type == kEntAttrib) {
    static constexpr Field<TextData> kFields[] = {
        PointAt(10, &TextData::insertion), PointAt(11, &TextData::alignment),
        RealAt(40, &TextData::height),     TextAt(1, &TextData::text),
        AngleAt(50, &TextData::rotation),  RealAt(41, &TextData::widthFactor),
        AngleAt(51, &TextData::oblique),   ShortAt(71, &TextData::generation),
        ShortAt(72, &TextData::hAlign)};
    TextData d;
    d.style = TextStyleHandle("STANDARD");
    const bool attribute = type != kEntText;
    each([&](const DxfToken& g) {
      switch (g.code) {
        case 7:
          d.style = TextStyleHandle(Str(g));
          break;
        case 73:
          if (!attribute) d.vAlign = static_cast<std::int16_t>(g.integer);
          break;
        case 74:
          if (attribute) d.vAlign = static_cast<std::int16_t>(g.integer);
          break;
        case 2:
          if (attribute) d.tag = Str(g);
          break;
        case 3:
          if (type == kEntAttdef) d.prompt = Str(g);
          break;
        case 70:
          if (attribute) d.attributeFlags = static_cast<std::int16_t>(g.integer);
          break;
        default:
          Store(d, g, kFields);
          break;
      }
    });
    e.data = std::move(d);
  } else if (type == kEntMText) {
    static constexpr Field<MTextData> kFields[] = {
        PointAt(10, &MTextData::insertion),        RealAt(40, &MTextData::height),
        RealAt(41, &MTextData::referenceWidth),    ShortAt(71, &MTextData::attachment),
        ShortAt(72, &MTextData::drawingDirection), ShortAt(73, &MTextData::lineSpacingStyle),
        RealAt(44, &MTextData::lineSpacing),       AngleAt(50, &MTextData::rotation)};
    MTextData d;
    d.style = TextStyleHandle("STANDARD");
    std::string chunks, last;
    bool sawDirection = false;
    each([&](const DxfToken& g) {
      if (g.code >= 11 && g.code <= 31 && (g.code - 11) % 10 == 0) {
        sawDirection = true;
        SetX(d.direction, g.code, 11, g.real);
      }
      switch (g.code) {
        case 7:
          d.style = TextStyleHandle(Str(g));
          break;
        case 3:
          chunks += Str(g);
          break;
        case 1:
          last = Str(g);
          break;
        default:
          Store(d, g, kFields);
          break;
      }
    });
    if (sawDirection)
      d.rotation = std::atan2(d.direction.y, d.direction.x);
    else
      d.direction = {std::cos(d.rotation), std::sin(d.rotation), 0};
    d.text = chunks + last;
    e.data = std::move(d);
  } else if (type == kEntSolid || type == kEntTrace || type == kEnt3dFace) {
    FaceData d;
    each([&](const DxfToken& g) {
      for (int k = 0; k < 4; ++k)
        SetX(d.corners[static_cast<std::size_t>(k)], g.code, 10 + k, g.real);
      if (g.code == 70) d.invisibleEdges = static_cast<std::int16_t>(g.integer);
    });
    e.data = d;
  } else if (type == kEntPolyline) {
    static constexpr Field<PolylineData> kFields[] = {
        PointAt(10, &PolylineData::elevation), ShortAt(70, &PolylineData::flags),
        RealAt(40, &PolylineData::startWidth), RealAt(41, &PolylineData::endWidth),
        ShortAt(71, &PolylineData::meshM),     ShortAt(72, &PolylineData::meshN),
        ShortAt(73, &PolylineData::smoothM),   ShortAt(74, &PolylineData::smoothN),
        ShortAt(75, &PolylineData::curveType)};
    e.data = Fill<PolylineData>(kFields);
  } else if (type == kEntVertex) {
    static constexpr Field<VertexData> kFields[] = {
        PointAt(10, &VertexData::location), RealAt(40, &VertexData::startWidth),
        RealAt(41, &VertexData::endWidth),  RealAt(42, &VertexData::bulge),
        AngleAt(50, &VertexData::tangent),  ShortAt(70, &VertexData::flags)};
    VertexData d;
    each([&](const DxfToken& g) {
      if (g.code >= 71 && g.code <= 74)
        d.indices[static_cast<std::size_t>(g.code - 71)] = static_cast<std::int16_t>(g.integer);
      else
        Store(d, g, kFields);
    });
    e.data = d;
  } else if (name == "LWPOLYLINE") {
    static constexpr Field<LwPolylineData> kFields[] = {ShortAt(70, &LwPolylineData::flags),
                                                        RealAt(43, &LwPolylineData::constantWidth),
                                                        RealAt(38, &LwPolylineData::elevation)};
    LwPolylineData d;
    std::int64_t count = -1;
    each([&](const DxfToken& g) {
      switch (g.code) {
        case 90:
          count = g.integer;
          if (count < 0 || static_cast<std::uint64_t>(count) > rec_.size())
            Fail(g.where,
                 "the polyline claims " + std::to_string(count) + " vertices and holds fewer");
          d.vertices.reserve(static_cast<std::size_t>(count));
          break;
        case 10:
          d.vertices.push_back({g.real, 0, 0, 0, 0});
          break;
        case 20:
        case 40:
        case 41:
        case 42:
          if (d.vertices.empty()) Fail(g.where, "a vertex value before its vertex");
          if (g.code == 20)
            d.vertices.back().y = g.real;
          else if (g.code == 40)
            d.vertices.back().startWidth = g.real;
          else if (g.code == 41)
            d.vertices.back().endWidth = g.real;
          else {
            d.vertices.back().bulge = g.real;
            d.bulges = true;
          }
          break;
        default:
          Store(d, g, kFields);
          break;
      }
    });
    if (count >= 0 && count != static_cast<std::int64_t>(d.vertices.size()))
      countMismatch("the polyline's vertex count", count, d.vertices.size());
    e.data = std::move(d);
  } else if (type == kEntLeader) {
    static constexpr Field<LeaderData> kFields[] = {
        ShortAt(71, &LeaderData::arrowHead), ShortAt(72, &LeaderData::pathType),
        ShortAt(73, &LeaderData::creation),  ShortAt(75, &LeaderData::hookline),
        RealAt(40, &LeaderData::textHeight), RealAt(41, &LeaderData::textWidth),
        ShortAt(77, &LeaderData::colour)};
    LeaderData d;
    d.dimStyle = DimStyleHandle("STANDARD");
    std::int64_t count = -1;
    each([&](const DxfToken& g) {
      switch (g.code) {
        case 3:
          d.dimStyle = DimStyleHandle(Str(g));
          break;
        case 76:
          count = g.integer;
          break;
        case 10:
          d.vertices.push_back({g.real, 0, 0});
          break;
        case 20:
        case 30:
          if (d.vertices.empty()) Fail(g.where, "a vertex value before its vertex");
          (g.code == 20 ? d.vertices.back().y : d.vertices.back().z) = g.real;
          break;
        case 340:
          d.annotation = static_cast<Handle>(g.integer);
          break;
        default:
          Store(d, g, kFields);
          break;
      }
    });
    if (count >= 0 && count != static_cast<std::int64_t>(d.vertices.size()))
      countMismatch("the leader's vertex count", count, d.vertices.size());
    e.data = std::move(d);
  } else if (name == "HATCH") {
    ParseHatch(e);
  } else if (type == kEntInsert) {
    static constexpr Field<InsertData> kFields[] = {
        PointAt(10, &InsertData::insertion), FlagAt(66, &InsertData::attributesFollow),
        AngleAt(50, &InsertData::rotation),  ShortAt(70, &InsertData::columns),
        ShortAt(71, &InsertData::rows),      RealAt(44, &InsertData::columnSpacing),
        RealAt(45, &InsertData::rowSpacing)};
    InsertData d;
    std::string blockName;
    std::uint32_t where = recWhere_;
    each([&](const DxfToken& g) {
      if (g.code == 2) {
        blockName = Str(g);
        where = g.where;
      } else if (g.code >= 41 && g.code <= 43) {
        // The scales of x, y and z are three codes in a row.
        (g.code == 41 ? d.scale.x : g.code == 42 ? d.scale.y : d.scale.z) = g.real;
      } else {
        Store(d, g, kFields);
      }
    });
    // The block is found now when it can be; else when the file ends.
    d.block = BlockNamedNow(blockName);
    if (d.block == 0) insertRefs_.push_back(RefHere(where, blockName));
    e.data = d;
  } else if (type == kEntDimension) {
    static constexpr Field<DimensionData> kFields[] = {
        PointAt(10, &DimensionData::definition), PointAt(11, &DimensionData::textMid),
        PointAt(13, &DimensionData::p13),        PointAt(14, &DimensionData::p14),
        PointAt(15, &DimensionData::p15),        PointAt(16, &DimensionData::p16),
        ShortAt(70, &DimensionData::dimType),    ShortAt(71, &DimensionData::attachment),
        TextAt(1, &DimensionData::text),         AngleAt(50, &DimensionData::rotation),
        AngleAt(52, &DimensionData::oblique),    AngleAt(53, &DimensionData::textRotation),
        RealAt(40, &DimensionData::leaderLength)};
    DimensionData d;
    d.style = DimStyleHandle("STANDARD");
    std::string blockName;
    each([&](const DxfToken& g) {
      if (g.code == 12 || g.code == 22 || g.code == 32) {
        d.hasInsertion = true;
        SetX(d.insertion, g.code, 12, g.real);
      } else if (g.code == 2) {
        blockName = Str(g);
      } else if (g.code == 3) {
        d.style = DimStyleHandle(Str(g));
      } else {
        Store(d, g, kFields);
      }
    });
    e.data = d;
    // The picture block is optional; a name the drawing lacks is dropped.
    if (!blockName.empty()) dimBlocks_.push_back(RefHere(recWhere_, blockName));
  } else if (type == kEntMLine) {
    ParseMLine(e);
  } else if (type == kEntSeqend || type == kEntEndBlk) {
    e.data = EmptyData{};
  } else {
    // Kinds the program does not convert keep their number (REGION,
    // 3DSOLID, BODY, VIEWPORT, RAY, XLINE, TOLERANCE, SHAPE); others are
    // kEntOther. Either way the groups are kept as read.
    OtherData d;
    d.dxfName = name;
    for (const auto& g : rec_)
      if (g.code != 5 && g.code < 1000) d.groups.push_back({g.code, ValueText(g)});
    e.data = std::move(d);
  }
}

void Reader::ParseHatch(Entity& e) {
  // The groups before the boundaries, and the style and pattern after them.
  static constexpr Field<HatchData> kHeadFields[] = {
      PointAt(10, &HatchData::elevation), TextAt(2, &HatchData::patternName),
      ShortAt(70, &HatchData::solidFill), ShortAt(71, &HatchData::associative)};
  static constexpr Field<HatchData> kTailFields[] = {
      ShortAt(75, &HatchData::style), ShortAt(76, &HatchData::patternType),
      AngleAt(52, &HatchData::patternAngle), RealAt(41, &HatchData::patternScale),
      ShortAt(77, &HatchData::doubleHatch)};
  HatchData d;
  std::size_t start = 0;
  while (start < rec_.size() && rec_[start].code != 91) {
    const DxfToken& g = rec_[start];
    Store(d, g, kHeadFields);
    if (g.code >= 1000) break;
    ++start;
  }
  if (start >= rec_.size() || rec_[start].code != 91)
    Fail(recWhere_, "the hatch has no boundary count");
  Groups in(rec_, start, recWhere_, tk_);
  const char* what = "a hatch boundary";
  d.pathCount = in.Count(91, what, 2);
  ChunkWriter w(d.boundary);
  for (std::int32_t p = 0; p < d.pathCount; ++p) {
    const auto flags = static_cast<std::int32_t>(in.Int(92, what));
    w.Write4(flags);
    if (flags & kHatchPathPolyline) {
      const auto bulges = static_cast<std::int16_t>(in.Int(72, what));
      const auto closed = static_cast<std::int16_t>(in.Int(73, what));
      const std::int32_t n = in.Count(93, what, bulges ? 3 : 2);
      w.Write2(bulges);
      w.Write2(closed);
      w.Write4(n);
      for (std::int32_t k = 0; k < n; ++k) {
        w.Write16(in.P2(10, what));
        if (bulges) w.Write8(in.PeekCode() == 42 ? in.Real(42, what) : 0.0);
      }
    } else {
      const std::int32_t n = in.Count(93, what, 3);
      w.Write4(n);
      for (std::int32_t k = 0; k < n; ++k) {
        const auto edge = static_cast<std::int16_t>(in.Int(72, what));
        w.Write2(edge);
        switch (edge) {
          case 1:
            w.Write16(in.P2(10, what));
            w.Write16(in.P2(11, what));
            break;
          case 2:
            w.Write16(in.P2(10, what));
            w.Write8(in.Real(40, what));
            w.Write8(in.Real(50, what) * kDegToRad);
            w.Write8(in.Real(51, what) * kDegToRad);
            w.Write2(static_cast<std::int16_t>(in.Int(73, what)));
            break;
          case 3:
            w.Write16(in.P2(10, what));
            w.Write16(in.P2(11, what));
            w.Write8(in.Real(40, what));
            w.Write8(in.Real(50, what) * kDegToRad);
            w.Write8(in.Real(51, what) * kDegToRad);
            w.Write2(static_cast<std::int16_t>(in.Int(73, what)));
            break;
          case 4: {
            w.Write4(static_cast<std::int32_t>(in.Int(94, what)));
            const auto rational = static_cast<std::int16_t>(in.Int(73, what));
            w.Write2(rational);
            w.Write2(static_cast<std::int16_t>(in.Int(74, what)));
            const std::int32_t nk = in.Count(95, what, 1);
            const std::int32_t nc = in.Count(96, what, 0);
            w.Write4(nk);
            for (std::int32_t i = 0; i < nk; ++i) w.Write8(in.Real(40, what));
            if (static_cast<std::uint64_t>(nc) * 2 > rec_.size())
              Fail(recWhere_, "a hatch spline claims too many controls");
            w.Write4(nc);
            std::vector<double> weights;
            for (std::int32_t i = 0; i < nc; ++i) {
              w.Write16(in.P2(10, what));
              if (rational) weights.push_back(in.PeekCode() == 42 ? in.Real(42, what) : 1.0);
            }
            for (double wt : weights) w.Write8(wt);
            if (d_.versionRead >= 1024 && in.PeekCode() == 97) {
              // Fit data of newer files: read past it.
              const std::int32_t nf = in.Count(97, what, 2);
              for (std::int32_t i = 0; i < nf; ++i) in.P2(11, what);
              if (in.PeekCode() == 12) in.P2(12, what);
              if (in.PeekCode() == 13) in.P2(13, what);
            }
            break;
          }
          default:
            Fail(recWhere_, "a hatch edge of unknown type " + std::to_string(edge));
        }
      }
    }
    const std::int32_t sources = in.PeekCode() == 97 ? in.Count(97, what, 1) : 0;
    w.Write4(sources);
    for (std::int32_t k = 0; k < sources; ++k)
      w.WriteHandle(static_cast<Handle>(in.Int(330, what)));
  }
  while (!in.AtEnd()) {
    const DxfToken& g = in.Current();
    switch (g.code) {
      case 78: {
        const char* pw = "a hatch pattern line";
        d.patternLineCount = in.Count(78, pw, 6);
        ChunkWriter pwr(d.pattern);
        for (std::int32_t k = 0; k < d.patternLineCount; ++k) {
          pwr.Write8(in.Real(53, pw) * kDegToRad);
          // The base point's x and y are 43 and 44 (files of earlier
          // versions of this toolkit gave the y as 53).
          Point2 base;
          base.x = in.Real(43, pw);
          base.y = in.Real(in.PeekCode() == 53 ? 53 : 44, pw);
          pwr.Write16(base);
          // The offset's x and y are 45 and 46.
          Point2 off;
          off.x = in.Real(45, pw);
          off.y = in.Real(46, pw);
          pwr.Write16(off);
          const std::int32_t nd = in.Count(79, pw, 1);
          pwr.Write2(static_cast<std::int16_t>(nd));
          for (std::int32_t j = 0; j < nd; ++j) pwr.Write8(in.Real(49, pw));
        }
        break;
      }
      case 98: {
        const std::int32_t ns = in.Count(98, "the hatch's seed points", 2);
        for (std::int32_t k = 0; k < ns; ++k)
          d.seeds.push_back(in.P2(10, "the hatch's seed points"));
        break;
      }
      default:
        Store(d, g, kTailFields);
        in.Skip();
        break;
    }
  }
  e.data = std::move(d);
}

void Reader::ParseMLine(Entity& e) {
  static constexpr Field<MLineData> kFields[] = {
      PointAt(10, &MLineData::start), TextAt(2, &MLineData::styleName),
      RealAt(40, &MLineData::scale), ShortAt(70, &MLineData::justification),
      ShortAt(71, &MLineData::flags)};
  MLineData d;
  std::size_t i = 0;
  std::int32_t nv = -1, ne = -1;
  for (; i < rec_.size(); ++i) {
    const DxfToken& g = rec_[i];
    if (g.code >= 1000 || g.code == 11) break;
    switch (g.code) {
      case 340:
        d.style = static_cast<Handle>(g.integer);
        if (d.style) refs_.push_back({d.style, g.where, "multiline style"});
        break;
      case 72:
        nv = static_cast<std::int32_t>(std::clamp<std::int64_t>(g.integer, -1, INT32_MAX));
        break;
      case 73:
        ne = static_cast<std::int32_t>(std::clamp<std::int64_t>(g.integer, -1, INT32_MAX));
        break;
      default:
        Store(d, g, kFields);
        break;
    }
  }
  const char* what = "a multiline vertex";
  if (nv < 0 || ne < 0) Fail(recWhere_, "the multiline has no vertex or element count");
  d.styleElements = static_cast<std::int16_t>(ne);
  Groups in(rec_, i, recWhere_, tk_);
  if (static_cast<std::uint64_t>(nv) * 9 > rec_.size() - i)
    Fail(recWhere_, "the multiline claims more vertices than it holds");
  if (static_cast<std::uint64_t>(nv) * static_cast<std::uint64_t>(ne) * 2 > rec_.size() - i)
    Fail(recWhere_, "the multiline claims more elements than it holds");
  for (std::int32_t v = 0; v < nv; ++v) {
    MLineVertex mv;
    mv.location = in.P3(11, what);
    mv.direction = in.P3(12, what);
    mv.miter = in.P3(13, what);
    for (std::int32_t k = 0; k < ne; ++k) {
      std::vector<double> params, fills;
      const std::int32_t np = in.Count(74, what, 1);
      for (std::int32_t j = 0; j < np; ++j) params.push_back(in.Real(41, what));
      const std::int32_t nf = in.Count(75, what, 0);
      for (std::int32_t j = 0; j < nf; ++j) fills.push_back(in.Real(42, what));
      mv.elementParams.push_back(std::move(params));
      mv.fillParams.push_back(std::move(fills));
    }
    d.vertices.push_back(std::move(mv));
  }
  if (d.style == 0) mlineRefs_.push_back(RefHere(recWhere_, d.styleName));
  e.data = std::move(d);
}

// --- objects --------------------------------------------------------------------

void Reader::ReadObjects() {
  while (ReadRecord()) {
    if (recName_ == "ENDSEC") return;
    Handle handle = 0, owner = 0;
    int depth = 0;
    for (const auto& g : rec_) {
      if (g.code == 102)
        depth += !g.text.empty() && g.text[0] == '{' ? 1 : -1;
      else if (g.code == 5 && handle == 0)
        handle = static_cast<Handle>(g.integer);
      else if (g.code == 330 && depth == 0 && owner == 0)
        owner = static_cast<Handle>(g.integer);
    }
    handle = TakeHandle(handle);
    if (recName_ == "DICTIONARY") {
      DictionaryObject dict;
      dict.handle = handle;
      dict.owner = owner;
      std::string key;
      bool haveKey = false;
      for (const auto& g : rec_) {
        if (g.code == 3) {
          key = Str(g);
          haveKey = true;
        } else if ((g.code == 350 || g.code == 360) && haveKey) {
          dict.entries.emplace_back(key, static_cast<Handle>(g.integer));
          haveKey = false;
        }
      }
      if (d_.rootDictionary == 0) d_.rootDictionary = handle;
      d_.dictionaries.push_back(std::move(dict));
    } else if (recName_ == "MLINESTYLE") {
      static constexpr Field<MLineStyleObject> kFields[] = {
          TextAt(2, &MLineStyleObject::name), ShortAt(70, &MLineStyleObject::flags),
          TextAt(3, &MLineStyleObject::description), AngleAt(51, &MLineStyleObject::startAngle),
          AngleAt(52, &MLineStyleObject::endAngle)};
      MLineStyleObject m;
      m.handle = handle;
      m.owner = owner;
      std::int64_t count = -1;
      bool inElements = false;
      for (const auto& g : rec_) {
        if (g.code >= 1000) break;
        switch (g.code) {
          case 62:
            if (inElements) {
              if (m.elements.empty()) Fail(g.where, "an element colour before its offset");
              m.elements.back().colour = static_cast<std::int16_t>(g.integer);
            } else {
              m.fillColour = static_cast<std::int16_t>(g.integer);
            }
            break;
          case 71:
            count = g.integer;
            inElements = true;
            break;
          case 49:
            m.elements.push_back({g.real, 256, "BYLAYER"});
            break;
          case 6:
            if (m.elements.empty()) Fail(g.where, "an element line type before its offset");
            m.elements.back().lineType = Str(g);
            break;
          default:
            Store(m, g, kFields);
            break;
        }
      }
      if (count >= 0 && count != static_cast<std::int64_t>(m.elements.size()))
        Fail(recWhere_, "the multiline style claims " + std::to_string(count) +
                            " elements and holds " + std::to_string(m.elements.size()));
      d_.mlineStyles.push_back(std::move(m));
    } else {
      OtherObject o;
      o.dxfName = recName_;
      o.handle = handle;
      o.owner = owner;
      for (const auto& g : rec_)
        if (g.code != 5) o.groups.push_back({g.code, ValueText(g)});
      d_.otherObjects.push_back(std::move(o));
    }
  }
  recName_.clear();
}

// --- the end of the read ----------------------------------------------------------

void Reader::Finish() {
  EnsureSpaces();
  // Checked before any handle is given out below, which could take one a
  // dangling reference names.
  for (const auto& r : refs_)
    if (!handles_.Contains(r.handle)) {
      char buf[24];
      std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(r.handle));
      Fail(r.where, std::string("the ") + r.what + " handle " + buf + " refers to nothing");
    }
  // The entity a reference was noted for, found through the drawing's own
  // index of blocks by handle (made here, and kept for the look-ups of
  // whoever reads the drawing next).
  auto entityAt = [&](const EntityRef& r) -> Entity* {
    BlockRecord* b = d_.BlockByHandle(r.block);
    return b && r.index < b->entities.size() ? &b->entities[r.index] : nullptr;
  };
  // Block names, case-blind (the first block of a name wins, as the
  // look-ups by name do), for the references still to resolve. The same
  // walk over the blocks gives a block without its BLOCK or ENDBLK handle,
  // or its layer, these; it is not made when every block has them all and
  // no reference waits.
  const bool byName = !insertRefs_.empty() || !dimBlocks_.empty();
  std::unordered_map<std::string, Handle> blockNamed;
  if (byName || blocksComplete_ != d_.blocks.size()) {
    if (byName) blockNamed.reserve(d_.blocks.size());
    for (auto& b : d_.blocks) {
      if (byName) blockNamed.emplace(UpperName(b.name), b.handle);
      if (b.beginHandle == 0) b.beginHandle = TakeHandle(0);
      if (b.endHandle == 0) b.endHandle = TakeHandle(0);
      if (b.layer == 0) b.layer = LayerHandle("0");
    }
  }
  // An insert of a block the file lacks keeps no block: it places nothing,
  // and the rest of the file still reads.
  for (const auto& r : insertRefs_) {
    auto it = blockNamed.find(UpperName(r.name));
    if (Entity* e = entityAt(r))
      std::get<InsertData>(e->data).block = it == blockNamed.end() ? 0 : it->second;
  }
  for (const auto& r : dimBlocks_)
    if (auto it = blockNamed.find(UpperName(r.name)); it != blockNamed.end())
      if (Entity* e = entityAt(r)) std::get<DimensionData>(e->data).block = it->second;
  for (const auto& r : mlineRefs_)
    if (MLineStyleObject* s = d_.MLineStyleByName(r.name))
      if (Entity* e = entityAt(r)) std::get<MLineData>(e->data).style = s->handle;
  if (!d_.LayerByName("0")) LayerHandle("0");
  // Room reserved for entities the file turned out not to hold (large ones,
  // such as hatches, take more bytes each) is given back.
  auto& model = d_.blocks[0].entities;
  if (model.capacity() > 1024 && model.capacity() > 2 * model.size()) model.shrink_to_fit();
  // Handles below the file's seed may belong to records the file's writer
  // made and this reader does not keep: new ones start at the seed.
  const Handle seed = d_.header.GetHandle("$HANDSEED");
  if (seed > 0) d_.NoteHandle(seed - 1);
}

}  // namespace

std::unique_ptr<Drawing> DwgLoadMemory(std::string_view bytes) {
  if (!kit::Get().started) {
    DwgKitSetError(kKitNotStarted);
    return nullptr;
  }
  if (DwgLooksLikeDwg(bytes)) {
    if (!kit::Get().dwgReader) {
      DwgKitSetError(kKitNotStarted, "the DWG reader is not set up");
      return nullptr;
    }
    return DwgReadDrawing(bytes);
  }
  {
    // A DXF file opens with the binary sentinel, or with the code line "0"
    // (or a "999" comment) of its first record.
    std::size_t p = bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (p < bytes.size() && (bytes[p] == ' ' || bytes[p] == '\t')) ++p;
    const bool binary = bytes.substr(0, 18) == "AutoCAD Binary DXF";
    const bool ascii = bytes.substr(p, 1) == "0" || bytes.substr(p, 3) == "999";
    if (!binary && !ascii) {
      DwgKitSetError(kKitNotDrawingFile);
      return nullptr;
    }
    if (!kit::Get().dxfReader) {
      DwgKitSetError(kKitNotStarted, "the DXF reader is not set up");
      return nullptr;
    }
  }
  auto d = std::make_unique<Drawing>();
  try {
    Reader r(bytes, *d);
    r.Run();
  } catch (const Damaged& damaged) {
    if (damaged.message.empty()) return nullptr;  // the error is set already
    DwgKitSetError(kKitDamagedFile, damaged.message);
    return nullptr;
  } catch (const std::bad_alloc&) {
    DwgKitSetError(kKitNoMemory);
    return nullptr;
  } catch (const std::length_error&) {
    DwgKitSetError(kKitNoMemory);
    return nullptr;
  }
  return d;
}

std::unique_ptr<Drawing> DwgLoadFile(const std::string& path, std::int16_t, std::int16_t) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    DwgKitSetError(kKitFileNotFound, path);
    return nullptr;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Read with read() straight into the buffer the reader parses, sized from
  // the file with one byte to spare, so that the read which finds the end
  // needs no more room: the bytes are written once (not through a stream's
  // buffer, and not cleared first). A file that tells no size, or grows
  // while it is read, is read on into a larger buffer; a read that fails
  // ends the data there, as the end of the file does.
  struct stat st {};
  std::size_t capacity = std::size_t{1} << 16;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    capacity = static_cast<std::size_t>(st.st_size) + 1;
  std::unique_ptr<char[]> whole;
  std::size_t size = 0;
  // A text DXF file is read piece by piece and its lines watched as they
  // come: a line longer than any value may be ends the read there, so that
  // a file of one huge value is refused without reading all of it. The
  // first piece tells a text file from a DWG or binary DXF file.
  constexpr std::size_t kPiece = std::size_t{8} << 20;
  DxfLineWatch watch;
  bool watched = false;
  try {
    whole = std::make_unique_for_overwrite<char[]>(capacity);
    for (;;) {
      if (size == capacity) {
        auto more = std::make_unique_for_overwrite<char[]>(capacity * 2);
        std::memcpy(more.get(), whole.get(), size);
        whole = std::move(more);
        capacity *= 2;
      }
      const ssize_t r = ::read(fd, whole.get() + size, std::min(capacity - size, kPiece));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      if (size == 0) {
        const std::string_view head(whole.get(), static_cast<std::size_t>(r));
        watched = !DwgLooksLikeDwg(head) && !head.starts_with("AutoCAD Binary DXF");
      }
      if (watched &&
          !watch.Take(std::string_view(whole.get() + size, static_cast<std::size_t>(r)))) {
        DwgKitSetError(kKitDamagedFile, watch.Error());
        return nullptr;
      }
      size += static_cast<std::size_t>(r);
    }
  } catch (const std::bad_alloc&) {
    DwgKitSetError(kKitNoMemory);
    return nullptr;
  } catch (const std::length_error&) {
    DwgKitSetError(kKitNoMemory);
    return nullptr;
  }
  const std::string_view bytes(whole.get(), size);
  auto& hooks = kit::Get().hooks;
  if (hooks.start) hooks.start();
  auto d = DwgLoadMemory(bytes);
  if (hooks.end) hooks.end();
  return d;
}

}  // namespace cad
