#include "exchange/threedmf/threedmf_file.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "exchange/threedmf/threedmf_fields.h"

namespace {

constexpr int kMaxDepth = 256;

struct Damaged {};

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// ---- Binary form -------------------------------------------------------------------------

class BinaryParser {
 public:
  explicit BinaryParser(Q3FileObjects& file) : f_(file), b_(file.bytes) {}

  // The objects before a damaged one are kept; `damaged` tells.
  void Parse(std::uint32_t start) {
    std::uint32_t pos = start;
    try {
      ParseSequence(pos, std::uint32_t(b_.size()), f_.objects, 0, false);
    } catch (const Damaged&) {
      damaged = true;
    }
  }
  bool damaged = false;

 private:
  // Reads objects from `pos` up to `end` (or, inside a group, up to its end
  // group object) into `out`.
  void ParseSequence(std::uint32_t& pos, std::uint32_t end, std::vector<Q3Node>& out, int depth,
                     bool inGroup) {
    if (depth > kMaxDepth) throw Damaged{};
    while (pos < end) {
      Q3Node node;
      std::uint32_t type = 0;
      const std::uint32_t at = pos;
      ParseOne(pos, end, node, type, depth);
      if (type == q3t::kEndGroup) {
        if (inGroup) return;
        continue;  // an end without a begin is left out
      }
      if (type == q3t::kTableOfContents) continue;
      if (type == q3t::kBeginGroup) {
        ParseSequence(pos, end, node.subs, depth + 1, true);
      }
      node.location = at;
      out.push_back(std::move(node));
    }
  }

  void ParseOne(std::uint32_t& pos, std::uint32_t end, Q3Node& node, std::uint32_t& type,
                int depth) {
    if (end - pos < 8) throw Damaged{};
    type = Be32(&b_[pos]);
    const std::uint32_t size = Be32(&b_[pos + 4]);
    if (size > end - pos - 8) throw Damaged{};
    const std::uint32_t data = pos + 8;
    pos = data + size;
    node.type = type;
    node.first = data;
    node.count = size;
    switch (type) {
      case q3t::kContainer:
      case q3t::kBeginGroup: {
        std::vector<Q3Node> inner;
        std::uint32_t p = data;
        ParseSequence(p, data + size, inner, depth + 1, false);
        if (inner.empty()) throw Damaged{};
        Q3Node first = std::move(inner.front());
        for (std::size_t i = 1; i < inner.size(); ++i) first.subs.push_back(std::move(inner[i]));
        node = std::move(first);
        if (type == q3t::kBeginGroup) node.group = true;
        break;
      }
      case q3t::kReference:
        if (size < 4) throw Damaged{};
        node.referenceId = Be32(&b_[data]);
        break;
      case q3t::kTableOfContents:
        ReadTable(data, size);
        break;
      default:
        node.group = IsThreeDMFGroupType(type);
        break;
    }
  }

  // nextTOC (8), reference seed, type seed, entry type, entry size, count,
  // then entries of reference id, 64-bit location (and a type).
  void ReadTable(std::uint32_t data, std::uint32_t size) {
    if (size < 28) throw Damaged{};
    const std::uint32_t entrySize = Be32(&b_[data + 20]);
    const std::uint32_t count = Be32(&b_[data + 24]);
    if (entrySize < 12 || count > (size - 28) / entrySize) throw Damaged{};
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* e = &b_[data + 28 + i * entrySize];
      const std::uint64_t location = std::uint64_t(Be32(e + 4)) << 32 | Be32(e + 8);
      if (location < b_.size()) tocEntries_.emplace_back(Be32(e), std::uint32_t(location));
    }
  }

 public:
  std::vector<std::pair<std::uint32_t, std::uint32_t>> tocEntries_;

 private:
  Q3FileObjects& f_;
  const std::vector<std::uint8_t>& b_;
};

// ---- Text form ---------------------------------------------------------------------------

// False when the text ends inside a string (the words before it are kept).
bool Tokenize(const std::string& s, std::vector<std::string_view>& words) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  words.reserve(n / 4);
  while (i < n) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      ++i;
    } else if (c == '#') {
      while (i < n && s[i] != '\n' && s[i] != '\r') ++i;
    } else if (c == '(' || c == ')' || c == '|') {
      words.emplace_back(s.data() + i, 1);
      ++i;
    } else if (c == '"') {
      const std::size_t start = i++;
      while (i < n && s[i] != '"') i += (s[i] == '\\' && i + 1 < n) ? 2 : 1;
      if (i >= n) return false;
      ++i;
      words.emplace_back(s.data() + start, i - start);
    } else {
      const std::size_t start = i;
      while (i < n && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n' && s[i] != '(' &&
             s[i] != ')' && s[i] != '#' && s[i] != '|' && s[i] != '"')
        ++i;
      words.emplace_back(s.data() + start, i - start);
    }
  }
  return true;
}

