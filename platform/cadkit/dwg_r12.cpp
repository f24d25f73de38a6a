#include "platform/cadkit/dwg_r12.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "platform/cadkit/dwg_bits.h"
#include "platform/cadkit/dwg_objects.h"
#include "platform/cadkit/kit_state.h"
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

// Drawing variables kept at fixed places of the header, each with its DXF
// group code (the first of a point) and the value written where the
// drawing holds none (the defaults of a new R12 drawing).
enum class VarKind {
  kPoint3,
  kPoint2,
  kReal,
  kShort,
  kByte,
  kMenu,       // 15 bytes, continued in 45 bytes at kMenuMoreAt
  kTime,       // days and milliseconds in two longs; DXF gives days as a real
  kTextStyle,  // the style's index in the STYLE table
  kLineType,   // the line type's index; 255 BYLAYER, 254 BYBLOCK
  kUcs,        // the UCS's index in the UCS table, 0xFFFF for none
  kCodePage,   // the code page's number, as in later releases' file header
};
struct VarSlot {
  const char* name;
  std::uint16_t at;
  VarKind kind;
  std::int16_t code = 70;
  double fallback[3] = {};
  const char* text = "";
};
// clang-format off
constexpr VarSlot kVars[] = {
    {"$INSBASE", 0x5E, VarKind::kPoint3, 10},       {"$PLINEGEN", 0x76, VarKind::kShort},
    {"$EXTMIN", 0x78, VarKind::kPoint3, 10},        {"$EXTMAX", 0x90, VarKind::kPoint3, 10},
    {"$LIMMIN", 0xA8, VarKind::kPoint2, 10},        {"$LIMMAX", 0xB8, VarKind::kPoint2, 10, {12, 9}},
    {"$VIEWCTR", 0xC8, VarKind::kPoint2, 10},       {"$VIEWSIZE", 0xE0, VarKind::kReal, 40, {1}},
    {"$SNAPMODE", 0xE8, VarKind::kShort},           {"$SNAPUNIT", 0xEA, VarKind::kPoint2, 10, {1, 1}},
    {"$SNAPBASE", 0xFA, VarKind::kPoint2, 10},      {"$SNAPANG", 0x10A, VarKind::kReal, 50},
    {"$SNAPSTYLE", 0x112, VarKind::kShort},         {"$SNAPISOPAIR", 0x114, VarKind::kShort},
    {"$GRIDMODE", 0x116, VarKind::kShort},          {"$GRIDUNIT", 0x118, VarKind::kPoint2, 10},
    {"$ORTHOMODE", 0x128, VarKind::kShort},         {"$REGENMODE", 0x12A, VarKind::kShort, 70, {1}},
    {"$FILLMODE", 0x12C, VarKind::kShort, 70, {1}}, {"$QTEXTMODE", 0x12E, VarKind::kShort},
    {"$DRAGMODE", 0x130, VarKind::kShort, 70, {2}}, {"$LTSCALE", 0x132, VarKind::kReal, 40, {1}},
    {"$TEXTSIZE", 0x13A, VarKind::kReal, 40, {0.2}}, {"$TRACEWID", 0x142, VarKind::kReal, 40, {0.05}},
    {"$PSLTSCALE", 0x156, VarKind::kShort, 70, {1}}, {"$TREEDEPTH", 0x158, VarKind::kShort, 70, {3020}},
    {"$LUNITS", 0x164, VarKind::kShort, 70, {2}},   {"$LUPREC", 0x166, VarKind::kShort, 70, {4}},
    {"$AXISMODE", 0x168, VarKind::kShort},          {"$AXISUNIT", 0x16A, VarKind::kPoint2, 10},
    {"$SKETCHINC", 0x17A, VarKind::kReal, 40, {0.1}}, {"$FILLETRAD", 0x182, VarKind::kReal, 40},
    {"$AUNITS", 0x18A, VarKind::kShort},            {"$AUPREC", 0x18C, VarKind::kShort},
    {"$TEXTSTYLE", 0x18E, VarKind::kTextStyle, 7, {}, "STANDARD"},
    {"$OSMODE", 0x190, VarKind::kShort},            {"$ATTMODE", 0x192, VarKind::kShort, 70, {1}},
    {"$MENU", 0x194, VarKind::kMenu, 1, {}, "acad"}, {"$LIMCHECK", 0x1FA, VarKind::kByte},
    {"$ELEVATION", 0x229, VarKind::kReal, 40},      {"$THICKNESS", 0x231, VarKind::kReal, 40},
    {"$VIEWDIR", 0x239, VarKind::kPoint3, 10, {0, 0, 1}}, {"$BLIPMODE", 0x2E3, VarKind::kShort},
    {"$COORDS", 0x319, VarKind::kShort, 70, {1}},   {"$CECOLOR", 0x31B, VarKind::kShort, 62, {256}},
    {"$CELTYPE", 0x31D, VarKind::kLineType, 6, {}, "BYLAYER"},
    {"$TDCREATE", 0x31F, VarKind::kTime, 40},       {"$TDUPDATE", 0x327, VarKind::kTime, 40},
    {"$TDINDWG", 0x32F, VarKind::kTime, 40},        {"$TDUSRTIMER", 0x337, VarKind::kTime, 40},
    {"$USRTIMER", 0x33F, VarKind::kShort, 70, {1}}, {"$FASTZOOM", 0x341, VarKind::kShort, 70, {1}},
    {"$SKPOLY", 0x343, VarKind::kShort},            {"$ANGBASE", 0x353, VarKind::kReal, 50},
    {"$ANGDIR", 0x35B, VarKind::kShort},            {"$PDMODE", 0x35D, VarKind::kShort},
    {"$PDSIZE", 0x35F, VarKind::kReal, 40},         {"$PLINEWID", 0x367, VarKind::kReal, 40},
    {"$USERI1", 0x36F, VarKind::kShort},            {"$USERI2", 0x371, VarKind::kShort},
    {"$USERI3", 0x373, VarKind::kShort},            {"$USERI4", 0x375, VarKind::kShort},
    {"$USERI5", 0x377, VarKind::kShort},            {"$USERR1", 0x379, VarKind::kReal, 40},
    {"$USERR2", 0x381, VarKind::kReal, 40},         {"$USERR3", 0x389, VarKind::kReal, 40},
    {"$USERR4", 0x391, VarKind::kReal, 40},         {"$USERR5", 0x399, VarKind::kReal, 40},
    {"$SPLINESEGS", 0x3D5, VarKind::kShort, 70, {8}}, {"$SPLFRAME", 0x3D7, VarKind::kShort},
    {"$ATTREQ", 0x3D9, VarKind::kShort, 70, {1}},   {"$ATTDIA", 0x3DB, VarKind::kShort},
    {"$CHAMFERA", 0x3DD, VarKind::kReal, 40},       {"$CHAMFERB", 0x3E5, VarKind::kReal, 40},
    {"$MIRRTEXT", 0x3ED, VarKind::kShort, 70, {1}}, {"$DWGCODEPAGE", 0x3F9, VarKind::kCodePage, 3},
    {"$UCSORG", 0x3FB, VarKind::kPoint3, 10},       {"$UCSXDIR", 0x413, VarKind::kPoint3, 10, {1, 0, 0}},
    {"$UCSYDIR", 0x42B, VarKind::kPoint3, 10, {0, 1, 0}},
    {"$SURFU", 0x4F6, VarKind::kShort, 70, {6}},    {"$SURFV", 0x4F8, VarKind::kShort, 70, {6}},
    {"$SURFTYPE", 0x4FA, VarKind::kShort, 70, {6}}, {"$SURFTAB1", 0x4FC, VarKind::kShort, 70, {6}},
    {"$SURFTAB2", 0x4FE, VarKind::kShort, 70, {6}}, {"$SPLINETYPE", 0x50C, VarKind::kShort, 70, {6}},
    {"$UCSNAME", 0x510, VarKind::kUcs, 2},          {"$WORLDVIEW", 0x51C, VarKind::kShort, 70, {1}},
    {"$SHADEDGE", 0x537, VarKind::kShort, 70, {3}}, {"$SHADEDIF", 0x539, VarKind::kShort, 70, {70}},
    {"$UNITMODE", 0x53D, VarKind::kShort},          {"$PUCSORG", 0x5E7, VarKind::kPoint3, 10},
    {"$PUCSXDIR", 0x5FF, VarKind::kPoint3, 10, {1, 0, 0}},
    {"$PUCSYDIR", 0x617, VarKind::kPoint3, 10, {0, 1, 0}},
    {"$PUCSNAME", 0x62F, VarKind::kUcs, 2},         {"$TILEMODE", 0x631, VarKind::kShort, 70, {1}},
    {"$PLIMCHECK", 0x633, VarKind::kShort},         {"$PEXTMIN", 0x637, VarKind::kPoint3, 10},
    {"$PEXTMAX", 0x64F, VarKind::kPoint3, 10},      {"$PLIMMIN", 0x667, VarKind::kPoint2, 10},
    {"$PLIMMAX", 0x677, VarKind::kPoint2, 10, {12, 9}}, {"$PINSBASE", 0x687, VarKind::kPoint3, 10},
    {"$MAXACTVP", 0x6A9, VarKind::kShort, 70, {16}}, {"$PELEVATION", 0x6B3, VarKind::kReal, 40},
    {"$VISRETAIN", 0x6BB, VarKind::kShort},
};
// clang-format on
constexpr std::size_t kMenuMoreAt = 0x1FC;
constexpr std::uint16_t kByLayerLineType = 255, kByBlockLineType = 254;
constexpr std::size_t kCurrentLayerAt = 0x14A;
// The current dimension style, as its index in the DIMSTYLE table (0xFFFF
// for none).
constexpr std::size_t kCurrentDimStyleAt = 0x52C;

