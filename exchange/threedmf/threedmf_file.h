// The objects of a 3DMF file (3D Metafile, version 1.6) read into one tree,
// from either form: binary (big-endian, a "3DMF" header, objects of a
// four-character type and a byte size) or text ("3DMetafile ( 1 6 ... )",
// objects by name with their fields as words). A container becomes its
// first object with the container's other objects as its `subs`; a group
// (begin group ... end group) becomes the group object with its members as
// `subs`; a reference keeps its number, which `Resolve` turns into the
// object the table of contents names. The fields of an object are read
// later, through Q3Fields, from the bytes or words the node points at.
//
// Everything read is checked against the data left: an object size, a
// nesting or a table entry that does not fit makes the whole file damaged
// (kThreeDMFDamaged) and no tree is given. Limits: nesting deeper than 256
// levels is damage.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Four-character object types.
constexpr std::uint32_t Q3Type(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
         std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

namespace q3t {
inline constexpr std::uint32_t kHeader = Q3Type("3DMF");
inline constexpr std::uint32_t kContainer = Q3Type("cntr");
inline constexpr std::uint32_t kBeginGroup = Q3Type("bgng");
inline constexpr std::uint32_t kEndGroup = Q3Type("endg");
inline constexpr std::uint32_t kReference = Q3Type("rfrn");
inline constexpr std::uint32_t kTableOfContents = Q3Type("toc ");
inline constexpr std::uint32_t kViewHints = Q3Type("vwhn");
inline constexpr std::uint32_t kGroup = Q3Type("grup");
inline constexpr std::uint32_t kDisplayGroup = Q3Type("dspg");
inline constexpr std::uint32_t kOrderedDisplayGroup = Q3Type("ordg");
inline constexpr std::uint32_t kIOProxyDisplayGroup = Q3Type("iopx");
inline constexpr std::uint32_t kInfoGroup = Q3Type("info");
inline constexpr std::uint32_t kLightGroup = Q3Type("lghg");
inline constexpr std::uint32_t kDisplayGroupState = Q3Type("dgst");
inline constexpr std::uint32_t kBox = Q3Type("box ");
inline constexpr std::uint32_t kDisk = Q3Type("disk");
inline constexpr std::uint32_t kTriangle = Q3Type("trng");
inline constexpr std::uint32_t kTriGrid = Q3Type("trig");
inline constexpr std::uint32_t kTriMesh = Q3Type("tmsh");
inline constexpr std::uint32_t kPolyhedron = Q3Type("plhd");
inline constexpr std::uint32_t kPolygon = Q3Type("plyg");
inline constexpr std::uint32_t kGeneralPolygon = Q3Type("gpgn");
inline constexpr std::uint32_t kMesh = Q3Type("mesh");
inline constexpr std::uint32_t kAttributeSet = Q3Type("attr");
inline constexpr std::uint32_t kDiffuseColour = Q3Type("kdif");
inline constexpr std::uint32_t kSpecularColour = Q3Type("kspc");
inline constexpr std::uint32_t kTransparencyColour = Q3Type("kxpr");
inline constexpr std::uint32_t kNormal = Q3Type("nrml");
inline constexpr std::uint32_t kSurfaceUV = Q3Type("srfv");
inline constexpr std::uint32_t kShadingUV = Q3Type("shuv");
inline constexpr std::uint32_t kMatrixTransform = Q3Type("mtrx");
inline constexpr std::uint32_t kResetTransform = Q3Type("rset");
inline constexpr std::uint32_t kFaceAttributeSetList = Q3Type("fasl");
inline constexpr std::uint32_t kVertexAttributeSetList = Q3Type("vasl");
inline constexpr std::uint32_t kMeshCorners = Q3Type("crnr");
inline constexpr std::uint32_t kAmbientLight = Q3Type("ambn");
inline constexpr std::uint32_t kDirectionalLight = Q3Type("drct");
inline constexpr std::uint32_t kPointLight = Q3Type("pntl");
inline constexpr std::uint32_t kSpotLight = Q3Type("spot");
inline constexpr std::uint32_t kLightData = Q3Type("lght");
inline constexpr std::uint32_t kInterpolationStyle = Q3Type("intp");
inline constexpr std::uint32_t kBackfacingStyle = Q3Type("bckf");
inline constexpr std::uint32_t kFillStyle = Q3Type("fist");
inline constexpr std::uint32_t kTextureShader = Q3Type("txsu");
inline constexpr std::uint32_t kPixmapTexture = Q3Type("txpm");
}  // namespace q3t

// Results of reading a file (also the import's error codes).
inline constexpr std::int16_t kThreeDMFNotThreeDMF = 101;  // bad header
inline constexpr std::int16_t kThreeDMFDamaged = -39;      // cut or damaged object
inline constexpr std::int16_t kThreeDMFCannotOpen = -43;   // file not found / unreadable

bool IsThreeDMFGroupType(std::uint32_t type);

struct Q3Node {
  std::uint32_t type = 0;
  bool group = false;
  // Binary: the data's offset and size in the file's bytes. Text: the first
  // word and the number of words between the object's parentheses.
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint32_t referenceId = 0;  // references only
  // Where the object stands, for the table of contents: the binary
  // offset of its (or its container's) header, or its text label.
  std::uint32_t location = 0;
  std::string_view label;
  std::vector<Q3Node> subs;
};

struct Q3FileObjects {
  Q3FileObjects() = default;
  // The words and labels point into `source`: the objects stay where they
  // were read.
  Q3FileObjects(const Q3FileObjects&) = delete;
  Q3FileObjects& operator=(const Q3FileObjects&) = delete;
  void Clear();

  bool text = false;
  std::uint16_t majorVersion = 0;
  std::uint16_t minorVersion = 0;
  std::uint32_t flags = 0;
  std::vector<std::uint8_t> bytes;      // the binary file
  std::vector<std::string_view> words;  // the text file's words (views into `source`)
  std::string source;                   // the text file
  std::vector<Q3Node> objects;          // the file's objects in order
  // Reference number to object, from the table of contents.
  std::map<std::uint32_t, const Q3Node*> references;

  // The object a reference names, or null (also for a reference to a
  // reference).
  const Q3Node* Resolve(const Q3Node& node) const;
};

// Reads the file at `path` (kThreeDMFCannotOpen when it cannot be read).
std::int16_t ReadThreeDMFFile(const std::string& path, Q3FileObjects& out);
// Reads the objects of a file's bytes; 0, kThreeDMFNotThreeDMF or
// kThreeDMFDamaged.
std::int16_t ReadThreeDMFBytes(std::vector<std::uint8_t> bytes, Q3FileObjects& out);

// The type of a text object name ("TriMesh" → 'tmsh'); 0 for names not known.
std::uint32_t ThreeDMFTypeOfName(std::string_view name);