class TextParser {
 public:
  explicit TextParser(Q3FileObjects& file) : f_(file), w_(file.words) {}

  // The objects before a damaged one are kept; `damaged` tells.
  void Parse(std::size_t start) {
    std::size_t pos = start;
    try {
      ParseSequence(pos, f_.objects, 0, false, false);
    } catch (const Damaged&) {
      damaged = true;
    }
  }
  bool damaged = false;

  std::vector<std::pair<std::uint32_t, std::string_view>> tocEntries_;

 private:
  bool Is(std::size_t pos, std::string_view w) const { return pos < w_.size() && w_[pos] == w; }

  // Reads objects until the end of the words, a closing parenthesis (left
  // in place, inside a container) or an end group (inside a group).
  void ParseSequence(std::size_t& pos, std::vector<Q3Node>& out, int depth, bool inContainer,
                     bool inGroup) {
    if (depth > kMaxDepth) throw Damaged{};
    while (pos < w_.size()) {
      if (Is(pos, ")")) {
        if (inContainer) return;
        throw Damaged{};
      }
      std::string_view label;
      if (w_[pos].size() > 1 && w_[pos].back() == ':') {
        label = w_[pos].substr(0, w_[pos].size() - 1);
        ++pos;
        continue_label_ = label;
        continue;
      }
      label = continue_label_;
      continue_label_ = {};
      Q3Node node;
      std::uint32_t type = 0;
      ParseOne(pos, node, type, depth);
      if (type == q3t::kEndGroup) {
        if (inGroup) return;
        continue;
      }
      if (type == q3t::kTableOfContents) continue;
      if (type == q3t::kBeginGroup) {
        ParseSequence(pos, node.subs, depth + 1, inContainer, true);
      }
      node.label = label;
      out.push_back(std::move(node));
    }
    if (inContainer) throw Damaged{};  // cut before its closing parenthesis
  }

  void ParseOne(std::size_t& pos, Q3Node& node, std::uint32_t& type, int depth) {
    // Names of custom objects may hold spaces ("Apple Computer,
    // Inc.:NameElement"): the name is every word up to the parenthesis.
    std::size_t open = pos;
    while (open < w_.size() && open - pos < 8 && w_[open] != "(" && w_[open] != ")") ++open;
    if (!Is(open, "(") || open == pos) throw Damaged{};
    type = open == pos + 1 ? ThreeDMFTypeOfName(w_[pos]) : 0;
    pos = open + 1;
    node.type = type;
    if (type == q3t::kContainer || type == q3t::kBeginGroup) {
      std::vector<Q3Node> inner;
      ParseSequence(pos, inner, depth + 1, true, false);
      ++pos;  // ")"
      if (inner.empty()) throw Damaged{};
      Q3Node first = std::move(inner.front());
      for (std::size_t i = 1; i < inner.size(); ++i) first.subs.push_back(std::move(inner[i]));
      node = std::move(first);
      if (type == q3t::kBeginGroup) node.group = true;
      return;
    }
    // A leaf: its words up to the matching parenthesis.
    const std::size_t first = pos;
    int nest = 0;
    while (true) {
      if (pos >= w_.size()) throw Damaged{};
      if (w_[pos] == "(") ++nest;
      if (w_[pos] == ")") {
        if (nest == 0) break;
        --nest;
      }
      ++pos;
    }
    node.first = std::uint32_t(first);
    node.count = std::uint32_t(pos - first);
    ++pos;
    node.group = IsThreeDMFGroupType(type);
    if (type == q3t::kReference) {
      Q3Fields fields(f_, node);
      if (!fields.U32(node.referenceId)) throw Damaged{};
    } else if (type == q3t::kTableOfContents) {
      ReadTable(node);
    }
  }