// A value at a fixed place of the header or of a table record, with the DXF
// group code it stands for. Angles are radians in the file and degrees in
// the groups; texts are zero-padded to their size.
enum class Form : std::uint8_t { kReal, kAngle, kShort, kByte, kText };
struct Field {
  std::int16_t code;
  std::uint16_t at;
  Form form;
  std::uint8_t size = 0;  // of a text, with its terminating zero
  double fallback = 0;    // where the drawing holds no value
};

// The dimension variables of the header, by name, each with the group code
// it has in a DIMSTYLE record (0 for those only the header holds) and its
// place. A variable the drawing lacks is written with the STANDARD style's
// value.
struct DimVar {
  const char* name;
  Field field;
};
constexpr DimVar kDimVars[] = {
    {"$DIMSCALE", {40, 0x1A3, Form::kReal}},    {"$DIMASZ", {41, 0x1AB, Form::kReal}},
    {"$DIMEXO", {42, 0x1B3, Form::kReal}},      {"$DIMDLI", {43, 0x1BB, Form::kReal}},
    {"$DIMEXE", {44, 0x1C3, Form::kReal}},      {"$DIMTP", {47, 0x1CB, Form::kReal}},
    {"$DIMTM", {48, 0x1D3, Form::kReal}},       {"$DIMTXT", {140, 0x1DB, Form::kReal}},
    {"$DIMCEN", {141, 0x1E3, Form::kReal}},     {"$DIMTSZ", {142, 0x1EB, Form::kReal}},
    {"$DIMTOL", {71, 0x1F3, Form::kByte}},      {"$DIMLIM", {72, 0x1F4, Form::kByte}},
    {"$DIMTIH", {73, 0x1F5, Form::kByte}},      {"$DIMTOH", {74, 0x1F6, Form::kByte}},
    {"$DIMSE1", {75, 0x1F7, Form::kByte}},      {"$DIMSE2", {76, 0x1F8, Form::kByte}},
    {"$DIMTAD", {77, 0x1F9, Form::kByte}},      {"$DIMZIN", {78, 0x2E5, Form::kByte}},
    {"$DIMRND", {45, 0x2E6, Form::kReal}},      {"$DIMDLE", {46, 0x2EE, Form::kReal}},
    {"$DIMBLK", {5, 0x2F6, Form::kText, 33}},   {"$DIMALT", {170, 0x3A1, Form::kByte}},
    {"$DIMALTD", {171, 0x3A2, Form::kByte}},    {"$DIMASO", {0, 0x3A3, Form::kByte, 0, 1}},
    {"$DIMSHO", {0, 0x3A4, Form::kByte, 0, 1}}, {"$DIMPOST", {3, 0x3A5, Form::kText, 16}},
    {"$DIMAPOST", {4, 0x3B5, Form::kText, 16}}, {"$DIMALTF", {143, 0x3C5, Form::kReal}},
    {"$DIMLFAC", {144, 0x3CD, Form::kReal}},    {"$DIMTOFL", {172, 0x47D, Form::kByte}},
    {"$DIMBLK1", {6, 0x47E, Form::kText, 33}},  {"$DIMBLK2", {7, 0x49F, Form::kText, 33}},
    {"$DIMSAH", {173, 0x4C0, Form::kByte}},     {"$DIMTIX", {174, 0x4C1, Form::kByte}},
    {"$DIMSOXD", {175, 0x4C2, Form::kByte}},    {"$DIMTVP", {145, 0x4C3, Form::kReal}},
    {"$DIMCLRD", {176, 0x531, Form::kShort}},   {"$DIMCLRE", {177, 0x533, Form::kShort}},
    {"$DIMCLRT", {178, 0x535, Form::kShort}},   {"$DIMTFAC", {146, 0x5DF, Form::kReal}},
    {"$DIMGAP", {147, 0x6AB, Form::kReal}},
};

