#include "platform/cadkit/dwg_tables.h"

#include <cstdlib>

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

}  // namespace cad
