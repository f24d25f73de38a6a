/*
 * Reads and writes the header variables of a DWG file by walking one ordered table, in which each
 * row gives a value's encoding, its releases and its default. The same walk runs in both
 * directions, with the field reader or the field writer deciding which. Plain values go to and
 * from the drawing's HeaderVars by name, while handles travel apart: reading collects them in a
 * list of references, and writing looks them up by role. Nothing in the bit stream marks where a
 * value starts, so the table's order and the release flag must match the data exactly, or
 * everything after the first mismatch is misread.
 */
#include "platform/cadkit/dwg_header_vars.h"

#include <cmath>
#include <cstdlib>

#include "platform/cadkit/dwg_fields.h"
#include "platform/cadkit/kit_state.h"

namespace cad {

namespace {

// How a value lies in the bit stream, and with it which HeaderVars getter and setter the walk
// uses. A new kind needs its own case in HeaderFields: without one the walk passes over the row
// without moving any bits.
enum class Kind : std::uint8_t {
  kB,
  kBS,
  kBL,
  kBD,
  kRC,
  kRD2,
  kP3,
  kTV,
  kH,
  // Carried as a BS in these releases, so a colour is a plain 16-bit number here.
  kCMC,
  kTime,      // BL days and BL milliseconds; DXF gives days as a real
  kFlags,     // 2000: the bit field of line weight, caps, joins and switches
  kPlotType,  // 2000: BS CEPSNTYPE and, for 3, the plot style's handle
};

// Bits, so that kAll is 1 | 2. R13 and R14 share kR14, since the walk only asks whether the
// release is 2000 or not.
constexpr std::uint8_t kR14 = 1, kR2K = 2, kAll = 3;

// One value of the section, not one variable: a variable that moved or changed its encoding has a
// row for each form. $DIMALTD is an RC early in the R14 rows and a BS much later in the 2000 rows.
// Adding, dropping or moving a row shifts every value behind it for the releases it names.
struct Var {
  // A value without a name is still read, to keep the stream in step, but then dropped unless it
  // is a handle. On writing it takes its default.
  const char* name;  // "" for values without a DXF variable
  Kind kind;
  std::int16_t code;  // DXF group code of the value (first of a point)
  std::uint8_t releases;
  // Used only for writing, when the drawing lacks the variable. It serves integers, reals and days
  // alike; for points it goes through PointDefault, which may take it as a mark and not as a
  // coordinate.
  double def = 0;
  // For a handle this is the key that DwgHeaderHandles::Get is asked for, so it must match the
  // role the caller files the handle under.
  const char* text = "";  // text default, or a handle's role
};

// Every variable in the order the section holds it.
constexpr Var kVars[] = {
    {"", Kind::kBD, 40, kAll, 412148564080.0},
    {"", Kind::kBD, 40, kAll, 1.0},
    {"", Kind::kBD, 40, kAll, 1.0},
    {"", Kind::kBD, 40, kAll, 1.0},
    {"", Kind::kTV, 1, kAll, 0, ""},
    {"", Kind::kTV, 1, kAll, 0, ""},
    {"", Kind::kTV, 1, kAll, 0, ""},
    {"", Kind::kTV, 1, kAll, 0, ""},
    {"", Kind::kBL, 90, kAll, 24},
    {"", Kind::kBL, 90, kAll, 0},
    {"", Kind::kBS, 70, kR14, 0},
    {"", Kind::kH, 5, kAll, 0, "VIEWPORT_HEADER"},
    {"$DIMASO", Kind::kB, 70, kAll, 1},
    {"$DIMSHO", Kind::kB, 70, kAll, 1},
    {"$DIMSAV", Kind::kB, 70, kR14, 0},
    {"$PLINEGEN", Kind::kB, 70, kAll, 0},
    {"$ORTHOMODE", Kind::kB, 70, kAll, 0},
    {"$REGENMODE", Kind::kB, 70, kAll, 1},
    {"$FILLMODE", Kind::kB, 70, kAll, 1},
    {"$QTEXTMODE", Kind::kB, 70, kAll, 0},
    {"$PSLTSCALE", Kind::kB, 70, kAll, 1},
    {"$LIMCHECK", Kind::kB, 70, kAll, 0},
    {"$BLIPMODE", Kind::kB, 70, kR14, 0},
    {"$USRTIMER", Kind::kB, 70, kAll, 1},
    {"$SKPOLY", Kind::kB, 70, kAll, 0},
    {"$ANGDIR", Kind::kB, 70, kAll, 0},
    {"$SPLFRAME", Kind::kB, 70, kAll, 0},
    {"$ATTREQ", Kind::kB, 70, kR14, 1},
    {"$ATTDIA", Kind::kB, 70, kR14, 0},
    {"$MIRRTEXT", Kind::kB, 70, kAll, 1},
    {"$WORLDVIEW", Kind::kB, 70, kAll, 1},
    {"$WIREFRAME", Kind::kB, 70, kR14, 0},
    {"$TILEMODE", Kind::kB, 70, kAll, 1},
    {"$PLIMCHECK", Kind::kB, 70, kAll, 0},
    {"$VISRETAIN", Kind::kB, 70, kAll, 1},
    {"$DELOBJ", Kind::kB, 70, kR14, 1},
    {"$DISPSILH", Kind::kB, 70, kAll, 0},
    {"$PELLIPSE", Kind::kB, 70, kAll, 0},
    {"$PROXYGRAPHICS", Kind::kBS, 70, kAll, 1},
    {"$DRAGMODE", Kind::kBS, 70, kR14, 2},
    {"$TREEDEPTH", Kind::kBS, 70, kAll, 3020},
    {"$LUNITS", Kind::kBS, 70, kAll, 2},
    {"$LUPREC", Kind::kBS, 70, kAll, 4},
    {"$AUNITS", Kind::kBS, 70, kAll, 0},
    {"$AUPREC", Kind::kBS, 70, kAll, 0},
    {"$OSMODE", Kind::kBS, 70, kR14, 37},
    {"$ATTMODE", Kind::kBS, 70, kAll, 1},
    {"$COORDS", Kind::kBS, 70, kR14, 1},
    {"$PDMODE", Kind::kBS, 70, kAll, 0},
    {"$PICKSTYLE", Kind::kBS, 70, kR14, 1},
    {"$USERI1", Kind::kBS, 70, kAll, 0},
    {"$USERI2", Kind::kBS, 70, kAll, 0},
    {"$USERI3", Kind::kBS, 70, kAll, 0},
    {"$USERI4", Kind::kBS, 70, kAll, 0},
    {"$USERI5", Kind::kBS, 70, kAll, 0},
    {"$SPLINESEGS", Kind::kBS, 70, kAll, 8},
    {"$SURFU", Kind::kBS, 70, kAll, 6},
    {"$SURFV", Kind::kBS, 70, kAll, 6},
    {"$SURFTYPE", Kind::kBS, 70, kAll, 6},
    {"$SURFTAB1", Kind::kBS, 70, kAll, 6},
    {"$SURFTAB2", Kind::kBS, 70, kAll, 6},
    {"$SPLINETYPE", Kind::kBS, 70, kAll, 6},
    {"$SHADEDGE", Kind::kBS, 70, kAll, 3},
    {"$SHADEDIF", Kind::kBS, 70, kAll, 70},
    {"$UNITMODE", Kind::kBS, 70, kAll, 0},
    {"$MAXACTVP", Kind::kBS, 70, kAll, 64},
    {"$ISOLINES", Kind::kBS, 70, kAll, 4},
    {"$CMLJUST", Kind::kBS, 70, kAll, 0},
    {"$TEXTQLTY", Kind::kBS, 70, kAll, 50},
    {"$LTSCALE", Kind::kBD, 40, kAll, 1},
    {"$TEXTSIZE", Kind::kBD, 40, kAll, 0.2},
    {"$TRACEWID", Kind::kBD, 40, kAll, 0.05},
    {"$SKETCHINC", Kind::kBD, 40, kAll, 0.1},
    {"$FILLETRAD", Kind::kBD, 40, kAll, 0},
    {"$THICKNESS", Kind::kBD, 40, kAll, 0},
    {"$ANGBASE", Kind::kBD, 50, kAll, 0},
    {"$PDSIZE", Kind::kBD, 40, kAll, 0},
    {"$PLINEWID", Kind::kBD, 40, kAll, 0},
    {"$USERR1", Kind::kBD, 40, kAll, 0},
    {"$USERR2", Kind::kBD, 40, kAll, 0},
    {"$USERR3", Kind::kBD, 40, kAll, 0},
    {"$USERR4", Kind::kBD, 40, kAll, 0},
    {"$USERR5", Kind::kBD, 40, kAll, 0},
    {"$CHAMFERA", Kind::kBD, 40, kAll, 0},
    {"$CHAMFERB", Kind::kBD, 40, kAll, 0},
    {"$CHAMFERC", Kind::kBD, 40, kAll, 0},
    {"$CHAMFERD", Kind::kBD, 40, kAll, 0},
    {"$FACETRES", Kind::kBD, 40, kAll, 0.5},
    {"$CMLSCALE", Kind::kBD, 40, kAll, 1},
    {"$CELTSCALE", Kind::kBD, 40, kAll, 1},
    {"$MENU", Kind::kTV, 1, kAll, 0, "."},
    {"$TDCREATE", Kind::kTime, 40, kAll, 2451544.5},
    {"$TDUPDATE", Kind::kTime, 40, kAll, 2451544.5},
    {"$TDINDWG", Kind::kTime, 40, kAll, 0},
    {"$TDUSRTIMER", Kind::kTime, 40, kAll, 0},
    {"$CECOLOR", Kind::kCMC, 62, kAll, 256},
    {"$HANDSEED", Kind::kH, 5, kAll, 0, "HANDSEED"},
    {"$CLAYER", Kind::kH, 8, kAll, 0, "CLAYER"},
    {"$TEXTSTYLE", Kind::kH, 7, kAll, 0, "TEXTSTYLE"},
    {"$CELTYPE", Kind::kH, 6, kAll, 0, "CELTYPE"},
    {"$DIMSTYLE", Kind::kH, 2, kAll, 0, "DIMSTYLE"},
    {"$CMLSTYLE", Kind::kH, 2, kAll, 0, "CMLSTYLE"},
    {"$PSVPSCALE", Kind::kBD, 40, kR2K, 0},
    {"$PINSBASE", Kind::kP3, 10, kAll, 0},
    {"$PEXTMIN", Kind::kP3, 10, kAll, 1e20},
    {"$PEXTMAX", Kind::kP3, 10, kAll, -1e20},
    {"$PLIMMIN", Kind::kRD2, 10, kAll, 0},
    {"$PLIMMAX", Kind::kRD2, 10, kAll, 12},
    {"$PELEVATION", Kind::kBD, 40, kAll, 0},
    {"$PUCSORG", Kind::kP3, 10, kAll, 0},
    {"$PUCSXDIR", Kind::kP3, 10, kAll, 1},
    {"$PUCSYDIR", Kind::kP3, 10, kAll, 2},
    {"$PUCSNAME", Kind::kH, 2, kAll, 0, "PUCSNAME"},
    {"$PUCSORTHOREF", Kind::kH, 2, kR2K, 0, "PUCSORTHOREF"},
    {"$PUCSORTHOVIEW", Kind::kBS, 70, kR2K, 0},
    {"$PUCSBASE", Kind::kH, 2, kR2K, 0, "PUCSBASE"},
    {"$PUCSORGTOP", Kind::kP3, 10, kR2K, 0},
    {"$PUCSORGBOTTOM", Kind::kP3, 10, kR2K, 0},
    {"$PUCSORGLEFT", Kind::kP3, 10, kR2K, 0},
    {"$PUCSORGRIGHT", Kind::kP3, 10, kR2K, 0},
    {"$PUCSORGFRONT", Kind::kP3, 10, kR2K, 0},
    {"$PUCSORGBACK", Kind::kP3, 10, kR2K, 0},
    {"$INSBASE", Kind::kP3, 10, kAll, 0},
    {"$EXTMIN", Kind::kP3, 10, kAll, 1e20},
    {"$EXTMAX", Kind::kP3, 10, kAll, -1e20},
    {"$LIMMIN", Kind::kRD2, 10, kAll, 0},
    {"$LIMMAX", Kind::kRD2, 10, kAll, 12},
    {"$ELEVATION", Kind::kBD, 40, kAll, 0},
    {"$UCSORG", Kind::kP3, 10, kAll, 0},
    {"$UCSXDIR", Kind::kP3, 10, kAll, 1},
    {"$UCSYDIR", Kind::kP3, 10, kAll, 2},
    {"$UCSNAME", Kind::kH, 2, kAll, 0, "UCSNAME"},
    {"$UCSORTHOREF", Kind::kH, 2, kR2K, 0, "UCSORTHOREF"},
    {"$UCSORTHOVIEW", Kind::kBS, 70, kR2K, 0},
    {"$UCSBASE", Kind::kH, 2, kR2K, 0, "UCSBASE"},
    {"$UCSORGTOP", Kind::kP3, 10, kR2K, 0},
    {"$UCSORGBOTTOM", Kind::kP3, 10, kR2K, 0},
    {"$UCSORGLEFT", Kind::kP3, 10, kR2K, 0},
    {"$UCSORGRIGHT", Kind::kP3, 10, kR2K, 0},
    {"$UCSORGFRONT", Kind::kP3, 10, kR2K, 0},
    {"$UCSORGBACK", Kind::kP3, 10, kR2K, 0},
    {"$DIMPOST", Kind::kTV, 1, kR2K, 0, ""},
    {"$DIMAPOST", Kind::kTV, 1, kR2K, 0, ""},
    {"$DIMTOL", Kind::kB, 70, kR14, 0},
    {"$DIMLIM", Kind::kB, 70, kR14, 0},
    {"$DIMTIH", Kind::kB, 70, kR14, 1},
    {"$DIMTOH", Kind::kB, 70, kR14, 1},
    {"$DIMSE1", Kind::kB, 70, kR14, 0},
    {"$DIMSE2", Kind::kB, 70, kR14, 0},
    {"$DIMALT", Kind::kB, 70, kR14, 0},
    {"$DIMTOFL", Kind::kB, 70, kR14, 0},
    {"$DIMSAH", Kind::kB, 70, kR14, 0},
    {"$DIMTIX", Kind::kB, 70, kR14, 0},
    {"$DIMSOXD", Kind::kB, 70, kR14, 0},
    {"$DIMALTD", Kind::kRC, 70, kR14, 2},
    {"$DIMZIN", Kind::kRC, 70, kR14, 0},
    {"$DIMSD1", Kind::kB, 70, kR14, 0},
    {"$DIMSD2", Kind::kB, 70, kR14, 0},
    {"$DIMTOLJ", Kind::kRC, 70, kR14, 1},
    {"$DIMJUST", Kind::kRC, 70, kR14, 0},
    {"$DIMFIT", Kind::kRC, 70, kR14, 3},
    {"$DIMUPT", Kind::kB, 70, kR14, 0},
    {"$DIMTZIN", Kind::kRC, 70, kR14, 0},
    {"$DIMALTZ", Kind::kRC, 70, kR14, 0},
    {"$DIMALTTZ", Kind::kRC, 70, kR14, 0},
    {"$DIMTAD", Kind::kRC, 70, kR14, 0},
    {"$DIMUNIT", Kind::kBS, 70, kR14, 2},
    {"$DIMAUNIT", Kind::kBS, 70, kR14, 0},
    {"$DIMDEC", Kind::kBS, 70, kR14, 4},
    {"$DIMTDEC", Kind::kBS, 70, kR14, 4},
    {"$DIMALTU", Kind::kBS, 70, kR14, 2},
    {"$DIMALTTD", Kind::kBS, 70, kR14, 2},
    {"$DIMTXSTY", Kind::kH, 7, kR14, 0, "DIMTXSTY"},
    {"$DIMSCALE", Kind::kBD, 40, kAll, 1},
    {"$DIMASZ", Kind::kBD, 40, kAll, 0.18},
    {"$DIMEXO", Kind::kBD, 40, kAll, 0.0625},
    {"$DIMDLI", Kind::kBD, 40, kAll, 0.38},
    {"$DIMEXE", Kind::kBD, 40, kAll, 0.18},
    {"$DIMRND", Kind::kBD, 40, kAll, 0},
    {"$DIMDLE", Kind::kBD, 40, kAll, 0},
    {"$DIMTP", Kind::kBD, 40, kAll, 0},
    {"$DIMTM", Kind::kBD, 40, kAll, 0},
    {"$DIMTOL", Kind::kB, 70, kR2K, 0},
    {"$DIMLIM", Kind::kB, 70, kR2K, 0},
    {"$DIMTIH", Kind::kB, 70, kR2K, 1},
    {"$DIMTOH", Kind::kB, 70, kR2K, 1},
    {"$DIMSE1", Kind::kB, 70, kR2K, 0},
    {"$DIMSE2", Kind::kB, 70, kR2K, 0},
    {"$DIMTAD", Kind::kBS, 70, kR2K, 0},
    {"$DIMZIN", Kind::kBS, 70, kR2K, 0},
    {"$DIMAZIN", Kind::kBS, 70, kR2K, 0},
    {"$DIMTXT", Kind::kBD, 40, kAll, 0.18},
    {"$DIMCEN", Kind::kBD, 40, kAll, 0.09},
    {"$DIMTSZ", Kind::kBD, 40, kAll, 0},
    {"$DIMALTF", Kind::kBD, 40, kAll, 25.4},
    {"$DIMLFAC", Kind::kBD, 40, kAll, 1},
    {"$DIMTVP", Kind::kBD, 40, kAll, 0},
    {"$DIMTFAC", Kind::kBD, 40, kAll, 1},
    {"$DIMGAP", Kind::kBD, 40, kAll, 0.09},
    {"$DIMPOST", Kind::kTV, 1, kR14, 0, ""},
    {"$DIMAPOST", Kind::kTV, 1, kR14, 0, ""},
    {"$DIMBLK", Kind::kTV, 1, kR14, 0, ""},
    {"$DIMBLK1", Kind::kTV, 1, kR14, 0, ""},
    {"$DIMBLK2", Kind::kTV, 1, kR14, 0, ""},
    {"$DIMALTRND", Kind::kBD, 40, kR2K, 0},
    {"$DIMALT", Kind::kB, 70, kR2K, 0},
    {"$DIMALTD", Kind::kBS, 70, kR2K, 2},
    {"$DIMTOFL", Kind::kB, 70, kR2K, 0},
    {"$DIMSAH", Kind::kB, 70, kR2K, 0},
    {"$DIMTIX", Kind::kB, 70, kR2K, 0},
    {"$DIMSOXD", Kind::kB, 70, kR2K, 0},
    {"$DIMCLRD", Kind::kCMC, 70, kAll, 0},
    {"$DIMCLRE", Kind::kCMC, 70, kAll, 0},
    {"$DIMCLRT", Kind::kCMC, 70, kAll, 0},
    {"$DIMADEC", Kind::kBS, 70, kR2K, 0},
    {"$DIMDEC", Kind::kBS, 70, kR2K, 4},
    {"$DIMTDEC", Kind::kBS, 70, kR2K, 4},
    {"$DIMALTU", Kind::kBS, 70, kR2K, 2},
    {"$DIMALTTD", Kind::kBS, 70, kR2K, 2},
    {"$DIMAUNIT", Kind::kBS, 70, kR2K, 0},
    {"$DIMFRAC", Kind::kBS, 70, kR2K, 0},
    {"$DIMLUNIT", Kind::kBS, 70, kR2K, 2},
    {"$DIMDSEP", Kind::kBS, 70, kR2K, 46},
    {"$DIMTMOVE", Kind::kBS, 70, kR2K, 0},
    {"$DIMJUST", Kind::kBS, 70, kR2K, 0},
    {"$DIMSD1", Kind::kB, 70, kR2K, 0},
    {"$DIMSD2", Kind::kB, 70, kR2K, 0},
    {"$DIMTOLJ", Kind::kBS, 70, kR2K, 1},
    {"$DIMTZIN", Kind::kBS, 70, kR2K, 0},
    {"$DIMALTZ", Kind::kBS, 70, kR2K, 0},
    {"$DIMALTTZ", Kind::kBS, 70, kR2K, 0},
    {"$DIMUPT", Kind::kB, 70, kR2K, 0},
    {"$DIMATFIT", Kind::kBS, 70, kR2K, 3},
    {"$DIMTXSTY", Kind::kH, 7, kR2K, 0, "DIMTXSTY"},
    {"$DIMLDRBLK", Kind::kH, 1, kR2K, 0, "DIMLDRBLK"},
    {"$DIMBLK", Kind::kH, 1, kR2K, 0, "DIMBLK"},
    {"$DIMBLK1", Kind::kH, 1, kR2K, 0, "DIMBLK1"},
    {"$DIMBLK2", Kind::kH, 1, kR2K, 0, "DIMBLK2"},
    {"$DIMLWD", Kind::kBS, 70, kR2K, -2},
    {"$DIMLWE", Kind::kBS, 70, kR2K, -2},
    {"", Kind::kH, 5, kAll, 0, "BLOCK_CONTROL"},
    {"", Kind::kH, 5, kAll, 0, "LAYER_CONTROL"},
    {"", Kind::kH, 5, kAll, 0, "STYLE_CONTROL"},
    {"", Kind::kH, 5, kAll, 0, "LTYPE_CONTROL"},
    {"", Kind::kH, 5, kAll, 0, "VIEW_CONTROL"},
    {"", Kind::kH, 5, kAll, 0, "UCS_CONTROL"},
    {"", Kind::kH, 5, kAll, 0, "VPORT_CONTROL"},
    {"", Kind::kH, 5, kAll, 0, "APPID_CONTROL"},
    {"", Kind::kH, 5, kAll, 0, "DIMSTYLE_CONTROL"},
    {"", Kind::kH, 5, kAll, 0, "VP_ENT_HDR_CONTROL"},
    {"", Kind::kH, 5, kAll, 0, "ACAD_GROUP"},
    {"", Kind::kH, 5, kAll, 0, "ACAD_MLINESTYLE"},
    {"", Kind::kH, 5, kAll, 0, "NAMED_OBJECTS"},
    {"$TSTACKALIGN", Kind::kBS, 70, kR2K, 1},
    {"$TSTACKSIZE", Kind::kBS, 70, kR2K, 70},
    {"$HYPERLINKBASE", Kind::kTV, 1, kR2K, 0, ""},
    {"$STYLESHEET", Kind::kTV, 1, kR2K, 0, ""},
    {"", Kind::kH, 5, kR2K, 0, "ACAD_LAYOUT"},
    {"", Kind::kH, 5, kR2K, 0, "ACAD_PLOTSETTINGS"},
    {"", Kind::kH, 5, kR2K, 0, "ACAD_PLOTSTYLENAME"},
    {"", Kind::kFlags, 70, kR2K, 0},
    {"$INSUNITS", Kind::kBS, 70, kR2K, 0},
    {"$CEPSNTYPE", Kind::kPlotType, 380, kR2K, 0},
    {"$FINGERPRINTGUID", Kind::kTV, 2, kR2K, 0, "{00000000-0000-0000-0000-000000000000}"},
    {"$VERSIONGUID", Kind::kTV, 2, kR2K, 0, "{00000000-0000-0000-0000-000000000000}"},
    {"", Kind::kH, 5, kAll, 0, "PAPER_SPACE"},
    {"", Kind::kH, 5, kAll, 0, "MODEL_SPACE"},
    {"", Kind::kH, 5, kAll, 0, "BYLAYER"},
    {"", Kind::kH, 5, kAll, 0, "BYBLOCK"},
    {"", Kind::kH, 5, kAll, 0, "CONTINUOUS"},
    {"", Kind::kBS, 70, kAll, 0},
    {"", Kind::kBS, 70, kAll, 0},
    {"", Kind::kBS, 70, kAll, 0},
    {"", Kind::kBS, 70, kAll, 0},
};

// The 2000 bit field: CELWEIGHT in its low five bits, then the switches.
struct FlagBit {
  const char* name;
  std::int16_t code;
  // Bit 12 and the bits from 15 up belong to no mask here: they are lost on reading and written as
  // zero.
  std::uint32_t mask;
  int shift;
};
constexpr FlagBit kFlagBits[] = {
    {"$ENDCAPS", 280, 0x0060, 5},     {"$JOINSTYLE", 280, 0x0180, 7},
    {"$LWDISPLAY", 290, 0x0200, 9},   {"$XEDIT", 290, 0x0400, 10},
    {"$EXTNAMES", 290, 0x0800, 11},   {"$PSTYLEMODE", 290, 0x2000, 13},
    {"$OLESTARTUP", 290, 0x4000, 14},
};

// The place in this list is the number stored in the file, so the order is part of the format. A
// weight of 25 is kept as index 7.
constexpr std::int16_t kLineWeights[] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                         53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

// Indices 0 to 23 come from the list. Of the rest, 29 gives -1 and 30 gives -2, while 24 to 28 and
// 31 all give -3.
std::int16_t LineWeightOf(std::uint32_t index) {
  if (index < std::size(kLineWeights)) return kLineWeights[index];
  return index == 29 ? -1 : index == 30 ? -2 : -3;
}

// The reverse of LineWeightOf for the listed weights, -1, -2 and -3. Any other weight falls to 31
// and so reads back as -3: 27, which is not in the list, does not come back as 27.
std::uint32_t LineWeightIndex(std::int32_t weight) {
  if (weight == -1) return 29;
  if (weight == -2) return 30;
  for (std::uint32_t i = 0; i < std::size(kLineWeights); ++i)
    if (kLineWeights[i] == weight) return i;
  return 31;
}

// The test that picks the rows of a release. The caller's `r2000` has to agree with the file, as
// nothing in the section is checked against it.
bool Holds(const Var& v, bool r2000) { return v.releases & (r2000 ? kR2K : kR14); }

// The default of a point variable: x, y and z of one value, or an axis.
Point3 PointDefault(const Var& v) {
  // The 1 and 2 in the rows of the axis variables are marks for the X and Y axis, not coordinates:
  // $UCSXDIR gives (1, 0, 0) and $UCSYDIR gives (0, 1, 0).
  if (std::string_view(v.name).ends_with("XDIR") && v.def == 1) return {1, 0, 0};
  if (std::string_view(v.name).ends_with("YDIR") && v.def == 2) return {0, 1, 0};
  // Catches both $LIMMAX and $PLIMMAX, whose x and y differ and so cannot come from the single
  // default of the row.
  if (std::string_view(v.name).find("LIMMAX") != std::string_view::npos) return {12, 9, 0};
  // The extents rely on this: 1e20 in all of $EXTMIN and -1e20 in all of $EXTMAX put the minimum
  // above the maximum, which marks a box that holds nothing yet.
  return {v.def, v.def, v.def};
}

}  // namespace

namespace {

// A dimension variable the drawing lacks takes the value "adinit.dat" gives
// the STANDARD style.
double DimDefault(const Var& v, double fallback) {
  // The group codes under which the dimension style keeps these values. The row's own code will
  // not do, because the header gives each of these variables under 40.
  static constexpr struct {
    const char* name;
    int code;
  } kDimCodes[] = {{"$DIMASZ", 41},  {"$DIMEXO", 42},  {"$DIMDLI", 43},  {"$DIMEXE", 44},
                   {"$DIMTXT", 140}, {"$DIMCEN", 141}, {"$DIMGAP", 147}, {"$DIMSCALE", 40}};
  // The first group with the code wins, and a value that is not a number counts as 0 by atof. A
  // name outside the list, such as $LTSCALE, or a code the kit's data lacks ends at the fallback,
  // so the caller can pass any real variable.
  for (const auto& c : kDimCodes)
    if (std::string_view(v.name) == c.name)
      for (const RawGroup& g : kit::Get().dimDefaults)
        if (g.code == c.code) return std::atof(g.value.c_str());
  return fallback;
}

// Every variable of the release read into `h` (the handles into `refs`) or
// written from it (the handles from `handles`, a variable `h` lacks at its
// default): one walk for both.
template <class IO>
void HeaderFields(IO& io, bool r2000, HeaderVars& h, const DwgHeaderHandles* handles,
                  std::vector<DwgHeaderRef>* refs) {
  // The tests on this are plain ifs, so both branches must compile for either IO, setters
  // included; that is why `h` is not const even for writing. `refs` must be given when reading and
  // `handles` when writing, and the other one may be null because it is not touched.
  constexpr bool kReading = IO::kReading;
  for (const Var& v : kVars) {
    // A row of the other release has no bits in this section, so it must be passed over before any
    // call on `io`.
    if (!Holds(v, r2000)) continue;
    const bool named = v.name[0] != '\0';
    // Decides between the drawing's value and the default, and stays false when reading, where the
    // start value is a mere placeholder for `io` to overwrite.
    const bool has = !kReading && named && h.Find(v.name) != nullptr;
    switch (v.kind) {
      case Kind::kB:
      case Kind::kBS:
      case Kind::kRC:
      case Kind::kBL:
      case Kind::kCMC: {
        // The five integer kinds share one 32-bit value and are narrowed just before the call on
        // `io`. Copying the narrow value back into `x` afterwards is what carries a value read out
        // to SetInt.
        std::int32_t x = kReading ? 0 : has ? h.GetInt(v.name) : static_cast<std::int32_t>(v.def);
        if (v.kind == Kind::kB) {
          // Any nonzero value is written as a set bit, so a 2 held in the drawing comes back as 1.
          bool b = x != 0;
          io.B(b);
          x = b;
        } else if (v.kind == Kind::kRC) {
          // Only the low eight bits are kept in an RC, so 256 would be written as 0.
          auto c = static_cast<std::uint8_t>(x);
          io.RC(c);
          x = c;
        } else if (v.kind == Kind::kBL) {
          io.BL(x);
        } else {
          auto b = static_cast<std::int16_t>(x);
          io.BS(b);
          x = b;
        }
        if (kReading && named) h.SetInt(v.name, x, v.code);
        break;
      }
      case Kind::kBD: {
        // Every real that is missing passes through DimDefault, which changes only the few
        // dimension variables it lists.
        double x = kReading ? 0.0 : has ? h.GetReal(v.name) : DimDefault(v, v.def);
        io.BD(x);
        if (kReading && named) h.SetReal(v.name, x, v.code);
        break;
      }
      case Kind::kRD2:
      case Kind::kP3: {
        // A kRD2 row moves only x and y, so z stays 0 when reading and is left out when writing.
        Point3 p = kReading ? Point3{} : has ? h.GetPoint(v.name) : PointDefault(v);
        if (v.kind == Kind::kRD2) {
          io.RD(p.x);
          io.RD(p.y);
        } else {
          io.P3(p);
        }
        if (kReading && named) h.SetPoint(v.name, p, v.kind == Kind::kP3);
        break;
      }
      case Kind::kTV: {
        std::string x = kReading ? std::string() : has ? h.GetString(v.name) : std::string(v.text);
        io.TV(x);
        if (kReading && named) h.SetString(v.name, x, v.code);
        break;
      }
      case Kind::kTime: {
        // Days and milliseconds; the DXF gives days as a real.
        const double t = kReading ? 0.0 : has ? h.GetReal(v.name) : v.def;
        // Rounding down, not towards zero, keeps the milliseconds from going negative: -0.25 gives
        // day -1 and 64800000 ms. The default 2451544.5 gives day 2451544 and 43200000 ms.
        const double whole = std::floor(t);
        std::int32_t days = static_cast<std::int32_t>(whole);
        std::int32_t ms = static_cast<std::int32_t>(std::lround((t - whole) * 86400000.0));
        io.BL(days);
        io.BL(ms);
        // Stored without the test for a name that the other kinds make, so a kTime row must have
        // one, as all four in the table do.
        if (kReading) h.SetReal(v.name, days + ms / 86400000.0, v.code);
        break;
      }
      case Kind::kH: {
        // The seed is a plain handle; the others point at their records.
        DwgHandleRef ref;
        // The handle comes from `handles` alone. A value of $CLAYER or the like held in the
        // HeaderVars is not looked at, and a role that is missing is written as handle 0.
        if (!kReading)
          ref = {std::string_view(v.text) == "HANDSEED" ? std::uint8_t{0} : std::uint8_t{5},
                 handles->Get(v.text)};
        io.H(ref);
        // Only the value is kept, not the code it was stored with. Rows without a name are passed
        // on too, so the role is what tells such references apart.
        if (kReading) refs->push_back({v.name, v.text, ref.value});
        break;
      }
      case Kind::kFlags: {
        // Line weight, caps, joins and switches in one bit field.
        std::int32_t bits = 0;
        // A drawing with none of these variables gives index 29 for the weight plus $XEDIT and
        // $EXTNAMES, that is 0x1D | 0x400 | 0x800 = 0xC1D.
        if (!kReading) {
          auto flags = LineWeightIndex(h.GetInt("$CELWEIGHT", -1));
          for (const FlagBit& f : kFlagBits) {
            const std::string_view n = f.name;
            const std::int32_t dflt = n == "$XEDIT" || n == "$EXTNAMES" ? 1 : 0;
            // The mask keeps an oversized value out of its neighbours' bits: an $ENDCAPS of 5
            // becomes 0xA0 after the shift and 0x20 after the mask, and so reads back as 1.
            flags |= (static_cast<std::uint32_t>(h.GetInt(f.name, dflt)) << f.shift) & f.mask;
          }
          bits = static_cast<std::int32_t>(flags);
        }
        io.BL(bits);
        if (kReading) {
          const auto flags = static_cast<std::uint32_t>(bits);
          // $CELWEIGHT has no row of its own and is read and written only here, together with the
          // switches of kFlagBits.
          h.SetInt("$CELWEIGHT", LineWeightOf(flags & 0x1F), 370);
          for (const FlagBit& f : kFlagBits)
            h.SetInt(f.name, static_cast<std::int32_t>((flags & f.mask) >> f.shift), f.code);
        }
        break;
      }
      case Kind::kPlotType: {
        // Written as plot styles by layer: no handle follows.
        std::int16_t type = 0;
        io.BS(type);
        if (kReading) {
          h.SetInt(v.name, type, v.code);
          // Type 3 alone is followed by a handle. It has to be taken from the stream here even if
          // nobody wants it, or the strings and handles after it would be read from the wrong bit.
          if (type == 3) {
            DwgHandleRef ref;
            io.H(ref);
            refs->push_back({"$CPSNID", "CPSNID", ref.value});
          }
        }
        break;
      }
    }
  }
}

}  // namespace

// Values are set in `d.header` over whatever it already holds, without clearing it first. The
// handles are returned unresolved, in the order of the section, for the caller to match with its
// records.
std::vector<DwgHeaderRef> DwgReadHeaderVars(std::string_view data, std::size_t fileOffset,
                                            bool r2000, Drawing& d, std::size_t* leftBits) {
  DwgBitReader r(data, fileOffset);
  DwgFieldReader io(r);
  std::vector<DwgHeaderRef> refs;
  HeaderFields(io, r2000, d.header, nullptr, &refs);
  // The walk does not check that it used up the data, so this count is the caller's means of
  // judging that. Pass null when it is not wanted.
  if (leftBits) *leftBits = r.BitEnd() - r.BitPos();
  return refs;
}

// The first pair with the role wins. A role that is not filed gives 0, which cannot be told from a
// handle filed as 0.
std::uint64_t DwgHeaderHandles::Get(std::string_view role) const {
  for (const auto& [r, h] : byRole)
    if (r == role) return h;
  return 0;
}

// Appends the values alone at the writer's current place; whatever frames the section is left to
// the caller. `handles` should be complete by then, since the walk writes a missing role as 0 and
// reports nothing.
void DwgWriteHeaderVars(const Drawing& d, const DwgHeaderHandles& handles, DwgBitWriter& w,
                        bool r2000) {
  DwgFieldWriter io(w);
  // The walk only reads the variables when writing.
  HeaderFields(io, r2000, const_cast<HeaderVars&>(d.header), &handles, nullptr);
}

}  // namespace cad
