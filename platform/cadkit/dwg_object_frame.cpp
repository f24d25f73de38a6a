#include "platform/cadkit/dwg_object_frame.h"

#include "platform/cadkit/dwg_bits.h"

namespace cad {

DwgObjectFrame DwgReadObjectFrame(std::string_view file, std::uint32_t address, bool r2000) {
  DwgBitReader r(file.substr(address), address);
  DwgObjectFrame f;
  f.size = r.MS();
  f.firstDataBit = r.BitPos();
  if (f.size > (r.BitEnd() - r.BitPos()) / 8) r.Fail("object size overruns the file");
  r.SetBitEnd(r.BitPos() + std::size_t{f.size} * 8);
  f.type = r.BS();
  if (r2000) {
    f.dataBits = r.RL();
    if (f.dataBits > std::size_t{f.size} * 8) r.Fail("object data size overruns the object");
  }
  const DwgHandleRef own = r.H();
  if (own.code != 0) r.Fail("object handle has a reference code");
  f.handle = own.value;
  f.bitAfterHandle = r.BitPos();
  return f;
}

std::uint64_t DwgResolveHandle(const DwgHandleRef& ref, std::uint64_t own) {
  switch (ref.code) {
    case 0x6:
      return own + 1;
    case 0x8:
      return own - 1;
    case 0xA:
      return own + ref.value;
    case 0xC:
      return own - ref.value;
    default:
      return ref.value;
  }
}

}  // namespace cad