  // [next table label] reference seed, type seed, entry type, entry size,
  // count, then entries of a reference id and a label (and a type name).
  void ReadTable(const Q3Node& node) {
    std::size_t p = node.first;
    const std::size_t end = node.first + node.count;
    if (p < end && !w_[p].empty() && w_[p].back() == '>') ++p;
    if (end < p + 5) throw Damaged{};
    Q3Node rest = node;
    rest.first = std::uint32_t(p);
    rest.count = std::uint32_t(end - p);
    Q3Fields fields(f_, rest);
    std::uint32_t refSeed = 0, entryType = 0, entrySize = 0, count = 0;
    std::int32_t typeSeed = 0;
    if (!fields.U32(refSeed) || !fields.I32(typeSeed) || !fields.U32(entryType) ||
        !fields.U32(entrySize) || !fields.U32(count))
      throw Damaged{};
    p += 5;
    const std::size_t per = entryType == 1 ? 3 : 2;
    if (count > (end - p) / per) throw Damaged{};
    for (std::uint32_t i = 0; i < count; ++i, p += per) {
      Q3Node idNode;
      idNode.first = std::uint32_t(p);
      idNode.count = 1;
      std::uint32_t id = 0;
      Q3Fields idField(f_, idNode);
      if (!idField.U32(id)) throw Damaged{};
      std::string_view label = w_[p + 1];
      if (!label.empty() && label.back() == '>') label.remove_suffix(1);
      tocEntries_.emplace_back(id, label);
    }
  }

  Q3FileObjects& f_;
  const std::vector<std::string_view>& w_;
  std::string_view continue_label_;
};

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool IsThreeDMFGroupType(std::uint32_t type) {
  return type == q3t::kGroup || type == q3t::kDisplayGroup || type == q3t::kOrderedDisplayGroup ||
         type == q3t::kIOProxyDisplayGroup || type == q3t::kInfoGroup || type == q3t::kLightGroup;
}

std::uint32_t ThreeDMFTypeOfName(std::string_view name) {
  static constexpr struct {
    const char* name;
    std::uint32_t type;
  } kNames[] = {
      {"Container", q3t::kContainer},
      {"BeginGroup", q3t::kBeginGroup},
      {"EndGroup", q3t::kEndGroup},
      {"Reference", q3t::kReference},
      {"TableOfContents", q3t::kTableOfContents},
      {"ViewHints", q3t::kViewHints},
      {"Group", q3t::kGroup},
      {"DisplayGroup", q3t::kDisplayGroup},
      {"OrderedDisplayGroup", q3t::kOrderedDisplayGroup},
      {"IOProxyDisplayGroup", q3t::kIOProxyDisplayGroup},
      {"InfoGroup", q3t::kInfoGroup},
      {"LightGroup", q3t::kLightGroup},
      {"DisplayGroupState", q3t::kDisplayGroupState},
      {"Box", q3t::kBox},
      {"Disk", q3t::kDisk},
      {"Triangle", q3t::kTriangle},
      {"TriGrid", q3t::kTriGrid},
      {"TriMesh", q3t::kTriMesh},
      {"Polyhedron", q3t::kPolyhedron},
      {"Polygon", q3t::kPolygon},
      {"GeneralPolygon", q3t::kGeneralPolygon},
      {"Mesh", q3t::kMesh},
      {"AttributeSet", q3t::kAttributeSet},
      {"DiffuseColor", q3t::kDiffuseColour},
      {"SpecularColor", q3t::kSpecularColour},
      {"TransparencyColor", q3t::kTransparencyColour},
      {"Normal", q3t::kNormal},
      {"SurfaceUV", q3t::kSurfaceUV},
      {"ShadingUV", q3t::kShadingUV},
      {"MatrixTransform", q3t::kMatrixTransform},
      {"ResetTransform", q3t::kResetTransform},
      {"FaceAttributeSetList", q3t::kFaceAttributeSetList},
      {"VertexAttributeSetList", q3t::kVertexAttributeSetList},
      {"MeshCorners", q3t::kMeshCorners},
      {"AmbientLight", q3t::kAmbientLight},
      {"DirectionalLight", q3t::kDirectionalLight},
      {"PointLight", q3t::kPointLight},
      {"SpotLight", q3t::kSpotLight},
      {"LightData", q3t::kLightData},
      {"InterpolationStyle", q3t::kInterpolationStyle},
      {"BackfacingStyle", q3t::kBackfacingStyle},
      {"FillStyle", q3t::kFillStyle},
      {"TextureShader", q3t::kTextureShader},
      {"PixmapTexture", q3t::kPixmapTexture},
      {"Line", Q3Type("line")},
      {"Marker", Q3Type("mrkr")},
      {"PixmapMarker", Q3Type("mrkp")},
      {"NURBCurve", Q3Type("nrbc")},
      {"NURBPatch", Q3Type("nrbp")},
      {"Point", Q3Type("pnt ")},
      {"PolyLine", Q3Type("plyl")},
      {"Cone", Q3Type("cone")},
      {"Cylinder", Q3Type("cyln")},
      {"Ellipse", Q3Type("elps")},
      {"Ellipsoid", Q3Type("elpd")},
      {"Torus", Q3Type("tors")},
      {"Translate", Q3Type("trns")},
      {"Scale", Q3Type("scal")},
      {"Rotate", Q3Type("rott")},
      {"Quaternion", Q3Type("qtrn")},
  };
  for (const auto& k : kNames) {
    if (EqualNoCase(name, k.name)) return k.type;
  }
  return 0;
}

