// The frame every DWG object of releases R13 to 2000 opens with: its size,
// its type number, (from 2000) the size in bits of its data before the
// handle references, and its own handle.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cadkit/dwg_bits.h"

namespace cad {

// Type numbers of the objects with a fixed type; class objects take 500 and
// above.
enum DwgObjectType : std::int16_t {
  kDwgText = 1,
  kDwgAttrib = 2,
  kDwgAttdef = 3,
  kDwgBlock = 4,
  kDwgEndblk = 5,
  kDwgSeqend = 6,
  kDwgInsert = 7,
  kDwgMinsert = 8,
  kDwgVertex2d = 10,
  kDwgVertex3d = 11,
  kDwgVertexMesh = 12,
  kDwgVertexPface = 13,
  kDwgVertexPfaceFace = 14,
  kDwgPolyline2d = 15,
  kDwgPolyline3d = 16,
  kDwgArc = 17,
  kDwgCircle = 18,
  kDwgLine = 19,
  kDwgDimensionOrdinate = 20,
  kDwgDimensionRadius = 25,
  kDwgDimensionDiameter = 26,
  kDwgPoint = 27,
  kDwg3dFace = 28,
  kDwgPolylinePface = 29,
  kDwgPolylineMesh = 30,
  kDwgSolid = 31,
  kDwgTrace = 32,
  kDwgShape = 33,
  kDwgViewport = 34,
  kDwgEllipse = 35,
  kDwgSpline = 36,
  kDwgRay = 40,
  kDwgXline = 41,
  kDwgDictionary = 42,
  kDwgMtext = 44,
  kDwgLeader = 45,
  kDwgMline = 47,
  kDwgBlockControl = 48,
  kDwgBlockHeader = 49,
  kDwgLayerControl = 50,
  kDwgLayer = 51,
  kDwgStyleControl = 52,
  kDwgStyle = 53,
  kDwgLtypeControl = 56,
  kDwgLtype = 57,
  kDwgAppidControl = 66,
  kDwgAppid = 67,
  kDwgDimstyleControl = 68,
  kDwgDimstyle = 69,
  kDwgMlinestyle = 73,
  kDwgFirstClassType = 500,
};

struct DwgObjectFrame {
  std::uint32_t size = 0;  // bytes of data after the size
  std::int16_t type = 0;
  std::uint32_t dataBits = 0;  // 2000: bits before the handle references
  std::uint64_t handle = 0;
  std::size_t bitAfterHandle = 0;  // where the object's own fields start
  std::size_t firstDataBit = 0;    // bit of the data's first byte
};

// Reads the frame of the object at `address` in `file`; `r2000` for
// AC1015. Throws DwgDamaged when the frame does not fit its size.
DwgObjectFrame DwgReadObjectFrame(std::string_view file, std::uint32_t address, bool r2000);

// The handle a reference names: codes 2 to 5 give it outright, 6 and 8 the
// next and previous handle of `own`, 0xA and 0xC an offset up and down.
std::uint64_t DwgResolveHandle(const DwgHandleRef& ref, std::uint64_t own);

}  // namespace cad