// The records of the VIEW, UCS, VPORT and DIMSTYLE tables: each opens with
// its flags, its name in 32 bytes and a use count (35 bytes), holds these
// fields at these places of the record and ends with its CRC.
struct RecordLayout {
  std::size_t size;
  const Field* fields;
  std::size_t count;
};
constexpr Field kViewFields[] = {
    {40, 35, Form::kReal},       {10, 43, Form::kReal},  {20, 51, Form::kReal},
    {41, 59, Form::kReal},       {11, 67, Form::kReal},  {21, 75, Form::kReal},
    {31, 83, Form::kReal, 0, 1}, {71, 91, Form::kShort}, {12, 93, Form::kReal},
    {22, 101, Form::kReal},      {32, 109, Form::kReal}, {42, 119, Form::kReal, 0, 50},
    {43, 127, Form::kReal},      {44, 135, Form::kReal}, {50, 143, Form::kAngle},
};
constexpr Field kUcsFields[] = {
    {10, 35, Form::kReal},       {20, 43, Form::kReal},       {30, 51, Form::kReal},
    {11, 59, Form::kReal, 0, 1}, {21, 67, Form::kReal},       {31, 75, Form::kReal},
    {12, 83, Form::kReal},       {22, 91, Form::kReal, 0, 1}, {32, 99, Form::kReal},
};
constexpr Field kVportFields[] = {
    {10, 35, Form::kReal},         {20, 43, Form::kReal},           {11, 51, Form::kReal, 0, 1},
    {21, 59, Form::kReal, 0, 1},   {17, 67, Form::kReal},           {27, 75, Form::kReal},
    {37, 83, Form::kReal},         {16, 91, Form::kReal},           {26, 99, Form::kReal},
    {36, 107, Form::kReal, 0, 1},  {51, 115, Form::kAngle},         {40, 123, Form::kReal, 0, 1},
    {12, 131, Form::kReal},        {22, 139, Form::kReal},          {41, 147, Form::kReal, 0, 1},
    {42, 155, Form::kReal, 0, 50}, {43, 163, Form::kReal},          {44, 171, Form::kReal},
    {71, 179, Form::kShort},       {72, 181, Form::kShort, 0, 100}, {73, 183, Form::kShort, 0, 1},
    {74, 185, Form::kShort, 0, 3}, {75, 187, Form::kShort},         {76, 189, Form::kShort},
    {77, 191, Form::kShort},       {78, 193, Form::kShort},         {50, 195, Form::kAngle},
    {13, 203, Form::kReal},        {23, 211, Form::kReal},          {14, 219, Form::kReal, 0, 1},
    {24, 227, Form::kReal, 0, 1},  {15, 235, Form::kReal},          {25, 243, Form::kReal},
};
constexpr Field kDimStyleFields[] = {
    {40, 35, Form::kReal},     {41, 43, Form::kReal},     {42, 51, Form::kReal},
    {43, 59, Form::kReal},     {44, 67, Form::kReal},     {45, 75, Form::kReal},
    {46, 83, Form::kReal},     {47, 91, Form::kReal},     {48, 99, Form::kReal},
    {140, 107, Form::kReal},   {141, 115, Form::kReal},   {142, 123, Form::kReal},
    {143, 131, Form::kReal},   {144, 139, Form::kReal},   {145, 147, Form::kReal},
    {71, 155, Form::kByte},    {72, 156, Form::kByte},    {73, 157, Form::kByte},
    {74, 158, Form::kByte},    {75, 159, Form::kByte},    {76, 160, Form::kByte},
    {77, 161, Form::kByte},    {78, 162, Form::kByte},    {170, 163, Form::kByte},
    {171, 164, Form::kByte},   {172, 165, Form::kByte},   {173, 166, Form::kByte},
    {174, 167, Form::kByte},   {175, 168, Form::kByte},   {3, 169, Form::kText, 16},
    {4, 185, Form::kText, 16}, {5, 201, Form::kText, 33}, {6, 234, Form::kText, 33},
    {7, 267, Form::kText, 32}, {176, 299, Form::kShort},  {177, 301, Form::kShort},
    {178, 303, Form::kShort},  {146, 306, Form::kReal},   {147, 314, Form::kReal},
};
template <std::size_t N>
constexpr RecordLayout Layout(std::size_t size, const Field (&fields)[N]) {
  return {size, fields, N};
}
constexpr RecordLayout kViewLayout = Layout(153, kViewFields);
constexpr RecordLayout kUcsLayout = Layout(109, kUcsFields);
constexpr RecordLayout kVportLayout = Layout(253, kVportFields);
constexpr RecordLayout kDimStyleLayout = Layout(324, kDimStyleFields);
constexpr std::size_t kRecordHead = 35;