void Q3FileObjects::Clear() {
  text = false;
  majorVersion = minorVersion = 0;
  flags = 0;
  references.clear();
  objects.clear();
  words.clear();
  source.clear();
  bytes.clear();
}

const Q3Node* Q3FileObjects::Resolve(const Q3Node& node) const {
  if (node.type != q3t::kReference) return &node;
  auto it = references.find(node.referenceId);
  if (it == references.end() || !it->second || it->second->type == q3t::kReference) return nullptr;
  return it->second;
}

namespace {

// Where every object of the finished tree stands, by binary location and
// by text label.
void IndexTree(const std::vector<Q3Node>& nodes,
               std::unordered_map<std::uint32_t, const Q3Node*>& byLocation,
               std::unordered_map<std::string_view, const Q3Node*>& byLabel) {
  for (const Q3Node& n : nodes) {
    byLocation.emplace(n.location, &n);
    if (!n.label.empty()) byLabel.emplace(n.label, &n);
    IndexTree(n.subs, byLocation, byLabel);
  }
}

}  // namespace

std::int16_t ReadThreeDMFBytes(std::vector<std::uint8_t> bytes, Q3FileObjects& out) {
  out.Clear();
  static constexpr char kTextHeader[] = "3DMetafile";
  // The text form starts with its header object, maybe after blank lines
  // and comments.
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char c = char(bytes[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '#') {
      while (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r') ++i;
    } else {
      break;
    }
  }
  const bool text = bytes.size() - i >= 10 && std::memcmp(&bytes[i], kTextHeader, 10) == 0;
  try {
    if (text) {
      out.text = true;
      out.source.assign(bytes.begin(), bytes.end());
      const bool whole = Tokenize(out.source, out.words);
      const auto& w = out.words;
      if (w.size() < 6 || !EqualNoCase(w[0], "3DMetafile") || w[1] != "(")
        return kThreeDMFNotThreeDMF;
      Q3Node head;
      head.first = 2;
      head.count = 2;
      Q3Fields f(out, head);
      std::uint32_t major = 0, minor = 0;
      if (!f.U32(major) || !f.U32(minor) || major != 1) return kThreeDMFNotThreeDMF;
      out.majorVersion = std::uint16_t(major);
      out.minorVersion = std::uint16_t(minor);
      std::size_t p = 4;
      while (p < w.size() && w[p] != ")") ++p;
      if (p >= w.size()) return kThreeDMFDamaged;
      TextParser parser(out);
      // Pointers into the tree are taken once it is complete: the labelled
      // objects are found again by their place.
      parser.Parse(p + 1);
      std::unordered_map<std::uint32_t, const Q3Node*> locations;
      std::unordered_map<std::string_view, const Q3Node*> labels;
      IndexTree(out.objects, locations, labels);
      for (const auto& [id, label] : parser.tocEntries_) {
        auto it = labels.find(label);
        if (it != labels.end()) out.references[id] = it->second;
      }
      return parser.damaged || !whole ? kThreeDMFDamaged : 0;
    }
    if (bytes.size() < 24 || Be32(bytes.data()) != q3t::kHeader) return kThreeDMFNotThreeDMF;
    const std::uint32_t headerSize = Be32(bytes.data() + 4);
    if (headerSize < 16 || headerSize > bytes.size() - 8) return kThreeDMFNotThreeDMF;
    out.majorVersion = std::uint16_t(bytes[8] << 8 | bytes[9]);
    out.minorVersion = std::uint16_t(bytes[10] << 8 | bytes[11]);
    out.flags = Be32(bytes.data() + 12);
    if (out.majorVersion != 1) return kThreeDMFNotThreeDMF;
    out.bytes = std::move(bytes);
    BinaryParser parser(out);
    parser.Parse(8 + headerSize);
    std::unordered_map<std::uint32_t, const Q3Node*> locations;
    std::unordered_map<std::string_view, const Q3Node*> labels;
    IndexTree(out.objects, locations, labels);
    for (const auto& [id, location] : parser.tocEntries_) {
      auto it = locations.find(location);
      if (it != locations.end()) out.references[id] = it->second;
    }
    return parser.damaged ? kThreeDMFDamaged : 0;
  } catch (const Damaged&) {
    out.objects.clear();
    out.references.clear();
    return kThreeDMFDamaged;
  }
}

std::int16_t ReadThreeDMFFile(const std::string& path, Q3FileObjects& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kThreeDMFCannotOpen;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return kThreeDMFCannotOpen;
  return ReadThreeDMFBytes(std::move(bytes), out);
}
