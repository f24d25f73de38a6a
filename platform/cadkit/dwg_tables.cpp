#include "platform/cadkit/dwg_tables.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/cadkit/drawing.h"
#include "platform/cadkit/kit_state.h"

namespace cad {

namespace {

std::vector<DwgExtendedData> ReadXData(DwgBitReader& r) {
  std::vector<DwgExtendedData> xdata;
  for (std::int16_t size = r.BS(); size != 0; size = r.BS()) {
    if (size < 0) r.Fail("negative extended data size");
    DwgExtendedData x;
    x.app = r.H();
    x.bytes = r.Bytes(static_cast<std::size_t>(size));
    xdata.push_back(std::move(x));
  }
  return xdata;
}

}  // namespace

DwgObjectCommon DwgReadObjectCommon(DwgBitReader& r, bool r2000) {
  DwgObjectCommon c;
  c.xdata = ReadXData(r);
  if (!r2000) c.objectBits = r.RL();
  c.reactors = r.BL();
  if (c.reactors < 0 || static_cast<std::size_t>(c.reactors) > r.BitEnd() - r.BitPos())
    r.Fail("more reactors than the object holds");
  return c;
}

DwgLayer DwgReadLayer(DwgBitReader& r, bool r2000) {
  DwgLayer l;
  l.name = r.TV();
  r.B();   // referenced by an external drawing
  r.BS();  // its external drawing's index
  l.xrefDependent = r.B();
  if (r2000) {
    const std::int16_t flags = r.BS();
    l.frozen = flags & 1;
    l.off = flags & 2;
    l.frozenInNewViewports = flags & 4;
    l.locked = flags & 8;
    l.plot = flags & 16;
    l.lineWeight = static_cast<std::uint8_t>((flags & 0x03E0) >> 5);
  } else {
    l.frozen = r.B();
    l.off = !r.B();
    l.frozenInNewViewports = r.B();
    l.locked = r.B();
  }
  const std::int16_t color = r.BS();
  // A negative colour marks a layer turned off.
  if (color < 0) l.off = true;
  l.color = static_cast<std::int16_t>(std::abs(color));
  return l;
}

namespace {

enum class DimKind : std::uint8_t { kB, kBS, kRC, kBD, kTV, kCMC };
constexpr std::uint8_t kDimR14 = 1, kDimR2K = 2, kDimAll = 3;
struct DimField {
  std::int16_t code;
  DimKind kind;
  std::uint8_t releases;
};

// The fields of a DIMSTYLE record in file order with their DXF codes.
constexpr DimField kDimFields[] = {
    {71, DimKind::kB, kDimR14},    {72, DimKind::kB, kDimR14},    {73, DimKind::kB, kDimR14},
    {74, DimKind::kB, kDimR14},    {75, DimKind::kB, kDimR14},    {76, DimKind::kB, kDimR14},
    {170, DimKind::kB, kDimR14},   {172, DimKind::kB, kDimR14},   {173, DimKind::kB, kDimR14},
    {174, DimKind::kB, kDimR14},   {175, DimKind::kB, kDimR14},   {171, DimKind::kRC, kDimR14},
    {78, DimKind::kRC, kDimR14},   {281, DimKind::kB, kDimR14},   {282, DimKind::kB, kDimR14},
    {283, DimKind::kRC, kDimR14},  {280, DimKind::kRC, kDimR14},  {287, DimKind::kRC, kDimR14},
    {288, DimKind::kB, kDimR14},   {284, DimKind::kRC, kDimR14},  {285, DimKind::kRC, kDimR14},
    {286, DimKind::kRC, kDimR14},  {77, DimKind::kRC, kDimR14},   {270, DimKind::kBS, kDimR14},
    {275, DimKind::kBS, kDimR14},  {271, DimKind::kBS, kDimR14},  {272, DimKind::kBS, kDimR14},
    {273, DimKind::kBS, kDimR14},  {274, DimKind::kBS, kDimR14},  {3, DimKind::kTV, kDimR2K},
    {4, DimKind::kTV, kDimR2K},    {40, DimKind::kBD, kDimAll},   {41, DimKind::kBD, kDimAll},
    {42, DimKind::kBD, kDimAll},   {43, DimKind::kBD, kDimAll},   {44, DimKind::kBD, kDimAll},
    {45, DimKind::kBD, kDimAll},   {46, DimKind::kBD, kDimAll},   {47, DimKind::kBD, kDimAll},
    {48, DimKind::kBD, kDimAll},   {71, DimKind::kB, kDimR2K},    {72, DimKind::kB, kDimR2K},
    {73, DimKind::kB, kDimR2K},    {74, DimKind::kB, kDimR2K},    {75, DimKind::kB, kDimR2K},
    {76, DimKind::kB, kDimR2K},    {77, DimKind::kBS, kDimR2K},   {78, DimKind::kBS, kDimR2K},
    {79, DimKind::kBS, kDimR2K},   {140, DimKind::kBD, kDimAll},  {141, DimKind::kBD, kDimAll},
    {142, DimKind::kBD, kDimAll},  {143, DimKind::kBD, kDimAll},  {144, DimKind::kBD, kDimAll},
    {145, DimKind::kBD, kDimAll},  {146, DimKind::kBD, kDimAll},  {147, DimKind::kBD, kDimAll},
    {3, DimKind::kTV, kDimR14},    {4, DimKind::kTV, kDimR14},    {5, DimKind::kTV, kDimR14},
    {6, DimKind::kTV, kDimR14},    {7, DimKind::kTV, kDimR14},    {148, DimKind::kBD, kDimR2K},
    {170, DimKind::kB, kDimR2K},   {171, DimKind::kBS, kDimR2K},  {172, DimKind::kB, kDimR2K},
    {173, DimKind::kB, kDimR2K},   {174, DimKind::kB, kDimR2K},   {175, DimKind::kB, kDimR2K},
    {176, DimKind::kCMC, kDimAll}, {177, DimKind::kCMC, kDimAll}, {178, DimKind::kCMC, kDimAll},
    {179, DimKind::kBS, kDimR2K},  {271, DimKind::kBS, kDimR2K},  {272, DimKind::kBS, kDimR2K},
    {273, DimKind::kBS, kDimR2K},  {274, DimKind::kBS, kDimR2K},  {275, DimKind::kBS, kDimR2K},
    {276, DimKind::kBS, kDimR2K},  {277, DimKind::kBS, kDimR2K},  {278, DimKind::kBS, kDimR2K},
    {279, DimKind::kBS, kDimR2K},  {280, DimKind::kBS, kDimR2K},  {281, DimKind::kB, kDimR2K},
    {282, DimKind::kB, kDimR2K},   {283, DimKind::kBS, kDimR2K},  {284, DimKind::kBS, kDimR2K},
    {285, DimKind::kBS, kDimR2K},  {286, DimKind::kBS, kDimR2K},  {288, DimKind::kB, kDimR2K},
    {289, DimKind::kBS, kDimR2K},  {371, DimKind::kBS, kDimR2K},  {372, DimKind::kBS, kDimR2K},
};

const RawGroup* DimDefault(int code) {
  for (const RawGroup& g : kit::Get().dimDefaults)
    if (g.code == code) return &g;
  return nullptr;
}

}  // namespace

void DwgReadDimStyleVars(DwgBitReader& r, bool r2000, DimStyleRecord& s) {
  for (const DimField& f : kDimFields) {
    if (!(f.releases & (r2000 ? kDimR2K : kDimR14))) continue;
    switch (f.kind) {
      case DimKind::kB:
        s.Set(f.code, r.B() ? "1" : "0");
        break;
      case DimKind::kRC:
        s.Set(f.code, std::to_string(r.RC()));
        break;
      case DimKind::kBS:
      case DimKind::kCMC:
        s.Set(f.code, std::to_string(r.BS()));
        break;
      case DimKind::kBD:
        s.Set(f.code, RealText(r.BD()));
        break;
      case DimKind::kTV:
        s.Set(f.code, r.TV());
        break;
    }
  }
  r.B();  // the record's own flag
}

void DwgWriteDimStyleVars(DwgBitWriter& w, const DimStyleRecord& s, bool r2000) {
  for (const DimField& f : kDimFields) {
    if (!(f.releases & (r2000 ? kDimR2K : kDimR14))) continue;
    const RawGroup* g = s.Find(f.code);
    if (!g) g = DimDefault(f.code);
    const std::string text = g ? g->value : std::string();
    switch (f.kind) {
      case DimKind::kB:
        w.B(std::atoi(text.c_str()) != 0);
        break;
      case DimKind::kRC:
        w.RC(static_cast<std::uint8_t>(std::atoi(text.c_str())));
        break;
      case DimKind::kBS:
      case DimKind::kCMC:
        w.BS(static_cast<std::int16_t>(std::atoi(text.c_str())));
        break;
      case DimKind::kBD:
        w.BD(std::atof(text.c_str()));
        break;
      case DimKind::kTV:
        w.TV(text);
        break;
    }
  }
  w.B(false);
}

}  // namespace cad