constexpr double kPi = 3.14159265358979323846;

// Puts the value `text` (a group's value) in the form of `f` at `at`.
void PutField(std::string& s, std::size_t at, const Field& f, const std::string& text) {
  switch (f.form) {
    case Form::kReal:
    case Form::kAngle: {
      double v = std::strtod(text.c_str(), nullptr);
      if (!std::isfinite(v)) v = f.fallback;
      if (f.form == Form::kAngle) v *= kPi / 180;
      std::memcpy(&s[at], &v, 8);
      break;
    }
    case Form::kShort: {
      const auto v = static_cast<std::uint16_t>(std::atoi(text.c_str()));
      s[at] = static_cast<char>(v & 0xFF);
      s[at + 1] = static_cast<char>(v >> 8);
      break;
    }
    case Form::kByte:
      s[at] = static_cast<char>(std::atoi(text.c_str()) & 0xFF);
      break;
    case Form::kText: {
      const std::string_view t = std::string_view(text).substr(0, f.size - 1u);
      std::memcpy(&s[at], t.data(), t.size());
      std::memset(&s[at + t.size()], 0, f.size - t.size());
      break;
    }
  }
}
// The fallback of `f` as a group's value.
std::string FallbackText(const Field& f) {
  if (f.form == Form::kText) return {};
  if (f.form == Form::kReal || f.form == Form::kAngle) return RealText(f.fallback);
  return std::to_string(static_cast<int>(f.fallback));
}

