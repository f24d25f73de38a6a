#include "platform/cadkit/dwg_entity_common.h"

#include "platform/cadkit/dwg_object_frame.h"

namespace cad {

DwgEntityCommon DwgReadEntityCommon(DwgBitReader& r, bool r2000) {
  DwgEntityCommon c;
  // Extended data: blocks of a size, the application and that many bytes,
  // closed by a size of zero. Each block holds at least its size's bytes,
  // so the object's size bounds their number.
  for (std::int16_t size = r.BS(); size != 0; size = r.BS()) {
    if (size < 0) r.Fail("negative extended data size");
    DwgExtendedData x;
    x.app = r.H();
    x.bytes = r.Bytes(static_cast<std::size_t>(size));
    c.xdata.push_back(std::move(x));
  }
  c.hasPreview = r.B();
  if (c.hasPreview) {
    const std::uint32_t size = r.RL();
    if (size > (r.BitEnd() - r.BitPos()) / 8) r.Fail("preview overruns the object");
    r.SetBitPos(r.BitPos() + std::size_t{size} * 8);
  }
  if (!r2000) c.objectBits = r.RL();
  c.entityMode = r.BB();
  c.reactors = r.BL();
  if (c.reactors < 0 || static_cast<std::size_t>(c.reactors) > r.BitEnd() - r.BitPos())
    r.Fail("more reactors than the object holds");
  if (!r2000) c.byLayerLinetype = r.B();
  c.noLinks = r.B();
  c.color = r.BS();
  c.linetypeScale = r.BD();
  if (r2000) {
    c.linetypeFlags = r.BB();
    c.plotStyleFlags = r.BB();
  }
  c.invisible = (r.BS() & 1) != 0;
  if (r2000) c.lineWeight = r.RC();
  return c;
}

DwgEntityRefs DwgReadEntityRefs(DwgBitReader& r, const DwgEntityCommon& c, std::uint64_t own,
                                bool r2000) {
  DwgEntityRefs refs;
  auto next = [&] { return DwgResolveHandle(r.H(), own); };
  if (c.entityMode == 0) refs.owner = next();
  for (std::int32_t i = 0; i < c.reactors; ++i) refs.reactors.push_back(next());
  refs.xdictionary = next();
  // R13/R14 give layer and line type before the links, 2000 after them.
  if (!r2000) {
    refs.layer = next();
    if (!c.byLayerLinetype) refs.linetype = next();
  }
  if (!c.noLinks) {
    refs.prev = next();
    refs.next = next();
  }
  if (r2000) {
    refs.layer = next();
    if (c.linetypeFlags == 3) refs.linetype = next();
    if (c.plotStyleFlags == 3) refs.plotStyle = next();
  }
  return refs;
}

}  // namespace cad