// Entity type codes of the file.
enum : std::uint8_t {
  kLine = 1, kPoint = 2, kCircle = 3, kText = 7, kArc = 8, kTrace = 9, kSolid = 11,
  kBlockBegin = 12, kBlockEnd = 13, kInsert = 14, kAttdef = 15, kAttrib = 16, kSeqend = 17,
  kPolyline = 19, kVertex = 20, kFace = 22, kDimension = 23,
};
// Entity flags: which common fields follow.
enum : std::uint8_t {
  kHasColour = 0x01, kHasLinetype = 0x02, kHasElevation = 0x04, kHasThickness = 0x08,
  kHasHandle = 0x20, kHasExtra = 0x40, kAttributesFollow = 0x80,
};
// The header's $HANDLING switch (a short) and $HANDSEED (eight bytes, most
// significant first): entities of a file with handles carry theirs.
constexpr std::size_t kHandlingAt = 0x4EC, kHandSeedAt = 0x4EE;
// The extra flags byte (after kHasExtra): the entity lies in paper space;
// extended data follows.
constexpr std::uint8_t kPaperSpace = 0x01;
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
    // Model space, then paper space: its entities carry the paper-space
    // flag in their extra flags.
    for (std::size_t i = 0; i < 2 && i < d_.blocks.size(); ++i) {
      paper_ = i == 1;
      for (const cad::Entity& e : d_.blocks[i].entities) PutEntity(e, ents, kHeaderSize + 16);
    }
    paper_ = false;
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
    for (const RawTableRecord& v : d_.views)
      Record(tables, counts, kViewT, RawRecord(v, kViewLayout));
    for (const RawTableRecord& u : d_.ucss) Record(tables, counts, kUcsT, RawRecord(u, kUcsLayout));
    for (const RawTableRecord& v : d_.viewports)
      Record(tables, counts, kVportT, RawRecord(v, kVportLayout));
    for (const DimStyleRecord& ds : d_.dimStyles)
      Record(tables, counts, kDimT, FixedRecord(ds.flags, ds.name, kDimStyleLayout, [&](int code) {
               const RawGroup* g = ds.Find(code);
               return g ? g->value : DimDefault(code);
             }));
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
      e.header.handle = b->beginHandle;
      e.header.layer = b->layer;
      e.data = begin;
      PutEntity(e, blockEnts, 0);
      for (const cad::Entity& x : b->entities) PutEntity(x, blockEnts, 0);
      e.header.type = kEntEndBlk;
      e.header.handle = b->endHandle;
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
    for (const VarSlot& v : kVars) PutVar(out, v);
    // Entities carry their handles; the seed is the next handle none of
    // them has (the tables' records carry none in this release).
    Put16(out, kHandlingAt, 1);
    for (std::size_t k = 0; k < 8; ++k)
      out[kHandSeedAt + k] = static_cast<char>(((highestHandle_ + 1) >> (8 * (7 - k))) & 0xFF);
    for (const DimVar& v : kDimVars) {
      std::string text;
      if (!d_.header.Find(v.name))
        text = v.field.code ? DimDefault(v.field.code) : FallbackText(v.field);
      else if (v.field.form == Form::kText)
        text = d_.header.GetString(v.name);
      else if (v.field.form == Form::kReal)
        text = RealText(d_.header.GetReal(v.name));
      else
        text = std::to_string(d_.header.GetInt(v.name));
      PutField(out, v.field.at, v.field, text);
    }
    const int dimStyle = DimStyleIndex(d_.header.GetString("$DIMSTYLE", "STANDARD"));
    Put16(out, kCurrentDimStyleAt, dimStyle < 0 ? 0xFFFFu : static_cast<unsigned>(dimStyle));
    const LayerRecord* current = const_cast<Drawing&>(d_).LayerByName(d_.header.GetString("$CLAYER", "0"));
    Put16(out, kCurrentLayerAt, current ? static_cast<unsigned>(IndexOf(d_.layers, current->handle)) : 0);
    Put16(out, kHeaderCrcAt, DwgCrc16(std::string_view(out).substr(0, kHeaderCrcAt), kCrcSeed));
    return out;
  }

 private:
  // Puts variable `v` of the drawing, or its fallback, at its place.
  void PutVar(std::string& out, const VarSlot& v) const {
    const HeaderVar* has = d_.header.Find(v.name);
    const std::string text = has ? d_.header.GetString(v.name) : v.text;
    Drawing& d = const_cast<Drawing&>(d_);
    switch (v.kind) {
      case VarKind::kPoint3:
      case VarKind::kPoint2: {
        const Point3 p = has ? d_.header.GetPoint(v.name)
                             : Point3{v.fallback[0], v.fallback[1], v.fallback[2]};
        PutF8(out, v.at, p.x);
        PutF8(out, v.at + 8, p.y);
        if (v.kind == VarKind::kPoint3) PutF8(out, v.at + 16, p.z);
        break;
      }
      case VarKind::kReal:
        PutF8(out, v.at, has ? d_.header.GetReal(v.name) : v.fallback[0]);
        break;
      case VarKind::kShort:
      case VarKind::kByte: {
        const auto n = static_cast<std::uint16_t>(
            has ? d_.header.GetInt(v.name) : static_cast<std::int32_t>(v.fallback[0]));
        if (v.kind == VarKind::kByte)
          out[v.at] = static_cast<char>(n & 0xFF);
        else
          Put16(out, v.at, n);
        break;
      }
      case VarKind::kMenu:
        PutField(out, v.at, {1, v.at, Form::kText, 15}, text);
        PutField(out, kMenuMoreAt, {1, kMenuMoreAt, Form::kText, 45},
                 text.size() > 14 ? text.substr(14) : std::string());
        break;
      case VarKind::kTime: {
        const double t = has ? d_.header.GetReal(v.name) : v.fallback[0];
        auto days = static_cast<std::int32_t>(std::floor(t));
        auto ms = static_cast<std::int32_t>(std::lround((t - std::floor(t)) * 86400000.0));
        if (ms >= 86400000) {
          ++days;
          ms = 0;
        }
        Put32(out, v.at, static_cast<std::uint32_t>(days));
        Put32(out, v.at + 4, static_cast<std::uint32_t>(ms));
        break;
      }
      case VarKind::kTextStyle: {
        const TextStyleRecord* style = d.TextStyleByName(text);
        Put16(out, v.at, style ? static_cast<unsigned>(IndexOf(d_.textStyles, style->handle)) : 0u);
        break;
      }
      case VarKind::kLineType: {
        const LineTypeRecord* lt = d.LineTypeByName(text);
        Put16(out, v.at,
              SameName(text, "BYBLOCK") ? kByBlockLineType
              : !lt || SameName(text, "BYLAYER")
                  ? kByLayerLineType
                  : static_cast<unsigned>(IndexOf(d_.lineTypes, lt->handle)));
        break;
      }
      case VarKind::kUcs: {
        unsigned index = 0xFFFF;
        for (std::size_t i = 0; i < d_.ucss.size(); ++i)
          if (!text.empty() && SameName(d_.ucss[i].name, text)) index = static_cast<unsigned>(i);
        Put16(out, v.at, index);
        break;
      }
      case VarKind::kCodePage:
        Put16(out, v.at, DwgCodePageNumber(d_.header.GetString(v.name, "ANSI_1252")));
        break;
    }
  }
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
  // A record of `layout` with its flags, name and use count, each field
  // from `value(code)` or, where that is empty, its fallback.
  template <typename Value>
  static Bytes FixedRecord(int flags, std::string_view name, const RecordLayout& layout,
                           Value value) {
    Bytes r;
    r.U8(static_cast<unsigned>(flags));
    r.Fixed(name, kNameSize);
    r.U16(0);
    r.b.resize(layout.size - 2, '\0');
    for (std::size_t i = 0; i < layout.count; ++i) {
      const Field& f = layout.fields[i];
      std::string text = value(f.code);
      if (text.empty() && f.form != Form::kText) text = FallbackText(f);
      PutField(r.b, f.at, f, text);
    }
    r.Crc();
    return r;
  }
  // A VIEW, UCS or VPORT record from the groups the drawing keeps of it.
  static Bytes RawRecord(const RawTableRecord& rec, const RecordLayout& layout) {
    auto group = [&](int code) -> const RawGroup* {
      for (const RawGroup& g : rec.groups)
        if (g.code == code) return &g;
      return nullptr;
    };
    const RawGroup* name = group(2);
    const RawGroup* flags = group(70);
    return FixedRecord(flags ? std::atoi(flags->value.c_str()) : 0, name ? name->value : rec.name,
                       layout, [&](int code) {
                         const RawGroup* g = group(code);
                         return g ? g->value : std::string();
                       });
  }
  // The STANDARD dimension style's value of group `code`.
  static std::string DimDefault(int code) {
    for (const RawGroup& g : kit::Get().dimDefaults)
      if (g.code == code) return g.value;
    for (const Field& f : kDimStyleFields)
      if (f.code == code) return FallbackText(f);
    return {};
  }
  int DimStyleIndex(std::string_view name) const {
    for (std::size_t i = 0; i < d_.dimStyles.size(); ++i)
      if (SameName(d_.dimStyles[i].name, name)) return static_cast<int>(i);
    return -1;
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
        // Its style by its index in the DIMSTYLE table; the dimension's own
        // settings travel in its extended data.
        const int style = IndexOf(d_.dimStyles, v.style);
        if (Opt(style >= 0, 0x8000)) body.U16(static_cast<unsigned>(style));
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
    if (h.handle != 0) flags |= kHasHandle;
    const std::string xdata = XData(h.xdata);
    const unsigned extra = (xdata.empty() ? 0u : kHasXData) | (paper_ ? kPaperSpace : 0u);
    if (extra != 0) flags |= kHasExtra;
    head.U8(type);
    head.U8(flags);
    head.U16(0);  // the size, set below
    head.U16(static_cast<unsigned>(std::max(0, IndexOf(d_.layers, h.layer))));
    head.U16(opts);
    if (flags & kHasExtra) head.U8(extra);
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
    if (flags & kHasHandle) {
      // Its length, then its bytes, most significant first.
      std::size_t n = 1;
      while (n < 8 && (h.handle >> (8 * n)) != 0) ++n;
      head.U8(static_cast<unsigned>(n));
      for (std::size_t k = n; k-- > 0;) head.U8(static_cast<unsigned>(h.handle >> (8 * k)));
      highestHandle_ = std::max(highestHandle_, h.handle);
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
  bool paper_ = false;  // the entities put are paper space's
  Handle highestHandle_ = 0;
};

// --- reading ------------------------------------------------------------------

class R12Reader {
 public:
  explicit R12Reader(std::string_view f) : f_(f) {}

  std::unique_ptr<Drawing> Run() {
    if (f_.size() < kHeaderSize) throw DwgDamaged{f_.size(), "file cut short in its header"};
    NoteCrc(kHeaderCrcAt, DwgCrc16(f_.substr(0, kHeaderCrcAt), kCrcSeed) == U16(kHeaderCrcAt));
    // A file with handles: its entities keep theirs, and the records this
    // reader makes (the tables carry none) are numbered from its seed on.
    Handle seed = 0;
    if (U16(kHandlingAt) != 0)
      for (std::size_t k = 0; k < 8; ++k) seed = (seed << 8) | U8(kHandSeedAt + k);
    if (seed >= (Handle{1} << 62)) seed = 0;
    d_ = DwgNewDrawing(kVersionAC1009, seed > 0 ? seed : 1);
    if (!d_) throw DwgDamaged{0, "no drawing could be made"};
    if (seed > 0) {
      d_->header.SetInt("$HANDLING", 1);
      d_->header.SetHandle("$HANDSEED", seed);
    }
    Tables();
    for (const VarSlot& v : kVars) GetVar(v);
    for (const DimVar& v : kDimVars) {
      const std::string text = FieldText(v.field.at, v.field);
      if (v.field.form == Form::kText)
        d_->header.SetString(v.name, text);
      else if (v.field.form == Form::kReal)
        d_->header.SetReal(v.name, F8(v.field.at));
      else
        d_->header.SetInt(v.name, std::atoi(text.c_str()));
    }
    const std::size_t dimStyle = U16(kCurrentDimStyleAt);
    if (dimStyle < dimStyles_.size())
      d_->header.SetString("$DIMSTYLE", d_->DimStyleByHandle(dimStyles_[dimStyle])->name, 2);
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
  // Sets variable `v` of the drawing from its place.
  void GetVar(const VarSlot& v) {
    HeaderVars& h = d_->header;
    switch (v.kind) {
      case VarKind::kPoint3:
        h.SetPoint(v.name, {F8(v.at), F8(v.at + 8), F8(v.at + 16)});
        break;
      case VarKind::kPoint2:
        h.SetPoint(v.name, {F8(v.at), F8(v.at + 8), 0}, false);
        break;
      case VarKind::kReal:
        h.SetReal(v.name, F8(v.at), v.code);
        break;
      case VarKind::kShort:
        h.SetInt(v.name, static_cast<std::int16_t>(U16(v.at)), v.code);
        break;
      case VarKind::kByte:
        h.SetInt(v.name, static_cast<std::int32_t>(U8(v.at)), v.code);
        break;
      case VarKind::kMenu:
        h.SetString(v.name, Fixed(v.at, 15) + Fixed(kMenuMoreAt, 45), v.code);
        break;
      case VarKind::kTime:
        h.SetReal(v.name,
                  static_cast<std::int32_t>(U32(v.at)) +
                      static_cast<std::int32_t>(U32(v.at + 4)) / 86400000.0,
                  v.code);
        break;
      case VarKind::kTextStyle:
        if (U16(v.at) < styles_.size())
          h.SetString(v.name, d_->TextStyleByHandle(styles_[U16(v.at)])->name, v.code);
        break;
      case VarKind::kLineType: {
        const unsigned i = U16(v.at);
        if (i == kByLayerLineType || i == kByBlockLineType)
          h.SetString(v.name, i == kByLayerLineType ? "BYLAYER" : "BYBLOCK", v.code);
        else if (i < lineTypes_.size())
          h.SetString(v.name, d_->LineTypeByHandle(lineTypes_[i])->name, v.code);
        break;
      }
      case VarKind::kUcs:
        h.SetString(v.name, U16(v.at) < d_->ucss.size() ? d_->ucss[U16(v.at)].name : "", v.code);
        break;
      case VarKind::kCodePage:
        h.SetString(v.name, DwgCodePageKnownName(static_cast<std::uint16_t>(U16(v.at))), v.code);
        break;
    }
  }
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
  // Whether field `f` lies before the CRC of table `t`'s records: a file
  // written otherwise may hold shorter records, read as far as they go.
  bool Fits(Table t, const Field& f) const {
    const std::size_t width = f.form == Form::kText    ? f.size
                              : f.form == Form::kShort ? 2
                              : f.form == Form::kByte  ? 1
                                                       : 8;
    return f.at + width + 2 <= U16(kTables[t].headerAt);
  }
  // The value at `at` in the form of `f`, as a group's value.
  std::string FieldText(std::size_t at, const Field& f) const {
    switch (f.form) {
      case Form::kReal:
        return RealText(F8(at));
      case Form::kAngle:
        // Degrees to a millionth of a millionth, so that 30 comes back 30.
        return RealText(std::round(F8(at) * 180 / kPi * 1e12) / 1e12);
      case Form::kShort:
        return std::to_string(static_cast<std::int16_t>(U16(at)));
      case Form::kByte:
        return std::to_string(U8(at));
      case Form::kText:
        break;
    }
    return Fixed(at, f.size);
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
      lineTypes_.push_back(Keep(d_->lineTypes, lineTypeNames_, r));
    });
    EachRecord(kLayerT, 41, [&](std::size_t at) {
      LayerRecord r;
      DwgLayerDefaults(*d_, r);
      r.flags = static_cast<std::int16_t>(U8(at));
      r.name = Fixed(at + 1, kNameSize);
      r.colour = static_cast<std::int16_t>(U16(at + 35));
      const std::size_t lt = U16(at + 37);
      r.lineType = lt < lineTypes_.size() ? lineTypes_[lt] : r.lineType;
      layers_.push_back(Keep(d_->layers, layerNames_, r));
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
      styles_.push_back(Keep(d_->textStyles, styleNames_, r));
    });
    EachRecord(kAppidT, 37, [&](std::size_t at) {
      AppIdRecord r;
      r.flags = static_cast<std::int16_t>(U8(at));
      r.name = Fixed(at + 1, kNameSize);
      Keep(d_->appIds, appIdNames_, r);
      appNames_.push_back(r.name);
    });
    struct RawTable {
      Table t;
      const RecordLayout& layout;
      std::vector<RawTableRecord>& records;
    };
    for (const RawTable& raw :
         {RawTable{kViewT, kViewLayout, d_->views}, RawTable{kUcsT, kUcsLayout, d_->ucss},
          RawTable{kVportT, kVportLayout, d_->viewports}})
      EachRecord(raw.t, kRecordHead + 2, [&](std::size_t at) {
        RawTableRecord r;
        r.handle = DwgNextHandle(*d_);
        r.name = Fixed(at + 1, kNameSize);
        r.groups.push_back({70, std::to_string(U8(at))});
        for (std::size_t i = 0; i < raw.layout.count; ++i) {
          const Field& f = raw.layout.fields[i];
          if (Fits(raw.t, f)) r.groups.push_back({f.code, FieldText(at + f.at, f)});
        }
        raw.records.push_back(std::move(r));
      });
    EachRecord(kDimT, kRecordHead + 2, [&](std::size_t at) {
      DimStyleRecord r;
      r.flags = static_cast<std::int16_t>(U8(at));
      r.name = Fixed(at + 1, kNameSize);
      for (const Field& f : kDimStyleFields)
        if (Fits(kDimT, f)) r.vars.push_back({f.code, FieldText(at + f.at, f)});
      dimStyles_.push_back(Keep(d_->dimStyles, dimStyleNames_, r));
    });
    EachRecord(kBlockT, 45, [&](std::size_t at) {
      BlockRecord r;
      r.flags = static_cast<std::int16_t>(U8(at));
      r.name = Fixed(at + 1, kNameSize);
      r.handle = DwgNextHandle(*d_);
      if (!blockNames_) blockNames_.emplace(*d_);
      if (r.name.empty() || !DwgAddBlock(*d_, r, *blockNames_))
        throw DwgDamaged{at, "block record cannot be kept"};
      blocks_.push_back(r.handle);
    });
  }
  using NameIndex = std::unordered_map<std::string, std::size_t>;
  // Adds the record, or, where the new drawing holds one of that name (or
  // the file an earlier one), takes its place keeping the handle. Gives the
  // record's handle. `named` holds the place of each record of the table by
  // its name (UpperName), made on the table's first record read, so that a
  // table of many records reads in time linear in their count.
  template <typename R>
  Handle Keep(std::vector<R>& records, NameIndex& named, R r) {
    if (named.empty())
      for (std::size_t i = 0; i < records.size(); ++i)
        named.try_emplace(UpperName(records[i].name), i);
    std::string key = UpperName(r.name);
    if (const auto it = named.find(key); it != named.end()) {
      R& x = records[it->second];
      r.handle = x.handle;
      x = std::move(r);
      return x.handle;
    }
    if (r.name.empty()) throw DwgDamaged{0, "table record without a name"};
    r.handle = DwgNextHandle(*d_);
    if (!kit::AddRecordOfFreeName(*d_, records, r))
      throw DwgDamaged{0, "table record cannot be kept"};
    named.emplace(std::move(key), records.size() - 1);
    return r.handle;
  }

  // Reads the entities of [at, end). Into `block` where not `blocks`; else
  // each BLOCK opens the next block of the table and its ENDBLK closes it.
  void Entities(std::size_t at, std::size_t end, Handle block, bool blocks) {
    EntityList list, paper;
    if (!blocks) {
      DwgBlockEntityList(*d_, block, list);
      DwgBlockEntityList(*d_, DwgSpaceBlockHandle(*d_, 0), paper);
    }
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
      if (flags & kHasHandle) {
        const unsigned n = Take8(stop);
        if (n > 8) throw DwgDamaged{p_ - 1, "entity handle longer than 8 bytes"};
        Handle v = 0;
        for (unsigned k = 0; k < n; ++k) v = (v << 8) | Take8(stop);
        // A handle another record holds already is given anew, as DXF
        // files' duplicates are.
        if (v != 0 && !d_->HasHandle(v)) h.handle = v;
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
        KeepHandle(b->beginHandle, h.handle);
        DwgBlockEntityList(*d_, b->handle, list);
        open = true;
      } else if (type == kBlockEnd) {
        if (!open || !blocks) throw DwgDamaged{at, "ENDBLK out of place"};
        KeepHandle(d_->BlockByHandle(blocks_[nextBlock - 1])->endHandle, h.handle);
        open = false;
      } else if (keep) {
        if (!open) throw DwgDamaged{at, "entity outside a block"};
        const bool inPaper = !blocks && (extra & kPaperSpace);
        h.paperSpace = inPaper;
        if (!DwgEntityListAppend(*d_, inPaper ? paper : list, h, body_))
          throw DwgDamaged{at, "entity cannot be kept"};
      }
      at += size;
    }
    if (blocks && open) throw DwgDamaged{end, "block without its ENDBLK"};
  }

  // A BLOCK's or ENDBLK's handle `held` becomes the file's `h` where it has one.
  void KeepHandle(Handle& held, Handle h) {
    if (h == 0) return;
    d_->IndexReplaced(held, h);
    held = h;
    d_->NoteHandle(h);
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
          if (st >= dimStyles_.size()) throw DwgDamaged{p_, "DIMENSION names no style"};
          v.style = dimStyles_[st];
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
  std::vector<Handle> lineTypes_, layers_, styles_, blocks_, dimStyles_;
  std::vector<std::string> appNames_;
  NameIndex lineTypeNames_, layerNames_, styleNames_, appIdNames_, dimStyleNames_;
  std::optional<BlockNames> blockNames_;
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
